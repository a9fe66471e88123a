/*
 * Tests when the app asks for a rating, what the dialog does with the answer and what it records.
 * The gate combines the server's rate address, the network, child mode, the time since the last
 * popup, the stored stars and the count of earlier asks. The dialog then leads from the star row
 * to a store page or a comment form, and its endings update the properties file and tell the
 * owner. Time is moved with runFor, and links are caught by a handler, so long intervals and store
 * pages can be checked inside one process.
 */
#include "Classes/Shell/Y4RateThisApp.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Shell/Y4RateThisAppView.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/Services/StoreReview.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Keyboard.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "support/LocalHttpServer.h"
#include "support/ShellTestEnv.h"

namespace {

// The "%@" is the place for the store id. The gate also needs this address: without one the user
// is not asked.
constexpr const char* kServerRateUrl = "https://store.example/app/id%@?action=write-review";

class ChildModeHost : public Y4ShellHost {
public:
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 6; }
    bool childMode() const override { return true; }
};

class RateThisAppOwner : public Y4RateAppDelegate {
public:
    void userFinishedRatingApp() override { ++finished; }
    // Counts the ends of the dialog, so a double report shows up as well as a missing one.
    int finished = 0;
};

class Y4RateThisAppTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        // The rating state, the review counter and the proxy helper are static, so each test
        // begins by clearing what an earlier one left.
        Y4RateThisApp::resetForTests();
        pf::StoreReview::resetForTests();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4HttpProxyHelper::resetForTests();
        grid = std::make_shared<Y4AppsGrid>();
        // A fresh grid with a usable rate address makes the default state one in which the gate
        // says "ask"; each case then breaks one condition.
        grid->setRateAppUrl(std::string(kServerRateUrl));
        Y4AppsGrid::setSharedAppsGrid(grid);
        // Returning true reports the link as opened, so nothing leaves the test. The handler
        // captures this and must be removed in TearDown before the fixture goes.
        pf::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // A window run: web links reach the desktop, here the handler.
        pf::Application::shared().setOpensLinksOnDesktop(true);
        addRootView();
        owner = std::make_shared<RateThisAppOwner>();
    }
    void TearDown() override {
        Y4RateThisApp::resetForTests();
        // Clears the host that the child mode case installs, which would otherwise keep later
        // tests from being asked.
        Y4ShellHost::install(nullptr);
        Y4News::resetSharedForTests();
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        pf::Reachability::setStandIn(std::nullopt);
        ShellTestEnv::TearDown();
    }
    static void storeAgo(double seconds) {
        // The stored value is a time in seconds since the reference date, so subtracting puts the
        // last popup into the past.
        pf::UserDefaults::standard().setDouble("popupTime", pf::Date::now().secondsSinceReference - seconds);
    }
    static pf::Plist properties() {
        // A missing or unreadable file gives an empty list, so a failed write appears as a wrong
        // value in the test and not as a crash.
        return pf::PropertyList::readFile(Y4RateThisApp::documentsPath("properties.plist")).value_or(pf::Plist());
    }
    // The product's dialog for the owner; the box once it has slid up.
    std::shared_ptr<Y4RateThisAppView> show() {
        Y4RateApp::sharedRateApp().showUserApplicationRateDialog(owner);
        // The box slides up first; its centre and its subviews are read only after it has come to
        // rest.
        runFor(1);
        auto overlay = Y4RateThisApp::sharedRateApp()->rateAppView();
        if (!overlay || overlay->subviews().empty())
            return nullptr;
        // The box is the overlay's last subview. The cast gives null if something else lies on
        // top.
        return std::dynamic_pointer_cast<Y4RateThisAppView>(overlay->subviews().back());
    }
    void press(const std::shared_ptr<pf::Button>& button) {
        // A fatal assertion in a helper leaves only the helper, but it does keep a null button
        // from being used.
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        // Long enough for the change of page or the slide down that follows a press.
        runFor(1);
    }
    // Down on one point of the row, along to another, up there.
    void drag(const Y4RateThisAppView& box, int fromStar, int toStar) {
        const auto& row = *box.starsView();
        // Touches are given in window coordinates, which the null target view stands for. Stars
        // are counted from 0, so drag(box, 4, 4) gives five stars.
        const auto at = [&](int i) { return row.convertPointToView(row.stars()[i]->center(), nullptr); };
        backend.touchDown(at(fromStar));
        backend.touchMove(at(toStar));
        backend.touchUp(at(toStar));
    }

    pf::HeadlessBackend backend;
    std::shared_ptr<Y4AppsGrid> grid;
    std::shared_ptr<RateThisAppOwner> owner;
    std::vector<std::string> opened;
};

