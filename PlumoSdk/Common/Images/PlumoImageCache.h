#pragma once
// The SDK's process-wide image cache: downloads each remote image once, keeps every download as a
// file named by the SHA-1 of its URL in the caches folder "plumocache", and joins concurrent
// requests for one URL into one download. The folder is bounded in bytes and in files: past either
// bound the least recently used files go first (their order survives a restart as the files' times).
// Requests and completions run on the main thread; downloads run on the cache's own queue, three at
// a time.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Lifetime.h"
#include "Platform/Graphics/Image.h"
#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

// One download in flight and the completions waiting for it. Main thread.
class PlumoImageDownload {
public:
    // The image (none on failure) and the URL it was asked for.
    using Completion = std::function<void(std::shared_ptr<pf::Image>, const std::optional<std::string>& url)>;

    explicit PlumoImageDownload(std::string url) : m_url(std::move(url)) {}
    const std::string& url() const { return m_url; }
    // An empty completion is ignored.
    void addImgCompl(Completion completion) {
        if (completion)
            m_imgCompls.push_back(std::move(completion));
    }
    void executeImgCompls(const std::shared_ptr<pf::Image>& image) {
        for (auto& completion : m_imgCompls)
            completion(image, m_url);
    }

private:
    std::string m_url;
    std::vector<Completion> m_imgCompls;
};

class PlumoImageCache {
public:
    using Completion = PlumoImageDownload::Completion;

    static PlumoImageCache& sharedCache();
    static void resetForTests();

    static std::string cachesPath(const std::string& name);
    std::string getCachePath() const { return m_cachePath; }
    static std::string getCacheKeyForUrl(const std::optional<std::string>& url);
    std::string getCachePathForUrl(const std::optional<std::string>& url) const;
    std::optional<std::string> getImagePathFromCache(const std::optional<std::string>& url) const;

    // A cached image is handed over at once, on the calling thread; otherwise downloaded.
    void imageFromCacheOrDownloadIt(const std::optional<std::string>& url, Completion completion);
    void precacheImage(const std::string& url);
    void downloadImage(const std::optional<std::string>& url, Completion completion);
    // Downloads in flight (tests).
    size_t downloadsInProgress() const { return m_opsInProgress.size(); }

    static constexpr std::int64_t kDefaultMaxBytes = 64LL * 1024 * 1024;
    static constexpr std::size_t kDefaultMaxEntries = 500;
    // Bounds of the folder (the defaults above); lowering them evicts at once.
    void setLimits(std::int64_t maxBytes, std::size_t maxEntries);
    std::int64_t cachedBytes() const { return m_totalBytes; }
    std::size_t cachedEntries() const { return m_entries.size(); }

private:
    PlumoImageCache();
    void downloadDone(const std::string& key, std::shared_ptr<pf::Image> image, std::int64_t storedBytes);
    void loadIndex();
    // Marks a key as the most recently used, with its file's size.
    void remember(std::string key, std::int64_t bytes);
    void evict();

    struct Entry {
        std::int64_t bytes;
        std::list<std::string>::iterator place;
    };
    std::string m_cachePath;
    std::int64_t m_maxBytes = kDefaultMaxBytes;
    std::size_t m_maxEntries = kDefaultMaxEntries;
    std::list<std::string> m_lru; // oldest first
    std::map<std::string, Entry> m_entries;
    std::int64_t m_totalBytes = 0;
    std::shared_ptr<PlumoOperationQueue> m_opQueue;
    std::map<std::string, PlumoImageDownload> m_opsInProgress;
    pf::Lifetime m_lifetime;
};
