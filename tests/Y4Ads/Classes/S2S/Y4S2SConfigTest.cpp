/*
 * Checks how Y4S2SConfig reads two switches from the ad attributes: "dUAO" inside "s2SC" and
 * "useBannerFingerPrinting" at the top level. Each case sets the attributes first and then reads
 * both switches from them.
 */
#include <gtest/gtest.h>

#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"

namespace {

struct SwitchCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    nlohmann::json ad;
    bool agentOff;
    bool fingerprints;
};

class Y4S2SConfigTest : public corvo::test::AdsTestEnv, public ::testing::WithParamInterface<SwitchCase> {};

// The server sends its switches as booleans or as numbers (1 or 0); a text is no switch.
TEST_P(Y4S2SConfigTest, SwitchesReadBooleansAndNumbers) {
    setAdAttributes(GetParam().ad);
    EXPECT_EQ(Y4S2SConfig::keepsWebViewAgentOff(), GetParam().agentOff);
    EXPECT_EQ(Y4S2SConfig::usesBannerFingerPrinting(), GetParam().fingerprints);
}

// A fraction is not cut to a whole number first: 0.5 is on, and so is -2, while 0.0 is off. With
// no attributes both switches are off.
INSTANTIATE_TEST_SUITE_P(
    Switches, Y4S2SConfigTest,
    ::testing::Values(SwitchCase{"None", nlohmann::json::object(), false, false},
                      SwitchCase{"True", {{"s2SC", {{"dUAO", true}}}, {"useBannerFingerPrinting", true}}, true, true},
                      SwitchCase{"One", {{"s2SC", {{"dUAO", 1}}}, {"useBannerFingerPrinting", 1}}, true, true},
                      SwitchCase{"Fraction", {{"s2SC", {{"dUAO", 0.5}}}, {"useBannerFingerPrinting", -2}}, true, true},
                      SwitchCase{"Zero", {{"s2SC", {{"dUAO", 0}}}, {"useBannerFingerPrinting", 0.0}}, false, false},
                      SwitchCase{
                          "Text", {{"s2SC", {{"dUAO", "true"}}}, {"useBannerFingerPrinting", "1"}}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
