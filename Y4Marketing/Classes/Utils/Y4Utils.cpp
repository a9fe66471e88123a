/*
 * Gives the marketing code its device and install identifiers, folder paths and small conversions.
 * An identifier is looked up in memory, then in stored copies, and is made only when these fail;
 * making one mixes in random characters, so the stored copy is what keeps it stable. The keychain
 * calls share an access group built from the developer prefix, which should therefore be set
 * before the first identifier is asked for. One recursive lock guards the cached identifiers and
 * the prefix.
 */
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/Crypto.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4KeychainItemWrapper.h"
#include "Y4Marketing/Classes/Utils/Y4TextUtils.h"

namespace fs = std::filesystem;

namespace {

// Anything shorter read from storage counts as absent, which covers the empty text that resetUUID
// writes.
constexpr std::size_t kMinStoredIdLength = 20;
// The longest stored install identifier that is still replaced: 29 characters are discarded, 30
// are kept.
constexpr std::size_t kMaxShortIIDLength = 29;
constexpr const char* kKeychainBaseId = "base3";
constexpr const char* kKeychainMigBaseId = "mbase3";
constexpr const char* kKeychainVendorBaseId = "vbase3";
constexpr const char* kCachesIdFolder = "y4i";
constexpr const char* kCachesIdFile = "y4b";
constexpr const char* kInstallIdKey = "aiid";
constexpr const char* kAdTrackingDisabledKey = "y4adtrackingdisabled";
constexpr int kMaxJsonDepth = 512;

// Recursive because appUUID and getY4VendorId hold it while their keychain calls build the access
// group, and developerPrefix locks it again on the same thread. A plain mutex would deadlock
// there.
std::recursive_mutex g_utilsMutex;
std::optional<std::string> g_appUUID;
// Kept apart from g_vendorId because "no vendor identifier" is also an answer worth remembering;
// an empty optional alone could not tell it from "not asked yet".
bool g_vendorComputed = false;
std::optional<std::string> g_vendorId;
std::optional<std::string> g_developerPrefix; // set through setKeychainPrefix

std::string developerPrefix() {
    std::lock_guard lock(g_utilsMutex);
    return g_developerPrefix ? *g_developerPrefix : Y4ClientConfig::keychainDeveloperPrefix();
}

// Only a relative path that stays inside its folder names something to migrate.
void migrate(const std::string& fromRoot, const std::string& toRoot, const std::string& sub) {
    const auto fromPath = pf::joinRelativeName(fromRoot, sub), toPath = pf::joinRelativeName(toRoot, sub);
    if (!fromPath || !toPath) {
        pf::Log::warning("folder migration refused for a path outside the app's folders");
        return;
    }
    const std::string &from = *fromPath, &to = *toPath;
    // The source wins: an existing target is removed first so the move has a free name. With no
    // source the target is left alone, so repeating a finished migration keeps the migrated data.
    if (pf::fileExists(from)) {
        pf::removeAll(to);
        if (!pf::moveItem(from, to))
            pf::Log::warning("could not move " + from + " to " + to);
    }
    ::mkdir(to.c_str(), 0700); // no intermediate folders; an existing one is fine
    // Runs whether or not anything was moved, so the folder made just above gets the flag as well.
    pf::setExcludedFromBackup(to, true);
}

bool isUnicodeSpace(unsigned cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// The integer at the start of a text, as a text's intValue reads it: leading white space, an
// optional sign, digits; saturating at the int range.
int leadingInt(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= 0x09 && s[i] <= 0x0D)))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Stops before long digit runs can overflow long long. The bound is one past INT_MAX so
        // that "-2147483648" is read in full; "99999999999" stops at 9999999999 and is clamped to
        // INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Counts levels with the root as 1, so {"a":[1]} has depth 3. An explicit stack replaces
// recursion, so deep input cannot exhaust the call stack, and the walk ends at the first level
// past the limit. The result is then just "too deep", not the true depth.
int depthOf(const nlohmann::json& root) {
    std::vector<std::pair<const nlohmann::json*, int>> stack{{&root, 1}};
    int deepest = 0;
    while (!stack.empty()) {
        auto [v, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        if (deepest > kMaxJsonDepth)
            return deepest;
        if (v->is_structured())
            for (const auto& child : *v)
                stack.push_back({&child, d + 1});
    }
    return deepest;
}

} // namespace

// Identifiers ----------------------------------------------------------------------------------

