// The scene's sharing services: a stop opens the sharing screen and every way out of it resumes
// the scene; the reminders; the rate prompt.
#include <ctime>
#include <set>

#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"
#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"
#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/States/Y4SharingStates.h"
#include "Classes/Sharing/Views/Y4SharingMainView.h"
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"

using scenetest::SceneFixture;

namespace {

// A published video with its link, as the video flows leave it after a publish.
class ParlinoPublishedFlow : public Y4AbstractSharingFlow {
public:
    // The answers of this flow are constants. Only its id varies, set by each test with setId(),
    // because link sharing chooses the flows it offers by that id.
    std::string className() const override { return "ParlinoPublishedFlow"; }
    std::optional<std::string> shareLink() const override { return std::string("http://videos.example/v1"); }
    std::optional<std::string> videoTitle() const override { return std::string("Corvo rocks"); }
    std::optional<std::string> videoThumbnailUrl() const override {
        return std::string("http://videos.example/v1.jpg");
    }
};

// The ids keep the order of the flows, so a comparison checks both which flows are offered and how
// they are arranged.
std::vector<std::string> parlinoFlowIds(const std::vector<std::shared_ptr<Y4SharingFlow>>& flows) {
    std::vector<std::string> ids;
    for (const auto& f : flows)
        ids.push_back(f->id());
    return ids;
}

} // namespace

// The helpers here follow the path of a user: put the scene in a window, record and stop, leave
// the sharing screen in some way, and then prove that the scene still answers. Without
// showInWindow() the scene is off screen and a stop presents nothing, which one of the tests
// relies on.
class ParlinoViewControllerSharingTest : public SceneFixture {
protected:
    void TearDown() override {
        window.reset();
        pf::LocalNotifications::resetForTests();
        Y4RateThisApp::resetForTests();
        // The shared grid can be null, so the rate address is cleared only when there is a grid.
        if (auto grid = Y4AppsGrid::sharedAppsGrid())
            grid->setRateAppUrl(std::nullopt);
        pf::Reachability::setStandIn(std::nullopt);
        SceneFixture::TearDown();
    }
    // Online with a rate page: only the scene's own rule decides whether the dialog comes.
    static void allowRating() {
        // Network, rate page and a user who has not rated yet are all arranged here, so that the
        // use count, the pokes and a running recording are left to decide.
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4AppsGrid::sharedAppsGrid()->setRateAppUrl(std::string("https://store.example/review"));
        ASSERT_FALSE(Y4RateApp::hasUserRatedApplication());
    }
    // The scene as the window's screen, so that it can present.
    void showInWindow() {
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
        // Being the root of a visible window is what lets the scene present the sharing screen.
        window->setRootViewController(std::static_pointer_cast<pf::ViewController>(scene));
        runFor(0.1);
    }
    // The recording is started by a direct call but stopped with the record button, so that the
    // stop takes the way of a real tap. The second at the end gives the sharing screen time to
    // appear, or to fail to.
    void recordAndStop() {
        scene->toggleRecording();
        ASSERT_TRUE(AnimRecording::sharedRecording()->isRecording());
        ticks(10);
        scene->recordVideoButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
        runFor(1);
    }
    // The scene answers: not paused, a poke plays and a new recording starts.
    void expectSceneRunning() {
        // These checks work after any way back to the scene. A presented screen or a pause left
        // over would show at once, while a scene that only looks active would fail at the poke or
        // at the new recording.
        EXPECT_FALSE(scene->presentedViewController());
        EXPECT_FALSE(scene->animationsPaused());
        scene->processCharacterTouchWithPointForTouch(scene->btnCorvoHead().center(), std::make_shared<TouchS>());
        EXPECT_EQ(current(), scene->animCorvoPokeHead());
        EXPECT_FALSE(current()->animationPaused());
        // The poke gets thirty frames before the recording starts.
        ticks(30);
        scene->toggleRecording();
        EXPECT_TRUE(AnimRecording::sharedRecording()->isRecording());
        // The recording must be off again on return, because a caller may use toggleRecording()
        // next, and that would stop a running recording instead of starting one.
        scene->stopRecording();
    }
    std::shared_ptr<pf::Window> window;
};

