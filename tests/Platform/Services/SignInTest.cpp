// The video service's sign-in in the desktop's browser: a local authorization server whose login
// step the test plays as the browser would (it follows the authorization URL, then the redirect to
// the app's loopback listener), and the real token exchange after it.
#include "Platform/Services/SignIn.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/BrowserSignIn.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/Application.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

// Splits a URL's query into decoded fields. The first of two equal names wins, because emplace
// does not overwrite. A URL without a question mark gives an empty map, and a later at() on it
// throws and so fails the test.
std::map<std::string, std::string> signInTestQuery(const std::string& url) {
    std::map<std::string, std::string> fields;
    const auto q = url.find('?');
    if (q != std::string::npos)
        for (auto& [name, value] : pf::formFields(url.substr(q + 1)))
            fields.emplace(name, value);
    return fields;
}

// What the authorization server's login step answers.
enum class SignInTestLogin { Grant, Deny, WrongState };

// Keeps the last answer and counts them all. Since a second answer would overwrite the first,
// tests check the count as well as the contents.
struct SignInTestDelegate : pf::SignInDelegate {
    int answers = 0;
    std::optional<pf::SignInUser> user;
    std::optional<pf::Error> error;
    void signInDidSignInForUserWithError(const std::optional<pf::SignInUser>& u,
                                         const std::optional<pf::Error>& e) override {
        ++answers;
        user = u;
        error = e;
    }
};

// What the browser saw at the redirect.
struct SignInTestPage {
    // Stays 0 when there was no HTTP response, which is how tests see that nothing is listening.
    int status = 0;
    std::string body;
};

// One local server plays both the authorization page and the token endpoint, and the environment
// variables point the sign-in at it. The server's handlers run on its own threads, so the recorded
// token requests are touched only under the mutex. A test sets the login step, the token answer or
// the token failure before it starts the sign-in.
class SignInTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Get("/o/oauth2/v2/auth", [this](const httplib::Request& req, httplib::Response& res) {
            std::string state = req.get_param_value("state");
            std::string location = req.get_param_value("redirect_uri");
            // The code goes out percent-encoded as 4%2F0Ab-c0de, so the token exchange has to
            // carry 4/0Ab-c0de. WrongState appends an x to the state, so it no longer equals the
            // one the sign-in sent.
            if (login == SignInTestLogin::Deny)
                location += "?error=access_denied&state=" + pf::percentEncode(state);
            else
                location += "?code=4%2F0Ab-c0de&state=" +
                            pf::percentEncode(login == SignInTestLogin::WrongState ? state + "x" : state);
            res.status = 302;
            res.set_header("Location", location);
        });
        m_server.server().Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            // Recorded before the failure branch, so an exchange that gets a 500 still counts as
            // one that was tried.
            tokenRequests.push_back(req.body);
            if (tokenFails) {
                res.status = 500;
                res.set_content(R"({"error":"internal"})", "application/json");
                return;
            }
            res.set_content(tokenAnswer, "application/json");
        });
        m_server.start();
        ::setenv("CORVO_GOOGLE_ACCOUNTS_URL", m_server.url("").c_str(), 1);
        ::setenv("CORVO_GOOGLE_OAUTH_URL", m_server.url("").c_str(), 1);
        // The sign-in is one shared instance, so what an earlier test left in it is reset before
        // this test's client, scopes and delegate are set.
        pf::SignIn::resetForTests();
        auto& signIn = pf::SignIn::sharedInstance();
        signIn.setClientID("1234-abc.apps.example");
        signIn.setScopes({"scope.a", "scope.b"});
        signIn.setDelegate(m_delegate);
        signIn.setBrowserSignIn(true);
    }
    void TearDown() override {
        // The sign-in is reset while its server is still up and its variables are still set, so a
        // test that ended halfway leaves no sign-in running against a stopped server.
        pf::SignIn::resetForTests();
        m_server.stop();
        ::unsetenv("CORVO_GOOGLE_ACCOUNTS_URL");
        ::unsetenv("CORVO_GOOGLE_OAUTH_URL");
        TestEnv::TearDown();
    }

    // The URL the sign-in handed to the desktop's browser.
    std::string openedAuthorizationUrl() const {
        // The last URL is the current one, as a test may sign in more than once. An empty string
        // means that none was opened.
        const auto& opened = pf::Application::shared().openedURLs();
        return opened.empty() ? std::string() : opened.back();
    }

    // Plays the browser: the authorization page, then the redirect it answers with.
    SignInTestPage browse() {
        const std::string url = openedAuthorizationUrl();
        httplib::Client auth(m_server.hostAndPort());
        auto res = auth.Get(url.substr(url.find('/', url.find("://") + 3)));
        if (!res || res->status != 302)
            return {};
        m_redirect = res->get_header_value("Location");
        return visitRedirect(m_redirect);
    }

    static SignInTestPage visitRedirect(const std::string& location) {
        const auto hostStart = location.find("://") + 3;
        const auto pathStart = location.find('/', hostStart);
        httplib::Client app(location.substr(hostStart, pathStart - hostStart));
        app.set_connection_timeout(2);
        auto res = app.Get(location.substr(pathStart));
        if (!res)
            return {};
        return {res->status, res->body};
    }

    void waitForAnswer() {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers still
        // check the delegate themselves.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([this] { return m_delegate->answers > 0; }));
        // Runs on a little after the first answer, so that a second one would show up in the
        // count.
        runFor(0.1);
    }

    std::vector<std::string> tokenRequestsSoFar() {
        // The copy is made under the lock, so the caller can read it while the server goes on
        // recording.
        std::lock_guard lock(m_mutex);
        return tokenRequests;
    }

    SignInTestLogin login = SignInTestLogin::Grant;
    bool tokenFails = false;
    std::string tokenAnswer = R"({"access_token":"ya29.tok","expires_in":3600,"refresh_token":"1//r"})";
    std::vector<std::string> tokenRequests;
    std::shared_ptr<SignInTestDelegate> m_delegate = std::make_shared<SignInTestDelegate>();
    std::string m_redirect;
    std::mutex m_mutex;
    LocalHttpServer m_server;
};

