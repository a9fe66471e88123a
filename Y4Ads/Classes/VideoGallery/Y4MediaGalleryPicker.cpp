/*
 * Turns a tap on the gallery button into a gallery controller or an opened link. Settings are read
 * when the picker is made, and the picker registers itself with the shared ad manager, whose
 * ready, failed and cancelled calls come back here. A tap either settles the choice at once or
 * arms m_adLoadTimer and requests an ad; the manager's answer or the timer, whichever comes first,
 * ends the wait through stopWaiting. The active timer marks a choice that is still open, so ready
 * and failed calls that come after it are ignored.
 */
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryPicker.h"

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryWebViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

// Both delegates are kept as raw pointers, without ownership: they must outlive the picker or be
// cleared through its setters.
std::shared_ptr<Y4MediaGalleryPicker> Y4MediaGalleryPicker::initWithDelegateVideoGalleryDelegateAndMusicVideoId(
    Y4MediaGalleryPickerDelegate* delegate, Y4MediaGalleryViewControllerDelegate* galleryDelegate,
    const std::optional<std::string>& videoId) {
    // The constructor is private, so std::make_shared cannot reach it. The shared_ptr must exist
    // before a tap, because the wait calls shared_from_this.
    std::shared_ptr<Y4MediaGalleryPicker> picker(new Y4MediaGalleryPicker());
    picker->m_delegate = delegate;
    picker->m_galleryDelegate = galleryDelegate;
    picker->m_videoId = videoId;
    picker->readSettings();
    auto manager = Y4VASTAdManager::sharedManager();
    // The manager is shared by the whole app, so the newest picker takes over its calls from an
    // earlier one.
    manager->setDelegate(picker);
    manager->setVastAdProviders(vastProvidersFromGrid());
    return picker;
}

Y4MediaGalleryPicker::~Y4MediaGalleryPicker() {
    m_delegate = nullptr;
    m_galleryDelegate = nullptr;
    // The superview holds the overlay too, so dropping the pointer alone would leave it on screen.
    if (m_activityView)
        m_activityView->removeFromSuperview();
    // A manager whose delegate is this picker is left without one (a weak reference that has expired).
}

// Entries that are not strings are skipped: ["a", 3, "b"] gives "a" and "b". A missing list, or
// one that is not an array, gives no names.
std::vector<std::string> Y4MediaGalleryPicker::vastProvidersFromGrid() {
    std::vector<std::string> names;
    if (const auto list = Y4Velhaven::getVastAdProviders(); list && list->is_array())
        for (const auto& name : *list)
            if (name.is_string())
                names.push_back(name.get<std::string>());
    return names;
}

void Y4MediaGalleryPicker::readSettings() {
    auto helper = Y4MediaGalleryHelper::sharedGalleryHelper();
    const auto content = Y4MediaGalleryHelper::cachedGalleryContent();
    auto grid = Y4AppsGrid::sharedAppsGrid();
    std::optional<std::string> redirect = grid ? grid->videoGalleryRedirectUrl() : std::nullopt;
    // A missing content, a missing key and a value of another type all read as "not set", so
    // malformed content cannot make get<std::string> throw.
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!content || !content->contains(key) || !(*content)[key].is_string())
            return std::nullopt;
        return (*content)[key].get<std::string>();
    };
    // The grid's URL wins; the cached content is asked only when the grid has none.
    if (!redirect)
        redirect = text("redirectUrl");
    // Stored in the shared helper, where setMediaGallery reads it back. It is written even when
    // empty, so a URL from earlier settings does not linger.
    helper->setRedirectUrlForV2(redirect);
    // Both flags need the JSON string "true": a JSON boolean true is not a string, so it reads as
    // not set and leaves the flag false.
    m_forceNewVG = text("forceVG") == std::optional<std::string>("true");
    m_v2Fallback = text("v2Fallback") == std::optional<std::string>("true");
    // Cleared first, so content without a usable "videoCharts" leaves the list empty, which rules
    // out the native gallery.
    m_videos.clear();
    if (content && content->contains("videoCharts") && (*content)["videoCharts"].is_object()) {
        const auto& charts = (*content)["videoCharts"];
        if (charts.contains("videos") && charts["videos"].is_array())
            for (const auto& v : charts["videos"])
                m_videos.push_back(v);
    }
    // Narrowed before it is tested, so no value passes the test and then becomes 0. Only 0 (or no
    // setting) is the default: a wait below 0 is used as it comes, and ends at once.
    const int wait =
        pf::clampToInteger<int>(Y4MediaGalleryHelper::gallerySettingInteger("galleryChoiceWaitTimeSeconds"));
    // A setting of 5 waits 5 seconds; 0 or no setting waits kDefaultChoiceWaitSeconds, which is 2.
    m_galleryChoiceTimeoutSeconds = wait != 0 ? wait : kDefaultChoiceWaitSeconds;
}