TEST_F(ParlinoViewControllerSharingTest, AStopThatCannotShowSharingLeavesTheSceneRunning) {
    // Off screen nothing can be presented: the record button and the time limit alike.
    recordAndStop();
    expectSceneRunning();
    scene->toggleRecording();
    // One second beyond the limit ends the recording without any tap.
    runFor(AnimRecording::recordingMaxSeconds() + 1);
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
    // This second leaves time for a sharing screen to come up, so that finding none afterwards
    // means something.
    runFor(1);
    expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest, ClosingTheSharingScreenResumesTheScene) {
    showInWindow();
    recordAndStop();
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);
    EXPECT_EQ(sharing->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    // The scene stays paused for as long as the sharing screen covers it. The close below has to
    // lift that pause.
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_EQ(sharing->shareType(), Y4ShareTypeVideo);
    EXPECT_TRUE(sharing->playbackViewController());
    // Flows are looked up by id, and saving to photos and mail must both be offered for a video.
    EXPECT_TRUE(sharing->mainView()->buttonForId("PHOTOS"));
    EXPECT_TRUE(sharing->mainView()->buttonForId("MAIL"));
    EXPECT_TRUE(sharing->mainView()->playButton());
    sharing->mainView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest, CancellingAShareThenClosingResumesTheScene) {
    showInWindow();
    recordAndStop();
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);
    sharing->mainView()->buttonForId("PHOTOS")->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    // After 0.6 seconds the conversion has begun and is not yet done, so the close button below
    // cancels it midway.
    runFor(0.6);
    EXPECT_EQ(sharing->stateManager().currentState(), sharing->convertingState());
    sharing->convertingView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    // Cancelling takes effect only after some time, so the test waits for the main state. The
    // limit of 600 rounds turns a conversion that never lets go into a failure at the check below
    // instead of an endless loop.
    for (int i = 0; i < 600 && sharing->stateManager().currentState() != sharing->mainState(); ++i) {
        // The condition never holds, so the call ends by its 0.02 limit and gives the main loop
        // time to take in work that finished elsewhere. The runFor() after it moves the scene on
        // by 0.1 seconds, at most 60 over all rounds.
        pf::RunLoop::main().runUntil([&] { return false; }, 0.02);
        runFor(0.1);
    }
    ASSERT_EQ(sharing->stateManager().currentState(), sharing->mainState());
    // The main view gets a second to settle before its close button is used.
    runFor(1);
    sharing->mainView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest, LeavingForAnotherScreenPausesAndHidesTheBannerAndComingBackResumes) {
    ASSERT_TRUE(scene->bannerAd());
    EXPECT_TRUE(scene->shouldShowBannerAd());
    // A running recording makes the exit do more: it has to end the recording as well as pause the
    // scene and hold back the banner.
    scene->toggleRecording();
    scene->pauseBeforeMainControllerExit();
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_FALSE(scene->shouldShowBannerAd()) << "no banner refreshing behind another screen";
    // Coming back takes two calls, one before the scene is shown and one after. The checks look at
    // the state once both have run.
    scene->resumeBeforeMainControllerEnter();
    scene->resumeAfterMainControllerEnter();
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(scene->shouldShowBannerAd());
}

TEST_F(ParlinoViewControllerSharingTest, TheRatePromptComesFromTheFifthCountedPokeOfTheThirdUseAndNeverWhileRecording) {
    // The scene's own rule (the test scene only records the call).
    allowRating();
    // Naming the class turns off virtual dispatch, so the scene's own rule runs and not the
    // recording override of the test scene.
    auto ask = [&] { scene->ParlinoViewController::showRateThisApp(); };
    // A stored count of 2 stands for the second use. Six pokes are more than the rule asks for, so
    // it must be the use count that holds the dialog back.
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 2);
    for (int i = 0; i < 6; ++i)
        ask();
    EXPECT_FALSE(scene->animationsPaused()) << "a second use is too early";
    EXPECT_EQ(scene->pokeCounter(), 6);

    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 3);
    scene->toggleRecording();
    // This is the seventh poke in the third use, so both counts are high enough and only the
    // running recording stops the dialog.
    ask();
    EXPECT_FALSE(scene->animationsPaused()) << "never during a recording";
    scene->stopRecording();
    EXPECT_EQ(scene->pokeCounter(), 7) << "counted all the same";
}

TEST_F(ParlinoViewControllerSharingTest, TheRatePromptWaitsUntilFourPokesWereCounted) {
    allowRating();
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 3);
    // Pokes 1 to 4 are counted without a dialog. The fifth call finds four already counted and
    // shows it, which leaves the counter at 5.
    for (int i = 0; i < 4; ++i) {
        scene->ParlinoViewController::showRateThisApp();
        EXPECT_FALSE(scene->animationsPaused()) << "poke " << i + 1;
    }
    scene->ParlinoViewController::showRateThisApp();
    EXPECT_TRUE(scene->animationsPaused()) << "the fifth poke pauses the scene for the dialog";
    EXPECT_TRUE(Y4RateThisApp::isShown());
    EXPECT_EQ(scene->pokeCounter(), 5);
}

