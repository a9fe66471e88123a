/*
 * Builds button items and runs their yes/no question. An item made with a question opens a popup
 * and acts as its delegate, so the answer comes back to the same object and leaves as a
 * notification. An item made with an action just carries it for the settings screen to run.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"

std::shared_ptr<Y4SettingsItemButton> Y4SettingsItemButton::settingWithKeyAndQuestionAndName(
    const std::string& key, const std::optional<std::string>& question, const std::string& name) {
    return std::make_shared<Y4SettingsItemButton>(key, question, name);
}

std::shared_ptr<Y4SettingsItemButton> Y4SettingsItemButton::settingWithKeyAndName(const std::string& key,
                                                                                  const std::string& name) {
    return std::make_shared<Y4SettingsItemButton>(key, std::nullopt, name);
}

std::shared_ptr<Y4SettingsItemButton>
Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction(const std::string& key, const std::string& name,
                                                              void* target, std::function<void()> action) {
    auto item = std::make_shared<Y4SettingsItemButton>(key, std::nullopt, name);
    item->setTarget(target);
    item->setAction(std::move(action));
    return item;
}

Y4SettingsItemButton::Y4SettingsItemButton(const std::string& key, const std::optional<std::string>& question,
                                           const std::string& name)
    : Y4SettingsItem(key, kTypeButton, name) {
    setQuestionText(question);
}

void Y4SettingsItemButton::showConfirmationDialog() {
    auto dialog =
        pf::View::make<Y4AlertPopupDialog>(pf::localizedString("Facebook & YouTube"), questionText().value_or(""));
    dialog->setButtons({questionTextNo(), questionTextYes()});
    // The aliasing pointer shares ownership with the item but points at its delegate base.
    // shared_from_this() needs an item already held by a shared_ptr, as the factories provide;
    // otherwise it throws.
    dialog->setDelegate(std::shared_ptr<Y4PopupDialogDelegate>(shared_from_this(), this));
    dialog->showDialog();
    // The answer handler compares this tag, so it must be set before a button is chosen.
    dialog->setTag(kConfirmationDialogTag);
}

void Y4SettingsItemButton::dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) {
    // Index 0 is "no" because setButtons lists it first.
    if (index != 0) {
        invokeChangeEvent();
        return;
    }
    if (dialog.tag() == kConfirmationDialogTag)
        pf::NotificationCenter::defaultCenter().post(kLoginDataResetNotification, nullptr);
}
