// The social network's sign-on across an app switch: a sign-in that goes on outside the app gives
// no answer, and the return URL that relaunches the app brings the token.
#include "Platform/Services/SocialGraph.h"

#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/SocialAccounts.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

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
    pf::createDirectories(pf::deletingLastPathComponent(pf::SocialAccounts::filePath()));
    ASSERT_TRUE(
        pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"facebook":{"login":"outside"}})")));
    bool answered = false;
    pf::SocialLoginManager().logInWithPublishPermissions(
        {"publish_actions"}, [&](const pf::SocialLoginResult&, const std::optional<pf::Error>&) { answered = true; });
    runFor(1);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());
}

TEST_F(SocialGraphTest, TheSignOnReturnUrlBringsItsToken) {
    EXPECT_FALSE(
        pf::SocialGraph::applicationDidFinishLaunchingWithOptions({{"url", "fb9999://authorize#access_token=x"}}))
        << "another app's return";
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());

    EXPECT_TRUE(pf::SocialGraph::applicationDidFinishLaunchingWithOptions({{"url", "fb4711://authorize"}}))
        << "a return without a token is still one";
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());

    ASSERT_TRUE(pf::SocialGraph::applicationDidFinishLaunchingWithOptions(
        {{"url", "fb4711://authorize#access_token=EAA%2Btok&expires_in=3600&granted_scopes=publish_actions,email"}}));
    const auto token = pf::SocialGraph::currentAccessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->tokenString, "EAA+tok");
    ASSERT_TRUE(token->expirationDate);
    EXPECT_NEAR(token->expirationDate->secondsSinceReference - pf::Date::now().secondsSinceReference, 3600, 1);
    EXPECT_EQ(token->permissions, (std::set<std::string>{"publish_actions", "email"}));
}

} // namespace
} // namespace corvo::test
