/*
 * Creates the shared item behind the build row, carrying the revision in the object instead of the
 * user-defaults store.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBuildInfo.h"

std::shared_ptr<Y4SettingsItemBuildInfo>
Y4SettingsItemBuildInfo::settingWithKeyAndRevAndName(const std::string& key, const std::string& revision,
                                                     const std::string& name) {
    return std::make_shared<Y4SettingsItemBuildInfo>(key, revision, name);
}
