#pragma once
// One generic-password keychain item found by its identifier (generic attribute and account) under a
// service in an access group, with its attributes and its value as text held in memory as item data
// keyed by the keychain's attribute names. The keychain is written only when the value changes;
// new items are readable only while the device is unlocked, never migrated. The promotion library and
// the SDK each wrap it with their own service and group. Short-lived, on the calling thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Services/Keychain.h"

namespace pf {

class KeychainItemWrapper {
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

    // Looks the item up; a missing or unreadable one gives empty item data (the empty text).
    KeychainItemWrapper(const std::string& identifier, const std::string& accessGroup, const std::string& service);

    // Null is refused; a value equal to the held one answers true without writing.
    bool setObjectForKey(const nlohmann::json& value, const std::string& key);
    nlohmann::json objectForKey(const std::string& key) const;
    // The value when it is text, else none.
    std::optional<std::string> getStringData() const;
    // Deletes the held item from the keychain (or starts empty item data), then empties account,
    // label, description and value.
    void resetKeychainItem();
    bool writeToKeychain();

    // The item data as a keychain item, the value as its UTF-8 bytes.
    static pf::KeychainItem dictionaryToSecItemFormat(const nlohmann::json& itemData);
    // Found attributes plus the item's value read from the keychain as text; none when the lookup
    // fails or the value is not text.
    static std::optional<nlohmann::json> secItemFormatToDictionary(const nlohmann::json& attributes);

    const nlohmann::json& keychainItemData() const { return m_keychainItemData; }
    void setKeychainItemData(nlohmann::json d) { m_keychainItemData = std::move(d); }
    const nlohmann::json& genericPasswordQuery() const { return m_genericPasswordQuery; }
    void setGenericPasswordQuery(nlohmann::json q) { m_genericPasswordQuery = std::move(q); }

private:
    pf::KeychainStatus findByQuery(pf::KeychainItem& out) const;
    // The attributes plus the found item's value as text; none when the value is not text.
    static std::optional<nlohmann::json> withValueOf(const nlohmann::json& attributes, const pf::KeychainItem& item);

    nlohmann::json m_genericPasswordQuery;
    nlohmann::json m_keychainItemData; // null until held
};

} // namespace pf
