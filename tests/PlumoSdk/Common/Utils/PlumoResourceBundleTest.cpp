/*
 * Checks how a resource bundle is found by name in the main bundle's folder and how its texts are
 * looked up.
 */
#include "PlumoSdk/Common/Utils/PlumoResourceBundle.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoResourceBundleTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoResourceBundleTest, IsAFolderOfTheMainBundleNamedWithOrWithoutItsType) {
    // This miss is not remembered: the same name is found once the folder exists.
    EXPECT_FALSE(PlumoResourceBundle::named("PlumoGWResources.bundle"));
    writeBundleStrings("PlumoGWResources.bundle", "en", R"("OK" = "Fine";)");
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(pf::Sandbox::bundlePath(), "Flat.bundle"), std::string("x")));
    for (const char* name : {"PlumoGWResources.bundle", "PlumoGWResources"}) {
        const auto bundle = PlumoResourceBundle::named(name);
        ASSERT_TRUE(bundle) << name;
        EXPECT_EQ(bundle->path(), pf::joinPath(pf::Sandbox::bundlePath(), "PlumoGWResources.bundle"));
        EXPECT_EQ(bundle->text("OK"), "Fine");
        // localizedString() reports a missing key, while text() falls back to the key itself.
        EXPECT_EQ(bundle->localizedString("Close"), std::nullopt);
        EXPECT_EQ(bundle->text("Close"), "Close");
    }
    // A plain file, a path leading out of the folder and names without a base are all refused.
    for (const char* name : {"Flat.bundle", "../Bundle/PlumoGWResources.bundle", ".bundle", ""})
        EXPECT_FALSE(PlumoResourceBundle::named(name)) << name;
}

} // namespace
