// The game screen's popup chooser (newsletter question, rate dialog, news alert), the look it gives
// the shared rate dialog, and its reactions to the user's settings.
#include "Classes/Engine/Audio/SpeakHereController.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/NewsletterController.h"
#include "Classes/Game/Secondary/AboutViewControllerIpad.h"
#include "Classes/Game/Utils/UIDeviceHardware.h"
#include "Classes/Sharing/Y4AgeScreeningView.h"
#include "Classes/Shell/Microphone/Y4MicFixItPopup.h"
#include "Classes/Shell/Microphone/Y4MicWarningPopup.h"
#include "Classes/Shell/Y4AppsGridUtils.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"

// Chooses which popup the game screen puts up and brings the answers back to it. The alerts, the
// age screen and the microphone popups talk to one MurrelDialogOwner, which forwards to the screen
// while that is alive; the parental gate and the rate dialog get the screen itself. Closing the
// age screen or a microphone popup clears its flag and calls initViews, which carries the start
// on. The rest answers grid events and applies and logs changed settings. The look set here
// belongs to the shared rate dialog that showRateThisApp opens.
void MurrelViewController::styleRateThisApp() {
    const bool tablet = pf::Device::isPad();
    auto& rate = Y4RateApp::sharedRateApp();
    rate.setBackgroundImage(pf::Image::named(tablet ? "general_popup_ipad.png" : "general_popup.png"));
    rate.setButtonImage(pf::Image::named(tablet ? "general_popup_button_ipad.png" : "general_popup_button.png"));
    rate.setButtonLabelColor(pf::Color::white());
    rate.setLabelShadowColor(pf::Color::white(0));
    rate.setLabelColor(pf::Color::rgb(50, 50, 50));
    rate.setCloseButtonOffset(tablet ? pf::Size{-20, 20} : pf::Size{-5, 5});
    rate.setButtonFontName(std::string("HelveticaNeue-Bold"));
    rate.setButtonShadowColor(pf::Color::black(250.0 / 255.0));
    rate.setButtonShadowOffset({0, 1});
}

// Tries newsletter, rate dialog and news in that order, stops at the first that comes up and
// returns true for it. That branch also pauses the animations and resets the popup time. Child
// mode or a running recording rules out all three.
bool MurrelViewController::showNewsletterOrNewsAlertAndShowRateThisApp(bool newsletter, bool rate) {
    if (isChildModeActive() || !MurrelAppDelegate::canShowPopUpAlert() ||
        AnimRecording::sharedRecording()->isRecording())
        return false;
    auto self = std::dynamic_pointer_cast<pf::ViewController>(shared_from_this());
    // A false result is taken to mean that the newsletter question is now on screen, so nothing
    // else may follow.
    if (newsletter && !NewsletterController::sharedNewsletter()->checkIfUserHasSubscribedToNewsletter(self)) {
        pauseAnimations();
        MurrelAppDelegate::resetPopUpAlertTime();
        return true;
    }
    const auto grid = Y4AppsGrid::hasSharedAppsGrid() ? Y4AppsGrid::sharedAppsGrid() : nullptr;
    // The rate dialog is passed over when there is no grid yet or the grid did not start from its
    // cache.
    if (rate && shouldShowRateThisApp() && grid && grid->didStartWithCachedGrid()) {
        pauseAnimations();
        showRateThisApp();
        MurrelAppDelegate::resetPopUpAlertTime();
        return true;
    }
    // A newsletter alert that has already been shown suppresses the news alert, but just for calls
    // that allow the newsletter.
    if (newsletter && NewsletterController::sharedNewsletter()->didShowNewsletterAlert())
        return false;
    if (auto news = Y4News::sharedNews(); news && news->checkIfInAppNewsAlertToShow()) {
        pauseAnimations();
        MurrelAppDelegate::resetPopUpAlertTime();
        return true;
    }
    return false;
}

// The dialogs hold their owners weakly, and the microphone popups by a plain pointer: this object
// stands for the screen in all of them and ends with it.
class MurrelDialogOwner : public Y4PopupDialogDelegate,
                          public Y4AgeScreeningViewDelegate,
                          public Y4MicWarningPopupDelegate,
                          public Y4MicFixItPopupDelegate {
public:
    explicit MurrelDialogOwner(std::weak_ptr<pf::ViewController> screen) : m_screen(std::move(screen)) {}
    // The pointer from screen() keeps the screen alive for the whole call, even if the handler
    // drops its last other owner. Once the screen is gone the answer is dropped. The other
    // callbacks work the same way.
    void dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) override {
        if (auto s = screen())
            s->dialogButtonWithIndexSelected(dialog, index);
    }
    void okButtonPressed(Y4AgeScreeningView& view) override {
        if (auto s = screen())
            s->okButtonPressed(view);
    }
    void removeAgeScreenView(Y4AgeScreeningView& view) override {
        if (auto s = screen())
            s->removeAgeScreenView(view);
    }
    void micPopupButtonPressed() override {
        if (auto s = screen())
            s->micPopupButtonPressed();
    }
    void closeMicPopup() override {
        if (auto s = screen())
            s->closeMicPopup();
    }
    void closeMicFixView() override {
        if (auto s = screen())
            s->closeMicFixView();
    }

