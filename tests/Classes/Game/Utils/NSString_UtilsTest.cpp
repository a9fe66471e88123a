/*
 * Checks the string helpers: parsing a form-encoded query, unescaping, trimming, comparing without
 * case, and fitting a font to a width. Query parsing is table driven, each row giving a query and
 * the dictionary it should become. The font tests measure a word first and derive their tight
 * widths from it, so those widths rest on no fixed glyph sizes.
 */
#include "Classes/Game/Utils/NSString_Utils.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

struct QueryCase {
    const char* query;
    const char* expected; // the dictionary as JSON
};

class NSString_UtilsQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(NSString_UtilsQueryTest, ParsesFormEncodedPairs) {
    const QueryCase c = GetParam();
    EXPECT_EQ(NSString_Utils::queryDictionaryFromFormEncodedString(c.query), nlohmann::json::parse(c.expected))
        << c.query;
}

// Names are decoded as well as values: x+y=%41 gives "x y" with "A". Empty pieces between "&" are
// skipped, a repeated name keeps its last value, and a pair that cannot be decoded is dropped
// without losing the ones after it, so %zz=1&ok=%C3%A9 still yields ok.
INSTANTIATE_TEST_SUITE_P(
    Cases, NSString_UtilsQueryTest,
    ::testing::Values(QueryCase{"a=1&b=2&&c", R"({"a":"1","b":"2","c":""})"}, QueryCase{"a=1&a=2", R"({"a":"2"})"},
                      QueryCase{"x+y=%41", R"({"x y":"A"})"}, QueryCase{"", "{}"}, QueryCase{"&&", "{}"},
                      QueryCase{"k=v=w", R"({"k":"v=w"})"}, // only the first "=" separates
                      QueryCase{"=v&k=", R"({"":"v","k":""})"},
                      QueryCase{"bad=%4&ok=1", R"({"ok":"1"})"}, // a malformed escape drops its pair
                      QueryCase{"%zz=1&ok=%C3%A9", R"({"ok":"é"})"}, QueryCase{"bin=%FF&ok=%2B", R"({"ok":"+"})"}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, p.query);
    }); // not UTF-8: dropped

TEST(NSString_UtilsTest, UnescapingDecodesPlusAndPercentAndRejectsMalformedEscapes) {
    // A literal "+" becomes a space but the one decoded from %2b stays, so pluses cannot be
    // replaced after the escapes are decoded.
    EXPECT_EQ(NSString_Utils::stringByUnescapingFromURLQuery("a+b%20c%2b"), "a b c+");
    // Too few digits after "%", or a character that is not a hex digit, fails the whole string: in
    // %%41 the first "%" is followed by "%4".
    for (const char* bad : {"%", "%4", "abc%", "%G1", "%%41"})
        EXPECT_FALSE(NSString_Utils::stringByUnescapingFromURLQuery(bad).has_value()) << bad;
}

TEST(NSString_UtilsTest, TrimAndHasTextIgnoreWhiteSpaceAndLineBreaks) {
    EXPECT_EQ(NSString_Utils::trim(" \t\n hello world \r\n"), "hello world");
    // No-break space, ideographic space and line separator count as white space too.
    EXPECT_EQ(NSString_Utils::trim("\u00a0\u3000wide\u2028"), "wide");
    EXPECT_EQ(NSString_Utils::trim("none"), "none");
    EXPECT_EQ(NSString_Utils::trim(" \xff "), "\xff"); // not UTF-8: ASCII white space only
    EXPECT_TRUE(NSString_Utils::hasText(" x "));
    EXPECT_FALSE(NSString_Utils::hasText(""));
    EXPECT_FALSE(NSString_Utils::hasText(" \n\t\u00a0"));
}

TEST(NSString_UtilsTest, ComparesIgnoringCase) {
    EXPECT_TRUE(NSString_Utils::isEqualToStringIgnoreCase("Corvo", "cORVO"));
    EXPECT_TRUE(NSString_Utils::isEqualToStringIgnoreCase("ÉCOLE", "école"));
    // An e followed by a combining acute accent equals the single character É, so comparing needs
    // normalisation as well as case folding.
    EXPECT_TRUE(NSString_Utils::isEqualToStringIgnoreCase("e\u0301", "\u00c9"));
    EXPECT_TRUE(NSString_Utils::isEqualToStringIgnoreCase("", ""));
    EXPECT_FALSE(NSString_Utils::isEqualToStringIgnoreCase("Corvo", "Corv"));
    EXPECT_FALSE(NSString_Utils::isEqualToStringIgnoreCase("a", "\xff"));
}

TEST(NSString_UtilsTest, FittingKeepsAFontThatFitsAndShrinksOneThatDoesNot) {
    const pf::Font font = pf::Font::systemFont(20);
    const std::string text = "Tap the parrot";
    EXPECT_EQ(NSString_Utils::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(text, font, {500, 200},
                                                                                      pf::LineBreakMode::WordWrap),
              font);
    EXPECT_EQ(NSString_Utils::computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, 500), font);

    // Half of what "parrot" takes at 20 points cannot hold that word, so a smaller font must come
    // back and must make the word fit.
    const pf::Size wide = NSString_Utils::y4SizeWithFont("parrot", font);
    const pf::Font fitted =
        NSString_Utils::computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, wide.width / 2);
    EXPECT_LT(fitted.pointSize(), font.pointSize());
    EXPECT_LE(NSString_Utils::y4SizeWithFont("parrot", fitted).width, wide.width / 2);
    // A width no text fits ends at the smallest size instead of looping.
    EXPECT_GE(NSString_Utils::computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, 0.5).pointSize(), 1.0);
}

TEST(NSString_UtilsTest, SizeWithMinimumFontReportsTheLargerOfFittedAndMinimum) {
    const pf::Font font = pf::Font::systemFont(30);
    const std::string text = "Corvo repeats";
    const double width = NSString_Utils::y4SizeWithFont("repeats", font).width / 2;
    const pf::Font fitted = NSString_Utils::computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, width);

    double actual = 0;
    const pf::Size size = NSString_Utils::y4SizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(
        text, font, 1, &actual, width, pf::LineBreakMode::TruncateTail);
    // A minimum of 1 does not exceed the fitted size, so the fitted size is reported, exactly as
    // the fitting call returned it.
    EXPECT_EQ(actual, fitted.pointSize());
    EXPECT_EQ(size.width, std::ceil(size.width));
    EXPECT_EQ(size.height, std::ceil(size.height));
    EXPECT_LE(size.width, std::ceil(width));

    // A minimum of 29 lies above the fitted size, so the minimum wins even though the word no
    // longer fits the width.
    NSString_Utils::y4SizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(text, font, 29, &actual, width,
                                                                                 pf::LineBreakMode::TruncateTail);
    EXPECT_EQ(actual, 29);
    // The actual size is optional.
    NSString_Utils::y4SizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(text, font, 1, nullptr, width,
                                                                                 pf::LineBreakMode::TruncateTail);
}

} // namespace
