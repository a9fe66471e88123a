/*
 * Takes the app from process start to its main screen, then connects that screen with the server
 * configuration, ads and push. Launching is a chain of microphone popup, file conversion and
 * launch sequence; a stage hands over through a callback, or directly when it has nothing to do,
 * so the chain can finish inside one call or much later. The launch sequence registers for grid
 * news before it builds the screen, which is why many methods accept a missing main screen. The
 * shared delegate and the once-only flags belong to the process.
 */
#include "Classes/Game/MurrelAppDelegate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/Scene/ParlinoViewController.h"
#include "Classes/Game/TarvoltNews.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Classes/Sharing/Y4YouTubeSessionManager.h"
#include "Classes/Shell/Info/Y4AboutWebViewController.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/SignIn.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/LaunchOptions.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4NetworkActivityIndicator.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/UI/Y4UINavigationController.h"
#include "Y4Marketing/Classes/UI/Y4UIWindow.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

// Process-wide, main thread only.
std::shared_ptr<MurrelAppDelegate> s_delegate;
// The parrot scene is the app's main screen; tests install their own.
MurrelAppDelegate::MainViewFactory s_mainViewFactory = [](const std::string&) -> std::shared_ptr<MurrelViewController> {
    // The nib name is ignored here, so tablet and phone get the same controller class.
    return MurrelViewController::make<ParlinoViewController>();
};
// Read once, inside the launch sequence; a later change has no effect on streams already
// redirected.
bool s_discardConsoleOutput = true;
// These two flags make precaching and the first interstitial load happen once per process, however
// often the grid is loaded.
bool s_precachingStarted = false;
bool s_interstitialLoadingStarted = false;

std::optional<std::string> launchURL(const nlohmann::json& options) {
    if (options.is_object()) {
        auto it = options.find(pf::LaunchOptions::kURL);
        if (it != options.end() && it->is_string())
            return it->get<std::string>();
    }
    return std::nullopt;
}

std::string documentsFile(const char* name) {
    return pf::joinPath(pf::Sandbox::documentsPath(), name);
}

using pf::equalsIgnoringCase;

} // namespace

// ---- Process-wide instance ------------------------------------------------------------------------

std::shared_ptr<MurrelAppDelegate> MurrelAppDelegate::getDelegate() {
    // Created on first use and installed as the shell host at the same time, so host calls reach
    // this same object.
    if (!s_delegate) {
        s_delegate = std::make_shared<MurrelAppDelegate>();
        Y4ShellHost::install(s_delegate);
    }
    return s_delegate;
}

// Observers are cancelled first because their callbacks hold a bare pointer to the delegate. The
// main view factory and the console setting are left as they are.
void MurrelAppDelegate::resetForTests() {
    if (s_delegate)
        s_delegate->m_observers.cancelAll();
    s_delegate.reset();
    s_precachingStarted = false;
    s_interstitialLoadingStarted = false;
}

MurrelAppDelegate::MurrelAppDelegate()
    : m_appLaunchOptions(std::make_shared<nlohmann::json>(nlohmann::json::object())) {
    // The app's settings set must be in place before anything reads a setting.
    Y4CorvoSettingsController::install();
}

void MurrelAppDelegate::setMainViewFactory(MainViewFactory factory) {
    s_mainViewFactory = std::move(factory);
}

void MurrelAppDelegate::setDiscardsConsoleOutput(bool discard) {
    s_discardConsoleOutput = discard;
}

bool MurrelAppDelegate::precachingStarted() {
    return s_precachingStarted;
}

bool MurrelAppDelegate::interstitialLoadingStarted() {
    return s_interstitialLoadingStarted;
}

// ---- Platform entry points ------------------------------------------------------------------------

bool MurrelAppDelegate::didFinishLaunching(pf::Application&, const nlohmann::json& options) {
    pf::LocalNotifications::cancelAllLocalNotifications();
    *m_appLaunchOptions = options.is_object() ? options : nlohmann::json::object();
    Y4AboutWebViewController::installAsInfoScreenPages();
    // This may return with the launch unfinished: a popup or a conversion continues it later. The
    // options are therefore kept in m_appLaunchOptions and not passed along.
    startWithMicPopup();
    return true;
}