private:
    std::shared_ptr<MurrelViewController> screen() const {
        // The static cast is valid because dialogOwner is the one place that builds this object,
        // and it passes a MurrelViewController. A new caller must do the same.
        return std::static_pointer_cast<MurrelViewController>(m_screen.lock());
    }
    std::weak_ptr<pf::ViewController> m_screen;
};

std::shared_ptr<MurrelDialogOwner> MurrelViewController::dialogOwner() {
    // Created on first use and not in a constructor, where weak_from_this would still be empty.
    // m_dialogOwner is what keeps the object alive, since the dialogs don't.
    if (!m_dialogOwner)
        m_dialogOwner = std::make_shared<MurrelDialogOwner>(weak_from_this());
    return m_dialogOwner;
}

// ---- First-start questions ------------------------------------------------------------------------

void MurrelViewController::showInitialChildModeAlert() {
    // Another first-start popup is open: return before the key is written, so that a later call
    // can still ask.
    if (m_isShowingMicPopup || m_isShowingAgeScreeningPopup)
        return;
    auto& defaults = pf::UserDefaults::standard();
    if (defaults.boolForKey(kDidAskForChildModeKey))
        return;
    // The key is written before the question appears, so leaving the app with the dialog open
    // doesn't bring it back. A screen already in child mode counts as asked too.
    defaults.setBool(kDidAskForChildModeKey, true);
    defaults.synchronize();
    refreshAdProvidersFromGrid();
    if (isChildModeActive())
        return;
    m_inInitialChildModeScene = true;
    stopRecAndPauseAnimations();
    // The order of the buttons matters: YES is index 0, which childModeSelectedWithIndex takes as
    // consent, and NO is index 1.
    m_childModeAlert = showPopupDialog(
        pf::localizedString("Child Mode"), pf::localizedString("Do you want to use this app in Child Mode?"),
        {pf::localizedString("YES"), pf::localizedString("NO")}, Y4AlertPopupDialog::kChildModeTag);
}

// The tag is how dialogButtonWithIndexSelected tells the dialogs apart, so a new dialog needs a
// tag of its own and a branch there.
std::shared_ptr<Y4AlertPopupDialog> MurrelViewController::showPopupDialog(std::optional<std::string> title,
                                                                          std::string text,
                                                                          std::vector<std::string> buttons, int tag) {
    auto alert = pf::View::make<Y4AlertPopupDialog>(std::move(title), std::move(text));
    alert->setButtons(std::move(buttons));
    alert->setTag(tag);
    alert->setDelegate(std::weak_ptr<Y4PopupDialogDelegate>(dialogOwner()));
    alert->showDialog();
    return alert;
}

void MurrelViewController::dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) {
    if (dialog.tag() == Y4AlertPopupDialog::kChildModeTag) {
        // The scene state is cleared before the choice is acted on. The dialog must not be used
        // after this reset, which may release the last reference to it.
        m_childModeAlert.reset();
        m_inInitialChildModeScene = false;
        childModeSelectedWithIndex(index);
    } else if (dialog.tag() == kNewsAlertTag) {
        if (auto news = Y4News::sharedNews())
            news->newsAlertDidDismissWithButtonIndex(index);
    }
}

void MurrelViewController::childModeSelectedWithIndex(std::int32_t index) {
    if (index == 0)
        childModeSelected();
    else
        childModeNotSelected();
}

// Returns true when the age screen has been put up; the start then goes on from
// removeAgeScreenView. A stored age other than 0 means the question was answered.
bool MurrelViewController::showAgeScreeningViewIfNeeded() {
    if (pf::UserDefaults::standard().integerForKey(Y4AgeScreeningView::kUserSelectedAgeKey) != 0 ||
        !Y4AgeScreeningView::showAgeScren())
        return false;
    m_isShowingAgeScreeningPopup = true;
    m_ageScreen = pf::View::make<Y4AgeScreeningView>(view()->frame(), nullptr, nullptr, 2);
    m_ageScreen->setDelegate(std::weak_ptr<Y4AgeScreeningViewDelegate>(dialogOwner()));
    view()->addSubview(m_ageScreen);
    return true;
}

