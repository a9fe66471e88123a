/*
 * Builds the backend requests, sends them and decides which base address the next one uses. A
 * switch kept in the user defaults selects between the normal and the fallback addresses: a
 * transport failure in executeRequest or a failed ping turns it on, and a ping answered with ok
 * turns it off. Tracking events pass through eventsJson, setJsonBodyForRequest and executeRequest,
 * and sendTrackingEvents may repeat that path once against another address. Errors travel back
 * through the error out-parameters, whose kind steers the retry.
 */
#include "PlumoSdk/Common/Network/PlumoAbstractBackendCommunication.h"

#include <cctype>

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// Stored in the user defaults, so the switch is shared by all instances that read it.
constexpr const char* kFallbackKey = "plumoHttpFallbackEnabled";

std::string abstractBackendCommunicationHostOf(const std::string& url) {
    return PlumoUrlParts::parse(url).host;
}
// A host without a dot is returned whole, because substr takes npos as "to the end".
std::string firstLabel(const std::string& host) {
    return host.substr(0, host.find('.'));
}

// For these two types eventsJson sends p3 and p4 relative to the current time instead of as they
// are.
bool isSessionType(const std::string& type) {
    return type == "CLIENT_PUBLISHER_SESSION" || type == "CLIENT_ADVERTISER_SESSION";
}

} // namespace

// The normal event address is worked out once, here; whether it or a proxy is used is decided anew
// for each request.
PlumoAbstractBackendCommunication::PlumoAbstractBackendCommunication(
    const std::string& restUrl, const std::string& fallbackRestUrl, const std::string& devFallbackRestUrl,
    const std::string& appId, const std::string& apiKey, const std::string& userAgent)
    : m_restUrl(restUrl), m_fallbackRestUrl(fallbackRestUrl), m_devFallbackRestUrl(devFallbackRestUrl),
      m_eventRestUrl(PlumoUtils::getBackendUrl(PlumoBackendUrls::get(PlumoBackendUrls::DevEvents),
                                               PlumoBackendUrls::get(PlumoBackendUrls::ProductionApi), true, true)),
      m_appId(appId), m_appVersion(PlumoUtils::appVersion()), m_apiKey(apiKey), m_userAgent(userAgent + " gzip") {}

PlumoAbstractBackendCommunication::~PlumoAbstractBackendCommunication() {
    PlumoLogger::logDealloc("PlumoAbstractBackendCommunication", this);
}

PlumoHttpRequest
PlumoAbstractBackendCommunication::createRequestWithUrlString(const std::string& url,
                                                              const std::optional<std::string>& method) const {
    return createRequestWithUrl(url, method, true);
}

PlumoHttpRequest PlumoAbstractBackendCommunication::createRequestWithUrl(const std::string& url,
                                                                         const std::optional<std::string>& method,
                                                                         bool withUserAgent) const {
    PlumoHttpRequest request;
    // The URL has to be set before addPlumoTargetForRequest runs, which reads the host from it.
    request.url = url;
    request.method = method;
    request.timeout = 30;
    addGzipAcceptanceForRequest(request);
    addPlumoTargetForRequest(request);
    if (withUserAgent)
        request.setHeader("User-Agent", m_userAgent);
    return request;
}

void PlumoAbstractBackendCommunication::setJsonContentTypeForRequest(PlumoHttpRequest& request) {
    request.setHeader("Content-Type", "application/json");
}

// Returns the text that became the body. None has two meanings: without JSON the body and the
// error stay untouched, while a failed conversion reports through error. The content type is set
// in either case.
std::optional<std::string>
PlumoAbstractBackendCommunication::setJsonBodyForRequest(const std::optional<nlohmann::json>& json,
                                                         PlumoHttpRequest& request, std::optional<pf::Error>& error) {
    setJsonContentTypeForRequest(request);
    if (!json)
        return std::nullopt;
    const auto text = PlumoUtils::convertJsonToString(*json, error);
    if (!text)
        return std::nullopt;
    request.body = *text;
    return text;
}

void PlumoAbstractBackendCommunication::addGzipAcceptanceForRequest(PlumoHttpRequest& request) {
    request.setHeader("Accept-Encoding", "gzip");
}

