/*
 * Drives the notification scheduler through its whole cycle: rewards and reminders are queued, the
 * host is asked to show one, a banner appears in a view controller, and a click, a close or a
 * timeout ends it. Most tests use a scheduler of their own made by fresh(), not the publisher's,
 * with a host that records the callbacks in order. Session counts, time stamps and pending rewards
 * live in the user defaults, so a second scheduler over the same defaults behaves like the app
 * after a restart. Time is moved by the test clock. The last test instead runs the publisher and
 * its own notifications on two threads to check the order of their locks.
 */
#include <chrono>
#include <cstdint>
#include <future>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherBannerNotificationConfig.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/notifications/PlumoPublisherNotifications.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/SlowBuild.h"

namespace {

using PublisherNotificationsIds = std::vector<std::string>;

// Writes each callback down as a word in one list, so a test can compare the order of different
// callbacks and not just their number.
struct PublisherNotificationsHost : PlumoPublisherNotificationsDelegate {
    PublisherNotificationsIds heard;
    void onNotificationShowRequest() override { heard.push_back("request"); }
    void onNotificationVisibleChange(bool v) override { heard.push_back(v ? "visible" : "hidden"); }
    void onNotificationClick() override { heard.push_back("click"); }
    void onGameWallShowRequest() override { heard.push_back("open wall"); }
};

// A plain view controller that also carries the game wall's mark. Showing a banner in it tells the
// scheduler that the user is already in the wall.
struct WallScreen : pf::ViewController, PlumoGameWallScreenMark {};

class PlumoPublisherNotificationsTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoDefaultPublisher::sharedInstance().setApiKey("key-1");
        host = std::make_shared<PublisherNotificationsHost>();
        scheduler = fresh();
        parent = pf::ViewController::make<pf::ViewController>();
        // The view gets the screen's size up front, since the banners are laid out inside it.
        parent->view()->setFrame(pf::Screen::main().bounds());
    }
    void TearDown() override {
        // The scheduler goes first, and a short turn of the run loop lets work it left behind
        // finish before the publisher and the environment disappear.
        scheduler.reset();
        runFor(0.1);
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
    // Makes a scheduler over whatever the user defaults hold at that moment, so calling it again
    // in a test stands for an app restart. Passing false gives one whose configuration is switched
    // off.
    std::shared_ptr<PlumoPublisherNotifications> fresh(bool enabled = true) {
        auto s = std::make_shared<PlumoPublisherNotifications>();
        s->setNotificationsDelegate(host);
        const nlohmann::json json = {{"enabled", enabled}};
        s->setConfiguration(std::make_shared<PlumoPublisherBannerNotificationConfig>(&json));
        return s;
    }
    // The icon's file name is derived from the app id, which lets a test tell from a banner's icon
    // whose reward it shows.
    static std::shared_ptr<PlumoReward> reward(const std::string& app, std::uint32_t points) {
        PlumoReward::Texts texts;
        texts.sizeIconUrls = nlohmann::json{{"large", "https://127.0.0.1:9/" + app + ".png"}};
        return std::make_shared<PlumoReward>(points, points * 2, app, texts, false, 7);
    }
    // A null reward makes a reminder. The banner gets a raw pointer to the current scheduler, so
    // after replacing the scheduler make new banners and do not reuse old ones.
    PlumoPublisherNotifications::Banner banner(const std::shared_ptr<PlumoReward>& r) {
        auto b = std::make_shared<PlumoGameWallNotification>(scheduler.get());
        b->setIsReward(r != nullptr);
        b->setReward(r);
        b->setDisplayTime(8);
        return b;
    }
    // A new app session after a real absence.
    void newSession() {
        scheduler->appSessionEnded(0);
        // An absence of 60 s starts a new session, while the 20 s used further down does not.
        clock().advance(60);
        scheduler->appSessionStarted();
    }
    static std::int64_t counter() { return pf::UserDefaults::standard().integerForKey("plumoAppSessionCnt"); }

    std::shared_ptr<PublisherNotificationsHost> host;
    std::shared_ptr<PlumoPublisherNotifications> scheduler;
    std::shared_ptr<pf::ViewController> parent;
};

