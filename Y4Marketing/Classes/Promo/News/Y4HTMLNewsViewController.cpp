/*
 * Shows one HTML news item in a web view, from choosing the page to reporting how long the user
 * kept it open. loadWebViewNews is the hub: it loads the local container when its hash fits, or
 * else fetches a new one, and the download and unpack callbacks come back to it with downloading
 * turned off. Web view callbacks then settle m_didFirstLoad, m_isLoadError and m_isReadyToDisplay,
 * on which link handling and the owner's notice depend. Each stage also stamps a time, and
 * closeTracker turns those stamps into durations when the user closes the screen.
 */
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractZip.h"

namespace {
using pf::startsWith;

std::string ms(double seconds) {
    return Y4Utils::getDurationStringInMs(seconds);
}

void report(const std::string& type, const std::shared_ptr<Y4NewsItem>& item, const nlohmann::json& params) {
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow(type, item, &params, true);
}

} // namespace

std::shared_ptr<Y4HTMLNewsViewController>
Y4HTMLNewsViewController::initWithNewsItem(const std::shared_ptr<Y4NewsItem>& item) {
    return pf::ViewController::make<Y4HTMLNewsViewController>(item);
}

Y4HTMLNewsViewController::Y4HTMLNewsViewController(std::shared_ptr<Y4NewsItem> item)
    : m_isIpad(pf::Device::isPad()), m_newsItem(std::move(item)) {
    m_links = std::make_shared<Y4NewsLinkOpener>(*this);
    // A call from a constructor runs this class's version, even when the object being built is of
    // a subclass.
    updateBaseOrientation();
}

Y4HTMLNewsViewController::~Y4HTMLNewsViewController() {
    // The view hierarchy may keep the web view longer than this object, so the delegate pointer is
    // cleared first.
    if (m_htmlWebView)
        m_htmlWebView->setDelegate(nullptr);
    if (m_zipRequest)
        m_zipRequest->cancelRequest();
    // The link opener was built on a reference to this object, so it goes while the members are
    // still whole.
    m_links.reset();
}

// True for this exact class and false for every subclass. Click reports, the shown-news record and
// the "-native" events depend on it, so that a subclass does not count as plain news.
bool Y4HTMLNewsViewController::isBaseClass() const {
    return typeid(*this) == typeid(Y4HTMLNewsViewController);
}

// ---- Geometry

void Y4HTMLNewsViewController::updateBaseOrientation() {
    // Phones are held to portrait; the base class decides for iPads alone.
    if (!pf::Device::isPad()) {
        setIsBaseOrientationLandscape(false);
        return;
    }
    Y4BaseViewController::updateBaseOrientation();
}

pf::Size Y4HTMLNewsViewController::getViewSize() const {
    const bool landscape = isBaseOrientationLandscape();
    if (m_isIpad) {
        if (!m_isFullPage)
            return {540, 620};
        return landscape ? pf::Size{1024, 768} : pf::Size{768, 1024};
    }
    const pf::Rect bounds = pf::Screen::main().bounds();
    // The longer side is compared, so the result is the same whether or not the bounds turn with
    // the device. A longer side of 568 gives 320 by 568, and any other phone gets 320 by 480.
    const double longer = std::max(bounds.width(), bounds.height());
    const pf::Size portrait = longer == 568 ? pf::Size{320, 568} : pf::Size{320, 480};
    return landscape ? pf::Size{portrait.height, portrait.width} : portrait;
}

bool Y4HTMLNewsViewController::isWebViewCenteredInLandscape() const {
    return m_isIpad && isBaseOrientationLandscape();
}

pf::Rect Y4HTMLNewsViewController::getWebViewFrame() const {
    const pf::Size size = getViewSize();
    if (isWebViewCenteredInLandscape()) {
        // The page keeps a 3:4 portrait shape in the middle of a landscape iPad. A full page of
        // 1024 by 768 gets a width of 576 and starts at x 224, which leaves equal strips on both
        // sides.
        const double width = 0.75 * size.height;
        return {(size.width - width) / 2, 0, width, size.height};
    }
    return {0, 0, size.width, size.height};
}

