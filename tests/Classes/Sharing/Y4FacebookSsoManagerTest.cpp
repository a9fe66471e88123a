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

class Y4FacebookSsoManagerTest : public corvo::test::TestEnv {};
class Y4FacebookSsoManagerUrlTest : public Y4FacebookSsoManagerTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(Y4FacebookSsoManagerUrlTest, SignOnReturnUrls) {
    EXPECT_EQ(Y4FacebookSsoManager::isSignOnReturnUrl(GetParam().url), GetParam().signOnReturn) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Urls, Y4FacebookSsoManagerUrlTest,
                         ::testing::Values(UrlCase{"fb4711://authorize#access_token=x", true},
                                           UrlCase{"FB4711://Authorize/?code=1", true},
                                           UrlCase{"fb4711://share", false}, UrlCase{"y4corvo://authorize", false},
                                           UrlCase{"fbauthorize", false}, UrlCase{"", false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(info.index, p.url);
                         });

TEST_F(Y4FacebookSsoManagerTest, ReturnLoadsTheStoredFlowsAndAnyOtherLaunchClearsTheWaitingOne) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(Y4FacebookSsoManager::kLastFlowClassKey, "VideoFlow");
    defaults.setString(Y4FacebookSsoManager::kLastLinkFlowClassKey, "LinkFlow");
    Y4FacebookSsoManager back;
    EXPECT_TRUE(back.determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(std::string("fb1://authorize"),
                                                                                  nlohmann::json::object()));
    EXPECT_EQ(back.lastFlowClass(), "VideoFlow");
    EXPECT_EQ(back.lastLinkFlowClass(), "LinkFlow");

    Y4FacebookSsoManager plain;
    EXPECT_FALSE(plain.determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(std::nullopt, nullptr));
    EXPECT_FALSE(plain.lastFlowClass());
    EXPECT_FALSE(defaults.stringForKey(Y4FacebookSsoManager::kLastFlowClassKey));
    EXPECT_EQ(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey), "LinkFlow")
        << "the link being shared survives a plain launch";

    back.saveLastLinkFlowClass(std::string("LinkFlow2"));
    EXPECT_EQ(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey), "LinkFlow2");
    back.clearSessionData();
    EXPECT_FALSE(back.isSignOnReturn());
    EXPECT_FALSE(back.lastLinkFlowClass());
    EXPECT_FALSE(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey));
}

} // namespace