// The first reward wins over reminders queued before it. If another reward waits behind it, the
// queue is cut down to start at that reward and the display time drops from 8 s to 3 s; otherwise
// the queue is emptied. In "rArBr" the first reminder is dropped, A is shown for 3 s, the reminder
// between A and B is dropped, and "Br" stays.
TEST_F(PlumoPublisherNotificationsTest, ShowTakesTheFirstRewardAndKeepsTheNextQueued) {
    struct Case {
        const char* queue; // r: reminder, upper case: reward
        const char* shown;
        float displayTime;
        const char* left;
    };
    const Case cases[] = {{"rArBr", "A", 3, "Br"}, {"rr", "r", 8, ""}, {"A", "A", 8, ""}, {"rAr", "A", 8, ""}};
    for (const auto& c : cases) {
        scheduler = fresh();
        // Maps a banner back to its letter, so that the shown banner and the rest of the queue can
        // be compared as short strings.
        std::map<const PlumoGameWallNotification*, char> names;
        for (const char* p = c.queue; *p; ++p) {
            auto b = banner(*p == 'r' ? nullptr : reward(std::string(1, *p), 5));
            names[b.get()] = *p;
            scheduler->pendingNotifications().push_back(b);
        }
        const auto shownReward = scheduler->showNotificationWithPosition(parent, 0);
        const auto shown = scheduler->shownBanner();
        ASSERT_TRUE(shown) << c.queue;
        EXPECT_EQ(std::string(1, names[shown.get()]), c.shown) << c.queue;
        EXPECT_EQ(shownReward, shown->reward()) << c.queue;
        EXPECT_FLOAT_EQ(shown->displayTime(), c.displayTime) << c.queue;
        std::string left;
        for (const auto& b : scheduler->pendingNotifications())
            left += names[b.get()];
        EXPECT_EQ(left, c.left) << c.queue;
        EXPECT_EQ(shown->mainView()->superview(), parent->view()) << c.queue;
        // Showing a banner sets the session counter to 100, whatever it was before. The reminder
        // rules count on from there.
        EXPECT_EQ(counter(), 100);
        // Closed before the next round replaces the scheduler, so no banner is left in the shared
        // parent view.
        scheduler->closeNotification();
    }
}

TEST_F(PlumoPublisherNotificationsTest, NothingToShowFailsAndTellsTheHost) {
    // With an empty queue the call returns null, and the host still hears "hidden" although
    // nothing was visible, so a host waiting for the outcome gets an answer.
    EXPECT_EQ(scheduler->showNotificationWithPosition(parent, 1), nullptr);
    EXPECT_EQ(host->heard, PublisherNotificationsIds{"hidden"});
    EXPECT_FALSE(scheduler->isNotificationShown());
}

TEST_F(PlumoPublisherNotificationsTest, RemindersFollowAppSessionsAndGameWallAbsence) {
    scheduler->appSessionStarted();
    EXPECT_EQ(counter(), 1);
    EXPECT_FALSE(scheduler->isReminderNeeded());
    newSession();
    EXPECT_TRUE(scheduler->isReminderNeeded()) << "from the second app session";

    scheduler->pendingNotifications().push_back(banner(nullptr));
    // Puts the counter at 100, the starting point for the session numbers expected below.
    scheduler->showNotificationWithPosition(parent, 0);
    EXPECT_TRUE(scheduler->shownInSession());
    // Back after 20 s: the same session, and its banner still counts as shown.
    scheduler->closeNotification();
    scheduler->appSessionEnded(0);
    clock().advance(20);
    scheduler->appSessionStarted();
    EXPECT_EQ(counter(), 100);
    EXPECT_TRUE(scheduler->shownInSession());
    // After a banner the next reminder is due five sessions later: the counter climbs from 100,
    // sessions 101 to 104 stay quiet, and 105 is the first to ask for one.
    for (int session = 101; session <= 105; ++session) {
        newSession();
        EXPECT_EQ(counter(), session);
        EXPECT_EQ(scheduler->isReminderNeeded(), session == 105) << session;
    }
    EXPECT_FALSE(scheduler->shownInSession());

    scheduler->gwSessionStarted();
    EXPECT_FALSE(scheduler->isReminderNeeded());
    // The wall must have been closed to the user for more than 72 hours. At exactly 259200 s there
    // is still no reminder; one millisecond more brings it.
    clock().advance(72 * 3600);
    EXPECT_FALSE(scheduler->isReminderNeeded());
    clock().advance(0.001);
    EXPECT_TRUE(scheduler->isReminderNeeded());
}