// 18 hours are 64800 seconds. At exactly that age the popup is still refused, and one second later
// it is allowed.
TEST_F(Y4RateThisAppTest, PopupsStayEighteenHoursApart) {
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert()); // never recorded
    pf::UserDefaults::standard().setDouble("popupTime", 99.5);
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert()); // below 100 counts as never

    MurrelAppDelegate::resetPopUpAlertTime();
    EXPECT_FALSE(MurrelAppDelegate::canShowPopUpAlert());
    runFor(64800);
    EXPECT_FALSE(Y4RateApp::canShowPopUpAlert()); // strictly more than the interval
    runFor(1);
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert());
}

// The pair 89 and 91 encloses the limit from both sides without depending on the exact second.
TEST_F(Y4RateThisAppTest, DebugModeShortensTheIntervalTo90Seconds) {
    Y4News::sharedNews()->setDebugMode(true);
    storeAgo(89);
    EXPECT_FALSE(Y4RateApp::canShowPopUpAlert());
    storeAgo(91);
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert());
}

// ---- Whether to ask ----------------------------------------------------------------------------

struct GateCase {
    const char* name;
    // Gets the test's own grid; cases that change other shared state ignore the argument.
    std::function<void(Y4AppsGrid&)> arrange;
    bool doNotAsk;
};

// Writes the file as earlier asks would have left it. The "other" key has no part in the gate and
// shows later whether an update keeps foreign entries.
void writeAsks(int count, double secondsAgo) {
    pf::PropertyList::writeFile(
        Y4RateThisApp::documentsPath("properties.plist"),
        pf::Plist(pf::PlistDict{{"didUserRateApp", count},
                                {"didUserRateAppDateAtDate", pf::Date::now().addingTimeInterval(-secondsAgo)},
                                {"other", "kept"}}));
}

class Y4RateThisAppGateTest : public Y4RateThisAppTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Y4RateThisAppGateTest, AnswersInTheGatesOrder) {
    GetParam().arrange(*grid);
    EXPECT_EQ(Y4RateApp::hasUserRatedApplication(), GetParam().doNotAsk);
}

