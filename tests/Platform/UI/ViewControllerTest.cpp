/*
 * Drives screens through presentation, dismissal, push and pop, then compares the order of their
 * callbacks and the rendered pixels with what is expected. Test screens append to one journal
 * owned by the fixture, so the order of calls across several screens shows up in a single list.
 * The fixtures build on each other: the base one puts a root screen in a visible window and
 * empties the journal, and the style one adds a headless backend to render with and a blue screen
 * to present. Time moves when a test calls runFor, which lets it stop in the middle of a
 * transition and look at both callbacks and pixels there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

// Records its life cycle into a shared journal.
class TestScreen : public ViewController {
public:
    // The journal is kept by reference, so it has to outlive the screen. In the fixture it is the
    // first member declared and therefore the last one destroyed.
    TestScreen(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void touchesBegan(const TouchSet&, const Event*) override { note("touch"); }

private:
    // Entries have the form name.what, for example "root.willAppear", so two screens can share the
    // list and still be told apart.
    void note(const std::string& what) { m_journal.push_back(m_name + "." + what); }
    std::string m_name;
    std::vector<std::string>& m_journal;
};

class ViewControllerTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = View::make<Window>();
        root = pf::ViewController::make<TestScreen>("root", journal);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Putting the root on screen has already written entries. Dropping them lets a test's
        // expected list start with its own actions.
        journal.clear();
    }
    // Keep this before the window and the screens: members are destroyed in reverse order, and the
    // screens hold a reference to it.
    std::vector<std::string> journal;
    std::shared_ptr<Window> window;
    std::shared_ptr<TestScreen> root;
};

TEST_F(ViewControllerTest, AWindowsRootAppearsAndDisappearsWithIt) {
    EXPECT_TRUE(root->isVisible());
    auto other = pf::ViewController::make<TestScreen>("other", journal);
    window->setRootViewController(other);
    // The new root is loaded before the old one hears anything, and the old one is fully gone
    // before the new one starts to appear. There is no runFor here, so the whole swap happens
    // inside the setter.
    EXPECT_EQ(journal, (std::vector<std::string>{"other.load", "root.willDisappear", "root.didDisappear",
                                                 "other.willAppear", "other.didAppear"}));
}

TEST_F(ViewControllerTest, AnimatedPresentationSlidesUpThenCompletesOnTheRunLoop) {
    auto modal = pf::ViewController::make<TestScreen>("modal", journal);
    bool done = false;
    root->presentViewController(modal, true, [&] { done = true; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    // Before the loop runs, just the load and the two "will" calls have been made. The "did" calls
    // wait for the slide to end.
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.load", "modal.willAppear", "root.willDisappear"}));
    EXPECT_EQ(modal->view()->frame(), window->bounds()) << "the model value is the end of the slide";
    runFor(ViewController::kTransitionDuration / 2);
    // The presentation frame is the place where the view is seen at this moment. A y above 0
    // halfway through means it is still below its final position and moving up.
    EXPECT_GT(modal->view()->presentationFrame().y(), 0);
    EXPECT_FALSE(done);
    // With the half already run this makes one and a half durations, comfortably past the end of
    // the slide.
    runFor(ViewController::kTransitionDuration);
    EXPECT_TRUE(done);
    // The arriving screen gets its "did" call before the covered one, the same order as for the
    // "will" calls.
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.load", "modal.willAppear", "root.willDisappear",
                                                 "modal.didAppear", "root.didDisappear"}));
    EXPECT_TRUE(modal->isVisible());
    EXPECT_FALSE(root->isVisible());
}

TEST_F(ViewControllerTest, DismissFromEitherSideRestoresThePresenter) {
    // Both rounds use the same root, so the second round also shows that the first dismissal left
    // it able to present again.
    for (bool fromPresented : {false, true}) {
        SCOPED_TRACE(fromPresented);
        auto modal = pf::ViewController::make<TestScreen>("modal", journal);
        root->presentViewController(modal, false);
        // Gives the loop a turn before the journal is cleared, so that what the presentation still
        // had to report does not land among the entries of the dismissal.
        runFor(0.01);
        journal.clear();
        bool done = false;
        (fromPresented ? static_cast<ViewController&>(*modal) : *root).dismissViewControllerAnimated(false, [&] {
            done = true;
        });
        EXPECT_FALSE(done) << "completions run at the next turn of the loop";
        runFor(0.01);
        EXPECT_TRUE(done);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(modal->view()->superview());
        // Both "will" calls come first, then both "did" calls, and within each pair the leaving
        // screen precedes the returning one. Popping a navigation controller uses the opposite
        // order within the pairs.
        EXPECT_EQ(journal, (std::vector<std::string>{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                                                     "root.didAppear"}));
    }
}

TEST_F(ViewControllerTest, PresentingTwiceOrFromOutsideAWindowIsIgnored) {
    auto first = pf::ViewController::make<TestScreen>("first", journal);
    auto second = pf::ViewController::make<TestScreen>("second", journal);
    root->presentViewController(first, false);
    root->presentViewController(second, false);
    // The second request neither replaces the first screen nor queues behind it.
    EXPECT_EQ(root->presentedViewController(), first);
    auto loose = pf::ViewController::make<TestScreen>("loose", journal);
    // The screen named second is free, since its earlier presentation was ignored. What stops this
    // request is that loose is in no window.
    loose->presentViewController(second, false);
    EXPECT_FALSE(loose->presentedViewController());
}

TEST_F(ViewControllerTest, UnhandledTouchesReachTheController) {
    HeadlessBackend backend;
    // A plain view that does nothing with touches covers the tapped point, so the touch has to
    // travel from it up to the controller of the view that holds it.
    auto plain = View::make<View>(Rect(0, 0, 100, 100));
    root->view()->addSubview(plain);
    backend.tap({50, 50});
    // Comparing the whole journal also proves that the tap was reported exactly once.
    EXPECT_EQ(journal, std::vector<std::string>{"root.touch"});
}

TEST_F(ViewControllerTest, DefaultOrientationAnswers) {
    EXPECT_EQ(root->supportedInterfaceOrientations(), 30u);
    // The same controller answers differently after this, so the profile is consulted when the
    // question is asked. In bits, 30 is 2+4+8+16 and 26 is 2+8+16, so the phone drops the 4.
    Device::setProfile(DeviceProfile::Phone);
    EXPECT_EQ(root->supportedInterfaceOrientations(), 26u);
    EXPECT_TRUE(root->shouldAutorotateToInterfaceOrientation(1));
    // This answer does not simply test bit n of the mask above: bit 3 (8) is set in 26, yet 3 is
    // refused.
    EXPECT_FALSE(root->shouldAutorotateToInterfaceOrientation(3));
}

// Modal styles, seen in the window's pixels: the root screen is red, the presented one blue.
class ViewControllerStyleTest : public ViewControllerTest {
protected:
    void SetUp() override {
        // Has to come first, because it creates the root that the next line colours.
        ViewControllerTest::SetUp();
        root->view()->setBackgroundColor(Color::rgb(255, 0, 0));
        modal = pf::ViewController::make<TestScreen>("modal", journal);
        // Nothing clears the journal after this, so a load recorded here stays at the head of the
        // list a test compares.
        modal->view()->setBackgroundColor(Color::rgb(0, 0, 255));
    }
    // Renders the screen anew on each call, so the result shows the state at that moment and two
    // calls around a runFor can differ.
    corvo::test::Rgb pixel(int x, int y) { return corvo::test::rgbAt(*backend.renderScreen(), x, y); }
    HeadlessBackend backend;
    std::shared_ptr<TestScreen> modal;
};

TEST_F(ViewControllerStyleTest, FormSheetOnATabletSitsCentredOverADimmedBackdrop) {
    modal->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    root->presentViewController(modal, false);
    const Rect screen = window->bounds();
    EXPECT_EQ(modal->view()->frame().size, ViewController::kFormSheetSize);
    EXPECT_EQ(modal->view()->frame().midX(), screen.midX());
    EXPECT_EQ(modal->view()->frame().midY(), screen.midY());
    // The backdrop takes 40 percent off the red: 255 x 0.6 = 153. The corner (5, 5) lies outside
    // the centred sheet, so it shows the root through the backdrop.
    EXPECT_EQ(pixel(5, 5), (corvo::test::Rgb{153, 0, 0})) << "the root screen, dimmed";
    EXPECT_EQ(pixel(int(screen.midX()), int(screen.midY())), (corvo::test::Rgb{0, 0, 255}));
    root->dismissViewControllerAnimated(true);
    // The extra hundredth of a second carries the loop past the end, so the last step of the
    // transition has been taken when the pixel is read.
    runFor(ViewController::kTransitionDuration + 0.01);
    // Full red again means that the dimming went away together with the sheet.
    EXPECT_EQ(pixel(5, 5), (corvo::test::Rgb{255, 0, 0}));
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ViewControllerStyleTest, FormSheetOnAPhoneCoversTheScreen) {
    // Set before presenting, because the layout of the sheet depends on the device: the same style
    // that gives a centred sheet on a tablet fills the window here.
    Device::setProfile(DeviceProfile::Phone);
    modal->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    root->presentViewController(modal, false);
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(pixel(5, 5), (corvo::test::Rgb{0, 0, 255}));
}

TEST_F(ViewControllerStyleTest, CrossDissolveMiddleFrameBlendsBothScreens) {
    modal->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    bool done = false;
    root->presentViewController(modal, true, [&] { done = true; });
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.load", "modal.willAppear", "root.willDisappear"}));
    runFor(ViewController::kCrossDissolveDuration / 2);
    const auto middle = pixel(10, 10);
    // Red and blue present in one pixel can only come from blending; a slide would show one pure
    // colour with the other channel at 0. The low bound of 60 leaves room for an easing curve that
    // is not at exactly one half by now.
    EXPECT_GT(middle.r, 60);
    EXPECT_GT(middle.b, 60);
    EXPECT_FALSE(done);
    runFor(ViewController::kCrossDissolveDuration / 2 + 0.01);
    EXPECT_TRUE(done);
    EXPECT_EQ(pixel(10, 10), (corvo::test::Rgb{0, 0, 255}));
    journal.clear();
    root->dismissViewControllerAnimated(true);
    runFor(ViewController::kCrossDissolveDuration / 2);
    // Nothing was set for the way back, so this shows that the dismissal uses the style of the
    // presented screen too.
    EXPECT_GT(pixel(10, 10).r, 60);
    // Halfway through, the "did" calls are still outstanding, as they were while presenting.
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.willDisappear", "root.willAppear"}));
    runFor(ViewController::kCrossDissolveDuration / 2 + 0.01);
    EXPECT_EQ(pixel(10, 10), (corvo::test::Rgb{255, 0, 0}));
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                                                 "root.didAppear"}));
}

TEST_F(ViewControllerStyleTest, FlipMiddleFrameIsNarrowerThanTheScreen) {
    modal->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
    bool done = false;
    root->presentViewController(modal, true, [&] { done = true; });
    const Rect screen = window->bounds();
    const int cx = int(screen.midX()), cy = int(screen.midY());
    // The pictures change over somewhere between 0.3 and 0.7 of the duration. The test samples at
    // those two points, on either side of the edge-on moment, and then runs the last 0.3.
    runFor(ViewController::kFlipDuration * 0.3);
    EXPECT_EQ(pixel(cx, cy), (corvo::test::Rgb{255, 0, 0})) << "the root screen turning away";
    // Two pixels from the left edge the turning picture no longer reaches, while the centre column
    // is still covered by it.
    EXPECT_NE(pixel(2, cy), (corvo::test::Rgb{255, 0, 0})) << "narrower than the screen";
    runFor(ViewController::kFlipDuration * 0.4);
    EXPECT_EQ(pixel(cx, cy), (corvo::test::Rgb{0, 0, 255})) << "the new screen coming round";
    EXPECT_NE(pixel(2, cy), (corvo::test::Rgb{0, 0, 255}));
    EXPECT_FALSE(done);
    runFor(ViewController::kFlipDuration * 0.3 + 0.01);
    EXPECT_TRUE(done);
    // The edge pixel is blue once the flip is over, so the new screen has its full width back.
    EXPECT_EQ(pixel(2, cy), (corvo::test::Rgb{0, 0, 255}));
    root->dismissViewControllerAnimated(true);
    runFor(ViewController::kFlipDuration + 0.01);
    EXPECT_EQ(pixel(2, cy), (corvo::test::Rgb{255, 0, 0}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A presented screen with clear parts (a blue square on nothing) over the red root, per style:
// whether the root still shows through once it has arrived, and whether the root is told.
struct ClearScreenCase {
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    ModalPresentationStyle style;
    bool presenterShows;
};

class ViewControllerClearScreenTest : public ViewControllerStyleTest,
                                      public ::testing::WithParamInterface<ClearScreenCase> {};

TEST_P(ViewControllerClearScreenTest, WhatThePresenterDrewShowsThroughOnlyOverTheCurrentContext) {
    const auto& c = GetParam();
    modal->view()->setBackgroundColor(Color::clear());
    auto square = View::make(Rect(0, 0, 100, 100));
    square->setBackgroundColor(Color::rgb(0, 0, 255));
    modal->view()->addSubview(square);
    modal->setModalPresentationStyle(c.style);
    root->presentViewController(modal, true);
    runFor(ViewController::kTransitionDuration + 0.01);
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(pixel(50, 50), (corvo::test::Rgb{0, 0, 255}));
    // The point (300, 300) is outside the 100 x 100 square, where the presented screen is clear.
    // Red there means that the root is still being drawn below.
    EXPECT_EQ(pixel(300, 300) == (corvo::test::Rgb{255, 0, 0}), c.presenterShows);
    // Asks for exactly one entry, so a callback sent twice fails as well as one that is missing.
    const auto told = [&](const char* call) { return std::count(journal.begin(), journal.end(), call) == 1; };
    EXPECT_EQ(told("root.willDisappear") && told("root.didDisappear"), !c.presenterShows);
    journal.clear();
    root->dismissViewControllerAnimated(true);
    runFor(ViewController::kTransitionDuration / 2);
    // Holds for all three styles: a root that was not drawn while covered has to be back before
    // the leaving screen has moved away, or the clear parts would uncover nothing.
    EXPECT_EQ(pixel(300, 300), (corvo::test::Rgb{255, 0, 0})) << "drawn again while the screen leaves";
    runFor(ViewController::kTransitionDuration);
    // A root that showed through all the time never disappeared, so it must not be told that it
    // appears again.
    const std::vector<std::string> expected =
        c.presenterShows ? std::vector<std::string>{"modal.willDisappear", "modal.didDisappear"}
                         : std::vector<std::string>{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                                                    "root.didAppear"};
    EXPECT_EQ(journal, expected);
    // Covering a presenter may hide its view, and the dismissal has to undo that.
    EXPECT_FALSE(root->view()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ViewControllerClearScreenTest,
    ::testing::Values(ClearScreenCase{"FullScreen", ModalPresentationStyle::FullScreen, false},
                      ClearScreenCase{"CurrentContext", ModalPresentationStyle::CurrentContext, false},
                      ClearScreenCase{"OverCurrentContext", ModalPresentationStyle::OverCurrentContext, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewControllerStyleTest, TheCurrentContextIsTheScreenThatDefinesItAndMayGiveItsTransition) {
    // The root holds a green child screen in its lower right quarter; the child defines the context.
    auto child = pf::ViewController::make<TestScreen>("child", journal);
    // Adopting the controller and inserting its view are separate steps; the view is placed and
    // added by hand below.
    root->addChildViewController(child);
    // The window is 768 x 1024 here, so this frame runs from its middle to its lower right corner.
    child->view()->setFrame({384, 512, 384, 512});
    child->view()->setBackgroundColor(Color::rgb(0, 255, 0));
    root->view()->addSubview(child->view());
    child->setDefinesPresentationContext(true);
    // With this set, the presentation takes the transition of the child that defines the context
    // and not the one of the screen being presented. The modal's own transition style is left
    // untouched to show it.
    child->setProvidesPresentationContextTransitionStyle(true);
    child->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    modal->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
    child->presentViewController(modal, true);
    EXPECT_EQ(modal->view()->frame(), child->view()->frame());
    runFor(ViewController::kCrossDissolveDuration / 2);
    // The point (500, 600) is inside the child's quarter. During a fade it holds the child's green
    // and the modal's blue at once.
    const auto middle = pixel(500, 600);
    EXPECT_GT(middle.g, 60) << "the child's own fade, not the screen's slide: " << middle;
    EXPECT_GT(middle.b, 60) << middle;
    runFor(ViewController::kCrossDissolveDuration);
    EXPECT_EQ(pixel(500, 600), (corvo::test::Rgb{0, 0, 255}));
    EXPECT_EQ(pixel(100, 100), (corvo::test::Rgb{255, 0, 0})) << "outside the context the root stays";
    EXPECT_TRUE(child->view()->isHidden());

    // Without a screen that defines it, the context is the topmost parent: the whole screen.
    child->dismissViewControllerAnimated(false);
    // Lets the dismissal finish, so that the same modal can be presented a second time.
    runFor(0.01);
    child->setDefinesPresentationContext(false);
    child->presentViewController(modal, false);
    EXPECT_EQ(modal->view()->frame(), window->bounds());
}

// Adds nothing to its base; it exists to group the navigation tests under their own name.
class NavigationControllerTest : public ViewControllerTest {};

TEST_F(NavigationControllerTest, PushAndPopSlideAndTellTheScreens) {
    auto first = pf::ViewController::make<TestScreen>("first", journal);
    auto nav = pf::ViewController::make<NavigationController>(first);
    auto second = pf::ViewController::make<TestScreen>("second", journal);
    second->setTitle("Second");
    window->setRootViewController(nav);
    EXPECT_TRUE(first->isVisible());
    journal.clear();
    EXPECT_EQ(first->navigationController(), nav.get());

    nav->pushViewController(second, true);
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_EQ(second->navigationController(), nav.get());
    runFor(ViewController::kTransitionDuration + 0.01);
    // When pushing, the arriving screen comes first in both pairs of calls, and the "did" pair
    // waits for the slide.
    EXPECT_EQ(journal, (std::vector<std::string>{"second.load", "second.willAppear", "first.willDisappear",
                                                 "second.didAppear", "first.didDisappear"}));
    // A covered screen stays on the stack but its view leaves the tree.
    EXPECT_FALSE(first->view()->superview());
    EXPECT_EQ(second->view()->frame(), nav->contentFrame());

    journal.clear();
    EXPECT_EQ(nav->popViewControllerAnimated(false), second);
    // Without animation the journal is complete when the pop returns; the loop need not run. The
    // screen coming back is again named first.
    EXPECT_EQ(journal, (std::vector<std::string>{"first.willAppear", "second.willDisappear", "first.didAppear",
                                                 "second.didDisappear"}));
    // The last remaining screen cannot be popped, and the call then returns an empty pointer.
    EXPECT_FALSE(nav->popViewControllerAnimated(false)) << "the root stays";
    EXPECT_FALSE(second->parentViewController());
}

TEST_F(NavigationControllerTest, HiddenBarGivesTheWholeView) {
    auto nav = pf::ViewController::make<NavigationController>(pf::ViewController::make<TestScreen>("only", journal));
    window->setRootViewController(nav);
    EXPECT_EQ(nav->contentFrame().y(), NavigationController::kBarHeight);
    nav->setNavigationBarHidden(true);
    EXPECT_EQ(nav->contentFrame(), nav->view()->bounds());
    // The top screen is resized as part of hiding the bar, not at some later layout pass or push.
    EXPECT_EQ(nav->topViewController()->view()->frame(), nav->view()->bounds());
}

} // namespace

namespace {

// A container that adopts its child in its own constructor.
class AdoptingScreen : public ViewController {
public:
    // Member initialisers run before the constructor body, so the child exists when the body
    // adopts it.
    std::shared_ptr<ViewController> child = ViewController::make();
    std::weak_ptr<ViewController> self;

protected:
    // No shared pointer owns the object yet, so weak_from_this() would be empty here. The link
    // from child to parent has to work without it and become usable once make has taken ownership.
    AdoptingScreen() { addChildViewController(child); }
    // By the time this runs the object is owned by a shared pointer, so weak_from_this() gives a
    // usable result.
    void didConstruct() override { self = weak_from_this(); }
    // The constructor is protected; friendship lets ViewController::make reach it.
    friend class ViewController;
};

class ViewControllerMakeTest : public corvo::test::UiTestEnv {};

TEST_F(ViewControllerMakeTest, AChildAdoptedInTheParentsConstructorKeepsItsLink) {
    auto parent = ViewController::make<AdoptingScreen>();
    EXPECT_EQ(typeid(*parent), typeid(AdoptingScreen));
    EXPECT_EQ(parent->self.lock(), parent);
    EXPECT_EQ(parent->child->parentViewController(), parent);
    ASSERT_EQ(parent->childViewControllers().size(), 1u);

    auto child = parent->child;
    // The local copy keeps the child alive past its parent. Its link must then read as null and
    // not point at the destroyed object.
    parent.reset();
    EXPECT_EQ(child->parentViewController(), nullptr);
    auto other = ViewController::make();
    // An orphaned child can be adopted again, and the new parent replaces the lost link.
    other->addChildViewController(child);
    EXPECT_EQ(child->parentViewController(), other);
    child->removeFromParentViewController();
    EXPECT_TRUE(other->childViewControllers().empty());
}

} // namespace
