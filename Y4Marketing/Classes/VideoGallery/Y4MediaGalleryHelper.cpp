/*
 * Decides whether the gallery's pages or its content are out of date, fetches them and then marks
 * the gallery ready. A check stores the caller's completion and starts at most one download: the
 * container, whose successful swap leads on to the content, or the content alone. Answers come
 * back through sendRequest to the didRecieve methods, which either move on or schedule a delayed
 * retry. markReadyAndComplete ends a successful refresh. The screens read the saved content
 * through one shared parse, and user defaults hold the version and time stamp that the next check
 * compares.
 */
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"
#include "Y4Marketing/Classes/Utils/Y4TextUtils.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractZip.h"

namespace {

// Static, not part of the helper, so it keeps its value whichever helper object exists.
bool s_impressionReported = false; // main thread only
std::shared_ptr<Y4MediaGalleryHelper> s_shared;

// The working folders below lie beside this one, not inside it, because the swap replaces this
// folder as a whole.
constexpr const char* kFolder = "y4gallery";
// A new container is unpacked here and swapped in only when whole.
constexpr const char* kStagingFolder = "y4gallery.new";
constexpr const char* kRetiredFolder = "y4gallery.old";
constexpr const char* kDownloadFolder = "y4gallery.download";

// Writes a number without decimals, so that 667.0 becomes "667" in a URL parameter.
std::string format0f(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
}

} // namespace

// Made on first use. The constructor is private, which rules out make_shared, and the object must
// be owned by a shared_ptr because callbacks use weak_from_this.
std::shared_ptr<Y4MediaGalleryHelper> Y4MediaGalleryHelper::sharedGalleryHelper() {
    if (!s_shared)
        s_shared.reset(new Y4MediaGalleryHelper());
    return s_shared;
}

void Y4MediaGalleryHelper::resetSharedForTests() {
    s_shared.reset();
    s_impressionReported = false;
}

// ---- Paths -------------------------------------------------------------------------------------

std::string Y4MediaGalleryHelper::getCachedIndexPath() {
    return Y4Utils::cachesPath(std::string(kFolder) + "/index.html");
}

std::string Y4MediaGalleryHelper::getCachedPlayPath() {
    return Y4Utils::cachesPath(std::string(kFolder) + "/play.html");
}

std::string Y4MediaGalleryHelper::getCachedGalleryJSON() {
    return Y4Utils::cachesPath(std::string(kFolder) + "/data.json");
}

std::string Y4MediaGalleryHelper::getCachedIndexDir() const {
    return Y4Utils::cachesPath(kFolder);
}

std::string Y4MediaGalleryHelper::getCachedJSON() const {
    return getCachedGalleryJSON();
}

// Parameters are cut off first so that a query does not become part of the file name; the result
// is empty when joinName gives no path.
std::string Y4MediaGalleryHelper::getCachedZIPPathFromUrl(const std::string& url) const {
    return pf::joinName(getCachedIndexDir(), pf::lastPathComponent(Y4URLUtils::getUrlWithoutParams(url))).value_or("");
}

// Walks the segments between slashes and keeps the last non-empty one, so "a/v12.zip" and
// "a/v12.zip/" both give "v12". An empty URL gives an empty string, not none. Parameters are not
// cut off here: "v12.zip?x=1" gives "v12?x=1".
std::optional<std::string> Y4MediaGalleryHelper::getVersionFromUrl(const std::optional<std::string>& url) {
    if (!url)
        return std::nullopt;
    std::string last;
    size_t start = 0;
    while (start <= url->size()) {
        const size_t slash = url->find('/', start);
        const std::string segment = url->substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!segment.empty())
            last = segment;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Searches from the beginning after each removal, so a ".zip" formed by joining the remains
    // goes too: "x.z.zipip" becomes "x.zip" and then "x".
    for (size_t at; (at = last.find(".zip")) != std::string::npos;)
        last.erase(at, 4);
    return last;
}

// ---- Cached content ----------------------------------------------------------------------------

