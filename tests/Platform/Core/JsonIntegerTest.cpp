// Numbers from outside become integers without undefined behaviour: cut toward zero, clamped at the
// target's ends, NaN as 0, and anything that is not a number refused.
#include "Platform/Core/JsonInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// One JSON text with the result expected for each target type. An empty optional means refused,
// which is not the same as 0: "-7" clamps to 0 as an unsigned, while text gives no value at all.
struct JsonIntegerCase {
    const char* name;
    const char* json;
    std::optional<std::int64_t> asInt32; // as widened for the table
    std::optional<std::int64_t> asInt64;
    std::optional<std::int64_t> asUint32;
};

constexpr std::int64_t kI32Max = INT32_MAX, kI32Min = INT32_MIN, kU32Max = UINT32_MAX;
constexpr std::int64_t kI64Max = INT64_MAX, kI64Min = INT64_MIN;

class JsonIntegerTest : public ::testing::TestWithParam<JsonIntegerCase> {};

TEST_P(JsonIntegerTest, TakesTheNearestValueInRange) {
    const auto& c = GetParam();
    const auto value = nlohmann::json::parse(c.json);
    // The three calls return optionals of different integer types. Each of those types fits in 64
    // signed bits, so widening loses nothing and a wrapped result would still differ from the
    // table.
    auto widen = [](auto v) { return v ? std::optional<std::int64_t>(*v) : std::nullopt; };
    EXPECT_EQ(widen(pf::integerFromJson<std::int32_t>(value)), c.asInt32);
    EXPECT_EQ(widen(pf::integerFromJson<std::int64_t>(value)), c.asInt64);
    EXPECT_EQ(widen(pf::integerFromJson<std::uint32_t>(value)), c.asUint32);
}

// The rows sit on both sides of each type's ends. 18446744073709551615 would turn into -1 if its
// bits were read as signed; 1e19 is a floating value above the 64-bit end of about 9.22e18.
// 2147483646.5 is in range, so it is cut to 2147483646 and not clamped.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonIntegerTest,
    ::testing::Values(JsonIntegerCase{"Small", "42", 42, 42, 42}, JsonIntegerCase{"Negative", "-7", -7, -7, 0},
                      JsonIntegerCase{"Fraction", "-2.9", -2, -2, 0},
                      JsonIntegerCase{"PastInt32", "3000000000", kI32Max, 3000000000, 3000000000},
                      JsonIntegerCase{"BelowInt32", "-3000000000", kI32Min, -3000000000, 0},
                      JsonIntegerCase{"LargestUnsigned", "18446744073709551615", kI32Max, kI64Max, kU32Max},
                      JsonIntegerCase{"FloatPastInt64", "1e19", kI32Max, kI64Max, kU32Max},
                      JsonIntegerCase{"FloatBelowInt64", "-1e300", kI32Min, kI64Min, 0},
                      JsonIntegerCase{"FloatJustBelowInt32End", "2147483646.5", 2147483646, 2147483646, 2147483646},
                      JsonIntegerCase{"Text", "\"12\"", std::nullopt, std::nullopt, std::nullopt},
                      JsonIntegerCase{"Boolean", "true", std::nullopt, std::nullopt, std::nullopt},
                      JsonIntegerCase{"Null", "null", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonIntegerClampTest, NotANumberIsZeroAndWideIntegersAreClamped) {
    EXPECT_EQ(pf::clampToInteger<int>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(pf::clampToInteger<int>(std::numeric_limits<double>::infinity()), INT_MAX);
    EXPECT_EQ(pf::clampToInteger<std::int32_t>(std::int64_t{-5000000000}), INT32_MIN);
    EXPECT_EQ(pf::clampToInteger<long long>(std::uint64_t{UINT64_MAX}), LLONG_MAX);
    // A plain conversion would wrap to 65535; clamping stops at the nearer end.
    EXPECT_EQ(pf::clampToInteger<std::uint16_t>(-1), 0);
    // A double past float's range is undefined as a plain conversion.
    EXPECT_EQ(pf::clampToFloat(1e300), std::numeric_limits<float>::max());
    EXPECT_EQ(pf::clampToFloat(-1e300), std::numeric_limits<float>::lowest());
    EXPECT_EQ(pf::clampToFloat(std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_EQ(pf::clampToFloat(0.5), 0.5f);
}

TEST(JsonIntegerClampTest, SumsAndProductsPastTheTypeStopAtItsEnds) {
    EXPECT_EQ(pf::addClamped<std::int64_t>(kI64Max, 1), kI64Max);
    EXPECT_EQ(pf::addClamped<std::int64_t>(kI64Min, -1), kI64Min);
    // The addends are opposite ends, yet their sum fits, so nothing may be clamped here.
    EXPECT_EQ(pf::addClamped<std::int64_t>(kI64Max, kI64Min), -1);
    // Neither addend fits the 32-bit target but the sum does. Clamping the addends first would
    // give INT32_MIN + INT32_MAX = -1 instead of 1000000000.
    EXPECT_EQ(pf::addClamped<std::int32_t>(std::int64_t{-5000000000}, std::int64_t{6000000000}), 1000000000);
    // This sum also passes the 64-bit range; wrapped there it would be 0, not the low end.
    EXPECT_EQ(pf::addClamped<std::int32_t>(kI64Min, kI64Min), kI32Min);
    EXPECT_EQ(pf::addClamped<std::uint32_t>(0, -1), 0u);
    EXPECT_EQ(pf::multiplyClamped<int>(2147483, 1000), 2147483000);
    // 2147484 * 1000 = 2147484000 is 353 past INT_MAX, while the product above still fits by 647.
    EXPECT_EQ(pf::multiplyClamped<int>(2147484, 1000), INT_MAX);
    EXPECT_EQ(pf::multiplyClamped<int>(kI64Max, 1000), INT_MAX);
    EXPECT_EQ(pf::multiplyClamped<int>(kI64Min, 1000), INT_MIN);
    // The true product is 2^63, one more than a signed 64-bit integer holds. Its sign decides the
    // end, so the result is the upper one although an operand is the lowest value.
    EXPECT_EQ(pf::multiplyClamped<int>(kI64Min, -1), INT_MAX);
    EXPECT_EQ(pf::multiplyClamped<std::int64_t>(-3, 0), 0);
}

} // namespace
