/*
 * Presents the settings groups as a table, where the class of an item picks its cell and what a
 * tap does. Cells are bound to an item through setSettingsItem, both when made and when reused,
 * and write changes back through that item. Time cells also listen for the change notification, so
 * a value picked on a pushed screen appears here. Button rows are told apart by their setting key.
 * The minutes picker at the end lists an item's preset choices and stores the tapped one.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsViewController.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Settings/Y4AppLogMailViewController.h"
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
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {

// Both helpers let an installed shell host override the screen's own answer. The fallback is
// computed by the caller beforehand, even when a host is there.
unsigned hostOrientations(unsigned fallback) {
    auto host = Y4ShellHost::installed();
    return host ? host->supportedInterfaceOrientations() : fallback;
}

bool hostRotates(int orientation, bool fallback) {
    auto host = Y4ShellHost::installed();
    return host ? host->shouldAutorotateToInterfaceOrientation(orientation) : fallback;
}

// Binds a recycled cell to the new item, or makes a cell whose constructor does the binding. The
// cast yields null both when nothing was dequeued and when the cell is of another class, so either
// case leads to a fresh cell. Cells register under the same getCellReuseKey() that is looked up
// here, which keeps "TimeCell" and "TimeInMinutesCell" in separate pools.
template <class Cell, class Item>
std::shared_ptr<pf::TableViewCell> reuseOrMake(pf::TableView& table, const std::shared_ptr<Item>& item) {
    if (auto reused =
            std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(item->getCellReuseKey()))) {
        // A recycled cell still shows its former item until this call replaces the texts and
        // state.
        reused->setSettingsItem(item);
        return reused;
    }
    return pf::View::make<Cell>(item);
}

} // namespace

// ---- The screen -----------------------------------------------------------------------------------

Y4SettingsViewController::Y4SettingsViewController()
    : pf::TableViewController(pf::TableViewStyle::Grouped),
      m_settingsGroups(Y4SettingsController::getSettingsViewGroups()) {}

void Y4SettingsViewController::viewDidLoad() {
    pf::TableViewController::viewDidLoad();
    setTitle(pf::localizedString("Settings"));
}

void Y4SettingsViewController::viewWillDisappear(bool animated) {
    pf::TableViewController::viewWillDisappear(animated);
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("screen-exit", "screen-settings", true);
}

unsigned Y4SettingsViewController::supportedInterfaceOrientations() const {
    return hostOrientations(pf::TableViewController::supportedInterfaceOrientations());
}

bool Y4SettingsViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return hostRotates(orientation, pf::TableViewController::shouldAutorotateToInterfaceOrientation(orientation));
}

int Y4SettingsViewController::numberOfSectionsInTableView(pf::TableView&) {
    return int(m_settingsGroups.size());
}

std::optional<std::string> Y4SettingsViewController::tableViewTitleForHeaderInSection(pf::TableView&, int section) {
    // at() throws for a section outside the groups, a negative one included, since it converts to
    // a huge index.
    return m_settingsGroups.at(section)->groupName();
}

int Y4SettingsViewController::tableViewNumberOfRowsInSection(pf::TableView&, int section) {
    return int(m_settingsGroups.at(section)->items().size());
}

// Answers null for a path outside the groups or rows instead of throwing. Callers pass the result
// to dynamic casts, which turn null into null, so a bad path simply matches no kind of item.
std::shared_ptr<Y4SettingsItem> Y4SettingsViewController::getSettingAtIndexPath(pf::IndexPath path) const {
    if (path.section < 0 || path.section >= int(m_settingsGroups.size()))
        return nullptr;
    const auto& items = m_settingsGroups[path.section]->items();
    return path.row >= 0 && path.row < int(items.size()) ? items[path.row] : nullptr;
}

std::shared_ptr<pf::TableViewCell> Y4SettingsViewController::tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                                            pf::IndexPath path) {
    auto item = getSettingAtIndexPath(path);
    if (auto b = std::dynamic_pointer_cast<Y4SettingsItemBool>(item))
        return reuseOrMake<Y4SettingsTableCellBool>(table, b);
    // Minutes items derive from the time item and land here too. They share the cell class, and
    // the virtual getValueString() gives each its own text.
    if (auto t = std::dynamic_pointer_cast<Y4SettingsItemTime>(item))
        return reuseOrMake<Y4SettingsTableCellTime>(table, t);
    if (auto b = std::dynamic_pointer_cast<Y4SettingsItemButton>(item))
        return reuseOrMake<Y4SettingsTableCellButton>(table, b);
    // The build cell takes the base item type, hence the cast. The reuse key is virtual, so it is
    // still "BuildInfoCell".
    if (auto i = std::dynamic_pointer_cast<Y4SettingsItemBuildInfo>(item))
        return reuseOrMake<Y4SettingsTableCellBuildInfo>(table, std::static_pointer_cast<Y4SettingsItem>(i));
    if (auto reused = table.dequeueReusableCellWithIdentifier("Cell"))
        return reused;
    return pf::View::make<pf::TableViewCell>(pf::TableViewCellStyle::Value1, "Cell");
}

void Y4SettingsViewController::tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    auto item = getSettingAtIndexPath(path);
    // This test must come before the one for the time item: a minutes item passes both, and the
    // date picker would treat its minutes as seconds from midnight.
    if (auto minutes = std::dynamic_pointer_cast<Y4SettingsItemTimeInMinutes>(item)) {
        if (auto nav = navigationController())
            nav->pushViewController(pf::ViewController::make<Y4SettingsTimePickerWithOptionsVC>(minutes), true);
        return;
    }
    if (auto time = std::dynamic_pointer_cast<Y4SettingsItemTime>(item)) {
        if (auto nav = navigationController())
            nav->pushViewController(pf::ViewController::make<Y4SettingsTimePickerViewController>(time), true);
        return;
    }
    // On/off rows change through their switch, so a tap on one ends here without effect.
    auto button = std::dynamic_pointer_cast<Y4SettingsItemButton>(item);
    if (!button)
        return;
    const std::string& key = button->settingKey();
    if (key == "send_devel_logs") {
        // The member keeps the mail controller alive after this method returns. It gets a weak
        // pointer back to this screen, so the two do not own each other in a cycle.
        m_mail = std::make_shared<Y4AppLogMailViewController>(weak_from_this());
        m_mail->emailLogs();
    } else if (key == "clickable_button") {
        // Calling an empty std::function would throw, and a button made without an action has one.
        if (button->action())
            button->action()();
    } else if (key == "clear_login_data") {
        // The event records the tap itself, before the user has answered the question.
        Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("login-data", "settings", "click", std::nullopt,
                                                                       true);
        button->showConfirmationDialog();
    } else if (key == "set_banner_ads" || key == "set_interstitial_ads") {
        auto picker = pf::ViewController::make<Y4SettingsBannerSelectionViewController>(
            pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));
        // One screen serves both ad keys; the flag tells it which kind is being chosen.
        picker->setIsInterstitial(key == "set_interstitial_ads");
        if (auto nav = navigationController())
            nav->pushViewController(picker, true);
    } else if (key == "icloud_storage_size") {
        pf::AlertView::make("iCloud", "Backup storage size: " + Y4CatUtils::getiCloudDocumentsFolderSize() + " bytes",
                            {}, {"OK"})
            ->show();
    }
    // Button rows reach this line, including those with an unknown key, so the highlight does not
    // stay after a tap.
    table.deselectRowAtIndexPathAnimated(path, true);
}

// ---- On/off cell ----------------------------------------------------------------------------------

Y4SettingsTableCellBool::Y4SettingsTableCellBool(const std::shared_ptr<Y4SettingsItemBool>& item)
    : pf::TableViewCell(pf::TableViewCellStyle::Value1, item->getCellReuseKey()) {
    setSelectionStyle(pf::TableViewCellSelectionStyle::None);
    setAccessoryType(pf::TableViewCellAccessory::None);
    // The switch has to exist before setSettingsItem() runs at the end of the constructor, because
    // binding sets its position.
    m_sw = pf::View::make<pf::Switch>();
    m_swAction = m_sw->addAction(pf::ControlEvent::ValueChanged, [this] { switchSettingChanged(); });
    setAccessoryView(m_sw);
    textLabel()->setNumberOfLines(0);
    textLabel()->setLineBreakMode(pf::LineBreakMode::WordWrap);
    setSettingsItem(item);
}

void Y4SettingsTableCellBool::setSettingsItem(const std::shared_ptr<Y4SettingsItemBool>& item) {
    m_item = item;
    textLabel()->setText(item ? item->getSettingName() : std::string());
    // The position comes from the store, or is off without an item; it is set without animation,
    // as this is not a user's change.
    m_sw->setOn(item && item->value(), false);
}

void Y4SettingsTableCellBool::switchSettingChanged() {
    if (!m_item)
        return;
    // Turning on an item that has a question stores nothing yet: the write waits for "yes".
    // Turning it off, or turning on an item without a question, is stored and announced at once.
    if (m_sw->isOn() && m_item->questionText()) {
        showConfirmationDialog();
        return;
    }
    m_item->setValue(m_sw->isOn());
}

void Y4SettingsTableCellBool::showConfirmationDialog() {
    auto dialog =
        pf::View::make<Y4AlertPopupDialog>(pf::localizedString("Daily reminder"), m_item->questionText().value_or(""));
    dialog->setButtons({m_item->questionTextNo(), m_item->questionTextYes()});
    // The popup talks to the cell through its delegate base. The aliasing pointer shares the
    // cell's ownership while pointing at that base, so the cell must be held by a shared_ptr.
    dialog->setDelegate(
        std::shared_ptr<Y4PopupDialogDelegate>(shared_from_this(), static_cast<Y4PopupDialogDelegate*>(this)));
    dialog->showDialog();
}

// "No" is index 0, as listed in setButtons. "Yes" stores true and announces it; "no" moves the
// switch back to off with animation, matching the stored value that was never changed.
void Y4SettingsTableCellBool::dialogButtonWithIndexSelected(Y4PopupDialog&, std::int32_t index) {
    if (index != 0) {
        if (m_item)
            m_item->setValue(true);
    } else {
        m_sw->setOn(false, true);
    }
}

// ---- Time cell ------------------------------------------------------------------------------------

Y4SettingsTableCellTime::Y4SettingsTableCellTime(const std::shared_ptr<Y4SettingsItemTime>& item)
    : pf::TableViewCell(pf::TableViewCellStyle::Subtitle, item->getCellReuseKey()) {
    setAccessoryType(pf::TableViewCellAccessory::DisclosureIndicator);
    setSettingsItem(item);
    // The handler compares addresses, so changes to other settings are ignored. It reads m_item
    // when the notification arrives, so after reuse it follows the item the cell shows now.
    // Binding the same item again re-reads its value.
    m_changeObserver = pf::NotificationCenter::defaultCenter().observe(Y4SettingsItem::kSettingChangedNotification,
                                                                       nullptr, [this](const pf::Notification& n) {
                                                                           if (m_item && n.object == m_item.get())
                                                                               setSettingsItem(m_item);
                                                                       });
}

void Y4SettingsTableCellTime::setSettingsItem(const std::shared_ptr<Y4SettingsItemTime>& item) {
    m_item = item;
    textLabel()->setText(item ? item->getSettingName() : std::string());
    // The item formats its own value: a time item holding 5400 shows "01:30" or "1:30 AM" by
    // region, a minutes item holding 90 shows "01:30".
    detailTextLabel()->setText(item ? item->getValueString() : std::string());
}

// ---- Button cell ----------------------------------------------------------------------------------

Y4SettingsTableCellButton::Y4SettingsTableCellButton(const std::shared_ptr<Y4SettingsItemButton>& item)
    : pf::TableViewCell(pf::TableViewCellStyle::Default, item->getCellReuseKey()) {
    textLabel()->setTextAlignment(pf::TextAlignment::Center);
    setSettingsItem(item);
}

void Y4SettingsTableCellButton::setSettingsItem(const std::shared_ptr<Y4SettingsItemButton>& item) {
    m_item = item;
    textLabel()->setText(item ? item->getSettingName() : std::string());
}

// ---- Build cell -----------------------------------------------------------------------------------

Y4SettingsTableCellBuildInfo::Y4SettingsTableCellBuildInfo(const std::shared_ptr<Y4SettingsItem>& item)
    : pf::TableViewCell(pf::TableViewCellStyle::Subtitle, item->getCellReuseKey()) {
    setSelectionStyle(pf::TableViewCellSelectionStyle::None);
    textLabel()->setAdjustsFontSizeToFitWidth(true);
    detailTextLabel()->setAdjustsFontSizeToFitWidth(true);
    setSettingsItem(item);
}

void Y4SettingsTableCellBuildInfo::setSettingsItem(const std::shared_ptr<Y4SettingsItem>& item) {
    textLabel()->setText(item ? item->getSettingName() : std::string());
    // The base item has no revision, so another kind of item leaves the detail text empty. The
    // cell keeps no pointer to the item, since it has nothing to write back or refresh.
    auto info = std::dynamic_pointer_cast<Y4SettingsItemBuildInfo>(item);
    detailTextLabel()->setText(info ? info->revision() : std::string());
}

// ---- Minutes picker -------------------------------------------------------------------------------

Y4SettingsTimePickerWithOptionsVC::Y4SettingsTimePickerWithOptionsVC(std::shared_ptr<Y4SettingsItemTimeInMinutes> item)
    : pf::TableViewController(pf::TableViewStyle::Grouped), m_item(std::move(item)) {}

void Y4SettingsTimePickerWithOptionsVC::viewDidLoad() {
    pf::TableViewController::viewDidLoad();
    setTitle(m_item->subViewTitle().value_or(""));
}

int Y4SettingsTimePickerWithOptionsVC::tableViewNumberOfRowsInSection(pf::TableView&, int) {
    return int(m_item->optionItems().size());
}

std::shared_ptr<pf::TableViewCell>
Y4SettingsTimePickerWithOptionsVC::tableViewCellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    // Alignment and selection style are set once, when the cell is made, and survive reuse; the
    // text is replaced for each row below.
    if (!cell) {
        cell = pf::View::make<pf::TableViewCell>(pf::TableViewCellStyle::Default, "Cell");
        cell->textLabel()->setTextAlignment(pf::TextAlignment::Center);
        cell->setSelectionStyle(pf::TableViewCellSelectionStyle::Blue);
    }
    const double value = m_item->optionItems().at(path.row);
    // The option is cut to whole minutes just as it is when chosen, so the row shows what will be
    // stored: 90.5 is listed as "01:30" and saved as 90.
    cell->textLabel()->setText(Y4SettingsItemTimeInMinutes::getStringForValue(double(static_cast<long long>(value))));
    return cell;
}

void Y4SettingsTimePickerWithOptionsVC::tableViewDidSelectRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    // The tap stores and announces the choice at once, which also refreshes the time cell on the
    // settings screen. No separate save follows, and this method does not close the screen.
    m_item->setValue(double(static_cast<long long>(m_item->optionItems().at(path.row))));
}

unsigned Y4SettingsTimePickerWithOptionsVC::supportedInterfaceOrientations() const {
    return hostOrientations(pf::TableViewController::supportedInterfaceOrientations());
}

bool Y4SettingsTimePickerWithOptionsVC::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return hostRotates(orientation, pf::TableViewController::shouldAutorotateToInterfaceOrientation(orientation));
}
