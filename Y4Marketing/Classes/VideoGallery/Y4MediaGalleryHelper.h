#pragma once
// Keeps the video gallery's content on the device and says when the gallery can be opened: the
// gallery container (a zip of the web gallery's pages) and the content file "data.json", both in
// Caches/"y4gallery". The app delegate asks for a refresh after each load of the server configuration;
// at most one check runs a minute, with at most three retries per kind and process. Content is only
// ever replaced whole: the content file through a temporary file, the container through a temporary
// folder that is swapped in, so a failed update leaves the previous gallery usable.
// One shared instance for the process; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Error.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/Network/Y4DownloadLimits.h"

class Y4AsyncHttpRequest;
class Y4ExtractZip;

class Y4MediaGalleryHelper : public std::enable_shared_from_this<Y4MediaGalleryHelper> {
public:
    static constexpr const char* kContainerVersionKey = "y4_gallery_container_version";
    static constexpr const char* kContentTimestampKey = "y4_gallery_content_timestamp";
    static constexpr const char* kBadgeKey = "video_gallery_badge";
    static constexpr const char* kBadgeTimestampKey = "video_gallery_badge_timestamp";
    static constexpr const char* kContentPath = "/rest/video-gallery/v3/videos/";
    static constexpr double kMinCheckInterval = 60;
    static constexpr double kRetryDelay = 5;
    static constexpr int kMaxRetries = 3;

    static std::shared_ptr<Y4MediaGalleryHelper> sharedGalleryHelper();
    // Tests only: the next sharedGalleryHelper makes a new object (pending retries are dropped).
    static void resetSharedForTests();

    // Paths in Caches/"y4gallery".
    static std::string getCachedIndexPath();
    static std::string getCachedPlayPath();
    static std::string getCachedGalleryJSON();
    std::string getCachedIndexDir() const;
    std::string getCachedJSON() const;
    std::string getCachedZIPPathFromUrl(const std::string& url) const;
    // The last non-empty path segment with every ".zip" removed; none for none.
    static std::optional<std::string> getVersionFromUrl(const std::optional<std::string>& url);

    // The cached content parsed, none when missing or not a JSON object.
    static std::optional<nlohmann::json> cachedGalleryContent();
    // An integer of the content's "settings" object, 0 when the file, the key or the number is missing.
    static long gallerySettingInteger(const std::string& key);
    // True when the "settings" value is the string "true".
    static bool gallerySettingFlag(const std::string& key);

    // The gallery button's impression, once per app session.
    static void resetVideoGalleryButtonImpression();
    static void reportVideoGalleryButtonImpression(const std::optional<std::string>& sourceScreen);
    static bool videoGalleryButtonImpressionReported();
    static void setVideoGalleryButtonImpressionReported(bool reported);

    // The view the app shows on its first window: the last subview, or the first when the last is the
    // ads debug overlay (found by class name: this library does not know the ads library). None without
    // a window or subviews.
    static std::shared_ptr<pf::View> getMPView();

    // The refresh check; completion is required and runs on the main thread when the gallery is
    // confirmed ready (at once when nothing needs fetching); a refresh that gives up after its last
    // retry leaves the gallery as it was and never calls it (the next check replaces it).
    void downloadNewContentAndGalleryIfNeeded(const std::function<void()>& completion);
    void downloadNewContentAndGalleryIfCacheDeleted(const std::function<void()>& completion);
    // Empties the folder (an empty existing folder stays).
    void prepareGalleryDirectory();

    bool isGalleryReady() const { return m_isGalleryReady; }
    const std::optional<std::string>& redirectUrlForV2() const { return m_redirectUrlForV2; }
    void setRedirectUrlForV2(const std::optional<std::string>& url) { m_redirectUrlForV2 = url; }
    double lastCheckTs() const { return m_lastCheckTs; }
    int contentRetryCount() const { return m_contentRetryCount; }
    int containerRetryCount() const { return m_containerRetryCount; }
    const std::optional<std::string>& zipUrl() const { return m_zipUrl; }
    std::int64_t maxAge() const { return m_maxAge; }

    // The steps of a refresh, public for the retries and for tests.
    void downloadNewContainer();
    void downloadNewContent(bool forced);
    void didRecieveContainer(Y4AsyncHttpRequest& request);
    void didRecieveContent(Y4AsyncHttpRequest& request);
    // The content request's URL.
    std::string contentUrl(bool forced) const;

private:
    // One request of the gallery's, answered to this helper while it lives.
    void sendRequest(const std::string& url, bool json, void (Y4MediaGalleryHelper::*answer)(Y4AsyncHttpRequest&),
                     Y4DownloadKind kind, const std::string& downloadPath = {});
    std::string containerDownloadPath() const;
    Y4MediaGalleryHelper() = default;
    bool containerNeedsFetch() const;
    bool contentNeedsFetch() const;
    void scheduleContainerRetry();
    void scheduleContentRetry();
    void containerExtracted(const std::optional<pf::Error>& error, const std::string& workDir);
    void markReadyAndComplete();
    // After the last retry of a kind has failed: the gallery stays as it was and the stored completion
    // is not called.
    void retriesExhausted();

    double m_lastCheckTs = 0;
    bool m_isGalleryReady = false;
    std::optional<std::string> m_redirectUrlForV2;
    std::function<void()> m_completionBl;
    int m_contentRetryCount = 0;
    int m_containerRetryCount = 0;
    std::optional<std::string> m_zipUrl;
    std::shared_ptr<Y4ExtractZip> m_unzip;
    std::int64_t m_maxAge = 0;
};
