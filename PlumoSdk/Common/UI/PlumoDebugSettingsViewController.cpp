#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"

#include <algorithm>

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScrollView.h"

namespace {
constexpr const char* kInstanceKey = "plumo_dgaeeee";
constexpr double kRowHeight = 44;
constexpr double kHeaderHeight = 36;
} // namespace

PlumoDebugSettingsViewController::PlumoDebugSettingsViewController(std::weak_ptr<PlumoDebugSettingsDelegate> delegate)
    : m_del(std::move(delegate)), m_envs{"1", "sdk", "dev", "anna", "bruno", "chiara", "dario", "elena"} {
    if (const auto stored = pf::UserDefaults::standard().stringForKey(kInstanceKey)) {
        const auto it = std::find(m_envs.begin(), m_envs.end(), *stored);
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
    if (section != 1 || row < 0 || row >= static_cast<int>(m_envs.size()) || row == m_selIndex)
        return;
    m_selIndex = row;
    reloadData();
}

void PlumoDebugSettingsViewController::closeMe() {
    // A stored name that is not in the list leaves no row chosen: the first instance is stored then.
    const std::string name = m_selIndex <= 0 ? m_envs.front() : m_envs[static_cast<size_t>(m_selIndex)];
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(kInstanceKey, name);
    defaults.synchronize();
    if (auto del = m_del.lock())
        del->closePlumoDebugSettings();
}

void PlumoDebugSettingsViewController::loadView() {
    auto root = pf::View::make<pf::ScrollView>(pf::Screen::main().bounds());
    root->setBackgroundColor(pf::Color::rgb(239, 239, 244));
    setView(root);
}

void PlumoDebugSettingsViewController::viewDidLoad() {
    setTitle("Settings");
    reloadData();
}

void PlumoDebugSettingsViewController::viewDidAppear(bool) {
    reloadData();
}

void PlumoDebugSettingsViewController::reloadData() {
    if (!isViewLoaded())
        return;
    auto root = view();
    for (const auto& sub : std::vector<std::shared_ptr<pf::View>>(root->subviews()))
        sub->removeFromSuperview();
    m_rows.clear();
    const double width = root->bounds().size.width;
    double y = 20;
    for (int section = 0; section < numberOfSections(); ++section) {
        const std::string header = titleForHeaderInSection(section);
        if (!header.empty()) {
            auto label = pf::View::make<pf::Label>(pf::Rect{{16, y}, {width - 32, kHeaderHeight}});
            label->setText(header);
            label->setTextColor(pf::Color::rgb(109, 109, 114));
            root->addSubview(label);
            y += kHeaderHeight;
        }
        for (int row = 0; row < numberOfRowsInSection(section); ++row) {
            auto cell = pf::Button::custom(pf::Rect{{0, y}, {width, kRowHeight}});
            cell->setBackgroundColor(pf::Color::white());
            cell->setTitle(textForRow(section, row) + (isRowChecked(section, row) ? "    \u2713" : ""));
            cell->setTitleColor(pf::Color::black());
            m_controlActions += cell->addAction(pf::ControlEvent::TouchUpInside,
                                                [this, section, row] { didSelectRowAtIndexPath(section, row); });
            root->addSubview(cell);
            m_rows.push_back(cell);
            y += kRowHeight + 1;
        }
        y += 20;
    }
    if (auto scroll = std::dynamic_pointer_cast<pf::ScrollView>(root))
        scroll->setContentSize({width, y});
}
