#pragma once
// One video of the native gallery, built from one element of the cached content's video list: what
// the list shows, what the player is given (one progressive MP4 media file, impressions, tracking)
// and what the gallery writes back (the downloaded thumbnail, the chosen subtitle language).
// Shared between the gallery and the player that plays it; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTMediaFile.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTUrlWithId.h"

namespace pf {
class Image;
}

class Y4VideoContainer {
public:
    using OptString = std::optional<std::string>;

    // The record of one element of "videoCharts"."videos"; a missing key leaves its field empty.
    static std::shared_ptr<Y4VideoContainer> videoContainerWithJSON(const nlohmann::json& element);

    const OptString& videoDescription() const { return m_videoDescription; }
    void setVideoDescription(OptString v) { m_videoDescription = std::move(v); }
    const OptString& videoTitle() const { return m_videoTitle; }
    void setVideoTitle(OptString v) { m_videoTitle = std::move(v); }
    const std::vector<std::uint8_t>& videoData() const { return m_videoData; }
    void setVideoData(std::vector<std::uint8_t> v) { m_videoData = std::move(v); }
    bool isPaidVideo() const { return m_isPaidVideo; }
    void setIsPaidVideo(bool v) { m_isPaidVideo = v; }
    bool paidVideoButtonOnEnd() const { return m_paidVideoButtonOnEnd; }
    void setPaidVideoButtonOnEnd(bool v) { m_paidVideoButtonOnEnd = v; }
    const OptString& promoText() const { return m_promoText; }
    void setPromoText(OptString v) { m_promoText = std::move(v); }
    const OptString& promoUrl() const { return m_promoUrl; }
    void setPromoUrl(OptString v) { m_promoUrl = std::move(v); }
    const OptString& thumbnailUrl() const { return m_thumbnailUrl; }
    void setThumbnailUrl(OptString v) { m_thumbnailUrl = std::move(v); }
    // A list of impressions; none when the content gave no usable value.
    const std::optional<std::vector<Y4QXVASTUrlWithId>>& impressionUrls() const { return m_impressionUrls; }
    void setImpressionUrls(std::optional<std::vector<Y4QXVASTUrlWithId>> v) { m_impressionUrls = std::move(v); }
    const Y4QXVASTTrackingEvents& trackingEvents() const { return m_trackingEvents; }
    void setTrackingEvents(Y4QXVASTTrackingEvents v) { m_trackingEvents = std::move(v); }
    const std::vector<Y4QXVASTMediaFile>& mediaFiles() const { return m_mediaFiles; }
    void setMediaFiles(std::vector<Y4QXVASTMediaFile> v) { m_mediaFiles = std::move(v); }
    const OptString& vimeoUrl() const { return m_vimeoUrl; }
    void setVimeoUrl(OptString v) { m_vimeoUrl = std::move(v); }
    // Language to subtitle source, as the content gives it (none when absent).
    const nlohmann::json& subtitles() const { return m_subtitles; }
    void setSubtitles(nlohmann::json v) { m_subtitles = std::move(v); }
    std::int32_t duration() const { return m_duration; }
    void setDuration(std::int32_t v) { m_duration = v; }
    const OptString& campaignId() const { return m_campaignId; }
    void setCampaignId(OptString v) { m_campaignId = std::move(v); }
    const OptString& videoType() const { return m_videoType; }
    void setVideoType(OptString v) { m_videoType = std::move(v); }
    const std::shared_ptr<pf::Image>& thumbnailImage() const { return m_thumbnailImage; }
    void setThumbnailImage(std::shared_ptr<pf::Image> v) { m_thumbnailImage = std::move(v); }
    const OptString& selectedSubtitle() const { return m_selectedSubtitle; }
    void setSelectedSubtitle(OptString v) { m_selectedSubtitle = std::move(v); }

    // The list's duration text "%02d:%02d": minutes within the hour and seconds.
    static std::string durationText(std::int32_t seconds);

private:
    OptString m_videoDescription;
    OptString m_videoTitle;
    std::vector<std::uint8_t> m_videoData;
    bool m_isPaidVideo = false;
    bool m_paidVideoButtonOnEnd = false;
    OptString m_promoText;
    OptString m_promoUrl;
    OptString m_thumbnailUrl;
    std::optional<std::vector<Y4QXVASTUrlWithId>> m_impressionUrls;
    Y4QXVASTTrackingEvents m_trackingEvents;
    std::vector<Y4QXVASTMediaFile> m_mediaFiles;
    OptString m_vimeoUrl;
    nlohmann::json m_subtitles;
    std::int32_t m_duration = 0;
    OptString m_campaignId;
    OptString m_videoType;
    std::shared_ptr<pf::Image> m_thumbnailImage;
    OptString m_selectedSubtitle;
};

// A section of gallery videos; nothing in the app makes one (the gallery shows one section).
class Y4VideoSectionContainter {
public:
    std::vector<std::shared_ptr<Y4VideoContainer>>& videos() { return m_videos; }
    void setVideos(std::vector<std::shared_ptr<Y4VideoContainer>> v) { m_videos = std::move(v); }
    const std::optional<std::string>& sectionId() const { return m_sectionId; }
    void setSectionId(std::optional<std::string> v) { m_sectionId = std::move(v); }
    const std::optional<std::string>& sectionTitle() const { return m_sectionTitle; }
    void setSectionTitle(std::optional<std::string> v) { m_sectionTitle = std::move(v); }

private:
    std::vector<std::shared_ptr<Y4VideoContainer>> m_videos;
    std::optional<std::string> m_sectionId;
    std::optional<std::string> m_sectionTitle;
};
