#include "Y4Marketing/Classes/Utils/Y4KeychainItemWrapper.h"

#include "Platform/Core/Log.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4TextUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

std::string text(const nlohmann::json& d, const char* key) {
    if (!d.is_object())
        return {};
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

nlohmann::json attributesOf(const pf::KeychainItem& item) {
    using W = Y4KeychainItemWrapper;
    return {{W::kSecAttrAccessGroup, item.accessGroup},
            {W::kSecAttrService, item.service},
            {W::kSecAttrAccount, item.account},
            {W::kSecAttrGeneric, item.generic},
            {W::kSecAttrLabel, item.label},
            {W::kSecAttrDescription, item.description},
            {W::kSecAttrAccessible, item.accessible}};
}

} // namespace

Y4KeychainItemWrapper::Y4KeychainItemWrapper(const std::string& identifier,
                                             const std::optional<std::string>& accessGroup) {
    const std::string group = accessGroup ? *accessGroup : Y4Utils::getBundleIDWithPrefix();
    m_genericPasswordQuery = {
        {kSecClass, kSecClassGenericPassword}, {kSecAttrGeneric, identifier},
        {kSecAttrAccount, identifier},         {kSecAttrService, Y4ClientConfig::keychainServiceName()},
        {kSecAttrAccessGroup, group},          {kSecMatchLimit, kSecMatchLimitOne},
        {kSecReturnAttributes, true}};
    pf::KeychainItem found;
    std::optional<nlohmann::json> data;
    if (findByQuery(found) == pf::KeychainStatus::Success)
        data = secItemFormatToDictionary(attributesOf(found));
    if (data) {
        m_keychainItemData = std::move(*data);
        return;
    }
    resetKeychainItem();
    m_keychainItemData[kSecAttrGeneric] = identifier;
    m_keychainItemData[kSecAttrAccount] = identifier;
    m_keychainItemData[kSecAttrService] = Y4ClientConfig::keychainServiceName();
    m_keychainItemData[kSecAttrAccessGroup] = group;
}

pf::KeychainStatus Y4KeychainItemWrapper::findByQuery(pf::KeychainItem& out) const {
    return pf::Keychain::find(text(m_genericPasswordQuery, kSecAttrAccessGroup),
                              text(m_genericPasswordQuery, kSecAttrService),
                              text(m_genericPasswordQuery, kSecAttrAccount), out);
}

bool Y4KeychainItemWrapper::setObjectForKey(const nlohmann::json& value, const std::string& key) {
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

nlohmann::json Y4KeychainItemWrapper::objectForKey(const std::string& key) const {
    if (!m_keychainItemData.is_object())
        return nullptr;
    auto it = m_keychainItemData.find(key);
    return it == m_keychainItemData.end() ? nlohmann::json() : *it;
}

bool Y4KeychainItemWrapper::setStringData(const std::string& s) {
    return setObjectForKey(s, kSecValueData);
}

std::optional<std::string> Y4KeychainItemWrapper::getStringData() const {
    const nlohmann::json v = objectForKey(kSecValueData);
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

void Y4KeychainItemWrapper::resetKeychainItem() {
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

pf::KeychainItem Y4KeychainItemWrapper::dictionaryToSecItemFormat(const nlohmann::json& d) const {
    pf::KeychainItem item;
    item.accessGroup = text(d, kSecAttrAccessGroup);
    item.service = text(d, kSecAttrService);
    item.account = text(d, kSecAttrAccount);
    item.generic = text(d, kSecAttrGeneric);
    item.label = text(d, kSecAttrLabel);
    item.description = text(d, kSecAttrDescription);
    item.accessible = text(d, kSecAttrAccessible);
    const std::string value = text(d, kSecValueData);
    item.data.assign(value.begin(), value.end());
    return item;
}

std::optional<nlohmann::json> Y4KeychainItemWrapper::secItemFormatToDictionary(const nlohmann::json& attributes) const {
    pf::KeychainItem item;
    if (pf::Keychain::find(text(attributes, kSecAttrAccessGroup), text(attributes, kSecAttrService),
                           text(attributes, kSecAttrAccount), item) != pf::KeychainStatus::Success)
        return std::nullopt;
    std::string value(item.data.begin(), item.data.end());
    if (!y4text::isValidUtf8(value)) {
        pf::Log::warningOnce("keychain-text:" + item.service + "/" + item.account,
                             "keychain item holds no text, treated as absent");
        return std::nullopt;
    }
    nlohmann::json out = attributes;
    out[kSecValueData] = std::move(value);
    return out;
}

bool Y4KeychainItemWrapper::writeToKeychain() {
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

std::string Y4KeychainItemWrapper::getKeychainStringForIdAccessGroup(const std::string& identifier,
                                                                     const std::optional<std::string>& accessGroup) {
    return Y4KeychainItemWrapper(identifier, accessGroup).getStringData().value_or("");
}

bool Y4KeychainItemWrapper::setKeychainStringForIdAccessGroup(const std::string& s, const std::string& identifier,
                                                              const std::optional<std::string>& accessGroup) {
    Y4KeychainItemWrapper w(identifier, accessGroup);
    return w.setStringData(s);
}