// ---- Loading

std::string Y4HTMLNewsViewController::getCachedIndexDir() {
    return pf::joinPath(pf::Sandbox::cachesPath(), kCachedIndexDir);
}

std::string Y4HTMLNewsViewController::getCachedIndexHTMLPath() {
    return pf::joinPath(getCachedIndexDir(), "index.html");
}

// A new container is downloaded and unpacked beside the shown one and swapped in only when whole,
// so a container cut off halfway (a failure, the app killed) is never shown.
std::string Y4HTMLNewsViewController::getCachedZIPPathFromUrl(const std::string& url) {
    // Gives an empty string when the last path component cannot serve as a file name;
    // getIndexFromCDN treats that as a failed download.
    return pf::joinName(getCachedIndexDir() + ".download", pf::lastPathComponent(Y4URLUtils::getUrlWithoutParams(url)))
        .value_or("");
}

std::string Y4HTMLNewsViewController::getStagingIndexDir() {
    return getCachedIndexDir() + ".new";
}

bool Y4HTMLNewsViewController::swapInStagedContainer() {
    const std::string dir = getCachedIndexDir(), staging = getStagingIndexDir(), retired = getCachedIndexDir() + ".old";
    // An archive that unpacked without an index.html is refused here, before the folder in use is
    // touched.
    if (!pf::fileExists(pf::joinPath(staging, "index.html")))
        return false;
    return pf::swapInFolder(staging, dir, retired);
}

// Tells whether a page may be replaced by the container. The query is cut off first, so
// news/index.html?a=1 qualifies, while news/start.html does not. Pages on the development host are
// refused, so they load straight from there.
bool Y4HTMLNewsViewController::isIndexURL(const std::string& url) {
    const std::string path = Y4URLUtils::getUrlWithoutParams(url);
    const std::string suffix = "/index.html";
    if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string testServer = "http://" + Y4ClientConfig::developmentBackendHost();
    return !startsWith(url, testServer);
}

// Checks the unpacked page against the configured hash, and also clears up: a folder with a
// different page is removed and an empty one is made in its place. After a false result the old
// copy is therefore gone, and the caller must download or use the server's page.
bool Y4HTMLNewsViewController::hasCachedIndexHTML() {
    const auto sha1 = Y4AppsGrid::sharedAppsGrid()->newsZIPIndexSHA1();
    if (!sha1 || sha1->empty())
        return false;
    const std::string dir = getCachedIndexDir();
    if (pf::isDirectory(dir)) {
        // Hex digits in either case name the same hash; a strict compare would unpack again on every load.
        const auto actual = Y4URLUtils::sha1StringForFile(getCachedIndexHTMLPath());
        if (actual && pf::lowercasedAscii(*actual) == pf::lowercasedAscii(*sha1))
            return true;
        std::error_code ec;
        if (std::filesystem::is_empty(dir, ec))
            return false;
        pf::removeAll(dir);
    }
    pf::createDirectories(dir);
    return false;
}

