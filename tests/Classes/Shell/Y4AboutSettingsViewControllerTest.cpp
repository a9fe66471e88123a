#include "Classes/Shell/Y4AboutSettingsViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "support/RecordingWebView.h"
#include "support/ShellTestEnv.h"

namespace {

// Keeps child mode in a plain field, so a test reads directly what the screen wrote through
// setChildMode.
struct AboutSettingsViewControllerHost : Y4ShellHost {
    bool on = false;
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 2u; }
    bool childMode() const override { return on; }
    void setChildMode(bool v) override { on = v; }
};

// One list for both calls keeps their order, which matters: the hint has to be asked for before
// the close.
struct AboutSettingsViewControllerPresenter : Y4AboutSettingsViewControllerDelegate {
    std::vector<std::string> calls;
    void showInfoInstructionAlert() override { calls.push_back("hint"); }
    void closeTarvoltAbout() override { calls.push_back("close"); }
};

class Y4AboutSettingsViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4HttpProxyHelper::resetForTests();
        pf::AlertView::resetForTests();
        Y4ShellHost::install(host);
        // A fixed number makes the gate's question the same on each run, should a gate ever
        // appear.
        Y4ParentalGateView::setRandomSource([] { return 4u; });
        grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(grid);
        // The handler captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        pf::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // A window run: web links reach the desktop, here the handler.
        pf::Application::shared().setOpensLinksOnDesktop(true);
    }
    // These settings are static or shared and would carry over into later tests, so they are
    // undone here, before the base environment goes down.
    void TearDown() override {
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        Y4ParentalGateView::setRandomSource({});
        pf::AlertView::resetForTests();
        pf::Reachability::setStandIn(std::nullopt);
        ShellTestEnv::TearDown();
    }
    // The delegate is set before the window takes the screen, so no call the screen makes while
    // being shown can miss the presenter.
    std::shared_ptr<Y4AboutSettingsViewController> open() {
        auto screen = pf::ViewController::make<Y4AboutSettingsViewController>();
        screen->setDelegate(presenter);
        window->setRootViewController(screen);
        return screen;
    }
    // Changes the value first and then sends the event, the order a real tap gives, so the handler
    // reads the new state.
    static void flip(pf::Switch& s) {
        s.setOn(!s.isOn());
        s.sendActionsForControlEvents(pf::ControlEvent::ValueChanged);
    }
    // Looks exactly two levels below the window, where a gate sits inside an overlay. The result
    // is null when none is up, which is what the child mode test relies on.
    std::shared_ptr<Y4ParentalGateView> gate() const {
        for (const auto& overlay : window->subviews())
            for (const auto& v : overlay->subviews())
                if (auto g = std::dynamic_pointer_cast<Y4ParentalGateView>(v))
                    return g;
        return nullptr;
    }

    // A member, so it is in place before SetUp runs and stays until the fixture is destroyed; web
    // views made by the screens in between are the recording kind.
    corvo::test::RecordingWebView::Install webViews;
    std::shared_ptr<AboutSettingsViewControllerHost> host = std::make_shared<AboutSettingsViewControllerHost>();
    std::shared_ptr<AboutSettingsViewControllerPresenter> presenter =
        std::make_shared<AboutSettingsViewControllerPresenter>();
    std::shared_ptr<Y4AppsGrid> grid;
    std::vector<std::string> opened;
};

TEST_F(Y4AboutSettingsViewControllerTest, SocialIconsFollowTheGridAndTheLinkFillsOnlyItsPlaceholder) {
    // The address holds both the placeholder %@ and an escaped percent sign. The page id must
    // replace the first while %25 stays untouched, so the link cannot simply be used as a format
    // string.
    grid->updateAppsGridWithJSONDictIsCachedData({{"aboutFBUrl", "https://social.example/%@?ref=100%25"},
                                                  {"aboutTWUrl", "0"},
                                                  {"subscriptionEmail", "news@corvo.example"}},
                                                 true);
    // The grid keeps the address unfilled; the placeholder is replaced when the icon is touched.
    ASSERT_EQ(grid->aboutFBLink(), "https://social.example/%@?ref=100%25");
    ASSERT_TRUE(grid->newsletterSubscribeEmail());
    auto screen = open();
    ASSERT_EQ(screen->socialButtons().size(), 2u) << "Facebook and newsletter; a link of 0 has no icon";
    EXPECT_LT(screen->socialButtons()[0]->frame().x(), screen->socialButtons()[1]->frame().x());
    // The icon acts when the finger goes down, so no TouchUpInside is needed for the link to open.
    screen->socialButtons()[0]->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              std::string("https://social.example/") + Y4AboutSettingsViewController::kSocialPageId + "?ref=100%25");

    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    screen->touchFacebook();
    // Still the one address from before: offline, the touch leads to the alert and not to the
    // opener.
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "No internet connection");
}

