/*
 * Finds the rectangle and depth of an overlay for a given frame. The first request for a key reads
 * and parses that folder's file into a list of RectCoord; later requests index the cached list.
 * Depth sorting goes through the same lookup, so it can trigger file reads too. Lists can also be
 * put in the cache directly, and then the file is not read for that key.
 */
#include "Classes/Engine/Animation/SubAnimFrameCoords.h"

#include <algorithm>

#include "Classes/Engine/Animation/SubAnimation.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"

SubAnimFrameCoords::SubAnimFrameCoords()
    : m_addonsDir(SubAnimation::addonStoregePath("Addons")), m_isIPad(pf::Device::isPad()) {
    m_coordsCache.reserve(200);
}

namespace {
// Holding the instance in a resettable pointer lets the tests drop it. A reference taken from
// sharedCoords before a reset must not be used afterwards.
std::unique_ptr<SubAnimFrameCoords>& subAnimFrameCoordsSharedSlot() {
    static std::unique_ptr<SubAnimFrameCoords> s_shared;
    return s_shared;
}
} // namespace

SubAnimFrameCoords& SubAnimFrameCoords::sharedCoords() {
    auto& slot = subAnimFrameCoordsSharedSlot();
    if (!slot)
        slot = std::make_unique<SubAnimFrameCoords>();
    return *slot;
}

void SubAnimFrameCoords::resetSharedForTests() {
    subAnimFrameCoordsSharedSlot().reset();
}

std::optional<SubAnimFrameCoords::CoordsList> SubAnimFrameCoords::parseCoordsText(const std::string& text) {
    if (text.size() < 5)
        return std::nullopt;
    // The cast matters where char is signed: bytes above 0x7f would be negative there and pass the
    // test. One such byte, for example from a UTF-8 byte order mark, rejects the whole text.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }))
        return std::nullopt;
    CoordsList out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        // On the last line nl is npos, and substr cuts the oversized count at the end of the text.
        // "ab\ncd\n" gives three entries: "ab", "cd" and an empty one.
        out.emplace_back(text.substr(start, nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return out;
}

std::optional<RectCoord> SubAnimFrameCoords::getCoordsForSubAnimKeyWithFrameIndex(const std::string& key, int index) {
    auto it = m_coordsCache.find(key);
    if (it == m_coordsCache.end()) {
        // A key that cannot be joined below the add-ons folder gives an empty path, which skips
        // the read and ends in the same "none" as a missing file.
        const std::string path =
            pf::joinRelativeName(m_addonsDir, key + "/" + (m_isIPad ? "coordsIpad.csv" : "coords.csv")).value_or("");
        const auto text = path.empty() ? std::nullopt : pf::readFileText(path, kMaxCoordsFileBytes);
        std::optional<CoordsList> list = text ? parseCoordsText(*text) : std::nullopt;
        if (!list) {
            pf::Log::warningOnce("coords:" + path, "coordinates file missing, too short or not ASCII: " + path);
            return std::nullopt;
        }
        // The text after a final line feed is the format's empty last line, not a fault.
        const std::size_t checked = !text->empty() && text->back() == '\n' ? list->size() - 1 : list->size();
        // Runs just once per load and stops at the first bad line, so a broken file logs one
        // message. The list is cached regardless, and i in the message counts from 0.
        for (std::size_t i = 0; i < checked; ++i) {
            if (!(*list)[i].isWellFormed()) {
                pf::Log::warningOnce("coords-line:" + path, "malformed coordinates line " + std::to_string(i) + " in " +
                                                                path + " (zero rectangle used)");
                break;
            }
        }
        // Points it at the new entry, so a fresh load and a cache hit share the index check below.
        it = m_coordsCache.emplace(key, std::make_shared<const CoordsList>(std::move(*list))).first;
    }
    // The entry after a final line feed counts here: two lines ending in a line feed answer index
    // 2 with the empty line's coordinates, and index 3 with none.
    if (index < 0 || static_cast<std::size_t>(index) >= it->second->size())
        return std::nullopt;
    return (*it->second)[static_cast<std::size_t>(index)];
}

std::optional<RectCoord> SubAnimFrameCoords::getCoordsForAnimWithSubAnimWithFrameIndex(const std::string& anim,
                                                                                       const std::string& subAnim,
                                                                                       int index) {
    return getCoordsForSubAnimKeyWithFrameIndex(anim + "/" + subAnim, index);
}

std::string SubAnimFrameCoords::getSubAnimImagePathAndSubAnimAndImageName(const std::string& anim,
                                                                          const std::string& subAnim,
                                                                          const std::string& imageName) const {
    return pf::joinRelativeName(m_addonsDir, anim + "/" + subAnim + "/" + imageName + ".png").value_or("");
}

// Replaces the pointer, not the list behind it, so a list handed out earlier by cachedCoordsForKey
// stays alive and unchanged.
void SubAnimFrameCoords::setCoordsForAnimationKey(CoordsList coords, const std::string& key) {
    m_coordsCache[key] = std::make_shared<const CoordsList>(std::move(coords));
}

std::shared_ptr<const SubAnimFrameCoords::CoordsList>
SubAnimFrameCoords::cachedCoordsForKey(const std::string& key) const {
    auto it = m_coordsCache.find(key);
    return it == m_coordsCache.end() ? nullptr : it->second;
}

void SubAnimFrameCoords::sortAddOnsByZIndexForAnimWithIndex(std::vector<std::shared_ptr<SubAnimAddOnItem>>& items,
                                                            const std::string& anim, int frameIndex) {
    for (auto& item : items) {
        if (!item)
            continue;
        const auto c = getCoordsForAnimWithSubAnimWithFrameIndex(anim, item->addOnId(), frameIndex);
        // Writing 0 when there are no coordinates clears the depth left from an earlier frame, so
        // the item falls back to its own depth.
        item->setZIndexForFrame(c ? c->zIndex() : 0);
    }
    // Frame depth 0 means "not set": an item with frame depth 0 and own depth 3 sorts before one
    // with frame depth 5. Null items count as depth 0.
    auto depth = [](const std::shared_ptr<SubAnimAddOnItem>& item) {
        if (!item)
            return 0;
        return item->zIndexForFrame() != 0 ? item->zIndexForFrame() : item->zIndex();
    };
    // A stable sort keeps items of equal depth in their given order, so they don't swap places
    // from one frame to the next.
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return depth(a) < depth(b); });
}
