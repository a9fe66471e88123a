#pragma once
// A user-visible option: its key (also its user-defaults key), display name and kind. Kinds are
// subclasses that read and write their value in the user-defaults store; every write announces
// "y4settingchanged" with the item as object (and as payload, a std::shared_ptr<Y4SettingsItem>).
// Items are shared: the settings registry owns them for the process. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Y4SettingsItem : public std::enable_shared_from_this<Y4SettingsItem> {
public:
    static constexpr const char* kSettingChangedNotification = "y4settingchanged";
    enum Type : std::int32_t { kTypeBool = 0, kTypeTime = 1, kTypeButton = 2, kTypeString = 3, kTypeBuildInfo = 4 };

    static std::shared_ptr<Y4SettingsItem> settingWithKeyAndTypeAndName(const std::string& key, std::int32_t type,
                                                                        const std::string& name);
    Y4SettingsItem(std::string key, std::int32_t type, std::string name);
    virtual ~Y4SettingsItem() = default;

    const std::string& getSettingName() const { return m_settName; }
    virtual std::string getValueString() const { return ""; }
    virtual std::string getCellReuseKey() const { return "Cell"; }
    // Posts "y4settingchanged" synchronously on the calling thread.
    void invokeChangeEvent();

    const std::string& settingKey() const { return m_settKey; }
    std::int32_t settingType() const { return m_settType; }
    const std::optional<std::string>& subViewTitle() const { return m_subViewTitle; }
    void setSubViewTitle(std::optional<std::string> t) { m_subViewTitle = std::move(t); }
    // Nothing: the item changes without asking.
    const std::optional<std::string>& questionText() const { return m_questionText; }
    void setQuestionText(std::optional<std::string> t) { m_questionText = std::move(t); }
    // The stored texts, else the localised "YES" and "NO".
    std::string questionTextYes() const;
    void setQuestionTextYes(std::optional<std::string> t) { m_questionTextYes = std::move(t); }
    std::string questionTextNo() const;
    void setQuestionTextNo(std::optional<std::string> t) { m_questionTextNo = std::move(t); }

protected:
    // Logs once per key that a stored value of the wrong type is ignored.
    void warnWrongType() const;
    // Whether the store holds a number or text under this item's key; any other stored type is
    // warned about and counts as absent, so the caller answers its default.
    bool hasStoredScalar() const;

private:
    std::string m_settName;
    const std::string m_settKey;
    const std::int32_t m_settType;
    std::optional<std::string> m_subViewTitle;
    std::optional<std::string> m_questionText;
    std::optional<std::string> m_questionTextYes;
    std::optional<std::string> m_questionTextNo;
};
