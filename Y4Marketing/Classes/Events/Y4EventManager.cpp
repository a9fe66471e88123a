/*
 * Queues analytics events, keeps them on disk and uploads them as JSON by HTTP POST. The queueing
 * and sending entry points hop to the main thread and forward to one shared manager, which
 * startSession loads from the saved queue; events logged before that are dropped. Accepting an
 * event numbers it, saves the queue and may start an upload. A queue that grows too long or too
 * large moves to a numbered archive file, and uploads take the lowest-numbered archive before the
 * live queue. Sent events are removed only after a successful answer, and m_sending keeps triggers
 * from starting a second upload.
 */
#include "Y4Marketing/Classes/Events/Y4EventManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace fs = std::filesystem;

// Named, not anonymous: the private class below keeps these as members.
namespace event_manager_parts {

// The queue file nests the other three keys in a dictionary under "er". An archive file has "ea"
// directly at its root.
constexpr const char* kRootKey = "er";
constexpr const char* kSeqKey = "eseq";
constexpr const char* kQueueKey = "ea";
constexpr const char* kPrevDurationKey = "psdur";

// Atomic because their setters run on the caller's thread without hopping to the main one.
std::atomic<bool> s_reportingDisabled{false};
std::atomic<bool> s_sessionReportingDisabled{false};
std::atomic<bool> s_eventManagerConsoleLogs{false};
std::atomic<bool> s_rewardedPush{false};
double s_uploadTimeout = Y4EventManager::kUploadTimeout;
// Lets startSession load the saved queue once; a second load would replace the manager along with
// its queue.
bool s_sessionStarted = false;

// Empty until startSession fills it, so users of the slot check for null. It returns a reference
// so that the stored pointer can be replaced.
std::shared_ptr<Y4EventManager>& eventManagerSharedSlot() {
    static std::shared_ptr<Y4EventManager> manager;
    return manager;
}

bool onMain() {
    return pf::RunLoop::main().isMainThread();
}

bool verbose() {
    return s_eventManagerConsoleLogs || Y4News::sharedNews()->debugMode();
}

// The integer at the start of a text, as the archive names are read: optional blanks and sign, then
// digits; 0 when there are none.
long long integerValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Tested before multiplying: up to this bound, ten times the value plus any digit still
        // fits, and a longer number saturates.
        if (value > (LLONG_MAX - 9) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the listing with the names found so far, so a missing folder gives an empty
    // list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory order is unspecified. Sorting makes two names with the same number, such as
    // "01.plist" and "1.plist", resolve the same way each time.
    std::sort(names.begin(), names.end());
    return names;
}

// What a file was when it was read, so it is deleted only if it is still that file.
struct FileIdentity {
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Gives nothing when the file cannot be examined. That never equals a recorded identity, so the
// upload callback then deletes nothing.
std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Whole nanoseconds in one number: 2 seconds and 5 nanoseconds give 2000000005.
    return FileIdentity{st.st_ino, st.st_size,
                        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// Rounds to whole milliseconds without an exponent: 1500.4 gives "1500".
std::string formatMs(double ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", ms);
    return buf;
}

pf::Plist eventsToPlist(const std::vector<std::shared_ptr<Y4EventItem>>& events) {
    pf::PlistArray items;
    items.reserve(events.size());
    for (const auto& e : events)
        items.push_back(e->toPlist());
    return pf::Plist(std::move(items));
}

std::vector<std::shared_ptr<Y4EventItem>> eventsFromPlist(const pf::Plist& list) {
    std::vector<std::shared_ptr<Y4EventItem>> events;
    // An item that cannot be restored is skipped alone; the others keep their order.
    for (const pf::Plist& p : list.asArray())
        if (auto item = Y4EventItem::fromPlist(p))
            events.push_back(std::make_shared<Y4EventItem>(std::move(*item)));
    return events;
}

// Room the queue file keeps for what a save adds without an event (the session's length, a longer
// sequence number), so that save still fits the bound the file is read under.
constexpr std::size_t kQueueFileReserve = 256;

// Used both to write the queue file and to measure it in fitsQueueFile, so the size check sees the
// same layout that a save writes.
pf::Plist queueFileRoot(std::int32_t seq, const std::vector<std::shared_ptr<Y4EventItem>>& events,
                        const std::optional<std::string>& prevSessionDuration) {
    pf::PlistDict er;
    er[kSeqKey] = static_cast<long long>(seq);
    er[kQueueKey] = eventsToPlist(events);
    if (prevSessionDuration)
        er[kPrevDurationKey] = *prevSessionDuration;
    pf::PlistDict root;
    root[kRootKey] = pf::Plist(std::move(er));
    return pf::Plist(std::move(root));
}

} // namespace event_manager_parts
using namespace event_manager_parts;

// One upload: what it carried, so its answer acts on exactly that.
struct Y4EventManager::Upload {
    // Compared with m_currentUpload to tell the awaited answer from a late one; 0 there means that
    // no answer is awaited.
    std::uint64_t id = 0;
    std::optional<std::string> archivePath;
    std::optional<FileIdentity> archiveIdentity;
    // For a live upload these are the queue's own objects, not copies, which lets removeSentEvents
    // find them by address.
    std::vector<std::shared_ptr<Y4EventItem>> events;
};

// Class operations ---------------------------------------------------------------------------------

std::shared_ptr<Y4EventItem> Y4EventManager::eventWithIdAndGroudId(const std::string& eventId,
                                                                   const std::optional<std::string>& groupId) {
    // Time and network state are taken here, when the event happens, so a later hop to the main
    // thread does not shift them. The sequence number stays 0 until the queue accepts the event.
    auto item = std::make_shared<Y4EventItem>(eventId, groupId);
    item->setWifi(getWifiState());
    item->setRp(s_rewardedPush);
    item->setRts(pf::Date::now().timeIntervalSince1970());
    // An offset of 3600 becomes 3600000, the milliseconds that rtzo holds.
    item->setRtzo(Y4Utils::getTimeZoneOffsetNumber() * 1000);
    return item;
}

void Y4EventManager::addEvent(const std::shared_ptr<Y4EventItem>& event) {
    addEventUseActiveEventGroupsListFilter(event, false);
}

void Y4EventManager::addEventUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>& event, bool useFilter) {
    if (!onMain()) {
        // The posted call shares the event with the caller, who must not change it after handing
        // it over.
        pf::RunLoop::main().post([event, useFilter] { addEventUseActiveEventGroupsListFilter(event, useFilter); });
        return;
    }
    if (auto manager = eventManagerSharedSlot())
        manager->addEventWithMinEventsToSendNowUseActiveEventGroupsListFilter(event, kSendThreshold, useFilter);
}

void Y4EventManager::addEventAndSendAfterDelay(const std::shared_ptr<Y4EventItem>& event, double delay) {
    addEventAndSendAfterDelayUseActiveEventGroupsListFilter(event, delay, false);
}

void Y4EventManager::addEventAndSendAfterDelayUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>& event,
                                                                             double delay, bool useFilter) {
    if (!onMain()) {
        pf::RunLoop::main().post([event, delay, useFilter] {
            addEventAndSendAfterDelayUseActiveEventGroupsListFilter(event, delay, useFilter);
        });
        return;
    }
    auto manager = eventManagerSharedSlot();
    if (!manager)
        return;
    manager->addEventWithMinEventsToSendNowUseActiveEventGroupsListFilter(event, kNoSendThreshold, useFilter);
    // Started even if the event was filtered out; it then sends whatever is queued. The manager
    // keeps the timer so that appWillExit can cancel it.
    manager->m_sendTimer = pf::RunLoop::main().after(delay, [m = manager.get()] { m->sendPendingEvents(); });
}

