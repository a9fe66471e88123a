#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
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
    auto screen = std::make_shared<PlumoDebugSettingsViewController>(closer);
    screen->view();
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(screen->titleForHeaderInSection(1), "BE name:");
    EXPECT_EQ(screen->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->numberOfRowsInSection(1), 8);
    EXPECT_TRUE(screen->isRowChecked(1, 0));
    EXPECT_FALSE(PlumoUtils::isDevBackendEnabled());
    screen->didSelectRowAtIndexPath(2, 0);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), "1");
    EXPECT_TRUE(PlumoUtils::isDevBackendEnabled());
    EXPECT_EQ(closer->closes, 1);
}

TEST_F(PlumoDebugSettingsViewControllerTest, ChoosingARowMovesTheCheckMark) {
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "dev");
    auto screen = std::make_shared<PlumoDebugSettingsViewController>(closer);
    EXPECT_TRUE(screen->isRowChecked(1, 2));
    screen->didSelectRowAtIndexPath(1, 4);
    EXPECT_TRUE(screen->isRowChecked(1, 4));
    EXPECT_FALSE(screen->isRowChecked(1, 2));
    screen->closeMe();
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), screen->envs()[4]);
}

TEST_F(PlumoDebugSettingsViewControllerTest, AnUnknownStoredNameChecksNothingAndClosingStoresAListedName) {
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "gone");
    auto screen = std::make_shared<PlumoDebugSettingsViewController>(closer);
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(screen->isRowChecked(1, row));
    screen->closeMe();
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumo_dgaeeee"), "1");
}

} // namespace
