/*
 * Checks where a label places its text within given bounds when aligned to the middle, top or
 * bottom, or set to an unknown value. The text height is measured once and the expected y is
 * worked out from it.
 */
#include "Classes/Game/Secondary/VerticallyAlignedLabel.h"

#include <gtest/gtest.h>

#include "Platform/Graphics/Font.h"
#include "support/TestEnv.h"

namespace {

class VerticallyAlignedLabelTest : public corvo::test::TestEnv {};

TEST_F(VerticallyAlignedLabelTest, TextSitsAtTopMiddleOrBottom) {
    auto made = pf::View::make<VerticallyAlignedLabel>(pf::Rect(0, 0, 200, 100));
    VerticallyAlignedLabel& label = *made;
    label.setFont(pf::Font::systemFont(20));
    label.setText("Corvo");
    EXPECT_EQ(label.verticalAlignment(), VerticallyAlignedLabel::Middle);
    // The bounds start at 10, not 0, so a lost origin would show. With a text height of 24, y
    // would be 48 in the middle, 10 at the top and 86 at the bottom.
    const pf::Rect bounds(0, 10, 200, 100);
    const double h = label.textRectForBoundsLimitedToNumberOfLines(bounds, 1).height();
    ASSERT_GT(h, 0);
    ASSERT_LT(h, 100);
    EXPECT_DOUBLE_EQ(label.textRectForBoundsLimitedToNumberOfLines(bounds, 1).y(), 10 + (100 - h) / 2);
    label.setVerticalAlignment(VerticallyAlignedLabel::Top);
    EXPECT_DOUBLE_EQ(label.textRectForBoundsLimitedToNumberOfLines(bounds, 1).y(), 10);
    label.setVerticalAlignment(VerticallyAlignedLabel::Bottom);
    EXPECT_DOUBLE_EQ(label.textRectForBoundsLimitedToNumberOfLines(bounds, 1).y(), 10 + 100 - h);
    label.setVerticalAlignment(7);
    EXPECT_DOUBLE_EQ(label.textRectForBoundsLimitedToNumberOfLines(bounds, 1).y(), 10 + (100 - h) / 2)
        << "any other value centres";
}

} // namespace
