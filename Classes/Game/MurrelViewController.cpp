/*
 * Runs the main screen of a talking character: it builds the view and buttons, owns the audio
 * controller, and decides when animations, news and the info screen may run. Loading the view
 * leads to initViews, whose age and microphone gates can hold it up, and on to initViewsAfterMic,
 * which makes the controls, audio and later observers. The info screen, news and app notices stop
 * and restart sound and the idle loop through pauseAnimations and resumeAnimations, which share
 * m_animationsPaused. m_didViewUnload tells a rebuilt view from a first one, and
 * m_didAppResignActive holds a resume back while the app is inactive.
 */
#include "Classes/Game/MurrelViewController.h"

#include <typeinfo>

#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/TarvoltNews.h"
#include "Classes/Shell/Y4AboutUtils.h"
#include "Classes/Shell/Y4AppUrlUtils.h"
#include "Classes/Shell/Y4ChildModeBubble.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

double nowSinceReference() {
    return pf::Date::now().secondsSinceReference;
}

} // namespace

// ---- Construction ---------------------------------------------------------------------------------

MurrelViewController::MurrelViewController() {
    styleRateThisApp();
}

MurrelViewController::~MurrelViewController() {
    removeMicOverlay();
    unloadView();
    // The voice controller's threads may still be in their last buffer: they must not call back into it.
    if (m_audioController) {
        m_audioController->setDelegate(nullptr);
        // The sound processing got a raw pointer to the talk animation in initViewsAfterMic, so it
        // has to be taken back before the members are destroyed.
        if (auto* rec = m_audioController->recorder())
            rec->soundProcessing()->setChunkReceiver(nullptr);
    }
}

void MurrelViewController::didConstruct() {
    Y4ViewController::didConstruct();
    initWithNibNameBundle({}, {});
}

void MurrelViewController::setAppRecordSampleRate() {
    setAppSampleRate(getRecordSampleRate());
    setAppAudioUpSampleFactor(getAppAudioUpSampleFactor());
}

void MurrelViewController::initWithNibNameBundle(const std::string& /*nibName*/, const std::string& /*bundle*/) {
    // A second call must not get past this point: it would subscribe the observers below again and
    // each notice would then be handled twice.
    if (m_constructed)
        return;
    m_constructed = true;
    // The grid and provider notices are observed from construction, before a view exists. The
    // notices that need audio or running animations wait for observeAfterFirstSetUp.
    auto& center = pf::NotificationCenter::defaultCenter();
    m_subscriptions +=
        center.observe("Y4GridButtonIconChanged", nullptr, [this](const pf::Notification&) { gridIconChanged(); });
    m_subscriptions +=
        center.observe("y4n_gridHasBeenLoaded", nullptr, [this](const pf::Notification& n) { doGridHasBeenLoaded(n); });
    m_subscriptions += center.observe("y4n_updateAppProviderOffers", nullptr,
                                      [this](const pf::Notification& n) { doUpdateAppProviderOffers(n); });
    initCharacterController();
}

// The aliasing constructor gives a pointer to the delegate base that shares the screen's own
// reference count, so no second owner of the object arises.
std::shared_ptr<SoundAnimationDelegate> MurrelViewController::animationDelegate() {
    return std::shared_ptr<SoundAnimationDelegate>(shared_from_this(), static_cast<SoundAnimationDelegate*>(this));
}

bool MurrelViewController::isTablet() {
    return pf::Device::isPad();
}

// ---- Delayed calls --------------------------------------------------------------------------------

void MurrelViewController::performAfterDelay(const std::string& operation, double delay,
                                             void (MurrelViewController::*fn)()) {
    performAfterDelay(operation, delay, [this, fn] { (this->*fn)(); });
}

// The operation name is the key by which cancelPerform finds the call again. pauseAnimations
// cancels all pending calls, so anything scheduled before a pause is lost.
void MurrelViewController::performAfterDelay(const std::string& operation, double delay, std::function<void()> fn) {
    m_performs.later(operation, delay, std::move(fn));
}

void MurrelViewController::cancelPerform(const std::string& operation) {
    m_performs.cancel(operation);
}

void MurrelViewController::cancelAllPerforms() {
    m_performs.cancelAll();
}

// ---- Voice controller state -------------------------------------------------------------------------

AQRecorder* MurrelViewController::recorder() const {
    // Null until initViewsAfterMic has made the audio controller, so callers test the result
    // before using it.
    return m_audioController ? m_audioController->recorder() : nullptr;
}

AQPlayer* MurrelViewController::player() const {
    return m_audioController ? m_audioController->player() : nullptr;
}

bool MurrelViewController::isRecorderRunning() const {
    auto* rec = recorder();
    return rec && rec->mIsRunning();
}

// A requested playback counts as busy even before the queue reports that it runs, which closes the
// gap between asking for sound and hearing it.
bool MurrelViewController::isPlayerBusy() const {
    auto* p = player();
    return p && (p->playbackRequested() || p->mIsRunning() != 0);
}

// Only raises a request; the buffer is not emptied here. The take and utterance marks are dropped
// along with it, so that an old take is not taken for a new one. Without a recorder nothing
// happens.
void MurrelViewController::signalClearSoundProcessingBuffer() {
    auto* rec = recorder();
    if (!rec)
        return;
    rec->soundProcessing()->setClearRequested(true);
    rec->setTakeDone(false);
    rec->soundProcessing()->setUtteranceFinished(false);
}

