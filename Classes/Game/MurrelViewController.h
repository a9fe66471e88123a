#pragma once
// The base game screen: it owns the voice controller, the full-screen animated view and the
// character's animations, runs the listen-and-repeat loop (two 0.1 s polls), the idle loop, touch
// tracking with the 0.2 s tap, the record button with its 0.5 s timer, and the screen's buttons.
// The character scene derives from it and overrides the hook operations (marked "hook").
//
// Ownership: held by std::shared_ptr (build it with pf::ViewController::make<T>(), whose
// didConstruct() runs the construction step); the navigation controller owns it. It owns the voice controller, the
// animations, the views and the touch records. Threads: main thread only; the player's
// "playbackQueueStarted" notice arrives on the audio thread and is moved to the main loop.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/SpeakHereController.h"
#include "Classes/Game/NewsletterController.h"
#include "Classes/Game/Secondary/AboutViewControllerIpad.h"
#include "Classes/Game/TouchS.h"
#include "Classes/Sharing/Media/MediaPreviewViewController.h"
#include "Classes/Shell/Y4AboutViewController.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PendingCalls.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/ImageView.h"
#include "Y4Ads/BannerAds/Y4AdView.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdHost.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryPicker.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

namespace pf {
class Button;
class Label;
class Touch;
class Event;
class View;
struct Notification;
} // namespace pf

class TalkAnimation;
class RecordingAnimation;
class AQPlayerFile;
class Y4PromoGridButtonController;
class Y4ChildModeBubbleDelegate;
class Y4AgeScreeningView;
class Y4AlertPopupDialog;
class Y4KeyOverlayView;
class Y4PopupDialog;
class MurrelDialogOwner;

