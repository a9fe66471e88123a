/*
 * Covers the path from a line of text to a placed rectangle: parsing one coordinates line, caching
 * whole files by folder key, and pairing the lines with the images of an add-on folder. The device
 * profile decides both the file name that is read and the shift applied to y, so tests set it
 * before they parse. The shared reader keeps files it has read, which is why its tests reset it
 * around each run.
 */
#include <cstdint>

#include "AnimationTestSupport.h"
#include "Classes/Engine/Animation/SubAnimFrameCoords.h"
#include "Classes/Engine/Animation/SubAnimation.h"
#include "Platform/Core/Device.h"
#include "support/CaseName.h"

using namespace animtest;

namespace {

// One input line, the device it is parsed on and the values expected. The y here is the shifted
// one, not the number in the text.
struct LineCase {
    const char* line;
    pf::DeviceProfile device;
    float x, y, w, h;
    int z;
    bool useDefault;
    bool wellFormed;
};

// Used by the test framework to describe a failing case in readable form.
std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << "\"" << c.line << "\" on profile " << static_cast<int>(c.device);
}

class RectCoordTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<LineCase> {};

TEST_P(RectCoordTest, ParsesOneLine) {
    const auto c = GetParam();
    // Must come before the line is parsed, because y depends on the profile.
    pf::Device::setProfile(c.device);
    const RectCoord r(c.line);
    EXPECT_FLOAT_EQ(r.x(), c.x);
    EXPECT_FLOAT_EQ(r.y(), c.y);
    EXPECT_FLOAT_EQ(r.width(), c.w);
    EXPECT_FLOAT_EQ(r.height(), c.h);
    EXPECT_EQ(r.zIndex(), c.z);
    EXPECT_EQ(r.useDefault(), c.useDefault);
    EXPECT_EQ(r.isWellFormed(), c.wellFormed);
    EXPECT_EQ(r.getRect(), pf::Rect(c.x, c.y, c.w, c.h));
}

using P = pf::DeviceProfile;
// Tablets add 20 to y, tall phones add 30 and phones take off 14. A line needs four or five
// fields, or must be exactly "def". Fields are read up to the first character that does not fit:
// "7px" gives 7 and "abc" gives 0, while -2.25e1 is -22.5 and becomes -2.5 after the shift.
// Negative sizes become 0, and so do nan, inf and 1e99. A depth out of range stops at the smallest
// 32-bit integer. Malformed lines stay at zero, without the shift.
INSTANTIATE_TEST_SUITE_P(
    Table, RectCoordTest,
    ::testing::Values(LineCase{"10,20,30,40", P::Tablet, 10, 40, 30, 40, 0, false, true},
                      LineCase{"10,20,30,40", P::TallPhone, 10, 50, 30, 40, 0, false, true},
                      LineCase{"10,20,30,40", P::Phone, 10, 6, 30, 40, 0, false, true},
                      LineCase{"10,20,-5,40,3", P::Tablet, 10, 40, 0, 40, 3, false, true},
                      LineCase{" 1.5, -2.25e1 ,7px,abc,  -4x", P::Tablet, 1.5f, -2.5f, 7, 0, -4, false, true},
                      LineCase{"def", P::Tablet, 0, 0, 0, 0, 0, true, true},
                      LineCase{"def,1", P::Tablet, 0, 0, 0, 0, 0, false, false},
                      LineCase{"", P::Tablet, 0, 0, 0, 0, 0, false, false},
                      LineCase{"1,2,3", P::Tablet, 0, 0, 0, 0, 0, false, false},
                      LineCase{"1,2,3,4,5,6", P::Tablet, 0, 0, 0, 0, 0, false, false},
                      LineCase{"nan,inf,1e99,4", P::Tablet, 0, 20, 0, 4, 0, false, true},
                      LineCase{"12", P::Tablet, 0, 0, 0, 0, 0, false, false},
                      LineCase{"1,2,3,4,-99999999999", P::Tablet, 1, 22, 3, 4, INT32_MIN, false, true}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(p.line, static_cast<int>(p.device), p.useDefault ? "default" : "given");
    });

TEST(RectCoordUpscaleTest, OnlyTallPhonesUpscale) {
    pf::Device::setProfile(pf::DeviceProfile::TallPhone);
    const RectCoord r("16,0,32,64");
    // The tall phone first turns y = 0 into 30. Scaling by 1.109375 and moving by -16 and +16 then
    // gives x = 1.75, y = 49.28125, width 35.5 and height 71.
    EXPECT_EQ(r.getUpscaledRect(), pf::Rect(16 * 1.109375 - 16, 30 * 1.109375 + 16, 32 * 1.109375, 64 * 1.109375));
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    const RectCoord t("16,0,32,64");
    EXPECT_EQ(t.getUpscaledRect(), t.getRect());
}

