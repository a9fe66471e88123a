#pragma once
// One short text kept as a generic-password keychain item, optionally in an access group that
// the maker's apps share. The wrapper holds the item's attributes and text in memory and writes
// the keychain only when the text changes. Short-lived: made for one read or one write, on the
// calling thread (in practice the main thread at launch).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Services/KeychainItemWrapper.h"

class Y4KeychainItemWrapper : public pf::KeychainItemWrapper {
public:
    // No group: the default group Y4Utils::getBundleIDWithPrefix(); the service is the client
    // configuration's keychain service name.
    Y4KeychainItemWrapper(const std::string& identifier, const std::optional<std::string>& accessGroup);

    bool setStringData(const std::string& text);

    static std::string getKeychainStringForIdAccessGroup(const std::string& identifier,
                                                         const std::optional<std::string>& accessGroup);
    static bool setKeychainStringForIdAccessGroup(const std::string& text, const std::string& identifier,
                                                  const std::optional<std::string>& accessGroup);
};
