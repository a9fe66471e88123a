/*
 * Drives windows and views through the shared application and checks which windows it keeps, how a
 * root view is placed and where finger events end up. The touch tests share a fixture that nests a
 * view declining its touches inside one that handles them, both appending to one log in call
 * order. Tests inject phases by finger number, then compare the log's summary or single entries
 * for location, tap count and touch identity. The log keeps growing, so a test with several
 * scenarios clears it between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class WindowTest : public corvo::test::UiTestEnv {};

// One touch call, captured as it is made. The shared touch object goes on changing afterwards, so
// location and tap count are copied out here.
struct Delivery {
    std::string view;
    std::string phase;
    std::shared_ptr<Touch> touch;
    Point location; // in the receiving view
    int tapCount;
    std::size_t allTouches;
};

// Logs the touches it receives; passes them on to the responder chain unless it handles them.
class TouchView : public View {
public:
    // The log is borrowed and must outlive the view.
    TouchView(std::string name, Rect frame, std::vector<Delivery>* log, bool handles = true)
        : View(frame), m_name(std::move(name)), m_log(log), m_handles(handles) {}
    void touchesBegan(const TouchSet& t, const Event* e) override {
        // Logging comes first, so when a touch climbs the chain the inner view's entry precedes
        // the outer one's.
        if (!record("began", t, e))
            View::touchesBegan(t, e);
    }
    void touchesMoved(const TouchSet& t, const Event* e) override {
        if (!record("moved", t, e))
            View::touchesMoved(t, e);
    }
    void touchesEnded(const TouchSet& t, const Event* e) override {
        if (!record("ended", t, e))
            View::touchesEnded(t, e);
    }
    void touchesCancelled(const TouchSet& t, const Event* e) override {
        if (!record("cancelled", t, e))
            View::touchesCancelled(t, e);
    }

private:
    // Answers whether this view handles the touch.
    bool record(const char* phase, const TouchSet& t, const Event* e) {
        m_log->push_back(
            {m_name, phase, t.front(), t.front()->locationInView(this), t.front()->tapCount(), e->allTouches().size()});
        return m_handles;
    }
    std::string m_name;
    std::vector<Delivery>* m_log;
    bool m_handles;
};

std::vector<std::string> summary(const std::vector<Delivery>& log) {
    std::vector<std::string> out;
    for (const auto& d : log)
        out.push_back(d.view + " " + d.phase);
    return out;
}

TEST_F(WindowTest, KeyWindowAndVisibleWindows) {
    auto& app = Application::shared();
    auto first = View::make<Window>();
    EXPECT_EQ(first->frame(), Screen::main().bounds());
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(first->window(), first.get());
    EXPECT_TRUE(app.windows().empty());

    first->makeKeyAndVisible();
    auto second = View::make<Window>(Rect(0, 0, 100, 100));
    second->makeKeyAndVisible();
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_FALSE(first->isKeyWindow());
    ASSERT_EQ(app.windows().size(), 2u);
    EXPECT_EQ(app.windows().back(), second);

    // The application keeps a shown window; hiding the key window passes the role down.
    std::weak_ptr<Window> weakSecond = second;
    second->setHidden(true);
    EXPECT_EQ(app.keyWindow(), first);
    // Hiding took the window off the application's list, so this pointer is the last owner and the
    // weak one expires.
    second.reset();
    EXPECT_TRUE(weakSecond.expired());
    EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(WindowTest, RootViewFillsTheWindowBelowOtherSubviews) {
    auto window = View::make<Window>(Rect(0, 0, 320, 480));
    auto overlay = View::make(Rect(0, 0, 10, 10));
    // Added before the root, so the root has to be inserted below an existing subview for the
    // front check to pass.
    window->addSubview(overlay);
    auto root = View::make(Rect(5, 5, 10, 10));
    window->setRootViewControllerWithView(nullptr, root);
    EXPECT_EQ(window->rootView(), root);
    EXPECT_EQ(root->frame(), Rect(0, 0, 320, 480));
    EXPECT_EQ(window->subviews().front(), root);

    auto replacement = View::make();
    window->setRootViewControllerWithView(nullptr, replacement);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(window->subviews().front(), replacement);
}

// In window points, outer covers 0 to 200 and inner 50 to 150 within it; the rest is bare window.
// So (60, 70) hits inner and (10, 10) only outer.
class WindowTouchTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window = View::make<Window>(Rect(0, 0, 300, 300));
        outer = View::make<TouchView>("outer", Rect(0, 0, 200, 200), &log);
        inner = View::make<TouchView>("inner", Rect(50, 50, 100, 100), &log, false);
        window->addSubview(outer);
        outer->addSubview(inner);
        window->makeKeyAndVisible();
    }
    // Takes screen points. The fixture's window sits at the origin, so they read the same inside
    // it.
    void send(std::uint64_t finger, TouchPhase phase, Point p) { Application::shared().sendTouch(finger, phase, p); }

    // Declared before the views that point to it: members are destroyed in reverse order.
    std::vector<Delivery> log;
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchView> outer, inner;
};

TEST_F(WindowTouchTest, TouchStaysWithItsViewAndClimbsTheResponderChain) {
    send(1, TouchPhase::Began, {60, 70});
    send(1, TouchPhase::Moved, {250, 250}); // outside the view: still delivered to it
    send(1, TouchPhase::Ended, {250, 250});
    // inner does not handle its touches: each reaches outer too.
    EXPECT_EQ(summary(log), (std::vector<std::string>{"inner began", "outer began", "inner moved", "outer moved",
                                                      "inner ended", "outer ended"}));
    // One finger at (60, 70), seen from each view: inner starts at (50, 50), which leaves (10,
    // 20), while outer starts at the origin.
    EXPECT_EQ(log[0].location, (Point{10, 20}));
    EXPECT_EQ(log[1].location, (Point{60, 70}));
    EXPECT_EQ(log[2].location, (Point{200, 200}));
    EXPECT_EQ(log[0].touch, log[4].touch); // one touch object from down to up
    EXPECT_EQ(log[4].touch->phase(), TouchPhase::Ended);
    // The previous point is the Moved one, not the Began at (60, 70).
    EXPECT_EQ(log[4].touch->previousLocationInView(nullptr), (Point{250, 250}));
    // The touch names the view that was hit, although outer is the one that handled it.
    EXPECT_EQ(log[0].touch->view(), inner);
    EXPECT_EQ(window->activeTouchCount(), 0u);

    log.clear();
    send(2, TouchPhase::Began, {10, 10});
    send(2, TouchPhase::Cancelled, {10, 10});
    EXPECT_EQ(summary(log), (std::vector<std::string>{"outer began", "outer cancelled"}));

    // A touch forwarder (a view controller) takes what it answers for.
    log.clear();
    std::vector<std::string> forwarded;
    // Inner logs first and then passes the touch to the base class, where the forwarder is asked.
    // Its true ends the climb, so outer logs nothing.
    inner->setTouchForwarder([&](const char* phase, const TouchSet&, const Event*) {
        forwarded.push_back(phase);
        return true;
    });
    send(3, TouchPhase::Began, {60, 60});
    send(3, TouchPhase::Ended, {60, 60});
    EXPECT_EQ(summary(log), (std::vector<std::string>{"inner began", "inner ended"}));
    EXPECT_EQ(forwarded, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(WindowTouchTest, TouchesOnNothingReachNoView) {
    // Disabling outer also takes inner out of reach, though inner itself stays enabled.
    outer->setUserInteractionEnabled(false);
    send(1, TouchPhase::Began, {60, 70});
    send(1, TouchPhase::Ended, {60, 70});
    EXPECT_TRUE(log.empty());           // the window itself takes it and drops it
    send(2, TouchPhase::Moved, {1, 1}); // a finger never put down
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowTouchTest, CountsQuickTapsAtOnePlace) {
    auto tap = [&](Point p) {
        send(1, TouchPhase::Began, p);
        runFor(0.05);
        send(1, TouchPhase::Ended, p);
        return log.back().tapCount;
    };
    EXPECT_EQ(tap({20, 20}), 1);
    runFor(0.1);
    // About 5.4 points from the first tap and 0.1 seconds after it: near enough in both to go on
    // counting.
    EXPECT_EQ(tap({25, 22}), 2);
    runFor(0.1);
    EXPECT_EQ(tap({25, 22}), 3);
    runFor(0.5); // too late
    EXPECT_EQ(tap({25, 22}), 1);
    runFor(0.1);
    EXPECT_EQ(tap({120, 120}), 1); // too far
    // A drag is no tap: the next touch starts counting again.
    send(1, TouchPhase::Began, {20, 20});
    // Lifted 100 points from where it went down. The next touch lands right there without a pause,
    // so only the drag can reset the count.
    send(1, TouchPhase::Ended, {120, 20});
    send(1, TouchPhase::Began, {120, 20});
    EXPECT_EQ(log.back().tapCount, 1);
}

TEST_F(WindowTouchTest, MultipleAndExclusiveTouch) {
    send(1, TouchPhase::Began, {10, 10});
    send(2, TouchPhase::Began, {20, 20}); // outer is single-touch: the second finger is not delivered
    send(2, TouchPhase::Ended, {20, 20});
    EXPECT_EQ(summary(log), (std::vector<std::string>{"outer began"}));
    send(1, TouchPhase::Ended, {10, 10});

    log.clear();
    outer->setMultipleTouchEnabled(true);
    send(1, TouchPhase::Began, {10, 10});
    send(2, TouchPhase::Began, {20, 20});
    EXPECT_EQ(summary(log), (std::vector<std::string>{"outer began", "outer began"}));
    EXPECT_EQ(log.back().allTouches, 2u);
    // Read from the live object: its began entry was logged earlier, and the second finger's
    // arrival left it resting.
    EXPECT_EQ(log[0].touch->phase(), TouchPhase::Stationary);
    EXPECT_NE(log[0].touch, log[1].touch);
    send(1, TouchPhase::Ended, {10, 10});
    send(2, TouchPhase::Ended, {20, 20});

    // While an exclusive view tracks a touch, no other view gets one.
    log.clear();
    inner->setExclusiveTouch(true);
    send(1, TouchPhase::Began, {60, 60});
    send(2, TouchPhase::Began, {10, 10});
    // This "outer began" is finger 1 climbing from inner. Finger 2 at (10, 10) would have added a
    // third entry.
    EXPECT_EQ(summary(log), (std::vector<std::string>{"inner began", "outer began"}));
}

// Keeps its child at its right edge, laid out as the size changes.
class RightEdgeView : public View {
public:
    explicit RightEdgeView(Rect frame) : View(frame) {}
    void layoutSubviews() override {
        // At a width of 200 the child sits at x 150, at 100 it moves to x 50, but only once layout
        // has run.
        for (auto& sub : subviews())
            sub->setFrame({bounds().width() - 50, 0, 50, 50});
    }
};

TEST_F(WindowTouchTest, AFingerMeetsTheLayoutOfWhatWasResizedSinceTheLastPicture) {
    // As a form sheet's page is resized to the sheet and tapped before anything drew it.
    auto page = View::make<RightEdgeView>(Rect(0, 0, 200, 200));
    page->addSubview(View::make<TouchView>("button", Rect(150, 0, 50, 50), &log));
    outer->addSubview(page);
    // Nothing lays the page out here, so the button is still at x 150. The touch itself must bring
    // the layout up to date before x 60 falls within the button's new 50 to 100.
    page->setFrame({0, 0, 100, 200});
    send(1, TouchPhase::Began, {60, 10});
    send(1, TouchPhase::Ended, {60, 10});
    EXPECT_EQ(summary(log), (std::vector<std::string>{"button began", "button ended"}));
}

TEST_F(WindowTouchTest, HidingTheWindowCancelsItsTouches) {
    send(1, TouchPhase::Began, {10, 10});
    // The test sends no end for the finger: the window has to cancel the touch it still tracks, or
    // the view would wait for ever.
    window->setHidden(true);
    EXPECT_EQ(summary(log), (std::vector<std::string>{"outer began", "outer cancelled"}));
}

TEST_F(WindowTouchTest, TheTopmostWindowWithAViewUnderTheFingerGetsTheTouch) {
    std::vector<Delivery> popupLog;
    auto popup = View::make<Window>(Rect(100, 100, 100, 100));
    auto button = View::make<TouchView>("button", Rect(0, 0, 50, 50), &popupLog);
    popup->addSubview(button);
    popup->setUserInteractionEnabled(true);
    popup->makeKeyAndVisible();

    send(1, TouchPhase::Began, {110, 120});
    send(1, TouchPhase::Ended, {110, 120});
    ASSERT_EQ(popupLog.size(), 2u);
    // (110, 120) less the popup's origin at (100, 100).
    EXPECT_EQ(popupLog[0].location, (Point{10, 20}));
    EXPECT_TRUE(log.empty());

    send(1, TouchPhase::Began, {20, 20}); // outside the popup: the window below
    EXPECT_EQ(summary(log), (std::vector<std::string>{"outer began"}));
}

} // namespace