// Picks the page, with the full-page URL before the ordinary one, and loads it from the container
// or the server. With neither URL it does nothing. m_isFullPage is set before the web view is made
// because getWebViewFrame depends on it.
void Y4HTMLNewsViewController::loadWebViewNews(bool allowDownload) {
    std::string pageUrl;
    if (m_newsItem && m_newsItem->newsHTMLUrlFullPage()) {
        pageUrl = *m_newsItem->newsHTMLUrlFullPage();
        m_isFullPage = true;
    } else if (m_newsItem && m_newsItem->newsHTMLUrl()) {
        pageUrl = *m_newsItem->newsHTMLUrl();
        m_isFullPage = false;
    } else {
        return;
    }
    if (!m_htmlWebView) {
        m_htmlWebView = pf::WebView::make(getWebViewFrame());
        m_htmlWebView->setDelegate(this);
        m_htmlWebView->setMediaPlaybackRequiresUserAction(false);
        m_htmlWebView->setAllowsInlineMediaPlayback(true);
    }
    // A subclass does not start a container download while a news check is running; it uses the
    // copy at hand or the server's page.
    if (!isBaseClass() && Y4News::sharedNews()->isNewsCheckInProgress())
        allowDownload = false;
    const auto sha1 = Y4AppsGrid::sharedAppsGrid()->newsZIPIndexSHA1();
    const bool containerUsable = !m_doNotLoadNewsFromCachedIndexHTML && sha1 && !sha1->empty() && isIndexURL(pageUrl);
    bool hasLocalCopy = false;
    if (containerUsable) {
        hasLocalCopy = hasCachedIndexHTML();
        // The load stops here and resumes from gotIndexFromCDN or the unpack callback. Both pass
        // false for allowDownload, so a container that still does not fit cannot start a second
        // download and loop.
        if (!hasLocalCopy && allowDownload) {
            getIndexFromCDN(pageUrl);
            return;
        }
    }
    const std::string withParams = getIndexUrlWithParams(pageUrl);
    // Also wipes the error mark left by didFailLoadingNews, since a failed container does not mean
    // that the server's page will fail.
    m_isReadyToDisplay = false;
    m_isLoadError = false;
    std::string url = withParams;
    if (hasLocalCopy) {
        // The container is served from its own folder only: a page of it reads nothing else on disk.
        m_htmlWebView->setContentFolder(getCachedIndexDir());
        url = m_htmlWebView->contentUrl("index.html");
        // The local page gets the same query as the server's page would, so its scripts find the
        // same parameters either way.
        if (const auto query = Y4URLUtils::getUrlParamsString(withParams); query && !query->empty())
            url += "?" + *query;
    }
    // Held for the first load only, and let go when it finishes, fails or the web view is dropped.
    if (!m_didFirstLoad && !m_loadWork)
        m_loadWork = std::make_unique<pf::BackgroundWork::Scope>();
    m_htmlWebView->loadRequest(url);
    // The web view has no request timeout of its own: a first load still running then has failed.
    m_pageTimeoutTimer = pf::RunLoop::main().after(kPageTimeout, [this] {
        if (m_didFirstLoad || !m_htmlWebView)
            return;
        // The failure may close the screen and drop its last owner.
        const auto keep = shared_from_this();
        m_htmlWebView->stopLoading();
        webViewDidFailLoadWithError(*m_htmlWebView,
                                    pf::Error{pf::kWebViewErrorDomain, 0, "The page did not load in time."});
    });
}

// Adds the app's state to the page URL, with flags as the texts "true" and "false". It also starts
// the clock: m_newsRequestTs1970 is set here, and the load duration and closeTracker count from
// it, so call it just before loading.
std::string Y4HTMLNewsViewController::getIndexUrlWithParams(const std::string& url) {
    m_newsRequestTs1970 = pf::Date::now().timeIntervalSince1970();
    auto news = Y4News::sharedNews();
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["landscape"] = isBaseOrientationLandscape() ? "true" : "false";
    p["appStartTs"] = ms(news->appStartTime1970());
    p["requestTs"] = ms(m_newsRequestTs1970);
    p["crpx"] = Y4HttpProxyHelper::isProxyFallbackActive() ? "true" : "false";
    p["cwifi"] = Y4ReachabilityObserver::sharedObserver()->hasWifiInternetReachability() ? "true" : "false";
    if (m_newsItem && m_newsItem->newsRewardedPush())
        p["rp"] = *m_newsItem->newsRewardedPush();
    if (Y4EventReporting::isReportingEnabled()) {
        if (m_newsItem) {
            p["sessions"] = m_newsItem->getSessionsCountString();
            p["cacheDuration"] = m_newsItem->getCachedDurationString();
        }
        p["reportingUrl"] = Y4AppsGrid::sharedAppsGrid()->newsReportingUrl().value_or("");
    }
    return Y4URLUtils::urlStringWithParametersWithParams(url, p);
}

