/*
 * Checks the ready-made settings items and view groups that Y4CommonSettings builds when no
 * product has registered a set of its own. The fixture points the bundle path at the test home, so
 * localized lookups fall back to their English keys and expected names can be written as plain
 * text. Single items come straight from the factory functions, while the groups take their rows
 * from the shared Y4SettingsController. That registry is therefore reset around each test.
 */
#include <gtest/gtest.h>

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "support/TestEnv.h"

namespace {

class Y4CommonSettingsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // The shared registry outlives a single test, so one left over from an earlier test could
        // put its items into the groups checked below.
        Y4SettingsController::resetSharedControllerForTests();
        // An empty bundle: display names are their English keys.
        m_oldBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(home());
        // Texts already looked up in the previous bundle would hide the path change, so the cache
        // is dropped after the path is switched, both here and in TearDown.
        pf::LocalizedStrings::clearCache();
    }
    void TearDown() override {
        Y4SettingsController::resetSharedControllerForTests();
        pf::Sandbox::setBundlePath(m_oldBundle);
        pf::LocalizedStrings::clearCache();
        TestEnv::TearDown();
    }
    std::string m_oldBundle;
};

TEST_F(Y4CommonSettingsTest, OnOffItemsCarryTheirKeysNamesAndDefaults) {
    struct Case {
        std::shared_ptr<Y4SettingsItemBool> item;
        std::string key, name;
        bool defaultValue;
    };
    const std::vector<Case> cases = {
        {Y4CommonSettings::createChildModeSetting(), "child_mode", "Child friendly mode", false},
        {Y4CommonSettings::createViolenceEnabledSetting(), "violence_enabled", "Violence", true},
        {Y4CommonSettings::createLongerListenSetting(), "longer_silence_listen", "Longer listening time", false},
        {Y4CommonSettings::createUseRecordedVideosSetting(), "user_recorded_videos", "User recorded videos", true},
        {Y4CommonSettings::createSuperstarToysSetting(), "superstar_toys", "Superstar toys", false},
        {Y4CommonSettings::createOptOutAdTrackingSetting(), "opt_out_ad_tracking", "Disable Interest-based Ads", false},
        {Y4CommonSettings::createOptOutAnalyticsSetting(), "opt_out_all_analytics", "Opt Out of Analytics", false},
        {Y4CommonSettings::createUseDevelGaeSetting(), "devel_gae", "Use Devel GAE", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item->settingKey(), c.key);
        EXPECT_EQ(c.item->getSettingName(), c.name);
        EXPECT_EQ(c.item->defaultValue(), c.defaultValue) << c.key;
        // value() equals the default only while nothing is stored under the key, so this also
        // shows that creating an item writes nothing different to the defaults.
        EXPECT_EQ(c.item->value(), c.defaultValue) << c.key;
    }
}

TEST_F(Y4CommonSettingsTest, ButtonItems) {
    auto clear = Y4CommonSettings::createSharingResetLoginSetting();
    EXPECT_EQ(clear->settingKey(), "clear_login_data");
    EXPECT_EQ(clear->questionText(), "Are you sure you want to clear login data?");
    EXPECT_EQ(clear->getSettingName(), "Clear login data");
    // The question is optional: this button has none, so the result converts to false, unlike the
    // two buttons around it.
    EXPECT_FALSE(Y4CommonSettings::createIcloudStorageSizeInfoSetting()->questionText());
    EXPECT_EQ(Y4CommonSettings::createSendLogSetting()->questionText(), "Do you want to send logs?");
    EXPECT_EQ(Y4CommonSettings::createDevelPlumoBackendSetting()->settingKey(), "devel_plumo");
    // The caller chooses the name, target and action, but the key is fixed by the factory
    // function: "Banner" does not end up in it.
    EXPECT_EQ(Y4CommonSettings::createBannerAdsButtonWithNameAndTargetAndAction("Banner", nullptr, [] {})->settingKey(),
              "set_banner_ads");
    auto build = Y4CommonSettings::createBuildInfoSetting();
    EXPECT_EQ(build->settingType(), Y4SettingsItem::kTypeBuildInfo);
    EXPECT_EQ(build->revision().size(), 40u);
    EXPECT_FALSE(build->getSettingName().empty());
}

TEST_F(Y4CommonSettingsTest, GroupsHoldOnlyRegisteredItems) {
    // The base registry has no items: the groups have titles and no rows.
    auto sharing = Y4CommonSettings::createSharingResetViewGroup(false);
    EXPECT_EQ(sharing->groupName(), "Facebook Login");
    EXPECT_TRUE(sharing->items().empty());
    EXPECT_EQ(Y4CommonSettings::createSharingResetViewGroup(true)->groupName(), "Facebook & YouTube");
    auto devel = Y4CommonSettings::createDevelViewGroup();
    EXPECT_EQ(devel->groupName(), "Build Info");
    EXPECT_TRUE(devel->items().empty());
    // createViolenceEnabledSetting makes a new item, but the view item comes from the registry, so
    // with no registered item the result is a null pointer that callers must expect.
    EXPECT_FALSE(Y4CommonSettings::createViolenceEnabledViewItem());
}

} // namespace
