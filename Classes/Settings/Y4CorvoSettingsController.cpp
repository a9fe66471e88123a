/*
 * Registers this class as the maker of the shared settings controller, then fills in the two parts
 * that the controller asks for: the settings themselves and the rows that show them. Both parts
 * are built from the common settings helpers, and each ends with the development entries. The age
 * gate and the server's list of video sharing services decide which optional rows appear.
 */
#include "Classes/Settings/Y4CorvoSettingsController.h"

#include <algorithm>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Sharing/Y4AgeScreeningView.h"
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"

bool Y4CorvoSettingsController::install() {
    return setSharedControllerFactory([] { return std::make_shared<Y4CorvoSettingsController>(); });
}

void Y4CorvoSettingsController::createCustomSettings() {
    addSetting(Y4CommonSettings::createChildModeSetting());
    addSetting(Y4CommonSettings::createViolenceEnabledSetting());
    addSetting(Y4CommonSettings::createLongerListenSetting());
    addSetting(Y4CommonSettings::createSharingResetLoginSetting());
    addSetting(Y4CommonSettings::createOptOutAdTrackingSetting());
    addDevelSettings();
}

void Y4CorvoSettingsController::createCustomGroups(GroupList& groups) {
    auto main = Y4SettingsGroup::groupWithName(std::nullopt);
    groups.push_back(main);
    main->addItem(Y4CommonSettings::createViolenceEnabledViewItem());
    main->addItem(Y4CommonSettings::createLongerListenViewItem());
    main->addItem(Y4CommonSettings::createUseRecorderVideosViewItem());
    // Read once and used twice below: without a passed age gate, neither the ad-tracking row nor
    // the group that resets sharing logins is added.
    const bool passedAgeGate = Y4AgeScreeningView::hasUserPassedAgeGate();
    if (passedAgeGate)
        main->addItem(Y4CommonSettings::createOptOutAdTrackingViewItem());
    // Read on every opening, so a configuration that arrives later shows next time.
    const auto grid = AppsGridNews::sharedAppGrid();
    // No grid counts as an empty list, and then the reset group stays out even after the age gate.
    const std::vector<std::string> order = grid ? grid->shareVideoPriorityList() : std::vector<std::string>{};
    const auto has = [&](const char* s) { return std::find(order.begin(), order.end(), s) != order.end(); };
    if (passedAgeGate && (has("FB") || has("YT")))
        groups.push_back(Y4CommonSettings::createSharingResetViewGroup(true));
    addDevelGroupView(groups);
}