void Y4HTMLNewsViewController::getIndexFromCDN(const std::string& pageUrl) {
    const std::string sha1 = Y4AppsGrid::sharedAppsGrid()->newsZIPIndexSHA1().value_or("");
    const std::string folder = pf::deletingLastPathComponent(Y4URLUtils::getUrlWithoutParams(pageUrl));
    // The configuration's hash names the container beside the page: one path segment, never a way
    // elsewhere on the server or out of the download folder.
    const auto name = pf::urlPathSegment(sha1 + ".zip");
    const std::string zipUrl = folder + "/" + name.value_or("");
    m_newsIndexZIPLoadTs1970 = pf::Date::now().timeIntervalSince1970();
    // Straight into a file of its own: a container may be large, and memory is no place for it.
    const std::string zipPath = name ? getCachedZIPPathFromUrl(zipUrl) : "";
    // No usable file name means no download; the failure is reported and the server's page is
    // loaded instead.
    if (zipPath.empty()) {
        didFailLoadingNews("zip-load-error");
        loadWebViewNews(false);
        return;
    }
    // The download folder is emptied first, so that a partial file from an earlier attempt is not
    // taken for the start of this one.
    pf::removeAll(pf::deletingLastPathComponent(zipPath));
    pf::createDirectories(pf::deletingLastPathComponent(zipPath));
    auto request = Y4AsyncHttpRequest::initWithURLHttpMethod(zipUrl, "GET");
    request->setIsContentTypeJSON(false);
    request->setResumableDLFilePath(zipPath);
    request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::Container));
    request->setCallbackSelector(m_lifetime.guard([this](Y4AsyncHttpRequest& answer) { gotIndexFromCDN(answer); }));
    m_zipRequest = request;
    // When the request cannot even be sent, the fallback to the server's page has to start here.
    if (!request->sendRequest()) {
        m_zipRequest.reset();
        didFailLoadingNews("zip-load-error");
        loadWebViewNews(false);
    }
}

void Y4HTMLNewsViewController::gotIndexFromCDN(Y4AsyncHttpRequest& request) {
    m_zipRequest.reset();
    if (!request.isHTTPSuccess()) {
        pf::removeAll(pf::deletingLastPathComponent(request.resumableDLFilePath()));
        didFailLoadingNews("zip-load-error");
        loadWebViewNews(false);
        return;
    }
    const std::string zipPath = request.resumableDLFilePath();
    const std::string download = pf::deletingLastPathComponent(zipPath), staging = getStagingIndexDir();
    // Leftovers of an interrupted unpack would otherwise mix with the files of the new container.
    pf::removeAll(staging);
    if (m_newsItem && m_newsItem->newsId())
        report("zip-load", m_newsItem,
               {{"duration", ms(pf::Date::now().timeIntervalSince1970() - m_newsIndexZIPLoadTs1970)}});
    // A weak reference, so a long unpack does not keep a closed screen alive.
    std::weak_ptr<Y4HTMLNewsViewController> weak =
        std::static_pointer_cast<Y4HTMLNewsViewController>(shared_from_this());
    m_unzip = Y4ExtractZip::initWithZIPPathWithDestPathWithCompletition(
        zipPath, staging, [weak, download, staging](const std::optional<pf::Error>& error) {
            // The clean-up and the swap need no screen and come before the lock: a container that
            // is ready after the user has left still serves the next news screen. The staging
            // folder is removed after the swap, whether or not it succeeded.
            pf::removeAll(download);
            const bool swapped = !error && swapInStagedContainer();
            pf::removeAll(staging);
            auto self = weak.lock();
            if (!self)
                return;
            if (!swapped)
                self->didFailLoadingNews("zip-extract-error");
            // On success this finds the swapped-in copy by its hash; after an error it goes on to
            // the server's page. It cannot start another unpack, so the extractor released next is
            // the finished one.
            self->loadWebViewNews(false);
            self->m_unzip.reset();
        });
    m_unzip->startExtracting();
}

