/*
 * Runs full-screen clips from the template request to the close, with a scripted platform player
 * in place of a real one and recorded web views and desktop links. A served page hands over a VAST
 * ad or a playable; the clip then reports to its owner, whose calls are listed in order. The
 * sequence is make, requestAd, "ready", displayAd, "willBeShown", and for a video then the
 * player's duration and readiness. From there play moves the player's position together with the
 * run loop, and pageCalls reads back what the page was told.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "S2SAdapterTestEnv.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"
#include "Y4Ads/Classes/S2S/Y4VideoClip.h"
#include "support/CaseName.h"
#include "support/DesktopLinks.h"
#include "support/RecordingWebView.h"
#include "support/ScriptedPlatformPlayer.h"

namespace {

// The calls stay in one list so that tests can check their order and repetition, not just their
// presence. root is what the clip gets when it asks for the application's view controller, and
// takesRewards decides whether the owner claims to handle rewards.
struct ClipOwner : Y4VideClipDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<pf::ViewController> root;
    bool takesRewards = true;
    void videoClipFailedWithError(int code) override { calls.push_back("failed " + std::to_string(code)); }
    void videoClipReady() override { calls.push_back("ready"); }
    void videoClipClosed() override { calls.push_back("closed"); }
    void videoClipWillBeShown() override { calls.push_back("willBeShown"); }
    std::shared_ptr<pf::ViewController> applicationViewController() override { return root; }
    bool respondsToVideoClipRewardedComplete() const override { return takesRewards; }
    void videoClipRewardedComplete() override { calls.push_back("reward"); }
};

// The duration 00:01:05 equals the 65 seconds that the tests give the scripted player.
const std::string kVast = R"(<VAST version="2.0"><Ad id="1"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle>
<Impression>http://127.0.0.1:9/t/imp</Impression><Creatives><Creative><Linear><Duration>00:01:05</Duration>
<MediaFiles><MediaFile delivery="progressive" type="video/mp4" width="640" height="360">http://m.test/a.mp4</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";

// The template records the player's calls in window.calls.
std::string clipTemplate(const std::string& handOver) {
    // The recording functions are defined before the handover code runs, so nothing the player
    // calls is missed, and that code can still replace one of them, as the end card template does
    // with completed.
    return "<script>window.calls = [];"
           "['impression','firstQuartile','midpoint','thirdQuartile','completed','playerStarted','playerStopped',"
           "'replay'].forEach(function (n) { window[n] = function () { calls.push(n); }; });" +
           handOver + "</script>";
}

class Y4VideoClipTest : public corvo::test::S2SAdapterTestEnv {
protected:
    // root belongs to the base environment, so the base is set up before the owner takes it over.
    void SetUp() override {
        S2SAdapterTestEnv::SetUp();
        owner = std::make_shared<ClipOwner>();
        owner->root = root;
    }
    // The clip is cleaned up while the environment still exists. It is null in a test that made
    // none, and cleanUp also runs here on clips that have already closed.
    void TearDown() override {
        if (clip)
            clip->cleanUp();
        clip.reset();
        S2SAdapterTestEnv::TearDown();
    }
    // The string selects the served page: type "clip" with "acme:1:{}" is the template
    // "clip-acme.1". The delegate is set before the caller requests the ad, so no answer can be
    // missed.
    void make(const std::string& params) {
        clip = Y4VideoClip::initVideoClipForTypeParams("clip", params);
        clip->setDelegate(owner);
    }
    // A match anywhere in the list is enough, so an earlier call of the same name satisfies it; a
    // test that needs a new one has to clear the list first.
    bool waitForCall(const std::string& call) {
        return waitFor([&] { return std::find(owner->calls.begin(), owner->calls.end(), call) != owner->calls.end(); });
    }
    // A clip of the served VAST ad, shown and playing; its player's container.
    std::shared_ptr<Y4PlayerContainerView> showPlayingClip() {
        // dump() turns the XML into a quoted and escaped JSON string, which is also a valid
        // JavaScript literal, so the quotes and line breaks of the VAST survive inside the script.
        startServer({{"clip-acme.1", clipTemplate("y4s2s.setupVast(" + nlohmann::json(kVast).dump() + ");")}});
        make("acme:1:{}");
        clip->requestAd();
        if (!waitForCall("ready"))
            return nullptr;
        clip->displayAd();
        if (!waitForCall("willBeShown"))
            return nullptr;
        // The scripted player is taken only after "willBeShown", and playback begins once it has a
        // duration and reports itself ready.
        players.latest->setDuration(65);
        players.latest->becomeReady();
        runFor(0.5);
        return clip->playerContainer();
    }
    // The script's result comes back through a callback, so the run loop turns until it has
    // arrived. "error" means that the page gave no value and "timeout" that no callback came in
    // time; neither contains a recorded name, so the counts would fail with a readable message.
    std::string pageCalls() {
        std::optional<std::string> out;
        clip->s2sInterface()->jsWebView()->evaluateJavaScript(
            "calls.join()", [&](std::optional<std::string> json, auto) { out = json.value_or("error"); });
        waitFor([&] { return out.has_value(); });
        return out.value_or("timeout");
    }
    // Moves the scripted player's position with the clock.
    void play(double seconds) {
        // The position moves first and the run loop follows by the same tick, so the clip's
        // periodic work sees steady playback. The division is cut to a whole number, so a rest
        // shorter than one tick is not played.
        for (int i = 0; i < int(seconds / Y4VastMoviePlayer::kPlaybackTick); ++i) {
            players.latest->time += Y4VastMoviePlayer::kPlaybackTick;
            runFor(Y4VastMoviePlayer::kPlaybackTick);
        }
    }
    corvo::test::ScriptedPlayers players;
    std::shared_ptr<ClipOwner> owner;
    std::shared_ptr<Y4VideoClip> clip;
};

TEST_F(Y4VideoClipTest, AVastClipPlaysOnceCountsDownAndAReplaySendsNoSecondImpressionOrCompletion) {
    startServer({{"clip-acme.1", clipTemplate("y4s2s.setClickUrl('http://store.test/app'); y4s2s.setupVast(" +
                                              nlohmann::json(kVast).dump() + ");")}});
    logAds();
    Y4AdManager::setAdLoggingLevel(3); // the clip's steps are information lines
    make("acme:1:{}");
    EXPECT_TRUE(clip->requestAd());
    ASSERT_TRUE(waitForCall("ready"));
    EXPECT_EQ(clip->appstoreClickUrl(), "http://store.test/app");

    EXPECT_TRUE(clip->displayAd());
    ASSERT_TRUE(waitForCall("willBeShown"));
    EXPECT_TRUE(clip->isPlaying());
    // A request is refused as long as the clip is on screen, so a running ad cannot be replaced
    // underneath the viewer.
    EXPECT_FALSE(clip->requestAd()) << "no new request while on screen";
    ASSERT_TRUE(clip->playerContainer());
    EXPECT_TRUE(clip->playerContainer()->isLandscapeMode());
    EXPECT_EQ(clip->playerContainer()->supportedInterfaceOrientations(), 8u);
    // The button keeps 10 points from the top and right edges: 768 - 10 - 72 puts its left side at
    // 686. It starts out hidden.
    EXPECT_EQ(clip->closeBtn()->frame(), (pf::Rect{768 - 10 - 72, 10, 72, 72}));
    EXPECT_TRUE(clip->closeBtn()->isHidden());
    // The picture turns with the interface.
    pf::Application::shared().setStatusBarOrientation(3);
    EXPECT_EQ(clip->playerView()->frame().size, (pf::Size{1024, 768}));
    EXPECT_EQ(clip->player()->avPlayerLayer()->frame().size, (pf::Size{1024, 768}));
    pf::Application::shared().setStatusBarOrientation(1);

    // The same scripted player serves the replay too, which is why it is kept here and finished
    // twice.
    auto platform = players.latest;
    ASSERT_TRUE(platform);
    platform->setDuration(65);
    platform->becomeReady();
    runFor(0.5);
    play(65);
    platform->finish();
    runFor(0.5);
    EXPECT_TRUE(clip->hasFinished());
    EXPECT_TRUE(clip->isPlaying()) << "the clip stays until closed";

    // A replay sends neither the impression nor the completion again.
    clip->replayButtonPressed();
    play(65);
    platform->finish();
    runFor(0.5);
    const std::string calls = pageCalls();
    // Counts by substring in the joined list. That works because none of the recorded names
    // contains another.
    auto count = [&](const std::string& name) {
        std::size_t n = 0;
        for (auto at = calls.find(name); at != std::string::npos; at = calls.find(name, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("impression"), 1u) << calls;
    EXPECT_EQ(count("completed"), 1u) << calls;
    EXPECT_EQ(count("replay"), 1u) << calls;
    // The quartile may be reported again during the replay, so only a minimum is asked for, while
    // impression and completion must be exactly one. playerStopped comes once for each of the two
    // runs.
    EXPECT_GE(count("firstQuartile"), 1u) << calls;
    EXPECT_EQ(count("playerStopped"), 2u) << calls;

    // Page calls were read before this point because closing takes the clip apart: afterwards it
    // has no player any more.
    clip->muteButtonPressed();
    EXPECT_TRUE(platform->isMuted());
    clip->closeButtonPressed();
    runFor(1);
    EXPECT_EQ(owner->calls.back(), "closed");
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_FALSE(clip->player());
    const std::string log = adLog();
    for (const char* line :
         {"== Y4VideoClip == created for clip", "== Y4VideoClip == complete", "== Y4VideoClip == clean up"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Leaving the app from the clip's browser: the store link reaches the desktop once, the browser
// closes, and the clip stays until the user comes back, then goes without animation.
TEST_F(Y4VideoClipTest, AClipLeftFromItsBrowserClosesWhenTheUserReturns) {
    // The container is held here so that it can still be asked about its presentation after the
    // clip has closed.
    const auto container = showPlayingClip();
    ASSERT_TRUE(container && container->presentingViewController());

    // Installed before the browser opens, so that the browser's web view is the recording one that
    // install.last() returns.
    corvo::test::RecordingWebView::Install install;
    corvo::test::DesktopLinks links;
    clip->vastOpenBrowseWithUrl(std::string("https://127.0.0.1:9/shop/"));
    runFor(1);
    ASSERT_TRUE(install.last());
    const std::string store = std::string("https://") + Y4QXBrowser::kAppStoreHost + "/app/1";
    // The app is made active first, so that the resignActive below is a real loss of focus.
    pf::Application::shared().becomeActive();
    // navigate returns false because the store link is not loaded inside the browser; it is handed
    // to the desktop instead, as links.opened() shows below.
    EXPECT_FALSE(install.last()->navigate(store, pf::WebNavigationType::LinkClicked));
    pf::Application::shared().resignActive(); // the desktop's browser takes the focus
    runFor(5);
    EXPECT_EQ(links.opened(), std::vector<std::string>{store});
    // The close is only noted at this point. Five seconds without focus do not trigger it; the
    // return to the app does.
    EXPECT_TRUE(clip->closeVideoAfterResume());
    EXPECT_EQ(std::count(owner->calls.begin(), owner->calls.end(), "closed"), 0) << "the user has not come back";
    EXPECT_TRUE(container->presentingViewController());

    pf::Application::shared().becomeActive();
    // A run of zero seconds leaves no time for an animation, so a container that is gone by now
    // left without one.
    runFor(0);
    EXPECT_FALSE(container->presentingViewController()) << "gone without animation";
    runFor(1);
    EXPECT_EQ(std::count(owner->calls.begin(), owner->calls.end(), "closed"), 1);
}

// Where the app keeps the focus after the link has left (headless, or a browser that never takes it), no
// return comes: the clip goes after its wait, once.
TEST_F(Y4VideoClipTest, AClipLeftWhileTheAppKeepsTheFocusClosesAfterItsWait) {
    const auto container = showPlayingClip();
    ASSERT_TRUE(container && container->presentingViewController());

    corvo::test::RecordingWebView::Install install;
    corvo::test::DesktopLinks links;
    pf::Application::shared().becomeActive();
    clip->vastOpenBrowseWithUrl(std::string("https://127.0.0.1:9/shop/"));
    runFor(1);
    ASSERT_TRUE(install.last());
    EXPECT_FALSE(install.last()->navigate(std::string("https://") + Y4QXBrowser::kAppStoreHost + "/app/1",
                                          pf::WebNavigationType::LinkClicked));
    // The two runs span the limit: 0.1 seconds before it the clip is still on screen, and 0.1
    // seconds after it the clip is gone.
    runFor(Y4VideoClip::kReturnWaitSeconds - 0.1);
    EXPECT_TRUE(container->presentingViewController()) << "still waiting for a return";
    runFor(0.2);
    EXPECT_FALSE(container->presentingViewController());
    // By now the wait has closed the clip, so this change of focus must not produce a second
    // "closed".
    pf::Application::shared().resignActive();
    pf::Application::shared().becomeActive(); // a late return finds nothing to close
    runFor(1);
    EXPECT_EQ(std::count(owner->calls.begin(), owner->calls.end(), "closed"), 1);
}

// Plays a clip whose template shows an end card on completion, until the card is on screen and its
// impression went out.
class Y4VideoClipEndCardTest : public Y4VideoClipTest {
protected:
    // The ASSERTs leave only this helper, so a test carries on after a failure in here. On success
    // the card is presented, its impression has been requested and the video container is still
    // underneath.
    void showEndCard() {
        // The page names the tracker with the placeholder @SERVER@, which has to become the local
        // server's address for the request awaited below to arrive here.
        server.server().Get("/ecimp", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        startServer(
            {{"clip-card.1", clipTemplate("window.completed = function () { calls.push('completed');"
                                          " y4s2s.setEndCardImpressionTrackers('@SERVER@/ecimp');"
                                          " y4s2s.showEndCardWidthHeight('<div>end card</div>', '320', '480'); };"
                                          "y4s2s.setClickUrl('http://store.test/app'); y4s2s.setupVast(" +
                                          nlohmann::json(kVast).dump() + ");")}});
        logAds();
        Y4AdManager::setAdLoggingLevel(3); // the clip's steps are information lines
        make("card:1");
        clip->requestAd();
        ASSERT_TRUE(waitForCall("ready"));
        clip->displayAd();
        ASSERT_TRUE(waitForCall("willBeShown"));
        auto platform = players.latest;
        // The player is given 10 seconds instead of the 65 in the VAST, and play covers all of
        // them before finish reports the end. That end makes the page run completed, which sets
        // the tracker first and then shows the card.
        platform->setDuration(10);
        platform->becomeReady();
        runFor(0.5);
        play(10);
        platform->finish();
        // The card can exist before it is on screen, so both conditions are awaited.
        ASSERT_TRUE(waitFor([&] { return clip->endCard() && clip->endCard()->presentingViewController(); }));
        EXPECT_EQ(clip->endCard()->supportedInterfaceOrientations(), 2u); // taller than wide
        runFor(1);
        ASSERT_TRUE(waitFor([&] { return server.log().back() == "GET /ecimp"; }));
        EXPECT_NE(adLog().find("== S2S == end card will appear"), std::string::npos);
    }
    // Counting the calls reveals a repeated close, which a look at the last entry would hide.
    long closedCount() const { return std::count(owner->calls.begin(), owner->calls.end(), "closed"); }
};

TEST_F(Y4VideoClipEndCardTest, ItsDisappearanceClosesTheClip) {
    showEndCard();
    auto container = clip->playerContainer();
    // The disappearance is reported by a direct call, as if the card had just been dismissed; the
    // clip must then take down its own screen too.
    clip->interstitialDidDisappear(*clip->endCard());
    runFor(1);
    EXPECT_EQ(owner->calls.back(), "closed");
    EXPECT_FALSE(container->presentingViewController());
}

// Leaving the app from the card: the card goes at once, the clip's screen slides away after it, and
// the owner hears of the close once although the card's own disappearance asks for it again.
TEST_F(Y4VideoClipEndCardTest, LeavingTheAppDismissesTheCardAtOnceAndClosesTheClipOnce) {
    showEndCard();
    auto card = clip->endCard();
    auto container = clip->playerContainer();
    // The message goes through the card's own delegate, so the test also covers that the clip has
    // connected itself to the card.
    card->delegate()->interstitialWillLeaveApplication(*card);
    runFor(0);
    EXPECT_FALSE(card->presentingViewController()) << "the card leaves without animation";
    EXPECT_TRUE(container->presentingViewController()) << "the clip's screen leaves animated";
    runFor(1);
    EXPECT_FALSE(container->presentingViewController());
    EXPECT_EQ(closedCount(), 1);
    EXPECT_NE(adLog().find("== S2S == end card will disappear"), std::string::npos);
}

// The clip's screen is built before it shows: the interface turns to the device where the app allows it.
TEST_F(Y4VideoClipTest, ItsScreenLooksAtTheDeviceOrientationAsItLoads) {
    pf::Device::setOrientation(3);
    auto container = pf::ViewController::make<Y4PlayerContainerView>();
    // Asking for the view is what makes the controller load it, and loading turns the status bar
    // to the device's orientation 3. The controller is never presented.
    container->view();
    EXPECT_EQ(pf::Application::shared().statusBarOrientation(), 3);
}

TEST_F(Y4VideoClipTest, FailuresCarryTheirCodes) {
    startServer({{"clip-undef.1", clipTemplate("y4s2s.loadAd('undefined');")},
                 {"clip-failing.1", clipTemplate("y4s2s.fail();")}});
    // The first page hands over the text 'undefined' in place of an ad, the second gives up by
    // itself, and the third provider has no template on the server. The first two share code 4,
    // while a missing template has its own code 1.
    for (const auto& [params, expected] : std::vector<std::pair<std::string, std::string>>{
             {"undef:1", "failed 4"}, {"failing:1", "failed 4"}, {"missing:1", "failed 1"}}) {
        // The owner is shared by the three clips, so its list is emptied or the previous failure
        // would end the wait at once.
        owner->calls.clear();
        make(params);
        clip->requestAd();
        ASSERT_TRUE(waitFor([&] { return !owner->calls.empty(); })) << params;
        EXPECT_EQ(owner->calls, std::vector<std::string>{expected}) << params;
    }
    // A name without a colon is provider and version both.
    make("solo");
    EXPECT_EQ(clip->s2sTemplate()->formatTemplateFileName(), "clip_solo_solo.html.gz");
    EXPECT_EQ(Y4VideoClip::clipErrorForPlayerError(10), 3);
    EXPECT_EQ(Y4VideoClip::clipErrorForPlayerError(5), 2);
    EXPECT_EQ(Y4VideoClip::clipErrorForPlayerError(6), 4);
}

TEST_F(Y4VideoClipTest, APlayableHoldsItsCloseButtonAndPaysItsRewardWhenDismissed) {
    // The page declares itself a non-video before it loads its markup, so the clip comes out with
    // a playable interstitial and not with a video player.
    startServer({{"clip-play.1", clipTemplate("y4s2s.markAsNonVideo(); y4s2s.setShowInterstitialCloseDelayedSeconds(0);"
                                              "y4s2s.loadAd('<div>playable</div>');")}});
    logAds();
    Y4AdManager::setAdLoggingLevel(3); // the clip's steps are information lines
    make("play:1");
    // The reward at the end depends on this mark and on an owner that says it takes rewards, which
    // ClipOwner does by default.
    clip->setIsRewardedClip(true);
    clip->requestAd();
    ASSERT_TRUE(waitForCall("ready"));
    ASSERT_TRUE(clip->playableInterstitial());
    EXPECT_TRUE(clip->displayAd());
    runFor(1);
    ASSERT_TRUE(waitForCall("willBeShown"));
    auto screen = clip->playableInterstitial()->mraidController();
    ASSERT_TRUE(screen);
    // The button may be missing, hidden or not yet part of a view; it counts as shown only when
    // none of these holds.
    auto closeShown = [&] {
        auto button = screen->mraidController()->closeButton();
        return button && !button->isHidden() && button->superview();
    };
    EXPECT_FALSE(closeShown());
    // With the second already run after displayAd this makes about 30 seconds, and the button is
    // still held back; 1.5 seconds later it has to be there.
    runFor(29);
    EXPECT_FALSE(closeShown());
    runFor(1.5);
    EXPECT_TRUE(closeShown()) << "a delay of 0 or less means 30 seconds";

    clip->playableInterstitial()->interstitialDidDisappear(*screen);
    // The reward must come before the close. Taking the last two entries is possible because
    // "ready" and "willBeShown" are already in the list.
    EXPECT_EQ(std::vector<std::string>(owner->calls.end() - 2, owner->calls.end()),
              (std::vector<std::string>{"reward", "closed"}));
    const std::string log = adLog();
    for (const char* line :
         {"== S2S == playable will be shown", "== S2S == playable was shown", "== S2S == playable dismissed"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

struct CountdownCase {
    int seconds;
    std::string text;
    double tabletFont;
    friend void PrintTo(const CountdownCase& c, std::ostream* os) { *os << c.seconds; }
};
class Y4VideoClipCountdownTest : public ::testing::TestWithParam<CountdownCase> {};
// The second argument selects the tablet sizes, the only ones in this table; the phone's size for
// a time with minutes is checked in the layout test below.
TEST_P(Y4VideoClipCountdownTest, MinutesShowInTheSmallerFont) {
    const auto c = Y4VideoClip::countdownFor(GetParam().seconds, true);
    EXPECT_EQ(c.text, GetParam().text);
    EXPECT_EQ(c.fontSize, GetParam().tabletFont);
}
// The change lies between 59 and 60: 59 shows as "59" at size 28, and 60 as "1:00" at size 20. The
// seconds are padded to two digits once there are minutes, so 65 reads "1:05".
INSTANTIATE_TEST_SUITE_P(Y4VideoClip, Y4VideoClipCountdownTest,
                         ::testing::Values(CountdownCase{65, "1:05", 20}, CountdownCase{60, "1:00", 20},
                                           CountdownCase{59, "59", 28}, CountdownCase{0, "0", 28}),
                         [](const auto& info) { return corvo::test::caseName(info.param.seconds, "s"); });

// Turning the tablet view leaves the side at 72, so the orientation does not matter, while the 320
// by 568 phone view gets 34. The phone shows 65 seconds at size 10, half the tablet's 20.
TEST(Y4VideoClipLayoutTest, ButtonSidesFollowTheViewsShape) {
    EXPECT_EQ(Y4VideoClip::buttonSide({768, 1024}), 72);
    EXPECT_EQ(Y4VideoClip::buttonSide({1024, 768}), 72);
    EXPECT_EQ(Y4VideoClip::buttonSide({320, 568}), 34);
    EXPECT_EQ(Y4VideoClip::countdownFor(65, false).fontSize, 10);
}

} // namespace
