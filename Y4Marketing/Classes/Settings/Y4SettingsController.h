#pragma once
// The registry of the app's settings: one item per key, created once by the product's subclass
// and kept for the process, and the groups of the settings screen, built anew for each screen.
// The shared registry is made on first use by the factory the product installs
// (setSharedControllerFactory; the base registry, with no items, when none is installed).
// Main thread: the first use must come from it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Y4Marketing/Classes/Settings/Y4SettingsGroup.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsItemBool;

class Y4SettingsController {
public:
    using SettingsMap = std::map<std::string, std::shared_ptr<Y4SettingsItem>>;
    using GroupList = std::vector<std::shared_ptr<Y4SettingsGroup>>;
    using Factory = std::function<std::shared_ptr<Y4SettingsController>()>;

    virtual ~Y4SettingsController() = default;

    static std::shared_ptr<Y4SettingsController> sharedController();
    // The shared registry's item for the key; null when the product set has none.
    static std::shared_ptr<Y4SettingsItem> settingForKey(const std::string& key);
    // The on/off item "child_mode"; null when there is none (or it is of another kind).
    static std::shared_ptr<Y4SettingsItemBool> settingChildMode();
    static GroupList getSettingsViewGroups();
    // Writes the user-defaults store now. Does not create the registry.
    static void flush();

    // Creates the items once (a second call does nothing).
    void createSettings();
    // Replaces any item with the same key.
    void addSetting(const std::shared_ptr<Y4SettingsItem>& item);

    // Steps for the product's subclass; the base versions do nothing.
    virtual void createCustomSettings() {}
    virtual void createCustomGroups(GroupList& /*groups*/) {}
    virtual void addDevelSettings() {}
    virtual void addDevelGroupView(GroupList& /*groups*/) {}

    const std::optional<SettingsMap>& settings() const { return m_settings; }
    void setSettings(std::optional<SettingsMap> settings) { m_settings = std::move(settings); }

    // The product's registry class, used when the shared registry is first made. Answers false
    // (and changes nothing) once the shared registry exists.
    static bool setSharedControllerFactory(Factory factory);
    // Tests only: drop the shared registry so the next use makes a new one.
    static void resetSharedControllerForTests();

private:
    std::optional<SettingsMap> m_settings;
};
