/*
 * Hands out one lazily made tracker whose start and stop do nothing and whose id is absent.
 */
#include "Y4Marketing/Classes/Events/Y4ConvTracker.h"

std::shared_ptr<Y4ConvTracker> Y4ConvTracker::sharedInstance() {
    static std::shared_ptr<Y4ConvTracker> tracker(new Y4ConvTracker());
    return tracker;
}

std::optional<std::string> Y4ConvTracker::getInMobiAdTrackerId() {
    return std::nullopt;
}

void Y4ConvTracker::start(bool) {}

void Y4ConvTracker::stop() {}
