#include <gtest/gtest.h>

#include <functional>

#include "GalleryTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Media/VideoPlayer.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/VideoGallery/MediaGalleryCell.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"
#include "support/MediaTestSupport.h"

using Gallery = Y4MediaGalleryViewControllerV3;

class Y4MediaGalleryViewControllerV3Test : public corvo::test::GalleryTestEnv {
protected:
    void TearDown() override {
        if (gallery)
            gallery->closeGallery();
        gallery.reset();
        GalleryTestEnv::TearDown();
    }
    std::shared_ptr<Gallery> open(const nlohmann::json& content) {
        writeContent(content);
        gallery = Gallery::initWithDelegateAndMusicVideoId(&m_host, std::nullopt);
        return gallery;
    }
    // The player finishes what it plays now: started, then complete.
    void finishCurrent() {
        ASSERT_TRUE(gallery->mPlayer());
        runFor(0); // the player's own start notice
        gallery->vastVideoStartedPlaying();
        gallery->vastTrackingEvent("complete");
    }
    // An ad is on offer: the manager holds a fill and answers the pending request.
    void adArrives() {
        auto manager = Y4VASTAdManager::sharedManager();
        const std::string ad = corvo::test::kGalleryAd;
        manager->vastHasFill(std::vector<std::uint8_t>(ad.begin(), ad.end()));
    }
    std::shared_ptr<Gallery> gallery;
};

TEST_F(Y4MediaGalleryViewControllerV3Test, SettingsAndTheirDefaults) {
    open(content(1, {{"numVideosBetweenAds", 0},
                     {"autoPlayDelaySeconds", 0},
                     {"pTEC", 0},
                     {"vHTDS", 0},
                     {"enableVideosWhilePlayingAd", true},
                     {"fATFS", "true"},
                     {"timeOutBetweenAds", 30}}));
    EXPECT_EQ(gallery->showAdAfterVideos(), 1);
    EXPECT_EQ(gallery->videoPauseTime(), 5);
    EXPECT_EQ(gallery->percentageToEnableClick(), 75);
    EXPECT_EQ(gallery->videoHangTestDurationSeconds(), 10);
    EXPECT_FALSE(gallery->enableVideosWhilePlayingAd()); // only the string "true" turns it on
    EXPECT_TRUE(gallery->forceAdFullscreen());
    EXPECT_EQ(gallery->timeBetweenAds(), 30);
    EXPECT_EQ(gallery->timeBeforeFirstAd(), 0);
}

TEST_F(Y4MediaGalleryViewControllerV3Test, AdsUntilTheFirstCompletesThenEveryNthVideo) {
    open(content(6, {{"numVideosBetweenAds", 2}}));
    // No provider answers: the first video plays without an ad, and one is asked for again before the next.
    ASSERT_TRUE(gallery->mPlayer());
    EXPECT_FALSE(gallery->playingAd());
    EXPECT_EQ(gallery->videoTitle()->text(), "V0");
    finishCurrent();
    EXPECT_TRUE(gallery->isVideoPauseTimerRunning());
    EXPECT_EQ(gallery->videoOverlayText()->text(), "V1");
    EXPECT_FALSE(gallery->upNextText()->isHidden());

    setVastProviders({"/slow"});
    runFor(5); // autoplay
    EXPECT_EQ(gallery->videoIndex(), 1);
    EXPECT_TRUE(gallery->isVideoLoading());
    adArrives();
    EXPECT_TRUE(gallery->playingAd());
    EXPECT_EQ(gallery->videoTitle()->text(), "V1"); // the video the ad precedes
    finishCurrent();                                // the ad
    EXPECT_TRUE(gallery->adFinishedPlaying());
    EXPECT_FALSE(gallery->playingAd());
    finishCurrent(); // V1: two videos viewed, so an ad comes before V2
    EXPECT_EQ(gallery->viewedVideos(), 2);
    gallery->playNextVideo();
    EXPECT_TRUE(gallery->isVideoLoading());
    adArrives();
    finishCurrent(); // the ad
    finishCurrent(); // V2: three viewed, so V3 plays at once
    gallery->playNextVideo();
    EXPECT_TRUE(gallery->mPlayer());
    EXPECT_FALSE(gallery->playingAd());
    EXPECT_EQ(gallery->videoIndex(), 3);
    EXPECT_FALSE(Y4VASTAdManager::sharedManager()->isAdLoading());
}

