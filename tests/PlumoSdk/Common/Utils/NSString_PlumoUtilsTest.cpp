/*
 * Checks the string helpers for form queries, URL escaping, blank text and number formatting with
 * fixed inputs and results.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"

TEST(NSString_PlumoUtilsTest, FormQueryParsing) {
    // The later "a=2" replaces "a=1", the malformed "%zz" drops "e" altogether, and "x%3Dy+z"
    // decodes to "x=y z".
    const auto q = NSString_PlumoUtils::queryDictionaryFromFormEncodedString("a=1&b=&&c&d=x%3Dy+z&e=%zz&a=2");
    EXPECT_EQ(q, (std::map<std::string, std::string>{{"a", "2"}, {"b", ""}, {"c", ""}, {"d", "x=y z"}}));
    EXPECT_EQ(NSString_PlumoUtils::queryDictionaryFromFormEncodedString("a=1&b=&&c"),
              (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}, {"c", ""}}));
    // 0xC3 alone is an unfinished UTF-8 sequence, so there is no result.
    EXPECT_FALSE(NSString_PlumoUtils::stringByUnescapingFromURLQuery("%C3").has_value());
    EXPECT_EQ(NSString_PlumoUtils::stringByEscapingToURLQuery("a b&c/é"), "a%20b%26c%2F%C3%A9");
    EXPECT_TRUE(NSString_PlumoUtils::hasText(" x\n"));
    EXPECT_FALSE(NSString_PlumoUtils::hasText(" \t\n"));
}

TEST(NSString_PlumoUtilsTest, OneNumberFillsOnlyItsPlaceholder) {
    // Only the first number placeholder is filled; "%%" becomes one "%" without using up the
    // number.
    const std::pair<const char*, const char*> cases[] = {
        {"%d coins waiting for you!", "25 coins waiting for you!"},
        {"Collect %ld coins, %d more!", "Collect 25 coins, %d more!"},
        {"%s and %n stay text, %@ fills", "%s and %n stay text, 25 fills"},
        {"100%% sure: %lu", "100% sure: 25"},
        {"no number", "no number"},
        {"trailing %", "trailing %"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(NSString_PlumoUtils::formatWithOneNumber(format, 25), expected) << format;
}