void Y4EventManager::sendEventsNow() {
    if (!onMain()) {
        pf::RunLoop::main().post([] { sendEventsNow(); });
        return;
    }
    if (s_reportingDisabled)
        return;
    if (auto manager = eventManagerSharedSlot())
        manager->sendPendingEvents();
}

bool Y4EventManager::startSession() {
    if (!onMain()) {
        pf::RunLoop::main().post([] { startSession(); });
        // Returned before the posted call has run, so the manager may not exist yet when the
        // caller continues.
        return true;
    }
    if (!s_sessionStarted) {
        s_sessionStarted = true;
        // Loading comes before the new-session event because that event reports the previous
        // session's length, which the queue file carries.
        eventManagerSharedSlot() = loadEvents();
    }
    if (!s_reportingDisabled) {
        if (!s_sessionReportingDisabled)
            eventManagerSharedSlot()->setNewSessionEvent();
        // Covers events left over from an earlier run, even when session reporting is off. If the
        // new-session event already started an upload, m_sending makes this a no-op.
        sendEventsNow();
    }
    return true;
}

void Y4EventManager::enableReporting() {
    s_reportingDisabled = false;
}
void Y4EventManager::disableReporting() {
    // Events added from now on are dropped, not held back. Those already queued stay, and a
    // request under way still has its answer handled.
    s_reportingDisabled = true;
}
bool Y4EventManager::isReportingDisabled() {
    return s_reportingDisabled;
}
void Y4EventManager::disableSessionReporting() {
    // Besides the new-session event, this also skips the session length and the save in
    // appWillExit.
    s_sessionReportingDisabled = true;
}
void Y4EventManager::setConsoleLogsEnabled(bool enabled) {
    s_eventManagerConsoleLogs = enabled;
}
void Y4EventManager::setRewardedPushInSession() {
    // Marks events made from now on; appWillExit clears it when session reporting is on.
    s_rewardedPush = true;
}
bool Y4EventManager::isRewardedPushInSession() {
    return s_rewardedPush;
}

