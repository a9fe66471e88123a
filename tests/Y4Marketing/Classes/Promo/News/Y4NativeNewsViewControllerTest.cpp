/*
 * Opens the native news viewer through the promo manager and checks its buttons, dots, swipes,
 * late images, gyroscope panorama and landscape layout. openGrid() builds the grid description
 * from the creatives, has the manager present it over host and hands back the viewer. The tests
 * then let time pass with runFor() and compare views, frames and queued events. Reading the events
 * empties the list, and the motion sensors and orientation are shared by the process, so a test
 * has to mind when it counts and what it leaves behind.
 */
#include <gtest/gtest.h>

#include "NativePromoTestEnv.h"
#include "Platform/Services/MotionManager.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsViewController.h"
#include "support/CaseName.h"

namespace {

using nlohmann::json;

class Y4NativeNewsViewControllerTest : public corvo::test::NativePromoTestEnv {
protected:
    void SetUp() override {
        NativePromoTestEnv::SetUp();
        activate({"promo-main", "promo-creative"});
        host = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(host);
    }
    // Sensors and orientation are process-wide, so they are put back here; otherwise the next test
    // would start turned or moving.
    void TearDown() override {
        pf::MotionManager::sensors() = {};
        pf::Application::shared().setStatusBarOrientation(1);
        NativePromoTestEnv::TearDown();
    }
    // The native grid over these creatives, opened and presented.
    std::shared_ptr<Y4NativeNewsViewController> openGrid(std::vector<json> creatives, json extra = json::object()) {
        // Defaults that extra may override, since update() replaces equal keys: passing pS as none
        // opens the grid with its images still to fetch.
        json node = {{"cs", creatives}, {"pS", "all"}};
        node.update(extra);
        // Every image ready first (unless the test holds some back), so each page is composed at once.
        auto manager = enableWith(grid(5000, nullptr, node), node["pS"] == "all");
        manager->showNativeGridCanShowExternalLinks(host, true);
        runFor(0.01);
        return manager->gridViewController();
    }
    std::vector<json> creatives(int n) {
        std::vector<json> out;
        for (int i = 0; i < n; ++i)
            out.push_back(creative("c" + std::to_string(i), i + 1));
        return out;
    }
    static std::shared_ptr<pf::ImageView> firstImage(const std::shared_ptr<pf::View>& page) {
        for (const auto& v : page->subviews())
            if (auto iv = std::dynamic_pointer_cast<pf::ImageView>(v))
                return iv;
        return nullptr;
    }
    static std::shared_ptr<pf::Button> actionButton(const std::shared_ptr<pf::View>& page) {
        for (const auto& v : page->subviews())
            if (auto b = std::dynamic_pointer_cast<pf::Button>(v))
                return b;
        return nullptr;
    }
    // eids() takes all events queued since the last look, so a second count in the same test sees
    // just the newer ones, whatever name it asks for.
    int count(const std::string& eid) {
        const auto e = eids();
        return static_cast<int>(std::count(e.begin(), e.end(), eid));
    }