// Derives the target header from the host. The rules run from the known prefixes to the general
// one and the first match wins; a URL without a host gets no header.
void PlumoAbstractBackendCommunication::addPlumoTargetForRequest(PlumoHttpRequest& request) {
    const std::string host = abstractBackendCommunicationHostOf(request.url);
    if (host.empty())
        return;
    // The production entry ends in a dot, so it matches the whole first label: "api." fits "api.x"
    // but not "api-2.x". The proxy entries have no dot and also match longer labels.
    const std::pair<std::string, const char*> table[] = {
        {firstLabel(abstractBackendCommunicationHostOf(PlumoBackendUrls::get(PlumoBackendUrls::ProductionApi))) + ".",
         "1"},
        {firstLabel(abstractBackendCommunicationHostOf(PlumoBackendUrls::get(PlumoBackendUrls::Proxy))), "1"},
        {"sdk-", "sdk"},
        {firstLabel(abstractBackendCommunicationHostOf(PlumoBackendUrls::get(PlumoBackendUrls::DevProxy))), "sdk"},
    };
    // A base address without a host yields an empty prefix, or just "." for production. An empty
    // prefix would fit any host, so such entries are passed over.
    for (const auto& [prefix, value] : table)
        if (!prefix.empty() && prefix != "." && NSString_PlumoUtils::startsWith(host, prefix)) {
            request.setHeader("X-Plumo-Target", value);
            return;
        }
    // Numbered production instances: digits and a hyphen ("3-api...").
    size_t digits = 0;
    // The cast is needed because isdigit is undefined for negative char values.
    while (digits < host.size() && std::isdigit(static_cast<unsigned char>(host[digits])))
        ++digits;
    if (digits > 0 && digits < host.size() && host[digits] == '-') {
        request.setHeader("X-Plumo-Target", "1");
        return;
    }
    // Otherwise the part before the first hyphen names the target: "test7-api.x" gives "test7". A
    // first label without a hyphen leaves the header unset.
    const std::string label = firstLabel(host);
    const size_t dash = label.find('-');
    if (dash != std::string::npos)
        request.setHeader("X-Plumo-Target", label.substr(0, dash));
}

// Returns the body for a 2xx status; otherwise returns none and always sets error, which
// sendTrackingEvents relies on when it dereferences it. No answer while online with the proxy
// enabled gives ServerNetworkingError, and an answer with another status gives HttpResponseError
// carrying that status.
std::optional<std::string> PlumoAbstractBackendCommunication::executeRequest(const PlumoHttpRequest& request,
                                                                             std::optional<pf::Error>& error) {
    const std::string method = request.method.value_or("GET");
    PlumoLogger::debug("REST " + method + "...");
    const auto response = PlumoHttpConnection::send(request);
    if (response.error) {
        // When the device is offline or the proxy is disabled, the transport's error passes
        // through unchanged and the fallback switch stays as it was.
        if (!PlumoUtils::isOnline() || !m_proxyEnabled) {
            error = response.error;
            return std::nullopt;
        }
        // The failed request is not repeated here. The switch affects the next address that is
        // resolved, so a retry is up to the caller.
        setHttpFallback(true);
        // The kind decides the fallback; the transport's reason and the host say what the user can fix.
        std::string reason = response.error->message;
        if (const std::string host = abstractBackendCommunicationHostOf(request.url); !host.empty())
            reason += " (" + host + ")";
        error = plumo::makeError("ServerNetworkingError", 1, reason);
        return std::nullopt;
    }
    PlumoLogger::debug("REST " + method + " response code " + std::to_string(response.status) +
                       " with reason: " + PlumoHttpConnection::reasonPhrase(response.status));
    if (response.status >= 200 && response.status <= 299)
        return response.body;
    // The server did answer, so the fallback switch is left alone.
    error = plumo::makeError("HttpResponseError", response.status);
    return std::nullopt;
}

// The result is a copy of the fallback's error with only the message replaced, so callers that
// test the kind see that of the last attempt.
pf::Error PlumoAbstractBackendCommunication::failedWithFallback(const pf::Error& backend, const pf::Error& fallback) {
    pf::Error error = fallback;
    error.message =
        "the backend failed: " + backend.message + "; the fallback tried next failed too: " + fallback.message;
    return error;
}

std::optional<nlohmann::json> PlumoAbstractBackendCommunication::getJsonBody(const std::string& data,
                                                                             std::optional<pf::Error>& error) {
    return PlumoUtils::convertStringToJson(data, error);
}

bool PlumoAbstractBackendCommunication::isHttpFallbackEnabled() {
    return pf::UserDefaults::standard().boolForKey(kFallbackKey);
}

void PlumoAbstractBackendCommunication::setHttpFallback(bool on) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool(kFallbackKey, on);
    defaults.synchronize();
}

// The switch is read on each call, so a change takes effect with the next request and the object
// need not be rebuilt.
std::string PlumoAbstractBackendCommunication::resolveRestUrl() const {
    if (!isHttpFallbackEnabled())
        return m_restUrl;
    return PlumoUtils::isDevBackendEnabled() ? m_devFallbackRestUrl : m_fallbackRestUrl;
}

