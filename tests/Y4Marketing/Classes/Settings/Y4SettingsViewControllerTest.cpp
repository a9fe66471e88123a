/*
 * Drives the settings screen as a user would, from rows and switches to the pickers and popups
 * they open. A test registry supplies items and two groups, from which the screen builds a grouped
 * table inside a navigation controller. Selecting a row runs an action, presents a popup or mail
 * composer, or pushes a picker that writes back to the item. The registry factory must be
 * installed before the screen is made, and tests address rows by section and row, so they depend
 * on the order of the items in the groups.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsViewController.h"

#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/DatePicker.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsBannerSelectionViewController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsGroup.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBuildInfo.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTime.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTimeInMinutes.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsTimePickerViewController.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "support/ShellTestEnv.h"

namespace {

// Counts runs of the "Click" action. It is not a fixture member because the registry that creates
// the action cannot reach the fixture; SetUp sets it back to 0.
int g_clicks = 0;

class SettingsViewControllerTestSettings : public Y4SettingsController {
public:
    void createCustomSettings() override {
        addSetting(Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("child_mode", false, "Child Mode"));
        auto asks = Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("reminder", false, "Daily reminder");
        // The question text is what makes this switch ask before it turns on; "child_mode" has
        // none and stores at once.
        asks->setQuestionText(std::string("Remind you every day?"));
        addSetting(asks);
        auto minutes = Y4SettingsItemTimeInMinutes::settingWithKeyAndDefaultValueAndName("nap", 30, "Nap");
        // The options appear in this order in the picker, so row 2 is 90 minutes. The default of
        // 30 is one of them.
        minutes->setOptionItems({15, 30, 90});
        minutes->setSubViewTitle(std::string("Nap length"));
        addSetting(minutes);
        addSetting(Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction("clickable_button", "Click", nullptr,
                                                                                 [] { ++g_clicks; }));
        // This button has neither a question nor an action of its own, so the screen has to decide
        // what a tap does.
        addSetting(Y4SettingsItemButton::settingWithKeyAndName("send_devel_logs", "Send logs"));
        addSetting(Y4SettingsItemBuildInfo::settingWithKeyAndRevAndName("build", "r1234", "Built today"));
        auto wake = Y4SettingsItemTime::settingWithKeyAndDefaultValueAndName("wake", 7 * 3600 + 30 * 60, "Wake up");
        wake->setSubViewTitle(std::string("Wake-up time"));
        addSetting(wake);
        addSetting(Y4SettingsItemButton::settingWithKeyAndName("set_banner_ads", "Banner provider"));
        addSetting(Y4SettingsItemButton::settingWithKeyAndName("set_interstitial_ads", "Interstitial provider"));
        addSetting(Y4SettingsItemButton::settingWithKeyAndQuestionAndName(
            "clear_login_data", std::string("Clear the login data?"), "Clear login data"));
    }
    void createCustomGroups(GroupList& groups) override {
        auto main = Y4SettingsGroup::groupWithName(std::string("Main"));
        // The order here fixes the index paths used in the tests: "nap" is {0, 2} and "wake" is
        // {0, 3}. Inserting a key in between would make them select other rows.
        for (const char* key : {"child_mode", "reminder", "nap", "wake"})
            main->addItem(settingForKey(key));
        groups.push_back(main);
        auto more = Y4SettingsGroup::groupWithName(std::nullopt);
        // Section 1, again addressed by position: "send_devel_logs" is {1, 1}, the two ad rows are
        // {1, 3} and {1, 4}, and "clear_login_data" is {1, 5}.
        for (const char* key : {"clickable_button", "send_devel_logs", "build", "set_banner_ads",
                                "set_interstitial_ads", "clear_login_data"})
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
        // The reset has to come first, because a factory is refused while a shared registry
        // exists; the screen made below then gets its rows from the test settings.
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(
            [] { return std::make_shared<SettingsViewControllerTestSettings>(); });
        screen = pf::ViewController::make<Y4SettingsViewController>();
        // The screen is the root of a navigation controller, so pickers opened from a row can be
        // pushed and then found as topViewController().
        nav = pf::ViewController::make<pf::NavigationController>(screen);
        window->setRootViewController(nav);
        runFor(1);
        table = screen->tableView();
    }
    void TearDown() override {
        pf::MailComposeViewController::resetForTests();
        // Same order as in SetUp: with the registry gone, the factory can be cleared and does not
        // leak into other tests.
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(nullptr);
        ShellTestEnv::TearDown();
    }
    // Gives null both when there is no cell at the path and when the cell has another class, so
    // ASSERT_TRUE on the result checks the kind of cell too.
    template <class T> std::shared_ptr<T> cell(int section, int row) {
        return std::dynamic_pointer_cast<T>(table->cellForRowAtIndexPath({section, row}));
    }
    // Returns the first alert popup found one level below the window's subviews, or null, which
    // the tests read as no popup showing.
    std::shared_ptr<Y4AlertPopupDialog> dialog() {
        for (const auto& overlay : window->subviews())
            for (const auto& v : overlay->subviews())
                if (auto d = std::dynamic_pointer_cast<Y4AlertPopupDialog>(v))
                    return d;
        return nullptr;
    }
    // Moves the switch and then sends ValueChanged by hand, so the cell's handler runs as it would
    // after a tap.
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
    // 30 minutes is formatted as hours and minutes, hence "00:30".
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
    // Reuse does not promise which row gets the old cell back, so either of the two bool rows in
    // this section may hold it.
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
    // Index 0 is the "no" answer. Calling the dialog directly skips the tap, so no time has to
    // pass for the popup to finish appearing.
    dialog()->buttonWithIndexSelected(0);
    EXPECT_FALSE(reminder->sw()->isOn()) << "no: the switch goes back";
    EXPECT_FALSE(reminder->item()->value());

    flip(*reminder->sw());
    ASSERT_TRUE(dialog());
    // Index 1 is "yes"; the value is written at this point and not when the switch was moved.
    dialog()->buttonWithIndexSelected(1);
    EXPECT_TRUE(reminder->item()->value());
    // The switch goes from on to off, so the new value is stored straight away although the item
    // has a question.
    flip(*reminder->sw());
    EXPECT_FALSE(reminder->item()->value()) << "turning off never asks";
}

TEST_F(Y4SettingsViewControllerTest, MinutesPickerStoresTheChosenOptionAndTheRowFollows) {
    // Selecting the "nap" row pushes the option list; the wait lets the push finish before the top
    // controller is read.
    table->selectRowAtIndexPathByUser({0, 2});
    runFor(1);
    auto picker = std::dynamic_pointer_cast<Y4SettingsTimePickerWithOptionsVC>(nav->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "Nap length");
    auto options = picker->tableView();
    ASSERT_TRUE(options->cellForRowAtIndexPath({0, 2}));
    EXPECT_EQ(options->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "01:30");
    // Row 2 is the 90-minute option, so the item goes from 30 to 90 and its text from 00:30 to
    // 01:30.
    options->selectRowAtIndexPathByUser({0, 2});
    EXPECT_DOUBLE_EQ(picker->item()->value(), 90);
    EXPECT_EQ(nav->topViewController(), picker) << "the picker stays open";
    // The settings row behind the open picker already shows the new text, so it follows the change
    // without waiting for the picker to close.
    EXPECT_EQ(cell<Y4SettingsTableCellTime>(0, 2)->detailTextLabel()->text(), "01:30");
}

TEST_F(Y4SettingsViewControllerTest, ButtonRowsActAndDeselect) {
    table->selectRowAtIndexPathByUser({1, 0});
    EXPECT_EQ(g_clicks, 1);
    // The selection is cleared after the action, so the row does not stay highlighted and can be
    // tapped again.
    EXPECT_FALSE(table->indexPathForSelectedRow());

    table->selectRowAtIndexPathByUser({1, 1});
    ASSERT_TRUE(screen->mail());
    EXPECT_TRUE(std::dynamic_pointer_cast<pf::MailComposeViewController>(screen->presentedViewController()));

    table->selectRowAtIndexPathByUser({1, 2});
    EXPECT_FALSE(cell<Y4SettingsTableCellBuildInfo>(1, 2)->isSelected()) << "the build row does not highlight";
}

TEST_F(Y4SettingsViewControllerTest, TheTimePickerShowsTheStoredTimeAndLeavingItSavesThePick) {
    auto row = cell<Y4SettingsTableCellTime>(0, 3);
    ASSERT_TRUE(row);
    // The text is copied before the picker opens, since the label itself changes once the new time
    // is saved.
    const std::string before = row->detailTextLabel()->text();
    EXPECT_EQ(before, row->item()->getValueString());
    table->selectRowAtIndexPathByUser({0, 3});
    runFor(1);
    auto picker = std::dynamic_pointer_cast<Y4SettingsTimePickerViewController>(nav->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "Wake-up time");
    ASSERT_TRUE(picker->picker());
    // The stored 7 * 3600 + 30 * 60 = 27000 seconds split into hour 7 and minute 30.
    EXPECT_EQ(picker->picker()->hour(), 7);
    EXPECT_EQ(picker->picker()->minute(), 30);
    // One step up takes the hour from 7 to 8, and the step down below takes the minute from 30 to
    // 29. Both change only the picker until it is left.
    picker->picker()->hourUpButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    picker->picker()->minuteDownButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_DOUBLE_EQ(picker->item()->value(), 7 * 3600 + 30 * 60) << "nothing is stored while picking";
    // Leaving the picker is what saves here: 8 * 3600 + 29 * 60 = 30540 seconds are stored without
    // a separate save step.
    nav->popViewControllerAnimated(true);
    runFor(1);
    EXPECT_DOUBLE_EQ(picker->item()->value(), 8 * 3600 + 29 * 60);
    const std::string after = cell<Y4SettingsTableCellTime>(0, 3)->detailTextLabel()->text();
    EXPECT_EQ(after, picker->item()->getValueString()) << "the row follows at once";
    EXPECT_NE(after, before);
}

TEST_F(Y4SettingsViewControllerTest, AModalTimePickerSavesOnlyOnSave) {
    auto item = Y4SettingsItemTime::settingWithKeyAndDefaultValueAndName("alarm", 3600, "Alarm");
    auto picker = pf::ViewController::make<Y4SettingsTimePickerViewController>(item);
    // Modal mode turns off saving on leave, so a time picked and then abandoned does not overwrite
    // the item.
    picker->setIsModalMode(true);
    nav->pushViewController(picker, false);
    runFor(1);
    // Two hours up from 01:00 gives 03:00, but the item must still hold 3600 after the pop.
    picker->picker()->stepHour(2);
    nav->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_DOUBLE_EQ(item->value(), 3600) << "leaving a modal picker keeps the time";
    // The test still owns the picker after it was popped, so its save can be called directly; it
    // stores the picked 3 * 3600 = 10800 seconds.
    picker->touchSave();
    EXPECT_DOUBLE_EQ(item->value(), 3 * 3600);
}

struct ProviderHost : Y4ShellHost {
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 2u; }
    // The same list is returned for banner and interstitial, so the pickers differ only in the
    // flag they report and the key they store under.
    std::vector<std::string> develAdProviders(bool) const override { return providers; }
    void develAdProviderSelectionChanged(bool interstitial) override { changes.push_back(interstitial); }
    std::vector<std::string> providers;
    std::vector<bool> changes;
};

TEST_F(Y4SettingsViewControllerTest, TheProviderPickersOfferAllAndStoreTheChoice) {
    auto host = std::make_shared<ProviderHost>();
    // The host is installed globally, so the pickers can find it without being handed one; the end
    // of the test removes it again.
    Y4ShellHost::install(host);
    table->selectRowAtIndexPathByUser({1, 3});
    runFor(1);
    auto banner = std::dynamic_pointer_cast<Y4SettingsBannerSelectionViewController>(nav->topViewController());
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isInterstitial());
    ASSERT_EQ(banner->picker()->numberOfRowsInComponent(0), 1) << "no providers: only All";
    EXPECT_EQ(banner->picker()->titleForRowInComponent(0, 0), "All");
    EXPECT_EQ(banner->picker()->selectedRowInComponent(0), 0);
    // The tapped row is already selected, yet the tap still stores "All" and notifies the host
    // once, with false for banner.
    banner->picker()->tapRowInComponent(0, 0);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey(Y4SettingsBannerSelectionViewController::kBannerKey), "All");
    EXPECT_EQ(host->changes, std::vector<bool>{false});
    nav->popViewControllerAnimated(false);
    runFor(1);

    host->providers = {"net1", "net2"};
    // The choice is stored before the picker opens, so the picker can mark it when it loads.
    pf::UserDefaults::standard().setString(Y4SettingsBannerSelectionViewController::kInterstitialKey, "net2");
    table->selectRowAtIndexPathByUser({1, 4});
    runFor(1);
    auto interstitial = std::dynamic_pointer_cast<Y4SettingsBannerSelectionViewController>(nav->topViewController());
    ASSERT_TRUE(interstitial);
    EXPECT_TRUE(interstitial->isInterstitial());
    EXPECT_EQ(interstitial->picker()->numberOfRowsInComponent(0), 3);
    // "All" takes row 0 and the providers follow in the host's order, which makes three rows and
    // puts "net2" at row 2.
    EXPECT_EQ(interstitial->picker()->selectedRowInComponent(0), 2) << "the stored choice is marked";
    // The row comes before the component: this taps row 1, which is "net1", in component 0.
    interstitial->picker()->tapRowInComponent(1, 0);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey(Y4SettingsBannerSelectionViewController::kInterstitialKey),
              "net1");
    // The list keeps the earlier banner report, false, and adds true for the interstitial choice,
    // so each tap reported exactly once.
    EXPECT_EQ(host->changes, (std::vector<bool>{false, true}));
    Y4ShellHost::install(nullptr);
}

// Tapping "Clear login data" shows its question as the app's alert popup.
TEST_F(Y4SettingsViewControllerTest, ClearLoginDataAsksFirst) {
    table->selectRowAtIndexPathByUser({1, 5});
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "Facebook & YouTube");
    EXPECT_EQ(shown->subtitle(), "Clear the login data?");
    EXPECT_EQ(shown->tag(), Y4SettingsItemButton::kConfirmationDialogTag);
    // Closed without an answer, so the popup is dismissed before TearDown takes the window and
    // registry apart.
    shown->closeDialog();
}

} // namespace