TEST_F(ParlinoViewControllerSharingTest, TenRemindersAt19hOnTheListedDaysAndNoDoubles) {
    // 21:30 local time: the first reminder is still 19:00 seven days after today.
    std::tm local{};
    // In this structure years count from 1900 and months from 0, so month 2 is March and the day
    // set here is 10 March.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 10;
    local.tm_hour = 21;
    local.tm_min = 30;
    // A negative value lets mktime work out whether summer time applies. The call also normalises
    // the structure and fills in its remaining fields.
    local.tm_isdst = -1;
    const double unix = static_cast<double>(std::mktime(&local));
    // The offset turns Unix time into the time base of pf::Date. The loop below adds it back
    // before it reads the fire dates.
    clock().set(unix - pf::Date::kUnixOffset);
    scene->didEnterBackground();
    // Entering the background a second time must replace the reminders and not add to them: ten
    // are expected, not twenty.
    scene->didEnterBackground();
    const auto& scheduled = pf::LocalNotifications::scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 10u);
    const int days[] = {7, 15, 30, 60, 90, 120, 150, 180, 210, 240};
    std::set<std::string> texts;
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        const std::time_t fire = static_cast<std::time_t>(scheduled[i].fireDate + pf::Date::kUnixOffset);
        std::tm at{};
        localtime_r(&fire, &at);
        std::tm expected = local;
        // The day may run past the end of the month, since mktime carries it over: 10 plus 30
        // gives 40 March, which becomes 9 April.
        expected.tm_mday += days[i];
        expected.tm_hour = 19;
        expected.tm_min = 0;
        // The earlier mktime call stored the summer time state of 10 March in the copied
        // structure. It is set back to unknown because a later day can have another one, and the
        // hour would then shift.
        expected.tm_isdst = -1;
        std::mktime(&expected);
        EXPECT_EQ(at.tm_hour, 19) << i;
        EXPECT_EQ(at.tm_min, 0) << i;
        // The day of the year is enough to identify the date, because even the last reminder, 240
        // days after 10 March, falls on 5 November of the same year.
        EXPECT_EQ(at.tm_yday, expected.tm_yday) << i;
        texts.insert(scheduled[i].alertBody);
        EXPECT_EQ(scheduled[i].timeZone, y4grid::localTimeZoneName()) << "kept at 19:00 where the user is";
    }
    // A set drops duplicates, so ten entries mean that each reminder has its own text.
    EXPECT_EQ(texts.size(), 10u);
}

TEST_F(ParlinoViewControllerSharingTest, LinkSharingOffersTheBareLinkFlowsAfterFBAndTheVideoFlowsOtherwise) {
    // Mail can send and the network's app is there: a link share of another flow offers it.
    pf::MailComposeViewController::setCanSendMailForTests(true);
    // The accounts file is written next, and its folder has to exist by then.
    pf::createDirectories(pf::deletingLastPathComponent(pf::SocialAccounts::filePath()));
    ASSERT_TRUE(pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"apps": ["fb"]})")));
    pf::Application::shared().registerURLScheme("fb");
    showInWindow();
    recordAndStop();
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);

    auto published = std::make_shared<ParlinoPublishedFlow>();
    published->setId("YT");
    int presented = 0;
    // The callback counts its calls, so the check below can tell that the completion ran exactly
    // once for the link screen.
    ASSERT_TRUE(scene->openLinkSharingForFlowBySharingCompletion(published, *sharing, [&] { ++presented; }));
    runFor(1);
    EXPECT_EQ(presented, 1);
    // The link's sharing is presented by the video's sharing screen and not by the scene, so it is
    // looked for there.
    auto link = std::dynamic_pointer_cast<Y4SharingViewController>(sharing->presentedViewController());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->modalTransitionStyle(), pf::ModalTransitionStyle::FlipHorizontal);
    EXPECT_EQ(link->shareType(), Y4ShareTypeLink);
    EXPECT_EQ(parlinoFlowIds(link->mainView()->flows()), (std::vector<std::string>{"MAIL", "FB"}));
    // The mail flow on the link screen has taken over the link of the published flow.
    EXPECT_EQ(link->mainView()->flows()[0]->shareLink(), published->shareLink());
    // The first link screen has to go before the same sharing screen can present the second one.
    link->dismissCompatibleViewControllerAnimatedCompletion(false);
    runFor(1);

    // With the id changed to FB the same flow now counts as published there, so FB is no longer
    // offered for its own link and mail alone remains.
    published->setId("FB");
    // An empty completion must be accepted as well.
    ASSERT_TRUE(scene->openLinkSharingForFlowBySharingCompletion(published, *sharing, {}));
    runFor(1);
    link = std::dynamic_pointer_cast<Y4SharingViewController>(sharing->presentedViewController());
    ASSERT_TRUE(link);
    EXPECT_EQ(parlinoFlowIds(link->mainView()->flows()), std::vector<std::string>{"MAIL"})
        << "after FB only the flows that take a bare link";
    link->dismissCompatibleViewControllerAnimatedCompletion(false);
    runFor(1);
    pf::MailComposeViewController::resetForTests();
    pf::SocialAccounts::resetForTests();
}

