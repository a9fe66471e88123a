/*
 * Takes one image URL from request to bytes in memory. An accepted request runs prepare() on a
 * background queue, which tries the cache file first and falls back to the downloader; cache hit,
 * download, cancel and error all pass through setDoneData() before the feedback hears the end. The
 * flags and the bytes are shared between threads under m_lock, which these methods release before
 * they post a notification or call the feedback. The pool at the end maps each URL to its handler
 * and supplies the file cache pool that new handlers need.
 */
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageDownloader.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

namespace {
void post(const char* name, const void* sender, const nlohmann::json& info = nlohmann::json()) {
    if (info.is_null())
        pf::NotificationCenter::defaultCenter().post(name, sender);
    else
        pf::NotificationCenter::defaultCenter().post(name, sender, info);
}
} // namespace

// The checks run once here, so the later steps use the folder, URL and pool without testing them
// again. Instances must be owned by a shared_ptr, because the asynchronous steps call
// shared_from_this().
Y4PromoCreativeImageHandler::Y4PromoCreativeImageHandler(std::string cacheDirPath,
                                                         std::shared_ptr<Y4PromoCreativeImageCachePool> cachePool,
                                                         std::string url)
    : m_cachePool(std::move(cachePool)), m_cacheDirPath(std::move(cacheDirPath)), m_url(std::move(url)) {
    if (m_cacheDirPath.empty())
        throw std::invalid_argument("cacheDirPath must not be empty");
    if (m_url.empty())
        throw std::invalid_argument("url must not be empty");
    if (!m_cachePool)
        throw std::invalid_argument("cachePool must not be nil");
}

// The feedback must not be null: it is called here without a test. m_done is also set by an error
// or a cancel, so after a failed download an unforced request is still refused and only a forced
// one tries again.
void Y4PromoCreativeImageHandler::prepareAsyncWithFeedbackForced(const Feedback& feedback, bool forced) {
    bool accepted = false;
    {
        // Test and set happen under one lock, so of two simultaneous requests only one is
        // accepted. Old bytes stay readable during a forced run, since m_imageData is not cleared
        // here.
        std::lock_guard lock(m_lock);
        if (!m_preparing && (forced || !m_done)) {
            m_preparing = true;
            m_done = false;
            accepted = true;
        }
    }
    // Called before the job is queued, so the start is handed over ahead of any end.
    feedback->onStart();
    if (!accepted) {
        feedback->onCancel();
        return;
    }
    // The captured self keeps the handler alive until the job has run, even if its other owners
    // let go.
    pf::DispatchQueue::global(pf::QueuePriority::Background).async([self = shared_from_this(), feedback] {
        self->prepare(feedback);
    });
}

// Neither checks nor sets the flags; prepareAsyncWithFeedbackForced() has already claimed the run.
void Y4PromoCreativeImageHandler::prepare(const Feedback& feedback) {
    post(kPrepareStart, this);
    if (!tryPrepareFromCache(feedback))
        startDownloading(feedback);
}

// Returns true only when the request has been finished from the file. A failed read and an empty
// file are each posted, a file that gave neither bytes nor an error is passed over silently, and
// all three return false so that prepare() downloads instead.
bool Y4PromoCreativeImageHandler::tryPrepareFromCache(const Feedback& feedback) {
    // Every error carries a domain, so an empty one means the read did not fail.
    pf::Error error;
    auto bytes = getCache()->readDataWithError(&error);
    if (!bytes && !error.domain.empty()) {
        y4promo::postWithError(kCacheReadError, this, nlohmann::json::object(), error);
        return false;
    }
    if (!bytes)
        return false;
    if (bytes->empty()) {
        post(kZeroCacheReadError, this);
        return false;
    }
    handleFinishWithDataAndFromCache(feedback, std::make_shared<const Bytes>(std::move(*bytes)), true);
    return true;
}