std::string Y4Utils::appUUID() {
    std::lock_guard lock(g_utilsMutex);
    if (g_appUUID)
        return *g_appUUID;
    // Order of trust: the keychain, then the identifier file, then a new identifier written to
    // both. The lock is held throughout, so two threads starting together cannot create two
    // different identifiers.
    std::string id = getKeychainBaseID();
    if (id.size() >= kMinStoredIdLength) {
        pf::Log::info("AppInit: r=1");
    } else if (auto file = getCachesFileBaseID(); file && file->size() >= kMinStoredIdLength) {
        id = *file;
        pf::Log::info("AppInit: f=1");
    } else {
        const auto old = getOldUIDFromGrid();
        id = createUIDFromOldUID(old ? *old : createNewUIDFromVendorOrRandom());
        const bool written = setKeychainBaseID(id);
        pf::Log::info(std::string("AppInit: w=") + (written ? "1" : "0"));
        if (!setCachesFileBaseID(id))
            pf::Log::warning("AppInit: the identifier file could not be written");
    }
    // Cached even when a write failed, so the identifier at least stays the same while the process
    // runs.
    g_appUUID = id;
    return id;
}

std::string Y4Utils::appUUIDShort() {
    // A SHA-1 in hexadecimal is always 40 digits, whatever the length of appUUID. Changing the
    // salt would change the result on every device.
    return pf::crypto::hexString(pf::crypto::sha1(Y4ClientConfig::appUUIDShortSalt() + appUUID()));
}

// Belongs to the install: it lives in the user defaults, not in the keychain. It is a plain random
// UUID of 36 characters, which passes the length test on the next call.
std::string Y4Utils::appIID() {
    auto& defaults = pf::UserDefaults::standard();
    const auto stored = defaults.stringForKey(kInstallIdKey);
    if (stored && stored->size() > kMaxShortIIDLength)
        return *stored;
    const std::string fresh = createNewUID();
    defaults.setString(kInstallIdKey, fresh);
    defaults.synchronize();
    return fresh;
}

// The first answer holds for the process, including "nothing": if the system has no vendor
// identifier at the first call, later calls do not ask again.
std::optional<std::string> Y4Utils::getY4VendorId() {
    std::lock_guard lock(g_utilsMutex);
    if (g_vendorComputed)
        return g_vendorId;
    std::optional<std::string> result;
    if (std::string stored = getKeychainVendorBaseID(); stored.size() >= kMinStoredIdLength) {
        result = stored;
    } else if (auto system = getVendorIdFromSystem()) {
        // The scrambled text is stored at once because scrambling the same vendor identifier again
        // would give a different text.
        result = createUIDFromOldUID(*system);
        setKeychainVendorBaseID(*result);
    }
    g_vendorComputed = true;
    g_vendorId = result;
    return result;
}

std::optional<std::string> Y4Utils::getY4AdvertisingId() {
    if (!deviceHasASIdentifierManager())
        return std::nullopt;
    const auto id = pf::DeviceIdentifiers::advertisingIdentifier();
    if (!id || id->empty())
        return std::nullopt;
    // A leading "-" marks an identifier whose owner has limited tracking, and it is scrambled in
    // with the rest. Nothing is stored here, so the text changes between calls even for the same
    // identifier; do not compare two results for equality.
    return createUIDFromOldUID((isAdvertisingTrackingEnabled() ? "" : "-") + *id);
}

// Without the advertising service there is no setting to read, and tracking counts as enabled.
bool Y4Utils::isAdvertisingTrackingEnabled() {
    if (!deviceHasASIdentifierManager())
        return true;
    return pf::DeviceIdentifiers::isAdvertisingTrackingEnabled();
}

bool Y4Utils::deviceHasASIdentifierManager() {
    return pf::DeviceIdentifiers::hasAdvertisingService();
}

bool Y4Utils::isAdTrackingDisabled() {
    return pf::UserDefaults::standard().boolForKey(kAdTrackingDisabledKey);
}

std::string Y4Utils::createNewUID() {
    return pf::crypto::randomUUIDString();
}

// The first letter records the source, "v" for the vendor identifier and "r" for a random one. It
// is part of the text that appUUID scrambles, so it is not visible in the final identifier.
std::string Y4Utils::createNewUIDFromVendorOrRandom() {
    if (auto vendor = getVendorIdFromSystem())
        return "v" + *vendor;
    return "r" + createNewUID();
}

