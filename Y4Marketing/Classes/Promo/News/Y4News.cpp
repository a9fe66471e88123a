/*
 * Takes one server news item from its arrival to its closing. processNewsData checks the node,
 * writes it to files named by language and starts an HTML or video screen loading; when the held
 * screen reports that it has loaded, the check ends and the delegate is told. hasPendingNewsToShow
 * then runs the display conditions and leaves the accepted item in m_loadedNewsItem, which
 * showPendingNews requires before it presents the screen; the close callbacks remove the cached
 * node and release the screen. While native promotion is active, those two hand the work to
 * Y4NativePromoManager. Text-message links and a separate news alert, whose shown addresses are
 * kept in a property list, are handled here too.
 */
#include "Y4Marketing/Classes/Promo/News/Y4News.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/Promo/News/Y4VideoNewsViewController.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
using pf::startsWith;
std::shared_ptr<Y4News>& newsSharedSlot() {
    static std::shared_ptr<Y4News> news;
    return news;
}

std::string documentsFile(const std::string& name) {
    return pf::joinPath(pf::Sandbox::documentsPath(), name);
}

// The language comes from the environment: a file of the documents folder, or none (an empty path,
// which no read or write takes).
std::string languageFile(const std::string& base) {
    // With the language "en" the file name is "en." followed by base, so each language has its own
    // cache and a change of language switches files without deleting the old ones.
    return pf::joinName(pf::Sandbox::documentsPath(), Y4LocalizationLib::getUserLanguageSetting() + "." + base)
        .value_or("");
}

// Seconds since the reference date of a file's last change; none when it does not exist.
std::optional<double> modificationTime(const std::string& path) {
    const auto date = Y4FileLib::getFileModificationDate(path);
    if (!date)
        return std::nullopt;
    return date->secondsSinceReference;
}

// The file's modification date is the node's receive time, on the app's clock (which tests and
// scripted runs move on their own).
bool writeNode(const std::string& path, const nlohmann::json& node) {
    // The size limit is the one getNewsSplashDict reads with, so a splash node that could be
    // written can be read back. When the write fails the old modification date is left alone, as
    // it still belongs to the old contents.
    if (!pf::PropertyList::writeFile(path, pf::Plist::fromJson(node), pf::Durability::Synced,
                                     Y4News::kMaxNewsSplashFileBytes))
        return false;
    Y4FileLib::setFileModificationDateDate(path, pf::Date::now());
    return true;
}

// A missing value and one that is not a number both give 0, which getNewsTimestamp takes as "not
// set".
std::int64_t numberForKey(const char* key) {
    const auto value = pf::UserDefaults::standard().objectForKey(key);
    if (!value || !value->isNumber())
        return 0;
    return value->asInteger();
}

// The percent-decoded "y4msg://" link inside an http link's "redirectUrl=" pieces, if any.
std::optional<std::string> smsLinkInRedirect(const std::string& url) {
    if (!startsWith(url, "http://"))
        return std::nullopt;
    const size_t q = url.find('?');
    if (q == std::string::npos)
        return std::nullopt;
    const std::string query = url.substr(q + 1);
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string piece = query.substr(pos, amp - pos);
        if (startsWith(piece, "redirectUrl=")) {
            // 12 is the length of "redirectUrl=".
            const std::string value = Y4URLUtils::decodeURL_UTF8EncodedString(piece.substr(12));
            if (startsWith(value, Y4News::kSmsScheme))
                return value;
        }
        pos = amp + 1;
    }
    return std::nullopt;
}
} // namespace

Y4News::Y4News() {
    resetNewsDisplayState();
}

// Creates the object on first use, so asking has a side effect; hasSharedNews answers without it.
// After setSharedNews with null the next call makes a fresh object.
std::shared_ptr<Y4News> Y4News::sharedNews() {
    if (!newsSharedSlot())
        newsSharedSlot() = std::make_shared<Y4News>();
    return newsSharedSlot();
}

bool Y4News::hasSharedNews() {
    return newsSharedSlot() != nullptr;
}

