// A switch from outside is on for a true boolean or a number that is not zero; other values are no
// switch, and a member that is missing or no switch gives the caller's default.
#include "Platform/Core/JsonBoolean.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

struct JsonBooleanCase {
    const char* name;
    const char* json;
    std::optional<bool> value;
};

class JsonBooleanTest : public ::testing::TestWithParam<JsonBooleanCase> {};

TEST_P(JsonBooleanTest, BooleansAndNumbersHaveATruth) {
    const auto& c = GetParam();
    const auto value = nlohmann::json::parse(c.json);
    EXPECT_EQ(pf::booleanFromJson(value), c.value);
    // As a member: what has no truth gives the default, either way round.
    const nlohmann::json dictionary = {{"k", value}};
    EXPECT_EQ(pf::booleanMember(dictionary, "k", false), c.value.value_or(false));
    EXPECT_EQ(pf::booleanMember(dictionary, "k", true), c.value.value_or(true));
}

INSTANTIATE_TEST_SUITE_P(
    Json, JsonBooleanTest,
    ::testing::Values(JsonBooleanCase{"True", "true", true}, JsonBooleanCase{"False", "false", false},
                      JsonBooleanCase{"One", "1", true}, JsonBooleanCase{"Zero", "0", false},
                      JsonBooleanCase{"Negative", "-1", true}, JsonBooleanCase{"Fraction", "0.25", true},
                      JsonBooleanCase{"FloatZero", "0.0", false}, JsonBooleanCase{"NegativeZero", "-0.0", false},
                      JsonBooleanCase{"LargestUnsigned", "18446744073709551615", true},
                      JsonBooleanCase{"Huge", "1e308", true}, JsonBooleanCase{"TextTrue", "\"true\"", std::nullopt},
                      JsonBooleanCase{"TextOne", "\"1\"", std::nullopt}, JsonBooleanCase{"Null", "null", std::nullopt},
                      JsonBooleanCase{"Array", "[1]", std::nullopt}, JsonBooleanCase{"Object", "{}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonBooleanMemberTest, AMissingMemberOrNoDictionaryGivesTheDefault) {
    const nlohmann::json dictionary = {{"on", 1}};
    EXPECT_TRUE(pf::booleanMember(dictionary, "on"));
    EXPECT_FALSE(pf::booleanMember(dictionary, "off"));
    EXPECT_TRUE(pf::booleanMember(dictionary, "off", true));
    EXPECT_TRUE(pf::booleanMember(nlohmann::json::array({1}), "on", true));
    EXPECT_FALSE(pf::booleanMember(nlohmann::json(1), "on"));
    EXPECT_EQ(pf::booleanFromJson(nlohmann::json(std::numeric_limits<double>::quiet_NaN())), false);
}

} // namespace
