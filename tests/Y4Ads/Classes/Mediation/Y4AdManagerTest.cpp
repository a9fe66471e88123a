/*
 * Checks the configuration side of the ads: the age and tracking gates, the parsing of placement
 * strings, the lookup of site ids, the one-time start of networks, the system version gates, and
 * the ids that Y4VontalAdManager hands to Y4AdManager. The tests put their input into user
 * defaults, the device profile, the simulated networks or the fixture's m_grid, then ask static
 * functions for the answer. That state is shared, so order matters: a profile has to be set before
 * a getter is called, and a stored answer has to be in place or removed before initAds runs.
 * Parameterised tables carry the cases where one rule has many inputs.
 */
#include <gtest/gtest.h>

#include <regex>

#include "AdsTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4LibraryInterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProbingAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderKeys.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "support/CaseName.h"

namespace {

using corvo::test::AdsTestEnv;

class Y4AdManagerTest : public AdsTestEnv {};

// One row of the truth table: the opt-in switch, the stored answer and the result expected from
// both age gates.
struct GateCase {
    bool optIn;
    int stored; // -1: none stored
    bool ageGateAds;
};

class Y4AdManagerGateTest : public AdsTestEnv, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Y4AdManagerGateTest, OptInTruthTable) {
    const auto c = GetParam();
    m_grid->setAdsAgeGateOptInEnabled(c.optIn);
    // With -1 the setter isn't called at all, so the row exercises the state where no answer
    // exists instead of storing an odd value.
    if (c.stored >= 0)
        Y4AdManager::setAgeGateResponse(c.stored);
    EXPECT_EQ(Y4AdManager::areAgeGateAdsEnabled(), c.ageGateAds);
    // Both gates share one expected value because this test leaves tracking alone;
    // ThirteenPlusNeedsTrackingAndNoOptOut shows where they part.
    EXPECT_EQ(Y4AdManager::are13PlusAdsEnabled(), c.ageGateAds);
}

// Answer 1 opens the gate and 2 closes it whatever the switch says. The switch decides the two
// unclear states, no answer and 3: they open the gate without opt-in and close it with opt-in.
INSTANTIATE_TEST_SUITE_P(Answers, Y4AdManagerGateTest,
                         ::testing::Values(GateCase{false, -1, true}, GateCase{false, 1, true},
                                           GateCase{false, 2, false}, GateCase{false, 3, true},
                                           GateCase{true, -1, false}, GateCase{true, 1, true}, GateCase{true, 2, false},
                                           GateCase{true, 3, false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p.optIn ? "opted_in" : "not_opted_in", "stored", p.stored);
                         });

TEST_F(Y4AdManagerTest, ThreeIsTakenOnlyWhileNoAnswerIsStored) {
    Y4AdManager::setAgeGateResponse(3);
    EXPECT_EQ(Y4AdManager::getAgeGateResponse(), 3);
    // A 1 may replace a stored 3, but the 3 that follows is dropped because an answer is now
    // present.
    Y4AdManager::setAgeGateResponse(1);
    Y4AdManager::setAgeGateResponse(3);
    EXPECT_EQ(Y4AdManager::getAgeGateResponse(), 1);
    // Reading the store again would lose an answer that was held in memory only.
    pf::UserDefaults::standard().reload();
    EXPECT_EQ(Y4AdManager::getAgeGateResponse(), 1) << "written to the store at once";
}

TEST_F(Y4AdManagerTest, ThirteenPlusNeedsTrackingAndNoOptOut) {
    // Baseline: with no answer stored and no opt-in both gates are open, so each false below comes
    // from the tracking settings.
    EXPECT_TRUE(Y4AdManager::are13PlusAdsEnabled());
    Y4AdManager::setAdTrackingDisabled(true);
    // The tracking switch closes only the 13-plus gate; the plain age gate ignores it.
    EXPECT_TRUE(Y4AdManager::areAgeGateAdsEnabled());
    EXPECT_FALSE(Y4AdManager::are13PlusAdsEnabled());
    // The switch is put back first, so the last false can only come from the device identifiers'
    // own setting.
    Y4AdManager::setAdTrackingDisabled(false);
    pf::DeviceIdentifiers::setAdvertising(true, "ABCD", false);
    EXPECT_FALSE(Y4AdManager::are13PlusAdsEnabled());
}

// A placement string with the provider and the parameters it should split into.
struct PlacementCase {
    std::string name;
    std::string provider;
    nlohmann::json params; // null: no parameters record
};

