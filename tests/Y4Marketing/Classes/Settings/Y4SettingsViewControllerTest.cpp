#include "Y4Marketing/Classes/Settings/Y4SettingsViewController.h"

#include <gtest/gtest.h>

#include "Platform/Services/MailComposer.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsGroup.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBuildInfo.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTimeInMinutes.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "support/ShellTestEnv.h"

namespace {

int g_clicks = 0;

class SettingsViewControllerTestSettings : public Y4SettingsController {
public:
    void createCustomSettings() override {
        addSetting(Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("child_mode", false, "Child Mode"));
        auto asks = Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("reminder", false, "Daily reminder");
        asks->setQuestionText(std::string("Remind you every day?"));
        addSetting(asks);
        auto minutes = Y4SettingsItemTimeInMinutes::settingWithKeyAndDefaultValueAndName("nap", 30, "Nap");
        minutes->setOptionItems({15, 30, 90});
        minutes->setSubViewTitle(std::string("Nap length"));
        addSetting(minutes);
        addSetting(Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction("clickable_button", "Click", nullptr,
                                                                                 [] { ++g_clicks; }));
        addSetting(Y4SettingsItemButton::settingWithKeyAndName("send_devel_logs", "Send logs"));
        addSetting(Y4SettingsItemBuildInfo::settingWithKeyAndRevAndName("build", "r1234", "Built today"));
    }
    void createCustomGroups(GroupList& groups) override {
        auto main = Y4SettingsGroup::groupWithName(std::string("Main"));
        for (const char* key : {"child_mode", "reminder", "nap"})
            main->addItem(settingForKey(key));
        groups.push_back(main);
        auto more = Y4SettingsGroup::groupWithName(std::nullopt);
        for (const char* key : {"clickable_button", "send_devel_logs", "build"})
            more->addItem(settingForKey(key));
        groups.push_back(more);
    }
};

class Y4SettingsViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        g_clicks = 0;
        pf::MailComposeViewController::resetForTests();
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(
            [] { return std::make_shared<SettingsViewControllerTestSettings>(); });
        screen = std::make_shared<Y4SettingsViewController>();
        nav = std::make_shared<pf::NavigationController>(screen);
        window->setRootViewController(nav);
        runFor(1);
        table = screen->tableView();
    }
    void TearDown() override {
        pf::MailComposeViewController::resetForTests();
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(nullptr);
        ShellTestEnv::TearDown();
    }
    template <class T> std::shared_ptr<T> cell(int section, int row) {
        return std::dynamic_pointer_cast<T>(table->cellForRowAtIndexPath({section, row}));
    }
    std::shared_ptr<Y4AlertPopupDialog> dialog() {
        for (const auto& overlay : window->subviews())
            for (const auto& v : overlay->subviews())
                if (auto d = std::dynamic_pointer_cast<Y4AlertPopupDialog>(v))
                    return d;
        return nullptr;
    }
    static void flip(pf::Switch& s) {
        s.setOn(!s.isOn());
        s.sendActionsForControlEvents(pf::ControlEvent::ValueChanged);
    }

    std::shared_ptr<Y4SettingsViewController> screen;
    std::shared_ptr<pf::NavigationController> nav;
    std::shared_ptr<pf::TableView> table;
};

