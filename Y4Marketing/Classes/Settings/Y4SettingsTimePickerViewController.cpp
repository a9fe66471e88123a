/*
 * Shows a date picker preset to the item's time and writes the picked time back through the item,
 * which stores and announces it. Outside modal mode the write happens as the view disappears. In
 * modal mode it happens on Save, and the delegate is then told. The item must not be null, since
 * loading the view reads it straight away.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsTimePickerViewController.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/DatePicker.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTime.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

Y4SettingsTimePickerViewController::Y4SettingsTimePickerViewController(std::shared_ptr<Y4SettingsItemTime> item)
    : m_item(std::move(item)) {}

void Y4SettingsTimePickerViewController::viewDidLoad() {
    Y4ViewController::viewDidLoad();
    setTitle(m_item->subViewTitle().value_or(""));
    const double sw = Y4CatUtils::realScreenWidth(), sh = Y4CatUtils::realScreenHeight();
    // The table takes the height the picker leaves: on a 320 by 568 phone screen the picker ends
    // at 380 and the table gets 188.
    const pf::Rect pickerFrame = pf::Device::isPad() ? pf::Rect(0, 0, sw, 520) : pf::Rect(0, 0, 320, 380);
    m_picker = pf::View::make<pf::DatePicker>(pickerFrame);
    m_picker->setBackgroundColor(pf::Color::white());
    m_picker->setDate(m_item->valueAsDate());
    view()->addSubview(m_picker);
    const double below = pickerFrame.maxY();
    m_table = pf::View::make<pf::TableView>(pf::Rect(0, below, sw, sh - below), pf::TableViewStyle::Grouped);
    // The table needs a data-source pointer that shares this controller's ownership. The aliasing
    // constructor supplies it with this exact type, so the controller must already be held by a
    // shared_ptr.
    m_table->setDataSource(std::static_pointer_cast<pf::TableViewDataSource>(
        std::shared_ptr<Y4SettingsTimePickerViewController>(shared_from_this(), this)));
    m_table->reloadData();
    view()->addSubview(m_table);
    // The buttons are created just here, so modal mode has to be set before the view loads.
    if (m_isModalMode && navigationController()) {
        auto cancel = pf::Button::custom(pf::Rect(8, 8, 90, 34));
        cancel->setTitle(pf::localizedString("Cancel"));
        m_actions += cancel->addAction(pf::ControlEvent::TouchUpInside, [this] { touchCancel(); });
        auto save = pf::Button::custom(pf::Rect(sw - 98, 8, 90, 34));
        save->setTitle(pf::localizedString("Save"));
        m_actions += save->addAction(pf::ControlEvent::TouchUpInside, [this] { touchSave(); });
        for (const auto& b : {cancel, save}) {
            b->setTitleColor(pf::Color::rgb(20, 110, 230));
            view()->addSubview(b);
        }
    }
}

void Y4SettingsTimePickerViewController::viewWillDisappear(bool animated) {
    Y4ViewController::viewWillDisappear(animated);
    // Saving announces the change, which lets the time cell on the settings screen redraw its
    // value. In modal mode, leaving the screen must not store an unsaved choice.
    if (!m_isModalMode)
        saveNewTime();
}

void Y4SettingsTimePickerViewController::viewDidUnload() {
    viewCleanup();
}

unsigned Y4SettingsTimePickerViewController::supportedInterfaceOrientations() const {
    // An installed shell host decides the rotation; the base class answers only without one.
    auto host = Y4ShellHost::installed();
    return host ? host->supportedInterfaceOrientations() : Y4ViewController::supportedInterfaceOrientations();
}

bool Y4SettingsTimePickerViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    auto host = Y4ShellHost::installed();
    return host ? host->shouldAutorotateToInterfaceOrientation(orientation)
                : Y4ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void Y4SettingsTimePickerViewController::saveNewTime() {
    // Without a picker, before the view loads or after viewCleanup(), the stored time stays as it
    // is.
    if (m_picker)
        m_item->setValueWithDate(m_picker->date());
}

void Y4SettingsTimePickerViewController::touchSave() {
    saveNewTime();
    // The time is stored before the delegate is told, so the delegate can already read the new
    // value. The weak pointer may have expired, and a delegate must opt in, as the default answer
    // is false.
    if (auto d = m_delegate.lock(); d && d->answersDailyReminderTimeDialogSave())
        d->dailyReminderTimeDialogSave();
}

void Y4SettingsTimePickerViewController::touchCancel() {
    // Nothing is written here, so the item keeps its earlier time.
    if (auto d = m_delegate.lock(); d && d->answersDailyReminderTimeDialogCancel())
        d->dailyReminderTimeDialogCancel();
}

void Y4SettingsTimePickerViewController::viewCleanup() {
    // Resetting the pointer makes a second call do nothing and turns a later saveNewTime() into a
    // no-op.
    if (m_picker) {
        m_picker->removeFromSuperview();
        m_picker.reset();
    }
}

int Y4SettingsTimePickerViewController::tableViewNumberOfRowsInSection(pf::TableView&, int) {
    return 0;
}

std::shared_ptr<pf::TableViewCell> Y4SettingsTimePickerViewController::tableViewCellForRowAtIndexPath(pf::TableView&,
                                                                                                      pf::IndexPath) {
    // The row count is 0, so there is no row to supply a cell for.
    return nullptr;
}
