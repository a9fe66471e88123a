/*
 * Moves configuration fetches, event sending and pings onto one queue. startWithName creates the
 * queue, post adds operations that share ownership of the worker, and stop shuts it down. A fetch
 * passes through fetchConfig, createConfig and the state store, then updates the event helper and
 * backend client before the feedback hears the result. Subclasses must supply fetchConfig and
 * createConfig, and the state store must be set before a configuration is loaded or fetched.
 */
#include "PlumoSdk/Common/Core/PlumoAbstractWorker.h"

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Task/PlumoQueueTaskFeedbackWrapper.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
// Kept in the standard user defaults under one key, so all workers of the app share one ping
// interval, which also lasts across launches.
constexpr const char* kPingTimestampKey = "plumoPingRequestTS";
}

PlumoAbstractWorker::~PlumoAbstractWorker() {
    PlumoLogger::logDealloc("PlumoAbstractWorker", this);
}

// Until this has run there is no queue: post only cancels its feedback, and postStateSave drops
// its operation.
void PlumoAbstractWorker::startWithName(const std::string& name) {
    m_executor = PlumoOperationQueue::make(name, 1);
}

// With no feedback attached, an operation that is dropped vanishes silently.
void PlumoAbstractWorker::post(std::function<void(PlumoAbstractWorker&)> operation) {
    post(nullptr, std::move(operation));
}

void PlumoAbstractWorker::post(std::shared_ptr<PlumoTaskFeedback> feedback,
                               std::function<void(PlumoAbstractWorker&)> operation) {
    // Whoever waits on an operation that will never run hears so, on its own queue as every answer.
    auto cancel = [feedback] {
        if (feedback)
            feedback->onCancel();
    };
    if (!m_executor) {
        cancel();
        return;
    }
    // The operation owns the worker while the worker owns the queue; this cycle ends when the
    // operation has run or is dropped.
    m_executor->addOperation([self = shared_from_this(), operation = std::move(operation)] { operation(*self); },
                             std::move(cancel));
}

void PlumoAbstractWorker::postStateSave(std::function<void(PlumoAbstractWorker&)> operation) {
    if (!m_executor)
        return;
    m_executor->addOperationRunAtShutdown(
        [self = shared_from_this(), operation = std::move(operation)] { operation(*self); });
}

void PlumoAbstractWorker::stop() {
    if (!m_executor)
        return;
    // After the state saves already queued, which the shutdown still runs.
    m_executor->addOperationRunAtShutdown([] {
        PlumoLogger::debug("Closing DB...");
        PlumoLogger::debug("Closed DB");
    });
    // Other operations not begun by now never run (their feedbacks hear onCancel); dropping them also
    // lets go of the worker they hold.
    m_executor->shutdown();
}

void PlumoAbstractWorker::postFetchNewConfig(std::shared_ptr<PlumoAbstractConfiguration> current,
                                             std::shared_ptr<PlumoTaskFeedback> feedback) {
    // Wrapped before posting, while still on the caller's side, because answers go back to the
    // queue that posted. The same wrapper goes to post, so a dropped fetch is reported as
    // cancelled.
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    post(wrapped, [current, wrapped](PlumoAbstractWorker& self) {
        PlumoLogger::debug("Fetching new config...");
        if (wrapped)
            wrapped->onStart();
        std::optional<pf::Error> error;
        const auto config = self.fetchNewConfig(current, error);
        // Tested before the null check, since fetchNewConfig returns null for a failure too; null
        // without an error counts as a cancel.
        if (error) {
            PlumoLogger::error(error, "Error fetching new config");
            if (wrapped)
                wrapped->onError(*error);
            return;
        }
        if (!config) {
            PlumoLogger::debug("Fetching new config canceled: got nil config");
            if (wrapped)
                wrapped->onCancel();
            return;
        }
        PlumoLogger::debug("Fetched new config " + config->description());
        // Done before onFinish, so the helper and client already carry the new settings when the
        // feedback acts on them.
        self.applyEventSettings(*config);
        if (wrapped)
            wrapped->onFinish(config);
    });
}

// Both targets are optional and are updated independently. The advertising id comes from the
// worker's m_deviceId, not from the configuration, so the device id must be set before this call.
void PlumoAbstractWorker::applyEventSettings(const PlumoAbstractConfiguration& config) {
    if (m_trackingEventHelper) {
        m_trackingEventHelper->setEnabled(config.eventsEnabled());
        m_trackingEventHelper->setEventIntervalSeconds(config.eventsIntervalSeconds());
        m_trackingEventHelper->setReportingId(config.eventsReportingId().value_or(""));
        m_trackingEventHelper->setActiveEventGroups(config.activeEventGroups());
        m_trackingEventHelper->setEventsBatchSize(config.eventsBatchSize());
        m_trackingEventHelper->setPassThrough(config.passThrough());
        m_trackingEventHelper->setAdvertisingId(m_deviceId);
    }
    if (m_backendCommunication)
        m_backendCommunication->setEventsBaseUrl(config.eventsBaseUrl());
}

