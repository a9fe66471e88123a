#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "support/TestEnv.h"

using pf::Plist;
using pf::PropertyList;

class PropertyListTest : public corvo::test::TestEnv {};

TEST_F(PropertyListTest, RoundTripsEveryType) {
    pf::PlistDict d;
    d["bool"] = true;
    d["int"] = -42;
    d["real"] = 0.1;
    d["string"] = "a <b> & \"c\" ünï";
    d["date"] = pf::Date{123456789};
    d["data"] = pf::Data{0, 1, 2, 255};
    d["array"] = pf::PlistArray{Plist(1), Plist("two"), Plist(pf::PlistArray{})};
    d["dict"] = pf::PlistDict{{"k", Plist(false)}};
    const Plist v(d);
    auto back = PropertyList::fromXml(PropertyList::toXml(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
}

TEST_F(PropertyListTest, BadInputIsAbsent) {
    const char* cases[] = {
        "",
        "not xml",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>12x</integer></dict></plist>",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>x</string>", // truncated
        "<?xml version=\"1.0\"?><plist><dict><key>a</key></dict></plist>",     // key without value
        "<?xml version=\"1.0\"?><notplist/>",
        "<?xml version=\"1.0\"?><plist><data>@@@</data></plist>",
    };
    for (const char* c : cases)
        EXPECT_FALSE(PropertyList::fromXml(c)) << c;
    const std::string path = home() + "/bad.plist";
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("<plist><dict><key>")));
    EXPECT_FALSE(PropertyList::readFile(path));
    EXPECT_FALSE(PropertyList::readFile(home() + "/missing.plist"));
}

TEST_F(PropertyListTest, WrongTypedReadsAnswerTheFallback) {
    Plist s("text");
    EXPECT_EQ(s.asInteger(7), 7);
    EXPECT_EQ(s["key"].asString("none"), "none");
    EXPECT_TRUE(s.asArray().empty());
    Plist j = Plist::fromJson(nlohmann::json::parse(R"({"a":[1,"x",true,2.5,null]})"));
    EXPECT_EQ(j["a"].asArray().size(), 5u);
    EXPECT_EQ(j["a"].asArray()[1].asString(), "x");
}
