/*
 * Checks the layout and the progress steps of the startup views against images drawn for the
 * purpose. The fixture fills a temporary bundle with single-colour figures of known size and a
 * small strings file, so frames can be computed from pixel sizes and the fill edge can be read
 * from pixel alpha. Tests that depend on a device or language set it before building the view,
 * then compare frames or call setProgress and inspect the resulting image. The parameterised
 * suites repeat one check over several devices, languages or progress values.
 */
#include "Classes/Engine/FirstStart/Y4StartupProgressViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/UI/Y4ProgressBar.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

// Figure sizes in pixels; odd widths so that the whole-number rounding of the layout shows.
constexpr int kEmptyW = 201, kEmptyH = 300;
// Narrower than the empty figure by 20 pixels and equally high, so a filled figure given the wrong
// width is noticed.
constexpr int kFilledW = 181, kFilledH = 300;
// The bar's expected width and the lower part of its height are taken from this mask.
constexpr int kMaskW = 120, kMaskH = 12;

// A failed ASSERT leaves only this helper: the test is marked as failed, but SetUp carries on with
// the next image.
void writePng(const std::string& path, int w, int h, pf::Color color) {
    ASSERT_TRUE(pf::Image::filled(w, h, color)->writePng(path));
}

// Uses EXPECT for each part, so one run reports every wrong coordinate instead of stopping at the
// first.
void expectRect(const pf::Rect& actual, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(actual.x(), x);
    EXPECT_DOUBLE_EQ(actual.y(), y);
    EXPECT_DOUBLE_EQ(actual.width(), w);
    EXPECT_DOUBLE_EQ(actual.height(), h);
}

// The number of pixel rows from the top that are fully transparent before the first drawn row.
int transparentTopRows(const pf::Image& image) {
    // Sampling column 0 is enough because the test figures are one flat colour across their width.
    // Half-transparent rows count as drawn, since the test is for alpha above 0.
    for (int y = 0; y < image.pixelHeight(); ++y)
        if (image.pixelColor(0, y).a > 0)
            return y;
    // A wholly transparent image answers its full height.
    return image.pixelHeight();
}

class Y4StartupProgressViewsTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_bundle = makeTempDir("corvo-startup-views");
        pf::Sandbox::setBundlePath(m_bundle);
        // The content is written as PNG although the name ends in .jpg; the layout test asserts
        // that the background image loads all the same.
        writePng(pf::joinPath(m_bundle, "extractbackground_corvo.jpg"), 64, 96, {0.1, 0.2, 0.3, 1});
        writePng(pf::joinPath(m_bundle, "extractfigure1_corvo.png"), kEmptyW, kEmptyH, {0.5, 0.5, 0.5, 1});
        writePng(pf::joinPath(m_bundle, "extractfigure2_corvo.png"), kFilledW, kFilledH, {1, 0, 0, 1});
        writePng(pf::joinPath(m_bundle, "buybtn_background.png"), 60, 60, {0, 0, 1, 1});
        writePng(pf::joinPath(m_bundle, "buybtn_background_ipad.png"), 120, 120, {0, 0, 1, 1});
        writePng(pf::joinPath(m_bundle, "addons-pb-mask.png"), kMaskW, kMaskH, {0.2, 0.2, 0.2, 1});
        writePng(pf::joinPath(m_bundle, "addons-pb-layer1-list.png"), kMaskW, kMaskH, {1, 1, 1, 1});
        writePng(pf::joinPath(m_bundle, "addons-pb-layer2-list.png"), kMaskW * 2, kMaskH, {0, 1, 0, 1});
        // Its size and colour differ from the other two figures, so the single-figure test cannot
        // pass by loading one of those.
        writePng(pf::joinPath(m_bundle, "extractfigure2_qoz2.png"), 40, 80, {0, 1, 0, 1});
        pf::createDirectories(pf::joinPath(m_bundle, "en.lproj"));
        // The values differ from their keys, so a label that falls back to showing its key fails
        // the text checks.
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(m_bundle, "en.lproj/Localizable.strings"),
                                            std::string("\"Extracting animations...\" = \"Unpacking...\";\n"
                                                        "\"(only on first launch)\" = \"(first time only)\";\n")));
        // Drops strings cached from another bundle, now that the new file is in place. TearDown
        // clears the cache again so that these texts do not reach later tests.
        pf::LocalizedStrings::clearCache();
    }
    void TearDown() override {
        pf::LocalizedStrings::clearCache();
        std::filesystem::remove_all(m_bundle);
        TestEnv::TearDown();
    }

    // Made anew for each test, which is why a test may delete a figure from it without disturbing
    // the others.
    std::string m_bundle;
};