class MurrelViewController : public Y4ViewController,
                             public Y4AppsGridDelegate,
                             public Y4AboutViewControllerDelegate,
                             public SoundAnimationDelegate,
                             public SpeakHereControllerDelegate,
                             public Y4InterstitialAdsControllerDelegate,
                             public Y4AdViewDelegate,
                             public Y4NewsDelegate,
                             public Y4MediaGalleryPickerDelegate,
                             public Y4MediaGalleryViewControllerDelegate,
                             public Y4RateAppDelegate,
                             public NewsletterPresenter,
                             public Y4PremiumAdManagerObserver,
                             public Y4ParentalGateViewDelegate,
                             public Y4HTMLAppsGridViewControllerDelegate,
                             public AboutViewControllerIpadDelegate,
                             public MediaPreviewViewControllerDelegate {
public:
    ~MurrelViewController() override;

    // ---- Constants ------------------------------------------------------------------------------
    static int getRecordSampleRate() { return 22050; }
    static int getAppAudioUpSampleFactor() { return 1; }
    // Hands both to the voice pipeline; the application delegate calls it before building the screen.
    static void setAppRecordSampleRate();

    // ---- Construction and view life cycle (MurrelViewController.cpp) ----------------------------
    virtual void initWithNibNameBundle(const std::string& nibName, const std::string& bundle);
    void viewDidLoad() override;
    virtual void initViews();
    virtual void initViewsAfterMic();
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool canMakeAction() const { return !m_isDisappearing; }
    virtual void navigationControllerDidShowMe();
    virtual void didReceiveMemoryWarning() {}
    virtual void unloadView();

    // ---- Listening -------------------------------------------------------------------------------
    virtual void startAudioRecordingSession();
    virtual void startAudioRecording();
    virtual void startRecordingLoop();
    virtual void cancelRecordingLoop();
    virtual void stopAudioRecording();
    void record() { recordAudio(true); }
    virtual void recordAudio(bool runIdleCheck);
    virtual void checkIfDoneRecording();
    virtual void checkIfDonePlaying();
    virtual bool playListenAnimation();
    virtual bool playTalkAnimation();
    virtual void setShouldListenFlag(bool listen);
    bool shouldListenFlag() const { return m_shouldListenFlag; }
    void stopListening(bool stop) { setShouldListenFlag(!stop); }
    virtual void resumeListeningFlag();
    virtual void checkForListeningAnimationInteruption(const std::shared_ptr<SoundAnimation>& next);
    virtual void startRecordingAfterInt();
    void audioInputChanged(SpeakHereController& controller) override;
    bool didDetectTalk() const;
    virtual void stopListeningUntilNextSoundStops();
    virtual void resumeListeningAfterDelay();
    virtual void audioControllerShouldStopRecording(SpeakHereController* controller);
    virtual void setSoundMode(int mode);
    // The clear signal shared with the input thread.
    void signalClearSoundProcessingBuffer();
    bool isPendinglClearSoundProcessingBuffer() const;
    void clearSoundProcesingBuffer() { signalClearSoundProcessingBuffer(); }
    void stopPlayingListeningAnimation() { signalClearSoundProcessingBuffer(); }

    // ---- Animation dispatch ----------------------------------------------------------------------
    virtual bool canPlayAnimation(const std::shared_ptr<SoundAnimation>& animation);
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) { playAnimationAndForce(animation, false); }
    virtual void playAnimationAndForce(const std::shared_ptr<SoundAnimation>& animation, bool force);
    // SoundAnimationDelegate (main thread).
    bool answersAnimationPlaySound() const override { return true; }
    void animationPlaySound(const std::string& soundPath) override;
    void animationDidFinish(SoundAnimation& animation) override;
    void animationWillPlayFrame(SoundAnimation& /*animation*/) override {} // hook
    bool animationIsAudioPlaying() override;
    bool animationIsAudioFinishingStage() override;
    // The player's start notice; `startTime` is the instant the queue started (any thread).
    virtual void playbackQueueStarted(double startTime);
    virtual void doAnimationSoundSyncIfAudioPlayerRunning();
    virtual void stopPlayingAudio();
    virtual void stopPlayingAllAudioTracks();
    virtual void play();
    virtual void playAdditionalSound(const std::shared_ptr<AQPlayerFile>& source);
    virtual void stopPlayingAdditionalSound(const std::shared_ptr<AQPlayerFile>& source);
    virtual void setLoopingStartEndEnabled(bool enabled);
    virtual void loadAnimations();
    virtual std::string getAnimationStartImagePath();
    virtual void resetAnimationStartImage();
    virtual void resetAnimatedViewWithAnimationStartImage();
    virtual std::shared_ptr<pf::Image> getBackgroundImage();
    virtual std::shared_ptr<pf::Image> createImageFromCurrentAnimatedView();
    const std::shared_ptr<pf::ImageView>& myAnimatedView() const { return m_myAnimatedView; }

    // Setters for the subclass: replacing the current animation pauses it and makes the new one
    // current without playing it.
    const std::shared_ptr<TalkAnimation>& talkAnimation() const { return m_talkAnimation; }
    void setTalkAnimation(const std::shared_ptr<TalkAnimation>& animation);
    const std::shared_ptr<SoundAnimation>& listeningAnim() const { return m_listeningAnim; }
    void setListeningAnim(const std::shared_ptr<SoundAnimation>& animation);
    const std::shared_ptr<RecordingAnimation>& recAnimation() const { return m_recAnimation; }
    void setRecAnimation(const std::shared_ptr<RecordingAnimation>& animation) { m_recAnimation = animation; }
    // The animation on screen now (not owned), or null.
    std::shared_ptr<SoundAnimation> currAnimation() const { return m_currAnimation.lock(); }
    void setCurrAnimation(const std::shared_ptr<SoundAnimation>& animation) { m_currAnimation = animation; }
    std::vector<std::shared_ptr<SoundAnimation>>& animations() { return m_animations; }
    bool animationsCreated() const { return m_animationsCreated; }

    // ---- Idle loop -------------------------------------------------------------------------------
    virtual bool resetIdleAnimationTimer(bool checkOnly);
    virtual void scheduleAppLoop();
    virtual void appLoop();
    virtual bool appLoopIsRootAudioFileRunning();
    virtual double getIdleAnimationDelay() { return m_randomAnimationDelay; }
    virtual void playRandomAnimation();
    virtual void resetIdleTimer();

    // ---- Pause and resume ------------------------------------------------------------------------
    virtual void pauseAnimations(bool deactivateAudioSession);
    void pauseAnimations() { pauseAnimations(true); }
    virtual void resumeAnimations();
    virtual void pauseForFullScreenAdDisplay();
    virtual void processNotificationBecameActive(const pf::Notification& notification);
    virtual void processNotificationResignActive(const pf::Notification& notification);
    virtual void processNotificationWillTerminate(const pf::Notification& notification);

    // ---- Hooks (defaults of the base screen) ----------------------------------------------------
    virtual void initCharacterController() {}
    virtual void loadCharacterAnimations() {}
    virtual void loadCharacterAnimationsEnd() {}
    virtual bool willInitViewsAndStartAnimations() { return true; }
    virtual void initCharacterViews() {}
    virtual void initCharacterViewsFinished() {}
    virtual bool characterWillStartListening() { return true; }
    virtual void characterCheckIfDoneRecording() {}
    virtual bool characterTalkDidFinish() { return true; }
    virtual bool canPlayCharacterAnimation(const std::shared_ptr<SoundAnimation>& /*animation*/) { return true; }
    virtual std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) {
        return animation;
    }
    virtual bool stopCharacterAnimation(const std::shared_ptr<SoundAnimation>& /*animation*/) { return true; }
    virtual bool shouldListenDuringAnimation(const std::shared_ptr<SoundAnimation>& /*animation*/) { return true; }
    virtual bool shouldResetIdleAnimationTimer(const std::shared_ptr<SoundAnimation>& /*animation*/) { return false; }
    // false keeps the last frame; true shows the start image.
    virtual bool characterAnimationDidFinish(SoundAnimation& /*animation*/) { return false; }
    virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation& /*animation*/) { return true; }
    virtual bool shouldSetListeningFlag() { return true; }
    virtual void playCharacterRandomAnimation(bool /*idleIntervalExpired*/) {}
    virtual void pauseCharacterAnimations() {}
    virtual void resumeCharacterAnimations() {}
    virtual void toggleCharacterControls(bool /*show*/) {}
    virtual void processCharacterTouchWithPoint(pf::Point /*point*/) {}
    // Hooks a scene may give the touch tracking: whether a point lies in an active region, and
    // whether a move is a fast swipe or a tickle it handles. Nothing in this app asks them.
    virtual bool isRegionActiveOnLoc(pf::Point /*point*/) { return false; }
    virtual bool handleFastSwipeMoveTouchTsPoint(pf::Touch& /*touch*/, const std::shared_ptr<TouchS>& /*touchS*/,
                                                 pf::Point /*point*/) {
        return false;
    }
    virtual bool isTouchTickleMoveTouchTsPoint(pf::Touch& /*touch*/, const std::shared_ptr<TouchS>& /*touchS*/,
                                               pf::Point /*point*/) {
        return false;
    }
    virtual void processCharacterTouchWithPointForTouch(pf::Point /*point*/, const std::shared_ptr<TouchS>& /*touch*/) {
    }
    virtual void touchesInCharacterMovedTouchTsPoint(pf::Touch& /*touch*/, const std::shared_ptr<TouchS>& /*touchS*/,
                                                     pf::Point /*point*/) {}
    virtual void touchesInCharacterEndedAfterMovedTouchTsPoint(pf::Touch& /*touch*/,
                                                               const std::shared_ptr<TouchS>& /*touchS*/,
                                                               pf::Point /*point*/) {}
    virtual void startCharacterAnimationRecording() {}
    virtual void stopCharacterAnimationRecording() {}
    virtual void showCountDown() {}
    virtual void resetCountDown() {}
    virtual bool isCountDownPlateVisible() { return false; }
    virtual void updateStatus() {}
    virtual void updateGlassVisible() {}
    virtual void applicationWillTerminate(const pf::Notification& /*notification*/) {}
    virtual bool introAnimationInProgress() { return false; }
    virtual void handleRichMediaAdOnResumeAnimations() {}
    virtual void handleInterstitialAdOnResumeAnimations() {}
    virtual pf::ContentMode getBackgroundViewContentMode();
    virtual pf::Rect getBackgroundImageFrame();
    virtual pf::Rect getMyAnimatedViewFrame();

    // ---- Touches (MurrelViewControllerTouches.cpp) ----------------------------------------------
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesMoved(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesCancelled(const pf::TouchSet& touches, const pf::Event* event) override;
    virtual void checkIfHitTouch();
    std::shared_ptr<TouchS> getTouchByUITouch(const pf::Touch* touch) const;
    void doTouchesCleanup();
    void processTouchForTouchS(const pf::Touch& touch, const std::shared_ptr<TouchS>& touchS);
    void processTouchWithPointForTouch(pf::Point point, const std::shared_ptr<TouchS>& touchS);
    void processTouchWithPoint(pf::Point point);
    static float pointDistanceSquaredToTouch(pf::Point a, pf::Point b);
    float touchDistanceSquaredToTouch(const pf::Touch& a, const pf::Touch& b);
    bool isTouchInViewTouch(const pf::View& view, const pf::Touch& touch);
    void playAnimtionWithTouchSWithTouchCurrentPos(const std::shared_ptr<SoundAnimation>& animation,
                                                   const std::shared_ptr<TouchS>& touchS, pf::Point point);
    const std::vector<std::shared_ptr<TouchS>>& touchesArray() const { return m_touchesArray; }
    bool checkIfHitTouchDoesNotRemovesTouches() const { return m_checkIfHitTouchDoesNotRemovesTouches; }
    void setCheckIfHitTouchDoesNotRemovesTouches(bool v) { m_checkIfHitTouchDoesNotRemovesTouches = v; }

    // ---- Record button and scene recording (MurrelViewControllerRecording.cpp) ------------------
    virtual void toggleRecording();
    void recordAndConvertAnimationToVideo() { toggleRecording(); }
    virtual void startAnimationRecording();
    virtual void animationRecordingLoop();
    void stopAnimationRecording() { stopAnimationRecording(true); }
    virtual void stopAnimationRecording(bool openSharing);
    virtual void stopAnimationRecordingStopAudio(bool openSharing, bool stopAudio);
    virtual void stopRecording();
    virtual void stopRecAndPauseAnimations();
    virtual void processBufferedAnimationRecording(const std::shared_ptr<SoundAnimation>& animation);
    virtual int handleAnimationRecordingExtraImages();
    virtual void addRecordingEndingFrame();
    virtual void updateRecButtonAnimImages();
    virtual void setRecButtonDefaultImage();
    virtual void setRecButtonImageAnimated(const std::string& imageName, bool animated);
    virtual void animateRecButtonImage();
    virtual void stopRecButtonAnimation();
    virtual void startRecButtonAnimation();
    virtual void animatedButtonFlipFromFileForViewAnimID(const std::string& imageName,
                                                         const std::shared_ptr<pf::Button>& button,
                                                         const std::string& animationId);
    const std::shared_ptr<pf::Button>& recordVideoButton() const { return m_recordVideoButton; }
    const std::shared_ptr<pf::Label>& countDownLabel() const { return m_countDownLabel; }
    const std::vector<std::string>& recButtonAnimImages() const { return m_recButtonAnimImages; }
    int recButtonAnimImageIndex() const { return m_recButtonAnimImageIndex; }
    bool isRecTimerRunning() const { return m_recTimer.isActive(); }

    // ---- Screen controls and layout (MurrelViewControllerControls.cpp) --------------------------
    virtual void createMediaView();
    virtual void positionRecordAndAboutButton();
    virtual void mirrorButtonsPosIfNeeded();
    void mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(const std::shared_ptr<pf::View>& view, bool defaultLeft,
                                                            bool mirror);
    virtual bool canPlaceInfoButtonOnGridButtonsPlaceIfGridButtonHidden() { return true; }
    virtual bool areMediaAndInfoButtonBelowRecAndGridButton() { return false; }
    virtual void setGridButton();
    void showGridButton() { showGridButton(true); }
    virtual void showGridButton(bool mayShow);
    virtual bool isGridButtonHidden(bool childMode);
    bool isGridButtonHidden();
    virtual void gridIconChanged();
    virtual void gridHasBeenLoaded();
    virtual void toggleControls(bool show);
    virtual void toggleAllControls(bool show);
    void updateControls() { toggleAllControls(!m_basicControlsHidden); }
    void hideControls() { toggleControls(false); }
    void showControls() { toggleControls(true); }
    virtual void showBtnMediaPreview(bool show);
    virtual bool canShowMediaPreview();
    virtual void mediaGalleryReady() { showBtnMediaPreview(true); }
    virtual void addVideoGalleryBadge();
    virtual void showUpdateBanner();
    virtual void closeUpdateBanner();
    virtual pf::ContentMode getAnimatedViewContentMode();
    int preferredInterfaceOrientationForPresentation() const override;
    virtual void scheduleAboutButtonImageRotation();
    virtual void scheduleAboutButtonSwitch();
    virtual void changeAboutButtonImage();
    const std::shared_ptr<pf::Button>& aboutButton() const { return m_aboutButton; }
    const std::shared_ptr<pf::Button>& btnGrid() const { return m_btnGrid; }
    void setBtnGrid(std::shared_ptr<pf::Button> button) { m_btnGrid = std::move(button); }
    const std::shared_ptr<pf::Button>& btnMedia() const { return m_btnMedia; }
    // The new button takes the old one's place in the view tree, its badge and the gallery action.
    void setBtnMedia(std::shared_ptr<pf::Button> button);
    const std::shared_ptr<pf::ImageView>& vgBadge() const { return m_vgBadge; }
    // The new badge takes the old one's place on the gallery button.
    void setVgBadge(std::shared_ptr<pf::ImageView> badge);
    const std::vector<std::string>& aboutImagesArray() const { return m_aboutImagesArray; }
    void setAboutImagesArray(std::vector<std::string> images) { m_aboutImagesArray = std::move(images); }
    int aboutImagesArrayIndex() const { return m_aboutImagesArrayIndex; }

    // ---- Settings ----------------------------------------------------------------------------------
    // Mirrors the settings the scene reads: violence on unless the registry says otherwise.
    virtual void appSettingsInit();
    // A changed setting (the item is the notice's payload) or a declined login reset: the screen's
    // flags, the ad tracking and the event reporting follow, each change reported.
    virtual void appSettingChange(const pf::Notification& notification);
    // ---- First-start questions and the screen's microphone popups (MurrelViewControllerDialogs.cpp)
    static constexpr const char* kDidAskForChildModeKey = "y4_did_ask_for_child_mode";
    static constexpr const char* kRecPermPromptKey = "recPermPrompt";
    static constexpr int kNewsAlertTag = 36;
    // With no age given yet, the age screen covers this screen and the set-up waits for its answer.
    virtual bool showAgeScreeningViewIfNeeded();
    void okButtonPressed(Y4AgeScreeningView& screen);
    void removeAgeScreenView(Y4AgeScreeningView& screen);
    const std::shared_ptr<Y4AgeScreeningView>& ageScreen() const { return m_ageScreen; }
    void setAgeScreen(std::shared_ptr<Y4AgeScreeningView> screen) { m_ageScreen = std::move(screen); }
    // The launch asks for the microphone itself; the screen's own popups are not part of the start.
    virtual bool showMicPopupDialogIfNeeded() { return false; }
    // Asked once per install, at the end of the first set-up (the key is set before the answer).
    virtual void showInitialChildModeAlert();
    const std::shared_ptr<Y4AlertPopupDialog>& childModeAlert() const { return m_childModeAlert; }
    void setChildModeAlert(std::shared_ptr<Y4AlertPopupDialog> alert) { m_childModeAlert = std::move(alert); }
    // The screen's popup dialogs answer here: tag 34 the child-mode question, 36 a news alert.
    virtual void dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index);
    virtual void childModeSelectedWithIndex(std::int32_t index);
    void showMicPopupDialogFirstStart() { showMicPopupDialog(true); }
    void showMicPopupDialogWarning() { showMicPopupDialog(false); }
    void showMicPopupDialog(bool firstStart);
    void micPopupButtonPressed();
    void requestRecordPermissionFirstStartDone(bool granted);
    void requestRecordPermissionNotFirstStartDone(bool granted);
    void closeMicPopup();
    void closeMicFixView();
    const std::shared_ptr<Y4KeyOverlayView>& micPopup() const { return m_micPopup; }
    void setMicPopup(std::shared_ptr<Y4KeyOverlayView> popup) { m_micPopup = std::move(popup); }
    std::int32_t micPopupState() const { return m_micPopupState; }
    // ---- Popup chooser and the rate dialog's look (MurrelViewControllerDialogs.cpp) --------------
    // Gives the shared rate dialog the screen's look (at construction, before anything shows it).
    static void styleRateThisApp();
    // After an animation: the newsletter question, the rate dialog or a news alert, at most one and
    // never in child mode, within the popup spacing or while recording; answers whether one shows.
    bool showNewsletterOrNewsAlertAndShowRateThisApp(bool newsletter, bool rate);
    bool showNewsletterOrNewsAlert(bool newsletter) {
        return showNewsletterOrNewsAlertAndShowRateThisApp(newsletter, false);
    }
    virtual bool showNewsletterOrNewsAlert() { return showNewsletterOrNewsAlert(true); }
    virtual bool shouldShowRateThisApp();
    virtual void showRateThisApp();
    void userFinishedRatingApp() override;
    void didCloseNewsletterSubscription() override { resumeAnimations(); }
    void didCloseNewsAlert() override { resumeAnimations(); }
    // The screen's own parental gate (nothing opens it in this app): passed, child mode is chosen;
    // failed or closed, it is not.
    void showParentalGate();
    void gateWaySuccess() override;
    void gateWayFailiure() override;
    const std::shared_ptr<Y4ParentalGateView>& gw() const { return m_gw; }
    void setGw(std::shared_ptr<Y4ParentalGateView> gate) { m_gw = std::move(gate); }
    // A news link held back in child mode: the parental gate over the news screen.
    void appNewsDidPreventLinkOpenWithUrlForNews(const std::string& url, Y4HTMLNewsViewController& news) override;
    void appGridDidPreventLinkOpenWithIndexForGrid(int newsIndex, Y4NativeNewsViewController& grid) override;
    // ---- Banner, interstitial and premium-ad hooks (MurrelViewControllerAds.cpp) ----------------
    virtual void initAds();
    virtual void initAdsWithProviders(const nlohmann::json& providers);
    // The grid's banner providers; "adam" stays out until the first-start child-mode question was asked.
    nlohmann::json getAdProvidersList();
    virtual void removeAds();
    virtual void showAds(bool show);
    void setAdParentViewVisible(bool visible);
    void updateBannerAdVisibility();
    void repositionTheBannerAd();
    virtual void refreshAdProvidersFromGrid();
    void develReloadAd(const pf::Notification& notification);
    const std::shared_ptr<Y4AdView>& bannerAd() const { return m_bannerAd; }
    bool bannerIsVisible() const { return m_bannerIsVisible; }
    void setBannerIsVisible(bool v) { m_bannerIsVisible = v; }
    void prepareForY4AdWillPresentModalView(bool hideBanner);
    void resumeAfterY4AdDidDismissModalView(bool showBanner);
    void Y4AdWillAppear(Y4AdView& view) override;
    void Y4AdDidLoad(Y4AdView& view) override;
    void Y4AdWillPresentModalView(Y4AdView& view) override;
    void Y4AdDidDismissModalView(Y4AdView& view) override;
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4AdView& view) override;
    void Y4AdDefaultAction(Y4AdView& view) override;
    void Y4AdClickWithAppLinkView(const std::string& url, Y4AdView& view) override;
    std::optional<nlohmann::json> Y4AdRequestParameters(Y4AdView& view) override;
    bool Y4AdIsChildDirected(Y4AdView& view) override;
    bool Y4AdShouldShowAdLabel(Y4AdView& view) override;
    // The house banner's default action (the parrot scene has one).
    virtual void touchDefaultAd() {}
    // Interstitials over this screen.
    bool displayInterstitalAdWithDelegate(const std::shared_ptr<pf::ViewController>& presenting,
                                          std::weak_ptr<Y4InterstitialAdsControllerDelegate> delegate);
    bool displayInterstitalAd(const std::shared_ptr<pf::ViewController>& presenting);
    // This screen as the interstitial controller's delegate.
    std::weak_ptr<Y4InterstitialAdsControllerDelegate> interstitialDelegate();
    bool displayInterstitalAdCheck();
    void resetInterstitalAdDelegateToSelf();
    // A loaded interstitial over this screen, this screen its delegate (a developer's check).
    bool debugShowInterstitialAd();
    bool childModeAdsEnabled() const;
    void pauseForY4InterstitialAdDisplay() override;
    void resumeAfterY4InterstitialAdDisplay() override;
    bool Y4InterstitialIsChildDirected() override { return childModeAdsEnabled(); }
    // The premium ad at one of this screen's positions.
    bool displayRichMediaAdForPosition(const std::string& position);
    // The premium ad at a position; the full one pauses the scene while it shows.
    virtual bool showPremiumAd(const std::string& position);
    virtual bool showFloaterAd(const std::string& position);
    void Y4PremiumAdManagerWillShowAd(bool floater) override;
    void removePremiumAds();
    // Lets the application delegate start precaching ads (it waits for the grid).
    virtual void startPrecachingAds();
    // The news gate: shows pending server news over this screen when nothing else holds it back.
    void TarvoltNewsNewSplashScreenReady() override;
    void TarvoltNewsDidClose() override;
    virtual void TarvoltNewsWillShow() {}
    void logEventReportingIntroAnim(const std::optional<std::string>& desc);
    // A screen's class name as the news gate reports it.
    static std::string screenClassName(const pf::ViewController& screen);
    // The application delegate's push and sign-on-start flags.
    bool didReceivePushNotification() override;
    bool isSingleSignOnStart() override;
    void clearDidReceivePushNotification();
    void clearDidReceiveLocalNotification();
    // A rewards bubble went away: push mode ends and news may come again.
    void didHideRewardsBubble();
    // Whether this screen is on show, as a number (1 or 0).
    int isViewVisibleForRewards() const { return m_isViewControllerVisible ? 1 : 0; }
    bool answersOpenNewsLinkInApp() const override { return true; }
    // The app's own links: opened over this screen only while it can present (the scene runs and
    // nothing is presented); the delayed form tries once more after 1 s and then drops the link.
    virtual bool canPresentNewModalView() const;
    virtual bool openAppUrl(const std::string& url);
    virtual void openAppUrlWithDelay(const std::string& url);
    void openNewsLinkInApp(const std::string& url) override { openAppUrlWithDelay(url); }
    // The apps grid over this screen (native promo's when active); the grid button's action.
    void showGrid() { showAppsGrid(); }
    virtual void showAppsGrid();
    void cancelPendingGridAnimation();
    void appGridDidClose() override;
    bool answersAppGridDidFailToLoad() const override { return true; }
    void appGridDidFailToLoad(Y4HTMLAppsGridViewController& grid) override;
    void appGridDidPreventLinkOpenWithUrlForGrid(const std::string& url, Y4HTMLAppsGridViewController& grid) override;
    void shopAppGridTapAlertViewOnView(const std::string& message, const std::shared_ptr<pf::View>& view);
    void appGridNoInternetConnection();
    virtual void doGridHasBeenLoaded(const pf::Notification& /*notification*/) { gridHasBeenLoaded(); }
    virtual void doUpdateAppProviderOffers(const pf::Notification& /*notification*/) { updateAppProviderOffers(); }
    // A screen that shows the grid's app-provider offers refreshes them here; no screen of this app does.
    virtual void updateAppProviderOffers() {}
    virtual void Y4PremiumAdManagerAdModalDismissed(const pf::Notification& notification);
    virtual void Y4PremiumAdManagerAdModalWillShow(const pf::Notification& notification);
    virtual void Y4PremiumAdManagerAdRemoved(const pf::Notification& notification);
    // The video gallery: the button's action, the picker's answer and the gallery's close.
    virtual void showMedia();
    void showMedia(bool animated);
    void showMediaOnMusicVideoId(bool animated, const std::optional<std::string>& videoId);
    void mediaGalleryLoaded() override;
    void dissmissMediaGallery() override;
    // A cancelled wait, or a picker that yields no gallery screen (a redirect outside the app).
    void resumeAfterGalleryWithoutScreen();
    // A media screen closes the gallery itself: the scene and the banner come back at once.
    void closeMediaView() override;
    virtual void closeMediaViewWithAnimation(bool animated);
    const std::shared_ptr<Y4MediaGalleryPicker>& mediaGalleryPicker() const { return m_mediaGalleryPicker; }
    // The picker let go of no longer answers to this screen, which may go before it.
    void setMediaGalleryPicker(std::shared_ptr<Y4MediaGalleryPicker> picker);
    const std::shared_ptr<pf::ViewController>& mediaView() const { return m_mediaView; }
    // The gallery screen on show (the picker's answer sets it).
    void setMediaView(std::shared_ptr<pf::ViewController> screen) { m_mediaView = std::move(screen); }
    // The info button: the info screen, or in child mode the child-mode bubble.
    virtual void showAbout();
    virtual void showTarvoltAbout();
    void closeTarvoltAbout() override { closeTarvoltAboutWithCompletion({}); }
    virtual void closeTarvoltAboutWithCompletion(std::function<void()> completion);
    void showInfoInstructionAlert() override;
    virtual void showAboutChildModeBubble();
    bool isChildModeActive() const;
    const std::shared_ptr<pf::View>& childModeBubbleBlockingButton() const { return m_childModeBubbleBlockingButton; }
    // The older info views: the tablet screen is dismissed, the phone view removed.
    void closeAbout() override;
    // Hands the app over to another of the maker's apps, stopping or pausing the scene first.
    virtual void switchToAppID(const std::optional<std::string>& appID);
    // The maker's site in the system browser.
    virtual void openAboutUrl();
    // Sets up the audio session alone, without activating it.
    static void initAudioSessionOnStart();
    // The slow early devices (codes 1, 2 and 5 of the hardware table).
    static bool isDeviceSlow(int deviceCode);
    static int getDeviceType();
    // The banner providers the developer's picker offers: none in this app.
    std::vector<std::string> getAllDevelAdProviders() const { return {}; }
    static std::string bundlePath(const std::string& name);
    static std::string documentsPath(const std::string& name);
    const std::shared_ptr<pf::View>& aboutView() const { return m_aboutView; }
    void setAboutView(std::shared_ptr<pf::View> view) { m_aboutView = std::move(view); }
    const std::shared_ptr<pf::ViewController>& aboutViewControllerIpad() const { return m_aboutViewControllerIpad; }
    void setAboutViewControllerIpad(std::shared_ptr<pf::ViewController> c) { m_aboutViewControllerIpad = std::move(c); }
    bool getIsShowingAgeScreeningPopup() const { return m_isShowingAgeScreeningPopup; }
    bool getIsShowingMicPopup() const { return m_isShowingMicPopup; }
    // The text of the older tablet about screen: the bundle's "AboutQoz.txt" ("" without it).
    static std::string getAboutText();
    virtual void closeAboutBubble();
    virtual void closeCharacterAboutBubble() {}
    virtual void logChildModeFlurryEventFirstStart(bool /*selected*/) {}
    virtual void logChildModeFlurryEventSwitch(bool /*on*/) {}
    virtual void childModeSelected() {}
    virtual void childModeNotSelected() {}
    virtual void reloadInterstitalAd() {}
    virtual void didShowMediaPreview(bool /*shown*/) {}
    virtual bool willShowMediaPreview(bool show) { return show; }
    virtual std::vector<std::string> getRichMediaAdHtmlSearchQueries() { return {}; }
    virtual std::string getRichMediaAdHtmlDefaultPos() { return {}; }
    virtual bool isRichMediaFloaterAdPos(const std::string& /*pos*/) { return false; }

    // ---- Stubs with no caller in this app -----------------------------------------------------
    virtual void animIntroBlockingDidFinish() {}
    virtual void encodeAnimationRecording() {}
    virtual void convertCompressedSoundsToWAVE() {}
    static bool convertCompressedSoundsToWAVE(bool /*force*/) { return true; }
    virtual void shakeCharacter() {}
    virtual void gamewallShowRequest() {}
    // The screen a notification would be shown on: none in this app.
    virtual std::shared_ptr<pf::ViewController> notificationShowRequest() { return nullptr; }
    template <class T> static void permutateArray(std::vector<T>& list);

    // ---- Fields read by the subclass and the application delegate ------------------------------
    SpeakHereController* audioController() const { return m_audioController.get(); }
    bool animationsPaused() const { return m_animationsPaused; }
    bool isInitViewsDone() const { return m_isInitViewsDone; }
    void setIsInitViewsDone(bool v) { m_isInitViewsDone = v; }
    bool basicControlsHidden() const { return m_basicControlsHidden; }
    bool isViewControllerVisible() const { return m_isViewControllerVisible; }
    bool isDisappearing() const { return m_isDisappearing; }
    bool didPlayNewAnimation() const { return m_didPlayNewAnimation; }
    void setDidPlayNewAnimation(bool v) { m_didPlayNewAnimation = v; }
    bool didStartViaOpenURL() const { return m_didStartViaOpenURL; }
    void setDidStartViaOpenURL(bool v) { m_didStartViaOpenURL = v; }
    bool wasShownByNavigationController() const { return m_wasShownByNavigationController; }
    void setWasShownByNavigationController(bool v) { m_wasShownByNavigationController = v; }
    bool shouldShowChildModeInstruction() const { return m_shouldShowChildModeInstruction; }
    void setShouldShowChildModeInstruction(bool v) { m_shouldShowChildModeInstruction = v; }
    bool didShowNewsWhenY4NewsReady() const { return m_didShowNewsWhenY4NewsReady; }
    void setDidShowNewsWhenY4NewsReady(bool v) { m_didShowNewsWhenY4NewsReady = v; }
    bool wasChildModeActive() const { return m_wasChildModeActive; }
    void setWasChildModeActive(bool v) { m_wasChildModeActive = v; }
    bool hasPendingNewsToShowWhenShown() const { return m_hasPendingNewsToShowWhenShown; }
    void setHasPendingNewsToShowWhenShown(bool v) { m_hasPendingNewsToShowWhenShown = v; }
    bool violenceEnabled() const { return m_violenceEnabled; }
    void setViolenceEnabled(bool v) { m_violenceEnabled = v; }
    bool mediaPreviewEnabled() const { return m_mediaPreviewEnabled; }
    void setMediaPreviewEnabled(bool v) { m_mediaPreviewEnabled = v; }
    bool updateBannerDisabled() const { return m_updateBannerDisabled; }
    void setUpdateBannerDisabled(bool v) { m_updateBannerDisabled = v; }
    bool audioRecordingDisabled() const { return m_audioRecordingDisabled; }
    void setAudioRecordingDisabled(bool v) { m_audioRecordingDisabled = v; }
    bool inInitialChildModeScene() const { return m_inInitialChildModeScene; }
    void setInInitialChildModeScene(bool v) { m_inInitialChildModeScene = v; }
    bool isSwitchingAppID() const { return m_isSwitchingAppID; }
    void setIsSwitchingAppID(bool v) { m_isSwitchingAppID = v; }
    bool isShowingMicPopup() const { return m_isShowingMicPopup; }
    void setIsShowingMicPopup(bool v) { m_isShowingMicPopup = v; }
    bool isShowingAgeScreeningPopup() const { return m_isShowingAgeScreeningPopup; }
    void setIsShowingAgeScreeningPopup(bool v) { m_isShowingAgeScreeningPopup = v; }
    bool isRichMediaAdDisplayed() const { return m_isRichMediaAdDisplayed; }
    void setIsRichMediaAdDisplayed(bool v) { m_isRichMediaAdDisplayed = v; }
    bool startWithNoNewsOrGrid() const { return m_startWithNoNewsOrGrid; }
    bool talkBufferReadyToPlay() const { return m_talkBufferReadyToPlay; }
    bool didAppResignActive() const { return m_didAppResignActive; }
    bool animationsPausedBeforeSleep() const { return m_animationsPausedBeforeSleep; }
    float randomAnimationDelay() const { return m_randomAnimationDelay; }
    void setRandomAnimationDelay(float v) { m_randomAnimationDelay = v; }
    std::int32_t randomAnimationDelayAddedTime() const { return m_randomAnimationDelayAddedTime; }
    void setRandomAnimationDelayAddedTime(std::int32_t v) { m_randomAnimationDelayAddedTime = v; }
    std::int32_t randomAnimationDelayVariableTime() const { return m_randomAnimationDelayVariableTime; }
    void setRandomAnimationDelayVariableTime(std::int32_t v) { m_randomAnimationDelayVariableTime = v; }
    double idleAnimTime() const { return m_idleAnimTime; }
    std::int32_t idleNextInterval() const { return m_idleNextInterval; }
    const std::shared_ptr<AQPlayerFile>& rootSoundFile() const { return m_rootSoundFile; }
    void setRootSoundFile(std::shared_ptr<AQPlayerFile> file) { m_rootSoundFile = std::move(file); }
    const std::shared_ptr<SoundAnimation>& animIntroBlocking() const { return m_animIntroBlocking; }
    void setAnimIntroBlocking(std::shared_ptr<SoundAnimation> animation) { m_animIntroBlocking = std::move(animation); }
    const std::shared_ptr<Y4PromoGridButtonController>& promoGridButtonController() const {
        return m_promoGridButtonController;
    }
    void setPromoGridButtonController(std::shared_ptr<Y4PromoGridButtonController> controller) {
        m_promoGridButtonController = std::move(controller);
    }
    bool shouldShowBannerAd() const { return m_shouldShowBannerAd; }
    void setShouldShowBannerAd(bool v) { m_shouldShowBannerAd = v; }
    bool didLoadBannerAd() const { return m_didLoadBannerAd; }
    void setDidLoadBannerAd(bool v) { m_didLoadBannerAd = v; }
    bool didPostponeInitViewsSkipAdam() const { return m_didPostponeInitViewsSkipAdam; }
    void setDidPostponeInitViewsSkipAdam(bool v) { m_didPostponeInitViewsSkipAdam = v; }
    bool showingModalViewOnStartup() const { return m_showingModalViewOnStartup; }
    void setShowingModalViewOnStartup(bool v) { m_showingModalViewOnStartup = v; }
    std::int32_t shownInterstitialsCount() const { return m_shownInterstitialsCount; }
    void setShownInterstitialsCount(std::int32_t v) { m_shownInterstitialsCount = v; }
    const std::string& lastRichMediaAdPos() const { return m_lastRichMediaAdPos; }
    void setLastRichMediaAdPos(const std::string& v) { m_lastRichMediaAdPos = v; }
    // Kept for subclasses; this screen does not read it.
    const std::string& backgroundImagePath() const { return m_backgroundImagePath; }
    void setBackgroundImagePath(const std::string& path) { m_backgroundImagePath = path; }
    const std::shared_ptr<pf::ImageView>& backgroundImage() const { return m_backgroundImage; }
    // The placeholder shown until the animated view exists; a new one takes the old one's place.
    void setBackgroundImage(std::shared_ptr<pf::ImageView> view);
    const std::shared_ptr<pf::View>& aboutTextView() const { return m_aboutTextView; }
    // A new text view takes the old one's place.
    void setAboutTextView(std::shared_ptr<pf::View> view);

