#pragma once
// One generic-password keychain item of the SDK, found by its identifier (generic attribute and
// account) under the SDK's service in an access group (the maker's shared group unless given). It
// holds the item's attributes and its value as a string, and writes them back when the value
// changes. Items are written readable only while the device is unlocked, never migrated. Any thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Services/Keychain.h"

class PlumoKeychainItemWrapper {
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

    PlumoKeychainItemWrapper(const std::string& identifier, const std::optional<std::string>& accessGroup);

    // NO for no value; YES without writing when the stored value is equal; else stores and writes.
    bool setObjectForKey(const nlohmann::json& value, const std::string& key);
    nlohmann::json objectForKey(const std::string& key) const;
    bool setStringData(const std::optional<std::string>& value);
    // The value when it is a string, else none.
    std::optional<std::string> getStringData() const;
    // Deletes the stored item (or starts empty item data) and empties account, label, description
    // and value.
    void resetKeychainItem();
    bool writeToKeychain();

    // The item data as a keychain item, the value as its UTF-8 bytes.
    static pf::KeychainItem dictionaryToSecItemFormat(const nlohmann::json& itemData);
    // Found attributes plus the item's value read from the keychain as text; none when the fetch
    // fails or the value is not text.
    static std::optional<nlohmann::json> secItemFormatToDictionary(const nlohmann::json& attributes);

    // The item's string value; the empty string when it is missing.
    static std::string getKeychainStringForId(const std::string& identifier, const std::string& accessGroup);
    static bool setKeychainStringForId(const std::string& value, const std::string& identifier,
                                       const std::string& accessGroup);

    const nlohmann::json& keychainItemData() const { return m_keychainItemData; }
    const nlohmann::json& genericPasswordQuery() const { return m_genericPasswordQuery; }

private:
    pf::KeychainStatus findByQuery(pf::KeychainItem& out) const;

    nlohmann::json m_genericPasswordQuery;
    nlohmann::json m_keychainItemData; // null until held
};