void Y4News::setSharedNews(std::shared_ptr<Y4News> news) {
    newsSharedSlot() = std::move(news);
}

void Y4News::resetSharedForTests() {
    newsSharedSlot().reset();
}

// The text is copied while the lock is held, so a caller gets its own value and no reference to
// the guarded member.
std::optional<std::string> Y4News::newsLoadStep() const {
    std::lock_guard lock(m_mutex);
    return m_newsLoadStep;
}

void Y4News::setNewsLoadStep(const std::optional<std::string>& step) {
    std::lock_guard lock(m_mutex);
    m_newsLoadStep = step;
}

// ---- Class operations

void Y4News::setNewsCheckStarted() {
    // The flag changes before the notification goes out, so an observer that asks sees the new
    // state. It is set on the shared object, even when the call comes from another instance.
    sharedNews()->m_isNewsCheckInProgress = true;
    pf::NotificationCenter::defaultCenter().post(kNewsCheckStartedNotification);
}

void Y4News::setNewsCheckEnded() {
    sharedNews()->m_isNewsCheckInProgress = false;
    pf::NotificationCenter::defaultCenter().post(kNewsCheckEndedNotification);
}

// No separate check date is kept: the modification date that writeNode puts on the data file
// stands for it, so changing the file's date is enough.
void Y4News::invalidateLastCheckDate() {
    Y4FileLib::setOldFileDate(dataFilePath());
}

// This file takes the last node received, showable or not, and its date goes out as "last_update".
// The splash file takes only nodes that passed the checks in processNewsData and is what gets
// displayed.
std::string Y4News::dataFilePath() {
    return languageFile(kNewsFileName);
}

std::string Y4News::dataSplashFilePath() {
    return languageFile(kNewsSplashFileName);
}

bool Y4News::hasNewsSplashDict() {
    return pf::fileExists(dataSplashFilePath());
}

// None for a file that is missing, over the size limit, unreadable or not a dictionary, so callers
// have one case to handle.
std::optional<nlohmann::json> Y4News::getNewsSplashDict() {
    const auto plist = pf::PropertyList::readFile(dataSplashFilePath(), kMaxNewsSplashFileBytes);
    if (!plist || !plist->isDict())
        return std::nullopt;
    return plist->toJson();
}

// The receive time is not taken from the node but from the file's modification date. When that
// date cannot be read the time is 0, the reference date itself.
std::shared_ptr<Y4NewsItem> Y4News::getNewsSplashItem() {
    const auto dict = getNewsSplashDict();
    if (!dict)
        return nullptr;
    auto item = Y4NewsItem::newsItemWithDictionary(*dict);
    item->setLocalReceivedTime(modificationTime(dataSplashFilePath()).value_or(0));
    return item;
}

std::string Y4News::getNewsLastTimeUpdatedStr() {
    return Y4AppsGrid::getFileLastUpdatedTime(dataFilePath());
}

// Replaces the first "%@" with the language and appends the query, so "news/%@/x" with "de"
// becomes "news/de/x?appname=...". A language that cannot serve as a path segment falls back to
// "en". The format must not carry a query of its own, since a "?" is appended here.
std::string Y4News::getNewsURLWithUserLanguageAndWithAppName(const std::string& format, const std::string& appName) {
    std::string url = format;
    if (const size_t at = url.find("%@"); at != std::string::npos)
        url.replace(at, 2, pf::urlPathSegment(Y4LocalizationLib::getUserLanguageSetting()).value_or("en"));
    url += "?appname=" + Y4URLUtils::URL_UTF8EncodedString(appName) + "&last_update=" + getNewsLastTimeUpdatedStr();
    return Y4AppsGrid::sharedAppsGrid()->createNewsUrlByAddingStdParams(url);
}

// A custom timestamp above 0 wins. With custom 0 and native 50 the result is 50; with custom 70
// and native 50 it is 70.
std::int64_t Y4News::getNewsTimestamp() {
    const std::int64_t custom = getCustomNewsTs();
    return custom > 0 ? custom : getNativeImpNewsTs();
}

