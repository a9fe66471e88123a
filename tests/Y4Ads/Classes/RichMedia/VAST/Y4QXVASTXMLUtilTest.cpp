#include <gtest/gtest.h>

#include <libxml/tree.h>

#include "Platform/Core/FileUtils.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/HostileXml.h"
#include "support/LogCapture.h"
#include "support/PaddedDocument.h"
#include "support/TestEnv.h"

namespace {

VastXmlData utilBytes(const std::string& s) {
    return VastXmlData(s.begin(), s.end());
}

nlohmann::json queryOne(const std::string& xml, const std::string& query) {
    auto result = vastXmlQueryData(utilBytes(xml), query);
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(result->size(), 1u);
    return result->at(0);
}

TEST(Y4QXVASTXMLUtilTest, FoldsTextKeepsCdataAndComments) {
    auto a = queryOne("<r><a> x <![CDATA[ y ]]> z <!--note--></a></r>", "//a");
    EXPECT_EQ(a["nodeName"], "a");
    EXPECT_EQ(a["nodeContent"], "xz");
    ASSERT_EQ(a["nodeChildArray"].size(), 2u);
    EXPECT_EQ(a["nodeChildArray"][0]["nodeContent"], " y ");
    EXPECT_FALSE(a["nodeChildArray"][0].contains("nodeName"));
    EXPECT_EQ(a["nodeChildArray"][1], (nlohmann::json{{"nodeName", "comment"}, {"nodeContent", "note"}}));
}

TEST(Y4QXVASTXMLUtilTest, AttributesInOrderTrimmedAndEmptyElement) {
    auto t = queryOne("<r><Tracking id=\" 7 \" event=\"start\"/></r>", "//Tracking");
    EXPECT_EQ(t, (nlohmann::json{{"nodeName", "Tracking"},
                                 {"nodeAttributeArray",
                                  {{{"attributeName", "id"}, {"nodeContent", "7"}},
                                   {{"attributeName", "event"}, {"nodeContent", "start"}}}}}));
    EXPECT_EQ(queryOne("<r><e/></r>", "//e"), (nlohmann::json{{"nodeName", "e"}}));
    // An element with only blank text still gets its (empty) text.
    EXPECT_EQ(queryOne("<r><e>\n  </e></r>", "//e")["nodeContent"], "");
}

TEST(Y4QXVASTXMLUtilTest, AttributeQueryMatchesTheAttributeNode) {
    auto v = queryOne("<VAST version=\"2.0\"><Ad/></VAST>", "/VAST/@version");
    EXPECT_EQ(v, (nlohmann::json{{"nodeName", "version"}, {"nodeContent", "2.0"}}));
    // Other node kinds that XPath can answer do not break the conversion.
    EXPECT_TRUE(vastXmlQueryData(utilBytes("<r xmlns:p=\"urn:x\"/>"), "//namespace::*").has_value());
    EXPECT_TRUE(vastXmlQueryData(utilBytes("<r/>"), "/").has_value());
}

TEST(Y4QXVASTXMLUtilTest, ADocumentThatDeclaresEntitiesOrIsTooLargeIsRefused) {
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    auto document = [](std::size_t entityBytes, int references) {
        std::string refs;
        for (int i = 0; i < references; ++i)
            refs += "&big;";
        return "<!DOCTYPE VAST [<!ENTITY big \"" + std::string(entityBytes, 'x') +
               "\">]><VAST version=\"2.0\"><Ad><InLine><Impression>" + refs + "</Impression></InLine></Ad></VAST>";
    };
    // 50 KB named 400 times: a 70 KB document whose impression would read as 20 MB. A VAST document
    // needs no declarations, so even a modest entity is refused with its subset.
    EXPECT_FALSE(vastXmlQueryData(utilBytes(document(50000, 400)), "//Impression").has_value());
    EXPECT_FALSE(vastXmlValidateSyntax(utilBytes(document(50000, 400))));
    EXPECT_FALSE(vastXmlQueryData(utilBytes(document(10, 3)), "//Impression").has_value());
    EXPECT_TRUE(log.contains("Document refused: the document declares an internal subset."));
    // No document is larger than a fetched one may be.
    std::string huge = "<r>" + std::string(16u * 1024 * 1024, ' ') + "</r>";
    EXPECT_FALSE(vastXmlQueryData(utilBytes(huge), "//r").has_value());
    EXPECT_TRUE(log.contains("Document too large"));
}

// What would hide attributes from the start tags (defaults, entities, another encoding) and the plain
// excesses are refused on the ads' parse thread before any tree is built, by every entry of the reader
// and so by the parser; the same document without the trick reads.
class Y4QXVASTXMLUtilHostileTest : public testing::TestWithParam<corvo::test::HostileXmlCase> {
protected:
    void TearDown() override { Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone); }
};