void MurrelAppDelegate::willTerminate(pf::Application&) {
    // The callbacks capture this without owning it, so they are withdrawn before the app goes
    // away.
    m_observers.cancelAll();
}

void MurrelAppDelegate::didReceiveMemoryWarning(pf::Application&) {
    applicationDidReceiveMemoryWarning();
}

void MurrelAppDelegate::applicationDidReceiveMemoryWarning() {
    SoundAnimation::clearStaticContent();
}

void MurrelAppDelegate::didReceiveLocalNotification(const nlohmann::json& notification) {
    applicationDidReceiveLocalNotification(notification);
}

bool MurrelAppDelegate::openURL(pf::Application&, const std::string& url, const std::string& sourceApplication) {
    return applicationOpenURLOptions(url, nlohmann::json{{"sourceApplication", sourceApplication}});
}

bool MurrelAppDelegate::applicationOpenURLOptions(const std::string& url, const nlohmann::json&) {
    // The social network's client library takes its own sign-on returns (and the token they carry),
    // as at launch; the sign-in library the rest of what it knows. Neither reaches the main screen
    // or the launch URL.
    if (pf::SocialGraph::applicationOpenURL(url) || Y4FacebookSsoManager::isSignOnReturnUrl(url))
        return true;
    return pf::SignIn::sharedInstance().handleURL(url);
}

bool MurrelAppDelegate::applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string&,
                                                                      const nlohmann::json&) {
    // Asks the sign-in library alone, whereas applicationOpenURLOptions tries the social network
    // first.
    return pf::SignIn::sharedInstance().handleURL(url);
}

void MurrelAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<std::uint8_t>& token) {
    Y4AppsGridPush::sharedPush()->registerPushNotificationsToken(token);
}

void MurrelAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const pf::Error&) {
    // A failed registration goes through the same call as a successful one, with no token.
    Y4AppsGridPush::sharedPush()->registerPushNotificationsToken(std::nullopt);
}

void MurrelAppDelegate::applicationDidReceiveRemoteNotification(const nlohmann::json& payload) {
    // Starts as an empty object so that a payload without a usable "aps" member passes through the
    // lookups below as one with neither badge nor alert.
    nlohmann::json aps = nlohmann::json::object();
    if (payload.is_object()) {
        auto it = payload.find("aps");
        if (it != payload.end() && it->is_object())
            aps = *it;
    }
    const bool hasBadge = aps.contains("badge") && !aps["badge"].is_null();
    const auto alert = aps.find("alert");
    // Only a plain text alert without a badge is shown. An alert sent as an object, or one that
    // comes with a badge, opens no view.
    if (!hasBadge && alert != aps.end() && alert->is_string())
        pf::AlertView::make("", alert->get<std::string>(), {}, {"OK"})->show();
    // Either a badge in the payload or one already on the icon marks the push as received. With an
    // icon badge of 3 and no badge in the payload, the mode is set and the icon goes back to 0.
    if (hasBadge || pf::LocalNotifications::applicationIconBadgeNumber() > 0) {
        m_didReceivePushNotification = true;
        Y4Velhaven::setPushReceivedMode();
        pf::LocalNotifications::setApplicationIconBadgeNumber(0);
    }
}

unsigned MurrelAppDelegate::applicationSupportedInterfaceOrientationsForWindow() const {
    // Each orientation is the bit at its own number, so portrait is 2 and upside down is 4. The
    // tablet mask comes to 2 + 4 + 8 + 16 = 30 and the phone mask, without upside down, to 26.
    constexpr unsigned portrait = 1u << 1, upsideDown = 1u << 2, right = 1u << 3, left = 1u << 4;
    return pf::Device::isPad() ? portrait | upsideDown | right | left : portrait | right | left;
}

void MurrelAppDelegate::navigationControllerDidShowViewControllerAnimated(
    pf::NavigationController&, const std::shared_ptr<pf::ViewController>& shown, bool) {
    // Other screens on the stack are ignored; the main screen is told both when it first appears
    // and when the user returns to it.
    if (m_appViewController && shown == std::static_pointer_cast<pf::ViewController>(m_appViewController))
        m_appViewController->navigationControllerDidShowMe();
}

