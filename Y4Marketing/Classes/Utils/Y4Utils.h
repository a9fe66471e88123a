#pragma once
// The app's identifiers (app, install, vendor and advertising identifiers), its storage folders
// with their do-not-back-up handling, device facts, images for universal layouts and small
// conversions. Class operations only. The identifier caches are filled on first use, in practice
// on the main thread at launch; other threads read them after launch has made them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pf {
class Image;
class View;
} // namespace pf

class Y4Utils {
public:
    // Identifiers ------------------------------------------------------------------------------
    // The app identifier ("uid"): from the shared keychain item "base3", else the caches file
    // "y4i/y4b", else made anew and stored in both. Kept for the life of the process.
    static std::string appUUID();
    // 40 lower-case hex digits: SHA-1 of the fixed salt followed by the app identifier.
    static std::string appUUIDShort();
    // The install identifier ("etid") under the user-defaults key "aiid".
    static std::string appIID();
    static std::optional<std::string> getY4VendorId();
    // Scrambled anew on every call, so two calls never give the same text.
    static std::optional<std::string> getY4AdvertisingId();
    static bool isAdvertisingTrackingEnabled();
    static bool deviceHasASIdentifierManager();
    static bool isAdTrackingDisabled();
    static std::string createNewUID();
    static std::string createNewUIDFromVendorOrRandom();
    static std::optional<std::string> getVendorIdFromSystem();
    static std::optional<std::string> getOldUIDFromGrid();
    static std::string createUIDFromOldUID(const std::string& oldUID);

    static std::string getKeychainBaseID();
    static bool setKeychainBaseID(const std::string& value);
    static std::string getKeychainMigBaseID();
    static bool setKeychainMigBaseID(const std::string& value);
    static std::string getKeychainVendorBaseID();
    static bool setKeychainVendorBaseID(const std::string& value);
    static std::optional<std::string> getCachesFileBaseID();
    static bool setCachesFileBaseID(const std::string& value);
    static void resetUUID();

    // The keychain prefix (developer prefix + ".") and the shared access group
    // (developer prefix + "." + maker's reverse domain + ".accounts").
    static void setKeychainPrefix(const std::string& prefix);
    static std::string keychainPrefix();
    static std::string sharedKeychainAccessGroup();
    static std::string getBundleID();
    static std::string getBundleIDWithPrefix();

    // Storage ----------------------------------------------------------------------------------
    // The folder with the sub-path appended; an empty sub-path gives the folder itself.
    static std::string documentsPath(const std::string& subPath = {});
    static std::string cachesPath(const std::string& subPath = {});
    static std::string tempPath(const std::string& subPath = {});
    static bool addSkipBackupAttributeToItemAtPath(const std::string& path);
    static bool addSkipBackupAttributeToItemAtURL(const std::string& fileUrl); // "file://..." or a path
    // Moves documents/<subPath> over caches/<subPath> when it exists, then makes sure the caches
    // folder exists and flags it do-not-back-up. The mirror image for the documents folder.
    static void migrateToCachesAndFlagDoNotBackup(const std::string& subPath);
    static void migrateToDocumentsAndFlagDoNotBackup(const std::string& subPath);
    // Moves every entry of source into target under the same name; false at the first entry that
    // cannot be moved (an existing target entry is never overwritten).
    static bool moveDirectoryContentOfPathToPath(const std::string& source, const std::string& target);
    static std::int64_t getDiskFreeSpaceForPath(const std::string& path);

    // Device facts -----------------------------------------------------------------------------
    static bool isRetinaDisplay();
    static bool isRetinaImage(const pf::Image* image);
    // The device multitasks unless the bundle's Info.plist says "UIApplicationExitsOnSuspend".
    static bool isMultitaskingApp();
    // The local standard-time offset from GMT in seconds (daylight saving left out). Any thread.
    static std::int32_t getTimeZoneOffsetNumber();
    // The class name of a dynamic type as written in the source ("Y4AdDebugView"); empty when it
    // cannot be told.
    static std::string className(const std::type_info& type);
    // A view as the logs show it: "<Class: frame = (x y; w h)>" (the mangled name when the class
    // cannot be told).
    static std::string describeView(const pf::View& view);

    // Images (bundle resources) ----------------------------------------------------------------
    static std::shared_ptr<pf::Image> universalImageNamed(const std::string& fileName);
    static std::shared_ptr<pf::Image> imageNamedWithScale1(const std::string& fileName);
    static std::shared_ptr<pf::Image> imageNamediOS8ScaleFix(const std::string& fileName);
    // The view and its subviews as shown now, drawn opaque at the screen's scale; null when no
    // image can be made (no view, an empty or oversized view).
    static std::shared_ptr<pf::Image> getScreenshotOfView(pf::View* view);
    // Which file universalImageNamed reads, and at which scale (0: the named-image lookup).
    struct ImageChoice {
        std::string name;
        bool scaleOne = false;
    };
    static std::vector<ImageChoice> universalImageCandidates(const std::string& fileName);

    // Conversions ------------------------------------------------------------------------------
    static std::string getDurationStringInMs(double seconds);
    // Compact JSON text; nothing for null, for text that is not UTF-8 or for nesting too deep.
    static std::optional<std::string> jsonStringWithObject(const nlohmann::json& object);
    static bool isStringEmpty(const std::optional<std::string>& s);
    static int getIntFromDictForKey(const nlohmann::json& dict, const std::string& key);
    static std::string webSafeBase64StringFromData(const std::vector<std::uint8_t>& data);
    static std::string base64StringFromData(const std::vector<std::uint8_t>& data);
    static std::optional<std::string> findUIDParamValueInString(const std::string& name, const std::string& text);

    // Tests only: forget the cached app and vendor identifiers and the keychain prefix.
    static void resetCachesForTests();
};
