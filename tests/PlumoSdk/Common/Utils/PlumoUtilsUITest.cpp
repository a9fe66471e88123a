/*
 * Replaces the simulated device's screen facts and checks how the UI helpers read them: which
 * scale counts as retina, and which side is the width for a given orientation number. Each test
 * sets the facts through screen() before it asks, because the helpers take no screen argument.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoUtilsUITest : public plumo::test::PlumoTestEnv {
protected:
    // Only size and scale change; the other facts stay those of the tablet profile.
    static void screen(double width, double height, double scale) {
        pf::DeviceFacts facts = pf::Device::factsFor(pf::DeviceProfile::Tablet);
        facts.screenWidth = width;
        facts.screenHeight = height;
        facts.scale = scale;
        pf::Device::setFacts(facts);
    }
};

TEST_F(PlumoUtilsUITest, RetinaMeansAScaleOfExactlyTwo) {
    for (const auto& [scale, retina] : {std::pair{1.0, false}, {2.0, true}, {3.0, false}}) {
        screen(768, 1024, scale);
        EXPECT_EQ(PlumoUtilsUI::isRetinaDisplay(), retina) << scale;
        EXPECT_EQ(pf::View::make<PlumoImageView>(pf::Rect{0, 0, 10, 10})->retinaImages(), retina) << scale;
    }
}

TEST_F(PlumoUtilsUITest, ScreenSizeIsSwappedForTheTwoLandscapeOrientations) {
    screen(768, 1024, 2);
    for (int orientation : {0, 1, 2}) {
        EXPECT_EQ(PlumoUtilsUI::screenWidth(orientation), 768.0f) << orientation;
        EXPECT_EQ(PlumoUtilsUI::screenHeight(orientation), 1024.0f) << orientation;
    }
    // The same 768 x 1024 screen now reads as 1024 wide and 768 high.
    for (int orientation : {3, 4}) {
        EXPECT_EQ(PlumoUtilsUI::screenWidth(orientation), 1024.0f) << orientation;
        EXPECT_EQ(PlumoUtilsUI::screenHeight(orientation), 768.0f) << orientation;
    }
}

} // namespace
