#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Label.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class LabelTest : public corvo::test::UiTestEnv {};

TEST_F(LabelTest, FittingShrinksTheDrawnFontDownToItsFloor) {
    auto label = View::make<Label>(Rect(0, 0, 120, 30));
    label->setFont(Font::boldSystemFont(30));
    label->setText("Short");
    label->setAdjustsFontSizeToFitWidth(true);
    EXPECT_EQ(label->effectiveFont().pointSize(), 30);
    label->setText("A much longer text than fits");
    const double fitted = label->effectiveFont().pointSize();
    EXPECT_LT(fitted, 30);
    EXPECT_LE(TextLayout::measure(label->text(), label->effectiveFont()).width, 120);
    EXPECT_EQ(label->font().pointSize(), 30) << "the font itself stays";
    label->setMinimumScaleFactor(0.9); // a floor of 27 points: the text no longer fits
    EXPECT_EQ(label->effectiveFont().pointSize(), 27);
}

TEST_F(LabelTest, WrappedLabelsFitTheirBoxAndLineLimit) {
    auto label = View::make<Label>(Rect(0, 0, 200, 60));
    label->setFont(Font::systemFont(30));
    label->setNumberOfLines(2);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText("one two three four five six seven eight");
    const Font f = label->effectiveFont();
    TextStyle style(f);
    TextLayout layout(label->text(), style, {200, 0});
    EXPECT_LE(layout.lineCount(), 2);
    EXPECT_LE(layout.size().height, 60);
}

TEST_F(LabelTest, SizeThatFitsWrapsAtTheWidth) {
    auto label = View::make<Label>(Rect(0, 0, 100, 10));
    label->setText("word word word word word");
    const Size one = label->sizeThatFits({100, 0});
    label->setNumberOfLines(0);
    const Size wrapped = label->sizeThatFits({100, 0});
    EXPECT_GT(one.width, 100);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, one.height);
    EXPECT_EQ(wrapped.height, std::ceil(wrapped.height));
}

// The text is centred vertically: ink in the middle rows, none at the top and bottom.
TEST_F(LabelTest, DrawsTheTextCentredVertically) {
    auto label = View::make<Label>(Rect(0, 0, 200, 100));
    label->setText("Hello");
    label->setTextAlignment(TextAlignment::Center);
    Canvas canvas(200, 100);
    canvas.clear(Color::white());
    label->drawHierarchy(canvas);
    auto image = canvas.makeImage();
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < 200; ++x)
            if (image->pixelColor(x, y).r < 0.5)
                return true;
        return false;
    };
    EXPECT_FALSE(rowHasInk(5));
    EXPECT_FALSE(rowHasInk(95));
    EXPECT_TRUE(rowHasInk(50));
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

// A blurred shadow reaches further from the letters than a hard one and fades with distance.
TEST_F(LabelTest, BlurredShadowSpreadsAndFades) {
    auto label = View::make<Label>(Rect(0, 0, 120, 60));
    label->setText("I");
    label->setFont(Font::boldSystemFont(40));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(Color::white());
    label->setShadowColor(Color::black());
    label->setShadowOffset({0, 0});
    // Darkness along the row through the middle, right of the letter.
    auto row = [&] {
        Canvas canvas(120, 60);
        canvas.clear(Color::white());
        label->drawHierarchy(canvas);
        auto image = canvas.makeImage();
        std::vector<double> dark;
        for (int x = 60; x < 90; ++x)
            dark.push_back(1 - image->pixelColor(x, 30).r);
        return dark;
    };
    auto reach = [](const std::vector<double>& dark) {
        int last = 0;
        for (int i = 0; i < int(dark.size()); ++i)
            if (dark[std::size_t(i)] > 0.02)
                last = i;
        return last;
    };
    const int hard = reach(row());
    label->setShadowBlur(4);
    const auto soft = row();
    EXPECT_GT(reach(soft), hard + 3);
    EXPECT_GT(soft[std::size_t(hard + 1)], soft[std::size_t(reach(soft))]) << "fades outwards";
    EXPECT_EQ(row(), soft) << "drawn again the same";
}

// A label keeps its layout while its text, style and size stay the same: drawn over many frames (a
// subtitle cue with its blurred shadow) it is laid out once, and a change of what the layout depends
// on lays it out again. A colour is no part of the layout: the kept lines are painted in the new one.
TEST_F(LabelTest, KeepsItsLayoutWhileTextStyleAndSizeStayTheSame) {
    auto label = View::make<Label>(Rect(0, 0, 200, 100));
    label->setNumberOfLines(0);
    label->setText(std::string(400, 'a'));
    label->setShadowColor(Color::black(0.9));
    label->setShadowBlur(4);
    Canvas canvas(200, 100);
    const auto layoutsFor = [&](int frames) {
        const std::uint64_t before = TextLayout::layoutsMade();
        for (int frame = 0; frame < frames; ++frame)
            label->drawHierarchy(canvas);
        return TextLayout::layoutsMade() - before;
    };
    EXPECT_EQ(layoutsFor(20), 1u) << "the shadow and the text share the first frame's layout";
    const struct {
        const char* change;
        std::function<void()> apply;
        std::uint64_t layouts;
    } changes[] = {
        {"text", [&] { label->setText("short"); }, 1},
        {"font", [&] { label->setFont(Font::boldSystemFont(20)); }, 1},
        {"size", [&] { label->setFrame(Rect(0, 0, 150, 100)); }, 1},
        {"alignment", [&] { label->setTextAlignment(TextAlignment::Center); }, 1},
        {"line limit", [&] { label->setNumberOfLines(1); }, 1},
        {"colour", [&] { label->setTextColor(Color::white()); }, 0},
        {"nothing", [] {}, 0},
    };
    for (const auto& c : changes) {
        c.apply();
        EXPECT_EQ(layoutsFor(5), c.layouts) << c.change;
    }
    // The kept lines in the new colour: white text over black shows white where the text is.
    label->setShadowColor(std::nullopt);
    canvas.clear(Color::black());
    label->drawHierarchy(canvas);
    const auto image = canvas.makeImage();
    double brightest = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x)
            brightest = std::max(brightest, image->pixelColor(x, y).r);
    EXPECT_GT(brightest, 0.9);
}

} // namespace