std::int64_t Y4News::getCustomNewsTs() {
    return numberForKey(kCustomNewsTsKey);
}

// Drops the native timestamp, while setNativeImpNewsTs leaves a custom one in place. A native
// value therefore takes effect only once removeCustomNewsTs has run, as processNewsData does
// before it records one.
void Y4News::setCustomNewsTs(std::int64_t ts) {
    removeNativeImpNewsTs();
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kCustomNewsTsKey, ts);
    defaults.synchronize();
}

void Y4News::removeCustomNewsTs() {
    pf::UserDefaults::standard().removeObjectForKey(kCustomNewsTsKey);
}

std::int64_t Y4News::getNativeImpNewsTs() {
    return numberForKey(kNativeImpNewsTsKey);
}

void Y4News::setNativeImpNewsTs(std::int64_t ts) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kNativeImpNewsTsKey, ts);
    defaults.synchronize();
}

void Y4News::removeNativeImpNewsTs() {
    pf::UserDefaults::standard().removeObjectForKey(kNativeImpNewsTsKey);
}

// ---- Text-message links

bool Y4News::canUseSmsView() {
    return pf::MessageComposeViewController::canSendText();
}

Y4News::OptString Y4News::getSmsMsgFromUrl(const std::string& url) {
    if (startsWith(url, kSmsScheme))
        return Y4URLUtils::decodeURL_UTF8EncodedString(url.substr(std::string(kSmsScheme).size()));
    if (const auto link = smsLinkInRedirect(url))
        return Y4URLUtils::decodeURL_UTF8EncodedString(link->substr(std::string(kSmsScheme).size()));
    return std::nullopt;
}

bool Y4News::mustDoClickCountRequest(const std::string& url) {
    return smsLinkInRedirect(url).has_value();
}

void Y4News::showSmsWithMSgAndViewControllerAndDelegateAndAnaliticsSourceAndOriginalUrl(
    const std::string& message, const std::shared_ptr<pf::ViewController>& parent,
    std::weak_ptr<pf::MessageComposeDelegate> delegate, const std::string& /*analyticsSource*/,
    const OptString& originalUrl) {
    // Without a way to send texts or a parent to present on, nothing happens, and the click is not
    // counted either.
    if (!canUseSmsView() || !parent)
        return;
    auto composer = pf::ViewController::make<pf::MessageComposeViewController>();
    composer->setBody(message);
    composer->setMessageComposeDelegate(std::move(delegate));
    parent->presentViewController(composer, false);
    pf::Application::shared().setStatusBarHidden(true);
    if (originalUrl && mustDoClickCountRequest(*originalUrl)) {
        auto request = Y4AsyncHttpRequest::initWithURLHttpMethod(*originalUrl, "GET");
        request->setIsContentTypeJSON(false);
        request->setRedirectDisabled(true);
        // The composer is opened for the app's one news manager, which hears the answer.
        std::weak_ptr<Y4News> news = sharedNews();
        request->setCallbackSelectorTarget(
            [news](Y4AsyncHttpRequest& r) {
                if (auto n = news.lock())
                    n->newsClickActionCallback(r);
            },
            news);
        request->sendRequest();
    }
}

// The click-count request only has to reach the server; its answer changes nothing.
void Y4News::newsClickActionCallback(Y4AsyncHttpRequest& /*request*/) {}

// ---- Life cycle

void Y4News::resetNewsDisplayState() {
    m_didStartNewNewsRequest = false;
    m_didEndNewNewsRequest = false;
    m_didShowNewsDialog = false;
    m_lastGridFileUpdated = Y4AppsGrid::getGridLastTimeUpdatedStr();
    m_appStartTime1970 = pf::Date::now().timeIntervalSince1970();
    setNewsLoadStep(std::nullopt);
}

// Starts no request by itself: it records who is to be told and when the check began. The delegate
// is held weakly, so each use has to test it for null.
void Y4News::checkForNewsIfNeeded(const std::weak_ptr<Y4NewsDelegate>& delegate) {
    m_delegate = delegate;
    m_newsCheckStart = pf::Date::now().secondsSinceReference;
}