// ---- Launch chain ---------------------------------------------------------------------------------

void MurrelAppDelegate::startWithMicPopup() {
    const auto url = launchURL(*m_appLaunchOptions);
    // rfind with position 0 is a prefix test. A launch by a URL beginning with "fb" skips the
    // microphone popup and goes straight to the next stage.
    if (url && url->rfind("fb", 0) == 0)
        micPopupDialogDone();
    else
        showMicPopupDialogOnStart();
}

void MurrelAppDelegate::showMicPopupDialogOnStart() {
    auto mic = pf::ViewController::make<Y4MicrophonePermissionPopupDialogViewController>(getBackgroundImage());
    // The member is set before handleMicPopupDialog, because micPopupDialogDone may run inside
    // that call and clears it. The local pointer keeps the controller alive until the call
    // returns.
    m_micVc = mic;
    mic->setDelegate(weak_from_this());
    mic->handleMicPopupDialog();
    // The flow may have finished inside that call; only a waiting screen goes on screen.
    if (m_micVc) {
        if (!m_window)
            m_window = pf::View::make<Y4UIWindow>();
        m_window->setRootViewController(m_micVc);
        m_window->makeKeyAndVisible();
    }
}

void MurrelAppDelegate::micPopupDialogDone() {
    // An empty m_micVc is also the sign to showMicPopupDialogOnStart that the popup is no longer
    // wanted.
    m_micVc.reset();
    if (!convertFilesOnStart())
        Y4ConvertOnStartDone();
}

bool MurrelAppDelegate::convertFilesOnStart() {
    auto convert = pf::ViewController::make<Y4ConvertOnStartViewController>();
    // False tells micPopupDialogDone to go on by itself; true means that the conversion screen
    // reports back through Y4ConvertOnStartDone.
    if (!convert->hasTasksToDo())
        return false;
    m_convertVc = convert;
    convert->setDelegate(weak_from_this());
    if (!m_window)
        m_window = pf::View::make<Y4UIWindow>();
    m_window->setRootViewController(convert);
    m_window->makeKeyAndVisible();
    // Started last, with the delegate and the window in place, so that the end of the tasks finds
    // a receiver.
    convert->startTasks();
    return true;
}

void MurrelAppDelegate::Y4ConvertOnStartDone() {
    launchTheAppDidFinishLaunchingWithOptions(pf::Application::shared(), *m_appLaunchOptions);
}

