/*
 * Tests how numbers become images by cutting digits out of a picture strip and joining them with
 * an overlap. The fixture draws a strip with a different red for each digit and points the bundle
 * path at it, so the tests can tell from a pixel which digit was drawn. The overlap depends on the
 * device profile: 17 points on the tablet and 9 on the phone.
 */
#include "Classes/Game/Secondary/CustomNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "support/TestEnv.h"

namespace {

// A strip of ten 30 x 20 cells, 30 points apart; cell i is filled with red 10 * (i + 1), so the
// digit d reads back as red 10 * (d == 0 ? 10 : d).
class CustomNumbersTest : public corvo::test::TestEnv {
protected:
    // The base set-up runs first because home() is needed for the folder. The old bundle path is
    // saved before it is replaced, and TearDown puts it back for later tests in the process.
    void SetUp() override {
        TestEnv::SetUp();
        m_previous = pf::Sandbox::bundlePath();
        const std::string dir = pf::joinPath(home(), "bundle");
        pf::createDirectories(dir);
        pf::Canvas strip(30, 300);
        for (int i = 0; i < 10; ++i)
            strip.fillRect(pf::Rect(0, i * 30, 30, 20), pf::Color::rgb(10 * (i + 1), 0, 0));
        ASSERT_TRUE(strip.makeImage()->writePng(pf::joinPath(dir, "digits.png")));
        pf::Sandbox::setBundlePath(dir);
    }
    void TearDown() override {
        pf::Sandbox::setBundlePath(m_previous);
        TestEnv::TearDown();
    }
    // Row 5 lies inside a 20 point high digit. Rounding matters because the colour is a fraction:
    // a stored 100 / 255 must read back as exactly 100.
    static int redAt(const pf::Image& image, int x) { return int(std::lround(image.pixelColor(x, 5).r * 255)); }
    std::string m_previous;
};

TEST_F(CustomNumbersTest, NumbersAreTheirDigitsJoinedAndCached) {
    CustomNumbers numbers("digits.png", 30, 20, 30);
    ASSERT_EQ(numbers.imagesArray().size(), 10u);
    EXPECT_EQ(redAt(*numbers.imagesArray()[0], 5), 100) << "the strip's last cell is 0";
    EXPECT_EQ(redAt(*numbers.imagesArray()[1], 5), 10);

    // On the tablet digits overlap by 17 points.
    auto one = numbers.getImageForNumber(7);
    ASSERT_TRUE(one);
    EXPECT_EQ(one, numbers.imagesArray()[7]);
    auto n105 = numbers.getImageForNumber(105);
    ASSERT_TRUE(n105);
    EXPECT_DOUBLE_EQ(n105->size().width, 3 * 30 - 2 * 17);
    EXPECT_DOUBLE_EQ(n105->size().height, 20);
    EXPECT_EQ(numbers.getImageForNumber(105), n105) << "cached";
    // Two entries, for 7 and 105: a single digit is counted too, and asking for 105 again adds
    // nothing.
    EXPECT_EQ(numbers.cachedCount(), 2u);

    auto million = numbers.getImageForNumber(1000000);
    ASSERT_TRUE(million);
    EXPECT_DOUBLE_EQ(million->size().width, 7 * 30 - 6 * 17) << "seven digits";
    // The range is 0 to 1000000 inclusive; a number outside it gives a null image.
    EXPECT_FALSE(numbers.getImageForNumber(1000001));
    EXPECT_FALSE(numbers.getImageForNumber(-1));
    EXPECT_EQ(numbers.getImageForNumber(0), numbers.imagesArray()[0]);
}

TEST_F(CustomNumbersTest, JoiningDrawsTheRightImageOverTheLeftOnesEnd) {
    pf::Device::setProfile(pf::DeviceProfile::Phone); // overlap 9
    CustomNumbers numbers("digits.png", 30, 20, 30);
    auto left = pf::Image::filled(20, 20, pf::Color::rgb(200, 0, 0));
    auto right = pf::Image::filled(20, 20, pf::Color::rgb(50, 0, 0));
    auto joined = numbers.mergeImageWithImage(left, right);
    ASSERT_TRUE(joined);
    // 20 + 20 - 9 = 31, so the right image starts at x = 11. The left one reaches to 20, and x =
    // 12 therefore shows which of them is drawn on top.
    EXPECT_DOUBLE_EQ(joined->size().width, 31);
    EXPECT_EQ(redAt(*joined, 5), 200);
    EXPECT_EQ(redAt(*joined, 12), 50) << "the right image from x = 11";
    EXPECT_EQ(redAt(*joined, 30), 50);
}

TEST_F(CustomNumbersTest, NoStripNoNumbers) {
    CustomNumbers numbers("missing.png", 10, 20, 30);
    // A missing strip must not fail in the constructor; the lookup then returns null even for a
    // number in range.
    EXPECT_FALSE(numbers.getImageForNumber(3));
}

} // namespace
