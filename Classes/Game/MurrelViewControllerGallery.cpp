// The game screen's video gallery: the gallery button's action, presenting the gallery the picker
// built and dismissing it when it closes.
#include "Classes/Game/MurrelViewController.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryPicker.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {
constexpr const char* kGalleryGroup = "video-gallery";
}

// The offline branch changes nothing in the scene: animations, recording and ads are only touched
// once the overload with the animated flag runs. The floater ad is closed first so that it is gone
// before the gallery starts to load.
void MurrelViewController::showMedia() {
    if (Y4ReachabilityObserver::sharedObserver()->hasInternetReachability()) {
        Y4PremiumAdManager::closeRichMediaFloaterAdIfShown();
        showMedia(true);
        return;
    }
    pf::AlertView::make("", pf::localizedString("No internet connection"), {}, {pf::localizedString("OK")})->show();
}

void MurrelViewController::showMedia(bool animated) {
    showMediaOnMusicVideoId(animated, std::nullopt);
}

// Only starts the load. The scene is paused here and the gallery appears later, when
// mediaGalleryLoaded asks the picker for its screen. Each way out from there must end in
// resumeAnimations and showAds(true), or the scene stays frozen.
void MurrelViewController::showMediaOnMusicVideoId(bool animated, const std::optional<std::string>& videoId) {
    if (m_vgBadge)
        m_vgBadge->removeFromSuperview();
    willShowMediaPreview(animated);
    // Ends a running recording as well as pausing, so the recording does not go on behind the
    // gallery. Both branches of that method leave the audio setting at false.
    stopRecAndPauseAnimations();
    setMediaGalleryPicker(
        Y4MediaGalleryPicker::initWithDelegateVideoGalleryDelegateAndMusicVideoId(this, this, videoId));
    m_mediaGalleryPicker->tryLoadingMediaGalleryWithActivityOnView(view());
}

// Detaches the old picker from both delegate roles before letting it go, so a load that finishes
// late cannot call back into this controller. Setting the same picker again skips this, which
// keeps its delegates in place.
void MurrelViewController::setMediaGalleryPicker(std::shared_ptr<Y4MediaGalleryPicker> picker) {
    if (m_mediaGalleryPicker && m_mediaGalleryPicker != picker) {
        m_mediaGalleryPicker->setDelegate(nullptr);
        m_mediaGalleryPicker->setGalleryDelegate(nullptr);
    }
    m_mediaGalleryPicker = std::move(picker);
}

// A missing picker and a picker without a screen are handled alike: nothing is presented and the
// scene is given back.
void MurrelViewController::mediaGalleryLoaded() {
    m_mediaView = m_mediaGalleryPicker ? m_mediaGalleryPicker->getMediaGalleryInstance() : nullptr;
    if (!m_mediaView) {
        // A redirect URL still counts as entering the gallery, so the event is logged although no
        // screen is presented.
        if (Y4MediaGalleryHelper::sharedGalleryHelper()->redirectUrlForV2())
            Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("gallery-enter", kGalleryGroup, std::nullopt,
                                                                           std::string("youtube"), true);
        resumeAfterGalleryWithoutScreen();
        return;
    }
    // Worked out before presenting and captured by value, because m_mediaView may already have
    // been reset when the callback runs.
    const bool native = std::dynamic_pointer_cast<Y4MediaGalleryViewControllerV3>(m_mediaView) != nullptr;
    presentViewController(m_mediaView, true, [this, native] {
        didShowMediaPreview(true);
        showAds(false);
        Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("gallery-enter", kGalleryGroup, std::nullopt,
                                                                       std::string(native ? "vimeo" : "old"), true);
    });
}

void MurrelViewController::dissmissMediaGallery() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObjectForKey("video_gallery_badge");
    // Copying the badge's own timestamp, not the current time, makes the two stored values equal
    // until a different badge timestamp is saved.
    defaults.setInteger("video_gallery_badge_timestamp_shown", defaults.integerForKey("video_gallery_badge_timestamp"));
    defaults.synchronize();
    if (!m_mediaView || presentedViewController() != m_mediaView) {
        resumeAfterGalleryWithoutScreen(); // the picker's wait was cancelled
        return;
    }
    // m_mediaView is held until the dismissal callback, so ads and animations come back after the
    // gallery has left the screen. The callback goes through m_lifetime.guard because it uses this
    // and runs later.
    dismissViewControllerAnimated(true, m_lifetime.guard([this] {
        m_mediaView.reset();
        showAds(true);
        resumeAnimations();
        Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("gallery-exit", kGalleryGroup, true);
    }));
}

void MurrelViewController::closeMediaView() {
    closeMediaViewWithAnimation(true);
    reloadInterstitalAd();
}

// Unlike dissmissMediaGallery, this restores ads and animations at once instead of waiting for the
// dismissal, and it leaves the badge settings alone and logs no exit event. When the gallery is
// not the presented screen, only the dismissal is skipped.
void MurrelViewController::closeMediaViewWithAnimation(bool animated) {
    if (m_mediaView && presentedViewController() == m_mediaView)
        dismissViewControllerAnimated(animated);
    m_mediaView.reset();
    showAds(true);
    resumeAnimations();
}

void MurrelViewController::resumeAfterGalleryWithoutScreen() {
    // No gallery came over the scene, so nothing else will give it back: the scene runs again, the
    // banner returns, and the news gate no longer counts a gallery. The picker is let go after its
    // own call has returned.
    m_mediaView.reset();
    showAds(true);
    resumeAnimations();
    pf::RunLoop::main().post(m_lifetime.guard([this, picker = m_mediaGalleryPicker.get()] {
        // A new gallery may have been opened before this posted block runs. The picker then
        // differs from the remembered address and is kept. The address is only compared, not
        // dereferenced.
        if (m_mediaGalleryPicker.get() == picker)
            setMediaGalleryPicker(nullptr);
    }));
}