// The feedback already had its start when the request was accepted, so the download's own start
// only leads to a notification. The blocks hold both self and feedback, which keeps them alive
// until the blocks are released.
void Y4PromoCreativeImageHandler::startDownloading(const Feedback& feedback) {
    auto self = shared_from_this();
    auto blocks = std::make_shared<Y4BlockTaskFeedback>(
        [self, feedback] { self->handleDownloadStart(feedback); },
        [self, feedback] { self->handleDownloadCancel(feedback); },
        [self, feedback](const std::any& result) {
            // The pointer form of any_cast gives null instead of throwing when the result holds
            // another type. That case becomes an empty buffer, which
            // handleDownloadFinishWithData() reports as a zero data error.
            const auto* body = std::any_cast<Bytes>(&result);
            self->handleDownloadFinishWithData(feedback, body ? std::make_shared<const Bytes>(*body)
                                                              : std::make_shared<const Bytes>());
        },
        [self, feedback](const pf::Error& error) { self->handleDownloadWithError(feedback, error); });
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(blocks, feedback->queue());
    wrapper->setShouldCleanUpWhenDone(true);
    getDownloader()->downloadDataAsync(wrapper);
}

// The state is set first, so an observer or caller that reacts by asking imageData() or done()
// already sees the new result.
void Y4PromoCreativeImageHandler::handleFinishWithDataAndFromCache(const Feedback& feedback, DataPtr data,
                                                                   bool fromCache) {
    setDoneData(data);
    post(kPrepareFinish, this, nlohmann::json{{"cacheKey", fromCache}});
    feedback->onFinish(data);
}

void Y4PromoCreativeImageHandler::handleDownloadStart(const Feedback&) {
    post(kDownloadStart, this);
}

// A cancel ends the run as done but without bytes, and unlike an error it posts no notification.
void Y4PromoCreativeImageHandler::handleDownloadCancel(const Feedback& feedback) {
    setDoneData(nullptr);
    feedback->onCancel();
}

// An empty body is turned into an error before the cache is touched, so no empty file is written
// from here. With a body of 2048 bytes whose write fails, kCacheWriteError is posted with sizeKey
// 2048 and the request still finishes with fromCache false.
void Y4PromoCreativeImageHandler::handleDownloadFinishWithData(const Feedback& feedback, DataPtr data) {
    if (!data || data->empty()) {
        handleDownloadWithError(feedback, pf::Error{kZeroDataErrorDomain, kZeroDataErrorCode, kZeroDataErrorDomain});
        return;
    }
    pf::Error error;
    getCache()->writeDataWithError(*data, &error);
    // The bytes are good even when the copy failed: show them, and download again next time.
    if (!error.domain.empty())
        y4promo::postWithError(kCacheWriteError, this,
                               nlohmann::json{{"sizeKey", static_cast<std::int64_t>(data->size())}}, error);
    handleFinishWithDataAndFromCache(feedback, std::move(data), false);
}

// Bytes from an earlier successful run are dropped too, so a forced run that fails leaves the
// handler done but not ready.
void Y4PromoCreativeImageHandler::handleDownloadWithError(const Feedback& feedback, const pf::Error& error) {
    setDoneData(nullptr);
    y4promo::postWithError(kDownloadError, this, nlohmann::json::object(), error);
    feedback->onError(error);
}

// The one place that ends a run. Bytes and both flags change under the same lock; a path that
// skipped this call would leave m_preparing set, and every later request would be refused, forced
// or not.
void Y4PromoCreativeImageHandler::setDoneData(DataPtr data) {
    std::lock_guard lock(m_lock);
    m_imageData = std::move(data);
    m_preparing = false;
    m_done = true;
}

// Created on first use and then kept. The lock spans test and assignment, so concurrent callers
// share one cache object.
std::shared_ptr<Y4PromoCreativeImageCache> Y4PromoCreativeImageHandler::getCache() {
    std::lock_guard lock(m_lock);
    if (!m_cache)
        m_cache = m_cachePool->getOrCreate(filePath());
    return m_cache;
}