// Follows one sign-in from the authorization URL to the kept session. Values from the first
// request are held on to, because the redirect URI, the state and the challenge must fit what the
// exchange sends later.
TEST_F(SignInTest, TheBrowserSignInTradesTheLoopbackCodeWithItsVerifier) {
    pf::SignIn::sharedInstance().signIn();
    const auto request = signInTestQuery(openedAuthorizationUrl());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_TRUE(openedAuthorizationUrl().rfind(m_server.url("/o/oauth2/v2/auth?"), 0) == 0) << openedAuthorizationUrl();
    EXPECT_EQ(request.at("client_id"), "1234-abc.apps.example");
    EXPECT_EQ(request.at("response_type"), "code");
    EXPECT_EQ(request.at("scope"), "scope.a scope.b");
    EXPECT_EQ(request.at("code_challenge_method"), "S256");
    EXPECT_GE(request.at("state").size(), 32u);
    const std::string redirectUri = request.at("redirect_uri");
    EXPECT_TRUE(redirectUri.rfind("http://127.0.0.1:", 0) == 0 && redirectUri.back() == '/') << redirectUri;
    EXPECT_TRUE(pf::SignIn::sharedInstance().isWaitingForBrowser());

    const auto page = browse();
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("You can close this window"), std::string::npos);
    waitForAnswer();

    ASSERT_EQ(m_delegate->answers, 1);
    ASSERT_FALSE(m_delegate->error) << m_delegate->error->message;
    ASSERT_TRUE(m_delegate->user);
    EXPECT_EQ(m_delegate->user->accessToken, "ya29.tok");
    EXPECT_TRUE(pf::SignIn::sharedInstance().hasAuthInKeychain());

    const auto requests = tokenRequestsSoFar();
    ASSERT_EQ(requests.size(), 1u);
    // The token request is a form body without a question mark; one is put in front so that the
    // same query parser can read it.
    const auto grant = signInTestQuery("?" + requests[0]);
    EXPECT_EQ(grant.at("grant_type"), "authorization_code");
    EXPECT_EQ(grant.at("code"), "4/0Ab-c0de");
    EXPECT_EQ(grant.at("redirect_uri"), redirectUri);
    // The authorization URL showed only the challenge, and the verifier first appears in the
    // exchange. Deriving the challenge again from the verifier proves that the two belong to the
    // same sign-in.
    EXPECT_EQ(pf::Pkce::challengeFor(grant.at("code_verifier")), request.at("code_challenge"));
    EXPECT_GE(grant.at("code_verifier").size(), 43u);

    // The listener took one answer: a second code finds nothing listening.
    EXPECT_EQ(visitRedirect(redirectUri + "?code=second&state=" + pf::percentEncode(request.at("state"))).status, 0);
    // Gives a wrongly accepted second code the time to cause another exchange or answer before the
    // counts are checked.
    runFor(1);
    EXPECT_EQ(m_delegate->answers, 1);
    EXPECT_EQ(tokenRequestsSoFar().size(), 1u);
    EXPECT_FALSE(pf::SignIn::sharedInstance().isWaitingForBrowser());
}

