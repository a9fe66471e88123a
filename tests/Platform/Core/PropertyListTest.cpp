#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "support/HostileXml.h"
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
    d["lines"] = "one\rtwo\r\nthree\n";
    d["key\rwith a return"] = "x";
    d["date"] = pf::Date{123456789};
    d["data"] = pf::Data{0, 1, 2, 255};
    d["array"] = pf::PlistArray{Plist(1), Plist("two"), Plist(pf::PlistArray{})};
    d["dict"] = pf::PlistDict{{"k", Plist(false)}};
    const Plist v(d);
    auto back = PropertyList::fromXml(PropertyList::toXml(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
}

// Whatever real the writer takes reads back as it was, through a file: the ends of the range, the
// smallest, a negative zero, and what is no finite number (as this writer and as earlier ones wrote it).
TEST_F(PropertyListTest, EveryRealReadsBackAsWritten) {
    const double reals[] = {0.1,
                            -0.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    const std::string path = home() + "/reals.plist";
    for (const double real : reals) {
        ASSERT_TRUE(PropertyList::writeFile(path, Plist(pf::PlistDict{{"r", Plist(real)}}))) << real;
        const auto back = PropertyList::readFile(path);
        ASSERT_TRUE(back) << real;
        ASSERT_TRUE((*back)["r"].isReal()) << real;
        const double read = (*back)["r"].asReal();
        if (std::isnan(real)) {
            EXPECT_TRUE(std::isnan(read));
        } else {
            EXPECT_EQ(read, real);
            EXPECT_EQ(std::signbit(read), std::signbit(real)) << real;
        }
    }
    for (const auto& [text, expected] : {std::pair<const char*, double>{"inf", HUGE_VAL},
                                         {"-inf", -HUGE_VAL},
                                         {" +Infinity ", HUGE_VAL},
                                         {"-infinity", -HUGE_VAL}}) {
        const auto read = PropertyList::fromXml(std::string("<plist><real>") + text + "</real></plist>");
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->asReal(), expected) << text;
    }
    EXPECT_FALSE(PropertyList::fromXml("<plist><real>infinite</real></plist>"));
    EXPECT_FALSE(PropertyList::fromXml("<plist><real>+-inf</real></plist>"));
}

// A date the format cannot hold (past year 9999 or before year 1) is written as the nearest one it does,
// so the file that holds it still reads; a date is written in whole seconds, the fraction cut, as the
// format writes dates. A standard reader of the format (Python's plistlib) takes each as the same date.
TEST_F(PropertyListTest, EveryDateReadsBack) {
    const double last = 253402300799.0;  // 9999-12-31T23:59:59Z
    const double first = -62135596800.0; // 0001-01-01T00:00:00Z
    const struct {
        double unix, expected;
        const char* text;
    } cases[] = {{last, last, "9999-12-31T23:59:59Z"},
                 {253402300799999.0 / 1000 + 1, last, "9999-12-31T23:59:59Z"},
                 {1e300, last, "9999-12-31T23:59:59Z"},
                 {first, first, "0001-01-01T00:00:00Z"},
                 {first - 1, first, "0001-01-01T00:00:00Z"},
                 {-1e300, first, "0001-01-01T00:00:00Z"},
                 {pf::Date::distantPast().timeIntervalSince1970(), first, "0001-01-01T00:00:00Z"},
                 {-59011459200.0, -59011459200.0, "0100-01-01T00:00:00Z"},
                 {0, 0, "1970-01-01T00:00:00Z"},
                 {1765000000123 / 1000.0, 1765000000.0, "2025-12-06T05:46:40Z"},
                 {1765000000.9996, 1765000000.0, "2025-12-06T05:46:40Z"},
                 {-0.25, -1.0, "1969-12-31T23:59:59Z"},
                 {last + 0.5, last, "9999-12-31T23:59:59Z"}};
    const std::string path = home() + "/dates.plist";
    pf::PlistArray all;
    std::string expected;
    for (const auto& c : cases) {
        const auto date = pf::Date::fromUnix(c.unix);
        EXPECT_EQ(date.iso8601(), c.text) << c.unix;
        EXPECT_EQ(date.keptInText().timeIntervalSince1970(), c.expected) << c.unix;
        ASSERT_TRUE(PropertyList::writeFile(path, Plist(pf::PlistDict{{"d", Plist(date)}})));
        const auto back = PropertyList::readFile(path);
        ASSERT_TRUE(back) << c.unix;
        EXPECT_EQ((*back)["d"].asDate().timeIntervalSince1970(), c.expected) << c.unix;
        all.push_back(Plist(date));
        expected += std::to_string(static_cast<long long>(c.expected)) + "\n";
    }

    ASSERT_TRUE(PropertyList::writeFile(path, Plist(std::move(all))));
    const std::string out = home() + "/read.txt";
    const std::string reader = "import datetime, plistlib, sys\n"
                               "epoch = datetime.datetime(1970, 1, 1)\n"
                               "for d in plistlib.load(open(sys.argv[1], 'rb')):\n"
                               "    print((d - epoch) // datetime.timedelta(seconds=1))\n";
    const int status = std::system(("python3 -c \"" + reader + "\" '" + path + "' >'" + out + "' 2>&1").c_str());
    EXPECT_EQ(status, 0) << pf::readFileText(out).value_or("");
    EXPECT_EQ(pf::readFileText(out).value_or(""), expected);
}

// Dates written by other writers and by earlier versions (with a fraction or none) read; a fraction is a
// dot and one to nine digits.
TEST_F(PropertyListTest, DatesReadWithAFractionOrWithout) {
    const struct {
        const char* text;
        std::optional<double> unix; // none: the document is refused
    } cases[] = {{"2025-12-06T05:46:40Z", 1765000000.0},       {"2025-12-06T05:46:40.1Z", 1765000000.1},
                 {"2025-12-06T05:46:40.123Z", 1765000000.123}, {"2025-12-06T05:46:40.123456789Z", 1765000000.123456789},
                 {"2025-12-06T05:46:40.Z", std::nullopt},      {"2025-12-06T05:46:40.1234567891Z", std::nullopt},
                 {"2025-12-06T05:46:40.12", std::nullopt},     {"2025-12-06T05:46.5:40Z", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = PropertyList::fromXml(std::string("<plist><date>") + c.text + "</date></plist>");
        ASSERT_EQ(read.has_value(), c.unix.has_value());
        if (c.unix) {
            EXPECT_NEAR(read->asDate().timeIntervalSince1970(), *c.unix, 1e-6);
        }
    }
}

TEST_F(PropertyListTest, BadInputIsAbsent) {
    const char* cases[] = {
        "",
        "not xml",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>12x</integer></dict></plist>",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>x</string>", // truncated
        "<?xml version=\"1.0\"?><plist><dict><key>a</key></dict></plist>",    // key without value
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

namespace {

std::string propertyListNestedXml(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<array>";
        close += "</array>";
    }
    return "<plist version=\"1.0\">" + open + "<integer>1</integer>" + close + "</plist>";
}

pf::Plist propertyListNested(int levels) {
    pf::Plist v(1);
    for (int i = 0; i < levels; ++i)
        v = pf::Plist(pf::PlistArray{v});
    return v;
}

} // namespace

// The writer and the reader take the same depth: what one writes the other reads, and past the limit
// both refuse.
TEST_F(PropertyListTest, ReaderAndWriterAgreeOnOneDepthLimit) {
    const int limit = pf::PropertyList::kMaxDepth;
    EXPECT_EQ(pf::PropertyList::depthOf(pf::Plist(1)), 0);
    EXPECT_EQ(pf::PropertyList::depthOf(propertyListNested(limit)), limit);
    EXPECT_GT(pf::PropertyList::depthOf(propertyListNested(600)), limit);

    const std::string path = home() + "/deep.plist";
    ASSERT_TRUE(pf::PropertyList::writeFile(path, propertyListNested(limit)));
    EXPECT_EQ(pf::PropertyList::readFile(path), propertyListNested(limit));
    EXPECT_FALSE(pf::PropertyList::writeFile(path, propertyListNested(limit + 1)));
    EXPECT_EQ(pf::PropertyList::readFile(path), propertyListNested(limit)) << "the file stays as it was";

    EXPECT_TRUE(pf::PropertyList::fromXml(propertyListNestedXml(limit)));
    EXPECT_FALSE(pf::PropertyList::fromXml(propertyListNestedXml(limit + 1)));
}

// A writer given the bound its reader reads under never leaves a file that reader would refuse.
TEST_F(PropertyListTest, AWriteBoundedByItsReadersBoundKeepsTheOldFile) {
    const std::string path = home() + "/bounded.plist";
    const pf::Plist small(pf::PlistDict{{"k", pf::Plist(std::string(100, 'a'))}});
    const pf::Plist large(pf::PlistDict{{"k", pf::Plist(std::string(5000, 'a'))}});
    const std::size_t bound = 4096;
    ASSERT_TRUE(pf::PropertyList::writeFile(path, small, pf::Durability::Synced, bound));
    EXPECT_FALSE(pf::PropertyList::writeFile(path, large, pf::Durability::Synced, bound));
    EXPECT_EQ(pf::PropertyList::readFile(path, bound), small) << "the file stays as it was, and reads";
    EXPECT_TRUE(pf::PropertyList::writeFile(path, large)) << "no bound given: none applies";
}

TEST_F(PropertyListTest, SalvageKeepsTheEntriesThatReadWhole) {
    const std::string good = pf::PropertyList::toXml(pf::Plist(pf::PlistDict{
        {"a", pf::Plist("one")}, {"b", pf::Plist(2)}, {"c", pf::Plist(pf::PlistArray{pf::Plist(3)})}, {"d", 4}}));
    EXPECT_EQ(pf::PropertyList::salvageDictionary(good).size(), 4u);
    // Cut inside "d": "c" was the last entry read whole, and may be cut short in another cut, so it goes too.
    const auto cut = pf::PropertyList::salvageDictionary(good.substr(0, good.find("<integer>4") + 9));
    EXPECT_EQ(cut, (pf::PlistDict{{"a", pf::Plist("one")}, {"b", pf::Plist(2)}}));
    // A well-formed document with one bad entry keeps the others, the last included.
    std::string bad = good;
    bad.replace(bad.find("<integer>2</integer>"), 20, "<integer>two</integer>");
    EXPECT_EQ(pf::PropertyList::salvageDictionary(bad).size(), 3u);
    EXPECT_TRUE(pf::PropertyList::salvageDictionary("garbage").empty());
}

// A property list is read under the bounds of every XML document from outside: one that hides
// attributes from the start tags, declares anything or passes a bound is no property list, and a
// damaged one's salvage finds nothing in it either.
class PropertyListHostileTest : public corvo::test::TestEnv,
                                public testing::WithParamInterface<corvo::test::HostileXmlCase> {};

TEST_P(PropertyListHostileTest, IsNoPropertyList) {
    const std::string content = "<dict><key>a</key><string>one</string></dict>";
    ASSERT_TRUE(PropertyList::fromXml(corvo::test::hostileXmlElement("plist", "", content)));
    const std::string document = GetParam().document("plist", content);
    EXPECT_FALSE(PropertyList::fromXml(document));
    EXPECT_TRUE(PropertyList::salvageDictionary(document).empty());
    const std::string path = home() + "/hostile.plist";
    ASSERT_TRUE(pf::writeFileAtomically(path, document));
    EXPECT_FALSE(PropertyList::readFile(path));
}

INSTANTIATE_TEST_SUITE_P(PropertyList, PropertyListHostileTest, testing::ValuesIn(corvo::test::hostileXmlCases()),
                         [](const auto& info) { return std::string(info.param.name); });
