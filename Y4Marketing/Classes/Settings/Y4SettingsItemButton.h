#pragma once
// A button row: either a confirmation question whose "yes" announces the change (and whose "no"
// posts "y4_fb_yt_login_data_reset_notification"), or an action on a target. Stores nothing.
// Main thread.
#include <functional>

#include "Y4Marketing/Classes/Settings/Y4SettingsDialog.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsItemButton : public Y4SettingsItem, public Y4SettingsDialogDelegate {
public:
    static constexpr const char* kLoginDataResetNotification = "y4_fb_yt_login_data_reset_notification";
    static constexpr int kConfirmationDialogTag = 30111574;

    static std::shared_ptr<Y4SettingsItemButton>
    settingWithKeyAndQuestionAndName(const std::string& key, const std::optional<std::string>& question,
                                     const std::string& name);
    static std::shared_ptr<Y4SettingsItemButton> settingWithKeyAndName(const std::string& key, const std::string& name);
    static std::shared_ptr<Y4SettingsItemButton> settingWithKeyAndNameAndTargetAndAction(const std::string& key,
                                                                                         const std::string& name,
                                                                                         void* target,
                                                                                         std::function<void()> action);
    Y4SettingsItemButton(const std::string& key, const std::optional<std::string>& question, const std::string& name);

    // Shows the question in the app's alert: title the localised "Facebook & YouTube", buttons
    // "no" (index 0) then "yes" (index 1); the popup gets the tag kConfirmationDialogTag.
    void showConfirmationDialog();
    void dialogButtonWithIndexSelected(Y4SettingsDialog& dialog, std::int32_t index) override;

    // Not owned: the target is only carried for whoever performs the action.
    void* target() const { return m_target; }
    void setTarget(void* t) { m_target = t; }
    const std::function<void()>& action() const { return m_action; }
    void setAction(std::function<void()> a) { m_action = std::move(a); }
    std::string getCellReuseKey() const override { return "ButtonCell"; }

    // Installed by the app's shell; none means no alert can be shown (logged).
    static void setDialogPresenter(Y4SettingsDialogPresenter presenter);

private:
    void* m_target = nullptr;
    std::function<void()> m_action;
};
