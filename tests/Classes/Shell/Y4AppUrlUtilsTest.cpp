#include "Classes/Shell/Y4AppUrlUtils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct LinkCase {
    const char* url;
    bool valid;
    std::optional<std::string> pageId;
};

class Y4AppUrlUtilsTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Y4AppUrlUtilsTest, RecognisesTheInfoHostAndItsPage) {
    const LinkCase& c = GetParam();
    EXPECT_EQ(Y4AppUrlUtils::isValidAppUrl(c.url), c.valid);
    EXPECT_EQ(Y4AppUrlUtils::pageIdOfUrl(c.url), c.pageId);
    bool willOpen = false;
    EXPECT_EQ(Y4AppUrlUtils::openAppUrlWithParentOnWillOpen(c.url, nullptr, [&] { willOpen = true; }), c.valid);
    EXPECT_EQ(willOpen, c.valid) << "the block runs only before a link that opens";
}

INSTANTIATE_TEST_SUITE_P(
    Links, Y4AppUrlUtilsTest,
    ::testing::Values(LinkCase{"y4corvo://info", true, std::nullopt}, LinkCase{"y4corvo://info/", true, std::nullopt},
                      LinkCase{"y4corvo://info/web", true, "web"}, LinkCase{"y4corvo://info/shop/more", true, "shop"},
                      LinkCase{"y4corvo://shop/web", false, "web"}, LinkCase{"y4corvo:info", false, std::nullopt},
                      LinkCase{"", false, std::nullopt}));

} // namespace