// True means do not ask. Two asks block for 16 hours, which is 57600 seconds, so 57601 allows the
// third and 57599 does not; three asks block at any age. Debug mode passes over the stored stars
// and a popup shown just now.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4RateThisAppGateTest,
    ::testing::Values(
        GateCase{"FreshInstallIsAsked", [](Y4AppsGrid&) {}, false},
        GateCase{"NoServerRateUrl", [](Y4AppsGrid& g) { g.setRateAppUrl(std::nullopt); }, true},
        GateCase{"OneCharacterRateUrl", [](Y4AppsGrid& g) { g.setRateAppUrl(std::string("x")); }, true},
        GateCase{"Offline", [](Y4AppsGrid&) { pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable); }, true},
        GateCase{"RightAfterAnyPopup", [](Y4AppsGrid&) { Y4RateThisApp::resetPopUpAlertTime(); }, true},
        GateCase{"StarsGiven", [](Y4AppsGrid&) { pf::UserDefaults::standard().setInteger("y4rta_stars", 1); }, true},
        GateCase{"DebugModeAsksDespiteStarsAndPopups",
                 [](Y4AppsGrid&) {
                     Y4News::sharedNews()->setDebugMode(true);
                     Y4RateThisApp::resetPopUpAlertTime();
                     pf::UserDefaults::standard().setInteger("y4rta_stars", 4);
                 },
                 false},
        GateCase{"AskedTwiceLongAgo", [](Y4AppsGrid&) { writeAsks(2, 57601); }, false},
        GateCase{"AskedTwiceWithinSixteenHours", [](Y4AppsGrid&) { writeAsks(2, 57599); }, true},
        GateCase{"AskedThreeTimes", [](Y4AppsGrid&) { writeAsks(3, 1e6); }, true},
        GateCase{"UnreadableFileCountsAsNeverAsked",
                 [](Y4AppsGrid&) {
                     // The text breaks off inside a tag, so reading fails and the count is taken
                     // as zero.
                     pf::writeFileAtomically(Y4RateThisApp::documentsPath("properties.plist"),
                                             std::string("<plist><dict><key>"));
                 },
                 false},
        GateCase{"ChildMode",
                 [](Y4AppsGrid&) {
                     // Static, so the host outlives the lambda and is still there when the gate
                     // asks for it.
                     static auto host = std::make_shared<ChildModeHost>();
                     Y4ShellHost::install(host);
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Records of each ask -----------------------------------------------------------------------

TEST_F(Y4RateThisAppTest, ClosingThreeTimesEndsTheAskingAndKeepsOtherKeys) {
    // Starts with a count of 0 but with a file in place, so that the foreign key has something to
    // survive in.
    writeAsks(0, 1e6);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_FALSE(Y4RateApp::hasUserRatedApplication()) << "round " << round;
        auto box = show();
        ASSERT_TRUE(box);
        EXPECT_TRUE(Y4RateThisApp::isShown());
        press(box->btnClose());
        EXPECT_FALSE(Y4RateThisApp::isShown()) << "slid away";
        EXPECT_EQ(owner->finished, round);
        EXPECT_EQ(properties()["didUserRateApp"].asInteger(), round);
        EXPECT_EQ(properties()["other"].asString(), "kept");
        // Closing is not a rating: no stars are stored, and the end of the asking comes from the
        // count alone.
        EXPECT_EQ(pf::UserDefaults::standard().integerForKey("y4rta_stars"), 0);
        // The longer wait is the 18 hours between popups, 64800 seconds; it covers the 57600
        // between asks too.
        runFor(64801); // past the popup spacing and the 16 hours between asks
    }
    EXPECT_TRUE(Y4RateApp::hasUserRatedApplication());
}

TEST_F(Y4RateThisAppTest, ShowingWhileShownOrClosingDoesNothing) {
    auto box = show();
    ASSERT_TRUE(box);
    auto overlay = Y4RateThisApp::sharedRateApp()->rateAppView();
    Y4RateApp::sharedRateApp().showUserApplicationRateDialog(owner);
    // The same overlay object shows that the second call built nothing new.
    EXPECT_EQ(Y4RateThisApp::sharedRateApp()->rateAppView(), overlay);
    box->btnClose()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    // A moment inside the slide: the dialog still counts as shown, so the next call is ignored and
    // the owner hears of one ending only.
    runFor(0.1); // sliding down
    EXPECT_TRUE(Y4RateThisApp::isShown());
    Y4RateApp::sharedRateApp().showUserApplicationRateDialog(owner);
    runFor(1);
    EXPECT_FALSE(Y4RateThisApp::isShown());
    EXPECT_EQ(owner->finished, 1);
}

TEST_F(Y4RateThisAppTest, FiveStarsThankAndRateOpensTheServerPageOnlyFillingThePlaceholder) {
    // A server text with other percent signs: only "%@" is replaced, nothing is read for "%s".
    grid->setRateAppUrl(std::string("https://store.example/review%20%s/%d?id=%@&x=%@"));
    auto box = show();
    ASSERT_TRUE(box);
    // Down and up on the last star, which is a rating of 5 and leads to the thank-you page.
    drag(*box, 4, 4);
    EXPECT_FALSE(box->viewRateAppButton()->isHidden());
    press(box->viewRateAppButton());
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey("y4rta_stars"), 5);
    ASSERT_TRUE(box->viewRateAppInStore());
    EXPECT_TRUE(box->viewRateApp()->isHidden());
    EXPECT_FALSE(box->viewRateAppInStore()->isHidden());

    std::shared_ptr<pf::Button> rate;
    // The button has no accessor of its own; the loop keeps the last one found among the page's
    // subviews.
    for (const auto& v : box->viewRateAppInStore()->subviews())
        if (auto b = std::dynamic_pointer_cast<pf::Button>(v))
            rate = b;
    press(rate);
    EXPECT_FALSE(Y4RateThisApp::isShown());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(pf::Application::shared().openedURLs(), opened);
    // Both "%@" marks take the store id, while "%20", "%s" and "%d" come through as they were.
    EXPECT_EQ(opened[0], std::string("https://store.example/review%20%s/%d?id=") + Y4RateApp::kTabletStoreId +
                             "&x=" + Y4RateApp::kTabletStoreId);
    // The count goes from nothing straight to 3, the value at which the gate stops asking for
    // good.
    EXPECT_EQ(properties()["didUserRateApp"].asInteger(), 3) << "the store page ends the asking";
    EXPECT_EQ(owner->finished, 1);
}

