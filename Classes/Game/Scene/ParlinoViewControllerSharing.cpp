// The scene's side of sharing: a stop of the record button opens the sharing screen (and the link
// screen after a publish); the scene hands itself over to other screens and takes itself back;
// reminders when the app leaves; the rate prompt after enough pokes.
#include <ctime>
#include <exception>

#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/Scene/ParlinoViewController.h"
#include "Classes/Sharing/Factories/Y4TextSharingFlowsFactory.h"
#include "Classes/Sharing/Factories/Y4VideoSharingFlowsFactory.h"
#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"
#include "Classes/Sharing/Views/Y4SharingMainView.h"
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"
#include "Classes/Sharing/Y4SharingPlaybackViewController.h"
#include "Classes/Shell/Y4HTMLStoreAdAppsGridViewController.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/LocalNotifications.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
// Takes a finished recording to the sharing screen and brings the scene back afterwards, and also
// handles the reminders, prompts and ads around leaving and returning. The scene is paused before
// another screen covers it. On the way back its picture and controls are restored first, and
// animations and ads follow once the other screen is gone. The app delegate's single sign-on flag
// switches to a second path, in which the scene's views are not built until the sharing screen
// closes. Callbacks passed to other screens hold the scene weakly and do nothing if it no longer
// exists.
bool isSignOnReturn() {
    auto delegate = MurrelAppDelegate::getDelegate();
    return delegate && delegate->isSingleSignOnStart();
}

// Null without an app delegate; the callers pass that on unchanged.
std::shared_ptr<Y4FacebookSsoManager> ssoManager() {
    auto delegate = MurrelAppDelegate::getDelegate();
    return delegate ? delegate->facebookSsoManager() : nullptr;
}

// The six pages of a sharing screen; the editor differs between a video and a link share.
void addPages(Y4SharingViewController& sharing, std::shared_ptr<Y4SharingMainView> main, bool video) {
    sharing.setMainView(std::move(main));
    sharing.setConvertingView(pf::View::make<Y4SharingConvertingView>());
    sharing.setAuthorizingView(pf::View::make<Y4SharingAuthorizingView>());
    if (video)
        sharing.setEditMessageView(pf::View::make<Y4SharingEditTitleAndMessageView>());
    else
        sharing.setEditMessageView(pf::View::make<Y4SharingEditMessageView>());
    sharing.setPublishingView(pf::View::make<Y4SharingPublishingView>());
    sharing.setAfterPublishView(pf::View::make<Y4SharingAfterPublishView>());
}
} // namespace

void ParlinoViewController::stopAnimationRecordingStopAudio(bool openSharing, bool stopAudio) {
    // The base stops the recording first, so the sharing screen opens on a finished one. Without a
    // request to share, nothing more happens and the scene is not paused.
    MurrelViewController::stopAnimationRecordingStopAudio(openSharing, stopAudio);
    if (!openSharing)
        return;
    // Must come before the screen opens: if opening fails, openSharing calls onSharingViewClose,
    // which undoes this pause.
    pauseBeforeMainControllerExit();
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    // The bool parameter hides the method of the same name, so this-> is required to reach it.
    this->openSharing([weak] {
        if (auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock()))
            self->pauseAfterMainControllerExit();
    });
}

void ParlinoViewController::startAnimationRecording() {
    // The shared recording must get its transform and aspect ratio before the base method starts
    // recording. Tablets use one fixed pair; on other devices the ratio depends on the display.
    auto recording = AnimRecording::sharedRecording();
    if (isTablet()) {
        recording->setRecordingTransform(1);
        recording->setRecordingAspectRatio(0);
    } else {
        recording->setRecordingTransform(2);
        recording->setRecordingAspectRatio(Y4Utils::isRetinaDisplay() ? 1 : 0);
    }
    MurrelViewController::startAnimationRecording();
}

bool ParlinoViewController::willInitViewsAndStartAnimations() {
    if (!isSignOnReturn())
        return true;
    // The view is not in the window yet while it loads, and only a screen in the window can
    // present: the sharing screen opens once the scene has appeared.
    m_openSharingWhenShown = true;
    // False holds back the scene's views; onSharingViewClose builds them later.
    return false;
}