// 0 is no connection, 1 is a connection without Wi-Fi and 2 is Wi-Fi.
int Y4EventManager::getWifiState() {
    auto observer = Y4ReachabilityObserver::sharedObserver();
    if (!observer->hasInternetReachability())
        return 0;
    return observer->hasWifiInternetReachability() ? 2 : 1;
}

int Y4EventManager::getEventsToSendCount() {
    // Counts the live queue only; events in archive files are not included.
    auto manager = eventManagerSharedSlot();
    return manager ? static_cast<int>(manager->m_eventsToSend.size()) : 0;
}

std::string Y4EventManager::queueFilePath() {
    return Y4Utils::documentsPath(kQueueFileName);
}
std::string Y4EventManager::archiveFolderPath() {
    return Y4Utils::documentsPath(kArchiveFolderName);
}
std::string Y4EventManager::unreadableFolderPath() {
    return Y4Utils::documentsPath(kUnreadableFolderName);
}

bool Y4EventManager::saveEvents(const std::shared_ptr<Y4EventManager>& manager) {
    if (!manager)
        return false;
    // Saved after every event: each save still replaces the file whole, so the app's own crash leaves
    // the old queue or the new one; a power cut may cost the latest events (or leave a file the next
    // start moves aside as unreadable), which does not warrant a disk sync per event.
    const bool ok = pf::PropertyList::writeFile(
        queueFilePath(),
        queueFileRoot(manager->m_currentSeqNum, manager->m_eventsToSend, manager->m_prevSessionDuration),
        pf::Durability::Unsynced, kMaxQueueFileBytes);
    // The queue in memory is untouched by a failed write, so the next save tries again with
    // everything.
    if (!ok)
        pf::Log::warningOnce("y4er-save", "Y4EventManager: cannot write the event queue");
    return ok;
}

