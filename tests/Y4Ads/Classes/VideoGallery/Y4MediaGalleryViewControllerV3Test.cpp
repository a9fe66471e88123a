#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "GalleryTestEnv.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Media/VideoPlayer.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/VideoGallery/MediaGalleryCell.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"
#include "support/MediaTestSupport.h"
#include "support/SlowBuild.h"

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

// Values past int's range take its nearest end before the test for 0, so none wraps to 0 (a division by
// the count of videos between ads) or to a small number.
TEST_F(Y4MediaGalleryViewControllerV3Test, SettingsPastIntsRangeDoNotWrap) {
    constexpr long long k2to32 = 4294967296LL;
    open(content(1, {{"numVideosBetweenAds", k2to32},
                     {"autoPlayDelaySeconds", -k2to32},
                     {"pTEC", 2 * k2to32},
                     {"vHTDS", k2to32 + 1},
                     {"timeOutBetweenAds", k2to32 + 5},
                     {"timeOutBeforeFirstAd", -k2to32 + 1}}));
    EXPECT_EQ(gallery->showAdAfterVideos(), INT_MAX);
    EXPECT_EQ(gallery->videoPauseTime(), INT_MIN);
    EXPECT_EQ(gallery->percentageToEnableClick(), INT_MAX);
    EXPECT_EQ(gallery->videoHangTestDurationSeconds(), INT_MAX);
    EXPECT_EQ(gallery->timeBetweenAds(), INT_MAX);
    EXPECT_EQ(gallery->timeBeforeFirstAd(), INT_MIN);
}

// The header, the player frame, the title strip and the list cast soft shadows; the list and the
// promo button have rounded corners.
TEST_F(Y4MediaGalleryViewControllerV3Test, PanelsCastShadowsAndRoundTheirCorners) {
    open(content(1, {}));
    gallery->view();
    auto header = gallery->headerView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->shadowOffset(), (pf::Size{0, 2}));
    EXPECT_EQ(header->shadowOpacity(), 0.4);
    EXPECT_EQ(gallery->videoFrameView()->shadowOpacity(), 0.4);
    EXPECT_EQ(gallery->videoTitle()->superview()->shadowOpacity(), 0.4);
    auto list = gallery->tableFrameView();
    EXPECT_EQ(list->cornerRadius(), 2);
    EXPECT_EQ(list->shadowRadius(), 2);
    EXPECT_EQ(list->shadowOpacity(), 0.4);
    auto promo = gallery->promoButton();
    EXPECT_EQ(promo->cornerRadius(), 5);
    EXPECT_EQ(promo->titleLabel()->font().pointSize(), 18);
    EXPECT_EQ(promo->contentEdgeInsets().top, 10);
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

// The list is a table of "VideoCell" rows; moving the current row selects it, slides it to the
// top and shades it; a tap on a row goes to that video.
TEST_F(Y4MediaGalleryViewControllerV3Test, TheListIsATableOfVideoCellRows) {
    for (const auto& [profile, rowH] :
         {std::pair{pf::DeviceProfile::Tablet, 100.0}, {pf::DeviceProfile::Phone, 80.0}}) {
        SCOPED_TRACE(rowH);
        pf::Device::setProfile(profile);
        open(content(12));
        auto table = gallery->tableView();
        ASSERT_EQ(gallery->cells().size(), 12u);
        EXPECT_EQ(table->separatorStyle(), pf::TableViewCellSeparatorStyle::None);
        const auto first = gallery->cells()[0];
        EXPECT_EQ(first->reuseIdentifier(), "VideoCell");
        EXPECT_EQ(first->frame().height(), rowH);
        EXPECT_EQ(gallery->cells()[1]->frame().y(), rowH);
        const auto shade = [&](int row) { return gallery->cells()[row]->backgroundColor(); };
        EXPECT_EQ(shade(0), (pf::Color{0.95, 0.95, 0.95, 1}));
        EXPECT_EQ(shade(1), pf::Color::white());

        gallery->goToCellIndex(5);
        runFor(1);
        const double lastScreenful = std::max(0.0, table->contentSize().height - table->bounds().height());
        EXPECT_DOUBLE_EQ(table->contentOffset().y, std::min(5 * rowH, lastScreenful));
        EXPECT_EQ(shade(5), (pf::Color{0.95, 0.95, 0.95, 1}));
        EXPECT_EQ(shade(0), pf::Color::white());

        runFor(0);
        gallery->vastVideoStartedPlaying(); // a row tap waits until the video has started
        table->selectRowAtIndexPathByUser({0, 2});
        EXPECT_EQ(gallery->videoIndex(), 2);
        EXPECT_EQ(gallery->videoTitle()->text(), "V2");
        gallery->closeGallery();
        gallery.reset();
    }
}

