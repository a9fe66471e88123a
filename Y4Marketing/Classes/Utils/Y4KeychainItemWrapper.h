#pragma once
// One short text kept as a generic-password keychain item, optionally in an access group that
// the maker's apps share. The wrapper holds the item's attributes and text in memory and writes
// the keychain only when the text changes. Short-lived: made for one read or one write, on the
// calling thread (in practice the main thread at launch).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Services/Keychain.h"

class Y4KeychainItemWrapper {
public:
    // Attribute keys of the query and of the item data.
    static constexpr const char* kSecClass = "class";
    static constexpr const char* kSecClassGenericPassword = "genp";
    static constexpr const char* kSecAttrGeneric = "gena";
    static constexpr const char* kSecAttrAccount = "acct";
    static constexpr const char* kSecAttrService = "svce";
    static constexpr const char* kSecAttrAccessGroup = "agrp";
    static constexpr const char* kSecAttrLabel = "labl";
    static constexpr const char* kSecAttrDescription = "desc";
    static constexpr const char* kSecAttrAccessible = "pdmn";
    static constexpr const char* kSecValueData = "v_Data";
    static constexpr const char* kSecMatchLimit = "m_Limit";
    static constexpr const char* kSecMatchLimitOne = "m_LimitOne";
    static constexpr const char* kSecReturnAttributes = "r_Attributes";

    // No group: the default group Y4Utils::getBundleIDWithPrefix(). Looks the item up; a missing
    // or unreadable item gives empty item data (the empty text).
    Y4KeychainItemWrapper(const std::string& identifier, const std::optional<std::string>& accessGroup);

    // Null is refused; a value equal to the held one answers true without writing.
    bool setObjectForKey(const nlohmann::json& value, const std::string& key);
    nlohmann::json objectForKey(const std::string& key) const;
    bool setStringData(const std::string& text);
    std::optional<std::string> getStringData() const;

    // Deletes the held item from the keychain (or starts empty item data), then empties account,
    // label, description and text.
    void resetKeychainItem();
    pf::KeychainItem dictionaryToSecItemFormat(const nlohmann::json& itemData) const;
    // The item's text added to a copy of found attributes; nothing when the lookup fails.
    std::optional<nlohmann::json> secItemFormatToDictionary(const nlohmann::json& attributes) const;
    bool writeToKeychain();

    static std::string getKeychainStringForIdAccessGroup(const std::string& identifier,
                                                         const std::optional<std::string>& accessGroup);
    static bool setKeychainStringForIdAccessGroup(const std::string& text, const std::string& identifier,
                                                  const std::optional<std::string>& accessGroup);

    const nlohmann::json& keychainItemData() const { return m_keychainItemData; }
    void setKeychainItemData(nlohmann::json d) { m_keychainItemData = std::move(d); }
    const nlohmann::json& genericPasswordQuery() const { return m_genericPasswordQuery; }
    void setGenericPasswordQuery(nlohmann::json q) { m_genericPasswordQuery = std::move(q); }

private:
    pf::KeychainStatus findByQuery(pf::KeychainItem& out) const;

    nlohmann::json m_genericPasswordQuery;
    nlohmann::json m_keychainItemData; // null until held
};
