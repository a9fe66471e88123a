#pragma once
// Ties the app to the ads library: builds the app's per-network ids for the device's idiom and hands
// them to the ad manager, and derives the age-gate answer from the age chosen on the age screen when
// none is stored. Class operations; main thread.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class Y4VontalAdManager {
public:
    static constexpr const char* kUserSelectedAgeKey = "user_selected_age";

    static void initAds();
    static bool didInitAds();
    static nlohmann::json getAdsIdsConfig();
    static nlohmann::json getTestAdsIdsConfig();
    // The house ad's built-in images for this device.
    static std::optional<std::vector<std::string>> getY4AdDefaultImageNames();

    // Ids of networks the app no longer asks (outside the dictionary; nothing calls them), per idiom.
    static std::optional<std::string> getMadHouseApplicationId();
    static std::optional<std::string> getMadHouseBannerId();
    static std::optional<std::string> getMadHouseInterstitialId();
    static std::optional<std::string> getDoMobId();
    static std::optional<std::string> getDoMobBannerPosId();
    static std::optional<std::string> getDoMobInterstitialPosId();
    static std::optional<std::string> getManageInterstitialIds();
    static std::optional<std::string> getAdMarvelBannerId() { return std::nullopt; }
    static std::optional<std::string> getAdMarvelBannerPosId() { return std::nullopt; }
    static std::optional<std::string> getAdMarvelInterstitialId() { return std::nullopt; }
    static std::optional<std::string> getAdMarvelInterstitialPosId() { return std::nullopt; }
    static std::optional<std::string> getInMobiSplashscreenPlacementId() { return std::nullopt; }
    static std::optional<std::string> getFAADIntegrationKey() { return std::nullopt; }
    static std::optional<std::string> getFAADSecretKey() { return std::nullopt; }
    static std::optional<std::string> getBrightRollInterstitialSitePlacementId() { return std::nullopt; }
    static std::optional<nlohmann::ordered_json> getAdRequestParams() { return std::nullopt; }
    // As the ad manager's.
    static std::string getKeywordsWithParams(const nlohmann::ordered_json& params);
    // The platform's Foundation version number above 993 (iOS 7) or 1047.25 (iOS 8).
    static bool isiOS7OrHigher();
    static bool isiOS8OrHigher();

    // Tests only: never set up.
    static void resetForTests();
};