class Y4AdManagerPlacementTest : public AdsTestEnv, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Y4AdManagerPlacementTest, ExtractsProviderAndCleanedParameters) {
    const auto& c = GetParam();
    // The text before the first colon is the provider and the rest is read as JSON. Blank values
    // are dropped from the parameters, as with the appId of a single space in the second row.
    const auto record = Y4AdManager::extractDynamicPlacements(c.name);
    EXPECT_EQ(record[Y4AdManager::kProviderKey], c.provider);
    // When nothing usable remains the key must be missing altogether, not present with a null or
    // an empty object.
    if (c.params.is_null())
        EXPECT_FALSE(record.contains(Y4AdManager::kParamsKey));
    else
        EXPECT_EQ(record[Y4AdManager::kParamsKey], c.params);
}

// The rows cover a bare name, a blank value beside a good one, only blank values, and text that
// isn't JSON. The tarvoltp string comes back whole despite its colons and JSON tail, while TARVOLT
// is cut at its first colon. In the last row the colon inside "p:q" and the nested "_c" object
// survive, because only the first colon splits.
INSTANTIATE_TEST_SUITE_P(
    Names, Y4AdManagerPlacementTest,
    ::testing::Values(PlacementCase{"AdMob", "AdMob", nullptr},
                      PlacementCase{R"(AdMob:{"placement":"x","appId":" "})", "AdMob", {{"placement", "x"}}},
                      PlacementCase{R"(MoPub:{"placement":""})", "MoPub", nullptr},
                      PlacementCase{"MoPub:not json", "MoPub", nullptr},
                      PlacementCase{R"(tarvoltp:http://h/a:b?{"x":1})", R"(tarvoltp:http://h/a:b?{"x":1})", nullptr},
                      PlacementCase{"TARVOLT:http://h/x", "TARVOLT", nullptr},
                      PlacementCase{R"(AdMob:{"_c":{"t":8},"placement":"p:q"})",
                                    "AdMob",
                                    {{"_c", {{"t", 8}}}, {"placement", "p:q"}}}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, p.name);
    });

TEST_F(Y4AdManagerTest, NormalisesProviderNames) {
    EXPECT_EQ(Y4AdManager::normalizeProviderName(std::nullopt), "unknown");
    EXPECT_EQ(Y4AdManager::normalizeProviderName("AdMob"), "AdMob");
    // An s2s name keeps two parts: the cut falls before the second colon, so the 1 and the JSON
    // with its own colon drop away.
    EXPECT_EQ(Y4AdManager::normalizeProviderName("s2s:nexage:1:{\"a\":\"b:c\"}"), "s2s:nexage");
    // The count starts at 1: the cut is made before the first comma, leaving "a".
    EXPECT_EQ(Y4AdManager::substringOfStringUntilNthOccurrenceOfString("a,b,c", 1, ","), "a");
}

TEST_F(Y4AdManagerTest, SiteIdsMergeAndHardcodedIdsCanBeSwitchedOff) {
    EXPECT_FALSE(Y4AdManager::getMoPubInterstitialId());
    Y4AdManager::setAdsSiteIds({{"mopub_interstitial_id", "a"}, {"admob_id", "b"}});
    // The second call merges into the first: "c" replaces "a" under the same key, while admob_id
    // keeps "b".
    Y4AdManager::setAdsSiteIds({{"mopub_interstitial_id", "c"}});
    EXPECT_EQ(Y4AdManager::getMoPubInterstitialId(), "c");
    EXPECT_EQ(Y4AdManager::getAdsSiteId("admob_id"), "b");
    EXPECT_FALSE(Y4AdManager::getAdMobSiteId()) << "this getter never answers";

    const nlohmann::json params = {{"placement", "dyn"}};
    // The placement's own parameter wins over the app's id; with no parameters the lookup falls
    // back to the site id stored under admob_id.
    EXPECT_EQ(Y4AdManager::siteIdFromParamsOrApp(&params, "placement", "admob_id"), "dyn");
    EXPECT_EQ(Y4AdManager::siteIdFromParamsOrApp(nullptr, "placement", "admob_id"), "b");
    // The string "yes" has to count as true. The switch removes only the fallback, so an id that
    // arrives in the parameters is still returned.
    pf::UserDefaults::standard().setString(Y4AdManager::kDisableHardcodedIdsKey, "yes");
    EXPECT_FALSE(Y4AdManager::siteIdFromParamsOrApp(nullptr, "placement", "admob_id"));
    EXPECT_EQ(Y4AdManager::siteIdFromParamsOrApp(&params, "placement", "admob_id"), "dyn");
}

