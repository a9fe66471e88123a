/*
 * Puts up the banner that offers an app update or tells of a privacy change, and moves time on by
 * hand to check what it does when. Values go into a shared apps grid, show() asks for a banner on
 * a root view, and runFor() steps through the slide, the automatic close and the storing of a
 * privacy id. Links the banner opens are collected by a handler instead of reaching a browser.
 * That a banner was shown is remembered outside the fixture, so setup resets it, and a later app
 * run is played by clearing that mark while the stored privacy id stays.
 */
#include "Classes/Shell/Y4UpdateAppBanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "support/ShellTestEnv.h"

namespace {

class Y4UpdateAppBannerTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        // The banner is refused without a network, so a reachable one is put in place here and the
        // tests do not hang on the machine's own connection.
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4HttpProxyHelper::resetForTests();
        Y4UpdateAppBanner::resetForTests();
        // The fixture keeps its own pointer to the grid it makes the shared one, so a test changes
        // what the banner reads by setting values on it.
        grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(grid);
        // Returning true reports the link as opened. The handler holds this, which is why TearDown
        // replaces it before the fixture is destroyed.
        pf::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // A window run: web links reach the desktop, here the handler.
        pf::Application::shared().setOpensLinksOnDesktop(true);
        host = addRootView();
    }
    void TearDown() override {
        Y4UpdateAppBanner::resetForTests();
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        pf::Reachability::setStandIn(std::nullopt);
        ShellTestEnv::TearDown();
    }
    void offerUpdate() {
        grid->setUpdateUrl(std::string("https://store.example/corvo"));
        grid->setUpdateTitle(std::string("Corvo 2 is here"));
    }
    // The id decides whether the notice counts as seen, so a test passes a new id to make the same
    // title and link show again.
    void offerPrivacy(const std::string& id) {
        grid->setPrivacyUpdateId(id);
        grid->setPrivacyUpdateTitle(std::string("Our privacy policy changed"));
        grid->setPrivacyUpdateUrl(std::string("https://example.com/privacy"));
    }
    // Tells whether a banner was put up. The delay is the time in seconds before the slide starts,
    // and the times checked in the tests are counted with it.
    bool show(double delay = 0.2) {
        return Y4UpdateAppBanner::showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(host, false, 0,
                                                                                                  delay);
    }

    std::shared_ptr<Y4AppsGrid> grid;
    std::shared_ptr<pf::View> host;
    std::vector<std::string> opened;
};

TEST_F(Y4UpdateAppBannerTest, UpdateBannerSlidesInAndClosesItselfOncePerRun) {
    offerUpdate();
    ASSERT_TRUE(show());
    auto banner = Y4UpdateAppBanner::getUpdateBannerView();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isPrivacyBanner());
    EXPECT_EQ(banner->titleLabel()->text(), "Corvo 2 is here");
    EXPECT_EQ(banner->actionLabel()->text(), "Update Now");
    // frame() holds the resting place from the start, while presentationFrame() follows the slide.
    // That is why y is 0 here and still minus the height further down.
    const pf::Rect f = banner->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, (host->frame().width() - f.width()) / 2) << "centred";
    EXPECT_DOUBLE_EQ(f.origin.y, 0) << "its final place";
    EXPECT_EQ(banner->superview(), host);
    EXPECT_FALSE(banner->isUserInteractionEnabled()) << "no taps while it slides";

    // Starts after 0.2 s, arrives 1.5 s later: above the edge until then.
    runFor(0.19);
    // At 0.19 s the delay of 0.2 s has not run out, so the slide has not begun.
    EXPECT_DOUBLE_EQ(banner->presentationFrame().origin.y, -f.height()) << "just above the edge";
    // This makes 0.99 s, about 0.79 s into a slide of 1.5 s, so the banner is strictly between its
    // two ends.
    runFor(0.8);
    EXPECT_GT(banner->presentationFrame().origin.y, -f.height());
    EXPECT_LT(banner->presentationFrame().origin.y, 0);
    // 0.19 + 0.8 + 0.76 is 1.75 s, just past the arrival at 0.2 + 1.5 = 1.7 s. From there on taps
    // are taken.
    runFor(0.76);
    EXPECT_DOUBLE_EQ(banner->presentationFrame().origin.y, 0);
    EXPECT_TRUE(banner->isUserInteractionEnabled());

    // Brings the clock to 9.9 s, and the 0.2 s after it to 10.1 s, so the close is pinned to
    // within 0.1 s either side of 10 s.
    runFor(10.0 - 1.75 - 0.1);
    EXPECT_TRUE(banner->superview()) << "still there just before 10 s";
    runFor(0.2);
    EXPECT_FALSE(banner->superview());
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(show()) << "one banner a run";
}

