/*
 * Fetches the configuration for the publisher and advertiser sides, resolves click links to their
 * final address and reports impressions. A fetch builds its URL on the current backend, sends it,
 * and on a server networking failure calls itself once more with urlFallback set, provided the
 * fallback switch was off when it started. A click link is first moved to the backend in use and
 * given its parameters. It then goes round a loop that sends one request per hop, while the
 * redirect delegate judges each Location and holds the result.
 */
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"

#include "Platform/Core/RunLoop.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// The failing URL is always in the text, after the description if there is one, as in "cancelled:
// <url>".
pf::Error urlError(int code, const std::string& failingUrl, const std::string& description = {}) {
    return pf::Error{kPlumoUrlErrorDomain, code, description.empty() ? failingUrl : description + ": " + failingUrl};
}

std::optional<nlohmann::json> configFromBody(const std::string& body, std::optional<pf::Error>& error) {
    auto json = PlumoAbstractBackendCommunication::getJsonBody(body, error);
    if (!json)
        return std::nullopt;
    // Valid JSON can still be an array, a number or null. Adding the version below needs an
    // object: the string key would throw on an array or a number.
    if (!json->is_object()) {
        error = pf::Error{"pf.json", 3840, "configuration is not an object"};
        return std::nullopt;
    }
    (*json)["plumoSdkLibVersion"] = plumo::kSdkVersion;
    return json;
}

} // namespace

// --- Redirect follower

bool PlumoPublisherBackendCommunicationRedirectDelegate::willRedirectTo(const std::string& location) {
    // Returns true when the loop should request the next hop. When it returns false, m_finished is
    // set and m_url or m_error holds the outcome. The count includes the redirect being judged, so
    // it is 1 for the first.
    ++m_redirectCount;
    if (m_redirectCount >= 2)
        m_prevUrl = m_url;
    m_url = location;
    PlumoLogger::debug("Plumo tracker url: " + location);
    // Without resolving, the first Location is the answer exactly as received, with none of the
    // repairs or checks below.
    if (!m_resolveEnabled) {
        PlumoLogger::debug("Plumo click url resolved: " + location);
        m_finished = true;
        return false;
    }
    if (m_redirectCount >= 2) {
        const auto parts = PlumoUrlParts::parse(*m_url);
        if ((parts.scheme.empty() || parts.host.empty()) && m_prevUrl && !m_url->empty()) {
            const std::string path = (*m_url)[0] == '/' ? m_url->substr(1) : *m_url;
            m_url = PlumoUrlParts::resolve(*m_prevUrl, "/") + path;
            PlumoLogger::debug("Plumo malformed tracker url: " + *m_url);
        }
    }
    // Five redirects are followed and the sixth ends the chain. No error is set, so the sixth
    // address becomes the result without having been requested.
    if (m_redirectCount >= 6) {
        PlumoLogger::debug("Max redirects 5 reached. Last URL: " + *m_url);
        m_finished = true;
        return false;
    }
    PlumoLogger::debug("Next URL: " + *m_url);
    // The marker may stand anywhere in the address. It ends the chain as an error, so the caller
    // gets no URL to open.
    if (m_url->find("plumostopdeeplinking") != std::string::npos) {
        PlumoLogger::debug("Redirecting canceled (magic): " + *m_url);
        m_error = urlError(-999, *m_url, "cancelled");
        m_finished = true;
        return false;
    }
    // The store page's address is itself the wanted result, so the chain stops before requesting
    // that page. The comparison is exact and relies on parse() having lowered the host.
    if (PlumoUrlParts::parse(*m_url).host == PlumoBackendUrls::storeWebHost()) {
        PlumoLogger::debug("Got known redirect URL: " + *m_url);
        m_finished = true;
        return false;
    }
    return true;
}

// The other methods here write m_finished directly and leave the run loop alone. This setter also
// stops the main loop when it is given true on the main thread.
void PlumoPublisherBackendCommunicationRedirectDelegate::setFinished(bool v) {
    m_finished = v;
    if (v && pf::RunLoop::main().isMainThread())
        pf::RunLoop::main().stop();
}

// A status such as 404 is only recorded, not turned into an error. resolveDeepLinkForUrl() judges
// it once the loop has ended.
void PlumoPublisherBackendCommunicationRedirectDelegate::didReceiveResponse(int status) {
    m_statusCode = status;
    PlumoLogger::debug("Got response: " + std::to_string(status));
}

void PlumoPublisherBackendCommunicationRedirectDelegate::didFinishLoading() {
    PlumoLogger::debug("No more redirection. Last URL: " + m_url.value_or("(null)"));
    m_finished = true;
}

