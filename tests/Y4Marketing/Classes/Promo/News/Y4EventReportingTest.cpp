/*
 * Exercises the reporting of news events from the log call to the request on the wire. An event
 * goes in through one static call, waits in a shared queue that is archived to nr.plist, and
 * leaves as a request that the test server records. The tests look at both ends: queued() counts
 * what still waits, events() lists the requests received under a name, retries included. The queue
 * outlives a single call and is shared, so the order of start(), connectivity changes and
 * drainQueue() decides the outcome.
 */
#include "NewsTestEnv.h"

#include <regex>
#include <sstream>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "support/PaddedDocument.h"

using nlohmann::json;

namespace {

class Y4EventReportingTest : public newstest::NewsTestEnv {
protected:
    // Repeats the type as parameter k, so a test can see that the caller's own parameters reach
    // the request beside the standard ones.
    static void log(const std::string& type, bool now = true, const std::shared_ptr<Y4NewsItem>& item = nullptr) {
        const json params{{"k", type}};
        Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow(type, item, &params, now);
    }
    // Dereferences the shared queue unchecked, so a test calls it after start() has made one.
    static size_t queued() { return Y4EventReporting::sharedQueue()->eventsToSend().size(); }
    void storeSplash(const json& node) {
        ASSERT_TRUE(pf::PropertyList::writeFile(Y4News::dataSplashFilePath(), pf::Plist::fromJson(node)));
    }
};

TEST_F(Y4EventReportingTest, AnEventCarriesItsItemAndTheStandardParameters) {
    start(5);
    // The session count is inclusive: started at session 5, an item from session 3 gives 5 - 3 + 1
    // = 3.
    auto item = Y4NewsItem::newsItemWithDictionary(
        json::parse(R"({"newsId":"n-1","reportingId":"r-9","rp":"false","appSession":3})"));
    log("got-news", true, item);
    drainQueue();
    const auto sent = events("got-news");
    ASSERT_EQ(sent.size(), 1u);
    const auto& q = sent[0];
    EXPECT_EQ(q.at("newsId"), "n-1");
    EXPECT_EQ(q.at("reportingId"), "r-9");
    EXPECT_EQ(q.at("rp"), "false");
    EXPECT_EQ(q.at("sessions"), "3") << "sessions 3, 4 and 5";
    EXPECT_EQ(q.at("currentSession"), "3");
    EXPECT_EQ(q.count("cacheDuration"), 0u) << "an item never received carries no cache duration";
    EXPECT_EQ(q.at("lv"), "5.7.1");
    EXPECT_EQ(q.at("wifi"), "true");
    EXPECT_EQ(q.at("k"), "got-news");
    for (const char* key : {"rts", "sessionDuration", "uid", "appId", "v", "model", "os", "lc"})
        EXPECT_EQ(q.count(key), 1u) << key;
}

TEST_F(Y4EventReportingTest, NothingIsQueuedBeforeTheSessionOrWithoutAReportingUrl) {
    // Logged before the session starts. The count is checked after start(), which shows that the
    // event was dropped and not held back for the session.
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow("early", nullptr, nullptr, true);
    start();
    ASSERT_TRUE(Y4EventReporting::sharedQueue());
    EXPECT_EQ(queued(), 0u) << "dropped before startSession";
    Y4AppsGrid::sharedAppsGrid()->setNewsReportingUrl(std::nullopt);
    log("no-url");
    EXPECT_EQ(queued(), 0u);
    Y4AppsGrid::sharedAppsGrid()->setNewsReportingUrl(base() + "/report");
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow("", nullptr, nullptr, true);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(Y4EventReportingTest, TheQueueHoldsAtMostFiftyOneEvents) {
    start();
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable); // events wait
    // The limit is tested before adding: with 50 waiting an event still goes in, with 51 it does
    // not, hence a maximum one above 50.
    for (int i = 0; i < 50; ++i)
        log("e" + std::to_string(i), false);
    EXPECT_EQ(queued(), 50u);
    log("fifty-first", false);
    EXPECT_EQ(queued(), 51u) << "with 50 waiting, one more is added";
    log("dropped", false);
    EXPECT_EQ(queued(), 51u) << "with 51 waiting, a new event is dropped";
}

TEST_F(Y4EventReportingTest, ThreeFailuresStopTheSessionAndASuccessResetsTheCount) {
    start();
    // Answers are used up in order: a takes 500, 500, 200 and b the last three 500s, which makes
    // six requests.
    scriptStatuses({500, 500, 200, 500, 500, 500});
    log("a");
    drainQueue();
    // a: fail, fail, success. Then b fails three times and sending stops for the session.
    log("b");
    drainQueue();
    runFor(1);
    EXPECT_EQ(requests().size(), 6u);
    EXPECT_TRUE(Y4EventReporting::sharedQueue()->retryLimitReached());
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(Y4EventReporting::sharedQueue()->eventsToSend().front()->retryCount, 3);
    EXPECT_EQ(events("a").size(), 3u);

    // The next session tries again; two more failures drop the event (5 tries in all).
    scriptStatuses({500, 500});
    // A new session lifts the stop but keeps the event's own count, so b goes on from 3 and
    // reaches 3 + 2 = 5 tries.
    Y4EventReporting::startSession();
    drainQueue();
    EXPECT_EQ(events("b").size(), 5u);
}

TEST_F(Y4EventReportingTest, TheQueueSurvivesARestart) {
    start();
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    auto item = Y4NewsItem::newsItemWithDictionary(json::parse(R"({"newsId":"n-7","appSession":1})"));
    log("kept", false, item);
    ASSERT_TRUE(pf::fileExists(pf::joinPath(pf::Sandbox::documentsPath(), "nr.plist")));
    const auto archive = pf::PropertyList::readFile(pf::joinPath(pf::Sandbox::documentsPath(), "nr.plist"));
    ASSERT_TRUE(archive);
    // Events are stored under er, then ea, one dictionary each. These keys are the file format:
    // with one renamed, a queue already on disk no longer reads back.
    const auto& entry = (*archive)["er"]["ea"].asArray().at(0);
    EXPECT_EQ(entry["kType"].asString(), "kept");
    EXPECT_EQ(entry["kNewsSession"].asInteger(), 1);
    EXPECT_EQ(entry["kParams"]["newsId"].asString(), "n-7");

    // Drops the queue in memory, so what startSession() finds can come from the file alone.
    Y4EventReporting::resetForTests(); // a new process
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    Y4EventReporting::startSession();
    drainQueue();
    const auto sent = events("kept");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("newsId"), "n-7");
    // Worked out at sending: archived with session 1, sent one session later as 2.
    EXPECT_EQ(sent[0].at("currentSession"), "2");
}