TEST_F(Y4AdManagerTest, RequestParamsArePrefixedAndJoinedAsKeywords) {
    const auto params = Y4AdManager::getAdRequestParams();
    // The width and the platform name depend on the device the fixture sets up, which is a tablet
    // here.
    EXPECT_EQ(params["y4w"], "728");
    EXPECT_EQ(params["y4platform"], "iPad");
    EXPECT_EQ(params["y4adlv"], "3.8.2");
    EXPECT_TRUE(params.contains("y4uid"));
    EXPECT_FALSE(params.contains("w"));

    EXPECT_EQ(Y4AdManager::getKeywordsWithParams(nlohmann::ordered_json::object()), "");
    nlohmann::ordered_json two;
    // The keys go in as b, then a, so the expected "b:1,a:x" proves insertion order is kept. A
    // plain nlohmann::json would sort them by key and hide the difference.
    two["b"] = "1";
    two["a"] = "x";
    EXPECT_EQ(Y4AdManager::getKeywordsWithParams(two), "b:1,a:x");
    EXPECT_EQ(Y4AdManager::getAdLibVersion(), "3.8.2 (VH: 5.4.0)");
}

TEST_F(Y4AdManagerTest, LeadboltNeedsAKeyOnce) {
    // The simulated library outlives a single test, so it is reset here for a start count from
    // zero and again at the end so that no later test finds it started.
    Y4SimulatedRewardedLibrary::resetForTests();
    const auto lib = Y4SimulatedRewardedLibrary::forNetwork("leadbolt");
    // Without a key the first call must fail and leave the library untouched.
    EXPECT_FALSE(Y4AdManager::initLeadbolt(std::nullopt));
    EXPECT_FALSE(lib->isStarted());
    EXPECT_TRUE(Y4AdManager::initLeadbolt("k"));
    // Once started, later calls report success whatever they are given. The key "other" is
    // ignored: the library keeps "k" and its start count stays at 1.
    EXPECT_TRUE(Y4AdManager::initLeadbolt(std::nullopt));
    EXPECT_TRUE(Y4AdManager::initLeadbolt("other"));
    EXPECT_TRUE(lib->isStarted());
    EXPECT_EQ(lib->appId(), "k");
    EXPECT_EQ(lib->startCount(), 1);
    EXPECT_FALSE(lib->crashHandlerEnabled());
    Y4SimulatedRewardedLibrary::resetForTests();
}

TEST_F(Y4AdManagerTest, InMobiStartsOnceWithTheGivenOrTheDefaultAccount) {
    const auto& lib = Y4SimulatedAdNetwork::library("inmobi");
    // With no account given the default one is used, so this first call already starts the library
    // and the "acc" after it has no effect.
    EXPECT_TRUE(Y4AdManager::initInMobiWithAccountId(std::nullopt));
    EXPECT_TRUE(Y4AdManager::initInMobiWithAccountId("acc"));
    EXPECT_TRUE(lib.started);
    EXPECT_EQ(lib.starts, 1);
    // Only the form of the default account is checked, 32 lowercase hexadecimal digits; this also
    // shows that "acc" did not replace it.
    EXPECT_TRUE(std::regex_match(lib.appId, std::regex("[0-9a-f]{32}"))) << lib.appId;

    // The manager and the simulated network are both reset, so the next call counts as a first
    // start and takes the given account.
    Y4AdManager::resetForTests();
    Y4SimulatedAdNetwork::resetForTests();
    EXPECT_TRUE(Y4AdManager::initInMobiWithAccountId("acc"));
    // The library is looked up again here instead of being read through the reference taken before
    // the reset.
    EXPECT_EQ(Y4SimulatedAdNetwork::library("inmobi").appId, "acc");
}

class Y4AdManagerHelperTest : public AdsTestEnv {};

// What the system gates answer for a system release of the device profile.
struct SystemCase {
    const char* version;
    bool below8; // isiOS7: the system is older than iOS 8.0 (Foundation 1140.11)
    // The comparison has to go by number, part by part: as plain text "10.3" would sort before
    // "7.0" and the last row would fail.
    bool atLeast7;
    bool adIdManager;
    // True from 8.0 on, which makes it the opposite of below8 in each row.
    bool vungleSupported;
};

