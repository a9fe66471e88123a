/*
 * Pins down how loosely typed JSON is read: dictionary lookups by key, parsing of raw text,
 * strings by array index, and bytes turned into hex. A shared constant document holds one value of
 * each kind, and the readers answer with an empty optional when the type does not fit. The
 * text-based array reader is expected to agree with the parse followed by the dictionary lookup,
 * except that absent text gives an empty array.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/Utils/NSArrayY4Extensions.h"
#include "Y4Marketing/Classes/Utils/NSData_Y4HexAdditions.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"
#include "support/LogCapture.h"

namespace {

// The nested braces become an object for `obj`, since the inner pair starts with a string, but an
// array for `arr`, since `1, 2` does not.
const nlohmann::json kDoc = {{"obj", {{"k", "v"}}}, {"arr", {1, 2}}, {"str", "text"}, {"num", 7},
                             {"real", 2.5},         {"flag", true},  {"nul", nullptr}};

TEST(Y4JSONArrayExtTest, TypedReadsAnswerNothingForAnotherType) {
    using X = Y4JSONArrayExt;
    EXPECT_EQ(X::getDictionaryFromJSONDictForKey(kDoc, "obj"), kDoc["obj"]);
    EXPECT_FALSE(X::getDictionaryFromJSONDictForKey(kDoc, "arr"));
    EXPECT_EQ(X::getStringFromJSONDictForKey(kDoc, "str"), "text");
    EXPECT_FALSE(X::getStringFromJSONDictForKey(kDoc, "num"));
    EXPECT_EQ(X::getNumberFromJSONDictForKey(kDoc, "num"), 7);
    EXPECT_EQ(X::getNumberFromJSONDictForKey(kDoc, "real"), 2.5);
    // Booleans pass as numbers, so `true` reads as 1, while the text under `str` is not converted.
    EXPECT_EQ(X::getNumberFromJSONDictForKey(kDoc, "flag"), 1);
    EXPECT_FALSE(X::getNumberFromJSONDictForKey(kDoc, "str"));
    EXPECT_FALSE(X::getNumberFromJSONDictForKey(kDoc, "missing"));
    // Not an object at all.
    EXPECT_FALSE(X::getStringFromJSONDictForKey(nlohmann::json::array({"str"}), "str"));
    EXPECT_FALSE(X::getArrayFromJSONDictForKey("text", "str"));
}

TEST(Y4JSONArrayExtTest, ArraysWrapASingleValue) {
    EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictForKey(kDoc, "arr"), kDoc["arr"]);
    EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictForKey(kDoc, "str"), nlohmann::json::array({"text"}));
    // A key that holds null is still present and is wrapped as `[null]`, unlike a missing key,
    // which gives nothing.
    EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictForKey(kDoc, "nul"), nlohmann::json::array({nullptr}));
    EXPECT_FALSE(Y4JSONArrayExt::getArrayFromJSONDictForKey(kDoc, "missing"));
}

TEST(Y4JSONArrayExtTest, ParsingTextFromOutside) {
    EXPECT_EQ(Y4JSONArrayExt::getDictionaryFromJSONStr(R"({"a":[1]})"), (nlohmann::json{{"a", {1}}}));
    EXPECT_EQ(Y4JSONArrayExt::getDictionaryFromJSONStr("[1,2]"), nlohmann::json::array({1, 2}));
    // The six texts below are all refused, yet they may produce just one warning between them.
    // `42` is valid JSON but is neither an object nor an array.
    corvo::test::LogCapture log;
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("null"),
          std::optional<std::string>("42"), std::optional<std::string>("{\"a\":"),
          std::optional<std::string>("\xFF{}")})
        EXPECT_FALSE(Y4JSONArrayExt::getDictionaryFromJSONStr(text));
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 1);

    // Hostile nesting is refused before it is built.
    EXPECT_FALSE(Y4JSONArrayExt::getDictionaryFromJSONStr(std::string(100000, '[') + std::string(100000, ']')));
    // 500 levels must still parse, so the nesting limit lies somewhere between 500 and the 100000
    // refused above.
    const std::string ok = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(Y4JSONArrayExt::getDictionaryFromJSONStr(ok));
    // Brackets inside strings do not count.
    EXPECT_TRUE(Y4JSONArrayExt::getDictionaryFromJSONStr("{\"a\":\"" + std::string(1000, '[') + "\\\"\"}"));

    // Parsed text answers as its dictionary would; only no text at all gives a new empty array.
    EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictStrForKey(R"({"k":"v"})", "k"), nlohmann::json::array({"v"}));
    EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictStrForKey(R"({"k":[1,2]})", "k"), nlohmann::json::array({1, 2}));
    // No text, empty text and the JSON text `null` count alike as "no text at all".
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("null")})
        EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictStrForKey(text, "k"), nlohmann::json::array());
    // Here there is text, but it lacks the key, is broken, or holds an array instead of an object,
    // so the answer is nothing rather than an empty array.
    for (const std::string text : {R"({"x":1})", "{\"k\":", "not json", "[1]"})
        EXPECT_EQ(Y4JSONArrayExt::getArrayFromJSONDictStrForKey(text, "k"), std::nullopt) << text;
}

TEST(NSArrayY4ExtensionsTest, StringAtIndex) {
    const nlohmann::json a = {"a", 1, nullptr};
    EXPECT_EQ(NSArrayY4Extensions::NSStringAtIndex(a, 0), "a");
    EXPECT_FALSE(NSArrayY4Extensions::NSStringAtIndex(a, 1));
    EXPECT_FALSE(NSArrayY4Extensions::NSStringAtIndex(a, 2));
    // The array has three elements, so index 3 is the first one past the end; a negative index is
    // refused in the same way.
    EXPECT_FALSE(NSArrayY4Extensions::NSStringAtIndex(a, 3));
    EXPECT_FALSE(NSArrayY4Extensions::NSStringAtIndex(a, -1));
    EXPECT_FALSE(NSArrayY4Extensions::NSStringAtIndex("a", 0));
}

TEST(NSData_Y4HexAdditionsTest, UpperCaseHexWithoutSeparators) {
    // 0x0A must give two digits, so the leading zero is kept.
    EXPECT_EQ(NSData_Y4HexAdditions::stringWithHexBytes({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(NSData_Y4HexAdditions::stringWithHexBytes({}), "");
}

} // namespace