// Marks and reports a container failure without showing anything. Callers go on with
// loadWebViewNews(false), which gives the server's page its chance.
void Y4HTMLNewsViewController::didFailLoadingNews(const std::string& reason) {
    m_isLoadError = true;
    m_isReadyToDisplay = false;
    if (m_newsItem && m_newsItem->newsId())
        Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(m_newsItem, reason, true);
}

void Y4HTMLNewsViewController::dropWebView() {
    m_loadWork.reset();
    if (!m_htmlWebView)
        return;
    m_htmlWebView->setDelegate(nullptr);
    m_htmlWebView->removeFromSuperview();
    m_htmlWebView.reset();
}

// ---- Web view

void Y4HTMLNewsViewController::webViewDidStartLoad(pf::WebView&) {
    m_isReadyToDisplay = false;
    m_isLoadError = false;
}

void Y4HTMLNewsViewController::webViewDidFinishLoad(pf::WebView&) {
    // Later finish calls, such as those of pages opened inside the view, are ignored until
    // touchRefresh clears the flag, so one load is reported once.
    if (m_didFirstLoad)
        return;
    m_didFirstLoad = true;
    m_loadWork.reset();
    m_isReadyToDisplay = !m_isLoadError;
    // A reloaded page has lost its script state while the screen is already visible. viewDidAppear
    // will not run again for it, so the script is started here.
    if (m_isPageReload) {
        m_isPageReload = false;
        callJSInit();
    }
    m_newsLoadedTs1970 = pf::Date::now().timeIntervalSince1970();
    // The owner may drop this screen in its callback, and the code after that call still uses
    // members.
    auto self = shared_from_this();
    if (m_newsItem && m_newsItem->newsId() && !m_isLoadError) {
        report("load", m_newsItem, {{"duration", ms(m_newsLoadedTs1970 - m_newsRequestTs1970)}});
        newsHTMLViewDidFinishLoading();
        return;
    }
    if (m_newsItem && m_newsItem->newsId())
        Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(m_newsItem,
                                                                                "cdn-load-finished-with-errors", true);
    // The owner hears of a finished load even after an error, and only then is the web view
    // dropped.
    newsHTMLViewDidFinishLoading();
    if (m_isLoadError)
        dropWebView();
}

// Unlike a finished load, a failure does not call the owner's finish method; it ends the running
// news check and leaves the screen marked as not ready.
void Y4HTMLNewsViewController::webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) {
    m_loadWork.reset();
    m_isLoadError = true;
    m_isReadyToDisplay = false;
    Y4News::setNewsCheckEnded();
    if (m_newsItem && m_newsItem->newsId())
        Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(m_newsItem, "cdn-load", true);
}

