/*
 * Drives the banner view through whole load sequences with scripted ad networks. A test sets the
 * server's values and the networks' answers, builds the view with make(), starts it with
 * loadNewAd() and lets time pass with runFor(), so that delays, timeouts and refresh intervals run
 * out. The outcome is read from the host's counters, the requests the simulated networks saw, the
 * recorded ad events and the log. Server values are read when a sequence starts, so a change made
 * later counts from the next sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/BannerAds/Y4AdView.h"
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"
#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "support/CaseName.h"

namespace {

using corvo::test::AdsTestEnv;
using nlohmann::json;

// Counts what the view tells its host. images and adLabel work the other way, as the host's
// answers to the view, so a test sets them before it loads an ad.
struct RecordingHost : Y4AdViewDelegate {
    int loads = 0, failures = 0, willPresent = 0, didDismiss = 0, defaultActions = 0;
    std::optional<std::vector<std::string>> images;
    void Y4AdDidLoad(Y4AdView&) override { ++loads; }
    void Y4AdDidFailToLoadWithError(Y4AdView&, const pf::Error&) override { ++failures; }
    void Y4AdWillPresentModalView(Y4AdView&) override { ++willPresent; }
    void Y4AdDidDismissModalView(Y4AdView&) override { ++didDismiss; }
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4AdView&) override { return images; }
    void Y4AdDefaultAction(Y4AdView&) override { ++defaultActions; }
    bool adLabel = false;
    bool Y4AdShouldShowAdLabel(Y4AdView&) override { return adLabel; }
};

class Y4AdViewTest : public AdsTestEnv {
protected:
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4VontalAdManager::initAds();
        m_host = std::make_shared<RecordingHost>();
        m_root = pf::ViewController::make<pf::ViewController>();
        // The waits in the tests rest on these two values: 10.5 s to see a timeout, and about 30 s
        // from one sequence to the next.
        m_grid->setAdLoadTimeoutInterval(10);
        m_grid->setAdRefreshInterval(30);
    }
    void TearDown() override {
        // The view goes while the environment it works with is still up.
        m_view.reset();
        AdsTestEnv::TearDown();
    }
    // Replaces the view of the fixture and puts it on the root controller's view, but does not
    // start it: the caller still has to call loadNewAd().
    std::shared_ptr<Y4AdView> make(const json& providers, bool house = false) {
        m_view = Y4AdView::create(m_host, m_root, providers, house);
        m_root->view()->addSubview(m_view);
        return m_view;
    }
    // Gives "" while no ad is on display, so a test can compare names without a null check.
    std::string shownNetwork() const {
        auto d = m_view->displayedAd();
        return d ? d->providerName() : "";
    }
    // Joins the providers being loaded and those still waiting into one list, with the loading
    // ones in front. Each is inserted at the head, so two that load at once come out in reverse:
    // loading x, y with z queued gives y, x, z.
    std::vector<std::string> queueNames() const {
        std::vector<std::string> names;
        for (const auto& r : m_view->adProvidersQueue())
            names.push_back(r->providerName());
        for (const auto& r : m_view->adsLoading())
            names.insert(names.begin(), r->providerName());
        return names;
    }
    // The view takes the weights over at the start of its next sequence, not when they are set.
    void setWeights(const json& weights) { m_grid->setAdProviderWeights(std::make_shared<json>(weights)); }

    std::shared_ptr<RecordingHost> m_host;
    std::shared_ptr<pf::ViewController> m_root;
    std::shared_ptr<Y4AdView> m_view;
};

// The first six values are what the server and the network give; those that start with exp are
// what the view must make of them.
struct ServerValuesCase {
    int adLoadTimeout, refresh, parallelRequests, parallelWait;
    json ad;
    bool wifi;
    int expTimeout, expRefresh, expParallel, expWait, expNext, expInitial;
};

class Y4AdViewServerValuesTest : public Y4AdViewTest, public ::testing::WithParamInterface<ServerValuesCase> {};

TEST_P(Y4AdViewServerValuesTest, ReadAtTheStartOfASequence) {
    const auto& c = GetParam();
    m_grid->setAdLoadTimeoutInterval(c.adLoadTimeout);
    m_grid->setAdRefreshInterval(c.refresh);
    m_grid->setAdParallelRequests(c.parallelRequests);
    m_grid->setAdParallelWaitTime(c.parallelWait);
    setAdAttributes(c.ad);
    pf::Reachability::setStandIn(c.wifi ? pf::NetworkStatus::ReachableViaWiFi : pf::NetworkStatus::ReachableViaWWAN);
    // An empty provider list is enough here: the sequence starts and reads its values, but there
    // is no network to ask.
    make(json::array())->loadNewAd();
    EXPECT_EQ(m_view->adLoadTimeoutInterval(), c.expTimeout);
    EXPECT_EQ(m_view->adRefreshInterval(), c.expRefresh);
    EXPECT_EQ(m_view->adParallelRequests(), c.expParallel);
    EXPECT_EQ(m_view->adParallelWaitTime(), c.expWait);
    EXPECT_EQ(m_view->adNextLoadInterval(), c.expNext);
    EXPECT_EQ(m_view->adInitialLoadInterval(), c.expInitial);
}

// The first two cases sit on either side of the limits: a timeout of 1 becomes 10 but 2 stays, a
// refresh of 10 becomes 30 but 11 stays, and a wait of 1 becomes 5 but 2 stays. Three parallel
// requests hold on Wi-Fi and fall to 1 on a mobile network. A bLTS of 7 replaces the timeout of
// 20. adNextLoadInterval is read from text as well, while adInitialLoadInterval ends as 0 in both
// cases that send it.
INSTANTIATE_TEST_SUITE_P(
    Values, Y4AdViewServerValuesTest,
    ::testing::Values(ServerValuesCase{1, 10, 3, 1, json::object(), true, 10, 30, 3, 5, 0, 0},
                      ServerValuesCase{2, 11, 3, 2, json::object(), false, 2, 11, 1, 2, 0, 0},
                      ServerValuesCase{1, 30, 0, 5, {{"bLTS", "1"}}, true, 10, 30, 1, 5, 0, 0},
                      ServerValuesCase{20, 30, 1, 5, {{"bLTS", 7}}, true, 7, 30, 1, 5, 0, 0},
                      ServerValuesCase{
                          5,
                          30,
                          1,
                          5,
                          {{"adSkipInitially", "admob"}, {"adInitialLoadInterval", 30}, {"adNextLoadInterval", "10"}},
                          true,
                          5,
                          30,
                          1,
                          5,
                          10,
                          0},
                      ServerValuesCase{5, 30, 1, 5, {{"adInitialLoadInterval", 12}}, true, 5, 30, 1, 5, 0, 0}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, "timeout", p.adLoadTimeout, "refresh", p.refresh,
                                     p.wifi ? "wifi" : "cell");
    });

TEST_F(Y4AdViewTest, WeightsCountOnlyAsTextAndPickBySeededChance) {
    // Weights count when they are sent as text, and a negative one becomes 0, so this list is read
    // as 3, 0, 0.
    setWeights({"3", "0", "-2"});
    make(json{"admob", "mopub", "inmobi"})->loadNewAd();
    ASSERT_TRUE(m_view->adProviderWeights());
    EXPECT_EQ(*m_view->adProviderWeights(), (std::vector<int>{3, 0, 0}));
    std::vector<std::shared_ptr<Y4AdProvider>> records;
    // Records made by hand let the choice be tested without a sequence. Only the first has a
    // weight, so each of the 20 draws must give that one.
    for (int w : {3, 0, 0}) {
        records.push_back(std::make_shared<Y4AdProvider>(7, std::nullopt));
        records.back()->setProviderWeight(w);
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(m_view->getAdProviderViaWeights(records), records[0]);

    setWeights({3, 5});
    m_view->setNewAdProviders(json{"admob", "mopub"});
    m_view->loadNewAd();
    EXPECT_EQ(*m_view->adProviderWeights(), (std::vector<int>{0, 0})) << "numbers count as 0";
    records[0]->setProviderWeight(0);
    EXPECT_EQ(m_view->getAdProviderViaWeights(records), records[0]) << "all 0: the head";
    // With nothing to choose from the answer is null, so a caller has to check it.
    EXPECT_FALSE(m_view->getAdProviderViaWeights({}));

    // Two weights near int's end: their sum is past it, and each provider still gets its half.
    setWeights({"2147483647", "2147483646"});
    // Handing over the providers again and loading starts a new sequence, which is when the new
    // weights are read.
    m_view->setNewAdProviders(json{"admob", "mopub"});
    m_view->loadNewAd();
    ASSERT_EQ(*m_view->adProviderWeights(), (std::vector<int>{2147483647, 2147483646}));
    records.resize(2);
    records[0]->setProviderWeight(2147483647);
    records[1]->setProviderWeight(2147483646);
    // A fixed seed makes the 64 draws come out the same in each run.
    pf::Random::seed(7);
    int second = 0;
    // The comparison adds 1 for each draw that gives the second record.
    for (int i = 0; i < 64; ++i)
        second += m_view->getAdProviderViaWeights(records) == records[1];
    // With nearly equal weights about 32 of the 64 draws should go to the second record. The
    // limits are wide on purpose: they catch a sum that wrapped and starves one side, not a small
    // unevenness.
    EXPECT_GT(second, 8);
    EXPECT_LT(second, 56);
}

TEST_F(Y4AdViewTest, LogsItsProvidersAndWeightsAfterReadingTheGrid) {
    logAds();
    Y4AdManager::setAdLoggingLevel(3);
    make(json{"admob", "mopub"})->loadNewAd();
    EXPECT_NE(adLog().find(R"(== Banners == adProviders: ["admob","mopub"])"), std::string::npos) << adLog();
    EXPECT_NE(adLog().find("== Banners == adProviderWeights: (null)"), std::string::npos) << adLog();
    // One weight for two providers: the one without an entry counts as 0, which the log shows as
    // [4,0].
    setWeights({"4"});
    m_view->setNewAdProviders(json{"admob", "mopub"});
    m_view->loadNewAd();
    EXPECT_NE(adLog().find("== Banners == adProviderWeights: [4,0]"), std::string::npos) << adLog();
}

TEST_F(Y4AdViewTest, ShowsTheFirstNetworkThatFillsAndSchedulesTheNextSequence) {
    scriptNetworks({{"admob", {{"result", "nofill"}, {"delay", 0.5}}}, {"mopub", {{"result", "fill"}, {"delay", 1}}}});
    recordAdEvents();
    make(json{"admob", 17, "mopub"}); // a malformed entry is skipped, not the end of the list
    m_view->loadNewAd();
    // The first network says no after 0.5 s, and the second then needs 1 s, so its ad is up after
    // about 1.5 s.
    runFor(2);
    EXPECT_EQ(shownNetwork(), "mopub");
    EXPECT_EQ(m_host->loads, 1);
    EXPECT_TRUE(m_view->isAdLoaded());
    ASSERT_FALSE(m_view->subviews().empty());
    EXPECT_EQ(m_view->frame().size, (pf::Size{728, 90}));
    // One event for each network's answer and then one for the ad being shown. The checks below
    // rely on this order.
    EXPECT_EQ(adEventNames(), (std::vector<std::string>{"banner/ads", "banner/ads", "banner/ads-show"}));
    const auto events = adEvents();
    EXPECT_EQ(events[0]->params()["p1"], "fail-nofill");
    EXPECT_EQ(events[0]->params()["p2"], "admob");
    EXPECT_EQ(events[1]->params()["p1"], "ok");
    EXPECT_EQ(events[1]->params()["p3"], 1);
    EXPECT_EQ(events[1]->params()["res"], "1010");

    const auto& requests = Y4SimulatedAdNetwork::requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].keywords.find("y4mopubfirst:1"), std::string::npos)
        << "the first MoPub request of its sequence";
    EXPECT_NE(requests[1].keywords.find("y4seqcount:1"), std::string::npos);

    // This reaches 32 s in all, past the interval of 30 s. The 2 s after it give the second
    // sequence time to ask both networks again, which makes four requests.
    runFor(30);
    EXPECT_EQ(m_view->adSeqCount(), 2) << "the next sequence after the refresh interval";
    runFor(2);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 4u);
}

TEST_F(Y4AdViewTest, ExhaustedSequenceTellsTheHostOnlyBeforeAnyAdAndTimeoutsCount) {
    // The ad would come after 60 s, far beyond the 10 s a network is given, so the request ends as
    // a timeout.
    scriptNetworks({{"admob", {{"result", "fill"}, {"delay", 60}}}});
    recordAdEvents();
    make(json{"admob"})->loadNewAd();
    runFor(10.5);
    // The only provider has failed and no ad was ever on display, which is when the host hears of
    // a failure.
    EXPECT_EQ(m_host->failures, 1);
    ASSERT_EQ(adEvents().size(), 1u);
    EXPECT_EQ(adEvents()[0]->params()["p1"], "fail-timeout");
}

TEST_F(Y4AdViewTest, OfflineOnlyTheHouseAdIsQueued) {
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    // The house ad can be shown only if the host names a picture for it.
    m_host->images = std::vector<std::string>{"ButtonClose.png"};
    make(json{"admob", "mopub"}, true)->loadNewAd();
    // Looked at before the loop runs, while the house ad is still loading or queued. The networks
    // are left out from the start and not tried and failed.
    EXPECT_EQ(queueNames(), std::vector<std::string>{"y4default"});
    runFor(1);
    EXPECT_EQ(shownNetwork(), "y4default");
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
}

TEST_F(Y4AdViewTest, NilListWithTheHouseAdStillShowsIt) {
    m_host->images = std::vector<std::string>{"ButtonClose.png"};
    // The null pointer becomes a JSON null, a missing list as opposed to an empty one. The house
    // ad is added all the same.
    make(nullptr, true)->loadNewAd();
    runFor(1);
    EXPECT_EQ(shownNetwork(), "y4default");
}

TEST_F(Y4AdViewTest, SkipListAppliesToTheFirstSequences) {
    setAdAttributes({{"adSkipInitially", json::array({"admob"})}});
    // The star stands for each network without a script of its own. As all of them refuse, a
    // request to admob would show up if the skip list did not hold it back.
    scriptNetworks({{"*", {{"result", "nofill"}}}});
    make(json{"admob", "mopub"})->loadNewAd();
    runFor(1);
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].network, "mopub");
}

TEST_F(Y4AdViewTest, SameNetworkWaitsForTheFullRefreshIntervalUnderAShorterOne) {
    logAds();
    Y4AdManager::setAdLoggingLevel(3);
    // The next sequence comes after 10 s instead of 30 s, which is too soon to ask the network
    // whose ad is on display.
    setAdAttributes({{"adNextLoadInterval", 10}});
    scriptNetworks({{"mopub", {{"result", "fill"}, {"delay", 0.1}}}});
    make(json{"mopub"})->loadNewAd();
    runFor(0.5);
    EXPECT_EQ(shownNetwork(), "mopub");
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    // The second sequence has started by 10.5 s, but its only provider is the one being shown, so
    // the count of sequences goes up and the count of requests does not.
    runFor(10);
    EXPECT_EQ(m_view->adSeqCount(), 2);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u) << "postponed";
    EXPECT_NE(
        adLog().find("== Banners == loadNextAdProviderInQueue: Refreshing mopub displayed ad after 10.0 seconds..."),
        std::string::npos)
        << adLog();
    // Now at 30.5 s. The ad went up after about 0.1 s, so its full 30 s are just over.
    runFor(20);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 2u) << "30 s after the ad was shown";
}

TEST_F(Y4AdViewTest, ParallelStartOnWifiShowsTheWeightedPickAndCountsBoth) {
    // Two requests at once are allowed only on Wi-Fi; on a mobile network the view goes back to
    // one, as the server value cases show.
    m_grid->setAdParallelRequests(2);
    setWeights({"1", "1", "1", "1"});
    scriptNetworks({{"*", {{"result", "fill"}, {"delay", 0.5}}}});
    recordAdEvents();
    make(json{"admob", "mopub", "inmobi", "facebook"})->loadNewAd();
    EXPECT_TRUE(m_view->adParallelMode());
    // Both requests are out before the loop has run: the first two of the four providers, which is
    // why the ad shown must be one of them.
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 2u);
    runFor(1);
    EXPECT_FALSE(m_view->adParallelMode());
    const auto shown = shownNetwork();
    EXPECT_TRUE(shown == "admob" || shown == "mopub") << shown;
    int showEvents = 0;
    for (const auto& n : adEventNames())
        showEvents += n == "banner/ads-show";
    // Only one of the two ads is on display, yet a show event is recorded for each that filled.
    EXPECT_EQ(showEvents, 2);
}

TEST_F(Y4AdViewTest, HouseAdFirstThenARealSequence) {
    m_host->images = std::vector<std::string>{"ButtonClose.png"};
    scriptNetworks({{"mopub", {{"result", "fill"}, {"delay", 1}}}});
    auto view = make(json{"mopub"}, true);
    // Has to be set before loadNewAd(), since it decides what the first sequence begins with.
    view->setShouldLoadDefaultAdFirst(true);
    view->loadNewAd();
    runFor(0.3);
    EXPECT_EQ(shownNetwork(), "y4default");
    // The house ad does not wait out a refresh interval: by 1.8 s the real network, which needs 1
    // s, has taken its place.
    runFor(1.5);
    EXPECT_EQ(shownNetwork(), "mopub");
}

TEST_F(Y4AdViewTest, PausesAroundFullScreenPagesAndInactiveApp) {
    scriptNetworks({{"mopub", {{"result", "fill"}, {"delay", 0.1}}}});
    make(json{"mopub"})->loadNewAd();
    runFor(0.5);
    auto adapter = std::dynamic_pointer_cast<Y4NetworkBannerAdapter>(m_view->displayedAd()->adAdapter());
    ASSERT_TRUE(adapter);
    logAds();
    Y4AdManager::setAdLoggingLevel(3);
    // Calls the adapter as its network would when a tap opens a full-screen page, so the whole way
    // from adapter to view to host is covered.
    adapter->simBannerWillPresentModal(*adapter->networkView());
    EXPECT_TRUE(m_view->adsPaused());
    EXPECT_EQ(m_host->willPresent, 1);
    EXPECT_NE(adLog().find("== Banners == Y4AdWillPresentModalView <"), std::string::npos) << adLog();
    // Twice the refresh interval goes by, so a timer left running would have started a sequence.
    runFor(60);
    EXPECT_EQ(m_view->adSeqCount(), 1) << "nothing runs while paused";
    adapter->simBannerDidDismissModal(*adapter->networkView());
    EXPECT_FALSE(m_view->adsPaused());
    // The refresh fell due during the pause, so the next sequence starts at once when the page
    // closes.
    runFor(0.05);
    EXPECT_EQ(m_view->adSeqCount(), 2);

    pf::NotificationCenter::defaultCenter().post(pf::Application::kWillResignActiveNotification);
    EXPECT_TRUE(m_view->adsPaused());
    // This pause is shorter than the interval, so nothing is overdue when the app comes back. The
    // 5 s here and the 26 s below make 31 s, just past the interval of 30 s.
    runFor(5);
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(m_view->adsPaused());
    EXPECT_EQ(m_view->adSeqCount(), 2) << "a delayed refresh for the rest of the interval";
    runFor(26);
    EXPECT_EQ(m_view->adSeqCount(), 3);
}

TEST_F(Y4AdViewTest, FingerprintOfTheShownAdHidesWhileAFullScreenAdIsUp) {
    // The strip is made only for an ad loaded with this attribute on, so it is set before the
    // first load.
    setAdAttributes({{"useBannerFingerPrinting", true}});
    scriptNetworks({{"admob", {{"result", "fill"}, {"delay", 0.1}}}});
    make(json{"admob"})->loadNewAd();
    runFor(0.5);
    auto strip = m_view->displayedAd()->adAdapter()->fingerprintView();
    ASSERT_TRUE(strip);
    // The name is written out as text because the sender and the view agree on nothing but this
    // string.
    pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_hide");
    EXPECT_TRUE(strip->isHidden());
    pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_show");
    EXPECT_FALSE(strip->isHidden());
    // The host's own word works the same way.
    m_view->setFullScreenAdShown(true);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(m_view->fullScreenAdShown());
    m_view->setFullScreenAdShown(false);
    EXPECT_FALSE(strip->isHidden());
}

// A label handed over while one shows takes its place beside the banner; one handed over while
// none shows is only kept for the next ad.
TEST_F(Y4AdViewTest, ANewAdLabelTakesTheShownOnesPlace) {
    m_host->adLabel = true;
    scriptNetworks({{"admob", {{"result", "fill"}, {"delay", 0.1}}}});
    make(json{"admob"})->loadNewAd();
    // The label is on the view only once an ad is shown, and the first half of the test needs one
    // to replace.
    runFor(0.5);
    const auto old = m_view->y4adlabel();
    ASSERT_TRUE(old);
    ASSERT_EQ(old->superview(), m_view);
    const auto& list = m_view->subviews();
    // Remembers the old label's index among the subviews. The new label must end up at the same
    // index, so that what it covers and what covers it does not change.
    const auto place = std::find(list.begin(), list.end(), old) - list.begin();

    auto label = pf::View::make<pf::ImageView>(pf::Rect{5, 5, 20, 10});
    m_view->setY4adlabel(label);
    EXPECT_FALSE(old->superview());
    ASSERT_EQ(label->superview(), m_view);
    EXPECT_EQ(std::find(list.begin(), list.end(), label) - list.begin(), place);
    // The label keeps its size of 20 x 10 but not its origin: 5, 5 becomes 0 and the height of the
    // view.
    EXPECT_EQ(label->frame(), (pf::Rect{0, m_view->bounds().size.height, 20, 10})) << "below a banner at the top";

    // Takes the label off the screen by hand. The view still holds it, but it no longer shows, so
    // the next one has no place to take over.
    label->removeFromSuperview();
    auto kept = pf::View::make<pf::ImageView>(pf::Rect{5, 5, 20, 10});
    m_view->setY4adlabel(kept);
    EXPECT_FALSE(kept->superview());
    EXPECT_EQ(m_view->y4adlabel(), kept);
}

// Memory that stays mapped after an object goes, zeroed, so that a late write into it shows.
template <class T> struct AdViewTestKeepingAllocator {
    using value_type = T;
    // Not owned here. The list belongs to the test and must outlive each copy of the allocator.
    std::vector<std::pair<unsigned char*, std::size_t>>* kept;
    explicit AdViewTestKeepingAllocator(std::vector<std::pair<unsigned char*, std::size_t>>* k) : kept(k) {}
    // allocate_shared converts the allocator to one for its own internal block type. The copy
    // keeps the same list, so the block is recorded where the test looks for it.
    template <class U> AdViewTestKeepingAllocator(const AdViewTestKeepingAllocator<U>& o) : kept(o.kept) {}
    T* allocate(std::size_t n) { return reinterpret_cast<T*>(new unsigned char[n * sizeof(T)]); }
    void deallocate(T* p, std::size_t n) {
        // The object's destructor has already run, so the bytes may be cleared. They are handed to
        // the list and not freed, which makes the test responsible for deleting them.
        auto* bytes = reinterpret_cast<unsigned char*>(p);
        std::memset(bytes, 0, n * sizeof(T));
        kept->emplace_back(bytes, n * sizeof(T));
    }
    // Two allocators are equal when they share a list, since either can then take back what the
    // other gave out.
    template <class U> bool operator==(const AdViewTestKeepingAllocator<U>& o) const { return kept == o.kept; }
    template <class U> bool operator!=(const AdViewTestKeepingAllocator<U>& o) const { return kept != o.kept; }
};

// A network thread reports; the adapter goes before the main thread gets to the report.
TEST_F(Y4AdViewTest, AWorkersReportAfterItsAdapterWentTouchesNothing) {
    make(json::array());
    std::vector<std::pair<unsigned char*, std::size_t>> kept;
    auto adapter =
        std::allocate_shared<Y4BaseAdAdapter>(AdViewTestKeepingAllocator<Y4BaseAdAdapter>(&kept), m_view.get());
    // Both reports are made while the adapter is alive. Only their handling on the main thread
    // comes later.
    std::thread network([&] {
        m_view->Y4AdDidFailToLoadWithError(*adapter, pf::Error{"network", 1, "late"});
        m_view->Y4AdDidLoad(*adapter);
    });
    // Joined before the adapter is given up, so the thread never uses a dead object itself and
    // only the queued reports are put to the test.
    network.join();
    adapter.reset();
    runFor(1);
    // allocate_shared keeps the object and its counters in one block, which is given back only
    // when the last weak pointer is gone too. One entry therefore also shows that the handled
    // reports hold on to nothing.
    ASSERT_EQ(kept.size(), 1u);
    const auto [bytes, size] = kept[0];
    // The block was cleared when it was given back, so a byte other than 0 means that something
    // wrote to it afterwards.
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }))
        << "the report wrote into the adapter after it went";
    for (auto& [b, n] : kept)
        delete[] b;
}

// The counterpart of the test above: it shows that a worker's report is put off and not simply
// thrown away.
TEST_F(Y4AdViewTest, AWorkersReportReachesALiveAdapter) {
    make(json::array());
    auto adapter = std::make_shared<Y4BaseAdAdapter>(m_view.get());
    std::thread network([&] { m_view->Y4AdDidFailToLoadWithError(*adapter, pf::Error{"network", 7, "late"}); });
    network.join();
    // The worker is done, but the main loop has not run yet, so the adapter must still be
    // untouched. The error appears only after runFor().
    EXPECT_FALSE(adapter->loadError());
    runFor(1);
    ASSERT_TRUE(adapter->loadError());
    EXPECT_EQ(adapter->loadError()->code, 7);
}

TEST_F(Y4AdViewTest, RePositionSelfTakesTheDisplayedAdaptersMaximumRectangle) {
    scriptNetworks({{"facebook", {{"result", "fill"}, {"delay", 0.1}}}});
    Y4AdManager::setAdsSiteIds({{"fb_id", "f"}});
    make(json{"facebook"})->loadNewAd();
    runFor(0.5);
    ASSERT_EQ(shownNetwork(), "facebook");
    // A frame that is plainly wrong in place and size, so that the expected one can only come from
    // the call below.
    m_view->setFrame(pf::Rect{10, 900, 1, 1});
    m_view->rePositionSelf();
    // The width is 768, not the 728 of the standard tablet banner, because the adapter on display
    // sets the size.
    EXPECT_EQ(m_view->frame(), (pf::Rect{0, 0, 768, 90}));
}

TEST_F(Y4AdViewTest, RootViewControllerIsVisibleUnlessCoveredOrNotOnTop) {
    // The weak pointer is empty, so the view has no controller to judge by and counts as visible.
    auto view = Y4AdView::create(m_host, std::weak_ptr<pf::ViewController>{}, json::array(), false);
    EXPECT_TRUE(view->rootViewControllerIsVisible()) << "no root view controller";
    make(json::array());
    EXPECT_TRUE(m_view->rootViewControllerIsVisible());
    auto window = pf::View::make<pf::Window>();
    auto nav = pf::ViewController::make<pf::NavigationController>(m_root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // A precondition for the checks that follow: without this link the view could not tell that
    // its controller is no longer on top.
    ASSERT_EQ(m_root->navigationController(), nav.get());
    EXPECT_TRUE(m_view->rootViewControllerIsVisible());
    nav->pushViewController(pf::ViewController::make<pf::ViewController>(), false);
    // Gives the change of controllers time to finish before the view is asked; the steps below do
    // the same.
    runFor(1);
    EXPECT_FALSE(m_view->rootViewControllerIsVisible()) << "not the top of its navigation controller";
    nav->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_TRUE(m_view->rootViewControllerIsVisible());
    // The controller is on top of its stack again, so only the one it presents can make the answer
    // false here.
    m_root->presentViewController(pf::ViewController::make<pf::ViewController>(), false);
    runFor(1);
    EXPECT_FALSE(m_view->rootViewControllerIsVisible()) << "presents another controller";
}

// The developer's banner selection stands in for the server's list only while the debug switch is on.
TEST_F(Y4AdViewTest, DeveloperSelectionOnlyWhileTheDebugSwitchIsOn) {
    pf::UserDefaults::standard().setString("devel_ad_provider_selection_key", "admob");
    // This turns on the use of the stored selection, but the debug view is still off, so the
    // server's list must win.
    Y4AdManager::setDebugModeAdProvidersEnabled(true);
    EXPECT_EQ(make(json{"mopub"})->adProviders(), json{"mopub"});
    EXPECT_FALSE(Y4AdDebugView::sharedView());
    Y4AdManager::setDebugViewEnabled(true);
    // The choice between the two lists is made when a list is handed over, so it is passed in
    // again after the switch. The same "mopub" list now comes out as "admob".
    m_view->setNewAdProviders(json{"mopub"});
    EXPECT_EQ(m_view->adProviders(), json{"admob"});
}

} // namespace
