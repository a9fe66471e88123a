/*
 * Runs the rewarded controller through whole sequences: asking the providers in list order until
 * one is ready, showing its ad, passing reward and close to the host, and loading again. Scripted
 * providers answer after set times, and the tests step to just before and just after a limit to
 * pin it down. The later tests cover the caps, whose show times are stored in the user defaults.
 * They imitate a new process by resetting the controller, in some cases after writing the settings
 * to disk and reading them back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "RewardsTestEnv.h"
#include "support/CaseName.h"

namespace {

using corvo::test::RewardsTestEnv;
using corvo::test::ScriptedBehaviour;
using corvo::test::ScriptedRewardsProvider;

class Y4AdRewardsControllerTest : public RewardsTestEnv {};

// The full string is the provider's id. Events and caps use the shorter name "s2s:a", so the tests
// below need both forms.
const std::string kA = "s2s:a:1:";
const std::string kB = "s2s:b:1:";

TEST_F(Y4AdRewardsControllerTest, EmptyListOrOnlyUnknownNamesAskNobody) {
    controller()->loadNewRewardedAd();
    EXPECT_EQ(m_host->stateChanges, 0) << "an empty list changes nothing";
    EXPECT_EQ(controller()->lastNewAdLoadStart(), 0);

    // None of these names gives a provider. Unlike with the empty list above, the sequence does
    // run to its end, and the host is told about the state.
    start({"SponsorPay", "NoSuchClips", "Vungle"});
    EXPECT_FALSE(controller()->isAdLoading());
    EXPECT_FALSE(controller()->isAdReady());
    EXPECT_FALSE(controller()->currentProvider());
    EXPECT_GE(m_host->stateChanges, 1) << "the host still hears the state";
}

TEST_F(Y4AdRewardsControllerTest, NamesMatchIgnoringCaseAndKeepTheTableSpelling) {
    // Third in the list but first among the names that give a provider, so its index is 0. The id
    // takes the table's spelling, while the name keeps the spelling of the list without the JSON.
    const std::string cb = R"(CHARTBOOSTCLIPS:{"appId":"a","appSignature":"s"})";
    start({"SponsorPay", "nosuch", cb, kA});
    auto current = controller()->currentProvider();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->providerId(), "ChartboostClips");
    EXPECT_EQ(current->providerName(), "CHARTBOOSTCLIPS");
    EXPECT_EQ(current->priorityIndexInList(), 0) << "skipped names are not counted";
    // The queue holds only those still to be asked. The current provider has already been taken
    // from it.
    ASSERT_EQ(controller()->adProvidersQueue().size(), 1u);
    EXPECT_EQ(controller()->adProvidersQueue()[0]->providerId(), kA);
    EXPECT_EQ(controller()->adProvidersQueue()[0]->providerName(), "s2s:a");
    EXPECT_EQ(controller()->adProvidersQueue()[0]->s2sParams(), "a:1:");
    EXPECT_EQ(controller()->adProvidersQueue()[0]->priorityIndexInList(), 1);
}

TEST_F(Y4AdRewardsControllerTest, OneAdapterNamedTwiceIsQueuedTwiceWithTheLaterNamesRecord) {
    // Both names lead to the same adapter object, and preparing the second overwrites what the
    // first one set. The current load therefore already runs with index 1, app id "b" and the 7 s
    // timeout from the second entry.
    const std::string first = R"(ChartboostClips:{"appId":"a","appSignature":"s"})";
    const std::string second = R"(chartboostclips:{"appId":"b","appSignature":"s","_c":{"t":7}})";
    // The answer is far away, so only the timeout can end the load.
    scriptNetworks({{"chartboost", {{"result", "fill"}, {"delay", 100}}}});
    recordAdEvents();
    start({first, second});
    auto current = controller()->currentProvider();
    ASSERT_TRUE(current);
    ASSERT_EQ(controller()->adProvidersQueue().size(), 1u);
    EXPECT_EQ(controller()->adProvidersQueue()[0], current);
    EXPECT_EQ(current->priorityIndexInList(), 1);
    EXPECT_EQ(current->providerName(), "chartboostclips");
    EXPECT_EQ((*current->dynamicParams())["appId"], "b");
    // Still loading at 6.9 s and timed out by 7.1 s, which tells the entry's own 7 s from the 20 s
    // used when nothing is configured.
    runFor(6.9);
    EXPECT_TRUE(controller()->isAdLoading());
    runFor(0.2);
    EXPECT_EQ(eventSummary(),
              (std::vector<std::string>{"video-requested:chartboostclips", "video-load-failed:chartboostclips:timeout",
                                        "video-requested:chartboostclips"}))
        << "its own 7 s timeout, then its second entry";
}

// A configured load timeout and the number of seconds it should lead to.
struct AdRewardsControllerTimeoutCase {
    nlohmann::json rCLTS; // null: absent
    double expected;
};

class Y4AdRewardsControllerTimeoutTest : public Y4AdRewardsControllerTest,
                                         public ::testing::WithParamInterface<AdRewardsControllerTimeoutCase> {};

TEST_P(Y4AdRewardsControllerTimeoutTest, SilentProviderTimesOutAndTheNextIsAsked) {
    nlohmann::json ad = nlohmann::json::object();
    // A null case leaves the attribute out altogether, which is different from sending a JSON
    // null.
    if (!GetParam().rCLTS.is_null())
        ad["rCLTS"] = GetParam().rCLTS;
    setAdAttributes(ad);
    recordAdEvents();
    start({kA, kB});
    // Checks from 0.1 s before the limit to 0.1 s after it, so a timeout that comes too early
    // fails as surely as one that comes too late.
    runFor(GetParam().expected - 0.1);
    EXPECT_EQ(currentId(), kA);
    runFor(0.2);
    EXPECT_EQ(currentId(), kB);
    EXPECT_EQ(eventSummary(), (std::vector<std::string>{"video-requested:s2s:a", "video-load-failed:s2s:a:timeout",
                                                        "video-requested:s2s:b"}));
    // The failure event carries the length of the load in milliseconds: a timeout of 45 s gives
    // "45000".
    EXPECT_EQ(adEvents()[1]->params()["p3"], std::to_string(static_cast<int>(GetParam().expected * 1000)));
}

// A value of 1 is not taken and leads to the same 20 s as no value, while 45 is used as it stands.
// The text "8" is read as a number.
INSTANTIATE_TEST_SUITE_P(Values, Y4AdRewardsControllerTimeoutTest,
                         ::testing::Values(AdRewardsControllerTimeoutCase{nullptr, 20},
                                           AdRewardsControllerTimeoutCase{1, 20},
                                           AdRewardsControllerTimeoutCase{45, 45},
                                           AdRewardsControllerTimeoutCase{"8", 8}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("rCLTS", p.rCLTS.dump());
                         });

TEST_F(Y4AdRewardsControllerTest, ReadyShowRewardCloseWithEventsAndNotifications) {
    // Provider a fails at 1 s, then b is asked and is ready 2 s later, at 3 s. The 3.5 s below
    // cover both.
    script(kA, {.accept = true, .failAfter = 1});
    script(kB, {.accept = true, .readyAfter = 2});
    m_host->amountPerVideo = 5;
    recordAdEvents();
    int hides = 0, shows = 0, dismissed = 0;
    // Starts as true so that the later check for false proves that the observer has really written
    // the payload.
    bool dismissedPayload = true;
    auto& center = pf::NotificationCenter::defaultCenter();
    pf::Subscriptions observers;
    observers += center.observe("y4_banner_fingerprint_hide", nullptr, [&](const pf::Notification&) { ++hides; });
    observers += center.observe("y4_banner_fingerprint_show", nullptr, [&](const pf::Notification&) { ++shows; });
    observers +=
        center.observe(Y4AdRewardsController::kAdDismissedNotification, nullptr, [&](const pf::Notification& n) {
            ++dismissed;
            dismissedPayload = std::any_cast<bool>(n.payload);
        });
    start({kA, kB});
    EXPECT_FALSE(controller()->displayLoadedAd(m_screen)) << "nothing ready yet";
    runFor(3.5);
    ASSERT_TRUE(controller()->isAdReady());
    // The host's amount per video. It is what can be announced to the player and is separate from
    // the reward callback, which reports 1 below.
    EXPECT_EQ(controller()->getAvailableAmountRewarded(), 5);
    EXPECT_EQ(controller()->getAvailableAmountRewardedString(), "5");

    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    EXPECT_TRUE(controller()->isAdShown());
    EXPECT_FALSE(controller()->displayAdPending());
    EXPECT_EQ(hides, 1);
    auto b = m_made[1].lock();
    b->reportReward();
    // The notification that brings the banner back goes out at once. The host's close callback
    // waits for the next turn, so a provider is not closed from inside its own report.
    b->reportDismissed();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(controller()->isAdShown()) << "the close is handled on the next turn";
    runFor(0.01);
    EXPECT_FALSE(controller()->isAdShown());
    EXPECT_FALSE(controller()->isAdReady());
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown s2s:b:1:", "reward 1", "closed"}))
        << "one unit of reward whatever the provider reports";
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(dismissedPayload);
    EXPECT_EQ(eventSummary(), (std::vector<std::string>{"video-requested:s2s:a", "video-load-failed:s2s:a:other",
                                                        "video-requested:s2s:b", "video-loaded:s2s:b",
                                                        "video-shown:s2s:b", "video-completed:s2s:b"}));
}

TEST_F(Y4AdRewardsControllerTest, CloseWithoutRewardGivesZeroUnlessTheHostOptedOut) {
    // This test runs three sequences of the same provider. Each load makes a new one, hence
    // m_made[0], [1] and [2].
    script(kA, {.readyAfter = 1});
    m_host->amountPerVideo = 5;
    start({kA});
    runFor(1.5);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    m_made[0].lock()->reportDismissed();
    runFor(0.01);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown s2s:a:1:", "reward 0", "closed"}));

    m_host->calls.clear();
    // Changes two things at once: a close without a reward is no longer reported as "reward 0",
    // and an earned reward carries the provider's own amount of 5 instead of 1.
    controller()->setNoCallbackIfNoReward(true);
    controller()->loadNewRewardedAd();
    runFor(1.5);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    auto p = m_made[1].lock();
    p->reportDismissed();
    runFor(0.01);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown s2s:a:1:", "closed"}));

    m_host->calls.clear();
    controller()->loadNewRewardedAd();
    runFor(1.5);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    m_made[2].lock()->reportReward();
    EXPECT_EQ(m_host->calls.back(), "reward 5") << "the provider's own amount when the host opted out";
}

TEST_F(Y4AdRewardsControllerTest, RefusedShowStartsANewSequenceAndSilentShowTimesOutAsAClose) {
    // Loads normally but turns down the show, so the controller is left with a ready ad that it
    // cannot use.
    script(kA, {.readyAfter = 1, .showAccept = false});
    recordAdEvents();
    start({kA});
    runFor(1.5);
    EXPECT_FALSE(controller()->displayLoadedAd(m_screen));
    EXPECT_EQ(m_made.size(), 2u) << "a new load sequence started at once";
    EXPECT_TRUE(controller()->isAdLoading());

    // Now the show is accepted but never reported as begun. Only the controller's own timer can
    // end this state.
    script(kA, {.readyAfter = 1, .reportsShown = false});
    controller()->loadNewRewardedAd();
    runFor(1.5);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    EXPECT_TRUE(controller()->displayAdPending());
    // The limit is 3 s. At 2.9 s the host has heard nothing, and at 3.1 s it gets the same calls
    // as after a close without reward.
    runFor(2.9);
    EXPECT_TRUE(m_host->calls.empty());
    runFor(0.2);
    EXPECT_FALSE(controller()->displayAdPending());
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"reward 0", "closed"}));
    const auto events = eventSummary();
    // One failure comes from the refused show and one from the show that never began.
    EXPECT_EQ(std::count(events.begin(), events.end(), "video-failed:s2s:a"), 2);
}

TEST_F(Y4AdRewardsControllerTest, ReportsFromAnotherThreadAreHandledOnTheMainThread) {
    start({kA});
    auto a = m_made[0].lock();
    // The join makes sure that the report has been made in full before the check. A controller
    // that is still not ready must then have put it off, not missed it.
    std::thread([a] { a->reportReady(); }).join();
    EXPECT_FALSE(controller()->isAdReady()) << "not handled on the library's thread";
    runFor(0.01);
    EXPECT_TRUE(controller()->isAdReady());
}

TEST_F(Y4AdRewardsControllerTest, LateReadyFromAProviderThatTimedOutIsIgnored) {
    // Later than the 20 s timeout, so the report comes when the controller has moved on to b,
    // which stays silent. It must not make b's load count as ready.
    script(kA, {.readyAfter = 25});
    start({kA, kB});
    runFor(26);
    EXPECT_EQ(currentId(), kB);
    EXPECT_FALSE(controller()->isAdReady());
}

TEST_F(Y4AdRewardsControllerTest, ProviderOutlivesTheReportThatMakesTheControllerDropIt) {
    script(kA, {.failAfter = 1});
    // The flag is static, so a true left by another test would hide a failure here.
    ScriptedRewardsProvider::aliveAfterOwnReport() = false;
    start({kA, kB});
    runFor(1.5);
    EXPECT_EQ(currentId(), kB);
    EXPECT_TRUE(ScriptedRewardsProvider::aliveAfterOwnReport());
    EXPECT_TRUE(m_made[0].expired()) << "released once its report returned";
}

// One state of the controller at the moment of the guarded reload: how long after the load,
// whether it is still loading, and whether a new sequence is expected.
struct GuardCase {
    const char* name;
    double after;
    bool loading;
    bool reloads;
};

class Y4AdRewardsControllerGuardTest : public Y4AdRewardsControllerTest,
                                       public ::testing::WithParamInterface<GuardCase> {};

TEST_P(Y4AdRewardsControllerGuardTest, GuardedReload) {
    const auto& c = GetParam();
    // Long enough that a silent provider is still loading at 130 s. With the usual 20 s the two
    // loading cases would have timed out.
    setAdAttributes({{"rCLTS", 500}});
    // In the idle cases the only provider fails after 0.5 s, so the controller has nothing loading
    // and nothing ready when the guard is asked.
    script(kA, {.failAfter = c.loading ? -1 : 0.5});
    start({kA});
    runFor(c.after);
    EXPECT_EQ(controller()->isAdLoading(), c.loading);
    controller()->loadNewRewardedAdIfAppropriate();
    // A new sequence makes a new provider, so the number made shows whether the guard let the
    // reload through.
    EXPECT_EQ(m_made.size(), c.reloads ? 2u : 1u);
}

// The guard looks at the time since the last load started. When idle, 3 s is too soon and 6 s is
// enough. A running load is left alone at 60 s but given up as stuck at 130 s.
INSTANTIATE_TEST_SUITE_P(Values, Y4AdRewardsControllerGuardTest,
                         ::testing::Values(GuardCase{"within5s", 3, false, false}, GuardCase{"after5s", 6, false, true},
                                           GuardCase{"loading60s", 60, true, false},
                                           GuardCase{"loading130s", 130, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4AdRewardsControllerTest, GuardedReloadIsRefusedWhileAnAdIsShown) {
    script(kA, {.readyAfter = 1});
    start({kA});
    runFor(1);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    // Longer than the 130 s after which even a running load is replaced, so it must be the shown
    // ad that holds the reload back.
    runFor(200);
    controller()->loadNewRewardedAdIfAppropriate();
    EXPECT_EQ(m_made.size(), 1u);
}

TEST_F(Y4AdRewardsControllerTest, SelfReloadingHostAfterCloseAndOnReturnToTheForeground) {
    script(kA, {.readyAfter = 1});
    // Makes the controller load again by itself after a close. It also tells the host so, which is
    // why the close is recorded as "closed reload".
    controller()->setNotUnityPreload(true);
    start({kA});
    runFor(1);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    m_made[0].lock()->reportDismissed();
    // Checked at 0.05 s, after the close has been handled but before the reload, and again at 0.15
    // s, after it.
    runFor(0.05);
    EXPECT_EQ(m_host->calls.back(), "closed reload");
    EXPECT_EQ(m_made.size(), 1u);
    runFor(0.1);
    EXPECT_EQ(m_made.size(), 2u) << "reloaded 0.1 s after the close";

    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    auto& center = pf::NotificationCenter::defaultCenter();
    center.post(pf::Application::kWillEnterForegroundNotification);
    // The reload on return to the foreground is due after 10 s. At 11 s it has had its chance and
    // was skipped because an ad is ready.
    runFor(11);
    EXPECT_EQ(m_made.size(), 2u) << "a ready ad is kept";

    // From here on the load fails, so nothing ready stands in the way of a reload and only the
    // background notice can stop it.
    script(kA, {.failAfter = 1});
    controller()->loadNewRewardedAd();
    runFor(1.5);
    ASSERT_FALSE(controller()->isAdReady());
    center.post(pf::Application::kWillEnterForegroundNotification);
    center.post(pf::Application::kDidEnterBackgroundNotification);
    runFor(11);
    EXPECT_EQ(m_made.size(), 3u) << "the background cancels the pending reload";
    center.post(pf::Application::kWillEnterForegroundNotification);
    // Just past the 10 s delay. This time no background notice follows, so the fourth provider is
    // made.
    runFor(10.01);
    EXPECT_EQ(m_made.size(), 4u);
}

// ---- caps -------------------------------------------------------------------------------------

class Y4AdRewardsControllerCapsTest : public Y4AdRewardsControllerTest {
protected:
    void setCaps(const nlohmann::json& caps) { setAdAttributes({{"rewardedClipsCaps", caps}}); }
    // Loads, shows and closes one ad of the first provider the caps allow; answers its id.
    std::string showOne() {
        // The list must be set beforehand. One second covers the 0.5 s after which the scripted
        // providers of these tests are ready.
        controller()->loadNewRewardedAd();
        runFor(1);
        // Read before the show, while the provider to be shown is still the current one.
        const auto id = currentId();
        if (!controller()->displayLoadedAd(m_screen))
            return "";
        // The cast holds because these tests use only names that go through the scripted maker. No
        // reward is reported, so the caps count shows and not rewards.
        std::static_pointer_cast<ScriptedRewardsProvider>(controller()->currentProvider())->reportDismissed();
        runFor(0.01);
        return id;
    }
    // Takes the short name such as "s2s:a". The answer -1 means that there is no cap, which is
    // different from 0, a cap that is used up.
    static int available(const std::string& name) {
        auto cap = controller()->getCap(name);
        return cap ? cap->availableImpressions() : -1;
    }
};

TEST_F(Y4AdRewardsControllerCapsTest, StarCapFiltersAnExhaustedProviderUntilItsWindowPasses) {
    // Each provider gets its own cap from the "*" entry, not a share of one: after a's first show
    // a has 1 left and b still has 2.
    setCaps({{"*", {{"intervalHours", 24.0}, {"maxImpressions", 2}}}});
    script(kA, {.readyAfter = 0.5});
    script(kB, {.readyAfter = 0.5});
    controller()->setAdProviders({kA, kB});
    EXPECT_EQ(showOne(), kA);
    EXPECT_EQ(available("s2s:a"), 1);
    EXPECT_EQ(available("s2s:b"), 2);
    runFor(3600);
    EXPECT_EQ(showOne(), kA);
    EXPECT_EQ(showOne(), kB) << "a is used up for the day";
    EXPECT_TRUE(controller()->isCappingEnabled());

    // Together with the hour above this takes the clock just past 24 h after a's first show. The
    // second one is about an hour younger and still counts, so 2 - 1 = 1.
    runFor(24 * 3600 - 3600);
    // The new load goes through the caps again, which is what drops the old show from the record.
    controller()->loadNewRewardedAd();
    EXPECT_EQ(available("s2s:a"), 1) << "its first show left the window";
}

TEST_F(Y4AdRewardsControllerCapsTest, ShowsOnRecordSurviveARestart) {
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2}}}});
    script(kA, {.readyAfter = 0.5});
    script(kB, {.readyAfter = 0.5});
    controller()->setAdProviders({kA, kB});
    EXPECT_EQ(showOne(), kA);
    EXPECT_EQ(showOne(), kA);

    // A new process: a new controller over the settings as they were written to disk.
    ASSERT_TRUE(pf::UserDefaults::standard().synchronize());
    Y4AdRewardsController::resetForTests();
    pf::UserDefaults::standard().reload();
    Y4AdRewardsController::setServerToServerMaker([this](Y4AdRewardsDelegate* c) {
        auto p = std::make_shared<corvo::test::ScriptedRewardsProvider>(c);
        m_made.push_back(p);
        return p;
    });
    controller()->setDelegate(m_host);
    controller()->setAdProviders({kA, kB});
    EXPECT_EQ(showOne(), kB) << "a's two shows are still on record";
    EXPECT_EQ(available("s2s:a"), 0);
    // Both of a's shows are now older than 24 h. Had the restart stamped them with a new time, a
    // would still be used up.
    runFor(24 * 3600);
    EXPECT_EQ(showOne(), kA) << "and still leave the window on time";
}

TEST_F(Y4AdRewardsControllerCapsTest, BoostAllowsOneMoreShowUpToTheHardCap) {
    // An entry with "!" sets the hard cap. Here the ordinary maximum is 2 and the boost may raise
    // it to 3.
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2}}}, {"!*", {{"maxImpressions", 3}}}});
    script(kA, {.readyAfter = 0.5});
    controller()->setAdProviders({kA});
    EXPECT_EQ(showOne(), kA);
    EXPECT_EQ(showOne(), kA);
    // Both allowed shows are used and no other provider is left, so the controller raises the
    // maximum by one instead of asking nobody.
    EXPECT_EQ(showOne(), kA) << "boosted to a third show";
    EXPECT_EQ(controller()->getCap("s2s:a")->maxImpressions(), 3);
    // The maximum has reached the hard cap, so it is not raised again and no load starts.
    EXPECT_EQ(showOne(), "") << "never a fourth";
    EXPECT_FALSE(controller()->isAdLoading());
}

TEST_F(Y4AdRewardsControllerCapsTest, BoostLiftsEveryExhaustedProviderByOneInListOrder) {
    // There is no "!" entry, so no hard cap stands in the way of the boost.
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 1}}}});
    script(kA, {.readyAfter = 0.5});
    script(kB, {.readyAfter = 0.5});
    controller()->setAdProviders({kB, kA});
    EXPECT_EQ(showOne(), kB);
    EXPECT_EQ(showOne(), kA);
    // Both providers have used their single show. This load raises each maximum from 1 to 2, and
    // the queue keeps the list's order with b first.
    controller()->loadNewRewardedAd();
    ASSERT_EQ(controller()->adProvidersQueue().size(), 2u);
    EXPECT_EQ(controller()->adProvidersQueue()[0]->providerId(), kB);
    EXPECT_EQ(controller()->adProvidersQueue()[1]->providerId(), kA);
    EXPECT_EQ(controller()->getCap("s2s:a")->maxImpressions(), 2);
    EXPECT_EQ(controller()->getCap("s2s:b")->maxImpressions(), 2);
}

TEST_F(Y4AdRewardsControllerCapsTest, OwnEntriesWinOverTheStarEntries) {
    // Provider a has entries of its own for both the cap and the hard cap, and b has none. The two
    // are looked up separately, so a gets 4 shows an hour with hard cap 5, and b gets 2 a day with
    // hard cap 9.
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2}}},
             {"s2s:a", {{"intervalHours", 1}, {"maxImpressions", 4}}},
             {"!*", {{"maxImpressions", 9}}},
             {"!s2s:a", {{"maxImpressions", 5}}}});
    controller()->setAdProviders({kA, kB});
    controller()->loadNewRewardedAd();
    auto a = controller()->getCap("s2s:a");
    auto b = controller()->getCap("s2s:b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->impressionLimit(), 4);
    EXPECT_EQ(a->intervalHours(), 1);
    EXPECT_EQ(a->hardCap(), 5);
    EXPECT_EQ(b->impressionLimit(), 2);
    EXPECT_EQ(b->hardCap(), 9);
}

TEST_F(Y4AdRewardsControllerCapsTest, EmptyCapsSectionAsksNobody) {
    // The section is there but empty. That switches capping on and gives no provider a cap, and a
    // provider without a cap is then not asked, which is different from having no section at all.
    setCaps(nlohmann::json::object());
    controller()->setAdProviders({kA, kB});
    controller()->loadNewRewardedAd();
    EXPECT_TRUE(controller()->isCappingEnabled());
    EXPECT_FALSE(controller()->isAdLoading());
    ASSERT_EQ(m_made.size(), 2u);
    // The providers were made and are still held by the controller, so the zero means that they
    // were never asked to load.
    EXPECT_EQ(m_made[0].lock()->loads + m_made[1].lock()->loads, 0);
    EXPECT_FALSE(controller()->getCap("s2s:a")) << "stored as no cap";
}

TEST_F(Y4AdRewardsControllerCapsTest, StoredCapsSurviveAndOnlyFollowTheConfigurationsNumbers) {
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 5}}}});
    script(kA, {.readyAfter = 0.5});
    controller()->setAdProviders({kA});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(showOne(), kA);
    // The limit is lowered below the four shows already on record. The stored cap keeps that
    // record and takes over only the new number.
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2}}}});
    Y4AdRewardsController::resetForTests(); // a new process
    // Called directly, without a provider list or a load, so that only the merging of the stored
    // cap with the configuration is at work.
    controller()->updateCap("s2s:a");
    auto cap = controller()->getCap("s2s:a");
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->impressionList().size(), 4u);
    EXPECT_EQ(cap->maxImpressions(), 5) << "the boost-like excess lasts until the record falls below 2";
    // The maximum is still 5 and four shows count, so 5 - 4 = 1 is left.
    EXPECT_EQ(cap->availableImpressions(), 1);
}

// Each filtering writes every provider's cap and then the queue to the ad log; caps live under
// "video-cap-" and the normalised name.
TEST_F(Y4AdRewardsControllerCapsTest, FilteringLogsEachCapAndStoresItUnderItsName) {
    Y4AdManager::setAdLoggingEnabled(true);
    // Only b gets a hard cap. The log lines below show 0 for a, which stands for none.
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2}}}, {"!s2s:b", {{"maxImpressions", 4}}}});
    controller()->setAdProviders({kA, kB});
    controller()->loadNewRewardedAd();
    // A log file that cannot be read becomes an empty text, so the searches below fail with a
    // clear message instead of the test throwing.
    const auto log = pf::readFileText(Y4AdLogSystem::logFilePath()).value_or("");
    for (const std::string& line : {"== Rewarded ads == " + kA + " max imp: 2 hard cap: 0 available imp: 2 imp list: 0",
                                   "== Rewarded ads == " + kB + " max imp: 2 hard cap: 4 available imp: 2 imp list: 0",
                                   "== Rewarded ads == Filtered queue: (" + kA + ", " + kB + ")"})
        EXPECT_NE(log.find(":\t" + line + "\n"), std::string::npos) << line << "\n" << log;
    EXPECT_TRUE(pf::UserDefaults::standard().objectForKey("video-cap-s2s:a"));
    EXPECT_TRUE(pf::UserDefaults::standard().objectForKey("video-cap-s2s:b"));
}

// How the caps on record can come back damaged in a new process.
struct DamagedCapsCase {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and reach the
    // settings through the shared user defaults.
    void (*damage)();
};

class Y4AdRewardsControllerDamagedCapsTest : public Y4AdRewardsControllerCapsTest,
                                             public ::testing::WithParamInterface<DamagedCapsCase> {};

// Damaged caps count as reached for their window: a third show never passes a hard cap of two.
TEST_P(Y4AdRewardsControllerDamagedCapsTest, CountAsReachedForTheirWindow) {
    // The hard cap equals the maximum, so the boost cannot allow a third show. If one happens, the
    // damaged record was taken for an empty one.
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2}}}, {"!*", {{"maxImpressions", 2}}}});
    script(kA, {.readyAfter = 0.5});
    controller()->setAdProviders({kA});
    EXPECT_EQ(showOne(), kA);
    EXPECT_EQ(showOne(), kA);
    ASSERT_TRUE(pf::UserDefaults::standard().synchronize());

    // The order matters: the intact settings are on disk first, then they are damaged, and only
    // then do the new controller and the reload read them.
    GetParam().damage();
    Y4AdRewardsController::resetForTests(); // a new process
    pf::UserDefaults::standard().reload();
    Y4AdRewardsController::setServerToServerMaker([this](Y4AdRewardsDelegate* c) {
        auto p = std::make_shared<corvo::test::ScriptedRewardsProvider>(c);
        m_made.push_back(p);
        return p;
    });
    controller()->setDelegate(m_host);
    controller()->setAdProviders({kA});
    EXPECT_EQ(showOne(), "") << "no third show";
    // The lost record is replaced by as many shows as the cap allows, here 2, so the ordinary
    // counting keeps the provider out.
    EXPECT_EQ(controller()->getCap("s2s:a")->impressionList().size(), 2u) << "the window is on record as reached";
    // The replacement shows have times of their own and leave the window like real ones, so damage
    // blocks a provider for one window and not for good.
    runFor(24 * 3600);
    EXPECT_EQ(showOne(), kA) << "the window passes as for any cap";
}

INSTANTIATE_TEST_SUITE_P(Damage, Y4AdRewardsControllerDamagedCapsTest,
                         ::testing::Values(DamagedCapsCase{"ShowsTurnedIntoStrings",
                                                           [] {
                                                               // Keeps the archive's shape and turns only the show
                                                               // times into text, so the file can still be read and
                                                               // just the cap is invalid.
                                                               auto& d = pf::UserDefaults::standard();
                                                               auto cap = d.objectForKey("video-cap-s2s:a").value();
                                                               for (auto& t : cap.dict()["impressionListKey"].array())
                                                                   t = pf::Plist(std::to_string(t.asReal()));
                                                               d.setObject("video-cap-s2s:a", cap);
                                                               // A fatal assertion returns from the function it
                                                               // stands in, which works here because the lambda
                                                               // returns nothing.
                                                               ASSERT_TRUE(d.synchronize());
                                                           }},
                                           DamagedCapsCase{
                                               "TruncatedPreferences",
                                               [] {
                                                   const std::string path = pf::UserDefaults::standard().filePath();
                                                   const std::string text = pf::readFileText(path).value();
                                                   const auto at = text.find("<key>video-cap-s2s:a</key>");
                                                   ASSERT_NE(at, std::string::npos);
                                                   // The key element is 26 characters long, so cutting
                                                   // 40 after its start leaves 14 characters of the
                                                   // value. The file breaks off inside the cap, and the
                                                   // settings as a whole can no longer be read
                                                   // normally.
                                                   ASSERT_TRUE(pf::writeFileAtomically(path, text.substr(0, at + 40)));
                                               }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4AdRewardsControllerCapsTest, AHugeConfiguredCapIsBounded) {
    setCaps({{"*", {{"intervalHours", 24}, {"maxImpressions", 2000000000}}}, {"!*", {{"maxImpressions", 2000000000}}}});
    // Puts something that is no cap at all in a's place before the controller first looks there,
    // while b starts without a record.
    pf::UserDefaults::standard().setObject("video-cap-s2s:a", pf::Plist("junk"));
    script(kA, {.readyAfter = 0.5});
    script(kB, {.readyAfter = 0.5});
    controller()->setAdProviders({kA, kB});
    EXPECT_EQ(showOne(), kB) << "the junk cap counts as reached, without a record of two billion shows";
    EXPECT_EQ(controller()->getCap("s2s:a")->impressionList().size(),
              static_cast<std::size_t>(Y4AdRewardsCap::kMaxImpressions));
    const auto b = controller()->getCap("s2s:b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->impressionLimit(), Y4AdRewardsCap::kMaxImpressions);
    EXPECT_EQ(b->hardCap(), Y4AdRewardsCap::kMaxImpressions);
    // The one show of b has been counted against the limited maximum.
    EXPECT_EQ(b->availableImpressions(), Y4AdRewardsCap::kMaxImpressions - 1);
}

} // namespace
