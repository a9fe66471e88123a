/*
 * Drives the video player's control bar through a real Y4VastMoviePlayer whose platform player is
 * scripted, so a test sets duration, readiness and position by hand and reads back the seeks, the
 * rate and the time observers. The fixture's start helpers build a fresh player in a shared 640 by
 * 360 view, begin playback and return the bar. Tests then call the bar's methods directly or, once
 * the view is in a key window, send touches through a headless backend. Seeks and timers complete
 * only as runFor turns the run loop, so checks before and after it see different states. Delegate
 * calls end up as strings in the owner's event list.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/CaseName.h"
#include "support/ScriptedPlatformPlayer.h"

namespace {

using Item = Y4VASTControls::Item;
using corvo::test::ScriptedPlatformPlayer;

// Turns delegate calls into strings, so one vector comparison checks which calls came, how often
// and in what order. A subtitle change without a key is stored as "none", otherwise the language
// key itself is stored.
struct VASTControlsOwner : Y4VastMoviePlayerDelegate {
    std::vector<std::string> events;
    void willEnterFullscreen() override { events.push_back("enter"); }
    void willExitFullscreen() override { events.push_back("exit"); }
    void subtitlesChanged(const std::optional<std::string>& key) override { events.push_back(key.value_or("none")); }
};

// Holds what the player needs to outlive a single start call. A test may start several players in
// turn: each start replaces the player member, while the owner and the view stay the same.
class Y4VASTControlsTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        owner = std::make_shared<VASTControlsOwner>();
        view = pf::View::make<pf::View>(pf::Rect(0, 0, 640, 360));
    }
    void TearDown() override {
        // The player goes first, while the window and the test environment it was shown in still
        // exist.
        player.reset();
        // The application object is shared by the whole process, so an orientation of 3 set by one
        // test would otherwise leak into the next one.
        pf::Application::shared().setStatusBarOrientation(1);
        window.reset();
        UiTestEnv::TearDown();
    }
    // Starts playback with the length already known. Subtitles and the gallery record are set
    // before the content is, so the bar is built with them in place; a record of null means no
    // remembered settings.
    std::shared_ptr<Y4VASTControls> start(double duration, std::map<std::string, std::string> subtitles = {},
                                          std::shared_ptr<Y4VideoContainer> record = nullptr) {
        player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
        player->setSubtitlesDict(std::move(subtitles));
        player->setVideoContainer(std::move(record));
        Y4QXVASTMediaFile file(std::nullopt, std::nullopt, "video/mp4", std::nullopt, "320", "180", std::nullopt,
                               std::nullopt, std::nullopt, "http://m.example/v.mp4");
        player->updateContentUsingMediaFilesImpressionsTrackingEvents({file}, {}, {});
        // The length is set before the ready report, so that whatever reacts to the report already
        // finds it. Tests that need an unknown length use the other start helper.
        platform->setDuration(duration);
        platform->becomeReady();
        return play();
    }
    // Playback started as an owner starts it, on the player's ready report, before its item is
    // open (its duration not yet known); with no media files there is no item at all.
    std::shared_ptr<Y4VASTControls> startBeforeTheItemOpens(bool withItem = true) {
        player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
        std::vector<Y4QXVASTMediaFile> files;
        if (withItem)
            files.emplace_back(std::nullopt, std::nullopt, "video/mp4", std::nullopt, "320", "180", std::nullopt,
                               std::nullopt, std::nullopt, "http://m.example/v.mp4");
        player->updateContentUsingMediaFilesImpressionsTrackingEvents(files, {}, {});
        return play();
    }
    // Shared end of both start helpers. The player gets its view before it is added and played,
    // and the bar is asked for last because it is built as playback starts.
    std::shared_ptr<Y4VASTControls> play() {
        player->setPlayerView(view);
        player->addPlayer();
        player->playVideoContent();
        return player->controls();
    }

    // The player's view in a key window, so touches take the window's path.
    void showInWindow() {
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
        window->addSubview(view);
    }
    // Gives the middle of an item's enlarged container in window coordinates, which is what the
    // backend's touches take, so showInWindow has to come first. The position is read anew on each
    // call, since items are placed only while they are in the bar.
    pf::Point centreOf(Item item) const {
        const auto& v = player->controls()->barItem(item).customView;
        return v->convertPointToView(v->bounds().center(), nullptr);
    }

    static pf::Point shifted(pf::Point p, double dx) { return {p.x + dx, p.y}; }

    std::shared_ptr<pf::Window> window;
    // Stands before the reference below because members are initialised in declaration order and
    // that reference binds to a part of this object.
    corvo::test::ScriptedPlayers players;
    // A reference, not a copy: after each start it names the newest scripted player, so a test
    // that starts twice reads the second player's seeks and observers here.
    std::shared_ptr<ScriptedPlatformPlayer>& platform = players.latest;
    std::shared_ptr<VASTControlsOwner> owner;
    std::shared_ptr<pf::View> view;
    std::shared_ptr<Y4VastMoviePlayer> player;
};

// The same start with and without a subtitle language must differ by just the subtitles button and
// its gap, with the order of the other items unchanged.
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
    // The slider takes up the room that is freed: one button width plus a gap of 10.
    EXPECT_DOUBLE_EQ(without->progressWidth() - withWidth, Y4VASTControls::kButtonSize + 10);
    // The bar sits at the foot of the 360 high view: 360 − 40 = 320.
    EXPECT_EQ(without->frame(), pf::Rect(0, 320, 640, 40));
}

// Index 1 is the slot after the fixed left space, and size − 2 the slot before the fixed right
// one. The counts make sure that a button is exchanged and not merely added beside the old one.
TEST_F(Y4VASTControlsTest, ButtonSwitches) {
    auto bar = start(60);
    bar->toggleReplayButton(true);
    EXPECT_EQ(bar->items()[1], Item::ReplayButton);
    EXPECT_EQ(std::count(bar->items().begin(), bar->items().end(), Item::PauseButton), 0);
    // Leaving the replay state brings the play button, not the pause button that stood there at
    // first.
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

// The length of 61 makes the cut to whole seconds visible: half of it is 30.5, and the seek goes
// to 30.
TEST_F(Y4VASTControlsTest, ScrubSeeksToWholeSecondsAndRestoresTheRate) {
    auto bar = start(61);
    EXPECT_TRUE(bar->hasTimeObserver());
    // Beginning a scrub stops playback and takes the time observer away, so that the running
    // position cannot pull the thumb from under the finger.
    bar->beginScrubbing();
    EXPECT_EQ(platform->rate(), 0);
    EXPECT_FALSE(bar->hasTimeObserver());
    bar->progressSlider()->setValue(0.5);
    bar->scrub();
    EXPECT_TRUE(player->isSeeking());
    bar->scrub(); // dropped while the seek runs
    // The seek reports its end through the run loop; until this turn the player counts as seeking
    // and drops further scrubs.
    runFor(0);
    EXPECT_FALSE(player->isSeeking());
    bar->endScrubbing();
    runFor(0);
    // Two seeks, not three: one from the first scrub and one from the end of the gesture. The
    // second scrub fell into the running seek and left no trace.
    EXPECT_EQ(platform->seeks, (std::vector<double>{30, 30}));
    EXPECT_EQ(platform->rate(), 1);
    EXPECT_TRUE(bar->hasTimeObserver());
    // 15.25 of 61 seconds is a quarter, which the thumb shows without any cut to whole seconds.
    platform->time = 15.25;
    bar->syncScrubber();
    EXPECT_DOUBLE_EQ(bar->progressSlider()->value(), 0.25);
}

// The bar is built as playback starts, before the item's duration is known: it follows the position
// every 0.1 s meanwhile and its thumb moves once the duration is known. Without an item there is no
// duration: nothing is followed and the slider's minimum is 0.
TEST_F(Y4VASTControlsTest, TheThumbMovesOnceADurationNotYetKnownIsKnown) {
    auto bar = startBeforeTheItemOpens();
    ASSERT_TRUE(bar->hasTimeObserver());
    ASSERT_EQ(platform->timeObservers->size(), 1u);
    // The binding copies the interval and the callback, so the callback can still be called by
    // hand after the player has changed its set of observers.
    const auto [interval, follow] = platform->timeObservers->begin()->second;
    EXPECT_DOUBLE_EQ(interval, 0.1);
    // With no length there is nothing to divide the position by, so the thumb stays at 0; the same
    // callback later gives 10 / 40 = 0.25.
    follow(0);
    EXPECT_EQ(bar->progressSlider()->value(), 0);
    platform->setDuration(40);
    platform->becomeReady();
    platform->time = 10;
    follow(10);
    EXPECT_DOUBLE_EQ(bar->progressSlider()->value(), 0.25);

    auto none = startBeforeTheItemOpens(false);
    ASSERT_FALSE(platform->hasItem());
    EXPECT_FALSE(none->hasTimeObserver());
    // Moved off 0 first, so that the check can tell a reset by syncScrubber from a minimum that
    // was never touched.
    none->progressSlider()->setMinimumValue(0.5);
    none->syncScrubber();
    EXPECT_EQ(none->progressSlider()->minimumValue(), 0);
}

// A scrub before the length is known seeks nothing and ends as any scrub does: later scrubs are
// taken, the spinner goes, and the thumb follows the position once the length is known.
TEST_F(Y4VASTControlsTest, AScrubBeforeTheLengthIsKnownLeavesLaterScrubsWorking) {
    auto bar = startBeforeTheItemOpens();
    bar->beginScrubbing();
    ASSERT_FALSE(player->activityIndicator()->isHidden());
    bar->progressSlider()->setValue(0.5);
    bar->scrub();
    // Checked before the run loop turns: no seek was begun, so no completion would ever clear a
    // seeking state set here, and it would block the scrubs that follow.
    EXPECT_FALSE(player->isSeeking());
    bar->endScrubbing();
    runFor(0);
    EXPECT_TRUE(platform->seeks.empty());
    EXPECT_FALSE(player->isSeeking());
    EXPECT_TRUE(player->activityIndicator()->isHidden());
    ASSERT_TRUE(bar->hasTimeObserver());
    ASSERT_EQ(platform->timeObservers->size(), 1u);
    const auto [interval, follow] = platform->timeObservers->begin()->second;
    EXPECT_DOUBLE_EQ(interval, 0.1);

    // No ready report follows this time: the observer's callback has to look the length up at the
    // moment it runs, not when it was registered.
    platform->setDuration(40);
    platform->time = 10;
    follow(10);
    EXPECT_DOUBLE_EQ(bar->progressSlider()->value(), 0.25);
    bar->beginScrubbing();
    bar->progressSlider()->setValue(0.5);
    bar->scrub();
    runFor(0);
    bar->endScrubbing();
    runFor(0);
    // 0.5 × 40 = 20, once from the scrub and once from the end of the gesture. Both lists together
    // show that the earlier scrub left nothing behind.
    EXPECT_EQ(platform->seeks, (std::vector<double>{20, 20}));
    EXPECT_TRUE(player->activityIndicator()->isHidden());
}

// While paused the playback tick stands, and with it the elapsed time: a scrub moves the thumb and
// the picture, and the label tells the new time once the video plays again.
TEST_F(Y4VASTControlsTest, AScrubWhilePausedShowsItsTimeOncePlayed) {
    auto bar = start(61);
    platform->time = 10;
    runFor(0.25);
    ASSERT_EQ(bar->playbackTimeLabel()->text(), "00:10");
    // pausePlay is a toggle: this call pauses, and the same call further down resumes.
    bar->pausePlay();
    runFor(0);
    bar->beginScrubbing();
    bar->progressSlider()->setValue(0.5);
    bar->scrub();
    runFor(0);
    bar->endScrubbing();
    // A full second, several times the 0.25 s that was enough for the label to change during
    // playback, so an unchanged label means that the tick really stands.
    runFor(1);
    EXPECT_EQ(platform->currentTime(), 30);
    EXPECT_EQ(platform->rate(), 0) << "a paused video stays paused";
    // The thumb stays where it was dropped. Had it been set from the position, it would be 30 /
    // 61, about 0.492.
    EXPECT_DOUBLE_EQ(bar->progressSlider()->value(), 0.5);
    EXPECT_EQ(bar->playbackTimeLabel()->text(), "00:10");
    bar->pausePlay();
    runFor(0.25);
    EXPECT_EQ(bar->playbackTimeLabel()->text(), "00:30");
    EXPECT_EQ(bar->playbackTotalTimeLabel()->text(), "01:01");
}

// Held weakly, as the test needs the bar to die. The player and the view's subviews both keep it
// alive, so both must let go before its observer can be checked.
TEST_F(Y4VASTControlsTest, TheScrubberObserverGoesWithTheBar) {
    std::weak_ptr<Y4VASTControls> bar = start(61);
    EXPECT_EQ(platform->timeObservers->size(), 1u);
    player.reset();
    for (const auto& subview : view->subviews())
        subview->removeFromSuperview();
    ASSERT_TRUE(bar.expired());
    // The scripted player is still reachable through the fixture, so its observer list can be read
    // after the movie player is gone.
    EXPECT_TRUE(platform->timeObservers->empty());
}

// The delay is read anew for each start, hence three players. A missing file and a value of 0 both
// give 3 seconds; 6 is taken as it is.
TEST_F(Y4VASTControlsTest, HideDelayFromTheGallerySettings) {
    EXPECT_EQ(start(60)->controlTimerInterval(), 3);
    const std::string folder = Y4Utils::cachesPath("y4gallery");
    pf::createDirectories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next start reads it.
    std::ofstream(folder + "/data.json") << R"({"settings":{"toolBarHideDelaySeconds":0}})";
    EXPECT_EQ(start(60)->controlTimerInterval(), 3);
    std::ofstream(folder + "/data.json") << R"({"settings":{"toolBarHideDelaySeconds":6}})";
    auto bar = start(60);
    EXPECT_EQ(bar->controlTimerInterval(), 6);
    bar->showControls();
    // Just short of 6 seconds the bar must still show; the next run adds the missing 0.1 s and the
    // fade, after which it counts as hidden.
    runFor(5.9);
    EXPECT_FALSE(bar->isHidden());
    runFor(0.1 + Y4VASTControls::kHideFade);
    EXPECT_TRUE(bar->isHidden());
}

// On a phone the button's first touch in orientation 3 only turns the interface back to 1 and
// tells the owner nothing. The second touch, now in portrait, enters full screen.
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

// The owners' properties: read back as set, none of them used by the bar or the player.
TEST_F(Y4VASTControlsTest, OwnersPropertiesKeepWhatIsSet) {
    auto bar = start(60);
    EXPECT_FALSE(bar->landscapeOnlyOrientation());
    EXPECT_TRUE(bar->constraints().empty());
    EXPECT_FALSE(player->allowRotation());
    EXPECT_FALSE(player->touchGestureRecognizer());
    bar->setLandscapeOnlyOrientation(true);
    bar->constraints().push_back("H:|-(15)-[weakSubtitleLabel]-(15)-|");
    player->setAllowRotation(true);
    auto tap = pf::View::make<pf::Button>();
    player->setTouchGestureRecognizer(tap);
    EXPECT_TRUE(bar->landscapeOnlyOrientation());
    EXPECT_EQ(bar->constraints(), (std::vector<std::string>{"H:|-(15)-[weakSubtitleLabel]-(15)-|"}));
    EXPECT_TRUE(player->allowRotation());
    EXPECT_EQ(player->touchGestureRecognizer(), tap);
}

// Both tables hold the key "de" with different words, so the title shows which table was asked.
// Row 1 is "de" because row 0 is the "None" entry.
TEST_F(Y4VASTControlsTest, LanguageTitlesComeFromTheLocalizationBundle) {
    const std::string bundle = pf::Sandbox::home() + "/Bundle";
    pf::createDirectories(bundle + "/en.lproj");
    std::ofstream(bundle + "/en.lproj/VideoGalleryResources.strings") << "\"de\" = \"German\";";
    std::ofstream(bundle + "/en.lproj/Other.strings") << "\"de\" = \"Deutsch\";";
    const std::string oldBundle = pf::Sandbox::bundlePath();
    pf::Sandbox::setBundlePath(bundle);
    // Strings already looked up are cached, so without this the titles could come from the former
    // bundle.
    pf::LocalizedStrings::clearCache();
    auto bar = start(60, {{"de", "http://127.0.0.1:1/de.srt"}});
    bar->subtitlesSelected();
    EXPECT_EQ(bar->localizationBundle(), "VideoGalleryResources");
    EXPECT_EQ(bar->pickerTitleForRow(1), "German");
    bar->setLocalizationBundle("Other");
    EXPECT_EQ(bar->pickerTitleForRow(1), "Deutsch");
    // The bundle path is shared by the process. The checks above are EXPECT and not ASSERT, so a
    // failing one does not skip this restoring.
    pf::Sandbox::setBundlePath(oldBundle);
    pf::LocalizedStrings::clearCache();
}

// Row 0 is "None", followed by the languages in the map's key order, "de" before "en". Opening the
// list stops playback and a choice resumes it.
TEST_F(Y4VASTControlsTest, ChoosingNoneHidesSubtitles) {
    auto bar = start(60, {{"en", "http://127.0.0.1:1/en.srt"}, {"de", "http://127.0.0.1:1/de.srt"}});
    bar->subtitlesSelected();
    EXPECT_TRUE(bar->isPickerShown());
    EXPECT_EQ(bar->pickerData(), (std::vector<std::string>{"None", "de", "en"}));
    EXPECT_EQ(platform->rate(), 0);
    bar->languagePicker()->tapRowInComponent(0, 0);
    EXPECT_FALSE(bar->isPickerShown());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"none"}));
    EXPECT_EQ(platform->rate(), 1);
}

// The gallery record's remembered language is the one the list shows chosen.
TEST_F(Y4VASTControlsTest, TheRecordsLanguageIsPreselected) {
    auto record = std::make_shared<Y4VideoContainer>();
    record->setSelectedSubtitle(std::string("en"));
    auto bar = start(60, {{"en", "http://127.0.0.1:1/en.srt"}, {"de", "http://127.0.0.1:1/de.srt"}}, record);
    bar->subtitlesSelected();
    EXPECT_EQ(bar->languagePicker()->selectedRowInComponent(0), 2);
}

// The bar is made of views: the buttons in their enlarged containers, the labels and the slider,
// each at its place from left to right, with the slider taking what the others leave.
TEST_F(Y4VASTControlsTest, ItemsAreViewsLaidOutLeftToRight) {
    auto bar = start(60, {{"en", "http://127.0.0.1:1/en.srt"}});
    ASSERT_EQ(bar->superview(), view);
    const auto& pause = bar->barItem(Item::PauseButton);
    ASSERT_TRUE(pause.customView);
    EXPECT_EQ(pause.tag, 1);
    EXPECT_EQ(pause.customView->tag(), 1);
    EXPECT_EQ(pause.customView->frame().size, pf::Size(44, 44)); // the image plus a unit each way
    auto button = bar->buttonOf(Item::PauseButton);
    ASSERT_TRUE(button && button->currentImage());
    EXPECT_EQ(button->frame(), pf::Rect(0, 0, 44, 44));
    // The visible icon is the container less 10 on each side: 44 − 20 = 24.
    EXPECT_EQ(Y4VASTControls::frameForBarButtonItem(pause).size, pf::Size(24, 24));
    EXPECT_EQ(Y4VASTControls::frameForBarButtonItem(bar->barItem(Item::FixedLeft)), pf::Rect());

    // pause, elapsed, slider, total, subtitles, full screen
    EXPECT_EQ(bar->numberOfVisibleButtons(), 6);
    // Spaces are not counted, only the six items: 24 + 32 + 414 + 32 + 24 + 24 = 550.
    EXPECT_DOUBLE_EQ(bar->widthOfVisibleButtons(), 24 + 32 + bar->progressWidth() + 32 + 24 + 24);
    // 640 − (10 + 24 + 10 + 32 + 32 + 10 + 24 + 20 + 24 + 10) − 30
    EXPECT_DOUBLE_EQ(bar->progressWidth(), 414);
    double lastRight = 0;
    for (Item item : bar->items())
        if (const auto& v = bar->barItem(item).customView) {
            // Button containers reach 10 points beyond their icon and may overlap their
            // neighbours, so the order is checked on the icon's area. Labels and the slider have
            // no such margin and are taken as they are.
            const pf::Rect place =
                item == Item::Progress || item == Item::PlaybackTime || item == Item::PlaybackTotalTime
                    ? v->frame()
                    : v->frame().insetBy(10, 10);
            EXPECT_GE(place.minX(), lastRight) << static_cast<int>(item);
            EXPECT_EQ(v->superview(), bar->controlsToolbar());
            lastRight = place.maxX();
        }
    EXPECT_LE(lastRight, 640 - 10);
    EXPECT_FALSE(bar->barItem(Item::PlayButton).customView->superview()) << "only the items in the bar show";

    bar->toggleReplayButton(true);
    EXPECT_TRUE(bar->barItem(Item::ReplayButton).customView->superview());
    EXPECT_FALSE(bar->barItem(Item::PauseButton).customView->superview());
}

TEST_F(Y4VASTControlsTest, ButtonsWithoutEnlargementAndTheReplayIcon) {
    auto bar = start(60);
    auto plain = bar->generateControlsButtonViewSelector("Y4Resources.bundle/images/ico_play", &Y4VASTControls::replay);
    EXPECT_EQ(plain->frame(), pf::Rect(0, 0, 24, 24));
    EXPECT_EQ(plain->tag(), 0);
    auto enlarged = bar->generateControlsButtonSelectorAndEnlargedTouchZone("Y4Resources.bundle/images/ico_play",
                                                                            &Y4VASTControls::replay, true);
    // The container is shifted by −20 and is 44 wide, yet the item's own frame comes out at the
    // origin with 24: −20 + 20 = 0 and 44 − 20 = 24.
    EXPECT_EQ(enlarged.customView->frame(), pf::Rect(-20, -20, 44, 44));
    EXPECT_EQ(Y4VASTControls::frameForBarButtonItem(enlarged), pf::Rect(0, 0, 24, 24));

    // The play glyph covers its middle; the reload arrow's ring leaves it open.
    auto play = bar->buttonOf(Item::PlayButton);
    // Asks the button for its image on each call, so the second call samples the exchanged icon
    // and not the first one.
    const auto middleAlpha = [&] {
        return play->currentImage()
            ->pixelColor(play->currentImage()->pixelWidth() / 2, play->currentImage()->pixelHeight() / 2)
            .a;
    };
    EXPECT_GT(middleAlpha(), 0.9);
    bar->toggleReplayIcon();
    EXPECT_LT(middleAlpha(), 0.1);
}

// The bar's shade: clear at the top, black at 35 % at the bottom, behind the items.
TEST_F(Y4VASTControlsTest, GradientDarkensTowardsTheBottom) {
    auto bar = start(60);
    // Over white, the red value is 1 minus the shade's opacity, so 35 % black gives 0.65. Rows 321
    // and 359 are the bar's second and last, as it starts at 320.
    view->setBackgroundColor(pf::Color::white());
    pf::Canvas canvas(640, 360, 1);
    view->drawHierarchy(canvas);
    auto image = canvas.makeImage();
    EXPECT_GT(image->pixelColor(300, 321).r, 0.97);
    EXPECT_NEAR(image->pixelColor(300, 359).r, 0.65, 0.02);
}

// A finger on the buttons: pause and play through the window's touch path, the enlarged zone
// counting; the full-screen button enters full screen.
TEST_F(Y4VASTControlsTest, TouchesOnTheButtonsPauseResumeAndEnterFullScreen) {
    auto bar = start(60);
    showInWindow();
    pf::HeadlessBackend backend;
    runFor(0);
    ASSERT_TRUE(player->isPlaying());
    backend.tap(centreOf(Item::PauseButton));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(platform->rate(), 0);
    EXPECT_EQ(bar->items()[1], Item::PlayButton);
    // Nine points left of the image still lies in the play button's touch zone.
    backend.tap(shifted(centreOf(Item::PlayButton), -21));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(bar->items()[1], Item::PauseButton);
    backend.tap(centreOf(Item::FullscreenButton));
    EXPECT_TRUE(player->isFullscreen());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"enter"}));
}

// A drag of the thumb scrubs: the rate stands at 0 meanwhile, each move seeks to whole seconds, and
// the rate comes back when the finger lifts.
TEST_F(Y4VASTControlsTest, DraggingTheSliderSeeksThePlayer) {
    auto bar = start(61);
    showInWindow();
    pf::HeadlessBackend backend;
    runFor(0);
    auto slider = bar->progressSlider();
    const pf::Rect b = slider->bounds();
    const pf::Rect track = slider->trackRectForBounds(b);
    const pf::Rect thumb = slider->thumbRectForBoundsTrackRectValue(b, track, 0);
    const pf::Point from = slider->convertPointToView(thumb.center(), nullptr);
    // The thumb's centre cannot reach the ends of the track, so the way from 0 to 1 is the track's
    // width less one thumb. A quarter of that moves the value by 0.25.
    const double travel = track.width() - thumb.width();
    backend.touchDown(from);
    EXPECT_EQ(platform->rate(), 0);
    EXPECT_TRUE(bar->isScrubbing());
    backend.touchMove(shifted(from, travel * 0.25));
    // Lets the first seek finish; a move that arrives during a seek is dropped and would not reach
    // the player.
    runFor(0);
    backend.touchMove(shifted(from, travel * 0.5));
    runFor(0);
    EXPECT_NEAR(slider->value(), 0.5, 1e-9);
    backend.touchUp(shifted(from, travel * 0.5));
    runFor(0);
    ASSERT_FALSE(platform->seeks.empty());
    // The last value is 0.5, and 0.5 × 61 = 30.5 is cut to 30.
    EXPECT_EQ(platform->seeks.back(), 30);
    EXPECT_EQ(platform->currentTime(), 30);
    EXPECT_EQ(platform->rate(), 1);
    EXPECT_FALSE(bar->isScrubbing());

    // A touch on the track away from the thumb does not move it.
    const double before = slider->value();
    backend.tap(slider->convertPointToView({b.maxX() - 5, b.midY()}, nullptr));
    EXPECT_EQ(slider->value(), before);
}

// The subtitles button opens the list over the player; a touch on a language chooses it.
TEST_F(Y4VASTControlsTest, TouchOnSubtitlesOpensTheListAndATouchChooses) {
    auto bar = start(60, {{"en", "http://127.0.0.1:1/en.srt"}, {"de", "http://127.0.0.1:1/de.srt"}});
    showInWindow();
    pf::HeadlessBackend backend;
    runFor(0);
    backend.tap(centreOf(Item::SubtitlesButton));
    ASSERT_TRUE(bar->isPickerShown());
    EXPECT_EQ(bar->languagePicker()->superview(), view);
    EXPECT_EQ(bar->languagePicker()->selectedRowInComponent(0), 0);
    EXPECT_EQ(bar->languagePicker()->titleForRowInComponent(2, 0), "en");
    EXPECT_EQ(bar->languagePicker()->titleColorForRowInComponent(2, 0), pf::Color::black());
    backend.renderScreen(); // the list is laid out as it first shows
    // Two and a half row heights down is the middle of the third row, index 2, which holds "en".
    backend.tap(bar->languagePicker()->convertPointToView({100, pf::PickerView::kRowHeight * 2.5}, nullptr));
    EXPECT_FALSE(bar->isPickerShown());
    EXPECT_EQ(bar->pickerRow(), 2);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"en"}));
}

// Before iOS 8 a landscape interface still hands over a portrait frame: the bar then takes the
// frame's sides the other way round.
struct VASTControlsLayoutCase {
    std::string systemVersion;
    int statusBarOrientation;
    pf::Rect barFrame;
};
class Y4VASTControlsLayoutTest : public Y4VASTControlsTest,
                                 public ::testing::WithParamInterface<VASTControlsLayoutCase> {};

// The frame is handed over tall, 360 by 640, whatever the orientation, so only the system version
// and the status bar decide how its sides are read.
TEST_P(Y4VASTControlsLayoutTest, BarFrameForATallPlayerFrame) {
    pf::DeviceFacts facts = pf::Device::factsFor(pf::DeviceProfile::Tablet);
    facts.systemVersion = GetParam().systemVersion;
    pf::Device::setFacts(facts);
    auto bar = start(60);
    pf::Application::shared().setStatusBarOrientation(GetParam().statusBarOrientation);
    bar->refreshLayout(pf::Rect(0, 0, 360, 640));
    EXPECT_EQ(bar->frame(), GetParam().barFrame);
    // The toolbar inside keeps its height of 40 in each case and follows only the bar's width.
    EXPECT_EQ(bar->controlsToolbar()->frame(), pf::Rect(0, 0, GetParam().barFrame.width(), 40));
}

INSTANTIATE_TEST_SUITE_P(Y4VASTControls, Y4VASTControlsLayoutTest,
                         ::testing::Values(VASTControlsLayoutCase{"7.1", 3, pf::Rect(0, 320, 640, 360)},
                                           VASTControlsLayoutCase{"7.1", 1, pf::Rect(0, 600, 360, 40)},
                                           VASTControlsLayoutCase{"8.1", 3, pf::Rect(0, 600, 360, 40)}),
                         [](const auto& info) {
                             // Names of parameterised cases must be unique. The version alone or
                             // the orientation alone would repeat among these three, so the name
                             // joins both.
                             return corvo::test::caseName("iOS", info.param.systemVersion, "orientation",
                                                          info.param.statusBarOrientation);
                         });

} // namespace
