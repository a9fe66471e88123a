/*
 * Checks how a news item reads its JSON node and what it derives from the fields: the kind of
 * news, its age, the sessions since receipt, whether its app is installed and which picture
 * address suits the screen. Items are built from a node, where ill-typed or refused values leave a
 * field unset, or made empty and filled by setters. Some answers also depend on global state,
 * namely registered URL schemes, the stored session count and the device scale, which a test sets
 * before asking.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "support/TestEnv.h"

using nlohmann::json;

namespace {

class Y4NewsItemTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // Registered URL schemes live in the shared application, so it is reset on both sides of a
        // test: one left behind could make an app look installed in the next.
        pf::Application::resetForTests();
    }
    void TearDown() override {
        pf::Application::resetForTests();
        TestEnv::TearDown();
    }
};

TEST_F(Y4NewsItemTest, ReadsTheNodeTakingOnlyStringsWhereStringsBelong) {
    auto item = Y4NewsItem::newsItemWithDictionary(json::parse(R"({
        "timestamp": "1700000123", "title": "T", "url": "http://a.example/x", "closeUrl": 5,
        "fullScreenNewsHtmlUrl": "http://cdn.example/n/index.html", "videoUrl": "http://cdn.example/v.mp4",
        "newsId": "n-9", "rp": "true", "appSession": 4, "reportingId": "r-1", "requiredConnectivity": "WIFI"})"));
    EXPECT_EQ(item->newsTimestamp(), 1700000123);
    EXPECT_EQ(item->newsTitle(), "T");
    EXPECT_EQ(item->newsActionUrl(), "http://a.example/x");
    EXPECT_FALSE(item->newsCloseUrl()) << "a number where a string belongs leaves the field unset";
    EXPECT_EQ(item->newsReportingSession(), 4);
    EXPECT_EQ(item->newsReportingId(), "r-1");
    // The node gives both a page and a video, but only one kind may hold; the second item below
    // has just the video and is video news.
    EXPECT_TRUE(item->isHTMLNews());
    EXPECT_FALSE(item->isVideoNews()) << "a full page wins over a video";
    EXPECT_FALSE(item->newsUIImage()) << "the node has no picture for the slot";
    auto picture = pf::Image::filled(2, 2, pf::Color::white());
    item->setNewsUIImage(picture);
    EXPECT_EQ(item->newsUIImage(), picture);

    auto numeric = Y4NewsItem::newsItemWithDictionary(
        json::parse(R"({"timestamp": 1700000123, "videoUrl": "http://c.example/v.mp4"})"));
    EXPECT_EQ(numeric->newsTimestamp(), 0) << "a timestamp given as a number is not read";
    EXPECT_TRUE(numeric->isVideoNews());
    EXPECT_EQ(numeric->newsReportingSession(), 0);
}

struct Y4NewsItemUrlCase {
    const char* name;
    const char* url;
    bool kept;
};

class Y4NewsItemUrlTest : public Y4NewsItemTest, public ::testing::WithParamInterface<Y4NewsItemUrlCase> {};

// The pages, pictures and videos a news item shows come from the web or the app's own scheme only.
TEST_P(Y4NewsItemUrlTest, ShownAddressesAreWebOrTheAppsOwn) {
    const auto& c = GetParam();
    // One address goes into all six fields, so that the filter is checked on each of the five
    // shown ones and the action URL is seen to bypass it.
    auto item = Y4NewsItem::newsItemWithDictionary(json{{"fullScreenNewsHtmlUrl", c.url},
                                                        {"dialogNewsHtmlUrl", c.url},
                                                        {"videoUrl", c.url},
                                                        {"imageUrl", c.url},
                                                        {"imageBigUrl", c.url},
                                                        {"url", c.url}});
    const std::optional<std::string> expected = c.kept ? std::optional<std::string>(c.url) : std::nullopt;
    EXPECT_EQ(item->newsHTMLUrlFullPage(), expected);
    EXPECT_EQ(item->newsHTMLUrl(), expected);
    EXPECT_EQ(item->newsVideoUrl(), expected);
    EXPECT_EQ(item->newsImageUrl(), expected);
    EXPECT_EQ(item->newsImageBigUrl(), expected);
    EXPECT_EQ(item->newsActionUrl(), c.url) << "where a tap leads is the link opener's to judge";
    // A refused page address counts as no page, so the item is not HTML news either.
    EXPECT_EQ(item->isHTMLNews(), c.kept);
}

// Only the https address is kept; a bare path has no scheme at all and is refused like the wrong
// schemes.
INSTANTIATE_TEST_SUITE_P(Urls, Y4NewsItemUrlTest,
                         ::testing::Values(Y4NewsItemUrlCase{"Https", "https://cdn.example/n/index.html", true},
                                           Y4NewsItemUrlCase{"LocalFile", "file:///etc/passwd", false},
                                           Y4NewsItemUrlCase{"Script", "javascript:alert(1)", false},
                                           Y4NewsItemUrlCase{"PathAlone", "/etc/passwd", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4NewsItemTest, InstalledAppNeedsAnIdOfTwoCharactersOrMore) {
    pf::Application::shared().registerURLScheme("x");
    pf::Application::shared().registerURLScheme("y4other");
    Y4NewsItem item;
    item.setNewsAppId("x");
    // "x" is registered, so the false result comes from its length alone.
    EXPECT_FALSE(item.isAppWithNewsAppIdInstalled());
    item.setNewsAppId("y4other");
    EXPECT_TRUE(item.isAppWithNewsAppIdInstalled());
    // Long enough but not registered, so length by itself is not sufficient.
    item.setNewsAppId("y4missing");
    EXPECT_FALSE(item.isAppWithNewsAppIdInstalled());
}

TEST_F(Y4NewsItemTest, AgeAndSessions) {
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 7);
    Y4NewsItem item;
    item.setNewsReportingSession(7);
    // The session of receipt counts as the first, so 7 against a current 7 gives 1 and not 0.
    EXPECT_EQ(item.getSessionsCountString(), "1") << "received in the current session";
    EXPECT_FALSE(item.isOldNews()) << "never received: not old";
    const double now = pf::Date::now().secondsSinceReference;
    item.setLocalReceivedTime(now - Y4NewsItem::kOldNewsSeconds);
    EXPECT_FALSE(item.isOldNews()) << "exactly six days is not older";
    // Six days are 6 x 86400 = 518400 seconds, and the string is in milliseconds.
    EXPECT_EQ(item.getCachedDurationString(), "518400000");
    item.setLocalReceivedTime(now - Y4NewsItem::kOldNewsSeconds - 1);
    EXPECT_TRUE(item.isOldNews());
}

struct NewsItemRetinaCase {
    const char* name;
    double scale;
    const char* url;
    const char* expected;
};

class Y4NewsItemRetinaTest : public Y4NewsItemTest, public ::testing::WithParamInterface<NewsItemRetinaCase> {};

TEST_P(Y4NewsItemRetinaTest, ReplacesOnlyInTheLastPathComponent) {
    // Starts from the current device so that only the scale differs.
    auto profile = pf::Device::current();
    profile.scale = GetParam().scale;
    pf::Device::setFacts(profile);
    EXPECT_EQ(Y4NewsItem::getRetinaImageUrl(GetParam().url), GetParam().expected);
}

// At scale 2 each 194 in the file name becomes 388, so 194x194.png turns into 388x388.png. The 194
// directory and the s=194 query keep their value, and at scale 1 nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4NewsItemRetinaTest,
    ::testing::Values(
        NewsItemRetinaCase{"NotRetina", 1, "http://c.example/194/news_194.png", "http://c.example/194/news_194.png"},
        NewsItemRetinaCase{"Retina", 2, "http://c.example/194/news_194.png", "http://c.example/194/news_388.png"},
        NewsItemRetinaCase{"EveryHitInTheName", 2, "http://c.example/a/194x194.png?s=194",
                           "http://c.example/a/388x388.png?s=194"},
        NewsItemRetinaCase{"NoHit", 2, "http://c.example/194/news.png", "http://c.example/194/news.png"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