// Sorts what the page tries to open: "y4event:" addresses are messages to the app and are never
// loaded, clicks go to the link opener or the owner, and the rest loads in the web view. False
// cancels the navigation.
bool Y4HTMLNewsViewController::webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                                               pf::WebNavigationType type) {
    if (url == "about:blank")
        return false;
    if (pf::lowercasedAscii(url.substr(0, std::min<size_t>(url.size(), 8))) == "y4event:") {
        std::string rest = url.substr(8);
        if (startsWith(rest, "//"))
            rest = rest.substr(2);
        // A missing delimiter gives npos, the largest value, so min picks the one that is present,
        // and with neither the whole rest is the event name.
        const size_t hostEnd = std::min(rest.find('/'), rest.find('?'));
        const std::string event = rest.substr(0, hostEnd);
        const size_t q = rest.find('?');
        const std::string query = q == std::string::npos ? std::string() : rest.substr(q + 1);
        nlohmann::json params = nlohmann::json::object();
        if (startsWith(query, "url=")) {
            if (const auto inner = Y4URLUtils::getUrlParamsString(query.substr(4)))
                params = Y4URLUtils::dictionaryWithUrlQueryString(*inner);
        }
        if (event == "imp" && params.contains("page") && params["page"].is_string()) {
            std::size_t used = 0;
            // A page text that is not a number counts as page 0.
            newsImpEventForPage(pf::integerFromText<int>(params["page"].get<std::string>(), &used).value_or(0));
        }
        if (!event.empty() && isBaseClass())
            Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow(event + "-native", m_newsItem, nullptr, true);
        return false;
    }
    std::string target = url;
    bool click = type == pf::WebNavigationType::LinkClicked;
    // The prefix marks a link to open outside and has no separator: "y4urlabc" opens "abc". It
    // counts as a click even when a script, not a tap, started the navigation.
    if (startsWith(url, "y4url") && url.size() > 5) {
        click = true;
        target = url.substr(5);
    }
    // Until the first load has finished, clicks are not caught and the web view follows them
    // itself.
    if (!click || !m_didFirstLoad)
        return true;
    if (m_canOpenExternalLinks) {
        reportNewsClickEvent();
        openUrlWithY4InAppRedirect(target);
    } else {
        didPreventLinkOpenWithUrl(target);
    }
    return false;
}

void Y4HTMLNewsViewController::reportNewsClickEvent() {
    if (isBaseClass())
        report("creative-click", m_newsItem, {{"promo_type", "news"}});
}

// ---- Reports to the owner

void Y4HTMLNewsViewController::didCloseDialogForHTMLNewsView() {
    Y4News::sharedNews()->didCloseDialogForHTMLNewsView(*this);
}

void Y4HTMLNewsViewController::newsHTMLViewDidFinishLoading() {
    Y4News::sharedNews()->newsHTMLViewDidFinishLoading(*this);
}

void Y4HTMLNewsViewController::didPreventLinkOpenWithUrl(const std::string& url) {
    Y4News::sharedNews()->appNewsDidPreventLinkOpenWithUrlForNews(url, *this);
}

void Y4HTMLNewsViewController::rememberNewsShown() {
    if (isBaseClass())
        Y4News::sharedNews()->rememberNewsShown(m_newsItem);
}

// Opening the store sheet already counts as having seen the news. closeView records it as well, so
// the same item can be passed on twice.
void Y4HTMLNewsViewController::linkHostStoreSheetShown() {
    rememberNewsShown();
}

// ---- The view

void Y4HTMLNewsViewController::viewDidLoad() {
    Y4BaseViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(pf::Color::clear());
    const pf::Size size = getViewSize();
    root->setFrame({0, 0, size.width, size.height});
    // The centred page leaves strips at its sides in landscape. They show a picture of the parent
    // screen under a 70 percent black layer, as if this screen lay over it.
    if (m_isIpad && isBaseOrientationLandscape()) {
        auto parent = Y4News::sharedNews()->parentView();
        if (parent && parent->isViewLoaded()) {
            auto snapshot = pf::View::make<pf::ImageView>(Y4Utils::getScreenshotOfView(parent->view().get()));
            snapshot->setFrame(root->bounds());
            root->addSubview(snapshot);
        }
        auto dim = pf::View::make<pf::View>(root->bounds());
        dim->setBackgroundColor(pf::Color::rgb(0, 0, 0));
        dim->setAlpha(0.7);
        root->addSubview(dim);
    }
    // Loading may start before the view exists, so a web view made earlier is put in place here.
    // The close button is added after it and so lies on top.
    if (m_htmlWebView) {
        m_htmlWebView->setFrame(getWebViewFrame());
        root->addSubview(m_htmlWebView);
    }
    if (!m_btnClose) {
        m_btnClose = makeCloseButton(getWebViewFrame(), this, m_lifetime.guard([this] { userClickedCloseButton(); }));
    }
    root->addSubview(m_btnClose);
    if (Y4News::sharedNews()->debugMode()) {
        auto info = pf::Button::custom({0, 0, 44, 44});
        info->setTitle("i");
        m_subscriptions += info->addAction(pf::ControlEvent::TouchUpInside, [this] { touchRefresh(); });
        root->addSubview(info);
    }
    m_isReadyToDisplay = false;
}