TEST_F(Y4RateThisAppTest, WithoutAServerUrlTheStoresReviewPageOpens) {
    // A short id of its own makes the built address easy to compare.
    Y4RateThisApp::sharedRateApp()->setApplicationIdString("42");
    grid->setRateAppUrl(std::string());
    // The store's own scheme needs the store app; a desktop has none to hand it to.
    pf::Application::shared().registerURLScheme("itms-apps");
    Y4RateThisApp::sharedRateApp()->openRateAppUrl();
    EXPECT_EQ(pf::Application::shared().openedURLs(),
              std::vector<std::string>{"itms-apps://apps.store.example/WebObjects/MZStore.woa/wa/"
                                       "viewContentsUserReviews?type=Purple+Software&id=42"});
    // A link in a registered scheme does not pass through the desktop handler, so only the
    // application's list has it.
    EXPECT_TRUE(opened.empty());
}

TEST_F(Y4RateThisAppTest, TheStarRowFollowsTheFingerAndOneStarAsksForAComment) {
    auto box = show();
    ASSERT_TRUE(box);
    const auto& stars = box->starsView()->stars();
    ASSERT_EQ(stars.size(), 5u);
    // The type numbers are not in order of mood: 2 is sad, 3 neutral, 1 happy and 0 plain.
    const std::vector<int> kinds{2, 0, 3, 0, 1};
    for (std::size_t i = 0; i < stars.size(); ++i)
        EXPECT_EQ(stars[i]->starType(), kinds[i]) << "sad, plain, neutral, plain, happy";
    EXPECT_TRUE(box->viewRateAppButton()->isHidden());

    // A touch on one star selects it and those before it: index 2 lights the first three.
    drag(*box, 2, 2);
    for (std::size_t i = 0; i < stars.size(); ++i)
        EXPECT_EQ(stars[i]->starSelected(), i <= 2) << i;
    EXPECT_FALSE(box->viewRateAppButton()->isHidden());
    // Where the finger lifts decides, so sliding from the fourth star back to the first leaves a
    // rating of 1.
    drag(*box, 3, 0);
    for (std::size_t i = 0; i < stars.size(); ++i)
        EXPECT_EQ(stars[i]->starSelected(), i == 0) << i;
    EXPECT_EQ(box->lastStarRating(), 1);

    press(box->viewRateAppButton());
    // The stars are stored on leaving the first page, before any comment has been sent.
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey("y4rta_stars"), 1);
    ASSERT_TRUE(box->viewRateComment());
    EXPECT_FALSE(box->viewRateComment()->isHidden());
    EXPECT_TRUE(box->viewRateCommentText()->isFirstResponder()) << "the keyboard comes up at once";
    EXPECT_FALSE(box->viewRateCommentButton()->isEnabled()) << "nothing to send yet";
    // Typed text goes to the comment field because it is the first responder; the button follows
    // whether the field is empty.
    pf::Keyboard::shared().typeText("x");
    EXPECT_TRUE(box->viewRateCommentButton()->isEnabled());
    pf::Keyboard::shared().deleteBackward();
    EXPECT_FALSE(box->viewRateCommentButton()->isEnabled());
}

