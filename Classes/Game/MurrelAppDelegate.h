#pragma once
// The application delegate, the one of the process: it runs the launch chain (microphone permission,
// first-start preparation, the main launch sequence that installs the grid and news, starts the
// server configuration, reachability and ads, and builds the main screen in the root navigation
// controller), reacts to the grid's notices, handles push notifications and URLs, owns the orientation
// policy of every screen and serves as the app's registry (getDelegate). Made on first use and kept for
// the process; the program hands it to pf::Application. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Classes/Engine/FirstStart/Y4ConvertOnStartViewController.h"
#include "Classes/Shell/Microphone/Y4MicrophonePermissionPopupDialogViewController.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdHost.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

class MurrelViewController;
class Y4FacebookSsoManager;
class Y4ReachabilityObserver;
class Y4UINavigationController;
class Y4UIWindow;
namespace pf {
class Image;
class ViewController;
class Window;
struct Notification;
} // namespace pf

class MurrelAppDelegate : public pf::ApplicationDelegate,
                          public pf::LocalNotificationDelegate,
                          public Y4MicrophonePermissionPopupDialogDelegate,
                          public Y4ConvertOnStartDelegate,
                          public pf::NavigationControllerDelegate,
                          public Y4ShellHost,
                          public Y4PremiumAdHost,
                          public std::enable_shared_from_this<MurrelAppDelegate> {
public:
    static constexpr const char* kLibVersion = "5.7.1";
    static constexpr const char* kFsatsKey = "fsats";
    static constexpr const char* kClearLoginDataKey = "clear_login_data";
    static constexpr const char* kDisplayResFile = "displayRes.txt";
    static constexpr const char* kBundleVersionFile = "bversion.txt";
    static constexpr const char* kUpdateAppProviderOffersNotification = "y4n_updateAppProviderOffers";
    static constexpr const char* kGridHasBeenLoadedNotification = "y4n_gridHasBeenLoaded";
    static constexpr const char* kFrostelAppID = "Frostel";
    static constexpr double kInterstitialSetUpDelay = 3.0;
    static constexpr int kMinimumInterstitialTimespan = 5;
    static constexpr int kPushFromSession = 3;

    // Builds the main screen for an interface name ("ParlinoViewControllerIpad" on a tablet,
    // "ParlinoViewController" elsewhere). The app's default builds the parrot scene; tests set their own.
    using MainViewFactory = std::function<std::shared_ptr<MurrelViewController>(const std::string& nibName)>;

    static std::shared_ptr<MurrelAppDelegate> getDelegate();
    // Tests only: the next getDelegate makes a new delegate; also forgets the once-per-run flags.
    static void resetForTests();

    MurrelAppDelegate();

    static void setMainViewFactory(MainViewFactory factory);
    // Reopening standard output and error on "/dev/null" at launch (on by default); a program that
    // reports on the console after launch switches it off.
    static void setDiscardsConsoleOutput(bool discard);

    // ---- Platform entry points --------------------------------------------------------------------
    bool didFinishLaunching(pf::Application& app, const nlohmann::json& options) override;
    void willTerminate(pf::Application& app) override;
    void didReceiveMemoryWarning(pf::Application& app) override;
    bool openURL(pf::Application& app, const std::string& url, const std::string& sourceApplication) override;
    // application:openURL:sourceApplication:annotation: (the older entry).
    bool applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
                                                       const nlohmann::json& annotation);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const pf::Error&);
    void applicationDidReceiveRemoteNotification(const nlohmann::json& payload);
    void didReceiveLocalNotification(const nlohmann::json& notification) override;
    // The named entries the platform's overrides above hand over to.
    void applicationDidReceiveMemoryWarning();
    // The newer entry: the social network's client library first (its sign-on returns), then the
    // sign-in library; the options carry the source application.
    bool applicationOpenURLOptions(const std::string& url, const nlohmann::json& options);
    // A reminder that comes due while the app runs changes nothing: the scene is already in front.
    void applicationDidReceiveLocalNotification(const nlohmann::json&) {}
    // Orientation masks: bit n for orientation n (1 portrait, 2 upside down, 3 landscape right,
    // 4 landscape left).
    unsigned applicationSupportedInterfaceOrientationsForWindow() const;
    void navigationControllerDidShowViewControllerAnimated(pf::NavigationController& nav,
                                                           const std::shared_ptr<pf::ViewController>& shown,
                                                           bool animated) override;

    // ---- Launch chain -----------------------------------------------------------------------------
    void startWithMicPopup();
    void showMicPopupDialogOnStart();
    void micPopupDialogDone() override;
    bool convertFilesOnStart();
    void Y4ConvertOnStartDone() override;
    bool launchTheAppDidFinishLaunchingWithOptions(pf::Application& app, const nlohmann::json& options);
    void manageCachesMigration();
    void checkIfDisplayTypeChanged();
    void handlePushNotificationsAtLaunch(const nlohmann::json& options);
    void handleLocalNotificationsAtLaunch(const nlohmann::json& options);
    void checkIfBundleVersionChanged();
    void pushForceGridNewsRefresh();
    void deleteGridFile();
    void handleUrlLaunchOptions(const std::string& url, const nlohmann::json& options);
    static std::optional<std::string> getAppIDFromOpenUrl(const std::string& url);
    void initMainView(const std::optional<std::string>& appID);
    static void switchToAppID(const std::optional<std::string>& appID);
    static std::shared_ptr<pf::Image> getBackgroundImage();

    // ---- Grid and ads -----------------------------------------------------------------------------
    void gridHasBeenLoaded(const pf::Notification& notification);
    void adProvidersUpdated();
    void registerForPushIfEnabled();
    void registerForPushNotifications();
    void startPrecachingAds();
    void setCanStartPrecachingAds(bool v) { m_canStartPrecachingAds = v; }
    void initY4InterstitialAds();
    static bool canShowInterstitialAd();
    static void resetInterstitialAdTime();
    // Y4PremiumAdHost: the main screen answers the positions.
    std::vector<std::string> getRichMediaAdHtmlSearchQueries() override;
    std::optional<std::string> getRichMediaAdHtmlDefaultPos() override;
    bool isRichMediaFloaterAdPos(const std::string& position) override;
    bool isRecordingScene() override;
    void restartInterstitialAdPause() override { resetInterstitialAdTime(); }
    // The spacing of the game screen's popups (the rate dialog's gate).
    static bool canShowPopUpAlert();
    static void resetPopUpAlertTime();

    // ---- Registry ---------------------------------------------------------------------------------
    const std::shared_ptr<MurrelViewController>& appViewController() const { return m_appViewController; }
    const std::shared_ptr<MurrelViewController>& getMainViewController() const { return m_appViewController; }
    // The value of the child-mode setting (off when there is no such item).
    bool childMode() const override;
    bool isRateAppShown() const override;
    bool isChildModeActive() const { return childMode(); }
    // Writes and announces the setting only when the value differs.
    void setChildMode(bool on) override;
    // The current app id, empty in this app; the talk animation and the info screen pick their
    // variants by it.
    std::string currentAppID() const override { return m_currentAppID; }
    std::optional<std::string> infoShopUrl() const override;
    std::optional<std::string> infoWebsiteUrl() const override;
    // The developer's provider pickers: both lists are empty in this app (only "All" is offered).
    std::vector<std::string> develAdProviders(bool interstitial) const override;
    void develAdProviderSelectionChanged(bool interstitial) override;
    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager() const { return m_facebookSsoManager; }
    void setFacebookSsoManager(std::shared_ptr<Y4FacebookSsoManager> m) { m_facebookSsoManager = std::move(m); }
    bool isSingleSignOnStart() const { return m_isSingleSignOnStart; }
    void setIsSingleSignOnStart(bool v) { m_isSingleSignOnStart = v; }
    // True after a social sign-on return; the microphone flow then leaves its fix-it popup away.
    std::shared_ptr<pf::Image> mainViewBackgroundImage() const override;
    bool dontShowMicFixItDialog() const override { return m_dontShowMicFixItDialog; }
    void setDontShowMicFixItDialog(bool on) { m_dontShowMicFixItDialog = on; }
    const std::shared_ptr<Y4ReachabilityObserver>& reachObserver() const { return m_reachObserver; }
    const std::optional<std::string>& startUrl() const { return m_startUrl; }
    void setStartUrl(const std::optional<std::string>& url) { m_startUrl = url; }
    bool didReceivePushNotification() const { return m_didReceivePushNotification; }
    void setDidReceivePushNotification(bool v) { m_didReceivePushNotification = v; }
    bool didReceiveLocalNotification() const { return m_didReceiveLocalNotification; }
    void setDidReceiveLocalNotification(bool v) { m_didReceiveLocalNotification = v; }
    bool gridHasBeenLoaded() const { return m_gridHasBeenLoaded; }
    bool didStartViaOpenUrl() const { return m_didStartViaOpenUrl; }
    bool canRegisterForPush() const { return m_canRegisterForPush; }
    // The launch options kept from the launch call (an empty object before it).
    const nlohmann::json& appLaunchOptions() const { return *m_appLaunchOptions; }
    const std::shared_ptr<Y4UIWindow>& window() const { return m_window; }
    const std::shared_ptr<Y4UINavigationController>& navController() const { return m_navController; }
    const std::shared_ptr<Y4MicrophonePermissionPopupDialogViewController>& micVc() const { return m_micVc; }
    std::shared_ptr<pf::ViewController> topViewController() const;
    static bool doesAlertViewExist();
    bool shouldResetSettings() const;
    void resetAllSettings();

    // The app-wide orientation policy (orientations 1 to 4, mask bit n for orientation n): on a
    // tablet portrait and upside down (mask 6), elsewhere portrait only (mask 2).
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const { return true; }

    // No developer ad-provider list in this app.
    std::optional<std::vector<std::string>> getAllDevelAdProviders() const { return std::nullopt; }
    // The identifier for the vendor; none when the device offers none or it is all zeros.
    static std::optional<std::string> getVendorId();
    static bool isFBLikePending();
    static void setFBLikePending();
    static bool isTwitterFollowPending();
    static void setTwitterFollowPending();

    // Once-per-run flags (tests read them).
    static bool precachingStarted();
    static bool interstitialLoadingStarted();

private:
    std::shared_ptr<Y4UIWindow> m_window;
    std::shared_ptr<MurrelViewController> m_appViewController;
    bool m_didStartViaOpenUrl = false;
    bool m_gridHasBeenLoaded = false;
    bool m_didReceivePushNotification = false;
    bool m_didReceiveLocalNotification = false;
    bool m_canRegisterForPush = false;
    bool m_isSingleSignOnStart = false;
    std::shared_ptr<Y4ReachabilityObserver> m_reachObserver;
    std::shared_ptr<Y4UINavigationController> m_navController;
    std::optional<std::string> m_startUrl;
    std::string m_currentAppID;
    bool m_dontShowMicFixItDialog = false;
    std::shared_ptr<nlohmann::json> m_appLaunchOptions;
    std::shared_ptr<Y4FacebookSsoManager> m_facebookSsoManager;
    std::shared_ptr<Y4MicrophonePermissionPopupDialogViewController> m_micVc;
    // Kept while the first-start preparation works.
    std::shared_ptr<Y4ConvertOnStartViewController> m_convertVc;
    bool m_canStartPrecachingAds = false;
    bool m_launched = false;
    pf::Subscriptions m_observers;
};
