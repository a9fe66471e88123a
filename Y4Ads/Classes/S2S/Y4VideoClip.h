#pragma once
// One full-screen server-to-server ad of the type "clip": fetches the clip template, runs it behind a
// script bridge and plays what it hands back: a VAST document in the VAST movie player inside a
// full-screen container with close, replay and mute buttons and a countdown, or, when the template
// marked the ad as non-video, a playable page through the engine interstitial. The template drives
// the buttons, the reward, the end card and the trackers. Reports to one owner (not owned, kept alive
// while told), which makes a new clip per ad request. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/S2S/Y4MRAIDInterstitialViewController.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"

namespace pf {
class Button;
class ImageView;
class Label;
struct Notification;
class View;
} // namespace pf
class Y4VastMoviePlayer;
class Y4InterstitialAdsS2SMP;

class Y4VideClipDelegate {
public:
    virtual ~Y4VideClipDelegate() = default;
    virtual void videoClipFailedWithError(int code) = 0;
    virtual void videoClipReady() = 0;
    virtual void videoClipClosed() = 0;
    virtual void videoClipWillBeShown() = 0;
    virtual std::shared_ptr<pf::ViewController> applicationViewController() = 0;
    // Optional: only an owner that answers it hears of rewards.
    virtual bool respondsToVideoClipRewardedComplete() const { return false; }
    virtual void videoClipRewardedComplete() {}
};

// The clip's full-screen screen: locked to landscape right or portrait by the picked media file.
class Y4PlayerContainerView : public pf::ViewController {
protected:
    friend class pf::ViewController;
    Y4PlayerContainerView() = default;

public:
    bool isLandscapeMode() const { return m_isLandscapeMode; }
    void setIsLandscapeMode(bool v) { m_isLandscapeMode = v; }
    // The interface catches up with the device before the clip shows.
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return m_isLandscapeMode ? 8u : 2u; }
    unsigned canBeRotatedToAllOrientations() const { return 30u; }

private:
    bool m_isLandscapeMode = false;
};

