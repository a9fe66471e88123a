// The grid request against a local backend: its shape, the due rule, the retries over the fallback host,
// the start-up sequence's notices, and answers that must not replace a good cached grid.
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "Platform/Core/UserDefaults.h"
#include "Y4AppsGridTestSupport.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/HostileAnswers.h"
#include "support/LogCapture.h"

using gridtest::Answer;
using gridtest::kGridPath;
using gridtest::Notices;
using gridtest::readData;

namespace {

// Cuts at the first question mark and hands the rest to the app's own query parser. A URL without
// one gives the parser an empty text, not the whole URL.
nlohmann::json queryOf(const std::string& url) {
    const auto q = url.find('?');
    return Y4URLUtils::dictionaryWithUrlQueryString(q == std::string::npos ? "" : url.substr(q + 1));
}

pf::UserDefaults& appsGridDefaults() {
    return pf::UserDefaults::standard();
}

// Follows one request from start to finish: the state while it is in flight, the query, headers
// and body the backend saw, and then the notices, the cache file and the news state left by its
// answer.
TEST_F(Y4AppsGridTest, FirstLaunchRequestsAtOnceAndCachesTheAnswer) {
    const std::string full = readData("full.json");
    m_backend.script({{200, full}});
    auto grid = makeGrid();
    // The collector must exist before the sequence starts, or it would miss notices posted during
    // the call.
    Notices notices;
    EXPECT_FALSE(grid->didStartWithCachedGrid());

    grid->startUpGridLoadSequence();
    EXPECT_TRUE(grid->isStartUpGridLoadSequenceDone());
    EXPECT_TRUE(grid->gridUpdateInProgress());
    EXPECT_TRUE(notices.loaded().empty()) << "with a request in flight the notice waits for its answer";
    ASSERT_TRUE(waitIdle(grid));

    const auto received = m_backend.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& r = received[0];
    EXPECT_EQ(r.host, "primary");
    EXPECT_EQ(r.path, kGridPath);
    // Values fixed by the test environment are compared exactly. "ts" is in milliseconds, so
    // 1798761600000 stands for 1798761600 seconds since 1970, and "ut" is 0 because no time has
    // passed yet.
    const std::map<std::string, std::string> expected = {
        {"v", "3.1.0"},          {"lv", "5.7.1"},  {"lc", "en"},
        {"y4msg", "0"},          {"wifi", "true"}, {"appname", "y4corvo"},
        {"last_update", "0"},    {"h", "1024"},    {"w", "768"},
        {"ssc", "1.0"},          {"agp", "false"}, {"vsg", "false"},
        {"ts", "1798761600000"}, {"ut", "0"},      {"newsTs", "0"}};
    for (const auto& [key, value] : expected) {
        // An assertion, because at() on the next line would throw for a missing key instead of
        // naming it.
        ASSERT_TRUE(r.query.count(key)) << key;
        EXPECT_EQ(r.query.at(key), value) << key;
    }
    for (const char* key : {"model", "uid", "os", "tzo"})
        EXPECT_FALSE(r.query.at(key).empty()) << key;
    // Optional parameters are left out altogether when their setting is absent; they are not sent
    // with an empty value.
    for (const char* key : {"rp", "pnd", "pid", "gridTs", "iBAD", "countryCodeOverride", "aid"})
        EXPECT_FALSE(r.query.count(key)) << key;
    EXPECT_EQ(r.headers.at("Content-Type"), "application/json");
    EXPECT_EQ(r.headers.at("Accept"), "application/json");
    EXPECT_NE(r.headers.at("Accept-Encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(r.headers.at("User-Agent"), "y4corvo 3.1.0 gzip");
    const auto body = nlohmann::json::parse(r.body);
    // JSON arrays compare in order, so this fixes the sequence of the ids as well as their
    // presence.
    EXPECT_EQ(body["sAs"],
              nlohmann::json::parse(R"([{"id":"y4friendone"},{"id":"fb"},{"id":"y4friendtwo"},{"id":"y4corvo"}])"));
    EXPECT_EQ(body["iAs"], nlohmann::json::parse(R"([{"id":"y4corvo"}])"));
    EXPECT_FALSE(body.contains("uD")) << "no birth year and no gender stored";

    // The order matters to observers: the new JSON is announced first, and the notice that loading
    // has ended follows with "isCached" false.
    ASSERT_EQ(notices.list().size(), 2u);
    EXPECT_EQ(notices.list()[0].first, Y4AppsGrid::kGridJsonUpdateNotification);
    EXPECT_EQ(notices.list()[0].second["jsonStr"], full);
    EXPECT_EQ(notices.list()[0].second["isCached"], false);
    EXPECT_EQ(notices.loaded(), std::vector<bool>{false});
    EXPECT_EQ(pf::readFileText(Y4AppsGrid::dataFilePath()), full) << "the answer's own bytes are cached";
    EXPECT_EQ(grid->getGridItems()->size(), 5u);
    EXPECT_EQ(grid->gridRequestsMaxIdCompleted(), 1);
    EXPECT_TRUE(appsGridDefaults().boolForKey("gViaWifi"));
    EXPECT_EQ(Y4SessionCounter::getCount(), 1);
    // The grid answer also drives the news check. It must open and close that check exactly once,
    // or the news side would stay in progress.
    auto news = Y4News::sharedNews();
    EXPECT_EQ(news->newsLoadStep(), "grid-check");
    EXPECT_TRUE(news->didStartNewNewsRequest());
    EXPECT_TRUE(news->didEndNewNewsRequest());
    EXPECT_EQ(news->processNewsDataCount(), 1);
}

// Sets each source a parameter can come from, then builds the URL and body directly without
// sending anything.
TEST_F(Y4AppsGridTest, QueryAndBodyFollowTheirSettings) {
    auto grid = makeGrid();
    grid->setSendRewardedPushParam(true);
    grid->setPushPayloadDataToSend(std::string("pnd-1"));
    grid->setCurrentPlayerId(std::string("player-9"));
    grid->setCountryCodeOverride(std::string("DE"));
    appsGridDefaults().setBool("y4adtrackingdisabled", true);
    appsGridDefaults().setString("lastGridRollTs", "123");
    appsGridDefaults().setInteger("y4agresponse", 1);
    grid->addOptionalUrlParameterForKey("1", "cm");
    // Caller parameters override generated and standard ones, with "ut" as the exception: the
    // measured usage time wins, so 999 gives way to the 42 seconds run below.
    grid->addOptionalUrlParameterForKey("mine", "ts"); // replaces the generated one
    grid->addOptionalUrlParameterForKey("999", "ut");  // does not survive
    grid->addOptionalUrlParameterForKey("fr", "lc");   // replaces a standard one
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWWAN);
    runFor(42);

    // The false argument asks for a URL without news, which is why "newsTs" must be missing
    // further down.
    const auto q = queryOf(grid->createGridUrlWithParamsGetNews("http://h/p/", false));
    EXPECT_EQ(q["rp"], "true");
    // The rewarded push is not just a URL parameter; by now the event manager also counts the
    // session as one.
    EXPECT_TRUE(Y4EventManager::isRewardedPushInSession());
    EXPECT_EQ(q["pnd"], "pnd-1");
    EXPECT_EQ(q["pid"], "player-9");
    EXPECT_EQ(q["countryCodeOverride"], "DE");
    EXPECT_EQ(q["iBAD"], "true");
    EXPECT_EQ(q["gridTs"], "123");
    EXPECT_EQ(q["agp"], "true");
    EXPECT_EQ(q["wifi"], "false");
    EXPECT_EQ(q["cm"], "1");
    EXPECT_EQ(q["ts"], "mine");
    EXPECT_EQ(q["ut"], "42");
    EXPECT_EQ(q["lc"], "fr");
    EXPECT_FALSE(q.contains("newsTs"));
    EXPECT_EQ(grid->getOptionalParameterForKey("cm"), "1");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The address already has a query, so the standard parameters must be joined with an ampersand
    // and not a second question mark.
    EXPECT_EQ(grid->createNewsUrlByAddingStdParams("http://n/x?a=1").rfind("http://n/x?a=1&v=3.1.0&lv=5.7.1&", 0), 0u);

    grid->setAgeGateYearParameter(std::string("2001"));
    grid->setUsersGender(2);
    grid->addOptionalBodyParameterForKey(nlohmann::json{{"a", 1}}, "extra");
    const auto body = nlohmann::json::parse(grid->getGridRequestBody());
    // The types are kept as given: the year remains a text and the gender a number. The extra
    // parameter becomes a member of its own beside "uD".
    EXPECT_EQ(body["uD"], nlohmann::json::parse(R"({"aGBY":"2001","aGG":2})"));
    EXPECT_EQ(body["extra"], nlohmann::json::parse(R"({"a":1})"));
}

// --- The due rule

struct DueCase {
    // One row of the rule that decides whether a grid request starts. The negative and zero marks
    // stand for "not set", so a row can leave out the file, the stored time or the last check.
    const char* name;
    double fileAge;           // < 0: no grid file
    double nextGridInSeconds; // 0: none stored
    double lastCheckAgo;      // < 0: never
    bool force;
    bool online;
    // Whether a request must be in flight straight after the update call.
    bool requested;
};

class Y4AppsGridDueTest : public gridtest::GridTestBase, public ::testing::WithParamInterface<DueCase> {};

TEST_P(Y4AppsGridDueTest, Rule) {
    const DueCase& c = GetParam();
    m_backend.setDefaultAnswer({200, "{}", false, true}); // held: the test looks only at the start
    auto grid = makeGrid();
    // An age of 0 would still write a file; only a negative one leaves the cache empty.
    if (c.fileAge >= 0)
        writeGridFile("{}", c.fileAge);
    if (c.nextGridInSeconds != 0)
        appsGridDefaults().setString("y4nsgts",
                                     std::to_string(static_cast<long long>(
                                         (pf::Date::now().timeIntervalSince1970() + c.nextGridInSeconds) * 1000)));
    if (c.lastCheckAgo >= 0)
        grid->setLastDateCheck(pf::Date::now().secondsSinceReference - c.lastCheckAgo);
    grid->setForceGridRefreshFlag(c.force);
    if (!c.online)
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);

    grid->updateGridItemsIfNeeded();
    EXPECT_EQ(grid->gridUpdateInProgress() != nullptr, c.requested);
    // The flag is used up by the call whatever its outcome, so one forced refresh cannot force the
    // next update too.
    EXPECT_FALSE(grid->forceGridRefreshFlag());
    // A started request leaves no error text. When none starts, the text tells a grid that is
    // still fresh from a missing connection.
    const Y4AppsGrid::OptString error = c.requested
                                            ? std::nullopt
                                            : std::optional<std::string>(c.online ? Y4AppsGrid::kGridUpdateNotNeeded
                                                                                  : Y4AppsGrid::kNoInternetConnection);
    EXPECT_EQ(grid->gridLoadErrorString(), error);
    // The backend is still holding its answer, so the request is withdrawn here rather than left
    // in flight when the test ends.
    grid->cancelGridRequest();
}

// The file's age limit lies between 86399 and 86401 seconds, about a day. A stored time that has
// passed makes even a file of 100 seconds due. After a check, requests are held back for 20
// seconds: 19 is too early and 20 is enough. Force overrides both freshness and the hold-back,
// while a missing connection stops a request even without any file.
INSTANTIATE_TEST_SUITE_P(Y4AppsGrid, Y4AppsGridDueTest,
                         ::testing::Values(DueCase{"NoGridFile", -1, 0, -1, false, true, true},
                                           DueCase{"OneSecondYoungerThanTheInterval", 86399, 0, -1, false, true, false},
                                           DueCase{"OlderThanTheInterval", 86401, 0, -1, false, true, true},
                                           DueCase{"NextGridTimePassed", 100, -10, -1, false, true, true},
                                           DueCase{"NextGridTimeAhead", 100, 7200, -1, false, true, false},
                                           DueCase{"HeldBackNineteenSecondsAfterACheck", -1, 0, 19, false, true, false},
                                           DueCase{"TwentySecondsAfterACheck", -1, 0, 20, false, true, true},
                                           DueCase{"ForcedWhileFresh", 100, 0, -1, true, true, true},
                                           DueCase{"ForcedWhileHeldBack", -1, 0, 5, true, true, true},
                                           DueCase{"NoConnection", -1, 0, -1, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Retries over the fallback host

struct RetryCase {
    // One row gives the host flag at the start, the answers in the order they are used up, and the
    // hosts that must be asked as a result.
    const char* name;
    bool fallbackAtStart;
    std::vector<Answer> answers;
    std::vector<std::string> hosts;
    // The host flag as the sequence leaves it, which decides where the next request will go.
    bool fallbackAfter;
    bool answered; // a grid arrived ("isCached" NO), else the cached grid stays ("isCached" YES)
};

class Y4AppsGridRetryTest : public gridtest::GridTestBase, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(Y4AppsGridRetryTest, Hosts) {
    const RetryCase& c = GetParam();
    m_backend.script(c.answers);
    auto grid = makeGrid();
    Y4HttpProxyHelper::setProxyFallbackActive(c.fallbackAtStart);
    Notices notices;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));

    // Compares the whole sequence, so a missing, extra or misdirected attempt fails here.
    EXPECT_EQ(m_backend.hosts(), c.hosts);
    for (const auto& r : m_backend.received())
        EXPECT_EQ(r.query.count("newsTs"), 1u) << "the first four ids carry the news timestamp";
    EXPECT_EQ(Y4HttpProxyHelper::isProxyFallbackActive(), c.fallbackAfter);
    EXPECT_EQ(notices.loaded(), std::vector<bool>{!c.answered});
    // The run starts without a cache file, so one may exist only if some attempt brought a grid.
    EXPECT_EQ(Y4AppsGrid::hasCachedGrid(), c.answered);
    // Retries count as requests of their own: four failing answers raise the counter to 4, not 1.
    EXPECT_EQ(grid->gridRequestsCounter(), static_cast<int>(c.hosts.size()));
    if (!c.answered) {
        EXPECT_TRUE(grid->gridLoadErrorString() && !grid->gridLoadErrorString()->empty());
    }
}

// Each failure moves the next attempt to the other host, and there are four attempts at most. The
// final flags fit one switch per failure: four switches lead back to the starting host, one leaves
// the fallback active, and two return to the primary. A dropped connection and the statuses 404
// and 401 are treated like a server error.
INSTANTIATE_TEST_SUITE_P(
    Y4AppsGrid, Y4AppsGridRetryTest,
    ::testing::Values(RetryCase{"FourFailuresFromThePrimary",
                                false,
                                {{500, "down"}, {500, "down"}, {500, "down"}, {500, "down"}},
                                {"primary", "fallback", "primary", "fallback"},
                                false,
                                false},
                      RetryCase{"FourFailuresFromTheFallback",
                                true,
                                {{503, ""}, {503, ""}, {503, ""}, {503, ""}},
                                {"fallback", "primary", "fallback", "primary"},
                                true,
                                false},
                      RetryCase{
                          "SecondAttemptAnswers", false, {{500, ""}, {200, "{}"}}, {"primary", "fallback"}, true, true},
                      RetryCase{"DroppedConnectionTakesTheFallback",
                                false,
                                {{200, "", true}, {200, "{}"}},
                                {"primary", "fallback"},
                                true,
                                true},
                      RetryCase{"ClientErrorsAreRetriedToo",
                                false,
                                {{404, ""}, {401, ""}, {200, "{}"}},
                                {"primary", "fallback", "primary"},
                                false,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// The attempt at the dead host fails without reaching the backend but still counts as a failure.
// The third attempt goes back to the primary, so the backend sees the primary twice and the host
// flag has switched twice.
TEST_F(Y4AppsGridTest, UnreachableFallbackHostTakesTheNextRetry) {
    m_backend.script({{500, ""}, {200, "{}"}});
    setenv("CORVO_FALLBACK_HOST", "127.0.0.1:1", 1); // nothing listens there
    auto grid = makeGrid();
    Notices notices;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    EXPECT_EQ(m_backend.hosts(), (std::vector<std::string>{"primary", "primary"}));
    EXPECT_EQ(notices.loaded(), std::vector<bool>{false});
    EXPECT_FALSE(Y4HttpProxyHelper::isProxyFallbackActive());
}

// Once a request has succeeded, a later one in the same run goes out without the news timestamp
// and gets a single attempt. Its failure leaves the cached grid in use, hence the second notice
// with true.
TEST_F(Y4AppsGridTest, LaterRequestOfTheRunIsNotRetried) {
    m_backend.script({{200, "{}"}, {500, ""}});
    auto grid = makeGrid();
    Notices notices;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    // Without force the second update would not start, because the file has just been written and
    // the last check is seconds old at most.
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    const auto received = m_backend.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[1].query.count("newsTs"));
    EXPECT_EQ(notices.loaded(), (std::vector<bool>{false, true}));
    EXPECT_EQ(grid->gridLoadErrorString(), "HTTP status code 500");
}

// The connection disappears between the first attempt and its retry. The retry cannot start, and
// that must still close the attempt, post the notice and end the news check.
TEST_F(Y4AppsGridTest, RetryThatFindsNoConnectionEndsTheAttemptAsAFailure) {
    m_backend.script({{500, "", false, true}});
    auto grid = makeGrid();
    Notices notices;
    grid->updateGridItemsIfNeeded();
    // Waits until the backend holds the request; going offline any earlier could stop the first
    // attempt instead of the retry.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_backend.hold().waiting() == 1; }));
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    m_backend.hold().open();

    ASSERT_TRUE(waitIdle(grid)) << "the attempt must end, not stay in flight";
    EXPECT_EQ(m_backend.received().size(), 1u);
    EXPECT_EQ(notices.loaded(), std::vector<bool>{true});
    EXPECT_EQ(grid->gridLoadErrorString(), Y4AppsGrid::kNoInternetConnection);
    EXPECT_FALSE(Y4News::sharedNews()->isNewsCheckInProgress());
    EXPECT_TRUE(Y4News::sharedNews()->didEndNewNewsRequest());
    EXPECT_TRUE(Y4HttpProxyHelper::isProxyFallbackActive()) << "the host was switched for the retry";
}

// Two requests overlap and are answered in reverse order. The id decides: once request 2 has
// completed, the full grid brought by request 1 must not overwrite the newer "{}".
TEST_F(Y4AppsGridTest, AnswerOfAnOlderRequestIsIgnored) {
    const std::string full = readData("full.json");
    m_backend.script({{200, full, false, true}, {200, "{}"}});
    auto grid = makeGrid();
    Notices notices;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_backend.hold().waiting() == 1; }));
    // Force lets a second request start while the first is still waiting for its answer.
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    m_backend.hold().open();
    // The grid is already idle after request 2, so waitIdle() would return at once. An empty
    // request table shows that the late answer has been dealt with too.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return Y4AsyncHttpRequest::requestsInTableCount() == 0; }));
    EXPECT_EQ(notices.loaded(), std::vector<bool>{false});
    EXPECT_EQ(grid->gridRequestsMaxIdCompleted(), 2);
    EXPECT_EQ(pf::readFileText(Y4AppsGrid::dataFilePath()), "{}");
}

// Cancelling clears the grid's request and the news check at once, without waiting for the
// backend.
TEST_F(Y4AppsGridTest, CancelledRequestPostsNothing) {
    m_backend.script({{200, "{}", false, true}});
    auto grid = makeGrid();
    Notices notices;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(grid->gridUpdateInProgress());
    grid->cancelGridRequest();
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_FALSE(Y4News::sharedNews()->isNewsCheckInProgress());
    // The answer is released only after the cancel, so that it gets its chance to cause a notice
    // before the final check.
    m_backend.hold().open();
    runFor(1);
    EXPECT_TRUE(notices.loaded().empty());
}

// --- Start-up sequence

struct StartUpCase {
    // One launch: what the cache held, whether there was a connection and what the backend
    // answered, followed by the requests and notices these must lead to.
    const char* name;
    const char* cachedFile; // nullptr: none
    double cacheAge;
    bool online;
    std::vector<Answer> answers;
    size_t requests;
    // The "isCached" values of the loaded notices in order. Each row expects exactly one, so a
    // launch reports its end once whatever happens.
    std::vector<bool> loaded;
    // Notices that carry grid JSON. The cached grid and a fresh answer count one each.
    int jsonUpdates;
};

class Y4AppsGridStartUpTest : public gridtest::GridTestBase, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(Y4AppsGridStartUpTest, Notices) {
    const StartUpCase& c = GetParam();
    m_backend.script(c.answers);
    // The file is put in place before the grid is created, as an earlier run would have left it,
    // so that the grid can start from it.
    if (c.cachedFile)
        writeGridFile(readData(c.cachedFile), c.cacheAge);
    if (!c.online)
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    auto grid = makeGrid();
    Notices notices;
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitIdle(grid));
    EXPECT_EQ(m_backend.received().size(), c.requests);
    EXPECT_EQ(notices.loaded(), c.loaded);
    EXPECT_EQ(notices.count(Y4AppsGrid::kGridJsonUpdateNotification), c.jsonUpdates);
    EXPECT_EQ(grid->didStartWithCachedGrid(), c.cachedFile != nullptr);
    EXPECT_TRUE(grid->isStartUpGridLoadSequenceDone());
    // One start-up counts as one session, however many attempts the request took.
    EXPECT_EQ(Y4SessionCounter::getCount(), 1);
}