bool MurrelAppDelegate::launchTheAppDidFinishLaunchingWithOptions(pf::Application& app, const nlohmann::json& options) {
    // The sequence builds the process's one main screen; a second run would build a second one.
    if (m_launched)
        return true;
    // Set before the work begins, so a call that arrives while the sequence is still running is
    // turned away too.
    m_launched = true;

    Y4Utils::appUUID();
    if (s_discardConsoleOutput) {
        if (!std::freopen("/dev/null", "w+", stderr) || !std::freopen("/dev/null", "w+", stdout))
            pf::Log::warning("Could not discard the console output");
    }
    // The app is built against one library version and stops at once on another, before any of the
    // library's shared objects are set up here.
    if (Y4Velhaven::getLibVersion() != kLibVersion) {
        pf::Log::error("Promotion library version mismatch: " + Y4Velhaven::getLibVersion());
        std::abort();
    }
    manageCachesMigration();
    // Runs ahead of the news check and the grid load below, so that a check date invalidated here
    // already counts in this launch.
    checkIfDisplayTypeChanged();

    TarvoltNews::sharedNews();
    // Must come before the plain accessor below: the app's grid is installed only when no shared
    // grid exists yet.
    AppsGridNews::sharedAppsGridNews();
    auto grid = Y4AppsGrid::sharedAppsGrid();
    Y4NativePromoManager::enableNativePromo();
    if (Y4Analitics::analyticsOptOut())
        Y4EventManager::disableReporting();
    else
        Y4EventManager::enableReporting();

    // Needed from here on by both resetAllSettings and the sign-on check further down.
    m_facebookSsoManager = std::make_shared<Y4FacebookSsoManager>();
    // Allows push registration before the grid loads, since gridHasBeenLoaded may ask for it from
    // inside startUpGridLoadSequence.
    handlePushNotificationsAtLaunch(options);
    // A stale grid file has to be deleted before the load sequence could read it.
    checkIfBundleVersionChanged();
    Y4NetworkActivityIndicator::init();
    // Added before the load starts so that the grid's requests can carry the child mode from the
    // first one on.
    grid->addOptionalUrlParameterForKey(childMode() ? "1" : "0", "cm");
    Y4News::sharedNews()->checkForNewsIfNeeded({});

    auto& center = pf::NotificationCenter::defaultCenter();
    // Registered before the load sequence, or an announcement made during it would be missed.
    m_observers += center.observe(Y4AppsGrid::kGridHasBeenLoadedNotification, nullptr,
                                  [this](const pf::Notification& n) { gridHasBeenLoaded(n); });
    // May announce the grid from inside this call, before the main screen exists.
    grid->startUpGridLoadSequence();

    app.setStatusBarHidden(true);
    m_reachObserver = Y4ReachabilityObserver::sharedObserver();
    Y4VontalAdManager::initAds();
    Y4PremiumAdManager::setHost(weak_from_this());

    // Done before the sign-on check, so that session data arriving with this launch is not wiped
    // by the reset.
    if (shouldResetSettings())
        resetAllSettings();

    m_didStartViaOpenUrl = false;
    const auto url = launchURL(options);
    // A return from the social network's sign-on also suppresses the microphone help dialog for
    // this start.
    if (m_facebookSsoManager->determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(url, options)) {
        m_isSingleSignOnStart = true;
        m_dontShowMicFixItDialog = true;
    }
    if (options.is_object() && !options.empty()) {
        m_didStartViaOpenUrl = url.has_value();
        // Has to precede initMainView, which takes the app ID that this call may set.
        if (url)
            handleUrlLaunchOptions(*url, options);
    }

    initMainView(m_currentAppID);
    // The main screen may be absent, because initMainView gives up when the factory returns
    // nothing.
    if (m_appViewController)
        m_appViewController->setDidStartViaOpenURL(m_didStartViaOpenUrl);

    // The popup or the conversion may have made the window already; a launch that needed neither
    // makes it here.
    if (!m_window)
        m_window = pf::View::make<Y4UIWindow>();
    m_window->setRootViewController(m_navController);
    m_window->makeKeyAndVisible();
    // Released only after the window has its new root, so the conversion screen stays alive while
    // it is still on display.
    m_convertVc.reset();

    // Registered after the main screen is built, so provider updates normally find a screen whose
    // ads can be set up.
    m_observers += center.observe(Y4AppsGrid::kAdProvidersUpdatedNotification, nullptr,
                                  [this](const pf::Notification&) { adProvidersUpdated(); });
    return true;
}

void MurrelAppDelegate::manageCachesMigration() {
    Y4ConvertOnStartViewController::manageDoNotBackupState();
    Y4Utils::migrateToCachesAndFlagDoNotBackup("YoutubeThumbPreview");
}

// The notes of the last launch (its display resolution, its bundle version) are one short line each.
constexpr std::size_t kMaxLaunchNoteFileBytes = 4096;

void MurrelAppDelegate::checkIfDisplayTypeChanged() {
    const std::string current = AppsGridNews::getDisplayResolutionStr();
    const std::string path = documentsFile(kDisplayResFile);
    const auto stored = pf::readFileText(path, kMaxLaunchNoteFileBytes);
    // An unchanged display class needs neither a refresh nor a write.
    if (stored && *stored == current)
        return;
    // A missing note means there is nothing to compare with, so it is written without forcing a
    // refresh. A stored "480" against a current "960" does force one.
    if (stored)
        pushForceGridNewsRefresh();
    // A failed write is retried by the next launch.
    pf::writeFileAtomically(path, current);
}

