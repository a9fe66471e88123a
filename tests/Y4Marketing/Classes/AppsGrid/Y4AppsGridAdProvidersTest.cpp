/*
 * Runs the grid's choice of ad-provider lists against a local HTTP server, stored preferences and
 * a grid file of a chosen age. The fixture ties these together: answer() sets the body the server
 * returns, fetch() requests the lists and waits, and storeAnswer() with cachedGridWritten() sets
 * the two ages that a later parse weighs. The ages must be set before the parse or refresh check
 * that depends on them. The server's handler shares the body with the test under a mutex, and the
 * request count as an atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

// The ad-provider lists: their choice during a parse, and the smaller document fetched alone.
class Y4AppsGridAdProvidersTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Get("/rest/ads/providers/.*", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the response goes out, so a higher count tells that a request
            // arrived, not that its answer has been applied; fetch() therefore waits a second
            // time.
            ++m_requests;
            std::lock_guard lock(m_mutex);
            res.set_content(m_body, "application/json");
        });
        m_server.start();
        // Fixes the reported network state, so the result does not depend on the machine's own
        // connection.
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4AsyncHttpRequest::resetForTests();
        Y4HttpProxyHelper::resetForTests();
        m_grid = std::make_shared<Y4AppsGrid>();
        m_grid->setAppsGridBaseURL(m_server.url("/rest/brindleKin/v3/iPad/"));
        Y4AppsGrid::setSharedAppsGrid(m_grid);
        pf::NotificationCenter::defaultCenter().addObserver(this, Y4AppsGrid::kAdProvidersUpdatedNotification, nullptr,
                                                            [this](const pf::Notification&) { ++m_updates; });
    }
    void TearDown() override {
        // The server stops before the rest is undone, because its handler captures this fixture
        // and uses its members.
        m_server.stop();
        Y4AsyncHttpRequest::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        pf::Reachability::setStandIn(std::nullopt);
        TestEnv::TearDown();
    }
    // The body stays in force for later requests until the next call; the lock keeps the handler
    // from reading it half replaced.
    void answer(const std::string& body) {
        std::lock_guard lock(m_mutex);
        m_body = body;
    }
    // Fetches the lists alone and waits for the answer to be applied (or dropped).
    void fetch() {
        // A test may fetch several times, so the wait is for a rise over the current count and not
        // for a fixed number.
        const int before = m_requests;
        m_grid->updateGridAdProviders();
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_requests > before; }));
        // The request table empties once the request is finished, which is when the lists and
        // preferences can be checked.
        pf::RunLoop::main().runUntil([] { return Y4AsyncHttpRequest::requestsInTableCount() == 0; });
    }
    // A missing list becomes JSON null, so a comparison with an expected list fails instead of
    // dereferencing a null pointer.
    static nlohmann::json list(const Y4AppsGrid::JsonPtr& p) { return p ? *p : nlohmann::json(); }
    // Writes the preferences a fetched answer would leave, dated at `at` in seconds since the
    // reference date. No VAST list is written, which lets a test see where that one falls back to.
    static void storeAnswer(double at) {
        auto& d = pf::UserDefaults::standard();
        d.setDouble("lastCheckedAdProviders", at);
        d.setObject("adProvidersList", pf::Plist(pf::PlistArray{"storedBanner"}));
        d.setObject("fullScreenAdProvidersList", pf::Plist(pf::PlistArray{"storedFull"}));
        d.setString("my_WAN_IP", "10.0.0.9");
    }
    // The values differ from those in storeAnswer(), so a result shows which source it came from.
    // The refresh interval is passed as text, in minutes.
    static nlohmann::json gridDocument(const std::string& refreshMinutes) {
        return {{"ad", {{"adProvidersRefreshInMinutes", refreshMinutes}}},
                {"adProviderPriority", {"gridBanner"}},
                {"fullPageAdProviders", {"gridFull"}},
                {"vastAdProviders", {"gridVast"}},
                {"ip", "192.0.2.1"}};
    }
    // A cached grid file last written `ago` seconds before now.
    static void cachedGridWritten(double ago) {
        // The write has to come first, since it would set the modification time back to now. The
        // content is a mere "{}" because the tests hand the grid document to the parser directly;
        // the file serves for its age.
        ASSERT_TRUE(pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), std::string("{}")));
        ASSERT_TRUE(Y4FileLib::setFileModificationDateDate(Y4AppsGrid::dataFilePath(),
                                                           pf::Date::now().addingTimeInterval(-ago)));
    }

    corvo::test::LocalHttpServer m_server;
    std::shared_ptr<Y4AppsGrid> m_grid;
    std::mutex m_mutex;
    std::string m_body = "{}";
    std::atomic<int> m_requests{0};
    int m_updates = 0;
};

TEST_F(Y4AppsGridAdProvidersTest, StoredAnswerNewerThanTheGridWins) {
    cachedGridWritten(3600);
    // The answer is 60 seconds old and the grid 3600, and the 30-minute refresh is on, so the
    // stored lists and IP take precedence.
    storeAnswer(pf::Date::now().secondsSinceReference - 60);
    m_grid->updateAppsGridWithJSONDictIsCachedData(gridDocument("30"), true);
    // Braces around one string build a one-element array in nlohmann::json, so this compares with
    // ["storedBanner"], not with a bare string.
    EXPECT_EQ(list(m_grid->adProvidersList()), nlohmann::json{"storedBanner"});
    EXPECT_EQ(list(m_grid->fullScreenAdProvidersList()), nlohmann::json{"storedFull"});
    EXPECT_EQ(list(m_grid->vastAdProvidersList()), nlohmann::json{"gridVast"}) << "not stored: the grid's";
    EXPECT_EQ(m_grid->my_WAN_IP(), std::optional<std::string>("10.0.0.9"));
}

struct ChoiceCase {
    const char* name;
    // The larger number is the older one: an answer 7200 seconds old predates a grid written 3600
    // seconds ago.
    double answerAgo; // seconds before now
    double gridAgo;
    const char* refreshMinutes;
};

class Y4AppsGridAdProvidersChoiceTest : public Y4AppsGridAdProvidersTest,
                                        public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Y4AppsGridAdProvidersChoiceTest, GridListsWin) {
    const ChoiceCase& c = GetParam();
    cachedGridWritten(c.gridAgo);
    storeAnswer(pf::Date::now().secondsSinceReference - c.answerAgo);
    // The parse reads both ages, so the file and the preferences are prepared first.
    m_grid->updateAppsGridWithJSONDictIsCachedData(gridDocument(c.refreshMinutes), true);
    EXPECT_EQ(list(m_grid->adProvidersList()), nlohmann::json{"gridBanner"});
    EXPECT_EQ(m_grid->my_WAN_IP(), std::optional<std::string>("192.0.2.1"));
}

// The first case loses on age although the refresh is on. The other two have an answer of 60
// seconds against a grid of 3600 and would win on age, so there the refresh setting decides.
INSTANTIATE_TEST_SUITE_P(Cases, Y4AppsGridAdProvidersChoiceTest,
                         ::testing::Values(ChoiceCase{"AnswerOlderThanGrid", 7200, 3600, "30"},
                                           ChoiceCase{"RefreshSwitchedOff", 60, 3600, "0"},
                                           ChoiceCase{"RefreshMissing", 60, 3600, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4AppsGridAdProvidersTest, FetchedAloneOnlyWhenDueAndSwitchedOn) {
    cachedGridWritten(10 * 60);
    m_grid->updateAppsGridWithJSONDictIsCachedData(gridDocument("0"), true);
    m_grid->checkAdProvidersRefresh();
    m_grid->updateAppsGridWithJSONDictIsCachedData(gridDocument("30"), true);
    m_grid->checkAdProvidersRefresh();
    // The condition is never true, so the loop runs to its 0.2 limit and a request sent by mistake
    // has time to reach the server.
    pf::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(m_requests, 0) << "switched off, then not due after 10 of 30 minutes";
    // Changing the file's age to 31 minutes is enough to make the 30-minute refresh due. No new
    // parse is needed, so the age is read when the check runs.
    cachedGridWritten(31 * 60);
    m_grid->checkAdProvidersRefresh();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_requests == 1; }));
}

TEST_F(Y4AppsGridAdProvidersTest, AnswerReplacesAndStoresTheLists) {
    answer(
        R"({"adProviderPriority":["newBanner"],"vastAdProviders":["newVast"],"uD":{"aGG":"2"},"ip":"198.51.100.7"})");
    fetch();
    EXPECT_EQ(list(m_grid->adProvidersList()), nlohmann::json{"newBanner"});
    EXPECT_EQ(list(m_grid->vastAdProvidersList()), nlohmann::json{"newVast"});
    // A key absent from the answer clears the list instead of keeping an older one, and the stored
    // copy is checked for the same below.
    EXPECT_FALSE(m_grid->fullScreenAdProvidersList()) << "missing in the answer";
    EXPECT_EQ(m_grid->my_WAN_IP(), std::optional<std::string>("198.51.100.7"));
    auto& d = pf::UserDefaults::standard();
    // This holds only while the clock stands still between applying the answer and this line.
    EXPECT_DOUBLE_EQ(d.doubleForKey("lastCheckedAdProviders"), pf::Date::now().secondsSinceReference);
    EXPECT_EQ(d.stringForKey("my_WAN_IP"), std::optional<std::string>("198.51.100.7"));
    EXPECT_FALSE(d.objectForKey("fullScreenAdProvidersList"));
    // One notification covers the whole answer, not one per list.
    EXPECT_EQ(m_updates, 1);
}

TEST_F(Y4AppsGridAdProvidersTest, SuccessThatIsNotJsonChangesNothing) {
    answer(R"({"adProviderPriority":["kept"],"ip":"198.51.100.7"})");
    fetch();
    ASSERT_EQ(m_updates, 1);
    // Lets a minute pass, so a timestamp written again by one of the bodies below would differ
    // from `checked`.
    runFor(60);
    auto& d = pf::UserDefaults::standard();
    const double checked = d.doubleForKey("lastCheckedAdProviders");
    // The bodies are text that is not JSON, nothing at all, and valid JSON whose top level is an
    // array instead of an object.
    for (const char* body : {"<html>maintenance</html>", "", "[\"a\"]"}) {
        answer(body);
        fetch();
        EXPECT_EQ(list(m_grid->adProvidersList()), nlohmann::json{"kept"}) << body;
        EXPECT_EQ(m_grid->my_WAN_IP(), std::optional<std::string>("198.51.100.7")) << body;
        EXPECT_DOUBLE_EQ(d.doubleForKey("lastCheckedAdProviders"), checked) << body;
        EXPECT_EQ(d.stringForKey("my_WAN_IP"), std::optional<std::string>("198.51.100.7")) << body;
        EXPECT_EQ(m_updates, 1) << body;
    }
}

// A nested value past what the preferences take is refused and logged: the store still reads back at
// the next start, with the year of birth and Child Mode.
TEST_F(Y4AppsGridAdProvidersTest, ADeeplyNestedUserDataLeavesTheSettingsReadable) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString("aGBY", "2001");
    defaults.setBool("child_mode", true);
    // Wraps the 1 in 300 arrays; the two closing braces added in the answer end "uD" and then the
    // document.
    std::string deep = "1";
    for (int i = 0; i < 300; ++i)
        deep = "[" + deep + "]";
    answer(R"({"adProviderPriority":["HouseAds"],"uD":{"x":)" + deep + "}}");
    fetch();
    // The refusal concerns the nested value alone: the provider list from the same answer is still
    // applied, and stored as checked below.
    EXPECT_EQ(list(m_grid->adProvidersList()), nlohmann::json::parse(R"(["HouseAds"])"));
    // Writing out and reloading stands for the next start, so the checks that follow see what was
    // really saved.
    ASSERT_TRUE(defaults.synchronize());
    defaults.reload();
    EXPECT_FALSE(defaults.recoveredFromDamage());
    EXPECT_EQ(defaults.stringForKey("aGBY").value_or(""), "2001");
    EXPECT_TRUE(defaults.boolForKey("child_mode"));
    EXPECT_TRUE(defaults.objectForKey("adProvidersList"));
    EXPECT_FALSE(defaults.objectForKey("userDataFromGrid"));
}

// A server-to-server name's provider and version name a file and a URL: an entry whose provider or
// version is not such a name is dropped from each list, wherever the list is read, and said once.
TEST_F(Y4AppsGridAdProvidersTest, AServerToServerNameThatIsNoTemplateNameIsDroppedWhereTheListIsRead) {
    // Warnings are given once per key, so keys used by an earlier test would otherwise hide some
    // of those counted here.
    pf::Log::resetOnceKeys();
    std::vector<std::string> warnings;
    // The sink holds a reference to the local vector and must be replaced before the test returns.
    pf::Log::setSink([&](pf::LogLevel level, const std::string& m) {
        if (level == pf::LogLevel::Warning && m.find("not a template name") != std::string::npos)
            warnings.push_back(m);
    });
    // The entries fail in different places: a path or a NUL in the version, an upper-case prefix
    // with a path in the provider, ".." as version, a slash without any version, an empty
    // provider, an empty version, and a provider of 65 letters. The explicit length 14 keeps the
    // text after the NUL, where a plain C string would end.
    const nlohmann::json hostile = {"s2s:acme:x/../../../../outside/written:{}",
                                    std::string("s2s:acme:2\0:{}", 14),
                                    "S2S:../acme:2:{}",
                                    "s2s:acme:..:{}",
                                    "s2s:a/b",
                                    "s2s::2:{}",
                                    "s2s:acme::{}",
                                    "s2s:" + std::string(65, 'a') + ":2:{}"};
    // These must survive: a name without the prefix, one with "../b" in its third part, which is
    // not checked as a name, one with hyphens, dot and underscore, and one without a version.
    nlohmann::json mixed = {"admob", "s2s:acme_clip:2:{\"a\":\"../b\"}", "s2s:-acme:1.0-beta_2", "s2s:solo"};
    for (const auto& h : hostile)
        mixed.push_back(h);
    const nlohmann::json kept = {"admob", "s2s:acme_clip:2:{\"a\":\"../b\"}", "s2s:-acme:1.0-beta_2", "s2s:solo"};

    // A refresh of "0" makes the grid's own lists the ones in use, so the four keys are checked on
    // the parse path.
    nlohmann::json grid = gridDocument("0");
    for (const char* key : {"adProviderPriority", "fullPageAdProviders", "vastAdProviders", "adRewardsProviders"})
        grid[key] = mixed;
    m_grid->updateAppsGridWithJSONDictIsCachedData(grid, true);
    for (const auto& l : {m_grid->adProvidersList(), m_grid->fullScreenAdProvidersList(), m_grid->vastAdProvidersList(),
                          m_grid->adRewardsProvidersList()})
        EXPECT_EQ(list(l), kept);

    // dump() writes the NUL as an escape, so that entry also reaches the parser through the HTTP
    // answer.
    answer(nlohmann::json{{"adProviderPriority", mixed}, {"fullPageAdProviders", mixed}}.dump());
    fetch();
    EXPECT_EQ(list(m_grid->adProvidersList()), kept);
    EXPECT_EQ(list(m_grid->fullScreenAdProvidersList()), kept);
    EXPECT_EQ(pf::Plist(*pf::UserDefaults::standard().arrayForKey("adProvidersList")).toJson(), kept)
        << "only what is kept is stored";

    // Lists stored by an earlier build are read through the same check.
    cachedGridWritten(3600);
    auto& d = pf::UserDefaults::standard();
    // The answer is dated after the 3600-second-old grid, so with a 30-minute refresh the stored
    // VAST list is read instead of "gridVast".
    d.setDouble("lastCheckedAdProviders", pf::Date::now().secondsSinceReference - 60);
    // (A property list holds no NUL: the stored list has the other hostile entries.)
    nlohmann::json storable;
    for (const auto& entry : mixed)
        if (entry.get_ref<const std::string&>().find('\0') == std::string::npos)
            storable.push_back(entry);
    d.setObject("vastAdProvidersList", pf::Plist::fromJson(storable));
    m_grid->updateAppsGridWithJSONDictIsCachedData(gridDocument("30"), true);
    EXPECT_EQ(list(m_grid->vastAdProvidersList()), kept);

    pf::Log::setSink({});
    // Eight entries went through up to seven lists, four from the grid, two fetched and one
    // stored, yet eight warnings are expected: one per entry, not one per list.
    EXPECT_EQ(warnings.size(), hostile.size()) << "each refused entry is said once";
    for (const auto& w : warnings)
        EXPECT_EQ(w.find('\0'), std::string::npos) << "what is shown is printable";
}
