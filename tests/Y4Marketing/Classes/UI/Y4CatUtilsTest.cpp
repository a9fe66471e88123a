/*
 * Exercises the small helpers behind the screens: screen sides, the size of backed-up folders,
 * number grouping, a self-naming enum object and the choice of images by device. The folder test
 * builds a real tree in the test's documents folder and compares the walk with sizes read from the
 * file system. The image tests change the device facts between lookups of one name, so the order
 * of those changes decides which picture is expected. A last list ties image names to the bundle.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/UIImage_Y4UniversalResources.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4Enum.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

class Y4CatUtilsTest : public corvo::test::ShellTestEnv {
protected:
    // Makes the parent folders first, so a test can name a deep path directly. ASSERT_TRUE in here
    // leaves only this helper; the calling test goes on after a failed write.
    static void write(const std::string& path, std::size_t bytes) {
        createDirectories(deletingLastPathComponent(path));
        ASSERT_TRUE(writeFileAtomically(path, std::string(bytes, 'x')));
    }
};

TEST_F(Y4CatUtilsTest, RealScreenSidesIgnoreTheOrientation) {
    // One portrait and one landscape orientation: the short side must stay the width in both.
    for (int o : {1, 3}) {
        Application::shared().setStatusBarOrientation(o);
        EXPECT_EQ(Y4CatUtils::realScreenWidth(), 768);
        EXPECT_EQ(Y4CatUtils::realScreenHeight(), 1024);
    }
}

// Folders count their own size and their entries'; excluded folders and every "Y4AppLogs" add 0.
TEST_F(Y4CatUtilsTest, BackedUpSizeLeavesOutExcludedFoldersAndLogs) {
    const std::string root = Y4Utils::documentsPath("walk");
    write(joinPath(root, "a.bin"), 1000);
    write(joinPath(root, "deep/b.bin"), 200);
    // One log folder sits below the root and one directly in it, so the name has to be matched at
    // both depths. Their 5000 bytes differ from the other sizes and would stand out in a wrong
    // total.
    write(joinPath(root, "deep/Y4AppLogs/app.log"), 5000);
    write(joinPath(root, "Y4AppLogs/app.log"), 5000);
    write(joinPath(root, "skipped/big.bin"), 100000);
    // Marked after the file is written, because the folder has to exist by then. The mark is on
    // the folder alone, so its 100000 bytes drop out only if the walk doesn't enter it.
    ASSERT_TRUE(setExcludedFromBackup(joinPath(root, "skipped"), true));

    struct stat st {};
    // lstat reports on the entry itself and doesn't follow a symbolic link.
    auto sizeOf = [&](const std::string& p) {
        ::lstat(p.c_str(), &st);
        return std::int64_t(st.st_size);
    };
    // Folder sizes vary between file systems, so they are measured, and only after the tree is
    // complete, since adding entries can change them. The two files add 1000 + 200.
    const std::int64_t expected = sizeOf(root) + 1000 + sizeOf(joinPath(root, "deep")) + 200;
    EXPECT_EQ(Y4CatUtils::getiCloudDocumentsFolderSizeForPathAtLevel(root, 0), expected);
    EXPECT_EQ(Y4CatUtils::getiCloudDocumentsFolderSizeForPathAtLevel(root, 7), expected) << "the level changes nothing";
    // A path that doesn't exist counts as 0 rather than as an error.
    EXPECT_EQ(Y4CatUtils::getiCloudDocumentsFolderSizeForPathAtLevel(joinPath(root, "missing"), 0), 0);
}

TEST_F(Y4CatUtilsTest, SizesAreGroupedWithDotsWhateverTheLocale) {
    // US English would group with commas, so dots in the results show that the locale isn't
    // consulted.
    Locale::setPreferredLanguages({"en-US"});
    EXPECT_EQ(Y4CatUtils::formatGroupedNumber(1234567), "1.234.567");
    EXPECT_EQ(Y4CatUtils::formatGroupedNumber(999), "999");
    EXPECT_EQ(Y4CatUtils::formatGroupedNumber(3000000000LL), "3.000.000.000") << "past 32 bits";
    // The total depends on what the documents folder holds, so only the presence of a text is
    // checked.
    EXPECT_FALSE(Y4CatUtils::getiCloudDocumentsFolderSize().empty());
}

// Follows one object past its last shared_ptr: the weak pointer expires, while the object itself
// stays intact.
TEST(Y4EnumTest, NamesItselfAndIsNeverFreed) {
    std::weak_ptr<Y4Enum> weak;
    Y4Enum* raw = nullptr;
    {
        auto e = Y4Enum::make(3, "third");
        EXPECT_EQ(e->description(), "third");
        EXPECT_EQ(e->ordinal(), 3u);
        // Taken while the shared pointer is alive, as it is the only way to reach the object
        // afterwards.
        raw = e.get();
        weak = e;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(raw->name(), "third") << "still readable: the destroy step refused";
    try {
        // Asking for destruction directly must throw; FAIL() is reached only if the call returns.
        raw->dealloc();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Y4Enum cannot be dealloced");
    }
}

// A tablet without retina uses the phone's double art at scale 1; a retina tablet its own.
TEST_F(Y4CatUtilsTest, UniversalImagesPickTheArtByDevice) {
    auto tablet = UIImage_Y4UniversalResources::universalImageNamed("general_popup.png");
    ASSERT_TRUE(tablet);
    // The phone's picture is 280 x 180 points, so its double has 560 x 360 pixels, and at scale 1
    // these count as points.
    EXPECT_EQ(tablet->size(), Size(560, 360));
    EXPECT_EQ(tablet->scale(), 1);
    DeviceFacts retina = Device::current();
    retina.scale = 2;
    Device::setFacts(retina);
    auto retinaTablet = UIImage_Y4UniversalResources::universalImageNamed("general_popup.png");
    ASSERT_TRUE(retinaTablet);
    // The size in points is unchanged, but at scale 2 it now stands for 1120 x 720 pixels.
    EXPECT_EQ(retinaTablet->size(), Size(560, 360));
    EXPECT_EQ(retinaTablet->scale(), 2) << "general_popup_ipad@2x.png";
    Device::setProfile(DeviceProfile::Phone);
    EXPECT_EQ(UIImage_Y4UniversalResources::universalImageNamed("general_popup.png")->size(), Size(280, 180));
    Device::setProfile(DeviceProfile::Tablet);
    EXPECT_FALSE(UIImage_Y4UniversalResources::universalImageNamed("nothing.png"));
}

// Every image the shell's screens load is in the bundle the artwork makes.
TEST_F(Y4CatUtilsTest, ArtworkCoversEveryImageTheScreensLoad) {
    // A screen that loads a new image needs its name added here, or the loop below won't notice
    // that the bundle lacks it.
    const char* names[] = {"general_popup.png",
                           "general_popup@2x.png",
                           "general_popup_ipad.png",
                           "general_popup_button.png",
                           "general_popup_button@2x.png",
                           "general_popup_button_ipad.png",
                           "popup_lineSplitter.png",
                           "niceButton.png",
                           "niceButtonIpad.png",
                           "niceButtonResizable.png",
                           "niceButtonResizableIpad.png",
                           "mic_push_popup.png",
                           "mic_push_button.png",
                           "mic_character_icon.jpg",
                           "mic_popup_cross.png",
                           "mic_push_settings_icon.png",
                           "mic_push_popup_privacy_icon.png",
                           "mic_popup_mic_icon.png",
                           "mic_push_popup_arrow.png",
                           "mic_popup_on_switch.png",
                           "mic_push_appicon_mask.png",
                           "Icon-76.png",
                           "Icon-60.png",
                           "pb-layer1.png",
                           "pb-layer1Ipad.png",
                           "pb-layer2.png",
                           "pb-layer2Ipad.png",
                           "pb-mask.png",
                           "pb-maskIpad.png",
                           "addons-pb-layer1-list.png",
                           "addons-pb-layer2-list.png",
                           "addons-pb-mask.png",
                           "addons-pb-layer1-detail.png",
                           "addons-pb-layer1-detail_iPad.png",
                           "addons-pb-layer2-detail.png",
                           "addons-pb-layer2-detail_iPad.png",
                           "addons-pb-mask_iPad.png",
                           "pb-layer1-tovik.png",
                           "pb-layer1-tovik_iPad.png",
                           "pb-layer2-tovik.png",
                           "pb-layer2-tovik_iPad.png"};
    for (const char* name : names)
        EXPECT_FALSE(Sandbox::pathForResource(name).empty()) << name;
    // Fill images are twice the width of their masks; doubles are twice the pixels.
    EXPECT_EQ(Image::named("pb-layer2Ipad.png")->size().width, 2 * Image::named("pb-maskIpad.png")->size().width);
    // Compares pixels because a size in points is divided by the scale and would hide the
    // doubling.
    EXPECT_EQ(ShellArtwork::make("pb-mask@2x.png")->pixelWidth(), 2 * ShellArtwork::make("pb-mask.png")->pixelWidth());
    EXPECT_TRUE(Image::named("mic_character_icon.jpg")->isOpaque());
    // An unknown name gives nothing, so a misspelt one can't pass as a drawn picture.
    EXPECT_FALSE(ShellArtwork::make("unknown.png"));
}

} // namespace