std::shared_ptr<Y4EventManager> Y4EventManager::loadEvents() {
    auto manager = create();
    const std::string path = queueFilePath();
    if (!pf::fileExists(path))
        return manager;
    auto root = pf::PropertyList::readFile(path, kMaxQueueFileBytes);
    // Null when the file cannot be read and also when it has no "er" dictionary; both are handled
    // as unreadable.
    const pf::Plist* er = root && (*root)[kRootKey].isDict() ? &(*root)[kRootKey] : nullptr;
    if (!er) {
        // Keep what cannot be read for a later look instead of overwriting it with the next save.
        manager->setAside(path);
        return manager;
    }
    const std::int64_t seq = (*er)[kSeqKey].asInteger();
    // Clamped before narrowing, which would otherwise wrap: -5 becomes 0, and anything above
    // INT32_MAX becomes INT32_MAX.
    manager->m_currentSeqNum = static_cast<std::int32_t>(std::clamp<std::int64_t>(seq, 0, INT32_MAX));
    if ((*er)[kQueueKey].isArray())
        manager->m_eventsToSend = eventsFromPlist((*er)[kQueueKey]);
    if ((*er)[kPrevDurationKey].isString())
        manager->m_prevSessionDuration = (*er)[kPrevDurationKey].asString();
    return manager;
}

std::shared_ptr<Y4EventManager> Y4EventManager::sharedManager() {
    return eventManagerSharedSlot();
}

void Y4EventManager::resetForTests() {
    eventManagerSharedSlot().reset();
    // Needed together with the empty slot: otherwise the next startSession would skip loading and
    // use a null manager.
    s_sessionStarted = false;
    s_reportingDisabled = false;
    s_sessionReportingDisabled = false;
    s_eventManagerConsoleLogs = false;
    s_rewardedPush = false;
    s_uploadTimeout = kUploadTimeout;
}

void Y4EventManager::setUploadTimeoutForTests(double seconds) {
    // Zero or a negative number restores the default.
    s_uploadTimeout = seconds > 0 ? seconds : kUploadTimeout;
}

// Life ---------------------------------------------------------------------------------------------

std::shared_ptr<Y4EventManager> Y4EventManager::create() {
    std::shared_ptr<Y4EventManager> manager(new Y4EventManager());
    manager->m_eventsToSend.reserve(10);
    manager->registerForExitNotice();
    return manager;
}

void Y4EventManager::registerForExitNotice() {
    // An app that is suspended in the background can be ended without a terminate notice, so
    // entering the background is its last dependable moment to save.
    const char* notice = Y4Utils::isMultitaskingApp() ? pf::Application::kDidEnterBackgroundNotification
                                                      : pf::Application::kWillTerminateNotification;
    m_exitObserver = pf::NotificationCenter::defaultCenter().observe(
        notice, nullptr, [this](const pf::Notification&) { appWillExit(); });
}

// Queueing -----------------------------------------------------------------------------------------

void Y4EventManager::addEventWithMinEventsToSendNowUseActiveEventGroupsListFilter(
    const std::shared_ptr<Y4EventItem>& event, int minEventsToSendNow, bool useFilter) {
    if (!onMain()) {
        pf::RunLoop::main().post(m_lifetime.guard([this, event, minEventsToSendNow, useFilter] {
            addEventWithMinEventsToSendNowUseActiveEventGroupsListFilter(event, minEventsToSendNow, useFilter);
        }));
        return;
    }
    if (s_reportingDisabled)
        return;
    if (static_cast<int>(m_eventsToSend.size()) >= kMaxQueuedEvents) {
        // The queue is cleared only once its archive is on disk. If archiving fails, the new event
        // is dropped and the queued ones stay.
        if (!archiveEvents())
            return;
        m_eventsToSend.clear();
    }
    if (!event || event->eid().empty())
        return;
    // Events without a group pass the filter, and debug mode turns it off.
    if (useFilter && event->gid() && !Y4News::sharedNews()->debugMode()) {
        const auto groups = Y4AppsGridAnalyticsAccess::activeEventGroups();
        // A missing list counts like a list without this group: the event is dropped.
        if (!groups || std::find(groups->begin(), groups->end(), *event->gid()) == groups->end())
            return;
    }
    // Set before the size checks because the number is part of the measured text. The counter
    // itself advances only after the event is accepted, so a dropped event leaves no gap.
    event->setSeqNum(m_currentSeqNum);
    // The queue file, and the archive it becomes, is read back under kMaxQueueFileBytes. An event that
    // would take the file past it moves the queue into an archive first, as a full queue does; one too
    // large for a file of its own is dropped.
    if (!fitsQueueFile({event})) {
        pf::Log::warningOnce("y4er-event-size",
                             "Y4EventManager: dropped an event too large for the event queue: " + event->eid());
        return;
    }
    m_eventsToSend.push_back(event);
    // A lone event was measured just above, so only a longer queue needs this second check.
    if (m_eventsToSend.size() > 1 && !fitsQueueFile(m_eventsToSend)) {
        // Taken out first so that the archive holds just the older events, which were known to
        // fit; the new event then starts the next queue. If archiving fails, the new event is
        // dropped and the older ones remain.
        m_eventsToSend.pop_back();
        if (!archiveEvents())
            return;
        m_eventsToSend.clear();
        m_eventsToSend.push_back(event);
    }
    // Stops at the maximum, where another increment would overflow.
    if (m_currentSeqNum < INT32_MAX)
        ++m_currentSeqNum;
    if (verbose())
        pf::Log::info("Y4EventManager: added to queue " + event->getDescription());
    // Comes after the increment, so a restart goes on with the next number, and before any upload,
    // so the event is on disk if the app dies while sending.
    save();
    // Strictly more than the threshold: with 0, a single queued event already triggers a send.
    if (static_cast<int>(m_eventsToSend.size()) > minEventsToSendNow)
        sendEventsNow();
}

