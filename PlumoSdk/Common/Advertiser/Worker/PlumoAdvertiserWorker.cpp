/*
 * Does the advertiser's storage, backend and claim work, mostly as tasks on the worker's queue.
 * The start method builds the database, state store, backend and event helper that those tasks
 * share, so it has to run before they do. The state load puts the stored id into the worker and
 * its backend, and a later configuration fetch stores an id when none is known yet. Methods that
 * queue work take what they need from the caller's session or reward first, so the caller may
 * change those objects afterwards. The load and the claim answer through the wrapped feedback.
 */
#include "PlumoSdk/Common/Advertiser/Worker/PlumoAdvertiserWorker.h"

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfiguration.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"
#include "PlumoSdk/Common/Task/PlumoQueueTaskFeedbackWrapper.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {} // namespace

// Null until start has set a store, and also if the base class holds a store of another type,
// since the cast is checked at run time. The load and save tasks use the result directly, so they
// rely on start having run.
std::shared_ptr<PlumoAdvertiserStateStore> PlumoAdvertiserWorker::advertiserStateStore() const {
    return std::dynamic_pointer_cast<PlumoAdvertiserStateStore>(stateStore());
}

std::shared_ptr<PlumoAdvertiserBackendCommunication> PlumoAdvertiserWorker::advertiserBackend() const {
    return std::dynamic_pointer_cast<PlumoAdvertiserBackendCommunication>(backendCommunication());
}

// The constructor is private, so std::make_shared cannot reach it and the object is created with
// new.
std::shared_ptr<PlumoAdvertiserWorker> PlumoAdvertiserWorker::init() {
    return std::shared_ptr<PlumoAdvertiserWorker>(new PlumoAdvertiserWorker());
}

void PlumoAdvertiserWorker::start() {
    PlumoLogger::debug("Starting...");
    // The state store and the tracking helper below share this one database object, so it is made
    // first.
    auto database = std::make_shared<PlumoAdvertiserDatabase>(apiKey());
    setDatabase(database);
    setStateStore(std::make_shared<PlumoAdvertiserStateStore>(database));
    auto backend = std::make_shared<PlumoAdvertiserBackendCommunication>(
        PlumoUtils::getAppId(), apiKey(), std::string("PlumoAdvertiser/") + plumo::kSdkVersion);
    // An empty test vendor id is passed as no value, which keeps an unset id distinct from a given
    // one.
    backend->setTestVendorId(testVendorId().empty() ? std::nullopt : std::optional<std::string>(testVendorId()));
    backend->setProxyEnabled(true);
    backend->setDeviceId(deviceId());
    backend->setIsDeviceIdAdId(isDeviceIdAdId());
    backend->setAdvertisingOptOut(advertisingOptOut());
    setBackendCommunication(backend);
    auto helper = std::make_shared<PlumoTrackingEventHelper>(database, stateStore(), backend, testModeEnabled());
    helper->setAdvertiserId(PlumoUtils::getAppId());
    helper->setAdvertisingId(deviceId());
    setTrackingEventHelper(helper);
    // Comes last, once the store, backend and helper are set, because queued tasks read them
    // through the getters.
    startWithName("AdvertiserWorker");
    PlumoLogger::debug("Started");
}

