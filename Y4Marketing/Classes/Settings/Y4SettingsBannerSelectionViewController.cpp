/*
 * Shows a picker of ad providers and stores the developer's choice by name. Loading the view asks
 * the shell host for the providers, fills the picker and marks the stored choice; selecting a row
 * writes the new name and then notifies the host. The banner or interstitial flag decides both the
 * provider list and the storage key, so it must be set before the view loads.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsBannerSelectionViewController.h"

#include <algorithm>

#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {
constexpr const char* kAll = "All";
}

void Y4SettingsBannerSelectionViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    view()->setFrame(m_rect);
    auto host = Y4ShellHost::installed();
    // Replaces any list given earlier through setAdProviders; without a host only "All" is
    // offered.
    m_adProviders = host ? host->develAdProviders(m_isInterstitial) : std::vector<std::string>{};
    m_picker = pf::View::make<pf::PickerView>(pf::Rect(0, 0, m_rect.width(), m_rect.height()));
    m_picker->setBackgroundColor(pf::Color::white());
    m_picker->setShowsSelectionIndicator(true);
    // The data source and delegate must be in place before the reload, which draws its rows from
    // them.
    m_picker->setDataSource(this);
    m_picker->setDelegate(this);
    m_picker->reloadAllComponents();
    view()->addSubview(m_picker);
    const auto stored = pf::UserDefaults::standard().stringForKey(m_isInterstitial ? kInterstitialKey : kBannerKey);
    int row = 0;
    if (stored && *stored != kAll) {
        // A stored name that is no longer offered keeps "All" marked; the stored choice still applies.
        const auto it = std::find(m_adProviders.begin(), m_adProviders.end(), *stored);
        // Row 0 is "All", so a provider at index 2 is on row 3.
        if (it != m_adProviders.end())
            row = 1 + int(it - m_adProviders.begin());
    }
    m_picker->selectRowInComponentAnimated(row, 0, false);
}

int Y4SettingsBannerSelectionViewController::numberOfComponentsInPickerView(pf::PickerView&) {
    return 1;
}

int Y4SettingsBannerSelectionViewController::pickerViewNumberOfRowsInComponent(pf::PickerView&, int) {
    return int(m_adProviders.size()) + 1;
}

std::string Y4SettingsBannerSelectionViewController::pickerViewTitleForRowForComponent(pf::PickerView&, int row, int) {
    if (row <= 0)
        return kAll;
    return row - 1 < int(m_adProviders.size()) ? m_adProviders[std::size_t(row - 1)] : std::string();
}

double Y4SettingsBannerSelectionViewController::pickerViewWidthForComponent(pf::PickerView&, int) {
    return view()->frame().width();
}

void Y4SettingsBannerSelectionViewController::pickerViewDidSelectRowInComponent(pf::PickerView& picker, int row,
                                                                                int component) {
    // Uses the same row-to-name mapping as the display, so the stored text matches the row shown.
    const std::string choice = pickerViewTitleForRowForComponent(picker, row, component);
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(m_isInterstitial ? kInterstitialKey : kBannerKey, choice);
    // Stored before the host is told, so that the host can already read the new choice.
    defaults.synchronize();
    if (auto host = Y4ShellHost::installed())
        host->develAdProviderSelectionChanged(m_isInterstitial);
}