bool MurrelViewController::isPendinglClearSoundProcessingBuffer() const {
    auto* rec = recorder();
    return rec && rec->soundProcessing()->clearRequested();
}

// ---- View life cycle --------------------------------------------------------------------------------

void MurrelViewController::viewDidLoad() {
    auto& defaults = pf::UserDefaults::standard();
    if (!defaults.boolForKey("notFirstStartOfApp")) {
        defaults.setBool("notFirstStartOfApp", true);
        defaults.synchronize();
    }
    // Applies to the first load only; a view rebuilt after unloadView keeps the state the controls
    // had.
    if (!m_didViewUnload)
        m_basicControlsHidden = true;
    // A valid start URL takes precedence over news and grid. The flag is read again at the end of
    // initViewsAfterMic, which opens the URL.
    if (!m_startWithNoNewsOrGrid) {
        auto delegate = MurrelAppDelegate::getDelegate();
        if (delegate->startUrl() && Y4AppUrlUtils::isValidAppUrl(*delegate->startUrl()))
            m_startWithNoNewsOrGrid = true;
    }
    // Seconds for the idle interval: a fixed part of 10 and a random part below 15, so whole
    // values from 10 to 24. They must be set before loadAnimations, which starts the first
    // interval.
    m_randomAnimationDelayAddedTime = 10;
    m_randomAnimationDelayVariableTime = 15;
    if (auto grid = AppsGridNews::sharedAppsGridNews())
        grid->setDelegate(std::static_pointer_cast<MurrelViewController>(shared_from_this()));
    appSettingsInit();
    Y4ViewController::viewDidLoad();
    auto root = view();
    root->setFrame(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));
    if (!m_backgroundImage) {
        m_backgroundImage = pf::View::make<pf::ImageView>();
        root->addSubview(m_backgroundImage);
        m_backgroundImage->setFrame(getBackgroundImageFrame());
    }
    // Made in code where the screen's interface file would supply them.
    if (!m_btnGrid) {
        m_btnGrid = pf::Button::custom();
        m_btnGrid->setHidden(true);
        m_subscriptions += m_btnGrid->addAction(pf::ControlEvent::TouchUpInside, [this] { showGrid(); });
        root->addSubview(m_btnGrid);
    }
    // Has to follow the making of the background view, whose picture it sets, and precede
    // initViews, which uses the start image and the talk animation.
    loadAnimations();
    if (m_lblStatus)
        m_lblStatus->setHidden(true);
    if (m_touchesArray.capacity() < 10)
        m_touchesArray.reserve(10);
    // The answer is not needed here: the question makes the news load what it cached and report, once
    // per load, why nothing would show yet.
    TarvoltNews::sharedNews()->hasPendingNewsToShow();
    // A rebuilt view is set up at once. On a first load willInitViewsAndStartAnimations may
    // refuse, and the flag then records that the set-up is still owed.
    if (m_didViewUnload || willInitViewsAndStartAnimations()) {
        initViews();
        if (auto promo = Y4NativePromoManager::sharedManager())
            promo->onFirstSceneInit();
    } else
        m_didPostponeInitViewsSkipAdam = true;
}

void MurrelViewController::viewWillAppear(bool animated) {
    Y4ViewController::viewWillAppear(animated);
    m_isDisappearing = false;
}

void MurrelViewController::viewDidAppear(bool animated) {
    Y4ViewController::viewDidAppear(animated);
    m_isViewControllerVisible = true;
}

void MurrelViewController::viewWillDisappear(bool animated) {
    Y4ViewController::viewWillDisappear(animated);
    m_isViewControllerVisible = false;
    // True from here until the screen has gone or is about to appear again. viewWillAppear clears
    // it too, which covers a disappearance that is called off halfway.
    m_isDisappearing = true;
}

void MurrelViewController::viewDidDisappear(bool animated) {
    Y4ViewController::viewDidDisappear(animated);
    m_isDisappearing = false;
}

// Acts on the first showing only. If the news gate ran earlier and had to refuse because the
// screen was not yet shown, it is run again here, half a second later.
void MurrelViewController::navigationControllerDidShowMe() {
    if (m_wasShownByNavigationController)
        return;
    m_wasShownByNavigationController = true;
    if (m_hasPendingNewsToShowWhenShown) {
        m_hasPendingNewsToShowWhenShown = false;
        performAfterDelay("TarvoltNewsNewSplashScreenReady", 0.5,
                          &MurrelViewController::TarvoltNewsNewSplashScreenReady);
    }
}

// The new view takes the old one's place in the hierarchy first; the member still has to name the
// old view at that moment.
void MurrelViewController::setBackgroundImage(std::shared_ptr<pf::ImageView> view) {
    pf::View::replaceInSuperview(m_backgroundImage, view);
    m_backgroundImage = std::move(view);
}

void MurrelViewController::setAboutTextView(std::shared_ptr<pf::View> view) {
    pf::View::replaceInSuperview(m_aboutTextView, view);
    m_aboutTextView = std::move(view);
}

