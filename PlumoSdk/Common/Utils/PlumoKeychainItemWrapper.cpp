#include "PlumoSdk/Common/Utils/PlumoKeychainItemWrapper.h"

#include "PlumoSdk/Common/Utils/PlumoUtils.h"

PlumoKeychainItemWrapper::PlumoKeychainItemWrapper(const std::string& identifier,
                                                   const std::optional<std::string>& accessGroup)
    : m_identifier(identifier), m_accessGroup(accessGroup ? *accessGroup : PlumoUtils::getKeychainAccessGroup()) {
    pf::KeychainItem found;
    if (pf::Keychain::find(m_accessGroup, PlumoUtils::getKeychainServiceId(), identifier, found) ==
        pf::KeychainStatus::Success) {
        m_item = found;
        m_hasValue = true;
    } else {
        resetKeychainItem();
        m_item.generic = identifier;
        m_item.account = identifier;
        m_item.service = PlumoUtils::getKeychainServiceId();
        m_item.accessGroup = m_accessGroup;
    }
}

bool PlumoKeychainItemWrapper::setStringData(const std::optional<std::string>& value) {
    if (!value)
        return false;
    if (m_hasValue && std::string(m_item.data.begin(), m_item.data.end()) == *value)
        return true;
    m_item.data.assign(value->begin(), value->end());
    m_hasValue = true;
    return writeToKeychain();
}

std::optional<std::string> PlumoKeychainItemWrapper::getStringData() const {
    if (!m_hasValue)
        return std::nullopt;
    return std::string(m_item.data.begin(), m_item.data.end());
}

void PlumoKeychainItemWrapper::resetKeychainItem() {
    pf::Keychain::remove(m_accessGroup, PlumoUtils::getKeychainServiceId(), m_identifier);
    m_item.account.clear();
    m_item.label.clear();
    m_item.description.clear();
    m_item.data.clear();
    m_hasValue = true; // the value is now the empty string
}

bool PlumoKeychainItemWrapper::writeToKeychain() {
    pf::KeychainItem item = m_item;
    item.generic = m_identifier;
    item.account = m_identifier;
    item.service = PlumoUtils::getKeychainServiceId();
    item.accessGroup = m_accessGroup;
    item.accessible = pf::Keychain::kAccessibleWhenUnlockedThisDeviceOnly;
    pf::KeychainItem existing;
    if (pf::Keychain::find(m_accessGroup, item.service, m_identifier, existing) == pf::KeychainStatus::Success)
        return pf::Keychain::update(m_accessGroup, item.service, m_identifier, item) == pf::KeychainStatus::Success;
    return pf::Keychain::add(item) == pf::KeychainStatus::Success;
}

std::string PlumoKeychainItemWrapper::getKeychainStringForId(const std::string& identifier,
                                                             const std::string& accessGroup) {
    PlumoKeychainItemWrapper wrapper(identifier, accessGroup);
    return wrapper.getStringData().value_or(std::string());
}

bool PlumoKeychainItemWrapper::setKeychainStringForId(const std::string& value, const std::string& identifier,
                                                      const std::string& accessGroup) {
    PlumoKeychainItemWrapper wrapper(identifier, accessGroup);
    return wrapper.setStringData(value);
}