// The delay lets the caller finish first. processNewsData schedules this and then ends the check,
// so observers hear of the end before a cached screen begins to load.
void Y4News::scheduleLoadCachedNews() {
    m_delayedCalls += pf::RunLoop::main().after(0.1, [this] { loadCachedNewsIfAny(); });
}

// Accepts a server node, or falls back to the cached one. Data that is not an object, or that
// fails a check, ends the news check at once. For an accepted node the check stays open until
// heldScreenDidFinishLoading.
void Y4News::processNewsData(const nlohmann::json& newsData) {
    m_lastNewsData = std::make_shared<const nlohmann::json>(newsData);
    ++m_processNewsDataCount;
    if (!newsData.is_object()) {
        scheduleLoadCachedNews();
        setNewsCheckEnded();
        return;
    }
    // A fresh node makes an earlier custom timestamp obsolete; left in place it would hide the
    // native one that may be recorded below.
    removeCustomNewsTs();
    auto item = Y4NewsItem::newsItemWithDictionary(newsData);
    const double now = pf::Date::now().secondsSinceReference;
    item->setLocalReceivedTime(now);

    const double lastCheck = Y4AppsGrid::sharedAppsGrid()->lastDateCheck();
    // Both times are seconds since the reference date, so their difference is the time since the
    // grid's last check.
    const nlohmann::json gotParams{{"duration", Y4Utils::getDurationStringInMs(now - lastCheck)}};
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow("got-news", item, &gotParams, true);
    if (auto d = delegate())
        d->TarvoltNewsUpdateWithNewsItem(item);

    // The checks do not stop at the first failure, so each reason is reported. An item with a
    // dialog page but neither video nor full page logs both "dialog-news-not-supported" and
    // "old-news-not-supported".
    bool showable = true;
    auto fail = [&](const char* reason) {
        Y4EventReporting::logEventNoImpForNewsItemWithReason(item, reason);
        showable = false;
    };
    if (item->isAppWithNewsAppIdInstalled())
        fail("already-installed-1");
    if (item->newsActionUrl() && getSmsMsgFromUrl(*item->newsActionUrl()) && !canUseSmsView())
        fail("sms-not-supported");
    if (item->newsHTMLUrl() && !item->newsHTMLUrl()->empty())
        fail("dialog-news-not-supported");
    const bool hasVideo = item->newsVideoUrl() && !item->newsVideoUrl()->empty();
    const bool hasFullPage = item->newsHTMLUrlFullPage() && !item->newsHTMLUrlFullPage()->empty();
    if (!hasVideo && !hasFullPage)
        fail("old-news-not-supported");

    if (!showable) {
        // The timestamp is recorded although nothing was displayed, so getNewsTimestamp returns
        // this item's value. The splash file is left alone, which lets an earlier showable node
        // still be loaded from the cache.
        setNativeImpNewsTs(item->newsTimestamp());
        writeNode(dataFilePath(), newsData);
        scheduleLoadCachedNews();
        setNewsCheckEnded();
        return;
    }
    writeNode(dataSplashFilePath(), newsData);
    // Marks the splash file as newer than anything displayed, so closing an older screen does not
    // delete it; see removeNewsSplashDict.
    m_splashScreenUpdated = true;
    if (item->isHTMLNews())
        loadHTMLNewsWithNewsItem(item);
    else if (item->isVideoNews())
        loadVideoNewsWithNewsItem(item);
    writeNode(dataFilePath(), newsData);
}

// Does nothing while a screen is held, loading or loaded, so a cached item cannot displace a fresh
// one. The argument is unused.
void Y4News::loadCachedNewsIfAny(bool /*arg*/) {
    if (m_newsHTMLView || m_videoNewsView)
        return;
    auto item = getNewsSplashItem();
    if (!item)
        return;
    if (item->isHTMLNews())
        loadHTMLNewsWithNewsItem(item);
    else if (item->isVideoNews())
        loadVideoNewsWithNewsItem(item);
}

bool Y4News::isNewsShown() const {
    return (m_videoNewsView && m_videoNewsView->isShown()) || (m_newsHTMLView && m_newsHTMLView->isShown());
}

