#pragma once
// The full-screen rewarded video: plays one offer's video in landscape through the player view,
// with a progress bar, a mute button, a download button that may appear after a set time and a
// close button that appears when the video stops making progress; when the video ends, fails or
// stalls too long it fades in the end screen. A download tap covers the screen with a redirect
// overlay while the publisher opens the store. Every step is reported to its manager (the video ad
// unit manager, not owned), which presents the screen over a host screen. The reward is issued once,
// at the first of: the video played to its end, the close button was presented. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallVideoManager.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoEndScreen.h"

namespace pf {
class ActivityIndicatorView;
class Button;
class Label;
struct Notification;
} // namespace pf
class PlumoGameWallAVPlayerView;
class PlumoRewardedVideoDownloadButton;
class PlumoRewardedVideoProgress;
struct PlumoAppOffer;

// What the screen reports to its manager; an operation left out does nothing.
class PlumoRewardedVideoReports {
public:
    using Offer = std::shared_ptr<PlumoAppOffer>;
    virtual ~PlumoRewardedVideoReports() = default;
    virtual void viewWillAppear(const std::string& /*adUnitId*/) {}
    virtual void viewDidAppear(const std::string& /*adUnitId*/) {}
    virtual void viewWillDisappear(const std::string& /*adUnitId*/) {}
    virtual void viewDidDisappear(const std::string& /*adUnitId*/) {}
    virtual void issueRewardAdUnitId(const Offer& /*offer*/, const std::string& /*adUnitId*/) {}
    virtual void onVideoStartOffer(const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onVideoEndAdUnitIdOffer(int /*percent*/, const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onPauseAdUnitIdOffer(int /*percent*/, const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onResumeOffer(const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onVideoMuteAdUnitIdOffer(bool /*muted*/, const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onVideoReplayOffer(const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onCloseOffer(const std::string& /*adUnitId*/, const Offer& /*offer*/) {}
    virtual void onErrorAdUnitIdOffer(const std::string& /*error*/, const std::string& /*adUnitId*/,
                                      const Offer& /*offer*/) {}
    // completed(true): the store opened; completed(false): it did not.
    virtual void onClickAdUnitIdOfferCompleted(bool /*duringVideo*/, const std::string& /*adUnitId*/,
                                               const Offer& /*offer*/, std::function<void(bool)> /*completed*/) {}
};

class PlumoRewardedVideo : public pf::ViewController,
                           public PlumoGameWallVideoManager,
                           public PlumoRewardedVideoEndScreenManager {
public:
    // Played when no offer is set (the manager always sets one).
    static constexpr const char* kTestStreamUrl = "https://devstorage.plumo-sdk.example/test/stream.m3u8";
    // A failing stream is started again at most this often (each retry restarts the close timer).
    static constexpr int kMaxRetries = 3;

protected:
    friend class pf::ViewController;
    PlumoRewardedVideo();

public:
    ~PlumoRewardedVideo() override;

    // Settings, given before presentation.
    PlumoRewardedVideoReports* manager = nullptr;
    std::string adUnitId;
    std::shared_ptr<PlumoAppOffer> offer;
    bool muteStateOn = false;
    double ratings = 0;
    int buttonsSetAfterSecs = -1;
    int closeButtonAfterSecsIfNoVideo = 8;
    float closeButtonAfterSecsIfNoVideoFactor = 2.0f;

    // Platform overrides.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return 30; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    // Player view reports.
    void onDidPlayToEndTime() override;
    void onTimeJumped() override;
    void onFailedToPlayToEndTime() override;
    void onPlaybackStalled() override;
    void onMisingItemURI() override;
    void onVideoErrorErrorStr(bool timeout, const std::string& errorStr) override;
    void onAudioDeviceChange() override;
    void onProgressUpdated() override;
    void onStatusReadyToPlay() override;
    void onStatusError() override;
    void onPlaybackLikelyToKeepUp(bool likely) override;
    void onPlaybackBufferEmpty(bool empty) override;
    void onItemStatusReadyToPlay() override;
    void onItemStatusError() override;

    // End screen reports.
    void wantsToDismissEndScreen() override;
    void wantsToReplayVideo() override;
    void wantsToDownloadAppClick(bool fromVideo, int click) override;

    // Controls.
    void didPressMute();
    void didPressCloseButton();
    void wantsToDownloadAppFromVideo() { wantsToDownloadAppClick(true, 1); }

    // State, for tests and the demo.
    bool muteState() const { return m_muteState; }
    bool endScreenShown() const { return m_endScreenShown; }
    bool clickOverlayShown() const { return m_clickOverlayShown; }
    bool isAppActive() const { return m_isAppActive; }
    float screenWidth() const { return m_screenWidth; }
    float screenHeight() const { return m_screenHeight; }
    const std::vector<std::string>& supportedOrientations() const { return m_supportedOrientations; }
    const std::shared_ptr<PlumoGameWallAVPlayerView>& streamPlayerView() const { return m_streamPlayerView; }
    const std::shared_ptr<PlumoRewardedVideoProgress>& progressBar() const { return m_progressBar; }
    const std::shared_ptr<pf::Button>& muteButton() const { return m_muteButton; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<PlumoRewardedVideoDownloadButton>& downloadButton() const { return m_downloadButton; }
    const std::shared_ptr<pf::ActivityIndicatorView>& spinner() const { return m_spinner; }
    const std::shared_ptr<PlumoRewardedVideoEndScreen>& endScreen() const { return m_endScreen; }
    const std::shared_ptr<pf::View>& clickOverlay() const { return m_clickOverlay; }
    bool shouldRotate() const;

private:
    void addInterface();
    void prepareEndScreen();
    void transformView2Landscape();
    bool isSupported(const std::string& orientation) const;
    void prepareMovieAndPlay();
    void recreateStreamPlayer(bool active);
    void cancelAllPerformSelectorAfterDelay();
    void pauseVideo(bool pause);
    void startCloseButtonTimeout();
    void stopCloseButtonTimeout();
    void restartCloseButtonTimeout();
    void presentCloseButton();
    void issueRewardOnce();
    void presentDownloadButton();
    void timeoutToEndScreen();
    void createAndShowSpinner();
    void hideSpinner();
    void handleStartEvent();
    void handleEndEvent(int percent);
    void handlePauseEvent(int percent);
    int watchedPercent() const;
    void errorPlayingVideo();
    void retryPlayingAfterDelay();
    void presentEndScreen();
    void dismissEndScreen();
    void presentClickOverlay();
    void hideClickOverlay();
    void interruption(const pf::Notification& n);
    void appBecameActive();
    void observeNotifications();
    void stopObservingNotifications();
    void dismiss();
    bool busy() const { return m_endScreenShown || m_clickOverlayShown; }

    std::shared_ptr<PlumoGameWallAVPlayerView> m_streamPlayerView;
    std::shared_ptr<PlumoRewardedVideoProgress> m_progressBar;
    std::shared_ptr<pf::Button> m_muteButton;
    std::shared_ptr<pf::Button> m_closeButton;
    std::shared_ptr<PlumoRewardedVideoDownloadButton> m_downloadButton;
    std::shared_ptr<pf::ActivityIndicatorView> m_spinner;
    std::shared_ptr<PlumoRewardedVideoEndScreen> m_endScreen;
    std::shared_ptr<pf::View> m_clickOverlay;
    std::vector<std::string> m_supportedOrientations;

    bool m_muteState = false;
    float m_screenWidth = 0;
    float m_screenHeight = 0;
    bool m_endScreenShown = false;
    bool m_clickOverlayShown = false;
    bool m_startEventEnabled = false;
    bool m_endEventEnabled = false;
    bool m_issueRewardEnabled = false;
    bool m_pauseEventEnabled = false;
    bool m_isAppActive = true;
    bool m_observing = false;
    int m_progressPercent = 0;
    std::int64_t m_progressUpdateCnt = 0;
    int m_retries = 0;
    // The controls' actions, the notification observers and the timers end with the screen.
    pf::Subscriptions m_controlActions;
    pf::Subscriptions m_observers;
    pf::Subscriptions m_interfaceTimers;
    pf::Subscriptions m_retryTimers;
    pf::Subscription m_presentCloseTimer;
    pf::Subscription m_timeoutToEndTimer;
    pf::Lifetime m_lifetime;
};