class Y4AdManagerHelperSystemTest : public AdsTestEnv, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(Y4AdManagerHelperSystemTest, GatesFollowTheProfilesSystem) {
    const auto& c = GetParam();
    // The release changes several times within one process, so a gate that kept its answer from an
    // earlier row would fail here.
    setSystemVersion(c.version);
    EXPECT_EQ(Y4AdManagerHelper::isiOS7(), c.below8);
    // The limit itself isn't below: at 8.0 the system's number equals 1140.11 and the answer is
    // false.
    EXPECT_EQ(Y4AdManagerHelper::isiOSVersionBelowSupported(1140.11), c.below8);
    EXPECT_EQ(Y4AdManagerHelper::isSystemVersionAtLeast("7.0"), c.atLeast7);
    EXPECT_EQ(Y4AdManagerHelper::hasAdvertisingIdentifierManager(), c.adIdManager);
    // The interstitial and the rewarded adapter each have their own check, and the two must agree.
    EXPECT_EQ(Y4InterstitialAdsVungle::isiOSVersionSupported(), c.vungleSupported);
    EXPECT_EQ(Y4AdRewardsVungle::isiOSVersionSupported(), c.vungleSupported);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, Y4AdManagerHelperSystemTest,
    ::testing::Values(SystemCase{"5.1", true, false, false, false}, SystemCase{"6.1", true, false, true, false},
                      SystemCase{"7.0", true, true, true, false}, SystemCase{"7.1", true, true, true, false},
                      // 8.0's number is the threshold itself.
                      SystemCase{"8.0", false, true, true, true}, SystemCase{"8.1.2", false, true, true, true},
                      SystemCase{"10.3", false, true, true, true}),
    [](const auto& info) { return corvo::test::caseName("ios", info.param.version); });

TEST_F(Y4AdManagerHelperTest, AgeAndGenderFollowTheAgeGate) {
    // The year is stored as text and the gender as a number, and both have to be understood;
    // gender 2 means female.
    setUserData({{"aGBY", "2000"}, {"aGG", 2}});
    EXPECT_EQ(Y4AdManagerHelper::getUserYearOfBirth(), 2000);
    // Only a lower bound is checked, because an age worked out from a birth year moves with the
    // current date.
    EXPECT_GT(Y4AdManagerHelper::getUserAge(), 20);
    EXPECT_EQ(Y4AdManagerHelper::getUserGenderString(), "female");
    // This is 1 January 2000, 00:00 UTC: 10957 days of 86400 seconds. Only the year is known, so
    // the date falls on its first day.
    EXPECT_EQ(Y4AdManagerHelper::getUserDateOfBirth()->timeIntervalSince1970(), 946684800.0);
    std::string keywords = "k:v";
    Y4AdManagerHelper::addGenderAndAgeToKeywords(keywords);
    // The prefix ends just before the age, so the changing number isn't pinned. The additions
    // follow the existing keyword after a comma.
    EXPECT_EQ(keywords.rfind("k:v,m_gender:f,m_age:", 0), 0u);

    // Opt-in with no stored answer closes the age gate. The user data is still in place but is
    // withheld: no year, age 0, gender -1 and keywords left as they were.
    m_grid->setAdsAgeGateOptInEnabled(true);
    EXPECT_FALSE(Y4AdManagerHelper::getUserYearOfBirth());
    EXPECT_EQ(Y4AdManagerHelper::getUserAge(), 0);
    EXPECT_EQ(Y4AdManagerHelper::getUserGenderInt(), -1);
    keywords = "k:v";
    Y4AdManagerHelper::addGenderAndAgeToKeywords(keywords);
    EXPECT_EQ(keywords, "k:v");
}

TEST_F(Y4AdManagerHelperTest, CustomTimeoutAndIdsFromLists) {
    // The timeout is given as the text "8" and must come back as a number. A record without "_c"
    // and a null pointer both give 0.
    const nlohmann::json eight = {{"_c", {{"t", "8"}}}};
    const nlohmann::json none = {{"placement", "x"}};
    EXPECT_EQ(Y4AdManagerHelper::getCustomProviderTimeoutFromDynamicParams(&eight), 8);
    EXPECT_EQ(Y4AdManagerHelper::getCustomProviderTimeoutFromDynamicParams(&none), 0);
    EXPECT_EQ(Y4AdManagerHelper::getCustomProviderTimeoutFromDynamicParams(nullptr), 0);

    // A bare name for another network, two entries whose names differ in case, and a number that
    // must be skipped without failing.
    const nlohmann::json list = {"AdMob", R"(vungle:{"placement":"p1"})", 7,
                                 R"(Vungle:{"appId":"a","placement":"p2"})"};
    const auto ids = Y4AdManagerHelper::getIdsForProviderFromList("vungle", &list);
    ASSERT_TRUE(ids);
    // Matching ignores case and the entries merge in list order: p2 from the later entry replaces
    // p1, and appId is added.
    EXPECT_EQ(*ids, (nlohmann::json{{"placement", "p2"}, {"appId", "a"}}));
    // A provider that isn't in the list gives no value, not an empty object.
    EXPECT_FALSE(Y4AdManagerHelper::getIdsForProviderFromList("apponboard", &list));
}

