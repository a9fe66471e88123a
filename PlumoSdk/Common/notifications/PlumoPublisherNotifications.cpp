/*
 * Turns rewards and reminders into banners that the delegate is asked to show one at a time.
 * Rewards wait in m_pendingRewards and in user defaults; checkForNotifications turns them, or
 * video offers for a reminder, into m_pendingNotifications. processNotifications then asks the
 * delegate for a place, and showNotificationWithPosition picks the banner. The banner's callbacks
 * clear the shown state so that another can follow. A single lock guards this state, and publisher
 * calls queued with afterUnlock wait until its outermost holder lets go. Session counts and times
 * in user defaults decide when a reminder is due.
 */
#include "PlumoSdk/Common/notifications/PlumoPublisherNotifications.h"

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherBannerNotificationConfig.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {

// The numbers reach the publisher as plain ints through bannerEvent. Dismissed covers both
// closeNotification and the banner's own dismiss callback.
enum BannerAction { kActionShown = 0, kActionTapped = 1, kActionClosed = 2, kActionDismissed = 3, kActionTimedOut = 4 };

pf::UserDefaults& publisherNotificationsDefaults() {
    return pf::UserDefaults::standard();
}

// A missing key gives nullopt rather than a number, so callers can tell "never happened" from a
// stored zero.
std::optional<std::int64_t> storedInteger(const char* key) {
    if (!publisherNotificationsDefaults().objectForKey(key))
        return std::nullopt;
    return publisherNotificationsDefaults().integerForKey(key);
}

// Milliseconds from a stored time to now: a stored time is a number like any other in the store, so a
// far one gives the nearest end of the range rather than wrapping.
std::int64_t publisherNotificationsSinceStored(std::int64_t stored) {
    // A stored time ahead of the clock gives a negative result. The reminder then counts as "not
    // yet", and a new app session as a continuation of the last one, as long as the configured
    // intervals are not negative.
    return pf::subtractClamped<std::int64_t>(PlumoUtils::currentTimeMillis(), stored);
}

// Synchronizes after each write. gwSessionStarted writes its two keys directly instead, so that
// one synchronize covers both.
void storeInteger(const char* key, std::int64_t v) {
    publisherNotificationsDefaults().setInteger(key, v);
    publisherNotificationsDefaults().synchronize();
}

void storeBool(const char* key, bool v) {
    publisherNotificationsDefaults().setBool(key, v);
    publisherNotificationsDefaults().synchronize();
}

PlumoDefaultPublisher& publisherNotificationsPublisher() {
    return PlumoDefaultPublisher::sharedInstance();
}

} // namespace

// Guards nest on one thread, as when setConfiguration calls loadPendingRewards, so the lock has to
// be recursive. The depth is changed only while the lock is held.
PlumoPublisherNotifications::Locked::Locked(PlumoPublisherNotifications& owner) : m_owner(owner) {
    m_owner.m_lock.lock();
    ++m_owner.m_lockDepth;
}

// Only the outermost guard takes the queued calls, and it runs them in queue order after releasing
// the lock. They are swapped into a local first, so a call that comes back into this class can
// queue new ones without disturbing the loop.
PlumoPublisherNotifications::Locked::~Locked() {
    std::vector<std::function<void()>> calls;
    if (--m_owner.m_lockDepth == 0)
        calls.swap(m_owner.m_afterUnlock);
    m_owner.m_lock.unlock();
    for (auto& call : calls)
        call();
}

// Needs a live Locked in the caller: the queue is guarded by the same lock, and a queued call runs
// only when an outermost guard ends.
void PlumoPublisherNotifications::afterUnlock(std::function<void()> call) {
    m_afterUnlock.push_back(std::move(call));
}

// Captures the numbers rather than the banner, which may be gone by the time the publisher is
// told.
void PlumoPublisherNotifications::bannerEvent(int bannerType, int layoutType, int action) {
    afterUnlock([bannerType, layoutType, action] {
        publisherNotificationsPublisher().onBannerNotificationEvent(bannerType, layoutType, action);
    });
}

// Takes no lock of its own; callers must already hold it.
bool PlumoPublisherNotifications::configEnabled() const {
    return m_configuration && m_configuration->enabled();
}

void PlumoPublisherNotifications::setNotificationsDelegate(std::weak_ptr<PlumoPublisherNotificationsDelegate> del) {
    Locked guard(*this);
    m_delegate = std::move(del);
}

