#pragma once
// The HTML news screen: the web page of a server news item, created and loaded by the news manager
// long before the show. The page preferably comes from a local copy of the news container (an
// "index.html" unpacked into Caches/y4nc from a zip named by the SHA-1 the grid announces, and
// checked against it), otherwise from the network. The screen answers the page's commands
// ("y4event" events, "y4url" links), opens clicked links through the news link machinery, and
// reports load timing and the user's close. The web-view apps grid derives from it; behaviour
// marked "base class only" applies only to this exact class. Owned by the news manager (or a
// subclass's owner) and, while shown, by its presenter; the delegate is not owned. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/WebView.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsLinkOpener.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsViewDelegate.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

class Y4NewsItem;
class Y4ExtractZip;
class Y4AsyncHttpRequest;
namespace pf {
class Button;
class View;
} // namespace pf

class Y4HTMLNewsViewController : public Y4BaseViewController,
                                 public pf::WebViewDelegate,
                                 public Y4NewsLinkHost,
                                 public Y4NewsViewDelegate {
public:
    static constexpr const char* kCachedIndexDir = "y4nc";
    static constexpr double kPageTimeout = 120;
    static constexpr const char* kCloseImage = "Y4Resources.bundle/images/y4newsClose.png";
    static constexpr const char* kCloseImageIpad = "Y4Resources.bundle/images/y4newsCloseIpad.png";

    static std::shared_ptr<Y4HTMLNewsViewController> initWithNewsItem(const std::shared_ptr<Y4NewsItem>& item);

protected:
    friend class pf::ViewController;
    explicit Y4HTMLNewsViewController(std::shared_ptr<Y4NewsItem> item);

public:
    ~Y4HTMLNewsViewController() override;

    void loadWebViewNews() { loadWebViewNews(true); }
    // allowDownload: the container may be fetched first.
    void loadWebViewNews(bool allowDownload);
    void userClickedCloseButton();
    void clickCloseButton() { closeView(); }
    void closeView() override;
    virtual void callJSInit();
    void addActivityView() override;
    void removeActivityView() override;
    virtual void showCloseButton();
    void touchRefresh();

    // Reports to the owner; subclasses replace them.
    virtual void didCloseDialogForHTMLNewsView();
    virtual void newsHTMLViewDidFinishLoading();
    virtual void didPreventLinkOpenWithUrl(const std::string& url);
    virtual void rememberNewsShown();
    virtual void reportNewsClickEvent();
    virtual void newsImpEventForPage(int /*page*/) {}
    virtual bool isWebViewCenteredInLandscape() const;
    virtual void didFailLoadingNews(const std::string& reason);

    // The container.
    static std::string getCachedIndexDir();
    static std::string getCachedIndexHTMLPath();
    static std::string getCachedZIPPathFromUrl(const std::string& url);
    // Where a downloaded container is unpacked before it replaces the shown one whole.
    static std::string getStagingIndexDir();
    static bool swapInStagedContainer();
    // A page URL whose path ends in "/index.html", not on the maker's test server.
    static bool isIndexURL(const std::string& url);
    bool hasCachedIndexHTML();
    void getIndexFromCDN(const std::string& pageUrl);
    std::string getIndexUrlWithParams(const std::string& url);
    pf::Size getViewSize() const;
    pf::Rect getWebViewFrame() const;
    void updateBaseOrientation() override;

    // Pieces the video news screen shares: the dimmed busy overlay over a frame, the close button
    // at the top-right corner of a frame (acting on touch-down, hidden), and its fade-in 1 s later
    // (for as long as the handle is kept).
    static std::shared_ptr<pf::View> makeActivityView(const pf::Rect& frame);
    static std::shared_ptr<pf::Button> makeCloseButton(const pf::Rect& corner, const void* target,
                                                       std::function<void()> action);
    [[nodiscard]] static pf::Subscription showCloseButtonLater(const std::weak_ptr<pf::Button>& button);

    // The link machinery.
    bool openUrlWithY4InAppRedirect(const std::string& url) override {
        return m_links->openUrlWithY4InAppRedirect(url);
    }
    bool openUrlAndCloseView(const std::string& url) { return m_links->openUrlAndCloseView(url); }
    bool hasAppStoreViewActive() const { return m_links->hasAppStoreViewActive(); }
    Y4NewsLinkOpener& links() { return *m_links; }

    // View life.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void hideStatusBar();
    void viewDidAppear(bool animated) override;
    bool prefersStatusBarHidden() const { return true; }

    // Web view.
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView& webView, const std::string& url,
                                                         pf::WebNavigationType type) override;
    void webViewDidStartLoad(pf::WebView& webView) override;
    void webViewDidFinishLoad(pf::WebView& webView) override;
    void webViewDidFailLoadWithError(pf::WebView& webView, const pf::Error& error) override;

    // Link host.
    bool linkHostDidCloseView() const override { return m_didCloseView; }
    void linkHostCloseForLink() override { clickCloseButton(); }
    std::shared_ptr<pf::ViewController> willShowAppStoreView() override { return shared_from_this(); }
    void linkHostStoreSheetShown() override;

    // Fields.
    const std::shared_ptr<Y4NewsItem>& newsItem() const { return m_newsItem; }
    // Read at the next load; a page already loading or shown stays.
    void setNewsItem(std::shared_ptr<Y4NewsItem> item) { m_newsItem = std::move(item); }
    double newsDisplayTime() const { return m_newsDisplayTime; }
    void setNewsDisplayTime(double t) { m_newsDisplayTime = t; }
    bool isIpad() const { return m_isIpad; }
    bool isFullPage() const { return m_isFullPage; }
    void setIsFullPage(bool v) { m_isFullPage = v; }
    bool isReadyToDisplay() const { return m_isReadyToDisplay; }
    void setIsReadyToDisplay(bool v) { m_isReadyToDisplay = v; }
    bool isLoadError() const { return m_isLoadError; }
    bool didFirstLoad() const { return m_didFirstLoad; }
    bool isPageReload() const { return m_isPageReload; }
    void setIsPageReload(bool v) { m_isPageReload = v; }
    std::shared_ptr<void> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<void> d) { m_delegate = std::move(d); }
    bool canOpenExternalLinks() const { return m_canOpenExternalLinks; }
    void setCanOpenExternalLinks(bool v) { m_canOpenExternalLinks = v; }
    bool isShown() const { return m_isShown; }
    void setIsShown(bool v) { m_isShown = v; }
    bool closeAnimationDisabled() const { return m_closeAnimationDisabled; }
    void setCloseAnimationDisabled(bool v) { m_closeAnimationDisabled = v; }
    bool doNotLoadNewsFromCachedIndexHTML() const { return m_doNotLoadNewsFromCachedIndexHTML; }
    void setDoNotLoadNewsFromCachedIndexHTML(bool v) { m_doNotLoadNewsFromCachedIndexHTML = v; }
    bool didCloseView() const { return m_didCloseView; }
    const std::shared_ptr<pf::WebView>& htmlWebView() const { return m_htmlWebView; }
    const std::shared_ptr<pf::Button>& btnClose() const { return m_btnClose; }
    const std::shared_ptr<pf::View>& activityView() const { return m_activityView; }
    double newsRequestTs1970() const { return m_newsRequestTs1970; }
    void setNewsRequestTs1970(double v) { m_newsRequestTs1970 = v; }
    double newsLoadedTs1970() const { return m_newsLoadedTs1970; }
    void setNewsLoadedTs1970(double v) { m_newsLoadedTs1970 = v; }
    double newsDidAppearTs1970() const { return m_newsDidAppearTs1970; }
    void setNewsDidAppearTs1970(double v) { m_newsDidAppearTs1970 = v; }
    double newsIndexZIPLoadTs1970() const { return m_newsIndexZIPLoadTs1970; }
    void setNewsIndexZIPLoadTs1970(double v) { m_newsIndexZIPLoadTs1970 = v; }

