/*
 * Checks the one-point-high barcode strip that marks an ad with its type and provider, by decoding
 * the drawn cells back into numbers. The ad attributes choose between no strip, the current layout
 * and the legacy one, so a test sets them before it asks Y4FingerprintUtil for a strip. fieldValue
 * and legacyCells turn the subviews of a strip into values that can be compared, one for each
 * layout. The last test puts a strip into a real window and reads rendered pixels, since stacking
 * order can't be seen from the subviews alone.
 */
#include <gtest/gtest.h>

#include "AdsTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"

namespace {

using corvo::test::AdsTestEnv;

// Reads a number field back: cell k (from the right) is set when its right point is dark blue.
std::int64_t fieldValue(const pf::View& field) {
    // A cell is 2 points wide, so a field 8 points wide must hold 4 cells.
    const int cells = static_cast<int>(field.bounds().size.width / 2);
    std::int64_t value = 0;
    for (const auto& cell : field.subviews()) {
        // The rightmost cell gives k = 1 and so bit 0: in a field 8 points wide, x = 6 gives (8 -
        // 6) / 2 = 1 and x = 4 gives 2, which is bit 1.
        const int k = static_cast<int>((field.bounds().size.width - cell->frame().origin.x) / 2);
        // The 1 is widened before the shift because the time field counts milliseconds within a
        // year, up to about 31.6 billion, which needs 35 bits.
        if (cell->subviews().at(0)->backgroundColor() == Y4FingerprintUtil::darkBlue())
            value |= std::int64_t{1} << (k - 1);
    }
    // Zero bits must be drawn as cells too, or the count falls short. This is an EXPECT because
    // the ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(static_cast<int>(field.subviews().size()), cells);
    return value;
}

// Legacy cells: (x, has a black point) in order of drawing.
std::vector<std::pair<double, bool>> legacyCells(const pf::View& bar) {
    std::vector<std::pair<double, bool>> cells;
    for (const auto& c : bar.subviews())
        cells.emplace_back(c->frame().origin.x, !c->subviews().empty());
    return cells;
}

class Y4FingerprintUtilTest : public AdsTestEnv {};

TEST_F(Y4FingerprintUtilTest, OnlyWhenSwitchedOnAndLegacyOnExplicitFalse) {
    EXPECT_FALSE(Y4FingerprintUtil::getFingerprintForType(12, 0));
    setAdAttributes({{"useBannerFingerPrinting", false}});
    EXPECT_FALSE(Y4FingerprintUtil::getFingerprintForType(12, 0));
    setAdAttributes({{"useBannerFingerPrinting", true}, {"bFPUEB", true}});
    EXPECT_EQ(Y4FingerprintUtil::getFingerprintForType(12, 0)->subviews().size(), 10u);
    setAdAttributes({{"useBannerFingerPrinting", true}, {"bFPUEB", false}});
    EXPECT_FALSE(Y4FingerprintUtil::getFingerprintForType(0, 0)) << "legacy strip needs an index";
    // Index 5 is 101 in binary, hence three cells; type 0 adds none.
    EXPECT_EQ(legacyCells(*Y4FingerprintUtil::getFingerprintForType(5, 0)).size(), 3u);
}

// The server may send either switch as a number: 1 and 0 read as true and false; a text is no switch.
TEST_F(Y4FingerprintUtilTest, TheSwitchesReadNumbersAsBooleans) {
    // At index 5 the current strip has 10 fields, the legacy one 3 cells; -1 for none.
    const auto fields = [&](const nlohmann::json& ad) {
        setAdAttributes(ad);
        const auto strip = Y4FingerprintUtil::getFingerprintForType(5, 0);
        return strip ? static_cast<int>(strip->subviews().size()) : -1;
    };
    EXPECT_EQ(fields({{"useBannerFingerPrinting", 1}}), 10);
    EXPECT_EQ(fields({{"useBannerFingerPrinting", 0}}), -1);
    // A text leaves each switch at its default, and the defaults differ: the strip as a whole
    // stays off here, while a text in bFPUEB below still gives the current layout with 10 fields.
    EXPECT_EQ(fields({{"useBannerFingerPrinting", "true"}}), -1);
    EXPECT_EQ(fields({{"useBannerFingerPrinting", true}, {"bFPUEB", 0}}), 3);
    EXPECT_EQ(fields({{"useBannerFingerPrinting", true}, {"bFPUEB", 1}}), 10);
    EXPECT_EQ(fields({{"useBannerFingerPrinting", true}, {"bFPUEB", "false"}}), 10);
}

TEST_F(Y4FingerprintUtilTest, CurrentStripFieldsFromTheRight) {
    setAdAttributes({{"useBannerFingerPrinting", true}});
    m_grid->setClientCountryCode("DE");
    const double width = 768;
    // The time field is read from this clock, so 2.5 s into the year must decode to 2500.
    clock().set(pf::ManualClock::kDefaultStart + 2.5); // 1 January 00:00:02.5 UTC
    auto strip = Y4FingerprintUtil::getFingerprintForType(12, 0);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->frame().size.width, width);
    const auto& f = strip->subviews();
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0]->frame().origin.x, width - 12) << "check field at the right edge";
    EXPECT_EQ(fieldValue(*f[1]), 1) << "barcode version";
    EXPECT_EQ(fieldValue(*f[2]), 0) << "store";
    EXPECT_EQ(fieldValue(*f[3]), 2) << "platform: tablet";
    EXPECT_EQ(fieldValue(*f[4]), 0) << "ad type: banner";
    EXPECT_EQ(fieldValue(*f[5]), 12) << "provider";
    EXPECT_EQ(fieldValue(*f[6]), 2500) << "milliseconds since 1 January UTC";
    // Letters count from A = 0, so E is 4 and D is 3. The fields run from right to left, which is
    // why the second letter comes before the first.
    EXPECT_EQ(fieldValue(*f[7]), 4) << "second letter E";
    EXPECT_EQ(fieldValue(*f[8]), 3) << "first letter D";
    EXPECT_EQ(f[9]->frame().origin.x, width - 202);

    m_grid->setClientCountryCode(std::nullopt);
    // f still belongs to the first strip, so the new fields have to be read through strip.
    strip = Y4FingerprintUtil::getFingerprintForType(12, 0);
    EXPECT_EQ(fieldValue(*strip->subviews()[7]), 0);
    EXPECT_EQ(fieldValue(*strip->subviews()[8]), 0);
}

