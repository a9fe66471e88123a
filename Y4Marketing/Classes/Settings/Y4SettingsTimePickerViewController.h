#pragma once
// The time-of-day picker of a time setting: the picker on white with an empty grouped table below
// it. Leaving the screen saves the picked time, unless it runs in modal mode, where only Save saves
// (and Save and Cancel tell the delegate). Pushed by the settings screen; main thread only.
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/TableView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

namespace pf {
class Button;
class DatePicker;
} // namespace pf
class Y4SettingsItemTime;

// What a modal picker's owner may answer.
class Y4SettingsTimePickerDelegate {
public:
    virtual ~Y4SettingsTimePickerDelegate() = default;
    virtual bool answersDailyReminderTimeDialogSave() const { return false; }
    virtual void dailyReminderTimeDialogSave() {}
    virtual bool answersDailyReminderTimeDialogCancel() const { return false; }
    virtual void dailyReminderTimeDialogCancel() {}
};

class Y4SettingsTimePickerViewController : public Y4ViewController, public pf::TableViewDataSource {
protected:
    friend class pf::ViewController;
    explicit Y4SettingsTimePickerViewController(std::shared_ptr<Y4SettingsItemTime> item);

public:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload();
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    void saveNewTime();
    void touchSave();
    void touchCancel();
    void viewCleanup();

    int tableViewNumberOfRowsInSection(pf::TableView& table, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;

    const std::shared_ptr<Y4SettingsItemTime>& item() const { return m_item; }
    const std::shared_ptr<pf::DatePicker>& picker() const { return m_picker; }
    bool isModalMode() const { return m_isModalMode; }
    void setIsModalMode(bool modal) { m_isModalMode = modal; }
    const std::weak_ptr<Y4SettingsTimePickerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4SettingsTimePickerDelegate> d) { m_delegate = std::move(d); }

private:
    std::shared_ptr<Y4SettingsItemTime> m_item;
    std::shared_ptr<pf::DatePicker> m_picker;
    std::shared_ptr<pf::TableView> m_table;
    bool m_isModalMode = false;
    std::weak_ptr<Y4SettingsTimePickerDelegate> m_delegate;
    pf::Subscriptions m_actions;
};