namespace {

// The content file is the content's download, saved as it came.
std::size_t mediaGalleryHelperContentMaxBytes() {
    return static_cast<std::size_t>(Y4DownloadLimits::limitFor(Y4DownloadKind::Configuration).maxBytes);
}

} // namespace

namespace {

// The cached content as last parsed, with the text it was parsed from: the gallery's screens read its
// settings one at a time, many times a screen, and each parse costs as much as the file while reading
// the file costs little. Parsed again whenever the text differs (compared whole, not by the file's
// times, which two quick writes can share).
struct MediaGalleryHelperParsed {
    std::mutex mutex;
    std::optional<std::string> text;
    std::shared_ptr<const nlohmann::json> content; // none: not a JSON object
};

// Returns shared ownership of a constant parse, so a caller can go on reading it after another
// call has replaced the cached one.
std::shared_ptr<const nlohmann::json> mediaGalleryHelperContent() {
    static MediaGalleryHelperParsed s_parsed;
    // No larger than the download it was saved from.
    auto text = pf::readFileText(Y4MediaGalleryHelper::getCachedGalleryJSON(), mediaGalleryHelperContentMaxBytes());
    std::lock_guard lock(s_parsed.mutex);
    // With the file gone or unreadable the cache is emptied too, so old settings do not outlive
    // it.
    if (!text) {
        s_parsed.text.reset();
        s_parsed.content.reset();
        return nullptr;
    }
    if (s_parsed.text != text) {
        auto json = pf::parseBoundedJson(*text, Y4JSONArrayExt::kMaxBytes, Y4JSONArrayExt::kMaxDepth);
        // A text that fails to parse, or is not an object, is remembered with null content; it is
        // not parsed again until the file's text changes.
        s_parsed.content =
            json && json->is_object() ? std::make_shared<const nlohmann::json>(std::move(*json)) : nullptr;
        s_parsed.text = std::move(text);
    }
    return s_parsed.content;
}

} // namespace

// Hands out a full copy of the content, which the caller may change; the setting readers below use
// the shared parse and avoid that cost.
std::optional<nlohmann::json> Y4MediaGalleryHelper::cachedGalleryContent() {
    if (const auto content = mediaGalleryHelperContent())
        return *content;
    return std::nullopt;
}

long Y4MediaGalleryHelper::gallerySettingInteger(const std::string& key) {
    const auto content = mediaGalleryHelperContent();
    if (!content)
        return 0;
    const auto settings = content->find("settings");
    if (settings == content->end() || !settings->is_object())
        return 0;
    const auto value = settings->find(key);
    if (value == settings->end())
        return 0;
    return pf::integerFromJson<long>(*value).value_or(0);
}

// Only the string "true" counts: a JSON boolean true, "TRUE" or a number gives false.
bool Y4MediaGalleryHelper::gallerySettingFlag(const std::string& key) {
    const auto content = mediaGalleryHelperContent();
    if (!content)
        return false;
    const auto settings = content->find("settings");
    if (settings == content->end() || !settings->is_object())
        return false;
    const auto value = settings->find(key);
    return value != settings->end() && value->is_string() && value->get<std::string>() == "true";
}

// ---- Button impression -------------------------------------------------------------------------

void Y4MediaGalleryHelper::resetVideoGalleryButtonImpression() {
    s_impressionReported = false;
}

void Y4MediaGalleryHelper::reportVideoGalleryButtonImpression(const std::optional<std::string>& sourceScreen) {
    if (s_impressionReported)
        return;
    // Set before the event is sent, so a repeated call returns early until the flag is reset.
    s_impressionReported = true;
    Y4MediaGoogleAnalytics::reportGAEventForVGButtonWithSourceScreen("button_impression", sourceScreen);
}

bool Y4MediaGalleryHelper::videoGalleryButtonImpressionReported() {
    return s_impressionReported;
}

void Y4MediaGalleryHelper::setVideoGalleryButtonImpressionReported(bool reported) {
    s_impressionReported = reported;
}

// ---- Refresh check -----------------------------------------------------------------------------