void PlumoPublisherNotifications::setConfiguration(std::shared_ptr<PlumoPublisherBannerNotificationConfig> config) {
    Locked guard(*this);
    m_configuration = std::move(config);
    afterUnlock([] { publisherNotificationsPublisher().checkNotifications(); });
    PlumoLogger::debug("Notifications: setConfiguration");
    // The guard is still alive, so saved rewards are queued before the check deferred above can
    // run. If the configuration has pending rewards disabled, m_pendingLoaded stays false and a
    // later configuration tries again.
    if (!m_pendingLoaded)
        loadPendingRewards();
}

void PlumoPublisherNotifications::toggleNotificationShowing(bool on) {
    Locked guard(*this);
    m_displayEnabled = on;
    // Forgets a request the delegate has not answered; otherwise processNotifications would return
    // early. Queued banners and one already on screen are left alone.
    m_pendingRequest = false;
    if (on)
        afterUnlock([] { publisherNotificationsPublisher().processNotifications(); });
    PlumoLogger::debug("Notifications: toggleNotificationShowing " + std::to_string(on));
}

void PlumoPublisherNotifications::reportLowCurrencyChange(bool low) {
    Locked guard(*this);
    PlumoLogger::debug("reportLowCurrencyChange " + std::to_string(low));
    // Stored even while notifications are disabled, so isLowCurrency finds the state once they are
    // enabled.
    storeBool(kLowCurrencyKey, low);
    if (configEnabled())
        afterUnlock([] { publisherNotificationsPublisher().checkNotifications(); });
}

// True when any of three tests passes: enough sessions in the first runs, enough sessions since
// the count was last set to 100, or too long since the wall was last opened. Without a
// configuration it is false.
bool PlumoPublisherNotifications::isReminderNeeded() {
    Locked guard(*this);
    if (!m_configuration)
        return false;
    const auto count = storedInteger(kAppSessionCntKey);
    if (count && *count >= 1) {
        // Counts 1 to 99 are the first runs. With a first-run threshold of 3, counts 1 and 2 fail
        // here and 3 to 99 pass.
        if (*count >= m_configuration->gwSessionReminderCntFirst() && *count <= 99) {
            PlumoLogger::debug("Reminder needed for app first runs");
            return true;
        }
        // Showing a banner or opening the wall sets the count to 100, so the part above 100 is the
        // number of sessions since. With a threshold of 5, the reminder is due from 105.
        if (*count >= m_configuration->gwSessionReminderCnt() + 100) {
            PlumoLogger::debug("Reminder needed for app sessions");
            return true;
        }
    }
    // If the wall has never been opened there is no stored time, and this test cannot ask for a
    // reminder.
    const auto gwLast = storedInteger(kGwLastSessionKey);
    if (gwLast && publisherNotificationsSinceStored(*gwLast) > m_configuration->gwSessionReminderTimeout()) {
        PlumoLogger::debug("Reminder needed for gw sessions");
        return true;
    }
    return false;
}

bool PlumoPublisherNotifications::isLowCurrency() {
    Locked guard(*this);
    if (!m_configuration)
        return false;
    const auto count = storedInteger(kAppSessionCntKey);
    // Keeps low-currency reminders out of the earliest sessions. A count reset to 100 still passes
    // if the first-run threshold is at most 100.
    const bool allowed = count && *count >= 1 && *count >= m_configuration->gwSessionReminderCntFirst();
    if (allowed)
        PlumoLogger::debug("Low currency reminder alowed after app first runs");
    const bool low = allowed && publisherNotificationsDefaults().objectForKey(kLowCurrencyKey) &&
                     publisherNotificationsDefaults().boolForKey(kLowCurrencyKey);
    if (!low)
        return false;
    // A recent visit to the wall silences the reminder until the repeat interval has passed. If no
    // visit is stored, the low flag alone is enough.
    if (const auto gwLast = storedInteger(kGwLastSessionKey)) {
        if (publisherNotificationsSinceStored(*gwLast) > m_configuration->notificationRepeatInterval()) {
            PlumoLogger::debug("Low currency reminder needed after gw session");
            return true;
        }
        PlumoLogger::debug("Low currency reminder not needed after gw session");
        return false;
    }
    return true;
}