TEST_F(Y4FingerprintUtilTest, LegacyStripDrawsIndexFromTheRightAndTypeFromTheLeft) {
    auto base = pf::View::make(pf::Rect{0, 0, 100, 1});
    auto bar = Y4AdManager::fingerprintForViewWithIndexForType(base.get(), 5, 2);
    ASSERT_TRUE(bar);
    // Index 5 is 101 in binary, with its lowest bit at x = 97 and the next ones 4 points further
    // left each. Type 2 is 10 in binary and reads from left to right, starting at x = 0.
    const std::vector<std::pair<double, bool>> expected = {{97, true}, {93, false}, {89, true}, {0, true}, {4, false}};
    EXPECT_EQ(legacyCells(*bar), expected);
    EXPECT_FALSE(Y4AdManager::fingerprintForViewWithIndexForType(base.get(), 0, 2));
}

// Whatever the window shows later (a full-screen ad presented over the app) stays under the strip,
// and the strip keeps to the top right when the window changes size.
TEST_F(Y4FingerprintUtilTest, TheStripStaysOnTopAtTheTopRightOfTheWindow) {
    setAdAttributes({{"useBannerFingerPrinting", true}});
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto strip = Y4FingerprintUtil::getFingerprintForType(14, 1);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->zPosition(), 500);
    window->addSubview(strip);
    Y4FingerprintUtil::alignTopRight(*strip);
    EXPECT_EQ(strip->autoresizingMask(), pf::Autoresizing::FlexibleLeftMargin | pf::Autoresizing::FlexibleBottomMargin);

    auto ad = pf::ViewController::make<pf::ViewController>();
    ad->view()->setBackgroundColor(pf::Color::white());
    root->presentViewController(ad, false);
    runFor(1);
    // Without this order the pixel checks would prove nothing: a strip added last would be on top
    // even without its zPosition of 500.
    ASSERT_EQ(window->subviews().back(), ad->view()) << "the ad's screen is added after the strip";
    pf::Canvas canvas(768, 1024);
    window->render(canvas);
    const auto picture = canvas.makeImage();
    // The check field's first cell at the right edge: dark cyan, then dark blue; white below the strip.
    EXPECT_NEAR(picture->pixelColor(767, 0).b, 52 / 255.0, 0.01);
    EXPECT_NEAR(picture->pixelColor(767, 0).r, 0, 0.01);
    EXPECT_NEAR(picture->pixelColor(766, 0).g, 52 / 255.0, 0.01);
    // One row down the ad's white shows, so the ad really covers the window and the strip is just
    // one point high.
    EXPECT_NEAR(picture->pixelColor(767, 1).r, 1, 0.01);

    window->setFrame(pf::Rect{0, 0, 1024, 768});
    // The strip keeps its width and its distance to the right edge: 1024 - 768 = 256.
    EXPECT_EQ(strip->frame(), (pf::Rect{256, 0, 768, 1}));

    setAdAttributes({{"useBannerFingerPrinting", true}, {"bFPUEB", false}});
    EXPECT_EQ(Y4FingerprintUtil::getFingerprintForType(14, 1)->zPosition(), 500) << "the legacy strip too";
}

} // namespace
