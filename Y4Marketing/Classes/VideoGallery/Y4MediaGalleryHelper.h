#pragma once
// Entry point only, until the video gallery is built: its helper as the session counter and the
// version-change check call it. It keeps the process-wide flag that the gallery button's impression
// was reported; preparing the gallery's folder does nothing yet. Shared instance; main thread.
#include <functional>
#include <memory>
#include <string>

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

    // The cached gallery content file, "data.json" in the "y4gallery" folder of the caches; it may be missing.
    static std::string getCachedGalleryJSON();
    // An integer of the content file's "settings" object, 0 when the file, the key or the number is missing.
    static long gallerySettingInteger(const std::string& key);

private:
    Y4MediaGalleryHelper() = default;
};
