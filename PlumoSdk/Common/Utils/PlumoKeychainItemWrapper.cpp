/*
 * Binds the platform's keychain item to the service id from PlumoUtils, and the static helpers
 * build a short-lived wrapper for a single read or write.
 */
#include "PlumoSdk/Common/Utils/PlumoKeychainItemWrapper.h"

#include "PlumoSdk/Common/Utils/PlumoUtils.h"

// Only an absent group falls back to the one from PlumoUtils; an empty string is passed on as
// given.
PlumoKeychainItemWrapper::PlumoKeychainItemWrapper(const std::string& identifier,
                                                   const std::optional<std::string>& accessGroup)
    : pf::KeychainItemWrapper(identifier, accessGroup ? *accessGroup : PlumoUtils::getKeychainAccessGroup(),
                              PlumoUtils::getKeychainServiceId()) {}

bool PlumoKeychainItemWrapper::setStringData(const std::optional<std::string>& value) {
    // No value means no write: the stored string stays, it is not deleted.
    return value ? setObjectForKey(*value, kSecValueData) : false;
}

std::string PlumoKeychainItemWrapper::getKeychainStringForId(const std::string& identifier,
                                                             const std::string& accessGroup) {
    // A missing item and a stored empty string look the same to the caller.
    return PlumoKeychainItemWrapper(identifier, accessGroup).getStringData().value_or(std::string());
}

bool PlumoKeychainItemWrapper::setKeychainStringForId(const std::string& value, const std::string& identifier,
                                                      const std::string& accessGroup) {
    PlumoKeychainItemWrapper wrapper(identifier, accessGroup);
    return wrapper.setStringData(value);
}
