#pragma once
// The client of the server configuration (the grid): one shared instance fetches the grid document at
// start-up and whenever it is due (a JSON POST to the primary backend host, retried over the fallback
// host), parses it into the properties below, caches the answer as "Grid2.json" in the documents folder
// and announces it ("Y4GridJsonUpdate", "Y4GridHasBeenLoaded"). It also builds the maker's apps into
// groups and pages and serves the grid button image. The application installs its own subclass as the
// shared instance before first use; the instance lives for the process. Main thread; the atomic
// properties (strings and documents) may also be read whole from other threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AtomicProperty.h"

namespace pf {
class Image;
}
class Y4AppsGridGroup;
class Y4AppsGridItem;
class Y4AsyncHttpRequest;
class Y4ExtractZip;

// Told when the grid button image has arrived in the disk cache. Not owned by the grid.
class Y4AppsGridDelegate {
public:
    virtual ~Y4AppsGridDelegate() = default;
    virtual bool respondsToGridIconIsAvailable() const { return false; }
    virtual void gridIconIsAvailable() {}
};

// The data of "gridWillBeSaved", "gridWasSaved" and "gridWillBeLoaded": the notification's object and
// payload (as a pointer to this box). An observer of "gridWillBeLoaded" that clears gData drops the data.
struct Y4GridDataBox {
    std::optional<std::vector<std::uint8_t>> gData;
};

class Y4AppsGrid : public std::enable_shared_from_this<Y4AppsGrid> {
public:
    using OptString = std::optional<std::string>;
    using JsonPtr = std::shared_ptr<const nlohmann::json>;
    using ItemList = std::vector<std::shared_ptr<Y4AppsGridItem>>;
    using GroupList = std::vector<std::shared_ptr<Y4AppsGridGroup>>;

    static constexpr const char* kGridFileName = "Grid2.json";
    static constexpr const char* kGridHasBeenLoadedNotification = "Y4GridHasBeenLoaded";
    static constexpr const char* kGridJsonUpdateNotification = "Y4GridJsonUpdate";
    static constexpr const char* kAdProvidersUpdatedNotification = "Y4AdProvidersUpdated";
    static constexpr const char* kGridButtonIconChangedNotification = "Y4GridButtonIconChanged";
    static constexpr const char* kGridWillBeSavedNotification = "gridWillBeSaved";
    static constexpr const char* kGridWasSavedNotification = "gridWasSaved";
    static constexpr const char* kGridWillBeLoadedNotification = "gridWillBeLoaded";
    static constexpr const char* kGridUpdateNotNeeded = "Grid update not yet needed";
    static constexpr const char* kNoInternetConnection = "No internet connection";

    Y4AppsGrid();
    virtual ~Y4AppsGrid() = default;
    Y4AppsGrid(const Y4AppsGrid&) = delete;
    Y4AppsGrid& operator=(const Y4AppsGrid&) = delete;

    // --- Shared instance and class operations
    // The installed instance; a plain Y4AppsGrid is made and kept when none is installed.
    static std::shared_ptr<Y4AppsGrid> sharedAppsGrid();
    static bool hasSharedAppsGrid();
    static void setSharedAppsGrid(std::shared_ptr<Y4AppsGrid> grid); // null: none (tests)

    static std::string dataFilePath();
    // The most a grid document may hold, cached or unpacked from a container as from the network (a
    // download of the backend's configuration).
    static std::size_t maxGridBytes();
    static bool hasCachedGrid();
    bool cachedGridExists() const { return hasCachedGrid(); }
    bool gridFileExists() const { return hasCachedGrid(); }
    // Back-dates "Grid2.json" so that the next check finds the grid due.
    static void invalidateLastCheckDate();
    static std::string getGridLastTimeUpdatedStr();
    // The file's modification time in whole seconds since 2001-01-01 UTC ("%.0f"); "0" without one.
    static std::string getFileLastUpdatedTime(const std::string& path);
    static void setBQPromoNewsGroupEventsEnabled(bool enabled);
    static bool isBQPromoNewsGroupEventsEnabled();
    // "appname", "v", "dm" and "uid" of the host-fallback ping.
    static nlohmann::json genericProxyPingParams();
    static std::string getTimeZoneInfoParams();

    // --- Start-up, refresh rule and request
    void startUpGridLoadSequence();
    void updateGridItemsIfNeeded();
    // Starts a grid request with that id string (none: "1st_req" for the first request of the
    // session). False when no request was started.
    bool updateGridItems(const OptString& requestIdStr = std::nullopt);
    void cancelGridRequest();
    void clearRequestsCounterPerSession() { m_gridRequestsCounterPerSession = 0; }

    std::string getGridRequestBody();
    nlohmann::ordered_json getGridRequestQueryParameters();
    std::string createGridUrlWithParamsGetNews(const std::string& baseURL, bool getNews);
    // Key and value as text, URL-encoded, joined by "=" and "&"; null: the standard parameters.
    std::string createQueryStringFromDict(const nlohmann::ordered_json* dict);
    std::string createNewsUrlByAddingStdParams(const std::string& url);
    nlohmann::ordered_json genericUrlParameters();
    nlohmann::ordered_json genericUrlParameters(bool ignored);

    void addOptionalUrlParameterForKey(const std::string& value, const std::string& key);
    OptString getOptionalParameterForKey(const std::string& key) const;
    void addOptionalBodyParameterForKey(const nlohmann::json& value, const std::string& key);

    std::string getAgeGatePassedParameter() const;
    OptString getAgeGateYearParameter() const;
    void setAgeGateYearParameter(const OptString& year);
    int getUsersGender() const;
    void setUsersGender(int gender);

    // --- Completion
    void updateGridItemsCallback(Y4AsyncHttpRequest& request);
    void gridLoadDoneZipExtractPathZipExtractDataGridViaWifi(const OptString& error, const OptString& zipExtractPath,
                                                             const std::vector<std::uint8_t>* data, bool viaWifi);
    void gridLoadDoneZipExtractPathGridViaWifi(const OptString& error, const OptString& zipExtractPath, bool viaWifi);
    // Hooks for subclasses; first load: no grid file existed when the answer arrived.
    virtual void updateGridItemsCallbackSuccess(bool firstLoad);
    virtual void updateGridItemsCallbackFailed(bool firstLoad);

    // --- Usage time (seconds in the foreground, sent as "ut")
    void loadUsageTimeData();
    void saveUsageTimeData();
    void updateUsageTime(bool save);
    void resetUsageTimeStartTime();
    void resetUsageTimeData();
    void usageTimeGridUpdateSuccess();
    void usageTimeGridUpdateFailure();
    int getUserUsageTimeForUrl();
    double usageTimeCurrent() const { return m_usageTimeCurrent; }
    double usageTimePrevious() const { return m_usageTimePrevious; }

    // --- "promo-news" events and stored grid times
    void bqPromoNewsEventUseFilterAndForceSendAndErrorStr(const std::string& eventId, bool useFilter, bool forceSend,
                                                          const OptString& errorStr);
    void setLastGrid_gts(const OptString& value);
    void updateNextGAEGridTs(const OptString& value);
    double getNextGAEGridTs() const;

    // --- Player id
    void setPlayerId(const OptString& playerId);
    void deleteCurrentPlayerIdAndGrid();

    // --- Video links
    nlohmann::json genericVideoParameters();
    // The format's "%@" places filled, in order, with the URL-encoded app name, video URL and app
    // identifier (no other part of the format is interpreted), then the video parameters as a query.
    std::string getShareVideoUrlWithAppNameWithVideoUrl(const std::string& format, const std::string& appName,
                                                        const std::string& videoUrl);

    // --- Document, parser and cache
    void updateAppsGridWithJSONStrIsCachedData(const std::string& text, bool isCachedData);
    // dict: the parsed document, or null when the text did not parse.
    void updateAppsGridWithJSONStrIsCachedDataWithJSONDict(const std::string& text, bool isCachedData,
                                                           const nlohmann::json* dict);
    // Reads the members into the properties; anything but an object counts as no document. A subclass
    // calls this first and reads its own members only when dict is an object.
    virtual void updateAppsGridWithJSONDictIsCachedData(const nlohmann::json& dict, bool isCachedData);
    static nlohmann::json parseSharingPromoTextArray(const nlohmann::json& array);
    // Writes "Grid2.json" whole or not at all; false when it was not written.
    bool saveGridData(const std::vector<std::uint8_t>& data);
    bool updateAppsGridFromFile();
    void postGridHasBeenLoadedNotification() { postGridHasBeenLoadedNotification(false); }
    void postGridHasBeenLoadedNotification(bool isCached);
    static std::string getGridZIPDir();
    static std::string getGridZIPPath();
    static std::string getGridExtractedZIPPath();

    // --- Ad-provider lists
    void checkAdProvidersRefresh();
    void updateGridAdProviders();
    void updateGridAdProvidersCallback(Y4AsyncHttpRequest& request);
    void postAdProvidersHaveBeenUpdated();
    // A server-to-server name ("s2s:<provider>:<version>:<params>", the prefix in any case) names a
    // template's file and URL by its provider and version, so each must be a template name part: 1 to
    // kMaxTemplateNamePartBytes letters, digits, "_", "-" and ".", without "..". A name that is not
    // accepted is dropped from a provider list where the list is read (from the grid, the provider-list
    // answer or the stored lists), logged once. Any other entry is accepted here.
    static constexpr std::size_t kMaxTemplateNamePartBytes = 64;
    static bool isTemplateNamePart(std::string_view part);
    static bool isServerToServerNameAccepted(const std::string& name);

    // --- Apps, groups, pages and the grid button
    static std::string imageCacheFilePath();
    static bool isRetinaDisplay();
    static bool isIPad();
    static std::string getRetinaImageUrlIsAppIcon(const std::string& url, bool isAppIcon);
    // The file name an image URL is cached under in "GridCache": the last path component without query
    // or fragment; none when that is empty or could leave the folder.
    static OptString imageCacheFileNameForUrl(const std::string& url);

    // All items for a negative page, else the page's items; none beyond the last page. Loads the cached
    // grid first when no groups are loaded.
    std::optional<ItemList> getGridItemsLoadNotifyPage(bool load, bool notify, int page);
    std::optional<ItemList> getGridItemsPage(bool load, int page) {
        return getGridItemsLoadNotifyPage(load, false, page);
    }
    std::optional<ItemList> getGridItemsForPage(int page) { return getGridItemsLoadNotifyPage(false, false, page); }
    std::optional<ItemList> getGridItemsLoadNotify(bool load, bool notify) {
        return getGridItemsLoadNotifyPage(load, notify, -1);
    }
    std::optional<ItemList> getGridItems(bool load) { return getGridItemsLoadNotifyPage(load, false, -1); }
    std::optional<ItemList> getGridItems() { return getGridItemsLoadNotifyPage(false, false, -1); }
    int getGroupCount();
    std::shared_ptr<Y4AppsGridGroup> appsGridGroupForPage(int page);
    void updateGridItemsAccordingToOrientation();
    GroupList prepareGridGroupsForLandscapeDisplay(const GroupList& groups, bool landscape);
    int homeGroup() const { return m_homeGroup; }
    const GroupList& appsGridGroups() const { return m_appsGridGroups; }

    using ImageCallback = std::function<void(Y4AsyncHttpRequest&)>;
    // The cached image of a grid image URL; when it is not cached and a callback is given, the URL is
    // fetched with it (the target keeps it alive only while the target lives).
    static std::shared_ptr<pf::Image>
    getGridImageCallbackTargetCallbackSelectorReadImageFromDisk(const OptString& url, std::weak_ptr<const void> target,
                                                                ImageCallback callback, bool readImageFromDisk);
    static std::shared_ptr<pf::Image> getGridImageCallbackTargetCallbackSelector(const OptString& url,
                                                                                 std::weak_ptr<const void> target,
                                                                                 ImageCallback callback) {
        return getGridImageCallbackTargetCallbackSelectorReadImageFromDisk(url, std::move(target), std::move(callback),
                                                                           true);
    }
    OptString getGridButtonUrlIsGridDisabled(const ItemList& items, bool* isGridDisabled);
    std::shared_ptr<pf::Image> getGridItemButtonImageReadImageFromDiskIsGridDisabled(const ItemList& items, bool read,
                                                                                     bool* isGridDisabled);
    std::shared_ptr<pf::Image> getGridItemButtonImageReadImageFromDisk(const ItemList& items, bool read) {
        return getGridItemButtonImageReadImageFromDiskIsGridDisabled(items, read, nullptr);
    }
    std::shared_ptr<pf::Image> getGridItemButtonImage(const ItemList& items) {
        return getGridItemButtonImageReadImageFromDiskIsGridDisabled(items, true, nullptr);
    }
    std::shared_ptr<pf::Image> getGridItemButtonImage();
    OptString getGridButtonCachedPath();
    void iconLoadCallback(Y4AsyncHttpRequest& request);
    void gridIconLoadCallback(Y4AsyncHttpRequest& request);
    void notifyGridButtonChanged();
    void rollGridButtonIndexChange();
    void preloadGridItemImages();

    // --- Accessors with behaviour of their own
    int adProvider(); // loads the groups first while the stored value is negative
    void setAdProvider(int v) { m_adProvider = v; }
    void analiticsSharingEnabled(bool) {}
    void logGridItemClickWithLocation(const Y4AppsGridItem&, const std::string&) {}
    void didClickOnGridItemWillOpenAppOnDevice(const Y4AppsGridItem&) {}
    void didClickOnGridItemWillOpenAppStorePage(const Y4AppsGridItem&) {}
    void didClickOnGridItemGiftIcon(const Y4AppsGridItem&) {}
    void didShowPage(int) {}
    void didClickOnGridItemTellAFriendIcon() {}
    void didSendTellAFriendEMail() {}
    void didCloseGridView() {}
    static bool canShowGridAfterMinTimeInterval(double seconds);
    static void resetGridShownTime();

    // --- Properties mirrored from the grid document
    JsonPtr activeEventGroups() const { return m_activeEventGroups; }
    void setActiveEventGroups(JsonPtr v);
    OptString buttonShopUrl() const { return m_buttonShopUrl.get(); }
    void setButtonShopUrl(const OptString& v) { m_buttonShopUrl.set(v); }
    const OptString& eventManagerUrl() const { return m_eventManagerUrl; }
    void setEventManagerUrl(const OptString& v);
    OptString videoGalleryBlackListRegEx() const { return m_videoGalleryBlackListRegEx.get(); }
    void setVideoGalleryBlackListRegEx(const OptString& v) { m_videoGalleryBlackListRegEx.set(v); }
    OptString videoGalleryHtmlUrl() const { return m_videoGalleryHtmlUrl.get(); }
    void setVideoGalleryHtmlUrl(const OptString& v) { m_videoGalleryHtmlUrl.set(v); }
    OptString videoGalleryRedirectUrl() const { return m_videoGalleryRedirectUrl.get(); }
    void setVideoGalleryRedirectUrl(const OptString& v) { m_videoGalleryRedirectUrl.set(v); }
    OptString videoGalleryRedirectUrlChildSafe() const { return m_videoGalleryRedirectUrlChildSafe.get(); }
    void setVideoGalleryRedirectUrlChildSafe(const OptString& v) { m_videoGalleryRedirectUrlChildSafe.set(v); }
    OptString videoGalleryBadge() const { return m_videoGalleryBadge.get(); }
    void setVideoGalleryBadge(const OptString& v) { m_videoGalleryBadge.set(v); }
    OptString videoGalleryBadgeTimestamp() const { return m_videoGalleryBadgeTimestamp.get(); }
    void setVideoGalleryBadgeTimestamp(const OptString& v) { m_videoGalleryBadgeTimestamp.set(v); }
    std::int64_t videoGalleryMaxAge() const { return m_videoGalleryMaxAge.get(); }
    void setVideoGalleryMaxAge(std::int64_t v) { m_videoGalleryMaxAge.set(v); }
    bool hasNativePromoEnabled() const { return m_hasNativePromoEnabled; }
    bool asrEnabled() const { return m_asrEnabled; }
    void setAsrEnabled(bool v) { m_asrEnabled = v; }
    bool iPadRetinaIconsEnabled() const { return m_iPadRetinaIconsEnabled; }
    std::optional<bool> childModeAdsEnabled() const { return m_childModeAdsEnabled; }
    void setChildModeAdsEnabled(std::optional<bool> v) { m_childModeAdsEnabled = v; }
    std::optional<bool> ageScreenEnabled() const { return m_ageScreenEnabled; }
    void setAgeScreenEnabled(std::optional<bool> v) { m_ageScreenEnabled = v; }
    std::optional<bool> y4AdsAdLabelEnabled() const { return m_y4AdsAdLabelEnabled; }
    void setY4AdsAdLabelEnabled(std::optional<bool> v) { m_y4AdsAdLabelEnabled = v; }
    bool adsAgeGateOptInEnabled() const { return m_adsAgeGateOptInEnabled; }
    void setAdsAgeGateOptInEnabled(bool v) { m_adsAgeGateOptInEnabled = v; }
    OptString rateAppUrl() const { return m_rateAppUrl.get(); }
    void setRateAppUrl(const OptString& v) { m_rateAppUrl.set(v); }
    const std::optional<ItemList>& allGridItems() const { return m_allGridItems; }
    void setAllGridItems(std::optional<ItemList> v) { m_allGridItems = std::move(v); }
    const OptString& reportingId() const { return m_reportingId; }
    void setReportingId(const OptString& v);
    const OptString& newsReportingId() const { return m_newsReportingId; }
    void setNewsReportingId(const OptString& v) { m_newsReportingId = v; }
    const OptString& newsReportingUrl() const { return m_newsReportingUrl; }
    void setNewsReportingUrl(const OptString& v) { m_newsReportingUrl = v; }
    const OptString& newsZIPIndexSHA1() const { return m_newsZIPIndexSHA1; }
    void setNewsZIPIndexSHA1(const OptString& v) { m_newsZIPIndexSHA1 = v; }
    JsonPtr gaAttributes() const { return m_gaAttributes.get(); }
    void setGaAttributes(JsonPtr v) { m_gaAttributes.set(std::move(v)); }
    JsonPtr adAttributes() const { return m_adAttributes.get(); }
    void setAdAttributes(JsonPtr v) { m_adAttributes.set(std::move(v)); }
    JsonPtr adProviderWeights() const { return m_adProviderWeights.get(); }
    void setAdProviderWeights(JsonPtr v) { m_adProviderWeights.set(std::move(v)); }
    int adLoadTimeoutInterval() const { return m_adLoadTimeoutInterval; }
    void setAdLoadTimeoutInterval(int v) { m_adLoadTimeoutInterval = v; }
    int adRefreshInterval() const { return m_adRefreshInterval; }
    void setAdRefreshInterval(int v) { m_adRefreshInterval = v; }
    int adParallelRequests() const { return m_adParallelRequests; }
    void setAdParallelRequests(int v) { m_adParallelRequests = v; }
    int adParallelWaitTime() const { return m_adParallelWaitTime; }
    void setAdParallelWaitTime(int v) { m_adParallelWaitTime = v; }
    int adRichMediaTimespan() const { return m_adRichMediaTimespan; }
    void setAdRichMediaTimespan(int v) { m_adRichMediaTimespan = v; }
    JsonPtr adProvidersList() const { return m_adProvidersList.get(); }
    // The four provider lists keep only well-formed server-to-server names (isServerToServerNameAccepted).
    void setAdProvidersList(JsonPtr v);
    JsonPtr adRewardsProvidersList() const { return m_adRewardsProvidersList.get(); }
    void setAdRewardsProvidersList(JsonPtr v);
    JsonPtr fullScreenAdProvidersList() const { return m_fullScreenAdProvidersList.get(); }
    void setFullScreenAdProvidersList(JsonPtr v);
    JsonPtr vastAdProvidersList() const { return m_vastAdProvidersList.get(); }
    void setVastAdProvidersList(JsonPtr v);
    JsonPtr userDataFromGrid() const { return m_userDataFromGrid.get(); }
    void setUserDataFromGrid(JsonPtr v) { m_userDataFromGrid.set(std::move(v)); }
    OptString my_WAN_IP() const { return m_myWanIp.get(); }
    int fullScreenAdsTimespan() const { return m_fullScreenAdsTimespan; }
    void setFullScreenAdsTimespan(int v) { m_fullScreenAdsTimespan = v; }
    int floaterAdTimespan() const { return m_floaterAdTimespan; }
    void setFloaterAdTimespan(int v) { m_floaterAdTimespan = v; }
    OptString floaterAd() const { return m_floaterAd.get(); }
    void setFloaterAd(const OptString& v) { m_floaterAd.set(v); }
    int videoRollAdTimespan() const { return m_videoRollAdTimespan; }
    void setVideoRollAdTimespan(int v) { m_videoRollAdTimespan = v; }
    OptString videoPreRollAd() const { return m_videoPreRollAd.get(); }
    void setVideoPreRollAd(const OptString& v) { m_videoPreRollAd.set(v); }
    OptString videoPostRollAd() const { return m_videoPostRollAd.get(); }
    void setVideoPostRollAd(const OptString& v) { m_videoPostRollAd.set(v); }
    OptString clientCountryCode() const { return m_clientCountryCode.get(); }
    void setClientCountryCode(const OptString& v);
    OptString htmlAppsGridUrl() const { return m_htmlAppsGridUrl.get(); }
    void setHtmlAppsGridUrl(const OptString& v) { m_htmlAppsGridUrl.set(v); }
    JsonPtr htmlGridButtons() const { return m_htmlGridButtons.get(); }
    void setHtmlGridButtons(JsonPtr v) { m_htmlGridButtons.set(std::move(v)); }
    OptString updateUrl() const { return m_updateUrl.get(); }
    void setUpdateUrl(const OptString& v) { m_updateUrl.set(v); }
    OptString updateAction() const { return m_updateAction.get(); }
    void setUpdateAction(const OptString& v) { m_updateAction.set(v); }
    OptString updateIcon() const { return m_updateIcon.get(); }
    void setUpdateIcon(const OptString& v) { m_updateIcon.set(v); }
    OptString updateTitle() const { return m_updateTitle.get(); }
    void setUpdateTitle(const OptString& v) { m_updateTitle.set(v); }
    OptString privacyUpdateId() const { return m_privacyUpdateId.get(); }
    void setPrivacyUpdateId(const OptString& v) { m_privacyUpdateId.set(v); }
    OptString privacyUpdateTitle() const { return m_privacyUpdateTitle.get(); }
    void setPrivacyUpdateTitle(const OptString& v) { m_privacyUpdateTitle.set(v); }
    OptString privacyUpdateUrl() const { return m_privacyUpdateUrl.get(); }
    void setPrivacyUpdateUrl(const OptString& v) { m_privacyUpdateUrl.set(v); }
    bool appCircleEnabled() const { return m_appCircleEnabled; }
    bool tapJoyEnabled() const { return m_tapJoyEnabled; }
    std::string fbLikeLink() const { return m_fbLikeLink.get(); }
    std::string aboutFBLink() const { return m_aboutFBLink.get(); }
    std::string aboutTWLink() const { return m_aboutTWLink.get(); }
    OptString appStoreGiftUrl() const { return m_appStoreGiftUrl.get(); }
    OptString pushNotificationsURL() const { return m_pushNotificationsURL.get(); }
    void setPushNotificationsURL(const OptString& v) { m_pushNotificationsURL.set(v); }
    bool arePushNotificationsEnabled() const { return pushNotificationsURL().has_value(); }
    JsonPtr sharingPromoText() const { return m_sharingPromoText.get(); }
    void setSharingPromoText(JsonPtr v) { m_sharingPromoText.set(std::move(v)); }
    OptString promoText() const { return m_promoText.get(); }
    void setPromoText(const OptString& v) { m_promoText.set(v); }
    OptString promoHTML() const { return m_promoHTML.get(); }
    void setPromoHTML(const OptString& v) { m_promoHTML.set(v); }
    bool firstInstall() const { return m_firstInstall; }
    OptString newsletterSubscribeBody() const { return m_newsletterSubscribeBody.get(); }
    void setNewsletterSubscribeBody(const OptString& v) { m_newsletterSubscribeBody.set(v); }
    OptString newsletterSubscribeSubject() const { return m_newsletterSubscribeSubject.get(); }
    void setNewsletterSubscribeSubject(const OptString& v) { m_newsletterSubscribeSubject.set(v); }
    OptString newsletterSubscribeToken() const { return m_newsletterSubscribeToken.get(); }
    void setNewsletterSubscribeToken(const OptString& v) { m_newsletterSubscribeToken.set(v); }
    OptString newsletterSubscribeEmail() const { return m_newsletterSubscribeEmail.get(); }
    void setNewsletterSubscribeEmail(const OptString& v) { m_newsletterSubscribeEmail.set(v); }
    OptString newsletterSubscriptionCode() const { return m_newsletterSubscriptionCode.get(); }
    void setNewsletterSubscriptionCode(const OptString& v) { m_newsletterSubscriptionCode.set(v); }
    OptString inAppNewsAlertURL() const { return m_inAppNewsAlertURL.get(); }
    void setInAppNewsAlertURL(const OptString& v) { m_inAppNewsAlertURL.set(v); }
    OptString inAppNewsAlertImpressionURL() const { return m_inAppNewsAlertImpressionURL.get(); }
    void setInAppNewsAlertImpressionURL(const OptString& v) { m_inAppNewsAlertImpressionURL.set(v); }
    OptString inAppNewsAlertClickURL() const { return m_inAppNewsAlertClickURL.get(); }
    void setInAppNewsAlertClickURL(const OptString& v) { m_inAppNewsAlertClickURL.set(v); }
    OptString inAppNewsAlertText() const { return m_inAppNewsAlertText.get(); }
    void setInAppNewsAlertText(const OptString& v) { m_inAppNewsAlertText.set(v); }
    JsonPtr extendedAppAttributes() const { return m_extendedAppAttributes.get(); }
    void setExtendedAppAttributes(JsonPtr v) { m_extendedAppAttributes.set(std::move(v)); }
    JsonPtr rootAppsGridDictionary() const { return m_rootAppsGridDictionary.get(); }
    void setRootAppsGridDictionary(JsonPtr v) { m_rootAppsGridDictionary.set(std::move(v)); }

    // --- Properties set by the application and by other components
    OptString appsGridBaseURL() const { return m_appsGridBaseURL.get(); }
    void setAppsGridBaseURL(const OptString& v) { m_appsGridBaseURL.set(v); }
    double appsGridRefreshInterval() const { return m_appsGridRefreshInterval; }
    void setAppsGridRefreshInterval(double seconds) { m_appsGridRefreshInterval = seconds; }
    double pushTokenRefreshInterval() const { return m_pushTokenRefreshInterval; }
    void setPushTokenRefreshInterval(double seconds) { m_pushTokenRefreshInterval = seconds; }
    double lastDateCheck() const { return m_lastDateCheck; }
    void setLastDateCheck(double v) { m_lastDateCheck = v; }
    std::shared_ptr<Y4AppsGridDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4AppsGridDelegate> d) { m_delegate = std::move(d); }
    bool videoSharingGalleryEnabled() const { return m_videoSharingGalleryEnabled; }
    void setVideoSharingGalleryEnabled(bool v) { m_videoSharingGalleryEnabled = v; }
    OptString countryCodeOverride() const { return m_countryCodeOverride.get(); }
    void setCountryCodeOverride(const OptString& v) { m_countryCodeOverride.set(v); }
    bool debugLogEnabled() const { return m_debugLogEnabled; }
    void setDebugLogEnabled(bool v) { m_debugLogEnabled = v; }
    bool sendRewardedPushParam() const { return m_sendRewardedPushParam; }
    void setSendRewardedPushParam(bool v) { m_sendRewardedPushParam = v; }
    OptString pushPayloadDataToSend() const { return m_pushPayloadDataToSend.get(); }
    void setPushPayloadDataToSend(const OptString& v) { m_pushPayloadDataToSend.set(v); }
    OptString pushDeviceToken() const { return m_pushDeviceToken.get(); }
    void setPushDeviceToken(const OptString& v) { m_pushDeviceToken.set(v); }
    OptString currentPlayerId() const { return m_currentPlayerId.get(); }
    void setCurrentPlayerId(const OptString& v);
    bool localNotificationMode() const { return m_localNotificationMode; }
    void setLocalNotificationMode(bool v) { m_localNotificationMode = v; }
    bool retinaGridButtonDisabled() const { return m_retinaGridButtonDisabled; }
    void setRetinaGridButtonDisabled(bool v) { m_retinaGridButtonDisabled = v; }
    bool forceGridRefreshFlag() const { return m_forceGridRefreshFlag; }
    void setForceGridRefreshFlag(bool v) { m_forceGridRefreshFlag = v; }
    OptString newsletterSubscriptionCodeToSend() const { return m_newsletterSubscriptionCodeToSend.get(); }
    void setNewsletterSubscriptionCodeToSend(const OptString& v) { m_newsletterSubscriptionCodeToSend.set(v); }
    bool gridImageExistsOnDisk() const { return m_gridImageExistsOnDisk; }
    void setGridImageExistsOnDisk(bool v) { m_gridImageExistsOnDisk = v; }
    const std::optional<GroupList>& appsGridGroupsPreordered() const { return m_appsGridGroupsPreordered; }
    void setAppsGridGroupsPreordered(std::optional<GroupList> v) { m_appsGridGroupsPreordered = std::move(v); }
    const OptString& gridLoadErrorString() const { return m_gridLoadErrorString; }
    void setGridLoadErrorString(const OptString& v) { m_gridLoadErrorString = v; }
    std::shared_ptr<Y4AsyncHttpRequest> gridUpdateInProgress() const { return m_gridUpdateInProgress.get(); }
    void setGridUpdateInProgress(std::shared_ptr<Y4AsyncHttpRequest> r) { m_gridUpdateInProgress.set(std::move(r)); }
    const std::shared_ptr<Y4ExtractZip>& zip() const { return m_zip; }
    void setZip(std::shared_ptr<Y4ExtractZip> zip) { m_zip = std::move(zip); }

    // --- Counters and flags
    int gridRequestsCounter() const { return m_gridRequestsCounter; }
    int gridRequestsCounterPerSession() const { return m_gridRequestsCounterPerSession; }
    int gridRequestsMaxIdCompleted() const { return m_gridRequestsMaxIdCompleted; }
    void setGridRequestsMaxIdCompleted(int v) { m_gridRequestsMaxIdCompleted = v; }
    bool didStartWithCachedGrid() const { return m_didStartWithCachedGrid; }
    bool isStartUpGridLoadSequenceDone() const { return m_isStartUpGridLoadSequenceDone; }

private:
    // The "Y4GridJsonUpdate" payload of a text that holds a grid document (null for any other text), and
    // the parse of that document.
    static std::shared_ptr<nlohmann::json> makeGridJsonUpdateNotice(const std::string& text, bool isCachedData);
    void parseGridJsonUpdateNotice(const std::string& text, bool isCachedData,
                                   const std::shared_ptr<nlohmann::json>& notice);
    // The values the event queue reads go to its access point while this is the shared instance.
    void publishAnalyticsValues();
    bool isShared() const;
    void sendGridRequestFailedToStart(const std::shared_ptr<Y4AsyncHttpRequest>& request);
    void finishFailedAttempt(const OptString& error, const OptString& zipExtractPath, bool firstLoad, bool parseFailed);
    void chooseAdProviderLists(const nlohmann::json& dict, double gridFileTime);
    bool isLandscapeForPages() const;
    void loadAllItemIconsFromNetwork();
    nlohmann::ordered_json& optionalParams();
    nlohmann::json& optionalBodyParams();

    // Mirrored from the document.
    JsonPtr m_activeEventGroups;
    Y4AtomicProperty<OptString> m_buttonShopUrl;
    OptString m_eventManagerUrl;
    Y4AtomicProperty<OptString> m_videoGalleryBlackListRegEx;
    Y4AtomicProperty<OptString> m_videoGalleryHtmlUrl;
    Y4AtomicProperty<OptString> m_videoGalleryRedirectUrl;
    Y4AtomicProperty<OptString> m_videoGalleryRedirectUrlChildSafe;
    Y4AtomicProperty<OptString> m_videoGalleryBadge;
    Y4AtomicProperty<OptString> m_videoGalleryBadgeTimestamp;
    Y4AtomicProperty<std::int64_t> m_videoGalleryMaxAge;
    bool m_hasNativePromoEnabled = false;
    bool m_asrEnabled = false;
    bool m_iPadRetinaIconsEnabled = false;
    std::optional<bool> m_childModeAdsEnabled;
    std::optional<bool> m_ageScreenEnabled;
    std::optional<bool> m_y4AdsAdLabelEnabled;
    bool m_adsAgeGateOptInEnabled = false;
    Y4AtomicProperty<OptString> m_rateAppUrl;
    std::optional<ItemList> m_allGridItems;
    OptString m_reportingId;
    OptString m_newsReportingId;
    OptString m_newsReportingUrl;
    OptString m_newsZIPIndexSHA1;
    Y4AtomicProperty<JsonPtr> m_gaAttributes;
    Y4AtomicProperty<JsonPtr> m_adAttributes;
    Y4AtomicProperty<JsonPtr> m_adProviderWeights;
    int m_adLoadTimeoutInterval = 0;
    int m_adRefreshInterval = 0;
    int m_adParallelRequests = 0;
    int m_adParallelWaitTime = 0;
    int m_adRichMediaTimespan = 0;
    Y4AtomicProperty<JsonPtr> m_adProvidersList;
    Y4AtomicProperty<JsonPtr> m_adRewardsProvidersList;
    Y4AtomicProperty<JsonPtr> m_fullScreenAdProvidersList;
    Y4AtomicProperty<JsonPtr> m_vastAdProvidersList;
    Y4AtomicProperty<JsonPtr> m_userDataFromGrid;
    Y4AtomicProperty<OptString> m_myWanIp;
    int m_fullScreenAdsTimespan = 0;
    int m_floaterAdTimespan = 0;
    Y4AtomicProperty<OptString> m_floaterAd;
    int m_videoRollAdTimespan = 0;
    Y4AtomicProperty<OptString> m_videoPreRollAd;
    Y4AtomicProperty<OptString> m_videoPostRollAd;
    Y4AtomicProperty<OptString> m_clientCountryCode;
    Y4AtomicProperty<OptString> m_htmlAppsGridUrl;
    Y4AtomicProperty<JsonPtr> m_htmlGridButtons;
    Y4AtomicProperty<OptString> m_updateUrl;
    Y4AtomicProperty<OptString> m_updateAction;
    Y4AtomicProperty<OptString> m_updateIcon;
    Y4AtomicProperty<OptString> m_updateTitle;
    Y4AtomicProperty<OptString> m_privacyUpdateId;
    Y4AtomicProperty<OptString> m_privacyUpdateTitle;
    Y4AtomicProperty<OptString> m_privacyUpdateUrl;
    bool m_appCircleEnabled = false;
    bool m_tapJoyEnabled = false;
    Y4AtomicProperty<std::string> m_fbLikeLink{std::string("0")};
    Y4AtomicProperty<std::string> m_aboutFBLink{std::string("0")};
    Y4AtomicProperty<std::string> m_aboutTWLink{std::string("0")};
    Y4AtomicProperty<OptString> m_appStoreGiftUrl;
    Y4AtomicProperty<OptString> m_pushNotificationsURL;
    Y4AtomicProperty<JsonPtr> m_sharingPromoText;
    Y4AtomicProperty<OptString> m_promoText;
    Y4AtomicProperty<OptString> m_promoHTML;
    bool m_firstInstall = false;
    Y4AtomicProperty<OptString> m_newsletterSubscribeBody;
    Y4AtomicProperty<OptString> m_newsletterSubscribeSubject;
    Y4AtomicProperty<OptString> m_newsletterSubscribeToken;
    Y4AtomicProperty<OptString> m_newsletterSubscribeEmail;
    Y4AtomicProperty<OptString> m_newsletterSubscriptionCode;
    Y4AtomicProperty<OptString> m_inAppNewsAlertURL;
    Y4AtomicProperty<OptString> m_inAppNewsAlertImpressionURL;
    Y4AtomicProperty<OptString> m_inAppNewsAlertClickURL;
    Y4AtomicProperty<OptString> m_inAppNewsAlertText;
    Y4AtomicProperty<JsonPtr> m_extendedAppAttributes;
    Y4AtomicProperty<JsonPtr> m_rootAppsGridDictionary;

    // Set by the application and other components.
    Y4AtomicProperty<OptString> m_appsGridBaseURL;
    double m_appsGridRefreshInterval = 0;
    double m_pushTokenRefreshInterval = 0;
    double m_lastDateCheck = 0;
    std::weak_ptr<Y4AppsGridDelegate> m_delegate;
    bool m_videoSharingGalleryEnabled = false;
    Y4AtomicProperty<OptString> m_countryCodeOverride;
    bool m_debugLogEnabled = false;
    bool m_sendRewardedPushParam = false;
    Y4AtomicProperty<OptString> m_pushPayloadDataToSend;
    Y4AtomicProperty<OptString> m_pushDeviceToken;
    Y4AtomicProperty<OptString> m_currentPlayerId;
    bool m_localNotificationMode = false;
    bool m_retinaGridButtonDisabled = false;
    bool m_forceGridRefreshFlag = false;
    Y4AtomicProperty<OptString> m_newsletterSubscriptionCodeToSend;
    bool m_gridImageExistsOnDisk = false;
    std::optional<GroupList> m_appsGridGroupsPreordered;
    bool m_pagesLandscape = false;
    OptString m_gridLoadErrorString;
    Y4AtomicProperty<std::shared_ptr<Y4AsyncHttpRequest>> m_gridUpdateInProgress;
    std::shared_ptr<Y4ExtractZip> m_zip;

    // Requests, usage time, groups.
    int m_gridRequestsCounter = 0;
    int m_gridRequestsCounterPerSession = 0;
    int m_gridRequestsMaxIdCompleted = 0;
    double m_usageTimeCurrent = 0;
    double m_usageTimePrevious = 0;
    double m_usageTimeStartTime = 0;
    std::unique_ptr<nlohmann::ordered_json> m_optionalParams;
    std::unique_ptr<nlohmann::json> m_optionalBodyParams;
    bool m_didStartWithCachedGrid = false;
    bool m_isStartUpGridLoadSequenceDone = false;
    GroupList m_appsGridGroups;
    int m_homeGroup = 0;
    int m_adProvider = -1;
    // While a text is parsed: its document and the "Y4GridJsonUpdate" payload that holds it.
    JsonPtr m_documentInParse;
    JsonPtr m_noticeInParse;
    pf::Subscriptions m_delayedCalls;
};