TEST_F(Y4MediaGalleryViewControllerV3Test, ListRowsShowTheirThumbnailsOnceDownloaded) {
    auto c = content(3);
    c["videoCharts"]["videos"][0]["thumbnailUrl"] = m_server.url("/thumb.png");
    c["videoCharts"]["videos"][1]["thumbnailUrl"] = m_server.url("/missing.png");
    open(c);
    ASSERT_EQ(gallery->cells().size(), 3u);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return gallery->cells()[0]->videoImage()->image() != nullptr; },
                                             30 * corvo::test::kSlowBuildFactor));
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

// Closing the browser an ad opened gives the screen back to the video: at once from system 7.0 on,
// on the next turn of the run loop before it.
TEST_F(Y4MediaGalleryViewControllerV3Test, AfterTheAdsBrowserTheVideoPlays) {
    const pf::DeviceFacts saved = pf::Device::current();
    struct Restore {
        pf::DeviceFacts facts;
        ~Restore() { pf::Device::setFacts(facts); }
    } restore{saved};
    for (const auto& [version, atOnce] : std::vector<std::pair<std::string, bool>>{{"7.0", true}, {"6.1", false}}) {
        pf::DeviceFacts facts = saved;
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
        setVastProviders({"/slow"});
        open(content(3, {{"numVideosBetweenAds", 1}}));
        adArrives();
        ASSERT_TRUE(gallery->playingAd()) << version;
        gallery->vandrelBrowserClosed();
        EXPECT_EQ(gallery->mPlayer() != nullptr, atOnce) << version;
        runFor(0);
        EXPECT_TRUE(gallery->mPlayer()) << version;
        gallery->closeGallery();
        gallery.reset();
    }
}

TEST_F(Y4MediaGalleryViewControllerV3Test, ScalingRule) {
    EXPECT_EQ(Gallery::calculateScaledSizeScreenWidthScreenHeight(135, 768, 1024), 102); // 135 x 1024 / 1350
    EXPECT_EQ(Gallery::calculateScaledSizeScreenWidthScreenHeight(90, 320, 568), 32);    // 90 x 320 / 900
    EXPECT_EQ(Gallery::calculateScaledSizeScreenWidthScreenHeight(100, 1024, 768), 56);  // 100 x 768 / 1350
    open(content(1));
    const pf::Size b = gallery->view()->bounds().size;
    EXPECT_EQ(gallery->calculateScaledSize(135),
              Gallery::calculateScaledSizeScreenWidthScreenHeight(135, b.width, b.height));
}

// The screen's resource list: a bundle of the test's own with or without it.
class Y4MediaGalleryResourcesTest : public Y4MediaGalleryViewControllerV3Test {
protected:
    void SetUp() override {
        Y4MediaGalleryViewControllerV3Test::SetUp();
        m_previousBundle = pf::Sandbox::bundlePath();
        m_bundle = home() + "/bundle";
        pf::createDirectories(m_bundle);
        pf::Sandbox::setBundlePath(m_bundle);
    }
    void TearDown() override {
        Y4MediaGalleryViewControllerV3Test::TearDown();
        pf::Sandbox::setBundlePath(m_previousBundle);
    }
    void writeList(const pf::PlistDict& list) {
        const auto path = pf::joinPath(m_bundle, Y4MediaGalleryResources::kPath);
        pf::createDirectories(pf::deletingLastPathComponent(path));
        ASSERT_TRUE(pf::PropertyList::writeFile(path, pf::Plist(list)));
    }
    static pf::PlistDict list() {
        return {{"isUnityApp", true},
                {"titleFont", "NoSuchFontAnywhere"},
                {"titleFontSize", 60},
                {"titleColor", "#FFEE00"},
                {"titleBorderWidth", 3},
                {"titleBorderColor", "#7A0A00"},
                {"titleAlignMiddle", false},
                {"titleVerticalOffsetMultiplier", 120},
                {"headerHeight", 108},
                {"closeButtonWidth", 80},
                {"closeButtonHeight", 70},
                {"closeButtonTopPadding", 14},
                {"closeButtonRightPadding", 12},
                {"titleLeftPadding", 20}};
    }
    std::string m_previousBundle, m_bundle;
};

