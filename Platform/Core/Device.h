#pragma once
// Facts about the device the app believes it runs on. Linux has no tablet idiom, so the facts
// come from a profile: the tablet by default, phones for tests and --device.
#include <string>
#include <vector>

namespace pf {

enum class DeviceProfile { Tablet, Phone, RetinaPhone, TallPhone };

struct DeviceFacts {
    DeviceProfile profile = DeviceProfile::Tablet;
    bool isPad = true;
    double screenWidth = 768; // points, portrait
    double screenHeight = 1024;
    double scale = 1.0; // 2.0 on retina screens
    std::string model = "iPad";
    std::string machine = "iPad2,1"; // hardware model identifier
    std::string systemName = "iOS";
    std::string systemVersion = "7.1";
    std::string name = "Corvo Tablet";
    bool canEncodeVideo = true;

    bool operator==(const DeviceFacts&) const = default;
};

class Device {
public:
    // Any thread: the facts answered stay valid and unchanged for the process, also when a test sets
    // others meanwhile.
    static const DeviceFacts& current();
    static void setProfile(DeviceProfile profile);
    static void setFacts(const DeviceFacts& facts); // tests: any combination
    static DeviceFacts factsFor(DeviceProfile profile);
    static bool parseProfile(const std::string& name, DeviceProfile& out); // "tablet", "phone", ...
    static bool isPad() { return current().isPad; }

    // The device's physical orientation: 0 unknown, 1 portrait, 2 upside down, 3 landscape left,
    // 4 landscape right, 5 face up, 6 face down. Fed by backends and tests (portrait until then);
    // each change posts kOrientationDidChangeNotification on the calling thread.
    static constexpr const char* kOrientationDidChangeNotification = "pf.device.orientationDidChange";
    static int orientation();
    static void setOrientation(int orientation);
    static bool isRetina() { return current().scale >= 2.0; }
};

// The user's preferred languages, most preferred first ("en", "de", "zh-Hans"...), from
// LANGUAGE / LC_ALL / LANG, unless set.
class Locale {
public:
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(const std::vector<std::string>& languages); // empty: environment
    static std::string countryCode();                                             // "US" from en_US, else ""
    static void setCountryCode(const std::string& code);
    // The locale numbers are written in ("de_DE"): LC_ALL, LC_NUMERIC, LANG; empty: none named.
    static std::string numberLocale();
    static void setNumberLocale(const std::string& identifier); // empty: the environment again
    // A whole number in the decimal style of the number locale, from the system's locale data (ICU):
    // its grouping and separator ("1,234,567" in English, "1.234.567" in German, "12,34,567" in
    // Indian English, "1’234" in Swiss German, "1234" but "12.345" in Spanish; plain digits in "C").
    // A language the data does not know, or no locale named: groups of three with the language's
    // usual separator.
    static std::string decimalString(long long value);
};

} // namespace pf