void Y4MediaGalleryHelper::downloadNewContentAndGalleryIfNeeded(const std::function<void()>& completion) {
    if (!completion)
        throw std::invalid_argument("completion must not be nil");
    auto grid = Y4AppsGrid::sharedAppsGrid();
    // With a redirect URL no files are needed, so the gallery is ready at once; the check time and
    // any stored completion stay untouched.
    if (grid && grid->videoGalleryRedirectUrl()) {
        m_isGalleryReady = true;
        completion();
        return;
    }
    const double now = pf::Date::now().secondsSinceReference;
    // Within the interval the caller is answered at once and the stored completion is left alone,
    // since a download may still be waiting to call it. The first check passes because the last
    // check time starts at 0.
    if (now - m_lastCheckTs < kMinCheckInterval) {
        completion();
        return;
    }
    // Stamped before any request goes out, so calls that arrive while the download runs are held
    // off by the test above.
    m_lastCheckTs = now;
    m_zipUrl = grid ? grid->videoGalleryHtmlUrl() : std::nullopt;
    // The grid's value is in milliseconds and contentNeedsFetch compares seconds: 3600000 becomes
    // 3600.
    m_maxAge = grid ? grid->videoGalleryMaxAge() / 1000 : 0;
    m_completionBl = completion;
    // The container is tested first because a new one also fetches the content once it is swapped
    // in; testing the content first would leave an old container in place.
    if (containerNeedsFetch()) {
        downloadNewContainer();
    } else if (contentNeedsFetch()) {
        downloadNewContent(false);
    } else {
        // Nothing was downloaded, so the interval is lifted and the next call checks again without
        // waiting.
        m_lastCheckTs = 0;
        markReadyAndComplete();
    }
}

// Looks only at index.html; a missing or old content file does not start a check here.
void Y4MediaGalleryHelper::downloadNewContentAndGalleryIfCacheDeleted(const std::function<void()>& completion) {
    if (!pf::fileExists(getCachedIndexPath())) {
        // The check throws on an empty completion, so an empty block takes its place.
        downloadNewContentAndGalleryIfNeeded(completion ? completion : [] {});
        return;
    }
    if (completion)
        completion();
}

// The stored version alone is not enough: the system may clear the caches while user defaults
// remain, so index.html must exist as well.
bool Y4MediaGalleryHelper::containerNeedsFetch() const {
    const auto version = getVersionFromUrl(m_zipUrl);
    const auto stored = pf::UserDefaults::standard().stringForKey(kContainerVersionKey);
    return !version || !stored || *version != *stored || !pf::fileExists(getCachedIndexPath());
}

// Without a stamp the age is counted from 1970, which makes the content far out of date. With a
// maximum age of 3600, content is still fresh at exactly 3600 seconds and is fetched after that,
// or whenever the file is missing.
bool Y4MediaGalleryHelper::contentNeedsFetch() const {
    const auto stamp = pf::UserDefaults::standard().dateForKey(kContentTimestampKey);
    const double then = stamp ? stamp->timeIntervalSince1970() : 0;
    return pf::Date::now().timeIntervalSince1970() - then > static_cast<double>(m_maxAge) ||
           !pf::fileExists(getCachedGalleryJSON());
}

void Y4MediaGalleryHelper::markReadyAndComplete() {
    m_isGalleryReady = true;
    // Moved out and cleared before the call, so a completion that starts another check can store a
    // new one without it being wiped here.
    auto completion = std::move(m_completionBl);
    m_completionBl = nullptr;
    if (completion)
        completion();
}

void Y4MediaGalleryHelper::retriesExhausted() {
    // Whatever is left on disk was never confirmed by this refresh, so readiness stays as it was, and
    // the stored completion stays uncalled: every change of readiness has called one already, and a
    // call here would show the gallery button (and count its impression) for a refresh that failed.
    // The next check replaces it.
    pf::Log::debug("gallery refresh gave up after its last retry");
}