void Y4MediaGalleryPicker::tryLoadingMediaGalleryWithActivityOnView(const std::shared_ptr<pf::View>& view) {
    tryLoadingMediaGalleryWithActivityOnViewWithSourceScreenName(view, std::nullopt);
}

void Y4MediaGalleryPicker::tryLoadingMediaGalleryWithActivityOnViewWithSourceScreenName(
    const std::shared_ptr<pf::View>& view, const std::optional<std::string>& sourceName) {
    Y4MediaGoogleAnalytics::reportGAEventForVGButtonWithSourceScreen("button_click", sourceName);
    // A cancelled wait leaves this set, and getMediaGalleryInstance would go on returning nothing
    // after the new tap.
    m_loadingCanceled = false;
    // An empty video list rules out the native gallery whatever the flags say. With videos,
    // m_forceNewVG outweighs m_v2Fallback: both set still gives true, and only the fallback set
    // gives false.
    const bool native = !m_videos.empty() && (m_forceNewVG || !m_v2Fallback);
    if (!native) {
        setMediaGallery();
        return;
    }
    if (view)
        addActivityViewOnView(view);
    // A forced native gallery needs no ad, so neither the timer nor a request is started and the
    // overlay goes within the same call.
    if (m_forceNewVG) {
        setMediaGalleryV3();
        stopWaiting();
        return;
    }
    // The wait starts first: a manager without providers fails at once, inside the request.
    std::weak_ptr<Y4MediaGalleryPicker> weak = shared_from_this();
    // The picker owns the timer, so a strong capture would form a cycle; the weak one also makes a
    // late timer harmless once the picker is gone.
    m_adLoadTimer = pf::RunLoop::main().after(m_galleryChoiceTimeoutSeconds, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_adLoadTimer.cancel();
        // The wait ends before the manager is told to stop, so a ready or failed call caused by
        // that finds no timer and cannot build a second gallery.
        self->stopWaiting();
        Y4VASTAdManager::sharedManager()->cancelLoadingAds();
        self->setMediaGallery();
    });
    Y4VASTAdManager::sharedManager()->startLoadingNewAdWithTimeout(pf::Rect{}, 0);
}

// May also run when no wait or overlay exists, as on the forced path.
void Y4MediaGalleryPicker::stopWaiting() {
    m_adLoadTimer.cancel();
    if (m_activityView) {
        m_activityView->removeFromSuperview();
        m_activityView.reset();
    }
}

void Y4MediaGalleryPicker::Y4VASTAdReady() {
    if (!m_adLoadTimer)
        return; // the wait already ended
    stopWaiting();
    // Being ready is not enough: without a provider response there is no ad to go with the native
    // gallery, so the web path is taken.
    if (Y4VASTAdManager::sharedManager()->getAdProviderResponse())
        setMediaGalleryV3();
    else
        setMediaGallery();
}

void Y4MediaGalleryPicker::Y4VASTAdFailed() {
    // A failure reported from inside the ad request counts only because the timer was armed before
    // it; otherwise this would return and no gallery would open.
    if (!m_adLoadTimer)
        return;
    stopWaiting();
    setMediaGallery();
}