// The dismissed event and the delegate's false are sent only if a banner was up, but the flags are
// cleared either way. The pending request is dropped too, so a new one can be made.
void PlumoPublisherNotifications::closeNotification() {
    Locked guard(*this);
    m_pendingRequest = false;
    if (m_shownBanner) {
        m_shownBanner->close();
        bannerEvent(m_shownBanner->bannerType(), m_shownBanner->layoutType(), kActionDismissed);
        if (const auto del = delegate())
            del->onNotificationVisibleChange(false);
    }
    m_shownBanner.reset();
    m_shown = false;
    m_shownBannerInGW = false;
    PlumoLogger::debug("Notifications: closeNotification");
}

bool PlumoPublisherNotifications::isNotificationShown() {
    Locked guard(*this);
    return m_shown;
}

// False means the reward was neither queued nor stored. True means only that it was queued; the
// banner comes later, through the check.
bool PlumoPublisherNotifications::showReward(const std::shared_ptr<PlumoReward>& reward) {
    Locked guard(*this);
    if (!configEnabled() || !reward) {
        PlumoLogger::debug("Notifications: showReward disabled");
        return false;
    }
    PlumoLogger::debug("Notifications: showReward enabled");
    m_pendingRewards.push_back(reward);
    storePendingRewards();
    afterUnlock([] { publisherNotificationsPublisher().checkNotifications(); });
    return true;
}

bool PlumoPublisherNotifications::showRewards(const std::optional<std::vector<std::shared_ptr<PlumoReward>>>& rewards) {
    Locked guard(*this);
    if (!configEnabled() || !rewards) {
        PlumoLogger::debug("Notifications: showRewards disabled");
        return false;
    }
    PlumoLogger::debug("Notifications: showRewards enabled");
    // Null entries are skipped, and an empty list still returns true.
    for (const auto& r : *rewards)
        if (r)
            m_pendingRewards.push_back(r);
    storePendingRewards();
    afterUnlock([] { publisherNotificationsPublisher().checkNotifications(); });
    return true;
}

// --- Preparing and showing

PlumoPublisherNotifications::Banner PlumoPublisherNotifications::makeBanner() {
    // The delegate is asked first for each banner; a null answer, or no delegate, gives the
    // default kind. Either kind is handed this object.
    if (const auto del = delegate())
        if (auto custom = del->createCustomNotificationWithDel(this))
            return custom;
    return std::make_shared<PlumoGameWallNotification>(this);
}

// Waiting rewards go first and are not held back by the limits on reminders: one banner per
// session, none while the wall is open, and the repeat interval.
void PlumoPublisherNotifications::checkForNotifications() {
    {
        Locked guard(*this);
        if (!configEnabled()) {
            PlumoLogger::debug("Publisher notifications not enabled");
            return;
        }
        PlumoLogger::debug("checkForNotifications");
        if (!m_pendingRewards.empty()) {
            prepareRewardNotifications();
            return;
        } else if (m_shownInSession) {
            PlumoLogger::debug("checkForNotifications used in session");
            return;
        } else if (m_gwOpened) {
            PlumoLogger::debug("checkForNotifications gw opened, no reminders");
            // No stored time lets the reminder through, and so does an elapsed time exactly equal
            // to the interval.
            return;
        } else if (const auto last = storedInteger(kLastNotificationTsKey);
                   last && publisherNotificationsSinceStored(*last) < m_configuration->notificationRepeatInterval()) {
            PlumoLogger::debug("checkForNotifications not yet");
            return;
        }
    }
    // The reminder asks the publisher for offers and a reward: not under this lock.
    prepareReminderNotification();
}

// Makes one banner for each waiting reward, in order. A hidden reward gets no icon, though its
// amount is still set.
void PlumoPublisherNotifications::prepareRewardNotifications() {
    Locked guard(*this);
    PlumoLogger::debug("Notifications: prepare reward");
    for (const auto& reward : m_pendingRewards) {
        auto banner = makeBanner();
        banner->setBannerType(0);
        banner->setLayoutType(3);
        banner->setIsReward(true);
        banner->setIsVideo(reward->videoReward());
        banner->setIsHidden(reward->hidden());
        banner->setAmount(reward->virtualCurrencyAmount());
        std::vector<std::string> icons;
        if (!reward->hidden())
            if (const auto icon = reward->iconUrlWithSize(1); icon && !icon->empty())
                icons.push_back(*icon);
        banner->setIconUrls(std::move(icons));
        banner->setReward(reward);
        banner->setDisplayTime(static_cast<float>(m_configuration ? m_configuration->displayTime() : 8));
        PlumoLogger::debug("Added pending reward notification " + reward->appId());
        m_pendingNotifications.push_back(std::move(banner));
    }
    // Only the memory queue is emptied. The stored copies stay until showNotificationWithPosition
    // shows the banner, so a reward not yet shown can be loaded again after a restart.
    m_pendingRewards.clear();
}