TEST_P(Y4QXVASTXMLUtilHostileTest, IsRefusedByEveryEntry) {
    const std::string content = "<Ad id=\"a\"><InLine><Impression>http://ads.test/i</Impression></InLine></Ad>";
    ASSERT_TRUE(vastXmlParseDocument(utilBytes(corvo::test::hostileXmlElement("VAST", " version=\"2.0\"", content))));
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    const VastXmlData data = utilBytes(GetParam().document("VAST", content));
    EXPECT_FALSE(vastXmlParseDocument(data));
    EXPECT_FALSE(vastXmlValidateSyntax(data));
    EXPECT_FALSE(vastXmlQueryData(data, "//Impression").has_value());
    EXPECT_FALSE(vastXmlValidateAgainstSchema(data, vastSchemaData()));
    EXPECT_EQ(Y4QXVAST2Parser::init()->parseRecursivelyWithDataDepth(data, 0), vastResultNotWellFormed);
    EXPECT_TRUE(log.contains("Unable to parse."));
}

INSTANTIATE_TEST_SUITE_P(Y4QXVASTXMLUtil, Y4QXVASTXMLUtilHostileTest, testing::ValuesIn(corvo::test::hostileXmlCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Y4QXVASTXMLUtilTest, ADocumentWithTooManyNodesIsRefusedBeforeItsTreeIsBuilt) {
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    auto manyElements = [](std::size_t count) {
        std::string xml = "<VAST version=\"2.0\">";
        xml.reserve(count * 5 + 32);
        for (std::size_t i = 0; i < count; ++i)
            xml += "<a/>x";
        return utilBytes(xml + "</VAST>");
    };
    // Two nodes each: just within the bound, and just past it.
    EXPECT_TRUE(vastXmlValidateSyntax(manyElements(kVastXmlMaxDocumentNodes / 2 - 10)));
    EXPECT_FALSE(vastXmlValidateSyntax(manyElements(kVastXmlMaxDocumentNodes / 2 + 10)));
    EXPECT_TRUE(log.contains("Document has more than"));
    // Attributes count too.
    std::string attributes = "<VAST>";
    for (std::size_t i = 0; i < kVastXmlMaxDocumentNodes / 2 / 100; ++i) {
        attributes += "<a";
        for (int k = 0; k < 100; ++k)
            attributes += " a" + std::to_string(k) + "=\"\"";
        attributes += "/>";
    }
    EXPECT_FALSE(vastXmlParseDocument(utilBytes(attributes + "</VAST>")));
    // A document just under the size cap costs no more than the bound: it is refused as soon as the
    // bound is passed.
    EXPECT_FALSE(vastXmlParseDocument(manyElements((16u * 1024 * 1024 - 64) / 5)));
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
}

// The parser's own check of an element's attributes grows with their square: an element with too many
// is refused from the raw text, however the rest of the document hides its tags.
TEST(Y4QXVASTXMLUtilTest, AnElementWithTooManyAttributesIsRefusedBeforeParsing) {
    const auto element = [](std::size_t count, const std::string& prefix) {
        std::string xml = prefix + "<VAST version=\"2.0\"><Ad";
        for (std::size_t i = 0; i < count; ++i)
            xml += " a" + std::to_string(i) + "=\"x=>'\"";
        return utilBytes(xml + "/></VAST>");
    };
    const std::string hiding = "<?xml version=\"1.0\"?><!DOCTYPE VAST [<!-- ' \" > --><!ENTITY e \"<a b='1'>\">]>"
                               "<!-- <x a=1 b=2> --><![CDATA[<y c=\"3\">]]>";
    EXPECT_TRUE(vastXmlAttributesWithinBound(element(kVastXmlMaxAttributesPerElement - 1, hiding)));
    EXPECT_TRUE(vastXmlAttributesWithinBound(element(kVastXmlMaxAttributesPerElement, hiding)));
    EXPECT_FALSE(vastXmlAttributesWithinBound(element(kVastXmlMaxAttributesPerElement + 1, hiding)));
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    // Hundreds of thousands of attributes, megabytes of them, are refused at once.
    EXPECT_FALSE(vastXmlParseDocument(element(400000, "")));
    EXPECT_TRUE(log.contains("more than " + std::to_string(kVastXmlMaxAttributesPerElement) + " attributes"));
    EXPECT_TRUE(vastXmlParseDocument(element(kVastXmlMaxAttributesPerElement, "")));
    // A '<' inside a value ends the tag for the parser, so attributes split by such values are
    // refused as the broken document they make, whatever their number.
    std::string split = "<VAST version=\"2.0\"><Ad";
    for (std::size_t i = 0; i < 4 * kVastXmlMaxAttributesPerElement; ++i)
        split += " a" + std::to_string(i) + (i % 100 == 0 ? "=\"<\"" : "=\"\"");
    EXPECT_FALSE(vastXmlParseDocument(utilBytes(split + "/></VAST>")));
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
}

// The parsed tree read directly gives what the dictionary form holds.
struct Y4QXVASTXMLUtilReadingCase {
    const char* name;
    const char* xml;
    std::optional<std::string> content, firstChild, firstChildSkippingComments, id;
};

const _xmlNode* readingTestElement(_xmlDoc* doc) {
    for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            return node;
    return nullptr;
}

class Y4QXVASTXMLUtilReadingTest : public testing::TestWithParam<Y4QXVASTXMLUtilReadingCase> {};

TEST_P(Y4QXVASTXMLUtilReadingTest, TreeReadingsMatchTheDictionaryForm) {
    const auto& c = GetParam();
    auto data = utilBytes(std::string("<r>") + c.xml + "</r>");
    auto dict = vastXmlQueryData(data, "/r/e");
    ASSERT_TRUE(dict && dict->size() == 1u);
    const nlohmann::json& e = dict->at(0);
    auto stringAt = [](const nlohmann::json& node, const char* key) -> std::optional<std::string> {
        if (!node.contains(key) || !node[key].is_string())
            return std::nullopt;
        return node[key].get<std::string>();
    };
    EXPECT_EQ(stringAt(e, "nodeContent"), c.content);
    std::optional<std::string> first, firstSkipping, id;
    if (e.contains("nodeChildArray")) {
        first = stringAt(e["nodeChildArray"].front(), "nodeContent");
        for (const auto& child : e["nodeChildArray"])
            if (stringAt(child, "nodeName") != "comment") {
                firstSkipping = stringAt(child, "nodeContent");
                break;
            }
    }
    if (e.contains("nodeAttributeArray"))
        for (const auto& attr : e["nodeAttributeArray"])
            if (stringAt(attr, "attributeName") == "id") {
                id = stringAt(attr, "nodeContent");
                break;
            }
    EXPECT_EQ(first, c.firstChild);
    EXPECT_EQ(firstSkipping, c.firstChildSkippingComments);
    EXPECT_EQ(id, c.id);

    auto doc = vastXmlParseDocument(data);
    ASSERT_TRUE(doc);
    auto matches = readingTestElement(doc.get());
    ASSERT_TRUE(matches);
    EXPECT_EQ(vastXmlNodeContent(matches), c.content);
    EXPECT_EQ(vastXmlFirstChildContent(matches, false), c.firstChild);
    EXPECT_EQ(vastXmlFirstChildContent(matches, true), c.firstChildSkippingComments);
    EXPECT_EQ(vastXmlAttributeContent(matches, "id"), c.id);
}

INSTANTIATE_TEST_SUITE_P(
    Y4QXVASTXMLUtil, Y4QXVASTXMLUtilReadingTest,
    testing::Values(
        Y4QXVASTXMLUtilReadingCase{"TextFoldedAndTrimmed", "<e id=\" 7 \"> a <![CDATA[ b ]]> c </e>", "ac", " b ",
                                   " b ", "7"},
        Y4QXVASTXMLUtilReadingCase{"CommentBeforeCdata", "<e><!--n--><![CDATA[u]]></e>", std::nullopt, "n", "u",
                                   std::nullopt},
        Y4QXVASTXMLUtilReadingCase{"BlankText", "<e>\n  </e>", "", std::nullopt, std::nullopt, std::nullopt},
        Y4QXVASTXMLUtilReadingCase{"Empty", "<e id=\"\"/>", std::nullopt, std::nullopt, std::nullopt, ""},
        Y4QXVASTXMLUtilReadingCase{"ChildElementText", "<e><f> x </f></e>", std::nullopt, "x", "x", std::nullopt},
        Y4QXVASTXMLUtilReadingCase{"EscapedAttribute", "<e id=\"a&amp;b\">t&amp;u</e>", "t&u", std::nullopt,
                                   std::nullopt, "a&b"}),
    [](const testing::TestParamInfo<Y4QXVASTXMLUtilReadingCase>& info) { return std::string(info.param.name); });

TEST(Y4QXVASTXMLUtilTest, NoMatchIsEmptyBrokenDataIsNothing) {
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    auto none = vastXmlQueryData(utilBytes("<r/>"), "//Missing");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(vastXmlQueryData(utilBytes("<r><unclosed></r>"), "//r").has_value());
    EXPECT_TRUE(log.contains("VAST - XML Util: (E) Unable to parse."));
    EXPECT_FALSE(vastXmlQueryData(utilBytes("<r/>"), "//[").has_value());
    EXPECT_TRUE(log.contains("Unable to evaluate XPath."));
    EXPECT_FALSE(vastXmlQueryData({}, "//r").has_value());
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
}

TEST(Y4QXVASTXMLUtilTest, SyntaxChecks) {
    EXPECT_TRUE(vastXmlValidateSyntax(utilBytes("<VAST version=\"2.0\"/>")));
    EXPECT_FALSE(vastXmlValidateSyntax(utilBytes("not xml")));
    EXPECT_FALSE(vastXmlValidateSyntax({}));
}

// A complete linear ad; each schema case below changes one thing in it.
const std::string kSchemaInLineAd =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="2.0"><Ad id="a1"><InLine><AdSystem version="1">srv</AdSystem><AdTitle>t</AdTitle>
<Impression id="i"><![CDATA[http://ads.test/imp]]></Impression><Creatives><Creative sequence="1"><Linear>
<Duration>00:00:15</Duration><TrackingEvents><Tracking event="start">http://ads.test/start</Tracking></TrackingEvents>
<VideoClicks><ClickThrough>http://ads.test/go</ClickThrough></VideoClicks><MediaFiles>
<MediaFile delivery="progressive" type="video/mp4" width="640" height="360">http://ads.test/v.mp4</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";

struct SchemaCase {
    const char* name;
    std::string from, to; // the change made to the complete ad
    bool valid;
};

std::string schemaCaseDocument(const SchemaCase& c) {
    std::string doc = kSchemaInLineAd;
    if (!c.from.empty())
        doc.replace(doc.find(c.from), c.from.size(), c.to);
    return doc;
}

class Y4QXVASTXMLUtilSchemaTest : public ::testing::TestWithParam<SchemaCase> {
protected:
    void TearDown() override { Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone); }
};

TEST_P(Y4QXVASTXMLUtilSchemaTest, ThePublishedSchemaDecides) {
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelWarning);
    corvo::test::LogCapture log;
    EXPECT_EQ(vastXmlValidateAgainstSchema(utilBytes(schemaCaseDocument(GetParam())), vastSchemaData()),
              GetParam().valid);
    EXPECT_TRUE(log.contains(GetParam().valid ? "document is valid" : "document is invalid"));
    EXPECT_EQ(log.contains("Schema validation error: "), !GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Y4QXVASTXMLUtilSchemaTest,
    ::testing::Values(SchemaCase{"CompleteInLine", "", "", true},
                      SchemaCase{"CompleteWrapper", kSchemaInLineAd.substr(kSchemaInLineAd.find("<InLine>")),
                                 "<Wrapper><AdSystem>s</AdSystem><VASTAdTagURI>http://ads.test/next</VASTAdTagURI>"
                                 "<Impression>http://ads.test/imp</Impression><Creatives/></Wrapper></Ad></VAST>",
                                 true},
                      SchemaCase{"NoVersion", "<VAST version=\"2.0\">", "<VAST>", false},
                      SchemaCase{"AdWithoutId", "<Ad id=\"a1\">", "<Ad>", false},
                      SchemaCase{"NoImpression", R"(<Impression id="i"><![CDATA[http://ads.test/imp]]></Impression>)",
                                 "", false},
                      SchemaCase{"MediaFileWithoutDelivery", R"(delivery="progressive" )", "", false},
                      SchemaCase{"UnknownTrackingEvent", R"(event="start")", R"(event="started")", false},
                      SchemaCase{"DurationNotATime", "00:00:15", "15 seconds", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Y4QXVASTXMLUtilTest, TheSchemaIsTheBundledPublishedOne) {
    const auto schema = vastSchemaData();
    const std::string text(schema.begin(), schema.end());
    EXPECT_NE(text.find("IAB VAST, Video Ad Serving Template, video xml ad response, Version 2.0.1"),
              std::string::npos);
    // Data that is no schema validates nothing.
    EXPECT_FALSE(vastXmlValidateAgainstSchema(utilBytes("<VAST version=\"2.0\"/>"), utilBytes("<not-a-schema/>")));
}

} // namespace

namespace {

std::string vastXmlUtilTestSample() {
    return pf::readFileText(corvo::test::sourcePath("samples/vast.xml")).value_or("");
}

// The sample declared in a single-byte encoding, its title holding one accented byte.
std::string vastXmlUtilTestSampleIn(const std::string& encoding, const std::string& title) {
    std::string xml = vastXmlUtilTestSample();
    xml.replace(xml.find("UTF-8"), 5, encoding);
    xml.replace(xml.find("Sample video ad"), 15, title);
    return xml;
}

} // namespace

// An ad declared in an encoding that writes ASCII as ASCII plays as it did: the parser converts it and
// every reading comes out in UTF-8.
TEST(Y4QXVASTXMLUtilTest, AnAdInASingleByteEncodingIsReadInIt) {
    for (const auto& [encoding, title] : {std::pair<std::string, std::string>{"ISO-8859-1", "Caf\xE9"},
                                          {"windows-1252", "Caf\xE9 \x80"},
                                          {"us-ascii", "Cafe"}}) {
        const VastXmlData data = utilBytes(vastXmlUtilTestSampleIn(encoding, title));
        const auto titles = vastXmlQueryData(data, "//AdTitle");
        ASSERT_TRUE(titles) << encoding;
        const std::string expected = encoding == "us-ascii"     ? "Cafe"
                                     : encoding == "ISO-8859-1" ? "Caf\xC3\xA9"
                                                                : "Caf\xC3\xA9 \xE2\x82\xAC";
        EXPECT_EQ(titles->at(0)["nodeContent"], expected);
        auto parser = Y4QXVAST2Parser::init();
        EXPECT_EQ(parser->parseRecursivelyWithDataDepth(data, 0), vastResultOK) << encoding;
        ASSERT_TRUE(parser->vastModel()->mediaFiles()) << encoding;
        EXPECT_EQ(parser->vastModel()->mediaFiles()->size(), 1u);
    }
}

// An ad in an encoding whose second bytes of a character may be ASCII letters, '\\' or '{' (never '<',
// '=', quotes, '&' or '/') is read as well; one in which ASCII bytes can be parts of other characters
// is refused by name, and bytes the declared encoding leaves without a character are named in the log.
TEST(Y4QXVASTXMLUtilTest, AnAdInAMultiByteEncodingIsReadAndARefusalSaysWhy) {
    struct Case {
        const char* encoding;
        std::string title, expected;
    };
    for (const Case& c : {Case{"Shift_JIS", "\x93\xFA\x96\x7B\x95\x5C", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xA1\xA8"},
                          Case{"GBK", "\xD6\xD0\x81\x40", "\xE4\xB8\xAD\xE4\xB8\x82"},
                          Case{"EUC-KR", "\xC7\xD1\xB1\xB9", "\xED\x95\x9C\xEA\xB5\xAD"},
                          Case{"Big5", "\xA4\xA4\xB3\x5C", "\xE4\xB8\xAD\xE8\xA8\xB1"},
                          Case{"KOI8-R", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
                          Case{"windows-874", "\xCA\xC7", "\xE0\xB8\xAA\xE0\xB8\xA7"},
                          Case{"ISO-2022-JP", "\x1B$BF|K\\\x1B(B", "\xE6\x97\xA5\xE6\x9C\xAC"}}) {
        const VastXmlData data = utilBytes(vastXmlUtilTestSampleIn(c.encoding, c.title));
        const auto titles = vastXmlQueryData(data, "//AdTitle");
        ASSERT_TRUE(titles) << c.encoding;
        EXPECT_EQ(titles->at(0)["nodeContent"], c.expected) << c.encoding;
        auto parser = Y4QXVAST2Parser::init();
        EXPECT_EQ(parser->parseRecursivelyWithDataDepth(data, 0), vastResultOK) << c.encoding;
    }
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    EXPECT_FALSE(vastXmlValidateSyntax(utilBytes(vastXmlUtilTestSampleIn("x-no-such", "x"))));
    EXPECT_TRUE(log.contains(
        "Document refused: the document's encoding is not read: x-no-such (this system has no converter for it)"));
    std::optional<pf::Error> why;
    EXPECT_FALSE(vastXmlParseDocument(utilBytes(vastXmlUtilTestSampleIn("windows-1252", "Caf\x81")), &why));
    const std::string expected =
        "the document is not windows-1252 text: line 6 holds the byte 0x81, which begins no character of it";
    ASSERT_TRUE(why);
    EXPECT_EQ(why->message, expected);
    EXPECT_TRUE(log.contains("Document refused: " + expected + "."));
}

// The sample padded to the size bound with one comment larger than libxml2's own limit on a node still
// reads; a byte more is refused for its size.
TEST(Y4QXVASTXMLUtilTest, TheSizeBoundIsTheOneNumberForAWholeAdAndForOneNode) {
    const std::string sample = vastXmlUtilTestSample();
    ASSERT_FALSE(sample.empty());
    const std::size_t bound = pf::XmlReader::kMaxDocumentBytes;
    // paddedXmlPast adds the comment's seven bytes of markup to the size asked.
    const VastXmlData atBound = utilBytes(corvo::test::paddedXmlPast(sample, bound - 7));
    ASSERT_EQ(atBound.size(), bound);
    EXPECT_EQ(Y4QXVAST2Parser::init()->parseRecursivelyWithDataDepth(atBound, 0), vastResultOK);
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    const VastXmlData over = utilBytes(corvo::test::paddedXmlPast(sample, bound - 6));
    EXPECT_EQ(Y4QXVAST2Parser::init()->parseRecursivelyWithDataDepth(over, 0), vastResultNotWellFormed);
    EXPECT_TRUE(log.contains("Document too large: " + std::to_string(bound + 1) + " bytes."));
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
}