// Stored times at the far end of the range are long ago: the time since them is the longest there is,
// not a wrapped negative one that would keep the app in one session and the game wall just opened.
TEST_F(PlumoPublisherNotificationsTest, StoredTimesAtTheRangesEndAreLongAgo) {
    // Subtracting this from a current time overflows: now - min equals now + 2^63, which is above
    // the largest 64-bit value for any time from zero on.
    constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
    scheduler->appSessionStarted();
    EXPECT_EQ(counter(), 1);
    // Overwrites the stored end of the session directly, in place of a call to appSessionEnded(),
    // which would store a current time.
    pf::UserDefaults::standard().setInteger(PlumoPublisherNotifications::kAppSessionEndTsKey, earliest);
    scheduler->appSessionStarted();
    EXPECT_EQ(counter(), 2) << "a new session";
    // A count of 1 means the first session, which on its own asks for no reminder, so the answer
    // below must come from the stored game wall time.
    pf::UserDefaults::standard().setInteger(PlumoPublisherNotifications::kAppSessionCntKey, 1);
    pf::UserDefaults::standard().setInteger(PlumoPublisherNotifications::kGwLastSessionKey, earliest);
    EXPECT_TRUE(scheduler->isReminderNeeded()) << "the wall was last open long ago";
}

TEST_F(PlumoPublisherNotificationsTest, LowCurrencyReminderComesFirstAndReminderLayoutsTakeTurns) {
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    const auto offer = [](const std::string& id) {
        return nlohmann::json{{"applicationId", id},
                              {"name", id},
                              {"priority", 0},
                              {"startURI", id + "://start"},
                              {"clickUrl", "https://127.0.0.1:9/clicks/" + id},
                              {"assets", {{"iconUrl", {{"large", "https://127.0.0.1:9/" + id + ".png"}}}}},
                              {"videoPrequalConfig",
                               {{"videoUrl", "https://127.0.0.1:9/" + id + ".mp4"},
                                {"creativeUrl", "https://127.0.0.1:9/" + id + ".jpg"},
                                {"videoReward", 10}}}};
    };
    const nlohmann::json json = {{"enabled", true},
                                 {"exchangeRate", 2.5},
                                 {"maxCappedAmount", 1000},
                                 {"advertisers", {offer("plumoa"), offer("plumob")}}};
    std::optional<pf::Error> error;
    auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
    ASSERT_FALSE(error) << error->message;
    publisher.setConfiguration(config);
    // The model is brought up to date by hand as well, because the reminders take their offers
    // from it. No event is fired, as nothing here listens for one.
    publisher.appOffersModel()->updateConfiguration(config, std::nullopt, false, false, nullptr);

    scheduler->appSessionStarted();
    scheduler->reportLowCurrencyChange(true);
    EXPECT_FALSE(scheduler->isLowCurrency()) << "not in the first app session";
    scheduler->prepareReminderNotification();
    EXPECT_TRUE(scheduler->pendingNotifications().empty());

    newSession();
    // The low currency was reported during the first session and is not reported again, so the
    // scheduler must have kept it until this second session made it count.
    scheduler->checkForNotifications();
    ASSERT_EQ(scheduler->pendingNotifications().size(), 1u);
    auto first = scheduler->pendingNotifications().front();
    EXPECT_EQ(first->bannerType(), 1) << "low currency wins over the watch-and-earn reminder";
    EXPECT_EQ(first->layoutType(), 1);
    EXPECT_TRUE(first->isVideo());
    EXPECT_EQ(first->iconUrls().size(), 1u);
    // The video reward of 10 times the exchange rate of 2.5.
    EXPECT_EQ(first->amount(), 25);
    // This step just asks the host. The test then plays the host's part and calls
    // showNotificationWithPosition() itself.
    scheduler->processNotifications();
    EXPECT_EQ(host->heard, PublisherNotificationsIds{"request"});
    scheduler->showNotificationWithPosition(parent, 0);
    scheduler->closeNotification();

    // The last reminder was a single offer: the next shows several.
    scheduler->reportLowCurrencyChange(false);
    // Showing the first reminder put the counter at 100, so five sessions take it to 105, where a
    // reminder is due again.
    for (int i = 0; i < 5; ++i)
        newSession();
    scheduler->prepareReminderNotification();
    ASSERT_EQ(scheduler->pendingNotifications().size(), 1u);
    const auto second = scheduler->pendingNotifications().front();
    EXPECT_EQ(second->bannerType(), 2);
    EXPECT_EQ(second->layoutType(), 2);
    EXPECT_FALSE(second->isVideo());
    // One icon for each of the two offers, which sets this layout apart from the single-offer
    // reminder before it.
    EXPECT_EQ(second->iconUrls().size(), 2u);
}