    std::shared_ptr<pf::ViewController> host;
};

TEST_F(Y4NativeNewsViewControllerTest, OnePageHasNoArrowsOrDotsAndTheCloseButtonComesAfterASecond) {
    auto viewer = openGrid(creatives(1));
    EXPECT_FALSE(viewer->btnBack());
    EXPECT_TRUE(viewer->dotsArray().empty());
    EXPECT_FALSE(viewer->btnClose());
    // openGrid() has already run 0.01 s, so this stops at 0.91 s and the next step reaches 1.11 s,
    // on either side of the second.
    runFor(0.9);
    EXPECT_FALSE(viewer->btnClose());
    runFor(0.2);
    ASSERT_TRUE(viewer->btnClose());
    EXPECT_EQ(viewer->btnClose()->frame().origin.x + viewer->btnClose()->frame().size.width, 768);
}

TEST_F(Y4NativeNewsViewControllerTest, ArrowsWrapAroundAndEachNewPageIsReportedShownOnce) {
    auto viewer = openGrid(creatives(3));
    ASSERT_TRUE(viewer->btnBack() && viewer->btnForward());
    // Centred on the 1024 point high page: 1024 / 2 - 120 / 2 = 452.
    EXPECT_EQ(viewer->btnBack()->frame(), pf::Rect({0, 512 - 60}, {120, 120}));
    ASSERT_EQ(viewer->dotsArray().size(), 3u);
    EXPECT_TRUE(viewer->dotsArray()[0]->isSelected());
    // Throws away the events of the opening, so the count at the end covers the two moves alone.
    queued();

    // Back from page 0 of 3 leads to page 2. desiredPage() and the dots change at once, while
    // shownIndex() is read after time for the scroll.
    viewer->btnBack()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(viewer->desiredPage(), 2);
    EXPECT_TRUE(viewer->dotsArray()[2]->isSelected());
    runFor(0.6);
    EXPECT_EQ(viewer->shownIndex(), 2);
    viewer->btnForward()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(viewer->desiredPage(), 0);
    runFor(0.6);
    // The same page again in a row is not shown twice; coming back to it is.
    viewer->creativeShownForPage(0);
    EXPECT_EQ(count("creative-show"), 2);
}

TEST_F(Y4NativeNewsViewControllerTest, RealTouchesClickThePageButTheCloseButtonOnlyCloses) {
    auto viewer = openGrid(creatives(1), {{"cOCD", true}}); // stays open after a click
    runFor(1.1);
    pf::HeadlessBackend backend;
    backend.touchDown({384, 300});
    backend.touchUp({384, 300});
    EXPECT_EQ(opened, std::vector<std::string>{url("/t/clickc0")});
    // A null view converts to window coordinates, in which the touches are given. The count of
    // opened links stays at one afterwards, which proves that the button kept this touch from the
    // page.
    const pf::Point close = viewer->btnClose()->convertPointToView({10, 10}, nullptr);
    backend.touchDown(close);
    backend.touchUp(close);
    runFor(1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(Y4NativePromoManager::sharedManager()->gridViewController());
}

TEST_F(Y4NativeNewsViewControllerTest, SwipingPastTheLastPageGoesRoundToTheFirst) {
    auto viewer = openGrid(creatives(3));
    pf::HeadlessBackend backend;
    const auto swipe = [&](double from, double to) {
        backend.touchDown({from, 300});
        // From 600 to 100 the finger passes 500, 400, 300 and 200, so the view sees a drag and not
        // a tap.
        for (int i = 1; i <= 5; ++i)
            backend.touchMove({from + (to - from) * i / 5, 300});
        backend.touchUp({to, 300});
        runFor(0.5);
    };
    swipe(600, 100);
    EXPECT_EQ(viewer->desiredPage(), 1);
    swipe(600, 100);
    EXPECT_EQ(viewer->desiredPage(), 2);
    swipe(600, 100);
    EXPECT_EQ(viewer->desiredPage(), 0);
    EXPECT_TRUE(viewer->dotsArray()[0]->isSelected());
    swipe(100, 600);
    EXPECT_EQ(viewer->desiredPage(), 2);
    EXPECT_TRUE(opened.empty()); // swipes are no clicks
}

struct DotCase {
    int page, count, offset;
};

class Y4NativeNewsViewControllerDotTest : public ::testing::TestWithParam<DotCase> {};

TEST_P(Y4NativeNewsViewControllerDotTest, TheDotWindowFollowsThePage) {
    EXPECT_EQ(Y4NativeNewsViewController::dotWindowOffset(GetParam().page, GetParam().count), GetParam().offset);
}

// The cases fit page - 5, held between 0 and count - 11, as for a window of eleven dots: page 8 of
// 15 gives 3, page 12 gives 7 cut to 4, page 3 gives 0, and ten pages need no shift at all.
INSTANTIATE_TEST_SUITE_P(Y4NativeNewsViewController, Y4NativeNewsViewControllerDotTest,
                         ::testing::Values(DotCase{12, 15, 4}, DotCase{3, 15, 0}, DotCase{8, 15, 3}, DotCase{14, 15, 4},
                                           DotCase{9, 10, 0}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("page", p.page, "of", p.count);
                         });

TEST_F(Y4NativeNewsViewControllerTest, APageWaitsBehindASpinnerForItsImages) {
    auto late = creative("late", 1);
    late["bIU"] = url("/gated/late");
    // Prepared only when opened, so the page is still loading when the viewer shows it.
    auto viewer = openGrid({late}, {{"pS", "none"}});
    ASSERT_EQ(viewer->pagesLoading(), std::vector<int>{0});
    // Fetched before the images arrive and looked at again afterwards: this same view has to be
    // filled in, not replaced.
    auto page = viewer->pageViewForIndex(0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(std::dynamic_pointer_cast<pf::ActivityIndicatorView>(page->subviews().front()));
    m_gate.open();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return viewer->pagesLoading().empty(); }));
    EXPECT_TRUE(firstImage(page));
    for (const auto& v : page->subviews())
        EXPECT_FALSE(std::dynamic_pointer_cast<pf::ActivityIndicatorView>(v));
    EXPECT_EQ(viewer->shownIndex(), 0);
    EXPECT_EQ(count("creative-show"), 1);
}