void Y4EventManager::setNewSessionEvent() {
    auto event = eventWithIdAndGroudId("new-session", std::string("session"));
    if (m_prevSessionDuration) {
        event->addParamForKey(*m_prevSessionDuration, std::string("res"));
        // Cleared once it is on the event, so a later session does not report the same length
        // again.
        m_prevSessionDuration.reset();
    }
    // Kept so that appWillExit can measure the session from this event's timestamp.
    m_iNewSessionEvent = event;
    addEventWithMinEventsToSendNowUseActiveEventGroupsListFilter(event, kSendThreshold, false);
}

bool Y4EventManager::save() {
    // shared_from_this needs a manager already owned by a shared_ptr, which create ensures.
    return saveEvents(shared_from_this());
}

bool Y4EventManager::fitsQueueFile(const std::vector<std::shared_ptr<Y4EventItem>>& events) const {
    // Builds the whole file text to measure it, with the real sequence number and session length.
    // The text may reach the file limit less the 256 reserved bytes.
    const std::string xml = pf::PropertyList::toXml(queueFileRoot(m_currentSeqNum, events, m_prevSessionDuration));
    return xml.size() + kQueueFileReserve <= kMaxQueueFileBytes;
}

// Archives -----------------------------------------------------------------------------------------

bool Y4EventManager::archiveEvents() {
    const std::string folder = archiveFolderPath();
    if (!pf::isDirectory(folder)) {
        if (!pf::createDirectories(folder))
            return false;
        Y4Utils::addSkipBackupAttributeToItemAtPath(folder);
    }
    const auto names = folderEntries(folder);
    // A full folder refuses the new archive and deletes no older one.
    if (static_cast<int>(names.size()) >= kMaxArchiveFiles)
        return false;
    long long n = 1;
    // Goes one past the greatest number present: 3 and 7 give 8, and an empty folder gives 1. Gaps
    // left by uploaded files are not filled, so number order stays age order.
    if (!names.empty()) {
        long long greatest = LLONG_MIN;
        for (const auto& name : names)
            greatest = std::max(greatest, integerValue(pf::deletingPathExtension(name)));
        if (greatest >= INT32_MAX)
            return false;
        n = greatest + 1;
    }
    const std::string target = pf::joinPath(folder, std::to_string(n) + ".plist");
    pf::PlistDict root;
    // Events only: the sequence number and session length stay with the live queue file.
    root[kQueueKey] = eventsToPlist(m_eventsToSend);
    // Written beside the folder and moved in whole, so the folder never holds a partial archive.
    const std::string staging =
        Y4Utils::documentsPath(std::string(".") + kArchiveFolderName + "-" + std::to_string(n) + ".plist");
    // Synced, unlike an ordinary save: the caller clears the queue next, and the following save
    // removes these events from the queue file, leaving the archive as their only copy.
    if (!pf::PropertyList::writeFile(staging, pf::Plist(std::move(root)), pf::Durability::Synced, kMaxQueueFileBytes))
        return false;
    std::error_code ec;
    fs::rename(staging, target, ec);
    if (ec) {
        pf::removeAll(staging);
        return false;
    }
    return true;
}

