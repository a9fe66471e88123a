/*
 * Checks how a reward is built, written to JSON, read back, scaled and shown in the user's
 * language. The tests construct rewards directly or through initWithJson and then look at the
 * accessors, so the JSON text is the one path between two reward objects. The preferred languages
 * are state outside the reward: the localized accessors consult them at each call, so the fixture
 * clears them after each test.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoRewardTest : public plumo::test::PlumoTestEnv {
protected:
    void TearDown() override {
        // The setting is static and would otherwise carry a test's language into the next one.
        pf::Locale::setPreferredLanguages({});
        PlumoTestEnv::TearDown();
    }

    // The description is set but empty while its translations stay unset, so a round trip can tell
    // an empty text from a missing one. The name is translated to French alone and the currency to
    // German alone, which gives each language one hit and one fallback.
    static PlumoReward::Texts texts() {
        PlumoReward::Texts t;
        t.name = "Drum";
        t.l10nNames = nlohmann::json{{"fr", "Tambour"}};
        t.shortName = "Dr";
        t.description = "";
        t.sizeIconUrls = nlohmann::json{{"small", "https://x/s.png"}, {"large", "https://x/l.png"}};
        t.virtualCurrencyName = "Seeds";
        t.l10nVirtualCurrencyNames = nlohmann::json{{"de", "Samen"}};
        return t;
    }
};

TEST_F(PlumoRewardTest, JsonRoundTripKeepsAllButCapAndCampaign) {
    PlumoReward reward(40, 400, "plumodrum", texts(), true, 77);
    reward.setVideoReward(true);
    reward.setHidden(true);
    reward.setSignature("abc");
    reward.setCachedIconUrl("/cache/icon");
    const auto text = reward.jsonValue();
    ASSERT_TRUE(text);

    const auto back = PlumoReward::initWithJson(nlohmann::json::parse(*text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->plumoPoints(), 40u);
    EXPECT_EQ(back->virtualCurrencyAmount(), 400u);
    EXPECT_EQ(back->appId(), "plumodrum");
    EXPECT_EQ(back->texts().name, "Drum");
    EXPECT_EQ(back->texts().l10nNames, texts().l10nNames);
    EXPECT_EQ(back->texts().description, ""); // an empty text stays a text
    EXPECT_FALSE(back->texts().l10nDescriptions);
    EXPECT_EQ(back->texts().sizeIconUrls, texts().sizeIconUrls);
    EXPECT_EQ(back->texts().virtualCurrencyName, "Seeds");
    EXPECT_TRUE(back->videoReward());
    EXPECT_TRUE(back->hidden());
    EXPECT_EQ(back->pendingId(), reward.pendingId());
    EXPECT_EQ(back->pending(), reward.pending());
    EXPECT_EQ(back->signature(), "abc");
    EXPECT_EQ(back->cachedIconUrl(), "/cache/icon");
    EXPECT_EQ(back->cachedVcIconUrl(), "");
    // The reward was built with true and 77, so false and 0 here show that the JSON does not carry
    // these two.
    EXPECT_FALSE(back->cappedReward());
    EXPECT_EQ(back->campaignId(), 0);
}

TEST_F(PlumoRewardTest, AmountsReadFromTextOrNumber) {
    // The null row stands for an absent key. 4294967296 is one more than 32 bits hold, so a plain
    // cast would turn it into 0 instead of the maximum.
    const struct {
        nlohmann::json points;
        std::uint32_t expected;
    } cases[] = {{"25", 25},
                 {25, 25},
                 {25.0, 25},
                 {nullptr, 0},
                 {"abc", 0},
                 // Past the range: its nearest end, never a wrap.
                 {-1, 0},
                 {4294967296LL, UINT32_MAX},
                 {1e20, UINT32_MAX},
                 {-1e20, 0}};
    for (const auto& c : cases) {
        nlohmann::json j = {{"appId", "a"}, {"virtualCurrencyAmount", "300"}};
        if (!c.points.is_null())
            j["plumoPoints"] = c.points;
        const auto reward = PlumoReward::initWithJson(j);
        ASSERT_TRUE(reward) << c.points;
        EXPECT_EQ(reward->plumoPoints(), c.expected) << c.points;
        EXPECT_EQ(reward->virtualCurrencyAmount(), 300u);
    }
    // This id needs more than 32 bits and arrives as text, so it must be parsed at full width.
    EXPECT_EQ(PlumoReward::initWithJson({{"pendingId", "1234567890123"}})->pendingId(), 1234567890123);
}

TEST_F(PlumoRewardTest, PendingIdsAreUniqueFromCreation) {
    // Rewards made in the same millisecond, and two readings of a text without an id, get keys of their own.
    PlumoReward a(1, 0, "x", {}, false, 0);
    PlumoReward b(1, 0, "x", {}, false, 0);
    EXPECT_GE(a.pendingId(), nowMillis());
    EXPECT_NE(a.pending(), b.pending());
    const nlohmann::json noId = {{"plumoPoints", 5}};
    // Both readings happen within one expression, so the time alone could not keep their ids
    // apart.
    EXPECT_NE(PlumoReward::initWithJson(noId)->pending(), PlumoReward::initWithJson(noId)->pending());

    // The bare form used by failed claims carries no pending id and no texts.
    const PlumoReward bare(5, "plumodrum", 3);
    EXPECT_EQ(bare.pending(), "0");
    EXPECT_FALSE(bare.signature());
    EXPECT_EQ(bare.campaignId(), 3);
}

TEST_F(PlumoRewardTest, AdjustByFactor) {
    // A factor below one leaves the amounts as they are. With 1.5, 7 points become 10.5 and end as
    // 10, while 70 becomes exactly 105. The huge factor stops at the 32-bit maximum.
    const struct {
        float factor;
        std::uint32_t points, amount;
    } cases[] = {{0.5f, 7, 70}, {1.0f, 7, 70}, {1.5f, 10, 105}, {1e12f, 4294967295u, 4294967295u}};
    for (const auto& c : cases) {
        PlumoReward reward(7, 70, "x", {}, false, 0);
        reward.adjustByFactor(c.factor);
        EXPECT_EQ(reward.plumoPoints(), c.points) << c.factor;
        EXPECT_EQ(reward.virtualCurrencyAmount(), c.amount) << c.factor;
    }
}

TEST_F(PlumoRewardTest, LocalizedTextsAndIcons) {
    const PlumoReward reward(1, 0, "x", texts(), false, 0);
    // The region is ignored when "fr" is the closest translation. The currency has no French name,
    // so its base text is used.
    pf::Locale::setPreferredLanguages({"fr-CA"});
    EXPECT_EQ(reward.localizedName(), "Tambour");
    EXPECT_EQ(reward.localizedVirtualCurrencyName(), "Seeds");
    pf::Locale::setPreferredLanguages({"de"});
    EXPECT_EQ(reward.localizedName(), "Drum");
    EXPECT_EQ(reward.localizedVirtualCurrencyName(), "Samen");
    EXPECT_EQ(reward.iconUrlWithSize(1), "https://x/l.png");
    // The texts hold a small and a large address but nothing for this size, and the answer is no
    // value rather than the nearest size.
    EXPECT_EQ(reward.iconUrlWithSize(2), std::nullopt);
    EXPECT_EQ(reward.virtualCurrencyIconUrlWithSize(0), std::nullopt);
}

TEST_F(PlumoRewardTest, ListJsonKeepsOrder) {
    // An empty list still yields the "rewards" key with an empty array, so a reader need not
    // handle a missing key.
    EXPECT_EQ(PlumoReward::jsonValue(std::vector<std::shared_ptr<PlumoReward>>{}), R"({"rewards":[]})");
    const auto list = std::vector{std::make_shared<PlumoReward>(1, 0, "a", PlumoReward::Texts{}, false, 0),
                                  std::make_shared<PlumoReward>(2, 0, "b", PlumoReward::Texts{}, false, 0)};
    const auto parsed = nlohmann::json::parse(*PlumoReward::jsonValue(list));
    ASSERT_EQ(parsed["rewards"].size(), 2u);
    EXPECT_EQ(parsed["rewards"][0]["appId"], "a");
    EXPECT_EQ(parsed["rewards"][1]["plumoPoints"], 2);
}

} // namespace
