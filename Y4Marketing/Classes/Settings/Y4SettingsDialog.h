#pragma once
// What a settings item needs of the app's alert popup, which lives above this library: a shown
// popup with a tag, its owner's answer operation, and a presenter the app installs to show one
// (Y4SettingsItemButton::setDialogPresenter). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Y4SettingsDialog {
public:
    virtual ~Y4SettingsDialog() = default;
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    int m_tag = 0;
};

class Y4SettingsDialogDelegate {
public:
    virtual ~Y4SettingsDialogDelegate() = default;
    // The chosen button, counting from 0.
    virtual void dialogButtonWithIndexSelected(Y4SettingsDialog& dialog, std::int32_t index) = 0;
};

// Shows an alert with a title, a subtitle and its buttons in order (index 0 first); the popup
// tells the delegate the choice later. Answers the shown popup, or null when none could be shown.
using Y4SettingsDialogPresenter = std::function<std::shared_ptr<Y4SettingsDialog>(
    const std::string& title, const std::string& subtitle, const std::vector<std::string>& buttons,
    std::weak_ptr<Y4SettingsDialogDelegate> delegate)>;