void ParlinoViewController::viewDidAppear(bool animated) {
    MurrelViewController::viewDidAppear(animated);
    // If the view is still outside a window the request stays set, so a later appearance can try
    // again.
    if (!m_openSharingWhenShown || !view()->window())
        return;
    // Cleared before posting, so a second appearance does not open the screen twice.
    m_openSharingWhenShown = false;
    // After the appearance is over, so the presentation starts from a settled screen; not a named
    // delayed call, which a pause of the scene would cancel and leave the app on an empty scene.
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    pf::RunLoop::main().post([weak] {
        // No completion is needed, because on this path the scene was not paused beforehand.
        if (auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock()))
            self->openSharing({});
    });
}

std::shared_ptr<Y4SharingViewController> ParlinoViewController::sharingViewController() const {
    // Null if nothing is presented, and also if the presented screen is of another kind.
    return std::dynamic_pointer_cast<Y4SharingViewController>(presentedViewController());
}

void ParlinoViewController::openSharing(std::function<void()> completion) {
    // Declared outside the try block, so the check at the end can tell whether this very screen
    // was shown, even after an exception halfway.
    std::shared_ptr<Y4SharingViewController> sharing;
    try {
        const auto manager = ssoManager();
        auto flows = Y4VideoSharingFlowsFactory::
            createStandardVideoSharingFlowsWithNiceVideoFileNameYouTubeKeywordsFacebookSsoManager(
                kNiceVideoFileName, kYouTubeKeywords, manager);
        sharing = pf::ViewController::make<Y4SharingViewController>();
        // The pointer shares ownership with the scene itself but points at its delegate base, so
        // no second owner of the same object arises.
        sharing->setDelegate(std::shared_ptr<Y4SharingViewControllerDelegate>(
            shared_from_this(), static_cast<Y4SharingViewControllerDelegate*>(this)));
        std::weak_ptr<pf::ViewController> weak = weak_from_this();
        sharing->setCloseBlock([weak] {
            if (auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock()))
                self->onSharingViewClose();
        });
        sharing->setShareType(Y4ShareTypeVideo);
        sharing->setFacebookSsoManager(manager);
        // After a sign-on return the scene's views do not exist yet, and the screen is opened
        // without a playback page.
        if (!isSignOnReturn()) {
            auto playback = pf::ViewController::make<Y4SharingPlaybackViewController>();
            playback->animationView()->setContentMode(getAnimatedViewContentMode());
            playback->setRecordingAnimation(recAnimation());
            playback->setAudioController(audioController());
            sharing->setPlaybackViewController(playback);
        }
        // The flows are moved into the main page, so they must not be used after this line.
        addPages(*sharing, pf::View::make<Y4SharingMainView>(std::move(flows)), true);
        // A picture of the scene with the scene's own content mode, so the screen fades in over
        // what looks like the same view.
        sharing->addBackgroundImageWithContentMode(createImageFromCurrentAnimatedView(), getAnimatedViewContentMode());
        sharing->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
        presentCompatibleViewControllerAnimatedCompletion(sharing, true, std::move(completion));
    } catch (const std::exception& e) {
        pf::Log::warning(std::string("the sharing screen could not be built: ") + e.what());
    }
    // Covers an exception as well as a presentation that did not happen. The null test is needed
    // separately: with no screen built and none presented, both sides of the comparison would be
    // null and count as equal.
    if (!sharing || presentedViewController() != sharing) {
        // Nothing is shown over the scene, so it must not stay paused behind nothing.
        onSharingViewClose();
    }
}