void MurrelViewController::setBtnMedia(std::shared_ptr<pf::Button> button) {
    if (button == m_btnMedia)
        return;
    pf::View::replaceInSuperview(m_btnMedia, button);
    // The badge moves along only if it sits on the old button; placed elsewhere, it stays where it
    // is. With a null button it is not moved either.
    if (button && m_vgBadge && m_btnMedia && m_vgBadge->superview() == m_btnMedia)
        button->addSubview(m_vgBadge);
    m_btnMedia = std::move(button);
    // Kept apart from m_subscriptions so that each new button replaces the subscription of the one
    // before. A null button leaves an empty subscription.
    m_btnMediaAction =
        m_btnMedia ? m_btnMedia->addAction(pf::ControlEvent::TouchDown, [this] { showMedia(); }) : pf::Subscription{};
}

void MurrelViewController::setVgBadge(std::shared_ptr<pf::ImageView> badge) {
    pf::View::replaceInSuperview(m_vgBadge, badge);
    m_vgBadge = std::move(badge);
}

// Takes the views down but leaves the audio controller, the animations and the observers. The flag
// makes the next set-up a rebuild, without microphone alert or automatic resume. The animated view
// must be among those dropped, because initViewsAfterMic returns early as long as it exists.
void MurrelViewController::unloadView() {
    m_didViewUnload = true;
    auto drop = [](auto& viewPtr) {
        if (viewPtr) {
            viewPtr->removeFromSuperview();
            viewPtr.reset();
        }
    };
    drop(m_backgroundImage);
    drop(m_myAnimatedView);
    drop(m_btnGrid);
    drop(m_deleteVideoView);
    drop(m_aboutView);
    drop(m_aboutButton);
    drop(m_recordVideoButton);
    drop(m_countDownLabel);
    m_touchesArray.clear();
    drop(m_lblStatus);
    removeAds();
}

// ---- Set-up ---------------------------------------------------------------------------------------------

void MurrelViewController::initViews() {
    // Each gate that returns true has taken over the screen and ends the set-up here. The sequence
    // can be entered again, as TarvoltNewsDidClose does, and then asks the gates anew.
    if (showAgeScreeningViewIfNeeded())
        return;
    if (showMicPopupDialogIfNeeded())
        return;
    initViewsAfterMic();
}

void MurrelViewController::initViewsAfterMic() {
    m_showingModalViewOnStartup = false;
    // The animated view marks a finished set-up. This makes repeated calls harmless, for example
    // when closing the news runs initViews on a complete screen.
    if (m_myAnimatedView)
        return;
    m_isInitViewsDone = false;
    startAudioRecordingSession();
    startPrecachingAds();
    auto root = view();
    {
        // Controls (made in code in place of the interface file's).
        if (m_recordVideoButton)
            m_recordVideoButton->removeFromSuperview();
        if (m_aboutButton)
            m_aboutButton->removeFromSuperview();
        m_recordVideoButton = pf::Button::custom();
        m_aboutButton = pf::Button::custom();
        m_subscriptions += m_aboutButton->addAction(pf::ControlEvent::TouchDown, [this] { showAbout(); });
        m_aboutButton->setHidden(true);
        root->addSubview(m_aboutButton);
        m_aboutButton->setBackgroundImage(pf::Image::named(isTablet() ? "Info2Ipad.png" : "Info2.png"));
        m_randomAnimationDelay = 1.0f;
        // Called a first time for a provisional layout before the media view and the character's
        // views are made, and again below once the images are known.
        positionRecordAndAboutButton();
        if (isTablet() && m_countDownLabel)
            m_countDownLabel->setFont(pf::Font::boldSystemFont(25));
        updateRecButtonAnimImages();
        setRecButtonDefaultImage();
        createMediaView();
        initCharacterViews();
        m_recordVideoButton->setHidden(false);
        m_recordVideoButton->setTitleColor(pf::Color::black());
        m_subscriptions +=
            m_recordVideoButton->addAction(pf::ControlEvent::TouchUpInside, [this] { toggleRecording(); });
        root->addSubview(m_recordVideoButton);
        m_aboutButton->setHidden(false);
        if (m_lblStatus) {
            m_lblStatus->removeFromSuperview();
            m_lblStatus.reset();
        }
        // The frames depend on the button's image, which is set now.
        positionRecordAndAboutButton();
    }
    if (auto promo = Y4NativePromoManager::sharedManager())
        m_promoGridButtonController = promo->promoGridButtonControllerForButton(m_btnGrid);
    setGridButton();
    // A first set-up counts as paused until resumeAnimations runs at the end, so appLoop does
    // nothing if it is called in between.
    if (!m_didViewUnload)
        m_animationsPaused = true;
    root->setBackgroundColor(pf::Color::black());
    bool createdAnimatedView = false;
    if (!m_myAnimatedView) {
        m_myAnimatedView = pf::View::make<pf::ImageView>(getMyAnimatedViewFrame());
        m_myAnimatedView->setUserInteractionEnabled(true);
        m_myAnimatedView->setMultipleTouchEnabled(true);
        m_myAnimatedView->setContentMode(getAnimatedViewContentMode());
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        createdAnimatedView = true;
    }
    bool resumeAtEnd = false;
    // The controller outlives unloadView, so this block runs once per screen. That keeps
    // observeAfterFirstSetUp from subscribing twice, and limits the automatic resume to the first
    // set-up.
    if (!m_audioController) {
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        m_audioController = std::make_unique<SpeakHereController>();
        if (auto* rec = m_audioController->recorder())
            rec->soundProcessing()->setChunkReceiver(m_talkAnimation.get());
        m_audioController->setDelegate(this);
        observeAfterFirstSetUp();
        resumeAtEnd = !m_didViewUnload;
    }
    // Sent to the back because it fills the whole screen and takes touches; in front it would
    // cover the buttons added earlier.
    if (createdAnimatedView) {
        root->addSubview(m_myAnimatedView);
        root->sendSubviewToBack(m_myAnimatedView);
        // The gallery button sits just above the animated view.
        if (m_btnMedia)
            root->insertSubviewAboveSubview(m_btnMedia, m_myAnimatedView);
    }
    // The hint to plug in a microphone belongs to the first set-up and is not repeated when the
    // view is rebuilt.
    if (!m_audioController->audioInputAvailable() && !m_didViewUnload) {
        pf::AlertView::make("", pf::localizedString("Plug in your microphone..."), {}, {pf::localizedString("OK")})
            ->show();
    }
    // Removed only now that the animated view stands behind it; earlier the black root would show
    // through.
    if (m_backgroundImage) {
        m_backgroundImage->removeFromSuperview();
        m_backgroundImage.reset();
    }
    initAds();
    // Comes after the ads and observers are in place, since resuming starts recording, handles the
    // ads and enters the idle loop.
    if (resumeAtEnd)
        resumeAnimations();
    toggleAllControls(true);
    // Skipped for a rebuilt view and for a start through single sign-on. It must come before the
    // next statement, which clears the flag it reads.
    if (!m_didViewUnload && !MurrelViewController::isSingleSignOnStart())
        initCharacterViewsFinished();
    // Cleared this late because the alert, the resume and the character's finishing step above all
    // ask whether this is a rebuild.
    m_didViewUnload = false;
    if (m_startWithNoNewsOrGrid) {
        auto delegate = MurrelAppDelegate::getDelegate();
        // The URL is copied, handed on and then cleared in the delegate, so that a later rebuild
        // of the view does not open it a second time.
        if (const auto url = delegate->startUrl(); url && Y4AppUrlUtils::isValidAppUrl(*url)) {
            openAppUrlWithDelay(*url);
            delegate->setStartUrl(std::nullopt);
        }
    }
    m_isInitViewsDone = true;
    if (!m_animIntroBlocking)
        showInitialChildModeAlert();
    // Posted rather than called, so that the set-up returns to the run loop before the news gate
    // looks at the state of the screen.
    performAfterDelay("TarvoltNewsNewSplashScreenReady", 0.01, &MurrelViewController::TarvoltNewsNewSplashScreenReady);
}