class Y4VideoClip : public std::enable_shared_from_this<Y4VideoClip>,
                    public Y4S2SInterfaceDelegate,
                    public Y4S2STemplateDelegate,
                    public Y4VastMoviePlayerDelegate,
                    public Y4MRAIDInterstitialViewControllerDelegate,
                    public Y4QXBrowserDelegate,
                    public Y4InterstitialAdsDelegate {
public:
    // Clip error codes.
    static constexpr int kErrorNoTemplate = 1;
    static constexpr int kErrorNetwork = 2;
    static constexpr int kErrorHang = 3;
    static constexpr int kErrorOther = 4;
    // After a link has left the app: how long (app time) the clip waits for the user's return while the
    // app keeps the focus.
    static constexpr double kReturnWaitSeconds = 2.0;

    static std::shared_ptr<Y4VideoClip> initVideoClipForTypeParams(const std::string& type,
                                                                   const std::optional<std::string>& params);
    Y4VideoClip() = default; // for std::make_shared
    ~Y4VideoClip() override;
    Y4VideoClip(const Y4VideoClip&) = delete;
    Y4VideoClip& operator=(const Y4VideoClip&) = delete;

    std::shared_ptr<Y4VideClipDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4VideClipDelegate> d) { m_delegate = std::move(d); }
    void setIsRewardedClip(bool rewarded);

    // False while the clip is on screen.
    bool requestAd();
    bool displayAd();
    void closeVideoClipAnimated(bool animated);
    void cancelLoading();
    void cleanUp();
    void setupS2STemplate(const std::optional<std::string>& params);

    // The side of each button for a view size (whole points).
    static int buttonSide(pf::Size viewSize);
    // The countdown's text and font size for the seconds left.
    struct Countdown {
        std::string text;
        double fontSize;
    };
    static Countdown countdownFor(int seconds, bool tablet);
    // The clip error code of a movie player error code.
    static int clipErrorForPlayerError(int code);

    // Buttons (the user's taps).
    void closeButtonPressed();
    void replayButtonPressed();
    void muteButtonPressed();

    // State, for the owner and tests.
    bool hasFinished() const { return m_hasFinished; }
    bool closeUponCompletion() const { return m_closeUponCompletion; }
    bool isPlaying() const { return m_isPlaying; }
    bool closeVideoAfterResume() const { return m_closeVideoAfterResume; }
    bool isRewardedType() const { return m_isRewardedType; }
    bool isMuted() const { return m_muted; }
    const std::string& clipType() const { return m_clipType; }
    const std::optional<std::string>& clipData() const { return m_clipData; }
    const std::optional<std::string>& appstoreClickUrl() const { return m_appstoreClickUrl; }
    const std::shared_ptr<Y4S2SInterface>& s2sInterface() const { return m_s2sInterface; }
    const std::shared_ptr<Y4S2STemplate>& s2sTemplate() const { return m_s2sTemplate; }
    const std::shared_ptr<Y4VastMoviePlayer>& player() const { return m_player; }
    const std::shared_ptr<Y4PlayerContainerView>& playerContainer() const { return m_playerContainer; }
    const std::shared_ptr<pf::Label>& adCountdownLabel() const { return m_adCountdownLabel; }
    const std::shared_ptr<pf::Button>& closeBtn() const { return m_closeBtn; }
    const std::shared_ptr<pf::Button>& replayBtn() const { return m_replayBtn; }
    const std::shared_ptr<pf::Button>& muteBtn() const { return m_muteBtn; }
    const std::shared_ptr<pf::ImageView>& counterCircleImageView() const { return m_counterCircleImageView; }
    const std::shared_ptr<pf::View>& playerView() const { return m_playerView; }
    const std::shared_ptr<Y4MRAIDInterstitialViewController>& endCard() const { return m_mraidController; }
    const std::shared_ptr<Y4InterstitialAdsS2SMP>& playableInterstitial() const { return m_playableInterstitial; }
    const std::shared_ptr<Y4QXBrowser>& browser() const { return m_browser; }

    // Y4S2STemplateDelegate
    void templateRetrieved(const std::optional<std::string>& page) override;
    void noTemplatesFound() override;
    // Y4S2SInterfaceDelegate
    void adDataReceived(const std::optional<std::string>& data) override;
    void adFailed() override;
    void finished() override;
    void displayEndCardWidthHeight(const std::string& html, int width, int height) override;
    void setClickUrl(const std::string& url) override;
    void close() override;
    void setCloseUponCompletion() override;
    void issueReward() override;
    void enableCloseButton() override;
    void enableClick() override;
    void enableReplayButton() override;
    void disableReplayButton() override;
    void enableMuteButton() override;
    void disableMuteButton() override;
    // Y4VastMoviePlayerDelegate
    void vastParsed() override;
    void vastReady(Y4VastMoviePlayer& player) override;
    bool respondsToVastError() const override { return true; }
    void vastErrorError(Y4VastMoviePlayer& player, int code) override;
    void vastTrackTimeToFinish(int seconds) override;
    void vastTrackingEvent(const std::string& name) override;
    void vastVideoStartedPlaying() override;
    void vastVideoDidFinish() override;
    void vastOpenBrowseWithUrl(const std::optional<std::string>& url) override;
    void appDidBecomeActive() override;
    // Y4QXBrowserDelegate
    void vandrelBrowserClosed(Y4QXBrowser&) override;
    void vandrelBrowserWillExitApp(Y4QXBrowser&) override;
    // The end card (Y4MRAIDInterstitialViewControllerDelegate)
    void interstitialDidLoadAd(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidFailToLoadAd(Y4MRAIDInterstitialViewController&) override;
    void interstitialWillAppear(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidAppear(Y4MRAIDInterstitialViewController&) override;
    void interstitialWillDisappear(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidDisappear(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidReceiveTapEvent(Y4MRAIDInterstitialViewController&) override;
    void interstitialWillLeaveApplication(Y4MRAIDInterstitialViewController&) override;
    std::string adUnitId() override { return ""; }
    // The playable (Y4InterstitialAdsDelegate)
    void interstitalAdReady(Y4InterstitialAdsProviderBase&) override;
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override;
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override;
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override;
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override;
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override;
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override;

private:
    void initPlayer();
    void processPlayableInterstitial(const std::string& html);
    void processClip(const std::string& vast);
    void setConstraints();
    void updateLayouts();
    void deviceOrientationDidChangeNotification(const pf::Notification& notification);
    void addFingerprint(int index);
    void reportFailure(int code);
    void releaseBrowserLater();
    static std::shared_ptr<class pf::Image> image(const std::string& name);
    static void log(const std::string& line);

    bool m_hasFinished = false;
    bool m_closeUponCompletion = false;
    bool m_isPlaying = false;
    bool m_closeVideoAfterResume = false;
    bool m_isRewardedType = false;
    bool m_muted = false;
    bool m_observingOrientation = false;
    std::weak_ptr<Y4VideClipDelegate> m_delegate;
    std::string m_clipType;
    std::shared_ptr<Y4S2SInterface> m_s2sInterface;
    std::shared_ptr<Y4S2STemplate> m_s2sTemplate;
    std::optional<std::string> m_clipData;
    std::optional<std::string> m_appstoreClickUrl;
    std::shared_ptr<Y4PlayerContainerView> m_playerContainer;
    std::shared_ptr<pf::Label> m_adCountdownLabel;
    std::shared_ptr<pf::Button> m_closeBtn, m_replayBtn, m_muteBtn;
    std::shared_ptr<pf::ImageView> m_counterCircleImageView;
    std::shared_ptr<pf::View> m_playerView;
    std::shared_ptr<pf::View> m_fingerprintView;
    std::shared_ptr<Y4VastMoviePlayer> m_player;
    std::shared_ptr<Y4MRAIDInterstitialViewController> m_mraidController;
    std::shared_ptr<Y4InterstitialAdsS2SMP> m_playableInterstitial;
    std::shared_ptr<Y4QXBrowser> m_browser;
    pf::Subscription m_orientationObserver;
    pf::Subscriptions m_buttonActions;
    pf::Subscriptions m_delayedCalls; // the browser's release, the close after it
};