class Y4VontalAdManagerTest : public AdsTestEnv {};

TEST_F(Y4VontalAdManagerTest, DerivesTheAgeAnswerOnlyWhenNoneIsStored) {
    // Pairs of selected age and expected answer, with the border between 13 and 14. Age 0 stands
    // for no age selected and has to stay first, because the age key isn't removed between rounds.
    const std::pair<int, int> cases[] = {{0, 0}, {13, 2}, {14, 1}};
    for (const auto& [age, expected] : cases) {
        // The answer derived in the round before would otherwise count as stored and block the
        // next derivation.
        pf::UserDefaults::standard().removeObjectForKey(Y4AdManager::kAgeGateResponseKey);
        if (age)
            pf::UserDefaults::standard().setInteger(Y4VontalAdManager::kUserSelectedAgeKey, age);
        Y4VontalAdManager::initAds();
        EXPECT_EQ(Y4AdManager::getAgeGateResponse(), expected) << "age " << age;
    }
    // Age 30 on its own would give 1, so the 2 that remains after initAds shows that a stored
    // answer is never overridden by the age.
    pf::UserDefaults::standard().setInteger(Y4VontalAdManager::kUserSelectedAgeKey, 30);
    Y4AdManager::setAgeGateResponse(2);
    Y4VontalAdManager::initAds();
    EXPECT_EQ(Y4AdManager::getAgeGateResponse(), 2);
    EXPECT_EQ(Y4AdManager::getAdsSiteId("nexage_interstitial_pos"), "interstitial");
    EXPECT_FALSE(Y4AdManager::getAdsSiteId("fb_id")) << "keys without a value are left out";
}

TEST_F(Y4VontalAdManagerTest, DefaultImagesPerDevice) {
    // No profile is set before this check, so it relies on the fixture starting as a tablet.
    EXPECT_EQ(*Y4VontalAdManager::getY4AdDefaultImageNames(), std::vector<std::string>{"offline-corvo-729x90.jpg"});
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(*Y4VontalAdManager::getY4AdDefaultImageNames(), std::vector<std::string>{"offline-corvo-320x50.jpg"});
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    EXPECT_EQ(*Y4VontalAdManager::getY4AdDefaultImageNames(), std::vector<std::string>{"offline-corvo-640x100.jpg"});
}

// The ids outside the dictionary and the rewarded keys: the form of each per idiom, or none.
struct IdGetterCase {
    std::string name;
    // A plain function pointer is enough because the getters are static member functions without
    // arguments.
    std::optional<std::string> (*getter)();
    const char* form; // a regular expression for both idioms; nullptr: the getter gives none
};

class Y4VontalAdManagerGetterTest : public AdsTestEnv, public ::testing::WithParamInterface<IdGetterCase> {};

TEST_P(Y4VontalAdManagerGetterTest, GivesItsFormPerIdiomOrNone) {
    const auto& c = GetParam();
    // The profile is switched before each call because the getter picks its value for the current
    // device.
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    const auto tablet = c.getter();
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    const auto phone = c.getter();
    // A row without a form expects no value on either device, and returning here keeps the checks
    // below from dereferencing an empty optional.
    if (!c.form) {
        EXPECT_FALSE(tablet);
        EXPECT_FALSE(phone);
        return;
    }
    // The assertion ends the test when a value is missing, which protects the dereferences that
    // follow.
    ASSERT_TRUE(tablet && phone);
    EXPECT_TRUE(std::regex_match(*tablet, std::regex(c.form))) << *tablet;
    EXPECT_TRUE(std::regex_match(*phone, std::regex(c.form))) << *phone;
    EXPECT_NE(*tablet, *phone) << "one value per idiom";
}

