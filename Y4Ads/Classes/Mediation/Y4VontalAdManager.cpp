/*
 * Keeps the app's ad network ids in a constant table and picks the tablet or phone value at each
 * call. The single getters look up one key, while getAdsIdsConfig turns the whole table into the
 * JSON object that initAds passes to Y4AdManager. initAds then fills in the age-gate answer from
 * the stored age if the ad manager has none. The only state held here is the flag that initAds has
 * run; the ids are never cached.
 */
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

#include <string_view>

namespace {

// Raised by initAds and lowered only by resetForTests.
bool s_didInitAds = false; // main thread only

// The app's ids, one value per idiom where the networks told tablets and phones apart.
struct IdEntry {
    // The name vontalAdManagerId searches for and getAdsIdsConfig writes out. The entries outside
    // kIds are reached by constant, so theirs is not read.
    const char* key;
    // Used when pf::Device::isPad() is true, the phone value otherwise. Both must point to a
    // string, as vontalAdManagerPerIdiom builds a std::string from the chosen one without a null
    // check.
    const char* tablet;
    const char* phone;
};

// Column order is key, tablet, phone; a network with one id for both repeats it. A row added here
// also goes to the ad manager through getAdsIdsConfig. Keys must stay unique: a lookup takes the
// first match, but the JSON object would keep the last.
constexpr IdEntry kIds[] = {
    {"admob_id", "ca-app-pub-4820391756382014/7305918264", "ca-app-pub-4820391756382014/1938472650"},
    {"admob_interstitial_id", "ca-app-pub-4820391756382014/5172839406", "ca-app-pub-4820391756382014/3094817265"},
    {"adx_id", "ca-mb-app-pub-4820391756382014/6039182745/8172639405",
     "ca-mb-app-pub-4820391756382014/2918374650/4729183056"},
    {"adx_interstitial_id", "ca-mb-app-pub-4820391756382014/6039182745/8172639405",
     "ca-mb-app-pub-4820391756382014/2918374650/4729183056"},
    {"inmobi_pos_id", "1431977751489005", "1432049183726450"},
    {"inmobi_interstitial_pos_id", "1431977751489006", "1432049183726451"},
    {"mmedia_id", "204817", "204818"},
    {"millenialmedia_interstitial_id", "204819", "204820"},
    {"mmedia_premium_id", "204821", "204822"},
    {"millenialmedia_interstitial_premium_id", "204823", "204824"},
    {"chartboost_appid", "5a1c3e9f0b7d2e4f6a8c0e12", "5a1c3e9f0b7d2e4f6a8c0e13"},
    {"chartboost_signature", "3f9a1c7e5b2d8f0a4c6e1b3d5f7a9c0e2b4d6f81", "3f9a1c7e5b2d8f0a4c6e1b3d5f7a9c0e2b4d6f82"},
    {"mopub_id", "7c2e9a4f1b6d3e8a0c5f2b7d9e1a4c61", "7c2e9a4f1b6d3e8a0c5f2b7d9e1a4c62"},
    {"mopub_interstitial_id", "8d3f0b5a2c7e4f9b1d6a3c8e0f2b5d71", "8d3f0b5a2c7e4f9b1d6a3c8e0f2b5d72"},
    {"mopub_premium_id", "9e4a1c6b3d8f5a0c2e7b4d9f1a3c6e81", "9e4a1c6b3d8f5a0c2e7b4d9f1a3c6e82"},
    {"mopub_first_interstitial_id", "0f5b2d7c4e9a6b1d3f8c5e0a2b4d7f91", "0f5b2d7c4e9a6b1d3f8c5e0a2b4d7f92"},
    {"nexage_url", "http://mediation.nexage.invalid", "http://mediation.nexage.invalid"},
    {"nexage_dcn", "1a6c3e8d5f0b7c2e4a9d6f1b3c5e8a01", "1a6c3e8d5f0b7c2e4a9d6f1b3c5e8a02"},
    {"nexage_banner_pos", "header", "header"},
    {"nexage_interstitial_pos", "interstitial", "interstitial"},
    {"nexage_rtb_banner_pos", "firstlook", "firstlook"},
    {"nexage_rtb_interstitial_pos", "firstlook_instl", "firstlook_instl"},
    {"adam_id", "a7K2m9P4q1R8s5T3u6V", "b8L3n0Q5r2S9t6U4v7W"},
    {"leadbolt_directdeal_id", "Lb7k2M9p4Q1r8S5t3U6v0W2x5Y8z1A4b", "Lb7k2M9p4Q1r8S5t3U6v0W2x5Y8z1A4c"},
    {"applovin_sdk_key", "corvoAL1_k2M9p4Q1r8S5t3U6v0W2x5Y8z1A4b7C0d3E6f9G2h5I8j1K4l7M0n3O6p9Q2r5S8t1U4v7W0x3Y6z",
     "corvoAL1_k2M9p4Q1r8S5t3U6v0W2x5Y8z1A4b7C0d3E6f9G2h5I8j1K4l7M0n3O6p9Q2r5S8t1U4v7W0x3Y6z"},
    {"applovin_13plus_sdk_key",
     "corvoAL2-z9Y6x3W0v7U4t1S8r5Q2p9O6n3M0l7K4j1I8h5G2f9E6d3C0b7A4z1Y8x5W2v0U6t3S5r8Q1p4M9k",
     "corvoAL2-z9Y6x3W0v7U4t1S8r5Q2p9O6n3M0l7K4j1I8h5G2f9E6d3C0b7A4z1Y8x5W2v0U6t3S5r8Q1p4M9k"},
};

// Ids outside the dictionary.
constexpr IdEntry kMadHouseApplicationId = {"", "4c9e2a7f1b5d8e3a", "4c9e2a7f1b5d8e3b"};
// Separate from kIds so that getAdsIdsConfig does not hand these to the ad manager.
constexpr IdEntry kMadHouseBannerId = {"", "90412785", "90412786"};
constexpr IdEntry kMadHouseInterstitialId = {"", "90412787", "90412788"};
constexpr IdEntry kDoMobId = {"", "56OJyM/pd4a/2b7Ke1", "56OJyM/pd4a/2b7Ke2"};
constexpr IdEntry kDoMobBannerPosId = {"", "16TLwp_r4o3kgNUGVz7iWd1A", "16TLwp_r4o3kgNUGVz7iWd1B"};
constexpr IdEntry kDoMobInterstitialPosId = {"", "16TLwp9r4o3kgNUGVz7iWdS5", "16TLwp9r4o3kgNUGVz7iWdS6"};
constexpr IdEntry kManageInterstitialIds = {"", "K7fQ2mZ9pX4rT1vB8nC3wE", "K7fQ2mZ9pX4rT1vB8nC3wF"};

// Always holds a value, despite the optional return type that lets the getters pass it straight
// on. getAdsIdsConfig relies on this when it dereferences the result.
std::optional<std::string> vontalAdManagerPerIdiom(const IdEntry& entry) {
    return std::string(pf::Device::isPad() ? entry.tablet : entry.phone);
}

// The app's id under a dictionary key for this idiom; none when the app has no id for that network.
std::optional<std::string> vontalAdManagerId(std::string_view key) {
    // Compares the text of the keys, not their pointers, and stops at the first match. The table
    // is short enough for a plain scan.
    for (const auto& entry : kIds)
        if (key == entry.key)
            return vontalAdManagerPerIdiom(entry);
    return std::nullopt;
}

} // namespace