// The URL reached so far stays in m_url, but the error takes precedence when the loop's outcome is
// read.
void PlumoPublisherBackendCommunicationRedirectDelegate::didFail(const pf::Error& error) {
    PlumoLogger::debug("Got error: " + error.description());
    m_error = error;
    m_finished = true;
}

// --- Publisher client

PlumoPublisherBackendCommunication::PlumoPublisherBackendCommunication(const std::string& appId,
                                                                       const std::string& apiKey,
                                                                       const std::string& /*advertisingId*/,
                                                                       const std::string& userAgent)
    : PlumoAbstractBackendCommunication(
          PlumoUtils::getBackendUrl(PlumoBackendUrls::get(PlumoBackendUrls::DevPublisher),
                                    PlumoBackendUrls::get(PlumoBackendUrls::ProductionApi), false, true),
          PlumoBackendUrls::get(PlumoBackendUrls::Proxy), PlumoBackendUrls::get(PlumoBackendUrls::DevProxy), appId,
          apiKey, userAgent) {}

// Returns the configuration, or none with the error set. The retry passes through the whole method
// again, so its URL is built on whatever resolveRestUrl() gives by then, and its urlFallback of
// true keeps it from retrying a second time.
std::optional<nlohmann::json> PlumoPublisherBackendCommunication::
    fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
        const std::optional<std::vector<std::string>>& installed,
        const std::optional<std::vector<std::string>>& unInstalled, std::int64_t lastConfigTimestamp,
        std::optional<bool> ageGate, std::optional<int> ageGateYear, std::optional<int> ageGateGender,
        const std::optional<std::string>& testVar, std::optional<bool> gameWallFallback, bool urlFallback,
        std::optional<unsigned> offersType, std::optional<pf::Error>& error) {
    std::string url = resolveRestUrl() + "/rest/publisher/v2/devices/";
    // Remembers whether this URL carried the keychain base id, which may be erased only after the
    // backend has answered with success.
    const bool transitioned = addCommonParams(url, true, false);
    url += "&appVersion=" + appVersion();
    url += "&lastResponseTs=" + std::to_string(lastConfigTimestamp);
    url += "&lc=" + PlumoUtils::getLanguageCode();
    url += std::string("&ug=") + (PlumoUtils::isAppUpgraded() ? "1" : "0");
    // Three states in one number: 0 when the gate was not answered, 1 for true and 2 for false.
    // The year and gender below are left out entirely when unset.
    url += "&ag=" + std::to_string(!ageGate ? 0 : *ageGate ? 1 : 2);
    if (ageGateYear)
        url += "&agy=" + std::to_string(*ageGateYear);
    if (ageGateGender)
        url += "&agg=" + std::to_string(*ageGateGender);
    // Escaped because this is free text: an '&' or '=' in it would otherwise be read as query
    // syntax.
    if (testVar)
        url += "&eti=" + NSString_PlumoUtils::stringByEscapingToURLQuery(*testVar);
    if (gameWallFallback)
        url += std::string("&gwf=") + (*gameWallFallback ? "1" : "0");
    // The value is sent one lower: 3 goes out as "&ot=2" and 1 as "&ot=0". Zero goes out as "&ot="
    // with nothing after it, which differs from an unset value, where the parameter is missing.
    if (offersType)
        url += *offersType == 0 ? std::string("&ot=") : "&ot=" + std::to_string(*offersType - 1);
    if (NSString_PlumoUtils::hasText(testVendorId()))
        url += "&testVendorId=" + *testVendorId();

    // Starts as an object, not null, so that "{}" is posted when neither list has entries. An
    // empty list is treated like an absent one.
    nlohmann::json body = nlohmann::json::object();
    if (installed && !installed->empty())
        body["installed"] = *installed;
    if (unInstalled && !unInstalled->empty())
        body["uninstalled"] = *unInstalled;
    auto request = createRequestWithUrlString(url, std::string("POST"));
    if (!setJsonBodyForRequest(body, request, error))
        return std::nullopt;
    // This dump() is strict and throws on text that is not valid UTF-8, so it stays behind the
    // body check above.
    PlumoLogger::debug("Fetching configuration from " + url + " with body " + body.dump() + "...");
    // Read before sending, because the switch is shared by all clients and may change while this
    // request runs. What counts is which backend this request was built for.
    const bool switchWasOn = isHttpFallbackEnabled();
    // Kept apart from the caller's error, so that a first failure followed by a successful retry
    // leaves no error behind.
    std::optional<pf::Error> sendError;
    const auto data = executeRequest(request, sendError);
    if (!data) {
        // Retries only a first attempt that was made with the switch off and failed with this kind
        // of error. Other failures go to the caller unchanged.
        if (!urlFallback && !switchWasOn && plumo::isErrorOfKind(*sendError, "ServerNetworkingError")) {
            auto config =
                fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                    installed, unInstalled, lastConfigTimestamp, ageGate, ageGateYear, ageGateGender, testVar,
                    gameWallFallback, true, offersType, error);
            // Both attempts failed, so the two errors are joined. With only the second, the report
            // would hide why the first backend could not be used.
            if (!config && error)
                error = failedWithFallback(*sendError, *error);
            return config;
        }
        error = sendError;
        return std::nullopt;
    }
    PlumoLogger::debug("Fetched configuration");
    // Reached only after a 2xx answer. Erasing the id sooner would lose it if the request failed,
    // and the next fetch could not send it again. It is erased even if the body below proves
    // unreadable.
    if (transitioned) {
        PlumoLogger::debug("Transitioned ids");
        PlumoUtils::setKeychainBaseID("");
    }
    return configFromBody(*data, error);
}