void ParlinoViewController::onSharingViewClose() {
    // Read once, because the flag is cleared just below while the dismissal callback still needs
    // to know which path this was.
    const bool signOnReturn = isSignOnReturn();
    if (signOnReturn) {
        // Cleared before initViews, since willInitViewsAndStartAnimations answers false as long as
        // the flag is set. The delegate exists here, because the flag cannot read as true without
        // one.
        MurrelAppDelegate::getDelegate()->setIsSingleSignOnStart(false);
        // The scene's views were postponed at load; they are built now, for the first time.
        initViews();
        if (auto promo = Y4NativePromoManager::sharedManager())
            promo->onFirstSceneInit();
    } else {
        // Only the first half of the return: picture and controls are ready while the sharing
        // screen still covers the scene.
        resumeBeforeMainControllerEnter();
    }
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    auto afterDismiss = [weak, signOnReturn] {
        auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock());
        if (!self)
            return;
        // After a sign-on return the scene was not paused by this code, so there is nothing to
        // resume. The interstitial is requested on both paths.
        if (!signOnReturn)
            self->resumeAfterMainControllerEnter();
        self->displayInterstitalAdWithDelegate(self, self->interstitialDelegate());
    };
    // With a screen on top the rest waits for its dismissal. With none, as after a failed opening,
    // it runs at once.
    if (presentedViewController())
        dismissCompatibleViewControllerAnimatedCompletion(true, afterDismiss);
    else
        afterDismiss();
}

bool ParlinoViewController::openLinkSharingForFlowBySharingCompletion(const std::shared_ptr<Y4SharingFlow>& flow,
                                                                      Y4SharingViewController& sharing,
                                                                      std::function<void()> completion) {
    // A flow without a link gives an empty string, not an error.
    const std::string link = flow->shareLink().value_or(std::string());
    auto flows =
        flow->id() == "FB"
            ? Y4TextSharingFlowsFactory::createStandardLinkSharingFlowsWithLink(link)
            : Y4TextSharingFlowsFactory::
                  createStandardLinkSharingFlowsWithVideoTitleLinkLinkPictureUrlFacebookSsoManager(
                      flow->videoTitle().value_or(std::string()), link, flow->videoThumbnailUrl(), ssoManager());
    // Left before any screen is made; the completion is not called in this case.
    if (flows.empty())
        return false;
    auto linkSharing = pf::ViewController::make<Y4SharingViewController>();
    // The block is stored in the screen it closes. A strong pointer would make the screen own
    // itself, and it would not be freed.
    std::weak_ptr<pf::ViewController> weakLink = linkSharing;
    linkSharing->setCloseBlock([weakLink] {
        if (auto screen = std::static_pointer_cast<Y4ViewController>(weakLink.lock()))
            screen->dismissCompatibleViewControllerAnimatedCompletion(true);
    });
    linkSharing->setShareType(Y4ShareTypeLink);
    linkSharing->setFacebookSsoManager(ssoManager());
    auto main = pf::View::make<Y4SharingMainView>(std::move(flows));
    // Must be set before main goes into the pages; it tells the main page which published flow the
    // link came from.
    main->setLinkSharingFlow(flow);
    addPages(*linkSharing, main, false);
    // Takes over the picture behind the first sharing screen, so both sides of the flip match.
    // Without a background view there is no image and the mode falls back to ScaleAspectFill.
    const auto& background = sharing.backgroundView();
    linkSharing->addBackgroundImageWithContentMode(background ? background->image() : nullptr,
                                                   background ? background->contentMode()
                                                              : pf::ContentMode::ScaleAspectFill);
    linkSharing->setModalTransitionStyle(pf::ModalTransitionStyle::FlipHorizontal);
    sharing.presentCompatibleViewControllerAnimatedCompletion(linkSharing, true, std::move(completion));
    // Reports what is really presented, so the caller learns of a presentation that did not
    // happen.
    return sharing.presentedViewController() == linkSharing;
}

// ---- Screen hand-over ------------------------------------------------------------------------------

void ParlinoViewController::pauseBeforeMainControllerExit() {
    // Ads go first, including an open floater, so that none stays over the screen that is about to
    // appear.
    showAds(false);
    Y4PremiumAdManager::closeRichMediaFloaterAdIfShown();
    stopRecAndPauseAnimations();
}

void ParlinoViewController::resumeBeforeMainControllerEnter() {
    // Runs while the other screen may still be visible; anything that moves or shows ads belongs
    // in resumeAfterMainControllerEnter.
    resetAnimatedViewWithAnimationStartImage();
    toggleAllControls(true);
}

void ParlinoViewController::resumeAfterMainControllerEnter() {
    resumeAnimations();
    showAds(true);
}

