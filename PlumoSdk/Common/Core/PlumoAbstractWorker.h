#pragma once
// The common base of the SDK's two workers: one serial operation queue on which every storage and
// network step of a side runs off the main thread, in the order the SDK object posted it. It holds
// the side's database, state store, backend client and tracking-event helper (the subclass's start
// builds them, then calls startWithName), and offers the operations both sides post: fetch a new
// configuration, send tracking events, ping the event backend, stop. Each post returns at once;
// feedbacks hear back on the queue that posted. Fields are set before start and not locked.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Database/PlumoAbstractStateStore.h"
#include "PlumoSdk/Common/Events/PlumoTrackingEventHelper.h"
#include "PlumoSdk/Common/Network/PlumoAbstractBackendCommunication.h"
#include "PlumoSdk/Common/Task/PlumoTaskFeedback.h"
#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

class PlumoAbstractWorker : public std::enable_shared_from_this<PlumoAbstractWorker> {
public:
    virtual ~PlumoAbstractWorker();
    // Every post hands the worker to its queue as a shared owner: workers are made shared, by their
    // classes' factories, and never copied.
    PlumoAbstractWorker(const PlumoAbstractWorker&) = delete;
    PlumoAbstractWorker& operator=(const PlumoAbstractWorker&) = delete;

    void startWithName(const std::string& name);
    void stop();
    void postFetchNewConfig(std::shared_ptr<PlumoAbstractConfiguration> current,
                            std::shared_ptr<PlumoTaskFeedback> feedback);
    virtual std::shared_ptr<PlumoAbstractConfiguration>
    fetchNewConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current, std::optional<pf::Error>& error);
    // The backend's configuration dictionary (none with the error on failure).
    virtual std::optional<nlohmann::json> fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                                      std::optional<pf::Error>& error);
    virtual std::shared_ptr<PlumoAbstractConfiguration>
    createConfig(const nlohmann::json& dictionary, std::int64_t fetchTimestamp, std::optional<pf::Error>& error);
    std::shared_ptr<PlumoAbstractConfiguration> loadConfig(std::optional<pf::Error>& error);
    void postSendTrackingEvents() { postSendTrackingEventsWithForceCheckPriority(false, false); }
    void postSendTrackingEventsWithForce(bool force) { postSendTrackingEventsWithForceCheckPriority(force, false); }
    void postSendTrackingEventsWithForceCheckPriority(bool force, bool checkPriority);
    void postPingRequestWithTimeout(std::uint32_t seconds);
    // Hands the events settings of a configuration to the helper and its events URL to the client.
    void applyEventSettings(const PlumoAbstractConfiguration& configuration);
    virtual void clearDeviceStateAndVendorKey(const std::string&, const std::string&, std::optional<pf::Error>&) {}

    bool isDeviceIdAdId() const { return m_isDeviceIdAdId; }
    void setIsDeviceIdAdId(bool v) { m_isDeviceIdAdId = v; }
    bool advertisingOptOut() const { return m_advertisingOptOut; }
    void setAdvertisingOptOut(bool v) { m_advertisingOptOut = v; }
    bool testModeEnabled() const { return m_testModeEnabled; }
    void setTestModeEnabled(bool v) { m_testModeEnabled = v; }
    const std::string& apiKey() const { return m_apiKey; }
    void setApiKey(const std::string& v) { m_apiKey = v; }
    const std::string& deviceId() const { return m_deviceId; }
    void setDeviceId(const std::string& v) { m_deviceId = v; }
    const std::string& testVendorId() const { return m_testVendorId; }
    void setTestVendorId(const std::string& v) { m_testVendorId = v; }
    std::shared_ptr<PlumoAbstractDatabase> database() const { return m_database; }
    void setDatabase(std::shared_ptr<PlumoAbstractDatabase> v) { m_database = std::move(v); }
    std::shared_ptr<PlumoAbstractStateStore> stateStore() const { return m_stateStore; }
    void setStateStore(std::shared_ptr<PlumoAbstractStateStore> v) { m_stateStore = std::move(v); }
    std::shared_ptr<PlumoAbstractBackendCommunication> backendCommunication() const { return m_backendCommunication; }
    void setBackendCommunication(std::shared_ptr<PlumoAbstractBackendCommunication> v) {
        m_backendCommunication = std::move(v);
    }
    std::shared_ptr<PlumoOperationQueue> executor() const { return m_executor; }
    void setExecutor(std::shared_ptr<PlumoOperationQueue> v) { m_executor = std::move(v); }
    std::shared_ptr<PlumoTrackingEventHelper> trackingEventHelper() const { return m_trackingEventHelper; }
    void setTrackingEventHelper(std::shared_ptr<PlumoTrackingEventHelper> v) { m_trackingEventHelper = std::move(v); }

protected:
    PlumoAbstractWorker() = default;
    // Adds one operation to the queue; it keeps the worker alive until it has run.
    void post(std::function<void(PlumoAbstractWorker&)> operation);
    // The same for an operation that reports to `feedback` (a wrapper, or none): when a stop drops it
    // before it began, or it is posted to a stopped or unstarted worker, the feedback hears onCancel.
    void post(std::shared_ptr<PlumoTaskFeedback> feedback, std::function<void(PlumoAbstractWorker&)> operation);
    // A write of state the user would lose with it (earned points): a stop still runs it when it has
    // not begun, before the worker goes.
    void postStateSave(std::function<void(PlumoAbstractWorker&)> operation);

private:
    bool m_isDeviceIdAdId = false;
    bool m_advertisingOptOut = false;
    bool m_testModeEnabled = false;
    std::string m_apiKey;
    std::string m_deviceId;
    std::string m_testVendorId;
    std::shared_ptr<PlumoAbstractDatabase> m_database;
    std::shared_ptr<PlumoAbstractStateStore> m_stateStore;
    std::shared_ptr<PlumoAbstractBackendCommunication> m_backendCommunication;
    std::shared_ptr<PlumoOperationQueue> m_executor;
    std::shared_ptr<PlumoTrackingEventHelper> m_trackingEventHelper;
};