// After onStart the feedback gets one of three ends: onError for a failed read, onCancel for a
// rejected advertiser or one with no id at all, or onFinish. The value of onFinish is a
// LoadedState when both an id and a configuration are stored and an empty std::any otherwise, so
// the receiver must test it before casting.
void PlumoAdvertiserWorker::postLoadStateWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    post(wrapped, [wrapped](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoAdvertiserWorker&>(base);
        PlumoLogger::debug("Loading state...");
        wrapped->onStart();
        auto store = self.advertiserStateStore();
        std::optional<pf::Error> error;
        // Read first, so that a refused installation ends here before its id, session and
        // configuration are touched. The flag is the one fetchNewConfig saves.
        const bool rejected = store->loadRejectedStatus(error);
        if (error) {
            PlumoLogger::error(error, "Error loading rejected status");
            wrapped->onError(*error);
            return;
        }
        if (rejected) {
            PlumoLogger::normal("Loading state canceled: rejected");
            wrapped->onCancel();
            return;
        }
        std::optional<std::string> storedId;
        std::shared_ptr<PlumoRewardedSession> session;
        ConfigPtr config;
        // The three reads share one error and each later one runs only while it is empty, so the
        // first failure is the one reported.
        storedId = store->loadAdvertisingId(error);
        if (!error)
            session = store->loadSession(error);
        if (!error)
            config = std::dynamic_pointer_cast<PlumoAdvertiserConfiguration>(self.loadConfig(error));
        if (error) {
            PlumoLogger::error(error, "Error loading state");
            // Without a device id a failed read ends as a cancel, like the case of having no id
            // below; only a worker that has a device id reports the error.
            if (NSString_PlumoUtils::hasText(self.deviceId())) {
                wrapped->onError(*error);
            } else {
                PlumoLogger::normal("No advertising ID");
                wrapped->onCancel();
            }
            return;
        }
        // Either id is enough to go on. With a device id but no stored one, as before the first
        // configuration fetch, the load finishes empty below.
        if (!NSString_PlumoUtils::hasText(storedId) && !NSString_PlumoUtils::hasText(self.deviceId())) {
            PlumoLogger::normal("Loading state canceled: no advertising ID");
            wrapped->onCancel();
            return;
        }
        PlumoLogger::debug("Loaded state: advertisingId=" + storedId.value_or("(null)") +
                           ", session=" + (session ? session->description() : "(null)") +
                           ", config=" + (config ? config->description() : "(null)"));
        // If either the id or the configuration is absent, the session is left out of the answer
        // too, even when one was read.
        if (!NSString_PlumoUtils::hasText(storedId) || !config) {
            wrapped->onFinish(std::any{});
            return;
        }
        // Kept with its prefix, exactly as stored. Being set, it also stops fetchNewConfig from
        // storing another id.
        self.m_originalAdvertisingId = storedId;
        // The prefix tells which kind of id was stored: plumovdid_ABC gives device id ABC with the
        // ad-id flag false, while plain ABC gives ABC with the flag true.
        if (storedId->find(kVendorIdPrefix) != std::string::npos) {
            std::string id = *storedId;
            id.erase(id.find(kVendorIdPrefix), std::string(kVendorIdPrefix).size());
            self.setDeviceId(id);
            self.setIsDeviceIdAdId(false);
        } else {
            self.setDeviceId(*storedId);
            self.setIsDeviceIdAdId(true);
        }
        // The backend got its id in start, before the stored one was known. It is passed on again
        // so that the worker and its backend use the same id.
        if (auto backend = self.advertiserBackend()) {
            backend->setDeviceId(self.deviceId());
            backend->setIsDeviceIdAdId(self.isDeviceIdAdId());
            backend->setAdvertisingOptOut(self.advertisingOptOut());
        }
        // Done before onFinish, so the event settings are applied by the time the receiver learns
        // that the state is loaded.
        self.applyEventSettings(*config);
        wrapped->onFinish(LoadedState::pairWithFirstSecond(session, config));
    });
}

