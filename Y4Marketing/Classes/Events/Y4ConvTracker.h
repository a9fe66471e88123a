#pragma once
// A conversion tracker kept for the launch sequence, which starts it: it tracks nothing in this app.
// Shared instance made on first use; main thread.
#include <memory>
#include <optional>
#include <string>

class Y4ConvTracker {
public:
    static std::shared_ptr<Y4ConvTracker> sharedInstance();
    // None: there is no tracker id.
    static std::optional<std::string> getInMobiAdTrackerId();
    static void start(bool enabled);
    static void stop();

private:
    Y4ConvTracker() = default;
};
