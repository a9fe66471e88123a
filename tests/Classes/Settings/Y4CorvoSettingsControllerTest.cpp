/*
 * Checks the settings screen's contents: which items exist, which rows and groups show, and how
 * the stored age and the configured sharing order decide that. The fixture installs the Corvo
 * controller as the shared one; the tests then change the age or the apps-grid configuration and
 * ask for the groups. Shared controller, grid news and string cache are global, so set-up and
 * tear-down reset them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace {

class Y4CorvoSettingsControllerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_oldBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(home()); // no strings tables: English names
        // Cleared after the path changes, so that no names loaded from the former bundle remain.
        pf::LocalizedStrings::clearCache();
        Y4SettingsController::resetSharedControllerForTests();
        AppsGridNews::resetSharedForTests();
        // The old shared controller is gone by now, so the next one asked for is the Corvo kind. A
        // failed assertion here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(Y4CorvoSettingsController::install());
    }
    void TearDown() override {
        Y4SettingsController::resetSharedControllerForTests();
        // With the factory removed, later tests in the same program no longer get the Corvo
        // controller.
        Y4SettingsController::setSharedControllerFactory(nullptr);
        AppsGridNews::resetSharedForTests();
        pf::Sandbox::setBundlePath(m_oldBundle);
        pf::LocalizedStrings::clearCache();
        TestEnv::TearDown();
    }
    static void setAge(int age) { pf::UserDefaults::standard().setInteger("user_selected_age", age); }
    static void setVideoShare(const nlohmann::json& order) {
        AppsGridNews::sharedAppsGridNews()->updateAppsGridWithJSONDictIsCachedData({{"iosVideoShare", order}}, false);
    }
    static std::vector<std::string> rowNames(const std::shared_ptr<Y4SettingsGroup>& g) {
        std::vector<std::string> names;
        for (const auto& item : g->items())
            names.push_back(item->getSettingName());
        return names;
    }
    std::string m_oldBundle;
};

TEST_F(Y4CorvoSettingsControllerTest, TheProductSetHoldsFiveItems) {
    auto shared = Y4SettingsController::sharedController();
    ASSERT_TRUE(std::dynamic_pointer_cast<Y4CorvoSettingsController>(shared));
    // An item in the set need not have a row: child_mode and clear_login_data are here, yet the
    // group shown before the age screen lists neither.
    EXPECT_EQ(shared->settings()->size(), 5u);
    for (const char* key :
         {"child_mode", "violence_enabled", "longer_silence_listen", "clear_login_data", "opt_out_ad_tracking"})
        EXPECT_TRUE(Y4SettingsController::settingForKey(key)) << key;
    for (const char* key : {"opt_out_all_analytics", "user_recorded_videos", "superstar_toys", "devel_gae",
                            "devel_plumo", "build_info", "send_devel_logs", "icloud_storage_size"})
        EXPECT_FALSE(Y4SettingsController::settingForKey(key)) << key;
    ASSERT_TRUE(Y4SettingsController::settingChildMode());
    EXPECT_FALSE(Y4SettingsController::settingChildMode()->value());
}

TEST_F(Y4CorvoSettingsControllerTest, BeforeTheAgeScreenOneGroupWithTwoRows) {
    // Both sharing names are set, yet no sharing group shows: without a stored age the
    // configuration alone does not count.
    setVideoShare({"FB", "YT"});
    const auto groups = Y4SettingsController::getSettingsViewGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_FALSE(groups[0]->groupName());
    EXPECT_EQ(rowNames(groups[0]), (std::vector<std::string>{"Violence", "Longer listening time"}));
}

struct GroupCase {
    int age;
    nlohmann::json videoShare;
    std::size_t mainRows;
    bool sharingGroup;
};

class Y4CorvoSettingsControllerGroupsTest : public Y4CorvoSettingsControllerTest,
                                            public ::testing::WithParamInterface<GroupCase> {};

TEST_P(Y4CorvoSettingsControllerGroupsTest, RowsFollowTheAgeGateAndTheSharingOrder) {
    const auto& c = GetParam();
    setAge(c.age);
    // Null stands for no configuration at all, so the update is left out.
    if (!c.videoShare.is_null())
        setVideoShare(c.videoShare);
    const auto groups = Y4SettingsController::getSettingsViewGroups();
    ASSERT_EQ(groups.size(), c.sharingGroup ? 2u : 1u);
    EXPECT_EQ(groups[0]->items().size(), c.mainRows);
    // The third row, shown from age 14, is the ad-tracking choice; index 2 is read only when that
    // row exists.
    if (c.mainRows == 3) {
        EXPECT_EQ(groups[0]->items()[2]->settingKey(), "opt_out_ad_tracking");
    }
    if (c.sharingGroup) {
        EXPECT_EQ(groups[1]->groupName(), "Facebook & YouTube");
        EXPECT_EQ(rowNames(groups[1]), (std::vector<std::string>{"Clear login data"}));
    }
}

// The gate opens between 13 and 14, and below it FB in the order changes nothing. From there a
// sharing group needs FB or YT: FB with MAIL gives one, MAIL with TW does not.
INSTANTIATE_TEST_SUITE_P(Y4CorvoSettingsController, Y4CorvoSettingsControllerGroupsTest,
                         ::testing::Values(GroupCase{0, nlohmann::json::array({"FB"}), 2, false},
                                           GroupCase{13, nlohmann::json::array({"FB"}), 2, false},
                                           GroupCase{14, nlohmann::json::array({"YT"}), 3, true},
                                           GroupCase{30, nlohmann::json::array({"FB", "MAIL"}), 3, true},
                                           GroupCase{30, nlohmann::json::array({"MAIL", "TW"}), 3, false},
                                           GroupCase{30, nullptr, 3, false},
                                           // not a list of texts: no order
                                           GroupCase{30, "FB", 3, false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("age", p.age, p.videoShare.dump());
                         });

TEST_F(Y4CorvoSettingsControllerTest, ALaterConfigurationShowsAtTheNextOpening) {
    setAge(20);
    // Nothing is reset between the two calls, so the second shows the extra group only if groups
    // are worked out anew each time, not kept from the first.
    EXPECT_EQ(Y4SettingsController::getSettingsViewGroups().size(), 1u);
    setVideoShare({"YT"});
    EXPECT_EQ(Y4SettingsController::getSettingsViewGroups().size(), 2u);
}

} // namespace
