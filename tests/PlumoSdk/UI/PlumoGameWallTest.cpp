/*
 * Runs the whole wall against the shared publisher's offers model. build() puts a configuration
 * into that model and fires the resulting event, and wall() makes and loads a wall that shows its
 * offers above the installed apps. Calling build() before wall() sets the starting content;
 * calling it again while a wall is loaded makes that wall replace its list. The wall never closes
 * itself: it asks its delegate, which the tests count.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"
#include "PlumoSdk/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWall.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallOffers.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

struct Owner : PlumoGameWallDelegate {
    int closes = 0;
    void closePlumoGameWall() override { ++closes; }
};

class PlumoGameWallTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        pf::Device::setProfile(pf::DeviceProfile::Phone);
        owner = std::make_shared<Owner>();
    }
    // The publisher goes first, while the test environment is still up, and the next test starts
    // with a new one.
    void TearDown() override {
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
    // Offers "plumo0".."plumoN-1" not connected, and one installed, connected app.
    static void build(int offers) {
        // Written before the configuration is applied, and names the same app as
        // "installedAdvertisers" below. The stream is a temporary, so the file is flushed and
        // closed by the end of this statement.
        std::ofstream(pf::Sandbox::libraryPath() + "/accounts.json") << R"({"apps": ["plumoinst"]})";
        // An explicit array keeps the value an empty list when offers is 0; a default json value
        // would be null.
        nlohmann::json advertisers = nlohmann::json::array();
        for (int i = 0; i < offers; ++i)
            advertisers.push_back({{"applicationId", "plumo" + std::to_string(i)},
                                   {"name", "Game"},
                                   {"priority", i},
                                   {"startURI", "plumo" + std::to_string(i) + "://start"},
                                   {"clickUrl", "https://127.0.0.1:9/click"}});
        // The click addresses point at the local machine, so following one would not leave it.
        const nlohmann::json json = {{"enabled", true},
                                     {"advertisers", advertisers},
                                     {"installedAdvertisers",
                                      {{{"applicationId", "plumoinst"},
                                        {"name", "Installed"},
                                        {"startURI", "plumoinst://start"},
                                        {"clickUrl", "https://127.0.0.1:9/click"}}}}};
        std::optional<pf::Error> error;
        auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
        ASSERT_FALSE(error);
        // This is the model the wall works from, so build() needs no reference to a wall.
        auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
        // updateConfiguration() only returns the event. Firing it is what tells the delegates,
        // among them a wall that is already loaded.
        model->fireAppOffersModelEvent(model->updateConfiguration(config, std::nullopt, false, false, nullptr));
    }
    // Sets the screen size before view(), because loading lays out the header and the scroll view
    // from it. The default is an upright phone of 320 by 480.
    std::shared_ptr<PlumoGameWall> wall(int orientation = 1, double w = 320, double h = 480) {
        auto wall = std::make_shared<PlumoGameWall>(owner, orientation);
        wall->setScreenWidth(w);
        wall->setScreenHeight(h);
        wall->view(); // loads it
        return wall;
    }
    std::shared_ptr<Owner> owner;
};

TEST_F(PlumoGameWallTest, OrientationPicksHeaderMarginsAndOrientationSet) {
    using VC = pf::ViewController;
    // Header height and margin depend on both device and orientation. Either landscape value
    // allows both landscape directions, while only the tablet also allows portrait upside down.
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
    for (const auto& c : cases) {
        pf::Device::setProfile(c.device);
        const auto w = wall(c.orientation, 1024, 768);
        EXPECT_EQ(w->header()->frame().size.height, c.header) << c.orientation;
        EXPECT_EQ(w->titleLabel()->frame().origin.x, c.margin) << c.orientation;
        // The scroll view takes all that the header leaves: for the upright phone, 768 - 52 = 716.
        // The size is the same in each case, so only the header changes the result.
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
    // The strip starts exactly where the list ends, so a list of a different height has to move it
    // too.
    EXPECT_EQ(w->installedApps()->frame().origin.y, w->offers()->frame().maxY());
    // The strip fills the scroll view below the content.
    EXPECT_GE(w->installedApps()->frame().maxY(), w->contentScroll()->frame().size.height);

    auto a = std::make_shared<PlumoAppOffer>(), b = std::make_shared<PlumoAppOffer>();
    a->ident = "a", a->priority = 3, b->ident = "b", b->priority = 5;
    // Each offer adds its identifier and priority, joined by commas with none at the end. The
    // given order is kept, and no offers give an empty string.
    EXPECT_EQ(PlumoGameWall::offerImpressionsText({a, b}), "a,3,b,5");
    EXPECT_EQ(PlumoGameWall::offerImpressionsText({a}), "a,3");
    EXPECT_EQ(PlumoGameWall::offerImpressionsText({}), "");
}

TEST_F(PlumoGameWallTest, AModelChangeRebuildsTheListCollapsed) {
    build(4);
    const auto w = wall();
    w->offers()->expandList();
    // Long enough for the expansion to finish, so the change arrives at a list that is fully open
    // and has no bar.
    runFor(0.6);
    EXPECT_FALSE(w->offers()->expandButton());
    // Keeps the old list alive, so it can be compared with the new one and seen to have left the
    // view tree.
    const auto before = w->offers();
    // Five offers are again more than the three rows an upright phone shows, so the new list must
    // have a bar; the open state is not carried over.
    build(5);
    EXPECT_NE(w->offers(), before);
    EXPECT_EQ(before->superview(), nullptr);
    EXPECT_TRUE(w->offers()->expandButton()) << "collapsed again";
    EXPECT_EQ(w->offers()->offers().size(), 5u);
}

TEST_F(PlumoGameWallTest, CloseAsksTheOwnerAndNeverDismissesItself) {
    auto w = wall();
    // The close button acts on touch down and leads to one call to the owner, which is left to
    // take the wall away.
    w->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(owner->closes, 1);
    owner.reset();
    w->closeOfferwall(); // no owner: the wall stays, nothing breaks
    EXPECT_TRUE(w->isViewLoaded());
}

} // namespace