// ---- Reminders ---------------------------------------------------------------------------------------

const std::vector<std::string>& ParlinoViewController::reminderTexts() {
    // didEnterBackground uses ten texts by fixed index, so the list must not get shorter. The
    // English text is also the key for the translation and has to match it exactly.
    static const std::vector<std::string> texts = {"Hey, wanna rock out with me? :-)",
                                                   "Need a friend? I\u2019m right here. With a guitar! :-)",
                                                   "I bet you can\u2019t hit me with a tomato! ;-)",
                                                   "Let's start a tomato fight in 3, 2, 1\u2026",
                                                   "I feel like dancing! Let\u2019s go! :-)",
                                                   ":D Haha, and then I was like\u2026 Oh hello there!",
                                                   "Do you wanna play?",
                                                   "Boo! It\u2019s me, Vontal Corvo!",
                                                   "Let\u2019s jam on my electric guitar!",
                                                   "Who's your favourite parrot? :-)"};
    return texts;
}

void ParlinoViewController::didEnterBackground() {
    // Each time the app leaves, the whole set is replaced. Without this, the reminders would pile
    // up with every visit.
    pf::LocalNotifications::cancelAllLocalNotifications();
    std::vector<std::string> texts;
    for (const auto& t : reminderTexts())
        texts.push_back(pf::localizedString(t));
    const std::size_t n = texts.size();
    // Shuffles from the front: place k swaps with a random place from k on. With n = 10, k = 3 and
    // a random value of 17, 17 % 7 = 3 and places 3 and 6 swap. The divisor goes down to 1, never
    // to 0.
    for (std::size_t k = 0; k < n; ++k)
        std::swap(texts[k], texts[k + random32() % (n - k)]);
    scheduleLocalNotificationWithText(7, texts[0]);
    scheduleLocalNotificationWithText(15, texts[1]);
    // Runs from day 30 to day 240 in steps of 30. With days 7 and 15 this makes ten reminders,
    // each with a different entry of the shuffled list, the last at index 9.
    for (int i = 0; i < 8; ++i)
        scheduleLocalNotificationWithText(30 * i + 30, texts[static_cast<std::size_t>(i) + 2]);
}

void ParlinoViewController::scheduleLocalNotificationWithText(int days, const std::string& text) {
    // Today's date at 19:00 local time, then the days added in the calendar (so a change of
    // daylight saving time keeps the hour).
    const std::time_t now = static_cast<std::time_t>(pf::Date::now().timeIntervalSince1970());
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 19;
    local.tm_min = 0;
    local.tm_sec = 0;
    // The day may run past the end of the month; mktime carries it over, so January 28 plus 7
    // becomes day 35 and thus February 4.
    local.tm_mday += days;
    // Lets mktime work out whether daylight saving time applies on the target day instead of
    // keeping today's setting.
    local.tm_isdst = -1;
    const std::time_t fire = std::mktime(&local);
    pf::LocalNotification notification;
    // The bracket is the distance between 1970 and the date type's own reference point. If now is
    // 5000 since 1970 and 3000 since the reference, it is 2000, and a fire time of 6000 becomes
    // 4000.
    notification.fireDate =
        static_cast<double>(fire) - (pf::Date::now().timeIntervalSince1970() - pf::Date::now().secondsSinceReference);
    notification.alertBody = text;
    // The local zone keeps the reminder at 19:00 where the user is, should the zone change.
    notification.timeZone = y4grid::localTimeZoneName();
    pf::LocalNotifications::scheduleLocalNotification(notification);
}

// ---- Rate prompt and ad positions ----------------------------------------------------------------------

void ParlinoViewController::showRateThisApp() {
    auto& rate = Y4RateApp::sharedRateApp();
    // Asks only users who have not rated, from the third counted session on, after more than three
    // counted pokes, and not during a recording, which the pause would disturb.
    if (!rate.hasUserRatedApplication() && Y4SessionCounter::getCount() > 2 && m_pokeCounter > 3 &&
        !AnimRecording::sharedRecording()->isRecording()) {
        // Every way out of the dialog has to resume the animations; the callbacks below do so.
        pauseAnimations();
        rate.showUserApplicationRateDialog(
            std::shared_ptr<Y4RateAppDelegate>(shared_from_this(), static_cast<Y4RateAppDelegate*>(this)));
    }
    // Counted after the test and also when no dialog appears. Counting from 0, the first four
    // calls see 0 to 3 and the fifth is the first to pass. The counter is not reset here.
    ++m_pokeCounter;
}

