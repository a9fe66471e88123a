/*
 * Moves a video's fields between three forms: an item of the list document, the MediaInfo record
 * and a property-list dictionary. Two tables pair each member with its key in either form, and all
 * three conversions loop over them, so a new field needs one table row and no new code. Values of
 * an unexpected kind fall back to the member's default instead of failing the whole record.
 */
#include "Classes/Sharing/Media/MediaInfo.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"

#include <cstdlib>

namespace {
// A number is turned into its JSON text, so an id sent as 123 reads as "123". Null, booleans,
// arrays and objects give an empty string.
std::string textOf(const nlohmann::json& item, const char* key) {
    if (!item.contains(key))
        return {};
    const auto& v = item[key];
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number())
        return v.dump();
    return {};
}

std::int32_t integerOf(const nlohmann::json& item, const char* key) {
    if (!item.contains(key))
        return 0;
    const auto& v = item[key];
    // A JSON number that doesn't convert to 32 bits becomes 0, whereas text past the range is
    // clamped below.
    if (v.is_number())
        return pf::integerFromJson<std::int32_t>(v).value_or(0);
    if (v.is_string()) {
        // The number at the text's start; digits past any integer's range still stop at the range's end.
        const auto& text = v.get_ref<const std::string&>();
        std::size_t used = 0;
        // "3000000000" fits 64 bits and is then cut to 2147483647. Text that gives no 64-bit
        // integer gets a second try as a double, and 0 if that fails too.
        if (const auto n = pf::integerFromText<std::int64_t>(text, &used))
            return pf::clampToInteger<std::int32_t>(*n);
        return pf::clampToInteger<std::int32_t>(pf::doubleFromText(text, &used).value_or(0));
    }
    return 0;
}

// Field, archive key, list document key.
struct StringField {
    std::string MediaInfo::*field;
    const char* archiveKey;
    const char* listKey;
};
struct IntField {
    std::int32_t MediaInfo::*field;
    const char* archiveKey;
    const char* listKey;
};
// The two keys of a row can differ: mediaUrl is read from "videoUrl" but archived as "kmediaUrl".
// Changing an archive key makes values saved under the old one unreadable.
const StringField kStrings[] = {{&MediaInfo::videoId, "kvideoId", "videoId"},
                                {&MediaInfo::title, "ktitle", "title"},
                                {&MediaInfo::description, "kdescription", "description"},
                                {&MediaInfo::thumbnailUrl, "kthumbnailUrl", "thumbnailUrl"},
                                {&MediaInfo::mediaUrl, "kmediaUrl", "videoUrl"},
                                {&MediaInfo::author, "kauthor", "author"},
                                {&MediaInfo::promoUrl, "promoUrl", "promoUrl"},
                                {&MediaInfo::promoText, "promoText", "promoText"},
                                {&MediaInfo::clickUrl, "clickUrl", "clickUrl"},
                                {&MediaInfo::impressUrl, "impressUrl", "impUrl"}};
const IntField kIntegers[] = {{&MediaInfo::viewCount, "kviewCount", "viewCount"},
                              {&MediaInfo::duration, "kduration", "duration"},
                              {&MediaInfo::thumbsUp, "kthumbsUp", "thumbsUpCount"},
                              {&MediaInfo::thumbsDown, "kthumbsDown", "thumbsDownCount"}};
} // namespace

std::shared_ptr<MediaInfo> MediaInfo::fromListItem(const nlohmann::json& item) {
    auto info = std::make_shared<MediaInfo>();
    // Anything but an object still gives a record, with empty strings and zeros, so callers get no
    // null from here.
    if (!item.is_object())
        return info;
    for (const auto& f : kStrings)
        (*info).*f.field = textOf(item, f.listKey);
    for (const auto& f : kIntegers)
        (*info).*f.field = integerOf(item, f.listKey);
    return info;
}

pf::Plist MediaInfo::archive() const {
    pf::PlistDict d{{"$class", "MediaInfo"}};
    for (const auto& f : kStrings)
        d[f.archiveKey] = this->*f.field;
    for (const auto& f : kIntegers)
        d[f.archiveKey] = static_cast<int>(this->*f.field);
    return d;
}

std::shared_ptr<MediaInfo> MediaInfo::unarchive(const pf::Plist& archived) {
    // Only a value that isn't a dictionary gives null; a missing or wrongly typed entry just
    // leaves its field at the default.
    if (archived.type() != pf::Plist::Type::Dict)
        return nullptr;
    const auto& d = archived.asDict();
    auto info = std::make_shared<MediaInfo>();
    for (const auto& f : kStrings)
        if (auto it = d.find(f.archiveKey); it != d.end() && it->second.type() == pf::Plist::Type::String)
            (*info).*f.field = it->second.asString();
    for (const auto& f : kIntegers)
        if (auto it = d.find(f.archiveKey); it != d.end() && it->second.type() == pf::Plist::Type::Integer)
            (*info).*f.field = pf::clampToInteger<std::int32_t>(it->second.asInteger());
    return info;
}