TEST_F(Y4UpdateAppBannerTest, TapOpensTheLinkAtOnceAndStopsTheAutomaticClose) {
    offerUpdate();
    ASSERT_TRUE(show());
    // Past the arrival at 1.7 s, since a touch during the slide would not be taken.
    runFor(2.0);
    auto banner = Y4UpdateAppBanner::getUpdateBannerView();
    ASSERT_TRUE(banner);
    pf::HeadlessBackend backend;
    // Touch down anywhere on it is enough.
    backend.touchDown(banner->convertPointToView({3, 3}, nullptr));
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/corvo"});
    EXPECT_FALSE(banner->superview());
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView());
    // The finger lifts after the banner has gone, and the 20 s that follow pass the time of the
    // automatic close. Neither may open the link a second time.
    backend.touchUp(banner->convertPointToView({3, 3}, nullptr));
    runFor(20);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(Y4UpdateAppBannerTest, PrivacyBannerGoesFirstAndIsRememberedTwoSecondsAfterItsDelay) {
    offerUpdate();
    offerPrivacy("p7");
    ASSERT_TRUE(show(0.2));
    auto banner = Y4UpdateAppBanner::getUpdateBannerView();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isPrivacyBanner());
    EXPECT_EQ(banner->tag(), Y4UpdateAppBanner::kPrivacyBannerTag);
    EXPECT_FALSE(banner->actionLabel()) << "no action button";
    EXPECT_EQ(banner->titleLabel()->text(), "Our privacy policy changed");
    auto& defaults = pf::UserDefaults::standard();
    // Still short of 0.2 + 2 = 2.2 s, when the id is stored; the next step of 0.2 s reaches 2.3 s
    // and passes it.
    runFor(2.1);
    EXPECT_FALSE(defaults.stringForKey(Y4UpdateAppBanner::kSeenPrivacyIdKey));
    runFor(0.2);
    EXPECT_EQ(defaults.stringForKey(Y4UpdateAppBanner::kSeenPrivacyIdKey), std::string("p7"));
    runFor(3.0); // closes delay + 5 s after creation
    EXPECT_FALSE(banner->superview());
    EXPECT_FALSE(show()) << "the update banner waits for a later run";

    // A later run: the same id stays away (the update banner comes), a new one shows again.
    Y4UpdateAppBanner::resetUpdateBannerShown();
    // Clearing the mark leaves the stored "p7" alone, so the same notice is passed over and the
    // update offer gets its turn.
    ASSERT_TRUE(show());
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView()->isPrivacyBanner());
    // The update banner is still up at this point. Clearing the mark is enough for show() to
    // succeed again, and the accessor then gives the newer banner.
    Y4UpdateAppBanner::resetUpdateBannerShown();
    offerPrivacy("p8");
    ASSERT_TRUE(show());
    EXPECT_TRUE(Y4UpdateAppBanner::getUpdateBannerView()->isPrivacyBanner());
}