TEST_F(Y4RateThisAppTest, ACommentIsPostedCutTo10000Characters) {
    // The handler runs on a thread of the server, so the strings it writes are guarded by this
    // mutex.
    std::mutex m;
    std::string path, body, stars, devel, appId;
    std::atomic<int> posts{0};
    corvo::test::LocalHttpServer server; // after what its handler writes, so it stops first
    server.server().Post(R"(/rest/brindleKin/v1/rate-app/(\w+)/)",
                         [&](const httplib::Request& req, httplib::Response& res) {
                             std::lock_guard lock(m);
                             path = req.path;
                             body = req.body;
                             stars = req.get_param_value("stars");
                             devel = req.get_param_value("devel");
                             appId = req.get_param_value("appId");
                             // Raised after the strings are filled, so a count of 1 tells the
                             // waiting test that they are ready.
                             ++posts;
                             res.set_content("{}", "application/json");
                         });
    server.start();
    ::setenv("CORVO_PRIMARY_HOST", server.hostAndPort().c_str(), 1);
    // The helpers are reset after the variable is set, so that they take the local server as their
    // host.
    Y4HttpProxyHelper::resetForTests();
    Y4AsyncHttpRequest::resetForTests();

    auto box = show();
    ASSERT_TRUE(box);
    // Two stars lead to the comment form, as one star does.
    drag(*box, 1, 1);
    press(box->viewRateAppButton());
    // Two-byte characters: the cut counts characters and never splits one.
    std::string comment;
    // Each character takes two bytes, so the text is 12000 characters or 24000 bytes long. A cut
    // at 10000 characters therefore leaves 20000 bytes.
    for (int i = 0; i < 12000; ++i)
        comment += "\xC3\xA9";
    box->viewRateCommentText()->setText(comment);
    // Setting the text in code is followed by the delegate call by hand, so the box handles it
    // like typed input.
    box->textViewDidChange(*box->viewRateCommentText());
    press(box->viewRateCommentButton());
    // Runs the main loop while waiting, since the request is sent asynchronously.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return posts.load() == 1; }));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(path, "/rest/brindleKin/v1/rate-app/ipad/");
        EXPECT_EQ(body.size(), 20000u);
        EXPECT_EQ(body, comment.substr(0, 20000));
        EXPECT_EQ(stars, "2");
        EXPECT_EQ(devel, "false");
        EXPECT_FALSE(appId.empty());
    }
    EXPECT_FALSE(Y4RateThisApp::isShown());
    EXPECT_EQ(properties()["didUserRateApp"].asInteger(), 1) << "a comment is an ask, not the store";
    ::unsetenv("CORVO_PRIMARY_HOST");
    // With the variable gone, the reset drops what still refers to the local server.
    Y4AsyncHttpRequest::resetForTests();
}