TEST_F(Y4MediaGalleryResourcesTest, TheListShapesHeaderTitleAndCloseButtonOnAnUprightTablet) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    writeList(list());
    open(content(2));
    gallery->view()->setFrame(pf::Rect(0, 0, 768, 1024));
    gallery->applyArrangement();
    EXPECT_TRUE(gallery->resources().isUnityApp);
    // 108 x 1024 / 1350 = 81.9, cut to 81.
    EXPECT_EQ(gallery->headerView()->frame(), (pf::Rect{0, 0, 768, 81}));
    const auto& title = *gallery->mediaGalleryTitle();
    EXPECT_TRUE(title.isUnityApp());
    EXPECT_EQ(title.borderWidth(), 3);
    EXPECT_EQ(title.font().name(), "HelveticaNeue-Bold") << "an uninstalled font falls back";
    EXPECT_EQ(title.font().pointSize(), 45); // 60 x 1024 / 1350
    EXPECT_EQ(title.textColor(), (pf::Color{1, 238 / 255.0, 0, 1}));
    EXPECT_EQ(title.textAlignment(), pf::TextAlignment::Left);
    // Left padding unscaled upright; vertical centre at 1.2 times the header's.
    EXPECT_EQ(title.frame().x(), 20);
    EXPECT_DOUBLE_EQ(title.frame().midY(), 81 / 2.0 * 1.2);
    // 80 x 70 scaled to 60 x 53; top 14 scaled to 10; right padding 12 unscaled.
    EXPECT_EQ(gallery->closeBtn()->frame(), (pf::Rect{768 - 12 - 60, 10, 60, 53}));
}

TEST_F(Y4MediaGalleryResourcesTest, SidewaysTheSidePaddingsAreScaledToo) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    writeList(list());
    open(content(2));
    pf::Application::shared().setStatusBarOrientation(3);
    gallery->view()->setFrame(pf::Rect(0, 0, 1024, 768));
    gallery->applyArrangement();
    // Scaled by 768 / 1350: header 61, button 45 x 39, top 7, right 6, title's left 11.
    EXPECT_EQ(gallery->headerView()->frame().size.height, 61);
    EXPECT_EQ(gallery->closeBtn()->frame(), (pf::Rect{1024 - 6 - 45, 7, 45, 39}));
    EXPECT_EQ(gallery->mediaGalleryTitle()->frame().x(), 11);
    pf::Application::shared().setStatusBarOrientation(1);
}

TEST_F(Y4MediaGalleryResourcesTest, WithoutTheListTheTitleIsPlainAndTheHeaderFixed) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    open(content(2));
    gallery->view()->setFrame(pf::Rect(0, 0, 768, 1024));
    gallery->applyArrangement();
    EXPECT_FALSE(gallery->resources().isUnityApp);
    EXPECT_EQ(gallery->headerView()->frame().size.height, 82);
    EXPECT_FALSE(gallery->mediaGalleryTitle()->isUnityApp());
    EXPECT_EQ(gallery->mediaGalleryTitle()->font().pointSize(), 36);
    EXPECT_EQ(gallery->mediaGalleryTitle()->textColor(), pf::Color::white());
    // The close button keeps a size of its own, or the gallery could not be closed.
    EXPECT_EQ(gallery->closeBtn()->frame(), (pf::Rect{768 - 5 - 72, 5, 72, 72}));
}

TEST_F(Y4MediaGalleryResourcesTest, ColoursFromHexText) {
    EXPECT_EQ(Gallery::colorFromHexStringAndAlpha("#FF8000", 0.5), (pf::Color{1, 128 / 255.0, 0, 0.5}));
    EXPECT_EQ(Gallery::colorFromHexStringAndAlpha("00ff00", 1), (pf::Color{0, 1, 0, 1}));
    EXPECT_FALSE(Gallery::colorFromHexStringAndAlpha("#FFF", 1));
    EXPECT_FALSE(Gallery::colorFromHexStringAndAlpha("#GG0000", 1));
    EXPECT_FALSE(Gallery::colorFromHexStringAndAlpha("", 1));
}