std::optional<std::string> Y4Utils::getVendorIdFromSystem() {
    auto id = pf::DeviceIdentifiers::identifierForVendor();
    if (!id || id->empty() || *id == "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

std::optional<std::string> Y4Utils::getOldUIDFromGrid() {
    return std::nullopt;
}

// Inserts random characters at configured positions, reverses the bytes, XORs the front with the
// key and encodes the result as web-safe Base64. The random characters make each call's result
// differ, so callers needing a stable identifier must store it. The 36 characters of a UUID alone
// encode to 48, well above kMinStoredIdLength.
std::string Y4Utils::createUIDFromOldUID(const std::string& oldUID) {
    std::string text = oldUID;
    const auto& positions = Y4ClientConfig::uidScramblePositions();
    // The walk runs from the last position to the first, and each insertion shifts what follows
    // it. With positions 1 and 3, "abcd" becomes "abcXd" and then "aYbcXd". Walking forwards would
    // put the characters elsewhere.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        // A position past the end (only for inputs shorter than any identifier) appends.
        const std::size_t at = std::min(static_cast<std::size_t>(*it), text.size());
        // The remainder is 0 to 92, so the character lies between 32 (space) and 124, within
        // printable ASCII.
        text.insert(at, 1, static_cast<char>(32 + pf::crypto::random32() % 93));
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    // Each byte outside ASCII becomes one "?", so the length and the inserted positions are
    // unchanged.
    for (unsigned char c : text)
        bytes.push_back(c < 0x80 ? c : static_cast<std::uint8_t>('?'));
    std::reverse(bytes.begin(), bytes.end());
    const auto& key = Y4ClientConfig::uidScrambleKey();
    // After the reversal the key falls on what was the end of the text. Bytes beyond the key's
    // length are only reversed.
    for (std::size_t i = 0; i < key.size() && i < bytes.size(); ++i)
        bytes[i] ^= key[i];
    return webSafeBase64StringFromData(bytes);
}

std::string Y4Utils::getKeychainBaseID() {
    return Y4KeychainItemWrapper::getKeychainStringForIdAccessGroup(kKeychainBaseId, sharedKeychainAccessGroup());
}

bool Y4Utils::setKeychainBaseID(const std::string& value) {
    return Y4KeychainItemWrapper::setKeychainStringForIdAccessGroup(value, kKeychainBaseId,
                                                                    sharedKeychainAccessGroup());
}

std::string Y4Utils::getKeychainMigBaseID() {
    return Y4KeychainItemWrapper::getKeychainStringForIdAccessGroup(kKeychainMigBaseId, sharedKeychainAccessGroup());
}

bool Y4Utils::setKeychainMigBaseID(const std::string& value) {
    return Y4KeychainItemWrapper::setKeychainStringForIdAccessGroup(value, kKeychainMigBaseId,
                                                                    sharedKeychainAccessGroup());
}

std::string Y4Utils::getKeychainVendorBaseID() {
    return Y4KeychainItemWrapper::getKeychainStringForIdAccessGroup(kKeychainVendorBaseId, sharedKeychainAccessGroup());
}

bool Y4Utils::setKeychainVendorBaseID(const std::string& value) {
    return Y4KeychainItemWrapper::setKeychainStringForIdAccessGroup(value, kKeychainVendorBaseId,
                                                                    sharedKeychainAccessGroup());
}

std::optional<std::string> Y4Utils::getCachesFileBaseID() {
    const std::string path = cachesPath(pf::joinPath(kCachesIdFolder, kCachesIdFile));
    auto text = pf::readFileText(path, 4096);
    if (!text)
        return std::nullopt;
    if (!y4text::isValidUtf8(*text)) {
        pf::Log::warningOnce("y4b:" + path, "identifier file is not UTF-8 text, ignored");
        return std::nullopt;
    }
    return text;
}

bool Y4Utils::setCachesFileBaseID(const std::string& value) {
    const std::string folder = cachesPath(kCachesIdFolder);
    // The folder has to exist before the file can be written into it; a failure is reported to the
    // caller, and appUUID logs it.
    if (!pf::createDirectories(folder))
        return false;
    // Whole or not at all: a torn identifier file would give the device a new identity.
    return pf::writeFileAtomically(pf::joinPath(folder, kCachesIdFile), value);
}

// Overwrites with empty text instead of deleting; appUUID treats a keychain value that short as
// absent.
void Y4Utils::resetUUID() {
    setKeychainBaseID("");
    setKeychainMigBaseID("");
}

// Call this before the first appUUID or getY4VendorId. Both cache their result, and a new prefix
// changes the access group without clearing those caches. An empty prefix is ignored and keeps the
// one in force.
void Y4Utils::setKeychainPrefix(const std::string& prefix) {
    if (prefix.empty())
        return;
    std::lock_guard lock(g_utilsMutex);
    g_developerPrefix = prefix;
}

std::string Y4Utils::keychainPrefix() {
    return developerPrefix() + ".";
}

std::string Y4Utils::sharedKeychainAccessGroup() {
    // With prefix "ABC" and domain "com.example" the group is "ABC.com.example.accounts". Changing
    // any part points the keychain calls at a different group from the one holding existing
    // identifiers.
    return developerPrefix() + "." + Y4ClientConfig::makerReverseDomain() + ".accounts";
}

std::string Y4Utils::getBundleID() {
    return pf::Sandbox::bundleIdentifier();
}

std::string Y4Utils::getBundleIDWithPrefix() {
    return keychainPrefix() + getBundleID();
}

// Storage --------------------------------------------------------------------------------------

std::string Y4Utils::documentsPath(const std::string& subPath) {
    return pf::joinPath(pf::Sandbox::documentsPath(), subPath);
}

std::string Y4Utils::cachesPath(const std::string& subPath) {
    return pf::joinPath(pf::Sandbox::cachesPath(), subPath);
}

std::string Y4Utils::tempPath(const std::string& subPath) {
    return pf::joinPath(pf::Sandbox::tmpPath(), subPath);
}

bool Y4Utils::addSkipBackupAttributeToItemAtPath(const std::string& path) {
    return pf::setExcludedFromBackup(path, true);
}

bool Y4Utils::addSkipBackupAttributeToItemAtURL(const std::string& fileUrl) {
    const std::string prefix = "file://";
    return addSkipBackupAttributeToItemAtPath(fileUrl.rfind(prefix, 0) == 0 ? fileUrl.substr(prefix.size()) : fileUrl);
}

void Y4Utils::migrateToCachesAndFlagDoNotBackup(const std::string& subPath) {
    migrate(pf::Sandbox::documentsPath(), pf::Sandbox::cachesPath(), subPath);
}

void Y4Utils::migrateToDocumentsAndFlagDoNotBackup(const std::string& subPath) {
    migrate(pf::Sandbox::cachesPath(), pf::Sandbox::documentsPath(), subPath);
}

bool Y4Utils::moveDirectoryContentOfPathToPath(const std::string& source, const std::string& target) {
    std::error_code ec;
    std::vector<fs::path> entries;
    // The names are collected before anything moves, because changing a folder during its
    // iteration leaves it unspecified which entries are seen. Subfolders are not entered; each
    // moves as one item.
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return false;
    for (const auto& entry : entries) {
        const std::string to = pf::joinPath(target, entry.filename().string());
        // Existing targets are never overwritten. symlink_status looks at a link itself, so even a
        // dangling one counts as taken. The first conflict or failed move ends the work, and
        // entries moved before it stay in the target.
        if (fs::exists(fs::symlink_status(to, ec)) || !pf::moveItem(entry.string(), to))
            return false;
    }
    return true;
}

std::int64_t Y4Utils::getDiskFreeSpaceForPath(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary processes, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. Both are widened first so the product is computed in 64 bits. A
    // failed query gives -1, which cannot be confused with a full disk.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

// Device facts ---------------------------------------------------------------------------------

bool Y4Utils::isRetinaDisplay() {
    return pf::Device::current().scale >= 2.0;
}

std::string Y4Utils::className(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : "";
    // __cxa_demangle allocates its result with malloc, so it is released with free, after the text
    // has been copied into name. On failure the pointer is null, which free accepts.
    std::free(demangled);
    return name;
}

std::string Y4Utils::describeView(const pf::View& view) {
    std::string name = className(typeid(view));
    if (name.empty())
        name = typeid(view).name();
    const pf::Rect f = view.frame();
    char buf[200];
    // A long class name is cut to fit: snprintf writes at most 199 characters and the terminator.
    std::snprintf(buf, sizeof buf, "<%s: frame = (%g %g; %g %g)>", name.c_str(), f.x(), f.y(), f.size.width,
                  f.size.height);
    return buf;
}

bool Y4Utils::isMultitaskingApp() {
    const auto info = pf::Sandbox::infoDictionary();
    if (!info)
        return true;
    // The flag is accepted as a boolean or as a non-zero integer or real. A missing dictionary or
    // a value of another type leaves the app counted as multitasking.
    const pf::Plist& exits = (*info)["UIApplicationExitsOnSuspend"];
    const bool exitsOnSuspend = (exits.isBool() && exits.asBool()) || (exits.isInteger() && exits.asInteger() != 0) ||
                                (exits.isReal() && exits.asReal() != 0);
    return !exitsOnSuspend;
}

std::int32_t Y4Utils::getTimeZoneOffsetNumber() {
    // tzset() rewrites the C library's zone globals that are read here, and workers make events too.
    static std::mutex& s_timeZoneMutex = *new std::mutex; // workers may still make events at exit
    std::lock_guard lock(s_timeZoneMutex);
    ::tzset();
    // The C library counts seconds west of UTC, so the sign is turned: a zone one hour east holds
    // -3600 and gives 3600. It is the zone's standard offset, without daylight saving.
    return static_cast<std::int32_t>(-::timezone);
}

// Conversions ----------------------------------------------------------------------------------

std::string Y4Utils::getDurationStringInMs(double seconds) {
    char buf[64];
    // Rounds to whole milliseconds without a decimal point: 1.2346 seconds gives "1235".
    std::snprintf(buf, sizeof buf, "%.0f", seconds * 1000.0);
    return buf;
}

std::optional<std::string> Y4Utils::jsonStringWithObject(const nlohmann::json& object) {
    // The depth is checked before dump(), which recurses once for each level and could run out of
    // stack on deeply nested input.
    if (object.is_null() || object.is_discarded() || depthOf(object) > kMaxJsonDepth)
        return std::nullopt;
    try {
        // dump() throws when a string holds invalid UTF-8; the caller then gets nothing instead of
        // an exception.
        return object.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// True for no text, for empty text and for text made of white space alone, including Unicode
// spaces. The first other character ends the scan.
bool Y4Utils::isStringEmpty(const std::optional<std::string>& s) {
    if (!s)
        return true;
    const auto* p = reinterpret_cast<const unsigned char*>(s->data());
    const std::size_t n = s->size();
    for (std::size_t i = 0; i < n;) {
        unsigned cp = p[i];
        std::size_t len = 1;
        if (cp >= 0xC0 && cp < 0xE0 && i + 1 < n) {
            cp = ((cp & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if (cp >= 0xE0 && cp < 0xF0 && i + 2 < n) {
            // The bytes E3 80 80 combine to 0x3000, the ideographic space, and the scan moves on
            // by 3. Lead bytes of four-byte characters, or of sequences cut off by the end, are
            // left as raw values that match no space, so the text counts as not empty.
            cp = ((cp & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            len = 3;
        }
        if (!isUnicodeSpace(cp))
            return false;
        i += len;
    }
    return true;
}

// Lenient by design of its fallbacks: a missing key, a null, a nested value or a dict that is no
// object gives 0, so callers cannot tell these from a stored 0. A text is read up to its first
// non-digit, so "12abc" gives 12 and "abc" gives 0.
int Y4Utils::getIntFromDictForKey(const nlohmann::json& dict, const std::string& key) {
    if (!dict.is_object())
        return 0;
    auto it = dict.find(key);
    if (it == dict.end())
        return 0;
    if (it->is_string())
        return leadingInt(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_number())
        return *pf::integerFromJson<int>(*it);
    return 0;
}

std::string Y4Utils::webSafeBase64StringFromData(const std::vector<std::uint8_t>& data) {
    return pf::base64Encode(data, true, false);
}

std::string Y4Utils::base64StringFromData(const std::vector<std::uint8_t>& data) {
    return pf::base64Encode(data, false, true);
}

// The value starts right after name, so name must include its own "=". For "uid=" in
// "a?uid=12&b=3" the value starts at 6, the "&" is at 8, and the result is "12". Only the first
// occurrence of name is tried.
std::optional<std::string> Y4Utils::findUIDParamValueInString(const std::string& name, const std::string& text) {
    constexpr std::size_t kWindow = 41;
    if (name.empty())
        return std::nullopt;
    const auto pos = text.find(name);
    if (pos == std::string::npos)
        return std::nullopt;
    const std::size_t start = pos + name.size();
    const std::size_t end = std::min(text.size(), start + kWindow);
    // The ending character may be at offsets 0 to 40 from the start, so a value has at most 40
    // characters. A longer run with no ending character is rejected, not cut.
    for (std::size_t i = start; i < end; ++i)
        if (text[i] == '"' || text[i] == '&' || text[i] == ' ' || text[i] == ',')
            return text.substr(start, i - start);
    // Fewer than 41 characters left: the value runs to the end of the text.
    if (text.size() - start < kWindow)
        return text.substr(start);
    return std::nullopt;
}

void Y4Utils::resetCachesForTests() {
    // Clears memory only. The keychain, the identifier file and the user defaults keep their
    // contents, so the next call reads the stored values as a new process would.
    std::lock_guard lock(g_utilsMutex);
    g_appUUID.reset();
    g_vendorComputed = false;
    g_vendorId.reset();
    g_developerPrefix.reset();
}