TEST_F(PlumoPublisherNotificationsTest, CheckStepsAsideWhileUsedInSessionOrInTheWall) {
    // Two sessions, because no reminder is due in the first. Without them the checks below would
    // find nothing for a different reason than the open wall.
    newSession();
    newSession();
    scheduler->gwSessionStarted();
    scheduler->checkForNotifications();
    scheduler->gwSessionStopped();
    // Queued by hand, so that the dropping in processNotifications() is tested on its own and does
    // not rely on checkForNotifications() having added a reminder.
    scheduler->pendingNotifications().push_back(banner(nullptr));
    scheduler->gwSessionStarted();
    scheduler->processNotifications();
    EXPECT_TRUE(scheduler->pendingNotifications().empty()) << "a reminder is dropped while the wall is open";
    EXPECT_TRUE(host->heard.empty());

    // A queued reward is requested once, even with the wall open.
    scheduler->pendingNotifications().push_back(banner(reward("plumoa", 5)));
    scheduler->processNotifications();
    scheduler->processNotifications();
    EXPECT_EQ(host->heard, PublisherNotificationsIds{"request"});
    // With showing turned off, even the reward that is still queued is not handed out, and the
    // show call returns null.
    scheduler->toggleNotificationShowing(false);
    scheduler->processNotifications();
    EXPECT_EQ(scheduler->showNotificationWithPosition(parent, 0), nullptr);
}

TEST_F(PlumoPublisherNotificationsTest, PendingRewardsSurviveARestartUntilShownAndRefuseTampering) {
    // A scheduler that is switched off refuses the reward and leaves no trace in the store, so a
    // later start would not find it either.
    EXPECT_FALSE(fresh(false)->showReward(reward("plumox", 1)));
    EXPECT_FALSE(pf::UserDefaults::standard().dictionaryForKey("plumoPendingRNB"));

    // Rewards made in the same millisecond still get keys of their own.
    const auto a = reward("plumoa", 10), b = reward("plumob", 20);
    // The value of pending() is the reward's key in the stored dictionary. Two equal keys would
    // make the second reward overwrite the first.
    EXPECT_NE(a->pending(), b->pending());
    ASSERT_TRUE(scheduler->showRewards(std::vector{a, b}));
    ASSERT_EQ(pf::UserDefaults::standard().dictionaryForKey("plumoPendingRNB")->size(), 2u);

    // Edit b's points in the store: its signature no longer holds.
    auto stored = *pf::UserDefaults::standard().dictionaryForKey("plumoPendingRNB");
    std::optional<pf::Error> error;
    // A stored entry is the reward's JSON in Base64. The entry is unpacked, the points go from 20
    // to 2000, and it is packed again with the old signature left as it was.
    auto edited =
        *PlumoUtils::convertStringToJson(*PlumoUtils::decodeFromBase64(stored[b->pending()].asString()), error);
    edited["plumoPoints"] = 2000;
    stored[b->pending()] = pf::Plist(PlumoUtils::encodeToBase64(edited.dump()));
    pf::UserDefaults::standard().setObject("plumoPendingRNB", pf::Plist(stored));

    // The new scheduler reads the store: plumoa comes back with its 10 points, while the edited
    // plumob is refused without taking plumoa down with it.
    auto restarted = fresh();
    ASSERT_EQ(restarted->pendingRewards().size(), 1u);
    EXPECT_EQ(restarted->pendingRewards()[0]->appId(), "plumoa");
    EXPECT_EQ(restarted->pendingRewards()[0]->plumoPoints(), 10u);

    restarted->checkForNotifications();
    ASSERT_EQ(restarted->pendingNotifications().size(), 1u);
    const auto shown = restarted->showNotificationWithPosition(parent, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pending(), a->pending());
    EXPECT_EQ(restarted->shownBanner()->iconUrls(), PublisherNotificationsIds{"https://127.0.0.1:9/plumoa.png"});
    restarted->closeNotification();

    // Shown once: a later start does not bring it back, even with its entry put back in the store.
    pf::UserDefaults::standard().setObject("plumoPendingRNB", pf::Plist(stored));
    // The dictionary put back holds both entries. plumoa's is genuine but was already shown, and
    // plumob's still fails its signature, so nothing is pending.
    EXPECT_TRUE(fresh()->pendingRewards().empty());
}

