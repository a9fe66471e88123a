/*
 * Turns the outcome of a provider's request into one of the delegate's three calls, and drops the
 * report when the delegate no longer exists.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"

#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"

bool Y4VASTAdProvider::reportHttpResult(const Y4AsyncHttpRequest& request) {
    if (request.isHTTPSuccess() && !request.httpError()) {
        const auto& body = request.receivedData();
        // A successful answer without a body is reported as ready with empty data.
        reportReady(body ? *body : std::vector<std::uint8_t>{});
        return true;
    }
    reportFailed();
    return false;
}

void Y4VASTAdProvider::reportReady(const std::vector<std::uint8_t>& data) {
    if (auto d = delegate())
        d->vastAdReadyWithVASTResponseData(shared_from_this(), data);
}

void Y4VASTAdProvider::reportFailed() {
    if (auto d = delegate())
        d->vastAdFailed(shared_from_this());
}

void Y4VASTAdProvider::reportCanceled() {
    if (auto d = delegate())
        d->vastAdCanceled(shared_from_this());
}