TEST_F(ParlinoViewControllerSharingTest, WithoutALinkFlowTheSceneAnswersNoAndPresentsNothing) {
    // Mail is the only flow left for a link published on FB, as the test above shows. With mail
    // switched off there is none at all.
    pf::MailComposeViewController::setCanSendMailForTests(false);
    showInWindow();
    recordAndStop();
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);
    auto published = std::make_shared<ParlinoPublishedFlow>();
    published->setId("FB");
    bool ran = false;
    // The answer is no, and the completion must not run, because a caller takes it as the sign
    // that the link screen is up.
    EXPECT_FALSE(scene->openLinkSharingForFlowBySharingCompletion(published, *sharing, [&] { ran = true; }));
    runFor(1);
    EXPECT_FALSE(sharing->presentedViewController());
    EXPECT_FALSE(ran);
    pf::MailComposeViewController::resetForTests();
}

// A launch by the social network's sign-on return: the scene's views wait for the sharing screen.
class ParlinoViewControllerSignOnTest : public ParlinoViewControllerSharingTest {
protected:
    // This runs before the scene loads. The flag has to be set by then, because the scene decides
    // while loading whether to build its views or to wait for the sharing screen.
    void beforeSceneLoads() override {
        MurrelAppDelegate::getDelegate()->setIsSingleSignOnStart(true);
        AppsGridNews::sharedAppsGridNews(); // the app's grid, as the launch makes it first
        Y4NativePromoManager::enableNativePromo();
        watchEvents();
    }
    // A fresh event queue that keeps what it is given (offline), with the promo events let through.
    static void watchEvents() {
        // The network is taken away before the queue is made anew, so that what is reported stays
        // in it for sceneReports() to count. Calling this again empties the queue, which lets a
        // test count from a chosen moment.
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
        Y4EventManager::resetForTests();
        Y4EventManager::disableReporting();
        Y4EventManager::startSession();
        Y4EventManager::enableReporting(); // a single event is queued, not sent
        Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"session", "promo-unity"});
    }
    // The base teardown runs first, while the sign-on flag and the shared managers are still as
    // the test left them. They are put back only after that.
    void TearDown() override {
        ParlinoViewControllerSharingTest::TearDown();
        MurrelAppDelegate::getDelegate()->setIsSingleSignOnStart(false);
        Y4NativePromoManager::resetForTests();
        AppsGridNews::resetSharedForTests();
        Y4AppsGridAnalyticsAccess::clear();
        Y4EventManager::resetForTests();
    }
    static int sceneReports() {
        int n = 0;
        // A match is true and adds 1, so the sum is the number of scene reports in the queue.
        for (const auto& e : Y4EventManager::sharedManager()->eventsToSend())
            n += e->eid() == "app-scene";
        return n;
    }
};

TEST_F(ParlinoViewControllerSignOnTest, SharingOpensOverTheSceneOnceItIsInTheWindowAndItsCloseBuildsTheScene) {
    // Loaded, not yet in a window: nothing is built and nothing presented.
    EXPECT_TRUE(scene->openSharingWhenShown());
    EXPECT_TRUE(scene->didPostponeInitViewsSkipAdam()) << "the banner's provider filter holds until the ads are set up";
    EXPECT_FALSE(scene->myAnimatedView());
    EXPECT_FALSE(scene->presentedViewController());
    EXPECT_EQ(sceneReports(), 0);

    showInWindow();
    runFor(1);
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing) << "the sharing screen comes over the scene once it has appeared";
    EXPECT_FALSE(scene->openSharingWhenShown());
    EXPECT_EQ(sharing->shareType(), Y4ShareTypeVideo);
    EXPECT_FALSE(sharing->playbackViewController()) << "no replay of a recording of the run before";
    // The flag outlasts the opening of the screen and is cleared when it closes. Until then the
    // scene's views stay unbuilt.
    EXPECT_TRUE(MurrelAppDelegate::getDelegate()->isSingleSignOnStart());
    EXPECT_FALSE(scene->myAnimatedView());

    // A fresh queue just before the close makes the count of one below cover only what the close
    // itself reports.
    watchEvents();
    sharing->mainView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_FALSE(MurrelAppDelegate::getDelegate()->isSingleSignOnStart());
    EXPECT_TRUE(scene->myAnimatedView()) << "the scene's views are built when the screen closes";
    EXPECT_FALSE(scene->didPostponeInitViewsSkipAdam());
    EXPECT_TRUE(scene->bannerAd());
    EXPECT_EQ(sceneReports(), 1) << "the first scene is reported once it is built";

    expectSceneRunning();
}