TEST_F(Y4SettingsViewControllerTest, OneSectionPerGroupAndACellOfEachKind) {
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(table->style(), pf::TableViewStyle::Grouped);
    ASSERT_EQ(table->headerLabels().size(), 2u);
    ASSERT_TRUE(table->headerLabels()[0]);
    EXPECT_EQ(table->headerLabels()[0]->text(), "Main");
    EXPECT_FALSE(table->headerLabels()[1]) << "no header without a name";
    ASSERT_TRUE(cell<Y4SettingsTableCellBool>(0, 0));
    EXPECT_EQ(cell<Y4SettingsTableCellBool>(0, 0)->textLabel()->text(), "Child Mode");
    auto time = cell<Y4SettingsTableCellTime>(0, 2);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->detailTextLabel()->text(), "00:30");
    EXPECT_EQ(time->accessoryType(), pf::TableViewCellAccessory::DisclosureIndicator);
    ASSERT_TRUE(cell<Y4SettingsTableCellButton>(1, 0));
    EXPECT_EQ(cell<Y4SettingsTableCellButton>(1, 0)->textLabel()->textAlignment(), pf::TextAlignment::Center);
    auto build = cell<Y4SettingsTableCellBuildInfo>(1, 2);
    ASSERT_TRUE(build);
    EXPECT_EQ(build->textLabel()->text(), "Built today");
    EXPECT_EQ(build->detailTextLabel()->text(), "r1234");

    // A reload reuses the cells of the same kind.
    auto before = cell<Y4SettingsTableCellBool>(0, 0);
    table->reloadData();
    EXPECT_TRUE(cell<Y4SettingsTableCellBool>(0, 0) == before || cell<Y4SettingsTableCellBool>(0, 1) == before);
}

TEST_F(Y4SettingsViewControllerTest, SwitchStoresAtOnceUnlessTheItemAsksFirst) {
    auto child = cell<Y4SettingsTableCellBool>(0, 0);
    flip(*child->sw());
    EXPECT_TRUE(child->item()->value());
    flip(*child->sw());
    EXPECT_FALSE(child->item()->value());

    auto reminder = cell<Y4SettingsTableCellBool>(0, 1);
    flip(*reminder->sw());
    EXPECT_FALSE(reminder->item()->value()) << "nothing stored while asking";
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->title(), std::string("Daily reminder"));
    EXPECT_EQ(dialog()->subtitle(), "Remind you every day?");
    dialog()->buttonWithIndexSelected(0);
    EXPECT_FALSE(reminder->sw()->isOn()) << "no: the switch goes back";
    EXPECT_FALSE(reminder->item()->value());

    flip(*reminder->sw());
    ASSERT_TRUE(dialog());
    dialog()->buttonWithIndexSelected(1);
    EXPECT_TRUE(reminder->item()->value());
    flip(*reminder->sw());
    EXPECT_FALSE(reminder->item()->value()) << "turning off never asks";
}

TEST_F(Y4SettingsViewControllerTest, MinutesPickerStoresTheChosenOptionAndTheRowFollows) {
    table->selectRowAtIndexPathByUser({0, 2});
    runFor(1);
    auto picker = std::dynamic_pointer_cast<Y4SettingsTimePickerWithOptionsVC>(nav->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "Nap length");
    auto options = picker->tableView();
    ASSERT_TRUE(options->cellForRowAtIndexPath({0, 2}));
    EXPECT_EQ(options->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "01:30");
    options->selectRowAtIndexPathByUser({0, 2});
    EXPECT_DOUBLE_EQ(picker->item()->value(), 90);
    EXPECT_EQ(nav->topViewController(), picker) << "the picker stays open";
    EXPECT_EQ(cell<Y4SettingsTableCellTime>(0, 2)->detailTextLabel()->text(), "01:30");
}

TEST_F(Y4SettingsViewControllerTest, ButtonRowsActAndDeselect) {
    table->selectRowAtIndexPathByUser({1, 0});
    EXPECT_EQ(g_clicks, 1);
    EXPECT_FALSE(table->indexPathForSelectedRow());

    table->selectRowAtIndexPathByUser({1, 1});
    ASSERT_TRUE(screen->mail());
    EXPECT_TRUE(std::dynamic_pointer_cast<pf::MailComposeViewController>(screen->presentedViewController()));

    table->selectRowAtIndexPathByUser({1, 2});
    EXPECT_FALSE(cell<Y4SettingsTableCellBuildInfo>(1, 2)->isSelected()) << "the build row does not highlight";
}

} // namespace
