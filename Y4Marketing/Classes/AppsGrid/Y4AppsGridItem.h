#pragma once
// One of the maker's apps in the server configuration's app list: its ids, store and device URLs,
// texts, price, position, install state and icon (loaded from the network into the "GridCache"
// folder and decoded from there off the main thread). Built by the grid parse, owned by its group and
// the grid's item list. Also the class operations that name this app: its own URL scheme and version.
// Main thread, except the class operations (any thread) and the icon decode, which hands its image
// back to the main thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Date.h"

namespace pf {
class Image;
}
class Y4AsyncHttpRequest;

class Y4AppsGridItem : public std::enable_shared_from_this<Y4AppsGridItem> {
public:
    // Posted with the item as object when its icon arrives from the disk cache.
    static constexpr const char* kIconChangedNotification = "y4griditemiconchanged";

    // This app's own URL scheme: among the URL schemes of the first URL type in the bundle's
    // Info.plist, the first beginning with "y4", else the first not beginning with "fb", else the bundle
    // identifier.
    static std::string getAppURLScheme();
    static std::string getBundleID();
    static std::string getAppVersion();

    static std::shared_ptr<Y4AppsGridItem> initWithAppId(const std::string& appId);
    virtual ~Y4AppsGridItem() = default;

    // Identity and links.
    const std::string& appId() const { return m_appId; }
    const std::string& appDeviceURL() const { return m_appDeviceURL; }
    const std::optional<std::string>& appStoreURL() const { return m_appStoreURL; }
    void setAppStoreURL(std::optional<std::string> v) { m_appStoreURL = std::move(v); }
    // The grid button image URL offered by this app: a string, or a value of another type (which the
    // button lookup takes and turns down), or none.
    std::optional<std::string> appGridButtonUrl() const;
    bool hasAppGridButtonUrl() const { return m_appGridButtonUrl != nullptr; }
    void setAppGridButtonUrl(const nlohmann::json* value); // null: none
    const std::optional<std::string>& iconURL() const { return m_iconURL; }
    // Stores the URL after the image URL rule for icons.
    void setIconURL(std::optional<std::string> url);

    // Texts and numbers.
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> v) { m_title = std::move(v); }
    const std::optional<std::string>& description() const { return m_description; }
    void setDescription(std::optional<std::string> v) { m_description = std::move(v); }
    float price() const { return m_price; }
    void setPrice(float v) { m_price = v; }
    int positionInGrid() const { return m_positionInGrid; }
    void setPositionInGrid(int v) { m_positionInGrid = v; }
    const std::optional<pf::Date>& releaseDate() const { return m_releaseDate; }
    void setReleaseDate(const std::optional<pf::Date>& v) { m_releaseDate = v; }
    const std::optional<std::string>& appClassId() const { return m_appClassId; }
    void setAppClassId(std::optional<std::string> v) { m_appClassId = std::move(v); }

    // Flags.
    bool giftIconEnabled() const { return m_giftIconEnabled; }
    void setGiftIconEnabled(bool enabled); // stays off while the price is negative
    bool wasAppInstalledOnDevice() const { return m_wasAppInstalledOnDevice; }
    void setWasAppInstalledOnDevice(bool v) { m_wasAppInstalledOnDevice = v; }
    bool isAppHidden() const { return m_isAppHidden; }
    void setIsAppHidden(bool v) { m_isAppHidden = v; }
    bool isApp2for1Disabled() const { return m_isApp2for1Disabled; }
    void setIsApp2for1Disabled(bool v) { m_isApp2for1Disabled = v; }
    bool loadingIconFromDisk() const { return m_loadingIconFromDisk; }

    std::optional<std::string> getLongAppTitle() const; // the description when not empty, else the title
    bool isFreeApp() const;
    bool isThisAppItem() const;
    bool isAppInstalled() const;
    bool openAppStoreUrl() const;
    // Opens the grid's gift link for this app's store id; false when a piece is missing.
    bool openAppStoreGiftUrl() const;
    bool openAppDeviceUrl() const;
    int comparePositions(const Y4AppsGridItem& other) const; // -1, 0, 1 by ascending position

    // Icon.
    std::shared_ptr<pf::Image> iconImage() const { return m_iconImage; }
    // On a retina display an image larger than 100 in either direction is taken at scale 2.
    void setIconImage(std::shared_ptr<pf::Image> image);
    // The cache file of the icon when it exists.
    std::optional<std::string> cachedIconImageExists() const;
    void preloadIconImageFromDisk();
    void loadIconFromDiskAsync(const std::string& path);
    void loadIconFromDiskDone(std::shared_ptr<pf::Image> image);
    void loadIconImageForIconUrl(bool async = true);
    void loadIconForIconUrlCallback(Y4AsyncHttpRequest& request);

    // Tests only: the number of icon decodes queued or running.
    static int pendingIconDecodesForTests();

private:
    explicit Y4AppsGridItem(std::string appId);
    static void loadIconFromDiskThread(const std::shared_ptr<Y4AppsGridItem>& item, const std::string& path);

    std::string m_appId;
    std::string m_appDeviceURL;
    std::optional<std::string> m_appStoreURL;
    std::shared_ptr<const nlohmann::json> m_appGridButtonUrl;
    std::optional<std::string> m_iconURL;
    std::shared_ptr<pf::Image> m_iconImage;
    std::optional<std::string> m_title;
    std::optional<std::string> m_description;
    float m_price = 0;
    int m_positionInGrid = 0;
    std::optional<pf::Date> m_releaseDate;
    std::optional<std::string> m_appClassId;
    bool m_giftIconEnabled = false;
    bool m_wasAppInstalledOnDevice = false;
    bool m_isAppHidden = false;
    bool m_isApp2for1Disabled = false;
    std::atomic<bool> m_loadingIconFromDisk{false}; // read by the decode thread
};