// Works in three steps: decide under the lock, fetch offers and a reward from the publisher
// without it, then lock again to build and queue the banner. Low currency wins over a general
// reminder when both apply.
void PlumoPublisherNotifications::prepareReminderNotification() {
    bool reminder = false;
    float displayTime = 0;
    bool lastWasVideo = false;
    {
        Locked guard(*this);
        PlumoLogger::debug("Notifications: prepare reminder");
        const bool low = isLowCurrency();
        reminder = !low && isReminderNeeded();
        if (!low && !reminder) {
            PlumoLogger::debug("No reminder notification needed");
            return;
        }
        // A configuration is certain here, since both checks return false without one.
        displayTime = static_cast<float>(m_configuration->displayTime());
        lastWasVideo = publisherNotificationsDefaults().objectForKey(kLastVideoReminderKey) &&
                       publisherNotificationsDefaults().boolForKey(kLastVideoReminderKey);
    }
    const auto videoOffers = publisherNotificationsPublisher().appOffersModel()->getVideoOffers();
    if (!videoOffers) {
        PlumoLogger::debug("No video offers for reminder");
        return;
    }
    if (videoOffers->newOffers.empty()) {
        PlumoLogger::debug("No unwatched video offers for reminder");
        return;
    }
    std::vector<std::shared_ptr<PlumoAppOffer>> kept;
    for (const auto& offer : videoOffers->newOffers)
        if (offer && offer->rewardVideo)
            kept.push_back(offer);
    if (kept.empty()) {
        PlumoLogger::debug("No unwatched reward video offers for reminder");
        return;
    }
    // The amount on the banner comes from the first kept offer, even when several icons are shown.
    const auto reward = publisherNotificationsPublisher().generateVideoRewardFor(*kept.front());
    Locked guard(*this);
    auto banner = makeBanner();
    banner->setIsReward(false);
    banner->setIsVideo(false);
    banner->setAmount(0);
    banner->setDisplayTime(displayTime);
    // Type 2 is the general reminder and type 1 the low-currency one.
    banner->setBannerType(reminder ? 2 : 1);
    PlumoLogger::debug(reminder ? "Reminder notification prepared" : "Low currency notification prepared");
    banner->setLayoutType(1);
    banner->setReward(nullptr);
    std::size_t wanted = 1;
    // Alternates the two looks: after a single-video reminder the next asks for up to three icons
    // in layout 2, and otherwise for one icon in layout 1. showNotificationWithPosition stores
    // which kind was shown.
    if (lastWasVideo) {
        banner->setLayoutType(2);
        wanted = 3;
    }
    std::vector<std::string> icons;
    for (const auto& offer : kept) {
        // Offers without an icon URL do not use up a place, so later offers can fill it.
        if (icons.size() >= wanted)
            break;
        if (const auto icon = offer->iconUrlWithSize(1); icon && !icon->empty())
            icons.push_back(*icon);
    }
    // One icon makes it a single-video banner even if three were wanted. With last time's video
    // flag set, three usable icons keep layout 2 and one falls back to layout 1.
    if (icons.size() == 1) {
        banner->setLayoutType(1);
        banner->setIsVideo(true);
    }
    banner->setAmount(reward ? reward->virtualCurrencyAmount() : 0);
    banner->setIconUrls(std::move(icons));
    PlumoLogger::debug("Added pending reminder notification, single: " +
                       std::to_string(banner->iconUrls().size() == 1 ? 1 : 0));
    m_pendingNotifications.push_back(std::move(banner));
}