// This getter and those down to getVungleInterstitialPlacementID differ only in their key. The key
// must match a kIds row letter for letter, because a misspelt one compiles and simply answers
// none.
std::optional<std::string> Y4VontalAdManager::getAdMobSiteId() {
    return vontalAdManagerId("admob_id");
}
std::optional<std::string> Y4VontalAdManager::getAdMobInterstitialSiteId() {
    return vontalAdManagerId("admob_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getAdXSiteId() {
    return vontalAdManagerId("adx_id");
}
std::optional<std::string> Y4VontalAdManager::getAdXInterstitialSiteId() {
    return vontalAdManagerId("adx_interstitial_id");
}
// kIds has no "adx2nd_id" row, so this answers none on both idioms. Adding the row is enough to
// make it answer; the getter need not change.
std::optional<std::string> Y4VontalAdManager::getAdx2ndBannedID() {
    return vontalAdManagerId("adx2nd_id");
}
std::optional<std::string> Y4VontalAdManager::getInMobiSiteId() {
    return vontalAdManagerId("inmobi_pos_id");
}
std::optional<std::string> Y4VontalAdManager::getInMobiInterstitialSiteId() {
    return vontalAdManagerId("inmobi_interstitial_pos_id");
}
// Neither 13-plus InMobi key has a row, so this and the next getter answer none, and nothing falls
// back to the general InMobi ids.
std::optional<std::string> Y4VontalAdManager::getInMobiBanner13PlusId() {
    return vontalAdManagerId("inmobi_13plus_pos_id");
}
std::optional<std::string> Y4VontalAdManager::getInMobiInterstitial13PlusId() {
    return vontalAdManagerId("inmobi_interstitial_13plus_pos_id");
}
std::optional<std::string> Y4VontalAdManager::getMMediaSiteId() {
    return vontalAdManagerId("mmedia_id");
}
// The key is spelt "millenialmedia" here and in the table, and it does not share the "mmedia"
// prefix of the banner key. Change both places together or the lookup fails.
std::optional<std::string> Y4VontalAdManager::getMMediaInterstitialSiteId() {
    return vontalAdManagerId("millenialmedia_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getMMediaPremiumSiteId() {
    return vontalAdManagerId("mmedia_premium_id");
}
std::optional<std::string> Y4VontalAdManager::getMMediaInterstitialPremiumSiteId() {
    return vontalAdManagerId("millenialmedia_interstitial_premium_id");
}
// Looks in kIds, which has no such row, so it answers none. getDoMobInterstitialPosId reads its
// own constant instead and does have a value.
std::optional<std::string> Y4VontalAdManager::getDoMobInterstitialId() {
    return vontalAdManagerId("domob_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getChartBoostAppId() {
    return vontalAdManagerId("chartboost_appid");
}
std::optional<std::string> Y4VontalAdManager::getChartBoostSignature() {
    return vontalAdManagerId("chartboost_signature");
}
std::optional<std::string> Y4VontalAdManager::getMoPubBannerId() {
    return vontalAdManagerId("mopub_id");
}
std::optional<std::string> Y4VontalAdManager::getMoPubInterstitialId() {
    return vontalAdManagerId("mopub_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getMoPubPremiumId() {
    return vontalAdManagerId("mopub_premium_id");
}
// No row for this key, so none; the plain, premium and first-interstitial MoPub keys do have rows.
std::optional<std::string> Y4VontalAdManager::getMoPubVideoInterstitialId() {
    return vontalAdManagerId("mopub_video_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getMoPubFirstInterstitialId() {
    return vontalAdManagerId("mopub_first_interstitial_id");
}
// Both Twitter keys are without rows, so this and the next getter answer none.
std::optional<std::string> Y4VontalAdManager::getMoPubTwitterBannerId() {
    return vontalAdManagerId("mopub_twitter_id");
}
std::optional<std::string> Y4VontalAdManager::getMoPubTwitterInterstitialId() {
    return vontalAdManagerId("mopub_twitter_interstitial_id");
}
// The Nexage address and positions are the same for tablet and phone; only the DCN differs by
// idiom.
std::optional<std::string> Y4VontalAdManager::getNexageMediationURL() {
    return vontalAdManagerId("nexage_url");
}
std::optional<std::string> Y4VontalAdManager::getNexageDCN() {
    return vontalAdManagerId("nexage_dcn");
}
std::optional<std::string> Y4VontalAdManager::getNexageBannerPos() {
    return vontalAdManagerId("nexage_banner_pos");
}
std::optional<std::string> Y4VontalAdManager::getNexageInterstitialPos() {
    return vontalAdManagerId("nexage_interstitial_pos");
}
std::optional<std::string> Y4VontalAdManager::getNexageRTBBannerPos() {
    return vontalAdManagerId("nexage_rtb_banner_pos");
}
std::optional<std::string> Y4VontalAdManager::getNexageRTBInterstitialPos() {
    return vontalAdManagerId("nexage_rtb_interstitial_pos");
}
std::optional<std::string> Y4VontalAdManager::getAdamBannerId() {
    return vontalAdManagerId("adam_id");
}
// Neither Facebook key is in kIds, so both getters answer none.
std::optional<std::string> Y4VontalAdManager::getFacebookBannerId() {
    return vontalAdManagerId("fb_id");
}
std::optional<std::string> Y4VontalAdManager::getFacebookInterstitialId() {
    return vontalAdManagerId("fb_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getLeadBoltDirectDealId() {
    return vontalAdManagerId("leadbolt_directdeal_id");
}
std::optional<std::string> Y4VontalAdManager::getAppLovinSDKKey() {
    return vontalAdManagerId("applovin_sdk_key");
}
// Has a row of its own, so unlike the InMobi 13-plus getters it does answer, with a key different
// from getAppLovinSDKKey's.
std::optional<std::string> Y4VontalAdManager::getAppLovin13PlusSDKKey() {
    return vontalAdManagerId("applovin_13plus_sdk_key");
}
// This getter and the five after it ask for keys that kIds lacks, so callers must be ready for
// none.
std::optional<std::string> Y4VontalAdManager::getUnityAdsInterstitialKey() {
    return vontalAdManagerId("applifier_app_id");
}
std::optional<std::string> Y4VontalAdManager::getSupersonicAdsInterstitialKey() {
    return vontalAdManagerId("supersonic_key");
}
std::optional<std::string> Y4VontalAdManager::getAdx2ndInterstitialID() {
    return vontalAdManagerId("adx2nd_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getAdx13PlusBannerID() {
    return vontalAdManagerId("adx13plus_id");
}
std::optional<std::string> Y4VontalAdManager::getAdx13PlusInterstitialID() {
    return vontalAdManagerId("adx13plus_interstitial_id");
}
std::optional<std::string> Y4VontalAdManager::getVungleInterstitialPlacementID() {
    return vontalAdManagerId("vungle_interstitial_placement");
}

// From here to getManageInterstitialIds the constants are read directly, without a key lookup, so
// these getters always hold a value.
std::optional<std::string> Y4VontalAdManager::getMadHouseApplicationId() {
    return vontalAdManagerPerIdiom(kMadHouseApplicationId);
}
std::optional<std::string> Y4VontalAdManager::getMadHouseBannerId() {
    return vontalAdManagerPerIdiom(kMadHouseBannerId);
}
std::optional<std::string> Y4VontalAdManager::getMadHouseInterstitialId() {
    return vontalAdManagerPerIdiom(kMadHouseInterstitialId);
}
std::optional<std::string> Y4VontalAdManager::getDoMobId() {
    return vontalAdManagerPerIdiom(kDoMobId);
}
std::optional<std::string> Y4VontalAdManager::getDoMobBannerPosId() {
    return vontalAdManagerPerIdiom(kDoMobBannerPosId);
}
std::optional<std::string> Y4VontalAdManager::getDoMobInterstitialPosId() {
    return vontalAdManagerPerIdiom(kDoMobInterstitialPosId);
}
std::optional<std::string> Y4VontalAdManager::getManageInterstitialIds() {
    return vontalAdManagerPerIdiom(kManageInterstitialIds);
}

std::string Y4VontalAdManager::getKeywordsWithParams(const nlohmann::ordered_json& params) {
    return Y4AdManager::getKeywordsWithParams(params);
}

bool Y4VontalAdManager::isiOS7OrHigher() {
    // Strictly above: exactly 993 answers false.
    return Y4BaseViewController::foundationVersionNumber() > 993;
}

bool Y4VontalAdManager::isiOS8OrHigher() {
    // The bound is fractional, so the comparison must not be cut to whole numbers: 1047.25 itself
    // answers false, 1048 true. Whatever passes here passes isiOS7OrHigher too.
    return Y4BaseViewController::foundationVersionNumber() > 1047.25;
}

nlohmann::json Y4VontalAdManager::getAdsIdsConfig() {
    // Starts as an object, since a default json value is null.
    nlohmann::json ids = nlohmann::json::object();
    for (const auto& entry : kIds)
        ids[entry.key] = *vontalAdManagerPerIdiom(entry);
    return ids;
}

nlohmann::json Y4VontalAdManager::getTestAdsIdsConfig() {
    // Being const, the json is read without inserting, and nlohmann's const operator[] requires
    // the key to exist. The three MoPub rows must therefore stay in kIds.
    const auto all = getAdsIdsConfig();
    return {{"mopub_id", all["mopub_id"]},
            {"mopub_interstitial_id", all["mopub_interstitial_id"]},
            {"mopub_premium_id", all["mopub_premium_id"]}};
}

// Can be called again: the ids are handed over anew, and an age-gate answer already stored is
// kept.
void Y4VontalAdManager::initAds() {
    s_didInitAds = true;
    // Comes before the age checks because they return early; the ids have to reach the ad manager
    // whether or not an age is known.
    Y4AdManager::setAdsSiteIds(getAdsIdsConfig());
    // Any answer other than 0 stands, so the stored age never overrides it.
    if (Y4AdManager::getAgeGateResponse() != 0)
        return;
    const auto age = pf::UserDefaults::standard().integerForKey(kUserSelectedAgeKey);
    // 0 is taken as no age chosen, and the answer stays unset so that a later call can still
    // derive it.
    if (age == 0)
        return;
    // The limit falls between 13 and 14: 13 gives 2, 14 gives 1.
    Y4AdManager::setAgeGateResponse(age < 14 ? 2 : 1);
}

bool Y4VontalAdManager::didInitAds() {
    return s_didInitAds;
}

std::optional<std::vector<std::string>> Y4VontalAdManager::getY4AdDefaultImageNames() {
    // Tablets get one image whatever their display; only phones are told apart by Retina. A list
    // with exactly one name comes back either way.
    if (pf::Device::isPad())
        return std::vector<std::string>{"offline-corvo-729x90.jpg"};
    return std::vector<std::string>{Y4Utils::isRetinaDisplay() ? "offline-corvo-640x100.jpg"
                                                               : "offline-corvo-320x50.jpg"};
}

void Y4VontalAdManager::resetForTests() {
    // Lowers only this flag; the ids and age-gate answer already given to Y4AdManager are not
    // touched.
    s_didInitAds = false;
}
