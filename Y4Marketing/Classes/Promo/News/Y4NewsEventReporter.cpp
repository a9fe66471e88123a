/*
 * Maps the steps of a news, from parsing and preparing to showing and closing, to analytics
 * events. The event methods choose an id, a group and parameters and pass them to send, which
 * drops the event when its group is inactive and otherwise picks the log call that fits the
 * parameters present. Text such as an error or a skip reason travels as p2, the overlay flag as
 * p3, a further flag such as context validity as p4, and the news type as p5. The news type, last
 * skip reason and grid proxy are shared state guarded by one mutex.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"

#include <algorithm>

#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsAnalytics.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"

namespace {
using OptJson = std::optional<nlohmann::json>;

// Null news data gives an event without custom data, so callers need no check of their own.
OptJson dataJson(const std::shared_ptr<Y4NewsData>& data) {
    return data ? OptJson(data->toJson()) : std::nullopt;
}
// The handler must hold creative data. This runs while the arguments of send are built, so the
// JSON is made even when the group turns out to be inactive.
OptJson creativeJson(const Y4PromoCreativeHandler& handler) {
    return handler.creativeData()->toJson();
}
} // namespace

// The groups are fetched again on each call, so a changed set applies from the next event on.
// Without a group list no event is active.
bool Y4NewsEventReporter::areNewsEventsActive(const std::string& gid) {
    const auto groups = Y4AppsGridAnalyticsAccess::activeEventGroups();
    return groups && std::find(groups->begin(), groups->end(), gid) != groups->end();
}

void Y4NewsEventReporter::send(const char* eid, const char* gid, const std::optional<std::string>& p2,
                               std::optional<int> p3, std::optional<int> p4, const OptJson& data) const {
    if (!areNewsEventsActive(gid))
        return;
    // No catalogue event carries "p2" together with "p4".
    const auto type = newsType();
    // The parameters present choose the call: a texture error has p3 and p4 and takes the first
    // branch, a download error has p2 and p3 and takes the second, "open" has p4 alone and takes
    // the third, and a parse error has p2 alone and takes the last. The first and third branches
    // do not pass p2 on, so a new event combining it with p4 would lose its text.
    if (p3 && p4)
        Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP3AndP4AndP5AndCustomDataAndForceSend(eid, gid, *p3, *p4, type,
                                                                                               data, false);
    else if (p3)
        Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP2AndP3AndP5AndCustomDataAndForceSend(eid, gid, p2, *p3, type,
                                                                                               data, false);
    else if (p4)
        Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP4AndP5AndCustomDataAndForceSend(eid, gid, *p4, type, data,
                                                                                          false);
    else
        Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP2AndP5AndCustomDataAndForceSend(eid, gid, p2, type, data,
                                                                                          false);
}

// There is no data to attach, so the event goes out with its id, group and news type alone.
void Y4NewsEventReporter::onMissingNewsData() {
    send("data-missing", kGroupData, {}, {}, {}, {});
}

// The raw node is attached, because a failed parse yields no news data to describe.
void Y4NewsEventReporter::onNewsParseError(const nlohmann::json& node, const pf::Error& error) {
    send("parse-error", kGroupParse, error.description(), {}, {}, node);
}

void Y4NewsEventReporter::onCreativeParseError(const nlohmann::json& creative, const pf::Error& error) {
    send("parse-error-creative", kGroupParse, error.description(), {}, {}, creative);
}

void Y4NewsEventReporter::onButtonTextParseError(const nlohmann::json& creative, const pf::Error& error) {
    send("parse-error-buttontext", kGroupParse, error.description(), {}, {}, creative);
}

void Y4NewsEventReporter::onNoValidCreatives(const DataPtr& data) {
    send("no-valid-creatives", kGroupMain, {}, {}, {}, dataJson(data));
}

void Y4NewsEventReporter::onPrepareCreativesStart(const DataPtr& data) {
    send("prepare-start", kGroupMain, {}, {}, {}, dataJson(data));
}

void Y4NewsEventReporter::onNewsReadyWithAppStateDescription(const DataPtr& data,
                                                             const std::optional<std::string>& description) {
    send("show-ready", kGroupMain, description, {}, {}, dataJson(data));
}

// Repeated attempts that fail for the same reason can be reported once: with ignoreSame set, the
// reasons A, A, B, A send three events, as only a direct repeat is dropped. Before the first skip
// the stored reason is empty and matches nothing.
void Y4NewsEventReporter::onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(const DataPtr& context,
                                                                                    const std::string& reason,
                                                                                    bool ignoreSame) {
    if (ignoreSame && lastShowSkipReason() == reason)
        return;
    send("show-skip", kGroupMain, reason, {}, {}, dataJson(context));
    // The reason is stored even when the group was inactive and send dropped the event, and also
    // when ignoreSame is false.
    setLastShowSkipReason(reason);
}

void Y4NewsEventReporter::onNewsOpenWithValidContext(const DataPtr& context, bool valid) {
    send("open", kGroupMain, {}, {}, flag(valid), dataJson(context));
}

// The news data is not used: creative events carry the JSON of the creative itself, while "open"
// and "close" carry that of the whole news.
void Y4NewsEventReporter::onCreativeShowWithHandlerAndValidContext(const DataPtr&,
                                                                   const Y4PromoCreativeHandler& handler, bool valid) {
    send("creative-show", kGroupMain, {}, {}, flag(valid), creativeJson(handler));
}

void Y4NewsEventReporter::onCreativeClickWithHandlerAndValidContext(const DataPtr&,
                                                                    const Y4PromoCreativeHandler& handler, bool valid) {
    send("creative-click", kGroupMain, {}, {}, flag(valid), creativeJson(handler));
}

void Y4NewsEventReporter::onNewsCloseAndValidContext(const DataPtr& context, bool valid) {
    send("close", kGroupMain, {}, {}, flag(valid), dataJson(context));
}

// This event fills both flags, with the overlay in p3 and the context validity in p4; swapping
// them would still compile but change what is reported.
void Y4NewsEventReporter::onCreativeTextureErrorWithHandlerWithOverlayImageAndValidContext(
    const DataPtr&, const Y4PromoCreativeHandler& handler, bool overlay, bool valid) {
    send("creative-texture-error", kGroupCreative, {}, flag(overlay), flag(valid), creativeJson(handler));
}

void Y4NewsEventReporter::onCreativeImageDownloadStartWithOverlayImage(const Y4PromoCreativeHandler& handler,
                                                                       bool overlay) {
    send("creative-image-download-start", kGroupCreative, {}, flag(overlay), {}, creativeJson(handler));
}

void Y4NewsEventReporter::onCreativeImageDownloadErrorWithOverlayImageError(const Y4PromoCreativeHandler& handler,
                                                                            bool overlay, const pf::Error& error) {
    send("creative-image-download-error", kGroupCreative, error.description(), flag(overlay), {},
         creativeJson(handler));
}

void Y4NewsEventReporter::onCreativeImageCacheReadErrorWithOverlayImageError(const Y4PromoCreativeHandler& handler,
                                                                             bool overlay, const pf::Error& error) {
    send("creative-image-cache-read-error", kGroupCreative, error.description(), flag(overlay), {},
         creativeJson(handler));
}

// Shares its event id with the read error above; the fixed text in p2 tells an empty cache read
// from one that failed with an error.
void Y4NewsEventReporter::onCreativeImageZeroCacheReadErrorWithOverlayImage(const Y4PromoCreativeHandler& handler,
                                                                            bool overlay) {
    send("creative-image-cache-read-error", kGroupCreative, kZeroData, flag(overlay), {}, creativeJson(handler));
}

// The size is accepted but not sent; the event carries the error text and the overlay flag.
void Y4NewsEventReporter::onCreativeImageCacheWriteErrorWithOverlayImageWithSizeError(
    const Y4PromoCreativeHandler& handler, bool overlay, std::int64_t, const pf::Error& error) {
    send("creative-image-cache-write-error", kGroupCreative, error.description(), flag(overlay), {},
         creativeJson(handler));
}

void Y4NewsEventReporter::onCreativeImagePrepareStartWithOverlayImage(const Y4PromoCreativeHandler& handler,
                                                                      bool overlay) {
    send("creative-image-prepare-start", kGroupCreative, {}, flag(overlay), {}, creativeJson(handler));
}

void Y4NewsEventReporter::onCreativeImagePrepareFinishWithOverlayImageFromCache(const Y4PromoCreativeHandler& handler,
                                                                                bool overlay, bool fromCache) {
    // The flag in p4 is inverted: an image that came from the cache is passed as false, one that
    // did not as true.
    send("creative-image-prepare-finish", kGroupCreative, {}, flag(overlay), flag(!fromCache), creativeJson(handler));
}

// Returns a copy made under the lock, so the caller's string stays valid when setNewsType runs on
// another thread.
std::string Y4NewsEventReporter::newsType() const {
    std::lock_guard lock(m_mutex);
    return m_newsType;
}

void Y4NewsEventReporter::setNewsType(const std::string& type) {
    std::lock_guard lock(m_mutex);
    m_newsType = type;
}

std::optional<std::string> Y4NewsEventReporter::lastShowSkipReason() const {
    std::lock_guard lock(m_mutex);
    return m_lastShowSkipReason;
}

// Passing none forgets the last reason, so the next skip is sent even if it repeats that reason.
void Y4NewsEventReporter::setLastShowSkipReason(const std::optional<std::string>& reason) {
    std::lock_guard lock(m_mutex);
    m_lastShowSkipReason = reason;
}

// The returned pointer shares ownership, which keeps the proxy alive for the caller even if it is
// replaced right after the lock is released.
std::shared_ptr<Y4NewsGridDataProxy> Y4NewsEventReporter::newsGridDataProxy() const {
    std::lock_guard lock(m_mutex);
    return m_newsGridDataProxy;
}

void Y4NewsEventReporter::setNewsGridDataProxy(std::shared_ptr<Y4NewsGridDataProxy> proxy) {
    std::lock_guard lock(m_mutex);
    m_newsGridDataProxy = std::move(proxy);
}

// The proxy is fetched through its getter, so the mutex is already free when the proxy is called;
// holding it there could deadlock if the proxy read this reporter's state. Without a proxy there
// is no time.
std::optional<pf::Date> Y4NewsEventReporter::dataTime() const {
    const auto proxy = newsGridDataProxy();
    if (!proxy)
        return std::nullopt;
    return proxy->dataTime();
}
