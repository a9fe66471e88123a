#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/ScriptedPlatformPlayer.h"
#include "support/TestEnv.h"

namespace {

using Item = Y4VASTControls::Item;
using corvo::test::ScriptedPlatformPlayer;

struct VASTControlsOwner : Y4VastMoviePlayerDelegate {
    std::vector<std::string> events;
    void willEnterFullscreen() override { events.push_back("enter"); }
    void willExitFullscreen() override { events.push_back("exit"); }
    void subtitlesChanged(const std::optional<std::string>& key) override { events.push_back(key.value_or("none")); }
};

class Y4VASTControlsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        owner = std::make_shared<VASTControlsOwner>();
        view = pf::View::make<pf::View>(pf::Rect(0, 0, 640, 360));
    }
    void TearDown() override {
        player.reset();
        pf::Application::shared().setStatusBarOrientation(1);
        TestEnv::TearDown();
    }
    std::shared_ptr<Y4VASTControls> start(double duration, std::map<std::string, std::string> subtitles = {}) {
        player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
        player->setSubtitlesDict(std::move(subtitles));
        Y4QXVASTMediaFile file(std::nullopt, std::nullopt, "video/mp4", std::nullopt, "320", "180", std::nullopt,
                               std::nullopt, std::nullopt, "http://m.example/v.mp4");
        player->updateContentUsingMediaFilesImpressionsTrackingEvents({file}, {}, {});
        platform->setDuration(duration);
        platform->becomeReady();
        player->setPlayerView(view);
        player->addPlayer();
        player->playVideoContent();
        return player->controls();
    }

    corvo::test::ScriptedPlayers players;
    std::shared_ptr<ScriptedPlatformPlayer>& platform = players.latest;
    std::shared_ptr<VASTControlsOwner> owner;
    std::shared_ptr<pf::View> view;
    std::shared_ptr<Y4VastMoviePlayer> player;
};

TEST_F(Y4VASTControlsTest, InitialBarWithAndWithoutSubtitles) {
    auto with = start(60, {{"en", "http://127.0.0.1:1/en.srt"}});
    EXPECT_EQ(with->items(), (std::vector<Item>{Item::FixedLeft, Item::PauseButton, Item::FlexPause, Item::PlaybackTime,
                                                Item::Progress, Item::PlaybackTotalTime, Item::FlexTotalPlaybackTime,
                                                Item::SubtitlesButton, Item::FlexSubtitles, Item::FullscreenButton,
                                                Item::FixedRight}));
    const double withWidth = with->progressWidth();
    auto without = start(60);
    EXPECT_EQ(without->items(),
              (std::vector<Item>{Item::FixedLeft, Item::PauseButton, Item::FlexPause, Item::PlaybackTime,
                                 Item::Progress, Item::PlaybackTotalTime, Item::FlexTotalPlaybackTime,
                                 Item::FullscreenButton, Item::FixedRight}));
    EXPECT_DOUBLE_EQ(without->progressWidth() - withWidth, Y4VASTControls::kButtonSize + 10);
    EXPECT_EQ(without->frame(), pf::Rect(0, 320, 640, 40));
}

TEST_F(Y4VASTControlsTest, ButtonSwitches) {
    auto bar = start(60);
    bar->toggleReplayButton(true);
    EXPECT_EQ(bar->items()[1], Item::ReplayButton);
    EXPECT_EQ(std::count(bar->items().begin(), bar->items().end(), Item::PauseButton), 0);
    bar->toggleReplayButton(false);
    EXPECT_EQ(bar->items()[1], Item::PlayButton);
    EXPECT_EQ(std::count(bar->items().begin(), bar->items().end(), Item::ReplayButton), 0);
    bar->toggleFullscreenButton(false);
    EXPECT_EQ(bar->items()[bar->items().size() - 2], Item::ExitFullscreenButton);
    EXPECT_EQ(std::count(bar->items().begin(), bar->items().end(), Item::FullscreenButton), 0);
}