TEST_F(Y4RateThisAppTest, PlatformReviewRequestsCountAsAsksAndTellTheOwnerAtOnce) {
    auto facts = pf::Device::current();
    // On this system version the platform's own review request replaces the box, so no overlay
    // appears and no stars are stored.
    facts.systemVersion = "10.3";
    pf::Device::setFacts(facts);
    // The fourth round finds the count at 3 and is refused by the gate, which is why three
    // requests are expected from four rounds.
    for (int i = 1; i <= 4; ++i) {
        if (!Y4RateApp::hasUserRatedApplication())
            Y4RateApp::sharedRateApp().showUserApplicationRateDialog(owner);
        runFor(64801);
    }
    EXPECT_EQ(pf::StoreReview::requestCount(), 3);
    EXPECT_EQ(owner->finished, 3);
    EXPECT_FALSE(Y4RateThisApp::isShown());
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey("y4rta_stars"), 0);
}

// ---- The box's geometry ------------------------------------------------------------------------

TEST_F(Y4RateThisAppTest, CloseButtonTakesTheControllersOffsetOrItsOwn) {
    auto& rate = Y4RateApp::sharedRateApp();
    // An x offset of -20 puts the button at 520, so it counts from 540, while y 20 is used as it
    // is. An offset of (0, 0) is not a position but means unset, and the box takes its own place
    // at (537, 19).
    rate.setCloseButtonOffset({-20, 20});
    auto box = Y4RateThisAppView::make(rate);
    EXPECT_EQ(box->btnClose()->frame(), (pf::Rect{520, 20, 60, 60}));
    rate.setCloseButtonOffset({0, 0});
    box = Y4RateThisAppView::make(rate);
    EXPECT_EQ(box->btnClose()->frame(), (pf::Rect{537, 19, 60, 60}));
}

TEST_F(Y4RateThisAppTest, TheKeyboardLiftsTheBoxAndATouchOutsideLowersIt) {
    pf::Keyboard::shared().setHeight(352);
    auto box = show();
    ASSERT_TRUE(box);
    // Read after the slide up, as the resting place that the lift is measured from.
    const double restY = box->center().y;
    drag(*box, 0, 0);
    press(box->viewRateAppButton());
    runFor(1);
    EXPECT_EQ(box->keyboardHeight(), 352);
    // Here the box rises by half the keyboard's height: 352 / 2 = 176.
    EXPECT_DOUBLE_EQ(box->center().y, restY - 176);

    // A touch beside the box ends the typing but must not close the dialog.
    backend.touchDown({20, 1000}); // on the overlay, below the box
    backend.touchUp({20, 1000});
    runFor(1);
    EXPECT_EQ(box->keyboardHeight(), 0);
    EXPECT_DOUBLE_EQ(box->center().y, restY);
    EXPECT_TRUE(Y4RateThisApp::isShown()) << "the dialog stays";
}

TEST_F(Y4RateThisAppTest, OnAPhoneInLandscapeTheLiftIsTwoThirdsPlusFive) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    pf::Application::shared().setStatusBarOrientation(3);
    // A process-wide switch, turned off again at the end of the test.
    Y4KeyOverlayView::enableiOS8Orientation(true);
    // Made without the overlay, so the test calls the steps itself that showing the dialog would
    // bring about.
    auto box = Y4RateThisAppView::make(Y4RateApp::sharedRateApp());
    box->showRateComment();
    EXPECT_FALSE(box->viewRateCommentText()->isFirstResponder()) << "no keyboard at once on a phone in landscape";
    // Lays the box out for the landscape frame first; a resting height read earlier could be out
    // of date.
    box->parentFrameChanged();
    const double restY = box->center().y;
    pf::Notification notice;
    notice.name = pf::Keyboard::kWillShowNotification;
    // The notice is built by hand because no keyboard is up. Its frame is 162 points high, and 162
    // * 2 / 3 + 5 gives the lift of 113.
    notice.info =
        std::make_shared<const nlohmann::json>(nlohmann::json{{"frameEnd", nlohmann::json::array({0, 158, 480, 162})}});
    pf::NotificationCenter::defaultCenter().post(notice);
    runFor(1);
    EXPECT_DOUBLE_EQ(box->center().y, restY - 113);
    Y4KeyOverlayView::enableiOS8Orientation(false);
}

} // namespace