void Y4News::loadHTMLNewsWithNewsItem(const std::shared_ptr<Y4NewsItem>& item) {
    // A screen the user is looking at is not replaced. The new node is already in the splash file
    // and can be loaded from there later.
    if (isNewsShown())
        return;
    m_newsHTMLView.reset();
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item);
    screen->setCanOpenExternalLinks(m_canOpenExternalLinksInNews);
    // Held before loading starts, because newsHTMLViewDidFinishLoading ignores any screen other
    // than the held one.
    m_newsHTMLView = screen;
    screen->loadWebViewNews();
    setNewsLoadStep("cdn-load");
}

void Y4News::loadVideoNewsWithNewsItem(const std::shared_ptr<Y4NewsItem>& item) {
    if (isNewsShown())
        return;
    // A video screen still loading is told to stop before it is let go, so the replaced download
    // does not run on.
    if (m_videoNewsView) {
        m_videoNewsView->cancelLoading();
        m_videoNewsView.reset();
    }
    auto screen = Y4VideoNewsViewController::initWithNewsItem(item);
    m_videoNewsView = screen;
    screen->loadVideoNews();
    setNewsLoadStep("cdn-load");
}

// A replaced screen may still report that it has finished; comparing addresses keeps that late
// report from ending the check for its successor.
void Y4News::newsHTMLViewDidFinishLoading(Y4HTMLNewsViewController& screen) {
    if (m_newsHTMLView.get() == &screen)
        heldScreenDidFinishLoading();
}

void Y4News::newsVideoViewDidFinishLoading(Y4VideoNewsViewController& screen) {
    if (m_videoNewsView.get() == &screen)
        heldScreenDidFinishLoading();
}

// The check is ended before the delegate is told, so a delegate that reacts at once finds it no
// longer in progress.
void Y4News::heldScreenDidFinishLoading() {
    setNewsLoadStep("news-cached");
    setNewsCheckEnded();
    gotNewSplashScreenData();
}

// Once a dialog has been shown, new data is logged as "already-shown" instead of announced, until
// resetNewsDisplayState clears the flag.
void Y4News::gotNewSplashScreenData() {
    if (!m_didShowNewsDialog) {
        if (auto d = delegate())
            d->TarvoltNewsNewSplashScreenReady();
        return;
    }
    Y4EventReporting::logEventNoImpForNewsItemWithParams(
        getNewsSplashItem(), nlohmann::json{{"reason", "already-shown"}, {"desc", "gotNewSplashScreenData"}});
}