TEST(Y4VASTControlsTimeTest, HourlessLabelsAndScrubberInterval) {
    EXPECT_EQ(Y4VASTControls::timeText(3725.9), "02:05");
    EXPECT_EQ(Y4VASTControls::timeText(59.99), "00:59");
    EXPECT_EQ(Y4VASTControls::timeText(3665), "01:05");
    EXPECT_EQ(Y4VASTControls::timeText(std::nan("")), "00:00");
    EXPECT_DOUBLE_EQ(Y4VASTControls::scrubberInterval(40, 200), 0.1);
    EXPECT_DOUBLE_EQ(Y4VASTControls::scrubberInterval(INFINITY, 200), 0.1);
    EXPECT_DOUBLE_EQ(Y4VASTControls::scrubberInterval(40, 0), 0.1); // no width yet: no division by zero
}

TEST_F(Y4VASTControlsTest, ScrubSeeksToWholeSecondsAndRestoresTheRate) {
    auto bar = start(61);
    EXPECT_TRUE(bar->hasTimeObserver());
    bar->beginScrubbing();
    EXPECT_EQ(platform->rate(), 0);
    EXPECT_FALSE(bar->hasTimeObserver());
    bar->progressSlider()->setValue(0.5);
    bar->scrub();
    EXPECT_TRUE(player->isSeeking());
    bar->scrub(); // dropped while the seek runs
    runFor(0);
    EXPECT_FALSE(player->isSeeking());
    bar->endScrubbing();
    runFor(0);
    EXPECT_EQ(platform->seeks, (std::vector<double>{30, 30}));
    EXPECT_EQ(platform->rate(), 1);
    EXPECT_TRUE(bar->hasTimeObserver());
    platform->time = 15.25;
    bar->syncScrubber();
    EXPECT_DOUBLE_EQ(bar->progressSlider()->value(), 0.25);
}

TEST_F(Y4VASTControlsTest, TheScrubberObserverGoesWithTheBar) {
    std::weak_ptr<Y4VASTControls> bar = start(61);
    EXPECT_EQ(platform->timeObservers->size(), 1u);
    player.reset();
    for (const auto& subview : view->subviews())
        subview->removeFromSuperview();
    ASSERT_TRUE(bar.expired());
    EXPECT_TRUE(platform->timeObservers->empty());
}

TEST_F(Y4VASTControlsTest, HideDelayFromTheGallerySettings) {
    EXPECT_EQ(start(60)->controlTimerInterval(), 3);
    const std::string folder = Y4Utils::cachesPath("y4gallery");
    pf::createDirectories(folder);
    std::ofstream(folder + "/data.json") << R"({"settings":{"toolBarHideDelaySeconds":0}})";
    EXPECT_EQ(start(60)->controlTimerInterval(), 3);
    std::ofstream(folder + "/data.json") << R"({"settings":{"toolBarHideDelaySeconds":6}})";
    auto bar = start(60);
    EXPECT_EQ(bar->controlTimerInterval(), 6);
    bar->showControls();
    runFor(5.9);
    EXPECT_FALSE(bar->isHidden());
    runFor(0.1 + Y4VASTControls::kHideFade);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(Y4VASTControlsTest, PhoneInLandscapeTurnsToPortraitInsteadOfFullScreen) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    auto bar = start(60);
    pf::Application::shared().setStatusBarOrientation(3);
    bar->fullscreenButtonTouched();
    EXPECT_FALSE(player->isFullscreen());
    EXPECT_EQ(pf::Application::shared().statusBarOrientation(), 1);
    EXPECT_TRUE(owner->events.empty());
    bar->fullscreenButtonTouched();
    EXPECT_TRUE(player->isFullscreen());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"enter"}));
}

TEST_F(Y4VASTControlsTest, ChoosingNoneHidesSubtitles) {
    auto bar = start(60, {{"en", "http://127.0.0.1:1/en.srt"}, {"de", "http://127.0.0.1:1/de.srt"}});
    bar->subtitlesSelected();
    EXPECT_TRUE(bar->isPickerShown());
    EXPECT_EQ(bar->pickerData(), (std::vector<std::string>{"None", "de", "en"}));
    EXPECT_EQ(platform->rate(), 0);
    bar->pickerViewDidSelectRowInComponent(0);
    EXPECT_FALSE(bar->isPickerShown());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"none"}));
    EXPECT_EQ(platform->rate(), 1);
}

} // namespace
