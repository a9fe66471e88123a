// The one door into libxml2: which encodings it reads (those that write ASCII as ASCII, so the raw-text
// checks see what is parsed) and its one size bound, which holds for a single large node too.
#include "Platform/Core/XmlReader.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

// The text of the root element, when the document was read.
std::optional<std::string> xmlReaderTestRootText(const pf::XmlReader::Result& read) {
    if (!read.document)
        return std::nullopt;
    xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(read.document.get()));
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

std::string xmlReaderTestDeclared(const char* encoding, const std::string& text) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<t a=\"1\">" + text + "</t>";
}

struct XmlReaderEncodingCase {
    const char* name;
    std::string document;
    std::optional<std::string> text; // none: refused
    int code = 0;                    // the refusal's
};

void PrintTo(const XmlReaderEncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlReaderEncodingTest : public testing::TestWithParam<XmlReaderEncodingCase> {};

TEST_P(XmlReaderEncodingTest, ReadsAsciiCompatibleEncodingsAndRefusesOthers) {
    const auto& c = GetParam();
    const auto read = pf::XmlReader::read(c.document, {});
    EXPECT_EQ(xmlReaderTestRootText(read), c.text);
    if (c.text) {
        EXPECT_FALSE(read.error) << read.error->message;
    } else {
        ASSERT_TRUE(read.error);
        EXPECT_EQ(read.error->code, c.code) << read.error->message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    XmlReader, XmlReaderEncodingTest,
    testing::Values(
        XmlReaderEncodingCase{"NoDeclarationIsUtf8", "<t>Caf\xC3\xA9</t>", "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"DeclaredUtf8", xmlReaderTestDeclared("utf-8", "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"Latin1", xmlReaderTestDeclared("ISO-8859-1", "Caf\xE9"), "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"Latin1InOddCase", xmlReaderTestDeclared("iSo-8859-1", "Caf\xE9"), "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"Latin1InSingleQuotes", "<?xml version='1.0' encoding = 'latin1' ?><t>Caf\xE9</t>",
                              "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"Latin9", xmlReaderTestDeclared("ISO-8859-15", "\xA4"), "\xE2\x82\xAC"},
        XmlReaderEncodingCase{"Latin2", xmlReaderTestDeclared("ISO_8859-2", "\xB1"), "\xC4\x85"},
        XmlReaderEncodingCase{"Windows1252", xmlReaderTestDeclared("windows-1252", "\x93\x80\x94"),
                              "\xE2\x80\x9C\xE2\x82\xAC\xE2\x80\x9D"},
        XmlReaderEncodingCase{"Windows1250", xmlReaderTestDeclared("WINDOWS-1250", "\x8A"), "\xC5\xA0"},
        XmlReaderEncodingCase{"Cp1251", xmlReaderTestDeclared("CP1251", "\xC0"), "\xD0\x90"},
        XmlReaderEncodingCase{"UsAscii", xmlReaderTestDeclared("US-ASCII", "Cafe"), "Cafe"},
        XmlReaderEncodingCase{"UsAsciiWithAHighByte", xmlReaderTestDeclared("US-ASCII", "Caf\xE9"), std::nullopt,
                              pf::XmlReader::kErrorMalformed},
        // A UTF-8 mark says what the bytes are, whatever the declaration claims.
        XmlReaderEncodingCase{"Utf8MarkOverADeclaration",
                              "\xEF\xBB\xBF" + xmlReaderTestDeclared("ISO-8859-1", "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"Utf16Declared", xmlReaderTestDeclared("UTF-16", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Ebcdic", xmlReaderTestDeclared("IBM037", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"ShiftJis", xmlReaderTestDeclared("Shift_JIS", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"NoSuchLatin", xmlReaderTestDeclared("ISO-8859-12", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Utf32Mark", std::string("\xFF\xFE\0\0<\0\0\0", 8), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8}),
    [](const auto& info) { return std::string(info.param.name); });

// One number bounds a document and so any node in it: a text, comment or CDATA node larger than the
// parser's own 10,000,000-byte limit reads while the whole is within it; a byte more is refused,
// whatever larger bound a caller asks for.
TEST(XmlReaderTest, OneSizeBoundForTheDocumentAndEachNodeInIt) {
    EXPECT_EQ(pf::XmlReader::kMaxDocumentBytes, 16777216u);
    const auto filled = [](const std::string& open, const std::string& close, std::size_t total) {
        return "<t>" + open + std::string(total - 7 - open.size() - close.size(), 'x') + close + "</t>";
    };
    for (const auto& [open, close] :
         {std::pair<std::string, std::string>{"", ""}, {"<![CDATA[", "]]>"}, {"<!--", "-->"}}) {
        const std::string atBound = filled(open, close, pf::XmlReader::kMaxDocumentBytes);
        ASSERT_EQ(atBound.size(), pf::XmlReader::kMaxDocumentBytes);
        const auto read = pf::XmlReader::read(atBound, {});
        EXPECT_TRUE(read.document) << open << (read.error ? read.error->message : "");

        pf::XmlReader::Options larger;
        larger.limits.maxBytes = 2 * pf::XmlReader::kMaxDocumentBytes;
        const auto over = pf::XmlReader::read(filled(open, close, pf::XmlReader::kMaxDocumentBytes + 1), larger);
        EXPECT_FALSE(over.document);
        ASSERT_TRUE(over.error);
        EXPECT_EQ(over.error->code, pf::XmlReader::kErrorTooLarge);
        EXPECT_NE(over.error->message.find("(16777216 bytes)"), std::string::npos) << over.error->message;
    }
}

} // namespace
