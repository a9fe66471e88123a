#pragma once
// The settings screen: a grouped table with one section per settings group and one row per item,
// each row drawn by the cell class of its kind (a switch, a time with its picker, a button, the
// build). The info screen pushes it onto its navigation controller. The row cells and the minutes
// picker live here too. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/TableView.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4PopupDialog.h"

namespace pf {
class Switch;
}
class Y4AppLogMailViewController;
class Y4SettingsGroup;
class Y4SettingsItem;
class Y4SettingsItemBool;
class Y4SettingsItemButton;
class Y4SettingsItemTime;
class Y4SettingsItemTimeInMinutes;

class Y4SettingsViewController : public pf::TableViewController {
public:
    // Whatever style is asked for, the screen is a grouped table; the groups are fetched once.
protected:
    friend class pf::ViewController;
    Y4SettingsViewController();

public:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    int numberOfSectionsInTableView(pf::TableView& table) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(pf::TableView& table, int section) override;
    int tableViewNumberOfRowsInSection(pf::TableView& table, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    std::shared_ptr<Y4SettingsItem> getSettingAtIndexPath(pf::IndexPath path) const;

    const std::vector<std::shared_ptr<Y4SettingsGroup>>& settingsGroups() const { return m_settingsGroups; }
    const std::shared_ptr<Y4AppLogMailViewController>& mail() const { return m_mail; }
    void setMail(std::shared_ptr<Y4AppLogMailViewController> m) { m_mail = std::move(m); }

private:
    std::vector<std::shared_ptr<Y4SettingsGroup>> m_settingsGroups;
    std::shared_ptr<Y4AppLogMailViewController> m_mail;
};

// An on/off row: the switch is the accessory; turning it on asks first when the item has a question.
class Y4SettingsTableCellBool : public pf::TableViewCell, public Y4PopupDialogDelegate {
protected:
    friend class pf::View;
    explicit Y4SettingsTableCellBool(const std::shared_ptr<Y4SettingsItemBool>& item);

public:
    void setSettingsItem(const std::shared_ptr<Y4SettingsItemBool>& item);
    void switchSettingChanged();
    void showConfirmationDialog();
    void dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) override;
    const std::shared_ptr<Y4SettingsItemBool>& item() const { return m_item; }
    const std::shared_ptr<pf::Switch>& sw() const { return m_sw; }

private:
    std::shared_ptr<Y4SettingsItemBool> m_item;
    std::shared_ptr<pf::Switch> m_sw;
    pf::Subscription m_swAction;
};

// A time row: the name above, the value below; follows changes of its item.
class Y4SettingsTableCellTime : public pf::TableViewCell {
protected:
    friend class pf::View;
    explicit Y4SettingsTableCellTime(const std::shared_ptr<Y4SettingsItemTime>& item);

public:
    void setSettingsItem(const std::shared_ptr<Y4SettingsItemTime>& item);
    const std::shared_ptr<Y4SettingsItemTime>& item() const { return m_item; }

private:
    std::shared_ptr<Y4SettingsItemTime> m_item;
    pf::Subscription m_changeObserver;
};

class Y4SettingsTableCellButton : public pf::TableViewCell {
protected:
    friend class pf::View;
    explicit Y4SettingsTableCellButton(const std::shared_ptr<Y4SettingsItemButton>& item);

public:
    void setSettingsItem(const std::shared_ptr<Y4SettingsItemButton>& item);
    const std::shared_ptr<Y4SettingsItemButton>& item() const { return m_item; }

private:
    std::shared_ptr<Y4SettingsItemButton> m_item;
};

// The build: its name above, the revision below, both shrinking to fit.
class Y4SettingsTableCellBuildInfo : public pf::TableViewCell {
protected:
    friend class pf::View;
    explicit Y4SettingsTableCellBuildInfo(const std::shared_ptr<Y4SettingsItem>& item);

public:
    void setSettingsItem(const std::shared_ptr<Y4SettingsItem>& item);
};

// The minutes picker: one row per option; a tap stores that option and the screen stays.
class Y4SettingsTimePickerWithOptionsVC : public pf::TableViewController {
protected:
    friend class pf::ViewController;
    explicit Y4SettingsTimePickerWithOptionsVC(std::shared_ptr<Y4SettingsItemTimeInMinutes> item);

public:
    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(pf::TableView& table, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    const std::shared_ptr<Y4SettingsItemTimeInMinutes>& item() const { return m_item; }

private:
    std::shared_ptr<Y4SettingsItemTimeInMinutes> m_item;
};