TEST_F(Y4MediaGalleryViewControllerV3Test, NothingAroundASponsoredVideo) {
    auto c = content(3);
    c["videoCharts"]["videos"][0]["isPaidVideo"] = true;
    c["videoCharts"]["videos"][0]["promoUrl"] = "http://promo.example/";
    c["videoCharts"]["videos"][0]["promoText"] = "Get it";
    setVastProviders({"/slow"});
    open(c);
    EXPECT_FALSE(gallery->canPlayAd());
    EXPECT_FALSE(gallery->playingAd()); // the sponsored video plays at once
    finishCurrent();
    // Its own title, no "Up next", no autoplay; the promo button instead of play-next.
    EXPECT_EQ(gallery->videoOverlayText()->text(), "V0");
    EXPECT_TRUE(gallery->upNextText()->isHidden());
    EXPECT_FALSE(gallery->isVideoPauseTimerRunning());
    EXPECT_FALSE(gallery->promoButton()->isHidden());
    EXPECT_TRUE(gallery->playNextButton()->isHidden());
    gallery->invokePromo();
    EXPECT_EQ(gallery->openedBrowserUrl(), "http://promo.example/");
    // The link opens in the in-app browser, over the gallery; closing it gives the browser up.
    ASSERT_TRUE(gallery->browser());
    EXPECT_TRUE(openedUrls().empty());
    gallery->browser()->dismiss();
    EXPECT_FALSE(gallery->browser());
    EXPECT_FALSE(gallery->openedBrowserUrl());
    EXPECT_FALSE(gallery->isVideoPauseTimerRunning()) << "no autoplay after a sponsored video";
    // The video after it gets no ad either.
    gallery->resumeVideoQueue();
    EXPECT_EQ(gallery->videoIndex(), 1);
    EXPECT_FALSE(gallery->playingAd());
    EXPECT_FALSE(Y4VASTAdManager::sharedManager()->isAdLoading());
}

TEST_F(Y4MediaGalleryViewControllerV3Test, PlayerErrors) {
    // Sponsored videos take no ads, so every continuation plays a video.
    auto c = content(4);
    for (auto& v : c["videoCharts"]["videos"])
        v["isPaidVideo"] = true;
    open(c);
    // A hung video skips to the next at once.
    gallery->vastErrorError(*gallery->mPlayer(), 10);
    EXPECT_EQ(gallery->videoIndex(), 1);
    ASSERT_TRUE(gallery->mPlayer());
    gallery->vastVideoStartedPlaying();
    gallery->vastTrackingEvent("start");

    // Other errors continue 1.5 s later: the first continuation keeps the index, later ones move on.
    setVastProviders({});
    gallery->vastErrorError(*gallery->mPlayer(), 8);
    EXPECT_FALSE(gallery->mPlayer());
    runFor(1.5);
    ASSERT_TRUE(gallery->mPlayer());
    EXPECT_EQ(gallery->videoIndex(), 1);
    gallery->vastErrorError(*gallery->mPlayer(), 8);
    runFor(1.5);
    EXPECT_EQ(gallery->videoIndex(), 2);
}

TEST_F(Y4MediaGalleryViewControllerV3Test, FourFailuresInARowStopTheGallery) {
    auto c = content(5);
    for (auto& v : c["videoCharts"]["videos"])
        v["isPaidVideo"] = true;
    open(c);
    // Each continuation fails again before its video starts.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(gallery->mPlayer());
        gallery->vastErrorError(*gallery->mPlayer(), 8);
        if (i < 3)
            gallery->continueAfterError();
    }
    runFor(5);
    EXPECT_FALSE(gallery->mPlayer());
    EXPECT_EQ(gallery->vastErrorCount(), 4);
    // A row tap then finds no player and says so; dismissing the alert closes the gallery.
    gallery->rowTapped(0);
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "No internet connection");
    pf::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(m_host.dismissed, 1);
}