// A link share that had left to sign in: the video's screen reopens, its published flow opens the
// link's sharing again, and there the flow that left goes on.
class ParlinoViewControllerSignOnLinkTest : public ParlinoViewControllerSignOnTest {
protected:
    // The base hook marks the launch as a sign-on return. The accounts, the stored flow and the
    // sign-on manager are added on top, all before the scene loads and looks for them.
    void beforeSceneLoads() override {
        ParlinoViewControllerSignOnTest::beforeSceneLoads();
        pf::createDirectories(pf::deletingLastPathComponent(pf::SocialAccounts::filePath()));
        pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"apps": ["fb"]})"));
        pf::Application::shared().registerURLScheme("fb");
        // The stored flow is a list of values keyed by class name and property. Restoring it gives
        // the published video its id and link back without a new upload.
        pf::PropertyList::writeFile(
            Y4SharingViewController::flowsDataPath(),
            pf::Plist::fromJson(nlohmann::json{{"Y4YouTubeVideoSharingFlow.id", "YT"},
                                               {"Y4YouTubeVideoSharingFlow.message", ""},
                                               {"Y4YouTubeVideoSharingFlow.shareLink", "http://videos.example/v1"}}));
        auto& defaults = pf::UserDefaults::standard();
        // Two classes are remembered: the flow whose link was being shared, and the flow that left
        // to sign in. The first reopens the link's sharing, the second is the one that goes on
        // there.
        defaults.setString(Y4FacebookSsoManager::kLastLinkFlowClassKey, "Y4YouTubeVideoSharingFlow");
        defaults.setString(Y4FacebookSsoManager::kLastFlowClassKey, "Y4FacebookTextSharingFlow");
        auto sso = std::make_shared<Y4FacebookSsoManager>();
        // The sign-on return is recognised by its address, whose scheme is "fb" followed by the
        // app id, so the test builds it from the id in use.
        const std::string url = "fb" + pf::SocialGraph::appID() + "://authorize";
        ASSERT_TRUE(sso->determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(url, {{"url", url}}));
        // The scene reaches the manager through the delegate, so it is handed over only after it
        // has taken in the return address.
        MurrelAppDelegate::getDelegate()->setFacebookSsoManager(sso);
    }
    // The base teardown comes first, then the manager is taken from the delegate and the accounts
    // are reset, since both are shared with later tests.
    void TearDown() override {
        ParlinoViewControllerSignOnTest::TearDown();
        MurrelAppDelegate::getDelegate()->setFacebookSsoManager(nullptr);
        pf::SocialAccounts::resetForTests();
    }
};

TEST_F(ParlinoViewControllerSignOnLinkTest, TheVideosScreenReopensAndTheLinkShareThatLeftGoesOn) {
    showInWindow();
    // Two screens open one after the other, first the video's and then the link's on top of it, so
    // this wait is longer than the usual second.
    runFor(2);
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);
    auto link = std::dynamic_pointer_cast<Y4SharingViewController>(sharing->presentedViewController());
    ASSERT_TRUE(link) << "the published flow opened the link's sharing again";
    EXPECT_EQ(link->shareType(), Y4ShareTypeLink);
    ASSERT_TRUE(link->mainView()->linkSharingFlow());
    EXPECT_EQ(link->mainView()->linkSharingFlow()->className(), "Y4YouTubeVideoSharingFlow");
    EXPECT_EQ(link->mainView()->linkSharingFlow()->shareLink(), std::optional<std::string>("http://videos.example/v1"))
        << "the published flow with its restored link";
    // The main state would be the plain list of flows, where the user would have to choose again.
    EXPECT_NE(link->stateManager().currentState(), link->mainState()) << "the flow that left goes on, not the list";
    // The remembered class is used up once its flow goes on, so the same share is not resumed a
    // second time.
    EXPECT_FALSE(MurrelAppDelegate::getDelegate()->facebookSsoManager()->lastFlowClass());
}
