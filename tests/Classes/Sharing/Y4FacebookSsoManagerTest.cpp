// The sign-on bookkeeping the launch relies on: which launch URLs are sign-on returns, and what
// happens to the stored flow classes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Core/UserDefaults.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace {

struct UrlCase {
    const char* url;
    bool signOnReturn;
};

// The fixture without a parameter serves the TEST_F tests, and the one derived from it adds the
// URL cases. Both get a fresh TestEnv for each test, so names stored by one are not meant for
// another.
class Y4FacebookSsoManagerTest : public corvo::test::TestEnv {};
class Y4FacebookSsoManagerUrlTest : public Y4FacebookSsoManagerTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(Y4FacebookSsoManagerUrlTest, SignOnReturnUrls) {
    EXPECT_EQ(Y4FacebookSsoManager::isSignOnReturnUrl(GetParam().url), GetParam().signOnReturn) << GetParam().url;
}

// A sign-on return needs a scheme that starts with "fb" and the host "authorize", in upper or
// lower case. What follows the host does not matter, be it a fragment, a slash or a query. The
// same scheme with another host is refused, and so is the right host under another scheme.
INSTANTIATE_TEST_SUITE_P(Urls, Y4FacebookSsoManagerUrlTest,
                         ::testing::Values(UrlCase{"fb4711://authorize#access_token=x", true},
                                           UrlCase{"FB4711://Authorize/?code=1", true},
                                           UrlCase{"fb4711://share", false}, UrlCase{"y4corvo://authorize", false},
                                           UrlCase{"fbauthorize", false}, UrlCase{"", false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // URLs contain characters that GoogleTest does not allow in test
                             // names, so the name is built by a helper from the case's index and
                             // its URL.
                             return corvo::test::caseName(info.index, p.url);
                         });

TEST_F(Y4FacebookSsoManagerTest, ReturnLoadsTheStoredFlowsAndAnyOtherLaunchClearsTheWaitingOne) {
    auto& defaults = pf::UserDefaults::standard();
    // The names are stored before the managers are made, as if an earlier run of the app had left
    // them behind.
    defaults.setString(Y4FacebookSsoManager::kLastFlowClassKey, "Y4FacebookVideoSharingFlow");
    defaults.setString(Y4FacebookSsoManager::kLastLinkFlowClassKey, "Y4FacebookTextSharingFlow");
    Y4FacebookSsoManager back;
    EXPECT_TRUE(back.determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(std::string("fb1://authorize"),
                                                                                  nlohmann::json::object()));
    EXPECT_EQ(back.lastFlowClass(), "Y4FacebookVideoSharingFlow");
    EXPECT_EQ(back.lastLinkFlowClass(), "Y4FacebookTextSharingFlow");

    // A second manager plays the next launch, this time without a URL. It clears the waiting flow
    // class from the shared defaults as well as from itself, but leaves the link flow class
    // stored.
    Y4FacebookSsoManager plain;
    EXPECT_FALSE(plain.determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(std::nullopt, nullptr));
    EXPECT_FALSE(plain.lastFlowClass());
    EXPECT_FALSE(defaults.stringForKey(Y4FacebookSsoManager::kLastFlowClassKey));
    EXPECT_EQ(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey), "Y4FacebookTextSharingFlow")
        << "the link being shared survives a plain launch";

    back.saveLastLinkFlowClass(std::string("Y4MailTextSharingFlow"));
    EXPECT_EQ(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey), "Y4MailTextSharingFlow");
    EXPECT_EQ(back.loadLastLinkFlowClass(), "Y4MailTextSharingFlow");
    back.clearLastLinkFlowClass();
    // lastLinkFlowClass() gives what the manager holds and loadLastLinkFlowClass() reads the store
    // again. Checking both shows that clearing reached each of them.
    EXPECT_FALSE(back.lastLinkFlowClass());
    EXPECT_FALSE(back.loadLastLinkFlowClass());
    // Saved once more so that clearSessionData() has something to remove. It must end the sign-on
    // return and also drop the link class, which a plain launch keeps.
    back.saveLastLinkFlowClass(std::string("Y4MailTextSharingFlow"));
    back.clearSessionData();
    EXPECT_FALSE(back.isSignOnReturn());
    EXPECT_FALSE(back.lastLinkFlowClass());
    EXPECT_FALSE(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey));
}

// A stored name that names no flow class (an older build's, or a damaged store) resumes nothing.
TEST_F(Y4FacebookSsoManagerTest, AStoredNameOfNoFlowClassLoadsAsNone) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(Y4FacebookSsoManager::kLastFlowClassKey, "Y4GoneSharingFlow");
    defaults.setString(Y4FacebookSsoManager::kLastLinkFlowClassKey, "");
    Y4FacebookSsoManager back;
    EXPECT_FALSE(back.loadLastFlowClass());
    EXPECT_FALSE(back.loadLastLinkFlowClass());
    // The URL alone decides whether this is a sign-on return. The result is therefore true with no
    // flow to resume, and callers must check the flow classes separately.
    EXPECT_TRUE(back.determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(std::string("fb1://authorize"),
                                                                                  nlohmann::json::object()));
    EXPECT_FALSE(back.lastFlowClass());
    EXPECT_FALSE(back.lastLinkFlowClass());
    EXPECT_TRUE(back.singleSignOn());
    back.setSingleSignOn(false);
    EXPECT_FALSE(back.isSignOnReturn());
}

} // namespace
