#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"

#include <mutex>

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"

namespace {
std::mutex g_presenterMutex;
Y4SettingsDialogPresenter g_presenter;
} // namespace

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

void Y4SettingsItemButton::setDialogPresenter(Y4SettingsDialogPresenter presenter) {
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

void Y4SettingsItemButton::showConfirmationDialog() {
    Y4SettingsDialogPresenter presenter;
    {
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    if (!presenter) {
        pf::Log::warning("no alert presenter: the question of setting " + settingKey() + " is not shown");
        return;
    }
    auto self = std::static_pointer_cast<Y4SettingsItemButton>(shared_from_this());
    auto dialog = presenter(pf::localizedString("Facebook & YouTube"), questionText().value_or(""),
                            {questionTextNo(), questionTextYes()}, std::weak_ptr<Y4SettingsDialogDelegate>(self));
    if (dialog)
        dialog->setTag(kConfirmationDialogTag);
}

void Y4SettingsItemButton::dialogButtonWithIndexSelected(Y4SettingsDialog& dialog, std::int32_t index) {
    if (index != 0) {
        invokeChangeEvent();
        return;
    }
    if (dialog.tag() == kConfirmationDialogTag)
        pf::NotificationCenter::defaultCenter().post(kLoginDataResetNotification, nullptr);
}