// On and off both take effect at once: this screen asks no grown-ups' question.
TEST_F(Y4AboutSettingsViewControllerTest, ChildModeGoesOnAndOffAtOnceAndCloseAsksForTheHint) {
    auto screen = open();
    EXPECT_TRUE(screen->socialButtons().empty());
    flip(*screen->childModeSwitch());
    EXPECT_TRUE(host->on) << "on needs no question";
    EXPECT_FALSE(gate());

    screen->closeView();
    // Child mode is on at this point, so the presenter is asked for the hint before the close.
    // With it off, the second half of the test expects the close alone.
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"hint", "close"}));

    // Emptied so that the second closing is judged on its own calls.
    presenter->calls.clear();
    flip(*screen->childModeSwitch());
    EXPECT_FALSE(host->on) << "off needs no question either";
    EXPECT_FALSE(gate());
    EXPECT_TRUE(Y4KeyOverlayView::allActiveWindowViews().empty());
    screen->closeView();
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"close"}));
}

// The Settings row's title starts at the row's left edge, the arrow at its right.
TEST_F(Y4AboutSettingsViewControllerTest, TheSettingsRowIsLeftAligned) {
    auto screen = open();
    std::shared_ptr<pf::Button> settings;
    // A std::function and not a plain lambda, because the search calls itself by name for the
    // subviews. If several buttons had this title, the last one visited would be kept.
    std::function<void(const std::shared_ptr<pf::View>&)> find = [&](const std::shared_ptr<pf::View>& v) {
        if (auto b = std::dynamic_pointer_cast<pf::Button>(v); b && b->currentTitle() == "Settings")
            settings = b;
        for (const auto& sub : v->subviews())
            find(sub);
    };
    find(screen->view());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->contentHorizontalAlignment(), pf::ContentHorizontalAlignment::Left);
    // The title's frame is set by layout, so it has to be brought up to date before it is read.
    settings->layoutIfNeeded();
    EXPECT_LT(settings->titleLabel()->frame().x(), 2.0);
}

// With the app's own bundle, on a tablet and on a phone: the three social buttons, the settings box
// and the footer all show pictures (not empty frames), and the footer sits at the bottom.
class Y4AboutSettingsViewControllerPicturesTest : public Y4AboutSettingsViewControllerTest,
                                                  public ::testing::WithParamInterface<pf::DeviceProfile> {};

TEST_P(Y4AboutSettingsViewControllerPicturesTest, IconsBoxAndFooterShowTheBundlesPictures) {
    // The profile and the bundle path come before the screen is made, since icon sizes, spacing
    // and pictures are chosen from them.
    pf::Device::setProfile(GetParam());
    pf::Sandbox::setBundlePath(pf::Sandbox::buildBundlePath());
    grid->updateAppsGridWithJSONDictIsCachedData({{"aboutFBUrl", "https://social.example/%@"},
                                                  {"aboutTWUrl", "https://short.example/corvo"},
                                                  {"subscriptionEmail", "news@corvo.example"}},
                                                 true);
    // Loaded on its own, at the size it gives itself (a form sheet on a tablet, the screen elsewhere).
    auto screen = pf::ViewController::make<Y4AboutSettingsViewController>();
    auto root = screen->view();
    const bool pad = pf::Device::isPad();
    const double side = pad ? 50 : 40;
    ASSERT_EQ(screen->socialButtons().size(), 3u);
    for (const auto& button : screen->socialButtons()) {
        ASSERT_TRUE(button->currentImage());
        EXPECT_EQ(button->currentImage()->size(), (pf::Size{side, side}));
    }
    // The row is centred on the screen's width as if each icon were as wide as the mail picture.
    const double first = std::trunc(((pad ? 540 : 320) - 3 * (side + (pad ? 22 : 7)) - (pad ? 11 : 3.5)) / 2);
    // On the tablet (540 - 3 * 72 - 11) / 2 = 156.5 is cut to 156, and the gap of 22 puts the
    // first icon at 178. On the phone (320 - 3 * 47 - 3.5) / 2 = 87.75 is cut to 87, and the gap
    // of 7 gives 94.
    EXPECT_EQ(screen->socialButtons()[0]->frame().x(), first + (pad ? 22 : 7));

    std::shared_ptr<pf::ImageView> footer, box;
    // The views have no accessors, so they are told apart by shape. The footer is the last image
    // view that does not start at the top, and the box is a plain View with children, whose first
    // child should be its background. The exact typeid comparison keeps subclasses such as buttons
    // out of the second case.
    for (const auto& v : root->subviews()) {
        if (auto image = std::dynamic_pointer_cast<pf::ImageView>(v); image && v->frame().y() > 0)
            footer = image;
        else if (typeid(*v) == typeid(pf::View) && !v->subviews().empty())
            box = std::dynamic_pointer_cast<pf::ImageView>(v->subviews().front());
    }
    ASSERT_TRUE(footer && footer->image());
    EXPECT_EQ(footer->frame().maxY(), root->bounds().height());
    EXPECT_EQ(footer->frame().width(), pad ? 540 : 320);
    ASSERT_TRUE(box && box->image()) << "the settings box has its background";
    EXPECT_GT(box->frame().height(), 0);

    // The picture of the screen: the footer strip under the icons, not the window's colour.
    pf::Canvas canvas(int(root->bounds().width()), int(root->bounds().height()));
    // Draws the view tree straight into the canvas; this screen was never put into a window.
    root->drawHierarchy(canvas);
    const auto shot = canvas.makeImage();
    // The picture is written to disk only when the variable names a directory; the pixel checks
    // below run either way.
    if (const char* dir = std::getenv("CORVO_TEST_PICTURES"))
        shot->writePng(std::string(dir) + "/about-settings-" + (pad ? "tablet" : "phone") + ".png");
    const double footerY = footer->frame().maxY() - 2;
    // Sampled 2 points above the footer's lower edge. A colour within 8 of this one would mean
    // that the backdrop shows through where the strip should be.
    EXPECT_FALSE(corvo::test::near(corvo::test::rgbAt(*shot, 2, int(footerY)), corvo::test::Rgb{120, 170, 90}, 8));
    const pf::Rect icon = screen->socialButtons()[2]->frame();
    // A tenth of the side above the centre, which is 5 points on the tablet and 4 on the phone.
    EXPECT_EQ(corvo::test::rgbAt(*shot, int(icon.midX()), int(icon.midY() - side * 0.1)),
              (corvo::test::Rgb{255, 255, 255}))
        << "the envelope is white in the middle of the mail icon";
}

