#pragma once
// The app's own ids for the rewarded adapters. This app carries only the two AppLovin SDK keys (the
// ones its interstitials use); every other rewarded network runs on the dynamic placements of the
// configuration's provider names. Class operations; main thread.
#include <optional>
#include <string>

class Y4AdRewardsProviderKeys {
public:
    static std::optional<std::string> getAppLovinSDKKey();
    static std::optional<std::string> getAppLovin13PlusSDKKey();
    static std::optional<std::string> getSupersonicAppKey() { return std::nullopt; }
    static std::optional<std::string> getVungleAppId() { return std::nullopt; }
    static std::optional<std::string> getVungleRVPlacement() { return std::nullopt; }
    static std::optional<std::string> getUnityAdsId() { return std::nullopt; }
    static std::optional<std::string> getLeadboltAppId() { return std::nullopt; }
    static std::optional<std::string> getChartboostAppId() { return std::nullopt; }
    static std::optional<std::string> getChartboostSignature() { return std::nullopt; }
    static std::optional<std::string> getMopubAppId() { return std::nullopt; }
    static std::optional<std::string> getMopubApp13PlusId() { return std::nullopt; }
    static std::optional<std::string> getMopubFirstAppId() { return std::nullopt; }
    static std::optional<std::string> getDoMobId() { return std::nullopt; }
    static std::optional<std::string> getFacebookId() { return std::nullopt; }
    static std::optional<std::string> getInmobiId() { return std::nullopt; }
    static std::optional<std::string> getInmobi13PlusId() { return std::nullopt; }
    static std::optional<std::string> getAdmobId() { return std::nullopt; }
    // Networks this app's rewarded mediation has no adapter for.
    static std::optional<std::string> getAdColonyAppID() { return std::nullopt; }
    static std::optional<std::string> getAdColonyZoneId() { return std::nullopt; }
    static std::optional<std::string> getAdMarvelAppId() { return std::nullopt; }
    static std::optional<std::string> getAdMarvelZoneId() { return std::nullopt; }
    static std::optional<std::string> getBrightRollSitePlacementId() { return std::nullopt; }
    static std::optional<std::string> getSponsorPayAppId() { return std::nullopt; }
    static std::optional<std::string> getSponsorPaySecToken() { return std::nullopt; }
    static std::optional<std::string> getHyprMXDistributionID() { return std::nullopt; }
    static std::optional<std::string> getHyprMXPropertyID() { return std::nullopt; }
    static std::optional<std::string> getFlurryAdSpace() { return std::nullopt; }
};
