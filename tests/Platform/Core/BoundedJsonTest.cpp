// JSON from outside is parsed under a size and a depth bound; what passes neither, or is no JSON, is
// refused with the reason, before anything is built of it.
#include "Platform/Core/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>


namespace {

// One row of the table: a text, the two bounds it is parsed under and the outcome. The refusal is
// matched as a part of the message, so the full wording may change around it.
struct BoundedJsonCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    int maxDepth;
    const char* refusal; // nullptr: accepted
};

class BoundedJsonTest : public ::testing::TestWithParam<BoundedJsonCase> {};

TEST_P(BoundedJsonTest, AcceptsWithinTheBoundsAndRefusesWithTheReason) {
    const auto& c = GetParam();
    std::string problem;
    const auto value = pf::parseBoundedJson(c.text, c.maxBytes, c.maxDepth, &problem);
    // The ordered parser and the overload for raw bytes get the same input, and both have to
    // accept or refuse exactly as the text version does.
    const auto ordered = pf::parseBoundedOrderedJson(c.text, c.maxBytes, c.maxDepth);
    const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(pf::parseBoundedJson(bytes, c.maxBytes, c.maxDepth).has_value(), value.has_value());
    EXPECT_EQ(ordered.has_value(), value.has_value());
    if (!c.refusal) {
        ASSERT_TRUE(value) << problem;
        // The library's unbounded parser serves as the reference. It throws on malformed text, so
        // it is called for accepted rows only.
        EXPECT_EQ(*value, nlohmann::json::parse(c.text));
        return;
    }
    EXPECT_FALSE(value);
    EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
}

// Gives 2 * depth characters. Depth 64 is 128 bytes, well under the row's 1000, and a million
// levels are 2000000 bytes, under 4194304, so in those rows the depth alone decides.
std::string boundedJsonNested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Rows come in pairs around a bound: 64 levels pass and 65 do not; `[1,2]` is exactly 5 bytes and
// passes, `[1,2,3]` is 7 and does not. The first row nests an object, an array and an object,
// which just fits its depth of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedJsonTest,
    ::testing::Values(BoundedJsonCase{"Object", R"({"a":[1,{"b":"c"}]})", 100, 3, nullptr},
                      BoundedJsonCase{"AtTheDepthBound", boundedJsonNested(64), 1000, 64, nullptr},
                      BoundedJsonCase{"PastTheDepthBound", boundedJsonNested(65), 1000, 64,
                                      "nested deeper than 64 levels"},
                      // A whole answer of brackets, as a hostile server sends it: refused by the scan alone.
                      BoundedJsonCase{"DeepAnswer", boundedJsonNested(1000000), 4u << 20, 64, "nested deeper than 64"},
                      BoundedJsonCase{"BracketsInStringsDoNotCount", R"(["[[[[[[[[[[", "{{{{{{{"])", 100, 1, nullptr},
                      BoundedJsonCase{"AtTheSizeBound", R"([1,2])", 5, 64, nullptr},
                      BoundedJsonCase{"PastTheSizeBound", R"([1,2,3])", 5, 64, "larger than 5 bytes"},
                      BoundedJsonCase{"Malformed", R"({"a":)", 100, 64, "parse error"},
                      BoundedJsonCase{"Empty", "", 100, 64, "parse error"},
                      BoundedJsonCase{"TrailingText", R"({} x)", 100, 64, "parse error"},
                      BoundedJsonCase{"Scalar", "42", 100, 64, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedJsonDefaultsTest, AnswersOfServicesAreBoundedByDefault) {
    EXPECT_TRUE(pf::parseBoundedJson(boundedJsonNested(pf::kDefaultJsonMaxDepth)));
    EXPECT_FALSE(pf::parseBoundedJson(boundedJsonNested(pf::kDefaultJsonMaxDepth + 1)));
    // The two quotes take the text 2 bytes past the default size. It has no nesting, so only its
    // length can be the reason for the refusal.
    EXPECT_FALSE(pf::parseBoundedJson("\"" + std::string(pf::kDefaultJsonMaxBytes, 'x') + "\""));
}

} // namespace