// A token answer nested past the bound for answers is refused as a malformed one, before anything is
// built of it: no user, nothing kept.
TEST_F(SignInTest, ADeeplyNestedTokenAnswerIsRefusedAsMalformed) {
    // The 200000 opening brackets are matched by as many closing ones and the access token is
    // present, so the JSON is well formed and only its depth can be the reason for the refusal.
    tokenAnswer = R"({"access_token":"ya29.tok","x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    pf::SignIn::sharedInstance().signIn();
    // The redirect itself is in order, so the browser gets its normal page; the failure comes from
    // the exchange.
    EXPECT_EQ(browse().status, 200);
    waitForAnswer();
    ASSERT_EQ(m_delegate->answers, 1);
    EXPECT_FALSE(m_delegate->user);
    ASSERT_TRUE(m_delegate->error);
    EXPECT_NE(m_delegate->error->message.find("refused the sign-in"), std::string::npos) << m_delegate->error->message;
    EXPECT_FALSE(pf::SignIn::sharedInstance().hasAuthInKeychain());
}

// A browser may ask for an icon, or load the bare address without a code. Both get a 404 and must
// not use up the listener's single answer, so the real redirect still succeeds afterwards.
TEST_F(SignInTest, RequestsOtherThanTheAnswerLeaveTheListenerWaiting) {
    pf::SignIn::sharedInstance().signIn();
    const std::string redirectUri = signInTestQuery(openedAuthorizationUrl()).at("redirect_uri");
    EXPECT_EQ(visitRedirect(redirectUri + "favicon.ico").status, 404);
    EXPECT_EQ(visitRedirect(redirectUri).status, 404);
    runFor(1);
    EXPECT_EQ(m_delegate->answers, 0);
    EXPECT_EQ(browse().status, 200);
    waitForAnswer();
    EXPECT_TRUE(m_delegate->user);
}

// One way for a sign-in to fail: what the server does, then what is expected. The page status is
// what the browser gets at the redirect, and the last field says whether the token endpoint is
// reached at all.
struct SignInTestFailure {
    const char* name;
    SignInTestLogin login;
    bool tokenFails;
    int pageStatus;
    int errorCode;
    bool exchanged;
};

class SignInFailureTest : public SignInTest, public ::testing::WithParamInterface<SignInTestFailure> {};

TEST_P(SignInFailureTest, EndsWithoutASession) {
    // Both settings are in place before the sign-in starts, since the server's handlers read them.
    login = GetParam().login;
    tokenFails = GetParam().tokenFails;
    pf::SignIn::sharedInstance().signIn();
    const auto page = browse();
    EXPECT_EQ(page.status, GetParam().pageStatus);
    EXPECT_NE(page.body.find("You can close this window"), std::string::npos);
    waitForAnswer();
    EXPECT_EQ(m_delegate->answers, 1);
    EXPECT_FALSE(m_delegate->user);
    ASSERT_TRUE(m_delegate->error);
    EXPECT_EQ(m_delegate->error->code, GetParam().errorCode);
    EXPECT_EQ(tokenRequestsSoFar().size(), GetParam().exchanged ? 1u : 0u);
    EXPECT_FALSE(pf::SignIn::sharedInstance().hasAuthInKeychain());
    // The answer's code never reaches a message.
    EXPECT_EQ(m_delegate->error->message.find("c0de"), std::string::npos);
}

