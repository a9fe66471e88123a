// The event-driven XML reader: names and attributes as written, faults reported, and an untrusted
// document kept from declaring anything, expanding entities, reaching out or being too large.
#include "Platform/Core/XmlParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/HostileXml.h"

namespace {

struct XmlParserTestRecorder : pf::XmlParserDelegate {
    void parserDidStartDocument(pf::XmlParser&) override { events.push_back("start"); }
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        pf::XmlParser&, const std::string& name, const std::string& uri, const std::string& qualified,
        const std::map<std::string, std::string>& attributes) override {
        std::string e = name + " {" + uri + "} " + qualified;
        for (const auto& [k, v] : attributes)
            e += " " + k + "=" + v;
        events.push_back(e);
    }
    std::vector<std::string> events;
};

TEST(XmlParserTest, ReportsTheDocumentAndEachElementInOrder) {
    pf::XmlParser parser(R"(<?xml version="1.0"?>
<feed xmlns="urn:a" xmlns:m="urn:m"><m:item m:kind="x" plain="a &amp; b &#65;"/><empty/></feed>)");
    XmlParserTestRecorder recorder;
    parser.setDelegate(&recorder);
    ASSERT_TRUE(parser.parse());
    EXPECT_FALSE(parser.parserError());
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start", "feed {urn:a} feed", "m:item {urn:m} m:item m:kind=x plain=a & b A",
                                        "empty {urn:a} empty"}));
}

TEST(XmlParserTest, AMalformedDocumentFailsAfterWhatCameBefore) {
    pf::XmlParser parser("<a><b></a>");
    XmlParserTestRecorder recorder;
    parser.setDelegate(&recorder);
    EXPECT_FALSE(parser.parse());
    ASSERT_TRUE(parser.parserError());
    EXPECT_EQ(parser.parserError()->code, pf::XmlParser::kErrorMalformed);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "a {} a", "b {} b"}));
}

TEST(XmlParserTest, ADocumentThatDeclaresEntitiesIsRefusedBeforeItsElements) {
    // Nested entities that would grow to a billion characters, and an external one.
    pf::XmlParser parser(R"(<?xml version="1.0"?>
<!DOCTYPE r [
  <!ENTITY a "aaaaaaaaaa">
  <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
  <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
  <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
  <!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
  <!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
  <!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">
  <!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">
  <!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">
  <!ENTITY x SYSTEM "file:///etc/passwd">
]>
<r v="&i;"><s w="&x;"/></r>)");
    XmlParserTestRecorder recorder;
    parser.setDelegate(&recorder);
    EXPECT_FALSE(parser.parse());
    ASSERT_TRUE(parser.parserError());
    EXPECT_EQ(parser.parserError()->code, pf::XmlParser::kErrorInternalSubset);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"start"});
}

// Attributes the start tags do not show (given by default, written inside an entity, written in
// another encoding) and the plain excesses are refused before any element carries them out, a
// declaration before any element at all; the same element without the trick reads.
class XmlParserHostileTest : public testing::TestWithParam<corvo::test::HostileXmlCase> {};

TEST_P(XmlParserHostileTest, IsRefusedBeforeItsElements) {
    pf::XmlParser good(corvo::test::hostileXmlElement("r", "", "<s/>"));
    ASSERT_TRUE(good.parse());
    pf::XmlParser parser(GetParam().document("r", "<s/>"));
    XmlParserTestRecorder recorder;
    parser.setDelegate(&recorder);
    EXPECT_FALSE(parser.parse());
    ASSERT_TRUE(parser.parserError());
    EXPECT_EQ(parser.parserError()->code, GetParam().code) << parser.parserError()->message;
    for (const auto& event : recorder.events)
        EXPECT_EQ(event.find("a299="), std::string::npos) << event;
    if (GetParam().code == pf::XmlParser::kErrorInternalSubset) {
        EXPECT_EQ(recorder.events, std::vector<std::string>{"start"});
    }
}

INSTANTIATE_TEST_SUITE_P(XmlParser, XmlParserHostileTest, testing::ValuesIn(corvo::test::hostileXmlCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlParserTest, ADocumentOverTheBoundIsRefusedUnread) {
    pf::XmlParser parser("<a>" + std::string(pf::XmlParser::kMaxDocumentBytes, ' ') + "</a>");
    XmlParserTestRecorder recorder;
    parser.setDelegate(&recorder);
    EXPECT_FALSE(parser.parse());
    ASSERT_TRUE(parser.parserError());
    EXPECT_EQ(parser.parserError()->code, pf::XmlParser::kErrorTooLarge);
    EXPECT_TRUE(recorder.events.empty());
}

// libxml2's time grows with the square of an element's attributes: hundreds of thousands of them
// would take minutes, so they are refused from the raw text before the parse.
TEST(XmlParserTest, AnElementWithTooManyAttributesIsRefusedUnread) {
    const auto element = [](std::size_t count) {
        std::string xml = "<a><b";
        for (std::size_t i = 0; i < count; ++i)
            xml += " a" + std::to_string(i) + "=\"1\"";
        return xml + "/></a>";
    };
    pf::XmlParser atBound(element(pf::XmlParser::kMaxAttributesPerElement));
    EXPECT_TRUE(atBound.parse());
    for (const std::size_t count : {pf::XmlParser::kMaxAttributesPerElement + 1, std::size_t{400000}}) {
        pf::XmlParser parser(element(count));
        XmlParserTestRecorder recorder;
        parser.setDelegate(&recorder);
        EXPECT_FALSE(parser.parse()) << count;
        ASSERT_TRUE(parser.parserError());
        EXPECT_EQ(parser.parserError()->code, pf::XmlParser::kErrorTooLarge);
        EXPECT_NE(parser.parserError()->message.find("more than 256 attributes"), std::string::npos);
        EXPECT_TRUE(recorder.events.empty());
    }
}

} // namespace
