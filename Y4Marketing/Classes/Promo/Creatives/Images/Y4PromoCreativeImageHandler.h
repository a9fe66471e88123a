#pragma once
// The preparation of one creative image URL: read its cache file, else download it and store the
// body, and keep the bytes in memory. One handler per URL for the process (the pool below), so
// creatives that share an image share one preparation: a request while it runs is answered with a
// start and a cancel. Each step is posted as a notification with the handler as sender, for the
// event observers. Outcomes reach the caller's feedback on that feedback's own queue. Any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageCache.h"
#include "Y4Marketing/Classes/Utils/task/Y4QueueTaskFeedbackWrapper.h"

class Y4PromoCreativeImageDownloader;

class Y4PromoCreativeImageHandler : public std::enable_shared_from_this<Y4PromoCreativeImageHandler> {
public:
    using Bytes = std::vector<std::uint8_t>;
    using DataPtr = std::shared_ptr<const Bytes>;
    using Feedback = std::shared_ptr<Y4QueueTaskFeedbackWrapper>;

    static constexpr const char* kPrepareStart = "onPrepareStart";
    static constexpr const char* kCacheReadError = "onCacheReadError";
    static constexpr const char* kZeroCacheReadError = "onZeroCacheReadError";
    static constexpr const char* kDownloadStart = "onDownloadStart";
    static constexpr const char* kDownloadError = "onDownloadError";
    static constexpr const char* kCacheWriteError = "onCacheWriteError";
    static constexpr const char* kPrepareFinish = "onPrepareFinish";
    static constexpr const char* kZeroDataErrorDomain = "Downloaded zero data";
    static constexpr int kZeroDataErrorCode = 99;

    // Throws std::invalid_argument("cacheDirPath must not be empty"), ("url must not be empty") or
    // ("cachePool must not be nil").
    Y4PromoCreativeImageHandler(std::string cacheDirPath, std::shared_ptr<Y4PromoCreativeImageCachePool> cachePool,
                                std::string url);

    // A running preparation, or a finished one unless forced, refuses the request (start, then
    // cancel); otherwise the preparation continues on a background queue.
    void prepareAsyncWithFeedbackForced(const Feedback& feedback, bool forced);
    void prepare(const Feedback& feedback);
    bool tryPrepareFromCache(const Feedback& feedback);
    void startDownloading(const Feedback& feedback);
    void handleFinishWithDataAndFromCache(const Feedback& feedback, DataPtr data, bool fromCache);
    void handleDownloadStart(const Feedback& feedback);
    void handleDownloadCancel(const Feedback& feedback);
    void handleDownloadFinishWithData(const Feedback& feedback, DataPtr data);
    void handleDownloadWithError(const Feedback& feedback, const pf::Error& error);
    void setDoneData(DataPtr data);

    std::shared_ptr<Y4PromoCreativeImageCache> getCache();
    std::shared_ptr<Y4PromoCreativeImageDownloader> getDownloader();

    // None unless the last preparation brought bytes.
    DataPtr imageData() const;
    bool isReady() const { return imageData() != nullptr; }
    bool isPreparing() const;
    bool done() const;
    const std::string& url() const { return m_url; }
    std::string filePath() const;
    std::string description() const;

private:
    mutable std::recursive_mutex m_lock;
    bool m_preparing = false;
    bool m_done = false;
    DataPtr m_imageData;
    std::shared_ptr<Y4PromoCreativeImageCache> m_cache;
    std::shared_ptr<Y4PromoCreativeImageDownloader> m_ciDownloader;
    const std::shared_ptr<Y4PromoCreativeImageCachePool> m_cachePool;
    const std::string m_cacheDirPath;
    const std::string m_url;
};

class Y4PromoCreativeImageHandlerPool {
public:
    std::shared_ptr<Y4PromoCreativeImageHandler> get(const std::string& url);
    // Throws std::invalid_argument("handler must not be nil") or ("url must not be empty").
    void setHandlerForKey(std::shared_ptr<Y4PromoCreativeImageHandler> handler, const std::string& url);
    // The URL alone is the key: a handler keeps the folder it was made with.
    std::shared_ptr<Y4PromoCreativeImageHandler> getOrCreate(const std::string& url, const std::string& cacheDir);
    std::shared_ptr<Y4PromoCreativeImageHandler> createWithUrlWithPath(const std::string& url,
                                                                       const std::string& cacheDir);

    std::shared_ptr<Y4PromoCreativeImageCachePool> cachePool() const;
    void setCachePool(std::shared_ptr<Y4PromoCreativeImageCachePool> pool);

private:
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<Y4PromoCreativeImageCachePool> m_cachePool;
    std::map<std::string, std::shared_ptr<Y4PromoCreativeImageHandler>> m_urlHandlers;
};
