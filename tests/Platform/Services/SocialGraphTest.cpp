// The social network's sign-on across an app switch: a sign-in that goes on outside the app gives
// no answer, and the return URL that relaunches the app brings the token.
#include "Platform/Services/SocialGraph.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/BrowserSignIn.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/UI/Application.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

// The access token is held outside any one object, so each test logs out both before and after
// itself. The app ID set here also decides which return URLs count as this app's own: those that
// begin with fb4711.
class SocialGraphTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::SocialGraph::setAppID("4711");
        pf::SocialLoginManager().logOut();
    }
    void TearDown() override {
        pf::SocialLoginManager().logOut();
        pf::SocialAccounts::resetForTests();
        TestEnv::TearDown();
    }
};

TEST_F(SocialGraphTest, ASignInThatGoesOnOutsideTheAppGivesNoAnswer) {
    // The accounts file is what makes the login go on outside the app. Its folder is created
    // first, because the write needs a place to go.
    pf::createDirectories(pf::deletingLastPathComponent(pf::SocialAccounts::filePath()));
    ASSERT_TRUE(
        pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"facebook":{"login":"outside"}})")));
    bool answered = false;
    pf::SocialLoginManager().logInWithPublishPermissions(
        {"publish_actions"}, [&](const pf::SocialLoginResult&, const std::optional<pf::Error>&) { answered = true; });
    // The handler writes to a local variable, so the loop is run here to give a wrong answer the
    // time to arrive.
    runFor(1);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());
}

// Three return URLs are tried in turn. One for another app ID is not accepted, one for this app
// without a token is accepted but changes nothing, and the last carries a token. The token is
// checked after each, so an early one would be noticed.
TEST_F(SocialGraphTest, TheSignOnReturnUrlBringsItsToken) {
    EXPECT_FALSE(
        pf::SocialGraph::applicationDidFinishLaunchingWithOptions({{"url", "fb9999://authorize#access_token=x"}}))
        << "another app's return";
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());

    EXPECT_TRUE(pf::SocialGraph::applicationDidFinishLaunchingWithOptions({{"url", "fb4711://authorize"}}))
        << "a return without a token is still one";
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());

    // The values come after the # and are percent-encoded, so EAA%2Btok must be read as EAA+tok.
    // The scopes are split at the comma into two permissions.
    ASSERT_TRUE(pf::SocialGraph::applicationDidFinishLaunchingWithOptions(
        {{"url", "fb4711://authorize#access_token=EAA%2Btok&expires_in=3600&granted_scopes=publish_actions,email"}}));
    const auto token = pf::SocialGraph::currentAccessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->tokenString, "EAA+tok");
    ASSERT_TRUE(token->expirationDate);
    // The lifetime of 3600 seconds counts from the moment the URL was handled; one second of
    // tolerance covers the time since then.
    EXPECT_NEAR(token->expirationDate->secondsSinceReference - pf::Date::now().secondsSinceReference, 3600, 1);
    EXPECT_EQ(token->permissions, (std::set<std::string>{"publish_actions", "email"}));
}

// Gives the decoded fields after the question mark and keeps the first of equal names. Without a
// question mark the map is empty, and at() on it throws.
std::map<std::string, std::string> socialGraphTestQuery(const std::string& url) {
    std::map<std::string, std::string> fields;
    if (const auto q = url.find('?'); q != std::string::npos)
        for (auto& [name, value] : pf::formFields(url.substr(q + 1)))
            fields.emplace(name, value);
    return fields;
}

