#pragma once
// Entry point only, until the video gallery is built: its helper as the session counter and the
// version-change check call it. It keeps the process-wide flag that the gallery button's impression
// was reported; preparing the gallery's folder does nothing yet. Shared instance; main thread.
#include <functional>
#include <memory>

class Y4MediaGalleryHelper {
public:
    static std::shared_ptr<Y4MediaGalleryHelper> sharedGalleryHelper();
    // Empties and recreates the gallery's cached index folder.
    void prepareGalleryDirectory();
    // Downloads the gallery's container and content when due, then calls completion (main thread).
    // Nothing is ever due yet, so completion runs at once.
    void downloadNewContentAndGalleryIfNeeded(const std::function<void()>& completion);

    // A new session reports the gallery button's impression again.
    static void resetVideoGalleryButtonImpression();
    static bool videoGalleryButtonImpressionReported();
    static void setVideoGalleryButtonImpressionReported(bool reported);

private:
    Y4MediaGalleryHelper() = default;
};