// Paused animations count as an obstacle too: they are the sign that the info screen, news or
// something similar has the foreground.
bool MurrelViewController::canPresentNewModalView() const {
    return !m_animationsPaused && !presentedViewController();
}

bool MurrelViewController::openAppUrl(const std::string& url) {
    if (!canPresentNewModalView())
        return false;
    // Animations and ads stop only when the URL is really about to open, so a refused URL leaves
    // the scene running. The guard ties the callback to the screen's lifetime.
    return Y4AppUrlUtils::openAppUrlWithParentOnWillOpen(url, shared_from_this(), m_lifetime.guard([this] {
        pauseAnimations(true);
        showAds(false);
    }));
}

// Waits 0.01 seconds when the screen is free and a full second when it is not, then asks once
// more. If it is still occupied, the URL is not opened and no further try follows. pauseAnimations
// cancels the wait.
void MurrelViewController::openAppUrlWithDelay(const std::string& url) {
    const double delay = canPresentNewModalView() ? 0.01 : 1.0;
    performAfterDelay("openAppUrl", delay, [this, url] {
        if (canPresentNewModalView())
            openAppUrl(url);
    });
}

bool MurrelViewController::isSingleSignOnStart() {
    auto delegate = MurrelAppDelegate::getDelegate();
    return delegate && delegate->isSingleSignOnStart();
}

bool MurrelViewController::didReceivePushNotification() {
    auto delegate = MurrelAppDelegate::getDelegate();
    return delegate && delegate->didReceivePushNotification();
}

void MurrelViewController::clearDidReceivePushNotification() {
    if (auto delegate = MurrelAppDelegate::getDelegate())
        delegate->setDidReceivePushNotification(false);
}

void MurrelViewController::clearDidReceiveLocalNotification() {
    if (auto delegate = MurrelAppDelegate::getDelegate())
        delegate->setDidReceiveLocalNotification(false);
}

// Clears the push mark before running the news gate again, so the gate and what follows it no
// longer see a start by push notification.
void MurrelViewController::didHideRewardsBubble() {
    clearDidReceivePushNotification();
    TarvoltNewsNewSplashScreenReady();
}

