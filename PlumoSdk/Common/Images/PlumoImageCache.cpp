#include "PlumoSdk/Common/Images/PlumoImageCache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
PlumoImageCache* g_shared = nullptr;
// Creatives are pictures of a few hundred kilobytes; more is no picture the wall shows.
constexpr std::int64_t kPlumoImageCacheMaxBytes = 8LL * 1024 * 1024;

std::shared_ptr<pf::Image> imageFromFile(const std::string& path) {
    // Downloads are kept up to this size, so a larger file is none of them.
    const auto bytes = pf::readFileBytes(path, kPlumoImageCacheMaxBytes);
    if (!bytes || bytes->empty())
        return nullptr;
    return pf::Image::fromData(*bytes);
}
} // namespace

PlumoImageCache& PlumoImageCache::sharedCache() {
    if (!g_shared)
        g_shared = new PlumoImageCache();
    return *g_shared;
}

void PlumoImageCache::resetForTests() {
    // Downloads still running answer into the old cache's lifetime, which ends here.
    delete g_shared;
    g_shared = nullptr;
}

PlumoImageCache::PlumoImageCache()
    : m_cachePath(cachesPath("plumocache")), m_opQueue(PlumoOperationQueue::make("PlumoImageCache", 3)) {
    pf::createDirectories(m_cachePath);
    pf::removeStaleTemporaries(m_cachePath);
    loadIndex();
    evict();
}

void PlumoImageCache::loadIndex() {
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, std::pair<std::string, std::int64_t>>> found;
    std::error_code ec;
    for (fs::directory_iterator it(m_cachePath, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        // Cached files are named by a 40-digit key; a write still in flight is not one yet.
        if (!it->is_regular_file(fileError) || it->path().filename().string().size() != 40)
            continue;
        const auto size = it->file_size(fileError);
        const auto time = it->last_write_time(fileError);
        if (!fileError)
            found.push_back({time, {it->path().filename().string(), std::int64_t(size)}});
    }
    std::sort(found.begin(), found.end());
    for (const auto& [time, file] : found)
        remember(file.first, file.second);
}

void PlumoImageCache::remember(std::string key, std::int64_t bytes) {
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        m_totalBytes -= it->second.bytes;
        m_lru.erase(it->second.place);
        m_entries.erase(it);
    }
    m_lru.push_back(key);
    m_entries[key] = Entry{bytes, std::prev(m_lru.end())};
    m_totalBytes += bytes;
}

void PlumoImageCache::evict() {
    while (!m_lru.empty() && (m_totalBytes > m_maxBytes || m_entries.size() > m_maxEntries)) {
        const std::string key = m_lru.front();
        m_lru.pop_front();
        const auto it = m_entries.find(key);
        m_totalBytes -= it->second.bytes;
        m_entries.erase(it);
        // Keys are read back from the folder's listing too: removed only as names of that folder.
        std::error_code ec;
        if (const auto path = pf::joinName(m_cachePath, key))
            std::filesystem::remove(*path, ec);
    }
}

void PlumoImageCache::setLimits(std::int64_t maxBytes, std::size_t maxEntries) {
    m_maxBytes = maxBytes;
    m_maxEntries = maxEntries;
    evict();
}

std::string PlumoImageCache::cachesPath(const std::string& name) {
    return pf::joinPath(pf::Sandbox::cachesPath(), name);
}

std::string PlumoImageCache::getCacheKeyForUrl(const std::optional<std::string>& url) {
    return PlumoUtils::encodeToSha1(url ? *url : "e");
}

std::string PlumoImageCache::getCachePathForUrl(const std::optional<std::string>& url) const {
    return pf::joinPath(m_cachePath, getCacheKeyForUrl(url));
}

std::optional<std::string> PlumoImageCache::getImagePathFromCache(const std::optional<std::string>& url) const {
    if (!url)
        return std::nullopt;
    const std::string path = getCachePathForUrl(url);
    if (!pf::fileExists(path))
        return std::nullopt;
    return path;
}

void PlumoImageCache::imageFromCacheOrDownloadIt(const std::optional<std::string>& url, Completion completion) {
    if (!url)
        return;
    const std::string key = getCacheKeyForUrl(url);
    const std::string path = pf::joinPath(m_cachePath, key);
    if (auto image = imageFromFile(path)) {
        // Used again: it goes to the back of the line, here and on disk.
        std::error_code ec;
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
        if (const auto it = m_entries.find(key); it != m_entries.end())
            remember(key, it->second.bytes);
        if (completion)
            completion(image, url);
        return;
    }
    downloadImage(url, std::move(completion));
}

void PlumoImageCache::precacheImage(const std::string& url) {
    if (!getImagePathFromCache(url))
        downloadImage(url, nullptr);
}

void PlumoImageCache::downloadImage(const std::optional<std::string>& url, Completion completion) {
    if (!url) {
        if (completion)
            completion(nullptr, std::nullopt);
        return;
    }
    const std::string key = getCacheKeyForUrl(url);
    if (auto it = m_opsInProgress.find(key); it != m_opsInProgress.end()) {
        it->second.addImgCompl(std::move(completion));
        return;
    }
    PlumoImageDownload download(*url);
    download.addImgCompl(std::move(completion));
    m_opsInProgress.emplace(key, std::move(download));
    const std::string path = getCachePathForUrl(url);
    auto done = m_lifetime.guard([this, key](const std::shared_ptr<pf::Image>& image, std::int64_t storedBytes) {
        downloadDone(key, image, storedBytes);
    });
    m_opQueue->addOperation([done, path, target = *url] {
        std::shared_ptr<pf::Image> image;
        std::int64_t storedBytes = -1;
        if (!PlumoUtils::isWebUrl(target)) {
            // The addresses come from the backend: a local file or another scheme is never read.
            PlumoLogger::normal("Refusing the picture address " + target + ": only http and https are loaded");
        } else {
            PlumoHttpRequest request;
            request.url = target;
            request.timeout = 30;
            request.maxBytes = kPlumoImageCacheMaxBytes;
            const auto response = PlumoHttpConnection::send(request);
            // A failure page (404 and the like) is no picture and is not kept in the cache.
            if (!response.error && response.status >= 200 && response.status < 300 && !response.body.empty()) {
                // Whatever came back is kept; an answer that is no image is fetched again next time.
                if (pf::writeFileAtomically(path, response.body))
                    storedBytes = std::int64_t(response.body.size());
                image = pf::Image::fromData(reinterpret_cast<const std::uint8_t*>(response.body.data()),
                                            response.body.size());
            }
        }
        pf::RunLoop::main().post([done, image, storedBytes]() mutable { done(image, storedBytes); });
    });
}

void PlumoImageCache::downloadDone(const std::string& key, std::shared_ptr<pf::Image> image, std::int64_t storedBytes) {
    if (storedBytes >= 0) {
        remember(key, storedBytes);
        evict();
    }
    auto it = m_opsInProgress.find(key);
    if (it == m_opsInProgress.end())
        return;
    PlumoImageDownload download = std::move(it->second);
    m_opsInProgress.erase(it);
    download.executeImgCompls(image);
}
