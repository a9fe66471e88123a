/*
 * Stores image bytes in files and hands out one cache object per path. Each cache serialises its
 * public data calls with its own lock, so that protection holds only while users of a path share
 * the object from getOrCreate(). The pool has a separate lock for its map and removes no entries.
 */
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageCache.h"

#include <filesystem>
#include <stdexcept>

#include "Y4Marketing/Classes/Utils/Y4FileLib.h"

Y4PromoCreativeImageCache::Y4PromoCreativeImageCache(std::string filePath) : m_filePath(std::move(filePath)) {
    // Tests the member, because the parameter has already been moved from.
    if (m_filePath.empty())
        throw std::invalid_argument("filePath must not be empty");
}

std::optional<Y4PromoCreativeImageCache::Bytes> Y4PromoCreativeImageCache::readDataWithError(pf::Error* error) {
    std::lock_guard lock(m_lock);
    return readFileWithError(m_filePath, error);
}

void Y4PromoCreativeImageCache::writeDataWithError(const Bytes& data, pf::Error* error) {
    std::lock_guard lock(m_lock);
    writeFileWithError(data, error);
}

std::optional<Y4PromoCreativeImageCache::Bytes>
Y4PromoCreativeImageCache::readFileWithError(const std::string& filePath, pf::Error* error) {
    // A missing file is an ordinary miss, so error is left untouched.
    if (!Y4FileLib::fileExistsAtPath(filePath))
        return std::nullopt;
    return Y4FileLib::readAllBytesWithError(filePath, error);
}

// Takes no lock itself; writeDataWithError() holds it around the call.
void Y4PromoCreativeImageCache::writeFileWithError(const Bytes& data, pf::Error* error) {
    const auto folder = std::filesystem::path(m_filePath).parent_path().string();
    // A bare file name has no parent folder to create.
    if (!folder.empty())
        Y4FileLib::createDirectory(folder);
    Y4FileLib::writeAllDataWithError(m_filePath, data, error);
}

std::shared_ptr<Y4PromoCreativeImageCache> Y4PromoCreativeImageCachePool::get(const std::string& filePath) {
    std::lock_guard lock(m_lock);
    const auto it = m_filePathCaches.find(filePath);
    return it == m_filePathCaches.end() ? nullptr : it->second;
}

void Y4PromoCreativeImageCachePool::setForKey(std::shared_ptr<Y4PromoCreativeImageCache> cache,
                                              const std::string& filePath) {
    if (filePath.empty())
        throw std::invalid_argument("key must not be empty");
    if (!cache)
        throw std::invalid_argument("cache must not be nil");
    std::lock_guard lock(m_lock);
    // Replaces an earlier entry. Code still holding the old object then uses a different lock for
    // the same file.
    m_filePathCaches[filePath] = std::move(cache);
}

std::shared_ptr<Y4PromoCreativeImageCache> Y4PromoCreativeImageCachePool::getOrCreate(const std::string& filePath) {
    // Held across lookup and insert, so two threads asking for a new path get the same object.
    // get() and setForKey() lock again, which is why the mutex is recursive. An empty path throws
    // in create(), before anything is stored.
    std::lock_guard lock(m_lock);
    if (auto existing = get(filePath))
        return existing;
    auto cache = create(filePath);
    setForKey(cache, filePath);
    return cache;
}

std::shared_ptr<Y4PromoCreativeImageCache> Y4PromoCreativeImageCachePool::create(const std::string& filePath) {
    return std::make_shared<Y4PromoCreativeImageCache>(filePath);
}
