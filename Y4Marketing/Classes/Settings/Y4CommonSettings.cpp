/*
 * Builds the standard setting items from a fixed key, a default or question and a label, and finds
 * the registered ones again by the same key. The factories only return a new item; it becomes
 * visible to the look-ups once it has been put in the shared registry under its key. The look-ups
 * go through Y4SettingsController::settingForKey, so the first of them may create that registry.
 * The groups are filled from the look-ups, and a key that is not registered simply leaves its row
 * out.
 */
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"

namespace {

#ifdef CORVO_SOURCE_REVISION
// The macro must expand to a string literal, since it initialises a character pointer at compile
// time.
constexpr const char* kSourceRevision = CORVO_SOURCE_REVISION;
#else
constexpr const char* kSourceRevision = "0000000000000000000000000000000000000000";
#endif

// The English name doubles as the localisation key. It is translated here, when the item is made,
// so the item receives finished text and not the key.
std::shared_ptr<Y4SettingsItemBool> boolItem(const char* key, bool defaultValue, const char* englishName) {
    return Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName(key, defaultValue,
                                                                    pf::localizedString(englishName));
}

} // namespace

// Y4SettingsController::settingChildMode looks this item up with the literal "child_mode" and
// casts it to Y4SettingsItemBool, so the key and the item type must stay in step with that method.
std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createChildModeSetting() {
    return boolItem(kChildMode, false, "Child friendly mode");
}

// On by default, like the recorded videos item; the other on/off items here start as off.
std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createViolenceEnabledSetting() {
    return boolItem(kViolenceEnabled, true, "Violence");
}

std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createLongerListenSetting() {
    return boolItem(kLongerSilenceListen, false, "Longer listening time");
}

std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createUseRecordedVideosSetting() {
    return boolItem(kUserRecordedVideos, true, "User recorded videos");
}

std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createSuperstarToysSetting() {
    return boolItem(kSuperstarToys, false, "Superstar toys");
}

std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createOptOutAdTrackingSetting() {
    return boolItem(kOptOutAdTracking, false, "Disable Interest-based Ads");
}

std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createOptOutAnalyticsSetting() {
    return boolItem(kOptOutAllAnalytics, false, "Opt Out of Analytics");
}

// Goes round boolItem so that the developer label is passed as plain English, without a
// localisation look-up.
std::shared_ptr<Y4SettingsItemBool> Y4CommonSettings::createUseDevelGaeSetting() {
    return Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName(kDevelGae, false, "Use Devel GAE");
}

// Both the question and the label are localised here, unlike those of the developer buttons below.
std::shared_ptr<Y4SettingsItemButton> Y4CommonSettings::createSharingResetLoginSetting() {
    return Y4SettingsItemButton::settingWithKeyAndQuestionAndName(
        kClearLoginData, pf::localizedString("Are you sure you want to clear login data?"),
        pf::localizedString("Clear login data"));
}

// createDevelViewGroup does not list this key, so registering the item does not give it a row in
// that group.
std::shared_ptr<Y4SettingsItemButton> Y4CommonSettings::createDevelPlumoBackendSetting() {
    return Y4SettingsItemButton::settingWithKeyAndQuestionAndName(kDevelPlumo, "Which PlumoBE do you want to use?",
                                                                  "Devel Plumo backend");
}

std::shared_ptr<Y4SettingsItemButton> Y4CommonSettings::createSendLogSetting() {
    return Y4SettingsItemButton::settingWithKeyAndQuestionAndName(kSendDevelLogs, "Do you want to send logs?",
                                                                  "Send Devel Logs");
}

// Made without a question text, unlike the other fixed-key buttons above.
std::shared_ptr<Y4SettingsItemButton> Y4CommonSettings::createIcloudStorageSizeInfoSetting() {
    return Y4SettingsItemButton::settingWithKeyAndName(kIcloudStorageSize, "Show iCloud storage size info");
}

std::shared_ptr<Y4SettingsItemBuildInfo> Y4CommonSettings::createBuildInfoSetting() {
    // The preprocessor joins the literals into text such as "Jan  1 2030 12:00:00". The stamp is
    // the moment this source file was compiled, so a build that reuses its object file keeps the
    // older time. Static storage keeps the pointer valid after the method returns.
    static const char buildDate[] = __DATE__ " " __TIME__;
    return Y4SettingsItemBuildInfo::settingWithKeyAndRevAndName(kBuildInfo, kSourceRevision, buildDate);
}

// Each button made here gets the same key. The registry keeps one item per key, so registering a
// second one replaces the first; several can still stand side by side when added straight to a
// group. The target is a raw pointer, and no ownership is taken of it here.
std::shared_ptr<Y4SettingsItemButton>
Y4CommonSettings::createClickableButtonWithNameAndTargetAndAction(const std::string& name, void* target,
                                                                  std::function<void()> action) {
    return Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction(kClickableButton, name, target,
                                                                         std::move(action));
}

// Same as the clickable button but under its own key, so the two can be registered together.
std::shared_ptr<Y4SettingsItemButton>
Y4CommonSettings::createBannerAdsButtonWithNameAndTargetAndAction(const std::string& name, void* target,
                                                                  std::function<void()> action) {
    return Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction(kSetBannerAds, name, target,
                                                                         std::move(action));
}

std::shared_ptr<Y4SettingsItemButton>
Y4CommonSettings::createInterstitialAdsButtonWithNameAndTargetAndAction(const std::string& name, void* target,
                                                                        std::function<void()> action) {
    return Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction(kSetInterstitialAds, name, target,
                                                                         std::move(action));
}

// Returns the registered object itself, not a copy, so a row built on it shares its state with the
// registry. The result has the base type and may be null.
std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createViolenceEnabledViewItem() {
    return Y4SettingsController::settingForKey(kViolenceEnabled);
}

std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createLongerListenViewItem() {
    return Y4SettingsController::settingForKey(kLongerSilenceListen);
}

std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createSuperstarToysViewItem() {
    return Y4SettingsController::settingForKey(kSuperstarToys);
}

std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createUseRecorderVideosViewItem() {
    return Y4SettingsController::settingForKey(kUserRecordedVideos);
}

std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createSharingResetLoginViewItem() {
    return Y4SettingsController::settingForKey(kClearLoginData);
}

std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createOptOutAdTrackingViewItem() {
    return Y4SettingsController::settingForKey(kOptOutAdTracking);
}

std::shared_ptr<Y4SettingsItem> Y4CommonSettings::createOptOutAnalyticsViewItem() {
    return Y4SettingsController::settingForKey(kOptOutAllAnalytics);
}

// With true the title is "Facebook & YouTube", with false "Facebook Login"; the whole title is one
// localisation key. The row is the same in both cases.
std::shared_ptr<Y4SettingsGroup> Y4CommonSettings::createSharingResetViewGroup(bool withVideoService) {
    auto group =
        Y4SettingsGroup::groupWithName(pf::localizedString(withVideoService ? "Facebook & YouTube" : "Facebook Login"));
    // addItem ignores null, so without a registered login reset item the group is returned with no
    // rows.
    group->addItem(createSharingResetLoginViewItem());
    return group;
}

std::shared_ptr<Y4SettingsGroup> Y4CommonSettings::createDevelViewGroup() {
    auto group = Y4SettingsGroup::groupWithName(std::string("Build Info"));
    // The order of this list is the order of the rows. Keys that are not registered are skipped by
    // addItem, so the group may hold from zero to four rows.
    for (const char* key : {kDevelGae, kBuildInfo, kSendDevelLogs, kIcloudStorageSize})
        group->addItem(Y4SettingsController::settingForKey(key));
    return group;
}
