/*
 * Checks when a view counts as visible to the user and how changes in that answer are passed on.
 * The placement test builds a holder and a banner under the root view, lets one table entry
 * disturb that layout, and puts the result to the static isOnScreen. The other test runs a live
 * tracker over a banner, with the main run loop turning so that its timer can fire. Both read
 * positions against a 768 x 1024 window.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MRAIDTestSupport.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXViewabilityTracker.h"

namespace {

// Where a 320 x 50 banner may stand, and whether it can be seen there. The banner sits at (0, 430)
// of a holder that fills the root screen's view of a 768 x 1024 window unless a case moves it.
struct ViewabilityCase {
    const char* name;
    // Runs after the views are in place and before the question is asked, so an entry changes only
    // what its case is about. An entry that changes nothing leaves the banner in plain view.
    std::function<void(pf::Window&, pf::ViewController& root, pf::View& holder, pf::View& banner)> arrange;
    bool viewable;
};

class Y4QXViewabilityTrackerTest : public corvo::test::MRAIDTestEnv {};
class Y4QXViewabilityTrackerPlaceTest : public corvo::test::MRAIDTestEnv,
                                        public ::testing::WithParamInterface<ViewabilityCase> {};

TEST_P(Y4QXViewabilityTrackerPlaceTest, ABannerIsViewableOnlyWhereItCanBeSeen) {
    auto holder = pf::View::make(root->view()->bounds());
    root->view()->addSubview(holder);
    // The local handle keeps the banner alive when a case takes it out of its holder, so there is
    // still a view to ask about.
    auto banner = pf::View::make(pf::Rect{0, 430, 320, 50});
    holder->addSubview(banner);
    GetParam().arrange(*window, *root, *holder, *banner);
    EXPECT_EQ(Y4QXViewabilityTracker::isOnScreen(*banner), GetParam().viewable);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Y4QXViewabilityTrackerPlaceTest,
    ::testing::Values(
        ViewabilityCase{"OnScreen", [](auto&, auto&, auto&, auto&) {}, true},
        ViewabilityCase{"PartlyOffTheBottom",
                        [](auto&, auto&, auto&, auto& b) {
                            // The banner spans 1000 to 1050 on a screen that ends at 1024, so 24
                            // rows still show, and a part is enough.
                            b.setFrame({0, 1000, 320, 50});
                        },
                        true},
        ViewabilityCase{"BelowTheScreen",
                        [](auto&, auto&, auto&, auto& b) {
                            // The top edge lies exactly on the screen's bottom edge; touching
                            // without overlap does not count.
                            b.setFrame({0, 1024, 320, 50});
                        },
                        false},
        ViewabilityCase{"LeftOfTheScreen",
                        [](auto&, auto&, auto&, auto& b) {
                            b.setFrame({-320, 430, 320, 50});
                        },
                        false},
        ViewabilityCase{"Hidden", [](auto&, auto&, auto&, auto& b) { b.setHidden(true); }, false},
        ViewabilityCase{"InAHiddenHolder", [](auto&, auto&, auto& h, auto&) { h.setHidden(true); }, false},
        ViewabilityCase{"Transparent", [](auto&, auto&, auto& h, auto&) { h.setAlpha(0); }, false},
        ViewabilityCase{"NotInAWindow", [](auto&, auto&, auto&, auto& b) { b.removeFromSuperview(); }, false},
        ViewabilityCase{"ClippedAwayByItsHolder",
                        [](auto&, auto&, auto& h, auto&) {
                            // The holder now ends at 400 and the banner starts at 430. Clipping
                            // matters here, as a view may otherwise draw outside its parent.
                            h.setFrame({0, 0, 768, 400});
                            h.setClipsToBounds(true);
                        },
                        false},
        ViewabilityCase{"UnderAPresentedScreen",
                        [](auto&, auto& root, auto&, auto&) {
                            root.presentViewController(pf::ViewController::make<pf::ViewController>(), false);
                        },
                        false},
        ViewabilityCase{"BesideASmallPopup",
                        [](auto& w, auto&, auto&, auto&) {
                            // Covers 200 to 300 from the top, clear of the banner at 430 to 480.
                            w.addSubview(pf::View::make(pf::Rect{200, 200, 300, 100}));
                        },
                        true},
        ViewabilityCase{"UnderAHiddenOverlay",
                        [](auto& w, auto&, auto&, auto&) {
                            auto overlay = pf::View::make(w.bounds());
                            overlay->setHidden(true);
                            w.addSubview(overlay);
                        },
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4QXViewabilityTrackerTest, TellsTheFirstAnswerAndThenOnlyChangesOnItsTimer) {
    auto banner = pf::View::make(pf::Rect{0, 430, 320, 50});
    root->view()->addSubview(banner);
    std::vector<bool> told;
    auto tracker = std::make_unique<Y4QXViewabilityTracker>(banner, [&](bool v) { told.push_back(v); });
    tracker->start();
    // No run loop turn has passed yet, so start itself must give the first answer.
    EXPECT_EQ(told, std::vector<bool>{true});

    pf::RunLoop::main().runFor(1);
    EXPECT_EQ(told.size(), 1u) << "no change, nothing told";
    banner->setFrame({0, 2000, 320, 50});
    pf::RunLoop::main().runFor(Y4QXViewabilityTracker::kInterval);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    tracker.reset();
    // Back in view, which a living tracker would report as a change from false to true.
    banner->setFrame({0, 430, 320, 50});
    pf::RunLoop::main().runFor(1);
    EXPECT_EQ(told.size(), 2u) << "a tracker that is gone tells nothing";
}

} // namespace
