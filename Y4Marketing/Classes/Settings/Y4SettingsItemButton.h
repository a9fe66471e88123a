#pragma once
// A button row: either a confirmation question whose "yes" announces the change (and whose "no"
// posts "y4_fb_yt_login_data_reset_notification"), or an action on a target. Stores nothing.
// Main thread.
#include <functional>

#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4PopupDialog.h"

class Y4SettingsItemButton : public Y4SettingsItem, public Y4PopupDialogDelegate {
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

    // Shows the question in the app's alert popup (Y4AlertPopupDialog) over the key window: title
    // the localised "Facebook & YouTube", buttons "no" (index 0) then "yes" (index 1); the popup
    // gets the view tag kConfirmationDialogTag. The shown popup keeps itself; the item is its
    // delegate and is not kept by it.
    void showConfirmationDialog();
    void dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) override;

    // Not owned: the target is only carried for whoever performs the action.
    void* target() const { return m_target; }
    void setTarget(void* t) { m_target = t; }
    const std::function<void()>& action() const { return m_action; }
    void setAction(std::function<void()> a) { m_action = std::move(a); }
    std::string getCellReuseKey() const override { return "ButtonCell"; }

private:
    void* m_target = nullptr;
    std::function<void()> m_action;
};
