/*
 * Parses advertiser configurations from JSON and checks what the getters report, including the
 * fallbacks for disabled or out-of-range input and the switch that moves icon addresses to a
 * proxy.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfiguration.h"
#include "PlumoSdk/support/PlumoFixtures.h"

namespace {

using plumo::test::loadJsonFixture;

TEST(PlumoAdvertiserConfiguration, FullFixtureWithAndWithoutIconFallback) {
    const auto j = loadJsonFixture("advertiser_full.json");
    PlumoAdvertiserConfiguration c(&j, 7, false);
    EXPECT_TRUE(c.enabled());
    EXPECT_EQ(c.configurationTimestamp(), 1418515200999LL);
    EXPECT_EQ(c.defaultHttpRetryIntervalSecs(), 600u);
    EXPECT_EQ(c.maxPointsPerSession(), 500u);
    EXPECT_FLOAT_EQ(c.adjustFactor(), 1.5f);
    EXPECT_EQ(c.campaignId(), 9000000002LL);
    const auto& p = *c.publisher();
    EXPECT_EQ(p.ident(), "y4corvo");
    EXPECT_EQ(p.virtualCurrencyName(), "seeds");
    EXPECT_EQ(p.maxPointsPerReward(), 100u);
    EXPECT_FLOAT_EQ(p.exchangeRate(), 2.0f);
    EXPECT_EQ(p.startUri(), "y4corvo://plumo");
    EXPECT_EQ(p.claimSecret(), "corvo-claims-2014");
    EXPECT_EQ(p.assets().l10nVirtualCurrencyNames()->at("de"), "Samen");
    EXPECT_EQ(p.assets().sizeIconUrls()->at("small"), "https://icons.plumo-storage.example/c_s.png");
    EXPECT_EQ(p.assets().sizeIconUrls()->at("large"), "https://cdn.plumo-sdk.example/c_l.png");

    // Same JSON, so any difference comes from the flag. Each icon address becomes the proxy origin
    // plus the file's path, such as "/c_s.png".
    PlumoAdvertiserConfiguration f(&j, 7, true);
    const std::string proxy = PlumoAbstractConfiguration::stagingProxyOrigin();
    EXPECT_EQ(f.publisher()->assets().sizeIconUrls()->at("small"), proxy + "/c_s.png");
    EXPECT_EQ(f.publisher()->assets().sizeVirtualCurrencyIconUrls()->at("small"), proxy + "/seed.png");
}

TEST(PlumoAdvertiserConfiguration, MinimalAndDisabled) {
    const auto minimal = loadJsonFixture("advertiser_minimal.json");
    PlumoAdvertiserConfiguration m(&minimal, 0, false);
    EXPECT_FLOAT_EQ(m.adjustFactor(), 1.0f);
    // A publisher can be present with its texts unset, so each text needs its own check before
    // use.
    ASSERT_TRUE(m.publisher());
    EXPECT_FALSE(m.publisher()->ident());
    EXPECT_FALSE(m.publisher()->startUri());
    EXPECT_EQ(m.publisher()->maxPointsPerReward(), 0u);

    auto disabled = loadJsonFixture("advertiser_full.json");
    // The one change to the full fixture: the defaults below show that a disabled configuration
    // ignores its other values.
    disabled["enabled"] = false;
    PlumoAdvertiserConfiguration d(&disabled, 0, false);
    EXPECT_FALSE(d.publisher());
    EXPECT_FLOAT_EQ(d.adjustFactor(), 1.0f);
    EXPECT_EQ(d.campaignId(), 0);
    EXPECT_EQ(d.maxPointsPerSession(), 0u);
}

TEST(PlumoAdvertiserConfiguration, AdjustFactorAboveZeroOnly) {
    // Zero and negative factors fall back to the neutral 1.0, so they can't wipe out a reward or
    // turn it negative; 1.5 is taken as it stands.
    for (const auto& [value, expected] : std::vector<std::pair<double, float>>{{0, 1.0f}, {-2, 1.0f}, {1.5, 1.5f}}) {
        const nlohmann::json j = {{"enabled", true}, {"adjustFactor", value}};
        EXPECT_FLOAT_EQ(PlumoAdvertiserConfiguration(&j, 0, false).adjustFactor(), expected) << value;
    }
}

} // namespace
