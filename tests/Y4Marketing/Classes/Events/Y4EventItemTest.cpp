/*
 * Checks the forms an event takes: the property list it is archived as, the JSON it is uploaded as
 * and the one-line description for logs. It also fixes which parameters an event accepts. The
 * tests share one sample event whose archived fields all differ from their defaults, so a field
 * lost on the way shows up.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/PropertyList.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"

namespace {

// The time has a fraction, so the tests can tell milliseconds, whole seconds and the exact double
// apart. The sending flag is left unset.
Y4EventItem sample() {
    Y4EventItem item("tap", std::string("screen"));
    item.setSeqNum(41);
    item.setWifi(2);
    item.setRp(true);
    item.setRts(1798761600.4);
    item.setRtzo(3600000);
    item.addParamForKey(std::string("head"), std::string("p1"));
    item.addIntParamForKey(-3, std::string("p3"));
    return item;
}

} // namespace

TEST(Y4EventItemTest, ArchiveRoundTripThroughAPropertyList) {
    Y4EventItem item = sample();
    // Set before archiving to show that the flag does not survive: an event read back from disk
    // counts as waiting.
    item.setSending(true);
    auto xml = pf::PropertyList::toXml(item.toPlist());
    auto back = Y4EventItem::fromPlist(*pf::PropertyList::fromXml(xml));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getAllEventParameters(), sample().getAllEventParameters());
    // Checked on the double itself, because the upload form compared above carries the time as
    // text in milliseconds.
    EXPECT_DOUBLE_EQ(back->rts(), 1798761600.4);
    EXPECT_FALSE(back->sending()) << "not archived";

    EXPECT_FALSE(Y4EventItem::fromPlist(pf::Plist(pf::PlistDict{{"gid", "x"}}))) << "no event id";
    // An event without a group must come back without one, not with an empty string, and its
    // upload form must leave the key out.
    auto noGroup = Y4EventItem::fromPlist(Y4EventItem("e", std::nullopt).toPlist());
    ASSERT_TRUE(noGroup);
    EXPECT_FALSE(noGroup->gid());
    EXPECT_FALSE(noGroup->getAllEventParameters().contains("gid"));
}

TEST(Y4EventItemTest, UploadFormAndDescription) {
    Y4EventItem item = sample();
    // The text fixes types and order: rp and rts are strings, with 1798761600.4 seconds written as
    // "1798761600400", while rtzo stays a number and the parameters follow at the top level.
    EXPECT_EQ(item.getAllEventParameters().dump(),
              R"({"eid":"tap","gid":"screen","seqNum":41,"wifi":2,"rp":"true","rts":"1798761600400","rtzo":3600000,)"
              R"("p1":"head","p3":-3})");
    // Here the time is in whole seconds and rp is 1, unlike in the upload form.
    EXPECT_EQ(item.getDescription(),
              R"(tap,screen,41,wifi=2,rp=1,rts=1798761600,rtzo=3600000,params={"p1":"head","p3":-3})");
    EXPECT_EQ(Y4EventItem("e", std::nullopt).getDescription(), "e,(null),0,wifi=0,rp=0,rts=0,rtzo=0,params=(null)");
}

TEST(Y4EventItemTest, Parameters) {
    Y4EventItem item("e", std::nullopt);
    // A missing value or a missing key makes the call do nothing.
    item.addParamForKey(std::nullopt, std::string("k"));
    item.addParamForKey(std::string("v"), std::nullopt);
    EXPECT_TRUE(item.params().empty());
    // Strings, numbers and bools are taken over, while the nested object "o" and the array "a" are
    // skipped. None and a top-level array add nothing.
    item.addParams(nlohmann::json{{"s", "t"}, {"n", 1.5}, {"b", true}, {"o", {{"x", 1}}}, {"a", {1}}});
    item.addParams(std::nullopt);
    item.addParams(nlohmann::json::array({1}));
    EXPECT_EQ(item.params(), (nlohmann::json{{"s", "t"}, {"n", 1.5}, {"b", true}}));
    // A key that is already set gets the new value.
    item.addParamForKey(std::string("later"), std::string("s"));
    EXPECT_EQ(item.params()["s"], "later");
    EXPECT_EQ(Y4EventItem::boolToString(false), "false");
    // 1.2344 seconds are 1234.4 milliseconds, and the text has no fraction.
    EXPECT_EQ(Y4EventItem::timeIntervalToString(1.2344), "1234");
}