using VontalIdGetters = Y4VontalAdManager;
using RewardsKeyGetters = Y4AdRewardsProviderKeys;
// The rows pin the length and alphabet of an id, not its value, so an id can be replaced without
// touching the table while a cut-off or mistyped one is still caught. regex_match has to cover the
// whole string.
const IdGetterCase kIdGetterCases[] = {
    {"MadHouseApplicationId", VontalIdGetters::getMadHouseApplicationId, "[0-9a-f]{16}"},
    {"MadHouseBannerId", VontalIdGetters::getMadHouseBannerId, "[0-9]{8}"},
    {"MadHouseInterstitialId", VontalIdGetters::getMadHouseInterstitialId, "[0-9]{8}"},
    {"DoMobId", VontalIdGetters::getDoMobId, "[A-Za-z0-9/]{18}"},
    {"DoMobBannerPosId", VontalIdGetters::getDoMobBannerPosId, "[A-Za-z0-9_]{24}"},
    {"DoMobInterstitialPosId", VontalIdGetters::getDoMobInterstitialPosId, "[A-Za-z0-9]{24}"},
    {"ManageInterstitialIds", VontalIdGetters::getManageInterstitialIds, "[A-Za-z0-9]{22}"},
    {"AdMarvelBannerId", VontalIdGetters::getAdMarvelBannerId, nullptr},
    {"AdMarvelBannerPosId", VontalIdGetters::getAdMarvelBannerPosId, nullptr},
    {"AdMarvelInterstitialId", VontalIdGetters::getAdMarvelInterstitialId, nullptr},
    {"AdMarvelInterstitialPosId", VontalIdGetters::getAdMarvelInterstitialPosId, nullptr},
    {"InMobiSplashscreenPlacementId", VontalIdGetters::getInMobiSplashscreenPlacementId, nullptr},
    {"FAADIntegrationKey", VontalIdGetters::getFAADIntegrationKey, nullptr},
    {"FAADSecretKey", VontalIdGetters::getFAADSecretKey, nullptr},
    {"BrightRollInterstitialSitePlacementId", VontalIdGetters::getBrightRollInterstitialSitePlacementId, nullptr},
    {"RewardsAdColonyAppID", RewardsKeyGetters::getAdColonyAppID, nullptr},
    {"RewardsAdColonyZoneId", RewardsKeyGetters::getAdColonyZoneId, nullptr},
    {"RewardsAdMarvelAppId", RewardsKeyGetters::getAdMarvelAppId, nullptr},
    {"RewardsAdMarvelZoneId", RewardsKeyGetters::getAdMarvelZoneId, nullptr},
    {"RewardsBrightRollSitePlacementId", RewardsKeyGetters::getBrightRollSitePlacementId, nullptr},
    {"RewardsSponsorPayAppId", RewardsKeyGetters::getSponsorPayAppId, nullptr},
    {"RewardsSponsorPaySecToken", RewardsKeyGetters::getSponsorPaySecToken, nullptr},
    {"RewardsHyprMXDistributionID", RewardsKeyGetters::getHyprMXDistributionID, nullptr},
    {"RewardsHyprMXPropertyID", RewardsKeyGetters::getHyprMXPropertyID, nullptr},
    {"RewardsFlurryAdSpace", RewardsKeyGetters::getFlurryAdSpace, nullptr},
};

// GoogleTest takes only letters, digits and underscores in these names and needs them to be
// unique, so a new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Getters, Y4VontalAdManagerGetterTest, ::testing::ValuesIn(kIdGetterCases),
                         [](const ::testing::TestParamInfo<IdGetterCase>& info) { return info.param.name; });

// The dictionary's getters: each gives its form (or none) and is what the dictionary holds under its key.
struct DictionaryIdCase {
    std::string name;
    const char* key;
    std::optional<std::string> (*getter)();
    const char* form; // nullptr: the getter gives none and the key stays out of the dictionary
    // Whether tablet and phone must have different values. It is read only for rows that have a
    // form; the rows without one carry false.
    bool perIdiom;
};

class Y4VontalAdManagerDictionaryTest : public AdsTestEnv, public ::testing::WithParamInterface<DictionaryIdCase> {};

TEST_P(Y4VontalAdManagerDictionaryTest, GetterReadsTheTableTheDictionaryIsFilledFrom) {
    const auto& c = GetParam();
    // Index 0 holds the tablet's value and index 1 the phone's, kept beyond the loop for the
    // comparison at the end.
    std::optional<std::string> values[2];
    const pf::DeviceProfile profiles[] = {pf::DeviceProfile::Tablet, pf::DeviceProfile::Phone};
    for (int i = 0; i < 2; ++i) {
        pf::Device::setProfile(profiles[i]);
        values[i] = c.getter();
        // Built under the same profile as the getter call above, so the two can be compared
        // directly.
        const auto ids = Y4VontalAdManager::getAdsIdsConfig();
        if (!c.form) {
            EXPECT_FALSE(values[i]);
            EXPECT_FALSE(ids.contains(c.key)) << "a key without an id is left out";
            continue;
        }
        ASSERT_TRUE(values[i]);
        EXPECT_TRUE(std::regex_match(*values[i], std::regex(c.form))) << *values[i];
        // ids is const, so the subscript below can't create a missing entry; the key has to be
        // known to exist first.
        ASSERT_TRUE(ids.contains(c.key));
        EXPECT_EQ(ids[c.key], *values[i]);
    }
    if (c.form) {
        // This works in both directions: a shared value fails a row marked per idiom, and two
        // different values fail a row that isn't.
        EXPECT_EQ(values[0] != values[1], c.perIdiom);
    }
}

