/*
 * Drives the debug settings screen by calling its table methods directly and checks which row is
 * ticked, what ends up in the user defaults and that the delegate is told to close. Rows of
 * section 1 are the names to choose from, and choosing one moves the tick. Row 0 of section 2
 * closes the screen, as closeMe() does, and closing stores the chosen name. The last test reaches
 * the screen through the shared publisher instead of making it directly.
 */
#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

struct Closer : PlumoDebugSettingsDelegate {
    int closes = 0;
    void closePlumoDebugSettings() override { ++closes; }
};

class PlumoDebugSettingsViewControllerTest : public plumo::test::PlumoTestEnv {
protected:
    std::shared_ptr<Closer> closer = std::make_shared<Closer>();
};

TEST_F(PlumoDebugSettingsViewControllerTest, WithNothingStoredRow1IsCheckedAndClosingSelectsIt) {
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(closer);
    screen->view();
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(screen->titleForHeaderInSection(1), "BE name:");
    EXPECT_EQ(screen->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->numberOfRowsInSection(1), 8);
    // The tick on row 0 is only a default. Nothing is stored until the screen closes, so
    // isDevBackendEnabled() is still false here and turns true once "1" has been written.
    EXPECT_TRUE(screen->isRowChecked(1, 0));
    EXPECT_FALSE(PlumoUtils::isDevBackendEnabled());
    screen->didSelectRowAtIndexPath(2, 0);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), "1");
    EXPECT_TRUE(PlumoUtils::isDevBackendEnabled());
    EXPECT_EQ(closer->closes, 1);
}

TEST_F(PlumoDebugSettingsViewControllerTest, ChoosingARowMovesTheCheckMark) {
    // Stored before the screen exists; the tick is then right without view() having been called.
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "dev");
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(closer);
    EXPECT_TRUE(screen->isRowChecked(1, 2));
    screen->didSelectRowAtIndexPath(1, 4);
    EXPECT_TRUE(screen->isRowChecked(1, 4));
    EXPECT_FALSE(screen->isRowChecked(1, 2));
    screen->closeMe();
    // A row number is also the index into envs(), so row 4 stores envs()[4].
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), screen->envs()[4]);
}

// A stored name outside the list is not shown as any row, yet closing replaces it with "1", the
// same name an empty store ends up with.
TEST_F(PlumoDebugSettingsViewControllerTest, AnUnknownStoredNameChecksNothingAndClosingStoresAListedName) {
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "gone");
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(closer);
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(screen->isRowChecked(1, row));
    screen->closeMe();
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), "1");
}

TEST_F(PlumoDebugSettingsViewControllerTest, ThePublisherPresentsItOverAParentWithTheDelegate) {
    // The publisher is shared by the whole process, so it is reset on entry and again at the end
    // to keep state from crossing between tests.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
    auto parent = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    PlumoDefaultPublisher::sharedInstance().showDebugSettingsAndParent(closer, parent);
    // Gives the presentation time to finish before the presented controller is read.
    runFor(1);
    const auto screen = std::dynamic_pointer_cast<PlumoDebugSettingsViewController>(parent->presentedViewController());
    ASSERT_TRUE(screen);
    screen->didSelectRowAtIndexPath(2, 0);
    EXPECT_EQ(closer->closes, 1);
    PlumoDefaultPublisher::sharedInstance().showDebugSettingsAndParent(closer, nullptr); // nothing to present over
    PlumoDefaultPublisher::resetSharedInstanceForTests();
}

} // namespace
