/*
 * Pins down a UTF-8 check that must turn away malformed bytes, and form decoding that must give no
 * value rather than a damaged string.
 */
#include <gtest/gtest.h>

#include "Platform/Core/TextCoding.h"

namespace {

TEST(TextCodingTest, Utf8IsStrict) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xF0\x9F\x90\xA6", true},
        {"\xC0\xAF", false},     // overlong
        {"\xED\xA0\x80", false}, // surrogate
        {"\xF4\x90\x80\x80", false},
        {"\xC3", false},
        {"\xFF", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(pf::isValidUtf8(text), valid) << text;
}

TEST(TextCodingTest, FormFieldsDecodeInOrderAndLeaveOutWhatDoesNotDecode) {
    EXPECT_EQ(pf::formUnescape("a+b%2Bc%C3%A9"), "a b+c\xC3\xA9");
    EXPECT_EQ(pf::formUnescape("%4"), std::nullopt);
    EXPECT_EQ(pf::formUnescape("%zz"), std::nullopt);
    EXPECT_EQ(pf::formUnescape("%FF"), std::nullopt) << "not UTF-8";
    // Of the five pieces between ampersands, the empty one and the one with a bad escape drop out;
    // the rest keep the text's order, unsorted.
    const std::vector<std::pair<std::string, std::string>> expected = {{"b", "2"}, {"flag", ""}, {"a", "x y"}};
    EXPECT_EQ(pf::formFields("b=2&&flag&bad=%G1&a=x+y"), expected);
}

} // namespace