std::optional<std::string> PlumoPublisherBackendCommunication::resolveClickUrl(const std::string& clickUrl,
                                                                               const std::string& clickParams,
                                                                               bool resolveEnabled, bool useUserAgent,
                                                                               std::optional<pf::Error>& error) {
    PlumoLogger::debug("resolveClickUrl(" + clickUrl + ")");
    const std::string url = clickRequestUrl(clickUrl, clickParams);
    const auto resolved = resolveDeepLinkForUrl(url, resolveEnabled, useUserAgent, error);
    // The error is tested too, so callers must pass it in empty: one left over from an earlier
    // call would discard a good result.
    if (!resolved || error)
        return std::nullopt;
    const auto parts = PlumoUrlParts::parse(*resolved);
    // With resolving off, the Location is returned untouched and may be relative. Such an address
    // cannot be opened on its own, so a scheme and a host are both required here.
    if (parts.scheme.empty() || parts.host.empty()) {
        error = urlError(-1, *resolved, "Malformed url");
        return std::nullopt;
    }
    return resolved;
}

// Builds the first request of a click. The base is changed before the parameters are added, so the
// switch decides the host whichever backend the link was written for.
std::string PlumoPublisherBackendCommunication::clickRequestUrl(const std::string& clickUrl,
                                                                const std::string& clickParams) const {
    std::string url = clickUrl;
    const bool on = isHttpFallbackEnabled();
    auto rebase = [&](const std::string& from, const std::string& to) {
        if (!from.empty() && NSString_PlumoUtils::startsWith(url, from)) {
            url = to + url.substr(from.size());
            return true;
        }
        return false;
    };
    if (PlumoUtils::isDevBackendEnabled()) {
        const std::string tracker = PlumoBackendUrls::get(PlumoBackendUrls::DevTracker);
        const std::string alternate = PlumoBackendUrls::get(PlumoBackendUrls::DevTrackerAlternate);
        if (on)
            rebase(tracker, alternate);
        else
            rebase(alternate, tracker);
    } else {
        const std::string prod = PlumoBackendUrls::get(PlumoBackendUrls::ProductionApi);
        const std::string proxy = PlumoBackendUrls::get(PlumoBackendUrls::Proxy);
        // Works both ways: a link still carrying the proxy's base is moved back once the switch is
        // off. Links to other hosts match neither base and keep theirs.
        if (on)
            rebase(prod, proxy);
        else
            rebase(proxy, prod);
    }
    url = PlumoUtils::correctHttpUrl(url);
    // Clicks ask for no id transition, so the returned flag is of no use here, and the last
    // argument forces the advertising id.
    addCommonParams(url, false, true);
    // Appended as it stands, so the caller must supply the leading '&' and any escaping.
    url += clickParams;
    if (NSString_PlumoUtils::hasText(testVendorId()))
        url += "&testVendorId=" + *testVendorId();
    return url;
}

// Follows the chain from url and returns the last redirect target, or none with the error.
std::optional<std::string> PlumoPublisherBackendCommunication::resolveDeepLinkForUrl(const std::string& url,
                                                                                     bool resolveEnabled,
                                                                                     bool useUserAgent,
                                                                                     std::optional<pf::Error>& error) {
    PlumoPublisherBackendCommunicationRedirectDelegate follower(resolveEnabled);
    PlumoLogger::debug("Connecting to " + url + "...");
    std::string current = url;
    while (!follower.finished()) {
        const auto request = createRequestWithUrl(current, std::nullopt, useUserAgent);
        // Calls the connection directly because executeRequest() hands back only a body, while
        // this loop needs the status and the Location header. Redirect pages are skipped, as
        // nothing reads them.
        const auto response = PlumoHttpConnection::send(request, true);
        if (response.error) {
            follower.didFail(*response.error);
            break;
        }
        const auto location = response.header("Location");
        // A 3xx without a Location, such as 304, leads nowhere and is handled below as the final
        // answer.
        if (response.status >= 300 && response.status < 400 && location) {
            if (!follower.willRedirectTo(*location))
                break;
            const auto next = PlumoUrlParts::parse(*follower.url());
            current = (!next.scheme.empty() && !next.host.empty()) ? *follower.url()
                                                                   : PlumoUrlParts::resolve(current, *location);
            continue;
        }
        follower.didReceiveResponse(response.status);
        follower.didFinishLoading();
    }
    if (follower.error()) {
        error = follower.error();
        return std::nullopt;
    }
    // The delegate's error has been ruled out by now. What remains is the final status: anything
    // from 400 up is a failure, with the status as its code and the URL the chain started from in
    // its text.
    if (follower.statusCode() < 400)
        return follower.url();
    error = urlError(follower.statusCode(), url);
    return std::nullopt;
}

