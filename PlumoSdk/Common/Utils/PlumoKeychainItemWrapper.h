#pragma once
// One generic-password keychain item of the SDK, found by its identifier (generic attribute and
// account) under the SDK's service in an access group (the maker's shared group unless given). It
// holds the item's attributes and its value as a string, and writes them back when the value
// changes. Items are written readable only while the device is unlocked, never migrated. Any thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Services/KeychainItemWrapper.h"

class PlumoKeychainItemWrapper : public pf::KeychainItemWrapper {
public:
    PlumoKeychainItemWrapper(const std::string& identifier, const std::optional<std::string>& accessGroup);

    // NO for no value; YES without writing when the stored value is equal; else stores and writes.
    bool setStringData(const std::optional<std::string>& value);

    // The item's string value; the empty string when it is missing.
    static std::string getKeychainStringForId(const std::string& identifier, const std::string& accessGroup);
    static bool setKeychainStringForId(const std::string& value, const std::string& identifier,
                                       const std::string& accessGroup);
};
