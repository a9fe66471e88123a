#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"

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
