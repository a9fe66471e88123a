#pragma once
// The download of one creative image URL through the shared HTTP client. It reports a start, then
// exactly one end: the body of a 2xx answer, or an error (a failed transfer, a non-2xx status, a URL
// the client refuses). Owned by its image handler; callable from any thread (the transfer itself is
// started and heard on the main thread, as the client requires).
#include <memory>
#include <mutex>
#include <string>

#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

namespace pf {
class HttpClient;
class HttpTask;
} // namespace pf

class Y4PromoCreativeImageDownloader : public std::enable_shared_from_this<Y4PromoCreativeImageDownloader> {
public:
    static constexpr const char* kHttpStatusErrorDomain = "Image download HTTP status";

    // Throws std::invalid_argument("url must not be empty").
    explicit Y4PromoCreativeImageDownloader(const std::string& url);
    ~Y4PromoCreativeImageDownloader();

    // Throws std::invalid_argument("feedbackWrapper must not be nil").
    void downloadDataAsync(std::shared_ptr<Y4TaskFeedback> feedback);
    void downloadDataWithURLAndWithFeedback(const std::string& url, std::shared_ptr<Y4TaskFeedback> feedback);

    const std::string& url() const { return m_url; }
    // The client that carries the download (default settings, no delegate); the downloader's one
    // transfer on it is cancelled when the downloader goes.
    static pf::HttpClient& urlSession();

private:
    const std::string m_url;
    std::mutex m_mutex;
    std::shared_ptr<pf::HttpTask> m_task;
};