std::shared_ptr<PlumoAbstractConfiguration>
PlumoAbstractWorker::fetchNewConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                    std::optional<pf::Error>& error) {
    auto dictionary = fetchConfig(current, error);
    if (error || !dictionary)
        return nullptr;
    // One reading serves both the new object and the stored timestamp, so a later loadConfig
    // rebuilds it with the same fetch time.
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    auto config = createConfig(*dictionary, now, error);
    if (error)
        return nullptr;
    // Saved only after createConfig accepted it, so a dictionary that fails there never replaces
    // the stored one. The raw dictionary is stored, and loadConfig parses it again.
    if (auto e = m_stateStore->saveConfiguration(*dictionary)) {
        error = e;
        return nullptr;
    }
    if (auto e = m_stateStore->saveConfigurationFetchTimestamp(now)) {
        error = e;
        return nullptr;
    }
    return config;
}

// The base version throws instead of setting the error, so a subclass without its own override
// fails on the first fetch.
std::optional<nlohmann::json> PlumoAbstractWorker::fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>&,
                                                               std::optional<pf::Error>&) {
    throw PlumoException(plumo::kInternalInconsistencyException, "Not implemented");
}

std::shared_ptr<PlumoAbstractConfiguration> PlumoAbstractWorker::createConfig(const nlohmann::json&, std::int64_t,
                                                                              std::optional<pf::Error>&) {
    throw PlumoException(plumo::kInternalInconsistencyException, "Not implemented");
}

// Runs on the calling thread and does not apply the event settings; that is left to the caller.
// The saved fetch time goes into the object, so its age counts from the original fetch, not from
// this load.
std::shared_ptr<PlumoAbstractConfiguration> PlumoAbstractWorker::loadConfig(std::optional<pf::Error>& error) {
    const auto dictionary = m_stateStore->loadConfiguration(error);
    if (!dictionary || error)
        return nullptr;
    const std::int64_t fetched = m_stateStore->loadConfigurationFetchTimestamp(error);
    if (error)
        return nullptr;
    return createConfig(*dictionary, fetched, error);
}

void PlumoAbstractWorker::postSendTrackingEventsWithForceCheckPriority(bool force, bool checkPriority) {
    post([force, checkPriority](PlumoAbstractWorker& self) {
        PlumoLogger::debug("Sending new events ...");
        const bool more =
            self.m_trackingEventHelper && self.m_trackingEventHelper->sendEventsToBackEnd(force, checkPriority);
        PlumoLogger::debug("Sending new events completed");
        // Posts the remainder as a new operation instead of looping, so work queued meanwhile gets
        // its turn. The follow-up is forced and skips the priority check: a call with (false,
        // true) continues as (true, false).
        if (more)
            self.postSendTrackingEventsWithForce(true);
    });
}

void PlumoAbstractWorker::postPingRequestWithTimeout(std::uint32_t seconds) {
    post([seconds](PlumoAbstractWorker& self) {
        PlumoLogger::debug("Sending ping request ...");
        // Returns before the timestamp is touched, so the next call may ping as soon as the
        // conditions are met.
        if (!PlumoUtils::isOnline() || !PlumoAbstractBackendCommunication::isHttpFallbackEnabled())
            return;
        auto& defaults = pf::UserDefaults::standard();
        const std::int64_t now = PlumoUtils::currentTimeMillis();
        // The key test tells a first ping from a stored time. With 60 seconds, a ping 45,000 ms
        // ago is below 60,000 and nothing is sent; at 60,000 the next one goes out. The clamped
        // subtraction keeps an extreme stored value from overflowing.
        if (defaults.objectForKey(kPingTimestampKey) &&
            pf::subtractClamped<std::int64_t>(now, defaults.integerForKey(kPingTimestampKey)) <
                static_cast<std::int64_t>(seconds) * 1000)
            return;
        if (self.m_backendCommunication)
            self.m_backendCommunication->sendPingRequest();
        // The clock is read again, so the interval counts from after the ping call. No result is
        // looked at, so a ping that got no answer also waits out the interval.
        defaults.setInteger(kPingTimestampKey, PlumoUtils::currentTimeMillis());
        defaults.synchronize();
        PlumoLogger::debug("Sending ping request completed.");
    });
}
