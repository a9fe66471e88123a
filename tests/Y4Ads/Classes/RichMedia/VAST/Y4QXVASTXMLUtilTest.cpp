#include <gtest/gtest.h>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/LogCapture.h"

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

TEST(Y4QXVASTXMLUtilTest, ADocumentWhoseEntitiesBlowUpItsTextIsRefused) {
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LogCapture log;
    auto document = [](std::size_t entityBytes, int references) {
        std::string refs;
        for (int i = 0; i < references; ++i)
            refs += "&big;";
        return "<!DOCTYPE VAST [<!ENTITY big \"" + std::string(entityBytes, 'x') +
               "\">]><VAST version=\"2.0\"><Ad><InLine><Impression>" + refs + "</Impression></InLine></Ad></VAST>";
    };
    // 50 KB named 400 times: a 70 KB document whose impression would read as 20 MB.
    EXPECT_FALSE(vastXmlQueryData(utilBytes(document(50000, 400)), "//Impression").has_value());
    EXPECT_FALSE(vastXmlValidateSyntax(utilBytes(document(50000, 400))));
    EXPECT_TRUE(log.contains("Document's text grows too large through its entities."));
    // A modest entity named a few times still reads in full.
    auto small = vastXmlQueryData(utilBytes(document(10, 3)), "//Impression");
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->at(0)["nodeChildArray"].size(), 3u);
    // No document is larger than a fetched one may be.
    std::string huge = "<r>" + std::string(16u * 1024 * 1024, ' ') + "</r>";
    EXPECT_FALSE(vastXmlQueryData(utilBytes(huge), "//r").has_value());
    EXPECT_TRUE(log.contains("Document too large"));
}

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

TEST(Y4QXVASTXMLUtilTest, SyntaxAndSchemaChecks) {
    EXPECT_TRUE(vastXmlValidateSyntax(utilBytes("<VAST version=\"2.0\"/>")));
    EXPECT_FALSE(vastXmlValidateSyntax(utilBytes("not xml")));
    EXPECT_FALSE(vastXmlValidateSyntax({}));

    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelWarning);
    corvo::test::LogCapture log;
    EXPECT_TRUE(vastXmlValidateAgainstSchema(utilBytes("<VAST version=\"2.0\"><Ad><InLine/></Ad></VAST>"),
                                             vastSchemaData()));
    EXPECT_TRUE(log.contains("document is valid"));
    EXPECT_FALSE(vastXmlValidateAgainstSchema(utilBytes("<VAST><Ad><InLine/></Ad></VAST>"), vastSchemaData()));
    EXPECT_TRUE(log.contains("document is invalid"));
    EXPECT_TRUE(log.contains("Schema validation error: "));
    EXPECT_FALSE(
        vastXmlValidateAgainstSchema(utilBytes("<VAST version=\"2.0\"/>"), utilBytes("<not-a-schema/>")));
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
}

} // namespace