void MurrelViewController::okButtonPressed(Y4AgeScreeningView& screen) {
    removeAgeScreenView(screen);
}

void MurrelViewController::removeAgeScreenView(Y4AgeScreeningView& screen) {
    auto keep = screen.shared_from_this(); // the screen is inside its own button's action
    // The flag must be down before initViews, because showInitialChildModeAlert and
    // showUpdateBanner refuse to act while it is set.
    m_isShowingAgeScreeningPopup = false;
    screen.removeFromSuperview();
    m_ageScreen.reset();
    initViews();
}

// ---- The screen's microphone popups -----------------------------------------------------------------

void MurrelViewController::showMicPopupDialog(bool firstStart) {
    m_micPopupState = firstStart ? Y4MicWarningPopup::kStateAsk : Y4MicWarningPopup::kStateWarn;
    auto popup = Y4MicWarningPopup::initWithState(m_micPopupState);
    popup->setDelegate(dialogOwner().get());
    // Any earlier overlay goes first: overwriting m_micPopup would lose the handle to it while its
    // popups still point at the owner.
    removeMicOverlay();
    m_micPopup = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_micPopup->addSubviewAndCenterItWithSlideUpAnimationOnDone(popup, [] {});
}

void MurrelViewController::removeMicOverlay() {
    if (!m_micPopup)
        return;
    // Moving the pointer out empties m_micPopup, so a nested call returns at once, while the local
    // copy keeps the overlay alive until it has been detached.
    auto overlay = std::move(m_micPopup);
    // The popups name their owner by a plain pointer: they must not call a screen that has gone.
    for (const auto& sub : overlay->subviews()) {
        if (auto* warning = dynamic_cast<Y4MicWarningPopup*>(sub.get()))
            warning->setDelegate(nullptr);
        else if (auto* fix = dynamic_cast<Y4MicFixItPopup*>(sub.get()))
            fix->setDelegate(nullptr);
    }
    overlay->removeFromSuperview();
}

// In the warn state the button adds the fix-it guide to the same overlay, leaving the warning in
// place; closeMicFixView later takes both down. In the ask state the overlay goes and the system
// is asked for permission.
void MurrelViewController::micPopupButtonPressed() {
    if (m_micPopupState == Y4MicWarningPopup::kStateWarn) {
        auto guide = Y4MicFixItPopup::init();
        guide->setDelegate(dialogOwner().get());
        if (m_micPopup)
            m_micPopup->addSubview(guide);
        return;
    }
    removeMicOverlay();
    // The answer can arrive after this screen has gone, and the lambda holds a bare this, hence
    // the guard.
    pf::AudioSession::shared().requestRecordPermission(
        m_lifetime.guard([this](bool granted) { requestRecordPermissionFirstStartDone(granted); }));
}

// On the first start a refusal just sets m_audioRecordingDisabled: the prompt is marked as done
// and the start goes on, whatever the answer.
void MurrelViewController::requestRecordPermissionFirstStartDone(bool granted) {
    if (!granted)
        m_audioRecordingDisabled = true;
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool(kRecPermPromptKey, true);
    defaults.synchronize();
    m_isShowingMicPopup = false;
    initViews();
}

// After a refusal here the start waits: initViews isn't called and m_isShowingMicPopup stays as it
// is until closeMicPopup runs, once the user closes the warning.
void MurrelViewController::requestRecordPermissionNotFirstStartDone(bool granted) {
    if (granted) {
        m_isShowingMicPopup = false;
        initViews();
        return;
    }
    m_audioRecordingDisabled = true;
    pf::RunLoop::main().post(m_lifetime.guard([this] { showMicPopupDialogWarning(); }));
}

// Common exit for the warning and the guide: they share one overlay, so a single removal clears
// both before the start goes on.
void MurrelViewController::closeMicPopup() {
    removeMicOverlay();
    m_isShowingMicPopup = false;
    initViews();
}

void MurrelViewController::closeMicFixView() {
    closeMicPopup();
}

void MurrelViewController::showParentalGate() {
    m_gw = pf::View::make<Y4ParentalGateView>(
        pf::Rect{0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()});
    m_gw->setDelegate(std::shared_ptr<Y4ParentalGateViewDelegate>(shared_from_this(),
                                                                  static_cast<Y4ParentalGateViewDelegate*>(this)));
    m_gw->viewSetUp();
    m_gw->setBackgroundColor(pf::Color::black(130.0 / 255.0));
    view()->addSubview(m_gw);
}