INSTANTIATE_TEST_SUITE_P(Y4AboutSettingsViewController, Y4AboutSettingsViewControllerPicturesTest,
                         ::testing::Values(pf::DeviceProfile::Tablet, pf::DeviceProfile::Phone),
                         [](const ::testing::TestParamInfo<pf::DeviceProfile>& info) {
                             // Names the runs by device instead of by index, so a failure says
                             // which layout broke.
                             return std::string(info.param == pf::DeviceProfile::Tablet ? "Tablet" : "Phone");
                         });

TEST_F(Y4AboutSettingsViewControllerTest, CleanUpLetsThePageGoAndTheLabelIsOnlyKept) {
    auto screen = open();
    // The test holds the page itself, so it can still check that the page left its superview after
    // the screen has dropped it.
    auto page = screen->webView();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->superview());
    EXPECT_FALSE(screen->svnInfoLabel()) << "nothing makes one";
    auto label = pf::View::make<pf::Label>();
    screen->setSvnInfoLabel(label);
    EXPECT_EQ(screen->svnInfoLabel(), label);
    screen->viewCleanUp();
    EXPECT_FALSE(screen->webView());
    EXPECT_FALSE(page->superview());
    screen->viewCleanUp(); // twice is harmless
}

} // namespace

namespace {

class Y4AboutSettingsViewControllerSmsTest : public Y4AboutSettingsViewControllerTest {
protected:
    // The ability to send texts is a static switch, so it is turned off again here, before the
    // shared teardown, and later tests start without it.
    void TearDown() override {
        pf::MessageComposeViewController::setCanSendTextForTests(false);
        Y4AboutSettingsViewControllerTest::TearDown();
    }
};

TEST_F(Y4AboutSettingsViewControllerSmsTest, ThePromoTextGoesToTheComposerWhichClosesWhenDone) {
    pf::MessageComposeViewController::setCanSendTextForTests(true);
    grid->setPromoText(std::string("Meet Corvo!"));
    auto screen = open();
    screen->touchSms();
    auto composer = std::dynamic_pointer_cast<pf::MessageComposeViewController>(screen->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "Meet Corvo!");
    composer->cancel();
    // Cancelling only tells the screen that the composer is done; the dismissal needs time to run
    // before the presented controller is gone.
    runFor(1);
    EXPECT_FALSE(screen->presentedViewController()) << "the screen dismisses the composer";
}

TEST_F(Y4AboutSettingsViewControllerSmsTest, AnHtmlStringLoadsIntoThePage) {
    auto screen = open();
    screen->setHTMLBaseURL("<p>hi</p>", "file:///b/");
    // The cast works because the fixture installed recording web views. The pointer is borrowed:
    // the screen still owns the page.
    auto* page = dynamic_cast<corvo::test::RecordingWebView*>(screen->webView().get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->lastHtml, "<p>hi</p>");
    // The last entry is checked because opening the screen may already have loaded something else.
    // A string load is recorded as html: followed by its base address.
    EXPECT_EQ(page->loads.back(), "html:file:///b/");
}

} // namespace