std::optional<std::string> Y4EventManager::getMinArchiveEventFile() const {
    const std::string folder = archiveFolderPath();
    std::optional<std::string> best;
    long long bestValue = 0;
    for (const auto& name : folderEntries(folder)) {
        // Compared as numbers, so 9 comes before 10, which text order would reverse. A name that
        // does not start with a number counts as 0.
        const long long value = integerValue(pf::deletingPathExtension(name));
        // Strictly less, so among equal numbers the first in name order wins.
        if (!best || value < bestValue) {
            best = name;
            bestValue = value;
        }
    }
    if (!best)
        return std::nullopt;
    return pf::joinPath(folder, *best);
}

std::optional<std::vector<std::shared_ptr<Y4EventItem>>>
Y4EventManager::loadEventsFromArchiveFile(const std::string& path) const {
    auto root = pf::PropertyList::readFile(path, kMaxQueueFileBytes);
    // Nothing means unreadable, while an empty list means readable without a usable event;
    // sendEvents sets both aside.
    if (!root || !(*root)[kQueueKey].isArray())
        return std::nullopt;
    return eventsFromPlist((*root)[kQueueKey]);
}

void Y4EventManager::setAside(const std::string& path) const {
    const std::string folder = unreadableFolderPath();
    pf::createDirectories(folder);
    // The time prefix keeps files of the same name apart, since archive numbers can be used again:
    // "3.plist" becomes something like "1700000000000-3.plist".
    const std::string target = pf::joinPath(folder, formatMs(pf::Date::now().timeIntervalSince1970() * 1000) + "-" +
                                                        pf::lastPathComponent(path));
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec)
        fs::remove_all(path, ec); // never let it block the files after it
    pf::Log::warning("Y4EventManager: set aside an unreadable event file " + pf::lastPathComponent(path));
}

// Upload -------------------------------------------------------------------------------------------

void Y4EventManager::sendPendingEvents() {
    if (!onMain()) {
        pf::RunLoop::main().post(m_lifetime.guard([this] { sendPendingEvents(); }));
        return;
    }
    // m_sending also stays true during the wait between retries, so a trigger in that time does
    // not start a parallel upload.
    if (s_reportingDisabled || m_sending || m_eventsToSend.empty())
        return;
    // Being offline uses up no attempt; the events wait for the next trigger.
    if (!Y4ReachabilityObserver::sharedObserver()->hasInternetReachability())
        return;
    m_sending = true;
    // Reset here and not in sendEvents, because the retry timer calls sendEvents directly and has
    // to keep its count.
    m_retryCount = 0;
    sendEvents();
}

nlohmann::ordered_json Y4EventManager::getUrlParams() const {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    const std::string uid = Y4Utils::appUUID();
    // Read once, because the same text goes into "ts" and into the signed string; two clock
    // readings could differ and break the match.
    const std::string ts = formatMs(pf::Date::now().timeIntervalSince1970() * 1000);
    params["uid"] = uid;
    params["platform"] = pf::Device::isPad() ? "ipad" : "iphone";
    params["appId"] = Y4AppsGridItem::getAppURLScheme();
    params["appVersion"] = Y4AppsGridItem::getAppVersion();
    // Optional values are left out of the URL when absent, not sent empty.
    if (auto reportingId = Y4AppsGridAnalyticsAccess::reportingId())
        params["reportingId"] = *reportingId;
    if (auto cc = Y4AppsGridAnalyticsAccess::clientCountryCode())
        params["cc"] = *cc;
    params["lv"] = Y4Velhaven::getLibVersion();
    params["model"] = Y4UIDeviceHardware::platform();
    params["os"] = pf::Device::current().systemVersion;
    params["ts"] = ts;
    if (auto pid = Y4AppsGridAnalyticsAccess::currentPlayerId())
        params["pid"] = *pid;
    params["s"] = Y4URLUtils::sha1StringWithString(uid + ts + Y4ClientConfig::eventUploadSignatureSalt());
    params["etid"] = Y4Utils::appIID();
    return params;
}