void Y4MediaGalleryHelper::prepareGalleryDirectory() {
    const std::string dir = getCachedIndexDir();
    std::error_code ec;
    // is_empty returns false on an error, so a folder that cannot be read is removed and made anew
    // as well.
    if (pf::isDirectory(dir) && !std::filesystem::is_empty(dir, ec))
        pf::removeAll(dir);
    else if (pf::fileExists(dir) && !pf::isDirectory(dir))
        pf::removeAll(dir);
    pf::createDirectories(dir);
}

// ---- Container ---------------------------------------------------------------------------------

void Y4MediaGalleryHelper::downloadNewContainer() {
    if (!m_zipUrl)
        return;
    // The container goes straight into a file of its own: it may be large, and memory is no place for it.
    const std::string download = Y4Utils::cachesPath(kDownloadFolder);
    // Removes what an earlier attempt left, so each attempt starts with an empty folder.
    pf::removeAll(download);
    pf::createDirectories(download);
    sendRequest(*m_zipUrl, false, &Y4MediaGalleryHelper::didRecieveContainer, Y4DownloadKind::Container,
                containerDownloadPath());
}

// Names the file after the URL's last segment without parameters, or "gallery.zip" when joinName
// gives no path.
std::string Y4MediaGalleryHelper::containerDownloadPath() const {
    const std::string folder = Y4Utils::cachesPath(kDownloadFolder);
    return pf::joinName(folder, pf::lastPathComponent(Y4URLUtils::getUrlWithoutParams(m_zipUrl.value_or(""))))
        .value_or(pf::joinPath(folder, "gallery.zip"));
}

void Y4MediaGalleryHelper::didRecieveContainer(Y4AsyncHttpRequest& request) {
    if (!request.isHTTPSuccess() || !m_zipUrl) {
        pf::removeAll(Y4Utils::cachesPath(kDownloadFolder));
        scheduleContainerRetry();
        return;
    }
    // Emptied first so that files from an earlier extraction cannot mix with the new container;
    // the live gallery folder is not touched yet.
    const std::string staging = Y4Utils::cachesPath(kStagingFolder);
    pf::removeAll(staging);
    pf::createDirectories(staging);
    const std::string zipPath = request.resumableDLFilePath();
    // The helper owns the extractor, so a strong reference in its callback would make a cycle that
    // keeps both alive.
    auto weak = weak_from_this();
    m_unzip = Y4ExtractZip::initWithZIPPathWithDestPathWithCompletition(
        zipPath, staging, [weak, staging](const std::optional<pf::Error>& error) {
            if (auto self = weak.lock())
                self->containerExtracted(error, staging);
        });
    m_unzip->startExtracting();
}

void Y4MediaGalleryHelper::containerExtracted(const std::optional<pf::Error>& error, const std::string& staging) {
    m_unzip.reset();
    pf::removeAll(Y4Utils::cachesPath(kDownloadFolder));
    // An archive without index.html at its top level counts as failed even when it unpacked
    // without error, since the gallery opens through that page.
    if (error || !pf::fileExists(pf::joinPath(staging, "index.html"))) {
        pf::removeAll(staging);
        scheduleContainerRetry();
        return;
    }
    // The current content file travels with the swap, so the gallery stays usable until new content comes.
    const std::string dir = getCachedIndexDir();
    if (auto json = pf::readFileBytes(getCachedGalleryJSON(), mediaGalleryHelperContentMaxBytes()))
        pf::writeFileAtomically(pf::joinPath(staging, "data.json"), *json);
    const std::string retired = Y4Utils::cachesPath(kRetiredFolder);
    if (!pf::swapInFolder(staging, dir, retired)) {
        pf::removeAll(staging);
        scheduleContainerRetry();
        return;
    }
    // The version is stored only after the swap has succeeded; stored earlier, a failed swap would
    // look up to date to the next check.
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(kContainerVersionKey, getVersionFromUrl(m_zipUrl).value_or(""));
    defaults.synchronize();
    // Forced, because data.json was just rewritten in staging and its file time no longer tells
    // how old the content is. Readiness waits for this second download.
    downloadNewContent(true);
}