// Only asks the delegate for a place; the banner is chosen later, in showNotificationWithPosition.
// At most one request is open at a time, and none is made while a banner is up.
void PlumoPublisherNotifications::processNotifications() {
    Locked guard(*this);
    PlumoLogger::debug("processNotifications");
    if (!m_displayEnabled || !configEnabled()) {
        PlumoLogger::debug("processNotifications not enabled");
        return;
    }
    if (m_pendingRequest) {
        PlumoLogger::debug("processNotifications already pending request");
        return;
    }
    if (m_pendingNotifications.empty() || m_shown)
        return;
    bool request = false;
    for (const auto& banner : m_pendingNotifications)
        request = request || banner->isReward();
    // A queued reward always justifies a request. With reminders alone the need is tested again,
    // as the wall may have been opened since they were prepared, and the queue is dropped if it
    // has passed.
    if (!request) {
        if (m_gwOpened) {
            PlumoLogger::debug("Notifications: process not needed, gw opened");
            m_pendingNotifications.clear();
            return;
        }
        request = isReminderNeeded() || isLowCurrency();
        if (!request) {
            PlumoLogger::debug("Notifications: process not needed");
            m_pendingNotifications.clear();
            return;
        }
    }
    if (const auto del = delegate()) {
        PlumoLogger::debug("processNotifications request");
        // Set before the delegate runs, because it may call showNotificationWithPosition at once,
        // and a failure there clears the flag. Set afterwards, it would stay true and block later
        // requests.
        m_pendingRequest = true;
        del->onNotificationShowRequest();
    }
}

// Shows one queued banner and returns its reward, or null for a reminder or when nothing can be
// shown.
std::shared_ptr<PlumoReward>
PlumoPublisherNotifications::showNotificationWithPosition(const std::shared_ptr<pf::ViewController>& parent,
                                                          unsigned position) {
    Locked guard(*this);
    PlumoLogger::debug("Notifications: showNotification");
    if (!m_displayEnabled || !configEnabled() || m_pendingNotifications.empty()) {
        PlumoLogger::debug("Notifications: showNotification failed");
        // Clearing the request lets processNotifications ask again, and the delegate learns that
        // nothing is visible.
        m_pendingRequest = false;
        if (const auto del = delegate())
            del->onNotificationVisibleChange(false);
        return nullptr;
    }
    // The first reward banner wins over reminders before it; a further reward banner waits its turn
    // with everything behind it.
    Banner chosen;
    bool anotherReward = false;
    std::size_t taken = 0;
    for (; taken < m_pendingNotifications.size(); ++taken) {
        const auto& banner = m_pendingNotifications[taken];
        if (chosen && chosen->isReward()) {
            if (banner->isReward()) {
                anotherReward = true;
                break;
            }
            continue;
        }
        if (!chosen || banner->isReward())
            chosen = banner;
    }
    // With reminder, reward A, reminder, reward B queued, A is chosen and taken stops at 3: the
    // first three go and B stays. With only reminders queued, the first is shown and the rest are
    // dropped.
    m_pendingNotifications.erase(m_pendingNotifications.begin(),
                                 m_pendingNotifications.begin() + static_cast<std::ptrdiff_t>(taken));
    if (chosen->isReward()) {
        PlumoLogger::debug("Notifications: showNotification reward");
        // With another reward waiting, the banner gets the display time meant for several.
        if (anotherReward && m_configuration)
            chosen->setDisplayTime(static_cast<float>(m_configuration->displayTimeMultiple()));
    } else {
        PlumoLogger::debug("Notifications: showNotification reminder");
        // Only reminders restart the repeat interval and record the video flag, so a reward leaves
        // both as they were.
        storeInteger(kLastNotificationTsKey, PlumoUtils::currentTimeMillis());
        storeBool(kLastVideoReminderKey, chosen->isVideo());
    }
    // Ends the first-run range of 1 to 99 and restarts the count of sessions that isReminderNeeded
    // measures from 100.
    storeInteger(kAppSessionCntKey, 100);
    m_shownInSession = true;
    m_shown = true;
    m_shownBanner = chosen;
    // A null parent gives false here, as for any controller that is not a game wall screen.
    m_shownBannerInGW = dynamic_cast<const PlumoGameWallScreenMark*>(parent.get()) != nullptr;
    chosen->showWithParent(parent, position == 0);
    bannerEvent(chosen->bannerType(), chosen->layoutType(), kActionShown);
    // From here the reward counts as notified and is not loaded again. Reminders carry no reward
    // and skip this.
    if (chosen->reward())
        removePendingReward(chosen->reward()->pending());
    return chosen->reward();
}

