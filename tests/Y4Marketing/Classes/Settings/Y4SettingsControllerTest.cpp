/*
 * Tests how Y4SettingsController makes, holds and looks up the shared set of settings items. A
 * test subclass supplies its items and one group through a factory, and static calls such as
 * settingForKey reach the shared instance, making it on first use. The factory is refused once
 * that instance exists, so the fixture resets the registry before it installs or removes one. A
 * counter shows how often the items were really created.
 */
#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "support/TestEnv.h"

namespace {

// Counts runs of createCustomSettings. It lives outside the fixture because the controller is made
// inside the factory, which has no access to the fixture, so SetUp has to zero it.
int g_created = 0;

class SettingsControllerTestSettings : public Y4SettingsController {
public:
    void createCustomSettings() override {
        ++g_created;
        addSetting(Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("child_mode", false, "Child"));
        // The same key is added twice with different names and defaults, so a test can tell from
        // the name which of the two survived.
        addSetting(Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("dup", false, "first"));
        addSetting(Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("dup", true, "second"));
    }
    void createCustomGroups(GroupList& groups) override {
        auto g = Y4SettingsGroup::groupWithName(std::string("Main"));
        g->addItem(settingForKey("dup"));
        // No item has this key, so settingForKey gives null and addItem adds no row for it: the
        // group ends up with one item, not two.
        g->addItem(settingForKey("not_in_set"));
        groups.push_back(g);
    }
};

class Y4SettingsControllerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        g_created = 0;
        Y4SettingsController::resetSharedControllerForTests();
        ASSERT_TRUE(Y4SettingsController::setSharedControllerFactory(
            [] { return std::make_shared<SettingsControllerTestSettings>(); }));
    }
    void TearDown() override {
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(nullptr);
        TestEnv::TearDown();
    }
};

TEST_F(Y4SettingsControllerTest, TheSharedRegistryIsMadeOnceByTheProductsFactory) {
    pf::UserDefaults::standard().setBool("k", true);
    Y4SettingsController::flush();
    EXPECT_EQ(g_created, 0) << "flush does not create the registry";
    EXPECT_TRUE(pf::fileExists(pf::UserDefaults::standard().filePath()));

    auto shared = Y4SettingsController::sharedController();
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingsControllerTestSettings>(shared));
    // sharedController() has already created the items, so this explicit second call must not run
    // the custom hook again; g_created stays at 1.
    shared->createSettings();
    EXPECT_EQ(Y4SettingsController::sharedController(), shared);
    EXPECT_EQ(g_created, 1);
    EXPECT_FALSE(Y4SettingsController::setSharedControllerFactory(nullptr)) << "too late once made";
}

TEST_F(Y4SettingsControllerTest, OneItemPerKeyTheLaterWins) {
    auto dup = std::dynamic_pointer_cast<Y4SettingsItemBool>(Y4SettingsController::settingForKey("dup"));
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->getSettingName(), "second");
    // Three addSetting calls with two distinct keys leave two entries: "child_mode" and "dup".
    EXPECT_EQ(Y4SettingsController::sharedController()->settings()->size(), 2u);
    EXPECT_FALSE(Y4SettingsController::settingForKey("opt_out_all_analytics"));
    ASSERT_TRUE(Y4SettingsController::settingChildMode());
    EXPECT_EQ(Y4SettingsController::settingChildMode()->settingKey(), "child_mode");
}

TEST_F(Y4SettingsControllerTest, GroupsAreBuiltAnewAndSkipMissingItems) {
    const auto a = Y4SettingsController::getSettingsViewGroups();
    const auto b = Y4SettingsController::getSettingsViewGroups();
    ASSERT_EQ(a.size(), 1u);
    // The groups are new objects on each call, so a caller cannot rely on pointer equality to
    // recognise a group it got earlier.
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[0]->groupName(), "Main");
    ASSERT_EQ(a[0]->items().size(), 1u);
    EXPECT_EQ(a[0]->items()[0]->settingKey(), "dup");
}

TEST_F(Y4SettingsControllerTest, WithoutAProductSetThereAreNoItems) {
    // Resetting first lets the factory be cleared; the next lookup then makes the plain base
    // controller, whose hooks add no items and no groups.
    Y4SettingsController::resetSharedControllerForTests();
    Y4SettingsController::setSharedControllerFactory(nullptr);
    EXPECT_FALSE(Y4SettingsController::settingChildMode());
    EXPECT_TRUE(Y4SettingsController::getSettingsViewGroups().empty());
}

} // namespace
