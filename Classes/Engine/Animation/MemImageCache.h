#pragma once
// A byte-bounded cache of decoded images under string keys. When a new image would not fit, the
// oldest entries (or the least recently used ones, with useLRU) are dropped first. The frame
// animation owns one class-wide instance (SoundAnimation::loadCachedImageWithPath); nothing else
// should need one. Main thread only, no locks.
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace pf {
class Image;
}

class MemImageCache {
public:
    explicit MemImageCache(int maxBytes);

    // The image under the key, or null. With useLRU a hit makes the key the newest.
    std::shared_ptr<pf::Image> getImage(const std::string& key);
    // Stores the image unless the key already has one (then nothing changes, not even the order).
    // A null image is not stored.
    void addImageForKey(const std::shared_ptr<pf::Image>& image, const std::string& key);
    // The byte estimate of an image: its size in points, width times height taken as a float and
    // truncated, times 4; 0 for null.
    static int getImageMemBytes(const pf::Image* image);
    // Evicts from the oldest end until currentBytes + bytes fits the bound (or nothing is left).
    void ensureMemoryCapacity(int bytes);
    // Drops the oldest entry, then freezes the bound at what is left.
    void removeLastObjectAndSetMemoryBarrier();
    // Empties the containers; the byte count is left as it is.
    void clearAll();

    bool useLRU() const { return m_useLRU; }
    void setUseLRU(bool v) { m_useLRU = v; }
    int maxBytesLimit() const { return m_maxBytesLimit; }
    void setMaxBytesLimit(int v) { m_maxBytesLimit = v; }
    int currentBytes() const { return m_currentBytes; }
    std::size_t count() const { return m_sImgCacheArray.size(); }
    bool contains(const std::string& key) const { return m_sImgCacheDict.count(key) != 0; }
    // Keys from the newest to the oldest.
    const std::list<std::string>& keys() const { return m_sImgCacheArray; }

private:
    void removeOldest();

    struct Entry {
        std::shared_ptr<pf::Image> image;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> m_sImgCacheDict;
    std::list<std::string> m_sImgCacheArray; // newest first
    int m_maxBytesLimit = 0;
    int m_currentBytes = 0;
    bool m_useLRU = false;
};