class SubAnimFrameCoordsTest : public AnimationFixture {
protected:
    // The reader is shared by the whole process, so it is dropped before and after each test;
    // otherwise files cached by one test would answer the next.
    void SetUp() override {
        AnimationFixture::SetUp();
        SubAnimFrameCoords::resetSharedForTests();
    }
    void TearDown() override {
        SubAnimFrameCoords::resetSharedForTests();
        AnimationFixture::TearDown();
    }
    // Creates the folder for a key and returns the tablet file's path in it. A key may hold a
    // slash, as in "hat/bounce", and then names nested folders.
    std::string addonFile(const std::string& key) {
        const std::string dir = pf::joinPath(SubAnimFrameCoords::sharedCoords().addonsDir(), key);
        pf::createDirectories(dir);
        return pf::joinPath(dir, "coordsIpad.csv");
    }
};

TEST_F(SubAnimFrameCoordsTest, OneEntryPerLineIncludingTheEmptyLastOne) {
    auto& coords = SubAnimFrameCoords::sharedCoords();
    EXPECT_EQ(coords.addonsDir(), SubAnimation::addonStoregePath("Addons"));
    writeText(addonFile("hat/bounce"), "1,2,3,4\n5,6,7,8,2\n");
    // The two-name call and the single-key call reach the same entry: the names are joined with a
    // slash to form the key.
    auto f0 = coords.getCoordsForAnimWithSubAnimWithFrameIndex("hat", "bounce", 0);
    auto f1 = coords.getCoordsForSubAnimKeyWithFrameIndex("hat/bounce", 1);
    auto f2 = coords.getCoordsForSubAnimKeyWithFrameIndex("hat/bounce", 2);
    ASSERT_TRUE(f0 && f1 && f2);
    EXPECT_EQ(f0->getRect(), pf::Rect(1, 22, 3, 4));
    EXPECT_EQ(f1->zIndex(), 2);
    // The text ends in a line feed, so two lines give three entries, the last a zero rectangle.
    // Index 3 and negative indices give no entry at all.
    EXPECT_EQ(f2->getRect(), pf::Rect());
    EXPECT_FALSE(coords.getCoordsForSubAnimKeyWithFrameIndex("hat/bounce", 3));
    EXPECT_FALSE(coords.getCoordsForSubAnimKeyWithFrameIndex("hat/bounce", -1));
    EXPECT_EQ(m_warnings.size(), 0u); // the empty text after the last line feed is not a fault

    // Read once: later changes of the file are not seen.
    writeText(addonFile("hat/bounce"), "9,9,9,9\n");
    EXPECT_EQ(coords.getCoordsForSubAnimKeyWithFrameIndex("hat/bounce", 0)->x(), 1);
    coords.clearCache();
    EXPECT_EQ(coords.getCoordsForSubAnimKeyWithFrameIndex("hat/bounce", 0)->x(), 9);
    // The path is only put together from the names; no such image exists in this test.
    EXPECT_EQ(coords.getSubAnimImagePathAndSubAnimAndImageName("hat", "bounce", "f1"),
              coords.addonsDir() + "/hat/bounce/f1.png");
}

TEST_F(SubAnimFrameCoordsTest, ShortNonAsciiOrMissingFilesGiveNothingAndAreRetried) {
    auto& coords = SubAnimFrameCoords::sharedCoords();
    writeText(addonFile("short"), "1,2,");
    EXPECT_FALSE(coords.getCoordsForSubAnimKeyWithFrameIndex("short", 0));
    writeText(addonFile("short"), "1,2,3,4");
    // The failed read was not remembered, so the completed file is picked up without clearing the
    // cache.
    EXPECT_TRUE(coords.getCoordsForSubAnimKeyWithFrameIndex("short", 0));

    writeText(addonFile("accent"), "1,2,3,4\n\xc3\xa9,1,1,1\n");
    // One byte outside ASCII rejects the whole file, so even the well-formed first line gives
    // nothing.
    EXPECT_FALSE(coords.getCoordsForSubAnimKeyWithFrameIndex("accent", 0));
    EXPECT_FALSE(coords.getCoordsForSubAnimKeyWithFrameIndex("missing", 0));
    EXPECT_FALSE(coords.getCoordsForSubAnimKeyWithFrameIndex("missing", 0));
    // Both lookups fail, but the missing file is logged once.
    EXPECT_EQ(warningsContaining("/missing/"), 1);
    EXPECT_EQ(coords.cachedCoordsForKey("missing"), nullptr);
}

