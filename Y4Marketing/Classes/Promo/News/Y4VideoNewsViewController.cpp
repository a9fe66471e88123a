/*
 * Takes one video news from download to close. loadVideoNews() uses the finished file or fetches
 * it to a temporary path, and gotCachedVideo() moves it into place; then a player is built and the
 * news manager hears, slightly later, that loading ended. When the view loads it starts the
 * player, which loops and pauses or resumes with the application. The close button and the link
 * callbacks all end in closeView(), which does its work once. File names derive from the item's
 * video URL, so changing the item changes the paths too.
 */
#include "Y4Marketing/Classes/Promo/News/Y4VideoNewsViewController.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/VideoPlayer.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

std::shared_ptr<Y4VideoNewsViewController>
Y4VideoNewsViewController::initWithNewsItem(const std::shared_ptr<Y4NewsItem>& item) {
    return pf::ViewController::make<Y4VideoNewsViewController>(item);
}

Y4VideoNewsViewController::Y4VideoNewsViewController(std::shared_ptr<Y4NewsItem> item) : m_videoNews(std::move(item)) {
    m_links = std::make_shared<Y4NewsLinkOpener>(*this);
    updateBaseOrientation();
}

Y4VideoNewsViewController::~Y4VideoNewsViewController() {
    cancelLoading();
    // The opener was built on a reference to this screen, so the screen lets go of it before its
    // own members are destroyed.
    m_links.reset();
}

void Y4VideoNewsViewController::updateBaseOrientation() {
    // Phones are fixed to a base orientation that is not landscape; on a pad the base class
    // decides.
    if (!pf::Device::isPad()) {
        setIsBaseOrientationLandscape(false);
        return;
    }
    Y4BaseViewController::updateBaseOrientation();
}

// ---- Files

std::string Y4VideoNewsViewController::getTempDLDir() {
    return pf::joinPath(pf::Sandbox::cachesPath(), kTempDir);
}

std::string Y4VideoNewsViewController::getCacheDLDir() {
    return pf::joinPath(pf::Sandbox::cachesPath(), kCacheDir);
}

std::string Y4VideoNewsViewController::getTempDlPath() const {
    const std::string url = m_videoNews ? m_videoNews->newsVideoUrl().value_or("") : "";
    // The name depends on the URL alone, so a later attempt at the same video finds the same
    // partial file and can resume it.
    return pf::joinPath(getTempDLDir(), Y4URLUtils::sha1StringWithString(url) + ".mp4");
}

std::string Y4VideoNewsViewController::getVideoDlPath() const {
    const std::string url = m_videoNews ? m_videoNews->newsVideoUrl().value_or("") : "";
    return pf::joinPath(getCacheDLDir(), Y4URLUtils::sha1StringWithString(url) + ".mp4");
}

void Y4VideoNewsViewController::deleteDLCache() {
    pf::removeAll(getCacheDLDir());
}

void Y4VideoNewsViewController::deleteTempDLCache() {
    pf::removeAll(getTempDLDir());
}

void Y4VideoNewsViewController::deleteAllCaches() {
    deleteDLCache();
    deleteTempDLCache();
}

// ---- Loading

void Y4VideoNewsViewController::loadVideoNews() {
    const std::string local = getVideoDlPath();
    // Being there is enough proof that the file is complete, because this class puts files into
    // that folder only by renaming them after a successful download.
    if (pf::fileExists(local))
        loadVideoFromLocalFile(local);
    else
        cacheVideo();
}

void Y4VideoNewsViewController::cacheVideo() {
    if (!m_videoNews || !m_videoNews->newsVideoUrl())
        return;
    pf::createDirectories(getTempDLDir());
    auto request = Y4AsyncHttpRequest::initWithURLHttpMethod(*m_videoNews->newsVideoUrl(), "GET");
    request->setIsContentTypeJSON(false);
    request->setResumableDLFilePath(getTempDlPath());
    request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::Media));
    request->setCallbackSelector(m_lifetime.guard([this](Y4AsyncHttpRequest& answer) { gotCachedVideo(answer); }));
    // Stored before sending, so that an answer arriving during sendRequest() can still clear it;
    // stored afterwards, a finished request would stay behind.
    m_dlRequest = request;
    if (!request->sendRequest()) {
        m_dlRequest.reset();
        didFailToLoadVideoNews();
    }
}