void MurrelAppDelegate::handlePushNotificationsAtLaunch(const nlohmann::json& options) {
    // registerForPushNotifications does nothing until this is set.
    m_canRegisterForPush = true;
    if (options.is_object()) {
        auto it = options.find(pf::LaunchOptions::kRemoteNotification);
        if (it != options.end() && it->is_object()) {
            m_didReceivePushNotification = true;
            Y4Velhaven::setPushNotificationPayload(*it);
        }
    }
    if (pf::LocalNotifications::applicationIconBadgeNumber() != 0) {
        m_didReceivePushNotification = true;
        pf::LocalNotifications::setApplicationIconBadgeNumber(0);
    } else {
        m_didReceivePushNotification = false;
    }
    if (m_didReceivePushNotification)
        Y4Velhaven::setPushReceivedMode();
    // Raising the badge and dropping it again forces a real change to zero even when it was zero
    // already.
    pf::LocalNotifications::setApplicationIconBadgeNumber(1);
    pf::LocalNotifications::setApplicationIconBadgeNumber(0);
}

void MurrelAppDelegate::handleLocalNotificationsAtLaunch(const nlohmann::json& options) {
    if (options.is_object() && options.contains(pf::LaunchOptions::kLocalNotification))
        m_didReceiveLocalNotification = true;
}

void MurrelAppDelegate::checkIfBundleVersionChanged() {
    const std::string current = Y4AppsGridItem::getAppVersion();
    const std::string path = documentsFile(kBundleVersionFile);
    const auto stored = pf::readFileText(path, kMaxLaunchNoteFileBytes);
    // Unlike the display check, a missing note counts as a change here, so a first launch also
    // refreshes, deletes the grid file and prepares the gallery folder.
    if (stored && *stored == current)
        return;
    pushForceGridNewsRefresh();
    deleteGridFile();
    Y4MediaGalleryHelper::sharedGalleryHelper()->prepareGalleryDirectory();
    // Written last, so a launch that is cut short before this point repeats the steps above next
    // time.
    pf::writeFileAtomically(path, current);
}

void MurrelAppDelegate::pushForceGridNewsRefresh() {
    // Nothing is loaded here; clearing both dates only makes the next regular checks due.
    Y4AppsGrid::invalidateLastCheckDate();
    Y4News::invalidateLastCheckDate();
}

void MurrelAppDelegate::deleteGridFile() {
    pf::removeAll(Y4AppsGrid::dataFilePath());
}

void MurrelAppDelegate::handleUrlLaunchOptions(const std::string& url, const nlohmann::json&) {
    if (url.empty())
        return;
    m_startUrl = url;
    // No launch URL selects other character content in this app.
    m_currentAppID = getAppIDFromOpenUrl(url).value_or("");
}

std::optional<std::string> MurrelAppDelegate::getAppIDFromOpenUrl(const std::string&) {
    return std::nullopt;
}

void MurrelAppDelegate::initMainView(const std::optional<std::string>& appID) {
    const std::string nibName = pf::Device::isPad() ? "ParlinoViewControllerIpad" : "ParlinoViewController";
    std::shared_ptr<MurrelViewController> screen = s_mainViewFactory ? s_mainViewFactory(nibName) : nullptr;
    // Leaves before any shared state is touched, so a failed switch keeps the old screen, its
    // sound content and its app ID.
    if (!screen) {
        pf::Log::error("No main screen to show");
        return;
    }
    const std::string id = appID.value_or("");
    // The new ID is set and the static sound content dropped together, so sounds held for the
    // previous ID are not carried over.
    SoundAnimation::setDefaultAppID(id);
    SoundAnimation::clearStaticContent();
    MurrelViewController::setAppRecordSampleRate();
    // The old shared recording is let go before the new screen takes its place.
    AnimRecording::releaseSharedRecording();

    m_appViewController = screen;
    m_currentAppID = id;
    // A screen that does not implement Y4NewsDelegate leaves the present news delegate unchanged.
    if (auto newsDelegate = std::dynamic_pointer_cast<Y4NewsDelegate>(screen))
        Y4News::sharedNews()->setDelegate(newsDelegate);

    // The first call builds the navigation controller with the screen as its root and returns.
    // Later calls are content switches and go on below, which is why the launch URL survives the
    // first call and is dropped by a switch.
    if (!m_navController) {
        m_navController = pf::ViewController::make<Y4UINavigationController>(screen);
        m_navController->setDelegate(weak_from_this());
        m_navController->setNavigationBarHidden(true);
        m_navController->setBarStyle(pf::BarStyle::BlackTranslucent);
        return;
    }
    m_startUrl.reset();
    if (!equalsIgnoringCase(id, kFrostelAppID)) {
        m_navController->setViewControllers({screen}, true);
        return;
    }
    auto top = m_navController->topViewController();
    // The new screen is slid under the visible one and then revealed by a pop, so the change looks
    // like going back. With A on top the stack becomes screen, A and ends as screen alone.
    std::vector<std::shared_ptr<pf::ViewController>> stack{screen};
    if (top)
        stack.push_back(top);
    m_navController->setViewControllers(stack, false);
    m_navController->popToRootViewControllerAnimated(true);
}