protected:
    // This exact class, not a subclass.
    bool isBaseClass() const;
    // A subclass that handles a failed load itself: the page no longer holds app time.
    void endPageLoadWork() { m_loadWork.reset(); }
    void closeTracker();
    void dropWebView();
    void gotIndexFromCDN(Y4AsyncHttpRequest& request);
    // Runs on app time wait for the engine's first picture of the shown page (real time, at most 5 s).
    void awaitFirstPicture(std::uint64_t seen, int triesLeft);

    bool m_isReadyToDisplay = false;
    bool m_isPageReload = false;
    bool m_didFirstLoad = false;
    std::shared_ptr<pf::WebView> m_htmlWebView;
    std::shared_ptr<pf::Button> m_btnClose;
    std::weak_ptr<void> m_delegate;

private:
    bool m_isIpad = false;
    bool m_isFullPage = false;
    bool m_isLoadError = false;
    std::shared_ptr<Y4NewsItem> m_newsItem;
    double m_newsDisplayTime = 0;
    bool m_statusBarHidden = false;
    bool m_didCallJSWhenVisible = false;
    bool m_canOpenExternalLinks = true;
    std::shared_ptr<pf::View> m_activityView;
    bool m_didCloseView = false;
    bool m_isShown = false;
    bool m_closeAnimationDisabled = false;
    bool m_doNotLoadNewsFromCachedIndexHTML = false;
    std::shared_ptr<Y4NewsLinkOpener> m_links;
    std::shared_ptr<Y4ExtractZip> m_unzip;
    std::shared_ptr<Y4AsyncHttpRequest> m_zipRequest;
    // Held from a page request until its first load ends, so that app time waits for the page.
    std::unique_ptr<pf::BackgroundWork::Scope> m_loadWork;
    double m_newsRequestTs1970 = 0;
    double m_newsLoadedTs1970 = 0;
    double m_newsDidAppearTs1970 = 0;
    double m_newsIndexZIPLoadTs1970 = 0;
    pf::Subscription m_pageTimeoutTimer;
    pf::Subscriptions m_subscriptions;
    pf::Lifetime m_lifetime;
};