// With the switch on, events go to the proxy addresses from PlumoBackendUrls, not to the fallback
// addresses given to the constructor.
std::string PlumoAbstractBackendCommunication::getEventRestUrl() const {
    if (!isHttpFallbackEnabled())
        return m_eventRestUrl;
    return PlumoBackendUrls::get(PlumoUtils::isDevBackendEnabled() ? PlumoBackendUrls::DevProxy
                                                                   : PlumoBackendUrls::Proxy);
}

// Changes state, so call it once per attempt. With a custom events address set, the first call
// returns that address and raises m_eventsBaseUrlUsed; a second call with the flag still up lowers
// it and returns the regular address. That is how a retry moves away from the custom one.
std::string PlumoAbstractBackendCommunication::resolveEventRestUrl() {
    if (m_eventsBaseUrlUsed) {
        m_eventsBaseUrlUsed = false;
        return getEventRestUrl();
    }
    if (NSString_PlumoUtils::hasText(m_eventsBaseUrl)) {
        m_eventsBaseUrlUsed = true;
        return *m_eventsBaseUrl;
    }
    return getEventRestUrl();
}

// Appends the parameters shared by backend calls and returns true only if the keychain id was sent
// as vdId. With forceAdId the device id goes out as advertisingId whatever its kind, and no vdId
// is added.
bool PlumoAbstractBackendCommunication::addCommonParams(std::string& url, bool doTransition, bool forceAdId) const {
    std::optional<std::string> transitionId;
    if (doTransition && PlumoUtils::isVendorIdSupported()) {
        const std::string base = PlumoUtils::getKeychainBaseID();
        // The transition id matters only while the device id is an advertising id: the request
        // then carries both, advertisingId and the keychain id as vdId.
        if (m_isDeviceIdAdId && NSString_PlumoUtils::hasText(base))
            transitionId = base;
    }
    const long long ts = PlumoUtils::currentTimeMillis();
    // The hash covers app id, API key, time and device id in exactly this order. The time is read
    // once because the same value must be hashed and sent as ts; the key itself enters only the
    // hash.
    const std::string s = PlumoUtils::encodeToSha1(m_appId + m_apiKey + std::to_string(ts) + m_deviceId);
    // After this the URL has a question mark, so callers can add further parameters with a plain
    // ampersand.
    url += url.find('?') == std::string::npos ? "?" : "&";
    url += "appId=" + m_appId;
    url += "&ts=" + std::to_string(ts);
    url += "&s=" + s;
    url += "&platform=" + PlumoUtils::getPlatform();
    url += std::string("&lv=") + plumo::kSdkVersion;
    url += "&osv=" + PlumoUtils::osVersion();
    url += "&dm=" + PlumoUtils::deviceModel();
    if (m_isDeviceIdAdId || forceAdId)
        url += "&advertisingId=" + m_deviceId;
    bool sentTransition = false;
    if (!forceAdId) {
        if (transitionId) {
            url += "&vdId=" + *transitionId;
            sentTransition = true;
        } else if (!m_isDeviceIdAdId) {
            // Without a transition id, a device id that is not an advertising id is sent as vdId.
            // If it is one, it already went out above and vdId is left out.
            url += "&vdId=" + m_deviceId;
        }
    }
    url += std::string("&advertisingOptOut=") + (m_advertisingOptOut ? "true" : "false");
    url += "&wifi=" + std::to_string(PlumoUtils::networkValue());
    return sentTransition;
}

// Builds the array for the request body, with numbers written as strings. Events without an SDK
// version are skipped, so the array can be shorter than the input or empty. The three ids for
// device, publisher and advertiser are sent as empty strings when absent, while the other optional
// fields are left out.
nlohmann::json PlumoAbstractBackendCommunication::eventsJson(const std::vector<PlumoTrackingEvent>& events,
                                                             std::int64_t now) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : events) {
        if (e.sdkVersion.empty())
            continue;
        nlohmann::ordered_json o;
        if (!e.reportingId.empty())
            o["reportingId"] = e.reportingId;
        o["advertisingId"] = e.advertisingId.value_or("");
        o["publisherId"] = e.publisherId.value_or("");
        o["advertiserId"] = e.advertiserId.value_or("");
        o["appVersion"] = e.appVersion;
        o["lv"] = e.sdkVersion;
        o["osv"] = e.osVersion;
        o["dm"] = e.deviceModel;
        o["seqNum"] = std::to_string(e.sequenceNumber);
        o["wifi"] = std::to_string(e.network);
        // Times are relative to now, so past events are negative: one stamped 5000 before now
        // gives "-5000".
        o["offset"] = std::to_string(e.timestamp - now);
        const std::string type = e.type.value_or("");
        o["type"] = type;
        if (!e.paramater1.empty())
            o["p1"] = e.paramater1;
        if (!e.paramater2.empty())
            o["p2"] = e.paramater2;
        const bool session = isSessionType(type);
        // With now at 1000000, a session event's p3 of 998000 becomes "-2000"; for other types it
        // stays "998000".
        o["p3"] = std::to_string(session ? e.paramater3 - now : e.paramater3);
        o["p4"] = std::to_string(session ? e.paramater4 - now : e.paramater4);
        if (e.paramater5 && !e.paramater5->empty())
            o["p5"] = *e.paramater5;
        if (!e.paramater6.empty())
            o["p6"] = e.paramater6;
        if (e.data && !e.data->empty())
            o["data"] = *e.data;
        if (!e.servingId.empty())
            o["servingId"] = e.servingId;
        if (e.campaignId > 0)
            o["campaignId"] = std::to_string(e.campaignId);
        const std::pair<const char*, std::int32_t> locations[] = {
            {"lo", e.lo}, {"lu", e.lu}, {"lx", e.lx}, {"ly", e.ly}};
        // Zero is a real value here and is sent; a negative one means there is nothing to send.
        for (const auto& [k, v] : locations)
            if (v >= 0)
                o[k] = std::to_string(v);
        if (!e.adUnitId.empty())
            o["adUnitId"] = e.adUnitId;
        if (e.pt && !e.pt->empty())
            o["pt"] = *e.pt;
        // The list holds plain json values, so the ordered object is converted by way of its text.
        // Plain json sorts its keys by name, so the order of the assignments above does not
        // matter.
        list.push_back(nlohmann::json::parse(o.dump()));
    }
    return list;
}

