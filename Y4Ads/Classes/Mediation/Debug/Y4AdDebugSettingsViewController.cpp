/*
 * Builds the rows of the ads debug settings from user defaults and turns a tap into a stored
 * choice, a call or the closing of the settings. Row numbers tie it together: the title and kind
 * tables, the cell builder and the tap handler go by the same ones, so a row that moves must move
 * in each. Choices are stored at once, but reloads wait: a tap marks an ad kind on the overlay,
 * and the overlay reloads the marked kinds when the settings close. Closing therefore goes through
 * the overlay, which holds the navigation controller around this screen.
 */
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugSettingsViewController.h"

#include <algorithm>

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Stepper.h"
#include "Platform/UI/TextField.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugSelectionViewController.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Premium/Y4PremiumAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"

namespace {

using Kind = Y4AdDebugSelectionViewController::Kind;

// Indexed by the row of section 0 together with kKindTitles, so the two arrays keep the same order
// and length, and the row count of that section is their 4.
constexpr Kind kKinds[] = {Kind::Banners, Kind::Interstitials, Kind::Rewards, Kind::VAST};
const char* const kKindTitles[] = {"Banners", "Interstitials", "Video clips", "VAST Ads"};
// One title per row of section 1. The position is the row number that the cell builder and the tap
// handler test, so inserting a title means renumbering both and the row count. The empty title is
// row 1, a gap between the two closing rows.
const char* const kActionTitles[] = {"Close",
                                     "",
                                     "Close & Hide All",
                                     "Disable premium ads",
                                     "Load interstitials and banners from",
                                     "Refresh providers",
                                     "Clear S2S data",
                                     "Show interstitial ad",
                                     "Log debug entries to console",
                                     "CLEAR CACHE FOLDER of UNWANTED FILES",
                                     "Refresh GRID",
                                     "DISABLE HARDCODED IDS"};

bool isOn(const char* key) {
    // A missing key gives an empty optional, which equals no string, so it reads as off, as does a
    // stored value other than exactly "yes".
    return pf::UserDefaults::standard().stringForKey(key) == std::string("yes");
}

// Toggles store "yes" or remove the key.
void toggle(const char* key) {
    auto& defaults = pf::UserDefaults::standard();
    if (isOn(key))
        defaults.removeObjectForKey(key);
    else
        defaults.setString(key, "yes");
}

std::string yesNo(const char* key) {
    return isOn(key) ? "yes" : "no";
}

// Used when the provider source changes, because the source decides the list of each of the four
// kinds. Nothing reloads here: the overlay acts on the marks and clears them on closing.
void markAllForReload(Y4AdDebugView& overlay) {
    overlay.setReloadBannerWhenClosed(true);
    overlay.setReloadInterstitialWhenClosed(true);
    overlay.setReloadAdRewardWhenClosed(true);
    overlay.setReloadVASTAdWhenClosed(true);
}

} // namespace

Y4AdDebugSettingsViewController::Y4AdDebugSettingsViewController()
    : pf::TableViewController(pf::TableViewStyle::Grouped) {
    setTitle(pf::localizedString("Settings"));
}

int Y4AdDebugSettingsViewController::tableViewNumberOfRowsInSection(pf::TableView&, int section) {
    // The counts must match the tables: 4 kinds, 12 action titles and the 2 splash rows. A larger
    // number would make the cell builder read past the end of an array.
    return section == 0 ? 4 : section == 1 ? 12 : 2;
}

std::optional<std::string> Y4AdDebugSettingsViewController::tableViewTitleForHeaderInSection(pf::TableView&,
                                                                                             int section) {
    return section == 0 ? std::optional<std::string>("Ad settings") : std::nullopt;
}

int Y4AdDebugSettingsViewController::splashTime() {
    // Zero or less counts as not set and gives the default of 4 seconds' worth of steps, so 0
    // cannot be used to switch the splash time off.
    const auto stored = pf::UserDefaults::standard().integerForKey(Y4AdDebugView::kSplashTimeoutKey);
    return stored > 0 ? int(stored) : kDefaultSplashTime;
}

void Y4AdDebugSettingsViewController::stepSplashTime(int delta) {
    // The sum is clamped, not the step: from the default 4, a delta of -10 gives -6 and stores 1,
    // and from 60 a delta of 1 leaves 60.
    const int value = std::clamp(splashTime() + delta, 1, 60);
    pf::UserDefaults::standard().setInteger(Y4AdDebugView::kSplashTimeoutKey, value);
    tableView()->reloadData();
}