TEST_F(Y4MediaGalleryResourcesTest, VastTemplateOfTheMakersOwnVideos) {
    EXPECT_FALSE(Gallery::getTarvoltVASTContent("x")) << "no template in the bundle";
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(m_bundle, "template.xml"),
                                        "<VAST><A>%VIDEO_ANCHOR%</A><B>%VIDEO_ANCHOR%</B></VAST>"));
    const auto data = Gallery::getTarvoltVASTContent("http://v.example/1.mp4");
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()),
              "<VAST><A>http://v.example/1.mp4</A><B>http://v.example/1.mp4</B></VAST>");
}

// The shipped bundle's template is a VAST document the player takes.
TEST_F(Y4MediaGalleryViewControllerV3Test, ShippedVastTemplateParses) {
    const auto data = Gallery::getTarvoltVASTContent("http://v.example/own.mp4");
    ASSERT_TRUE(data) << "template.xml is missing from the build's bundle";
    const std::string text(data->begin(), data->end());
    EXPECT_EQ(text.find("%VIDEO_ANCHOR%"), std::string::npos);
    EXPECT_NE(text.find("<MediaFile"), std::string::npos);
    EXPECT_NE(text.find("http://v.example/own.mp4"), std::string::npos);
}

// The shipped resource list holds every key with the values the arrangements need.
TEST_F(Y4MediaGalleryViewControllerV3Test, ShippedResourceListSwitchesTheOutlinedTitleOn) {
    const auto r = Y4MediaGalleryResources::read();
    EXPECT_TRUE(r.isUnityApp);
    EXPECT_GT(r.titleFontSize, 0);
    EXPECT_GT(r.titleBorderWidth, 0);
    EXPECT_TRUE(r.titleColor);
    EXPECT_TRUE(r.titleBorderColor);
    EXPECT_GT(r.titleVerticalOffsetMultiplier, 0);
    EXPECT_GT(r.headerHeight, 0);
    EXPECT_GT(r.closeButtonWidth, 0);
    EXPECT_GT(r.closeButtonHeight, 0);
    EXPECT_TRUE(pf::Image::named("VideoGalleryResources.bundle/Images/header_default.png"));
    EXPECT_TRUE(pf::Image::named("VideoGalleryResources.bundle/Images/btn_close_default.png"));
}

// The gradient under the countdown runs from clear at its top to black at 35 % at its bottom.
TEST_F(Y4MediaGalleryViewControllerV3Test, GradientRunsClearToBlack) {
    open(content(1));
    const auto& gradient = gallery->gradientView();
    gradient->setFrame(pf::Rect(0, 0, 10, 100));
    pf::Canvas canvas(10, 100);
    gradient->drawHierarchy(canvas);
    auto alphaAt = [&](int y) { return canvas.pixels()[y * canvas.stride() + 5 * 4 + 3] / 255.0; };
    EXPECT_LT(alphaAt(0), 0.02);
    EXPECT_NEAR(alphaAt(50), 0.175, 0.02);
    EXPECT_NEAR(alphaAt(99), 0.35, 0.02);
}

// Brought to the front in order: the ad overlay, the video frame, the header, the video overlay
// within the player's view, the player's controls, the gradient and the countdown.
TEST_F(Y4MediaGalleryViewControllerV3Test, ArrangementBringsTheLayersForwardInOrder) {
    open(content(2));
    runFor(1);
    ASSERT_TRUE(gallery->mPlayer());
    const auto controls = gallery->mPlayer()->controls();
    ASSERT_TRUE(controls && controls->superview());
    gallery->applyArrangement();
    const auto& root = gallery->view()->subviews();
    auto index = [&](const std::shared_ptr<pf::View>& v) {
        return std::find(root.begin(), root.end(), v) - root.begin();
    };
    EXPECT_LT(index(gallery->overlayView()), index(gallery->videoFrameView()));
    EXPECT_LT(index(gallery->videoFrameView()), index(gallery->headerView()));
    EXPECT_LT(index(gallery->headerView()), index(gallery->gradientView()));
    EXPECT_EQ(root.back(), gallery->adCountdownLabel());
    // The layout pass that follows puts the player's tap button and then its bar over the end overlay.
    const auto& inPlayer = controls->superview()->subviews();
    EXPECT_EQ(inPlayer.back(), controls);
    EXPECT_EQ(inPlayer[inPlayer.size() - 2], gallery->mPlayer()->screenTapButton());
    if (controls->superview() == gallery->videoOverlayView()->superview())
        EXPECT_EQ(inPlayer[inPlayer.size() - 3], gallery->videoOverlayView());
    else
        EXPECT_EQ(gallery->videoOverlayView()->superview()->subviews().back(), gallery->videoOverlayView());
}

