/*
 * Checks the styling of a grid button on both device profiles: its size, its picture, the cleared
 * title and the hiding when there is no image.
 */
#include "Classes/Shell/Y4AppsGridUtils.h"

#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "support/ShellTestEnv.h"

namespace {

class Y4AppsGridUtilsTest : public corvo::test::ShellTestEnv {};

TEST_F(Y4AppsGridUtilsTest, GridButtonStyleIsSquareAtItsOriginAndHiddenWithoutImage) {
    for (auto [profile, side] : {std::pair{pf::DeviceProfile::Tablet, 120.0}, {pf::DeviceProfile::Phone, 60.0}}) {
        pf::Device::setProfile(profile);
        auto button = pf::Button::custom(pf::Rect(500, 3, 80, 40));
        // The title and the foreground image are set first so that the checks below can show that
        // styling clears them.
        button->setTitle(std::string("Grid"));
        button->setImage(pf::Image::filled(4, 4, pf::Color::white()));
        auto image = pf::Image::filled(10, 10, pf::Color::rgb(0, 0, 200));
        Y4AppsGridUtils::setGridButtonStyleAndImage(button, image);
        // Only the size changes: the 80 by 40 button becomes 120 by 120 on a tablet and 60 by 60
        // on a phone, with its corner still at (500, 3).
        EXPECT_EQ(button->frame().origin, pf::Point(500, 3));
        EXPECT_EQ(button->frame().size, pf::Size(side, side));
        EXPECT_EQ(button->backgroundImageForState(pf::ControlState::Normal), image);
        EXPECT_FALSE(button->imageForState(pf::ControlState::Normal));
        EXPECT_EQ(button->titleForState(pf::ControlState::Normal), std::string());
        EXPECT_EQ(button->imageView()->contentMode(), pf::ContentMode::ScaleAspectFit);
        EXPECT_TRUE(button->isExclusiveTouch());
        EXPECT_FALSE(button->isHidden());

        Y4AppsGridUtils::setGridButtonStyleAndImage(button, nullptr);
        EXPECT_TRUE(button->isHidden());
    }
}

} // namespace
