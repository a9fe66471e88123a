#pragma once
// Decides which video gallery opens when the user taps the gallery button, and builds it: the native
// gallery when the cached content lists videos (and does not ask for the web one), and only when a VAST
// ad arrives within a short wait unless the content forces it; otherwise the web gallery, a web view on
// the redirect URL, or the system browser. The wait runs under a dimmed activity overlay. The game
// screen makes one per tap and keeps it until the next; main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdManager.h"

namespace pf {
class View;
class ViewController;
} // namespace pf

class Y4MediaGalleryViewControllerDelegate;

// The game screen: told when the chosen gallery is built (or opened outside the app).
class Y4MediaGalleryPickerDelegate {
public:
    virtual ~Y4MediaGalleryPickerDelegate() = default;
    virtual void mediaGalleryLoaded() = 0;
};

class Y4MediaGalleryPicker : public Y4VASTADsManagerDelegate,
                             public std::enable_shared_from_this<Y4MediaGalleryPicker> {
public:
    static constexpr int kDefaultChoiceWaitSeconds = 2;

    static std::shared_ptr<Y4MediaGalleryPicker>
    initWithDelegateVideoGalleryDelegateAndMusicVideoId(Y4MediaGalleryPickerDelegate* delegate,
                                                        Y4MediaGalleryViewControllerDelegate* galleryDelegate,
                                                        const std::optional<std::string>& videoId);
    ~Y4MediaGalleryPicker() override;

    void tryLoadingMediaGalleryWithActivityOnView(const std::shared_ptr<pf::View>& view);
    void tryLoadingMediaGalleryWithActivityOnViewWithSourceScreenName(const std::shared_ptr<pf::View>& view,
                                                                      const std::optional<std::string>& sourceName);
    // The built gallery; none when nothing was built or the wait was cancelled.
    std::shared_ptr<pf::ViewController> getMediaGalleryInstance() const;

    // Y4VASTADsManagerDelegate
    void Y4VASTAdReady() override;
    void Y4VASTAdFailed() override;
    void Y4VASTAdCanceled() override;

    bool forceNewVG() const { return m_forceNewVG; }
    bool v2Fallback() const { return m_v2Fallback; }
    bool loadingCanceled() const { return m_loadingCanceled; }
    const std::optional<std::string>& videoId() const { return m_videoId; }
    const std::vector<nlohmann::json>& videos() const { return m_videos; }
    int galleryChoiceTimeoutSeconds() const { return m_galleryChoiceTimeoutSeconds; }
    const std::shared_ptr<pf::View>& activityView() const { return m_activityView; }
    bool isWaitingForAd() const { return m_adLoadTimer.isActive(); }
    Y4MediaGalleryPickerDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4MediaGalleryPickerDelegate* v) { m_delegate = v; }
    Y4MediaGalleryViewControllerDelegate* galleryDelegate() const { return m_galleryDelegate; }
    void setGalleryDelegate(Y4MediaGalleryViewControllerDelegate* v) { m_galleryDelegate = v; }
    // Unlike getMediaGalleryInstance, also while the wait for an ad was cancelled.
    const std::shared_ptr<pf::ViewController>& mediaGaleryInstance() const { return m_mediaGaleryInstance; }
    void setMediaGaleryInstance(std::shared_ptr<pf::ViewController> v) { m_mediaGaleryInstance = std::move(v); }
    const pf::Subscription& adLoadTimer() const { return m_adLoadTimer; }
    void setAdLoadTimer(pf::Subscription v) { m_adLoadTimer = std::move(v); }
    void setForceNewVG(bool v) { m_forceNewVG = v; }
    void setV2Fallback(bool v) { m_v2Fallback = v; }
    void setLoadingCanceled(bool v) { m_loadingCanceled = v; }
    void setVideoId(std::optional<std::string> v) { m_videoId = std::move(v); }
    void setVideos(std::vector<nlohmann::json> v) { m_videos = std::move(v); }
    void setGalleryChoiceTimeoutSeconds(int v) { m_galleryChoiceTimeoutSeconds = v; }
    void setActivityView(std::shared_ptr<pf::View> v) { m_activityView = std::move(v); }

    // The VAST provider names of the server configuration.
    static std::vector<std::string> vastProvidersFromGrid();

    void setMediaGalleryV3();
    void setMediaGallery();
    void addActivityViewOnView(const std::shared_ptr<pf::View>& view);

private:
    Y4MediaGalleryPicker() = default;
    void readSettings();
    void stopWaiting();
    void adWaitEnded();
    void tellLoaded();

    bool m_forceNewVG = false;
    bool m_v2Fallback = false;
    bool m_loadingCanceled = false;
    Y4MediaGalleryViewControllerDelegate* m_galleryDelegate = nullptr;
    Y4MediaGalleryPickerDelegate* m_delegate = nullptr;
    std::optional<std::string> m_videoId;
    std::shared_ptr<pf::ViewController> m_mediaGaleryInstance;
    std::shared_ptr<pf::View> m_activityView;
    std::vector<nlohmann::json> m_videos;
    int m_galleryChoiceTimeoutSeconds = kDefaultChoiceWaitSeconds;
    pf::Subscription m_adLoadTimer;
};
