#pragma once
// The kit's own full-screen player for one VAST video ad, which the app builds but never starts:
// it loads and parses the ad, picks a media file for the screen, and when told to play presents
// itself over its presenting screen, plays the file under a small control bar and sends the ad's
// impression, tracking, click-tracking and error requests, reporting to its delegate. One load per
// screen. Main thread; play, close and the pause and resume steps hold the screen's recursive lock.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"

namespace pf {
class ActivityIndicatorView;
class Button;
} // namespace pf
class Y4QXVASTControls;
class Y4QXVASTEventProcessor;
class Y4QXVASTViewControllerDelegate;

class Y4QXVASTViewController : public pf::ViewController {
public:
    static constexpr double kPlaybackTick = 0.25;
    static constexpr double kControlsDelay = 4.0;
    static constexpr std::size_t kHangTestCapacity = 20;
    static constexpr double kMinimumDuration = 0.5;
    // The movie player's playback states as the screen numbers them in its log. Nothing here
    // interrupts a player, so kPlaybackStateInterrupted only comes from a caller.
    static constexpr long kPlaybackStateStopped = 0;
    static constexpr long kPlaybackStatePlaying = 1;
    static constexpr long kPlaybackStatePaused = 2;
    static constexpr long kPlaybackStateInterrupted = 3;
    static constexpr long kPlaybackStateSeekingForward = 4;
    static constexpr long kPlaybackStateSeekingBackward = 5;
    // The movie's source as the log numbers it: unknown, a file, a stream.
    static constexpr long kSourceTypeUnknown = 0;
    static constexpr long kSourceTypeFile = 1;
    static constexpr long kSourceTypeStreaming = 2;

    // No delegate and no presenting screen: it then shows itself without being presented, and hears
    // nothing back until setDelegate.
    static std::shared_ptr<Y4QXVASTViewController> init();
    static std::shared_ptr<Y4QXVASTViewController>
    initWithDelegateWithViewController(std::weak_ptr<Y4QXVASTViewControllerDelegate> delegate,
                                       std::shared_ptr<pf::ViewController> presentingViewController);
    ~Y4QXVASTViewController() override;

    void loadVideoWithURL(const std::string& url);
    void loadVideoWithData(const std::vector<std::uint8_t>& data);
    void play();
    void pause();
    void resume();
    void info();
    void close();
    bool isPlaying() const { return m_isPlaying; }

    void viewDidAppear(bool animated) override;
    // Before iOS 7 the screen hides the status bar while it shows and puts it back as it was; later
    // systems ask prefersStatusBarHidden.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void applicationDidBecomeActive();
    // The movie player's playback state changed (numbered as above).
    void playbackStateChangeNotification(long state);

    // Orientation answers: landscape only; it turns only when the app declares both landscapes; it
    // prefers the status bar's landscape, else landscape right; no status bar.
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override;
    int preferredInterfaceOrientationForPresentation() const override;
    bool prefersStatusBarHidden() const { return true; }
    // A tap anywhere on the playing video: shows the control bar once its first delay has passed.
    void handleTouches();

