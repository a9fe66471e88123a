/*
 * Checks how news nodes and their creatives are turned from JSON into data objects, and back into
 * the JSON used for analytics. A node parser reads the settings and has a creative parser check
 * the entries under "cs". Rejected input is reported by notification, with the parser that found
 * it as sender, and ErrorRecorder collects those reports for one sender. Many of the tests are
 * tables that start from a valid creative and change a field or two, so each row shows one rule.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "Platform/Core/Base64.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsCreativeDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"

namespace {

using nlohmann::json;

// A creative that passes every check of both parsers.
json validCreative(const std::string& id) {
    // The id is repeated inside each link, so a result can be traced to its creative. "ts" is in
    // milliseconds. "btIU" matters only to the manual parser; the automatic one accepts a creative
    // without it.
    return json{{"id", id},
                {"ts", 1500},
                {"bIU", "http://img/" + id},
                {"cU", "http://click/" + id},
                {"btIU", "http://btn/" + id}};
}

// Takes the node by value, so the caller's copy stays whole and calls can be nested to drop
// several keys. Erasing an absent key does nothing.
json without(json node, const char* key) {
    node.erase(key);
    return node;
}

// Records the parse-error notifications one parser posts.
struct ErrorRecorder {
    // Holds copies, because the notification is gone by the time a test looks at the node and the
    // error.
    struct Seen {
        std::string name;
        json node;
        pf::Error error;
    };
    std::vector<Seen> seen;
    // The sender narrows what is recorded: a node parser and its creative parser report
    // separately, so a test that cares about both needs two recorders. The observers keep a
    // pointer to this object, which therefore must stay at one address while it is registered.
    explicit ErrorRecorder(const void* sender) {
        for (const char* name : {"onDataParseError", "onCreativeParseError", "onButtonParseError"})
            pf::NotificationCenter::defaultCenter().addObserver(this, name, sender, [this](const pf::Notification& n) {
                // Both at() and any_cast throw when the node is absent or the payload has another
                // type, so a malformed report can't be recorded as if it were complete.
                seen.push_back({n.name, n.userInfo().at("jsonNodeKey"), std::any_cast<pf::Error>(n.payload)});
            });
    }
    // Without this, a parser reporting after the recorder is gone would push into a destroyed
    // vector.
    ~ErrorRecorder() { pf::NotificationCenter::defaultCenter().removeObserver(this); }
};

// The two parsers share their settings but not the default precache strategy: FirstThenAll for
// automatic news, AllOnOpen for manual news.
TEST(Y4NewsDataParserTest, NodeSettingsAndTheirDefaults) {
    struct Case {
        json node;
        bool manual;
        std::int32_t mcp;
        std::uint32_t strategy;
        // These hold the results, not the input. "sD" and "cOCD" are switches that turn something
        // off, so a true value there is expected as false here.
        bool swiping, closeOnClick, landscape;
    };
    const json cs = json::array({validCreative("a")});
    // Limits of 0 and -3 fall back to 2, while "7x" is read by its leading digits as 7. Strategy
    // names are case-sensitive, so "FIRST" gives the parser's default, as does a "pS" that is a
    // number.
    const Case cases[] = {
        {{{"cs", cs}}, false, 2, Y4PrecacheStrategy::FirstThenAll, true, true, false},
        {{{"cs", cs}}, true, 2, Y4PrecacheStrategy::AllOnOpen, true, true, false},
        {{{"cs", cs}, {"mCP", 1}, {"pS", "first"}, {"sD", true}, {"cOCD", 1}, {"lM", true}},
         false,
         1,
         Y4PrecacheStrategy::First,
         false,
         false,
         true},
        {{{"cs", cs}, {"mCP", 0}, {"pS", "FIRST"}, {"sD", 0}, {"lM", false}},
         true,
         2,
         Y4PrecacheStrategy::AllOnOpen,
         true,
         true,
         false},
        {{{"cs", cs}, {"mCP", -3}, {"pS", "all"}}, false, 2, Y4PrecacheStrategy::All, true, true, false},
        {{{"cs", cs}, {"mCP", "7x"}, {"pS", 5}}, false, 7, Y4PrecacheStrategy::FirstThenAll, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.dump());
        Y4AutoNewsDataParser autoParser;
        Y4ManualNewsDataParser manualParser;
        auto data = c.manual ? manualParser.parseData(c.node) : autoParser.parseData(c.node);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->rawData(), c.node);
        EXPECT_EQ(data->maxConcurrentPrepare(), c.mcp);
        EXPECT_EQ(data->prechacheStrategy(), c.strategy);
        EXPECT_EQ(data->isSwipingEnabled(), c.swiping);
        EXPECT_EQ(data->shouldCloseOnClick(), c.closeOnClick);
        EXPECT_EQ(data->landscapeMode(), c.landscape);
        // parseData returns a common base pointer, so the cast is what shows that the manual
        // parser, and not the automatic one, built the manual data type.
        EXPECT_EQ(c.manual, dynamic_cast<Y4ManualNewsData*>(data.get()) != nullptr);
    }
}

// Show policies match by exact case: "roll-right" is 1, but "Roll-Right" falls back to 0.
TEST(Y4NewsDataParserTest, ManualShowAndPlacementPolicies) {
    struct Case {
        json extra;
        std::int32_t show;
        std::vector<std::int32_t> placements;
    };
    // In a placement array, unknown names and non-strings are skipped, so "pause", "later", 3,
    // "end" gives 1 and 2. An empty array is kept as an empty list. A missing key or a plain
    // string gives the default list holding 0.
    const Case cases[] = {
        {json::object(), 0, {0}},
        {{{"sP", "roll-right"}, {"pP", {"pause", "later", 3, "end"}}}, 1, {1, 2}},
        {{{"sP", "Roll-Right"}, {"pP", json::array()}}, 0, {}},
        {{{"pP", "pause"}}, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        json node = c.extra;
        node["cs"] = json::array({validCreative("a")});
        Y4ManualNewsDataParser parser;
        const auto data = std::dynamic_pointer_cast<Y4ManualNewsData>(parser.parseData(node));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->showPolicy(), c.show);
        EXPECT_EQ(data->placementPolicy(), c.placements);
    }
}

// Positions count from 1 over the input, dropped entries included: "a" is 1, the rejected "b" uses
// up 2, and "c" stays 3.
TEST(Y4NewsDataParserTest, InvalidCreativesAreDroppedKeepingPositions) {
    Y4AutoNewsDataParser parser;
    ErrorRecorder dataErrors(&parser);
    // A bad creative is reported by the inner parser under its own address. The node parser stays
    // silent here because valid creatives remain.
    ErrorRecorder creativeErrors(parser.creativeDataParser().get());
    const json bad = without(validCreative("b"), "cU");
    const auto data = parser.parseData({{"cs", {validCreative("a"), bad, validCreative("c")}}});
    ASSERT_TRUE(data);
    ASSERT_EQ(data->creatives()->size(), 2u);
    EXPECT_EQ((*data->creatives())[0]->position(), 1);
    EXPECT_EQ((*data->creatives())[1]->position(), 3);
    EXPECT_EQ(*(*data->creatives())[1]->identifier(), "c");
    EXPECT_TRUE(dataErrors.seen.empty());
    ASSERT_EQ(creativeErrors.seen.size(), 1u);
    EXPECT_EQ(creativeErrors.seen[0].name, "onCreativeParseError");
    EXPECT_EQ(creativeErrors.seen[0].node, bad);
    EXPECT_EQ(creativeErrors.seen[0].error.domain, "Error data.clickUrl is empty");
    EXPECT_EQ(creativeErrors.seen[0].error.code, 66);
}

// A missing "cs", a "cs" that is no array, an empty array and an array with only a rejected
// creative all end the same way: no data, and one error that carries the whole node.
TEST(Y4NewsDataParserTest, NodeWithoutValidCreativesGivesNoDataAndReportsTheNode) {
    const json nodes[] = {
        json::object(), {{"cs", "x"}}, {{"cs", json::array()}}, {{"cs", {without(validCreative("a"), "ts")}}}};
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.dump());
        Y4ManualNewsDataParser parser;
        // Listening to the outer parser alone keeps the count at one in the last case, where the
        // inner parser finds a fault of its own as well.
        ErrorRecorder errors(&parser);
        EXPECT_FALSE(parser.parseData(node));
        ASSERT_EQ(errors.seen.size(), 1u);
        EXPECT_EQ(errors.seen[0].node, node);
        EXPECT_EQ(errors.seen[0].error.domain, "Error data.creatives.count== 0");
        EXPECT_EQ(errors.seen[0].error.code, 66);
    }
    Y4NewsDataParser base;
    // The base parser can be constructed, but it has no data type to create, so asking for one
    // throws.
    EXPECT_THROW(base.createNewsData(), std::logic_error);
}

// Only the first failed check is reported, and the rows missing two fields show the order. The
// identifier comes before the timestamp, and the timestamp before the background image. For manual
// news the button image comes before the identifier.
TEST(Y4NewsDataParserTest, CreativeValidationOrder) {
    struct Case {
        json node;
        bool manual;
        const char* error; // nullptr: valid
    };
    const json v = validCreative("a");
    // An empty identifier is refused just like a missing one.
    json emptyId = v;
    emptyId["id"] = "";
    // The timestamp only has to be present, so zero passes.
    json zeroTs = v;
    zeroTs["ts"] = 0;
    // The button image also only has to be present: an empty string passes, though the manual
    // parser refuses a creative without the key.
    json emptyButton = v;
    emptyButton["btIU"] = "";
    const Case cases[] = {
        {v, false, nullptr},
        {zeroTs, false, nullptr},
        {emptyButton, true, nullptr},
        {without(v, "btIU"), false, nullptr},
        {emptyId, false, "Error data.identifier must have text"},
        {without(without(v, "id"), "ts"), false, "Error data.identifier must have text"},
        {without(without(v, "ts"), "bIU"), false, "Error data.timestamp must be defined"},
        {without(v, "bIU"), false, "Error data.backgroundImageUrl is empty"},
        {without(v, "cU"), true, "Error data.clickUrl is empty"},
        {without(without(v, "id"), "btIU"), true, "Error button image url = nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.dump());
        std::shared_ptr<Y4PromoCreativeDataParser> parser;
        if (c.manual)
            parser = std::make_shared<Y4ManualNewsCreativeDataParser>();
        else
            parser = std::make_shared<Y4AutoNewsCreativeDataParser>();
        ErrorRecorder errors(parser.get());
        const auto list = parser->parseCreativeDatas(json::array({c.node}));
        // A rejected creative gives an empty list and not a null one, so callers can read the size
        // without a check for that case.
        ASSERT_TRUE(list);
        if (!c.error) {
            EXPECT_EQ(list->size(), 1u);
            EXPECT_TRUE(errors.seen.empty());
            continue;
        }
        EXPECT_TRUE(list->empty());
        ASSERT_EQ(errors.seen.size(), 1u);
        EXPECT_EQ(errors.seen[0].error.domain, c.error);
        EXPECT_EQ(errors.seen[0].error.code, 66);
    }
}

// Covers the optional creative fields in one node: names mapped to numbers, a number given as
// text, Base64 text and the short effect names.
TEST(Y4NewsDataParserTest, CreativeFieldsAndEnumerations) {
    json node = validCreative("a");
    node.update({{"ts", 1234567},
                 {"bIP", "bottom"},
                 {"oIU", "http://ov"},
                 {"oIP", "middle"},
                 {"iU", "http://imp"},
                 {"aU", "app://x"},
                 {"nID", "42"},
                 {"aAId", "game"},
                 {"bT", pf::base64Encode("Jouer \xC3\xA0")},
                 {"bTy", "gold"},
                 {"cVM", "panoramicView"},
                 {"gBIU", "http://gbi"},
                 {"gBCU", "http://gbc"},
                 {"bE", "fv"}});
    Y4ManualNewsCreativeDataParser parser;
    const auto list = parser.parseCreativeDatas(json::array({node}));
    ASSERT_EQ(list->size(), 1u);
    const auto& c = dynamic_cast<const Y4ManualNewsCreativeData&>(*(*list)[0]);
    // Milliseconds become fractional seconds, 1234567 to 1234.567, so this compares with a
    // tolerance. The JSON below must still give back the exact integer.
    EXPECT_NEAR(c.timeStamp()->timeIntervalSince1970(), 1234.567, 1e-6);
    EXPECT_EQ(c.toJson().at("ts"), 1234567);
    EXPECT_EQ(c.backgroundImagePosition(), 2);
    // "middle" is not a known position, so the overlay falls back to 0, while "bottom" above gives
    // 2.
    EXPECT_EQ(c.overlayImagePosition(), 0);
    EXPECT_EQ(*c.overlayImageUrl(), "http://ov");
    EXPECT_EQ(c.newsId(), 42);
    // The node carries this text as Base64 of UTF-8 bytes, and the accented letter has to survive
    // the decoding.
    EXPECT_EQ(*c.buttonText(), "Jouer \xC3\xA0");
    EXPECT_EQ(c.buttonType(), 18);
    EXPECT_TRUE(c.panoramicView());
    EXPECT_EQ(*c.buttonEffect(), "flipVertical");
    EXPECT_EQ(c.rawData(), node);

    // Unknown names fall back silently.
    node.update({{"bTy", "Gold"}, {"cVM", "panoramic"}, {"bE", "flipVertical"}});
    node.erase("bT");
    const auto again = parser.parseCreativeDatas(json::array({node}));
    const auto& d = dynamic_cast<const Y4ManualNewsCreativeData&>(*(*again)[0]);
    // "Gold" differs from the accepted "gold" only in case, and that is enough to get the default
    // 10 instead of 18.
    EXPECT_EQ(d.buttonType(), 10);
    EXPECT_FALSE(d.panoramicView());
    // Input must use the short code "fv"; the long name it turns into is not accepted and leaves
    // no effect.
    EXPECT_FALSE(d.buttonEffect());
    EXPECT_FALSE(d.buttonText());

    // The flips are written as short codes, while "shine" is both the input and the result.
    EXPECT_EQ(*Y4ManualNewsCreativeDataParser::parseButtonEffect("fh"), "flipHorizontal");
    EXPECT_EQ(*Y4ManualNewsCreativeDataParser::parseButtonEffect("shine"), "shine");
    EXPECT_EQ(Y4NewsPlacementPolicy::displayNameForType(1), "PAUSE");
    EXPECT_EQ(Y4PrecacheStrategy::displayNameForType(3), "first-then-open");
    // A value with no name gives an empty result, so callers must check before using it.
    EXPECT_FALSE(Y4NewsShowPolicy::displayNameForType(2));
}

// A creative's time at the ends of what milliseconds hold is given back as that end, not wrapped.
TEST(Y4NewsDataParserTest, ACreativeTimeAtTheRangesEndsIsGivenBackAsIt) {
    // A double can't hold either neighbourhood of these limits exactly: the largest value rounds
    // up to 2^63, which no longer fits a signed 64-bit integer. Converting back must stop at the
    // limit.
    for (const std::int64_t ts : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        json node = validCreative("a");
        node["ts"] = ts;
        Y4ManualNewsCreativeDataParser parser;
        const auto list = parser.parseCreativeDatas(json::array({node}));
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0]->toJson().at("ts"), ts);
    }
}

// The text can fail at two stages. The first case is not Base64 at all; the second decodes, but to
// bytes FF FE, which are not valid UTF-8. Both use code 88, and only the text is lost.
TEST(Y4NewsDataParserTest, UndecodableButtonTextIsReportedButTheCreativeStays) {
    const std::pair<std::string, const char*> cases[] = {
        {"not base64!", "Error decoding button text"},
        {pf::base64Encode(std::string("\xFF\xFE")), "Error encoding button text"},
    };
    for (const auto& [text, error] : cases) {
        // Traces the encoded form, which stays printable even when the decoded bytes are not.
        SCOPED_TRACE(text);
        Y4AutoNewsCreativeDataParser parser;
        ErrorRecorder errors(&parser);
        json node = validCreative("a");
        node["bT"] = text;
        const auto list = parser.parseCreativeDatas(json::array({node}));
        ASSERT_EQ(list->size(), 1u);
        EXPECT_FALSE(dynamic_cast<const Y4NewsCreativeData&>(*(*list)[0]).buttonText());
        ASSERT_EQ(errors.seen.size(), 1u);
        EXPECT_EQ(errors.seen[0].name, "onButtonParseError");
        EXPECT_EQ(errors.seen[0].node, node);
        EXPECT_EQ(errors.seen[0].error.domain, error);
        EXPECT_EQ(errors.seen[0].error.code, 88);
    }
}

// The analytics JSON uses other keys than the input and turns stored numbers back into names.
// Switches are written as results, so "cOCD" true appears as "xClkEnbld" with "NO".
TEST(Y4NewsDataParserTest, AnalyticsJson) {
    json node = {{"mCP", 3}, {"pS", "first"}, {"cOCD", true}, {"sP", "roll-right"}, {"pP", {"end"}}};
    json creative = validCreative("a");
    creative.update({{"bIP", "center"}, {"bTy", "red"}, {"nID", 7}, {"cVM", "panoramicView"}, {"bE", "wobble"}});
    node["cs"] = json::array({creative});
    Y4ManualNewsDataParser parser;
    const auto data = parser.parseData(node);
    ASSERT_TRUE(data);
    // Fields without a value are left out, such as the button text and the overlay link. Positions
    // are always written, so "ovrImgPos" is "top" although the input names none.
    const json expectedCreative = {{"id", "a"},
                                   {"ts", 1500},
                                   {"bckImgUrl", "http://img/a"},
                                   {"bckImgPos", "center"},
                                   {"ovrImgPos", "top"},
                                   {"clkUrl", "http://click/a"},
                                   {"pos", 1},
                                   {"nwsId", 7},
                                   {"btnTyp", "red"},
                                   {"cVM", 1},
                                   {"btnImgUrl", "http://btn/a"},
                                   {"btnEff", "wobble"}};
    EXPECT_EQ(data->toJson(), (json{{"maxConcPrep", 3},
                                    {"preCachStrgy", "first"},
                                    {"swpEnbld", "YES"},
                                    {"xClkEnbld", "NO"},
                                    {"cs", {expectedCreative}},
                                    {"lM", false},
                                    {"shwPlcy", "roll-right"},
                                    {"pP", {"END"}}}));
    auto& c = dynamic_cast<Y4NewsCreativeData&>(*(*data->creatives())[0]);
    // The installed flag is missing from the JSON until it is set, which is why the full
    // comparison above has no such key.
    c.setIsAdvertisedAppInstalled(true);
    EXPECT_EQ(c.toJson().at("advAppIdInst"), "YES");
    // An untouched creative shows the smallest output: the time, both image positions and its own
    // position, with no key for unset text.
    EXPECT_EQ(Y4PromoCreativeData().toJson(),
              (json{{"ts", 0}, {"bckImgPos", "top"}, {"ovrImgPos", "top"}, {"pos", 0}}));
    EXPECT_NE(data->description().find("ShowPolicy=roll-right"), std::string::npos);
}

} // namespace