void MurrelViewController::TarvoltNewsNewSplashScreenReady() {
    // The news gate: the first condition that holds decides.
    if (m_mediaGalleryPicker) {
        Y4EventReporting::logEventNoImpForCacheNews("video-gallery-shown");
        return;
    }
    if (auto recording = AnimRecording::sharedRecording(); recording && recording->isRecording()) {
        Y4EventReporting::logEventNoImpForCacheNews("recording-video");
        return;
    }
    if (!m_wasShownByNavigationController) {
        Y4EventReporting::logEventNoImpForCacheNews("not-wasShownByNavigationController");
        // The one refusal that is remembered: navigationControllerDidShowMe runs the gate again.
        // After the others, news waits for the next event that calls the gate.
        m_hasPendingNewsToShowWhenShown = true;
        return;
    }
    if (Y4PremiumAdManager::sharedManager()->isAdShown()) {
        Y4EventReporting::logEventNoImpForCacheNews("richmedia-ad-shown");
        return;
    }
    if (introAnimationInProgress()) {
        logEventReportingIntroAnim(std::nullopt);
        return;
    }
    auto delegate = MurrelAppDelegate::getDelegate();
    // No delegate or no top screen counts as no obstacle; only a different screen on top refuses,
    // and its class name goes into the report.
    if (auto top = delegate ? delegate->topViewController() : nullptr; top && top.get() != this) {
        Y4EventReporting::logEventNoImpForNewsItemWithParams(
            Y4News::getNewsSplashItem(),
            nlohmann::json{{"reason", "not-main-screen"}, {"desc", screenClassName(*top)}});
        return;
    }
    if (MurrelAppDelegate::doesAlertViewExist()) {
        Y4EventReporting::logEventNoImpForCacheNews("alert-view-shown");
        return;
    }
    // Having nothing to show ends the gate without a report of its own here. The popup checks
    // below therefore log only when news was really held back.
    auto news = Y4News::sharedNews();
    if (!news->hasPendingNewsToShow())
        return;
    if (m_isShowingMicPopup || m_micPopup) {
        Y4EventReporting::logEventNoImpForCacheNews("mic-popup-shown");
        return;
    }
    if (m_isShowingAgeScreeningPopup || m_ageScreen) {
        Y4EventReporting::logEventNoImpForCacheNews("age-screen-shown");
        return;
    }
    if (Y4RateApp::isShown()) {
        Y4EventReporting::logEventNoImpForCacheNews("rate-app-shown");
        return;
    }
    // From here the news will be shown. The pending grid animation and the scene stop first, so
    // nothing moves or sounds underneath; the audio session stays active, as the argument is
    // false.
    cancelPendingGridAnimation();
    if (!m_animationsPaused)
        pauseAnimations(false);
    // With the app inactive, the return to the foreground would otherwise resume the scene beneath
    // the news. Marking it as paused before sleep prevents that.
    if (m_didAppResignActive)
        m_animationsPausedBeforeSleep = true;
    TarvoltNewsWillShow();
    news->showPendingNews(shared_from_this());
    m_showingModalViewOnStartup = true;
    m_didShowNewsWhenY4NewsReady = true;
}

// The description falls back to "main" when none is given, as in the call from the news gate.
void MurrelViewController::logEventReportingIntroAnim(const std::optional<std::string>& desc) {
    Y4EventReporting::logEventNoImpForNewsItemWithParams(
        Y4News::getNewsSplashItem(), nlohmann::json{{"reason", "intro-animation"}, {"desc", desc.value_or("main")}});
}

// typeid on a reference gives the dynamic type, so a derived screen is reported under its own
// class name, or as "unknown" if the name comes out empty.
std::string MurrelViewController::screenClassName(const pf::ViewController& screen) {
    const std::string name = Y4Utils::className(typeid(screen));
    return name.empty() ? "unknown" : name;
}

// Runs the set-up in case the news came before it was finished. A first set-up resumes by itself,
// hence the test before resuming here.
void MurrelViewController::TarvoltNewsDidClose() {
    initViews();
    if (m_animationsPaused)
        resumeAnimations();
}

void MurrelViewController::startPrecachingAds() {
    if (auto delegate = MurrelAppDelegate::getDelegate()) {
        // The permission is set before the start call, so that the delegate already sees it there.
        delegate->setCanStartPrecachingAds(true);
        delegate->startPrecachingAds();
    }
}

// Called once, when the audio controller is made. These observers stay through unloadView and need
// no renewal for a rebuilt view.
void MurrelViewController::observeAfterFirstSetUp() {
    auto& center = pf::NotificationCenter::defaultCenter();
    // Posted on the player's audio thread: the sound sync belongs to the main loop, where the
    // animation state lives.
    auto started = m_lifetime.guard([this](double start) { playbackQueueStarted(start); });
    m_subscriptions += center.observe("playbackQueueStarted", nullptr, [started](const pf::Notification& n) {
        // The time is taken on the posting thread, from the payload if it holds a date and
        // otherwise from the clock. The wait for the main loop then does not shift the sound's
        // start. The pointer form of any_cast gives null for another type instead of throwing.
        double start = pf::RunLoop::main().now();
        if (const auto* date = std::any_cast<pf::Date>(&n.payload))
            start = date->secondsSinceReference;
        pf::RunLoop::main().post([started, start]() mutable { started(start); });
    });
    m_subscriptions += center.observe(pf::Application::kDidBecomeActiveNotification, nullptr,
                                      [this](const pf::Notification& n) { processNotificationBecameActive(n); });
    m_subscriptions += center.observe(pf::Application::kWillResignActiveNotification, nullptr,
                                      [this](const pf::Notification& n) { processNotificationResignActive(n); });
    m_subscriptions += center.observe(pf::Application::kWillTerminateNotification, nullptr,
                                      [this](const pf::Notification& n) { processNotificationWillTerminate(n); });
    // A reset of the login data is treated like a changed setting and goes to the same handler.
    for (const char* name : {"y4settingchanged", "y4_fb_yt_login_data_reset_notification"})
        m_subscriptions += center.observe(name, nullptr, [this](const pf::Notification& n) { appSettingChange(n); });
    m_subscriptions += center.observe("y4_padmngr_dismissed", nullptr,
                                      [this](const pf::Notification& n) { Y4PremiumAdManagerAdModalDismissed(n); });
    m_subscriptions += center.observe("y4_padmngr_will_show", nullptr,
                                      [this](const pf::Notification& n) { Y4PremiumAdManagerAdModalWillShow(n); });
    m_subscriptions += center.observe("y4_padmngr_removed", nullptr,
                                      [this](const pf::Notification& n) { Y4PremiumAdManagerAdRemoved(n); });
}