void ParlinoViewController::userFinishedRatingApp() {
    // Releases the delegate set for the dialog before the scene moves again.
    Y4RateApp::sharedRateApp().setDelegate({});
    resumeAnimations();
}

void ParlinoViewController::childModeSelected() {
    MurrelAppDelegate::getDelegate()->setChildMode(true);
    // Follows the mode change, so the controls are updated with the new setting.
    updateControls();
    resumeAnimations();
    showInfoInstructionAlert();
}

void ParlinoViewController::childModeNotSelected() {
    resumeAnimations();
}

void ParlinoViewController::childModeSelectedWithButtonIndex(int index) {
    // Button 0 switches child mode on; any other index switches it off. Reordering the dialog's
    // buttons would reverse the choice.
    const bool on = index == 0;
    MurrelAppDelegate::getDelegate()->setChildMode(on);
    updateControls();
    logChildModeFlurryEventFirstStart(on);
    resumeAnimations();
    if (on)
        showInfoInstructionAlert();
}

void ParlinoViewController::touchStoreAd() {
    if (!Y4HTMLStoreAdAppsGridViewController::canOpenStoreAd())
        return;
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    // The pause is tied to the moment before the grid shows, so the scene keeps running if the
    // grid does not open.
    Y4HTMLStoreAdAppsGridViewController::openStoreAdOnGridWillShow(shared_from_this(), [weak] {
        if (auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock()))
            self->pauseBeforeMainControllerExit();
    });
}

void ParlinoViewController::updateBtnStoreAdVisibility() {
    // The button needs both: an ad that can be opened and visible basic controls. Before the
    // button exists the call does nothing.
    if (m_btnStoreAd)
        m_btnStoreAd->setHidden(!Y4HTMLStoreAdAppsGridViewController::canOpenStoreAd() || basicControlsHidden());
}

void ParlinoViewController::gridHasBeenLoaded() {
    MurrelViewController::gridHasBeenLoaded();
    // Whether the store ad can be opened may have changed with the loaded grid, so the button is
    // checked again.
    updateBtnStoreAdVisibility();
}

void ParlinoViewController::handleRichMediaAdOnResumeAnimations() {
    // Undoes the state of a displayed ad once: the flag is cleared first, so another resume does
    // not show the controls again. The base method runs in either case.
    if (isRichMediaAdDisplayed()) {
        setIsRichMediaAdDisplayed(false);
        toggleAllControls(true);
        setAdParentViewVisible(true);
    }
    MurrelViewController::handleRichMediaAdOnResumeAnimations();
}

void ParlinoViewController::TarvoltNewsDisplayAlertWithTextAndCancelButtonAndConfirmButton(const std::string& text,
                                                                                           const std::string& cancel,
                                                                                           const std::string& confirm) {
    // The order fixes the button indexes, cancel 0 and confirm 1, and the tag tells this dialog
    // from others. It has no title.
    showPopupDialog(std::nullopt, text, {cancel, confirm}, kNewsAlertTag);
}

std::vector<std::string> ParlinoViewController::getRichMediaAdHtmlSearchQueries() {
    return {kIdleAdPosition, kGuitarAdPosition};
}

bool ParlinoViewController::isRichMediaFloaterAdPos(const std::string& pos) {
    // Of the two positions listed above, only the idle one floats over the scene; the guitar's
    // does not.
    return pos == kIdleAdPosition;
}

void ParlinoViewController::closeTarvoltAbout() {
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    // The interstitial waits until the about screen has closed, so the two do not compete for the
    // display.
    closeTarvoltAboutWithCompletion([weak] {
        if (auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock()))
            self->displayInterstitalAdWithDelegate(self, self->interstitialDelegate());
    });
}