void Y4VideoNewsViewController::cancelLoading() {
    if (m_dlRequest) {
        m_dlRequest->cancelRequest();
        m_dlRequest.reset();
    }
}

void Y4VideoNewsViewController::gotCachedVideo(Y4AsyncHttpRequest& request) {
    // Keeps the screen alive to the end of this method, even if a call below drops the last other
    // reference.
    auto self = shared_from_this();
    if (request.isHTTPSuccess()) {
        pf::createDirectories(getCacheDLDir());
        const std::string target = getVideoDlPath();
        // Both folders lie in Caches, so the rename makes the whole file appear at its final path
        // in one step.
        if (std::rename(getTempDlPath().c_str(), target.c_str()) == 0)
            loadVideoFromLocalFile(target);
        else
            didFailToLoadVideoNews();
        // Runs after a successful answer, whether or not the move worked, and removes the whole
        // folder, including partial files of other videos. A failed answer skips it, so the
        // partial file stays for a later resume.
        deleteTempDLCache();
    } else {
        didFailToLoadVideoNews();
    }
    m_dlRequest.reset();
}

void Y4VideoNewsViewController::didFailToLoadVideoNews() {
    Y4News::setNewsCheckEnded();
}

void Y4VideoNewsViewController::loadVideoFromLocalFile(const std::string& path) {
    m_videoPlayer = pf::VideoPlayer::create(path);
    // Played in a loop: back to the start at every end.
    std::weak_ptr<pf::VideoPlayer> weakPlayer = m_videoPlayer;
    // The player keeps this observer, so a strong pointer inside it would hold the player alive
    // for good; hence the weak one. Playing resumes only after a seek that finished, not after an
    // interrupted one.
    m_loopObserver = m_videoPlayer->addObserver([weakPlayer](pf::VideoPlayer& player, pf::VideoPlayerEvent event) {
        if (event != pf::VideoPlayerEvent::PlayedToEnd)
            return;
        player.seekToTime(0, [weakPlayer](bool finished) {
            if (auto p = weakPlayer.lock(); p && finished)
                p->play();
        });
    });
    m_didStartPlayer = false;
    if (m_playerView)
        m_playerView->setPlayer(m_videoPlayer);
    // Means loaded and waiting to be shown; viewDidLoad() clears it once the view takes over.
    m_isReadyToDisplay = true;
    // The report comes from the run loop after the caller has returned. By then gotCachedVideo()
    // has removed the temporary folder and released the request, and a file found locally is
    // reported in the same delayed way.
    m_subscriptions += pf::RunLoop::main().after(0.01, [this] { newsVideoViewDidFinishLoading(); });
}

// ---- Reports to the news manager

void Y4VideoNewsViewController::didCloseDialogForVideoNewsView() {
    Y4News::sharedNews()->didCloseDialogForVideoNewsView(*this);
}

void Y4VideoNewsViewController::newsVideoViewDidFinishLoading() {
    Y4News::sharedNews()->newsVideoViewDidFinishLoading(*this);
}

void Y4VideoNewsViewController::rememberNewsShown() {
    Y4News::sharedNews()->rememberNewsShown(m_videoNews);
}

// ---- The view