TEST_F(Y4NativeNewsViewControllerTest, ABackgroundThatIsNoImageGetsTheDefaultPageAndNoButton) {
    auto broken = creative("b", 1);
    broken["bIU"] = url("/broken/b");
    auto noButton = creative("n", 2);
    noButton["bTy"] = "nobutton";
    // Pages follow the order of this list and not the creatives' second argument: a, given 3, is
    // page 0.
    auto viewer = openGrid({creative("a", 3), broken, noButton});
    // Pages are composed as the viewer loads.
    auto good = viewer->pageViewForIndex(0);
    ASSERT_TRUE(actionButton(good));
    EXPECT_EQ(actionButton(good)->currentTitle(), "Get a");
    EXPECT_EQ(actionButton(good)->tag(), 0);
    EXPECT_EQ(actionButton(good)->bounds().size.width, 576); // 0.75 of the page
    EXPECT_FALSE(actionButton(viewer->pageViewForIndex(2)));

    auto bad = viewer->pageViewForIndex(1);
    auto image = firstImage(bad);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frame().size, pf::Size(768, 1024));
    EXPECT_FALSE(actionButton(bad));
    EXPECT_EQ(count("creative-texture-error"), 1);
}

TEST_F(Y4NativeNewsViewControllerTest, TheActionButtonPulsesForEverAndStillTakesTouches) {
    auto viewer = openGrid(creatives(1));
    auto button = actionButton(viewer->pageViewForIndex(0));
    ASSERT_TRUE(button);
    // The presentation transform is the animated value on screen; button->transform() does not
    // follow the pulse.
    auto scale = [&] { return button->presentationTransform().a; };
    // 0.75 s each way between 0.85 and full size, and still so a minute later.
    for (double start : {0.0, 60.0}) {
        runFor(start);
        double low = 1, high = 0;
        // 30 steps of 0.05 s make 1.5 s, one full shrink and growth of 0.75 s each, so both
        // extremes are met wherever in the cycle the loop starts.
        for (int i = 0; i < 30; ++i) {
            runFor(0.05);
            low = std::min(low, scale());
            high = std::max(high, scale());
        }
        EXPECT_NEAR(low, 0.85, 0.02) << start;
        EXPECT_NEAR(high, 1.0, 0.02) << start;
    }
    EXPECT_TRUE(button->transform().isIdentity()) << "full size underneath";
    const pf::Point centre = button->convertPointToView({button->bounds().size.width / 2, 10}, nullptr);
    EXPECT_EQ(window->hitTest(centre).get(), button.get());
}