// The key is written out in each row because it can't be derived from the getter's name:
// UnityAdsInterstitialKey is stored under applifier_app_id, and the MMedia interstitials under
// keys that begin with millenialmedia. A changed spelling in the dictionary would leave lookups by
// the old key without an id.
const DictionaryIdCase kDictionaryIdCases[] = {
    {"AdMobSiteId", "admob_id", VontalIdGetters::getAdMobSiteId, R"(ca-app-pub-[0-9]{16}/[0-9]{10})", true},
    {"AdMobInterstitialSiteId", "admob_interstitial_id", VontalIdGetters::getAdMobInterstitialSiteId,
     R"(ca-app-pub-[0-9]{16}/[0-9]{10})", true},
    {"AdXSiteId", "adx_id", VontalIdGetters::getAdXSiteId, R"(ca-mb-app-pub-[0-9]{16}/[0-9]{10}/[0-9]{10})", true},
    {"AdXInterstitialSiteId", "adx_interstitial_id", VontalIdGetters::getAdXInterstitialSiteId,
     R"(ca-mb-app-pub-[0-9]{16}/[0-9]{10}/[0-9]{10})", true},
    {"Adx2ndBannedID", "adx2nd_id", VontalIdGetters::getAdx2ndBannedID, nullptr, false},
    {"InMobiSiteId", "inmobi_pos_id", VontalIdGetters::getInMobiSiteId, R"([0-9]{16})", true},
    {"InMobiInterstitialSiteId", "inmobi_interstitial_pos_id", VontalIdGetters::getInMobiInterstitialSiteId,
     R"([0-9]{16})", true},
    {"InMobiBanner13PlusId", "inmobi_13plus_pos_id", VontalIdGetters::getInMobiBanner13PlusId, nullptr, false},
    {"InMobiInterstitial13PlusId", "inmobi_interstitial_13plus_pos_id", VontalIdGetters::getInMobiInterstitial13PlusId,
     nullptr, false},
    {"MMediaSiteId", "mmedia_id", VontalIdGetters::getMMediaSiteId, R"([0-9]{6})", true},
    {"MMediaInterstitialSiteId", "millenialmedia_interstitial_id", VontalIdGetters::getMMediaInterstitialSiteId,
     R"([0-9]{6})", true},
    {"MMediaPremiumSiteId", "mmedia_premium_id", VontalIdGetters::getMMediaPremiumSiteId, R"([0-9]{6})", true},
    {"MMediaInterstitialPremiumSiteId", "millenialmedia_interstitial_premium_id",
     VontalIdGetters::getMMediaInterstitialPremiumSiteId, R"([0-9]{6})", true},
    {"DoMobInterstitialId", "domob_interstitial_id", VontalIdGetters::getDoMobInterstitialId, nullptr, false},
    {"ChartBoostAppId", "chartboost_appid", VontalIdGetters::getChartBoostAppId, R"([0-9a-f]{24})", true},
    {"ChartBoostSignature", "chartboost_signature", VontalIdGetters::getChartBoostSignature, R"([0-9a-f]{40})", true},
    {"MoPubBannerId", "mopub_id", VontalIdGetters::getMoPubBannerId, R"([0-9a-f]{32})", true},
    {"MoPubInterstitialId", "mopub_interstitial_id", VontalIdGetters::getMoPubInterstitialId, R"([0-9a-f]{32})", true},
    {"MoPubPremiumId", "mopub_premium_id", VontalIdGetters::getMoPubPremiumId, R"([0-9a-f]{32})", true},
    {"MoPubVideoInterstitialId", "mopub_video_interstitial_id", VontalIdGetters::getMoPubVideoInterstitialId, nullptr,
     false},
    {"MoPubFirstInterstitialId", "mopub_first_interstitial_id", VontalIdGetters::getMoPubFirstInterstitialId,
     R"([0-9a-f]{32})", true},
    {"MoPubTwitterBannerId", "mopub_twitter_id", VontalIdGetters::getMoPubTwitterBannerId, nullptr, false},
    {"MoPubTwitterInterstitialId", "mopub_twitter_interstitial_id", VontalIdGetters::getMoPubTwitterInterstitialId,
     nullptr, false},
    {"NexageMediationURL", "nexage_url", VontalIdGetters::getNexageMediationURL, R"(http://[^/]+)", false},
    {"NexageDCN", "nexage_dcn", VontalIdGetters::getNexageDCN, R"([0-9a-f]{32})", true},
    {"NexageBannerPos", "nexage_banner_pos", VontalIdGetters::getNexageBannerPos, R"(header)", false},
    {"NexageInterstitialPos", "nexage_interstitial_pos", VontalIdGetters::getNexageInterstitialPos, R"(interstitial)",
     false},
    {"NexageRTBBannerPos", "nexage_rtb_banner_pos", VontalIdGetters::getNexageRTBBannerPos, R"(firstlook)", false},
    {"NexageRTBInterstitialPos", "nexage_rtb_interstitial_pos", VontalIdGetters::getNexageRTBInterstitialPos,
     R"(firstlook_instl)", false},
    {"AdamBannerId", "adam_id", VontalIdGetters::getAdamBannerId, R"([A-Za-z0-9]{19})", true},
    {"FacebookBannerId", "fb_id", VontalIdGetters::getFacebookBannerId, nullptr, false},
    {"FacebookInterstitialId", "fb_interstitial_id", VontalIdGetters::getFacebookInterstitialId, nullptr, false},
    {"LeadBoltDirectDealId", "leadbolt_directdeal_id", VontalIdGetters::getLeadBoltDirectDealId, R"([A-Za-z0-9]{32})",
     true},
    {"AppLovinSDKKey", "applovin_sdk_key", VontalIdGetters::getAppLovinSDKKey, R"([A-Za-z0-9_-]{86})", false},
    {"AppLovin13PlusSDKKey", "applovin_13plus_sdk_key", VontalIdGetters::getAppLovin13PlusSDKKey,
     R"([A-Za-z0-9_-]{86})", false},
    {"UnityAdsInterstitialKey", "applifier_app_id", VontalIdGetters::getUnityAdsInterstitialKey, nullptr, false},
    {"SupersonicAdsInterstitialKey", "supersonic_key", VontalIdGetters::getSupersonicAdsInterstitialKey, nullptr,
     false},
    {"Adx2ndInterstitialID", "adx2nd_interstitial_id", VontalIdGetters::getAdx2ndInterstitialID, nullptr, false},
    {"Adx13PlusBannerID", "adx13plus_id", VontalIdGetters::getAdx13PlusBannerID, nullptr, false},
    {"Adx13PlusInterstitialID", "adx13plus_interstitial_id", VontalIdGetters::getAdx13PlusInterstitialID, nullptr,
     false},
    {"VungleInterstitialPlacementID", "vungle_interstitial_placement",
     VontalIdGetters::getVungleInterstitialPlacementID, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Getters, Y4VontalAdManagerDictionaryTest, ::testing::ValuesIn(kDictionaryIdCases),
                         [](const ::testing::TestParamInfo<DictionaryIdCase>& info) { return info.param.name; });

TEST_F(Y4VontalAdManagerTest, AdXInterstitialIsTheBannerUnitAndInitHandsTheDictionaryOn) {
    for (auto profile : {pf::DeviceProfile::Tablet, pf::DeviceProfile::Phone}) {
        pf::Device::setProfile(profile);
        EXPECT_EQ(Y4VontalAdManager::getAdXInterstitialSiteId(), Y4VontalAdManager::getAdXSiteId());
        // initAds runs once per profile. Site ids merge by key, so the phone's pass has to
        // overwrite what the tablet's pass stored, or the check below fails.
        Y4VontalAdManager::initAds();
        EXPECT_EQ(Y4AdManager::getAdsSiteId("mopub_id"), Y4VontalAdManager::getMoPubBannerId());
    }
}

TEST_F(Y4VontalAdManagerTest, SystemVersionChecksFollowTheFoundationNumber) {
    // Starting from a copy of the current facts changes the system version alone and keeps the
    // rest of the device as it was.
    auto facts = pf::Device::current();
    // Each pair holds the expected answers for 7 or higher and 8 or higher. 8.0 satisfies both, so
    // the limit itself is included.
    const std::pair<const char*, std::pair<bool, bool>> versions[] = {
        {"6.1", {false, false}}, {"7.1", {true, false}}, {"8.0", {true, true}}};
    for (const auto& [version, expected] : versions) {
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
        EXPECT_EQ(Y4VontalAdManager::isiOS7OrHigher(), expected.first) << version;
        EXPECT_EQ(Y4VontalAdManager::isiOS8OrHigher(), expected.second) << version;
    }
    // This class offers no request parameters of its own, while its keywords must equal those
    // Y4AdManager builds from the same input.
    EXPECT_FALSE(Y4VontalAdManager::getAdRequestParams());
    EXPECT_EQ(Y4VontalAdManager::getKeywordsWithParams({{"a", "1"}}), Y4AdManager::getKeywordsWithParams({{"a", "1"}}));
}

} // namespace
