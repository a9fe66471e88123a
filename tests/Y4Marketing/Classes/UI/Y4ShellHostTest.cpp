#include <gtest/gtest.h>

#include <memory>

#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

namespace {

class LandscapeHost : public Y4ShellHost {
public:
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override { return orientation == 3; }
    unsigned supportedInterfaceOrientations() const override { return 8u; }
};

} // namespace

// The shell's screens answer with the app's policy while the app's host is installed, and with the
// plain screen's answer before it is installed or once it has gone.
TEST(Y4ShellHostTest, ScreensForwardOrientationToTheInstalledHostOnly) {
    auto screen = pf::ViewController::make<Y4ViewController>();
    const auto plain = pf::ViewController::make();
    EXPECT_EQ(screen->supportedInterfaceOrientations(), plain->supportedInterfaceOrientations());
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(1));

    auto host = std::make_shared<LandscapeHost>();
    Y4ShellHost::install(host);
    EXPECT_EQ(Y4ShellHost::installed(), host);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 8u);
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(host->dontShowMicFixItDialog());

    host.reset();
    EXPECT_EQ(Y4ShellHost::installed(), nullptr);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), plain->supportedInterfaceOrientations());
}
