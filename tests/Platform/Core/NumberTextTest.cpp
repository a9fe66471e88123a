// Text from outside becomes a number only when it is one and fits: no exception, no wrap.
#include "Platform/Core/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// One text read as two types, where nullopt means it is refused for that type. For example, 65536
// fits an int32 but is one past the largest uint16, and -7 has no unsigned value.
struct IntegerCase {
    const char* text;
    std::optional<std::int64_t> asInt32;
    std::optional<std::int64_t> asUint16;
};

TEST(NumberText, IntegersInRangeOrNone) {
    const IntegerCase cases[] = {
        {"42", 42, 42},
        {" \t+42\r\n", 42, 42},
        {"-7", -7, std::nullopt},
        {"2147483647", INT32_MAX, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
        {"-2147483649", std::nullopt, std::nullopt},
        {"65535", 65535, 65535},
        {"65536", 65536, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"++3", std::nullopt, std::nullopt},
        {"12px", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"3.5", std::nullopt, std::nullopt},
    };
    // The two reads give optionals of different types; this turns both into the table's type,
    // keeping the value and passing an empty one through.
    auto widen = [](auto v) { return v ? std::optional<std::int64_t>(*v) : std::nullopt; };
    for (const auto& c : cases) {
        // The quotes make blanks and the empty text visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(widen(pf::integerFromText<std::int32_t>(c.text)), c.asInt32);
        EXPECT_EQ(widen(pf::integerFromText<std::uint16_t>(c.text)), c.asUint16);
    }
}

TEST(NumberText, APrefixReadSaysWhereTheNumberEnds) {
    // Starts at a value that no read below should give, so the first check shows that it was
    // written.
    std::size_t used = 99;
    // The count includes leading blanks: the space and the 8 make 2, and the dot ends the integer.
    EXPECT_EQ(pf::integerFromText<int>(" 8.1", &used), 8);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(pf::integerFromText<int>("12px", &used), 12);
    EXPECT_EQ(used, 2u);
    // The exponent belongs to the number: 2.5e1 is five characters and gives 25, and the x is left
    // over.
    EXPECT_EQ(pf::doubleFromText("2.5e1x", &used), 25.0);
    EXPECT_EQ(used, 5u);
    // Digits past the range are still no value, even as a prefix.
    EXPECT_EQ(pf::integerFromText<int>("99999999999:00", &used), std::nullopt);
    EXPECT_EQ(pf::integerFromText<int>("px", &used), std::nullopt);
    // Base 16 takes bare digits with no 0x in front, and the count may be null when it is not
    // wanted.
    EXPECT_EQ(pf::integerFromText<std::uint32_t>("ff8000", nullptr, 16), 0xff8000u);
}

TEST(NumberText, DoublesFiniteOrNone) {
    EXPECT_EQ(pf::doubleFromText(" +1.25 "), 1.25);
    EXPECT_EQ(pf::doubleFromText("-3e2"), -300.0);
    EXPECT_EQ(pf::doubleFromText(".5"), 0.5);
    // 1e400 is past the largest double, about 1.8e308. The words for infinity and NaN and the
    // hexadecimal 0x1p3 are forms that strtod would accept, but they are refused here.
    for (const char* bad : {"", "inf", "-infinity", "nan", "1e400", "1.5.2", "0x1p3", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pf::doubleFromText(bad), std::nullopt);
    }
}

} // namespace