// --- Layout of the full-screen view

struct CharacterLayoutCase {
    // Becomes the suffix of the generated test name, so it must be unique in its suite and hold
    // only letters, digits and underscores.
    const char* name;
    pf::DeviceProfile profile;
    // Changes only the expected panel width: French is 40 points wider, with a region (fr-CA) or
    // without, while Frisian (fy) keeps the normal width.
    const char* language;
    double figureScale; // phones take the figures at scale 2
    // The screen width less the empty figure's, cut to a whole number, then halved: the half is kept.
    double figureX;
    // On the tall phone the figure and the panel both sit 44 points lower than on the phone: 100 -
    // 56 and 384 - 340.
    double figureY;
    double panelWidth, panelHeight, panelY;
};

class Y4StartupCharacterBarViewLayoutTest : public Y4StartupProgressViewsTest,
                                            public ::testing::WithParamInterface<CharacterLayoutCase> {};

TEST_P(Y4StartupCharacterBarViewLayoutTest, PlacesBackgroundFiguresAndPanel) {
    const auto& c = GetParam();
    // Profile and language come before the view is made, because image scale, positions and panel
    // width are all expected to follow them.
    pf::Device::setProfile(c.profile);
    pf::Locale::setPreferredLanguages({c.language});
    const auto& device = pf::Device::current();
    const double screenW = device.screenWidth, screenH = device.screenHeight;
    auto view = pf::View::make<Y4StartupCharacterBarView>(pf::Rect{{0, 0}, {screenW, screenH}});

    // Asserted rather than expected, since the indexes 0 to 3 below would be out of range with
    // fewer subviews.
    ASSERT_EQ(view->subviews().size(), 4u);
    auto background = std::dynamic_pointer_cast<pf::ImageView>(view->subviews()[0]);
    ASSERT_TRUE(background && background->image());
    expectRect(background->frame(), 0, 0, screenW, screenH);
    EXPECT_EQ(background->contentMode(), pf::ContentMode::ScaleAspectFill);
    EXPECT_DOUBLE_EQ(background->image()->scale(), c.figureScale);

    // Empty figure below the filled one, the panel on top.
    EXPECT_EQ(view->subviews()[1], view->emptyFigureView());
    EXPECT_EQ(view->subviews()[2], view->filledFigureView());
    EXPECT_EQ(view->subviews()[3], view->progressView());

    // Pixels become points by dividing by the image scale: 201 / 2 = 100.5 on a phone.
    const double emptyW = kEmptyW / c.figureScale;
    const double figureX = c.figureX;
    ASSERT_TRUE(view->emptyFigureView()->image());
    EXPECT_DOUBLE_EQ(view->emptyFigureView()->image()->scale(), c.figureScale);
    expectRect(view->emptyFigureView()->frame(), figureX, c.figureY, emptyW, kEmptyH / c.figureScale);
    // Both figures share the x of the empty one, each keeps its own size.
    expectRect(view->filledFigureView()->frame(), figureX, c.figureY, kFilledW / c.figureScale,
               kFilledH / c.figureScale);

    // Here the cut comes after the halving, unlike the figure's x, which may keep a half. On the
    // tablet (768 - 440) x 0.5 = 164, and 144 with the wider French panel.
    const double panelX = static_cast<int>((screenW - c.panelWidth) * 0.5);
    expectRect(view->progressView()->frame(), panelX, c.panelY, c.panelWidth, c.panelHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Y4StartupCharacterBarViewLayoutTest,
    ::testing::Values(
        // 768 - 201 = 567, halved 283.5; a phone's figure is 100.5 points wide: int(219.5) = 219, halved 109.5.
        CharacterLayoutCase{"Tablet", pf::DeviceProfile::Tablet, "en", 1, 283.5, 140, 440, 168, 700},
        CharacterLayoutCase{"TabletFrench", pf::DeviceProfile::Tablet, "fr", 1, 283.5, 140, 480, 168, 700},
        CharacterLayoutCase{"Phone", pf::DeviceProfile::Phone, "en", 2, 109.5, 56, 220, 84, 340},
        CharacterLayoutCase{"Phone568", pf::DeviceProfile::TallPhone, "en", 2, 109.5, 100, 220, 84, 384},
        CharacterLayoutCase{"Phone568FrenchCanada", pf::DeviceProfile::TallPhone, "fr-CA", 2, 109.5, 100, 260, 84, 384},
        CharacterLayoutCase{"PhoneFrisian", pf::DeviceProfile::Phone, "fy", 2, 109.5, 56, 220, 84, 340}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The panel

struct PanelCase {
    const char* name;
    pf::DeviceProfile profile;
    double fontSize;
    double cap;
    double barLabelHeight; // the style-2 bar's text line above its mask
};

class Y4StartupProgressBarViewLayoutTest : public Y4StartupProgressViewsTest,
                                           public ::testing::WithParamInterface<PanelCase> {};

TEST_P(Y4StartupProgressBarViewLayoutTest, StacksBarAndTwoLinesOverStretchedPanel) {
    const auto& c = GetParam();
    pf::Device::setProfile(c.profile);
    // Odd sizes bring out halves that must not be rounded away, such as 167 x 0.5 = 83.5. The
    // origin (5, 7) shows whether the panel's own offset leaks into its subviews' frames.
    const double w = 301, h = 167;
    auto panel = pf::View::make<Y4StartupProgressBarView>(pf::Rect{{5, 7}, {w, h}});
    // Cut to whole points: 18 x 1.2 = 21.6 gives 21 on the tablet, 14 x 1.2 = 16.8 gives 16 on the
    // phone.
    const double f = c.fontSize, lineHeight = static_cast<int>(f * 1.2);

    auto image = std::dynamic_pointer_cast<pf::ResizableImageView>(panel->subviews().front());
    ASSERT_TRUE(image && image->image());
    expectRect(image->frame(), 0, 0, w, h);
    // The insets must match what the helper answers for this image, and the last check adds that
    // the left one is the full requested cap, not a reduced one.
    const auto caps = pf::ResizableImageView::stretchableCaps(*image->image(), c.cap, c.cap);
    EXPECT_DOUBLE_EQ(image->capInsets().left, caps.left);
    EXPECT_DOUBLE_EQ(image->capInsets().top, caps.top);
    EXPECT_DOUBLE_EQ(image->capInsets().left, c.cap);

    const auto& first = panel->firstLine();
    const auto& second = panel->secondLine();
    // The first line starts at mid-height and the second right below it: 83.5 and 104.5 on the
    // tablet.
    expectRect(first->frame(), 0, h * 0.5, w, lineHeight);
    expectRect(second->frame(), 0, first->frame().maxY(), w, lineHeight);
    EXPECT_EQ(first->text(), "Unpacking...");
    EXPECT_EQ(second->text(), "(first time only)");
    EXPECT_TRUE(first->font().isBold());
    EXPECT_FALSE(second->font().isBold());
    for (const auto& line : {first, second}) {
        EXPECT_DOUBLE_EQ(line->font().pointSize(), f);
        EXPECT_EQ(line->textColor(), pf::Color::white());
        EXPECT_EQ(line->textAlignment(), pf::TextAlignment::Center);
        EXPECT_EQ(line->backgroundColor(), pf::Color::clear());
        EXPECT_EQ(line->numberOfLines(), 1);
        EXPECT_TRUE(line->adjustsFontSizeToFitWidth());
        // The smallest scale is set so that shrunken text stops at 8 points, whatever the starting
        // size.
        EXPECT_DOUBLE_EQ(line->minimumScaleFactor(), 8.0 / f);
    }

    const auto& bar = panel->progressBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->progressStyle(), 2u);
    // The bar is centred and its bottom edge touches the first line. On the tablet it is 12 + 19 =
    // 31 high, so its origin is ((301 - 120) x 0.5, 83.5 - 31) = (90.5, 52.5).
    const double barW = kMaskW, barH = kMaskH + c.barLabelHeight;
    expectRect(bar->frame(), (w - barW) * 0.5, first->frame().y() - barH, barW, barH);
}

INSTANTIATE_TEST_SUITE_P(Devices, Y4StartupProgressBarViewLayoutTest,
                         ::testing::Values(PanelCase{"Tablet", pf::DeviceProfile::Tablet, 18, 40, 19},
                                           PanelCase{"Phone", pf::DeviceProfile::Phone, 14, 20, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4StartupProgressViewsTest, PanelPassesProgressToItsBar) {
    auto panel = pf::View::make<Y4StartupProgressBarView>(pf::Rect{{0, 0}, {440, 168}});
    panel->setProgress(0.25f);
    EXPECT_FLOAT_EQ(panel->progressBar()->progress(), 0.25f);
}

TEST_F(Y4StartupProgressViewsTest, BaseViewIgnoresProgress) {
    auto made = pf::View::make<Y4StartupProgressView>(pf::Rect{{0, 0}, {10, 10}});
    Y4StartupProgressView& view = *made;
    view.setProgress(0.7f);
    EXPECT_TRUE(view.subviews().empty());
}

// --- Filling the figure

// At progress p the filled figure shows its rows from e = int(H - p x H) down, nothing above.
struct FillCase {
    const char* name;
    pf::DeviceProfile profile;
    float progress;
    // Zero progress needs a value of its own, because having no image is not the same as an image
    // with all 300 rows transparent.
    int expectedTopRowsHidden; // in pixels; -1: no image at all
};

class Y4StartupCharacterBarViewFillTest : public Y4StartupProgressViewsTest,
                                          public ::testing::WithParamInterface<FillCase> {};

TEST_P(Y4StartupCharacterBarViewFillTest, ShowsFilledFigureFromTheBottomUp) {
    const auto& c = GetParam();
    pf::Device::setProfile(c.profile);
    // The same view size serves phones too: the expected rows depend on the figure's height and
    // image scale, not on the frame.
    auto view = pf::View::make<Y4StartupCharacterBarView>(pf::Rect{{0, 0}, {768, 1024}});
    view->setProgress(c.progress);
    const auto image = view->filledFigureView()->image();
    if (c.expectedTopRowsHidden < 0) {
        EXPECT_FALSE(image);
        return;
    }
    ASSERT_TRUE(image);
    // Turns the profile into the image scale; the pixel size checked above stays that of the file
    // on either device.
    const double scale = c.profile == pf::DeviceProfile::Tablet ? 1 : 2;
    EXPECT_EQ(image->pixelWidth(), kFilledW);
    EXPECT_EQ(image->pixelHeight(), kFilledH);
    EXPECT_DOUBLE_EQ(image->scale(), scale);
    EXPECT_EQ(transparentTopRows(*image), c.expectedTopRowsHidden);
    // What shows is the figure itself, at full opacity.
    EXPECT_EQ(image->pixelColor(kFilledW / 2, kFilledH - 1), pf::Color(1, 0, 0, 1));
    // The empty figure stays whole underneath.
    EXPECT_EQ(view->emptyFigureView()->image()->pixelColor(kEmptyW / 2, 0).a, 1.0);
}

// Half progress hides 150 rows on both kinds of device: int(300 - 150) = 150 at scale 1, and
// int(150 - 75) = 75 points, or 150 rows, at scale 2.
INSTANTIATE_TEST_SUITE_P(
    Progress, Y4StartupCharacterBarViewFillTest,
    ::testing::Values(FillCase{"ZeroShowsNothing", pf::DeviceProfile::Tablet, 0.0f, -1},
                      FillCase{"HalfOnTablet", pf::DeviceProfile::Tablet, 0.5f, 150},
                      FillCase{"WholeOnTablet", pf::DeviceProfile::Tablet, 1.0f, 0},
                      // 0.1f is a little above a tenth: e = int(269.99...) = 269.
                      FillCase{"TenthRoundsTheCutDown", pf::DeviceProfile::Tablet, 0.1f, 269},
                      // 150 points high at scale 2: e = int(150 - 37.5) = 112 points, 224 pixel rows.
                      FillCase{"QuarterOnPhone", pf::DeviceProfile::Phone, 0.25f, 224},
                      FillCase{"HalfOnPhone", pf::DeviceProfile::RetinaPhone, 0.5f, 150}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4StartupProgressViewsTest, FigureAndPanelMoveInStepsOfAtLeastFivePercent) {
    auto view = pf::View::make<Y4StartupCharacterBarView>(pf::Rect{{0, 0}, {768, 1024}});
    const auto& bar = view->progressView()->progressBar();
    view->setProgress(0.50f);
    // Kept for comparison: while the view still holds this same image, no new one was drawn.
    const auto atHalf = view->filledFigureView()->image();
    ASSERT_TRUE(atHalf);
    EXPECT_FLOAT_EQ(bar->progress(), 0.50f);

    view->setProgress(0.52f); // less than 5 % more: neither the figure nor the panel moves
    EXPECT_EQ(view->filledFigureView()->image(), atHalf);
    EXPECT_FLOAT_EQ(bar->progress(), 0.50f);
    EXPECT_FLOAT_EQ(view->lastProgress(), 0.50f);

    view->setProgress(0.40f); // going back is a step below 5 % too
    // The step is compared with its sign: 0.40 - 0.50 = -0.10 lies below 0.05 although the
    // distance is larger.
    EXPECT_EQ(view->filledFigureView()->image(), atHalf);

    // Measured from the last value shown, 0.50, not from the values held back since; the step of
    // 0.25 passes.
    view->setProgress(0.75f);
    EXPECT_FLOAT_EQ(bar->progress(), 0.75f);
    EXPECT_FLOAT_EQ(view->lastProgress(), 0.75f);
    ASSERT_TRUE(view->filledFigureView()->image());
    // int(300 - 225) = 75. This relies on image scale 1, as the test sets no profile: at scale 2
    // the cut int(37.5) = 37 points would hide 74 rows.
    EXPECT_EQ(transparentTopRows(*view->filledFigureView()->image()), 75);
}

TEST_F(Y4StartupProgressViewsTest, SmallFirstStepsAreShownUntilSomethingIsFilled) {
    // While the last value is 0 every value passes: the first real progress is never held back.
    auto view = pf::View::make<Y4StartupCharacterBarView>(pf::Rect{{0, 0}, {768, 1024}});
    view->setProgress(0.01f);
    EXPECT_FLOAT_EQ(view->progressView()->progressBar()->progress(), 0.01f);
    ASSERT_TRUE(view->filledFigureView()->image());
    EXPECT_EQ(transparentTopRows(*view->filledFigureView()->image()), 297); // 0.01f is a little below 0.01
}

TEST_F(Y4StartupProgressViewsTest, NoFilledFigureLeavesTheFigureEmptyButMovesThePanel) {
    // Must happen before the view is made, so that it finds no filled figure at any time.
    std::filesystem::remove(pf::joinPath(m_bundle, "extractfigure2_corvo.png"));
    auto view = pf::View::make<Y4StartupCharacterBarView>(pf::Rect{{0, 0}, {768, 1024}});
    view->setProgress(0.5f);
    // The image view itself still exists and is only left without an image, so callers may use it
    // without a null check here.
    EXPECT_FALSE(view->filledFigureView()->image());
    EXPECT_FLOAT_EQ(view->progressView()->progressBar()->progress(), 0.5f);
}

// --- The single-figure variant

TEST_F(Y4StartupProgressViewsTest, SingleFigureTakesFigureSizeAndShowsUpperPartHalfTransparent) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    auto made = pf::View::make<Y4StartupCharacterProgressView>(pf::Rect{{30, 40}, {500, 500}});
    Y4StartupCharacterProgressView& view = *made;
    // The requested origin and size are both dropped for the figure's own 40 x 80. One pixel is
    // one point here even on the phone, where the two-figure view uses scale 2.
    expectRect(view.frame(), 0, 0, 40, 80);
    expectRect(view.imageView()->frame(), 0, 0, 40, 80);

    view.setProgress(0); // nothing until the first progress above 0
    EXPECT_FALSE(view.imageView()->image());

    view.setProgress(0.25f); // e = int(80 - 20) = 60
    auto image = view.imageView()->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 40);
    EXPECT_EQ(image->pixelHeight(), 80);
    // Rows 59 and 60 lie on either side of the cut, so a cut that is off by one row changes one of
    // the two colours.
    const pf::Color upper = image->pixelColor(20, 59), lower = image->pixelColor(20, 60);
    // The tolerance allows for rounding in the stored channels. Green close to 1 shows that only
    // the alpha is halved and the colour is not darkened.
    EXPECT_NEAR(upper.a, 0.5, 0.01);
    EXPECT_NEAR(upper.g, 1.0, 0.01);
    EXPECT_EQ(lower, pf::Color(0, 1, 0, 1));

    view.setProgress(0.27f);
    // The step from 0.25 to 0.27 is under 5 %, so the image stays the same object.
    EXPECT_EQ(view.imageView()->image(), image);
    view.setProgress(0); // 0 never clears what was shown
    EXPECT_EQ(view.imageView()->image(), image);
    view.setProgress(1.0f);
    // e = int(80 - 80) = 0, so even the top row is now opaque.
    EXPECT_EQ(view.imageView()->image()->pixelColor(20, 0), pf::Color(0, 1, 0, 1));
}

} // namespace
} // namespace corvo::test