TEST_F(Y4MediaGalleryViewControllerV3Test, CountdownUnderAnAd) {
    EXPECT_EQ(Gallery::countdownText(75), "Next video in - 1:15");
    EXPECT_EQ(Gallery::countdownText(3725), "Next video in - 2:05");
    open(content(2));
    setVastProviders({"/slow"});
    finishCurrent();
    gallery->playNextVideo();
    adArrives();
    gallery->vastTrackTimeToFinish(75);
    EXPECT_EQ(gallery->adCountdownLabel()->text(), "Next video in - 1:15");
    EXPECT_FALSE(gallery->adCountdownLabel()->isHidden());
    EXPECT_FALSE(gallery->gradientView()->isHidden());

    // It stands 5 points under the video, on the title strip, and the title keeps clear of it; the
    // gradient darkens nothing of the video in this arrangement.
    const pf::Rect video = gallery->videoFrameView()->frame();
    const pf::Rect countdown = gallery->adCountdownLabel()->frame();
    EXPECT_DOUBLE_EQ(countdown.y(), video.maxY() + 5);
    auto titleInView = [&] {
        return gallery->videoTitle()->convertRectToView(gallery->videoTitle()->bounds(), gallery->view().get());
    };
    EXPECT_FALSE(titleInView().intersects(countdown));
    EXPECT_GE(titleInView().height(), 30) << "room for a line of the title";
    EXPECT_EQ(gallery->gradientView()->frame().height(), 0);

    // Once the video plays, the title has its whole strip back.
    gallery->vastTrackingEvent("complete");
    gallery->vastTrackTimeToFinish(50);
    EXPECT_TRUE(gallery->adCountdownLabel()->isHidden());
    EXPECT_DOUBLE_EQ(titleInView().y(), video.maxY() + 5);
}

TEST_F(Y4MediaGalleryViewControllerV3Test, CountdownInsideTheVideoWhenVideosMayBeChosenDuringAnAd) {
    open(content(2, {{"enableVideosWhilePlayingAd", "true"}}));
    setVastProviders({"/slow"});
    finishCurrent();
    gallery->playNextVideo();
    adArrives();
    gallery->vastTrackTimeToFinish(5);
    const pf::Rect video = gallery->videoFrameView()->frame();
    const pf::Rect countdown = gallery->adCountdownLabel()->frame();
    EXPECT_DOUBLE_EQ(countdown.y(), video.maxY() - 40);
    EXPECT_EQ(gallery->gradientView()->frame(), (pf::Rect{video.x(), video.maxY() - 60, video.width(), 60}));
    const pf::Rect title =
        gallery->videoTitle()->convertRectToView(gallery->videoTitle()->bounds(), gallery->view().get());
    EXPECT_DOUBLE_EQ(title.y(), video.maxY() + 5);
}

TEST_F(Y4MediaGalleryViewControllerV3Test, ListRowsAndTheCurrentRow) {
    auto c = content(3);
    c["videoCharts"]["videos"][1]["duration"] = 3725;
    open(c);
    ASSERT_EQ(gallery->cells().size(), 3u);
    EXPECT_EQ(gallery->cells()[1]->videoDuration()->text(), "02:05");
    EXPECT_EQ(gallery->cells()[2]->videoTitle()->text(), "V2");
    gallery->goToCellIndex(3); // the list's length wraps to the first row
    EXPECT_EQ(gallery->videoIndex(), 0);
    EXPECT_EQ(gallery->videoTitle()->text(), "V0");
}

TEST_F(Y4MediaGalleryViewControllerV3Test, ListRowsShowTheirThumbnailsOnceDownloaded) {
    auto c = content(3);
    c["videoCharts"]["videos"][0]["thumbnailUrl"] = m_server.url("/thumb.png");
    c["videoCharts"]["videos"][1]["thumbnailUrl"] = m_server.url("/missing.png");
    open(c);
    ASSERT_EQ(gallery->cells().size(), 3u);
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return gallery->cells()[0]->videoImage()->image() != nullptr; }, 30));
    EXPECT_EQ(gallery->cells()[0]->videoImage()->image()->size(), (pf::Size{22, 16}));
    EXPECT_TRUE(gallery->videoGalleryArray()[0]->thumbnailImage());
    // A picture that cannot be had and a row without one stay empty.
    EXPECT_FALSE(gallery->cells()[1]->videoImage()->image());
    EXPECT_FALSE(gallery->cells()[2]->videoImage()->image());
    // The thumbnail sits in the row's top left, the text to its right.
    const pf::Rect thumb = gallery->cells()[0]->videoImage()->frame();
    EXPECT_EQ(thumb, (pf::Rect{10, 10, 110, 80}));
    EXPECT_GE(gallery->cells()[0]->videoTitle()->frame().x(), thumb.maxX());
}

