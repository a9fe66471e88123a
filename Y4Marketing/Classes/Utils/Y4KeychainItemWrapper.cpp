/*
 * Stores one string as the keychain item's value, with its group and service settled at
 * construction. The static pair makes a temporary wrapper for each call, so reader and writer must
 * pass the same identifier and group to reach the same item.
 */
#include "Y4Marketing/Classes/Utils/Y4KeychainItemWrapper.h"

#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

// Only a missing group selects the default; an empty string is passed on as the group itself.
Y4KeychainItemWrapper::Y4KeychainItemWrapper(const std::string& identifier,
                                             const std::optional<std::string>& accessGroup)
    : pf::KeychainItemWrapper(identifier, accessGroup ? *accessGroup : Y4Utils::getBundleIDWithPrefix(),
                              Y4ClientConfig::keychainServiceName()) {}

bool Y4KeychainItemWrapper::setStringData(const std::string& s) {
    return setObjectForKey(s, kSecValueData);
}

std::string Y4KeychainItemWrapper::getKeychainStringForIdAccessGroup(const std::string& identifier,
                                                                     const std::optional<std::string>& accessGroup) {
    // No value and an empty stored text both come back as "", so callers cannot tell them apart.
    return Y4KeychainItemWrapper(identifier, accessGroup).getStringData().value_or("");
}

bool Y4KeychainItemWrapper::setKeychainStringForIdAccessGroup(const std::string& s, const std::string& identifier,
                                                              const std::optional<std::string>& accessGroup) {
    Y4KeychainItemWrapper w(identifier, accessGroup);
    return w.setStringData(s);
}