void Y4EventManager::sendEvents() {
    // Reporting may have been disabled during a retry wait. Clearing m_sending lets sending start
    // again once it is enabled.
    if (s_reportingDisabled) {
        m_sending = false;
        return;
    }
    auto upload = std::make_shared<Upload>();
    // Oldest archive first. One that cannot be read is set aside, so it never holds back the rest.
    std::unordered_set<std::string> tried; // a file that cannot even be moved is not tried twice
    while (auto path = getMinArchiveEventFile()) {
        if (!tried.insert(*path).second)
            break;
        // Taken before the content is read, so a file replaced in between no longer matches its
        // identity and is not deleted after the upload.
        const auto identity = identityOf(*path);
        auto events = loadEventsFromArchiveFile(*path);
        if (!events || events->empty() || !identity) {
            setAside(*path);
            continue;
        }
        upload->archivePath = *path;
        upload->archiveIdentity = identity;
        upload->events = std::move(*events);
        break;
    }
    m_sendingArchiveFile = upload->archivePath;
    // Copies the list of pointers, so events queued while the request runs are not part of it and
    // stay queued when it succeeds.
    if (!upload->archivePath)
        upload->events = m_eventsToSend;
    if (upload->events.empty()) {
        m_sending = false;
        return;
    }

    nlohmann::ordered_json body = nlohmann::ordered_json::array();
    for (const auto& e : upload->events) {
        e->setSending(true);
        body.push_back(e->getAllEventParameters());
    }
    // Invalid UTF-8 in a parameter would make dump throw; here it is substituted, so one bad event
    // cannot block the batch.
    const std::string bodyText = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    nlohmann::ordered_json params = getUrlParams();
    const auto configured = Y4AppsGridAnalyticsAccess::eventManagerUrl();
    std::string url;
    bool useProxy = true;
    // With a configured address, the first attempt goes there without the proxy, and retries go to
    // the primary host through it with "f" set to "true". Without one, each attempt uses the
    // primary host and "f" is not sent.
    if (configured && !configured->empty() && m_retryCount == 0) {
        url = *configured;
        useProxy = false;
    } else {
        url = "http://" + Y4ClientConfig::primaryBackendHost() + kEventsPath;
        if (configured && !configured->empty())
            params["f"] = "true";
    }
    url = Y4URLUtils::urlStringWithParametersWithParams(url, params);

    auto request = Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy(url, "POST", useProxy);
    request->setIsContentTypeJSON(true);
    request->setTimeoutInterval(s_uploadTimeout);
    // Assigned before sending, so the answer can be matched to this attempt. A retry builds a new
    // upload with a new id.
    upload->id = m_nextUpload++;
    m_currentUpload = upload->id;
    // The callback holds the upload, which keeps its event list available until the answer
    // arrives.
    request->setCallbackSelectorTarget(
        m_lifetime.guard([this, upload](Y4AsyncHttpRequest& r) { sendEventsCallback(upload, r); }),
        std::weak_ptr<const void>(shared_from_this()));
    if (verbose())
        pf::Log::info("Y4EventManager: sendEvents " + request->urlStr() + " (r=" + std::to_string(m_retryCount) +
                      ") with body: " + bodyText);
    m_sending = true;
    if (!request->sendRequestWithBody(bodyText)) {
        // Refused before it started (no callback will come): count it as a failed attempt.
        m_currentUpload = 0;
        uploadFailed();
    }
}

