#pragma once
// The video news screen: an MP4 that the screen downloads into Caches before the show (resumable,
// in "y4vnt" until complete, then moved to "y4vn"), played full screen in a loop without controls.
// A tap on the video opens the item's action URL through the news link machinery; the close button
// closes the screen. Created and loaded by the news manager, presented later. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"

#include "Y4Marketing/Classes/Promo/News/Y4NewsLinkOpener.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

class Y4NewsItem;
class Y4AsyncHttpRequest;
namespace pf {
class Button;
class View;
class VideoPlayer;
class VideoPlayerView;
} // namespace pf

class Y4VideoNewsViewController : public Y4BaseViewController, public Y4NewsLinkHost {
public:
    static constexpr const char* kTempDir = "y4vnt";
    static constexpr const char* kCacheDir = "y4vn";

    static std::shared_ptr<Y4VideoNewsViewController> initWithNewsItem(const std::shared_ptr<Y4NewsItem>& item);

protected:
    friend class pf::ViewController;
    explicit Y4VideoNewsViewController(std::shared_ptr<Y4NewsItem> item);

public:
    ~Y4VideoNewsViewController() override;

    // Plays from y4vn when the file is there, else downloads it.
    void loadVideoNews();
    void cancelLoading();
    static void deleteDLCache();
    static void deleteTempDLCache();
    static void deleteAllCaches();
    static std::string getTempDLDir();
    static std::string getCacheDLDir();
    std::string getTempDlPath() const;
    std::string getVideoDlPath() const;

    void userClickedCloseButton();
    void closeView();
    void videoClicked();
    void updateControls();
    // The interface turned (the status bar's orientation changed) while the view is loaded.
    void didRotateFromInterfaceOrientation(int fromOrientation);
    void didCloseDialogForVideoNewsView();
    void newsVideoViewDidFinishLoading();
    void rememberNewsShown();
    bool prefersStatusBarHidden() const { return true; }
    void updateBaseOrientation() override;

    bool openUrlWithY4InAppRedirect(const std::string& url) { return m_links->openUrlWithY4InAppRedirect(url); }
    Y4NewsLinkOpener& links() { return *m_links; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void addActivityView() override;
    void removeActivityView() override;
    bool linkHostDidCloseView() const override { return m_didCloseView; }
    void linkHostCloseForLink() override { closeView(); }
    std::shared_ptr<pf::ViewController> willShowAppStoreView() override { return shared_from_this(); }
    void linkHostStoreSheetShown() override { rememberNewsShown(); }
    void linkHostStoreSheetClosed() override { closeView(); }

    const std::shared_ptr<Y4NewsItem>& videoNews() const { return m_videoNews; }
    // Read at the next load; a video already loading or shown stays.
    void setVideoNews(std::shared_ptr<Y4NewsItem> item) { m_videoNews = std::move(item); }
    bool isReadyToDisplay() const { return m_isReadyToDisplay; }
    void setIsReadyToDisplay(bool v) { m_isReadyToDisplay = v; }
    bool isShown() const { return m_isShown; }
    void setIsShown(bool v) { m_isShown = v; }
    const std::shared_ptr<Y4AsyncHttpRequest>& dlRequest() const { return m_dlRequest; }
    // The request cancelLoading stops; storing one neither sends nor cancels anything.
    void setDlRequest(std::shared_ptr<Y4AsyncHttpRequest> request) { m_dlRequest = std::move(request); }
    double newsDidAppearTs1970() const { return m_newsDidAppearTs1970; }
    void setNewsDidAppearTs1970(double v) { m_newsDidAppearTs1970 = v; }
    const std::shared_ptr<pf::VideoPlayer>& videoPlayer() const { return m_videoPlayer; }
    const std::shared_ptr<pf::Button>& btnClose() const { return m_btnClose; }
    const std::shared_ptr<pf::Button>& btnClick() const { return m_btnClick; }
    bool didCloseView() const { return m_didCloseView; }

private:
    void cacheVideo();
    void gotCachedVideo(Y4AsyncHttpRequest& request);
    void didFailToLoadVideoNews();
    void loadVideoFromLocalFile(const std::string& path);
    void showCloseButton();
    void impTracker();
    void closeTracker();
    void observeApplication(bool observe);

    bool m_statusBarHidden = false;
    std::shared_ptr<pf::Button> m_btnClose;
    std::shared_ptr<pf::Button> m_btnClick;
    std::shared_ptr<pf::VideoPlayer> m_videoPlayer;
    std::shared_ptr<pf::VideoPlayerView> m_playerView;
    std::shared_ptr<pf::View> m_activityView;
    bool m_didCloseView = false;
    bool m_isReadyToDisplay = false;
    bool m_isShown = false;
    bool m_didStartPlayer = false;
    std::shared_ptr<Y4NewsItem> m_videoNews;
    std::shared_ptr<Y4AsyncHttpRequest> m_dlRequest;
    std::shared_ptr<Y4NewsLinkOpener> m_links;
    double m_newsDidAppearTs1970 = 0;
    std::uint64_t m_loopObserver = 0;
    pf::Subscriptions m_appObservers;
    int m_interfaceOrientation = 0;
    pf::Subscriptions m_subscriptions;
    pf::Lifetime m_lifetime;
};