protected:
    // The construction step (observers, initCharacterController): it needs the object's final type
    // and a shared owner.
    void didConstruct() override;
    // This screen as the animations' delegate (shares ownership with the screen).
    std::shared_ptr<SoundAnimationDelegate> animationDelegate();
    // The recorder and the player of the voice controller, or null.
    AQRecorder* recorder() const;
    AQPlayer* player() const;
    bool isRecorderRunning() const;
    bool isPlayerBusy() const;
    // Delayed calls aimed at this screen; pausing cancels them all.
    void performAfterDelay(const std::string& operation, double delay, void (MurrelViewController::*fn)());
    void performAfterDelay(const std::string& operation, double delay, std::function<void()> fn);
    void cancelPerform(const std::string& operation);
    void cancelAllPerforms();
    static bool isTablet();
    // Shows one of the app's popup dialogs with this screen as its owner (answers reach
    // dialogButtonWithIndexSelected).
    std::shared_ptr<Y4AlertPopupDialog> showPopupDialog(std::optional<std::string> title, std::string text,
                                                        std::vector<std::string> buttons, int tag);

    // ---- Fields, in the order of the data model -------------------------------------------------
    std::unique_ptr<SpeakHereController> m_audioController;
    bool m_startWithNoNewsOrGrid = false;
    std::shared_ptr<pf::ImageView> m_backgroundImage;
    std::string m_backgroundImagePath;
    bool m_alreadyShowerUpdateBanner = false;
    bool m_bannerIsVisible = false;
    std::shared_ptr<Y4AdView> m_bannerAd;
    bool m_showGridAfterIntro = false;
    std::shared_ptr<pf::Label> m_lblStatus;
    std::shared_ptr<pf::ImageView> m_myAnimatedView;
    std::vector<std::shared_ptr<SoundAnimation>> m_animations;
    bool m_animationsCreated = false; // the list exists (the source's nil test)
    bool m_pianoKeyUnpressedDelayedFlag = false;
    bool m_isPianoKeyPressed = false;
    std::shared_ptr<TalkAnimation> m_talkAnimation;
    std::shared_ptr<RecordingAnimation> m_recAnimation;
    std::weak_ptr<SoundAnimation> m_currAnimation;
    std::shared_ptr<SoundAnimation> m_listeningAnim;
    std::shared_ptr<pf::Button> m_btnGrid;
    float m_randomAnimationDelay = 0;
    std::int32_t m_randomAnimationDelayAddedTime = 10;
    std::int32_t m_randomAnimationDelayVariableTime = 15;
    std::int32_t m_modelType = 0;
    bool m_violenceEnabled = false;
    bool m_mediaPreviewEnabled = false;
    bool m_basicControlsHidden = false;
    bool m_checkIfHitTouchDoesNotRemovesTouches = false;
    std::vector<std::string> m_aboutImagesArray;
    std::int32_t m_aboutImagesArrayIndex = 0;
    bool m_showingModalViewOnStartup = false;
    std::shared_ptr<SoundAnimation> m_animIntroBlocking;
    bool m_isSwitchingAppID = false;
    bool m_wasShownByNavigationController = false;
    bool m_hasPendingNewsToShowWhenShown = false;
    std::shared_ptr<pf::Button> m_btnMedia;
    std::shared_ptr<Y4MediaGalleryPicker> m_mediaGalleryPicker;
    std::shared_ptr<pf::ViewController> m_mediaView;
    double m_idleAnimTime = 0;
    std::int32_t m_idleNextInterval = 0;
    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    bool m_didAppResignActive = false;
    bool m_shouldListenFlag = false;
    std::shared_ptr<pf::Button> m_aboutButton;
    std::shared_ptr<pf::View> m_aboutView;
    std::shared_ptr<pf::ViewController> m_aboutViewControllerIpad;
    std::shared_ptr<pf::View> m_deleteVideoView;
    std::shared_ptr<pf::Button> m_recordVideoButton;
    std::shared_ptr<pf::Label> m_countDownLabel;
    std::vector<std::string> m_recButtonAnimImages;
    std::int32_t m_recButtonAnimImageIndex = 0;
    double m_lastTouchStartTime = 0;
    pf::Point m_lastTouchStartPoint{};
    pf::Subscription m_recTimer;
    std::vector<std::shared_ptr<TouchS>> m_touchesArray;
    std::shared_ptr<pf::View> m_aboutTextView;
    bool m_didStartViaOpenURL = false;
    bool m_talkBufferReadyToPlay = false;
    bool m_didViewUnload = false;
    std::shared_ptr<pf::View> m_childModeBubbleBlockingButton;
    std::shared_ptr<Y4ChildModeBubbleDelegate> m_bubbleOwner; // the bubble's way back to this screen
    bool m_isViewControllerVisible = false;
    bool m_isDisappearing = false;
    bool m_isRichMediaAdDisplayed = false;
    std::shared_ptr<AQPlayerFile> m_rootSoundFile;
    bool m_inInitialChildModeScene = false;
    std::shared_ptr<Y4ParentalGateView> m_gw;
    bool m_audioRecordingDisabled = false;
    bool m_shouldShowBannerAd = false;
    bool m_didLoadBannerAd = false;
    bool m_didStartAudioRecording = false;
    std::int32_t m_micPopupState = 0;
    bool m_isShowingMicPopup = false;
    bool m_isShowingAgeScreeningPopup = false;
    bool m_didPostponeInitViewsSkipAdam = false;
    bool m_shouldShowChildModeInstruction = false;
    bool m_didShowNewsWhenY4NewsReady = false;
    bool m_didPlayNewAnimation = false;
    bool m_isInitViewsDone = false;
    bool m_updateBannerDisabled = false;
    bool m_wasChildModeActive = false;
    std::string m_lastRichMediaAdPos;
    std::int32_t m_shownInterstitialsCount = 0;
    std::shared_ptr<pf::ImageView> m_vgBadge;
    std::shared_ptr<Y4PromoGridButtonController> m_promoGridButtonController;
    std::shared_ptr<Y4AlertPopupDialog> m_childModeAlert;
    std::shared_ptr<Y4AgeScreeningView> m_ageScreen;
    std::shared_ptr<Y4KeyOverlayView> m_micPopup;

private:
    void observeAfterFirstSetUp();
    // The dialogs' way back to this screen while it lives.
    std::shared_ptr<MurrelDialogOwner> dialogOwner();
    void removeMicOverlay();
    std::shared_ptr<MurrelDialogOwner> m_dialogOwner;
    bool m_constructed = false;
    // The delayed calls by operation name, the screen's observers and actions, and the banner's observer.
    pf::PendingCalls m_performs;
    pf::Subscriptions m_subscriptions;
    pf::Subscription m_bannerDevelReloadObserver;
    pf::Subscription m_btnMediaAction;
    pf::Lifetime m_lifetime;

protected:
    friend class pf::ViewController;
    MurrelViewController();
};

template <class T> void MurrelViewController::permutateArray(std::vector<T>& list) {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    for (std::size_t k = 0; k < 3 * n; ++k) {
        const std::size_t a = pf::Random::below(static_cast<std::uint32_t>(n));
        const std::size_t b = pf::Random::below(static_cast<std::uint32_t>(n));
        if (a != b)
            std::swap(list[a], list[b]);
    }
}