    bool vastReady() const { return m_vastReady; }
    bool isViewOnScreen() const { return m_isViewOnScreen; }
    const std::optional<std::string>& mediaFileURL() const { return m_mediaFileURL; }
    const std::shared_ptr<Y4QXVASTControls>& controls() const { return m_controls; }
    const std::shared_ptr<Y4VastPlatformPlayer>& moviePlayer() const { return m_moviePlayer; }
    // The screen listens to the player given and no longer to the one it had.
    void setMoviePlayer(std::shared_ptr<Y4VastPlatformPlayer> player);
    int currentQuartile() const { return m_currentQuartile; }
    const std::shared_ptr<pf::ActivityIndicatorView>& loadingIndicator() const { return m_loadingIndicator; }
    bool isVideoLoadTimeoutRunning() const { return m_videoLoadTimeoutTimer.isActive(); }
    // The full-screen tap catcher under the control bar; none before playback starts.
    const std::shared_ptr<pf::Button>& touchGestureRecognizer() const { return m_touchGestureRecognizer; }
    // The catcher given takes the place of the one the screen had (under the control bar); its touch
    // shows the controls.
    void setTouchGestureRecognizer(std::shared_ptr<pf::Button> catcher);
    std::shared_ptr<Y4QXVASTViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4QXVASTViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<std::string>& clickThrough() const { return m_clickThrough; }
    void setClickThrough(const std::optional<std::string>& url) { m_clickThrough = url; }
    const std::shared_ptr<Y4QXVASTEventProcessor>& eventProcessor() const { return m_eventProcessor; }
    void setEventProcessor(std::shared_ptr<Y4QXVASTEventProcessor> processor) {
        m_eventProcessor = std::move(processor);
    }
    // Recent positions in tenths of a second, oldest first.
    const std::vector<int>& videoHangTest() const { return m_videoHangTest; }
    void setVideoHangTest(std::vector<int> positions) { m_videoHangTest = std::move(positions); }
    // Also changed by the reachability monitor as the connection comes and goes.
    bool networkCurrentlyReachable() const { return m_networkCurrentlyReachable; }
    void setNetworkCurrentlyReachable(bool v) { m_networkCurrentlyReachable = v; }

private:
    Y4QXVASTViewController() = default;
    friend class pf::ViewController;
    void loadVideoUsingSource(const Y4VastSource& source);
    void reportError(int code);
    bool delegateTakesErrors() const;
    void sendErrors();
    void showAndPlayVideo();
    void presentPlayer();
    void setupReachability();
    void observeStatus(Y4VastPlatformPlayer::Status status);
    void moviePlayerLoadStateChanged(bool playThroughOK);
    void setUpTapGestureRecognizer();
    void removeObservers();
    void movieDuration();
    void movieSourceType();
    void moviePlayBackDidFinish(const std::optional<pf::Error>& error);
    void updatePlayedSeconds();
    void startPlaybackTimer();
    void stopPlaybackTimer();
    void startVideoLoadTimeoutTimer();
    void stopVideoLoadTimeoutTimer();
    void videoLoadTimerFired();
    void killTimers();
    void showControls();
    void controlsDelayPassed();
    std::shared_ptr<Y4QXVASTViewController> self();
    void handlePauseState();
    void handleResumeState();

    std::optional<std::string> m_mediaFileURL;
    std::vector<Y4QXVASTUrlWithId> m_clickTracking;
    std::vector<Y4QXVASTUrlWithId> m_vastErrors;
    std::vector<Y4QXVASTUrlWithId> m_impressions;
    pf::Subscription m_playbackTimer;
    pf::Subscription m_initialDelayTimer;
    pf::Subscription m_videoLoadTimeoutTimer;
    double m_movieDuration = 0;
    double m_playedSeconds = 0;
    std::shared_ptr<Y4QXVASTControls> m_controls;
    float m_currentPlayedPercentage = 0;
    bool m_isPlaying = false;
    bool m_isViewOnScreen = false;
    bool m_hasPlayerStarted = false;
    bool m_isLoadCalled = false;
    bool m_vastReady = false;
    bool m_controlsDelayPassed = false;
    bool m_statusBarHidden = false; // the status bar's state before the screen
    int m_currentQuartile = 0;
    std::shared_ptr<pf::ActivityIndicatorView> m_loadingIndicator;
    // Owned until close(), so a screen its caller let go of is still there to present over. While
    // this screen is presented, or when the presenting screen keeps this one, the two hold each
    // other: close() ends that and keeps only a weak link for a later play().
    std::shared_ptr<pf::ViewController> m_presentingViewController;
    std::weak_ptr<pf::ViewController> m_closedPresentingViewController;
    std::atomic<bool> m_networkCurrentlyReachable{false};
    std::weak_ptr<Y4QXVASTViewControllerDelegate> m_delegate;
    std::optional<std::string> m_clickThrough;
    std::shared_ptr<Y4VastPlatformPlayer> m_moviePlayer;
    std::shared_ptr<Y4QXVASTEventProcessor> m_eventProcessor;
    std::vector<int> m_videoHangTest;
    pf::Subscription m_reachabilityForVAST;
    std::shared_ptr<pf::Button> m_touchGestureRecognizer;
    pf::Subscription m_touchAction;
    pf::Subscription m_becameActiveObserver;
    std::recursive_mutex m_lock;
};
