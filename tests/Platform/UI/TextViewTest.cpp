/*
 * Checks a text view's own vertical scrolling and its drawing. Dragging needs the view in a
 * visible window, while the drawing tests render it straight into a canvas and count pixels by
 * colour. Each of those tests compares two counts with each other, before and after a change, so
 * the outcome doesn't hang on exact glyph shapes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class TextViewTest : public corvo::test::UiTestEnv {
protected:
    std::shared_ptr<TextView> makeLog() {
        auto view = View::make<TextView>(Rect(0, 0, 200, 60));
        view->setEditable(false);
        view->setFont(Font::systemFont(10));
        std::string text;
        // Thirty lines at 10 points are far taller than the view's 60, which leaves room for a
        // 40-point drag.
        for (int i = 0; i < 30; ++i)
            text += "line " + std::to_string(i) + "\n";
        view->setText(text);
        return view;
    }
};

TEST_F(TextViewTest, TallTextScrollsByOffsetAndByDragging) {
    auto window = View::make<Window>();
    window->makeKeyAndVisible();
    auto view = makeLog();
    window->addSubview(view);
    // The furthest offset: the text's height less the 60 points shown.
    const double overflow = view->contentHeight() - 60;
    ASSERT_GT(overflow, 100);
    view->scrollToEnd();
    EXPECT_DOUBLE_EQ(view->contentOffsetY(), overflow);
    view->setContentOffsetY(-20);
    EXPECT_EQ(view->contentOffsetY(), 0);
    HeadlessBackend backend;
    backend.drag({100, 50}, {100, 10});
    EXPECT_NEAR(view->contentOffsetY(), 40, 0.5);
    view->setScrollEnabled(false);
    backend.drag({100, 50}, {100, 10});
    // A second drag that still worked would have given 80.
    EXPECT_NEAR(view->contentOffsetY(), 40, 0.5);
}

// The first line's ink moves up as the text scrolls.
TEST_F(TextViewTest, ScrolledTextIsDrawnFromItsOffset) {
    auto view = makeLog();
    view->setBackgroundColor(Color::white());
    auto inkInTopRows = [&] {
        Canvas canvas(200, 60);
        view->drawHierarchy(canvas);
        auto image = canvas.makeImage();
        int ink = 0;
        // A band of ten pixel rows near the top, where lines and gaps pass as the offset changes.
        for (int y = 8; y < 18; ++y)
            for (int x = 0; x < 200; ++x)
                ink += image->pixelColor(x, y).r < 0.5;
        return ink;
    };
    const int top = inkInTopRows();
    view->setContentOffsetY(6); // the gap between two lines passes the rows
    EXPECT_NE(inkInTopRows(), top);
}

TEST_F(TextViewTest, BlurredShadowSpreadsBeyondAHardOne) {
    auto view = View::make<TextView>(Rect(0, 0, 120, 40));
    view->setEditable(false);
    view->setText("WWW");
    view->setTextColor(Color::rgb(255, 0, 0));
    view->setTextShadow(TextShadow{Color::black(), {1, 1}});
    auto shadowed = [&] {
        Canvas canvas(120, 40);
        canvas.clear(Color::white());
        view->drawHierarchy(canvas);
        auto image = canvas.makeImage();
        int grey = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                const Color c = image->pixelColor(x, y);
                // Black over white keeps red equal to green, while red text over white keeps red
                // near 1 and fails the first condition.
                grey += c.r < 0.97 && std::abs(c.r - c.g) < 0.05; // shadow, not red text
            }
        return grey;
    };
    const int hard = shadowed();
    // Proves there is a shadow at all before its growth is measured; with 100 hard pixels, the
    // blurred one needs more than 150.
    EXPECT_GT(hard, 10);
    view->setShadowBlur(3);
    EXPECT_GT(shadowed(), hard * 3 / 2);
}

} // namespace