void Y4EventManager::sendEventsCallback(const std::shared_ptr<Upload>& upload, Y4AsyncHttpRequest& request) {
    // False for an answer that arrives after appWillExit or after a newer upload has begun.
    const bool current = upload->id == m_currentUpload;
    if (request.isHTTPSuccess()) {
        if (verbose())
            pf::Log::info("Y4EventManager: sendEventsCallback OK (r=" + std::to_string(m_retryCount) + ")");
        if (upload->archivePath) {
            // Only the file that was read and sent; a newer file of the same name stays.
            if (identityOf(*upload->archivePath) == upload->archiveIdentity)
                pf::removeAll(*upload->archivePath);
        } else {
            removeSentEvents(upload->events);
        }
        if (!current)
            return; // an abandoned upload: its events are delivered, the current one goes on
        m_currentUpload = 0;
        // Has to be cleared before sendPendingEvents below, which returns at once while it is set.
        m_sending = false;
        // After an archive, sending goes on with the next archive or the live queue, with a fresh
        // retry count. After the live queue it stops, and events added meanwhile wait for the next
        // trigger.
        if (upload->archivePath) {
            m_sendingArchiveFile.reset();
            sendPendingEvents();
        }
        return;
    }
    // A late failure must not use up an attempt of the upload that replaced it.
    if (!current)
        return;
    if (verbose())
        pf::Log::info("Y4EventManager: sendEventsCallback FAIL (r=" + std::to_string(m_retryCount) + ")");
    m_currentUpload = 0;
    uploadFailed();
}

void Y4EventManager::uploadFailed() {
    // Counts failures, not retries: if kMaxAttempts were 3, the first two failures would each
    // schedule a retry and the third would stop.
    ++m_retryCount;
    if (m_retryCount >= kMaxAttempts) {
        m_sending = false; // the events stay for the next trigger
        return;
    }
    // m_sending stays true until this fires. sendEvents then chooses its source afresh, so the
    // retry may carry an archive made in the meantime.
    m_retryTimers += pf::RunLoop::main().after(kRetryDelay, [this] { sendEvents(); });
}

void Y4EventManager::removeSentEvents(const std::vector<std::shared_ptr<Y4EventItem>>& sent) {
    // Matches by address, so two events with equal content remain distinct. The sent list keeps
    // the objects alive, so no address can be reused during the search.
    const std::unordered_set<const Y4EventItem*> delivered = [&] {
        std::unordered_set<const Y4EventItem*> s;
        for (const auto& e : sent)
            s.insert(e.get());
        return s;
    }();
    bool removed = false;
    // Runs from the back so that erasing does not shift entries still to be visited: with three
    // entries it visits 2, 1, 0, and with none it does not start.
    for (size_t i = m_eventsToSend.size(); i-- > 0;) {
        if (delivered.count(m_eventsToSend[i].get())) {
            m_eventsToSend.erase(m_eventsToSend.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    // Writes the file only if something left the queue, so that delivered events are not loaded
    // again at the next start.
    if (removed)
        save();
}

void Y4EventManager::appWillExit() {
    m_sendTimer.cancel();
    m_retryTimers.cancelAll();
    // Cleared along with the cancelled timers; otherwise no later trigger could start an upload
    // after the app returns.
    m_sending = false;
    m_currentUpload = 0; // an answer still on its way delivers its events, nothing more
    if (!s_sessionReportingDisabled) {
        // A time of 0 means no known start. A session begun at 1000.0 and left at 1090.5 seconds
        // gives "90500".
        if (m_iNewSessionEvent && m_iNewSessionEvent->rts() != 0)
            m_prevSessionDuration =
                formatMs((pf::Date::now().timeIntervalSince1970() - m_iNewSessionEvent->rts()) * 1000);
        // After the length is set, so the file carries it to the next start.
        save();
        // Without a start event, another exit notice does not measure again and the stored length
        // stays.
        m_iNewSessionEvent.reset();
        s_rewardedPush = false;
    }
}
