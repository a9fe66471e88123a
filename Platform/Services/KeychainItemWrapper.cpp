/*
 * Holds one keychain item as a JSON object and converts it to and from the keychain's item type.
 * The constructor builds a query from the identifier, service and group, then fills the item data
 * from the keychain or with empty defaults. A change goes through setObjectForKey into the item
 * data and on to writeToKeychain, which adds or updates depending on whether the query finds an
 * item. The value is bytes in the keychain and text in the JSON, so it is checked on the way back.
 */
#include "Platform/Services/KeychainItemWrapper.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/TextCoding.h"

namespace {

// Empty text stands for a non-object, a missing key and a value that is not a string, so partly
// filled data converts without exceptions.
std::string keychainItemText(const nlohmann::json& d, const char* key) {
    if (!d.is_object())
        return {};
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Leaves the data bytes out; withValueOf adds them once they have proved to be text.
nlohmann::json keychainItemAttributesOf(const pf::KeychainItem& item) {
    using W = pf::KeychainItemWrapper;
    return {{W::kSecAttrAccessGroup, item.accessGroup},
            {W::kSecAttrService, item.service},
            {W::kSecAttrAccount, item.account},
            {W::kSecAttrGeneric, item.generic},
            {W::kSecAttrLabel, item.label},
            {W::kSecAttrDescription, item.description},
            {W::kSecAttrAccessible, item.accessible}};
}

} // namespace

namespace pf {

KeychainItemWrapper::KeychainItemWrapper(const std::string& identifier, const std::string& group,
                                         const std::string& service) {
    m_genericPasswordQuery = {{kSecClass, kSecClassGenericPassword}, {kSecAttrGeneric, identifier},
                              {kSecAttrAccount, identifier},         {kSecAttrService, service},
                              {kSecAttrAccessGroup, group},          {kSecMatchLimit, kSecMatchLimitOne},
                              {kSecReturnAttributes, true}};
    pf::KeychainItem found;
    std::optional<nlohmann::json> data;
    if (findByQuery(found) == pf::KeychainStatus::Success)
        data = withValueOf(keychainItemAttributesOf(found), found);
    if (data) {
        m_keychainItemData = std::move(*data);
        return;
    }
    // The item data is still null here, so this only creates the empty entries and removes nothing
    // from the keychain. It blanks the account, so the identity has to be filled in after it.
    resetKeychainItem();
    m_keychainItemData[kSecAttrGeneric] = identifier;
    m_keychainItemData[kSecAttrAccount] = identifier;
    m_keychainItemData[kSecAttrService] = service;
    m_keychainItemData[kSecAttrAccessGroup] = group;
}

// Of the query's entries only group, service and account take part in the lookup.
pf::KeychainStatus KeychainItemWrapper::findByQuery(pf::KeychainItem& out) const {
    return pf::Keychain::find(keychainItemText(m_genericPasswordQuery, kSecAttrAccessGroup),
                              keychainItemText(m_genericPasswordQuery, kSecAttrService),
                              keychainItemText(m_genericPasswordQuery, kSecAttrAccount), out);
}

bool KeychainItemWrapper::setObjectForKey(const nlohmann::json& value, const std::string& key) {
    if (value.is_null())
        return false;
    // Item data set from outside may be an array or plain value, on which access by key would
    // throw; it starts over as an empty object.
    if (!m_keychainItemData.is_object())
        m_keychainItemData = nlohmann::json::object();
    auto it = m_keychainItemData.find(key);
    if (it != m_keychainItemData.end() && *it == value)
        return true;
    m_keychainItemData[key] = value;
    return writeToKeychain();
}

// Gives JSON null both for a missing key and for item data that is not an object.
nlohmann::json KeychainItemWrapper::objectForKey(const std::string& key) const {
    if (!m_keychainItemData.is_object())
        return nullptr;
    auto it = m_keychainItemData.find(key);
    return it == m_keychainItemData.end() ? nlohmann::json() : *it;
}

// Empty text counts as a value: right after a reset this gives an empty string, not none.
std::optional<std::string> KeychainItemWrapper::getStringData() const {
    const nlohmann::json v = objectForKey(kSecValueData);
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

void KeychainItemWrapper::resetKeychainItem() {
    if (m_keychainItemData.is_object()) {
        // The key to remove comes from the item data, not from the query, so it has to be read
        // before the account is blanked below. Group, service, generic attribute and accessibility
        // keep their entries.
        const pf::KeychainItem item = dictionaryToSecItemFormat(m_keychainItemData);
        pf::Keychain::remove(item.accessGroup, item.service, item.account);
    } else {
        m_keychainItemData = nlohmann::json::object();
    }
    m_keychainItemData[kSecAttrAccount] = "";
    m_keychainItemData[kSecAttrLabel] = "";
    m_keychainItemData[kSecAttrDescription] = "";
    m_keychainItemData[kSecValueData] = "";
}

pf::KeychainItem KeychainItemWrapper::dictionaryToSecItemFormat(const nlohmann::json& d) {
    pf::KeychainItem item;
    item.accessGroup = keychainItemText(d, kSecAttrAccessGroup);
    item.service = keychainItemText(d, kSecAttrService);
    item.account = keychainItemText(d, kSecAttrAccount);
    item.generic = keychainItemText(d, kSecAttrGeneric);
    item.label = keychainItemText(d, kSecAttrLabel);
    item.description = keychainItemText(d, kSecAttrDescription);
    item.accessible = keychainItemText(d, kSecAttrAccessible);
    const std::string value = keychainItemText(d, kSecValueData);
    item.data.assign(value.begin(), value.end());
    return item;
}

// Only the value comes from the keychain; the attributes returned are the caller's own, even where
// the stored item's differ.
std::optional<nlohmann::json> KeychainItemWrapper::secItemFormatToDictionary(const nlohmann::json& attributes) {
    pf::KeychainItem item;
    if (pf::Keychain::find(keychainItemText(attributes, kSecAttrAccessGroup),
                           keychainItemText(attributes, kSecAttrService), keychainItemText(attributes, kSecAttrAccount),
                           item) != pf::KeychainStatus::Success)
        return std::nullopt;
    return withValueOf(attributes, item);
}

std::optional<nlohmann::json> KeychainItemWrapper::withValueOf(const nlohmann::json& attributes,
                                                               const pf::KeychainItem& item) {
    std::string value(item.data.begin(), item.data.end());
    // The JSON library throws when it serializes a string that is not valid UTF-8, so such bytes
    // must not enter the item data.
    if (!pf::isValidUtf8(value)) {
        pf::Log::warningOnce("keychain-text:" + item.service + "/" + item.account,
                             "keychain item holds no text, treated as absent");
        return std::nullopt;
    }
    nlohmann::json out = attributes;
    out[kSecValueData] = std::move(value);
    return out;
}

// The query decides between adding and updating, while the item data decides what is written. When
// the two name different keys and the query finds an item, update moves that item to the key in
// the item data.
bool KeychainItemWrapper::writeToKeychain() {
    pf::KeychainItem existing;
    pf::KeychainItem values = dictionaryToSecItemFormat(m_keychainItemData);
    if (findByQuery(existing) != pf::KeychainStatus::Success) {
        // A new item gets this accessibility whatever the item data holds.
        values.accessible = pf::Keychain::kAccessibleWhenUnlockedThisDeviceOnly;
        return pf::Keychain::add(values) == pf::KeychainStatus::Success;
    }
    // Update replaces all attributes, so an empty accessibility would erase the stored one.
    if (values.accessible.empty())
        values.accessible = existing.accessible;
    return pf::Keychain::update(existing.accessGroup, existing.service, existing.account, values) ==
           pf::KeychainStatus::Success;
}

} // namespace pf
