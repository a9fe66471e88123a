/*
 * Checks how one advertiser entry of the publisher configuration is parsed, and how icon addresses
 * are corrected. The constructor takes the JSON entry, a fallback flag that affects icon hosts,
 * and an error that it fills when the click URL is unacceptable. Reading stops at that check, so
 * fields read before it are available even on failure and later ones stay unset. The tests use a
 * full fixture, a table of ratings, a table of click URLs and the static icon helpers.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiser.h"
#include "PlumoSdk/support/PlumoFixtures.h"
#include "support/CaseName.h"

namespace {

TEST(PlumoPublisherConfigurationAdvertiser, FullEntryOfTheFixture) {
    const auto root = plumo::test::loadJsonFixture("publisher_full.json");
    std::optional<pf::Error> error;
    PlumoPublisherConfigurationAdvertiser a(root["advertisers"][0], true, error);
    ASSERT_FALSE(error);
    EXPECT_EQ(a.ident(), "y4drum");
    EXPECT_EQ(a.priority(), 5);
    EXPECT_EQ(a.clickUrl(), "https://track.example/click?o=1");
    EXPECT_EQ(a.startUri(), "y4drum://start");
    EXPECT_TRUE(a.pendingInstall());
    EXPECT_EQ(a.customData(), "cd=1");
    EXPECT_EQ(a.rewardStrategies(), (std::vector<int>{LOCAL_SYNC, LOCAL_REWARDING_CLICK}));
    // Support follows from the parsed list: the click strategy is in it and the asynchronous
    // server one is not.
    EXPECT_TRUE(a.isRewardStrategySupported(LOCAL_REWARDING_CLICK));
    EXPECT_FALSE(a.isRewardStrategySupported(SERVER_ASYNC));
    EXPECT_EQ(a.clickRewardMaxTime(), 30000);
    EXPECT_EQ(a.clickRewardMinTime(), 5000);
    // The id is larger than a 32-bit integer can hold, so it must be kept in a 64-bit type all the
    // way.
    EXPECT_EQ(a.campaignId(), 7000000001LL);
    EXPECT_FALSE(a.campaignIsCrossPromo());
    EXPECT_EQ(a.videoUrl(), "https://video.example/drum.mp4");
    EXPECT_EQ(a.creativeUrl(), "https://video.example/drum.png");
    EXPECT_EQ(a.videoReward(), 15);
    EXPECT_EQ(a.videoCap(), 0);
    EXPECT_DOUBLE_EQ(a.userRatings(), 4.5);
    EXPECT_EQ(a.assets().l10nNames()->at("de"), "Trommel");
    // Fallback on: the cloud-storage icon moves to the proxy origin, with https.
    EXPECT_EQ(a.assets().sizeIconUrls()->at("small"),
              std::string(PlumoAbstractConfiguration::stagingProxyOrigin()) + "/drum_s.png");
    EXPECT_EQ(a.assets().sizeIconUrls()->at("large"), "https://cdn.plumo-sdk.example/drum_l.png");

    // The same entry with the fallback off keeps its storage address, so the move above is due to
    // the flag alone.
    PlumoPublisherConfigurationAdvertiser plain(root["advertisers"][0], false, error);
    EXPECT_EQ(plain.assets().sizeIconUrls()->at("small"), "https://icons.plumo-storage.example/drum_s.png");

    // The second entry has no video URL, and its reward is then 0 while the cap is 1.
    PlumoPublisherConfigurationAdvertiser flute(root["advertisers"][1], false, error);
    ASSERT_FALSE(error);
    EXPECT_TRUE(flute.campaignIsCrossPromo());
    EXPECT_FALSE(flute.videoUrl());
    EXPECT_EQ(flute.videoReward(), 0);
    EXPECT_EQ(flute.videoCap(), 1);
    EXPECT_DOUBLE_EQ(flute.userRatings(), -1.0);
}

// The first number of the pair is the rating in the JSON, the second the value expected back.
class PlumoPublisherConfigurationAdvertiserRating : public testing::TestWithParam<std::pair<double, double>> {};

TEST_P(PlumoPublisherConfigurationAdvertiserRating, SnapsToHalves) {
    // A valid click URL has to be present, because a refused one ends the parsing before the
    // rating is read.
    const nlohmann::json j = {{"clickUrl", "https://x.example"}, {"userRatings", GetParam().first}};
    std::optional<pf::Error> error;
    EXPECT_DOUBLE_EQ(PlumoPublisherConfigurationAdvertiser(j, false, error).userRatings(), GetParam().second);
}

// This is not rounding to the nearest half: 4.2 lies closer to 4.0 but becomes 4.5, and 4.7 lies
// closer to 4.5 but becomes 5.0. The pairs 4.1 and 4.2, and 4.65 and 4.7, enclose the two turning
// points. Zero and the negative value pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Table, PlumoPublisherConfigurationAdvertiserRating,
                         testing::Values(std::pair{4.0, 4.0}, std::pair{4.1, 4.0}, std::pair{4.2, 4.5},
                                         std::pair{4.65, 4.5}, std::pair{4.7, 5.0}, std::pair{4.85, 5.0},
                                         // binary noise: 2 - 1.7 is a hair above 0.3, 1 - 0.2 exactly 0.8
                                         std::pair{1.7, 2.0}, std::pair{0.2, 0.5}, std::pair{1.2, 1.5},
                                         std::pair{0.0, 0.0}, std::pair{-3.0, -3.0}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // The name is built from the input alone, so an input may appear only
                             // once in the table.
                             return corvo::test::caseName("rating", p.first);
                         });

TEST(PlumoPublisherConfigurationAdvertiser, ClickUrlSchemes) {
    using Info = std::map<std::string, std::string>;
    // The scheme is compared with case, so HTTPS in capitals is refused. The error details hold
    // the scheme and the URL as far as they could be obtained: both for market, only the URL for a
    // text without a scheme, and neither for text that is no URL, a missing value or a number.
    const std::tuple<nlohmann::json, bool, Info> cases[] = {
        {"https://x.example/c", true, {}},
        {"http://x.example/c", true, {}},
        {"HTTPS://x.example/c", false, {{"scheme", "HTTPS"}, {"clickUrl", "HTTPS://x.example/c"}}},
        {"market://details?id=1", false, {{"scheme", "market"}, {"clickUrl", "market://details?id=1"}}},
        {"no-scheme/c", false, {{"clickUrl", "no-scheme/c"}}}, // only what exists
        {"not a url", false, {}},
        {nullptr, false, {}},
        {42, false, {}},
    };
    for (const auto& [url, ok, info] : cases) {
        nlohmann::json j = {{"applicationId", "y4x"}, {"name", "X"}, {"startURI", "y4x://"}};
        // A null row stands for a missing key, so clickUrl is left out of the object and not
        // stored as null.
        if (!url.is_null())
            j["clickUrl"] = url;
        std::optional<pf::Error> error;
        PlumoPublisherConfigurationAdvertiser a(j, false, error);
        EXPECT_EQ(!error, ok) << url.dump();
        // The identifier is read before the click URL is checked, so it is set in the failing rows
        // too.
        EXPECT_EQ(a.ident(), "y4x");
        if (!ok) {
            EXPECT_TRUE(plumo::isErrorOfKind(*error, "ConfigurationError"));
            EXPECT_EQ(error->userInfo, info) << url.dump();
            EXPECT_FALSE(a.startUri()) << "nothing after the check is read";
        }
    }
}

TEST(PlumoAbstractConfiguration, IconHostCorrections) {
    // The third host merely begins with the storage host's name. It must stay as it is, which
    // requires comparing the whole host and not a prefix.
    const nlohmann::json icons = {{"small", "https://icons.plumo-storage.example/a/b.png"},
                                  {"large", "http://cdn.plumo-sdk.example/l.png"},
                                  {"other", "https://icons.plumo-storage.example.evil.example/x.png"}};
    // This helper moves only icons on the storage host and leaves the plain http address alone.
    // The other helper, used below, is the one that turns that address into https.
    const auto moved = PlumoAbstractConfiguration::correctIconsHostUrl(icons);
    EXPECT_EQ(moved->at("small"), std::string(PlumoAbstractConfiguration::stagingProxyOrigin()) + "/a/b.png");
    EXPECT_EQ(moved->at("large"), "http://cdn.plumo-sdk.example/l.png");
    EXPECT_EQ(moved->at("other"), icons["other"]);
    EXPECT_EQ(PlumoAbstractConfiguration::correctIconsHostHttpUrl(icons)->at("large"),
              "https://cdn.plumo-sdk.example/l.png");
    // An absent icon map stays absent and does not become an empty one.
    EXPECT_FALSE(PlumoAbstractConfiguration::correctIconsHostUrl(std::nullopt));
    EXPECT_FALSE(PlumoAbstractConfiguration::correctIconsHostHttpUrl(std::nullopt));
}

} // namespace
