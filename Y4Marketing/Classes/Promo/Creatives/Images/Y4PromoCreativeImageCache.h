#pragma once
// The on-device copy of one creative image: a file named after the SHA-1 of its URL in the news
// managers' cache folder, holding the body exactly as downloaded. The pool keeps one entry per file
// path for the process, so reads and writes of one file are serialised whichever handler asks.
// Any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"

class Y4PromoCreativeImageCache {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Throws std::invalid_argument("filePath must not be empty").
    explicit Y4PromoCreativeImageCache(std::string filePath);

    // None without error when no file exists; none with the error when it cannot be read.
    std::optional<Bytes> readDataWithError(pf::Error* error);
    // Creates the folder when missing, then replaces the file atomically.
    void writeDataWithError(const Bytes& data, pf::Error* error);
    std::optional<Bytes> readFileWithError(const std::string& filePath, pf::Error* error);
    void writeFileWithError(const Bytes& data, pf::Error* error);

    const std::string& filePath() const { return m_filePath; }

private:
    const std::string m_filePath;
    std::recursive_mutex m_lock;
};

class Y4PromoCreativeImageCachePool {
public:
    std::shared_ptr<Y4PromoCreativeImageCache> get(const std::string& filePath);
    // Throws std::invalid_argument("key must not be empty") or ("cache must not be nil").
    void setForKey(std::shared_ptr<Y4PromoCreativeImageCache> cache, const std::string& filePath);
    std::shared_ptr<Y4PromoCreativeImageCache> getOrCreate(const std::string& filePath);
    std::shared_ptr<Y4PromoCreativeImageCache> create(const std::string& filePath);

private:
    std::recursive_mutex m_lock;
    std::map<std::string, std::shared_ptr<Y4PromoCreativeImageCache>> m_filePathCaches;
};