TEST_F(PlumoPublisherNotificationsTest, BannerCallbacksReachTheHost) {
    struct Case {
        bool inWall;
        PublisherNotificationsIds heard;
    };
    // After a click the banner goes away before the wall is requested, so "hidden" precedes "open
    // wall". Inside the wall the request is left out, since the wall is already open.
    const Case cases[] = {{false, {"visible", "click", "hidden", "open wall"}}, {true, {"visible", "click", "hidden"}}};
    for (const auto& c : cases) {
        scheduler = fresh();
        host->heard.clear();
        std::shared_ptr<pf::ViewController> screen = c.inWall ? pf::ViewController::make<WallScreen>() : parent;
        scheduler->pendingNotifications().push_back(banner(reward("plumoa", 5)));
        scheduler->showNotificationWithPosition(screen, 0);
        scheduler->onNotificationClick();
        EXPECT_EQ(host->heard, c.heard) << c.inWall;
        EXPECT_FALSE(scheduler->isNotificationShown());
    }

    // Left alone, the banner goes after its display time.
    host->heard.clear();
    scheduler->pendingNotifications().push_back(banner(nullptr));
    scheduler->showNotificationWithPosition(parent, 1);
    // Kept so the view can still be asked for its superview after the scheduler has let the banner
    // go.
    const auto view = scheduler->shownBanner()->mainView();
    // The two waits bracket the 8 s display time: at 7.9 s the banner is still up, and at 8.1 s it
    // is gone.
    runFor(7.9);
    EXPECT_TRUE(scheduler->isNotificationShown());
    runFor(0.2);
    EXPECT_FALSE(scheduler->isNotificationShown());
    EXPECT_EQ(host->heard, (PublisherNotificationsIds{"visible", "hidden"}));
    EXPECT_EQ(view->superview(), nullptr);
}

// The publisher's pause holds its lock and tells the notifications the session ended (as a fetched
// configuration does); the game wall turning banners on holds the notifications' lock and asks the
// publisher to process them. Both orders at once must not deadlock: each thread's work is bounded by a
// timeout, so a deadlock fails here instead of hanging the run (the stuck threads are left behind).
TEST_F(PlumoPublisherNotificationsTest, PublisherAndNotificationsTakeTheirLocksInOneOrder) {
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    const auto notifications = publisher.notifications();
    // A deadlock needs both threads to be between their two locks at the same moment, so many
    // rounds are run to make such an overlap likely.
    constexpr int kRounds = 2000;
    // The future of a packaged task does not block when destroyed, unlike one from std::async, and
    // the thread is detached. Together these let a failed wait end the test while the thread is
    // still stuck.
    auto run = [](std::function<void()> work) {
        std::packaged_task<void()> task(std::move(work));
        auto done = task.get_future();
        std::thread(std::move(task)).detach();
        return done;
    };
    auto publisherSide = run([&publisher] {
        for (int i = 0; i < kRounds; ++i)
            publisher.pause();
    });
    // The shared pointer is captured by value, so the detached thread does not depend on this
    // test's locals if it outlives the test.
    auto notificationsSide = run([notifications] {
        // Even rounds turn the banners on and odd ones turn them off, so the path that takes both
        // locks is entered again and again.
        for (int i = 0; i < kRounds; ++i)
            notifications->toggleNotificationShowing(i % 2 == 0);
    });
    // Stretched for slow builds, so that a thread which is merely slow is not reported as a
    // deadlock.
    const auto limit = std::chrono::seconds(60) * corvo::test::kSlowBuildFactor;
    ASSERT_EQ(publisherSide.wait_for(limit), std::future_status::ready) << "deadlock: publisher side stuck";
    ASSERT_EQ(notificationsSide.wait_for(limit), std::future_status::ready) << "deadlock: notifications side stuck";
}

} // namespace