TEST_F(Y4UpdateAppBannerTest, PrivacyBannerRemovedEarlyIsNotRememberedAndTappedOneIs) {
    offerPrivacy("p1");
    ASSERT_TRUE(show(0.2));
    // The result tells whether there was a banner to remove, hence true and then false.
    EXPECT_TRUE(Y4UpdateAppBanner::removeUpdateBanner());
    EXPECT_FALSE(Y4UpdateAppBanner::removeUpdateBanner());
    // Runs well past 2.2 s, when the id would have been stored had the banner stayed up.
    runFor(5);
    auto& defaults = pf::UserDefaults::standard();
    EXPECT_FALSE(defaults.stringForKey(Y4UpdateAppBanner::kSeenPrivacyIdKey));

    Y4UpdateAppBanner::resetUpdateBannerShown();
    ASSERT_TRUE(show(0.2));
    // Calls the tap's action directly, with no wait for the slide. The id is stored at once here,
    // not two seconds after the delay.
    Y4UpdateAppBanner::getUpdateBannerView()->getIt();
    EXPECT_EQ(defaults.stringForKey(Y4UpdateAppBanner::kSeenPrivacyIdKey), std::string("p1"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/privacy"});
}

TEST_F(Y4UpdateAppBannerTest, NothingWithoutNetworkOrServerValues) {
    EXPECT_FALSE(show()) << "no update URL";
    grid->setUpdateUrl(std::string(""));
    EXPECT_FALSE(show()) << "empty update URL";
    // With both offers in place, the network is the one thing left that can refuse the banner.
    offerUpdate();
    offerPrivacy("p1");
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(show());
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView());
    EXPECT_TRUE(host->subviews().empty());
}

TEST_F(Y4UpdateAppBannerTest, ConfirmBlockTakesTheTapInsteadOfTheLink) {
    offerUpdate();
    int confirmed = 0;
    // With a block set, a tap calls it once and opens nothing itself, so opening the link is left
    // to the block.
    Y4UpdateAppBanner::setUpdateLinkOpenConfirmBlock([&] { ++confirmed; });
    ASSERT_TRUE(show());
    Y4UpdateAppBanner::getUpdateBannerView()->getIt();
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Y4UpdateAppBannerTest, TabletLayout) {
    offerUpdate();
    ASSERT_TRUE(show());
    auto banner = Y4UpdateAppBanner::getUpdateBannerView();
    const pf::Rect icon = banner->iconView()->frame();
    EXPECT_EQ(icon.origin, pf::Point(36, 28));
    EXPECT_EQ(icon.size, pf::Size(100, 100));
    // The title starts 19 points right of the icon, whose right edge is at 36 + 100 = 136.
    EXPECT_DOUBLE_EQ(banner->titleLabel()->frame().origin.x, 155);
}

// The icon's corners are rounded off: a red icon on a white backdrop leaves the corner pixel
// white and fills the middle.
TEST_F(Y4UpdateAppBannerTest, IconHasRoundedCorners) {
    auto red = [] {
        pf::Canvas canvas(100, 100);
        canvas.clear(pf::Color::rgb(255, 0, 0));
        return canvas.makeImage();
    };
    for (const auto profile : {pf::DeviceProfile::Tablet, pf::DeviceProfile::Phone}) {
        pf::Device::setProfile(profile);
        const bool pad = profile == pf::DeviceProfile::Tablet;
        // Made by the factory instead of show(), so the test can hand in its own picture and get a
        // second banner for the other profile.
        auto banner = Y4UpdateAppBanner::initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(
            pf::Rect(0, 0, 0, 0), "https://store.example/corvo", std::nullopt, std::nullopt, red(), false, 10.0);
        auto icon = banner->iconView();
        EXPECT_EQ(icon->cornerRadius(), pad ? 22 : 11);
        EXPECT_TRUE(icon->clipsToBounds());
        auto backdrop = pf::View::make<pf::View>(icon->bounds());
        backdrop->setBackgroundColor(pf::Color::white());
        // Moved out of the banner and set to its own bounds, the icon covers the backdrop exactly,
        // so its corners fall on the corners of the canvas.
        icon->removeFromSuperview();
        icon->setFrame(icon->bounds());
        backdrop->addSubview(icon);
        pf::Canvas canvas(int(icon->bounds().width()), int(icon->bounds().height()));
        backdrop->drawHierarchy(canvas);
        auto image = canvas.makeImage();
        const int side = int(icon->bounds().width());
        // Even the smaller radius clears this pixel: with 11, the pixel's middle is about 14.8
        // from the centre of the arc (10.5 across and 10.5 down), so the white backdrop shows.
        EXPECT_EQ(corvo::test::rgbAt(*image, 0, 0), (corvo::test::Rgb{255, 255, 255})) << (pad ? "pad" : "phone");
        EXPECT_EQ(corvo::test::rgbAt(*image, side - 1, side - 1), (corvo::test::Rgb{255, 255, 255}));
        EXPECT_EQ(corvo::test::rgbAt(*image, side / 2, side / 2), (corvo::test::Rgb{255, 0, 0}));
    }
    // The tablet layout test relies on this profile without setting it.
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
}

} // namespace