void MurrelAppDelegate::switchToAppID(const std::optional<std::string>& appID) {
    // Works on the shared delegate, creating it if need be.
    getDelegate()->initMainView(appID);
}

std::vector<std::string> MurrelAppDelegate::develAdProviders(bool interstitial) const {
    // Interstitial providers come from the delegate's own list, banner providers from the main
    // screen, which gives an empty list until it exists.
    if (interstitial)
        return getAllDevelAdProviders().value_or(std::vector<std::string>{});
    return m_appViewController ? m_appViewController->getAllDevelAdProviders() : std::vector<std::string>{};
}

void MurrelAppDelegate::develAdProviderSelectionChanged(bool interstitial) {
    if (!interstitial) {
        if (m_appViewController)
            m_appViewController->refreshAdProvidersFromGrid();
        return;
    }
    const auto stored = pf::UserDefaults::standard().stringForKey("devel_interstitial_ad_provider_selection_key");
    std::vector<std::string> providers = getAllDevelAdProviders().value_or(std::vector<std::string>{});
    // No stored choice and the choice "All" both keep the full list; anything else narrows it to
    // that one provider.
    if (stored && *stored != "All")
        providers = {*stored};
    auto controller = Y4InterstitialAdsController::sharedController();
    controller->setAdProviders(providers);
    if (m_appViewController)
        controller->setDelegate(std::static_pointer_cast<Y4InterstitialAdsControllerDelegate>(m_appViewController));
    // Loads at once on every change, without the once-only flag that initY4InterstitialAds uses.
    controller->startLoadingNewAd();
}

std::shared_ptr<pf::Image> MurrelAppDelegate::getBackgroundImage() {
    std::string name;
    if (pf::Device::isPad()) {
        name = "Default-Portrait~ipad.png";
    } else if (!Y4Utils::isRetinaDisplay()) {
        name = "Default.png";
    } else {
        const auto bounds = pf::Screen::main().bounds();
        // The longer side is compared so that the screen's rotation does not matter: 320 x 568 and
        // 568 x 320 both select the tall image.
        name = std::max(bounds.width(), bounds.height()) == 568 ? "Default-568h@2x.png" : "Default@2x.png";
    }
    const std::string path = pf::Sandbox::pathForResource(name, "");
    // Decoded only if the popup is shown: a start whose permission is settled never draws it.
    if (auto image = path.empty() ? nullptr : pf::Image::fromFileDeferred(path))
        return image;
    // A bundle without launch images shows a plain background behind the permission popups: one
    // pixel, which its image view stretches over the screen (a launch that shows no popup then
    // fills no screen-sized image).
    return pf::Image::filled(1, 1, pf::Color::rgb(0, 0, 0));
}

// ---- Grid and ads ---------------------------------------------------------------------------------

void MurrelAppDelegate::gridHasBeenLoaded(const pf::Notification&) {
    auto& center = pf::NotificationCenter::defaultCenter();
    // Offers and push registration belong to the first load only; the notification and gallery
    // download below follow every load.
    if (!m_gridHasBeenLoaded) {
        center.post(kUpdateAppProviderOffersNotification);
        registerForPushIfEnabled();
    }
    center.post(kGridHasBeenLoadedNotification);
    // Must be set before startPrecachingAds, which returns at once while it is false.
    m_gridHasBeenLoaded = true;
    startPrecachingAds();
    // A cached configuration is loaded before the game screen exists: the screen is looked up when
    // the gallery is ready, not now.
    std::weak_ptr<MurrelAppDelegate> weak = weak_from_this();
    Y4MediaGalleryHelper::sharedGalleryHelper()->downloadNewContentAndGalleryIfNeeded([weak] {
        if (auto self = weak.lock(); self && self->m_appViewController)
            self->m_appViewController->mediaGalleryReady();
    });
}