// Clears the once-only marks, so that the next finish counts as a first load again and the page's
// script is started anew.
void Y4HTMLNewsViewController::touchRefresh() {
    m_didFirstLoad = false;
    m_didCallJSWhenVisible = false;
    m_isPageReload = true;
    if (m_htmlWebView)
        m_htmlWebView->reload();
}

void Y4HTMLNewsViewController::viewWillAppear(bool animated) {
    Y4BaseViewController::viewWillAppear(animated);
    // Remembered before hiding, so that closeView brings the bar back only if it was visible
    // before.
    m_statusBarHidden = pf::Application::shared().isStatusBarHidden();
    hideStatusBar();
}

void Y4HTMLNewsViewController::hideStatusBar() {
    pf::Application::shared().setStatusBarHidden(true);
}

void Y4HTMLNewsViewController::viewDidAppear(bool animated) {
    Y4BaseViewController::viewDidAppear(animated);
    // Waits for a picture newer than the ones already drawn, in at most 250 rounds of 20
    // milliseconds, about 5 seconds.
    if (m_htmlWebView && pf::WebView::isEngineLoaded())
        awaitFirstPicture(m_htmlWebView->pictureCount(), 250);
    m_newsDidAppearTs1970 = pf::Date::now().timeIntervalSince1970();
    callJSInit();
    showCloseButton();
    if (isBaseClass() && m_newsItem)
        Y4News::setNativeImpNewsTs(m_newsItem->newsTimestamp());
}

void Y4HTMLNewsViewController::showCloseButton() {
    m_subscriptions += showCloseButtonLater(m_btnClose);
}

std::shared_ptr<pf::View> Y4HTMLNewsViewController::makeActivityView(const pf::Rect& frame) {
    auto overlay = pf::View::make<pf::View>(frame);
    overlay->setBackgroundColor(pf::Color::black());
    overlay->setOpaque(false);
    overlay->setAlpha(0.7);
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    const pf::Rect s = spinner->frame();
    // Centred in the overlay's own coordinates, so the frame's origin plays no part: a spinner 40
    // wide in a frame 320 wide starts at 140.
    spinner->setFrame({(frame.width() - s.width()) / 2, (frame.height() - s.height()) / 2, s.width(), s.height()});
    spinner->startAnimating();
    overlay->addSubview(spinner);
    return overlay;
}

std::shared_ptr<pf::Button> Y4HTMLNewsViewController::makeCloseButton(const pf::Rect& corner, const void* target,
                                                                      std::function<void()> action) {
    const bool pad = pf::Device::isPad();
    auto image = Y4Utils::universalImageNamed(pad ? kCloseImageIpad : kCloseImage);
    // The image sets the button's size, with 60 or 30 points when it is missing. The button ends
    // at the right edge of the given frame: for x 224, width 576 and side 60 it starts at 740. It
    // stays hidden until showCloseButtonLater runs.
    const double side = image ? image->size().width : (pad ? 60 : 30);
    auto button = pf::Button::custom({corner.x() + corner.width() - side, 0, side, side});
    button->setImage(image);
    button->addTarget(target, pf::ControlEvent::TouchDown, std::move(action));
    button->setHidden(true);
    return button;
}

pf::Subscription Y4HTMLNewsViewController::showCloseButtonLater(const std::weak_ptr<pf::Button>& weak) {
    return pf::RunLoop::main().after(1.0, [weak] {
        auto button = weak.lock();
        if (!button)
            return;
        // Made transparent before it is unhidden, or it would flash at full strength ahead of the
        // fade.
        button->setAlpha(0);
        button->setHidden(false);
        pf::View::animate(0.25, [button] { button->setAlpha(1); });
    });
}

