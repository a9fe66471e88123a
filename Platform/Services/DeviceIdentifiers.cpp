/*
 * Answers identifier queries from a few process-wide values guarded by one mutex, with a fallback
 * computed from the machine. The setters overwrite those values, reset restores the initial ones,
 * and the getters read them under the same lock. The vendor identifier has two sources: a value
 * that was set wins, even when it is nothing, and otherwise it is derived afresh on each call.
 */
#include "Platform/Services/DeviceIdentifiers.h"

#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/Crypto.h"

namespace pf {

namespace {
std::mutex g_identifiersMutex;
// Kept apart from g_vendor so that an identifier set to nothing stays nothing instead of falling
// back to the derived one.
bool g_vendorSet = false;
std::optional<std::string> g_vendor;
bool g_adService = false;
std::optional<std::string> g_adId;
bool g_adTracking = true;

std::string trimLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The maker's part of the bundle identifier: "com.maker.app" -> "com.maker".
std::string vendorOf(const std::string& bundleId) {
    const auto dot = bundleId.rfind('.');
    return dot == std::string::npos ? bundleId : bundleId.substr(0, dot);
}

// The machine id is one line of 32 hex digits.
constexpr std::size_t kMaxMachineIdFileBytes = 4096;

std::optional<std::string> machineDerivedVendorId() {
    std::string machine;
    // The first path that yields non-blank text wins; a blank first file still lets the second be
    // tried.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (auto text = readFileText(path, kMaxMachineIdFileBytes); text && !trimLineEnd(*text).empty()) {
            machine = trimLineEnd(*text);
            break;
        }
    if (machine.empty())
        return std::nullopt;
    auto d = crypto::sha1("vendor:" + vendorOf(Sandbox::bundleIdentifier()) + ":" + machine);
    // Keeps the low four bits and makes the high four 5: 0xa7 becomes 0x57, so the third group of
    // the text starts with 5.
    d[6] = static_cast<std::uint8_t>((d[6] & 0x0f) | 0x50); // name-based (SHA-1) UUID
    // Forces the top two bits to 10, the UUID variant: 0xc3 becomes 0x83.
    d[8] = static_cast<std::uint8_t>((d[8] & 0x3f) | 0x80);
    // Only 16 of the 20 digest bytes are used, giving 32 digits cut as 8-4-4-4-12.
    const std::string hex = crypto::hexString(d.data(), 16, true);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}
} // namespace

std::optional<std::string> DeviceIdentifiers::identifierForVendor() {
    {
        // The lock covers only the shared values; the derivation reads files and runs after its
        // release.
        std::lock_guard lock(g_identifiersMutex);
        if (g_vendorSet)
            return g_vendor;
    }
    return machineDerivedVendorId();
}

bool DeviceIdentifiers::hasAdvertisingService() {
    std::lock_guard lock(g_identifiersMutex);
    return g_adService;
}

std::optional<std::string> DeviceIdentifiers::advertisingIdentifier() {
    std::lock_guard lock(g_identifiersMutex);
    return g_adService ? g_adId : std::nullopt;
}

bool DeviceIdentifiers::isAdvertisingTrackingEnabled() {
    std::lock_guard lock(g_identifiersMutex);
    return g_adService ? g_adTracking : true;
}

void DeviceIdentifiers::setIdentifierForVendor(std::optional<std::string> uuid) {
    std::lock_guard lock(g_identifiersMutex);
    g_vendorSet = true;
    g_vendor = std::move(uuid);
}

void DeviceIdentifiers::setAdvertising(bool serviceAvailable, std::optional<std::string> uuid, bool trackingEnabled) {
    std::lock_guard lock(g_identifiersMutex);
    g_adService = serviceAvailable;
    g_adId = std::move(uuid);
    g_adTracking = trackingEnabled;
}

void DeviceIdentifiers::reset() {
    std::lock_guard lock(g_identifiersMutex);
    g_vendorSet = false;
    g_vendor.reset();
    g_adService = false;
    g_adId.reset();
    g_adTracking = true;
}

} // namespace pf
