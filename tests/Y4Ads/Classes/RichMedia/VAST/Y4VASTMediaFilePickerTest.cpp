#include <gtest/gtest.h>

#include "Platform/Net/Reachability.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"

namespace {

// The size goes in as text, as the media file's constructor takes it, and is read back as numbers
// by the tests.
Y4QXVASTMediaFile file(int w, int h, std::optional<std::string> type = "video/mp4") {
    const std::string url = "http://m.example/" + std::to_string(w) + "x" + std::to_string(h);
    return Y4QXVASTMediaFile(std::nullopt, std::nullopt, type, std::nullopt, std::to_string(w), std::to_string(h),
                             std::nullopt, std::nullopt, std::nullopt, url);
}

struct PickCase {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
    double width, height;
    std::pair<int, int> expected;
};

class Y4VASTMediaFilePickerTest : public ::testing::TestWithParam<PickCase> {
protected:
    // Without a reachable network nothing is picked, so the size cases need this.
    void SetUp() override { pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi); }
    void TearDown() override { pf::Reachability::setStandIn(std::nullopt); }
};

TEST_P(Y4VASTMediaFilePickerTest, ClosestAreaWins) {
    std::vector<Y4QXVASTMediaFile> files;
    for (auto [w, h] : GetParam().sizes)
        files.push_back(file(w, h));
    auto picked = Y4VASTMediaFilePicker::pickForSize(files, GetParam().width, GetParam().height);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->width(), GetParam().expected.first);
    EXPECT_EQ(picked->height(), GetParam().expected.second);
}

// ScreenArea: the target is 1024 x 768 = 786432; 1280 x 720 = 921600 is 135168 away and 640 x 360
// = 230400 is 556032 away, so the larger file wins. TieToTheSmaller: the target is 57600, and both
// 75200 and 40000 are 17600 away; the smaller wins although it is listed second.
INSTANTIATE_TEST_SUITE_P(
    Y4VASTMediaFilePicker, Y4VASTMediaFilePickerTest,
    ::testing::Values(PickCase{"AdSize", {{1280, 720}, {640, 360}, {320, 240}}, 320, 180, {320, 240}},
                      PickCase{"Closer", {{640, 360}, {400, 300}}, 320, 180, {400, 300}},
                      PickCase{
                          "ScreenArea", {{320, 240}, {640, 360}, {1280, 720}, {1920, 1080}}, 1024, 768, {1280, 720}},
                      PickCase{"TargetZeroSmallest", {{640, 360}, {0, 0}, {320, 240}}, 0, 0, {0, 0}},
                      PickCase{"TieToTheSmaller", {{376, 200}, {200, 200}}, 320, 180, {200, 200}},
                      PickCase{"Single", {{1920, 1080}}, 320, 180, {1920, 1080}}),
    [](const auto& info) { return std::string(info.param.name); });

// A TEST_F on a parameterised fixture runs once and has no parameter, so GetParam() must not be
// called here.
TEST_F(Y4VASTMediaFilePickerTest, TypesAndNetwork) {
    for (const char* t :
         {"video/mp4", "video/MP4", "video/x-m4v", "video/quicktime", "video/3gpp", "video/3gpp2", "audio/mp4"})
        EXPECT_TRUE(Y4VASTMediaFilePicker::isMIMETypeCompatible(file(1, 1, t))) << t;
    for (const char* t : {"video/webm", "video/x-flv", "application/x-shockwave-flash"})
        EXPECT_FALSE(Y4VASTMediaFilePicker::isMIMETypeCompatible(file(1, 1, t))) << t;
    // A file without a type is refused like one of the wrong type.
    EXPECT_FALSE(Y4VASTMediaFilePicker::pickForSize({file(320, 180, std::nullopt)}, 320, 180));
    EXPECT_FALSE(Y4VASTMediaFilePicker::pickForSize({file(320, 180, "video/x-flv")}, 320, 180));
    EXPECT_EQ(Y4VASTMediaFilePicker::networkType(), Y4VASTMediaFilePicker::kNetworkWiFi);
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(Y4VASTMediaFilePicker::networkType(), Y4VASTMediaFilePicker::kNetworkCellular);
    EXPECT_TRUE(Y4VASTMediaFilePicker::pickForSize({file(320, 180)}, 320, 180));
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(Y4VASTMediaFilePicker::pickForSize({file(320, 180)}, 320, 180));
}

} // namespace