// Decides whether news can be shown now, and is more than a question: it may start a cached load,
// delete an outdated splash file, record a timestamp, and on success sets m_loadedNewsItem for
// showPendingNews. Outside the native branch, nearly every refusal logs its reason. The order of
// the conditions decides which reason is logged when several apply.
bool Y4News::hasPendingNewsToShow() {
    auto d = delegate();
    if (d && d->didReceivePushNotification()) {
        Y4EventReporting::logEventNoImpForCacheNews("reward-bubble-pending");
        return false;
    }
    if (d && d->isSingleSignOnStart()) {
        Y4EventReporting::logEventNoImpForCacheNews("fb-sso");
        return false;
    }
    if (auto host = Y4ShellHost::installed(); host && host->isRateAppShown()) {
        Y4EventReporting::logEventNoImpForCacheNews("rate-app-shown");
        return false;
    }
    // The conditions above hold for native promotion as well; those below, from the shown flag to
    // the session count and the screens, apply only to the HTML and video news.
    if (Y4NativePromoManager::isEnabledAndActive()) {
        auto manager = Y4NativePromoManager::sharedManager();
        return manager && manager->isNativeNewsReady();
    }
    if (m_didShowNewsDialog) {
        Y4EventReporting::logEventNoImpForCacheNews("already-shown");
        return false;
    }
    // No news in the first session: a count of 0 or 1 is refused, 2 is the first that passes.
    if (Y4SessionCounter::getCount() <= 1) {
        Y4EventReporting::logEventNoImpForCacheNews("first-start-s1");
        return false;
    }
    if (m_didStartNewNewsRequest && !m_didEndNewNewsRequest) {
        Y4EventReporting::logEventNoImpForCacheNews("grid-refreshing-1");
        return false;
    }
    std::shared_ptr<Y4NewsItem> item;
    // The HTML screen is preferred when both are held. showPendingNews tests them in the same
    // order, so the screen checked here is the one presented there.
    if (m_newsHTMLView) {
        item = m_newsHTMLView->newsItem();
        if (m_newsHTMLView->isShown()) {
            Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "news-still-shown");
            return false;
        }
        if (!m_newsHTMLView->isReadyToDisplay()) {
            Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "news-still-loading-1");
            return false;
        }
    } else if (m_videoNewsView) {
        item = m_videoNewsView->videoNews();
        if (m_videoNewsView->isShown()) {
            Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "video-news-still-shown");
            return false;
        }
        if (!m_videoNewsView->isReadyToDisplay()) {
            Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "video-news-still-loading-1");
            return false;
        }
    } else {
        // With no screen held the answer is false for now, but the cached node starts loading, so
        // a later call can succeed.
        loadCachedNewsIfAny(false);
        return false;
    }
    // Refreshed from the file before the age test, so the age counts from when the node was
    // stored.
    item->setLocalReceivedTime(modificationTime(dataSplashFilePath()).value_or(0));
    if (item->isOldNews()) {
        removeNewsSplashDict();
        Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "too-old");
        return false;
    }
    if (!Y4ReachabilityObserver::sharedObserver()->hasRequiredConnectivity(item->newsConnectivity().value_or(""))) {
        Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "connectivity-mismatch");
        return false;
    }
    if (d) {
        // The answer is optional, and a delegate that gives none does not object; only an explicit
        // false refuses.
        if (const auto can = d->canOpenY4NewsItem(item); can && !*can) {
            Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "canOpenY4NewsItem-fail");
            return false;
        }
    }
    // Asked again although processNewsData checked it on arrival, since the app may have been
    // installed since or the item may come from the cache.
    if (item->isAppWithNewsAppIdInstalled()) {
        setNativeImpNewsTs(item->newsTimestamp());
        Y4EventReporting::logEventNoImpForNewsItemWithReason(item, "already-installed-2");
        return false;
    }
    m_loadedNewsItem = item;
    return true;
}

void Y4News::showPendingNews(const std::shared_ptr<pf::ViewController>& parent) {
    if (Y4NativePromoManager::isEnabledAndActive()) {
        // Readiness is asked again because showNativeNews does not check it and would build a
        // second viewer.
        auto manager = Y4NativePromoManager::sharedManager();
        if (manager && manager->isNativeNewsReady())
            manager->showNativeNews(parent);
        return;
    }
    // The item is set by a successful hasPendingNewsToShow, so calling this without that step logs
    // the reason and shows nothing.
    if (!m_loadedNewsItem) {
        Y4EventReporting::logEventNoImpForCacheNews("showPendingNews-but-loadedNewsItem-nil");
        return;
    }
    m_parentView = parent;
    if (m_newsHTMLView)
        displayHTMLNewsView(m_newsHTMLView);
    else if (m_videoNewsView)
        displayVideoNewsView(m_videoNewsView);
    m_didShowNewsDialog = true;
    // From here the splash file counts as seen, so closing may delete it. A node that arrives
    // while the screen is up sets the flag to true again and thereby survives the close.
    m_splashScreenUpdated = false;
    m_newsShownTimestamp = pf::Date::now().secondsSinceReference;
    setNewsLoadStep("news-show");
}

void Y4News::displayHTMLNewsView(const std::shared_ptr<Y4HTMLNewsViewController>& screen) {
    Y4VideoNewsViewController::deleteAllCaches();
    // On an iPad a full page fills the screen and other HTML news appears as a form sheet; on
    // other devices the presentation style is left as it was.
    if (pf::Device::isPad())
        screen->setModalPresentationStyle(screen->isFullPage() ? pf::ModalPresentationStyle::FullScreen
                                                               : pf::ModalPresentationStyle::FormSheet);
    screen->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    if (m_parentView)
        m_parentView->presentViewController(screen, true);
    screen->setNewsDisplayTime(pf::Date::now().secondsSinceReference);
    screen->setIsShown(true);
}

