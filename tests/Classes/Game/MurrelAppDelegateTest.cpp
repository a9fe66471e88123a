/*
 * Checks that child mode is kept in the shared settings under the "child_mode" default, and that a
 * setting-changed notification goes out when the value really changes. The fixture drops the
 * shared settings controller before and after a test, so the delegate works on a newly installed
 * child-mode setting.
 */
#include <gtest/gtest.h>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "support/TestEnv.h"

namespace {

class MurrelAppDelegateTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        Y4SettingsController::resetSharedControllerForTests();
        Y4CorvoSettingsController::install();
    }
    void TearDown() override {
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(nullptr);
        TestEnv::TearDown();
    }
};

TEST_F(MurrelAppDelegateTest, ChildModeLivesInTheSettingAndIsAnnouncedOnlyOnChange) {
    int changes = 0;
    auto observer = pf::NotificationCenter::defaultCenter().observe("y4settingchanged", nullptr,
                                                                    [&](const pf::Notification&) { ++changes; });
    auto delegate = MurrelAppDelegate::getDelegate();
    ASSERT_EQ(delegate, MurrelAppDelegate::getDelegate());
    ASSERT_TRUE(Y4SettingsController::settingChildMode());
    EXPECT_FALSE(delegate->childMode());
    // Writing the value already held must stay silent. The count stays 0 for false over false,
    // goes to 1 on the switch to true and stays 1 when true is written again.
    delegate->setChildMode(false);
    EXPECT_EQ(changes, 0);
    delegate->setChildMode(true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(delegate->isChildModeActive());
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey("child_mode"));
    delegate->setChildMode(true);
    EXPECT_EQ(changes, 1);
}

} // namespace
