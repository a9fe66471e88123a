#include "Classes/Sharing/Views/Y4SharingLabel.h"

#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/UiTestEnv.h"

namespace {

class Y4SharingLabelTest : public corvo::test::UiTestEnv {};

// White text on white: only the soft white shadow is seen on the dark backdrop, and on a
// tablet it spreads further than on a phone.
TEST_F(Y4SharingLabelTest, ShadowIsBlurredMoreOnATablet) {
    auto lit = [](const Y4SharingLabel& label) {
        pf::Canvas canvas(300, 100);
        canvas.clear(pf::Color::black());
        const_cast<Y4SharingLabel&>(label).drawHierarchy(canvas);
        auto image = canvas.makeImage();
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                n += image->pixelColor(x, y).r > 0.05;
        return n;
    };
    auto pad = pf::View::make<Y4SharingLabel>(pf::Rect(0, 0, 300, 100), 28.0);
    pad->setText("Share");
    EXPECT_EQ(pad->shadowBlur(), 3);
    EXPECT_EQ(pad->shadowOffset(), (pf::Size{0, 2}));
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    auto phone = pf::View::make<Y4SharingLabel>(pf::Rect(0, 0, 300, 100), 28.0);
    phone->setText("Share");
    EXPECT_EQ(phone->shadowBlur(), 1.5);
    EXPECT_EQ(phone->shadowOffset(), (pf::Size{0, 1}));
    EXPECT_GT(lit(*pad), lit(*phone));
}

} // namespace