// --- Banner callbacks

void PlumoPublisherNotifications::onNotificationShow() {
    Locked guard(*this);
    if (const auto del = delegate())
        del->onNotificationVisibleChange(true);
}

void PlumoPublisherNotifications::onNotificationClick() {
    Locked guard(*this);
    m_pendingRequest = false;
    // Read before the delegate runs, since a call from there into closeNotification would clear
    // the field.
    const bool inGameWall = m_shownBannerInGW;
    if (const auto del = delegate()) {
        del->onNotificationClick();
        del->onNotificationVisibleChange(false);
        if (!inGameWall)
            del->onGameWallShowRequest();
    }
    if (m_shownBanner)
        bannerEvent(m_shownBanner->bannerType(), m_shownBanner->layoutType(), kActionTapped);
    // The banner is still inside its own tap handler: it goes on the next turn of the run loop.
    pf::RunLoop::main().post([banner = std::move(m_shownBanner)] {});
    m_shownBanner.reset();
    m_shown = false;
    // A tap outside the wall has just asked for the wall to open, so the next banner is looked for
    // only when the tap came from inside it.
    if (inGameWall)
        afterUnlock([] { publisherNotificationsPublisher().processNotifications(); });
    m_shownBannerInGW = false;
}

// Shared end of the three close callbacks, which differ only in the action reported.
void PlumoPublisherNotifications::bannerGone(int action) {
    Locked guard(*this);
    m_pendingRequest = false;
    if (const auto del = delegate())
        del->onNotificationVisibleChange(false);
    if (m_shownBanner)
        bannerEvent(m_shownBanner->bannerType(), m_shownBanner->layoutType(), action);
    pf::RunLoop::main().post([banner = std::move(m_shownBanner)] {});
    m_shownBanner.reset();
    m_shown = false;
    m_shownBannerInGW = false;
    // Runs once the lock is free and m_shown is false, so a waiting banner, such as a second
    // reward, can be requested.
    afterUnlock([] { publisherNotificationsPublisher().processNotifications(); });
}

void PlumoPublisherNotifications::onNotificationCloseClick() {
    bannerGone(kActionClosed);
}

void PlumoPublisherNotifications::onNotificationCloseTimeout() {
    bannerGone(kActionTimedOut);
}

void PlumoPublisherNotifications::onNotificationCloseDismiss() {
    bannerGone(kActionDismissed);
}

// --- Sessions

void PlumoPublisherNotifications::appSessionStarted() {
    Locked guard(*this);
    const auto endTs = storedInteger(kAppSessionEndTsKey);
    // A return within the session timeout continues the old session: the count and
    // m_shownInSession keep their values. With no stored end time or no configuration, it counts
    // as a new session.
    if (endTs && m_configuration && publisherNotificationsSinceStored(*endTs) < m_configuration->sessionTimeout()) {
        PlumoLogger::debug("App session to short for notifications");
        if (m_gwOpened)
            gwSessionStarted();
        return;
    }
    m_shownInSession = false;
    const auto count = pf::addClamped<std::int64_t>(storedInteger(kAppSessionCntKey).value_or(0), 1);
    storeInteger(kAppSessionCntKey, count);
    PlumoLogger::debug("Publisher notifications session: " + std::to_string(count));
    // With the wall still open, this sets the count just stored back to 100 and renews the wall
    // time.
    if (m_gwOpened)
        gwSessionStarted();
}

// The argument is ignored; the end time is read from the clock.
void PlumoPublisherNotifications::appSessionEnded(std::int64_t) {
    Locked guard(*this);
    storeInteger(kAppSessionEndTsKey, PlumoUtils::currentTimeMillis());
}

// Opening the wall does what a reminder would ask for, so both the time and the session count
// start afresh.
void PlumoPublisherNotifications::gwSessionStarted() {
    Locked guard(*this);
    publisherNotificationsDefaults().setInteger(kGwLastSessionKey, PlumoUtils::currentTimeMillis());
    publisherNotificationsDefaults().setInteger(kAppSessionCntKey, 100);
    publisherNotificationsDefaults().synchronize();
    PlumoLogger::debug("GW session started, reminder params reset");
    m_gwOpened = true;
}

