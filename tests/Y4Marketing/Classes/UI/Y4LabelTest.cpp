/*
 * Checks how the shell's labels, buttons and text field choose their font sizes and frames. The
 * fit tests build a wrapping label, let it pick a font, then measure the same text again with
 * TextLayout, so the label's choice is held against a separate measurement. The preferred language
 * is global state that steers the fit, so the parameterised fit test and the language test set it
 * before asking the label anything. Later tests pin exact geometry, and the last one draws two
 * labels and counts the pixels that changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4BiggerButton.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4BorderLabel.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4NiceButton.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4ShadowLabel.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4TextField.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

class Y4LabelTest : public corvo::test::ShellTestEnv {};

// The size given to setFont becomes the label's preferred size, the upper limit for later fits.
// Word wrap together with a line count of 0 lets the text take several lines.
std::shared_ptr<Y4Label> wrappingLabel(const Rect& frame, double size, const std::string& text) {
    auto label = View::make<Y4Label>(frame);
    label->setFont(Font::named("HelveticaNeue", size));
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setText(text);
    return label;
}

// Whether every word of the text lies on one line with the font at the width.
bool wordsFit(const std::string& text, const Font& font, double width) {
    // Extraction splits at white space only, so text written without spaces counts as one long
    // word, and an empty text passes.
    std::istringstream words(text);
    std::string w;
    while (words >> w)
        if (std::ceil(TextLayout::measure(w, font).width) > width)
            return false;
    return true;
}

struct FitCase {
    const char* name;
    const char* language;
    const char* text;
    // Used twice: as the label's frame and as the limits for the separate measurement.
    Size box;
    double preferred;
    bool shrinks;    // the font gets smaller than preferred
    bool wordsWhole; // every word ends on one line (Western word step)
};

class Y4LabelFitTest : public Y4LabelTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(Y4LabelFitTest, ShrinksUntilTheTextFits) {
    const FitCase c = GetParam();
    // The language must be set before the fit, because it decides whether each word has to fit the
    // width in addition to the wrapped text fitting the height.
    Locale::setPreferredLanguages({c.language});
    auto label = wrappingLabel({0, 0, c.box.width, c.box.height}, c.preferred, c.text);
    label->adjustFontSizeToFit();
    const Font f = label->font();
    EXPECT_EQ(f.pointSize() < c.preferred, c.shrinks) << f.pointSize();
    EXPECT_EQ(label->preferredFontSize(), c.preferred) << "the preferred size is kept";
    // The width goes in as a limit, so this is the height after wrapping, not that of one long
    // line.
    const double h = TextLayout::measure(c.text, f, c.box.width).height;
    EXPECT_LE(h, c.box.height) << "the wrapped text fits the frame";
    if (c.wordsWhole) {
        EXPECT_TRUE(wordsFit(c.text, f, c.box.width));
    }
    // One point larger no longer fits (the search stops at the first size that does).
    if (c.shrinks) {
        // Catches a fit that shrinks too far. If the label settled on 20 points, 21 must fail,
        // either by height or, where the word step applies, by a word wider than the box.
        const Font bigger = f.withSize(f.pointSize() + 1);
        const bool heightFits = TextLayout::measure(c.text, bigger, c.box.width).height <= c.box.height;
        // Russian takes the word step too, although isWesternLanguage() is false for it, so the
        // test here is for the languages without the step and not for the Western ones.
        const bool wordStep = std::string(c.language) != "ja" && std::string(c.language) != "zh-Hans";
        EXPECT_FALSE(heightFits && (!wordStep || wordsFit(c.text, bigger, c.box.width)));
    }
}

// Three cases share the same long word, box and size of 36. Japanese keeps 36, so the height of
// 400 is enough, and the shrinking in English and Russian comes from the word being wider than
// 200. The Chinese case and the second Japanese one have boxes only 50 and 40 high and shrink for
// height instead.
INSTANTIATE_TEST_SUITE_P(
    Texts, Y4LabelFitTest,
    ::testing::Values(
        FitCase{"ShortLatinKeepsItsSize", "en", "Child Mode", {448, 72}, 50, false, true},
        FitCase{"LongLatinShrinks", "en", "Do you want to use this app in Child Mode?", {448, 60}, 36, true, true},
        FitCase{"LongWordShrinksToFitTheWidth", "en", "Supercalifragilisticexpialidocious", {200, 400}, 36, true, true},
        FitCase{"RussianStillFitsWords", "ru", "Supercalifragilisticexpialidocious", {200, 400}, 36, true, true},
        FitCase{"JapaneseFitsByHeightOnly", "ja", "Supercalifragilisticexpialidocious", {200, 400}, 36, false, false},
        FitCase{"ChineseWrapsBetweenCharacters",
                "zh-Hans",
                "\xE4\xBD\xA0\xE6\x83\xB3\xE5\x9C\xA8\xE5\x84\xBF\xE7\xAB\xA5\xE6\xA8\xA1\xE5\xBC\x8F\xE4\xB8\x8B"
                "\xE4\xBD\xBF\xE7\x94\xA8\xE8\xBF\x99\xE4\xB8\xAA\xE5\xBA\x94\xE7\x94\xA8\xE5\x90\x97\xEF\xBC\x9F",
                {300, 50},
                36,
                true,
                false},
        FitCase{"JapaneseTextShrinksForHeight",
                "ja",
                "\xE3\x83\x9E\xE3\x82\xA4\xE3\x82\xAF\xE3\x81\xAB\xE3\x82\xA2\xE3\x82\xAF\xE3\x82\xBB\xE3\x82\xB9"
                "\xE3\x81\x97\xE3\x81\xA6\xE3\x82\x82\xE3\x81\x84\xE3\x81\x84\xE3\x81\xA7\xE3\x81\x99\xE3\x81\x8B",
                {150, 40},
                30,
                true,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// One label goes through three fits in a row. The third must return to 30, which works only if a
// fit starts from the preferred size and not from the font the previous fit left behind.
TEST_F(Y4LabelTest, GrowsBackToThePreferredSizeWithAShortText) {
    auto label = wrappingLabel({0, 0, 200, 40}, 30, "fits");
    label->adjustFontSizeToFit();
    EXPECT_EQ(label->font().pointSize(), 30);
    label->setText("a much longer text that needs several lines here");
    label->adjustFontSizeToFit();
    EXPECT_LT(label->font().pointSize(), 30);
    label->setText("fits");
    label->adjustFontSizeToFit();
    EXPECT_EQ(label->font().pointSize(), 30);
}

// The two predicates are not opposites: Arabic and Russian answer false to both. Both are static
// and follow the current preferred language, so it is set anew for each case.
TEST_F(Y4LabelTest, LanguageRules) {
    struct Case {
        const char* lang;
        bool western, han;
    };
    for (const Case c : {Case{"en", true, false}, Case{"ar", false, false}, Case{"ru", false, false},
                         Case{"ja", false, true}, Case{"ko", false, true}, Case{"zh-Hant", false, true}}) {
        Locale::setPreferredLanguages({c.lang});
        EXPECT_EQ(Y4Label::isWesternLanguage(), c.western) << c.lang;
        EXPECT_EQ(Y4Label::isHanCharacterBasedLanguage(), c.han) << c.lang;
    }
}

// A text too wide at any size still ends the search, at the smallest allowed size.
TEST_F(Y4LabelTest, ShrinkingStopsAtTheFloor) {
    // Three searches are driven to their lower limits. The label's one-line fit ends at its own
    // constant, while the two NSString_Y4Additions helpers share kSmallestFontSize.
    auto label = View::make<Y4Label>(Rect(0, 0, 4, 4));
    label->setFont(Font::systemFont(20));
    label->updateFontSizeForText("This cannot fit in four points");
    EXPECT_EQ(label->font().pointSize(), Y4Label::kSmallestOneLineFontSize);
    const Font tiny = NSString_Y4Additions::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(
        "never fits", Font::systemFont(20), {1, 1}, LineBreakMode::WordWrap);
    EXPECT_EQ(tiny.pointSize(), NSString_Y4Additions::kSmallestFontSize);
    // This search looks at word width alone; half a point is too narrow for the word at any size
    // the search may reach.
    const Font word = NSString_Y4Additions::computeMaxFontSizeForFontConstrainedWordsToWidth("unbreakable",
                                                                                             Font::systemFont(20), 0.5);
    EXPECT_EQ(word.pointSize(), NSString_Y4Additions::kSmallestFontSize);
}

TEST_F(Y4LabelTest, OneLineFittingStartsFromTheOriginalSize) {
    auto label = Y4Label::initWithFrameAndMaxFontSizeAndFontName({0, 0, 120, 30}, 24, "HelveticaNeue");
    // The first text forces a smaller font, so that the short text after it can show whether the
    // search restarts from the 24 given at creation.
    label->updateFontSizeForText("A longer line of text");
    const double shrunk = label->font().pointSize();
    EXPECT_LT(shrunk, 24);
    // No width limit is passed, so this is the length of the text on a single line.
    EXPECT_LE(TextLayout::measure(label->text(), label->font()).width, 120);
    label->updateFontSizeForText("Hi");
    EXPECT_EQ(label->font().pointSize(), 24);
}

TEST_F(Y4LabelTest, TheFullInitialiserKeepsThePositionForTheSentinelCentre) {
    const Rect frame(10, 20, 100, 40);
    // An x of -1337 is enough to mark the centre as not given; the second case has an ordinary y
    // of 50 and the frame still stays put.
    for (Point centre : {Point{-1337, -1337}, Point{-1337, 50}}) {
        auto label = Y4Label::
            initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
                frame, centre, Font::systemFont(12), "x", Color::black(), LineBreakMode::WordWrap, Color::clear(),
                TextAlignment::Center, Color::white(), {0, 0}, 0, false);
        EXPECT_EQ(label->frame(), frame);
        EXPECT_FALSE(label->shadowColor()) << "no shadow for a zero offset";
    }
    auto moved =
        Y4Label::initCenterNoShadowWithFrameAndCenterAndFontAndTextAndTextColorAndTextAlignmentAndAdjustFontSizeToFit(
            frame, {100, 100}, Font::systemFont(12), "x", Color::black(), TextAlignment::Left, false);
    // Any other centre moves the label: a 100 x 40 frame centred on (100, 100) starts at (50, 80).
    EXPECT_EQ(moved->center(), Point(100, 100));
    // This initialiser has no parameter for the line count, so the 0 is its own choice.
    EXPECT_EQ(moved->numberOfLines(), 0);
}

// Eight points come off both sides, so a width of 200 leaves 184. The editing case passes bounds
// starting at (5, 5) and still expects x = 8 and y = 0, so the origin of the bounds is not added.
TEST(Y4TextFieldTest, TextSitsEightPointsIn) {
    Y4TextField field(Rect(0, 0, 200, 40));
    EXPECT_EQ(field.textRectForBounds({0, 0, 200, 40}), Rect(8, 0, 184, 40));
    EXPECT_EQ(field.editingRectForBounds({5, 5, 200, 40}), Rect(8, 0, 184, 40));
}

// With an offset of 10 the 44-point button reacts from -10 to 54 on both axes. (-9, 50) lies
// outside the frame but inside that zone, while x = -11 is one point too far.
TEST(Y4BiggerButtonTest, TouchZoneReachesBeyondTheFrame) {
    auto button = View::make<Y4BiggerButton>(Rect(0, 0, 44, 44));
    button->setTouchZoneAllOffsets(10);
    EXPECT_EQ(button->hitTest({-9, 50}), button);
    EXPECT_EQ(button->hitTest({-11, 20}), nullptr);
}

TEST_F(Y4LabelTest, NiceButtonsTakeTheirSizesFromTheArt) {
    // The fractions of the point are dropped, so (10.7, 20.2) becomes the origin (10, 20).
    auto icon = Y4NiceButton::buttonWithTextAndIconAtPoint("Toys", "mic_push_settings_icon.png", {10.7, 20.2});
    EXPECT_EQ(icon->frame(), Rect(10, 20, 300, 64));
    EXPECT_EQ(icon->titleEdgeInsets().left, 13 + 40);
    // The requested width of 250 is kept, but the requested height of 10 gives way to 64.
    auto expandable = Y4NiceButton::buttonWithExpandableTextAndFrame("Website", {0, 0, 250, 10});
    EXPECT_EQ(expandable->frame().size, Size(250, 64));
    auto big = Y4NiceButton::buttonWithTextAndBigIcon("Settings", "mic_popup_mic_icon.png");
    EXPECT_EQ(big->frame().origin, Point(0, 0));
    EXPECT_GE(big->frame().height(), 40);
}

// The underline lies under the centred text, 5 % wider than it.
TEST_F(Y4LabelTest, LinkButtonsAreUnderlined) {
    auto button = Y4NiceButton::buttonLinkWithExpandableTextAndFrame("Privacy Policy", {0, 0, 300, 30});
    ASSERT_EQ(button->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<Label>(button->subviews()[0]);
    ASSERT_TRUE(label);
    // The label is inset by 10 points on the left and right of the 300-point button, which leaves
    // 280.
    EXPECT_EQ(label->frame(), Rect(10, 0, 280, 30));
    EXPECT_EQ(label->textColor(), Color::rgb(107, 17, 17));
    ASSERT_EQ(label->subviews().size(), 1u);
    const Rect line = label->subviews()[0]->frame();
    // Measured with the label's own font and frame size, since the underline's width is derived
    // from the text and not from the label. A text 101 points wide would give 106.05, cut to 106.
    const Size text = NSString_Y4Additions::y4SizeWithFontConstrainedToSizeLineBreakMode(
        label->text(), label->font(), label->frame().size, LineBreakMode::WordWrap);
    EXPECT_EQ(line.height(), 1);
    EXPECT_EQ(line.width(), std::trunc(text.width * 1.05));
    // The line is a subview of the label, so its centre is in label coordinates: half of 280. The
    // tolerance leaves room for whole-point rounding.
    EXPECT_NEAR(line.midX(), 140, 1.5);
}

// Outline and soft shadow draw ink outside the letters' own shapes.
TEST_F(Y4LabelTest, BorderAndShadowLabelsDraw) {
    auto border = View::make<Y4BorderLabel>(Rect(0, 0, 300, 80));
    border->setText("Hi");
    EXPECT_EQ(border->borderSize(), 20);
    auto shadow = View::make<Y4ShadowLabel>(Rect(0, 0, 300, 80));
    shadow->setText("Hi");
    // Raw pointers are enough here, because border and shadow own the views until the test ends.
    for (View* v : {static_cast<View*>(border.get()), static_cast<View*>(shadow.get())}) {
        Canvas canvas(300, 80);
        canvas.clear(Color::rgb(0, 0, 255));
        v->drawHierarchy(canvas);
        auto image = canvas.makeImage();
        // The background has full blue, so a pixel counts as changed once its blue drops below
        // 0.95. Ink that is itself high in blue, such as white, is not counted.
        int changed = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 300; ++x)
                changed += image->pixelColor(x, y).b < 0.95;
        EXPECT_GT(changed, 100);
    }
}

} // namespace