void MurrelAppDelegate::adProvidersUpdated() {
    if (m_appViewController)
        m_appViewController->initAds();
    // Runs even without a main screen; the controller then gets a null delegate.
    initY4InterstitialAds();
}

void MurrelAppDelegate::registerForPushIfEnabled() {
    registerForPushNotifications();
}

void MurrelAppDelegate::registerForPushNotifications() {
    // Two conditions hold registration back: the launch must have reached its push step, and the
    // session count must be at least kPushFromSession.
    if (m_canRegisterForPush && Y4SessionCounter::getCount() >= kPushFromSession)
        Y4AppsGridPush::sharedPush()->registerForPushNotifications();
}

void MurrelAppDelegate::startPrecachingAds() {
    if (!m_gridHasBeenLoaded || s_precachingStarted)
        return;
    s_precachingStarted = true;
    std::weak_ptr<MurrelAppDelegate> weak = weak_from_this();
    // The task holds a weak pointer, so a delegate that is gone when the delay ends is simply
    // skipped.
    pf::RunLoop::main().schedule(kInterstitialSetUpDelay, [weak] {
        if (auto self = weak.lock())
            self->initY4InterstitialAds();
    });
    Y4PremiumAdManager::sharedManager()->initAndLoadNewAd();
}

void MurrelAppDelegate::initY4InterstitialAds() {
    if (!canShowInterstitialAd())
        return;
    auto controller = Y4InterstitialAdsController::sharedController();
    std::vector<std::string> providers;
    // A missing or malformed list gives no providers, and entries that are not text are passed
    // over.
    if (const auto list = Y4AppsGrid::sharedAppsGrid()->fullScreenAdProvidersList(); list && list->is_array())
        for (const auto& p : *list)
            if (p.is_string())
                providers.push_back(p.get<std::string>());
    controller->setAdProviders(providers);
    controller->setDelegate(std::dynamic_pointer_cast<Y4InterstitialAdsControllerDelegate>(m_appViewController));
    // Later calls still refresh the providers and the delegate but do not start another load.
    if (!s_interstitialLoadingStarted) {
        s_interstitialLoadingStarted = true;
        controller->startLoadingNewAd();
    }
}

bool MurrelAppDelegate::canShowPopUpAlert() {
    return Y4RateApp::canShowPopUpAlert();
}

void MurrelAppDelegate::resetPopUpAlertTime() {
    Y4RateApp::resetPopUpAlertTime();
}

bool MurrelAppDelegate::canShowInterstitialAd() {
    // Child mode overrides every timing rule below.
    if (getDelegate()->childMode())
        return false;
    const int interval = Y4AppsGrid::sharedAppsGrid()->fullScreenAdsTimespan();
    // A timespan below the minimum from the server turns interstitials off altogether; it is not
    // raised to the minimum.
    if (interval < kMinimumInterstitialTimespan)
        return false;
    const double last = pf::UserDefaults::standard().doubleForKey(kFsatsKey);
    // A value this small is taken as no ad shown yet. Otherwise the full interval must have
    // passed: with a last time of 1000 and an allowed interval of 300, ads return once the clock
    // is beyond 1300.
    if (last < 100.0)
        return true;
    return interval + last < pf::Date::now().secondsSinceReference;
}

void MurrelAppDelegate::resetInterstitialAdTime() {
    // Stores seconds on the same clock that canShowInterstitialAd compares with, and restarts the
    // interval.
    pf::UserDefaults::standard().setDouble(kFsatsKey, pf::Date::now().secondsSinceReference);
}

std::vector<std::string> MurrelAppDelegate::getRichMediaAdHtmlSearchQueries() {
    return m_appViewController ? m_appViewController->getRichMediaAdHtmlSearchQueries() : std::vector<std::string>{};
}

std::optional<std::string> MurrelAppDelegate::getRichMediaAdHtmlDefaultPos() {
    std::string pos = m_appViewController ? m_appViewController->getRichMediaAdHtmlDefaultPos() : std::string();
    // An empty position is turned into no value, so callers need to test for one case only.
    return pos.empty() ? std::nullopt : std::optional<std::string>(pos);
}