// The login in the desktop's browser, against a local login dialog and graph whose login step the
// test plays as the browser.
class SocialGraphBrowserLoginTest : public SocialGraphTest {
protected:
    void SetUp() override {
        SocialGraphTest::SetUp();
        m_server.server().Get("/dialog/oauth", [this](const httplib::Request& req, httplib::Response& res) {
            // The server hands over the state already decoded, so it is encoded again before it
            // goes into the redirect's query.
            const std::string state = pf::percentEncode(req.get_param_value("state"));
            res.status = 302;
            res.set_header("Location", req.get_param_value("redirect_uri") +
                                           (deny ? "?error=access_denied&error_reason=user_denied&state=" + state
                                                 : "?code=AQD-c0de&state=" + state));
        });
        m_server.server().Get("/oauth/access_token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            // The exchange arrives as a GET, so its query parameters are kept, under the lock
            // because the handler runs on a server thread.
            exchanges.push_back(req.params);
            res.set_content(R"({"access_token":"EAAtok","token_type":"bearer","expires_in":5000})", "application/json");
        });
        m_server.start();
        ::setenv("CORVO_FACEBOOK_DIALOG_URL", m_server.url("").c_str(), 1);
        ::setenv("CORVO_FACEBOOK_GRAPH_URL", m_server.url("").c_str(), 1);
        pf::SocialGraph::setBrowserLogin(true);
    }
    void TearDown() override {
        // The browser login is reset before its server stops, and the base teardown comes last
        // because it ends the environment the other steps use.
        pf::SocialGraph::resetBrowserLoginForTests();
        m_server.stop();
        ::unsetenv("CORVO_FACEBOOK_DIALOG_URL");
        ::unsetenv("CORVO_FACEBOOK_GRAPH_URL");
        SocialGraphTest::TearDown();
    }

    // Follows the dialog URL the login opened, then its redirect; the redirect page's status.
    int browse() {
        // A login must have opened a URL before this is called, as back() on an empty list is
        // undefined.
        const std::string url = pf::Application::shared().openedURLs().back();
        httplib::Client dialog(m_server.hostAndPort());
        auto res = dialog.Get(url.substr(url.find('/', url.find("://") + 3)));
        if (!res || res->status != 302)
            return 0;
        const std::string location = res->get_header_value("Location");
        const auto hostStart = location.find("://") + 3;
        const auto pathStart = location.find('/', hostStart);
        // The dialog and the app's listener have different ports, so the redirect needs a client
        // of its own. If nothing answers there, the result is 0.
        httplib::Client app(location.substr(hostStart, pathStart - hostStart));
        auto page = app.Get(location.substr(pathStart));
        return page ? page->status : 0;
    }

    struct Answer {
        bool answered = false;
        pf::SocialLoginResult result;
        std::optional<pf::Error> error;
    };
    // The handler keeps a reference to the answer, so the answer has to outlive the login. It is
    // replaced as a whole, which sets the flag that waitFor watches together with the result.
    void logIn(Answer& answer) {
        pf::SocialLoginManager().logInWithPublishPermissions(
            {"publish_actions"}, [&answer](const pf::SocialLoginResult& r, const std::optional<pf::Error>& e) {
                answer = {true, r, e};
            });
    }
    void waitFor(const Answer& answer) {
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&answer] { return answer.answered; }));
    }

    bool deny = false;
    std::vector<httplib::Params> exchanges;
    std::mutex m_mutex;
    LocalHttpServer m_server;
};

TEST_F(SocialGraphBrowserLoginTest, TheCodeFromTheLoopbackBecomesTheKeptToken) {
    Answer answer;
    logIn(answer);
    const auto request = socialGraphTestQuery(pf::Application::shared().openedURLs().back());
    EXPECT_EQ(request.at("client_id"), "4711");
    EXPECT_EQ(request.at("scope"), "publish_actions");
    EXPECT_EQ(request.at("code_challenge_method"), "S256");
    EXPECT_EQ(browse(), 200);
    waitFor(answer);
    ASSERT_FALSE(answer.error) << answer.error->message;
    EXPECT_FALSE(answer.result.isCancelled);

    // The server writes the exchanges under this mutex. It is taken only after waitFor, since
    // holding it earlier would block the handler and with it the login.
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(exchanges.size(), 1u);
    const auto exchange = exchanges[0];
    // A missing parameter reads as an empty string, so it shows up as a failed comparison and not
    // as a bad access.
    auto value = [&exchange](const char* name) {
        const auto it = exchange.find(name);
        return it == exchange.end() ? std::string() : it->second;
    };
    EXPECT_EQ(value("code"), "AQD-c0de");
    EXPECT_EQ(value("client_id"), "4711");
    EXPECT_EQ(value("redirect_uri"), request.at("redirect_uri"));
    EXPECT_EQ(pf::Pkce::challengeFor(value("code_verifier")), request.at("code_challenge"));
    const auto token = pf::SocialGraph::currentAccessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->tokenString, "EAAtok");
    // The exchange's answer lists no permissions, so the one found here matches what the login
    // asked for.
    EXPECT_TRUE(token->hasGranted("publish_actions"));
}

// A refusal in the browser and a cancel in the app must look the same to the caller: a cancelled
// result, no error, no exchange and no token.
TEST_F(SocialGraphBrowserLoginTest, RefusingOrCancellingIsACancelledLogin) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "refuse");
        deny = true;
        // Each round has its own answer, so waitFor cannot be satisfied by the flag of the round
        // before.
        Answer answer;
        logIn(answer);
        EXPECT_TRUE(pf::SocialLoginManager::isWaitingForBrowser());
        if (cancel)
            pf::SocialLoginManager::cancelLogIn();
        else
            EXPECT_EQ(browse(), 200);
        waitFor(answer);
        EXPECT_FALSE(answer.error);
        EXPECT_TRUE(answer.result.isCancelled);
        // Lets the login finish closing down before the waiting state is read.
        runFor(0.1);
        EXPECT_FALSE(pf::SocialLoginManager::isWaitingForBrowser());
        std::lock_guard lock(m_mutex);
        EXPECT_TRUE(exchanges.empty());
        EXPECT_FALSE(pf::SocialGraph::currentAccessToken());
    }
}

TEST_F(SocialGraphBrowserLoginTest, WithoutAnAppIdTheLoginSaysItIsNotSetUp) {
    pf::SocialGraph::setAppID("");
    // Counted before the login, so that the last check shows that no browser page was opened.
    const auto opened = pf::Application::shared().openedURLs().size();
    Answer answer;
    logIn(answer);
    waitFor(answer);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, pf::SocialLoginManager::kErrorCodeNotSetUp);
    EXPECT_EQ(answer.error->message, pf::SocialLoginManager::kNotSetUpMessage);
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), opened);
}

} // namespace
} // namespace corvo::test