// Adds two things to the base fetch: a refusal is remembered, and the first accepted configuration
// fixes the stored id. Null without an error means that the backend refused or the base fetch
// returned nothing; null with an error means that the fetch failed.
std::shared_ptr<PlumoAbstractConfiguration>
PlumoAdvertiserWorker::fetchNewConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                      std::optional<pf::Error>& error) {
    auto config = PlumoAbstractWorker::fetchNewConfig(current, error);
    // A refusal is turned from an error into an empty result. The error is cleared so that the
    // caller does not take it for a failed fetch.
    if (error && plumo::isErrorOfKind(*error, "RejectedError")) {
        PlumoLogger::debug("Rejected by backend");
        advertiserStateStore()->saveRejectedStatus(true);
        error.reset();
        return nullptr;
    }
    if (error || !config)
        return nullptr;
    // Runs only while no id is known from a load or an earlier fetch, so a later device id does
    // not replace the one stored first.
    if (!m_originalAdvertisingId) {
        // The prefix records the kind of id for the next load: device id ABC is saved as
        // plumovdid_ABC unless it is an advertising id.
        const std::string id = (isDeviceIdAdId() ? "" : kVendorIdPrefix) + deviceId();
        m_originalAdvertisingId = id;
        PlumoLogger::debug("No original advertising ID. Storing one: " + id);
        // A failed save is only logged, as the configuration itself has arrived and is still
        // returned.
        if (auto e = advertiserStateStore()->saveAdvertisingId(id))
            PlumoLogger::error(e, "Error saving original advertising ID");
    }
    return config;
}

// The timestamp sent is the lastResponseTs value read from the current configuration, not the
// local fetch time; 0 is sent when there is none.
std::optional<nlohmann::json>
PlumoAdvertiserWorker::fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                   std::optional<pf::Error>& error) {
    return advertiserBackend()->fetchConfigWithAdvertisingIdAndLastConfigTimestampUrlFallbackError(
        deviceId(), current ? current->configurationTimestamp() : 0, false, error);
}

// The error argument stays unused: the base constructor puts defaults in place of missing fields
// instead of failing.
std::shared_ptr<PlumoAbstractConfiguration> PlumoAdvertiserWorker::createConfig(const nlohmann::json& dictionary,
                                                                                std::int64_t fetchTimestamp,
                                                                                std::optional<pf::Error>&) {
    return std::make_shared<PlumoAdvertiserConfiguration>(&dictionary, fetchTimestamp,
                                                          PlumoAbstractBackendCommunication::isHttpFallbackEnabled());
}

void PlumoAdvertiserWorker::postSaveSession(const PlumoRewardedSession& session,
                                            const std::shared_ptr<PlumoReward>& failedEarn) {
    const auto copy = PlumoRewardedSession::initWithSession(session);
    // The reward is reduced to its event values now, so the task does not depend on the reward
    // object. The separate flag remembers whether a reward was given at all.
    std::optional<PlumoEventReward> earned;
    if (failedEarn)
        earned = failedEarn->eventReward();
    // Written even when a stop comes first: the points it holds exist nowhere else.
    postStateSave([copy, failed = failedEarn != nullptr, earned](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoAdvertiserWorker&>(base);
        const auto e = self.advertiserStateStore()->saveSession(copy);
        if (!e)
            return;
        PlumoLogger::error(e, "Error saving session");
        // Recorded here, behind the earn event queued before the save, as the queue runs in order.
        if (failed)
            if (auto helper = self.trackingEventHelper())
                helper->addAdvertiserRewardEarnFailAndReason(earned,
                                                             "Failed to save session: " + std::to_string(e->code));
    });
}

std::shared_ptr<PlumoClaimData>
PlumoAdvertiserWorker::prepareClaimDataWithPointsAndPublisher(std::uint32_t points, const std::string& publisherId,
                                                              const std::string& claimSecret) const {
    return std::make_shared<PlumoClaimData>(PlumoUtils::getAppId(), publisherId, points, claimSecret);
}

void PlumoAdvertiserWorker::claimPoints(std::uint32_t points) {
    PlumoLogger::debug(std::to_string(points));
}