// Makes at most one retry. A custom events address that answers with an error status is followed
// by the regular address; a regular address that cannot be reached is followed by the proxy, if
// the switch was off before. The urlFallback flag marks the second attempt, and each attempt
// builds its URL, time and offsets afresh.
bool PlumoAbstractBackendCommunication::sendTrackingEvents(const std::vector<PlumoTrackingEvent>& events,
                                                           const std::string& appType, bool urlFallback,
                                                           std::optional<pf::Error>& error) {
    PlumoLogger::debug("Events posting ...");
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    std::string url = resolveEventRestUrl() + "/rest/event/v3/events";
    addCommonParams(url, false, true);
    url += "&appType=" + NSString_PlumoUtils::toUpper(appType) + "&appVersion=" + m_appVersion;
    auto request = createRequestWithUrlString(url, std::string("POST"));
    std::optional<pf::Error> bodyError;
    if (!setJsonBodyForRequest(eventsJson(events, now), request, bodyError)) {
        error = bodyError;
        return false;
    }
    // This must be read before the request is sent, because executeRequest may turn the switch on
    // while failing. Read afterwards, it would suppress the retry through the proxy.
    const bool switchWasOn = isHttpFallbackEnabled() && !m_eventsBaseUrlUsed;
    PlumoLogger::debug(" " + url + "...");
    std::optional<pf::Error> sendError;
    if (executeRequest(request, sendError)) {
        m_eventsBaseUrlUsed = false;
        PlumoLogger::debug("Events posted");
        return true;
    }
    // The flag is still up here, so the nested call's resolveEventRestUrl lowers it and picks the
    // regular address.
    if (m_eventsBaseUrlUsed && plumo::isErrorOfKind(*sendError, "HttpResponseError"))
        return sendTrackingEvents(events, appType, true, error);
    // Any other failure at the custom address ends the attempt without a retry; lowering the flag
    // lets the next batch try that address again.
    if (m_eventsBaseUrlUsed) {
        m_eventsBaseUrlUsed = false;
    } else if (!urlFallback && !switchWasOn && plumo::isErrorOfKind(*sendError, "ServerNetworkingError")) {
        // executeRequest has just turned the switch on, so the nested call resolves to the proxy.
        return sendTrackingEvents(events, appType, true, error);
    }
    PlumoLogger::debug("Events post failed");
    error = sendError;
    return false;
}

void PlumoAbstractBackendCommunication::sendPingRequest() {
    PlumoLogger::debug("sendPingRequest ...");
    // The ping goes to the normal address even while the switch is on, which is how a recovered
    // backend gets noticed.
    const std::string url = m_restUrl + "/rest/event/ping/default";
    auto request = createRequestWithUrlString(url, std::string("POST"));
    PlumoLogger::debug(" " + url + "...");
    std::optional<pf::Error> error;
    const auto body = executeRequest(request, error);
    // Unlike in executeRequest, any failure turns the switch on here, including an error status or
    // being offline.
    if (error) {
        setHttpFallback(true);
        PlumoLogger::debug("sendPingRequest failed");
        return;
    }
    PlumoLogger::debug("Ping response " + *body);
    // The whole body is compared without regard to case: "OK" turns the switch off, while any
    // other text, even with a 2xx status, turns it on.
    setHttpFallback(NSString_PlumoUtils::toLower(*body) != "ok");
}
