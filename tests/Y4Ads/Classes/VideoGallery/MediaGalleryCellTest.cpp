/*
 * Checks the gallery row in two ways: by the pixels its labels draw and by the frames its layout
 * produces. For the labels, a table entry builds a label, drawCellLabel renders it and scans the
 * picture, and the test compares the ink with the entry's expectations. For the rows, a cell is
 * filled, laid out directly and measured for both device profiles and two row heights. The text
 * rectangles behind the drawing are also checked as plain numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/UiTestEnv.h"
#include "Y4Ads/Classes/VideoGallery/MediaGalleryCell.h"

namespace {

// What a label drew into a white 300 x 60 canvas: the leftmost and topmost pixels of its (black) text,
// and whether any pixel took the outline colour (red), which lies around the text.
struct CellLabelDrawing {
    // The value -1 stands for no dark pixel found, so top has to be checked before either number
    // is used.
    double left = -1, top = -1;
    bool red = false;
};

// Scans row by row from the top. The label draws on white, so dark pixels are text and strongly
// red ones are outline.
CellLabelDrawing drawCellLabel(pf::Label& label, const pf::Rect& rect) {
    pf::Canvas canvas(300, 60);
    canvas.clear(pf::Color::white());
    label.drawTextInRect(canvas, rect);
    const auto image = canvas.makeImage();
    CellLabelDrawing out;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            const auto c = corvo::test::rgbAt(*image, x, y);
            // The outline cases stroke with (220, 0, 0), which passes this test, while white fails
            // it on green and blue.
            if (c.r > 150 && c.g < 90 && c.b < 90)
                out.red = true;
            // A pixel with one channel above 110 is not text. That leaves out the background, the
            // pale edges of the letters and the red outline, so the outline does not shift the
            // measured left edge.
            if (c.r > 110 || c.g > 110 || c.b > 110)
                continue;
            // Rows are visited in growing order, so the first dark pixel already gives the top.
            if (out.top < 0)
                out.top = y;
            // The left edge needs the minimum over all rows, because a lower row may begin further
            // left than the first one with ink.
            if (out.left < 0 || x < out.left)
                out.left = x;
        }
    return out;
}

// The cell's labels, case by case: where their text goes and how it is drawn.
struct CellLabelCase {
    // Used as the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    // A factory instead of a finished label, so the view is made inside the running test, after
    // the fixture's SetUp.
    std::function<std::shared_ptr<pf::Label>()> make;
    pf::Rect drawIn;
    double textLeft; // where the first ink may be, at the latest (the text's own bearing aside)
    bool atTop;      // ink starts near the top of drawIn (not centred in it)
    bool outlined;
};

// The stroke colour is red even in the cases that expect no outline, so an outline drawn by
// mistake would show up in the scan.
std::shared_ptr<pf::Label> cellOutlined(bool unity, int border) {
    auto label = pf::View::make<Y4OutlinedLabel>();
    label->setText("Title");
    label->setFont(pf::Font::named("HelveticaNeue", 24));
    label->setIsUnityApp(unity);
    label->setBorderWidth(border);
    label->setStrokeColor(pf::Color::rgb(220, 0, 0));
    return label;
}

class MediaGalleryCellLabelTest : public corvo::test::UiTestEnv, public ::testing::WithParamInterface<CellLabelCase> {};

TEST_P(MediaGalleryCellLabelTest, DrawsWhereAndHowTheGalleryAsks) {
    auto label = GetParam().make();
    const pf::Rect in = GetParam().drawIn;
    const auto drawn = drawCellLabel(*label, in);
    // This has to stop the test: with nothing drawn, top is -1 and would pass the "near the top"
    // check below.
    ASSERT_GE(drawn.top, 0) << "nothing drawn";
    // The window runs from one pixel before the expected edge to four after it, for rounding and
    // the letter's own bearing. An edge at 22 allows 21 to 26 and an unshifted one at 10 allows 9
    // to 14, so the wide border's shift cannot be mistaken for bearing.
    EXPECT_GE(drawn.left, GetParam().textLeft - 1);
    EXPECT_LE(drawn.left, GetParam().textLeft + 4);
    // The rectangles start at y = 0 and are 60 high, so the dividing line is 8. A single 15-point
    // line centred in that height starts well below it.
    if (GetParam().atTop)
        EXPECT_LT(drawn.top, in.y() + 8);
    else
        EXPECT_GT(drawn.top, in.y() + 8);
    // Compared for equality, so a missing outline and an unwanted one both fail.
    EXPECT_EQ(drawn.red, GetParam().outlined);
}

// The last three values of an entry are textLeft, atTop and outlined. The outlined titles expect
// the rectangle's left edge plus the border: 10 + 3 = 13 and 10 + 12 = 22. Without the Unity flag,
// or with a border of 0, the edge stays at 10 and no red may appear.
INSTANTIATE_TEST_SUITE_P(Labels, MediaGalleryCellLabelTest,
                         ::testing::Values(CellLabelCase{"OneLineTitleInTwoLinesStandsAtTheTop",
                                                         [] {
                                                             // Two lines are allowed but the text fills one,
                                                             // which leaves spare height and makes top and centre
                                                             // alignment differ.
                                                             auto label = pf::View::make<TopLeftLabel>();
                                                             label->setText("Short");
                                                             label->setFont(pf::Font::named("HelveticaNeue", 15));
                                                             label->setNumberOfLines(2);
                                                             return label;
                                                         },
                                                         {10, 0, 200, 60},
                                                         10,
                                                         true,
                                                         false},
                                           CellLabelCase{"PlainLabelCentresTheSameText",
                                                         [] {
                                                             // The counterpart of the case above: same text,
                                                             // font, line limit and rectangle, so only the label
                                                             // class can account for the different position.
                                                             auto label = pf::View::make<pf::Label>();
                                                             label->setText("Short");
                                                             label->setFont(pf::Font::named("HelveticaNeue", 15));
                                                             label->setNumberOfLines(2);
                                                             return label;
                                                         },
                                                         {10, 0, 200, 60},
                                                         10,
                                                         false,
                                                         false},
                                           CellLabelCase{"OutlinedTitleMovesRightByItsBorder",
                                                         [] { return cellOutlined(true, 3); },
                                                         {10, 0, 200, 60},
                                                         13,
                                                         false,
                                                         true},
                                           CellLabelCase{"OutlinedTitleWithAWideBorder",
                                                         [] { return cellOutlined(true, 12); },
                                                         {10, 0, 200, 60},
                                                         22,
                                                         false,
                                                         true},
                                           CellLabelCase{"NotUnityIsAPlainLabelWhateverTheBorder",
                                                         [] { return cellOutlined(false, 12); },
                                                         {10, 0, 200, 60},
                                                         10,
                                                         false,
                                                         false},
                                           CellLabelCase{"UnityWithoutBorderDrawsNoOutline",
                                                         [] { return cellOutlined(true, 0); },
                                                         {10, 0, 200, 60},
                                                         10,
                                                         false,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MediaGalleryCellTest, TopLeftTextRectKeepsLeftAndWidthAndStartsAtTheTop) {
    auto label = pf::View::make<TopLeftLabel>();
    label->setText("One line");
    label->setFont(pf::Font::named("HelveticaNeue", 15));
    // An origin away from zero shows that the bounds' own corner is kept, and the height of 80
    // leaves room to shrink.
    const pf::Rect bounds{4, 20, 200, 80};
    const pf::Rect r = label->textRectForBoundsLimitedToNumberOfLines(bounds, 2);
    EXPECT_EQ(r.origin, bounds.origin);
    // The width is that of the bounds, not of the short text.
    EXPECT_EQ(r.width(), 200);
    EXPECT_GT(r.height(), 0);
    // The limit is two lines, yet the result may be at most one line high, rounded up to a whole
    // number: the height follows the text.
    EXPECT_LE(r.height(), std::ceil(label->effectiveFont().lineHeight()));
    auto outlined = pf::View::make<Y4OutlinedLabel>();
    outlined->setBorderWidth(3);
    // The border is taken off on both sides: x becomes 10 + 3 = 13 and the width 200 - 2 * 3 =
    // 194, while y and height stay as they were.
    EXPECT_EQ(outlined->outlinedTextRect({10, 5, 200, 40}), (pf::Rect{13, 5, 194, 40}));
}

// The row's layout on each device and for the row heights the list uses: the thumbnail and its
// duration keep to their corner, the texts to the right of it.
struct CellLayoutCase {
    // The thumbnail size is an expectation, not an input: it changes with the device profile and
    // stays the same for both row heights.
    const char* name;
    pf::DeviceProfile profile;
    double rowHeight;
    double thumbW, thumbH;
};

class MediaGalleryCellLayoutTest : public corvo::test::UiTestEnv,
                                   public ::testing::WithParamInterface<CellLayoutCase> {};

TEST_P(MediaGalleryCellLayoutTest, TheDurationStaysInTheThumbnailsLowerRightCorner) {
    // Set before the cell is made, so that construction and layout both see the same device.
    pf::Device::setProfile(GetParam().profile);
    auto cell = MediaGalleryCell::initWithStyleReuseIdentifier(pf::TableViewCellStyle::Default, "VideoCell");
    EXPECT_EQ(cell->reuseIdentifier(), "VideoCell");
    EXPECT_EQ(cell->selectionStyle(), pf::TableViewCellSelectionStyle::None);
    cell->setFrame(pf::Rect{0, 0, 700, GetParam().rowHeight});
    cell->videoDuration()->setText("3:25");
    cell->videoTitle()->setText("A title");
    cell->videoDescription()->setText("A description");
    // Called directly, after the frame and the texts are set, so the frames below are current
    // without a run loop pass.
    cell->layoutSubviews();
    const double w = GetParam().thumbW, h = GetParam().thumbH;
    EXPECT_EQ(cell->contentView()->frame(), cell->bounds()) << "the content view follows the row";
    EXPECT_EQ(cell->videoImage()->superview(), cell->contentView());
    // The size is not fitted to the row: on a tablet the picture ends at y = 10 + 80 = 90 in rows
    // of 80 and of 100 alike.
    EXPECT_EQ(cell->videoImage()->frame(), (pf::Rect{10, 10, w, h}));
    // This frame is in the thumbnail's coordinates, since the label is its subview. On a tablet
    // the label's right and bottom edges lie at 105 and 75, on a phone at 78 and 55.
    const pf::Rect d = cell->videoDuration()->frame();
    EXPECT_EQ(cell->videoDuration()->superview(), cell->videoImage());
    EXPECT_GT(d.width(), 0);
    EXPECT_DOUBLE_EQ(d.maxX(), w - 5);
    EXPECT_DOUBLE_EQ(d.maxY(), h - 5);
    const pf::Rect t = cell->videoTitle()->frame();
    // The title begins 8 after the thumbnail: 10 + 110 + 8 = 128 on a tablet and 10 + 83 + 8 = 101
    // on a phone. It runs to 690 in the 700-wide row.
    EXPECT_DOUBLE_EQ(t.x(), 10 + w + 8);
    EXPECT_DOUBLE_EQ(t.y(), 7);
    EXPECT_DOUBLE_EQ(t.maxX(), 700 - 10);
    const pf::Rect desc = cell->videoDescription()->frame();
    EXPECT_DOUBLE_EQ(desc.x(), t.x());
    EXPECT_DOUBLE_EQ(desc.width(), t.width());
    // The description takes the height that is left, from 2 below the title to 10 above the row's
    // end. That end is 70 or 90, so a taller row gives its extra height to this label.
    EXPECT_DOUBLE_EQ(desc.y(), t.maxY() + 2);
    EXPECT_DOUBLE_EQ(desc.maxY(), GetParam().rowHeight - 10);
}

INSTANTIATE_TEST_SUITE_P(Rows, MediaGalleryCellLayoutTest,
                         ::testing::Values(CellLayoutCase{"TabletRow80", pf::DeviceProfile::Tablet, 80, 110, 80},
                                           CellLayoutCase{"TabletRow100", pf::DeviceProfile::Tablet, 100, 110, 80},
                                           CellLayoutCase{"PhoneRow80", pf::DeviceProfile::Phone, 80, 83, 60},
                                           CellLayoutCase{"PhoneRow100", pf::DeviceProfile::Phone, 100, 83, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
