#pragma once
// The three tabs of the shared-video list screens: the backend's "top" and "new" lists (without
// the videos the user reported) and the user's own list, plus the impression URLs already
// requested since the screen last closed. One shared instance, created on first use; main thread.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Media/MyMediaList.h"

class MediaList {
public:
    static MediaList& sharedMediaList();

    // Builds the tabs from the list document {"topList": [...], "newList": [...]}.
    void updateListWithJson(const nlohmann::json& document);
    // The items with a title, thumbnail, id and video URL, in order.
    static MediaInfoList parseList(const nlohmann::json& items);
    static bool isEmpty(const std::optional<std::string>& s);
    static void filterArrayWithSet(MediaInfoList& list, const std::set<std::string>& ids);
    void removeMedia(const std::string& videoId);
    void removeMediaFromMyList(const std::string& videoId);
    bool isDataReady() const;
    bool addSentVideoImpressUrl(const std::string& url) { return m_videoSentImpressUrls.insert(url).second; }
    void resetVideoSentImpressUrls() { m_videoSentImpressUrls.clear(); }

    // 0 top, 1 new, 2 the user's list (the very list MyMediaList holds); empty until the first update.
    const std::array<std::shared_ptr<MediaInfoList>, 3>& mediaArray() const { return m_mediaArray; }

    static void resetSharedForTests();

private:
    std::array<std::shared_ptr<MediaInfoList>, 3> m_mediaArray{
        std::make_shared<MediaInfoList>(), std::make_shared<MediaInfoList>(), std::make_shared<MediaInfoList>()};
    std::set<std::string> m_videoSentImpressUrls;
};
