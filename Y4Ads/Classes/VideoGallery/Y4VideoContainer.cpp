/*
 * Turns one JSON element of a video list into a video record and formats a video length for
 * display. The conversion rejects no element: a string member that is missing or of another type
 * leaves its field empty, so callers get a record every time and must check the optional fields.
 */
#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/JsonInteger.h"

#include <cstdio>

namespace {

std::optional<std::string> stringValue(const nlohmann::json& e, const char* key) {
    const auto it = e.find(key);
    if (it == e.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::shared_ptr<Y4VideoContainer> Y4VideoContainer::videoContainerWithJSON(const nlohmann::json& element) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    // Anything but an object is read as an empty one; the static lets the reference stay bound
    // without a copy.
    const nlohmann::json& e = element.is_object() ? element : kEmpty;
    auto video = std::make_shared<Y4VideoContainer>();
    // Read before the media file is built, since that entry takes its URL from this field; without
    // a URL the list still gets its one entry.
    video->m_vimeoUrl = stringValue(e, "vimeoUrl");
    // The gallery's media are progressive MP4s of one fixed description, whatever the real file is.
    video->m_mediaFiles.emplace_back(std::nullopt, std::string("progressive"), std::string("video/mp4"),
                                     std::string("720"), std::string("320"), std::string("180"), std::nullopt,
                                     std::nullopt, std::nullopt, video->m_vimeoUrl);
    video->m_videoTitle = stringValue(e, "title");
    video->m_videoDescription = stringValue(e, "description");
    video->m_thumbnailUrl = stringValue(e, "thumbnailUrl");
    if (const auto it = e.find("subtitles"); it != e.end() && !it->is_null())
        video->m_subtitles = *it;
    // A number for which integerFromJson returns nothing counts as 0, the same as a missing
    // duration.
    if (const auto it = e.find("duration"); it != e.end() && it->is_number())
        video->m_duration = pf::integerFromJson<std::int32_t>(*it).value_or(0);
    video->m_promoText = stringValue(e, "promoText");
    video->m_promoUrl = stringValue(e, "promoUrl");
    video->m_isPaidVideo = pf::booleanMember(e, "isPaidVideo");
    video->m_campaignId = stringValue(e, "campaignId");
    video->m_videoType = stringValue(e, "videoType");
    // Each event name gets a list of one URL; a value that is not text keeps the name with an
    // empty list.
    if (const auto it = e.find("trackingEvents"); it != e.end() && it->is_object())
        for (const auto& [name, url] : it->items())
            video->m_trackingEvents[name] =
                url.is_string() ? std::vector<std::string>{url.get<std::string>()} : std::vector<std::string>{};
    // A string gives a list of one, an array a list of its text entries only: ["a", 5] yields one
    // entry and [] a present but empty list. Other types leave the optional unset.
    if (const auto it = e.find("impressionUrls"); it != e.end()) {
        if (it->is_string()) {
            video->m_impressionUrls = std::vector<Y4QXVASTUrlWithId>{
                Y4QXVASTUrlWithId(std::nullopt, vastUrlWithString(it->get<std::string>()))};
        } else if (it->is_array()) {
            std::vector<Y4QXVASTUrlWithId> urls;
            for (const auto& u : *it)
                if (u.is_string())
                    urls.emplace_back(std::nullopt, vastUrlWithString(u.get<std::string>()));
            video->m_impressionUrls = std::move(urls);
        }
    }
    return video;
}

std::string Y4VideoContainer::durationText(std::int32_t seconds) {
    // 3725 seconds gives 62 - 60 = 2 minutes and 5 seconds, "02:05"; the whole hour is dropped.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60 - seconds / 3600 * 60, seconds % 60);
    return buf;
}