void Y4MediaGalleryHelper::scheduleContainerRetry() {
    // Read before the increment: counts 0, 1 and 2 each schedule a retry, and 3 gives up. The
    // count is not set back after a success, so the three retries are shared by all refreshes of
    // this object.
    const bool runs = m_containerRetryCount <= kMaxRetries - 1;
    ++m_containerRetryCount;
    if (!runs) {
        retriesExhausted();
        return;
    }
    std::weak_ptr<Y4MediaGalleryHelper> weak = weak_from_this();
    // The weak reference turns the retry into nothing if the helper is gone by then. The retry
    // reads m_zipUrl when it runs, so it follows a newer check's URL.
    pf::RunLoop::main().schedule(kRetryDelay, [weak] {
        if (auto self = weak.lock())
            self->downloadNewContainer();
    });
}

// ---- Content -----------------------------------------------------------------------------------

std::string Y4MediaGalleryHelper::contentUrl(bool forced) const {
    // Starts from the grid's general parameters, or an empty object without a grid, then adds or
    // overwrites the gallery's own. Optional values are left out altogether when they are missing.
    auto grid = Y4AppsGrid::sharedAppsGrid();
    nlohmann::ordered_json p = grid ? grid->genericUrlParameters(false) : nlohmann::ordered_json::object();
    std::optional<std::string> appVersion;
    // The value of "v" must be read before the erase below; it is sent again as "appVersion", and
    // one that is not a string is dropped.
    if (p.contains("v") && p["v"].is_string())
        appVersion = p["v"].get<std::string>();
    p.erase("v");
    p["platform"] = Y4AppsGrid::isIPad() ? "ipad" : "iphone";
    p["lv"] = "5.7.1";
    const pf::Rect bounds = pf::Screen::main().bounds();
    p["h"] = format0f(bounds.size.height);
    p["w"] = format0f(bounds.size.width);
    p["tzo"] = Y4Utils::getTimeZoneOffsetNumber();
    if (grid)
        if (const auto cm = grid->getOptionalParameterForKey("cm"))
            p["cm"] = *cm;
    if (appVersion)
        p["appVersion"] = *appVersion;
    if (const auto cc = pf::Locale::countryCode(); !cc.empty())
        p["cc"] = cc;
    p["appId"] = Y4AppsGridItem::getAppURLScheme();
    if (Y4News::sharedNews()->debugMode())
        p["devel"] = "true";
    // Tells the server which content the device has, as the file's time in whole milliseconds:
    // 1000.5 seconds gives "1000500". A forced request leaves it out, as does one with no cached
    // file.
    if (!forced)
        if (const auto modified = Y4FileLib::getFileModificationDate(getCachedGalleryJSON())) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(modified->timeIntervalSince1970() * 1000.0));
            p["vgTs"] = std::string(buf);
        }
    if (grid && grid->reportingId())
        p["rId"] = *grid->reportingId();
    if (const auto aid = Y4Utils::getY4AdvertisingId())
        p["aId"] = *aid;
    if (pf::UserDefaults::standard().boolForKey("y4adtrackingdisabled"))
        p["iBAD"] = "true";
    // Sent in both cases, unlike "iBAD" above, which appears only when its setting is on.
    p["agp"] = pf::UserDefaults::standard().integerForKey("y4agresponse") != 0 ? "true" : "false";
    return Y4URLUtils::urlStringWithParametersWithParams(
        "http://" + Y4ClientConfig::primaryBackendHost() + kContentPath, p);
}

void Y4MediaGalleryHelper::downloadNewContent(bool forced) {
    sendRequest(contentUrl(forced), true, &Y4MediaGalleryHelper::didRecieveContent, Y4DownloadKind::Configuration);
}