TEST_F(Y4NativeNewsViewControllerTest, ATabletScalesBackgroundsToTheScreenWidth) {
    auto viewer = openGrid(creatives(1));
    auto image = firstImage(viewer->pageViewForIndex(0));
    ASSERT_TRUE(image && image->image());
    // 100 x 200 scaled to the tablet's 768 points wide.
    EXPECT_EQ(image->image()->size(), pf::Size(768, 1536));
}

TEST_F(Y4NativeNewsViewControllerTest, APanoramaFollowsTheGyroscopeWithinItsOverflow) {
    pf::MotionManager::sensors().hasGyro = true;
    auto pano = creative("wide-p", 1);
    pano["bIU"] = url("/img/wide-p");
    pano["cVM"] = "panoramicView";
    auto viewer = openGrid({pano, creative("flat", 2)});
    ASSERT_TRUE(viewer->panoramicValidated());
    EXPECT_TRUE(viewer->btnBack()->isHidden());
    auto image = viewer->currentNewsImage();
    // 400 x 200 scaled to 1024 high: 2048 wide over a 768 page.
    EXPECT_EQ(viewer->currentNewsImageMaxOffset(), 640);
    const double x0 = image->frame().origin.x;

    // So slow a turn counts as rest: the picture must not drift.
    pf::MotionManager::sensors().rotationRate.y = 0.04;
    runFor(0.2);
    EXPECT_EQ(image->frame().origin.x, x0);
    pf::MotionManager::sensors().rotationRate.y = 1.0;
    runFor(0.05);
    EXPECT_EQ(image->frame().origin.x, x0 + 8);
    // At 8 points in 0.05 s, ten seconds would carry it 1600 points, so it is the limit of 640
    // that stops it.
    runFor(10);
    EXPECT_EQ(image->frame().origin.x, x0 + 640);

    // Leaving it puts the picture back and the arrows return.
    viewer->btnForward()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    // Ends the scroll by hand, so the page change is complete without running the loop. The sensor
    // still reports a turn here, yet the picture has to be back at its start.
    viewer->pagedViewDidEndDecelerating(*viewer->pagedView());
    EXPECT_FALSE(viewer->panoramicValidated());
    EXPECT_EQ(image->frame().origin.x, x0);
    EXPECT_FALSE(viewer->btnBack()->isHidden());
}

TEST_F(Y4NativeNewsViewControllerTest, LandscapeWithoutLandscapeNewsShrinksToAPortraitPage) {
    pf::Application::shared().setStatusBarOrientation(3);
    auto viewer = openGrid(creatives(2));
    EXPECT_TRUE(viewer->landscapeSpecialMode());
    EXPECT_EQ(viewer->contentView()->backgroundColor(), pf::Color(0, 0, 0, 0.7));
    // Over the current context: the screen it opened over stays drawn beneath the dimming, and shown.
    EXPECT_EQ(viewer->modalPresentationStyle(), pf::ModalPresentationStyle::OverCurrentContext);
    EXPECT_TRUE(host->isVisible());
    EXPECT_FALSE(host->view()->isHidden());
    // The default page (384 x 512) scaled to the view's height.
    const pf::Size page = viewer->pagedView()->bounds().size;
    EXPECT_EQ(page.height, viewer->view()->bounds().size.height);
    // Keeps the 3 to 4 shape: a view 768 points high would get a page 768 * 384 / 512 = 576 points
    // wide.
    EXPECT_EQ(page.width, page.height * 384 / 512);
    EXPECT_EQ(viewer->btnBack()->frame().size, pf::Size(90, 90));
    EXPECT_EQ(viewer->supportedInterfaceOrientations(),
              pf::ViewController::kMaskLandscapeLeft | pf::ViewController::kMaskLandscapeRight);
}

} // namespace