void Y4VideoNewsViewController::viewDidLoad() {
    Y4BaseViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(pf::Color::black());
    m_playerView = pf::View::make<pf::VideoPlayerView>(root->bounds());
    m_playerView->setPlayer(m_videoPlayer);
    root->addSubview(m_playerView);
    // If the view is loaded again, this keeps the player from being started twice, the application
    // from being observed twice and the tap button from being made anew.
    if (!m_didStartPlayer) {
        m_didStartPlayer = true;
        if (m_videoPlayer)
            m_videoPlayer->play();
        observeApplication(true);
        m_btnClick = pf::Button::custom(root->bounds());
        m_btnClick->setBackgroundColor(pf::Color::clear());
        m_subscriptions += m_btnClick->addAction(pf::ControlEvent::TouchUpInside, [this] { videoClicked(); });
    }
    // The order of adding is the stacking order: the tap button covers the video, and the close
    // button added after it lies on top and gets its own taps.
    if (m_btnClick)
        root->addSubview(m_btnClick);
    if (!m_btnClose) {
        m_btnClose = Y4HTMLNewsViewController::makeCloseButton(root->bounds(), this,
                                                               m_lifetime.guard([this] { userClickedCloseButton(); }));
    }
    root->addSubview(m_btnClose);
    m_isReadyToDisplay = false;
    // Zero stands for not read yet, so the orientation observer is registered the first time only.
    if (m_interfaceOrientation == 0) {
        m_interfaceOrientation = pf::Application::shared().statusBarOrientation();
        m_subscriptions += pf::NotificationCenter::defaultCenter().observe(
            pf::Application::kDidChangeStatusBarOrientationNotification, nullptr, [this](const pf::Notification&) {
                // Saved before the new value overwrites it, because the handler is given the
                // orientation the screen turned from.
                const int from = m_interfaceOrientation;
                m_interfaceOrientation = pf::Application::shared().statusBarOrientation();
                didRotateFromInterfaceOrientation(from);
            });
    }
}

void Y4VideoNewsViewController::didRotateFromInterfaceOrientation(int) {
    updateControls();
}

void Y4VideoNewsViewController::observeApplication(bool observe) {
    if (!observe) {
        // These observers have a set of their own, so they can be ended at closing without
        // touching the other subscriptions.
        m_appObservers.cancelAll();
        return;
    }
    auto& center = pf::NotificationCenter::defaultCenter();
    m_appObservers +=
        center.observe(pf::Application::kWillResignActiveNotification, nullptr, [this](const pf::Notification&) {
            if (m_videoPlayer)
                m_videoPlayer->pause();
        });
    m_appObservers +=
        center.observe(pf::Application::kDidBecomeActiveNotification, nullptr, [this](const pf::Notification&) {
            if (m_videoPlayer)
                m_videoPlayer->play();
        });
}

void Y4VideoNewsViewController::updateControls() {
    // Before loading there is nothing to lay out; viewDidLoad() takes the bounds of its own
    // moment.
    if (!isViewLoaded())
        return;
    const pf::Rect b = view()->bounds();
    if (m_playerView)
        m_playerView->setFrame(b);
    if (m_btnClick)
        m_btnClick->setFrame(b);
    if (m_btnClose) {
        const pf::Rect f = m_btnClose->frame();
        // Keeps the button's size and moves it to the top right corner: with bounds 1024 wide from
        // x = 0 and a button 50 wide, x becomes 974.
        m_btnClose->setFrame({b.x() + b.width() - f.width(), 0, f.width(), f.height()});
    }
}

void Y4VideoNewsViewController::viewWillAppear(bool animated) {
    Y4BaseViewController::viewWillAppear(animated);
    auto& app = pf::Application::shared();
    // Must be read before the bar is hidden: closeView() brings the bar back only if it was
    // visible here.
    m_statusBarHidden = app.isStatusBarHidden();
    app.setStatusBarHidden(true);
}

void Y4VideoNewsViewController::viewDidAppear(bool animated) {
    Y4BaseViewController::viewDidAppear(animated);
    // closeTracker() measures the viewing time from this moment; a further appearance starts the
    // count again.
    m_newsDidAppearTs1970 = pf::Date::now().timeIntervalSince1970();
    impTracker();
    showCloseButton();
    if (m_videoNews)
        Y4News::setNativeImpNewsTs(m_videoNews->newsTimestamp());
}

