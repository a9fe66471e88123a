#pragma once
// Reads and caches per-frame coordinates files: one RectCoord per line, line i for frame index i,
// under a key that names a folder below addonsDir ("coordsIpad.csv" on tablets, "coords.csv"
// elsewhere). The shared instance serves the add-on frames; CoordinatedFrameCoords serves the
// animation folders. Parsed lists are kept for the life of the instance (clearCache drops them).
// Main thread only.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes/Engine/Animation/RectCoord.h"

// An overlay item that can be ordered by depth (sortAddOnsByZIndexForAnimWithIndex).
class SubAnimAddOnItem {
public:
    virtual ~SubAnimAddOnItem() = default;
    virtual std::string addOnId() const = 0;
    virtual int zIndex() const = 0;
    virtual int zIndexForFrame() const = 0;
    virtual void setZIndexForFrame(int z) = 0;
};

class SubAnimFrameCoords {
public:
    using CoordsList = std::vector<RectCoord>;
    // A coordinates file has a short line for each frame of its add-on.
    static constexpr std::size_t kMaxCoordsFileBytes = 256 * 1024;

    SubAnimFrameCoords();
    virtual ~SubAnimFrameCoords() = default;
    static SubAnimFrameCoords& sharedCoords();
    // Tests: the next sharedCoords() builds a new instance (for a new storage folder).
    static void resetSharedForTests();

    // The coordinates of frame index of the folder key, or none when the file is missing, too short
    // or not ASCII (nothing is cached then, so the next call reads again) or the line is past the end.
    std::optional<RectCoord> getCoordsForSubAnimKeyWithFrameIndex(const std::string& key, int index);
    std::optional<RectCoord> getCoordsForAnimWithSubAnimWithFrameIndex(const std::string& anim,
                                                                       const std::string& subAnim, int index);
    std::string getSubAnimImagePathAndSubAnimAndImageName(const std::string& anim, const std::string& subAnim,
                                                          const std::string& imageName) const;
    void setCoordsForAnimationKey(CoordsList coords, const std::string& key);
    void clearCache() { m_coordsCache.clear(); }

    // Sets each item's frame depth from the coordinates of anim / item id at the frame, then sorts
    // ascending by frame depth when it is not 0, else by the item's own depth.
    void sortAddOnsByZIndexForAnimWithIndex(std::vector<std::shared_ptr<SubAnimAddOnItem>>& items,
                                            const std::string& anim, int frameIndex);

    const std::string& addonsDir() const { return m_addonsDir; }
    bool isIPad() const { return m_isIPad; }
    // The parsed list of a key if cached (tests, sharing checks).
    std::shared_ptr<const CoordsList> cachedCoordsForKey(const std::string& key) const;

    // Parses a coordinates file's text: lines split at "\n", every line (even empty) one entry.
    // Answers none when the text is shorter than 5 characters or is not pure 7-bit ASCII.
    static std::optional<CoordsList> parseCoordsText(const std::string& text);

protected:
    std::string m_addonsDir;

private:
    std::unordered_map<std::string, std::shared_ptr<const CoordsList>> m_coordsCache;
    bool m_isIPad = false;
};
