/*
 * Checks that the grid's own document reader agrees with the general JSON reader on a table of
 * valid and broken texts. Each text goes through the general reader for the expected result, then
 * through readGridDocument, which must match it, and through the quick path alone, which must
 * either read the text to the same document or decline it. A declined text is no failure: the
 * general reader decides it. The table thus fixes which forms the quick path may take.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridJsonReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

namespace {

struct ReaderCase {
    const char* name;
    std::string text;
    bool quick; // read by the quick path (else handed to the general reader)
};

// One object and depth - 1 arrays around the text: nested(3) is {"a":[["x"]]}, three levels. The
// object counts as the first level, so kMaxDepth is the deepest that still passes.
std::string nested(int depth) {
    std::string s = "{\"a\":";
    for (int i = 1; i < depth; ++i)
        s += "[";
    s += "\"x\"";
    for (int i = 1; i < depth; ++i)
        s += "]";
    return s + "}";
}

class Y4AppsGridJsonReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Whatever path a text takes, the document (or its absence) is the general reader's.
TEST_P(Y4AppsGridJsonReaderTest, ReadsExactlyAsTheGeneralReader) {
    const auto& c = GetParam();
    const auto expected = Y4JSONArrayExt::getDictionaryFromJSONStr(c.text);
    EXPECT_EQ(y4grid::readGridDocument(c.text), expected);
    const auto quick = y4grid::readPlainGridDocumentForTests(c.text);
    EXPECT_EQ(quick.has_value(), c.quick);
    if (quick) {
        // A text the quick path accepts must be one the general reader accepts too; this stops a
        // mismatch before the dereference.
        ASSERT_TRUE(expected);
        EXPECT_EQ(*quick, *expected);
    }
}

// The NUL case gives its length, 11, since a plain literal would end at the NUL. \x65 in the first
// UTF-8 case is the letter e, written as an escape because a bare e would be read as another digit
// of \x9F. Utf8Limits holds U+D7FF, U+E000, U+10FFFF and U+0800, the edges next to the refused
// surrogate, too-high and overlong forms.
std::vector<ReaderCase> cases() {
    return {
        // The plain form.
        {"EmptyObject", "{}", true},
        {"Strings", R"({"gts":"g-1","e":{"eU":"http://e.example/x"},"list":["a","b"]})", true},
        {"EmptyMembers", R"({"a":{},"b":[],"c":""})", true},
        {"Literals", R"({"t":true,"f":false,"n":null,"l":[true,null]})", true},
        {"Whitespace", " \r\n\t{ \"a\" : [ \"b\" , { } ] ,\n\"c\":\"d\" } \n", true},
        {"RepeatedNameTakesLastValue", R"({"a":"1","b":"2","a":{"x":"y"}})", true},
        {"Escapes", R"({"s":"q\" b\\ s\/ \b\f\n\r\t end"})", true},
        {"Utf8", "{\"de\":\"Gr\xC3\xBC\xC3\x9F\x65\",\"ja\":\"\xE6\x97\xA5\xE6\x9C\xAC\",\"e\":\"\xF0\x9F\x98\x80\"}",
         true},
        {"Utf8Limits", "{\"a\":\"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF\xE0\xA0\x80\"}", true},
        {"DeepestAllowed", nested(Y4JSONArrayExt::kMaxDepth), true},
        // Handed on: the general reader's number and "\u" rules, its refusals and its depth limit.
        {"Numbers", R"({"i":1,"n":-2,"u":18446744073709551615,"big":1e400,"f":0.5})", false},
        {"UnicodeEscape", R"({"s":"\u00e9\ud83d\ude00"})", false},
        {"LoneSurrogateEscape", R"({"s":"\ud800"})", false},
        {"ByteOrderMark", "\xEF\xBB\xBF{\"a\":\"b\"}", false},
        {"RootArray", R"(["a"])", false},
        {"RootString", R"("a")", false},
        {"NullText", "null", false},
        {"EmptyText", "", false},
        {"TooDeep", nested(Y4JSONArrayExt::kMaxDepth + 1), false},
        {"TrailingText", R"({"a":"b"} x)", false},
        {"TwoDocuments", R"({"a":"b"}{})", false},
        {"TrailingCommaInObject", R"({"a":"b",})", false},
        {"TrailingCommaInArray", R"({"a":["b",]})", false},
        {"MissingColon", R"({"a" "b"})", false},
        {"UnquotedName", R"({a:"b"})", false},
        {"Unterminated", R"({"a":"b)", false},
        {"UnclosedObject", R"({"a":"b")", false},
        {"ControlCharacterInString", "{\"a\":\"b\x01\"}", false},
        {"NulInString", std::string("{\"a\":\"b\0c\"}", 11), false},
        {"BadEscape", R"({"a":"\x"})", false},
        {"BadLiteral", R"({"a":tru})", false},
        {"Comment", "{/* c */\"a\":\"b\"}", false},
        {"OverlongUtf8", "{\"a\":\"\xC0\x80\"}", false},
        {"SurrogateUtf8", "{\"a\":\"\xED\xA0\x80\"}", false},
        {"AboveUnicodeUtf8", "{\"a\":\"\xF4\x90\x80\x80\"}", false},
        {"TruncatedUtf8", "{\"a\":\"\xE6\x97\"}", false},
        {"StrayContinuationByte", "{\"a\":\"\x80\"}", false},
        {"Utf8OutsideString", "{\"a\":\"b\"}\xC3\xBC", false},
    };
}

INSTANTIATE_TEST_SUITE_P(Texts, Y4AppsGridJsonReaderTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
