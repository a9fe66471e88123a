/*
 * Checks the basic view: its geometry, its place in a tree, hit testing, layout, drawing, and the
 * links between views while they are being built or destroyed. Most geometry tests work on bare
 * views, and windows are made where window links or conversions to the window matter. Callbacks
 * and layout passes are counted by a recording subclass, and drawing is checked by rendering a
 * tree onto a black canvas and reading pixels. Several tests change one tree step by step, so an
 * expected value depends on the lines before it.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;
using corvo::test::near;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

class ViewTest : public corvo::test::UiTestEnv {};

// Compares the four numbers with a tolerance, since rotations and scales leave rounding errors
// that an exact comparison would reject.
void expectRectNear(const Rect& actual, const Rect& expected, double eps = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), eps);
    EXPECT_NEAR(actual.y(), expected.y(), eps);
    EXPECT_NEAR(actual.width(), expected.width(), eps);
    EXPECT_NEAR(actual.height(), expected.height(), eps);
}

// Records its tree callbacks and layout passes.
class RecordingView : public View {
public:
    using View::View;
    std::vector<std::string> log;
    int layouts = 0;
    // Logs what superview() answers inside the callback, which shows that the link is already
    // updated when the view is told.
    void didMoveToSuperview() override { log.push_back(superview() ? "superview" : "no superview"); }
    void didMoveToWindow() override { log.push_back(window() ? "window" : "no window"); }
    // The tag is what identifies the subview in the log, so a test has to set one on a child it
    // wants to recognise.
    void willRemoveSubview(View* v) override { log.push_back("remove " + std::to_string(v->tag())); }
    void layoutSubviews() override { ++layouts; }
};

// Lists the subviews from back to front, so an expected list such as {3, 1, 2} has the topmost
// view last.
std::vector<int> tags(const View& v) {
    std::vector<int> out;
    for (auto& s : v.subviews())
        out.push_back(s->tag());
    return out;
}

std::shared_ptr<View> tagged(int tag, Rect frame = {}) {
    auto v = View::make(frame);
    v->setTag(tag);
    return v;
}

TEST_F(ViewTest, FrameBoundsAndCenterStayConsistent) {
    auto v = View::make(Rect(10, 20, 100, 50));
    // The centre is the origin plus half the size: 10 + 50 and 20 + 25.
    EXPECT_EQ(v->center(), (Point{60, 45}));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));

    v->setCenter({0, 0}); // moves the frame, keeps the size
    EXPECT_EQ(v->frame(), Rect(-50, -25, 100, 50));

    v->setBounds({30, 40, 80, 60}); // the bounds origin scrolls the content, not the frame's centre
    // The centre stays at (0, 0), so an 80 x 60 size puts the frame's origin at (-40, -30),
    // whatever origin the bounds have.
    EXPECT_EQ(v->frame(), Rect(-40, -30, 80, 60));
    EXPECT_EQ(v->bounds().origin, (Point{30, 40}));

    v->setFrame({5, 5, -20, 10}); // a negative size is taken by its magnitude
    EXPECT_EQ(v->bounds().size, (Size{20, 10}));
}

TEST_F(ViewTest, TransformChangesFrameAboutTheCenter) {
    auto v = View::make(Rect(0, 0, 100, 50));
    v->setTransform(Transform::scale(2, 2));
    EXPECT_EQ(v->bounds().size, (Size{100, 50}));
    // The view is scaled about its centre (50, 25): 200 x 100 around that point starts at (-50,
    // -25). The bounds keep their size.
    expectRectNear(v->frame(), Rect(-50, -25, 200, 100));

    v->setTransform(Transform::rotation(std::numbers::pi / 2));
    // The new transform replaces the scale and is not added to it. A quarter turn swaps the sides
    // to 50 x 100 around the same centre, which starts at (25, -25).
    expectRectNear(v->frame(), Rect(25, -25, 50, 100));

    // Under a scale, a new frame gives the bounds the unscaled size.
    v->setTransform(Transform::scale(2, 0.5));
    v->setFrame({0, 0, 40, 40});
    // Each side is divided by its own factor: 40 / 2 = 20 and 40 / 0.5 = 80.
    EXPECT_EQ(v->bounds().size, (Size{20, 80}));
    expectRectNear(v->frame(), Rect(0, 0, 40, 40));

    // A translation is part of the frame.
    v->setTransform(Transform::translation(7, -3));
    v->setFrame({10, 10, 20, 20});
    // The middle of the new frame is (20, 20). Taking away the translation of (7, -3) leaves a
    // centre of (13, 23).
    EXPECT_EQ(v->center(), (Point{13, 23}));
    expectRectNear(v->frame(), Rect(10, 10, 20, 20));
}

// One transform per run of the test below; the name turns into the suffix of the test's name.
struct TransformCase {
    const char* name;
    Transform t;
};

class ViewTransformTest : public ViewTest, public ::testing::WithParamInterface<TransformCase> {};

// frame is the box around the bounds as the superview sees them, whatever the transform.
TEST_P(ViewTransformTest, FrameIsTheConvertedBoundsBox) {
    auto parent = View::make(Rect(0, 0, 500, 500));
    auto v = View::make(Rect(40, 60, 120, 80));
    parent->addSubview(v);
    // An origin other than zero makes the test fail if a conversion forgets to take the bounds'
    // origin into account.
    v->setBounds({-10, 5, 120, 80});
    v->setTransform(GetParam().t);
    // Compares two separate ways to the same box: the frame as the view reports it, and its bounds
    // converted corner by corner into the parent.
    expectRectNear(v->frame(), v->convertRectToView(v->bounds(), parent.get()), 1e-9);
    // Points survive the round trip.
    const Point p{17, 33};
    const Point q = v->convertPointToView(p, parent.get());
    const Point back = v->convertPointFromView(q, parent.get());
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, ViewTransformTest,
    ::testing::Values(TransformCase{"identity", Transform::identity()},
                      TransformCase{"scale", Transform::scale(1.5, 0.5)},
                      TransformCase{"rotation", Transform::rotation(0.3)},
                      TransformCase{"flip", Transform::scale(-1, 1)},
                      TransformCase{"rotateTranslate", Transform::rotation(2.0).concat(Transform::translation(5, 9))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, ConvertsPointsThroughNestedViewsAndScrolledBounds) {
    auto window = View::make<Window>(Rect(0, 0, 300, 300));
    auto a = View::make(Rect(10, 20, 200, 200));
    auto b = View::make(Rect(30, 40, 50, 50));
    window->addSubview(a);
    a->addSubview(b);
    // A null target stands for the window. The origins add up on the way: 10 + 30 and 20 + 40.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{40, 60}));
    EXPECT_EQ(b->convertPointToView({0, 0}, a.get()), (Point{30, 40}));
    EXPECT_EQ(a->convertPointFromView({40, 60}, nullptr), (Point{30, 40}));
    // Going down into a subview subtracts its origin: 1 - 30 and 2 - 40.
    EXPECT_EQ(a->convertPointToView({1, 2}, b.get()), (Point{-29, -38}));

    a->setBounds({0, 100, 200, 200}); // scrolled down by 100: content moves up
    // The earlier result of 60 less the 100 scrolled gives -40.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{40, -40}));

    // Views of two windows meet in screen coordinates.
    auto other = View::make<Window>(Rect(100, 0, 100, 100));
    auto c = View::make(Rect(5, 5, 10, 10));
    other->addSubview(c);
    // c starts at (105, 5) on the screen, as its window is at x = 100. Inside a that becomes 105 -
    // 10 = 95 across, and 5 - 20 + 100 = 85 down, since a is still scrolled by 100.
    EXPECT_EQ(c->convertPointToView({0, 0}, a.get()), (Point{95, 85}));
}

TEST_F(ViewTest, SubviewOrderOperations) {
    auto p = View::make();
    auto v1 = tagged(1), v2 = tagged(2), v3 = tagged(3), v4 = tagged(4);
    p->addSubview(v1);
    p->addSubview(v2);
    p->insertSubviewAtIndex(v3, 0);
    EXPECT_EQ(tags(*p), (std::vector<int>{3, 1, 2}));
    p->insertSubviewAboveSubview(v4, v3);
    EXPECT_EQ(tags(*p), (std::vector<int>{3, 4, 1, 2}));
    p->insertSubviewBelowSubview(v2, v4); // moving a subview within the same superview
    // View 2 is taken out of its old place before the new place is worked out, so it ends up
    // directly below 4 and the list does not grow.
    EXPECT_EQ(tags(*p), (std::vector<int>{3, 2, 4, 1}));
    p->bringSubviewToFront(v3);
    EXPECT_EQ(tags(*p), (std::vector<int>{2, 4, 1, 3}));
    p->sendSubviewToBack(v1);
    EXPECT_EQ(tags(*p), (std::vector<int>{1, 2, 4, 3}));
    p->addSubview(v2); // adding again moves it to the top
    EXPECT_EQ(tags(*p), (std::vector<int>{1, 4, 3, 2}));
    // An index beyond the end is not an error; the view goes to the top.
    p->insertSubviewAtIndex(v1, 99);
    EXPECT_EQ(tags(*p), (std::vector<int>{4, 3, 2, 1}));

    auto q = View::make();
    q->addSubview(v4); // leaves its old superview
    // A view has one superview at a time, so adding it to q takes it out of p without an explicit
    // removal.
    EXPECT_EQ(tags(*p), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(v4->superview(), q);
    v3->removeFromSuperview();
    EXPECT_EQ(tags(*p), (std::vector<int>{2, 1}));
    EXPECT_EQ(v3->superview(), nullptr);
}

TEST_F(ViewTest, RefusesCycles) {
    auto a = View::make(), b = View::make();
    a->addSubview(b);
    // Both the view itself and one of its ancestors are refused, because either would make the
    // tree a loop that recursive walks never leave.
    EXPECT_THROW(a->addSubview(a), std::invalid_argument);
    EXPECT_THROW(b->addSubview(a), std::invalid_argument);
    // The refused calls left the tree as it was: b is still inside a, and not the other way round.
    EXPECT_TRUE(b->isDescendantOf(a.get()));
    EXPECT_FALSE(a->isDescendantOf(b.get()));
}

TEST_F(ViewTest, TreeCallbacksAndWindowPropagation) {
    auto window = View::make<Window>(Rect(0, 0, 100, 100));
    auto parent = View::make<RecordingView>();
    auto child = View::make<RecordingView>();
    child->setTag(7);
    parent->addSubview(child);
    // The parent is not in a window yet, so the child hears of its new superview alone.
    EXPECT_EQ(child->log, (std::vector<std::string>{"superview"}));

    window->addSubview(parent);
    EXPECT_EQ(child->window(), window.get());
    // The window change is reported before the superview change.
    EXPECT_EQ(parent->log, (std::vector<std::string>{"window", "superview"}));
    EXPECT_EQ(child->log.back(), "window");

    // Moving within the same window does not tell the subtree about a window change.
    auto other = View::make();
    window->addSubview(other);
    child->log.clear();
    other->addSubview(child);
    EXPECT_EQ(parent->log.back(), "remove 7");
    // Leaving the old superview and joining the new one gives a single notice, with no "no
    // superview" in between.
    EXPECT_EQ(child->log, (std::vector<std::string>{"superview"}));

    child->log.clear();
    other->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);
    // The child still has the same superview; only an ancestor was removed. It therefore hears
    // about the window and nothing else.
    EXPECT_EQ(child->log, (std::vector<std::string>{"no window"}));

    // A window destroyed before its views leaves them without a window.
    window->addSubview(other);
    EXPECT_EQ(child->window(), window.get());
    window.reset();
    // The views are still held here and outlive the window, so their link to it has to be cleared
    // and must not be left dangling.
    EXPECT_EQ(child->window(), nullptr);
}

// Views that build their subviews in their constructor, before anything owns them.
class SelfBuildingView : public View {
public:
    // While the constructor runs no shared pointer owns the view, so it has no usable
    // weak_from_this(). Adding and removing subviews must work without one.
    SelfBuildingView() {
        first = View::make();
        second = View::make();
        addSubview(first);
        addSubview(second);
        second->removeFromSuperview(); // removable even here
    }
    std::shared_ptr<View> first, second;
};

TEST_F(ViewTest, SubviewsAddedInAConstructorKeepTheirLink) {
    auto view = View::make<SelfBuildingView>();
    EXPECT_EQ(view->subviews().size(), 1u);
    // Once make has returned, the link set up in the constructor gives the owning shared pointer
    // like any other.
    EXPECT_EQ(view->first->superview(), view);
    EXPECT_EQ(view->second->superview(), nullptr);
    EXPECT_TRUE(view->first->isDescendantOf(view.get()));

    view->first->removeFromSuperview();
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(view->first->superview(), nullptr);

    // A subview that outlives its superview is left without one.
    auto keep = View::make<SelfBuildingView>();
    auto child = keep->first;
    keep.reset();
    EXPECT_EQ(child->superview(), nullptr);
    // Removing a view that no longer has a superview does nothing, and the view can be added
    // elsewhere afterwards.
    child->removeFromSuperview();
    auto other = View::make();
    other->addSubview(child);
    EXPECT_EQ(child->superview(), other);
}

TEST_F(ViewTest, ViewWithTagSearchesDepthFirstIncludingSelf) {
    auto root = tagged(1);
    // The tag 3 is given twice on purpose. The search goes through the whole of a before it looks
    // at b, so the deeper view wins over the one closer to the root.
    auto a = tagged(2), b = tagged(3), deep = tagged(3);
    root->addSubview(a);
    root->addSubview(b);
    a->addSubview(deep);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(3), deep);
    EXPECT_EQ(root->viewWithTag(9), nullptr);
}

TEST_F(ViewTest, HitTestFindsDeepestVisibleInteractiveView) {
    auto root = View::make(Rect(0, 0, 200, 200));
    auto a = tagged(1, Rect(10, 10, 100, 100));
    auto b = tagged(2, Rect(10, 10, 50, 50));      // in a: (20..70)
    auto over = tagged(3, Rect(60, 60, 100, 100)); // later sibling of a, on top
    root->addSubview(a);
    a->addSubview(b);
    root->addSubview(over);

    EXPECT_EQ(root->hitTest({30, 30}), b);
    // The point is inside b as well, which reaches to 70, but the sibling added later is asked
    // first and takes the hit before a's subtree is looked at.
    EXPECT_EQ(root->hitTest({65, 65}), over);
    EXPECT_EQ(root->hitTest({15, 15}), a);
    EXPECT_EQ(root->hitTest({190, 5}), root);
    // A point outside the view that is asked gives null, not the view itself.
    EXPECT_EQ(root->hitTest({-1, 5}), nullptr);

    // Each of these takes the view and its subtree out of hit testing.
    struct Case {
        const char* name;
        // Undo puts the view back before the next case, so the cases do not depend on each other.
        std::function<void(View&)> apply, undo;
    };
    const Case cases[] = {
        {"hidden", [](View& v) { v.setHidden(true); }, [](View& v) { v.setHidden(false); }},
        {"no interaction", [](View& v) { v.setUserInteractionEnabled(false); },
         [](View& v) { v.setUserInteractionEnabled(true); }},
        {"alpha 0", [](View& v) { v.setAlpha(0); }, [](View& v) { v.setAlpha(1); }},
        {"alpha 0.005", [](View& v) { v.setAlpha(0.005); }, [](View& v) { v.setAlpha(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*a);
        // The point lies in b, a subview of a. Getting the root shows that the whole subtree is
        // skipped, not just a itself.
        EXPECT_EQ(root->hitTest({30, 30}), root);
        c.undo(*a);
        EXPECT_EQ(root->hitTest({30, 30}), b);
    }
    // Together with the 0.005 above this places the limit somewhere between the two values,
    // without fixing where.
    a->setAlpha(0.02); // faint but still there
    EXPECT_EQ(root->hitTest({30, 30}), b);

    // A subview sticking out of its superview is not hit outside the superview's bounds.
    over->removeFromSuperview();
    // In root coordinates this view covers 100 to 150, while its superview a ends at 110. So (105,
    // 105) is inside both, and (120, 120) is inside the subview alone.
    auto sticking = tagged(4, Rect(90, 90, 50, 50));
    a->addSubview(sticking);
    EXPECT_EQ(root->hitTest({105, 105}), sticking);
    EXPECT_EQ(root->hitTest({120, 120}), root);
}

TEST_F(ViewTest, HitTestFollowsTransforms) {
    auto root = View::make(Rect(0, 0, 200, 200));
    auto bar = View::make(Rect(50, 95, 100, 10)); // horizontal bar centred at (100, 100)
    root->addSubview(bar);
    EXPECT_EQ(root->hitTest({60, 100}), bar);
    // The bar turns about its centre (100, 100) and now covers x from 95 to 105 and y from 50 to
    // 150. The point that hit it before misses, and (100, 60) hits.
    bar->setTransform(Transform::rotation(std::numbers::pi / 2)); // now vertical
    EXPECT_EQ(root->hitTest({60, 100}), root);
    EXPECT_EQ(root->hitTest({100, 60}), bar);
}

TEST_F(ViewTest, LayoutRunsOncePerInvalidation) {
    auto v = View::make<RecordingView>(Rect(0, 0, 10, 10));
    auto child = View::make<RecordingView>();
    v->addSubview(child);
    // Lays out the whole subtree, so the child's counter moves too.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    EXPECT_EQ(child->layouts, 1);
    // Nothing has been invalidated since, so this call must not lay out again.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);

    v->setCenter({50, 50}); // moving is no reason to lay out again
    v->setBounds({5, 5, 10, 10});
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);

    v->setFrame({0, 0, 20, 10}); // a new size is
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    // Invalidating the child does not invalidate its superview. Still, a call on the superview has
    // to find the child further down and lay it out.
    child->setNeedsLayout();
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    EXPECT_EQ(child->layouts, 2);
}

class FixedSizeView : public View {
public:
    using View::View;
    // Ignores the size it is offered, so the result of sizeToFit depends on nothing else.
    Size sizeThatFits(Size) const override { return {30, 12}; }
};

TEST_F(ViewTest, SizeToFitKeepsTheOrigin) {
    auto v = View::make<FixedSizeView>(Rect(40, 50, 100, 100));
    v->sizeToFit();
    EXPECT_EQ(v->frame(), Rect(40, 50, 30, 12));
}

// --- Drawing

std::shared_ptr<Image> drawn(View& root, int w, int h, double scale = 1) {
    // The canvas is measured in pixels and the views in points: 100 points at scale 2 need 200
    // pixels, and the scale passed along makes the drawing fill them.
    Canvas canvas(int(w * scale), int(h * scale), scale);
    // Views without a background leave the canvas as it is, so a spot where nothing was drawn
    // reads as black.
    canvas.clear(Color::black());
    root.drawHierarchy(canvas);
    return canvas.makeImage();
}

const Color kViewRed = Color::rgb(255, 0, 0), kGreen = Color::rgb(0, 255, 0), kBlue = Color::rgb(0, 0, 255);

TEST_F(ViewTest, DrawsBackgroundsInOrderWithBoundsOffsetsAndTransforms) {
    auto root = View::make(Rect(0, 0, 100, 100));
    auto a = View::make(Rect(10, 10, 40, 40));
    a->setBackgroundColor(kViewRed);
    auto b = View::make(Rect(30, 30, 40, 40)); // overlaps a, drawn above it
    b->setBackgroundColor(kGreen);
    root->addSubview(a);
    root->addSubview(b);
    auto img = drawn(*root, 100, 100);
    EXPECT_EQ(rgbAt(*img, 15, 15), (Rgb{255, 0, 0}));
    // At (40, 40) the two views overlap, from 30 to 50, and the one added later wins.
    EXPECT_EQ(rgbAt(*img, 40, 40), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgbAt(*img, 80, 80), (Rgb{0, 0, 0}));

    // A bounds origin of -10 moves a from 10..50 to 20..60 across, so x = 15 is empty now and x =
    // 25 is red.
    root->setBounds({-10, 0, 100, 100}); // content shifts right by 10
    img = drawn(*root, 100, 100);
    EXPECT_EQ(rgbAt(*img, 15, 15), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 25, 15), (Rgb{255, 0, 0}));
    root->setBounds({0, 0, 100, 100});

    // Hidden because it would otherwise cover part of the enlarged a, where (65, 65) is sampled.
    b->setHidden(true);
    a->setTransform(Transform::scale(2, 2)); // a now covers (-10..70)
    img = drawn(*root, 100, 100);
    EXPECT_EQ(rgbAt(*img, 2, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 65, 65), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 75, 75), (Rgb{0, 0, 0}));

    // Retina canvas: the same picture at twice the pixels.
    img = drawn(*root, 100, 100, 2);
    EXPECT_EQ(img->pixelWidth(), 200);
    // Pixel 130 is point 65 at this scale, still inside a, and pixel 150 is point 75, beyond its
    // edge at 70.
    EXPECT_EQ(rgbAt(*img, 130, 130), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 150, 150), (Rgb{0, 0, 0}));
}

// A higher z-position draws above siblings added later; touches keep the subview order.
TEST_F(ViewTest, ZPositionOrdersDrawingAmongSiblings) {
    auto root = View::make(Rect(0, 0, 100, 100));
    auto top = View::make(Rect(0, 0, 50, 50));
    top->setBackgroundColor(kViewRed);
    top->setZPosition(500);
    auto later = View::make(Rect(0, 0, 100, 100));
    later->setBackgroundColor(kGreen);
    root->addSubview(top);
    root->addSubview(later);
    auto img = drawn(*root, 100, 100);
    EXPECT_EQ(rgbAt(*img, 10, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 70, 70), (Rgb{0, 255, 0}));
    // The green view is hit although the red one is drawn above it at this point.
    EXPECT_EQ(root->hitTest({10, 10}), later);

    top->setZPosition(0);
    // With equal z-positions the order of the subviews decides again.
    EXPECT_EQ(rgbAt(*drawn(*root, 100, 100), 10, 10), (Rgb{0, 255, 0}));
}

struct ViewAutoresizingCase {
    const char* name;
    // Holds one or more Autoresizing flags joined with |; the parts it names may change size.
    unsigned mask;
    Rect expected; // after the superview grows from 100 x 100 to 200 x 160
};

class ViewAutoresizingTest : public ViewTest, public ::testing::WithParamInterface<ViewAutoresizingCase> {};

TEST_P(ViewAutoresizingTest, FlexiblePartsShareTheSuperviewsChange) {
    auto root = View::make(Rect(0, 0, 100, 100));
    auto child = View::make(Rect(10, 20, 30, 40)); // right margin 60, bottom margin 40
    child->setAutoresizingMask(GetParam().mask);
    root->addSubview(child);
    // The superview grows by 100 across and 60 down. Its own move to (5, 5) must not affect the
    // child, whose frame is relative to it.
    root->setFrame(Rect(5, 5, 200, 160));
    expectRectNear(child->frame(), GetParam().expected);
}

// A single flexible part takes the whole change: the left margin grows by 100 to 110, or the width
// to 130 and the height to 100. Two flexible margins share it in proportion to their sizes, here
// 10 to 60, so the left one gets 100 x 10 / 70. A direction without flexible parts keeps its
// position and size.
INSTANTIATE_TEST_SUITE_P(
    ViewTest, ViewAutoresizingTest,
    ::testing::Values(ViewAutoresizingCase{"None", Autoresizing::None, Rect(10, 20, 30, 40)},
                      ViewAutoresizingCase{"LeftAndBottomMargins",
                                           Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleBottomMargin,
                                           Rect(110, 20, 30, 40)},
                      ViewAutoresizingCase{"WidthAndHeight", Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight,
                                           Rect(10, 20, 130, 100)},
                      ViewAutoresizingCase{"BothHorizontalMargins",
                                           Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin,
                                           Rect(10 + 100.0 * 10 / 70, 20, 30, 40)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, ClipsToBoundsOnlyWhenAsked) {
    auto root = View::make(Rect(0, 0, 100, 100));
    auto box = View::make(Rect(10, 10, 30, 30));
    auto child = View::make(Rect(20, 20, 40, 40)); // reaches out to (70, 70) in root
    child->setBackgroundColor(kBlue);
    root->addSubview(box);
    box->addSubview(child);
    auto img = drawn(*root, 100, 100);
    EXPECT_EQ(rgbAt(*img, 60, 60), (Rgb{0, 0, 255}));
    // The box ends at (40, 40) in the root, so the child is cut there: (60, 60) turns black and
    // (35, 35), inside both, stays blue.
    box->setClipsToBounds(true);
    img = drawn(*root, 100, 100);
    EXPECT_EQ(rgbAt(*img, 60, 60), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 35, 35), (Rgb{0, 0, 255}));
}

// Alpha applies to the view and its subviews as one picture: overlapping parts do not mix.
TEST_F(ViewTest, AlphaFadesTheSubtreeAsOneLayer) {
    auto root = View::make(Rect(0, 0, 100, 100));
    auto parent = View::make(Rect(0, 0, 60, 60));
    parent->setBackgroundColor(kViewRed);
    auto child = View::make(Rect(20, 20, 60, 60));
    child->setBackgroundColor(kGreen);
    root->addSubview(parent);
    parent->addSubview(child);
    parent->setAlpha(0.5);
    auto img = drawn(*root, 100, 100);
    EXPECT_TRUE(near(rgbAt(*img, 10, 10), Rgb{128, 0, 0})) << rgbAt(*img, 10, 10);
    // The opaque child hides the parent's red before the fade is applied. Were the two faded one
    // by one, red would shine through the green here.
    EXPECT_TRUE(near(rgbAt(*img, 40, 40), Rgb{0, 128, 0})) << rgbAt(*img, 40, 40); // child only, faded
    EXPECT_TRUE(near(rgbAt(*img, 70, 70), Rgb{0, 128, 0})) << rgbAt(*img, 70, 70); // outside the parent too

    // A leaf view fades its background alone.
    child->setAlpha(0.5);
    parent->setAlpha(1);
    img = drawn(*root, 100, 100);
    // Now the child alone is half transparent over a solid red parent, so the two colours do mix
    // where they overlap.
    EXPECT_TRUE(near(rgbAt(*img, 40, 40), Rgb{128, 128, 0})) << rgbAt(*img, 40, 40);
    EXPECT_TRUE(near(rgbAt(*img, 70, 70), Rgb{0, 128, 0})) << rgbAt(*img, 70, 70);
}

} // namespace

namespace {

// A view with a protected constructor that builds its subviews there and hands out its weak self
// once it is shared.
class ConstructedView : public View {
public:
    // Created by its initialiser, before the constructor body adds it.
    std::shared_ptr<View> child = View::make();
    std::weak_ptr<View> self;
    bool parentSeenByChild = false;

protected:
    explicit ConstructedView(int tag) {
        setTag(tag);
        addSubview(child);
        // Recorded inside the constructor, because the question is whether the link already works
        // at that point; asking later would not show it.
        parentSeenByChild = child->isDescendantOf(this);
    }
    // Runs after a shared pointer has taken ownership, which is the first moment weak_from_this()
    // is of use.
    void didConstruct() override { self = weak_from_this(); }
    // Lets View::make call the protected constructor.
    friend class View;
};

class ViewMakeTest : public corvo::test::UiTestEnv {};

TEST_F(ViewMakeTest, MakeBuildsThroughAProtectedConstructorThenCallsDidConstruct) {
    auto view = View::make<ConstructedView>(7);
    EXPECT_EQ(view->tag(), 7);
    EXPECT_TRUE(view->parentSeenByChild);
    EXPECT_EQ(view->self.lock(), view);
    EXPECT_EQ(view->child->superview(), view);
    // The object is really of the subclass, not a plain View behind a pointer of another type.
    EXPECT_EQ(typeid(*view), typeid(ConstructedView));
}

// A subclass whose destructor removes a subview: the superview is still a whole object there.
class RemovingOnDestructionView : public RecordingView {
public:
    // Derived destructors run before those of their bases, so the View part, its list of subviews
    // and the log that willRemoveSubview writes to still exist here.
    ~RemovingOnDestructionView() override {
        if (!subviews().empty())
            subviews().front()->removeFromSuperview();
    }
};

TEST_F(ViewMakeTest, ASubviewLeavesASuperviewThatIsGoing) {
    auto parent = View::make<RemovingOnDestructionView>();
    auto child = tagged(4);
    parent->addSubview(child);
    // Drops the last owner, which runs the destructor above. During it the superview can no longer
    // be reached through a shared pointer, yet the removal has to succeed.
    parent.reset();
    EXPECT_EQ(child->superview(), nullptr);
    auto other = View::make();
    other->addSubview(child);
    // The child is left in a state that allows it to join another tree as usual.
    EXPECT_TRUE(child->isDescendantOf(other.get()));
}

} // namespace