// Full screen on an upright tablet: the picture and the control bar follow the player's view over the
// whole screen, and come back under the header when it ends.
TEST_F(Y4MediaGalleryViewControllerV3Test, FullScreenGivesThePictureAndTheBarTheWholeScreen) {
    open(content(2));
    runFor(1);
    auto player = gallery->mPlayer();
    ASSERT_TRUE(player && player->avPlayerLayer() && player->controls());
    const pf::Rect screen = gallery->view()->bounds();
    player->setFullscreen(true);
    runFor(0.1);
    EXPECT_EQ(player->avPlayerLayer()->frame(), pf::Rect(0, 0, screen.width(), screen.height()));
    EXPECT_EQ(player->controls()->frame(), pf::Rect(0, screen.height() - 40, screen.width(), 40));
    player->setFullscreen(false);
    runFor(0.1);
    const pf::Rect video = gallery->videoFrameView()->frame();
    EXPECT_LT(video.height(), screen.height());
    EXPECT_EQ(player->avPlayerLayer()->frame(), pf::Rect(0, 0, video.width(), video.height()));
    EXPECT_EQ(player->controls()->frame().maxY(), video.height());
}

// A video none of whose files can be played is refused at once (error 4), not after the time-out.
TEST_F(Y4MediaGalleryViewControllerV3Test, AVideoWithoutAPlayableFileIsRefusedAtOnce) {
    auto c = content(2);
    for (auto& v : c["videoCharts"]["videos"])
        v["isPaidVideo"] = true; // no ads: the videos play at once
    c["videoCharts"]["videos"][0].erase("vimeoUrl");
    open(c);
    EXPECT_FALSE(gallery->mPlayer()) << "refused inside the start";
    EXPECT_EQ(gallery->vastErrorCount(), 1);
    EXPECT_FALSE(gallery->isVideoLoading());
    // As after any error: the first continuation tries the same video, the next one moves on.
    runFor(1.5);
    EXPECT_EQ(gallery->vastErrorCount(), 2);
    runFor(1.5);
    ASSERT_TRUE(gallery->mPlayer());
    EXPECT_EQ(gallery->videoIndex(), 1);
}

TEST_F(Y4MediaGalleryViewControllerV3Test, AVideoOfAnUnplayableTypeIsRefusedAtOnce) {
    auto c = content(2);
    for (auto& v : c["videoCharts"]["videos"])
        v["isPaidVideo"] = true;
    open(c);
    ASSERT_TRUE(gallery->mPlayer());
    auto video = gallery->videoGalleryArray()[1];
    video->setMediaFiles({Y4QXVASTMediaFile(std::nullopt, std::string("progressive"), std::string("video/x-flv"),
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, std::string("http://m.example/v1.flv"))});
    gallery->goToCellIndex(1);
    gallery->playVideo();
    EXPECT_FALSE(gallery->mPlayer());
    EXPECT_EQ(gallery->vastErrorCount(), 1);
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
    const auto pendingBefore = pf::BackgroundWork::pending();
    open(c);
    // What the player's view shows: the platform picture under it, the clip's frame number.
    auto frameShown = [&]() -> int {
        for (const auto& sub : gallery->mplayerview()->subviews())
            if (auto* picture = dynamic_cast<pf::VideoPlayerView*>(sub.get()))
                if (auto image = picture->player()->currentPicture())
                    return corvo::test::testClipFrameOf(*image);
        return -1;
    };

    // App time goes on in small steps and, as in a run with an end, stands still while counted work
    // (the ad's and the videos' transfers, a player's opening) is under way: a slow machine takes longer
    // over it, not more app time. The bound only ends a wait on work that never ends.
    auto within = [&](double seconds, const std::function<bool()>& done) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (!pf::RunLoop::main().runUntil([&] { return done() || pf::BackgroundWork::pending() <= pendingBefore; },
                                              30 * corvo::test::kSlowBuildFactor))
                return false;
            if (done())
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
