// The grid request's query and body, and the standard query parameters that other backend requests borrow.
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridInstalls.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// An empty input gives an empty array, not null, because the list starts as an array. {"a", "b"}
// becomes [{"id":"a"},{"id":"b"}].
nlohmann::json schemeObjects(const std::vector<std::string>& schemes) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& scheme : schemes)
        list.push_back(nlohmann::json{{"id", scheme}});
    return list;
}

} // namespace

// Created on first use, so a null m_optionalParams means that no parameter was ever added. Readers
// test the pointer and must not call this just to look.
nlohmann::ordered_json& Y4AppsGrid::optionalParams() {
    if (!m_optionalParams)
        m_optionalParams = std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object());
    return *m_optionalParams;
}

nlohmann::json& Y4AppsGrid::optionalBodyParams() {
    if (!m_optionalBodyParams)
        m_optionalBodyParams = std::make_unique<nlohmann::json>(nlohmann::json::object());
    return *m_optionalBodyParams;
}

// Adding a key a second time replaces its value and keeps its place in the order.
void Y4AppsGrid::addOptionalUrlParameterForKey(const std::string& value, const std::string& key) {
    optionalParams()[key] = value;
}

// Looks without creating the object, which a const method could not do. A missing key and a value
// that is not text both give none.
Y4AppsGrid::OptString Y4AppsGrid::getOptionalParameterForKey(const std::string& key) const {
    if (!m_optionalParams)
        return std::nullopt;
    auto it = m_optionalParams->find(key);
    if (it == m_optionalParams->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void Y4AppsGrid::addOptionalBodyParameterForKey(const nlohmann::json& value, const std::string& key) {
    optionalBodyParams()[key] = value;
}

// The flag has no effect; both overloads return the same parameters.
nlohmann::ordered_json Y4AppsGrid::genericUrlParameters(bool) {
    return genericUrlParameters();
}

// The parameters shared by the grid and news URLs. Flags are sent as texts in two styles, "1"/"0"
// for "y4msg" and "true"/"false" for "wifi". "countryCodeOverride" and "iBAD" are left out
// altogether when they do not apply, not sent empty or false.
nlohmann::ordered_json Y4AppsGrid::genericUrlParameters() {
    const auto reach = Y4ReachabilityObserver::sharedObserver();
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["v"] = Y4AppsGridItem::getAppVersion();
    p["lv"] = Y4Velhaven::getLibVersion();
    p["model"] = Y4UIDeviceHardware::platform();
    p["uid"] = Y4Utils::appUUID();
    p["os"] = pf::Device::current().systemVersion;
    p["lc"] = Y4LocalizationLib::getUserLanguageSetting();
    p["y4msg"] = Y4News::canUseSmsView() ? "1" : "0";
    p["wifi"] = reach->hasWifiInternetReachability() ? "true" : "false";
    if (const auto country = countryCodeOverride())
        p["countryCodeOverride"] = *country;
    if (pf::UserDefaults::standard().boolForKey("y4adtrackingdisabled"))
        p["iBAD"] = "true";
    return p;
}

// Builds on the generic parameters and adds what only the grid request sends. Values that may be
// missing add no key. Building the query is not free of effects: with the rewarded push flag set,
// it also marks the session in Y4EventManager.
nlohmann::ordered_json Y4AppsGrid::getGridRequestQueryParameters() {
    nlohmann::ordered_json p = genericUrlParameters();
    p["appname"] = Y4AppsGridItem::getAppURLScheme();
    p["last_update"] = getGridLastTimeUpdatedStr();
    if (m_sendRewardedPushParam) {
        p["rp"] = "true";
        Y4EventManager::setRewardedPushInSession();
    }
    if (const auto payload = pushPayloadDataToSend())
        p["pnd"] = *payload;
    const pf::Screen& screen = pf::Screen::main();
    const pf::Rect bounds = screen.bounds();
    // Sizes are rounded to whole numbers and the scale keeps one decimal, so 375 is sent as "375"
    // and a scale of 2 as "2.0".
    p["h"] = y4grid::formatNumber("%.0f", bounds.size.height);
    p["w"] = y4grid::formatNumber("%.0f", bounds.size.width);
    p["ssc"] = y4grid::formatNumber("%.1f", screen.scale());
    if (const auto vendorId = Y4Utils::getY4VendorId())
        p["vid"] = *vendorId;
    if (const auto advertisingId = Y4Utils::getY4AdvertisingId())
        p["aid"] = *advertisingId;
    p["agp"] = getAgeGatePassedParameter();
    p["vsg"] = m_videoSharingGalleryEnabled ? "true" : "false";
    p["tzo"] = Y4Utils::getTimeZoneOffsetNumber();
    if (const auto playerId = currentPlayerId())
        p["pid"] = *playerId;
    // Seconds times 1000 give milliseconds; "%.0f" writes them as plain digits without an
    // exponent, so 1.5 seconds would be "1500".
    p["ts"] = y4grid::formatNumber("%.0f", pf::Date::now().timeIntervalSince1970() * 1000.0);
    if (const auto rollTs = pf::UserDefaults::standard().stringForKey("lastGridRollTs"))
        p["gridTs"] = *rollTs;
    // Merged last, so an optional parameter with the key of a standard one, such as "v", replaces
    // the standard value.
    if (m_optionalParams)
        for (auto it = m_optionalParams->begin(); it != m_optionalParams->end(); ++it)
            p[it.key()] = it.value();
    return p;
}

// "ut" and "newsTs" are set after the optional parameters were merged and therefore win over
// optional ones with the same keys. baseURL must not carry a query of its own, since "?" is always
// appended. In the news debug mode the timestamp is sent as "0" in place of the stored one.
std::string Y4AppsGrid::createGridUrlWithParamsGetNews(const std::string& baseURL, bool getNews) {
    nlohmann::ordered_json p = getGridRequestQueryParameters();
    p["ut"] = std::to_string(getUserUsageTimeForUrl());
    if (getNews)
        p["newsTs"] = Y4News::sharedNews()->debugMode() ? std::string("0") : std::to_string(Y4News::getNewsTimestamp());
    return baseURL + "?" + createQueryStringFromDict(&p);
}

// Null selects the generic parameters. An empty object is not null and is encoded as it is.
std::string Y4AppsGrid::createQueryStringFromDict(const nlohmann::ordered_json* dict) {
    if (!dict) {
        const auto standard = genericUrlParameters();
        return Y4URLUtils::createQueryStringFromDict(standard);
    }
    return Y4URLUtils::createQueryStringFromDict(*dict);
}

// The url must already contain a query, because the parameters are joined with "&". The null
// argument asks for the generic set.
std::string Y4AppsGrid::createNewsUrlByAddingStdParams(const std::string& url) {
    return url + "&" + createQueryStringFromDict(nullptr);
}

// Lists the known app schemes under "sAs" and the installed ones under "iAs". Each call also
// replaces the installed apps cache with the list just found, so the cache matches what was last
// put in a body.
std::string Y4AppsGrid::getGridRequestBody() {
    nlohmann::json body = nlohmann::json::object();
    const auto known = Y4AppsGridInstalls::getAllKnownY4AppsFromInfoPlist();
    body["sAs"] = schemeObjects(known);
    const auto installed = Y4AppsGridInstalls::getInstalledAppsForSchemes(known);
    Y4AppsGridInstalls::sharedInstalls()->setInstalledAppsCache(installed);
    body["iAs"] = schemeObjects(installed);

    // Collected apart from the body so that "uD" is left out when neither the year nor the gender
    // is known.
    nlohmann::json userData = nlohmann::json::object();
    if (const auto year = getAgeGateYearParameter())
        userData["aGBY"] = *year;
    // Tests that a gender was stored at all, so an unset one is not sent as a value.
    if (pf::UserDefaults::standard().objectForKey("y4usersgender"))
        userData["aGG"] = getUsersGender();
    if (!userData.empty())
        body["uD"] = std::move(userData);

    // Runs last, so an optional member overrides a built one. A member named "uD" replaces the
    // whole object; the two are not merged.
    if (m_optionalBodyParams)
        for (auto it = m_optionalBodyParams->begin(); it != m_optionalBodyParams->end(); ++it)
            body[it.key()] = it.value();
    return Y4Utils::jsonStringWithObject(body).value_or("{}");
}
