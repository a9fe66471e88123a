/*
 * Checks which unit id each banner adapter asks the simulated network for, and that a load report
 * still pending is dropped together with its adapter. Table rows feed one parameterized test,
 * which sets the app's ids and the switches, builds the adapter through a factory, loads, and
 * reads back the network's record of requests. That record and the ad manager's settings are
 * static, so the checks for no request or exactly one rely on the fixture resetting them for each
 * test. The lifetime test runs on virtual time instead and counts the reports that reach its
 * delegate.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../AdsTestEnv.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Ads/Classes/Mediation/Banners/Y4BannerAdapters.h"

namespace {

using corvo::test::AdsTestEnv;

// Answers with nothing or a neutral value, so the outcome of a load depends on the table row
// alone. Failures are ignored here because a refusal is read from the result of loadNewAd.
struct QuietBannerView : Y4AdAdapterDelegate {
    void Y4AdDidLoad(Y4BaseAdAdapter&) override {}
    void Y4AdDidFailToLoadWithError(Y4BaseAdAdapter&, const std::optional<pf::Error>&) override {}
    void Y4AdWillPresentModalView(Y4BaseAdAdapter&) override {}
    void Y4AdDidDismissModalView(Y4BaseAdAdapter&) override {}
    std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter&) override {
        return nullptr;
    }
    bool Y4IsBottomAdPosition(Y4BaseAdAdapter&) override { return true; }
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4BaseAdAdapter&) override { return std::nullopt; }
    void Y4AdDefaultAction(Y4BaseAdAdapter&) override {}
    std::optional<nlohmann::json> Y4AdRequestParameters(Y4BaseAdAdapter&) override { return std::nullopt; }
    bool Y4AdRequestIsChildDirected(Y4BaseAdAdapter&) override { return false; }
};

using Maker = std::function<std::shared_ptr<Y4BaseAdAdapter>(Y4AdAdapterDelegate*)>;
// Puts the construction off: the table is built before any test runs, while an adapter needs the
// delegate and the ids that exist only inside the test body.
template <class T> Maker make() {
    return [](Y4AdAdapterDelegate* d) { return std::make_shared<T>(d); };
}

struct BannerCase {
    std::string name;
    Maker adapter;
    nlohmann::json appIds;
    // A nullptr in a row becomes JSON null, which the test takes as "set no parameters".
    nlohmann::json dynamic;
    // Rows are positional, so both flags have to be spelled out before the unit; a row that stops
    // short of the unit expects a refusal.
    bool hardcodedOff = false;
    bool trackingOff = false;
    std::string unit; // "" when the adapter refuses
};

class Y4BannerAdapterLoadTest : public AdsTestEnv, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(Y4BannerAdapterLoadTest, AsksTheNetworkFor) {
    const auto& c = GetParam();
    Y4AdManager::setAdsSiteIds(c.appIds);
    if (c.hardcodedOff)
        pf::UserDefaults::standard().setString(Y4AdManager::kDisableHardcodedIdsKey, "yes");
    if (c.trackingOff)
        Y4AdManager::setAdTrackingDisabled(true);
    QuietBannerView bannerView;
    auto adapter = c.adapter(&bannerView);
    if (!c.dynamic.is_null())
        adapter->setDynamicParams(c.dynamic);
    // One field drives both expectations. InMobiZero has unit "", so the load must return false
    // and leave no request; InMobiNumber has "123", so it must return true and send that id.
    EXPECT_EQ(adapter->loadNewAd(), !c.unit.empty());
    if (c.unit.empty()) {
        EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
        return;
    }
    // Has to be an ASSERT, since the next line indexes the first request.
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].unitId, c.unit);
}

// AdX13PlusAllowed uses the same id as AdX13PlusOptedOut, which shows that the refusal comes from
// the opt-out and not from the id.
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
};

INSTANTIATE_TEST_SUITE_P(Adapters, Y4BannerAdapterLoadTest, ::testing::ValuesIn(kBannerCases),
                         [](const ::testing::TestParamInfo<BannerCase>& info) { return info.param.name; });

// The iAd view that already holds an ad reports it a moment later; an adapter that goes in that
// moment is never reached by the report.
class Y4BannerAdapterLifetimeTest : public AdsTestEnv {};

struct BannerLoadCounter : QuietBannerView {
    int loads = 0;
    void Y4AdDidLoad(Y4BaseAdAdapter&) override { ++loads; }
};

// The fill takes 0.1 s, so each wait is longer than the delay and a report that is going to come
// has come by the time of the check.
TEST_F(Y4BannerAdapterLifetimeTest, APendingLoadReportDiesWithItsAdapter) {
    scriptNetworks({{"iad", {{"result", "fill"}, {"delay", 0.1}}}});
    BannerLoadCounter delegate;
    auto adapter = std::make_shared<Y4AdAdapteriAds>(&delegate);
    ASSERT_TRUE(adapter->loadNewAd());
    runFor(0.5);
    ASSERT_EQ(delegate.loads, 1);
    // Precondition of the two loads below: the view must already hold an ad for them to take the
    // path that reports the existing one.
    ASSERT_TRUE(adapter->networkView()->hasAd());

    ASSERT_TRUE(adapter->loadNewAd()); // reported as it stands, 0.1 s later
    runFor(0.2);
    EXPECT_EQ(delegate.loads, 2);

    ASSERT_TRUE(adapter->loadNewAd());
    // Drops the test's only reference while the report is still 0.1 s away. The delegate stays
    // alive, so a report that got through would show up as a count of 3.
    adapter.reset();
    runFor(0.5);
    EXPECT_EQ(delegate.loads, 2);
}

} // namespace
