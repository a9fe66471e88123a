/*
 * Checks which file variant an image name resolves to on a tablet, by writing PNGs of different
 * widths into the bundle and reading the width of what was loaded.
 */
#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class UIImage_PlumoUniversalResourcesTest : public plumo::test::PlumoTestEnv {};

TEST_F(UIImage_PlumoUniversalResourcesTest, TabletsPickTheirVariants) {
    const std::string bundle = pf::Sandbox::bundlePath();
    pf::createDirectories(pf::joinPath(bundle, "Res.bundle"));
    // The widths serve as labels: 10 means the "_ipad" file was picked, 40 the "@2x" file. No
    // plain icon.png exists, so neither result can come from it.
    pf::Image::filled(10, 10, pf::Color::white())->writePng(pf::joinPath(bundle, "Res.bundle/icon_ipad.png"));
    pf::Image::filled(40, 40, pf::Color::white())->writePng(pf::joinPath(bundle, "Res.bundle/icon@2x.png"));
    // A non-retina tablet never looks for "_ipad" and reads "@2x" at scale 1.
    auto image = UIImage_PlumoUniversalResources::plumoUniversalImageNamed("Res.bundle/icon.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1.0);
    EXPECT_EQ(image->size().width, 40);
    // Passing true here brings the "_ipad" file into play, hence 10 pixels.
    image = UIImage_PlumoUniversalResources::plumoUniversalImageNamedSkipRetinaCheck("Res.bundle/icon.png", true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 10);
    EXPECT_FALSE(UIImage_PlumoUniversalResources::plumoUniversalImageNamed("Res.bundle/missing.png"));
}

} // namespace
