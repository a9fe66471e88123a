/*
 * Checks that the analytics opt-out follows the stored setting and counts as not opted out when
 * the setting does not exist. The shared settings controller is global state, so each test starts
 * and ends with it reset and the factory removed.
 */
#include <gtest/gtest.h>

#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "support/TestEnv.h"

namespace {

// A registry that adds the opt-out setting, so the test can compare a controller that has it with
// one that does not.
class OptOutRegistry : public Y4SettingsController {
public:
    void createCustomSettings() override { addSetting(Y4CommonSettings::createOptOutAnalyticsSetting()); }
};

} // namespace

class Y4AnaliticsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        Y4SettingsController::resetSharedControllerForTests();
    }
    void TearDown() override {
        // Reset on both sides of removing the factory, so neither the OptOutRegistry made by the
        // test nor anything made while the factory was still set reaches the next test.
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(nullptr);
        Y4SettingsController::resetSharedControllerForTests();
        TestEnv::TearDown();
    }
};

TEST_F(Y4AnaliticsTest, OptOutIsTheSetting) {
    EXPECT_FALSE(Y4Analitics::analyticsOptOut()) << "no such setting";
    // The read above may already have made a shared controller, so it is dropped before the
    // factory is set; the return value confirms that the factory was accepted.
    Y4SettingsController::resetSharedControllerForTests();
    ASSERT_TRUE(Y4SettingsController::setSharedControllerFactory([] { return std::make_shared<OptOutRegistry>(); }));
    EXPECT_FALSE(Y4Analitics::analyticsOptOut());
    // The cast gives null if the key is missing or the item is not a bool setting.
    auto item = std::dynamic_pointer_cast<Y4SettingsItemBool>(
        Y4SettingsController::settingForKey(Y4Analitics::kOptOutSettingKey));
    ASSERT_TRUE(item);
    item->setValue(true);
    EXPECT_TRUE(Y4Analitics::analyticsOptOut());
    EXPECT_EQ(Y4Analitics::sharedY4Analitics(), nullptr);
}