TEST_F(Y4EventReportingTest, AnUnreadableArchiveStartsEmpty) {
    pf::writeFileAtomically(pf::joinPath(pf::Sandbox::documentsPath(), "nr.plist"), std::string("not a plist"));
    start();
    EXPECT_EQ(queued(), 0u);
}

// The queue's file holds at most fifty-one events: a file of megabytes is not read at the launch.
TEST_F(Y4EventReportingTest, AnArchivePastItsBoundIsNotRead) {
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), "nr.plist");
    // One event with nothing but its type. The first load proves this archive readable, so the
    // empty result further down is due to size alone.
    const std::string archive = pf::PropertyList::toXml(pf::Plist(pf::PlistDict{
        {"er", pf::Plist(pf::PlistDict{
                   {"ea", pf::Plist(pf::PlistArray{pf::Plist(pf::PlistDict{{"kType", pf::Plist("kept")}})})}})}}));
    ASSERT_TRUE(pf::writeFileAtomically(path, archive));
    EXPECT_EQ(Y4EventReporting::loadEvents()->eventsToSend().size(), 1u);
    ASSERT_TRUE(pf::writeFileAtomically(path, corvo::test::paddedXmlPast(archive, Y4EventReporting::kMaxFileBytes)));
    EXPECT_TRUE(Y4EventReporting::loadEvents()->eventsToSend().empty());
}

TEST_F(Y4EventReportingTest, TheExitEventNeedsAStoredItemAndTheNetwork) {
    start();
    // The counts are read straight after each post, without a turn of the run loop, so the
    // observer has to do its work inside the post.
    auto post = [] { pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification); };
    post();
    EXPECT_EQ(queued(), 0u) << "no stored item";

    storeSplash(json::parse(R"({"newsId":"n-3","fullScreenNewsHtmlUrl":"http://c.example/index.html"})"));
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    post();
    EXPECT_EQ(queued(), 0u) << "offline";

    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    post();
    ASSERT_EQ(queued(), 1u) << "queued, not sent at once";
    const auto& p = Y4EventReporting::sharedQueue()->eventsToSend().front()->params;
    EXPECT_EQ(p["step"], "startup");
    EXPECT_EQ(p["reason"], "bg");
    EXPECT_FALSE(p.contains("duration")) << "only while the news is on screen";

    news->setNewsLoadStep("news-show");
    post();
    ASSERT_EQ(queued(), 2u);
    EXPECT_TRUE(Y4EventReporting::sharedQueue()->eventsToSend().back()->params.contains("duration"));
}

TEST_F(Y4EventReportingTest, TheDebugLogNotesEachSendWithItsDateAndRetryCount) {
    start();
    Y4EventReporting::setConsoleLogsEnabled(true);
    scriptStatuses({500, 200});
    log("dbg");
    drainQueue();
    const auto text = pf::readFileText(pf::joinPath(pf::Sandbox::documentsPath(), "reporting_log.txt"));
    ASSERT_TRUE(text);
    // The group captures the retry count. The whole line has to match, so an unexpected line in
    // the log fails the test too.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000 \(R(\d)\): http://\S+/dbg\?\S+)");
    std::vector<std::string> retries;
    std::istringstream in(*text);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        retries.push_back(m[1]);
    }
    // A 500 followed by a 200 makes two sends of one event, the first as R0 and the retry as R1.
    EXPECT_EQ(retries, (std::vector<std::string>{"0", "1"}));
}

} // namespace