// The stored wall time is left alone, so reminder intervals run from the start of the wall
// session, not its end.
void PlumoPublisherNotifications::gwSessionStopped() {
    Locked guard(*this);
    m_gwOpened = false;
}

// --- Pending-reward store

std::string PlumoPublisherNotifications::encodePending(PlumoReward& reward) {
    // The fields and their order are part of the stored format: if either changes, rewards saved
    // earlier fail the comparison in decodePending. The result is also written into the reward
    // itself.
    const std::string text = reward.appId() + publisherNotificationsPublisher().apiKey() + reward.pending() +
                             std::to_string(reward.plumoPoints()) + std::to_string(reward.virtualCurrencyAmount());
    auto signature = PlumoUtils::encodeToSha1(text);
    reward.setSignature(signature);
    return signature;
}

void PlumoPublisherNotifications::storePendingRewards() {
    Locked guard(*this);
    if (m_pendingRewards.empty())
        return;
    // Merges into what is already stored, so earlier rewards survive. Two rewards with the same
    // pending() key share one entry, and the later one wins.
    auto stored = publisherNotificationsDefaults().dictionaryForKey(kPendingRNBKey).value_or(pf::PlistDict{});
    for (const auto& reward : m_pendingRewards) {
        // Signed before it is turned into JSON, so that the stored text can carry the signature
        // decodePending compares.
        encodePending(*reward);
        if (const auto json = reward->jsonValue())
            stored[reward->pending()] = pf::Plist(PlumoUtils::encodeToBase64(*json));
    }
    publisherNotificationsDefaults().setObject(kPendingRNBKey, pf::Plist(stored));
    publisherNotificationsDefaults().synchronize();
}

// Gives null if any step fails: the base64, the JSON, a value that is not an object, the reward
// itself, or a missing or different signature.
std::shared_ptr<PlumoReward> PlumoPublisherNotifications::decodePending(const std::string& stored) {
    const auto text = PlumoUtils::decodeFromBase64(stored);
    if (!text)
        return nullptr;
    std::optional<pf::Error> error;
    const auto json = PlumoUtils::convertStringToJson(*text, error);
    if (!json || !json->is_object())
        return nullptr;
    auto reward = PlumoReward::initWithJson(*json);
    if (!reward)
        return nullptr;
    const auto storedSignature = reward->signature();
    // encodePending overwrites the signature, so it works on a copy and the returned reward keeps
    // the stored one.
    auto rebuilt = *reward;
    if (!storedSignature || encodePending(rebuilt) != *storedSignature)
        return nullptr;
    return reward;
}

void PlumoPublisherNotifications::loadPendingRewards() {
    Locked guard(*this);
    if (!m_configuration || !m_configuration->pendingNBREnabled())
        return;
    // Set even if nothing is stored, so that later configurations do not queue the same rewards
    // twice.
    m_pendingLoaded = true;
    const auto stored = publisherNotificationsDefaults().dictionaryForKey(kPendingRNBKey);
    if (!stored)
        return;
    const auto notified = publisherNotificationsDefaults().dictionaryForKey(kNotifiedRNBKey).value_or(pf::PlistDict{});
    for (const auto& [key, value] : *stored) {
        // Skips rewards already shown. An entry that cannot be decoded is passed over and stays in
        // the store.
        if (!value.isString() || notified.count(key))
            continue;
        if (auto reward = decodePending(value.asString()))
            m_pendingRewards.push_back(std::move(reward));
    }
}

// Moves a key from the pending store to the notified one. The notified mark is written even if the
// key was not pending, and loadPendingRewards relies on it to avoid showing a reward again.
void PlumoPublisherNotifications::removePendingReward(const std::string& key) {
    Locked guard(*this);
    if (key.empty())
        return;
    if (auto stored = publisherNotificationsDefaults().dictionaryForKey(kPendingRNBKey); stored && !stored->empty()) {
        stored->erase(key);
        publisherNotificationsDefaults().setObject(kPendingRNBKey, pf::Plist(*stored));
    }
    auto notified = publisherNotificationsDefaults().dictionaryForKey(kNotifiedRNBKey).value_or(pf::PlistDict{});
    notified[key] = pf::Plist(true);
    publisherNotificationsDefaults().setObject(kNotifiedRNBKey, pf::Plist(notified));
    publisherNotificationsDefaults().synchronize();
}
