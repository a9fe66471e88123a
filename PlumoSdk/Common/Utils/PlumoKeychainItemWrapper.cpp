#include "PlumoSdk/Common/Utils/PlumoKeychainItemWrapper.h"

#include "Platform/Core/TextCoding.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

std::string plumoKeychainText(const nlohmann::json& d, const char* key) {
    if (!d.is_object())
        return {};
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

nlohmann::json plumoKeychainAttributesOf(const pf::KeychainItem& item) {
    using W = PlumoKeychainItemWrapper;
    return {{W::kSecAttrAccessGroup, item.accessGroup},
            {W::kSecAttrService, item.service},
            {W::kSecAttrAccount, item.account},
            {W::kSecAttrGeneric, item.generic},
            {W::kSecAttrLabel, item.label},
            {W::kSecAttrDescription, item.description},
            {W::kSecAttrAccessible, item.accessible}};
}

} // namespace

PlumoKeychainItemWrapper::PlumoKeychainItemWrapper(const std::string& identifier,
                                                   const std::optional<std::string>& accessGroup) {
    const std::string group = accessGroup ? *accessGroup : PlumoUtils::getKeychainAccessGroup();
    const std::string service = PlumoUtils::getKeychainServiceId();
    m_genericPasswordQuery = {{kSecClass, kSecClassGenericPassword}, {kSecAttrGeneric, identifier},
                              {kSecAttrAccount, identifier},         {kSecAttrService, service},
                              {kSecAttrAccessGroup, group},          {kSecMatchLimit, kSecMatchLimitOne},
                              {kSecReturnAttributes, true}};
    pf::KeychainItem found;
    std::optional<nlohmann::json> data;
    if (findByQuery(found) == pf::KeychainStatus::Success)
        data = secItemFormatToDictionary(plumoKeychainAttributesOf(found));
    if (data) {
        m_keychainItemData = std::move(*data);
        return;
    }
    resetKeychainItem();
    m_keychainItemData[kSecAttrGeneric] = identifier;
    m_keychainItemData[kSecAttrAccount] = identifier;
    m_keychainItemData[kSecAttrService] = service;
    m_keychainItemData[kSecAttrAccessGroup] = group;
}

pf::KeychainStatus PlumoKeychainItemWrapper::findByQuery(pf::KeychainItem& out) const {
    return pf::Keychain::find(plumoKeychainText(m_genericPasswordQuery, kSecAttrAccessGroup),
                              plumoKeychainText(m_genericPasswordQuery, kSecAttrService),
                              plumoKeychainText(m_genericPasswordQuery, kSecAttrAccount), out);
}

bool PlumoKeychainItemWrapper::setObjectForKey(const nlohmann::json& value, const std::string& key) {
    if (value.is_null())
        return false;
    if (!m_keychainItemData.is_object())
        m_keychainItemData = nlohmann::json::object();
    auto it = m_keychainItemData.find(key);
    if (it != m_keychainItemData.end() && *it == value)
        return true;
    m_keychainItemData[key] = value;
    return writeToKeychain();
}

nlohmann::json PlumoKeychainItemWrapper::objectForKey(const std::string& key) const {
    if (!m_keychainItemData.is_object())
        return nullptr;
    auto it = m_keychainItemData.find(key);
    return it == m_keychainItemData.end() ? nlohmann::json() : *it;
}

bool PlumoKeychainItemWrapper::setStringData(const std::optional<std::string>& value) {
    return value ? setObjectForKey(*value, kSecValueData) : false;
}

std::optional<std::string> PlumoKeychainItemWrapper::getStringData() const {
    const nlohmann::json v = objectForKey(kSecValueData);
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

void PlumoKeychainItemWrapper::resetKeychainItem() {
    if (m_keychainItemData.is_object()) {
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

pf::KeychainItem PlumoKeychainItemWrapper::dictionaryToSecItemFormat(const nlohmann::json& d) {
    pf::KeychainItem item;
    item.accessGroup = plumoKeychainText(d, kSecAttrAccessGroup);
    item.service = plumoKeychainText(d, kSecAttrService);
    item.account = plumoKeychainText(d, kSecAttrAccount);
    item.generic = plumoKeychainText(d, kSecAttrGeneric);
    item.label = plumoKeychainText(d, kSecAttrLabel);
    item.description = plumoKeychainText(d, kSecAttrDescription);
    item.accessible = plumoKeychainText(d, kSecAttrAccessible);
    const std::string value = plumoKeychainText(d, kSecValueData);
    item.data.assign(value.begin(), value.end());
    return item;
}

std::optional<nlohmann::json> PlumoKeychainItemWrapper::secItemFormatToDictionary(const nlohmann::json& attributes) {
    pf::KeychainItem item;
    if (pf::Keychain::find(plumoKeychainText(attributes, kSecAttrAccessGroup),
                           plumoKeychainText(attributes, kSecAttrService),
                           plumoKeychainText(attributes, kSecAttrAccount), item) != pf::KeychainStatus::Success)
        return std::nullopt;
    std::string value(item.data.begin(), item.data.end());
    if (!pf::isValidUtf8(value))
        return std::nullopt;
    nlohmann::json out = attributes;
    out[kSecValueData] = std::move(value);
    return out;
}

bool PlumoKeychainItemWrapper::writeToKeychain() {
    pf::KeychainItem existing;
    pf::KeychainItem values = dictionaryToSecItemFormat(m_keychainItemData);
    if (findByQuery(existing) != pf::KeychainStatus::Success) {
        values.accessible = pf::Keychain::kAccessibleWhenUnlockedThisDeviceOnly;
        return pf::Keychain::add(values) == pf::KeychainStatus::Success;
    }
    if (values.accessible.empty())
        values.accessible = existing.accessible;
    return pf::Keychain::update(existing.accessGroup, existing.service, existing.account, values) ==
           pf::KeychainStatus::Success;
}

std::string PlumoKeychainItemWrapper::getKeychainStringForId(const std::string& identifier,
                                                             const std::string& accessGroup) {
    return PlumoKeychainItemWrapper(identifier, accessGroup).getStringData().value_or(std::string());
}

bool PlumoKeychainItemWrapper::setKeychainStringForId(const std::string& value, const std::string& identifier,
                                                      const std::string& accessGroup) {
    PlumoKeychainItemWrapper wrapper(identifier, accessGroup);
    return wrapper.setStringData(value);
}