void Y4News::displayVideoNewsView(const std::shared_ptr<Y4VideoNewsViewController>& screen) {
    if (pf::Device::isPad())
        screen->setModalPresentationStyle(pf::ModalPresentationStyle::FullScreen);
    screen->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    if (m_parentView)
        m_parentView->presentViewController(screen, true);
    screen->setIsShown(true);
}

void Y4News::removeNewsSplashDict() {
    // The file may already hold a newer node than the one just closed or found too old, and that
    // node must stay for the next display.
    if (m_splashScreenUpdated)
        return;
    pf::removeAll(dataSplashFilePath());
}

void Y4News::rememberNewsShown(const std::shared_ptr<Y4NewsItem>& /*item*/) {
    removeNewsSplashDict();
}

// The close steps both screens share.
void Y4News::didCloseDialogForNewsItem(const std::shared_ptr<Y4NewsItem>& item) {
    // The cached node goes first, so a delegate that looks for news in its close callback does not
    // find the item just closed. The parent is released last, which ends this object's hold on
    // that controller.
    rememberNewsShown(item);
    didClickOnNewsCloseButton(item);
    setNewsLoadStep("news-closed");
    if (auto d = delegate())
        d->TarvoltNewsDidClose();
    m_parentView.reset();
}

// The held pointer is released last because that may destroy the screen behind the reference;
// nothing may use screen afterwards. If another screen has taken its place meanwhile, it is left
// alone.
void Y4News::didCloseDialogForHTMLNewsView(Y4HTMLNewsViewController& screen) {
    didCloseDialogForNewsItem(screen.newsItem());
    if (m_newsHTMLView.get() == &screen)
        m_newsHTMLView.reset();
}

void Y4News::didCloseDialogForVideoNewsView(Y4VideoNewsViewController& screen) {
    didCloseDialogForNewsItem(screen.videoNews());
    if (m_videoNewsView.get() == &screen)
        m_videoNewsView.reset();
}

void Y4News::appNewsDidPreventLinkOpenWithUrlForNews(const std::string& url, Y4HTMLNewsViewController& screen) {
    if (auto d = delegate())
        d->appNewsDidPreventLinkOpenWithUrlForNews(url, screen);
}

void Y4News::sendImpressionTrackingForUrl(const OptString& url) {
    if (!url || url->empty())
        return;
    Y4AsyncHttpRequest::initWithURLHttpMethod(*url, "GET")->sendRequest();
}

// ---- News alert

bool Y4News::checkIfInAppNewsAlertToShow() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    const auto text = grid->inAppNewsAlertText();
    const auto url = grid->inAppNewsAlertURL();
    if (!Y4ReachabilityObserver::sharedObserver()->hasInternetReachability() || !text || !url || didShowThisURL(*url))
        return false;
    handleInAppNewsAlertImpression();
    const std::string no = pf::localizedString("NO");
    const std::string yes = pf::localizedString("YES");
    if (auto d = delegate(); d && d->answersTarvoltNewsDisplayAlert()) {
        d->TarvoltNewsDisplayAlertWithTextAndCancelButtonAndConfirmButton(*text, no, yes);
    } else {
        // The button order matters: index 1 is the "yes" that newsAlertDidDismissWithButtonIndex
        // tests for. The tag lets alertViewDidDismissWithButtonIndex tell this alert from others
        // with the same delegate.
        auto alert = pf::AlertView::make("", *text, weak_from_this(), {no, yes});
        alert->setTag(kNewsAlertTag);
        alert->show();
    }
    return true;
}