// Passing the gate leads to the same step as YES in the child mode question, failing it to the
// same step as NO. The gate is taken down first in both cases.
void MurrelViewController::gateWaySuccess() {
    if (m_gw)
        m_gw->removeFromSuperview();
    m_gw.reset();
    childModeSelected();
}

void MurrelViewController::gateWayFailiure() {
    if (m_gw)
        m_gw->removeFromSuperview();
    m_gw.reset();
    childModeNotSelected();
}

void MurrelViewController::appNewsDidPreventLinkOpenWithUrlForNews(const std::string& url,
                                                                   Y4HTMLNewsViewController& news) {
    Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid(
        url, std::dynamic_pointer_cast<Y4HTMLNewsViewController>(news.shared_from_this()));
}

// ---- The apps grid ----------------------------------------------------------------------------------

void MurrelViewController::showAppsGrid() {
    // External links are allowed outside child mode only. The callback clears the stage for the
    // grid: ads off, floater closed, recording stopped and animations paused.
    const bool shown = Y4AppsGridUtils::showY4GridOnViewControllerCanShowExternalLinksOnGridWillShow(
        shared_from_this(), !isChildModeActive(), m_lifetime.guard([this] {
            showAds(false);
            Y4PremiumAdManager::closeRichMediaFloaterAdIfShown();
            stopRecAndPauseAnimations();
        }));
    // No grid came up, so there is no closing of it to wait for, and the screen is set up here
    // instead.
    if (!shown)
        initViews();
}

void MurrelViewController::cancelPendingGridAnimation() {
    // Cancels by name, so the string must match the one the delayed call was scheduled with.
    cancelPerform("showAppsGrid");
}

// Counterpart of the callback in showAppsGrid: animations resume if they are still paused after
// initViews, and the ads return. A recording that was stopped is not restarted.
void MurrelViewController::appGridDidClose() {
    initViews();
    if (m_animationsPaused)
        resumeAnimations();
    showAds(true);
}

void MurrelViewController::appGridDidFailToLoad(Y4HTMLAppsGridViewController&) {
    Y4AppsGridUtils::showAppGridDidFailToLoadTapAlert(view());
}

void MurrelViewController::appGridDidPreventLinkOpenWithUrlForGrid(const std::string& url,
                                                                   Y4HTMLAppsGridViewController& grid) {
    Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid(
        url, std::dynamic_pointer_cast<Y4HTMLNewsViewController>(grid.shared_from_this()));
}

void MurrelViewController::shopAppGridTapAlertViewOnView(const std::string& message,
                                                         const std::shared_ptr<pf::View>& view) {
    Y4AppsGridUtils::showAppGridTapAlertViewOnView(message, view);
}

void MurrelViewController::appGridNoInternetConnection() {
    Y4AppsGridUtils::showNoInternetConnectionTapAlertOnView(view());
}

void MurrelViewController::appGridDidPreventLinkOpenWithIndexForGrid(int, Y4NativeNewsViewController& grid) {
    Y4AppsGridUtils::showChildModeLinkOpenForNativeGrid(
        std::static_pointer_cast<Y4NativeNewsViewController>(grid.shared_from_this()));
}

bool MurrelViewController::shouldShowRateThisApp() {
    return !Y4RateApp::hasUserRatedApplication();
}

void MurrelViewController::showRateThisApp() {
    Y4RateApp::sharedRateApp().showUserApplicationRateDialog(
        std::shared_ptr<Y4RateAppDelegate>(shared_from_this(), static_cast<Y4RateAppDelegate*>(this)));
}

// The shared rate dialog lets go of this screen, and the animations paused before showRateThisApp
// run again.
void MurrelViewController::userFinishedRatingApp() {
    Y4RateApp::sharedRateApp().setDelegate({});
    resumeAnimations();
}

// ---- Reactions to the user's settings -----------------------------------------------------------

namespace {

// One row per setting. The effect may be null, as for superstar toys and child mode, whose changes
// are logged here and not applied. A plain function pointer takes no capturing lambda, so the
// effect gets the screen as an argument.
struct SettingReaction {
    const char* key;
    const char* p1; // the event's first parameter; none: no event of the table
    void (*effect)(MurrelViewController& screen, bool on);
};

const SettingReaction kSettingReactions[] = {
    {Y4CommonSettings::kViolenceEnabled, "violence",
     [](MurrelViewController& s, bool on) { s.setViolenceEnabled(on); }},
    {Y4CommonSettings::kUserRecordedVideos, "recorded-videos",
     [](MurrelViewController& s, bool on) { s.setMediaPreviewEnabled(on); }},
    {Y4CommonSettings::kSuperstarToys, "superstar-toys", nullptr},
    {Y4CommonSettings::kChildMode, "child-mode", nullptr},
    {Y4CommonSettings::kOptOutAdTracking, "disable-interest-ads",
     [](MurrelViewController&, bool on) { Y4AdManager::setAdTrackingDisabled(on); }},
};

void logSettingsEvent(const std::string& eid, const std::string& p1, const std::string& p2) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(eid, "settings", p1, p2, true);
}

} // namespace

