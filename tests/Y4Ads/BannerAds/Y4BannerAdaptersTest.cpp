/*
 * Drives the banner adapters against a simulated ad network and checks what comes out at both
 * ends. A typical test sets the app's ids and scripts the network's answers, builds an adapter on
 * a stub banner view, calls loadNewAd and lets time pass with runFor. It then compares the
 * recorded requests, the callbacks the stub counted, the network library's state or the text of
 * the ad log. Ids, scripts, device profile and tracking flag are settings outside the adapter, so
 * they have to be in place before the load that is to see them. Table-driven suites cover id
 * choice, size codes, error mapping and callback logging, and single tests cover lifetime,
 * targeting, landing pages and class families.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"
#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"

namespace {

using corvo::test::AdsTestEnv;

// Stub delegate that counts callbacks instead of showing anything. Adapters get its raw address,
// so the tests declare it before the adapter, which makes it the later of the two to be destroyed.
struct QuietBannerView : Y4AdAdapterDelegate {
    void Y4AdDidLoad(Y4BaseAdAdapter&) override { ++loads; }
    void Y4AdDidFailToLoadWithError(Y4BaseAdAdapter&, const std::optional<pf::Error>& error) override {
        // A failure that comes without an error is stored as 0, so it still takes a place in the
        // list and shows up when the whole vector or its size is compared.
        failures.push_back(error ? error->code : 0);
    }
    void Y4AdWillPresentModalView(Y4BaseAdAdapter&) override {}
    void Y4AdDidDismissModalView(Y4BaseAdAdapter&) override { ++dismissals; }
    // Returns no controller; RootedBannerView overrides this where a test needs a landing page to
    // have somewhere to open.
    std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter&) override {
        return nullptr;
    }
    bool Y4IsBottomAdPosition(Y4BaseAdAdapter&) override { return true; }
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4BaseAdAdapter&) override { return std::nullopt; }
    void Y4AdDefaultAction(Y4BaseAdAdapter&) override {}
    std::optional<nlohmann::json> Y4AdRequestParameters(Y4BaseAdAdapter&) override { return std::nullopt; }
    bool Y4AdRequestIsChildDirected(Y4BaseAdAdapter&) override { return childDirected; }
    // Tests flip this between loads of one adapter to show that the answer is asked for again at
    // each load, not kept from construction.
    bool childDirected = false;
    int dismissals = 0;
    int loads = 0;
    std::vector<int> failures; // the codes the banner view was told
};

using Maker = std::function<std::shared_ptr<Y4BaseAdAdapter>(Y4AdAdapterDelegate*)>;
// Wraps construction in a callable so that the tables, which are built during static
// initialisation, hold no live adapters. Construction has side effects, such as starting the
// Millennial Media library, and must wait until the fixture is set up.
template <class T> Maker make() {
    return [](Y4AdAdapterDelegate* d) { return std::make_shared<T>(d); };
}

// One row of the load table: the settings to apply, then the unit id the network should be asked
// for. An empty unit also stands for the expected refusal, so a row needs no separate flag for it.
struct BannerCase {
    std::string name;
    Maker adapter;
    nlohmann::json appIds;
    // Null means setDynamicParams is not called at all, which leaves the adapter with the app's
    // ids alone.
    nlohmann::json dynamic;
    // Switches off the ids from appIds; an id given through dynamic still counts.
    bool hardcodedOff = false;
    bool trackingOff = false;
    std::string unit;                  // "" when the adapter refuses
    std::string system = "";           // the profile's system release ("": the default 7.1)
    nlohmann::json networks = nullptr; // AdNetworks.json, when the case needs one
};

class Y4BannerAdapterLoadTest : public AdsTestEnv, public ::testing::WithParamInterface<BannerCase> {};

// Applies the row's settings first and builds the adapter last, so that both its constructor and
// its load see them. The dynamic parameters are the exception, as they are set on the adapter
// itself.
TEST_P(Y4BannerAdapterLoadTest, AsksTheNetworkFor) {
    const auto& c = GetParam();
    Y4AdManager::setAdsSiteIds(c.appIds);
    if (c.hardcodedOff)
        pf::UserDefaults::standard().setString(Y4AdManager::kDisableHardcodedIdsKey, "yes");
    if (c.trackingOff)
        Y4AdManager::setAdTrackingDisabled(true);
    if (!c.system.empty())
        setSystemVersion(c.system);
    if (!c.networks.is_null())
        scriptNetworks(c.networks);
    QuietBannerView bannerView;
    auto adapter = c.adapter(&bannerView);
    if (!c.dynamic.is_null())
        adapter->setDynamicParams(c.dynamic);
    // loadNewAd returns whether the adapter accepted the load, not whether an ad arrived, so the
    // result is known at once and no time has to pass.
    EXPECT_EQ(adapter->loadNewAd(), !c.unit.empty());
    if (c.unit.empty()) {
        // Returning false is not enough: a refused load must also leave no request behind at the
        // network.
        EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
        return;
    }
    // Has to be an ASSERT, since the next line reads element 0 and would run past the end of an
    // empty list.
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].unitId, c.unit);
}

// The id rules can be read off the rows. With app id "app" and placement "dyn" the request carries
// "dyn"; without a placement it carries "app"; with built-in ids off, only "dyn" gets through.
// InMobi takes "123" but refuses "0" and "x1". System release 6.1 stops InMobi and MMedia, which
// runs on 7.0, while 5.1 stops AdMob and Facebook. A brace list of string-keyed pairs becomes a
// JSON object, but empty braces would give null, hence the explicit object() for iAd.
const BannerCase kBannerCases[] = {
    {"AdMobDynamicWins", make<Y4AdAdapterAdMob>(), {{"admob_id", "app"}}, {{"placement", "dyn"}}, false, false, "dyn"},
    {"MoPubAppId", make<Y4AdAdapterMoPub>(), {{"mopub_id", "app"}}, nullptr, false, false, "app"},
    {"AdMobBuiltInOff", make<Y4AdAdapterAdMob>(), {{"admob_id", "app"}}, nullptr, true, false, ""},
    {"MoPubBuiltInOff", make<Y4AdAdapterMoPub>(), {{"mopub_id", "app"}}, nullptr, true, false, ""},
    {"MMediaBuiltInOff", make<Y4AdAdapterMMedia>(), {{"mmedia_id", "app"}}, nullptr, true, false, ""},
    {"NexageBuiltInOff", make<Y4AdAdapterMMediaNexage>(), {{"nexage_banner_pos", "app"}}, nullptr, true, false, ""},
    {"InMobiBuiltInOff", make<Y4AdAdapterInMobi>(), {{"inmobi_pos_id", "123"}}, nullptr, true, false, ""},
    {"FacebookBuiltInOff", make<Y4AdAdapterFB>(), {{"fb_id", "app"}}, nullptr, true, false, ""},
    {"BuiltInOffKeepsTheDynamicId",
     make<Y4AdAdapterMoPub>(),
     {{"mopub_id", "app"}},
     {{"placement", "dyn"}},
     true,
     false,
     "dyn"},
    {"FacebookOptedOut", make<Y4AdAdapterFB>(), {{"fb_id", "app"}}, nullptr, false, true, ""},
    {"MoPubTwitterOptedOut", make<Y4AdAdapterMoPubTwitter>(), {{"mopub_twitter_id", "app"}}, nullptr, false, true, ""},
    {"AdX13PlusOptedOut", make<Y4AdAdapterAdX13Plus>(), {{"adx13plus_id", "app"}}, nullptr, false, true, ""},
    {"InMobi13PlusOptedOut",
     make<Y4AdAdapterInMobi13Plus>(),
     {{"inmobi_13plus_pos_id", "123"}},
     nullptr,
     false,
     true,
     ""},
    {"AdX13PlusAllowed", make<Y4AdAdapterAdX13Plus>(), {{"adx13plus_id", "app"}}, nullptr, false, false, "app"},
    {"InMobiZero", make<Y4AdAdapterInMobi>(), {{"inmobi_pos_id", "0"}}, nullptr, false, false, ""},
    {"InMobiText", make<Y4AdAdapterInMobi>(), {{"inmobi_pos_id", "x1"}}, nullptr, false, false, ""},
    {"InMobiNumber", make<Y4AdAdapterInMobi>(), {{"inmobi_pos_id", "123"}}, nullptr, false, false, "123"},
    // Networks whose libraries need a newer system than the profile's.
    {"InMobiOn6", make<Y4AdAdapterInMobi>(), {{"inmobi_pos_id", "123"}}, nullptr, false, false, "", "6.1"},
    {"MMediaOn6", make<Y4AdAdapterMMedia>(), {{"mmedia_id", "mm"}}, nullptr, false, false, "", "6.1"},
    {"MMediaOn7", make<Y4AdAdapterMMedia>(), {{"mmedia_id", "mm"}}, nullptr, false, false, "mm", "7.0"},
    {"AdMobOn5", make<Y4AdAdapterAdMob>(), {{"admob_id", "app"}}, nullptr, false, false, "", "5.1"},
    {"FacebookOn5", make<Y4AdAdapterFB>(), {{"fb_id", "app"}}, nullptr, false, false, "", "5.1"},
    // iAd needs no id, only the platform's banner view.
    {"IAd", make<Y4AdAdapteriAds>(), nlohmann::json::object(), nullptr, false, false, "iad"},
    {"IAdMissing",
     make<Y4AdAdapteriAds>(),
     nlohmann::json::object(),
     nullptr,
     false,
     false,
     "",
     "",
     {{"iad", {{"supported", false}}}}},
};

// The row's name becomes the last part of the test's name. GoogleTest wants these unique within
// the suite and made of letters, digits and underscores, so a new row must not reuse a name or
// contain spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Adapters, Y4BannerAdapterLoadTest, ::testing::ValuesIn(kBannerCases),
                         [](const ::testing::TestParamInfo<BannerCase>& info) { return info.param.name; });

// The inline ad is sized by the library's code for the device, made once per adapter and reused.
struct SizeCodeCase {
    std::string name;
    Maker adapter;
    nlohmann::json appIds;
    pf::DeviceProfile device;
    // The code expected in the request; -1 is what a request shows when the adapter passes none.
    int sizeCode;
};

class Y4BannerAdapterSizeCodeTest : public AdsTestEnv, public ::testing::WithParamInterface<SizeCodeCase> {};

// Loads twice with one adapter and checks that both requests carry the code and that the second
// load reuses the view made by the first.
TEST_P(Y4BannerAdapterSizeCodeTest, RequestsTheInlineSizeOfTheDeviceWithOneView) {
    const auto& c = GetParam();
    // The profile goes in before the adapter exists, because the size code depends on the device.
    pf::Device::setProfile(c.device);
    // The "*" entry answers whichever network the row's adapter talks to. The answer takes 0.5 s,
    // so each runFor(1) below is long enough for one load to finish.
    scriptNetworks({{"*", {{"result", "fill"}, {"delay", 0.5}}}});
    Y4AdManager::setAdsSiteIds(c.appIds);
    QuietBannerView bannerView;
    // The maker returns the base type, while networkView() is reached through
    // Y4NetworkBannerAdapter. A row whose adapter is not of that type stops at the ASSERT that
    // follows.
    auto adapter = std::dynamic_pointer_cast<Y4NetworkBannerAdapter>(c.adapter(&bannerView));
    ASSERT_TRUE(adapter);
    ASSERT_TRUE(adapter->loadNewAd());
    const auto first = adapter->networkView();
    runFor(1);
    ASSERT_TRUE(adapter->loadNewAd());
    runFor(1);
    EXPECT_EQ(adapter->networkView(), first);
    // Two loads, two reports: reusing the view must not swallow the second one.
    EXPECT_EQ(bannerView.loads, 2);
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 2u);
    for (const auto& r : Y4SimulatedAdNetwork::requests())
        EXPECT_EQ(r.sizeCode, c.sizeCode);
}

// MMedia and its Nexage variants ask for code 4 on a tablet and 0 on a phone. Since 0 is a real
// code here, the absence of one has to be a different value, -1 in the AdMob row.
const SizeCodeCase kSizeCodeCases[] = {
    {"MMediaTablet", make<Y4AdAdapterMMedia>(), {{"mmedia_id", "app"}}, pf::DeviceProfile::Tablet, 4},
    {"MMediaPhone", make<Y4AdAdapterMMedia>(), {{"mmedia_id", "app"}}, pf::DeviceProfile::Phone, 0},
    {"NexagePhone", make<Y4AdAdapterMMediaNexage>(), {{"nexage_banner_pos", "p"}}, pf::DeviceProfile::Phone, 0},
    {"NexageRTBTablet",
     make<Y4AdAdapterMMediaNexageRTB>(),
     {{"nexage_rtb_banner_pos", "p"}},
     pf::DeviceProfile::Tablet,
     4},
    // Networks that size by frame are asked for no code.
    {"AdMobTakesNoCode", make<Y4AdAdapterAdMob>(), {{"admob_id", "app"}}, pf::DeviceProfile::Phone, -1},
};

INSTANTIATE_TEST_SUITE_P(Adapters, Y4BannerAdapterSizeCodeTest, ::testing::ValuesIn(kSizeCodeCases),
                         [](const ::testing::TestParamInfo<SizeCodeCase>& info) { return info.param.name; });

// Facebook tells no fill only by the detail of its error; the others by the library's no-fill answer.
struct FailureCase {
    std::string name;
    Maker adapter;
    nlohmann::json appIds;
    nlohmann::json answer; // the network's entry in AdNetworks.json
    // The adapter's own error code as the banner view receives it, which differs from the code in
    // answer: AdMob's 3, for example, arrives as kErrorOther.
    int reported;
};

class Y4BannerAdapterFailureTest : public AdsTestEnv, public ::testing::WithParamInterface<FailureCase> {};

// The load is accepted even though it is bound to fail; the failure reaches the banner view only
// while runFor lets the scripted answer come in.
TEST_P(Y4BannerAdapterFailureTest, TellsTheBannerView) {
    const auto& c = GetParam();
    scriptNetworks({{"*", c.answer}});
    Y4AdManager::setAdsSiteIds(c.appIds);
    QuietBannerView bannerView;
    auto adapter = c.adapter(&bannerView);
    ASSERT_TRUE(adapter->loadNewAd());
    runFor(1);
    // Comparing the whole vector checks the count along with the code: no report, or a second one
    // for the same load, fails the test too.
    EXPECT_EQ(bannerView.failures, std::vector<int>{c.reported});
}

// Same shape as the detail below, differing only in the msg text, so the pair shows that it is the
// text that decides.
const nlohmann::json kFbNoFillDetail = {{"FBAdErrorDetailKey", {{"msg", "No fill"}}}};
const nlohmann::json kFbOtherDetail = {{"FBAdErrorDetailKey", {{"msg", "Internal error"}}}};

// For Facebook the detail outweighs the kind of answer: an error 1001 with the "No fill" detail
// counts as no fill, while a nofill answer with another or an empty detail becomes kErrorOther.
// For the others the same number means different things per library: 1 is no fill for AdMob, AdX
// and InMobi but not for MMedia or iAd, 3 is no fill for iAd but not for AdMob, and MMedia uses
// -25. A shared mapping would therefore break some rows.
const FailureCase kFailureCases[] = {
    {"FacebookNoFill",
     make<Y4AdAdapterFB>(),
     {{"fb_id", "app"}},
     {{"result", "nofill"}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"FacebookErrorWithNoFillDetail",
     make<Y4AdAdapterFB>(),
     {{"fb_id", "app"}},
     {{"result", "error"}, {"code", 1001}, {"detail", kFbNoFillDetail}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"FacebookOtherDetail",
     make<Y4AdAdapterFB>(),
     {{"fb_id", "app"}},
     {{"result", "nofill"}, {"detail", kFbOtherDetail}},
     Y4BaseAdAdapter::kErrorOther},
    {"FacebookEmptyDetail",
     make<Y4AdAdapterFB>(),
     {{"fb_id", "app"}},
     {{"result", "nofill"}, {"detail", nlohmann::json::object()}},
     Y4BaseAdAdapter::kErrorOther},
    {"FacebookErrorWithoutDetail",
     make<Y4AdAdapterFB>(),
     {{"fb_id", "app"}},
     {{"result", "error"}, {"code", 2000}},
     Y4BaseAdAdapter::kErrorOther},
    {"MoPubNoFillNeedsNoDetail",
     make<Y4AdAdapterMoPub>(),
     {{"mopub_id", "app"}},
     {{"result", "nofill"}},
     Y4BaseAdAdapter::kErrorNoFill},
    // The others tell no fill by their library's own error code, whatever answer carried it.
    {"AdMobNoFill",
     make<Y4AdAdapterAdMob>(),
     {{"admob_id", "app"}},
     {{"result", "nofill"}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"AdMobErrorCode1",
     make<Y4AdAdapterAdMob>(),
     {{"admob_id", "app"}},
     {{"result", "error"}, {"code", 1}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"AdMobErrorCode3",
     make<Y4AdAdapterAdMob>(),
     {{"admob_id", "app"}},
     {{"result", "error"}, {"code", 3}},
     Y4BaseAdAdapter::kErrorOther},
    {"AdXErrorCode1",
     make<Y4AdAdapterAdX>(),
     {{"adx_id", "app"}},
     {{"result", "error"}, {"code", 1}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"InMobiErrorCode1",
     make<Y4AdAdapterInMobi>(),
     {{"inmobi_pos_id", "12"}},
     {{"result", "error"}, {"code", 1}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"InMobiErrorCode2",
     make<Y4AdAdapterInMobi>(),
     {{"inmobi_pos_id", "12"}},
     {{"result", "error"}, {"code", 2}},
     Y4BaseAdAdapter::kErrorOther},
    {"MMediaErrorCodeMinus25",
     make<Y4AdAdapterMMedia>(),
     {{"mmedia_id", "app"}},
     {{"result", "error"}, {"code", -25}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"MMediaErrorCode1",
     make<Y4AdAdapterMMedia>(),
     {{"mmedia_id", "app"}},
     {{"result", "error"}, {"code", 1}},
     Y4BaseAdAdapter::kErrorOther},
    {"NexageNoFill",
     make<Y4AdAdapterMMediaNexage>(),
     {{"nexage_banner_pos", "p"}},
     {{"result", "nofill"}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"IAdErrorCode3",
     make<Y4AdAdapteriAds>(),
     nlohmann::json::object(),
     {{"result", "error"}, {"code", 3}},
     Y4BaseAdAdapter::kErrorNoFill},
    {"IAdErrorCode1",
     make<Y4AdAdapteriAds>(),
     nlohmann::json::object(),
     {{"result", "error"}, {"code", 1}},
     Y4BaseAdAdapter::kErrorOther},
};

INSTANTIATE_TEST_SUITE_P(Adapters, Y4BannerAdapterFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The iAd view that already holds an ad reports it a moment later; an adapter that goes in that
// moment is never reached by the report.
class Y4BannerAdapterLifetimeTest : public AdsTestEnv {};

// This loads hides the base's field of the same name and the override counts into it, so reads
// through a BannerLoadCounter see the right number while the base's field stays 0.
struct BannerLoadCounter : QuietBannerView {
    int loads = 0;
    void Y4AdDidLoad(Y4BaseAdAdapter&) override { ++loads; }
};

// Three loads of one adapter: the first fetches an ad, the second reports the ad already held, and
// the third is cut off by destroying the adapter before its report is due.
TEST_F(Y4BannerAdapterLifetimeTest, APendingLoadReportDiesWithItsAdapter) {
    scriptNetworks({{"iad", {{"result", "fill"}, {"delay", 0.1}}}});
    BannerLoadCounter delegate;
    // Held by a shared_ptr so that reset() below can destroy the adapter in mid-test while the
    // delegate lives on to be checked.
    auto adapter = std::make_shared<Y4AdAdapteriAds>(&delegate);
    ASSERT_TRUE(adapter->loadNewAd());
    runFor(0.5);
    ASSERT_EQ(delegate.loads, 1);
    // The rest depends on this: only a view that already holds an ad takes the path of the delayed
    // report.
    ASSERT_TRUE(adapter->networkView()->hasAd());

    ASSERT_TRUE(adapter->loadNewAd()); // reported as it stands, 0.1 s later
    runFor(0.2);
    EXPECT_EQ(delegate.loads, 2);

    ASSERT_TRUE(adapter->loadNewAd());
    // Nothing runs between the load and this line, so the report is still pending when the last
    // owner lets go.
    adapter.reset();
    // Well past the 0.1 s at which the report would have come, so a count still at 2 means it was
    // dropped and not merely late.
    runFor(0.5);
    EXPECT_EQ(delegate.loads, 2);
}

// The AdX 13+ request carries the user's birthday and gender; the other AdMob members carry neither.
class Y4BannerAdapterTargetingTest : public AdsTestEnv {};

// Both adapters load under the same user data, so any difference between the two requests comes
// from the adapter alone.
TEST_F(Y4BannerAdapterTargetingTest, OnlyAdX13PlusCarriesBirthdayAndGender) {
    setUserData({{"aGBY", "2000"}, {"aGG", 2}});
    Y4AdManager::setAdsSiteIds({{"adx13plus_id", "plus"}, {"adx_id", "adx"}});
    QuietBannerView bannerView;
    Y4AdAdapterAdX13Plus plus(&bannerView);
    Y4AdAdapterAdX adx(&bannerView);
    // Load order fixes the indexes used below: requests[0] is the 13+ adapter's and requests[1]
    // the plain AdX one's.
    ASSERT_TRUE(plus.loadNewAd());
    ASSERT_TRUE(adx.loadNewAd());
    const auto& requests = Y4SimulatedAdNetwork::requests();
    ASSERT_EQ(requests.size(), 2u);
    // Guards the dereference on the next line, since the birthday is optional.
    ASSERT_TRUE(requests[0].targeting.birthday);
    // The user data holds only a year, which becomes the first moment of that year: 946684800
    // seconds after 1970 is 1 January 2000, 00:00 UTC, or 10957 days of 86400 seconds.
    EXPECT_EQ(requests[0].targeting.birthday->timeIntervalSince1970(), 946684800.0);
    EXPECT_EQ(requests[0].targeting.gender, 2);
    EXPECT_FALSE(requests[1].targeting.birthday);
    // A gender of 0 means that none is sent.
    EXPECT_EQ(requests[1].targeting.gender, 0);
}

// The two values are independent: with no aGG entry the gender stays 0, but the birthday from aGBY
// still goes out.
TEST_F(Y4BannerAdapterTargetingTest, AnUnknownGenderIsLeftOut) {
    setUserData({{"aGBY", "1990"}});
    Y4AdManager::setAdsSiteIds({{"adx13plus_id", "plus"}});
    QuietBannerView bannerView;
    Y4AdAdapterAdX13Plus plus(&bannerView);
    ASSERT_TRUE(plus.loadNewAd());
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests()[0].targeting.birthday);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].targeting.gender, 0);
}

// The Millennial Media library is started by the first adapter: log level 15, COPPA on, no site id;
// each load sets the site id (cleared by the answer) and COPPA from the child-directed answer.
class Y4BannerAdapterMMediaLibraryTest : public AdsTestEnv {};

// Follows the library's shared state through construction, load and answer. Both adapters work on
// the same library object, so lib is a reference and shows the current values at each check.
TEST_F(Y4BannerAdapterMMediaLibraryTest, StartsOnceAndSetsEachLoad) {
    scriptNetworks({{"nexage", {{"result", "fill"}, {"delay", 0.5}}}});
    Y4AdManager::setAdsSiteIds({{"nexage_banner_pos", "pos"}, {"nexage_dcn", "dcn1"}});
    QuietBannerView bannerView;
    auto& lib = Y4SimulatedAdNetwork::library("millenialmedia");
    // Must hold before the first adapter is built, otherwise the start seen below could be left
    // over from elsewhere.
    EXPECT_FALSE(lib.started);
    Y4AdAdapterMMediaNexage adapter(&bannerView);
    // A second adapter of the same family, built only to show that starts stays at 1.
    Y4AdAdapterMMedia second(&bannerView);
    EXPECT_TRUE(lib.started);
    EXPECT_EQ(lib.starts, 1);
    EXPECT_EQ(lib.logLevel, 15);
    EXPECT_TRUE(lib.coppaCompliant);
    EXPECT_FALSE(lib.siteId);

    bannerView.childDirected = false;
    ASSERT_TRUE(adapter.loadNewAd());
    // Read before any time passes: the site id, taken from nexage_dcn, stays set only until the
    // answer arrives 0.5 s later.
    EXPECT_EQ(lib.siteId, "dcn1");
    // The start left COPPA on, so seeing it off proves that the load itself applied the banner
    // view's answer.
    EXPECT_FALSE(lib.coppaCompliant);
    runFor(1);
    EXPECT_EQ(bannerView.loads, 1);
    EXPECT_FALSE(lib.siteId);

    bannerView.childDirected = true;
    ASSERT_TRUE(adapter.loadNewAd());
    // No runFor is needed, as the flag is set during loadNewAd and not by the answer.
    EXPECT_TRUE(lib.coppaCompliant);
}

// Log lines the ad log carries exactly.
class Y4BannerAdapterLogTest : public AdsTestEnv {};

// Collects the lines of several adapters in one run: first three refusals with tracking disabled,
// then real loads with it enabled.
TEST_F(Y4BannerAdapterLogTest, TheNetworksOwnLines) {
    logAds();
    Y4AdManager::setAdTrackingDisabled(true);
    QuietBannerView bannerView;
    // Every adapter used below gets an id, so the refusals come from the age gate and not from a
    // missing id.
    Y4AdManager::setAdsSiteIds({{"fb_id", "f"},
                                {"inmobi_pos_id", "12"},
                                {"mmedia_id", "m"},
                                {"mopub_id", "u"},
                                {"mopub_twitter_id", "t"},
                                {"inmobi_13plus_pos_id", "13"}});
    EXPECT_FALSE(Y4AdAdapterFB(&bannerView).loadNewAd());
    EXPECT_FALSE(Y4AdAdapterMoPubTwitter(&bannerView).loadNewAd());
    EXPECT_FALSE(Y4AdAdapterInMobi13Plus(&bannerView).loadNewAd());
    // Lifts the gate for the loads that follow; the refusal lines are already in the log by now.
    Y4AdManager::setAdTrackingDisabled(false);

    scriptNetworks({{"millenialmedia", {{"result", "fill"}}}, {"inmobi", {{"result", "fill"}}}});
    Y4AdAdapterInMobi inmobi(&bannerView);
    ASSERT_TRUE(inmobi.loadNewAd());
    // Lets the first load finish, so that the next one on the same adapter logs "reload" instead
    // of "clean load".
    runFor(1);
    ASSERT_TRUE(inmobi.loadNewAd());
    Y4AdAdapterMMedia mmedia(&bannerView);
    ASSERT_TRUE(mmedia.loadNewAd());
    Y4AdAdapterMoPub mopub(&bannerView);
    // Both setters must come before loadNewAd, because the keywords are logged when the request
    // starts.
    mopub.setMoPubIsFirstSequenceRequest(true);
    mopub.setAdSeqCount(3);
    ASSERT_TRUE(mopub.loadNewAd());
    runFor(1);

    // Taken once after all loads, so the loop checks that each line is present, not the order in
    // which they came.
    const auto log = adLog();
    for (const char* line : {"Y4AdAdapterFB: Age gate FAILED", "Y4AdAdapterMoPubTwitter: Age gate FAILED",
                             "InMobi: Age gate FAILED", "InMobi banner clean load", "InMobi banner reload",
                             "MMedia: Inline request succeeded.", "MoPub banner ad request start with keywords: "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    const auto keywords = log.find("MoPub banner ad request start with keywords: ");
    const auto end = log.find('\n', keywords);
    // Cuts out the one keyword line, so that the checks below cannot match text elsewhere in the
    // log. If no newline follows, end is npos and substr simply runs to the end of the log.
    const auto lineText = log.substr(keywords, end - keywords);
    EXPECT_NE(lineText.find("y4mopubfirst:1"), std::string::npos) << lineText;
    EXPECT_NE(lineText.find("y4seqcount:3"), std::string::npos) << lineText;
    EXPECT_NE(lineText.find(" chars)"), std::string::npos) << lineText;
}

TEST_F(Y4BannerAdapterLogTest, IAdCreationAndAdActionLines) {
    logAds();
    scriptNetworks({{"iad", {{"result", "fill"}, {"delay", 0.1}}}});
    QuietBannerView bannerView;
    Y4AdAdapteriAds adapter(&bannerView);
    ASSERT_TRUE(adapter.loadNewAd());
    runFor(0.5);
    // Calls the adapter's callback directly, which yields the log line without a touch or a
    // landing page.
    adapter.simBannerWillPresentModal(*adapter.networkView());
    const auto log = adLog();
    // Only the fixed pieces of the view's description are matched, here and in the next check, as
    // what stands between them may vary from run to run.
    EXPECT_NE(log.find("iAd <"), std::string::npos) << log;
    EXPECT_NE(log.find(": frame = ("), std::string::npos) << "the new view's description: " << log;
    EXPECT_NE(log.find("iAd Banner view is beginning an ad action"), std::string::npos) << log;
}

TEST_F(Y4BannerAdapterLogTest, AMMediaFailureNamesTheError) {
    logAds();
    scriptNetworks({{"millenialmedia", {{"result", "error"}, {"code", 7}}}});
    Y4AdManager::setAdsSiteIds({{"mmedia_id", "m"}});
    QuietBannerView bannerView;
    Y4AdAdapterMMedia mmedia(&bannerView);
    ASSERT_TRUE(mmedia.loadNewAd());
    runFor(1);
    // An error is logged as the network's name and its code, so code 7 gives "millenialmedia 7"
    // followed by the line's own full stop.
    EXPECT_NE(adLog().find("MMedia: Inline ad failed: millenialmedia 7."), std::string::npos);
}

// Facebook: the child-directed answer goes to the library, and debug mode registers two test devices.
class Y4BannerAdapterFacebookLibraryTest : public AdsTestEnv {};

// Uses one adapter for both loads, so the changed results after debug mode is turned on show that
// the settings are read at each load.
TEST_F(Y4BannerAdapterFacebookLibraryTest, ChildDirectedAndTestDevicesInDebugMode) {
    Y4AdManager::setAdsSiteIds({{"fb_id", "f"}});
    QuietBannerView bannerView;
    bannerView.childDirected = true;
    Y4AdAdapterFB adapter(&bannerView);
    ASSERT_TRUE(adapter.loadNewAd());
    auto& lib = Y4SimulatedAdNetwork::library("facebook");
    EXPECT_TRUE(lib.coppaCompliant);
    EXPECT_TRUE(lib.testDevices.empty());

    Y4AdManager::setDebugMode(true);
    bannerView.childDirected = false;
    ASSERT_TRUE(adapter.loadNewAd());
    EXPECT_FALSE(lib.coppaCompliant);
    ASSERT_EQ(lib.testDevices.size(), 2u);
    // Checks the form of the entries and not their values: 40 characters, each a lowercase hex
    // digit.
    for (const auto& hash : lib.testDevices) {
        EXPECT_EQ(hash.size(), 40u);
        EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

// On a tablet the Facebook banner is flexible: the screen's width, cut to the adapter's 768 points.
TEST_F(Y4BannerAdapterFacebookLibraryTest, TabletBannerSpansTheScreenUpToItsMaximum) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    Y4AdManager::setAdsSiteIds({{"fb_id", "f"}});
    QuietBannerView bannerView;
    Y4AdAdapterFB adapter(&bannerView);
    ASSERT_TRUE(adapter.loadNewAd());
    const double screenWidth = pf::Screen::main().bounds().size.width;
    // A screen 1024 points wide would give 768 and one 600 points wide would give 600. The width
    // is compared right after the load, without waiting for an answer.
    EXPECT_EQ(adapter.networkView()->frame().size.width, std::min(screenWidth, 768.0));
    EXPECT_EQ(adapter.networkView()->frame().size.height, 90);
}

// InMobi reports its page's dismissal once per load, however often the library announces it.
class Y4BannerAdapterInMobiTest : public AdsTestEnv {};

TEST_F(Y4BannerAdapterInMobiTest, DismissalReportedOncePerLoad) {
    scriptNetworks({{"inmobi", {{"result", "fill"}}}});
    Y4AdManager::setAdsSiteIds({{"inmobi_pos_id", "12"}});
    QuietBannerView bannerView;
    Y4AdAdapterInMobi adapter(&bannerView);
    ASSERT_TRUE(adapter.loadNewAd());
    runFor(1);
    adapter.simBannerDidDismissModal(*adapter.networkView());
    // The repeated announcement is the point of the test: wasDismissed() is already true, so the
    // banner view must not hear of it again.
    adapter.simBannerDidDismissModal(*adapter.networkView());
    EXPECT_EQ(bannerView.dismissals, 1);
    EXPECT_TRUE(adapter.wasDismissed());

    ASSERT_TRUE(adapter.loadNewAd());
    // The flag is cleared by loadNewAd itself, before the new answer arrives, which lets the next
    // dismissal through and brings the count to 2.
    EXPECT_FALSE(adapter.wasDismissed());
    runFor(1);
    adapter.simBannerDidDismissModal(*adapter.networkView());
    EXPECT_EQ(bannerView.dismissals, 2);
}

// iAd: a later load while the view holds no ad waits for the view's own callbacks.
TEST_F(Y4BannerAdapterLifetimeTest, ALaterIAdLoadWithoutAnAdAsksNothingMore) {
    scriptNetworks({{"iad", {{"result", "nofill"}, {"delay", 0.1}}}});
    QuietBannerView bannerView;
    Y4AdAdapteriAds adapter(&bannerView);
    ASSERT_TRUE(adapter.loadNewAd());
    runFor(0.5);
    ASSERT_EQ(bannerView.failures.size(), 1u);
    ASSERT_TRUE(adapter.loadNewAd());
    runFor(1);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(bannerView.failures.size(), 1u);
    EXPECT_EQ(bannerView.loads, 0);
}

// Each variant is a member of its network's family.
TEST(Y4BannerAdapterFamilyTest, VariantsDeriveFromTheirFamilysBase) {
    QuietBannerView bannerView;
    // The pointer argument is always null and serves only to pass a type to the generic lambda,
    // which strips the pointer to get the class to cast to.
    auto isA = [&](int providerId, auto* base) {
        using Base = std::remove_pointer_t<decltype(base)>;
        // The cast gives null both for an adapter outside the family and for a null adapter, so an
        // id that yields no adapter fails here as well.
        return std::dynamic_pointer_cast<Base>(Y4BannerAdapters::adapterForProviderId(providerId, &bannerView)) !=
               nullptr;
    };
    for (int id : {Y4AdProvider::kAdX, Y4AdProvider::kAdX2nd, Y4AdProvider::kAdX13Plus})
        EXPECT_TRUE(isA(id, static_cast<Y4AdAdapterAdMob*>(nullptr))) << id;
    // The Nexage adapters count as Millennial Media ones, which is why they share that library's
    // start and its COPPA setting.
    for (int id : {Y4AdProvider::kMMediaPremium, Y4AdProvider::kNexage, Y4AdProvider::kNexageRTB})
        EXPECT_TRUE(isA(id, static_cast<Y4AdAdapterMMedia*>(nullptr))) << id;
    EXPECT_TRUE(isA(Y4AdProvider::kInMobi13Plus, static_cast<Y4AdAdapterInMobi*>(nullptr)));
    EXPECT_TRUE(isA(Y4AdProvider::kMoPubTwitter, static_cast<Y4AdAdapterMoPub*>(nullptr)));
}

TEST_F(Y4BannerAdapterLogTest, RefusalLinesOfInMobi) {
    logAds();
    QuietBannerView bannerView;
    // No id at all reads as a wrong one.
    EXPECT_FALSE(Y4AdAdapterInMobi(&bannerView).loadNewAd());
    EXPECT_NE(adLog().find("WRONG INMOBI POS ID!!!"), std::string::npos);
    // The 13+ gate comes before the system check.
    setSystemVersion("6.1");
    // Now both reasons to refuse apply, since 6.1 is too old for InMobi and tracking is disabled.
    // Finding the age gate's line shows that this check was reached despite the old system.
    Y4AdManager::setAdTrackingDisabled(true);
    Y4AdManager::setAdsSiteIds({{"inmobi_13plus_pos_id", "13"}});
    EXPECT_FALSE(Y4AdAdapterInMobi13Plus(&bannerView).loadNewAd());
    EXPECT_NE(adLog().find("InMobi: Age gate FAILED"), std::string::npos);
}

// Every library callback goes to the ad log under the adapter's prefix, named as its library names it.
struct CallbackLogCase {
    std::string name;
    Maker adapter;
    nlohmann::json appIds;
    // Key under which the answers are scripted; the same name appears in the expected failure
    // line, as in "mopub 77".
    std::string network;
    std::vector<std::string> lines; // loaded, page opened, page closed, failed ("" for none)
};

class Y4BannerAdapterCallbackLogTest : public AdsTestEnv, public ::testing::WithParamInterface<CallbackLogCase> {};

// Takes one view through its whole life (loaded, page opened, page closed, failed) and then looks
// for the four lines in that order.
TEST_P(Y4BannerAdapterCallbackLogTest, NamesEachCallback) {
    const auto& c = GetParam();
    logAds();
    Y4AdManager::setAdsSiteIds(c.appIds);
    QuietBannerView bannerView;
    auto adapter = std::dynamic_pointer_cast<Y4NetworkBannerAdapter>(c.adapter(&bannerView));
    ASSERT_TRUE(adapter);
    // The banner needs a superview here: the stub offers no root controller, and a landing page
    // can open beside the banner instead, as the InMobi half of the presenting test shows.
    auto parent = pf::View::make<pf::View>(pf::Rect{0, 0, 768, 1024});
    scriptNetworks({{c.network, {{"result", "fill"}}}});
    ASSERT_TRUE(adapter->loadNewAd());
    runFor(1);
    parent->addSubview(adapter->networkView());
    // A touch on the view opens the landing page, which closeLanding then shuts; together they
    // produce the second and third lines.
    adapter->networkView()->touchesEnded({}, nullptr);
    adapter->networkView()->closeLanding();
    // The view loading again on its own (as iAd's does) meets an error.
    scriptNetworks({{c.network, {{"result", "error"}, {"code", 77}}}});
    // Loads through the view and not the adapter, so no new loadNewAd comes between and the error
    // reaches the adapter purely as a callback.
    adapter->networkView()->loadAd();
    runFor(1);
    const auto log = adLog();
    std::size_t from = 0;
    for (const auto& line : c.lines) {
        // The tab before and the newline after pin the whole message, so extra text at either end
        // fails. Searching from the last match also enforces the order.
        const auto at = log.find(":\t" + line + "\n", from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        // After a miss the search position stays put, so the remaining lines are still checked and
        // reported on their own.
        if (at != std::string::npos)
            from = at;
    }
}

// Prefixes and wording follow the library, not the adapter class: AdX logs as GoogleAdMob but
// fails as "adx 77", and Facebook calls opening and closing a page a click and the end of its
// handling.
const CallbackLogCase kCallbackLogCases[] = {
    {"MoPub",
     make<Y4AdAdapterMoPub>(),
     {{"mopub_id", "u"}},
     "mopub",
     {"MoPub: adViewDidLoadAd", "MoPub: willPresentModalViewForAd", "MoPub: didDismissModalViewForAd",
      "MoPub: adViewDidFailToLoadAd mopub 77"}},
    {"AdX",
     make<Y4AdAdapterAdX>(),
     {{"adx_id", "u"}},
     "adx",
     {"GoogleAdMob: adViewDidReceiveAd", "GoogleAdMob: adViewWillPresentScreen", "GoogleAdMob: adViewDidDismissScreen",
      "GoogleAdMob: adView:didFailToReceiveAdWithError: adx 77"}},
    {"MMedia",
     make<Y4AdAdapterMMedia>(),
     {{"mmedia_id", "u"}},
     "millenialmedia",
     {"MMedia: Inline request succeeded.", "MMedia: inlineAdWillPresentModal", "MMedia: inlineAdDidCloseModal",
      "MMedia: Inline ad failed: millenialmedia 77."}},
    {"InMobi",
     make<Y4AdAdapterInMobi>(),
     {{"inmobi_pos_id", "12"}},
     "inmobi",
     {"InMobi: bannerDidFinishLoading", "InMobi: bannerWillPresentScreen", "InMobi: bannerDidDismissScreen",
      "InMobi: banner:didFailToLoadWithError: inmobi 77"}},
    {"IAd",
     make<Y4AdAdapteriAds>(),
     nlohmann::json::object(),
     "iad",
     {"iAd bannerViewDidLoadAd", "iAd Banner view is beginning an ad action", "iAd bannerViewActionDidFinish",
      "iAd bannerView:didFailToReceiveAdWithError: iad 77"}},
    {"Facebook",
     make<Y4AdAdapterFB>(),
     {{"fb_id", "u"}},
     "facebook",
     {"FacebookBannerAd: adViewDidLoad", "FacebookBannerAd: adViewDidClick",
      "FacebookBannerAd: adViewDidFinishHandlingClick", "FacebookBannerAd: adView:didFailWithError: facebook 77"}},
};

INSTANTIATE_TEST_SUITE_P(Adapters, Y4BannerAdapterCallbackLogTest, ::testing::ValuesIn(kCallbackLogCases),
                         [](const ::testing::TestParamInfo<CallbackLogCase>& info) { return info.param.name; });

// Landing pages open over the banner view's root view controller where the network asks for one.
class Y4BannerAdapterPresentingTest : public AdsTestEnv {};

// Stub with a real root view controller, made anew for each instance, so that a page presented
// over it can be seen as a new subview of the root's view.
struct RootedBannerView : QuietBannerView {
    std::shared_ptr<pf::ViewController> root = pf::ViewController::make<pf::ViewController>();
    std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter&) override { return root; }
};

// Tells the two ways of presenting apart by counting subviews in two places, the root controller's
// view and the view that holds the banners.
TEST_F(Y4BannerAdapterPresentingTest, LandingPageCoversTheRootViewController) {
    scriptNetworks({{"*", {{"result", "fill"}}}});
    Y4AdManager::setAdsSiteIds({{"mopub_id", "u"}, {"inmobi_pos_id", "12"}});
    RootedBannerView bannerView;
    auto screen = pf::View::make<pf::View>(pf::Rect{0, 0, 768, 1024});
    Y4AdAdapterMoPub mopub(&bannerView);
    Y4AdAdapterInMobi inmobi(&bannerView);
    ASSERT_TRUE(mopub.loadNewAd());
    ASSERT_TRUE(inmobi.loadNewAd());
    runFor(1);
    screen->addSubview(mopub.networkView());
    screen->addSubview(inmobi.networkView());
    const auto rootView = bannerView.root->view();
    // Baseline taken after both banners have loaded, so only pages opened by the touches change
    // the count.
    const auto before = rootView->subviews().size();
    mopub.networkView()->touchesEnded({}, nullptr);
    EXPECT_EQ(rootView->subviews().size(), before + 1) << "MoPub presents from the root view controller";
    // Counted after MoPub's page has opened, so the difference below is InMobi's alone.
    const auto onScreen = screen->subviews().size();
    inmobi.networkView()->touchesEnded({}, nullptr);
    // Still one more than the baseline: that one is MoPub's page, and InMobi has added nothing to
    // the root even though the banner view offers it.
    EXPECT_EQ(rootView->subviews().size(), before + 1);
    EXPECT_EQ(screen->subviews().size(), onScreen + 1) << "InMobi presents on its own";
}

} // namespace
