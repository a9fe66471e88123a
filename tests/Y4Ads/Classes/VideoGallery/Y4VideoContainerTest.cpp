/*
 * Parses JSON documents into Y4VideoContainer records and checks the fields read back, first from
 * an element with its keys filled in, then from one where most are missing or of the wrong type.
 * The last test covers the static duration formatter, which needs no record.
 */
#include <gtest/gtest.h>

#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"

TEST(Y4VideoContainerTest, BuildsTheRecordOfAContentElement) {
    const auto video = Y4VideoContainer::videoContainerWithJSON(nlohmann::json::parse(R"({
        "vimeoUrl": "http://cdn.example/v.mp4", "title": "T", "description": "D", "thumbnailUrl": "http://cdn.example/t.jpg",
        "subtitles": {"en": "http://cdn.example/en.srt"}, "duration": 3725, "promoText": "Get it",
        "promoUrl": "http://promo.example/", "isPaidVideo": true, "campaignId": "c1", "videoType": "music",
        "trackingEvents": {"start": "http://t.example/s", "midpoint": "http://t.example/m", "complete": "http://t.example/c"},
        "impressionUrls": "http://t.example/imp"})"));
    ASSERT_EQ(video->mediaFiles().size(), 1u);
    const auto& file = video->mediaFiles()[0];
    EXPECT_EQ(file.url(), "http://cdn.example/v.mp4");
    // The JSON names no bitrate or size, so these numbers, like the type and delivery below, come
    // from the container itself.
    EXPECT_EQ((std::tuple{file.bitrate(), file.width(), file.height()}), (std::tuple{720, 320, 180}));
    EXPECT_EQ(file.type(), "video/mp4");
    EXPECT_EQ(file.delivery(), "progressive");
    EXPECT_TRUE(file.scalable());
    EXPECT_FALSE(file.maintainAspectRatio());
    EXPECT_EQ(video->videoTitle(), "T");
    EXPECT_EQ(video->videoDescription(), "D");
    EXPECT_EQ(video->duration(), 3725);
    EXPECT_TRUE(video->isPaidVideo());
    EXPECT_EQ(video->promoUrl(), "http://promo.example/");
    EXPECT_EQ(video->subtitles()["en"], "http://cdn.example/en.srt");
    ASSERT_EQ(video->trackingEvents().size(), 3u);
    // Each event was given as a plain string, and each must come back as a list of one URL.
    for (const auto& [name, urls] : video->trackingEvents())
        EXPECT_EQ(urls.size(), 1u) << name;
    ASSERT_TRUE(video->impressionUrls());
    ASSERT_EQ(video->impressionUrls()->size(), 1u);
    EXPECT_EQ((*video->impressionUrls())[0].url(), "http://t.example/imp");
}

TEST(Y4VideoContainerTest, MissingKeysLeaveEmptyFields) {
    // The duration is text here and must read as 0. The impression URLs are an array, which gives
    // one entry per element, where the string form above gave a single entry.
    const auto video = Y4VideoContainer::videoContainerWithJSON(nlohmann::json::parse(
        R"({"duration": "long", "impressionUrls": ["http://a.example/1", "http://a.example/2"]})"));
    ASSERT_EQ(video->mediaFiles().size(), 1u); // still one file, without a URL: the player reports it
    EXPECT_FALSE(video->mediaFiles()[0].url());
    EXPECT_EQ(video->mediaFiles()[0].width(), 320);
    EXPECT_EQ(video->duration(), 0);
    EXPECT_FALSE(video->isPaidVideo());
    EXPECT_TRUE(video->trackingEvents().empty());
    ASSERT_TRUE(video->impressionUrls());
    EXPECT_EQ(video->impressionUrls()->size(), 2u);
}

TEST(Y4VideoContainerTest, DurationTextDropsTheHour) {
    // 3725 seconds is 1 h 2 min 5 s and shows as "02:05"; 3599 is the last value before the
    // minutes start again from zero.
    const std::pair<int, const char*> cases[] = {{0, "00:00"}, {75, "01:15"}, {3599, "59:59"}, {3725, "02:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Y4VideoContainer::durationText(seconds), text) << seconds;
}