// A cache of 100 seconds is fresh and needs no request, while 90000 seconds is past the limit of
// about a day. The stale cache with a good answer gives two JSON notices, first the cached grid
// and then the new one. "isCached" is true only where the requests failed; being offline without a
// cache, or having a fresh cache, reports false.
INSTANTIATE_TEST_SUITE_P(
    Y4AppsGrid, Y4AppsGridStartUpTest,
    ::testing::Values(StartUpCase{"OfflineWithoutCache", nullptr, 0, false, {}, 0, {false}, 0},
                      StartUpCase{"FreshCacheNeedsNoRequest", "full.json", 100, true, {}, 0, {false}, 1},
                      StartUpCase{"StaleCacheRefreshed", "full.json", 90000, true, {{200, "{}"}}, 1, {false}, 2},
                      StartUpCase{"StaleCacheAndBackendDown",
                                  "full.json",
                                  90000,
                                  true,
                                  {{500, ""}, {500, ""}, {500, ""}, {500, ""}},
                                  4,
                                  {true},
                                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no wait here: with a fresh file nothing is requested, so the cached groups must be
// available as soon as the call returns. The error text then says only that no update was needed.
TEST_F(Y4AppsGridTest, StartUpPreloadsCachedIconsWhenNoRequestRuns) {
    writeGridFile(readData("full.json"), 100);
    auto grid = makeGrid();
    grid->startUpGridLoadSequence();
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_EQ(grid->getGroupCount(), 2);
    EXPECT_EQ(grid->gridLoadErrorString(), Y4AppsGrid::kGridUpdateNotNeeded);
}

// --- Answers that must not replace the cached grid

struct BadAnswerCase {
    // Bodies that come with status 200 but hold no usable grid.
    const char* name;
    // A std::string because some bodies are put together when the table is built, and one is cut
    // from a data file.
    std::string body;
};

class Y4AppsGridBadAnswerTest : public gridtest::GridTestBase, public ::testing::WithParamInterface<BadAnswerCase> {};

// Success at the HTTP level is not enough: the body must prove to be a grid before it replaces the
// file, the items in memory or the promo text.
TEST_P(Y4AppsGridBadAnswerTest, KeepsTheCachedGrid) {
    const std::string full = readData("full.json");
    // At 90000 seconds the file is old enough for the update to start without force.
    writeGridFile(full, 90000);
    m_backend.script({{200, GetParam().body}});
    auto grid = makeGrid();
    // The cached grid is already loaded when makeGrid() returns. Without this check the later
    // count of 5 would not show that the items had survived.
    ASSERT_EQ(grid->getGridItems()->size(), 5u);
    Notices notices;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    EXPECT_EQ(m_backend.received().size(), 1u) << "a 2xx answer is not retried";
    EXPECT_EQ(notices.loaded(), std::vector<bool>{true});
    // A rejected body must not be announced as new JSON, since observers would take it for the
    // current grid.
    EXPECT_EQ(notices.count(Y4AppsGrid::kGridJsonUpdateNotification), 0);
    EXPECT_EQ(pf::readFileText(Y4AppsGrid::dataFilePath()), full);
    EXPECT_EQ(grid->getGridItems()->size(), 5u);
    EXPECT_EQ(grid->promoText(), "Get Corvo");
    EXPECT_FALSE(Y4News::sharedNews()->isNewsCheckInProgress());
}

// The table is built while the tests are being registered, so the data file is read before any
// fixture is set up. The cases cover broken syntax, valid JSON whose top level is no object, bytes
// that cannot occur in UTF-8, brackets nested 100000 deep and a second document after a complete
// one.
INSTANTIATE_TEST_SUITE_P(
    Y4AppsGrid, Y4AppsGridBadAnswerTest,
    ::testing::Values(BadAnswerCase{"Truncated", gridtest::readData("full.json").substr(0, 1500)},
                      BadAnswerCase{"NotJson", "<html><body>502 Bad Gateway</body></html>"},
                      BadAnswerCase{"TopLevelArray", "[{\"appGroups\":[]}]"},
                      BadAnswerCase{"TopLevelString", "\"grid\""}, BadAnswerCase{"TopLevelNull", "null"},
                      BadAnswerCase{"Empty", ""}, BadAnswerCase{"InvalidUtf8", "{\"promoText\":\"\xff\xfe\"}"},
                      BadAnswerCase{"NestedTooDeep", std::string(100000, '[') + std::string(100000, ']')},
                      BadAnswerCase{"TrailingGarbage", "{} {}"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Answers past the configuration's bounds

struct HostileGridCase {
    // One way for the backend to send more, or for longer, than a configuration download may take.
    const char* name;
    // Writes the answer itself, because these bodies are produced while being sent and do not fit
    // the scripted answers.
    std::function<void(httplib::Response&)> serve;
    // Text that must appear in the log. It tells which bound ended the download, the size or the
    // time.
    const char* logged;
    // Long where the byte limit should end it: a loaded machine may take its time to get there.
    double deadline = 60;
};

class Y4AppsGridHostileAnswerTest : public gridtest::GridTestBase,
                                    public ::testing::WithParamInterface<HostileGridCase> {};

// Each attempt (the retries included) ends at the configuration's bound, and the cached grid stays.
TEST_P(Y4AppsGridHostileAnswerTest, EndsAtTheConfigurationsBoundAndKeepsTheCachedGrid) {
    // The size limit is 1 << 20 = 1048576 bytes, the number in the expected log text. Setting it
    // here keeps the case independent of the limit used by the app.
    Y4DownloadLimits::setLimitForTests(Y4DownloadKind::Configuration, {1 << 20, GetParam().deadline});
    const std::string full = readData("full.json");
    writeGridFile(full, 90000);
    m_backend.setHostileAnswer(GetParam().serve);
    auto grid = makeGrid();
    // Capturing starts before the request, so the message of the first attempt is included.
    corvo::test::LogCapture log;
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    // The number of attempts is left open; what counts is that they end and that at least one
    // reached the backend.
    EXPECT_GE(m_backend.received().size(), 1u);
    EXPECT_TRUE(log.contains(GetParam().logged));
    EXPECT_EQ(pf::readFileText(Y4AppsGrid::dataFilePath()), full);
    EXPECT_EQ(grid->getGridItems()->size(), 5u);
}

// 16u << 20 is 16777216 bytes, sixteen times the limit, so the size stops these two long before
// their default deadline of 60 seconds. The endless body sets 0.3 seconds instead, so that the
// time ends it, and its log text repeats that figure.
INSTANTIATE_TEST_SUITE_P(
    Y4AppsGrid, Y4AppsGridHostileAnswerTest,
    ::testing::Values(HostileGridCase{"GzipBomb",
                                      [](httplib::Response& res) { corvo::test::serveGzipBomb(res, 16u << 20); },
                                      "larger than its limit of 1048576 bytes"},
                      HostileGridCase{"HugeBody",
                                      [](httplib::Response& res) { corvo::test::serveHugeBody(res, 16u << 20); },
                                      "larger than its limit of 1048576 bytes"},
                      HostileGridCase{"EndlessBody", [](httplib::Response& res) { corvo::test::serveEndlessBody(res); },
                                      "did not finish within its deadline of 0.3 s", 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Usage time, stored grid times, cache file

TEST_F(Y4AppsGridTest, UsageTimeIsSentAgainUntilARequestSucceeds) {
    // Usage time has two parts: the seconds counted since the last result, and an earlier figure
    // that a failed request leaves to be sent again.
    auto grid = makeGrid();
    runFor(100);
    EXPECT_EQ(grid->getUserUsageTimeForUrl(), 100);
    // The failure turns the 100 seconds into the earlier figure. The next URL therefore still says
    // 100, not 150, although 50 more seconds have passed.
    grid->usageTimeGridUpdateFailure();
    runFor(50);
    EXPECT_EQ(grid->getUserUsageTimeForUrl(), 100) << "the time up to the failed request";
    grid->usageTimeGridUpdateFailure();
    EXPECT_EQ(grid->usageTimePrevious(), 100) << "a second failure keeps the first figure";
    runFor(30);
    grid->updateUsageTime(true);
    // The stored current part is 30, the seconds since the second failure, while the stored
    // earlier part is still 100.
    EXPECT_EQ(appsGridDefaults().integerForKey("g_cut"), 30);
    EXPECT_EQ(appsGridDefaults().integerForKey("g_put"), 100);
    EXPECT_EQ(Y4AppsGrid().usageTimePrevious(), 100) << "a new run reads the stored figures";
    // Success clears both parts. The next figure is 7, not 37 or 107.
    grid->usageTimeGridUpdateSuccess();
    runFor(7);
    EXPECT_EQ(grid->getUserUsageTimeForUrl(), 7);
}

TEST_F(Y4AppsGridTest, StoredGridTimes) {
    auto grid = makeGrid();
    const double now = pf::Date::now().timeIntervalSince1970() * 1000;
    // Without a stored time the result is the largest double, a moment that never passes, so a
    // missing value alone cannot make a grid due.
    EXPECT_EQ(grid->getNextGAEGridTs(), std::numeric_limits<double>::max());
    // 7200000 milliseconds is two hours ahead and is kept. The 1800000 used next is half an hour,
    // under the minimum of one hour, so it removes the stored time rather than leaving the old
    // one.
    grid->updateNextGAEGridTs(std::to_string(static_cast<long long>(now + 7200000)));
    EXPECT_DOUBLE_EQ(grid->getNextGAEGridTs(), static_cast<long long>(now + 7200000));
    grid->updateNextGAEGridTs(std::to_string(static_cast<long long>(now + 1800000)));
    EXPECT_FALSE(appsGridDefaults().objectForKey("y4nsgts")) << "less than an hour ahead removes the stored time";
    // Text that is not a number must not be stored as a time.
    grid->updateNextGAEGridTs(std::string("soon"));
    EXPECT_FALSE(appsGridDefaults().objectForKey("y4nsgts"));

    // The key starts with a number to show that the setter replaces a value of another type with
    // its text.
    appsGridDefaults().setInteger("y4lggtssss", 5);
    grid->setLastGrid_gts(std::string("g1"));
    EXPECT_EQ(appsGridDefaults().stringForKey("y4lggtssss"), "g1");
    grid->setLastGrid_gts(std::nullopt);
    EXPECT_FALSE(appsGridDefaults().objectForKey("y4lggtssss"));
}

TEST_F(Y4AppsGridTest, CacheFileSavedWholeAndReadBack) {
    auto grid = makeGrid();
    std::vector<std::string> seen;
    auto& center = pf::NotificationCenter::defaultCenter();
    // The three notices share one observer, so the order of the entries in "seen" is the order of
    // posting: two while saving, one while loading.
    for (const char* name : {"gridWillBeSaved", "gridWasSaved", "gridWillBeLoaded"})
        center.addObserver(this, name, nullptr, [&seen](const pf::Notification& n) {
            // The payload is a pointer to the box, and the cast needs exactly this type or it
            // throws. Sharing the box lets an observer read the data and also change it before it
            // is used.
            auto* box = std::any_cast<Y4GridDataBox*>(n.payload);
            seen.push_back(n.name + ":" + std::string(box->gData->begin(), box->gData->end()));
        });
    const std::string text = readData("full.json");
    ASSERT_TRUE(grid->saveGridData(std::vector<std::uint8_t>(text.begin(), text.end())));
    EXPECT_TRUE(pf::isExcludedFromBackup(Y4AppsGrid::dataFilePath()));
    // Seconds since the reference date: 1798761600 seconds since 1970 minus the 978307200 between
    // the two starting points gives 820454400.
    EXPECT_EQ(Y4AppsGrid::getGridLastTimeUpdatedStr(), "820454400") << "the grid's age runs on the app's clock";
    EXPECT_TRUE(grid->updateAppsGridFromFile());
    EXPECT_EQ(grid->getGridItems()->size(), 5u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "gridWillBeSaved:" + text);
    EXPECT_EQ(seen[1], "gridWasSaved:" + text);
    EXPECT_EQ(seen[2], "gridWillBeLoaded:" + text);

    // An observer that takes the data away stops the load.
    center.removeObserver(this);
    // The recording observers had to go first, since they read through gData, which this one
    // empties.
    center.addObserver(this, "gridWillBeLoaded", nullptr,
                       [](const pf::Notification& n) { std::any_cast<Y4GridDataBox*>(n.payload)->gData.reset(); });
    EXPECT_FALSE(grid->updateAppsGridFromFile());
    center.removeObserver(this);

    // The byte 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain bracket and cannot
    // continue it. The JSON around it is well formed, so the encoding is the only reason to refuse
    // the file.
    pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), std::string("{\"promoText\":\"\xc3\x28\"}"));
    EXPECT_FALSE(grid->updateAppsGridFromFile()) << "not UTF-8";
    pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), std::string());
    EXPECT_FALSE(grid->updateAppsGridFromFile());

    // The file stays but gets a date far in the past, so its age exceeds the daily limit. The "0"
    // below is a different state, meaning there is no file.
    Y4AppsGrid::invalidateLastCheckDate();
    EXPECT_EQ(Y4AppsGrid::getGridLastTimeUpdatedStr(), "30844800");
    pf::removeAll(Y4AppsGrid::dataFilePath());
    EXPECT_EQ(Y4AppsGrid::getGridLastTimeUpdatedStr(), "0");
}

// A cached grid belongs to the player it was loaded for, so any change of id removes the file,
// including a change to no id.
TEST_F(Y4AppsGridTest, PlayerIdChangeDropsTheGrid) {
    auto grid = makeGrid();
    writeGridFile("{}", 10);
    grid->setPlayerId(std::string("p1"));
    EXPECT_FALSE(Y4AppsGrid::hasCachedGrid());
    EXPECT_EQ(appsGridDefaults().stringForKey("lastGridPID"), "p1");
    EXPECT_EQ(Y4AppsGridAnalyticsAccess::currentPlayerId(), "p1");
    // The file has to be written again because the first change removed it; only then can setting
    // the same id show that it is kept.
    writeGridFile("{}", 10);
    grid->setPlayerId(std::string("p1"));
    EXPECT_TRUE(Y4AppsGrid::hasCachedGrid()) << "the same id changes nothing";
    grid->setPlayerId(std::nullopt);
    EXPECT_FALSE(Y4AppsGrid::hasCachedGrid());
    EXPECT_FALSE(grid->currentPlayerId());
    EXPECT_FALSE(appsGridDefaults().objectForKey("lastGridPID"));
    // Analytics reads the id through its own access point, which must follow the removal as well.
    EXPECT_FALSE(Y4AppsGridAnalyticsAccess::currentPlayerId());
}

// Only the "%@" places are filled, in the order app name, video address, app UUID. The other
// percent signs must come through untouched, which shows that the template is not handled as a
// printf format.
TEST_F(Y4AppsGridTest, ShareVideoUrlFillsOnlyItsPlaces) {
    auto grid = makeGrid();
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    const std::string url = grid->getShareVideoUrlWithAppNameWithVideoUrl(
        "http://" + m_backend.primaryHost() + "/v/%@/%@?u=%@&x=%s%n%d", "Corvo App", "http://v.example/a b");
    // The active fallback replaces the primary host. Filled values are percent-encoded, so the
    // slashes and the space of the video address cannot split the path. The closing ampersand
    // shows that further parameters follow the template's own query.
    const std::string expectedStart = "http://" + m_backend.fallbackHost() +
                                      "/v/Corvo%20App/http%3A%2F%2Fv.example%2Fa%20b?u=" + Y4Utils::appUUID() +
                                      "&x=%s%n%d&";
    EXPECT_EQ(url.rfind(expectedStart, 0), 0u) << url;
    const auto q = queryOf(url);
    EXPECT_EQ(q["languageCode"], "en");
    EXPECT_TRUE(q.contains("tz"));
    EXPECT_TRUE(q.contains("tzo"));
}

} // namespace
