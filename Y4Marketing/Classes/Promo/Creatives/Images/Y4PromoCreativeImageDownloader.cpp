/*
 * Runs a download in two steps: a background block reports the start, then a main-queue block
 * sends the request and stores its task. The result goes straight from the client's completion
 * callback to the feedback object. The mutex guards m_task, which the main thread sets and the
 * destructor takes.
 */
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageDownloader.h"

#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Network/Y4DownloadLimits.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

Y4PromoCreativeImageDownloader::Y4PromoCreativeImageDownloader(const std::string& url)
    : m_url(Y4URLUtils::changeURLStringSchemeToHTTPS(url)) {
    // Tests the argument as given, after m_url has been initialised from it.
    if (url.empty())
        throw std::invalid_argument("url must not be empty");
}

Y4PromoCreativeImageDownloader::~Y4PromoCreativeImageDownloader() {
    std::shared_ptr<pf::HttpTask> task;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock and cancelled on the main queue, since the last owner may let
        // go on any thread. The block holds the task, not the downloader.
        task = std::move(m_task);
    }
    if (task)
        pf::DispatchQueue::main().async([task] { task->cancel(); });
}

pf::HttpClient& Y4PromoCreativeImageDownloader::urlSession() {
    return pf::HttpClient::shared();
}

void Y4PromoCreativeImageDownloader::downloadDataAsync(std::shared_ptr<Y4TaskFeedback> feedback) {
    if (!feedback)
        throw std::invalid_argument("feedbackWrapper must not be nil");
    // The strong self keeps the downloader alive until the background block has run.
    pf::DispatchQueue::global(pf::QueuePriority::Background).async([self = shared_from_this(), feedback] {
        self->downloadDataWithURLAndWithFeedback(self->m_url, feedback);
    });
}

void Y4PromoCreativeImageDownloader::downloadDataWithURLAndWithFeedback(const std::string& url,
                                                                        std::shared_ptr<Y4TaskFeedback> feedback) {
    // Reported before the main-queue block is queued, so the start precedes any end.
    feedback->onStart();
    std::weak_ptr<Y4PromoCreativeImageDownloader> weakSelf = shared_from_this();
    pf::DispatchQueue::main().async([weakSelf, url, feedback] {
        pf::HttpRequest request;
        request.url = url;
        const Y4DownloadLimit limit = Y4DownloadLimits::limitFor(Y4DownloadKind::PromoImage);
        request.maxBytes = limit.maxBytes;
        request.deadline = limit.deadline;
        pf::HttpCallbacks callbacks;
        // Captures the feedback but not the downloader; a running transfer thus does not keep its
        // owner alive, and the destructor can cancel it. A 404 arrives as an error with code 404,
        // even if it has a body.
        callbacks.onComplete = [feedback](pf::HttpResult& result) {
            if (result.error)
                feedback->onError(*result.error);
            else if (result.status < 200 || result.status >= 300)
                // An error page is not the image: pass it on as a failure so nothing caches it.
                feedback->onError(
                    pf::Error{kHttpStatusErrorDomain, result.status, "HTTP status " + std::to_string(result.status)});
            else
                feedback->onFinish(std::move(result.body));
        };
        pf::Error refusal;
        auto task = urlSession().send(std::move(request), std::move(callbacks), &refusal);
        if (!task) {
            // A URL the client cannot fetch must still end the download.
            feedback->onError(refusal);
            return;
        }
        // The weak pointer may be empty by now; then there is no member left to hold the task.
        if (auto self = weakSelf.lock()) {
            std::lock_guard lock(self->m_mutex);
            self->m_task = std::move(task);
        }
    });
}