void MurrelViewController::appSettingChange(const pf::Notification& notification) {
    std::shared_ptr<Y4SettingsItem> item;
    // The payload must hold exactly this pointer type: a shared_ptr to a derived item would give
    // null here and the change would be ignored.
    if (const auto* p = std::any_cast<std::shared_ptr<Y4SettingsItem>>(&notification.payload))
        item = *p;
    if (item) {
        const std::string& key = item->settingKey();
        const auto boolItem = std::dynamic_pointer_cast<Y4SettingsItemBool>(item);
        // A setting that isn't a bool item counts as off, both for the effect and in the log.
        const bool on = boolItem && boolItem->value();
        for (const auto& reaction : kSettingReactions) {
            if (key != reaction.key)
                continue;
            if (reaction.effect)
                reaction.effect(*this, on);
            logSettingsEvent("change", reaction.p1, on ? "on" : "off");
        }
        if (key == Y4CommonSettings::kClearLoginData) {
            logSettingsEvent("login-data", "decision", "yes");
            MurrelAppDelegate::getDelegate()->resetAllSettings();
        } else if (key == Y4CommonSettings::kOptOutAllAnalytics) {
            if (Y4Analitics::analyticsOptOut()) {
                // One last word before reporting stops: that it was switched off.
                auto event = Y4EventManager::eventWithIdAndGroudId("change", "settings");
                event->addParamForKey(std::string("tracking"), std::string("p1"));
                Y4EventManager::addEventUseActiveEventGroupsListFilter(event, false);
                // The events must be sent before reporting is disabled, or the one about switching
                // off could stay behind.
                Y4EventManager::sendEventsNow();
                Y4EventManager::disableReporting();
            } else {
                Y4EventManager::enableReporting();
            }
        }
    }
    if (notification.name == "y4_fb_yt_login_data_reset_notification")
        logSettingsEvent("login-data", "decision", "no");
}

// ---- Older info views, app hand-over and small helpers ----------------------------------------------

void MurrelViewController::closeAbout() {
    // On a tablet the about page is a presented controller that its presenter has to dismiss;
    // elsewhere it is a plain subview. Without a presenter the controller is just released.
    if (isTablet()) {
        if (m_aboutViewControllerIpad) {
            if (auto presenter = m_aboutViewControllerIpad->presentingViewController())
                presenter->dismissViewControllerAnimated(true);
            m_aboutViewControllerIpad.reset();
        }
        return;
    }
    if (m_aboutView) {
        m_aboutView->removeFromSuperview();
        m_aboutView.reset();
    }
}

void MurrelViewController::switchToAppID(const std::optional<std::string>& appID) {
    // Set before the recording is stopped or the animations are paused, so code run by either can
    // tell that the app is being switched.
    m_isSwitchingAppID = true;
    if (AnimRecording::sharedRecording()->isRecording())
        stopAnimationRecordingStopAudio(false, false);
    else
        pauseAnimations(false);
    MurrelAppDelegate::switchToAppID(appID);
}

void MurrelViewController::openAboutUrl() {
    pf::Application::shared().openURL(AboutViewControllerIpad::kMakerWebsite);
}

void MurrelViewController::initAudioSessionOnStart() {
    if (auto controller = SpeakHereController::initOnlyAudioSession())
        controller->activateAudioSessionDoSetActive(false, false);
}

bool MurrelViewController::isDeviceSlow(int deviceCode) {
    // The codes are matched one by one and not as a range: 3 and 4 are not slow although 5 is.
    return deviceCode == 1 || deviceCode == 2 || deviceCode == 5;
}

int MurrelViewController::getDeviceType() {
    // The result is an integer code, despite the name platformString.
    return UIDeviceHardware::platformString();
}

std::string MurrelViewController::bundlePath(const std::string& name) {
    return pf::joinPath(pf::Sandbox::bundlePath(), name);
}

std::string MurrelViewController::documentsPath(const std::string& name) {
    return pf::joinPath(pf::Sandbox::documentsPath(), name);
}
