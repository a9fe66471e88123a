#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {
bool s_impressionReported = false; // main thread only
}

std::shared_ptr<Y4MediaGalleryHelper> Y4MediaGalleryHelper::sharedGalleryHelper() {
    static std::shared_ptr<Y4MediaGalleryHelper> helper(new Y4MediaGalleryHelper());
    return helper;
}

void Y4MediaGalleryHelper::prepareGalleryDirectory() {}

void Y4MediaGalleryHelper::downloadNewContentAndGalleryIfNeeded(const std::function<void()>& completion) {
    if (completion)
        completion();
}

void Y4MediaGalleryHelper::resetVideoGalleryButtonImpression() {
    s_impressionReported = false;
}

bool Y4MediaGalleryHelper::videoGalleryButtonImpressionReported() {
    return s_impressionReported;
}

void Y4MediaGalleryHelper::setVideoGalleryButtonImpressionReported(bool reported) {
    s_impressionReported = reported;
}