// A refusal is a proper answer, so the page is 200 and the error is a cancellation. A wrong state
// gets a 400 and stops before any exchange. When the token endpoint fails, the redirect was fine,
// so the page is 200 and one exchange was made. The names become the ends of the test names, as in
// EndsWithoutASession/Refused.
INSTANTIATE_TEST_SUITE_P(Answers, SignInFailureTest,
                         ::testing::Values(SignInTestFailure{"Refused", SignInTestLogin::Deny, false, 200,
                                                             pf::SignIn::kErrorCodeCanceled, false},
                                           SignInTestFailure{"WrongState", SignInTestLogin::WrongState, false, 400,
                                                             pf::SignIn::kErrorCodeUnknown, false},
                                           SignInTestFailure{"TokenEndpointFails", SignInTestLogin::Grant, true, 200,
                                                             pf::SignIn::kErrorCodeUnknown, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInTest, CancellingOrTheTimeOutStopsTheListener) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "time-out");
        // Both rounds share the delegate. With the first round's count left at 1, waitForAnswer
        // would return without waiting for the second round.
        m_delegate->answers = 0;
        auto& signIn = pf::SignIn::sharedInstance();
        signIn.setBrowserSignInTimeout(120);
        signIn.signIn();
        const auto request = signInTestQuery(openedAuthorizationUrl());
        if (cancel) {
            signIn.cancelSignIn();
        } else {
            // With a time-out of 120 seconds, 119 must bring no answer, and 2 more make 121, just
            // past the limit.
            runFor(119);
            EXPECT_EQ(m_delegate->answers, 0) << "still waiting before the time-out";
            runFor(2);
        }
        waitForAnswer();
        ASSERT_TRUE(m_delegate->error);
        EXPECT_EQ(m_delegate->error->code, cancel ? pf::SignIn::kErrorCodeCanceled : pf::SignIn::kErrorCodeUnknown);
        EXPECT_FALSE(signIn.isWaitingForBrowser());
        // A code that comes late finds nothing listening.
        EXPECT_EQ(visitRedirect(request.at("redirect_uri") + "?code=late&state=" + request.at("state")).status, 0);
        // Leaves time for the late code to cause a second answer or an exchange, neither of which
        // may happen.
        runFor(1);
        EXPECT_EQ(m_delegate->answers, 1);
        EXPECT_TRUE(tokenRequestsSoFar().empty());
    }
}

// Any local process can reach the listener: connections that send nothing, or part of a request and
// then nothing, do not hold up the browser's answer behind them.
TEST_F(SignInTest, IdleAndSlowConnectionsDoNotHoldTheAnswerUp) {
    pf::SignIn::sharedInstance().signIn();
    const int port = std::stoi(signInTestQuery(openedAuthorizationUrl()).at("redirect_uri").substr(17));
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        // The sockets do not block, so connect returns at once and the loop does not wait for the
        // listener to take each connection. All 300 are opened before the browser's request.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        // Even numbers make it 150 of the 300; they send the 8 bytes of a cut-off request line.
        // MSG_NOSIGNAL keeps a connection already closed at the other end from raising SIGPIPE,
        // which would end the test process.
        if (i % 2 == 0) // half of them start a request they never finish
            [[maybe_unused]]
            auto n = ::send(fd, "GET /?co", 8, MSG_NOSIGNAL);
        idle.push_back(fd);
    }
    EXPECT_EQ(browse().status, 200);
    waitForAnswer();
    EXPECT_TRUE(m_delegate->user);
    // Closed only after the answer has arrived, so the test's side held the connections open for
    // the whole sign-in.
    for (const int fd : idle)
        ::close(fd);
}

TEST_F(SignInTest, WithoutAClientIdTheBrowserSignInSaysItIsNotSetUp) {
    // The list may already hold URLs, so the count before the sign-in is compared with the one
    // after it rather than with zero.
    const auto openedBefore = pf::Application::shared().openedURLs().size();
    pf::SignIn::sharedInstance().setClientID("");
    pf::SignIn::sharedInstance().signIn();
    waitForAnswer();
    ASSERT_TRUE(m_delegate->error);
    EXPECT_EQ(m_delegate->error->code, pf::SignIn::kErrorCodeNotSetUp);
    EXPECT_EQ(m_delegate->error->message, pf::SignIn::kNotSetUpMessage);
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), openedBefore);
}

// A user told that sign-in is not set up is sent to the page that says how: it exists and names
// the setting the message asks for.
TEST(SignInNotSetUpTest, EachMessageNamesAPageThatExplainsItsSetting) {
    for (const std::string message : {pf::SignIn::kNotSetUpMessage, pf::SocialLoginManager::kNotSetUpMessage}) {
        SCOPED_TRACE(message);
        // The message must hold two marks. From "(see a/b.md)" the page is a/b.md, as 5 characters
        // are skipped and the cut is at the bracket. From "set CORVO_X to" the variable is
        // CORVO_X, as 4 are skipped and the cut is at the next space.
        const std::size_t see = message.find("(see "), setting = message.find("set CORVO_");
        ASSERT_NE(see, std::string::npos);
        ASSERT_NE(setting, std::string::npos);
        const std::string page = message.substr(see + 5, message.find(')', see) - see - 5);
        const std::string variable = message.substr(setting + 4, message.find(' ', setting + 4) - setting - 4);
        const auto text = pf::readFileText(sourcePath(page));
        ASSERT_TRUE(text) << page;
        EXPECT_NE(text->find(variable), std::string::npos) << page << " does not name " << variable;
    }
}

} // namespace
} // namespace corvo::test
