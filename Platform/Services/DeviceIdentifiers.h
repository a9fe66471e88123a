#pragma once
// The device's identifiers for the app: the identifier for the vendor (the same for every app of
// one maker on this device) and the advertising identifier with its tracking flag. Linux has no
// such services, so this is a stand-in: the vendor identifier is derived from the machine id and
// the maker's part of the bundle identifier; there is no advertising service unless one is set
// (tests, scripted runs). Thread-safe.
#include <optional>
#include <string>

namespace pf {

class DeviceIdentifiers {
public:
    // UUID text, or nothing when the device offers none.
    static std::optional<std::string> identifierForVendor();
    static bool hasAdvertisingService();
    // UUID text, or nothing (also when there is no advertising service).
    static std::optional<std::string> advertisingIdentifier();
    // True when there is no advertising service.
    static bool isAdvertisingTrackingEnabled();

    // Stand-in controls.
    static void setIdentifierForVendor(std::optional<std::string> uuid);
    static void setAdvertising(bool serviceAvailable, std::optional<std::string> uuid, bool trackingEnabled);
    // Back to the machine-derived vendor identifier and no advertising service.
    static void reset();
};

} // namespace pf
