#include "PlumoSdk/Common/Images/PlumoImageCache.h"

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
    const auto bytes = pf::readFileBytes(path);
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
    if (auto image = imageFromFile(getCachePathForUrl(url))) {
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
    auto done = m_lifetime.guard([this, key](const std::shared_ptr<pf::Image>& image) { downloadDone(key, image); });
    m_opQueue->addOperation([done, path, target = *url] {
        std::shared_ptr<pf::Image> image;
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
                pf::writeFileAtomically(path, response.body);
                image = pf::Image::fromData(reinterpret_cast<const std::uint8_t*>(response.body.data()),
                                            response.body.size());
            }
        }
        pf::RunLoop::main().post([done, image]() mutable { done(image); });
    });
}

void PlumoImageCache::downloadDone(const std::string& key, std::shared_ptr<pf::Image> image) {
    auto it = m_opsInProgress.find(key);
    if (it == m_opsInProgress.end())
        return;
    PlumoImageDownload download = std::move(it->second);
    m_opsInProgress.erase(it);
    download.executeImgCompls(image);
}