void Y4HTMLNewsViewController::awaitFirstPicture(std::uint64_t seen, int triesLeft) {
    if (!m_htmlWebView || m_didCloseView || triesLeft <= 0 || m_htmlWebView->pictureCount() > seen)
        return;
    // A short wait on a background queue counts as background work, so app time stands still.
    auto again = m_lifetime.guard([this, seen, triesLeft] { awaitFirstPicture(seen, triesLeft - 1); });
    // The pause runs off the main thread, so the run loop stays free to draw the picture being
    // waited for. The next round is posted back to the main loop, where the web view is used.
    pf::DispatchQueue::global().async([again] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pf::RunLoop::main().post(again);
    });
}

void Y4HTMLNewsViewController::callJSInit() {
    // Runs once per page. Without a web view the mark stays clear, so a later call can still start
    // the script.
    if (!m_htmlWebView || m_didCallJSWhenVisible)
        return;
    m_didCallJSWhenVisible = true;
    m_htmlWebView->evaluateJavaScript("iOSinit()");
}

void Y4HTMLNewsViewController::addActivityView() {
    // Removing the old overlay first keeps at most one on screen.
    removeActivityView();
    m_activityView = makeActivityView(m_htmlWebView ? m_htmlWebView->frame() : getWebViewFrame());
    if (isViewLoaded()) {
        view()->addSubview(m_activityView);
        // The overlay would otherwise cover the button and leave the user no way out of a slow
        // page.
        if (m_btnClose)
            view()->bringSubviewToFront(m_btnClose);
    }
}

void Y4HTMLNewsViewController::removeActivityView() {
    if (!m_activityView)
        return;
    m_activityView->removeFromSuperview();
    m_activityView.reset();
}

// ---- Closing

void Y4HTMLNewsViewController::userClickedCloseButton() {
    // Closing may release the last owner, and closeTracker still reads the item and the time
    // stamps afterwards.
    auto self = shared_from_this();
    clickCloseButton();
    closeTracker();
}

void Y4HTMLNewsViewController::closeView() {
    auto self = std::static_pointer_cast<Y4HTMLNewsViewController>(shared_from_this());
    // Ends the rounds of awaitFirstPicture.
    m_didCloseView = true;
    m_links->cancelAppStoreViewLoadTimeout();
    if (!m_statusBarHidden)
        pf::Application::shared().setStatusBarHidden(false);
    rememberNewsShown();
    // The closure holds the screen until the dismissal is over, so the owner is told about a live
    // object. A screen that was never presented has nothing to dismiss and reports at once.
    auto done = [self] { self->didCloseDialogForHTMLNewsView(); };
    if (!presentingViewController()) {
        done();
        return;
    }
    dismissViewControllerAnimated(!m_closeAnimationDisabled, done);
}

void Y4HTMLNewsViewController::closeTracker() {
    if (!m_newsItem || !m_newsItem->newsCloseUrl() || m_newsItem->newsCloseUrl()->empty())
        return;
    const double appStart = Y4News::sharedNews()->appStartTime1970();
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // Four spans that join end to end, from app start to closing. With app start at 100 seconds,
    // request at 102, load at 103.5, appearance at 105 and closing at 110, they are 2, 1.5, 1.5
    // and 5 seconds.
    p["dtAppStart"] = ms(m_newsRequestTs1970 - appStart);
    p["dtLoad"] = ms(m_newsLoadedTs1970 - m_newsRequestTs1970);
    p["dtWait"] = ms(m_newsDidAppearTs1970 - m_newsLoadedTs1970);
    p["dtClose"] = ms(pf::Date::now().timeIntervalSince1970() - m_newsDidAppearTs1970);
    if (Y4EventReporting::isReportingEnabled()) {
        p["sessions"] = m_newsItem->getSessionsCountString();
        p["cacheDuration"] = m_newsItem->getCachedDurationString();
    }
    Y4News::sharedNews()->sendImpressionTrackingForUrl(
        Y4URLUtils::urlStringWithParametersWithParams(*m_newsItem->newsCloseUrl(), p));
}
