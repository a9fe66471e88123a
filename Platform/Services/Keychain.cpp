/*
 * Stores each secret item as one XML property list, in a folder named after its access group and
 * under a file name hashed from service and account. The public calls turn the key into a path,
 * refuse an empty path, then take the mutex and work on the files; no item is cached, so each
 * lookup reads the disk. Add and update decide through find, which is why a damaged or mismatched
 * file does not count as a duplicate and can be overwritten.
 */
#include "Platform/Services/Keychain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/Crypto.h"

namespace pf {

namespace {

// Recursive because add and update call find while they already hold it.
std::recursive_mutex g_keychainMutex;

// Attribute names inside an item file.
constexpr const char* kGroup = "agrp";
constexpr const char* kService = "svce";
constexpr const char* kAccount = "acct";
constexpr const char* kGeneric = "gena";
constexpr const char* kLabel = "labl";
constexpr const char* kDescription = "desc";
constexpr const char* kAccessible = "pdmn";
constexpr const char* kData = "v_Data";

// The group becomes a folder name, so control characters, the space, the slash and DEL are refused
// as well. The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 text, pass; as
// negative chars they would compare below 0x21.
bool isValidGroup(const std::string& group) {
    if (!isPlainName(group))
        return false;
    for (unsigned char c : group)
        if (c < 0x21 || c == '/' || c == 0x7f)
            return false;
    return true;
}

// Creates one level only, so the parent has to exist. EEXIST may also come from a plain file of
// that name, hence the directory check, and the chmod narrows a folder that was already there with
// a wider mode.
bool makePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!isDirectory(path))
        return false;
    ::chmod(path.c_str(), 0700);
    return true;
}

// An item is a password or a token: kilobytes. Its file is read under this bound, so no item is
// written past it.
constexpr std::size_t kKeychainMaxItemFileBytes = 1024 * 1024;

enum class ReadResult { Found, Missing, Damaged };

// Checks the types of all entries before assigning any, so out is untouched unless the result is
// Found. A text attribute may be absent but not of another type.
ReadResult readItem(const std::string& path, KeychainItem& out) {
    if (!fileExists(path))
        return ReadResult::Missing;
    // Parsed here rather than through PropertyList::readFile, so a damaged item logs one warning.
    const auto text = readFileText(path, kKeychainMaxItemFileBytes);
    const auto plist = text ? PropertyList::fromXml(*text) : std::nullopt;
    bool ok = plist && plist->isDict();
    if (ok) {
        for (const char* key : {kGroup, kService, kAccount, kGeneric, kLabel, kDescription, kAccessible})
            if (plist->contains(key) && !(*plist)[key].isString())
                ok = false;
        if (!(*plist)[kData].isData())
            ok = false;
    }
    if (!ok) {
        Log::warningOnce("keychain:" + path, "keychain item unreadable, treated as absent: " + path);
        return ReadResult::Damaged;
    }
    const Plist& p = *plist;
    out.accessGroup = p[kGroup].asString();
    out.service = p[kService].asString();
    out.account = p[kAccount].asString();
    out.generic = p[kGeneric].asString();
    out.label = p[kLabel].asString();
    out.description = p[kDescription].asString();
    out.accessible = p[kAccessible].asString();
    out.data = p[kData].asData();
    return ReadResult::Found;
}

KeychainStatus writeItem(const std::string& path, const KeychainItem& item) {
    // The root comes first because the group folder is made inside it.
    if (!makePrivateFolder(Keychain::rootPath()) || !makePrivateFolder(deletingLastPathComponent(path)))
        return KeychainStatus::IOError;
    PlistDict d;
    d[kGroup] = item.accessGroup;
    d[kService] = item.service;
    d[kAccount] = item.account;
    d[kGeneric] = item.generic;
    d[kLabel] = item.label;
    d[kDescription] = item.description;
    d[kAccessible] = item.accessible;
    d[kData] = Plist(item.data);
    const std::string xml = PropertyList::toXml(Plist(std::move(d)));
    // Measures the XML rather than the raw data, since the file size is what readItem bounds.
    if (xml.size() > kKeychainMaxItemFileBytes)
        return KeychainStatus::BadParameter;
    if (!writeFileAtomically(path, xml.data(), xml.size(), 0600))
        return KeychainStatus::IOError;
    if (item.accessible == Keychain::kAccessibleWhenUnlockedThisDeviceOnly)
        setExcludedFromBackup(path, true);
    return KeychainStatus::Success;
}

} // namespace

