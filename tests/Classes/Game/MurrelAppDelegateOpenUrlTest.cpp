// URLs opened while the app runs: the social network's sign-on returns and the sign-in library's
// returns are taken, nothing else is, and none of them becomes the launch URL.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Platform/Services/SignIn.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/Application.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

constexpr const char* kClientID = "123-abc.apps.googleusercontent.com";
// The return scheme is the client id with its parts in reverse order:
// 123-abc.apps.googleusercontent.com becomes com.googleusercontent.apps.123-abc. The two constants
// have to be changed together.
constexpr const char* kReturn = "com.googleusercontent.apps.123-abc:/oauth2redirect";

// Records how a sign-in ended. Success and failure both arrive through the one callback, so tests
// wait for answered and then look at user or error.
struct Listener : pf::SignInDelegate {
    void signInDidSignInForUserWithError(const std::optional<pf::SignInUser>& u,
                                         const std::optional<pf::Error>& e) override {
        answered = true;
        user = u;
        error = e;
    }
    bool answered = false;
    std::optional<pf::SignInUser> user;
    std::optional<pf::Error> error;
};

// Sends URLs to the delegate without launching the app. A local peer plays the token endpoint, so
// a code exchange can run to its end and its request can be examined.
class MurrelAppDelegateOpenUrlTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        peer = std::make_unique<sharingtest::OnlinePeer>();
        peer->on("POST /token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"at-1","expires_in":3600})", "application/json");
        });
        pf::SignIn::resetForTests();
        // Set after the reset, which would otherwise drop it. The client id decides which return
        // URLs the library regards as its own.
        pf::SignIn::sharedInstance().setClientID(kClientID);
        listener = std::make_shared<Listener>();
        pf::SignIn::sharedInstance().setDelegate(listener);
        delegate = MurrelAppDelegate::getDelegate();
    }
    // The sign-in library and the delegate are let go before the peer's server stops, so that
    // neither outlives the endpoint it talks to.
    void TearDown() override {
        pf::SignIn::resetForTests();
        delegate.reset();
        MurrelAppDelegate::resetForTests();
        peer->server().stop();
        peer.reset();
        TestEnv::TearDown();
    }
    // The current entry point. openOld() below passes the same URL and source application through
    // the older one.
    bool open(const std::string& url) {
        return delegate->openURL(pf::Application::shared(), url, "com.example.browser");
    }
    bool openOld(const std::string& url) {
        return delegate->applicationOpenURLSourceApplicationAnnotation(url, "com.example.browser",
                                                                       nlohmann::json::object());
    }

    std::unique_ptr<sharingtest::OnlinePeer> peer;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<MurrelAppDelegate> delegate;
};

TEST_F(MurrelAppDelegateOpenUrlTest, ASignInReturnExchangesItsCodeAndIsNotTheLaunchUrl) {
    EXPECT_TRUE(open(std::string(kReturn) + "?code=4%2Fc0de&scope=email"));
    // The call above returns as soon as the URL is accepted; the exchange with the peer finishes
    // later on the run loop.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return listener->answered; }, 10 * corvo::test::kSlowBuildFactor));
    ASSERT_TRUE(listener->user);
    EXPECT_EQ(listener->user->accessToken, "at-1");
    const auto tokens = peer->requestsTo("/token");
    ASSERT_EQ(tokens.size(), 1u);
    // The code is 4/c0de in percent-encoded form. Finding it encoded exactly once in the request
    // rules out both a raw slash and a double encoding such as 4%252Fc0de.
    EXPECT_NE(tokens[0].body.find("code=4%2Fc0de"), std::string::npos);
    EXPECT_NE(tokens[0].body.find("redirect_uri=com.googleusercontent.apps.123-abc%3A%2Foauth2redirect"),
              std::string::npos);
    EXPECT_FALSE(delegate->startUrl());
}

TEST_F(MurrelAppDelegateOpenUrlTest, ARefusedSignInIsAnsweredAsCancelled) {
    // A refusal still counts as taken, because the URL is an answer to the sign-in. It carries no
    // code, so no token request may follow.
    EXPECT_TRUE(openOld(std::string(kReturn) + "?error=access_denied"));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return listener->answered; }, 10 * corvo::test::kSlowBuildFactor));
    ASSERT_TRUE(listener->error);
    EXPECT_EQ(listener->error->code, pf::SignIn::kErrorCodeCanceled);
    EXPECT_TRUE(peer->requestsTo("/token").empty());
}

// The social network's sign-on return reaches its library while the app runs, as it does at launch:
// the token it carries becomes the current one.
TEST_F(MurrelAppDelegateOpenUrlTest, ASocialSignOnReturnHandsItsTokenToTheSocialLibrary) {
    // The scheme of the return is fb followed by this app id, here fb4711.
    pf::SocialGraph::setAppID("4711");
    EXPECT_TRUE(open("fb4711://authorize#access_token=tok-9&expires_in=3600&granted_scopes=publish_actions"));
    const auto token = pf::SocialGraph::currentAccessToken();
    // Token and app id are shared by the whole process. They are cleared before the first ASSERT,
    // which could leave the test early and let the token leak into later tests.
    pf::SocialGraph::setCurrentAccessToken(std::nullopt);
    pf::SocialGraph::setAppID("");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->tokenString, "tok-9");
    EXPECT_EQ(token->permissions.count("publish_actions"), 1u);
    EXPECT_FALSE(delegate->startUrl());
}

struct OpenUrlCase {
    const char* name;
    std::string url;
    bool taken;    // by the current entry
    bool takenOld; // by the older entry, which asks the sign-in library alone
};

class MurrelAppDelegateOpenUrlTableTest : public MurrelAppDelegateOpenUrlTest,
                                          public ::testing::WithParamInterface<OpenUrlCase> {};

TEST_P(MurrelAppDelegateOpenUrlTableTest, WhoTakesTheUrl) {
    const auto& c = GetParam();
    // Both entries receive the same URL one after the other, and the start URL is checked once
    // after the two calls.
    EXPECT_EQ(open(c.url), c.taken);
    EXPECT_EQ(openOld(c.url), c.takenOld);
    EXPECT_FALSE(delegate->startUrl());
}

// The sign-in scheme matches regardless of letter case, but it is not enough alone: without a code
// or an error in the query the URL is left to others. A code does not help either when the scheme
// belongs to another client or is a web address.
INSTANTIATE_TEST_SUITE_P(
    Urls, MurrelAppDelegateOpenUrlTableTest,
    ::testing::Values(
        OpenUrlCase{"FacebookSignOn", "fb4711://authorize#access_token=abc", true, false},
        OpenUrlCase{"SignInReturnInAnyCase", "COM.googleusercontent.apps.123-ABC:/oauth2redirect?code=x", true, true},
        OpenUrlCase{"SignInSchemeWithoutAnAnswer", std::string(kReturn), false, false},
        OpenUrlCase{"AnotherClientsReturn", "com.googleusercontent.apps.999:/oauth2redirect?code=x", false, false},
        OpenUrlCase{"AWebPage", "https://example.test/?code=x", false, false},
        OpenUrlCase{"TheAppsOwnScheme", "corvo://open", false, false}),
    [](const ::testing::TestParamInfo<OpenUrlCase>& info) { return std::string(info.param.name); });

} // namespace
