#pragma once
// A row that only shows the build: its name is the build date, its revision the source revision.
// Stores nothing. Main thread.
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsItemBuildInfo : public Y4SettingsItem {
public:
    static std::shared_ptr<Y4SettingsItemBuildInfo>
    settingWithKeyAndRevAndName(const std::string& key, const std::string& revision, const std::string& name);
    Y4SettingsItemBuildInfo(const std::string& key, std::string revision, const std::string& name)
        : Y4SettingsItem(key, kTypeBuildInfo, name), m_revision(std::move(revision)) {}

    const std::string& revision() const { return m_revision; }
    void setRevision(std::string r) { m_revision = std::move(r); }
    std::string getCellReuseKey() const override { return "BuildInfoCell"; }

private:
    std::string m_revision;
};
