/*
 * Keeps the single shared registry of settings, made on first use from the installed factory or,
 * if that is missing or gives null, from the base class. Creation runs createSettings, which calls
 * the product's hook to register its items by key. Look-ups and screen groups then start from
 * sharedController, so the factory must be installed before any of them is called.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"

#include <mutex>

#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"

namespace {
// Recursive because createSettings runs under the lock and may call sharedController again on the
// same thread; a plain mutex would deadlock.
std::recursive_mutex g_settingsControllerMutex;
std::shared_ptr<Y4SettingsController> g_shared;
Y4SettingsController::Factory g_factory;
} // namespace

std::shared_ptr<Y4SettingsController> Y4SettingsController::sharedController() {
    std::lock_guard lock(g_settingsControllerMutex);
    if (!g_shared) {
        auto made = g_factory ? g_factory() : nullptr;
        // Assigned before the items are made, so such a nested call finds this registry and does
        // not build another.
        g_shared = made ? made : std::make_shared<Y4SettingsController>();
        // Items created during createSettings may already ask the registry for others.
        g_shared->createSettings();
    }
    return g_shared;
}

std::shared_ptr<Y4SettingsItem> Y4SettingsController::settingForKey(const std::string& key) {
    const auto shared = sharedController();
    if (!shared->m_settings)
        return nullptr;
    auto it = shared->m_settings->find(key);
    return it == shared->m_settings->end() ? nullptr : it->second;
}

std::shared_ptr<Y4SettingsItemBool> Y4SettingsController::settingChildMode() {
    // The cast gives null both for a missing item and for one of another type.
    return std::dynamic_pointer_cast<Y4SettingsItemBool>(settingForKey("child_mode"));
}

Y4SettingsController::GroupList Y4SettingsController::getSettingsViewGroups() {
    GroupList groups;
    groups.reserve(10);
    sharedController()->createCustomGroups(groups);
    return groups;
}

void Y4SettingsController::flush() {
    pf::UserDefaults::standard().synchronize();
}

void Y4SettingsController::createSettings() {
    if (m_settings)
        return;
    // The empty map must exist before the hook runs: it makes a nested createSettings return at
    // once.
    m_settings.emplace();
    createCustomSettings();
}

void Y4SettingsController::addSetting(const std::shared_ptr<Y4SettingsItem>& item) {
    if (!item)
        return;
    if (!m_settings)
        m_settings.emplace();
    (*m_settings)[item->settingKey()] = item;
}

bool Y4SettingsController::setSharedControllerFactory(Factory factory) {
    std::lock_guard lock(g_settingsControllerMutex);
    if (g_shared)
        return false;
    g_factory = std::move(factory);
    return true;
}

void Y4SettingsController::resetSharedControllerForTests() {
    std::lock_guard lock(g_settingsControllerMutex);
    // The factory is kept, so the next use builds the same kind of registry.
    g_shared.reset();
}