pf::ContentMode MurrelViewController::getBackgroundViewContentMode() {
    return m_backgroundImage ? m_backgroundImage->contentMode() : pf::ContentMode::ScaleToFill;
}

pf::Rect MurrelViewController::getBackgroundImageFrame() {
    return pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight());
}

pf::Rect MurrelViewController::getMyAnimatedViewFrame() {
    return pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight());
}

// ---- Animations at load ------------------------------------------------------------------------------

void MurrelViewController::loadAnimations() {
    // The animations are made once and kept over unloadView; a later load only refreshes the
    // background picture and the idle timer.
    if (!m_animationsCreated) {
        m_animationsCreated = true;
        m_animations.reserve(10);
        loadCharacterAnimations();
        auto self = animationDelegate();
        for (auto& animation : m_animations)
            if (animation)
                animation->setDelegate(self);
        // Must follow loadCharacterAnimations, because the start image is the first picture of the
        // talk animation. Without one the path is empty.
        resetAnimationStartImage();
    }
    if (m_backgroundImage) {
        m_backgroundImage->setImage(getBackgroundImage());
        m_backgroundImage->setContentMode(getBackgroundViewContentMode());
    }
    loadCharacterAnimationsEnd();
    resetIdleAnimationTimer(false);
}

std::string MurrelViewController::getAnimationStartImagePath() {
    if (!m_talkAnimation || m_talkAnimation->images().empty())
        return {};
    return m_talkAnimation->images().front();
}

void MurrelViewController::resetAnimationStartImage() {
    SoundAnimation::setAnimationStartImagePath(getAnimationStartImagePath());
}

void MurrelViewController::resetAnimatedViewWithAnimationStartImage() {
    if (m_myAnimatedView)
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
}

std::shared_ptr<pf::Image> MurrelViewController::getBackgroundImage() {
    return SoundAnimation::animationStartImage();
}

// With subviews present the image alone would miss them, so the whole hierarchy is drawn to a
// canvas whose size is cut to whole numbers: a width of 767.5 gives 767. Otherwise the view's own
// image serves, and the start image as a last resort.
std::shared_ptr<pf::Image> MurrelViewController::createImageFromCurrentAnimatedView() {
    if (!m_myAnimatedView)
        return SoundAnimation::animationStartImage();
    if (!m_myAnimatedView->subviews().empty()) {
        const pf::Size size = m_myAnimatedView->bounds().size;
        pf::Canvas canvas(static_cast<int>(size.width), static_cast<int>(size.height));
        m_myAnimatedView->drawHierarchy(canvas);
        return canvas.makeImage();
    }
    if (auto image = m_myAnimatedView->image())
        return image;
    return SoundAnimation::animationStartImage();
}

