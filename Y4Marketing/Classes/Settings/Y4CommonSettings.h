/*
 * Ties item factories, row look-ups and ready-made groups together through one set of string keys.
 * A product makes items with the factories and registers them with
 * Y4SettingsController::addSetting; the look-ups then return those same objects, and the groups
 * are put together from them. A look-up made before its item is registered gives null, so
 * registration has to come first. The class holds no state of its own, as the items live in the
 * shared registry.
 */
#pragma once
// The maker's standard setting items (factories), the look-ups of registered items for screen
// rows, and the standard groups. Class operations only; main thread.
#include <functional>
#include <memory>
#include <string>

#include "Y4Marketing/Classes/Settings/Y4SettingsGroup.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBuildInfo.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"

// Needs no instance: each operation is static and works on the keys below or on the shared
// registry.
class Y4CommonSettings {
public:
    // Keys.
    static constexpr const char* kChildMode = "child_mode";
    // The key serves twice: it names the item in the registry, and Y4SettingsItem reads the stored
    // value from the user defaults under it. Changing the text would leave a user's earlier choice
    // unread.
    static constexpr const char* kViolenceEnabled = "violence_enabled";
    static constexpr const char* kLongerSilenceListen = "longer_silence_listen";
    static constexpr const char* kClearLoginData = "clear_login_data";
    static constexpr const char* kOptOutAdTracking = "opt_out_ad_tracking";
    // Used by both createUseRecordedVideosSetting and createUseRecorderVideosViewItem, whose names
    // differ slightly from the key and from each other.
    static constexpr const char* kUserRecordedVideos = "user_recorded_videos";
    static constexpr const char* kOptOutAllAnalytics = "opt_out_all_analytics";
    static constexpr const char* kSuperstarToys = "superstar_toys";
    static constexpr const char* kDevelGae = "devel_gae";
    static constexpr const char* kDevelPlumo = "devel_plumo";
    static constexpr const char* kBuildInfo = "build_info";
    static constexpr const char* kSendDevelLogs = "send_devel_logs";
    static constexpr const char* kIcloudStorageSize = "icloud_storage_size";
    // Shared by each button from createClickableButtonWithNameAndTargetAndAction, so the registry
    // can hold only one of them at a time.
    static constexpr const char* kClickableButton = "clickable_button";
    static constexpr const char* kSetBannerAds = "set_banner_ads";
    static constexpr const char* kSetInterstitialAds = "set_interstitial_ads";

    // Item factories: new items, not registered.
    static std::shared_ptr<Y4SettingsItemBool> createChildModeSetting();
    // The default passed by an on/off factory is fixed in the source file: true for this item and
    // the recorded videos item, false for the others.
    static std::shared_ptr<Y4SettingsItemBool> createViolenceEnabledSetting();
    static std::shared_ptr<Y4SettingsItemBool> createLongerListenSetting();
    static std::shared_ptr<Y4SettingsItemBool> createUseRecordedVideosSetting();
    static std::shared_ptr<Y4SettingsItemBool> createSuperstarToysSetting();
    static std::shared_ptr<Y4SettingsItemBool> createOptOutAdTrackingSetting();
    static std::shared_ptr<Y4SettingsItemBool> createOptOutAnalyticsSetting();
    static std::shared_ptr<Y4SettingsItemBool> createUseDevelGaeSetting();
    // Asks for confirmation with a localised question; createSharingResetViewGroup shows the
    // registered item.
    static std::shared_ptr<Y4SettingsItemButton> createSharingResetLoginSetting();
    static std::shared_ptr<Y4SettingsItemButton> createDevelPlumoBackendSetting();
    static std::shared_ptr<Y4SettingsItemButton> createSendLogSetting();
    static std::shared_ptr<Y4SettingsItemButton> createIcloudStorageSizeInfoSetting();
    // Carries the source revision and the compile time of the implementation file.
    static std::shared_ptr<Y4SettingsItemBuildInfo> createBuildInfoSetting();
    // The caller supplies the label as it should appear, since it is passed on without
    // localisation. The action is moved into the new item's factory call.
    static std::shared_ptr<Y4SettingsItemButton>
    createClickableButtonWithNameAndTargetAndAction(const std::string& name, void* target,
                                                    std::function<void()> action);
    static std::shared_ptr<Y4SettingsItemButton>
    createBannerAdsButtonWithNameAndTargetAndAction(const std::string& name, void* target,
                                                    std::function<void()> action);
    static std::shared_ptr<Y4SettingsItemButton>
    createInterstitialAdsButtonWithNameAndTargetAndAction(const std::string& name, void* target,
                                                          std::function<void()> action);

    // Row look-ups: the registered item for the key, or null.
    static std::shared_ptr<Y4SettingsItem> createViolenceEnabledViewItem();
    // Null unless an item with the key "longer_silence_listen" was registered; a group accepts the
    // null and adds no row.
    static std::shared_ptr<Y4SettingsItem> createLongerListenViewItem();
    static std::shared_ptr<Y4SettingsItem> createSuperstarToysViewItem();
    static std::shared_ptr<Y4SettingsItem> createUseRecorderVideosViewItem();
    static std::shared_ptr<Y4SettingsItem> createSharingResetLoginViewItem();
    static std::shared_ptr<Y4SettingsItem> createOptOutAdTrackingViewItem();
    static std::shared_ptr<Y4SettingsItem> createOptOutAnalyticsViewItem();

    // "Facebook & YouTube" (with the video service) or "Facebook Login", holding "clear_login_data".
    static std::shared_ptr<Y4SettingsGroup> createSharingResetViewGroup(bool withVideoService);
    // "Build Info" with the developer rows that exist.
    static std::shared_ptr<Y4SettingsGroup> createDevelViewGroup();
};
