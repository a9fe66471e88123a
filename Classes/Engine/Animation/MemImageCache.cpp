/*
 * Holds images in a map for lookup and their keys in a list for eviction order, each map entry
 * remembering its key's place in the list. Adding an image counts its bytes, evicts from the back
 * and then inserts. Map and list must change together, or a stored position would point at a
 * removed node.
 */
#include "Classes/Engine/Animation/MemImageCache.h"

#include "Platform/Graphics/Image.h"

MemImageCache::MemImageCache(int maxBytes) : m_maxBytesLimit(maxBytes) {
    m_sImgCacheDict.reserve(500);
}

std::shared_ptr<pf::Image> MemImageCache::getImage(const std::string& key) {
    auto it = m_sImgCacheDict.find(key);
    if (it == m_sImgCacheDict.end())
        return nullptr;
    // splice moves the node without invalidating iterators, so the stored position stays right.
    // Without useLRU the order is that of insertion.
    if (m_useLRU)
        m_sImgCacheArray.splice(m_sImgCacheArray.begin(), m_sImgCacheArray, it->second.position);
    return it->second.image;
}

int MemImageCache::getImageMemBytes(const pf::Image* image) {
    if (!image)
        return 0;
    const pf::Size s = image->size();
    const float area = static_cast<float>(s.width) * static_cast<float>(s.height);
    // A 100 by 50 image counts as 5000 * 4 = 20000 bytes.
    return static_cast<int>(area) * 4;
}

void MemImageCache::addImageForKey(const std::shared_ptr<pf::Image>& image, const std::string& key) {
    // A known key must leave before the bytes are added, or they would be counted twice for one
    // entry.
    if (!image || m_sImgCacheDict.count(key))
        return;
    const int bytes = getImageMemBytes(image.get());
    // With a bound of 1000, 300 bytes held and 400 new, the test sees 700 + 400 and evicts; the
    // 400 then remain.
    m_currentBytes += bytes;
    // The new image is already counted, so it weighs twice in this test: an image larger than half
    // the bound clears the cache and is kept alone.
    ensureMemoryCapacity(bytes);
    m_sImgCacheArray.push_front(key);
    m_sImgCacheDict.emplace(key, Entry{image, m_sImgCacheArray.begin()});
}

void MemImageCache::removeOldest() {
    if (m_sImgCacheArray.empty())
        return;
    auto it = m_sImgCacheDict.find(m_sImgCacheArray.back());
    if (it != m_sImgCacheDict.end()) {
        // Worked out again from the image, since the entry stores no size; it must give the same
        // number that was added.
        m_currentBytes -= getImageMemBytes(it->second.image.get());
        m_sImgCacheDict.erase(it);
    }
    m_sImgCacheArray.pop_back();
}

void MemImageCache::ensureMemoryCapacity(int bytes) {
    // The sum is made in long long, so two large int values cannot overflow it.
    while (!m_sImgCacheArray.empty() && static_cast<long long>(m_currentBytes) + bytes > m_maxBytesLimit)
        removeOldest();
}

void MemImageCache::removeLastObjectAndSetMemoryBarrier() {
    removeOldest();
    // The cache is now exactly full, so a further image of nonzero size has to push older ones
    // out.
    m_maxBytesLimit = m_currentBytes;
}

void MemImageCache::clearAll() {
    m_sImgCacheDict.clear();
    m_sImgCacheArray.clear();
}