// Turns the claim into JSON, encodes it as Base64 and opens the publisher's URL with it. Returning
// no error means that the URL was opened, not that the publisher credited the points, as no answer
// is read here.
std::optional<pf::Error> PlumoAdvertiserWorker::claimRewardWithPoints(std::uint32_t points,
                                                                      const std::string& publisherId,
                                                                      const std::string& publisherUri,
                                                                      const std::string& claimSecret) {
    const auto claim = prepareClaimDataWithPointsAndPublisher(points, publisherId, claimSecret);
    std::optional<pf::Error> error;
    const auto text = PlumoUtils::convertJsonToString(claim->toDictionary(), error);
    if (!text)
        return error;
    // The question mark is added unconditionally, so publisherUri must not bring a query of its
    // own.
    const std::string url = publisherUri + "?plumoclaimdata=" + PlumoUtils::encodeToBase64(*text);
    PlumoLogger::debug("Prepared publisher start URL: " + url);
    if (PlumoUtils::openUrl(url)) {
        claimPoints(points);
        return std::nullopt;
    }
    // A URL that cannot be opened is taken to mean that the publisher app is missing. The marker
    // goes into the user defaults, which outlive this worker, before the error is returned.
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(kMissingPublisherKey, "missing");
    defaults.synchronize();
    return plumo::makeError("ClaimRewardError", 1);
}

// The feedback hears onStart and then either onError or onFinish, which carries an empty value
// because there is nothing to hand back.
void PlumoAdvertiserWorker::postClaimReward(const std::shared_ptr<PlumoReward>& reward, const std::string& publisherId,
                                            const std::string& publisherUri, const std::string& claimSecret,
                                            std::shared_ptr<PlumoTaskFeedback> feedback) {
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    // Captured as a number, so clearing or changing the reward while the claim waits in the queue
    // does not alter the claim. A null reward claims 0 points.
    const std::uint32_t points = reward ? reward->plumoPoints() : 0;
    post(wrapped, [=](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoAdvertiserWorker&>(base);
        PlumoLogger::debug("Claiming reward in publisher " + publisherId + " with points " + std::to_string(points) +
                           "...");
        wrapped->onStart();
        if (auto error = self.claimRewardWithPoints(points, publisherId, publisherUri, claimSecret)) {
            PlumoLogger::error(error, "Error claiming reward");
            wrapped->onError(*error);
            return;
        }
        PlumoLogger::debug("Claimed reward");
        wrapped->onFinish(std::any{});
    });
}

// A null reward is ignored here, whereas the fail event below accepts one.
void PlumoAdvertiserWorker::postAddRewardEarnEvent(const std::shared_ptr<PlumoReward>& reward) {
    if (!reward)
        return;
    post([r = reward->eventReward()](PlumoAbstractWorker& self) {
        PlumoLogger::debug("AddRewardEarnEvent ...");
        if (auto helper = self.trackingEventHelper())
            helper->addAdvertiserRewardEarn(r);
        PlumoLogger::debug("AddRewardEarnEvent done");
    });
}

// With a null reward the event is still recorded and carries the reason without reward values.
void PlumoAdvertiserWorker::postAddRewardEarnFailEvent(const std::shared_ptr<PlumoReward>& reward,
                                                       const std::string& reason) {
    std::optional<PlumoEventReward> r;
    if (reward)
        r = reward->eventReward();
    post([r, reason](PlumoAbstractWorker& self) {
        PlumoLogger::debug("AddRewardEarnFailEvent ...");
        if (auto helper = self.trackingEventHelper())
            helper->addAdvertiserRewardEarnFailAndReason(r, reason);
        PlumoLogger::debug("AddRewardEarnFailEvent done");
    });
}

void PlumoAdvertiserWorker::postAppSessionEvent(const std::string& publisherId, std::int64_t start, std::int64_t end) {
    // Zero means that no start time was noted. Recorded as it is, a start of 0 with an end of 5000
    // would show a session 5000 units long that never took place.
    if (start == 0) {
        PlumoLogger::debug("Failed to add advertiser app session event without start time");
        return;
    }
    post([=](PlumoAbstractWorker& self) {
        PlumoLogger::debug("addAdvertiserAppSession ...");
        if (auto helper = self.trackingEventHelper())
            helper->addAdvertiserAppSessionStartTimeEndTime(publisherId, start, end);
        PlumoLogger::debug("addAdvertiserAppSession done");
    });
}