std::shared_ptr<pf::TableViewCell> Y4AdDebugSettingsViewController::tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                                                   pf::IndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = pf::View::make<pf::TableViewCell>(pf::TableViewCellStyle::Subtitle, kCellIdentifier);
    // A dequeued cell may come from the splash time row, with its stepper, or from the gap row,
    // with its clear background. Both are reset before the row sets its own.
    cell->setAccessoryView(nullptr);
    cell->setBackgroundColor(pf::Color::white());
    std::string title, detail;
    if (path.section == 0) {
        const Kind kind = kKinds[path.row];
        title = kKindTitles[path.row];
        // No stored choice shows as "All", the same meaning the provider getters of the overlay
        // give to a missing key.
        detail = pf::UserDefaults::standard()
                     .stringForKey(Y4AdDebugSelectionViewController::selectionKey(kind))
                     .value_or("All");
    } else if (path.section == 1) {
        title = kActionTitles[path.row];
        if (path.row == 1)
            cell->setBackgroundColor(pf::Color::clear());
        else if (path.row == 4)
            detail = pf::UserDefaults::standard().stringForKey(Y4AdDebugView::kSourceSelectionKey).value_or("Grid");
        else if (path.row == 8)
            detail = yesNo(Y4AdDebugView::kLogDebugEntriesKey);
        else if (path.row == 11)
            detail = yesNo(Y4AdManager::kDisableHardcodedIdsKey);
    } else if (path.row == 0) {
        // Rows of section 2 end up here: row 0 is the switch, and the last branch is the stepper
        // row.
        title = "Force splashscreen ads";
        detail = yesNo(Y4AdDebugView::kSplashAdsKey);
    } else {
        title = "Splash time";
        detail = std::to_string(splashTime());
        auto stepper = pf::View::make<pf::Stepper>();
        // The same 1 to 60 as the clamp in stepSplashTime. The action below stores the stepper's
        // value without a clamp of its own, so these limits are what keep it in range.
        stepper->setMinimumValue(1);
        stepper->setMaximumValue(60);
        stepper->setStepValue(1);
        stepper->setContinuous(true);
        // Set before the action is attached, so filling the row cannot write to user defaults.
        stepper->setValue(splashTime());
        // The row's detail is updated in place: a reload would take the stepper away mid-tap.
        pf::Stepper* raw = stepper.get();
        pf::TableViewCell* rowCell = cell.get();
        m_buttonActions += stepper->addAction(pf::ControlEvent::ValueChanged, [raw, rowCell] {
            const int value = static_cast<int>(raw->value());
            pf::UserDefaults::standard().setInteger(Y4AdDebugView::kSplashTimeoutKey, value);
            if (rowCell->detailTextLabel())
                rowCell->detailTextLabel()->setText(std::to_string(value));
        });
        cell->setAccessoryView(stepper);
    }
    // Title and detail are written for every row, even when empty, so that a reused cell loses the
    // text of its former row.
    cell->textLabel()->setText(title);
    if (cell->detailTextLabel())
        cell->detailTextLabel()->setText(detail);
    return cell;
}

// The overlay lets go of the navigation controller here, which can destroy this controller too.
// Callers must not use members after this call. Without an overlay the call does nothing.
void Y4AdDebugSettingsViewController::closeSettings(bool hide) {
    if (auto overlay = Y4AdDebugView::sharedView())
        overlay->closeSettings(hide);
}

