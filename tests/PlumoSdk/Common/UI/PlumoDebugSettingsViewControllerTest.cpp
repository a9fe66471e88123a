/*
 * Drives the debug settings screen through its own methods and through the table it builds, and
 * checks what choosing a row and closing leave in the user defaults. A test may store a name under
 * "plumo_dgaeeee" before it makes the screen, then picks rows and reads back the check mark, the
 * stored name and the delegate's count of closes. Section 1 holds the instance rows and row 0 of
 * section 2 closes the screen. The last test reaches the same screen through the shared publisher.
 */
#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

// Counts the close calls rather than setting a flag, so a test can tell one close from a repeated
// one.
struct Closer : PlumoDebugSettingsDelegate {
    int closes = 0;
    void closePlumoDebugSettings() override { ++closes; }
};

class PlumoDebugSettingsViewControllerTest : public plumo::test::PlumoTestEnv {
protected:
    std::shared_ptr<Closer> closer = std::make_shared<Closer>();
};

TEST_F(PlumoDebugSettingsViewControllerTest, WithNothingStoredRow1IsCheckedAndClosingSelectsIt) {
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(pf::TableViewStyle::Plain, closer);
    screen->view();
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(screen->titleForHeaderInSection(1), "BE name:");
    EXPECT_EQ(screen->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->numberOfRowsInSection(1), 8);
    EXPECT_TRUE(screen->isRowChecked(1, 0));
    // The check mark on row 0 is only a default shown on screen: nothing is stored yet, so the
    // development backend stays off until the screen closes.
    EXPECT_FALSE(PlumoUtils::isDevBackendEnabled());
    // Closing stores the checked row's name even if the user chose nothing, so closing an
    // untouched screen turns the development backend on.
    screen->didSelectRowAtIndexPath(2, 0);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), "1");
    EXPECT_TRUE(PlumoUtils::isDevBackendEnabled());
    EXPECT_EQ(closer->closes, 1);
}

TEST_F(PlumoDebugSettingsViewControllerTest, ChoosingARowMovesTheCheckMark) {
    // Stored before the screen is made, so that the screen starts from it; "dev" is row 2.
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "dev");
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(pf::TableViewStyle::Plain, closer);
    EXPECT_TRUE(screen->isRowChecked(1, 2));
    screen->didSelectRowAtIndexPath(1, 4);
    EXPECT_TRUE(screen->isRowChecked(1, 4));
    EXPECT_FALSE(screen->isRowChecked(1, 2));
    screen->closeMe();
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), screen->envs()[4]);
}

TEST_F(PlumoDebugSettingsViewControllerTest, AnUnknownStoredNameChecksNothingAndClosingStoresAListedName) {
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "gone");
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(pf::TableViewStyle::Plain, closer);
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(screen->isRowChecked(1, row));
    screen->closeMe();
    // With no row checked, closing falls back to "1", the same name an empty store leads to, and
    // "gone" is overwritten.
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), "1");
}

// The screen is a grouped table of subtitle rows; a tap on an instance moves the check mark and
// leaves no row highlighted; a tap on "Close" closes.
TEST_F(PlumoDebugSettingsViewControllerTest, TheTableShowsTheInstancesAndMovesTheCheckMarkOnATap) {
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "sdk");
    auto screen = pf::ViewController::make<PlumoDebugSettingsViewController>(pf::TableViewStyle::Plain, closer);
    screen->view();
    screen->reloadData();
    auto table = screen->tableView();
    // The screen was made with the Plain style, so the grouped one is the screen's own choice and
    // not the caller's.
    EXPECT_EQ(table->style(), pf::TableViewStyle::Grouped);
    ASSERT_EQ(table->headerLabels().size(), 3u);
    EXPECT_EQ(table->headerLabels()[0]->text(), "Plumo Settings");
    EXPECT_EQ(table->headerLabels()[1]->text(), "BE name:");
    // A section without a header keeps an empty entry, so the list can still be indexed by section
    // number.
    EXPECT_FALSE(table->headerLabels()[2]);
    // Fetches the cell anew on each call, so the checks below see what the table holds after the
    // latest tap.
    const auto row = [&](int section, int r) { return table->cellForRowAtIndexPath({section, r}); };
    const auto checked = [&](int r) { return row(1, r)->accessoryType() == pf::TableViewCellAccessory::Checkmark; };
    EXPECT_EQ(row(1, 1)->style(), pf::TableViewCellStyle::Subtitle);
    EXPECT_EQ(row(1, 1)->reuseIdentifier(), "celldeluxe");
    EXPECT_EQ(row(1, 2)->textLabel()->text(), "dev");
    EXPECT_EQ(row(2, 0)->textLabel()->text(), "Close");
    EXPECT_TRUE(checked(1));
    EXPECT_FALSE(checked(0));

    table->selectRowAtIndexPathByUser({1, 5});
    EXPECT_TRUE(checked(5));
    EXPECT_FALSE(checked(1));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    table->selectRowAtIndexPathByUser({1, 5}); // the chosen row again: nothing changes
    EXPECT_TRUE(checked(5));
    EXPECT_EQ(closer->closes, 0);

    table->selectRowAtIndexPathByUser({2, 0});
    EXPECT_EQ(closer->closes, 1);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), screen->envs()[5]);
}

TEST_F(PlumoDebugSettingsViewControllerTest, ThePublisherPresentsItOverAParentWithTheDelegate) {
    // The publisher is shared by the whole process, so it is reset before and after to keep this
    // test's state apart from other tests.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
    auto parent = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    PlumoDefaultPublisher::sharedInstance().showDebugSettingsAndParent(closer, parent);
    // Lets the run loop turn before the presented controller is read.
    runFor(1);
    const auto screen = std::dynamic_pointer_cast<PlumoDebugSettingsViewController>(parent->presentedViewController());
    ASSERT_TRUE(screen);
    screen->didSelectRowAtIndexPath(2, 0);
    EXPECT_EQ(closer->closes, 1);
    // Without a parent the call only has to return; no expectation follows it.
    PlumoDefaultPublisher::sharedInstance().showDebugSettingsAndParent(closer, nullptr); // nothing to present over
    PlumoDefaultPublisher::resetSharedInstanceForTests();
}

} // namespace