TEST_F(Y4MediaGalleryViewControllerV3Test, ScalingRule) {
    EXPECT_EQ(Gallery::calculateScaledSizeScreenWidthScreenHeight(135, 768, 1024), 102); // 135 x 1024 / 1350
    EXPECT_EQ(Gallery::calculateScaledSizeScreenWidthScreenHeight(90, 320, 568), 32);    // 90 x 320 / 900
    EXPECT_EQ(Gallery::calculateScaledSizeScreenWidthScreenHeight(100, 1024, 768), 56);  // 100 x 768 / 1350
}

TEST_F(Y4MediaGalleryViewControllerV3Test, PhoneLandscapeGivesTheVideoTheScreen) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    open(content(2));
    pf::Application::shared().setStatusBarOrientation(3);
    gallery->view()->setFrame(pf::Rect(0, 0, 568, 320));
    gallery->applyArrangement();
    EXPECT_TRUE(gallery->headerView()->isHidden());
    EXPECT_TRUE(gallery->tableFrameView()->isHidden());
    EXPECT_EQ(gallery->videoFrameView()->frame().size.width, 568);
    pf::Application::shared().setStatusBarOrientation(1);
    gallery->view()->setFrame(pf::Rect(0, 0, 320, 568));
    gallery->applyArrangement();
    EXPECT_FALSE(gallery->headerView()->isHidden());
    EXPECT_FALSE(gallery->tableFrameView()->isHidden());
    EXPECT_EQ(gallery->videoFrameView()->frame().size.height, 180);
}

// The platform's own player on a small generated clip served by the backend: an ad before the first
// video, then the video itself, its pictures on screen, then the next one offered.
TEST_F(Y4MediaGalleryViewControllerV3Test, RealPlayerPlaysAnAdThenTheVideoThenOffersTheNext) {
    Y4VastMoviePlayer::setPlatformPlayerFactory({});
    const std::string path = home() + "/clip.mp4";
    ASSERT_TRUE(corvo::test::writeTestClip(path, 30)); // 3 s
    const std::string clip = pf::readFileText(path).value_or("");
    m_server.server().Get(
        "/clip.mp4", [clip](const httplib::Request&, httplib::Response& res) { res.set_content(clip, "video/mp4"); });
    const std::string clipUrl = m_server.url("/clip.mp4");
    m_server.server().Get("/localad", [clipUrl](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative><Linear><Duration>00:00:03</Duration>
<MediaFiles><MediaFile type="video/mp4" delivery="progressive" width="320" height="240">)" +
                            clipUrl + "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>",
                        "text/xml");
    });
    auto c = content(2);
    for (auto& v : c["videoCharts"]["videos"])
        v["vimeoUrl"] = clipUrl;
    setVastProviders({"/localad"});
    open(c);
    // What the player's view shows: the platform picture under it, the clip's frame number.
    auto frameShown = [&]() -> int {
        for (const auto& sub : gallery->mplayerview()->subviews())
            if (auto* picture = dynamic_cast<pf::VideoPlayerView*>(sub.get()))
                if (auto image = picture->player()->currentPicture())
                    return corvo::test::testClipFrameOf(*image);
        return -1;
    };

    // App time goes on in small steps, each waiting for what the player's threads hand over.
    auto within = [&](double seconds, const std::function<bool()>& done) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (pf::RunLoop::main().runUntil(done, 0.03))
                return true;
            runFor(0.1);
        }
        return done();
    };
    ASSERT_TRUE(within(10, [&] { return gallery->playingAd() && frameShown() >= 0; }));
    EXPECT_EQ(gallery->videoTitle()->text(), "V0");
    ASSERT_TRUE(within(10, [&] { return gallery->adFinishedPlaying(); }));
    ASSERT_TRUE(within(10, [&] { return !gallery->playingAd() && frameShown() >= 0; }));
    const int before = frameShown();
    runFor(1.0);
    EXPECT_NEAR(frameShown(), before + 10, 2) << "the video moves on with app time";
    ASSERT_TRUE(within(10, [&] { return gallery->isVideoPauseTimerRunning(); }));
    EXPECT_EQ(gallery->viewedVideos(), 1);
    EXPECT_EQ(gallery->videoOverlayText()->text(), "V1");
    EXPECT_FALSE(gallery->upNextText()->isHidden());
}
