// The video gallery's content JSON (its "settings" and "videoCharts") as the gallery reads it from its
// cache: the settings, the video list, and the ad counting over a run of plays with an ad after every
// other video (canPlayAd after each); then the web gallery's blacklist (the content's
// "videoGalleryBlackListRegEx", where it has one, as the server's pattern) checked on a few addresses.
// Players and web views are stand-ins: nothing is fetched or decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdManager.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

constexpr const char* kGalleryFuzzAd = R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative><Linear>
<Duration>00:00:20</Duration><MediaFiles>
<MediaFile type="video/mp4" delivery="progressive" width="320" height="180">http://m.example/ad.mp4</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";

// A player that is ready at once and plays nothing.
class GalleryFuzzPlayer : public Y4VastPlatformPlayer {
public:
    void setObserver(Observer observer) override {
        if (observer.statusChanged)
            observer.statusChanged(Status::ReadyToPlay);
    }
    Status status() const override { return Status::ReadyToPlay; }
    double rate() const override { return m_rate; }
    void setRate(double rate) override { m_rate = rate; }
    bool hasItem() const override { return true; }
    double currentTime() const override { return 0; }
    double duration() const override { return 60; }
    void seekToTime(double, std::function<void(bool)> completion) override {
        if (completion)
            completion(true);
    }

private:
    double m_rate = 0;
};

class GalleryFuzzWebView : public pf::WebView {
protected:
    friend class pf::View;
    using pf::WebView::WebView;

public:
    void loadHTMLStringBaseURL(const std::string&, const std::string&) override {}
    void loadRequest(const std::string&) override {}
    void stopLoading() override {}
    void reload() override {}
    void goBack() override {}
    void goForward() override {}
    void evaluateJavaScript(const std::string&, ScriptCompletion completion) override {
        if (completion)
            completion("null", std::nullopt);
    }
    void addUserScript(const std::string&) override {}
    void addScriptMessageHandler(const std::string&) override {}
};

struct GalleryFuzzHost : Y4MediaGalleryViewControllerDelegate {
    void dissmissMediaGallery() override {}
};

void galleryFuzzDrain() {
    while (pf::RunLoop::main().runOnce() > 0) {
    }
}

// One video of the gallery played to its end, and whether an ad may come next.
void galleryFuzzFinish(Y4MediaGalleryViewControllerV3& gallery) {
    galleryFuzzDrain();
    if (!gallery.mPlayer())
        return;
    gallery.vastVideoStartedPlaying();
    gallery.vastTrackingEvent("complete");
    (void)gallery.canPlayAd();
}

} // namespace

int corvoFuzzGallery(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!corvo::fuzz::writeInputFile(Y4MediaGalleryHelper::getCachedGalleryJSON(), data, size))
        return 0;
    Y4MediaGalleryHelper::resetSharedForTests();
    const auto grid = std::make_shared<Y4AppsGrid>();
    Y4AppsGrid::setSharedAppsGrid(grid);
    Y4VastMoviePlayer::setPlatformPlayerFactory(
        [](const std::optional<std::string>&) { return std::make_shared<GalleryFuzzPlayer>(); });
    pf::WebView::setFactory([](const pf::Rect& frame) { return pf::View::make<GalleryFuzzWebView>(frame); });
    GalleryFuzzHost host;

    (void)Y4MediaGalleryHelper::cachedGalleryContent();
    for (const char* key :
         {"numVideosBetweenAds", "timeOutBetweenAds", "timeOutBeforeFirstAd", "autoPlayDelaySeconds", "pTEC", "vHTDS"})
        (void)Y4MediaGalleryHelper::gallerySettingInteger(key);
    (void)Y4MediaGalleryHelper::gallerySettingFlag("fATFS");

    if (auto gallery = Y4MediaGalleryViewControllerV3::initWithDelegateAndMusicVideoId(&host, std::nullopt)) {
        (void)gallery->canPlayAd();
        const std::string ad = kGalleryFuzzAd;
        for (int video = 0; video < 6 && gallery->mPlayer(); ++video) {
            galleryFuzzFinish(*gallery);
            if (video % 2 == 1) {
                // An ad arrives for the next video and plays to its end.
                Y4VASTAdManager::sharedManager()->vastHasFill(std::vector<std::uint8_t>(ad.begin(), ad.end()));
                galleryFuzzFinish(*gallery);
            }
            // A video's minute passes (the timers between ads run out, the autoplay moves on).
            pf::RunLoop::main().runFor(60);
            if (gallery->isVideoPauseTimerRunning())
                gallery->playNextVideo();
        }
        gallery->closeGallery();
    }
    galleryFuzzDrain();

    // The web gallery's check of each address it is asked to open.
    if (const auto content = pf::parseBoundedJson(std::string_view(text)); content && content->is_object()) {
        const auto pattern = content->find("videoGalleryBlackListRegEx");
        if (pattern != content->end() && pattern->is_string())
            grid->setVideoGalleryBlackListRegEx(pattern->get<std::string>());
    }
    if (auto web = Y4MediaGalleryViewController::initWithDelegate(&host)) {
        auto page = pf::View::make<GalleryFuzzWebView>(pf::Rect(0, 0, 320, 480));
        const std::vector<std::string> urls{"http://www.youtube.com/watch?v=1", "http://www.youtube.com/embed/1",
                                            "https://gallery.example/play.html?" + std::string(200, 'a'),
                                            text.substr(0, 512)};
        for (const auto& url : urls) {
            // Each address on the page whose budget the addresses before may have spent, then on a new page.
            (void)web->webViewShouldStartLoadWithRequestNavigationType(*page, url, pf::WebNavigationType::LinkClicked);
            web->webViewDidStartLoad(*page);
            (void)web->webViewShouldStartLoadWithRequestNavigationType(*page, url, pf::WebNavigationType::LinkClicked);
        }
        web->closeView();
    }
    galleryFuzzDrain();

    Y4VASTAdManager::sharedManager()->cancelLoadingAds();
    Y4VASTAdManager::sharedManager()->clearAdProviderResponse();
    Y4VASTAdManager::sharedManager()->setDelegate({});
    Y4VastMoviePlayer::setPlatformPlayerFactory({});
    pf::WebView::setFactory({});
    Y4AppsGrid::setSharedAppsGrid(nullptr);
    Y4MediaGalleryHelper::resetSharedForTests();
    return 0;
}
