#pragma once
// The SDK's two concrete REST clients: the publisher's (configuration with the installed and
// uninstalled advertisers, click resolution by following the tracker's redirects without loading
// their pages, promo impressions) and the advertiser's (its configuration). One per worker, called
// on the worker's serial queue; every call blocks until the answer or the 30-second time-out.
#include <optional>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Network/PlumoAbstractBackendCommunication.h"

// Follows one chain of redirects: told of each hop, it decides whether the next is requested.
class PlumoPublisherBackendCommunicationRedirectDelegate {
public:
    explicit PlumoPublisherBackendCommunicationRedirectDelegate(bool resolveEnabled)
        : m_resolveEnabled(resolveEnabled) {}
    // A redirect to the Location text; YES when the redirect is to be followed.
    bool willRedirectTo(const std::string& location);
    void didReceiveResponse(int status);
    void didFinishLoading();
    void didFail(const pf::Error& error);

    bool finished() const { return m_finished; }
    // Finishing also stops the calling thread's run loop (on the main thread, the main loop's run()). A
    // follower on the SDK's worker, which has no run loop, waits on the flag alone; the follower's own
    // steps set the flag without this, so a resolution never ends a loop it does not run.
    void setFinished(bool v);
    bool resolveEnabled() const { return m_resolveEnabled; }
    void setResolveEnabled(bool v) { m_resolveEnabled = v; }
    std::uint32_t redirectCount() const { return m_redirectCount; }
    void setRedirectCount(std::uint32_t v) { m_redirectCount = v; }
    const std::optional<std::string>& url() const { return m_url; }
    void setUrl(const std::optional<std::string>& v) { m_url = v; }
    const std::optional<std::string>& prevUrl() const { return m_prevUrl; }
    void setPrevUrl(const std::optional<std::string>& v) { m_prevUrl = v; }
    const std::optional<pf::Error>& error() const { return m_error; }
    void setError(const std::optional<pf::Error>& v) { m_error = v; }
    int statusCode() const { return m_statusCode; }
    void setStatusCode(int v) { m_statusCode = v; }

private:
    bool m_finished = false;
    bool m_resolveEnabled;
    std::uint32_t m_redirectCount = 0;
    std::optional<std::string> m_url;
    std::optional<std::string> m_prevUrl;
    std::optional<pf::Error> m_error;
    int m_statusCode = 0;
};

class PlumoPublisherBackendCommunication : public PlumoAbstractBackendCommunication {
public:
    PlumoPublisherBackendCommunication(const std::string& appId, const std::string& apiKey,
                                       const std::string& advertisingId, const std::string& userAgent);

    std::optional<nlohmann::json>
    fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
        const std::optional<std::vector<std::string>>& installed,
        const std::optional<std::vector<std::string>>& unInstalled, std::int64_t lastConfigTimestamp,
        std::optional<bool> ageGate, std::optional<int> ageGateYear, std::optional<int> ageGateGender,
        const std::optional<std::string>& testVar, std::optional<bool> gameWallFallback, bool urlFallback,
        std::optional<unsigned> offersType, std::optional<pf::Error>& error);
    std::optional<std::string> resolveClickUrl(const std::string& clickUrl, const std::string& clickParams,
                                               bool resolveEnabled, bool useUserAgent, std::optional<pf::Error>& error);
    // The tracker URL that resolveClickUrl requests: moved between production and proxy by the fallback
    // switch, upgraded to https, with the common query, the click parameters and the test vendor id.
    std::string clickRequestUrl(const std::string& clickUrl, const std::string& clickParams) const;
    std::optional<std::string> resolveDeepLinkForUrl(const std::string& url, bool resolveEnabled, bool useUserAgent,
                                                     std::optional<pf::Error>& error);
    void sendImpression(const std::string& url, const std::optional<nlohmann::json>& payload);

    const std::string& advertisingId() const { return m_advertisingId; }
    void setAdvertisingId(const std::string& id) { m_advertisingId = id; }

private:
    std::string m_advertisingId;
};

class PlumoAdvertiserBackendCommunication : public PlumoAbstractBackendCommunication {
public:
    PlumoAdvertiserBackendCommunication(const std::string& appId, const std::string& apiKey,
                                        const std::string& userAgent);
    std::optional<nlohmann::json> fetchConfigWithAdvertisingIdAndLastConfigTimestampUrlFallbackError(
        const std::string& advertisingId, std::int64_t lastConfigTimestamp, bool urlFallback,
        std::optional<pf::Error>& error);
};

// The platform's URL-error domain of click resolution (cancelled -999, malformed -1, or a status).
inline constexpr const char* kPlumoUrlErrorDomain = "pf.url";