TEST_F(SubAnimFrameCoordsTest, MalformedLinesGiveZeroRectanglesAndAreLoggedOnce) {
    auto& coords = SubAnimFrameCoords::sharedCoords();
    writeText(addonFile("bad"), "1,2,3,4\ngarbage\n1,2\n5,5,5,5");
    auto bad = coords.getCoordsForSubAnimKeyWithFrameIndex("bad", 1);
    ASSERT_TRUE(bad);
    // A bad line keeps its place as a zero rectangle, so the lines after it still match their
    // frames: index 3 reads the 5s.
    EXPECT_EQ(bad->getRect(), pf::Rect());
    EXPECT_FALSE(bad->useDefault());
    EXPECT_EQ(coords.getCoordsForSubAnimKeyWithFrameIndex("bad", 3)->x(), 5);
    // Two lines are malformed, yet the file is reported once.
    EXPECT_EQ(warningsContaining("malformed coordinates line"), 1);
}

TEST_F(SubAnimFrameCoordsTest, PhonesReadTheirOwnFileAndDepthSortsItems) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    // A separate reader, built after the profile switch so that it takes the phone's folder and
    // file name. The two files differ in depth, 5 against 9, to show which one was read.
    SubAnimFrameCoords phone;
    const std::string dir = pf::joinPath(phone.addonsDir(), "scene/cat");
    pf::createDirectories(dir);
    writeText(pf::joinPath(dir, "coords.csv"), "0,0,1,1,5\n");
    writeText(pf::joinPath(dir, "coordsIpad.csv"), "0,0,1,1,9\n");
    EXPECT_EQ(phone.getCoordsForSubAnimKeyWithFrameIndex("scene/cat", 0)->zIndex(), 5);

    // The least an add-on needs to be sorted: an id to look up its file, its own depth, and a slot
    // for the depth of the current frame.
    struct Item : SubAnimAddOnItem {
        Item(std::string id, int z) : id(std::move(id)), z(z) {}
        std::string addOnId() const override { return id; }
        int zIndex() const override { return z; }
        int zIndexForFrame() const override { return frameZ; }
        void setZIndexForFrame(int v) override { frameZ = v; }
        std::string id;
        int z;
        int frameZ = 0;
    };
    std::vector<std::shared_ptr<SubAnimAddOnItem>> items{
        std::make_shared<Item>("cat", 1), std::make_shared<Item>("dog", 3), std::make_shared<Item>("owl", 2)};
    // Only "cat" has a file. Its depth 5 for frame 0 replaces its own 1, while "owl" and "dog"
    // keep 2 and 3, so the order is 2, 3, 5.
    phone.sortAddOnsByZIndexForAnimWithIndex(items, "scene", 0);
    EXPECT_EQ(items[0]->addOnId(), "owl");
    EXPECT_EQ(items[1]->addOnId(), "dog");
    EXPECT_EQ(items[2]->addOnId(), "cat"); // frame depth 5 from the file
}

TEST_F(SubAnimFrameCoordsTest, AddOnFolderPairsImagesWithLines) {
    const std::string dir = pf::joinPath(SubAnimation::addonStoregePath("Addons"), "scene/hat");
    pf::createDirectories(dir);
    // Written out of order to show that images are sorted by name before they are paired with
    // lines. The name starting with "._" is not taken as a frame.
    for (const char* name : {"b.png", "a.png", "._a.png"})
        pf::Image::filled(2, 2, pf::Color::white())->writePng(pf::joinPath(dir, name));
    writeText(pf::joinPath(dir, "coords.csv"), "0,0,1,1\n");
    writeText(pf::joinPath(dir, "coordsIpad.csv"), "1,0,2,2\n3,0,4,4\n");
    auto sub =
        SubAnimationsStorage::sharedSubAnimationsStorage().getSubAnimationForAnimationAndSubAnimation("scene", "hat");
    ASSERT_EQ(sub->subAnimationFrames().size(), 2u);
    // The first line goes to a.png, and its y of 0 becomes 20 on a tablet.
    EXPECT_EQ(sub->getFrameForIndex(0)->frame(), pf::Rect(1, 20, 2, 2));
    EXPECT_EQ(pf::lastPathComponent(sub->getFrameForIndex(1)->subAnimImgPath()), "b.png");
    // The trailing line feed adds a third entry, but with two images there are still two frames.
    EXPECT_EQ(sub->getFrameForIndex(2), nullptr);
    EXPECT_EQ(
        SubAnimationsStorage::sharedSubAnimationsStorage().getSubAnimationForAnimationAndSubAnimation("scene", "hat"),
        sub);

    // Without its coordinates file a folder is no valid add-on: no frames, one warning.
    const std::string bare = pf::joinPath(SubAnimation::addonStoregePath("Addons"), "scene/bare");
    pf::createDirectories(bare);
    pf::Image::filled(2, 2, pf::Color::white())->writePng(pf::joinPath(bare, "a.png"));
    EXPECT_TRUE(SubAnimation("scene/bare").subAnimationFrames().empty());
    EXPECT_EQ(warningsContaining("scene/bare"), 1);
}

} // namespace
