/*
 * Checks how links in the app's own scheme are judged, taken apart and opened. A table sends each
 * address through the validity check, the page lookup and the opening call, and expects the
 * opening to agree with the check. A second fixture installs a host in child mode with a real
 * parent screen and follows an info link through the parental gate, first to a failure and then to
 * a success that presents the screen.
 */
#include "Classes/Shell/Y4AppUrlUtils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "support/CaseName.h"
#include "support/ShellTestEnv.h"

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
    // There is no parent here, and a valid link must still return true and run the block.
    EXPECT_EQ(Y4AppUrlUtils::openAppUrlWithParentOnWillOpen(c.url, nullptr, [&] { willOpen = true; }), c.valid);
    EXPECT_EQ(willOpen, c.valid) << "the block runs only before a link that opens";
}

INSTANTIATE_TEST_SUITE_P(
    Links, Y4AppUrlUtilsTest,
    ::testing::Values(LinkCase{"y4corvo://info", true, std::nullopt}, LinkCase{"y4corvo://info/", true, std::nullopt},
                      LinkCase{"y4corvo://info/web", true, "web"}, LinkCase{"y4corvo://info/shop/more", true, "shop"},
                      LinkCase{"y4corvo://shop/web", false, "web"}, LinkCase{"y4corvo:info", false, std::nullopt},
                      LinkCase{"", false, std::nullopt}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, p.url);
    });

struct ChildHost : Y4ShellHost {
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 2u; }
    bool childMode() const override { return true; }
};

class Y4AppUrlUtilsChildModeTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        Y4ShellHost::install(host);
        window->setRootViewController(parent);
    }
    // Looks through the direct subviews of the parent's view; null means that no gate is up.
    std::shared_ptr<Y4ChildModeInstructionsControl> gate() const {
        for (const auto& v : parent->view()->subviews())
            if (auto g = std::dynamic_pointer_cast<Y4ChildModeInstructionsControl>(v))
                return g;
        return nullptr;
    }
    std::shared_ptr<ChildHost> host = std::make_shared<ChildHost>();
    std::shared_ptr<pf::ViewController> parent = pf::ViewController::make<pf::ViewController>();
};

// The info screen can switch child mode off, so an info link in child mode passes the gate first.
TEST_F(Y4AppUrlUtilsChildModeTest, InfoLinkInChildModeOpensOnlyThroughTheGate) {
    // Counts over both attempts, so the 1 at the end also proves that the failed attempt did not
    // run the block.
    int willOpen = 0;
    // True means that the link was accepted: the gate is up, but nothing is presented yet.
    EXPECT_TRUE(Y4AppUrlUtils::openAppUrlWithParentOnWillOpen("y4corvo://info", parent, [&] { ++willOpen; }));
    ASSERT_TRUE(gate());
    EXPECT_EQ(willOpen, 0);
    EXPECT_FALSE(parent->presentedViewController());
    gate()->gateWayFailiureWithGate(*gate()->gate());
    EXPECT_FALSE(gate()) << "a failed gate removes itself and opens nothing";
    // Gives a late presentation the time to appear, so that its absence means something.
    runFor(1);
    EXPECT_FALSE(parent->presentedViewController());

    EXPECT_TRUE(Y4AppUrlUtils::openAppUrlWithParentOnWillOpen("y4corvo://info", parent, [&] { ++willOpen; }));
    ASSERT_TRUE(gate());
    gate()->gateWaySuccess();
    EXPECT_FALSE(gate());
    EXPECT_EQ(willOpen, 1);
    runFor(1);
    EXPECT_TRUE(parent->presentedViewController()) << "the info screen";
}

} // namespace