bool MurrelAppDelegate::isRichMediaFloaterAdPos(const std::string& position) {
    return m_appViewController && m_appViewController->isRichMediaFloaterAdPos(position);
}

bool MurrelAppDelegate::isRecordingScene() {
    auto recording = AnimRecording::sharedRecording();
    return recording && recording->isRecording();
}

// ---- Registry -------------------------------------------------------------------------------------

bool MurrelAppDelegate::isRateAppShown() const {
    return Y4RateApp::isShown();
}

bool MurrelAppDelegate::childMode() const {
    const auto item = Y4SettingsController::settingChildMode();
    // A missing settings item counts as child mode off.
    return item && item->value();
}

void MurrelAppDelegate::setChildMode(bool on) {
    const auto item = Y4SettingsController::settingChildMode();
    // An unchanged value is not written again, which avoids a needless settings change.
    if (item && item->value() != on)
        item->setValue(on);
}

std::shared_ptr<pf::ViewController> MurrelAppDelegate::topViewController() const {
    // Before the navigation controller exists, the main screen itself is the starting point, and
    // it may still be null.
    std::shared_ptr<pf::ViewController> top = m_navController
                                                  ? m_navController->topViewController()
                                                  : std::shared_ptr<pf::ViewController>(m_appViewController);
    // Follows presented screens to the end, so a dialog shown over another dialog is the one
    // returned.
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

bool MurrelAppDelegate::doesAlertViewExist() {
    return !pf::AlertView::visibleAlerts().empty();
}

bool MurrelAppDelegate::shouldResetSettings() const {
    return pf::UserDefaults::standard().boolForKey(kClearLoginDataKey);
}

void MurrelAppDelegate::resetAllSettings() {
    if (m_facebookSsoManager)
        m_facebookSsoManager->clearSessionData();
    Y4YouTubeSessionManager::logout();
    auto& defaults = pf::UserDefaults::standard();
    // Cleared only after both logouts, so a reset interrupted earlier is still requested at the
    // next launch. Zero reads back as false in shouldResetSettings.
    defaults.setInteger(kClearLoginDataKey, 0);
    defaults.synchronize();
}

bool MurrelAppDelegate::shouldAutorotateToInterfaceOrientation(int orientation) const {
    if (pf::Device::isPad())
        return orientation == 1 || orientation == 2;
    return orientation == 1;
}

unsigned MurrelAppDelegate::supportedInterfaceOrientations() const {
    // The same choice as a bit mask: 6 is bits 1 and 2, 2 is bit 1 alone. It is narrower than the
    // window's mask, which also admits landscape.
    return pf::Device::isPad() ? 6u : 2u;
}

std::optional<std::string> MurrelAppDelegate::infoShopUrl() const {
    // Null when a plain grid is installed, in which case there is no address to give.
    auto grid = AppsGridNews::sharedAppGrid();
    return grid ? grid->infoShopUrl() : std::nullopt;
}

std::optional<std::string> MurrelAppDelegate::infoWebsiteUrl() const {
    auto grid = AppsGridNews::sharedAppGrid();
    return grid ? grid->infoWebsiteUrl() : std::nullopt;
}

std::shared_ptr<pf::Image> MurrelAppDelegate::mainViewBackgroundImage() const {
    return m_appViewController ? m_appViewController->getBackgroundImage() : nullptr;
}

std::optional<std::string> MurrelAppDelegate::getVendorId() {
    auto id = Y4Utils::getVendorIdFromSystem();
    if (!id || *id == "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

bool MurrelAppDelegate::isFBLikePending() {
    // Kept in the user defaults, so a pending state outlasts the process; the Twitter flag below
    // works the same way.
    return pf::UserDefaults::standard().boolForKey("fblp");
}

void MurrelAppDelegate::setFBLikePending() {
    pf::UserDefaults::standard().setBool("fblp", true);
}

bool MurrelAppDelegate::isTwitterFollowPending() {
    return pf::UserDefaults::standard().boolForKey("twfp");
}

void MurrelAppDelegate::setTwitterFollowPending() {
    pf::UserDefaults::standard().setBool("twfp", true);
}