void Y4VideoNewsViewController::impTracker() {
    if (m_videoNews)
        Y4News::sharedNews()->sendImpressionTrackingForUrl(m_videoNews->newsImpressionUrl());
}

void Y4VideoNewsViewController::showCloseButton() {
    m_subscriptions += Y4HTMLNewsViewController::showCloseButtonLater(m_btnClose);
}

void Y4VideoNewsViewController::videoClicked() {
    // Without an action URL a tap does nothing, and the video keeps playing.
    if (!m_videoNews || !m_videoNews->newsActionUrl() || m_videoNews->newsActionUrl()->empty())
        return;
    if (m_videoPlayer)
        m_videoPlayer->pause();
    openUrlWithY4InAppRedirect(*m_videoNews->newsActionUrl());
}

void Y4VideoNewsViewController::addActivityView() {
    // Taking away an earlier indicator first means there is at most one at a time.
    removeActivityView();
    m_activityView = Y4HTMLNewsViewController::makeActivityView(m_playerView ? m_playerView->frame() : pf::Rect{});
    if (isViewLoaded()) {
        view()->addSubview(m_activityView);
        // The indicator was added last and covers the video area, so the close button is raised
        // above it to stay within reach.
        if (m_btnClose)
            view()->bringSubviewToFront(m_btnClose);
    }
}

void Y4VideoNewsViewController::removeActivityView() {
    if (!m_activityView)
        return;
    m_activityView->removeFromSuperview();
    m_activityView.reset();
}

// ---- Closing

void Y4VideoNewsViewController::userClickedCloseButton() {
    // If the screen is not presented, closeView() reports the closing at once and the last outside
    // reference may go with it; closeTracker() still needs the members. Only this path sends the
    // close tracking, as closings after a link or store sheet call closeView() alone.
    auto self = shared_from_this();
    closeView();
    closeTracker();
}

void Y4VideoNewsViewController::closeView() {
    if (m_didCloseView)
        return;
    auto self = std::static_pointer_cast<Y4VideoNewsViewController>(shared_from_this());
    // Set before the rest, so a call to closeView() coming back from one of the steps below
    // returns at once.
    m_didCloseView = true;
    m_links->cancelAppStoreViewLoadTimeout();
    if (m_videoPlayer)
        m_videoPlayer->pause();
    if (!m_statusBarHidden)
        pf::Application::shared().setStatusBarHidden(false);
    // Otherwise the application becoming active again would restart the video just paused.
    observeApplication(false);
    // Removes the entire folder, this video included, so showing the same news again needs a new
    // download.
    deleteDLCache();
    rememberNewsShown();
    // Holding self keeps the screen alive until the dismissal has finished and the news manager
    // has been told.
    auto done = [self] { self->didCloseDialogForVideoNewsView(); };
    // With nothing to dismiss, the report is made directly, so the manager hears of the closing
    // either way.
    if (!presentingViewController()) {
        done();
        return;
    }
    dismissViewControllerAnimated(true, done);
}

void Y4VideoNewsViewController::closeTracker() {
    if (!m_videoNews || !m_videoNews->newsCloseUrl() || m_videoNews->newsCloseUrl()->empty())
        return;
    // The ordered type keeps the parameters in the order they are added, with dtClose first.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // The difference is in seconds: shown at 100.0 and closed at 102.5, it is 2.5 before
    // formatting.
    p["dtClose"] = Y4Utils::getDurationStringInMs(pf::Date::now().timeIntervalSince1970() - m_newsDidAppearTs1970);
    if (Y4EventReporting::isReportingEnabled()) {
        p["sessions"] = m_videoNews->getSessionsCountString();
        p["cacheDuration"] = m_videoNews->getCachedDurationString();
    }
    Y4News::sharedNews()->sendImpressionTrackingForUrl(
        Y4URLUtils::urlStringWithParametersWithParams(*m_videoNews->newsCloseUrl(), p));
}