void Y4News::handleInAppNewsAlertImpression() {
    const auto url = Y4AppsGrid::sharedAppsGrid()->inAppNewsAlertImpressionURL();
    if (!url || url->empty())
        return;
    auto request = Y4AsyncHttpRequest::initWithURLHttpMethod(*url, "GET");
    request->setCallbackSelectorTarget([this](Y4AsyncHttpRequest& r) { callbackInAppNewsAlertImpressionRequest(r); },
                                       weak_from_this());
    request->sendRequest();
}

// The impression only has to reach the server; its answer changes nothing.
void Y4News::callbackInAppNewsAlertImpressionRequest(Y4AsyncHttpRequest& /*request*/) {}

void Y4News::newsAlertDidDismissWithButtonIndex(int buttonIndex) {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    if (const auto url = grid->inAppNewsAlertURL()) {
        // Saved whichever button was pressed, so a declined alert is not repeated for the same
        // address. The key is the news address, even when the click address is the one opened.
        saveShownUrl(url);
        if (buttonIndex == 1) {
            const auto click = grid->inAppNewsAlertClickURL();
            Y4HttpProxyHelper::openUrl(click && !click->empty() ? *click : *url);
        }
    }
    closeNewsAlert();
}

void Y4News::alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) {
    if (alert.tag() == kNewsAlertTag)
        newsAlertDidDismissWithButtonIndex(buttonIndex);
}

void Y4News::closeNewsAlert() {
    if (auto d = delegate())
        d->didCloseNewsAlert();
}

void Y4News::loadShownNewsURLs() {
    // Set before reading, so a missing or unreadable file counts as an empty list and is not tried
    // again on each question.
    m_shownNewsUrlsLoaded = true;
    m_shownNewsUrls.clear();
    const auto plist = pf::PropertyList::readFile(documentsFile(kShownUrlsFileName), kMaxShownUrlsFileBytes);
    if (plist && plist->isArray())
        for (const auto& entry : plist->asArray())
            if (entry.isString())
                m_shownNewsUrls.insert(entry.asString());
}

void Y4News::saveShownNewsURLs() {
    pf::PlistArray list;
    for (const auto& url : m_shownNewsUrls)
        list.emplace_back(url);
    pf::PropertyList::writeFile(documentsFile(kShownUrlsFileName), pf::Plist(std::move(list)), pf::Durability::Synced,
                                kMaxShownUrlsFileBytes);
}

bool Y4News::didShowThisURL(const std::string& url) {
    if (!m_shownNewsUrlsLoaded)
        loadShownNewsURLs();
    return m_shownNewsUrls.count(url) > 0;
}

void Y4News::saveShownUrl(const OptString& url) {
    if (!url)
        return;
    // Loading must come before the insert. Otherwise saving would overwrite the file with this one
    // address, and a later load would clear the set.
    if (!m_shownNewsUrlsLoaded)
        loadShownNewsURLs();
    // The second member of the result is false for an address already present, which spares a
    // write for duplicates.
    if (m_shownNewsUrls.insert(*url).second)
        saveShownNewsURLs();
}

// False is returned only on the text-message path; an item without an action, one handled by the
// delegate and an opened address all give true.
bool Y4News::openNewsUrlWithParent(const std::shared_ptr<Y4NewsItem>& item,
                                   const std::shared_ptr<pf::ViewController>& parent) {
    if (!item || !item->newsActionUrl())
        return true;
    // Only an explicit true stops here. No answer and false both let the address be opened below.
    if (auto d = delegate())
        if (const auto handled = d->handleY4NewsItemAction(item); handled && *handled)
            return true;
    const std::string& url = *item->newsActionUrl();
    if (const auto message = getSmsMsgFromUrl(url)) {
        // A parent that is not a compose delegate, or a null parent, gives an empty pointer, and
        // the composer then has no one to report to.
        std::weak_ptr<pf::MessageComposeDelegate> composerDelegate =
            std::dynamic_pointer_cast<pf::MessageComposeDelegate>(parent);
        showSmsWithMSgAndViewControllerAndDelegateAndAnaliticsSourceAndOriginalUrl(*message, parent, composerDelegate,
                                                                                   "news", url);
        return false;
    }
    Y4HttpProxyHelper::openUrl(url);
    return true;
}