// Shared by both downloads; the member pointer says which method gets the answer. An answer that
// arrives after the helper is gone is ignored. Only the container passes a download path, while
// the content is read from the request's data.
void Y4MediaGalleryHelper::sendRequest(const std::string& url, bool json,
                                       void (Y4MediaGalleryHelper::*answer)(Y4AsyncHttpRequest&), Y4DownloadKind kind,
                                       const std::string& downloadPath) {
    auto request = Y4AsyncHttpRequest::initWithStringURL(url);
    request->setIsContentTypeJSON(json);
    request->setDownloadLimit(Y4DownloadLimits::limitFor(kind));
    if (!downloadPath.empty())
        request->setResumableDLFilePath(downloadPath);
    request->setCallbackDisbledIfEqualRequestInProgress(true);
    std::weak_ptr<Y4MediaGalleryHelper> weak = weak_from_this();
    request->setCallbackSelector([weak, answer](Y4AsyncHttpRequest& r) {
        if (auto self = weak.lock())
            ((*self).*answer)(r);
    });
    request->sendRequest();
}

void Y4MediaGalleryHelper::didRecieveContent(Y4AsyncHttpRequest& request) {
    if (!request.isHTTPSuccess()) {
        scheduleContentRetry();
        return;
    }
    auto& defaults = pf::UserDefaults::standard();
    // HTTP 204 means there is no body, so the cached file stays and only its time stamp is
    // renewed. This must come before the parse below, which an empty body would fail, leading to a
    // retry.
    if (request.httpStatus() == 204) {
        defaults.setObject(kContentTimestampKey, pf::Plist(pf::Date::now()));
        defaults.synchronize();
        markReadyAndComplete();
        return;
    }
    const auto text = request.getDataAsString();
    // The text is checked before it is written, so a broken answer leaves the previous content
    // file and its stamp as they were.
    if (!text || !y4text::isValidUtf8(*text) ||
        !pf::parseBoundedJson(*text, Y4JSONArrayExt::kMaxBytes, Y4JSONArrayExt::kMaxDepth)) {
        scheduleContentRetry();
        return;
    }
    // Replaced whole or not at all; the time stamp confirms only content that is on disk.
    pf::createDirectories(getCachedIndexDir());
    if (!pf::writeFileAtomically(getCachedGalleryJSON(), *text)) {
        scheduleContentRetry();
        return;
    }
    defaults.setObject(kContentTimestampKey, pf::Plist(pf::Date::now()));
    auto grid = Y4AppsGrid::sharedAppsGrid();
    const auto badge = grid ? grid->videoGalleryBadge() : std::nullopt;
    const auto badgeTs = grid ? grid->videoGalleryBadgeTimestamp() : std::nullopt;
    // A badge the grid no longer gives is removed, so an old one does not linger in user defaults;
    // the badge's time stamp is handled alike.
    if (badge)
        defaults.setString(kBadgeKey, *badge);
    else
        defaults.removeObjectForKey(kBadgeKey);
    if (badgeTs)
        defaults.setString(kBadgeTimestampKey, *badgeTs);
    else
        defaults.removeObjectForKey(kBadgeTimestampKey);
    defaults.synchronize();
    markReadyAndComplete();
}

// Counts apart from the container's retries, so failures of one kind do not use up the other's
// three. Each retry is forced, even when the first request was not, and so goes without "vgTs".
void Y4MediaGalleryHelper::scheduleContentRetry() {
    const bool runs = m_contentRetryCount <= kMaxRetries - 1;
    ++m_contentRetryCount;
    if (!runs) {
        retriesExhausted();
        return;
    }
    std::weak_ptr<Y4MediaGalleryHelper> weak = weak_from_this();
    pf::RunLoop::main().schedule(kRetryDelay, [weak] {
        if (auto self = weak.lock())
            self->downloadNewContent(true);
    });
}

std::shared_ptr<pf::View> Y4MediaGalleryHelper::getMPView() {
    const auto& windows = pf::Application::shared().windows();
    if (windows.empty() || windows.front()->subviews().empty())
        return nullptr;
    const auto& subviews = windows.front()->subviews();
    const auto& last = subviews.back();
    // typeid on a reference gives the object's runtime class, which is what the name is compared
    // with. When the overlay is the only subview, first and last are the same and the overlay
    // itself is returned.
    const pf::View& lastView = *last;
    return Y4Utils::className(typeid(lastView)) == "Y4AdDebugView" ? subviews.front() : last;
}