std::string Keychain::rootPath() {
    return joinPath(Sandbox::libraryPath(), "Keychains");
}

std::string Keychain::itemPath(const std::string& accessGroup, const std::string& service, const std::string& account) {
    if (!isValidGroup(accessGroup))
        return {};
    // Hashing the key keeps any service or account text out of the file name.
    std::string key = service;
    // The NUL marks where the service ends: "ab" with "c" and "a" with "bc" would both hash as
    // "abc" without it.
    key.push_back('\0');
    key += account;
    const auto folder = joinName(rootPath(), accessGroup);
    // The 20-byte digest gives 40 digits, so a file name has 45 characters however long the key
    // is.
    return folder ? joinPath(*folder, crypto::hexString(crypto::sha1(key)) + ".item") : std::string();
}

// Missing and damaged files both end as ItemNotFound, and out is assigned only on Success.
KeychainStatus Keychain::find(const std::string& accessGroup, const std::string& service, const std::string& account,
                              KeychainItem& out) {
    const std::string path = itemPath(accessGroup, service, account);
    if (path.empty())
        return KeychainStatus::BadParameter;
    std::lock_guard lock(g_keychainMutex);
    KeychainItem item;
    if (readItem(path, item) != ReadResult::Found)
        return KeychainStatus::ItemNotFound;
    // The file name is only a hash of the key, so the key stored inside is compared too; a file
    // copied to another item's path is not handed out.
    if (item.service != service || item.account != account || item.accessGroup != accessGroup) {
        Log::warningOnce("keychain-key:" + path, "keychain item does not match its key, treated as absent: " + path);
        return KeychainStatus::ItemNotFound;
    }
    out = std::move(item);
    return KeychainStatus::Success;
}

KeychainStatus Keychain::add(const KeychainItem& item) {
    const std::string path = itemPath(item.accessGroup, item.service, item.account);
    if (path.empty())
        return KeychainStatus::BadParameter;
    // Held across the check and the write, so two threads adding the same key cannot both pass the
    // duplicate check.
    std::lock_guard lock(g_keychainMutex);
    KeychainItem existing;
    if (find(item.accessGroup, item.service, item.account, existing) == KeychainStatus::Success)
        return KeychainStatus::DuplicateItem;
    return writeItem(path, item);
}

// Writes values whole: an attribute left empty there is not filled in from the stored item.
KeychainStatus Keychain::update(const std::string& accessGroup, const std::string& service, const std::string& account,
                                const KeychainItem& values) {
    const std::string oldPath = itemPath(accessGroup, service, account);
    const std::string newPath = itemPath(values.accessGroup, values.service, values.account);
    if (oldPath.empty() || newPath.empty())
        return KeychainStatus::BadParameter;
    std::lock_guard lock(g_keychainMutex);
    KeychainItem existing;
    if (find(accessGroup, service, account, existing) != KeychainStatus::Success)
        return KeychainStatus::ItemNotFound;
    // A move must not overwrite another readable item. With an unchanged key the item found there
    // is the one being updated, so the check is skipped.
    if (newPath != oldPath &&
        find(values.accessGroup, values.service, values.account, existing) == KeychainStatus::Success)
        return KeychainStatus::DuplicateItem;
    // The new file is written before the old one is unlinked, so a failed write during a move
    // leaves the old item in place.
    const KeychainStatus st = writeItem(newPath, values);
    if (st == KeychainStatus::Success && newPath != oldPath)
        ::unlink(oldPath.c_str());
    return st;
}

KeychainStatus Keychain::remove(const std::string& accessGroup, const std::string& service,
                                const std::string& account) {
    const std::string path = itemPath(accessGroup, service, account);
    if (path.empty())
        return KeychainStatus::BadParameter;
    std::lock_guard lock(g_keychainMutex);
    // Looks only for the file and does not read it, so a damaged item, which find reports as
    // absent, can still be removed.
    if (!fileExists(path))
        return KeychainStatus::ItemNotFound;
    return ::unlink(path.c_str()) == 0 ? KeychainStatus::Success : KeychainStatus::IOError;
}

} // namespace pf
