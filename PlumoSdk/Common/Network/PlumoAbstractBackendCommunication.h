#pragma once
// The common base of the SDK's two REST clients: builds every request to the SDK's backend (the
// signed common query that identifies app and device, the standard headers, JSON bodies), runs it
// synchronously turning transport failures and HTTP statuses into errors, owns the switch that
// moves the SDK from its primary backend to the proxy and back (user default
// "plumoHttpFallbackEnabled", shared by every client), and sends tracking events and the ping.
// One client per worker, called only on the worker's serial queue.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "PlumoSdk/Common/Events/PlumoTrackingEvent.h"
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"

class PlumoAbstractBackendCommunication {
public:
    PlumoAbstractBackendCommunication(const std::string& restUrl, const std::string& fallbackRestUrl,
                                      const std::string& devFallbackRestUrl, const std::string& appId,
                                      const std::string& apiKey, const std::string& userAgent);
    virtual ~PlumoAbstractBackendCommunication();

    PlumoHttpRequest createRequestWithUrlString(const std::string& url, const std::optional<std::string>& method) const;
    PlumoHttpRequest createRequestWithUrl(const std::string& url, const std::optional<std::string>& method,
                                          bool withUserAgent) const;
    static void setJsonContentTypeForRequest(PlumoHttpRequest& request);
    static std::optional<std::string> setJsonBodyForRequest(const std::optional<nlohmann::json>& json,
                                                            PlumoHttpRequest& request, std::optional<pf::Error>& error);
    static void addGzipAcceptanceForRequest(PlumoHttpRequest& request);
    static void addPlumoTargetForRequest(PlumoHttpRequest& request);
    // The body of a 2xx answer; none with the error otherwise.
    std::optional<std::string> executeRequest(const PlumoHttpRequest& request, std::optional<pf::Error>& error);
    // A request that failed at the backend and again at the fallback tried next: the fallback's error
    // (its kind decides what follows), saying first that the backend the host chose failed, and why.
    static pf::Error failedWithFallback(const pf::Error& backend, const pf::Error& fallback);
    static std::optional<nlohmann::json> getJsonBody(const std::string& data, std::optional<pf::Error>& error);

    static bool isHttpFallbackEnabled();
    static void setHttpFallback(bool on);
    std::string resolveRestUrl() const;
    std::string getEventRestUrl() const;
    std::string resolveEventRestUrl();
    // Appends the signed common query; YES when the keychain base id went out as vdId.
    bool addCommonParams(std::string& url, bool doTransition, bool forceAdId) const;
    // Posts one batch; false with the error when it could not be delivered.
    bool sendTrackingEvents(const std::vector<PlumoTrackingEvent>& events, const std::string& appType, bool urlFallback,
                            std::optional<pf::Error>& error);
    // The events POST body (events without a library version left out), offsets relative to now.
    static nlohmann::json eventsJson(const std::vector<PlumoTrackingEvent>& events, std::int64_t now);
    void sendPingRequest();
    virtual void clearDeviceStateAndVendorKey(const std::string&, const std::string&, std::optional<pf::Error>&) {}

    const std::string& restUrl() const { return m_restUrl; }
    const std::string& fallbackRestUrl() const { return m_fallbackRestUrl; }
    const std::string& devFallbackRestUrl() const { return m_devFallbackRestUrl; }
    const std::string& eventRestUrl() const { return m_eventRestUrl; }
    const std::string& appId() const { return m_appId; }
    const std::string& appVersion() const { return m_appVersion; }
    const std::string& userAgent() const { return m_userAgent; }
    const std::optional<std::string>& testVendorId() const { return m_testVendorId; }
    void setTestVendorId(std::optional<std::string> v) { m_testVendorId = std::move(v); }
    bool proxyEnabled() const { return m_proxyEnabled; }
    void setProxyEnabled(bool v) { m_proxyEnabled = v; }
    const std::optional<std::string>& eventsBaseUrl() const { return m_eventsBaseUrl; }
    void setEventsBaseUrl(std::optional<std::string> v) { m_eventsBaseUrl = std::move(v); }
    bool eventsBaseUrlUsed() const { return m_eventsBaseUrlUsed; }
    const std::string& deviceId() const { return m_deviceId; }
    void setDeviceId(const std::string& v) { m_deviceId = v; }
    bool isDeviceIdAdId() const { return m_isDeviceIdAdId; }
    void setIsDeviceIdAdId(bool v) { m_isDeviceIdAdId = v; }
    bool advertisingOptOut() const { return m_advertisingOptOut; }
    void setAdvertisingOptOut(bool v) { m_advertisingOptOut = v; }

protected:
    const std::string& apiKey() const { return m_apiKey; }

private:
    std::string m_restUrl;
    std::string m_fallbackRestUrl;
    std::string m_devFallbackRestUrl;
    std::string m_eventRestUrl;
    std::string m_appId;
    std::string m_appVersion;
    std::string m_apiKey;
    std::string m_userAgent;
    std::optional<std::string> m_testVendorId;
    bool m_proxyEnabled = false;
    std::optional<std::string> m_eventsBaseUrl;
    bool m_eventsBaseUrlUsed = false;
    std::string m_deviceId;
    bool m_isDeviceIdAdId = false;
    bool m_advertisingOptOut = false;
};
