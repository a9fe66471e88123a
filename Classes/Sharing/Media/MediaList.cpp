/*
 * Turns the backend's list document into the tabs' lists and takes videos out of them again.
 * updateListWithJson reads both arrays through parseList, strips the ids in the user's report and
 * puts the user's own list third. The lists are shared pointers edited in place, so a table built
 * on one sees a removal in its data but must reload its rows itself.
 */
#include "Classes/Sharing/Media/MediaList.h"

#include <algorithm>
#include <cctype>

namespace {
std::unique_ptr<MediaList>& mediaListSharedSlot() {
    static std::unique_ptr<MediaList> s;
    return s;
}

void removeId(MediaInfoList& list, const std::string& videoId) {
    std::erase_if(list, [&](const std::shared_ptr<MediaInfo>& m) { return m->videoId == videoId; });
}
} // namespace

MediaList& MediaList::sharedMediaList() {
    auto& s = mediaListSharedSlot();
    if (!s)
        s = std::make_unique<MediaList>();
    return *s;
}

void MediaList::resetSharedForTests() {
    mediaListSharedSlot().reset();
}

bool MediaList::isEmpty(const std::optional<std::string>& s) {
    // Absent, "" and "  " all count as empty. The unsigned char parameter matters: isspace is
    // undefined for negative char values, which UTF-8 bytes can give.
    return !s || std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c); });
}

MediaInfoList MediaList::parseList(const nlohmann::json& items) {
    MediaInfoList out;
    if (!items.is_array())
        return out;
    for (const auto& item : items) {
        auto info = MediaInfo::fromListItem(item);
        if (!isEmpty(info->title) && !isEmpty(info->thumbnailUrl) && !isEmpty(info->videoId) &&
            !isEmpty(info->mediaUrl))
            out.push_back(info);
    }
    return out;
}

void MediaList::filterArrayWithSet(MediaInfoList& list, const std::set<std::string>& ids) {
    std::erase_if(list, [&](const std::shared_ptr<MediaInfo>& m) { return ids.count(m->videoId) != 0; });
}

void MediaList::updateListWithJson(const nlohmann::json& document) {
    auto listOf = [&](const char* key) {
        return document.is_object() && document.contains(key) ? parseList(document[key]) : MediaInfoList();
    };
    auto top = std::make_shared<MediaInfoList>(listOf("topList"));
    auto fresh = std::make_shared<MediaInfoList>(listOf("newList"));
    const auto& mine = MyMediaList::sharedMyMediaList();
    filterArrayWithSet(*top, mine->mediaReport()->flaggedMedia());
    filterArrayWithSet(*fresh, mine->mediaReport()->flaggedMedia());
    // The first two pointers are replaced, not refilled, so a table built earlier keeps the old
    // lists until it is rebuilt.
    m_mediaArray = {top, fresh, mine->myList()};
}

void MediaList::removeMedia(const std::string& videoId) {
    for (auto& list : m_mediaArray)
        removeId(*list, videoId);
}

void MediaList::removeMediaFromMyList(const std::string& videoId) {
    removeId(*m_mediaArray[2], videoId);
}

bool MediaList::isDataReady() const {
    return !m_mediaArray[0]->empty() || !m_mediaArray[1]->empty();
}
