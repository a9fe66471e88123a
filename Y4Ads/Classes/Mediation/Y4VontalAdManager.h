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

    // The dictionary's ids, each read from the app's table for this idiom; none where the app has no id.
    static std::optional<std::string> getAdMobSiteId();
    static std::optional<std::string> getAdMobInterstitialSiteId();
    static std::optional<std::string> getAdXSiteId();
    static std::optional<std::string> getAdXInterstitialSiteId();
    static std::optional<std::string> getAdx2ndBannedID();
    static std::optional<std::string> getInMobiSiteId();
    static std::optional<std::string> getInMobiInterstitialSiteId();
    static std::optional<std::string> getInMobiBanner13PlusId();
    static std::optional<std::string> getInMobiInterstitial13PlusId();
    static std::optional<std::string> getMMediaSiteId();
    static std::optional<std::string> getMMediaInterstitialSiteId();
    static std::optional<std::string> getMMediaPremiumSiteId();
    static std::optional<std::string> getMMediaInterstitialPremiumSiteId();
    static std::optional<std::string> getDoMobInterstitialId();
    static std::optional<std::string> getChartBoostAppId();
    static std::optional<std::string> getChartBoostSignature();
    static std::optional<std::string> getMoPubBannerId();
    static std::optional<std::string> getMoPubInterstitialId();
    static std::optional<std::string> getMoPubPremiumId();
    static std::optional<std::string> getMoPubVideoInterstitialId();
    static std::optional<std::string> getMoPubFirstInterstitialId();
    static std::optional<std::string> getMoPubTwitterBannerId();
    static std::optional<std::string> getMoPubTwitterInterstitialId();
    static std::optional<std::string> getNexageMediationURL();
    static std::optional<std::string> getNexageDCN();
    static std::optional<std::string> getNexageBannerPos();
    static std::optional<std::string> getNexageInterstitialPos();
    static std::optional<std::string> getNexageRTBBannerPos();
    static std::optional<std::string> getNexageRTBInterstitialPos();
    static std::optional<std::string> getAdamBannerId();
    static std::optional<std::string> getFacebookBannerId();
    static std::optional<std::string> getFacebookInterstitialId();
    static std::optional<std::string> getLeadBoltDirectDealId();
    static std::optional<std::string> getAppLovinSDKKey();
    static std::optional<std::string> getAppLovin13PlusSDKKey();
    static std::optional<std::string> getUnityAdsInterstitialKey();
    static std::optional<std::string> getSupersonicAdsInterstitialKey();
    static std::optional<std::string> getAdx2ndInterstitialID();
    static std::optional<std::string> getAdx13PlusBannerID();
    static std::optional<std::string> getAdx13PlusInterstitialID();
    static std::optional<std::string> getVungleInterstitialPlacementID();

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