// Unlike a failure, a cancel builds no gallery and does not call tellLoaded. The flag is set
// before the delegate is called, so a delegate that asks for the gallery at that moment gets none.
void Y4MediaGalleryPicker::Y4VASTAdCanceled() {
    stopWaiting();
    Y4MediaGoogleAnalytics::reportGAEventForVG("wait_cancelled");
    m_loadingCanceled = true;
    if (m_galleryDelegate)
        m_galleryDelegate->dissmissMediaGallery();
}

std::shared_ptr<pf::ViewController> Y4MediaGalleryPicker::getMediaGalleryInstance() const {
    return m_loadingCanceled ? nullptr : m_mediaGaleryInstance;
}

void Y4MediaGalleryPicker::tellLoaded() {
    if (m_delegate)
        m_delegate->mediaGalleryLoaded();
}

void Y4MediaGalleryPicker::setMediaGalleryV3() {
    // Releases the picker's hold on the earlier gallery before the next one is made, rather than
    // after.
    m_mediaGaleryInstance.reset();
    m_mediaGaleryInstance =
        Y4MediaGalleryViewControllerV3::initWithDelegateAndMusicVideoId(m_galleryDelegate, m_videoId);
    tellLoaded();
}

// Later choices override earlier ones: the helper's redirect URL, then the child-safe URL when
// "y4agresponse" is 1, then a video id containing "y4internal". With none of them the cached web
// gallery is built.
void Y4MediaGalleryPicker::setMediaGallery() {
    std::optional<std::string> target = Y4MediaGalleryHelper::sharedGalleryHelper()->redirectUrlForV2();
    auto grid = Y4AppsGrid::sharedAppsGrid();
    if (grid)
        if (const auto childSafe = grid->videoGalleryRedirectUrlChildSafe();
            childSafe && pf::UserDefaults::standard().integerForKey("y4agresponse") == 1)
            target = childSafe;
    if (m_videoId && m_videoId->find("y4internal") != std::string::npos)
        target = m_videoId;
    if (target) {
        auto event = Y4EventManager::eventWithIdAndGroudId("gallery-enter", std::string("video-gallery"));
        event->addStringParamForKey(*target, std::string("p2"));
        Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true);
        // Only a target containing "y4internal" is shown in the app's own web view. Any other is
        // opened outside, so no controller is built, and the delegate is told before the app may
        // lose the foreground.
        if (target->find("y4internal") == std::string::npos) {
            tellLoaded();
            Y4HttpProxyHelper::openUrl(*target);
            return;
        }
        m_mediaGaleryInstance.reset();
        m_mediaGaleryInstance = Y4MediaGalleryWebViewController::initWithDelegateUrl(m_galleryDelegate, *target);
    } else {
        m_mediaGaleryInstance.reset();
        m_mediaGaleryInstance =
            Y4MediaGalleryViewController::initWithDelegateAndMusicVideoId(m_galleryDelegate, m_videoId);
    }
    tellLoaded();
}

void Y4MediaGalleryPicker::addActivityViewOnView(const std::shared_ptr<pf::View>& view) {
    // A second tap during a wait would otherwise leave the first overlay in the view with nothing
    // pointing to it.
    if (m_activityView)
        m_activityView->removeFromSuperview();
    m_activityView = pf::View::make<pf::View>(view->frame());
    m_activityView->setBackgroundColor(pf::Color::black());
    m_activityView->setOpaque(false);
    m_activityView->setAlpha(0.7);
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    const pf::Rect f = view->frame();
    // The centre is in the overlay's own coordinates, hence half the size without the origin: 320
    // by 480 gives (160, 240).
    spinner->setCenter(pf::Point{f.size.width / 2, f.size.height / 2});
    m_activityView->addSubview(spinner);
    spinner->startAnimating();
    view->addSubview(m_activityView);
}
