#pragma once
// The promotion library's public face: class operations through which the app starts the library, gets
// the apps-grid button, shows pending news or the apps grid, registers push notifications, reads server
// configuration values and passes user facts. Operations marked "started" answer none or false until
// the library was started with initWithDelegate. Class operations; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Y4VelhavenDelegate;
namespace pf {
class Button;
class Image;
} // namespace pf

class Y4Velhaven {
public:
    using JsonPtr = std::shared_ptr<const nlohmann::json>;
    using OptString = std::optional<std::string>;

    // The promotion library's version, "5.7.1".
    static std::string getLibVersion();

    static void initWithDelegate(std::weak_ptr<Y4VelhavenDelegate> delegate);
    static void initWithDelegateWithDebugMode(std::weak_ptr<Y4VelhavenDelegate> delegate, bool debugMode);
    static bool isStarted();
    static void setDelegate(std::weak_ptr<Y4VelhavenDelegate> delegate); // started

    static std::shared_ptr<pf::Button> getGridButton();           // started
    static std::shared_ptr<pf::Image> getGridButtonImage();       // started
    static std::shared_ptr<pf::Image> getGridButtonImageRetina(); // started
    static bool showPendingNewsIfAvailable();                     // started
    static bool showAppsGridViewIfAvailable();                    // started
    static void disableRetinaGridButton();

    static std::string getAppUUID();
    static std::string getAppUUIDShort();

    // Server configuration values.
    static JsonPtr getAdRewardsProviders();
    static JsonPtr getInterstitalAdProviders();
    static JsonPtr getBannerAdProviders();
    static JsonPtr getVastAdProviders();
    static int getInterstitalAdsTimespan();
    static JsonPtr getExtendedAppAttributes();
    static OptString getCountryCode();
    static int getFloaterAdTimespan();
    static OptString getFloaterAdUrl();
    static int getVideoRollAdTimespan();
    static OptString getVideoPreRollAdUrl();
    static OptString getVideoPostRollAdUrl();
    static OptString getReportingId();

    // Push notifications.
    static void registerForPushNotificationsIfTriedBefore();                                           // started
    static void registerForPushNotificationsIfEnabled();                                               // started
    static void registerPushNotificationsToken(const std::optional<std::vector<std::uint8_t>>& token); // started
    static void registerPushNotificationsTokenWithHexString(const OptString& hexToken);                // started
    static void enableLocalNotificationsMode();
    // A push notification arrived: news wait longer, the next grid request says so and is due, and
    // this session's events carry the rewarded-push flag.
    static void setPushReceivedMode();
    static void setPushNotificationPayload(const nlohmann::json& payload);

    // Grid cache, player and request parameters.
    static bool cleanAppIfAppVersionChanged();
    static void setPlayerId(const OptString& playerId);
    static void deletePlayerAndGrid();
    static void addGridRequestQueryParameterForKey(const std::string& value, const std::string& key);
    static void addGridRequestBodyParameterForKey(const nlohmann::json& value, const std::string& key);
    static nlohmann::ordered_json getGridRequestQueryParameters();
    static bool hasCachedGrid();
    static bool isOnline();
    static bool isGridUpdateInProgress(); // started
    static void forceGridRefresh();       // started

    static void setKeychainPrefix(const std::string& prefix);
    static void enableNativePromoMode();
    // Years from 0 on are kept; a negative year changes nothing.
    static void setBirthYear(int year);
    // Codes above 0 are kept; 0 and below change nothing.
    static void setGender(int gender);
    // Asks the store for a review on systems from 10.3 on; false (and nothing asked) before.
    static bool requestRateAppIfAppropriate();

    // Whether popups and screens should count the status bar as zero-sized: only when the option is on
    // and the platform offers the background refresh status (system 7 and later).
    static bool statusBarZeroSizeOniOS7();
    static void setStatusBarZeroSizeOniOS7(bool on);
    // The app's windows follow the newer orientation geometry. Kept here for the key-window overlay of
    // the app's shell, which reads it.
    static void enableiOS8OrientationForY4Windows(bool enabled);
    static bool iOS8OrientationForY4WindowsEnabled();

    // Tests only: a library that was never started, with its options at their defaults.
    static void resetForTests();
};
