/*
 * Tests the signed links by which one app passes a reward to another. One test makes a link with
 * the library and reads it back, one examines the signature alone, and a table of cases feeds the
 * parser links built by hand. Link starts out valid for this app and device, a case changes one
 * aspect, and url() signs and assembles the result at the moment it is called. A case therefore
 * fails for the aspect it changed and not for a stale signature, unless it sets the signed value
 * or signature itself.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4RewardGameUrlUtils.h"
#include "Y4Marketing/Classes/AppsGrid/Y4RewardTargetGame.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/TestEnv.h"

namespace {

// Gives the current time, shifted by offset seconds, as whole seconds since the platform's
// reference date. An offset of -300 makes a link five minutes old.
std::string now0(double offset = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", pf::Date::now().secondsSinceReference + offset);
    return buf;
}

// A link to this app written by hand, signed over what `signed*` say (the link's own values unless
// given), so a test can make any one part of it wrong.
struct Link {
    std::string scheme = Y4AppsGridItem::getAppURLScheme();
    std::string host = "reward";
    std::string v = "25";
    std::string uid = Y4Utils::appUUID();
    std::string ts = now0();
    std::string src = "y4othergame";
    // Without a value the parameter is left out of the link, while the signature is computed as
    // for an empty payload. That separates a missing payload from an empty one.
    std::optional<std::string> payload = std::string("level=3&x");
    // When set, this value is signed while v still goes into the link, so the two can disagree.
    std::optional<std::string> signedV;
    // When set, it replaces the computed signature as it stands.
    std::optional<std::string> signature;

    std::string url() const {
        // Signs over this app's own scheme even if the scheme field was changed, so the
        // OtherScheme case differs in its address and not in its signature.
        const std::string s = signature.value_or(
            Y4RewardGameUrlUtils::getUrlHashForRewardTargetGameAndValueStrAndUIDAndTSAndSrcAppAndPayload(
                Y4AppsGridItem::getAppURLScheme(), signedV.value_or(v), uid, ts, src, payload.value_or("")));
        // The ordered type keeps the parameters as listed here; plain json would sort them by
        // name.
        nlohmann::ordered_json q{{"v", v}, {"uid", uid}, {"ts", ts}, {"s", s}, {"src", src}};
        if (payload)
            q["payload"] = *payload;
        return Y4URLUtils::urlStringWithParametersWithParams(scheme + "://" + host + "/", q);
    }
};

// Clears the Y4Utils caches on both sides of a test, so that values cached in one test do not
// reach the next.
class Y4RewardGameUrlUtilsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        Y4Utils::resetCachesForTests();
    }
    void TearDown() override {
        Y4Utils::resetCachesForTests();
        TestEnv::TearDown();
    }
};

TEST_F(Y4RewardGameUrlUtilsTest, LinkMadeForThisAppIsAccepted) {
    // The target is this app itself, so the link that is made can also be parsed here. Sender and
    // receiver are then the same, which is why the parsed result is keyed by the app's own scheme.
    auto self = std::make_shared<Y4RewardTargetGame>();
    self->setAppId(Y4AppsGridItem::getAppURLScheme());
    const auto url = Y4RewardGameUrlUtils::getUrlForRewardTargetGameAndValueAndPayload(self.get(), 12.4f, std::nullopt);
    ASSERT_TRUE(url);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The value 12.4 is sent as the whole number 12.
    EXPECT_EQ(url->rfind(self->appId() + "://reward/?v=12&uid=", 0), 0u) << *url;
    EXPECT_NE(url->find("&payload="), std::string::npos) << "an empty payload is still sent";
    EXPECT_EQ(Y4RewardGameUrlUtils::parseUrlForRewardTargetGame(*url),
              (nlohmann::json{{Y4AppsGridItem::getAppURLScheme(), "12"}}));
    EXPECT_EQ(Y4RewardGameUrlUtils::getPayloadFromUrl(*url), std::optional<std::string>(""));
    // The payload holds an equals sign and an ampersand, which have to come back as text and not
    // split the query.
    EXPECT_EQ(Y4RewardGameUrlUtils::getPayloadFromUrl(Link{}.url()), std::optional<std::string>("level=3&x"));
    EXPECT_FALSE(Y4RewardGameUrlUtils::getPayloadFromUrl("y4x://reward/?v=1"));
}

TEST_F(Y4RewardGameUrlUtilsTest, SignatureCoversEveryValueInOrder) {
    const auto h = [](auto... parts) {
        return Y4RewardGameUrlUtils::getUrlHashForRewardTargetGameAndValueStrAndUIDAndTSAndSrcAppAndPayload(parts...);
    };
    const std::string base = h("a", "1", "u", "t", "s", "p");
    EXPECT_EQ(base.size(), 40u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(base, h("1", "a", "u", "t", "s", "p")) << "order matters";
    // Joined without a separator, "a" and "1" would give the same text as "a1" and an empty value.
    // The differing hashes show that the boundary between values counts too.
    EXPECT_NE(base, h("a1", "", "u", "t", "s", "p")) << "fragments separate the values";
    EXPECT_EQ(base, h("a", "1", "u", "t", "s", "p"));
}

// One change to an otherwise valid link, and whether the parser is expected to take it.
struct LinkCase {
    const char* name;
    std::function<void(Link&)> change;
    bool accepted;
};

class Y4RewardGameUrlUtilsLinkTest : public Y4RewardGameUrlUtilsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Y4RewardGameUrlUtilsLinkTest, Parse) {
    Link link;
    GetParam().change(link);
    // The address is built after the change, so changed fields are signed as they now stand.
    // ZeroValue, for example, carries a matching signature and is refused for its value.
    const auto result = Y4RewardGameUrlUtils::parseUrlForRewardTargetGame(link.url());
    if (GetParam().accepted)
        EXPECT_EQ(result, (nlohmann::json{{link.src, link.v}}));
    else
        EXPECT_FALSE(result) << link.url();
}

// The time cases mark the limits of the window: a link 300 seconds old is accepted and one 301
// seconds old is not, and a link from the future passes at 299 seconds but not at 301.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4RewardGameUrlUtilsLinkTest,
    ::testing::Values(LinkCase{"Valid", [](Link&) {}, true},
                      LinkCase{"EmptyPayloadPresent", [](Link& l) { l.payload = ""; }, true},
                      LinkCase{"PayloadMissing", [](Link& l) { l.payload.reset(); }, false},
                      LinkCase{"Age299", [](Link& l) { l.ts = now0(-299); }, true},
                      LinkCase{"Age300", [](Link& l) { l.ts = now0(-300); }, true},
                      LinkCase{"Age301", [](Link& l) { l.ts = now0(-301); }, false},
                      LinkCase{"Future299", [](Link& l) { l.ts = now0(299); }, true},
                      LinkCase{"Future301", [](Link& l) { l.ts = now0(301); }, false},
                      LinkCase{"TimeNotANumber", [](Link& l) { l.ts = "soon"; }, false},
                      LinkCase{"OtherDevice", [](Link& l) { l.uid = "00000000-0000-0000-0000-000000000000"; }, false},
                      LinkCase{"ValueChangedAfterSigning",
                               [](Link& l) {
                                   // The order matters: the signed value keeps 25 before v becomes
                                   // 2500, so the link shows 2500 under a signature made for 25.
                                   l.signedV = l.v;
                                   l.v = "2500";
                               },
                               false},
                      LinkCase{"SignatureOneDigitOff",
                               [](Link& l) {
                                   Link plain = l;
                                   // The search text includes the equals sign, so it cannot match
                                   // src. Adding 3 skips the search text itself, and 40 is the
                                   // length of the signature.
                                   std::string s = plain.url().substr(plain.url().find("&s=") + 3, 40);
                                   // Swapping between 0 and 1 makes the last digit differ whatever
                                   // it was before.
                                   s[39] = s[39] == '0' ? '1' : '0';
                                   l.signature = s;
                               },
                               false},
                      LinkCase{"SignatureUpperCase",
                               [](Link& l) {
                                   std::string s = l.url().substr(l.url().find("&s=") + 3, 40);
                                   // Digits stay as they are and only letters change, so the case
                                   // shows that the comparison is sensitive to case.
                                   for (char& c : s)
                                       c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                   l.signature = s;
                               },
                               false},
                      LinkCase{"ZeroValue", [](Link& l) { l.v = "0"; }, false},
                      LinkCase{"NegativeValue", [](Link& l) { l.v = "-5"; }, false},
                      LinkCase{"InfiniteValue", [](Link& l) { l.v = "inf"; }, false},
                      LinkCase{"OtherHost", [](Link& l) { l.host = "rewards"; }, false},
                      LinkCase{"OtherScheme", [](Link& l) { l.scheme = "y4someoneelse"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