void MurrelViewController::setTalkAnimation(const std::shared_ptr<TalkAnimation>& animation) {
    auto current = currAnimation();
    // If the old animation is the current one, it is paused and the new one takes its place, so
    // that m_currAnimation does not go on holding a replaced animation. Null is accepted and
    // leaves no current animation.
    if (current && m_talkAnimation && current == m_talkAnimation) {
        current->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    m_talkAnimation = animation;
}

void MurrelViewController::setListeningAnim(const std::shared_ptr<SoundAnimation>& animation) {
    auto current = currAnimation();
    // The same exchange as in setTalkAnimation, for the listening animation.
    if (current && m_listeningAnim && current == m_listeningAnim) {
        current->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    m_listeningAnim = animation;
}

// ---- Idle loop -----------------------------------------------------------------------------------------

bool MurrelViewController::resetIdleAnimationTimer(bool checkOnly) {
    // Tells whether the running interval is over; the answer is fixed before a reset, so it
    // concerns the old interval. Without checkOnly a new one starts now. With 10 fixed, a random
    // range of 15 and a draw of 7, it lasts 17 seconds: exactly 17 seconds later the answer is
    // still false, at 17.5 it is true.
    const double now = nowSinceReference();
    const bool expired = (now - m_idleAnimTime) > static_cast<double>(m_idleNextInterval);
    if (!checkOnly) {
        m_idleAnimTime = now;
        const std::uint32_t modulus = static_cast<std::uint32_t>(m_randomAnimationDelayVariableTime);
        // A zero modulus would divide by zero: the interval is then the fixed part alone.
        const std::uint32_t variable = modulus == 0 ? 0 : pf::Random::below(modulus);
        m_idleNextInterval = m_randomAnimationDelayAddedTime + static_cast<std::int32_t>(variable);
    }
    return expired;
}

void MurrelViewController::scheduleAppLoop() {
    // Drops a waiting round first, so that repeated scheduling does not pile up several loops.
    cancelPerform("appLoop");
    performAfterDelay("appLoop", getIdleAnimationDelay(), &MurrelViewController::appLoop);
}

// One round of the idle loop. It does not schedule the next one itself, and it stays out while the
// scene is paused or the character is speaking.
void MurrelViewController::appLoop() {
    if (m_animationsPaused || appLoopIsRootAudioFileRunning())
        return;
    auto current = currAnimation();
    if (!current || current->animationPaused())
        playRandomAnimation();
}

// True while the talk animation is current and running, or while the root sound file has not
// finished; an idle animation must not cut into either.
bool MurrelViewController::appLoopIsRootAudioFileRunning() {
    auto current = currAnimation();
    if (m_talkAnimation && current == m_talkAnimation && current->isRunning())
        return true;
    return m_rootSoundFile && !m_rootSoundFile->isDone();
}

void MurrelViewController::playRandomAnimation() {
    // Only asks, without restarting the interval. The character gets the answer and can choose its
    // animation by it.
    const bool expired = resetIdleAnimationTimer(true);
    playCharacterRandomAnimation(expired);
}

// Switches the idle timer off and on again. The order matters: it ends enabled, so the device may
// still go to sleep.
void MurrelViewController::resetIdleTimer() {
    auto& app = pf::Application::shared();
    app.setIdleTimerDisabled(true);
    app.setIdleTimerDisabled(false);
}

// ---- Pause and resume ------------------------------------------------------------------------------

void MurrelViewController::pauseAnimations(bool deactivateAudioSession) {
    // Remembered before the flag is overwritten, because the audio session call at the end needs
    // the earlier state.
    const bool wasPaused = m_animationsPaused;
    closeUpdateBanner();
    pf::Application::shared().setIdleTimerDisabled(false);
    m_animationsPaused = true;
    if (m_audioController) {
        stopPlayingAllAudioTracks();
        if (isRecorderRunning())
            m_audioController->record();
    }
    // Drops the idle loop, a waiting URL and a pending news check together. Whatever has to happen
    // after a pause must be scheduled after this call.
    cancelAllPerforms();
    pauseCharacterAnimations();
    m_touchesArray.clear();
    // Paused before the pointer is let go, since other owners may still hold the animation and it
    // would otherwise run on.
    if (auto current = currAnimation())
        current->setAnimationPaused(true);
    m_currAnimation.reset();
    // The second argument is true only if this call really took the scene from running to paused
    // and no change of app id is under way.
    if (deactivateAudioSession && m_audioController)
        m_audioController->activateAudioSessionDoSetActive(false, !wasPaused && !m_isSwitchingAppID);
}

void MurrelViewController::resumeAnimations() {
    // Done before the early returns, so the bar is hidden even when the resume itself is put off.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (m_inInitialChildModeScene)
        return;
    // While the app is inactive the resume is only noted. Example: the scene was paused before
    // sleep, so the mark is true; a resume sets it to false, and the return to the foreground then
    // finds it false and the scene paused, and resumes.
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    AnimRecording::sharedRecording()->reInitForNewRecording();
    pf::Application::shared().setIdleTimerDisabled(false);
    // Must be false before appLoop below, which returns at once while the scene is paused.
    m_animationsPaused = false;
    if (m_audioController) {
        m_audioController->setRecordingWasInterrupted(false);
        m_audioController->resetPreferredSampleRate();
        m_audioController->setCorrectSessionType(false);
        // A recorder that already runs is left alone, so that resuming twice does not start it
        // twice.
        if (!isRecorderRunning())
            recordAudio(false);
    }
    handleRichMediaAdOnResumeAnimations();
    handleInterstitialAdOnResumeAnimations();
    resumeCharacterAnimations();
    appLoop();
    updateStatus();
}

// A running video recording is ended through its own stop; otherwise the scene is paused and the
// audio session released. Losing the foreground takes the same path.
void MurrelViewController::pauseForFullScreenAdDisplay() {
    if (AnimRecording::sharedRecording()->isRecording())
        stopAnimationRecording(false);
    else
        pauseAnimations(true);
}

void MurrelViewController::processNotificationResignActive(const pf::Notification& /*notification*/) {
    // Saved first, since the pause that follows sets m_animationsPaused and would wipe out the
    // state to return to.
    m_animationsPausedBeforeSleep = m_animationsPaused;
    pauseForFullScreenAdDisplay();
    m_didAppResignActive = true;
    if (auto grid = AppsGridNews::sharedAppsGridNews())
        grid->updateUsageTime(true);
    Y4PremiumAdManager::sharedManager()->closeRichMediaAdIfNotExpanded();
}

void MurrelViewController::processNotificationBecameActive(const pf::Notification& /*notification*/) {
    // Cleared before the resume, which would otherwise take its early return. A scene that was
    // already paused before sleep, as under the info screen, stays paused.
    m_didAppResignActive = false;
    if (!m_animationsPausedBeforeSleep && m_animationsPaused)
        resumeAnimations();
    if (auto grid = AppsGridNews::sharedAppsGridNews())
        grid->resetUsageTimeStartTime();
}

void MurrelViewController::processNotificationWillTerminate(const pf::Notification& notification) {
    pauseAnimations(true);
    applicationWillTerminate(notification);
    if (auto grid = AppsGridNews::sharedAppsGridNews())
        grid->updateUsageTime(true);
}

void MurrelViewController::appSettingsInit() {
    // A missing item, or one that is not a yes-or-no setting, gives null from the cast and counts
    // as enabled.
    const auto violence = std::dynamic_pointer_cast<Y4SettingsItemBool>(
        Y4SettingsController::settingForKey(Y4CommonSettings::kViolenceEnabled));
    m_violenceEnabled = violence ? violence->value() : true;
    m_mediaPreviewEnabled = true;
}

// ---- Info screen and child-mode bubble --------------------------------------------------------------

namespace {

// The bubble's calls, handed to the screen while it lives.
class BubbleOwner : public Y4ChildModeBubbleDelegate {
public:
    // Holds the screen weakly: the screen owns this object through m_bubbleOwner, and a strong
    // pointer back would keep both alive for good.
    explicit BubbleOwner(std::weak_ptr<pf::ViewController> screen) : m_screen(std::move(screen)) {}
    void closeAboutBubble() override {
        if (auto s = screen())
            s->closeAboutBubble();
    }
    void pauseAnimations() override {
        if (auto s = screen())
            s->pauseAnimations(true);
    }
    void resumeAnimations() override {
        if (auto s = screen())
            s->resumeAnimations();
    }

private:
    // The static cast is valid because the one place that makes this object passes in a
    // MurrelViewController. If the screen is gone, the result is null and the calls do nothing.
    std::shared_ptr<MurrelViewController> screen() const {
        return std::static_pointer_cast<MurrelViewController>(m_screen.lock());
    }
    std::weak_ptr<pf::ViewController> m_screen;
};

} // namespace

bool MurrelViewController::isChildModeActive() const {
    return MurrelAppDelegate::getDelegate()->childMode();
}

void MurrelViewController::showTarvoltAbout() {
    stopRecording();
    // Kept for the closing methods, which compare it with the setting at that time to see whether
    // the user switched the mode.
    m_wasChildModeActive = isChildModeActive();
    // In child mode the button opens a bubble instead of the info screen, and a second press
    // closes it. The scene is not paused here in that case.
    if (m_wasChildModeActive) {
        if (m_childModeBubbleBlockingButton)
            closeAboutBubble();
        else
            showAboutChildModeBubble();
        return;
    }
    pauseAnimations(true);
    Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(shared_from_this(), getBackgroundImage(),
                                                                    std::nullopt);
    showAds(false);
}

void MurrelViewController::closeTarvoltAboutWithCompletion(std::function<void()> completion) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("screen-exit", "screen-info", true);
    // Logged only when the mode differs from the one at opening. The argument tells the two ways
    // apart: true from the info screen, false from the bubble.
    if (isChildModeActive() != m_wasChildModeActive)
        logChildModeFlurryEventSwitch(true);
    resumeAnimations();
    Y4AboutUtils::closeAboutViewControllerWithCompletition(shared_from_this(), std::move(completion));
    positionRecordAndAboutButton();
    showAds(true);
    toggleAllControls(true);
}

// Entry from the info button. The floating ad and a pending grid animation are cleared away first,
// so that neither appears over what opens next.
void MurrelViewController::showAbout() {
    Y4PremiumAdManager::closeRichMediaFloaterAdIfShown();
    cancelPendingGridAnimation();
    showTarvoltAbout();
}

void MurrelViewController::showInfoInstructionAlert() {
    m_shouldShowChildModeInstruction = false;
    Y4AboutUtils::showInfoInstructionAlertOnView(view());
}

void MurrelViewController::showAboutChildModeBubble() {
    // The owner is made once and used again for later bubbles. weak_from_this is needed because
    // the owner must not extend the screen's life.
    if (!m_bubbleOwner)
        m_bubbleOwner = std::make_shared<BubbleOwner>(weak_from_this());
    // Tells the bubble where the button is; without a button an empty frame is passed.
    const pf::Rect frame = m_aboutButton ? m_aboutButton->frame() : pf::Rect();
    m_childModeBubbleBlockingButton =
        Y4AboutUtils::showAboutChildModeBubbleOnControllerAndAboutButtonFrame(shared_from_this(), m_bubbleOwner, frame);
    positionRecordAndAboutButton();
}

// Does nothing when no bubble is open. m_childModeBubbleBlockingButton is both the view that
// carries the bubble and the sign that one is open, so it is reset together with the removal.
void MurrelViewController::closeAboutBubble() {
    if (!m_childModeBubbleBlockingButton)
        return;
    for (const auto& subview : m_childModeBubbleBlockingButton->subviews()) {
        if (auto bubble = std::dynamic_pointer_cast<Y4ChildModeBubble>(subview)) {
            // The gate is sliding in: the bubble stays until it has answered.
            if (bubble->loadingGW())
                return;
            bubble->setDoNotShowParental(true);
        }
    }
    // Follows the loop, which walks this view's subviews. The reset also precedes the positioning
    // below, so the buttons are laid out with the bubble already gone.
    m_childModeBubbleBlockingButton->removeFromSuperview();
    m_childModeBubbleBlockingButton.reset();
    positionRecordAndAboutButton();
    toggleAllControls(true);
    if (isChildModeActive() != m_wasChildModeActive)
        logChildModeFlurryEventSwitch(false);
    closeCharacterAboutBubble();
}

// Gives an empty text when the file cannot be read, so callers need no error path.
std::string MurrelViewController::getAboutText() {
    return pf::readFileText(bundlePath("AboutQoz.txt")).value_or("");
}
