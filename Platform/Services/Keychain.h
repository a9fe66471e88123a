#pragma once
// The keychain: small secret items (generic passwords) kept in a file store that only the owner
// can read (0700 folders, 0600 files) under the sandbox's Library/Keychains. Items are found by
// access group, service and account; an access group is a folder that the maker's apps share.
// Each item is written whole or not at all. An unreadable, truncated or wrongly typed item file
// counts as absent (logged once) and is replaced by the next add. Thread-safe.
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

enum class KeychainStatus { Success, ItemNotFound, DuplicateItem, IOError, BadParameter };

struct KeychainItem {
    std::string accessGroup;
    std::string service;
    std::string account;
    std::string generic; // the generic attribute
    std::string label;
    std::string description;
    std::string accessible; // when the item may be read, e.g. Keychain::kAccessibleWhenUnlockedThisDeviceOnly
    std::vector<std::uint8_t> data;

    bool operator==(const KeychainItem&) const = default;
};

class Keychain {
public:
    // Readable while the device is unlocked; never carried to another device (the item file is
    // left out of backups).
    static constexpr const char* kAccessibleWhenUnlockedThisDeviceOnly = "WhenUnlockedThisDeviceOnly";

    static KeychainStatus find(const std::string& accessGroup, const std::string& service, const std::string& account,
                               KeychainItem& out);
    // DuplicateItem when a readable item with the same group, service and account exists.
    static KeychainStatus add(const KeychainItem& item);
    // Replaces the attributes and data of the item found by the key; the item may move to the
    // group, service and account given in values.
    static KeychainStatus update(const std::string& accessGroup, const std::string& service, const std::string& account,
                                 const KeychainItem& values);
    static KeychainStatus remove(const std::string& accessGroup, const std::string& service,
                                 const std::string& account);

    // The store's root folder, Library/Keychains of the sandbox.
    static std::string rootPath();
    // Where an item lives; empty for an access group that cannot name a folder.
    static std::string itemPath(const std::string& accessGroup, const std::string& service, const std::string& account);
};

} // namespace pf
