/*
 * Checks how the proxy helper picks a backend host, rewrites URLs to it, keeps that choice in a
 * property list file, and pings the primary host to find out when to return to it. Most tests set
 * the helper's static state, call it, and compare the resulting URL or the file, which is read
 * independently of the helper. Calling resetForTests() stands for a new launch: what is in memory
 * goes and the file is read again. The ping tests add a local server in the role of the primary
 * host and move the clock forward to make a ping due.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace {

// These have to equal the helper's built-in hosts, which apply once the environment settings are
// cleared.
const std::string kPrimary = "backend.y4vontal.example";
const std::string kFallback = "backend-fallback.y4vontal.example";
const std::string kDevel = "backend-devel.y4vontal.example";

// Reads the file directly, so a test sees what was saved and not what the helper holds in memory.
// Empty when there is no file.
std::optional<pf::Plist> stateFile() {
    return pf::PropertyList::readFile(Y4HttpProxyHelper::stateFilePath());
}

} // namespace

class Y4HttpProxyHelperTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // These tests read the built-in hosts; they only build addresses, nothing is sent to them.
        for (const char* name : corvo::test::kBackendHostSettings)
            unsetenv(name);
        Y4HttpProxyHelper::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
    }
    void TearDown() override {
        Y4AsyncHttpRequest::resetForTests();
        Y4HttpProxyHelper::resetForTests();
        // The handler set by a test may capture that test's local variables by reference, so it
        // must not outlive the test.
        pf::UrlOpener::setHandler(nullptr);
        pf::Application::shared().setOpensLinksOnDesktop(false);
        TestEnv::TearDown();
    }
};

struct RewriteCase {
    const char* name;
    bool devel;
    bool fallback;
    std::string url;
    std::string expected;
};

class Y4HttpProxyHelperRewriteTest : public Y4HttpProxyHelperTest, public ::testing::WithParamInterface<RewriteCase> {};

// Each case is checked three ways: by the rewriting call itself, by a request that uses the proxy,
// and by one that opts out of it and keeps the URL as given.
TEST_P(Y4HttpProxyHelperRewriteTest, GetUrl) {
    const RewriteCase& c = GetParam();
    Y4HttpProxyHelper::enableDevelGAE(c.devel);
    Y4HttpProxyHelper::setProxyFallbackActive(c.fallback);
    EXPECT_EQ(Y4HttpProxyHelper::getUrl(c.url), c.expected);
    // A request takes the rewritten URL once, at creation.
    auto request = Y4AsyncHttpRequest::initWithStringURL(c.url);
    // Flips the switch after the request exists. In the "Fallback" case the helper would now leave
    // the primary host in place, yet the request must still show the fallback host.
    Y4HttpProxyHelper::setProxyFallbackActive(!c.fallback);
    EXPECT_EQ(request->urlStr(), c.expected);
    EXPECT_EQ(Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy(c.url, "GET", false)->urlStr(), c.url);
}

// "Fallback" shows that each occurrence of the primary host is replaced, even one inside the
// query, while http or https stays as it was. "LongerHostUntouched" shows that a host which merely
// begins with the primary's name does not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4HttpProxyHelperRewriteTest,
    ::testing::Values(
        RewriteCase{"PrimaryInUse", false, false, "http://" + kPrimary + "/rest/x", "http://" + kPrimary + "/rest/x"},
        RewriteCase{"Fallback", false, true, "https://" + kPrimary + "/rest/x?r=http://" + kPrimary + "/y",
                    "https://" + kFallback + "/rest/x?r=http://" + kFallback + "/y"},
        RewriteCase{"DevelopmentWins", true, true, "http://" + kPrimary + "/rest/x", "http://" + kDevel + "/rest/x"},
        RewriteCase{"OtherHostUntouched", false, true, "http://cdn.example/rest/x", "http://cdn.example/rest/x"},
        RewriteCase{"LongerHostUntouched", false, true, "http://" + kPrimary + ".evil.example/x",
                    "http://" + kPrimary + ".evil.example/x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4HttpProxyHelperTest, BackendAddresses) {
    // No address at all counts as a backend address.
    EXPECT_TRUE(Y4HttpProxyHelper::isY4HttpAddress(std::nullopt));
    EXPECT_TRUE(Y4HttpProxyHelper::isY4HttpAddress("HTTP://BACKEND.Y4VONTAL.EXAMPLE/rest/news"));
    EXPECT_TRUE(Y4HttpProxyHelper::isY4HttpAddress("https://" + kFallback + "/"));
    EXPECT_TRUE(Y4HttpProxyHelper::isY4HttpAddress("http://" + kDevel + "/page"));
    // The host may end at a question mark, with no slash before the query.
    EXPECT_TRUE(Y4HttpProxyHelper::isY4HttpAddress("http://" + kPrimary + "?x=1"));
    // The host decides, not text elsewhere in the link.
    EXPECT_FALSE(Y4HttpProxyHelper::isY4HttpAddress("http://ads.example/" + kPrimary + "/"));
    EXPECT_FALSE(Y4HttpProxyHelper::isY4HttpAddress("http://ads.example/?r=http://" + kPrimary + "/x"));
    // Text before the @ is user information; the host of this link is ads.example.
    EXPECT_FALSE(Y4HttpProxyHelper::isY4HttpAddress("http://" + kPrimary + "@ads.example/x"));
    EXPECT_FALSE(Y4HttpProxyHelper::isY4HttpAddress("http://" + kPrimary + ".ads.example/x"));
    // Two URLs are equal when they differ just in which backend host they name; a different path
    // still tells them apart.
    EXPECT_TRUE(Y4HttpProxyHelper::areUrlsEqualSecondUrl("http://" + kPrimary + "/a", "http://" + kFallback + "/a"));
    EXPECT_FALSE(Y4HttpProxyHelper::areUrlsEqualSecondUrl("http://" + kPrimary + "/a", "http://" + kPrimary + "/b"));
}

TEST_F(Y4HttpProxyHelperTest, HostsComeFromTheEnvironment) {
    setenv("CORVO_PRIMARY_HOST", "127.0.0.1:8080", 1);
    setenv("CORVO_FALLBACK_HOST", "localhost:9090", 1);
    setenv("CORVO_DEVELOPMENT_HOST", "evil.example/steal?x=", 1); // not a host: ignored, and said once
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    corvo::test::LogCapture log;
    EXPECT_EQ(Y4HttpProxyHelper::getUrl("http://127.0.0.1:8080/rest/a"), "http://localhost:9090/rest/a");
    EXPECT_EQ(Y4HttpProxyHelper::getDevelGAEUrl("http://127.0.0.1:8080/rest/a"), "http://" + kDevel + "/rest/a");
    // A second lookup with the rejected value still in place, so that the count below can show the
    // warning is not repeated.
    EXPECT_EQ(Y4HttpProxyHelper::getDevelGAEUrl("http://127.0.0.1:8080/rest/b"), "http://" + kDevel + "/rest/b");
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.second.find("CORVO_DEVELOPMENT_HOST") != std::string::npos; }),
              1);
    EXPECT_TRUE(log.contains("CORVO_DEVELOPMENT_HOST='evil.example/steal?x=' is not a host name or address with an "
                             "optional port; using " +
                             kDevel));
    // The checks above are EXPECT and not ASSERT, so a failed one does not return before the
    // settings are removed.
    unsetenv("CORVO_PRIMARY_HOST");
    unsetenv("CORVO_FALLBACK_HOST");
    unsetenv("CORVO_DEVELOPMENT_HOST");
}

TEST_F(Y4HttpProxyHelperTest, StateSurvivesInItsFile) {
    EXPECT_FALSE(Y4HttpProxyHelper::isProxyFallbackActive()) << "no file: primary";
    EXPECT_EQ(Y4HttpProxyHelper::lastPrimaryPingCheck(), 0);

    Y4HttpProxyHelper::setLastPrimaryPingCheckToNow();
    // The exact comparisons below need a clock that does not advance between noting the time and
    // reading it here.
    const double noted = pf::Date::now().secondsSinceReference;
    EXPECT_FALSE(stateFile().has_value()) << "noting the time alone does not save";
    // Switching saves the whole state, so the check time noted earlier reaches the file along with
    // the flag.
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    auto saved = stateFile();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE((*saved)["isActive"].asBool());
    EXPECT_DOUBLE_EQ((*saved)["lastCheck"].asReal(), noted);

    Y4HttpProxyHelper::resetForTests(); // a new run
    EXPECT_TRUE(Y4HttpProxyHelper::isProxyFallbackActive());
    EXPECT_DOUBLE_EQ(Y4HttpProxyHelper::lastPrimaryPingCheck(), noted);

    pf::writeFileAtomically(Y4HttpProxyHelper::stateFilePath(), std::string("<plist><dict><key>"));
    Y4HttpProxyHelper::resetForTests();
    EXPECT_FALSE(Y4HttpProxyHelper::isProxyFallbackActive()) << "a damaged file reads as primary";
}

// What stands at the state file's name may be no state file at all: a pipe (a read would wait for
// ever), a link to a device without end, a file far larger than the state ever is. Each reads at once
// as no state, and a save never writes through a pipe, a link, or a second name of a file elsewhere.
TEST_F(Y4HttpProxyHelperTest, AStateFileThatIsNoPlainFileReadsAsNoneAndIsNotWrittenThrough) {
    namespace fs = std::filesystem;
    const std::string path = Y4HttpProxyHelper::stateFilePath();
    // Neither mkfifo nor a symlink creates parent directories, so the folder has to exist first.
    pf::createDirectories(pf::deletingLastPathComponent(path));
    // A valid state with the fallback on and a check time of 5. Padded with as many spaces as the
    // size limit, it is over the limit by its own length; if it were read all the same, both
    // expectations in the loop would fail.
    const std::string active = "<plist><dict><key>lastCheck</key><real>5</real><key>isActive</key><true/>"
                               "</dict></plist>";
    for (const char* kind : {"pipe", "zero", "oversize"}) {
        fs::remove(path);
        if (std::string(kind) == "pipe")
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (std::string(kind) == "zero")
            fs::create_symlink("/dev/zero", path);
        else
            ASSERT_TRUE(
                pf::writeFileAtomically(path, active + std::string(Y4HttpProxyHelper::kStateFileMaxBytes, ' ')));
        Y4HttpProxyHelper::resetForTests();
        EXPECT_FALSE(Y4HttpProxyHelper::isProxyFallbackActive()) << kind;
        EXPECT_EQ(Y4HttpProxyHelper::lastPrimaryPingCheck(), 0) << kind;
        // Also saves while the odd file is in place. For the pipe this must return at once,
        // although a plain open for writing would block until a reader came.
        Y4HttpProxyHelper::setProxyFallbackActive(true);
    }
    EXPECT_FALSE(fs::is_symlink(path)) << "the last, a plain file, is written";

    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Y4HttpProxyHelper::resetForTests();
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    // The pipe is still there, so the save neither wrote into it nor put a regular file in its
    // place.
    EXPECT_TRUE(fs::is_fifo(path));

    fs::remove(path);
    const std::string outside = home() + "/elsewhere.txt";
    ASSERT_TRUE(pf::writeFileAtomically(outside, std::string("not the app's")));
    // Both names now lead to the same file contents, so writing in place through the state path
    // would change elsewhere.txt as well.
    fs::create_hard_link(outside, path);
    Y4HttpProxyHelper::resetForTests();
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    EXPECT_EQ(pf::readFileText(outside), "not the app's");
}

// Covers when a save may be skipped: the state must equal what was last read or written, and the
// file must still exist.
TEST_F(Y4HttpProxyHelperTest, SavingTheStateTheFileHoldsWritesNothing) {
    // A mark after the file's property list survives reading; a save writes the file without it.
    const auto mark = [] {
        std::ofstream(Y4HttpProxyHelper::stateFilePath(), std::ios::app) << "<!-- not written since -->\n";
    };
    const auto marked = [] {
        const auto text = pf::readFileText(Y4HttpProxyHelper::stateFilePath());
        return text && text->find("not written since") != std::string::npos;
    };
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    mark();
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    Y4HttpProxyHelper::saveProxyState();
    EXPECT_TRUE(marked()) << "the same state again";

    Y4HttpProxyHelper::resetForTests(); // a new run reads what the file holds
    // After the reset the helper has written nothing itself, so it has to compare with the state
    // it read from the file.
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    EXPECT_TRUE(marked()) << "the state read at launch";

    // No check was noted before in this test, so the stored time is still 0 and the current time
    // differs from it.
    Y4HttpProxyHelper::setLastPrimaryPingCheckToNow();
    Y4HttpProxyHelper::saveProxyState();
    EXPECT_FALSE(marked()) << "a new check time is written";
    // The save above dropped the mark, so it is added again for the next check.
    mark();
    Y4HttpProxyHelper::setProxyFallbackActive(false);
    EXPECT_FALSE(marked()) << "a switch is written";
    ASSERT_TRUE(stateFile().has_value());
    EXPECT_FALSE((*stateFile())["isActive"].asBool());

    // The state in memory is unchanged here, so comparing values alone would wrongly skip the
    // save.
    std::filesystem::remove(Y4HttpProxyHelper::stateFilePath());
    Y4HttpProxyHelper::saveProxyState();
    EXPECT_TRUE(stateFile().has_value()) << "a file removed meanwhile is written again";
}

TEST_F(Y4HttpProxyHelperTest, DevelopmentSwitchIsAStoredSetting) {
    pf::UserDefaults::standard().setBool("wmnzjpi", true);
    // The reset makes the helper take the value stored just before instead of one it already
    // holds.
    Y4HttpProxyHelper::resetForTests();
    EXPECT_TRUE(Y4HttpProxyHelper::isDevelGAEUsed());
    Y4HttpProxyHelper::enableDevelGAE(false);
    // Switching writes through to the same key, so the choice lasts beyond this run.
    EXPECT_FALSE(pf::UserDefaults::standard().boolForKey("wmnzjpi"));
    EXPECT_FALSE(Y4HttpProxyHelper::isDevelGAEUsed());
}

TEST_F(Y4HttpProxyHelperTest, OpenUrlRewritesAndRefusesNonUrls) {
    std::vector<std::string> opened;
    pf::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    pf::Application::shared().setOpensLinksOnDesktop(true); // a window run: links reach the handler
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    EXPECT_TRUE(Y4HttpProxyHelper::openUrl("http://" + kPrimary + "/store"));
    EXPECT_FALSE(Y4HttpProxyHelper::openUrl("not a url"));
    EXPECT_FALSE(Y4HttpProxyHelper::openUrl(""));
    // One entry proves two things: the link was rewritten before it was handed over, and the two
    // refused strings never reached the handler.
    EXPECT_EQ(opened, std::vector<std::string>{"http://" + kFallback + "/store"});
}

// The ping of the primary host, on virtual time, against a local primary host.
struct PingCase {
    const char* name;
    bool fallbackActive;
    bool lastCheckNoted; // else never checked (0)
    // Time that passes between noting the last check and asking for a ping.
    double hoursLater;
    // HTTP status the local primary host gives to the ping.
    int answer;
    bool pinged;
    bool activeAfter;
};

class Y4HttpProxyHelperPingTest : public Y4HttpProxyHelperTest, public ::testing::WithParamInterface<PingCase> {
protected:
    void SetUp() override {
        // Must come first, because it clears the backend host settings and would undo the setenv
        // below.
        Y4HttpProxyHelperTest::SetUp();
        m_server.server().Get("/rest/brindleKin/v1/ping", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a server thread while the test reads these fields on its own, so
            // both sides take the lock.
            std::lock_guard lock(m_mutex);
            ++m_pings;
            m_query = req.params;
            m_accept = req.get_header_value("Accept");
            res.status = GetParam().answer;
            res.set_content("pong", "text/plain");
        });
        m_server.start();
        // Set after the start, so that the address is the one the server really listens on.
        setenv("CORVO_PRIMARY_HOST", m_server.hostAndPort().c_str(), 1);
        // 86400 seconds are 24 hours. The cases lie on both sides of that: 3 hours (10800 s) is
        // not yet due, 25 hours (90000 s) is.
        Y4AppsGrid::sharedAppsGrid()->setAppsGridRefreshInterval(86400);
    }
    void TearDown() override {
        // Stopped before the members its handler uses are destroyed.
        m_server.stop();
        unsetenv("CORVO_PRIMARY_HOST");
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        Y4HttpProxyHelperTest::TearDown();
    }
    int pings() {
        std::lock_guard lock(m_mutex);
        return m_pings;
    }

    corvo::test::LocalHttpServer m_server;
    std::mutex m_mutex;
    int m_pings = 0;
    httplib::Params m_query;
    std::string m_accept;
};

TEST_P(Y4HttpProxyHelperPingTest, PingRule) {
    const PingCase& c = GetParam();
    // Without this the last check stays 0, which lies so far back that a ping is due at once, as
    // in "NeverChecked".
    if (c.lastCheckNoted)
        Y4HttpProxyHelper::setLastPrimaryPingCheckToNow();
    Y4HttpProxyHelper::setProxyFallbackActive(c.fallbackActive);
    runFor(c.hoursLater * 3600);
    const double pingTime = pf::Date::now().secondsSinceReference;

    Y4HttpProxyHelper::checkIfPrimaryAddressReachable();
    // Waits for the ping to finish. If none was sent the table is already empty and the wait ends
    // immediately.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return Y4AsyncHttpRequest::requestsInTableCount() == 0; }));
    EXPECT_EQ(pings(), c.pinged ? 1 : 0);
    EXPECT_EQ(Y4HttpProxyHelper::isProxyFallbackActive(), c.activeAfter);
    // The remaining checks look at the ping's query and the state saved after it, which do not
    // apply when no ping was sent.
    if (!c.pinged)
        return;

    auto saved = stateFile();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((*saved)["isActive"].asBool(), c.activeAfter);
    // This holds for the 503 answer too: a failed ping also moves the check time, so a primary
    // host that is down is not asked again before the interval has passed.
    EXPECT_DOUBLE_EQ((*saved)["lastCheck"].asReal(), pingTime) << "the next ping waits a whole interval";
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_query.count("appname"), 1u);
        EXPECT_EQ(m_query.count("v"), 1u);
        EXPECT_EQ(m_query.find("dm")->second, "0");
        EXPECT_FALSE(m_query.find("uid")->second.empty());
        EXPECT_NE(m_accept, "application/json") << "no JSON headers";
    }
    // At once again: not due.
    Y4HttpProxyHelper::setProxyFallbackActive(true);
    Y4HttpProxyHelper::checkIfPrimaryAddressReachable();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return Y4AsyncHttpRequest::requestsInTableCount() == 0; }));
    EXPECT_EQ(pings(), 1);
}

// A ping needs both an active fallback and an elapsed interval: "PrimaryInUse" lacks the first,
// "NotYetDue" the second. Once sent, a 200 or 204 answer returns to the primary host, while 503
// keeps the fallback.
INSTANTIATE_TEST_SUITE_P(Cases, Y4HttpProxyHelperPingTest,
                         ::testing::Values(PingCase{"PrimaryInUse", false, true, 25, 200, false, false},
                                           PingCase{"NotYetDue", true, true, 3, 200, false, true},
                                           PingCase{"DueAndPrimaryAnswers", true, true, 25, 200, true, false},
                                           PingCase{"DueAndPrimaryStillDown", true, true, 25, 503, true, true},
                                           PingCase{"NeverChecked", true, false, 0, 204, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });
