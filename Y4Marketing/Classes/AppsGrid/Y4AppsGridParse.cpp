// The grid document's parse into the client's properties, its cache file "Grid2.json" and the choice of
// the ad-provider lists during a parse.
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridGroup.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridJsonReader.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/AppsGrid/Y4RewardTargetGame.h"
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4ConnectivityTester.h"
#include "Y4Marketing/Classes/Network/Y4DownloadLimits.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

using y4grid::arrayMember;
using y4grid::flagMember;
using y4grid::intOfStringMember;
using y4grid::objectMember;
using y4grid::stringMember;

namespace {

using OptString = Y4AppsGrid::OptString;
using JsonPtr = Y4AppsGrid::JsonPtr;

// Written from the "timestamp" of the "grid" object and removed when a parsed document has none,
// so a time from an earlier grid does not stay behind.
constexpr const char* kLastGridRollTsKey = "lastGridRollTs";
constexpr const char* kAppsGridParseLastGridRollXKey = "lastGridRollX";
// Compared as a number with the grid file's time in chooseAdProviderLists, so both have to count
// seconds from the same reference.
constexpr const char* kAppsGridParseLastCheckedAdProvidersKey = "lastCheckedAdProviders";

pf::UserDefaults& appsGridParseDefaults() {
    return pf::UserDefaults::standard();
}

// A flag that is present as a string: YES when it equals "true"; none when missing or not a string.
std::optional<bool> optionalFlag(const nlohmann::json& dict, const char* key) {
    const auto s = stringMember(dict, key);
    if (!s)
        return std::nullopt;
    // The match is exact: "TRUE" or "1" is a definite no, which a caller can tell apart from a
    // missing member.
    return *s == "true";
}

// Fields filled through this helper hold a text even when the document has no link, with "0"
// standing for none.
std::string stringOrZero(const nlohmann::json& dict, const char* key) {
    return stringMember(dict, key).value_or("0");
}

// "ip" is taken whatever its type: a text as it is, a number or flag as its JSON text.
OptString addressValue(const nlohmann::json& dict) {
    auto it = dict.find("ip");
    if (it == dict.end())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number() || it->is_boolean())
        return it->dump();
    // An object, an array or null is treated like a missing member.
    return std::nullopt;
}

// Null when nothing is stored under the key, which lets the caller fall back to the list in the
// grid document.
JsonPtr storedArray(const char* key) {
    const auto stored = appsGridParseDefaults().arrayForKey(key);
    return stored ? std::make_shared<const nlohmann::json>(pf::Plist(*stored).toJson()) : nullptr;
}

JsonPtr storedDictionary(const char* key) {
    const auto stored = appsGridParseDefaults().dictionaryForKey(key);
    return stored ? std::make_shared<const nlohmann::json>(pf::Plist(*stored).toJson()) : nullptr;
}

// A page or media address of the configuration: only from the web or the app's own scheme, so a
// configuration cannot have the app show a local file.
OptString shownUrlMember(const nlohmann::json& dict, const char* key) {
    auto url = stringMember(dict, key);
    if (url && !Y4URLUtils::isWebOrAppURL(*url, Y4AppsGridItem::getAppURLScheme())) {
        pf::Log::warning(std::string("Y4AppsGrid: refused the address of \"") + key + "\": " + *url);
        // A refused address comes back as none, just like a missing one, so callers need no check
        // of their own; the log line is what tells the two apart.
        return std::nullopt;
    }
    return url;
}

} // namespace

// --- The parse

std::shared_ptr<nlohmann::json> Y4AppsGrid::makeGridJsonUpdateNotice(const std::string& text, bool isCachedData) {
    // The JSON reader refuses text that is not UTF-8 as well as text that is not JSON.
    auto parsed = y4grid::readGridDocument(text);
    // Null tells the caller that the text could not be read or that its top level was not an
    // object, for example a bare array.
    if (!parsed || !parsed->is_object())
        return nullptr;
    // The document lives once, inside the notice's payload; the stored root shares it, so a large grid
    // is never copied.
    auto notice = std::make_shared<nlohmann::json>(nlohmann::json::object());
    (*notice)["jsonDict"] = std::move(*parsed);
    (*notice)["jsonStr"] = text;
    (*notice)["isCached"] = isCachedData;
    return notice;
}

// Needs a non-null notice from makeGridJsonUpdateNotice. The payload is parked in two members for
// the length of the call, so the methods below can recognise the document by its address and share
// it.
void Y4AppsGrid::parseGridJsonUpdateNotice(const std::string& text, bool isCachedData,
                                           const std::shared_ptr<nlohmann::json>& notice) {
    const nlohmann::json& dict = (*notice)["jsonDict"];
    // This pointer aims at the inner document but owns the whole notice. A root dictionary stored
    // from it therefore stays valid after the notice is released here.
    m_documentInParse = JsonPtr(notice, &dict);
    m_noticeInParse = notice;
    updateAppsGridWithJSONStrIsCachedDataWithJSONDict(text, isCachedData, &dict);
    // Both members are cleared so they do not keep the payload alive and a later document at the
    // same address cannot be taken for this one.
    m_documentInParse.reset();
    m_noticeInParse.reset();
}

// Unreadable text still goes through the update, with a null document, so that a fresh answer is
// reported as a failure and the grid's groups are emptied.
void Y4AppsGrid::updateAppsGridWithJSONStrIsCachedData(const std::string& text, bool isCachedData) {
    if (auto notice = makeGridJsonUpdateNotice(text, isCachedData))
        parseGridJsonUpdateNotice(text, isCachedData, notice);
    else
        updateAppsGridWithJSONStrIsCachedDataWithJSONDict(text, isCachedData, nullptr);
}

void Y4AppsGrid::updateAppsGridWithJSONStrIsCachedDataWithJSONDict(const std::string& text, bool isCachedData,
                                                                   const nlohmann::json* dict) {
    // From here on a null pointer is the single sign that there is no usable document.
    if (dict && !dict->is_object())
        dict = nullptr;
    // Only a fresh answer is reported as a parse failure; unreadable cached text passes without an
    // event.
    if (!isCachedData && !dict) {
        Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(Y4News::getNewsSplashItem(),
                                                                                "grid-parse", false);
        bqPromoNewsEventUseFilterAndForceSendAndErrorStr("data-parse-error", false, true, std::nullopt);
    }
    // Both branches are lvalues: a temporary in either would copy the whole document.
    static const nlohmann::json kNoDocument;
    // kNoDocument is a JSON null, so the call skips the reading of members but still replaces the
    // groups and passes on the analytics attributes.
    updateAppsGridWithJSONDictIsCachedData(dict ? *dict : kNoDocument, isCachedData);
    // This has to follow the parse: the parse copies the rewarded push flag into the "rp" of the
    // news, and clearing it earlier would put "false" there.
    if (!isCachedData && dict) {
        Y4News::sharedNews()->setWaitLongerAtStartup(false);
        sharedAppsGrid()->setSendRewardedPushParam(false);
    }
    if (!dict)
        return;
    // Posted after the properties are set, so an observer that asks the grid for them gets the new
    // values.
    pf::Notification notice{kGridJsonUpdateNotification, nullptr, {}, nullptr};
    // A document parked by parseGridJsonUpdateNotice already has its payload, which is sent as it
    // is. For another document an equal payload is built, at the price of copying it.
    if (m_noticeInParse && dict == m_documentInParse.get())
        notice.info = m_noticeInParse;
    else
        notice.info = std::make_shared<const nlohmann::json>(
            nlohmann::json{{"jsonStr", text}, {"jsonDict", *dict}, {"isCached", isCachedData}});
    pf::NotificationCenter::defaultCenter().post(notice);
}

// Properties are set even when their member is missing, so a value from an earlier grid does not
// linger; "firstInstall" is an exception and keeps its last value. The groups are collected
// locally and installed at the very end.
void Y4AppsGrid::updateAppsGridWithJSONDictIsCachedData(const nlohmann::json& dict, bool isCachedData) {
    GroupList groups;
    // The reserved sizes only save reallocations and are no limits on the number of groups or
    // items.
    groups.reserve(20);
    ItemList allItems;
    allItems.reserve(100);
    const std::string thisAppUrl = Y4AppsGridItem::getAppURLScheme();

    if (dict.is_object()) {
        // The grid file's age before this answer replaces it decides between stored and fresh provider lists.
        const auto fileDate = Y4FileLib::getFileModificationDate(dataFilePath());
        // A missing file counts as time 0, so a stored check time above zero is then newer than
        // the file.
        const double gridFileTime = fileDate ? fileDate->secondsSinceReference : 0;

        // The address decides, not the content. The parked document is shared, while one passed in
        // directly is copied, since the caller's reference may end before the stored root does.
        setRootAppsGridDictionary(&dict == m_documentInParse.get() ? m_documentInParse
                                                                   : std::make_shared<const nlohmann::json>(dict));
        // Reading the cache again must not set the time of the next grid from an old answer.
        if (!isCachedData)
            updateNextGAEGridTs(stringMember(dict, "nextGridTs"));
        setLastGrid_gts(stringMember(dict, "gts"));

        m_activeEventGroups = arrayMember(dict, "activeEventGroups");
        setButtonShopUrl(stringMember(dict, "buttonShopUrl"));
        const auto events = objectMember(dict, "e");
        m_eventManagerUrl = events ? stringMember(*events, "eU") : std::nullopt;
        setVideoGalleryBlackListRegEx(stringMember(dict, "videoGalleryBlackList"));
        setVideoGalleryHtmlUrl(shownUrlMember(dict, "videoGalleryHtmlUrl"));
        setVideoGalleryRedirectUrl(shownUrlMember(dict, "videoGalleryRedirectUrl"));
        setVideoGalleryRedirectUrlChildSafe(shownUrlMember(dict, "vGRUCS"));
        setVideoGalleryBadge(stringMember(dict, "videoGalleryBadge"));
        setVideoGalleryBadgeTimestamp(stringMember(dict, "videoGalleryBadgeTimestamp"));
        const auto maxAge = stringMember(dict, "videoGalleryMaxAge");
        // The text is wrapped as JSON because longLongValue takes a JSON value; a missing age
        // counts as 0.
        setVideoGalleryMaxAge(maxAge ? y4grid::longLongValue(nlohmann::json(*maxAge)) : 0);
        // The mere presence of a "pc" object is the switch; its content is not read here.
        m_hasNativePromoEnabled = objectMember(dict, "pc") != nullptr;
        m_asrEnabled = flagMember(dict, "asrEnabled");
        m_iPadRetinaIconsEnabled = flagMember(dict, "icons2x");
        // These three stay none when the document is silent, so a reader can tell that from a
        // plain no.
        m_childModeAdsEnabled = optionalFlag(dict, "cmads");
        m_ageScreenEnabled = optionalFlag(dict, "ageScreen");
        m_y4AdsAdLabelEnabled = optionalFlag(dict, "adLabel");
        m_adsAgeGateOptInEnabled = flagMember(dict, "adsAgeGateOptIn");
        setRateAppUrl(stringMember(dict, "rateAppUrl"));

        // Declared outside the if because the returned pointer may refer to it, so it has to live
        // as long as the loop.
        nlohmann::json single;
        if (const nlohmann::json* elements = y4grid::arrayMemberRef(dict, "appGroups", single)) {
            for (const auto& element : *elements) {
                // An entry that is not an object is skipped without giving up the remaining
                // groups.
                if (!element.is_object())
                    continue;
                auto group = Y4AppsGridGroup::initWithDictionaryAndThisAppUrl(element, thisAppUrl);
                groups.push_back(group);
                // The items are also gathered in one flat list in document order: groups of 3 and
                // 2 items give five entries, with the second group's first item at index 3.
                allItems.insert(allItems.end(), group->appsGridItems().begin(), group->appsGridItems().end());
            }
        }
        m_allGridItems = allItems;

        m_reportingId = stringMember(dict, "reportingId");
        m_newsReportingId = stringMember(dict, "newsReportingId");
        m_newsReportingUrl = stringMember(dict, "newsReportingUrl");
        m_newsZIPIndexSHA1 = stringMember(dict, "newsContainerSha1");
        setGaAttributes(objectMember(dict, "ga"));
        setAdAttributes(objectMember(dict, "ad"));
        setAdProviderWeights(arrayMember(dict, "adProviderWeights"));
        m_adLoadTimeoutInterval = intOfStringMember(dict, "adLoadTimeout");
        m_adRefreshInterval = intOfStringMember(dict, "adRefreshInterval");
        m_adParallelRequests = intOfStringMember(dict, "adParallelRequests");
        m_adParallelWaitTime = intOfStringMember(dict, "adParallelWaitTime");
        m_adRichMediaTimespan = intOfStringMember(dict, "adRichMediaTimespan");

        // Relies on gridFileTime having been read at the top, before a newer file can take the
        // place of the old one.
        chooseAdProviderLists(dict, gridFileTime);
        m_fullScreenAdsTimespan = intOfStringMember(dict, "adFullScreenTimespan");
        m_floaterAdTimespan = intOfStringMember(dict, "floaterAdTimespan");
        setFloaterAd(stringMember(dict, "floaterAd"));
        m_videoRollAdTimespan = intOfStringMember(dict, "videoRollAdTimespan");
        setVideoPreRollAd(stringMember(dict, "videoPreRollAd"));
        setVideoPostRollAd(stringMember(dict, "videoPostRollAd"));
        m_clientCountryCode.set(stringMember(dict, "clientCountryCode"));

        // A "grid" object takes precedence: once it is there, the top-level "gridHtmlUrl" is not
        // read, even if the object itself names no page.
        if (const auto grid = objectMember(dict, "grid")) {
            setHtmlAppsGridUrl(shownUrlMember(*grid, "fullScreenNewsHtmlUrl"));
            setHtmlGridButtons(arrayMember(*grid, "buttons"));
            if (const auto timestamp = stringMember(*grid, "timestamp"))
                appsGridParseDefaults().setString(kLastGridRollTsKey, *timestamp);
            else
                appsGridParseDefaults().removeObjectForKey(kLastGridRollTsKey);
        } else {
            setHtmlGridButtons(nullptr);
            setHtmlAppsGridUrl(shownUrlMember(dict, "gridHtmlUrl"));
            appsGridParseDefaults().removeObjectForKey(kLastGridRollTsKey);
        }
        // A fresh document drops this stored value, while a reload from the cache keeps it.
        if (!isCachedData)
            appsGridParseDefaults().removeObjectForKey(kAppsGridParseLastGridRollXKey);

        setUpdateUrl(stringMember(dict, "updateUrl"));
        setUpdateAction(stringMember(dict, "updateAction"));
        setUpdateIcon(stringMember(dict, "updateIcon"));
        setUpdateTitle(stringMember(dict, "updateTitle"));
        const auto privacy = objectMember(dict, "nUB");
        setPrivacyUpdateId(privacy ? stringMember(*privacy, "id") : std::nullopt);
        setPrivacyUpdateTitle(privacy ? stringMember(*privacy, "t") : std::nullopt);
        setPrivacyUpdateUrl(privacy ? shownUrlMember(*privacy, "u") : std::nullopt);
        // These two are switched off whatever the document says.
        m_appCircleEnabled = false;
        m_tapJoyEnabled = false;
        m_fbLikeLink.set(stringOrZero(dict, "fbl"));
        m_aboutFBLink.set(stringOrZero(dict, "aboutFBUrl"));
        m_aboutTWLink.set(stringOrZero(dict, "aboutTWUrl"));
        m_appStoreGiftUrl.set(stringMember(dict, "giftUrl"));
        setPushNotificationsURL(stringMember(dict, "pnp"));

        // A missing list is parsed as an empty array, so the property holds an empty object and
        // not a null pointer.
        const auto promoTexts = arrayMember(dict, "sharingPromoText");
        setSharingPromoText(std::make_shared<const nlohmann::json>(
            parseSharingPromoTextArray(promoTexts ? *promoTexts : nlohmann::json::array())));

        setPromoText(stringMember(dict, "promoText"));
        setPromoHTML(stringMember(dict, "promoRichText"));
        if (const auto firstInstall = stringMember(dict, "firstInstall"))
            m_firstInstall = *firstInstall == "true";
        setNewsletterSubscribeBody(stringMember(dict, "news_body"));
        setNewsletterSubscribeSubject(stringMember(dict, "news_subject"));
        setNewsletterSubscribeToken(stringMember(dict, "subscriptionToken"));
        setNewsletterSubscribeEmail(stringMember(dict, "subscriptionEmail"));
        const auto subscribed = stringMember(dict, "subscribed");
        // The stored code is the text "true" itself or none; another answer, such as "false",
        // clears it.
        setNewsletterSubscriptionCode(subscribed && *subscribed == "true" ? subscribed : std::nullopt);
        setInAppNewsAlertURL(shownUrlMember(dict, "promoVideoUrl"));
        setInAppNewsAlertImpressionURL(stringMember(dict, "promoVideoImpressionUrl"));
        setInAppNewsAlertClickURL(stringMember(dict, "promoVideoClickUrl"));
        setInAppNewsAlertText(stringMember(dict, "promoVideoText"));
        setExtendedAppAttributes(objectMember(dict, "ext"));
        const auto rewardGames = arrayMember(dict, "rewardTargetGames");
        // The pointer is null when the list is missing, and it is lent only for the length of the
        // call.
        Y4RewardTargetGame::parseRewardTargetGames(rewardGames.get());

        // The news and the connectivity test run for fresh answers only, so loading the cache does
        // not repeat them.
        if (!isCachedData) {
            if (const auto newsNode = objectMember(dict, "news")) {
                // A copy is changed because the document is shared and read-only. The session
                // count replaces a value already there, while "reportingId" and "rp" are filled in
                // only where the news lacks them.
                nlohmann::json news = *newsNode;
                if (m_newsReportingId && !news.contains("reportingId"))
                    news["reportingId"] = *m_newsReportingId;
                news["appSession"] = Y4SessionCounter::getCount();
                if (!news.contains("rp"))
                    news["rp"] = m_sendRewardedPushParam ? "true" : "false";
                Y4News::sharedNews()->processNewsData(news);
            } else {
                // The news side is called for a fresh document without news as well, with a JSON
                // null in place of the node.
                Y4News::sharedNews()->processNewsData(nlohmann::json());
            }
            Y4ConnectivityTester::sharedTester()->testWithGridParameters(dict);
        }
        publishAnalyticsValues();
    }

    // This part runs without a document too; the attributes are then the ones left by the last
    // parsed grid.
    const auto ga = gaAttributes();
    Y4MediaGoogleAnalytics::gridDidUpdateWithGAAttributes(ga ? *ga : nlohmann::json());
    // Cleared together with the groups, so the preordered list cannot go on describing the old
    // ones.
    m_appsGridGroupsPreordered.reset();
    // Without a document the local list is empty, so the grid loses its groups while the
    // properties above keep their earlier values.
    m_appsGridGroups = std::move(groups);
}

// Turns a list of named text lists into an object of objects. For example,
// [{"name":"mail","list":[{"id":"en","text":"Hi"}]}] becomes {"mail":{"en":"Hi"}}. Entries of the
// wrong shape are skipped, and the result is an object even for bad input.
nlohmann::json Y4AppsGrid::parseSharingPromoTextArray(const nlohmann::json& array) {
    nlohmann::json result = nlohmann::json::object();
    if (!array.is_array())
        return result;
    for (const auto& element : array) {
        if (!element.is_object())
            continue;
        const auto name = stringMember(element, "name");
        auto list = element.find("list");
        if (!name || list == element.end() || !list->is_array())
            continue;
        nlohmann::json texts = nlohmann::json::object();
        for (const auto& entry : *list) {
            if (!entry.is_object())
                continue;
            const auto id = stringMember(entry, "id");
            const auto text = stringMember(entry, "text");
            // An entry needs both texts to count, and a later one with the same id replaces the
            // earlier one.
            if (id && text)
                texts[*id] = *text;
        }
        // A repeated name replaces the whole earlier object; the two lists are not merged. A list
        // without usable entries still leaves an empty object under its name.
        result[*name] = std::move(texts);
    }
    return result;
}

// Part of the parse: the four provider lists, the user data and the address come from the last
// provider-list answer while that is newer than the grid file and the grid lets the lists refresh alone.
void Y4AppsGrid::chooseAdProviderLists(const nlohmann::json& dict, double gridFileTime) {
    // Zero, the value when the document gives no interval, means that the lists come from the grid
    // itself.
    int refreshMinutes = 0;
    if (const auto ad = objectMember(dict, "ad")) {
        if (auto it = ad->find("adProvidersRefreshInMinutes"); it != ad->end())
            refreshMinutes = y4grid::intValue(*it);
    }
    const auto lastChecked = appsGridParseDefaults().objectForKey(kAppsGridParseLastCheckedAdProvidersKey);
    // With an interval of 30, lists checked at 5000 beat a file dated 4000, but lose to one dated
    // 6000. Equal times favour the grid, and so does an interval of 0. The length of the interval
    // plays no further part here.
    const bool storedWins =
        lastChecked && lastChecked->isNumber() && refreshMinutes > 0 && lastChecked->asReal() > gridFileTime;

    // Each list falls back on its own: if the stored answers win but one list was not stored, only
    // that one is taken from the grid document.
    const auto pick = [&](const char* storedKey, const char* gridKey) {
        if (storedWins)
            if (auto stored = storedArray(storedKey))
                return stored;
        return arrayMember(dict, gridKey);
    };
    setAdProvidersList(pick("adProvidersList", "adProviderPriority"));
    setAdRewardsProvidersList(pick("adRewardsProvidersList", "adRewardsProviders"));
    setFullScreenAdProvidersList(pick("fullScreenAdProvidersList", "fullPageAdProviders"));
    setVastAdProvidersList(pick("vastAdProvidersList", "vastAdProviders"));

    // The user data and the address follow the same choice as the lists, again with the document
    // as the fallback for each.
    JsonPtr userData = storedWins ? storedDictionary("userDataFromGrid") : nullptr;
    setUserDataFromGrid(userData ? userData : objectMember(dict, "uD"));
    OptString address = storedWins ? appsGridParseDefaults().stringForKey("my_WAN_IP") : std::nullopt;
    m_myWanIp.set(address ? address : addressValue(dict));
}

// --- The cache

bool Y4AppsGrid::saveGridData(const std::vector<std::uint8_t>& data) {
    // The first notification goes out before the write and the second only after it succeeded, so
    // a failed write is seen by observers as the first without the second. The box lives in this
    // call, and its pointer must not be kept.
    auto& center = pf::NotificationCenter::defaultCenter();
    Y4GridDataBox box{data};
    center.post(pf::Notification{kGridWillBeSavedNotification, &box, &box, nullptr});
    const std::string path = dataFilePath();
    if (!pf::writeFileAtomically(path, data))
        return false;
    // The file's time is the grid's age, read against the app's clock.
    Y4FileLib::touchFile(path);
    // Set after every write, because an atomic write puts a new file in place of the one that
    // carried the attribute.
    Y4Utils::addSkipBackupAttributeToItemAtPath(path);
    center.post(pf::Notification{kGridWasSavedNotification, &box, &box, nullptr});
    return true;
}

// The cache is read under the same bound that applies to configuration downloads.
std::size_t Y4AppsGrid::maxGridBytes() {
    return static_cast<std::size_t>(Y4DownloadLimits::limitFor(Y4DownloadKind::Configuration).maxBytes);
}

// True means that text was handed to the parse, not that the parse found a document in it.
bool Y4AppsGrid::updateAppsGridFromFile() {
    auto bytes = pf::readFileBytes(dataFilePath(), maxGridBytes());
    if (!bytes)
        return false;
    Y4GridDataBox box{std::move(*bytes)};
    pf::NotificationCenter::defaultCenter().post(pf::Notification{kGridWillBeLoadedNotification, &box, &box, nullptr});
    // Observers get the box itself and may change or remove its bytes while the notification is
    // posted. Removing them stops the load.
    if (!box.gData)
        return false;
    const std::string text(box.gData->begin(), box.gData->end());
    // Checked ahead of the parse, so an empty or broken file leaves the current groups alone
    // instead of emptying them.
    if (text.empty() || !pf::isValidUtf8(text))
        return false;
    updateAppsGridWithJSONStrIsCachedData(text, true);
    return true;
}

// The three paths build on one another: "y4gc" in the caches folder, then "y4gc/grid.zip" and
// "y4gc/grid". They are only put together here; nothing is created on disk.
std::string Y4AppsGrid::getGridZIPDir() {
    return pf::joinPath(pf::Sandbox::cachesPath(), "y4gc");
}

std::string Y4AppsGrid::getGridZIPPath() {
    return pf::joinPath(getGridZIPDir(), "grid.zip");
}

std::string Y4AppsGrid::getGridExtractedZIPPath() {
    return pf::joinPath(getGridZIPDir(), "grid");
}