// Sends a POST with JSON when there is a payload and a plain GET otherwise. Delivery is tried
// once, and a failure only reaches the log, so the caller learns nothing of it.
void PlumoPublisherBackendCommunication::sendImpression(const std::string& url,
                                                        const std::optional<nlohmann::json>& payload) {
    auto request = createRequestWithUrl(url, payload ? std::optional<std::string>("POST") : std::nullopt, true);
    if (payload) {
        std::optional<pf::Error> error;
        if (!setJsonBodyForRequest(payload, request, error)) {
            // The failed form may not print either: bytes that are not text are shown replaced.
            PlumoLogger::debug("Failed to serialize impression payload " +
                               payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            return;
        }
    }
    std::optional<pf::Error> error;
    executeRequest(request, error);
    // Printed in the lenient form, which replaces invalid bytes where the default one would throw.
    const std::string payloadText =
        payload ? payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : std::string("(null)");
    PlumoLogger::debug((error ? "Failed to send impression " : "Sent impression ") + url + ", " + payloadText);
}

// --- Advertiser client

PlumoAdvertiserBackendCommunication::PlumoAdvertiserBackendCommunication(const std::string& appId,
                                                                         const std::string& apiKey,
                                                                         const std::string& userAgent)
    : PlumoAbstractBackendCommunication(
          PlumoUtils::getBackendUrl(PlumoBackendUrls::get(PlumoBackendUrls::DevAdvertiser),
                                    PlumoBackendUrls::get(PlumoBackendUrls::ProductionApi), false, false),
          PlumoBackendUrls::get(PlumoBackendUrls::Proxy), PlumoBackendUrls::get(PlumoBackendUrls::DevProxy), appId,
          apiKey, userAgent) {}

// The advertiser's counterpart of the publisher fetch, with the same single retry. It sends no
// install lists, so the POST has no body, and it asks for no id transition, so there is nothing to
// erase afterwards.
std::optional<nlohmann::json>
PlumoAdvertiserBackendCommunication::fetchConfigWithAdvertisingIdAndLastConfigTimestampUrlFallbackError(
    const std::string& advertisingId, std::int64_t lastConfigTimestamp, bool urlFallback,
    std::optional<pf::Error>& error) {
    std::string url = resolveRestUrl() + "/rest/advertiser/v1/devices/";
    addCommonParams(url, false, false);
    url += "&appVersion=" + appVersion();
    url += "&lastResponseTs=" + std::to_string(lastConfigTimestamp);
    url += "&lc=" + PlumoUtils::getLanguageCode();
    if (NSString_PlumoUtils::hasText(testVendorId()))
        url += "&testVendorId=" + *testVendorId();
    auto request = createRequestWithUrlString(url, std::string("POST"));
    PlumoLogger::debug("Fetching configuration from " + url + "...");
    const bool switchWasOn = isHttpFallbackEnabled();
    std::optional<pf::Error> sendError;
    const auto data = executeRequest(request, sendError);
    if (!data) {
        // A 404 is an answer from the backend, not an outage, so it is reported as a rejection of
        // its own kind. It is tested before the fallback condition and never leads to a retry.
        if (plumo::isErrorOfKind(*sendError, "HttpResponseError") && sendError->code == 404) {
            error = plumo::makeError("RejectedError", 1);
            return std::nullopt;
        }
        // Same conditions as in the publisher fetch: a first attempt, made with the switch off,
        // that failed in the network or server.
        if (!urlFallback && !switchWasOn && plumo::isErrorOfKind(*sendError, "ServerNetworkingError")) {
            auto config = fetchConfigWithAdvertisingIdAndLastConfigTimestampUrlFallbackError(
                advertisingId, lastConfigTimestamp, true, error);
            if (!config && error)
                error = failedWithFallback(*sendError, *error);
            return config;
        }
        error = sendError;
        return std::nullopt;
    }
    PlumoLogger::debug("Fetched configuration");
    return configFromBody(*data, error);
}
