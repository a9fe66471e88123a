// The one door into libxml2: which encodings it reads (every one this system converts, each converted to
// UTF-8 before anything is counted) and its one size bound, which holds for a single large node too.
#include "Platform/Core/XmlReader.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <iconv.h>

#include <cerrno>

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

// A document written in an encoding: the UTF-8 text converted whole by the system's converter.
std::string xmlReaderTestEncoded(const char* encoding, const std::string& utf8) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "no converter for " + std::string(encoding);
    std::string out(utf8.size() * 8 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv(cd, nullptr, nullptr, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// A declared document with the given text, written in the encoding it declares.
std::string xmlReaderTestWritten(const char* declared, const char* converter, const std::string& utf8Text) {
    return xmlReaderTestEncoded(converter, xmlReaderTestDeclared(declared, utf8Text));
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

TEST_P(XmlReaderEncodingTest, ReadsWhatTheSystemConvertsAndRefusesWhatItCannot) {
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
                              pf::XmlReader::kErrorNotInEncoding},
        // The bytes windows-1252 leaves without a character.
        XmlReaderEncodingCase{"Windows1252Undefined", xmlReaderTestDeclared("windows-1252", "x\x81"), std::nullopt,
                              pf::XmlReader::kErrorNotInEncoding},
        // Second bytes in 0x40-0x7E ('{', '\\', '@' ...) are parts of their characters.
        XmlReaderEncodingCase{"ShiftJis", xmlReaderTestDeclared("Shift_JIS", "\x93\xFA\x96\x7B\x95\x5C"),
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xA1\xA8"},
        XmlReaderEncodingCase{"ShiftJisCutInTwo", xmlReaderTestDeclared("Shift_JIS", "\x93"), std::nullopt,
                              pf::XmlReader::kErrorNotInEncoding},
        XmlReaderEncodingCase{"EucJp", xmlReaderTestDeclared("EUC-JP", "\xC6\xFC\xCB\xDC"), "\xE6\x97\xA5\xE6\x9C\xAC"},
        XmlReaderEncodingCase{"EucKr", xmlReaderTestDeclared("euc-kr", "\xC7\xD1\xB1\xB9"), "\xED\x95\x9C\xEA\xB5\xAD"},
        XmlReaderEncodingCase{"Gbk", xmlReaderTestDeclared("GBK", "\xD6\xD0\x81\x40"), "\xE4\xB8\xAD\xE4\xB8\x82"},
        XmlReaderEncodingCase{"Gb2312", xmlReaderTestDeclared("GB2312", "\xD6\xD0"), "\xE4\xB8\xAD"},
        XmlReaderEncodingCase{"Gb18030FourBytes", xmlReaderTestDeclared("GB18030", "\x81\x30\x81\x30"), "\xC2\x80"},
        XmlReaderEncodingCase{"Big5", xmlReaderTestDeclared("Big5", "\xA4\xA4\xB3\x5C"), "\xE4\xB8\xAD\xE8\xA8\xB1"},
        XmlReaderEncodingCase{"Koi8R", xmlReaderTestDeclared("KOI8-R", "\xF0\xD2\xC9"), "\xD0\x9F\xD1\x80\xD0\xB8"},
        XmlReaderEncodingCase{"Koi8U", xmlReaderTestDeclared("koi8-u", "\xA4"), "\xD1\x94"},
        XmlReaderEncodingCase{"Windows874", xmlReaderTestDeclared("windows-874", "\xCA\xC7"),
                              "\xE0\xB8\xAA\xE0\xB8\xA7"},
        // Korean as the web reads it (a lead byte may take a letter, never markup), and Vietnamese whose
        // marks join the letter before them.
        XmlReaderEncodingCase{"Cp949", xmlReaderTestDeclared("CP949", "\x81\x41"), "\xEA\xB0\x82"},
        XmlReaderEncodingCase{"Windows1258", xmlReaderTestDeclared("windows-1258", "a\xEC"), "\xC3\xA1"},
        XmlReaderEncodingCase{"Tcvn", xmlReaderTestWritten("TCVN", "TCVN", "\xE1\xBB\x87"), "\xE1\xBB\x87"},
        // Escapes and shifts that give ASCII bytes other meanings are read too: the counts come after.
        XmlReaderEncodingCase{"Iso2022Jp", xmlReaderTestDeclared("ISO-2022-JP", "\x1B$BF|\x1B(B"), "\xE6\x97\xA5"},
        XmlReaderEncodingCase{"Ibm437", xmlReaderTestWritten("IBM437", "IBM437", "\xE2\x95\x94\xC3\xA9"),
                              "\xE2\x95\x94\xC3\xA9"},
        XmlReaderEncodingCase{"Cp850", xmlReaderTestWritten("cp850", "CP850", "\xC3\x86"), "\xC3\x86"},
        XmlReaderEncodingCase{"Ibm852", xmlReaderTestWritten("IBM852", "IBM852", "\xC5\x82"), "\xC5\x82"},
        XmlReaderEncodingCase{"Koi8T", xmlReaderTestWritten("KOI8-T", "KOI8-T", "\xD2\xB3"), "\xD2\xB3"},
        XmlReaderEncodingCase{"Pt154", xmlReaderTestWritten("PTCP154", "PT154", "\xD2\xB3"), "\xD2\xB3"},
        XmlReaderEncodingCase{"Viscii", xmlReaderTestWritten("VISCII", "VISCII", "\xE1\xBA\xA0"), "\xE1\xBA\xA0"},
        XmlReaderEncodingCase{"MacCentralEurope", xmlReaderTestWritten("x-mac-ce", "MAC-CENTRALEUROPE", "\xC5\x81"),
                              "\xC5\x81"},
        XmlReaderEncodingCase{"Ebcdic", xmlReaderTestWritten("IBM037", "IBM037", "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        XmlReaderEncodingCase{"Ebcdic1140", xmlReaderTestWritten("IBM1140", "IBM1140", "\xE2\x82\xAC"), "\xE2\x82\xAC"},
        // IBM1047 writes its brackets in other bytes than IBM037, and still reads a CDATA section.
        XmlReaderEncodingCase{"Ebcdic1047", xmlReaderTestWritten("IBM1047", "IBM1047", "[\xC3\xA9]<![CDATA[<i/>]]>"),
                              "[\xC3\xA9]<i/>"},
        XmlReaderEncodingCase{"EbcdicUndeclared", xmlReaderTestEncoded("IBM037", "<?xml version=\"1.0\"?><t>x</t>"),
                              std::nullopt, pf::XmlReader::kErrorNotUtf8},
        // Wide Unicode by its mark or by the layout of the first characters, whatever the declaration says.
        XmlReaderEncodingCase{"Utf16LeMark", "\xFF\xFE" + xmlReaderTestWritten("UTF-16", "UTF-16LE", "\xE2\x82\xAC"),
                              "\xE2\x82\xAC"},
        XmlReaderEncodingCase{"Utf16BeNoMark", xmlReaderTestWritten("UTF-16", "UTF-16BE", "\xF0\x9F\x90\xA6"),
                              "\xF0\x9F\x90\xA6"},
        XmlReaderEncodingCase{"Utf16MarkNoDeclaration", "\xFF\xFE" + xmlReaderTestEncoded("UTF-16LE", "<t>x</t>"), "x"},
        XmlReaderEncodingCase{"Utf32BeMark", "\0\0\xFE\xFF" + xmlReaderTestWritten("UTF-32", "UTF-32BE", "x"), "x"},
        XmlReaderEncodingCase{"Utf32LeNoMark", xmlReaderTestWritten("UTF-32", "UTF-32LE", "x"), "x"},
        XmlReaderEncodingCase{"Utf16CutInACharacter", std::string("\xFF\xFE<\0t\0>\0x", 9), std::nullopt,
                              pf::XmlReader::kErrorNotInEncoding},
        // A wide Unicode named over bytes that write ASCII as ASCII: read as UTF-8, as libxml2 does.
        XmlReaderEncodingCase{"Utf16DeclaredOverAscii", xmlReaderTestDeclared("UTF-16", "x"), "x"},
        // A UTF-8 mark says what the bytes are, whatever the declaration claims.
        XmlReaderEncodingCase{"Utf8MarkOverADeclaration",
                              "\xEF\xBB\xBF" + xmlReaderTestDeclared("ISO-8859-1", "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        // Only what no converter of this system reads is refused.
        XmlReaderEncodingCase{"NoSuchLatin", xmlReaderTestDeclared("ISO-8859-12", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"ConverterSuffix", xmlReaderTestDeclared("LATIN1//TRANSLIT", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // Encodings whose bytes other readers show as text where this one would read markup, or the other way
        // round, are refused by name, whether the system converts them or not.
        XmlReaderEncodingCase{"Utf7", xmlReaderTestDeclared("UTF-7", "x+ADwALwB0AD4APAB0AD4-y"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Utf7Imap", xmlReaderTestDeclared("utf-7-imap", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Unicode11Utf7", xmlReaderTestDeclared("UNICODE-1-1-UTF-7", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Iso2022Kr", xmlReaderTestDeclared("ISO-2022-KR", "\x1B$)C\x0EGQ\x0F"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"CsIso2022Kr", xmlReaderTestDeclared("csISO2022KR", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Iso2022Cn", xmlReaderTestWritten("ISO-2022-CN", "ISO-2022-CN", "\xE4\xB8\xAD"),
                              std::nullopt, pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Iso2022CnExt", xmlReaderTestDeclared("ISO-2022-CN-EXT", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"HzGb2312", xmlReaderTestDeclared("HZ-GB-2312", "~{VP~}"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // Of the ISO-2022 family the web reads ISO-2022-JP alone: the others' escapes reach sets whose
        // letters are ASCII bytes ("ESC ( I": what follows is katakana).
        XmlReaderEncodingCase{"Iso2022Jp1", xmlReaderTestDeclared("ISO-2022-JP-1", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Iso2022Jp2", xmlReaderTestDeclared("ISO-2022-JP-2", "x\x1B(I<!--\x1B(By"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Iso2022Jp3", xmlReaderTestDeclared("iso-2022-jp-3", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"CsIso2022Jp2", xmlReaderTestDeclared("CSISO2022JP2", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Iso2022JpUnderscored", xmlReaderTestDeclared("ISO_2022_JP_2", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // A JOHAB lead byte takes the '<' after it.
        XmlReaderEncodingCase{"Johab", xmlReaderTestDeclared("JOHAB", "x\xD9<y"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Cp1361", xmlReaderTestDeclared("cp1361", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // Any other encoding iconv opens whose bytes can move markup, whatever its name: '[' is a letter of
        // the German ISO 646, 0xAC is '-' in ARMSCII-8, a Shift_JIS of another table takes ']' after a lead
        // byte, and '%' is a letter of the Arabic IBM 864.
        XmlReaderEncodingCase{"Iso646De", xmlReaderTestDeclared("ISO646-DE", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Din66003", xmlReaderTestDeclared("DIN_66003", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Armscii8", xmlReaderTestDeclared("ARMSCII-8", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"ShiftJisX0213", xmlReaderTestDeclared("Shift_JISX0213", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"SjisOpen", xmlReaderTestDeclared("SJIS-OPEN", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"Ibm864", xmlReaderTestDeclared("IBM864", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // A code page of EBCDIC named over ASCII bytes.
        XmlReaderEncodingCase{"EbcdicOverAscii", xmlReaderTestDeclared("IBM037", "x"), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // EBCDIC pages whose SO makes the bytes after it, markup bytes too, halves of other characters.
        XmlReaderEncodingCase{"EbcdicDoubleByte", xmlReaderTestWritten("IBM939", "IBM939", "\xE6\x97\xA5"),
                              std::nullopt, pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"EbcdicDeclaringUtf7",
                              xmlReaderTestEncoded("IBM037", xmlReaderTestDeclared("UTF-7", "x")), std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        // An encoding named where it is never read.
        XmlReaderEncodingCase{"DeclarationAfterAComment",
                              "<!-- ad -->\n<?xml version=\"1.0\" encoding=\"UTF-7\"?><t>+ZeVnLA-</t>", std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"SecondDeclaration",
                              "<?xml version=\"1.0\"?><?xml version=\"1.0\" encoding=\"UTF-7\"?><t>x</t>", std::nullopt,
                              pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"EncodingInADoctype", "<!DOCTYPE t SYSTEM \"t.dtd\" encoding=\"UTF-7\"><t>x</t>",
                              std::nullopt, pf::XmlReader::kErrorNotUtf8},
        XmlReaderEncodingCase{"DoctypeWhoseAddressSaysEncoding",
                              "<!DOCTYPE t SYSTEM \"http://a/encoding.dtd\"><?xml-stylesheet href=\"s\"?><t>x</t>",
                              "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a refusal for the encoding says: the encoding as declared, and for bytes that are no text of it
// the line and the byte.
TEST(XmlReaderTest, EncodingRefusalsSayWhatIsWrong) {
    const auto refusal = [](const std::string& document) {
        const auto read = pf::XmlReader::read(document, {});
        return read.error ? read.error->message : std::string("read");
    };
    EXPECT_EQ(refusal(xmlReaderTestDeclared("x-no-such", "x")),
              "the document's encoding is not read: x-no-such (this system has no converter for it)");
    EXPECT_EQ(refusal(xmlReaderTestDeclared("UTF-7", "x")),
              "the document's encoding is not read: UTF-7 (it can write markup that other readers of the same bytes "
              "see as plain text, so the web reads no document in it)");
    for (const char* name : {"ISO-2022-JP-2", "JOHAB", "ISO646-DE"})
        EXPECT_EQ(refusal(xmlReaderTestDeclared(name, "x")),
                  std::string("the document's encoding is not read: ") + name +
                      " (it can write markup that other readers of the same bytes see as plain text, so the web "
                      "reads no document in it)");
    // In an EBCDIC page of double-byte characters a reader of the bytes in the page the declaration is
    // read in sees "<!--" where this one would read three characters between SO and SI.
    for (const char* name : {"IBM937", "IBM939", "IBM933", "IBM935", "IBM1364"}) {
        std::string hidden = xmlReaderTestWritten(name, name, "x");
        hidden.insert(hidden.rfind(xmlReaderTestEncoded(name, "x")),
                      "\x0E\x41" + xmlReaderTestEncoded("IBM037", "<!--") + "\x41\x0F");
        EXPECT_EQ(refusal(hidden), std::string("the document's encoding is not read: ") + name +
                                       " (it can write markup that other readers of the same bytes see as plain "
                                       "text, so the web reads no document in it)");
    }
    EXPECT_EQ(refusal("<!-- ad -->\n<?xml version=\"1.0\" encoding=\"UTF-7\"?><t/>"),
              "the document names an encoding in an XML declaration that is not at the start, which is never read: "
              "only the XML declaration at the very start names it");
    EXPECT_EQ(refusal("<!DOCTYPE t encoding='UTF-7'><t/>"),
              "the document names an encoding in its DOCTYPE, which is never read: only the XML declaration at the "
              "very start names it");
    EXPECT_EQ(refusal("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<VAST>\n<AdTitle>Caf\x81</AdTitle></VAST>"),
              "the document is not windows-1252 text: line 3 holds the byte 0x81, which begins no character of it");
    EXPECT_EQ(refusal(xmlReaderTestDeclared("Shift_JIS", "") + "\x93"),
              "the document ends inside a character of Shift_JIS");
    EXPECT_EQ(refusal(xmlReaderTestDeclared("Shift_JIS", "\x93")),
              "the document is not Shift_JIS text: line 2 holds the byte 0x93, which begins no character of it");
}

// An EBCDIC page is read only when it reads the bytes IBM037 (in which its declaration is read) reads as
// markup as the same characters: in the pages that read IBM037's "!" as a letter, "<!-- />" opens an empty
// element, and an impression a reader of the bytes in IBM037 sees in a comment would be read. IBM285
// writes only its brackets in other bytes.
TEST(XmlReaderTest, AnEbcdicPageReadsTheMarkupBytesAsIbm037Does) {
    const struct {
        const char* page;
        bool read;
    } cases[] = {{"IBM037", true},   {"IBM1047", true},  {"IBM1140", true},    {"IBM285", true},
                 {"IBM273", false},  {"IBM280", false},  {"IBM871", false},    {"IBM1141", false},
                 {"IBM1144", false}, {"IBM1149", false}, {"EBCDIC-IT", false}, {"EBCDIC-AT-DE", false},
                 {"IBM500", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const auto read = pf::XmlReader::read(
            xmlReaderTestEncoded("IBM037", std::string("<?xml version=\"1.0\" encoding=\"") + c.page +
                                               "\"?>\n<t><!-- /><Impression>x</Impression> --></t>"),
            {});
        if (c.read) {
            EXPECT_EQ(xmlReaderTestRootText(read), "");
            EXPECT_FALSE(read.error) << read.error->message;
        } else {
            EXPECT_FALSE(read.document) << *xmlReaderTestRootText(read);
            ASSERT_TRUE(read.error);
            EXPECT_EQ(read.error->code, pf::XmlReader::kErrorNotUtf8);
            EXPECT_EQ(read.error->message, std::string("the document's encoding is not read: ") + c.page +
                                               " (it can write markup that other readers of the same bytes see as "
                                               "plain text, so the web reads no document in it)");
        }
    }
}

// The counts before the parse look at the text parsed: a Shift_JIS character whose second byte is ']'
// right before "]>" inside a CDATA section does not end the section for the count, so the start tag with
// too many attributes that follows is still seen (read as raw bytes, the section would end there and an
// opened quote would hide that tag's attributes).
TEST(XmlReaderTest, CountsBeforeTheParseSeeTheConvertedText) {
    std::string attributes;
    for (int i = 0; i < 300; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><t><![CDATA[\x81\x5D]><a title=\"]]><b" + attributes + "/></t>";
    const auto read = pf::XmlReader::read(document, {});
    EXPECT_FALSE(read.document);
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->code, pf::XmlReader::kErrorTooLarge) << read.error->message;

    // In EBCDIC an '=' is the byte 0x7E: the attributes are counted on the converted text.
    std::string ebcdicAttributes;
    for (int i = 0; i < 300; ++i)
        ebcdicAttributes += " a" + std::to_string(i) + "=\"1\"";
    const auto ebcdic =
        pf::XmlReader::read(xmlReaderTestWritten("IBM037", "IBM037", "<b" + ebcdicAttributes + "/>"), {});
    ASSERT_TRUE(ebcdic.error);
    EXPECT_EQ(ebcdic.error->code, pf::XmlReader::kErrorTooLarge) << ebcdic.error->message;

    // The size bound holds for the text parsed: 600 KOI8-R letters are 1200 bytes of UTF-8.
    pf::XmlReader::Options small;
    small.limits.maxBytes = 1000;
    const auto wide = pf::XmlReader::read(xmlReaderTestDeclared("KOI8-R", std::string(600, '\xF0')), small);
    ASSERT_TRUE(wide.error);
    EXPECT_EQ(wide.error->code, pf::XmlReader::kErrorTooLarge) << wide.error->message;
}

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
