/*
 * Drives the settings table from two members, the list of names and the index of the chosen one.
 * The constructor turns the stored name into the index, row taps move it, and closeMe writes the
 * name back and tells the delegate, so a choice is not stored until closeMe runs. The table
 * overrides hand over to the plain section and row methods, which also work before the view is
 * loaded.
 */
#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"

#include <algorithm>

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Label.h"

namespace {
constexpr const char* kInstanceKey = "plumo_dgaeeee";
} // namespace

PlumoDebugSettingsViewController::PlumoDebugSettingsViewController(pf::TableViewStyle,
                                                                   std::weak_ptr<PlumoDebugSettingsDelegate> delegate)
    : pf::TableViewController(pf::TableViewStyle::Grouped),
      m_del(std::move(delegate)), m_envs{"1", "sdk", "dev", "anna", "bruno", "chiara", "dario", "elena"} {
    if (const auto stored = pf::UserDefaults::standard().stringForKey(kInstanceKey)) {
        const auto it = std::find(m_envs.begin(), m_envs.end(), *stored);
        // The index is the position in the list: a stored "dev" gives 2. Without a stored name it
        // stays 0, the first row; an unknown name gives -1, which equals no row, so none is
        // checked.
        m_selIndex = it == m_envs.end() ? -1 : static_cast<int>(it - m_envs.begin());
    }
}

int PlumoDebugSettingsViewController::numberOfRowsInSection(int section) const {
    return section == 1 ? static_cast<int>(m_envs.size()) : section == 2 ? 1 : 0;
}

std::string PlumoDebugSettingsViewController::titleForHeaderInSection(int section) const {
    return section == 0 ? "Plumo Settings" : section == 1 ? "BE name:" : "";
}

std::string PlumoDebugSettingsViewController::textForRow(int section, int row) const {
    if (section == 1 && row >= 0 && row < static_cast<int>(m_envs.size()))
        return m_envs[static_cast<size_t>(row)];
    return section == 2 ? "Close" : "";
}

bool PlumoDebugSettingsViewController::isRowChecked(int section, int row) const {
    return section == 1 && row == m_selIndex;
}

void PlumoDebugSettingsViewController::didSelectRowAtIndexPath(int section, int row) {
    if (section == 2) {
        closeMe();
        return;
    }
    // A tap on the row already chosen must stop here: chosen and previous would be the same cell
    // below, and its checkmark would be set and then cleared.
    if (section != 1 || row < 0 || row >= static_cast<int>(m_envs.size()) || row == m_selIndex)
        return;
    if (isViewLoaded()) {
        auto table = tableView();
        // A row without a cell at this moment is skipped; tableViewCellForRowAtIndexPath sets its
        // mark from m_selIndex when it next fills a cell for it.
        if (auto chosen = table->cellForRowAtIndexPath({1, row}))
            chosen->setAccessoryType(pf::TableViewCellAccessory::Checkmark);
        if (auto previous = table->cellForRowAtIndexPath({1, m_selIndex}))
            previous->setAccessoryType(pf::TableViewCellAccessory::None);
    }
    // Changed last, because the previous row is looked up through the old value.
    m_selIndex = row;
}

void PlumoDebugSettingsViewController::closeMe() {
    // A stored name that is not in the list leaves no row chosen: the first instance is stored then.
    const std::string name = m_selIndex <= 0 ? m_envs.front() : m_envs[static_cast<size_t>(m_selIndex)];
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(kInstanceKey, name);
    // The name is written before the delegate hears of the closing, so the delegate can already
    // read the new choice.
    defaults.synchronize();
    if (auto del = m_del.lock())
        del->closePlumoDebugSettings();
}

void PlumoDebugSettingsViewController::viewDidLoad() {
    pf::TableViewController::viewDidLoad();
    setTitle("Settings");
}

void PlumoDebugSettingsViewController::viewDidAppear(bool animated) {
    pf::TableViewController::viewDidAppear(animated);
    reloadData();
}

void PlumoDebugSettingsViewController::reloadData() {
    if (isViewLoaded())
        tableView()->reloadData();
}

int PlumoDebugSettingsViewController::numberOfSectionsInTableView(pf::TableView&) {
    return numberOfSections();
}

int PlumoDebugSettingsViewController::tableViewNumberOfRowsInSection(pf::TableView&, int section) {
    return numberOfRowsInSection(section);
}

std::optional<std::string> PlumoDebugSettingsViewController::tableViewTitleForHeaderInSection(pf::TableView&,
                                                                                              int section) {
    std::string title = titleForHeaderInSection(section);
    // An empty title is turned into no title, which is how the section of the "Close" row goes
    // without a header.
    if (title.empty())
        return std::nullopt;
    return title;
}

std::shared_ptr<pf::TableViewCell>
PlumoDebugSettingsViewController::tableViewCellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = pf::View::make<pf::TableViewCell>(pf::TableViewCellStyle::Subtitle, kCellIdentifier);
    cell->textLabel()->setText(textForRow(path.section, path.row));
    // Set in both cases, because a reused cell still carries the mark of the row it showed before.
    cell->setAccessoryType(isRowChecked(path.section, path.row) ? pf::TableViewCellAccessory::Checkmark
                                                                : pf::TableViewCellAccessory::None);
    return cell;
}

void PlumoDebugSettingsViewController::tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    if (path.section == 1)
        table.deselectRowAtIndexPathAnimated(path, true);
    didSelectRowAtIndexPath(path.section, path.row);
}