void Y4AdDebugSettingsViewController::tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    // Null while debug is switched off. The choices below are still stored then, but no kind is
    // marked for reloading.
    auto overlay = Y4AdDebugView::sharedView();
    auto& defaults = pf::UserDefaults::standard();
    if (path.section == 0) {
        const Kind kind = kKinds[path.row];
        const pf::Rect rect = view()->bounds();
        if (auto nav = navigationController())
            nav->pushViewController(pf::ViewController::make<Y4AdDebugSelectionViewController>(kind, rect), true);
        // The mark is set when the picker is opened, not when its choice changes, so a visit that
        // keeps the old provider still reloads that kind on closing.
        if (overlay) {
            if (kind == Kind::Banners)
                overlay->setReloadBannerWhenClosed(true);
            else if (kind == Kind::Interstitials)
                overlay->setReloadInterstitialWhenClosed(true);
            else if (kind == Kind::Rewards)
                overlay->setReloadAdRewardWhenClosed(true);
            else
                overlay->setReloadVASTAdWhenClosed(true);
        }
        return;
    }
    if (path.section == 2) {
        // Only the switch reacts to a tap on the row. The splash time changes through its stepper.
        if (path.row == 0) {
            toggle(Y4AdDebugView::kSplashAdsKey);
            table.reloadData();
        }
        return;
    }
    switch (path.row) {
    case 0:
        closeSettings(false);
        break;
    case 2:
        // Passing true also turns the log off and leaves the overlay hidden, where row 0 brings
        // the overlay back into view.
        closeSettings(true);
        break;
    case 3:
        Y4PremiumAdsController::disablePremiumAds(true);
        closeSettings(false);
        break;
    case 4: {
        const auto source = defaults.stringForKey(Y4AdDebugView::kSourceSelectionKey);
        // Whatever is not the internal source, a missing key included, switches to internal. An
        // unset key thus goes to internal on the first tap and to "Grid" on the second.
        defaults.setString(Y4AdDebugView::kSourceSelectionKey, source == std::string(Y4AdDebugView::kInternalSource)
                                                                   ? "Grid"
                                                                   : Y4AdDebugView::kInternalSource);
        // A stored name was picked from the old source's list and may be absent from the new one.
        // With the keys removed, each kind falls back to its full list.
        for (Kind kind : kKinds)
            defaults.removeObjectForKey(Y4AdDebugSelectionViewController::selectionKey(kind));
        table.reloadData();
        if (overlay)
            markAllForReload(*overlay);
        break;
    }
    case 5:
        if (auto grid = Y4AppsGrid::sharedAppsGrid())
            grid->updateGridAdProviders();
        closeSettings(false);
        break;
    case 6:
        Y4AdDebugView::clearS2SData();
        closeSettings(false);
        break;
    case 7:
        // The settings leave the window before the notification goes out, so they do not cover
        // what its observers show. The post uses no member, as this controller may already be
        // gone.
        closeSettings(false);
        pf::NotificationCenter::defaultCenter().post("y4_debug_show_interstitial_ad");
        break;
    case 8:
        toggle(Y4AdDebugView::kLogDebugEntriesKey);
        closeSettings(true);
        break;
    case 9:
        showCacheCleanPrompt();
        break;
    case 10:
        // One observer serves repeated taps: two taps before the grid arrives ask for two
        // refreshes, but the first load raises the one alert and ends the wait. It is registered
        // before the refresh is forced, so a notification posted during that call is not missed.
        if (!m_waitingForGrid) {
            m_waitingForGrid = true;
            m_gridObserver =
                pf::NotificationCenter::defaultCenter().observe(Y4AppsGrid::kGridHasBeenLoadedNotification, nullptr,
                                                                [this](const pf::Notification&) { gridRefreshed(); });
        }
        Y4Velhaven::forceGridRefresh();
        table.deselectRowAtIndexPathAnimated(path, true);
        break;
    case 11:
        toggle(Y4AdManager::kDisableHardcodedIdsKey);
        table.reloadData();
        break;
    default:
        break;
    }
}

void Y4AdDebugSettingsViewController::gridRefreshed() {
    m_waitingForGrid = false;
    // Without the cancel, later grid loads that nobody asked for here would raise the alert again.
    m_gridObserver.cancel();
    pf::AlertView::make("GRID Refresh", "GRID refreshed.", {}, {"OK"})->show();
}

void Y4AdDebugSettingsViewController::showCacheCleanPrompt() {
    // A non-null prompt means it is on screen, so a second tap on the row does not stack another
    // one over it.
    if (m_cachePrompt)
        return;
    const pf::Rect b = view()->bounds();
    // Centred across the view by hand: at a width of 320 the left edge is 160 - 150 = 10, which
    // leaves 10 on the right as well. The frames of the parts below are relative to this 300 by
    // 170 box.
    m_cachePrompt = pf::View::make<pf::View>(pf::Rect{b.width() / 2 - 150, 120, 300, 170});
    m_cachePrompt->setBackgroundColor(pf::Color{0.95, 0.95, 0.95, 1});
    auto title = pf::View::make<pf::Label>(pf::Rect{10, 8, 280, 28});
    title->setText("Wazzap!");
    title->setTextAlignment(pf::TextAlignment::Center);
    auto message = pf::View::make<pf::Label>(pf::Rect{10, 38, 280, 24});
    message->setText("Please enter desired substring of file:");
    message->setTextAlignment(pf::TextAlignment::Center);
    m_cachePromptField = pf::View::make<pf::TextField>(pf::Rect{20, 70, 260, 32});
    m_cachePromptField->setPlaceholder("Enter string");
    m_cachePromptField->setBorderStyle(pf::TextBorderStyle::RoundedRect);
    auto go = pf::Button::custom(pf::Rect{100, 118, 100, 40});
    go->setTitle(std::string("Continue"));
    go->setTitleColor(pf::Color{0, 0.4, 1, 1});
    m_buttonActions += go->addAction(pf::ControlEvent::TouchUpInside, [this] { cachePromptContinue(); });
    for (const auto& v : std::initializer_list<std::shared_ptr<pf::View>>{title, message, m_cachePromptField, go})
        m_cachePrompt->addSubview(v);
    view()->addSubview(m_cachePrompt);
}

void Y4AdDebugSettingsViewController::cachePromptContinue() {
    // The text is read before the field is dropped. An empty text deletes nothing, yet the prompt
    // still closes.
    const std::string text = m_cachePromptField ? m_cachePromptField->text() : std::string();
    Y4AdDebugView::clearCacheFilesContaining(text);
    if (m_cachePrompt)
        m_cachePrompt->removeFromSuperview();
    // Both pointers are cleared so that the guard in showCacheCleanPrompt lets the next tap build
    // a new prompt with an empty field.
    m_cachePrompt.reset();
    m_cachePromptField.reset();
}
