#pragma once
// The ads library's process-wide configuration: debug and logging switches, the app's per-network
// ids, the age gate and the "13+" gate every adapter asks before it requests an ad, the user's
// ad-tracking opt-out, dynamic placements attached to provider names, and the request parameters
// and keywords sent with MoPub requests. Class operations only; main thread (the values are not
// locked; the ad log reads the logging switches from any thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pf {
class View;
}

class Y4AdManager {
public:
    static constexpr const char* kAgeGateResponseKey = "y4agresponse";
    static constexpr const char* kAdTrackingDisabledKey = "y4adtrackingdisabled";
    static constexpr const char* kDisableHardcodedIdsKey = "y4_dynamic_placements_disable_hardcoded_ids";
    static constexpr const char* kProviderKey = "y4_dynamic_placements_provider_key";
    static constexpr const char* kParamsKey = "y4_dynamic_placements_params_key";
    static constexpr const char* kAdLibVersion = "3.8.2";
    static constexpr const char* kPromoLibVersion = "5.4.0";

    static std::string getAdLibVersion();
    static std::string getS2SVersion();

    static void setDebugMode(bool v);
    static bool isDebugMode();
    static void setDebugViewEnabled(bool v);
    static bool isDebugViewEnabled();
    static void setDebugModeAdProvidersEnabled(bool v);
    static bool areDebugModeAdProvidersEnabled();
    static void setAdLoggingEnabled(bool v);
    static bool isAdLoggingEnabled();
    static void setAdLoggingLevel(std::uint32_t level);
    static std::uint32_t getAdLoggingLevel();
    static void setIsLandscapeApp(bool v);
    static bool isLandscapeApp();
    static void setAccelerometerEnabled(bool v);
    static bool isAccelerometerEnabled();

    // Age gate: 0 none, 1 passed, 2 under age; 3 is taken only while no answer is stored.
    static void setAgeGateResponse(int response);
    static int getAgeGateResponse();
    static bool getAgeGateExplicitOptinEnabled();
    static bool areAgeGateAdsEnabled();
    static bool are13PlusAdsEnabled();
    static void setAdTrackingDisabled(bool disabled);
    static bool isAdTrackingDisabled();

    // The app's ids: merged, a new value replacing an old one of the same key.
    static void setAdsSiteIds(const nlohmann::json& ids);
    static std::optional<std::string> getAdsSiteId(const std::string& key);
    static std::optional<std::string> getMMediaInterstitialSiteId() {
        return getAdsSiteId("millenialmedia_interstitial_id");
    }
    static std::optional<std::string> getAdMobInterstitialSiteId() { return getAdsSiteId("admob_interstitial_id"); }
    static std::optional<std::string> getDoMobInterstitialSiteId() { return getAdsSiteId("domob_interstitial_id"); }
    static std::optional<std::string> getChartBoostAppId() { return getAdsSiteId("chartboost_appid"); }
    static std::optional<std::string> getChartBoostSignature() { return getAdsSiteId("chartboost_signature"); }
    static std::optional<std::string> getMoPubInterstitialId() { return getAdsSiteId("mopub_interstitial_id"); }
    static std::optional<std::string> getMoPubVideoInterstitialId() {
        return getAdsSiteId("mopub_video_interstitial_id");
    }
    static std::optional<std::string> getNexageMediationURL() { return getAdsSiteId("nexage_url"); }
    static std::optional<std::string> getNexageDCN() { return getAdsSiteId("nexage_dcn"); }
    static std::optional<std::string> getMMediaSiteId() { return std::nullopt; }
    static std::optional<std::string> getAdMobSiteId() { return std::nullopt; }
    static std::optional<std::string> getInMobiSiteId() { return std::nullopt; }

    // Provider names, compared ignoring (ASCII) case.
    static std::string lowercased(std::string text);
    static std::string substringOfStringUntilNthOccurrenceOfString(const std::string& text, int n,
                                                                   const std::string& separator);
    static std::string normalizeProviderName(const std::optional<std::string>& name);
    // {kProviderKey: name, kParamsKey: {...} (only when parameters remain)}.
    static nlohmann::json extractDynamicPlacements(const std::string& name);
    static void cleanDictionaryOfEmptyStrings(nlohmann::json& dict);
    static bool areHarcodedPlacementsDisabled();
    // An id from the dynamic parameters' key, else (unless hard-coded ids are disabled) the app's id.
    static std::optional<std::string> siteIdFromParamsOrApp(const nlohmann::json* dynamicParams,
                                                            const std::string& paramKey, const std::string& appKey);

    // MoPub request parameters (ordered as built) and their keywords text.
    static nlohmann::ordered_json getAdRequestParams();
    static std::string getKeywordsWithParams(const nlohmann::ordered_json& params);

    // Each network library is started once per process: InMobi with the account id (the default one
    // for none; always YES), Leadbolt with its app key and its crash handler off (NO without a key).
    static constexpr const char* kDefaultInMobiAccountId = "5c1e8a93f0b24d7e96a3c2d18b47f05e";
    static bool initInMobiWithAccountId(const std::optional<std::string>& accountId);
    static bool initLeadbolt(const std::optional<std::string>& appKey);
    static std::optional<std::string> carrierName();

    static std::shared_ptr<pf::View> fingerprintForViewWithIndexForType(const pf::View* view, int index, int type);

    // Tests only: the process-wide values as at start.
    static void resetForTests();
};
