/*
 * Loads the classic game wall as a real view controller and checks its layout, its two lists, its
 * reaction to model changes, the events it reports and the way it closes. Offers reach the wall
 * through the shared publisher's offers model: build() and rebuild() hand the model a
 * configuration directly, while start() lets the publisher fetch one from a loopback backend.
 * Tests that count events call start() first and then read them back from the worker's store with
 * events(). The publisher is shared by the whole process, so the fixture resets it on both sides
 * of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWall.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledButton.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOfferButton.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOffers.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/support/FeedbackRecorder.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"

namespace {

// Counts the close requests and does nothing else, so a wall stays loaded after its close button
// is pressed and can still be examined.
struct GameWallOwner : PlumoGameWallDelegate {
    int closes = 0;
    void closePlumoGameWall() override { ++closes; }
};

class PlumoGameWallTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        // The base environment comes up before the publisher is reset and, in TearDown(), goes
        // down after it, so both resets run inside a live test environment.
        PlumoTestEnv::SetUp();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        // The orientation test switches to the tablet profile, so the phone is set again here; the
        // sizes expected elsewhere, such as the 52 point header, are the phone's.
        pf::Device::setProfile(pf::DeviceProfile::Phone);
        owner = std::make_shared<GameWallOwner>();
    }
    void TearDown() override {
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
    // Offers "plumo0".."plumoN-1" not connected, and one installed, connected app.
    static void build(int offers) {
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the model is updated below.
        std::ofstream(pf::Sandbox::libraryPath() + "/accounts.json") << R"({"apps": ["plumoinst"]})";
        nlohmann::json advertisers = nlohmann::json::array();
        // The index doubles as the priority: build(4) gives "plumo0" to "plumo3" with priorities 0
        // to 3.
        for (int i = 0; i < offers; ++i)
            advertisers.push_back({{"applicationId", "plumo" + std::to_string(i)},
                                   {"name", "Game"},
                                   {"priority", i},
                                   {"startURI", "plumo" + std::to_string(i) + "://start"},
                                   {"clickUrl", "https://127.0.0.1:9/click"}});
        const nlohmann::json json = {{"enabled", true},
                                     {"advertisers", advertisers},
                                     {"installedAdvertisers",
                                      {{{"applicationId", "plumoinst"},
                                        {"name", "Installed"},
                                        {"startURI", "plumoinst://start"},
                                        {"clickUrl", "https://127.0.0.1:9/click"}}}}};
        std::optional<pf::Error> error;
        auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
        // A fatal assertion leaves just this helper, not the test that called it: the test goes on
        // with a model that was not updated, and its own size checks fail next.
        ASSERT_FALSE(error);
        auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
        // Updating the model and telling its delegates are two steps: updateConfiguration()
        // returns the event and fireAppOffersModelEvent() passes it on. A wall that is already
        // open depends on the second step to rebuild its content.
        model->fireAppOffersModelEvent(model->updateConfiguration(config, std::nullopt, false, false, nullptr));
    }
    // The defaults are a portrait phone of 320 by 480. The size is set before the first view()
    // call because loading lays the content out from it.
    std::shared_ptr<PlumoGameWall> wall(int orientation = 1, double w = 320, double h = 480) {
        auto wall = pf::ViewController::make<PlumoGameWall>(owner, orientation);
        wall->setScreenWidth(w);
        wall->setScreenHeight(h);
        wall->view(); // loads it
        return wall;
    }
    // Starts the publisher against a loopback backend: "plumobeta" (priority 7) is offered, the
    // installed "plumoalpha" and "plumodelta" are connected. Answers the configuration it served. The
    // backend takes no events, so every event stays in the store to be looked at.
    nlohmann::json start() {
        // The backend address, the device identifiers, the URL schemes and the API key are all in
        // place before startWithTaskFeedback(), so the first request and the first sorting of
        // offers already see them.
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
        pf::Application::shared().registerURLScheme("plumoalpha");
        pf::Application::shared().registerURLScheme("plumodelta");
        auto config = plumo::test::publisherConfigJson();
        // A priority unlike the list index makes the reported number traceable: the first offer
        // would have index 0, so a 7 in an impression must have come from the priority.
        config["advertisers"][0]["priority"] = 7;
        backend.answer("/rest/publisher/v2/devices/", 200, config.dump());
        auto& publisher = PlumoDefaultPublisher::sharedInstance();
        publisher.setApiKey("key");
        const auto f = plumo::test::recorder();
        publisher.startWithTaskFeedback(f);
        runFor(1.5);
        // EXPECT is used here because the method returns a value and gtest's fatal ASSERT macros
        // compile only in functions that return void. After a failure the test therefore runs on.
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
        EXPECT_TRUE(publisher.enabled());
        return config;
    }
    // Rebuilds the model from the configuration and tells its delegates, as a refresh does.
    static void rebuild(const nlohmann::json& json) {
        std::optional<pf::Error> error;
        // The running publisher and its event store are kept, so events counted after a rebuild
        // include those stored before it.
        const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
        model->fireAppOffersModelEvent(
            model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error),
                                       std::nullopt, false, false, nullptr));
    }
    // "type" of every stored tracking event, and "type:offer:position" of the offer impressions, once
    // the worker has stored what it was handed.
    std::vector<std::string> events() {
        auto& publisher = PlumoDefaultPublisher::sharedInstance();
        // Storing an event can take turns on both the main run loop and the worker, so one pass
        // may not be enough. A round queues a marker operation on the worker, waits for it to run,
        // then turns the main loop a little longer; three rounds let work that one side hands to
        // the other get through.
        for (int i = 0; i < 3; ++i) {
            // Shared ownership keeps the flag alive for the operation even if the wait below gives
            // up first.
            auto done = std::make_shared<std::atomic<bool>>(false);
            publisher.worker()->executor()->addOperation([done] { *done = true; });
            pf::RunLoop::main().runUntil([&] { return done->load(); });
            // The predicate is never true, so this simply turns the main loop until the 0.02
            // timeout is up.
            pf::RunLoop::main().runUntil([] { return false; }, 0.02);
        }
        std::vector<std::string> out; // an offer impression's position is its third parameter
        for (const auto& e :
             publisher.worker()->trackingEventHelper()->getAllEvents().value_or(std::vector<PlumoTrackingEvent>{})) {
            const auto type = e.type.value_or("");
            // The comparison is exact, so "IMPRESSION_GW" goes out unchanged, while an
            // "IMPRESSION" for plumobeta with a third parameter of 7 becomes
            // "IMPRESSION:plumobeta:7".
            out.push_back(type == "IMPRESSION"
                              ? type + ":" + e.advertiserId.value_or("") + ":" + std::to_string(e.paramater3)
                              : type);
        }
        return out;
    }
    // Compares whole strings, so counting "IMPRESSION_GW" does not pick up "IMPRESSION_GW_CLOSE".
    static long count(const std::vector<std::string>& events, const std::string& type) {
        return std::count(events.begin(), events.end(), type);
    }
    // Pictures of the host's "PlumoResources.bundle".
    static void writePicture(const std::string& name, int w, int h) {
        const std::string dir = pf::Sandbox::bundlePath() + "/PlumoResources.bundle/gamewall";
        pf::createDirectories(dir);
        // One flat colour is enough, since the tests look at the size of a picture and not at its
        // content.
        pf::Image::filled(w, h, pf::Color::rgb(200, 120, 0))->writePng(dir + "/" + name);
    }

    // Fixture members are destroyed after TearDown(), so the backend is still there while the
    // publisher that talks to it is being reset.
    plumo::test::LoopbackBackend backend;
    // The tests reset this pointer to get a wall without an owner. That works because the wall
    // does not keep its owner alive.
    std::shared_ptr<GameWallOwner> owner;
};

// The screen is 1024 by 768 in all cases, whatever the orientation, so differences in the header,
// margin and mask come from the device profile and the orientation value alone.
TEST_F(PlumoGameWallTest, OrientationPicksHeaderMarginsAndOrientationSet) {
    using VC = pf::ViewController;
    const struct {
        pf::DeviceProfile device;
        int orientation;
        double header, margin;
        unsigned mask;
    } cases[] = {{pf::DeviceProfile::Phone, 1, 52, 10, VC::kMaskPortrait},
                 {pf::DeviceProfile::Phone, 3, 64, 18, VC::kMaskLandscapeLeft | VC::kMaskLandscapeRight},
                 {pf::DeviceProfile::Phone, 4, 64, 18, VC::kMaskLandscapeLeft | VC::kMaskLandscapeRight},
                 {pf::DeviceProfile::Tablet, 1, 208, 40, VC::kMaskPortrait | VC::kMaskPortraitUpsideDown},
                 {pf::DeviceProfile::Tablet, 3, 128, 36, VC::kMaskLandscapeLeft | VC::kMaskLandscapeRight}};
    // Both pictures measure 30 by 20, so one expected button size serves the phone and the tablet.
    writePicture("close.png", 30, 20);
    writePicture("close@2x.png", 30, 20); // the tablet's pick
    for (const auto& c : cases) {
        pf::Device::setProfile(c.device);
        const auto w = wall(c.orientation, 1024, 768);
        EXPECT_EQ(w->header()->frame().size.height, c.header) << c.orientation;
        EXPECT_EQ(w->titleLabel()->frame().origin.x, c.margin) << c.orientation;
        EXPECT_EQ(w->titleLabel()->center().y, c.header / 2) << c.orientation;
        // The button keeps the margin on the right and is centred in the header. Portrait phone: x
        // = 1024 - 30 - 10 = 984 and y = 52 / 2 - 10 = 16. Landscape tablet: x = 1024 - 30 - 36 =
        // 958 and y = 128 / 2 - 10 = 54.
        EXPECT_EQ(w->closeButton()->frame(), (pf::Rect{1024 - 30 - c.margin, c.header / 2 - 10, 30, 20}))
            << c.orientation;
        EXPECT_EQ(w->contentScroll()->frame(), (pf::Rect{0, c.header, 1024, 768 - c.header}));
        EXPECT_EQ(w->supportedInterfaceOrientations(), c.mask) << c.orientation;
        EXPECT_EQ(w->preferredInterfaceOrientationForPresentation(), c.orientation);
        EXPECT_EQ(w->offers()->orientation(), c.orientation);
    }
    EXPECT_TRUE(pf::Application::shared().isStatusBarHidden());
}

TEST_F(PlumoGameWallTest, ListsNotConnectedOffersAboveTheInstalledAppsAndReportsTheirImpressionText) {
    build(4);
    const auto w = wall();
    ASSERT_EQ(w->offers()->offers().size(), 4u);
    ASSERT_EQ(w->installedApps()->offers().size(), 1u);
    EXPECT_EQ(w->installedApps()->offers()[0]->ident, "plumoinst");
    EXPECT_EQ(w->offers()->frame().origin.y, 0);
    EXPECT_EQ(w->installedApps()->frame().origin.y, w->offers()->frame().maxY());
    // The strip fills the scroll view below the content.
    EXPECT_GE(w->installedApps()->frame().maxY(), w->contentScroll()->frame().size.height);

    auto a = std::make_shared<PlumoAppOffer>(), b = std::make_shared<PlumoAppOffer>();
    a->ident = "a", a->priority = 3, b->ident = "b", b->priority = 5;
    // The text is a flat list of ident and priority pairs in list order. A comma stands between
    // values but not after the last, and an empty list gives an empty string.
    EXPECT_EQ(PlumoGameWall::offerImpressionsText({a, b}), "a,3,b,5");
    EXPECT_EQ(PlumoGameWall::offerImpressionsText({a}), "a,3");
    EXPECT_EQ(PlumoGameWall::offerImpressionsText({}), "");
}

TEST_F(PlumoGameWallTest, AModelChangeRebuildsTheListCollapsed) {
    build(4);
    const auto w = wall();
    w->offers()->expandList();
    // Expanding is animated; the expand button and the content size are checked once the animation
    // has had time to end.
    runFor(0.6);
    EXPECT_FALSE(w->offers()->expandButton());
    EXPECT_EQ(w->contentScroll()->contentSize(),
              (pf::Size{320, w->offers()->frame().size.height + w->installedApps()->frame().size.height}))
        << "the scroll content grows once the list has expanded";
    // Holding the old list keeps its address from being reused, so the comparison below really
    // tells two lists apart, and its superview can still be asked for.
    const auto before = w->offers();
    build(5);
    EXPECT_NE(w->offers(), before);
    EXPECT_EQ(before->superview(), nullptr);
    EXPECT_TRUE(w->offers()->expandButton()) << "collapsed again";
    EXPECT_EQ(w->offers()->offers().size(), 5u);
}

TEST_F(PlumoGameWallTest, ReportsItsImpressionsAndItsCloseAndStartsTappedAppsThroughThePublisher) {
    auto config = start();
    const auto w = wall();
    ASSERT_EQ(w->offers()->offers().size(), 1u);
    auto heard = events();
    EXPECT_EQ(count(heard, "IMPRESSION_GW"), 1);
    EXPECT_EQ(count(heard, "IMPRESSION:plumobeta:7"), 1) << "the list's text plumobeta,7";

    // A model change rebuilds the content and reports the listed offers again, not the wall.
    config["advertisers"][0]["name"] = "Beta, renamed";
    rebuild(config);
    heard = events();
    EXPECT_EQ(count(heard, "IMPRESSION_GW"), 1);
    EXPECT_EQ(count(heard, "IMPRESSION:plumobeta:7"), 2);

    // A tap on an installed app starts it.
    const auto& apps = w->installedApps()->buttons();
    const auto alpha =
        std::find_if(apps.begin(), apps.end(), [](const auto& b) { return b->gameId() == "plumoalpha"; });
    // This has to be fatal, because the iterator is dereferenced on the next line.
    ASSERT_NE(alpha, apps.end());
    (*alpha)->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    // The app is opened some time after the tap, so the loop turns until the URL shows up. The
    // emptiness check comes first because back() on an empty list is undefined.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] {
        const auto& urls = pf::Application::shared().openedURLs();
        return !urls.empty() && urls.back() == "plumoalpha://start?customData=cd";
    }));

    // Every press of close is reported, with or without an owner to close the wall.
    w->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    // From here on the wall has no owner to ask, yet the second press must still be stored, which
    // brings the count to two.
    owner.reset();
    w->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(count(events(), "IMPRESSION_GW_CLOSE"), 2);
}

TEST_F(PlumoGameWallTest, AnEmptyListReportsNoOfferImpressions) {
    auto config = start();
    config["advertisers"] = nlohmann::json::array();
    // The offers are removed before the wall is made. A wall opened earlier would have listed
    // plumobeta and already reported an impression for it.
    rebuild(config);
    const auto w = wall();
    EXPECT_TRUE(w->offers()->offers().empty());
    EXPECT_FALSE(w->installedApps()->offers().empty());
    const auto heard = events();
    EXPECT_EQ(count(heard, "IMPRESSION_GW"), 1);
    // The colon in the prefix matters: rfind() at position 0 is a "starts with" test, and without
    // the colon it would also match "IMPRESSION_GW".
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const auto& e) { return e.rfind("IMPRESSION:", 0) == 0; }),
              0);
}

TEST_F(PlumoGameWallTest, CloseAsksTheOwnerAndNeverDismissesItself) {
    auto w = wall();
    w->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(owner->closes, 1);
    owner.reset();
    w->closeOfferwall(); // no owner: the wall stays, nothing breaks
    EXPECT_TRUE(w->isViewLoaded());
}

TEST_F(PlumoGameWallTest, WithoutTheHostsPicturesTheCloseButtonPillsAndCoinsAreDrawnAndCloseWorksByTouch) {
    build(2);
    const auto w = wall();
    const auto close = w->closeButton()->frame();
    // No picture was written, so the button has its drawn size of 30 by 30: x = 320 - 30 - 10 =
    // 280 and y = 26 - 15 = 11.
    EXPECT_EQ(close, (pf::Rect{320 - 30 - 10, 52 / 2 - 15, 30, 30}));
    ASSERT_TRUE(w->closeButton()->currentBackgroundImage());
    EXPECT_TRUE(w->coinsView()->image());
    EXPECT_GT(w->coinsView()->frame().size.width, 0);
    for (const auto& row : w->offers()->rows()) {
        EXPECT_TRUE(row->pill()->currentBackgroundImage());
        EXPECT_GE(row->pill()->frame().size.height, 26);
    }
    // A touch in the middle of the drawn button lands on it and closes the wall.
    const pf::Point middle = w->header()->convertPointToView({close.midX(), close.midY()}, w->view().get());
    const auto hit = w->view()->hitTest(middle);
    // Fatal, because the static cast below is valid only when the view that was hit is the button.
    ASSERT_EQ(hit, w->closeButton());
    std::static_pointer_cast<pf::Button>(hit)->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(owner->closes, 1);
}

TEST_F(PlumoGameWallTest, ADroppedWallIsFreedThoughTheModelStillListsIt) {
    build(4);
    std::weak_ptr<PlumoGameWall> gone;
    {
        const auto w = wall();
        // The tap starts the expand animation, so the wall is dropped while that work is still
        // under way. A callback holding the wall strongly would keep it alive.
        w->offers()->expandButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        gone = w;
    }
    // Lets the animation run past its end without the wall before asking whether the wall is gone.
    runFor(0.6);
    EXPECT_TRUE(gone.expired()) << "its list, strip and buttons hold it only weakly";
    build(5); // the model tells a wall that is gone: nothing happens
}

} // namespace