std::shared_ptr<Y4PromoCreativeImageDownloader> Y4PromoCreativeImageHandler::getDownloader() {
    std::lock_guard lock(m_lock);
    if (!m_ciDownloader)
        m_ciDownloader = std::make_shared<Y4PromoCreativeImageDownloader>(m_url);
    return m_ciDownloader;
}

Y4PromoCreativeImageHandler::DataPtr Y4PromoCreativeImageHandler::imageData() const {
    std::lock_guard lock(m_lock);
    return m_imageData;
}

bool Y4PromoCreativeImageHandler::isPreparing() const {
    std::lock_guard lock(m_lock);
    return m_preparing;
}

bool Y4PromoCreativeImageHandler::done() const {
    std::lock_guard lock(m_lock);
    return m_done;
}

// Hashing the URL gives a file name free of the slashes and query characters a URL may hold, and
// the same URL leads to the same file on each run. The path operator adds a separator only if
// needed: "/c" and "/c/" give the same result.
std::string Y4PromoCreativeImageHandler::filePath() const {
    return (std::filesystem::path(m_cacheDirPath) / Y4URLUtils::sha1StringWithString(m_url)).string();
}

std::string Y4PromoCreativeImageHandler::description() const {
    return "[PromoCreativeImageHandler: Url=" + m_url + ", FilePath=" + filePath() +
           ", IsPreparing=" + std::to_string(isPreparing() ? 1 : 0) + ", IsDone=" + std::to_string(done() ? 1 : 0) +
           ", IsReady=" + std::to_string(isReady() ? 1 : 0) + "]";
}

std::shared_ptr<Y4PromoCreativeImageHandler> Y4PromoCreativeImageHandlerPool::get(const std::string& url) {
    std::lock_guard lock(m_lock);
    const auto it = m_urlHandlers.find(url);
    return it == m_urlHandlers.end() ? nullptr : it->second;
}

// Replaces any handler already stored for the URL. Creatives that hold the old one keep using it,
// and its state is not carried over.
void Y4PromoCreativeImageHandlerPool::setHandlerForKey(std::shared_ptr<Y4PromoCreativeImageHandler> handler,
                                                       const std::string& url) {
    if (!handler)
        throw std::invalid_argument("handler must not be nil");
    if (url.empty())
        throw std::invalid_argument("url must not be empty");
    std::lock_guard lock(m_lock);
    m_urlHandlers[url] = std::move(handler);
}

// The lock covers lookup and insertion, so two threads asking for a new URL get the same handler.
// The mutex has to be recursive, because get(), createWithUrlWithPath() and setHandlerForKey()
// lead to the same lock again. If the handler's constructor throws, the map is left unchanged.
std::shared_ptr<Y4PromoCreativeImageHandler> Y4PromoCreativeImageHandlerPool::getOrCreate(const std::string& url,
                                                                                          const std::string& cacheDir) {
    std::lock_guard lock(m_lock);
    if (auto existing = get(url))
        return existing;
    auto handler = createWithUrlWithPath(url, cacheDir);
    setHandlerForKey(handler, url);
    return handler;
}

// The new handler is not entered in the map; getOrCreate() does that. A cache pool must have been
// set before, or the handler's constructor throws.
std::shared_ptr<Y4PromoCreativeImageHandler>
Y4PromoCreativeImageHandlerPool::createWithUrlWithPath(const std::string& url, const std::string& cacheDir) {
    return std::make_shared<Y4PromoCreativeImageHandler>(cacheDir, cachePool(), url);
}

std::shared_ptr<Y4PromoCreativeImageCachePool> Y4PromoCreativeImageHandlerPool::cachePool() const {
    std::lock_guard lock(m_lock);
    return m_cachePool;
}

// Affects only handlers created afterwards, since each handler keeps the pool it was constructed
// with.
void Y4PromoCreativeImageHandlerPool::setCachePool(std::shared_ptr<Y4PromoCreativeImageCachePool> pool) {
    std::lock_guard lock(m_lock);
    m_cachePool = std::move(pool);
}
