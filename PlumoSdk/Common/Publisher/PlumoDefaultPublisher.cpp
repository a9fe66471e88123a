/*
 * Runs the publisher side of the SDK: it owns the worker, keeps the current configuration, feeds
 * the offers model and turns host calls into worker jobs. A start loads the stored state, applies
 * it in completeStart() and then checks for a newer configuration; a fetched one is applied in
 * configurationFetched(). Host settings are saved in user defaults and can lead to a forced fetch,
 * at once or later. Methods that take lock() call one another, so it has to be recursive. Event
 * notices are dropped while the publisher is disabled or has no worker.
 */
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"

#include <mutex>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherReengageConfig.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherVideoAdUnitConfig.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/UI/PlumoActivityView.h"
#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/notifications/PlumoPublisherNotifications.h"
#include "PlumoSdk/Common/notifications/PlumoReengagement.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {

// These texts name values that outlast the process in user defaults, so renaming one would orphan
// what is already stored.
constexpr const char* kAgeGateKey = "plumoAgeGate";
constexpr const char* kAgeGateYearKey = "plumoAgeGateYear";
constexpr const char* kGenderKey = "plumoAgeGateGender";
constexpr const char* kTestVariantKey = "plumoTestVariant";
constexpr const char* kRequestAppOffersTypeKey = "plumoRequestAppOffersType";
constexpr const char* kForceGameWallFallbackKey = "plumoForceGameWallFallback";
constexpr const char* kCustomNotificationKey = "plumoCustomNotification";
constexpr const char* kScheduleReFromAppKey = "plumoScheduleReFromApp";

// Held by pointer, so resetSharedInstanceForTests() can destroy the instance and the next
// sharedInstance() builds a new one.
std::unique_ptr<PlumoDefaultPublisher>& defaultPublisherSharedSlot() {
    static std::unique_ptr<PlumoDefaultPublisher> s_shared;
    return s_shared;
}

// Tells a key that was not stored from a stored false or 0. The setters need the difference: a
// first setAgeGate(false) counts as a change and is saved.
bool hasValue(const char* key) {
    return pf::UserDefaults::standard().objectForKey(key).has_value();
}

using DefaultPublisherBlock = PlumoBlockTaskFeedback;

} // namespace

// The model and notifications exist from construction on, but the worker does not, which is why
// m_worker is tested before use outside the start.
PlumoDefaultPublisher::PlumoDefaultPublisher()
    : m_notifications(std::make_shared<PlumoPublisherNotifications>()),
      m_appOffersModel(std::make_shared<PlumoAppOffersModel>()) {}

PlumoDefaultPublisher& PlumoDefaultPublisher::sharedInstance() {
    auto& slot = defaultPublisherSharedSlot();
    if (!slot)
        slot.reset(new PlumoDefaultPublisher());
    return *slot;
}

void PlumoDefaultPublisher::resetSharedInstanceForTests() {
    auto& slot = defaultPublisherSharedSlot();
    // The worker is stopped while the publisher still exists, before the slot destroys it.
    if (slot && slot->m_worker)
        slot->m_worker->stop();
    slot.reset();
}

// Null when no configuration is set or when it is of another type, so callers have to check the
// result.
std::shared_ptr<PlumoPublisherConfiguration> PlumoDefaultPublisher::publisherConfiguration() const {
    return std::dynamic_pointer_cast<PlumoPublisherConfiguration>(configuration());
}

// --- Start and life cycle

void PlumoDefaultPublisher::startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    std::lock_guard guard(lock());
    ensureNotStarted();
    if (feedback)
        feedback->onStart();
    // The caller has already heard onStart, so the missing ID is answered with onCancel. No worker
    // has been made at this point, and a later start can try again.
    if (!NSString_PlumoUtils::hasText(PlumoUtils::getAdvertisingId())) {
        PlumoLogger::normal("Cannot start, no advertising ID");
        if (feedback)
            feedback->onCancel();
        return;
    }
    // The id has to be chosen before the worker below is given it; with no worker yet,
    // prepareDeviceId() leaves the passing on to this method.
    prepareDeviceId();
    auto& defaults = pf::UserDefaults::standard();
    // A request of type 3 saved in an earlier run still turns ads off, before the model gets its
    // first configuration.
    if (hasValue(kRequestAppOffersTypeKey) && defaults.integerForKey(kRequestAppOffersTypeKey) == 3)
        m_adsDisabled = true;
    PlumoAbstractSdk::startWithTaskFeedback(feedback);
    m_worker = PlumoPublisherWorker::init();
    // The worker receives its identity and test settings before start(), so its first job already
    // finds them.
    m_worker->setApiKey(apiKey());
    m_worker->setDeviceId(deviceId());
    m_worker->setIsDeviceIdAdId(isDeviceIdAdId());
    m_worker->setAdvertisingOptOut(advertisingOptOut());
    m_worker->setTestModeEnabled(testModeEnabled());
    m_worker->setTestVendorId(testVendorId());
    m_worker->start();
    PlumoReengagement::clearExpiredNotifications();
    PlumoPromoHelper::initConnections();
    // A weak pointer identifies the worker that loads the state without keeping it alive. The
    // answers compare it with m_worker to tell a current load from one begun before a stop.
    const std::weak_ptr<PlumoPublisherWorker> loader = m_worker;
    // The block takes its callbacks in the order start, cancel, progress, finish, error. Those
    // that capture this are wrapped by m_lifetime.guard(); the cancel callback captures just the
    // feedback and needs no guard.
    m_worker->postLoadStateWithTaskFeedback(std::make_shared<DefaultPublisherBlock>(
        nullptr,
        [feedback] {
            if (feedback)
                feedback->onCancel();
        },
        m_lifetime.guard([this](const std::any& results) {
            if (const auto* ids = std::any_cast<PlumoPublisherWorker::IdSet>(&results))
                m_appOffersModel->changeUninstalledIdAppOffers(*ids);
        }),
        m_lifetime.guard([this, feedback, loader](const std::any& state) {
            if (loader.lock() == m_worker)
                completeStart(state, feedback);
            else if (feedback)
                feedback->onCancel(); // an answer for a worker stopped since; a later start has its own
        }),
        m_lifetime.guard([this, feedback, loader](const pf::Error&) {
            // A failed load is not reported as an error: the forced fetch takes over the feedback
            // and gives the caller the outcome.
            if (loader.lock() == m_worker)
                checkAndFetchNewConfigWithTaskFeedback(true, feedback);
            else if (feedback)
                feedback->onCancel();
        })));
}

void PlumoDefaultPublisher::completeStart(const std::any& state, const std::shared_ptr<PlumoTaskFeedback>& feedback) {
    if (!m_worker) {
        // Stopped while the state was loading: the start ends unfinished.
        if (feedback)
            feedback->onCancel();
        return;
    }
    PlumoReengagement::appSessionStarted();
    // The loaded state has three parts: the configuration, the ids handed to the model as pending,
    // and the promo configuration. A value of another type is treated like an empty store.
    const auto* loaded = std::any_cast<PlumoPublisherWorker::LoadedState>(&state);
    if (!loaded || !loaded->first) {
        // Nothing stored: answer as disabled until the first fetch, which reports to the caller.
        setConfiguration(PlumoPublisherConfiguration::emptyConfiguration());
        checkAndFetchNewConfigWithTaskFeedback(true, feedback);
        handleAppSession();
        m_notifications->appSessionStarted();
        return;
    }
    std::lock_guard guard(lock());
    const auto config = loaded->first;
    setConfiguration(config);
    // The result is kept until the end of the method, so that the caller's onFinish comes before
    // the enable listeners hear of the change.
    const bool changed = changeEnabled(config->enabled());
    // The stored promo configuration goes in before the model is updated, since
    // updateConfiguration() takes it as an argument. Promo text still waiting is processed by the
    // worker and updates the model once more later.
    setPromoConfiguration(loaded->third);
    if (NSString_PlumoUtils::hasText(promoConfigurationJ()))
        processPromoConfiguration(promoConfigurationJ());
    // The update returns its event instead of firing it, so handleAppSession() runs before the
    // model's listeners do.
    const auto event = m_appOffersModel->updateConfiguration(config, loaded->second, m_gameWallFallback, m_adsDisabled,
                                                             promoConfiguration());
    handleAppSession();
    m_appOffersModel->fireAppOffersModelEvent(event);
    // Not forced: this checks the advertisers unless a fetch is owed through m_pendingInitForce,
    // in which case it becomes that fetch.
    checkAndFetchNewConfigWithTaskFeedback(false, nullptr);
    m_worker->postAddAppImpressionEvent();
    sendTrackingEventsWithPriority();
    m_notifications->setConfiguration(config->notificationConfig());
    m_notifications->appSessionStarted();
    internalScheduleReengagementNotifications();
    m_worker->postPingRequestWithTimeout(config->defaultHttpRetryIntervalSecs());
    // Reports the state from the store without waiting for the advertiser check or the ping posted
    // above.
    if (feedback)
        feedback->onFinish(enabled());
    if (changed)
        fireOnEnableChange();
}

void PlumoDefaultPublisher::resume() {
    // checkNotifications() below takes the same lock again, on the same thread.
    std::lock_guard guard(lock());
    PlumoAbstractSdk::resume();
    m_appOffersModel->setAppSessionReset();
    // The advertising ID or the opt-out may have changed while the app was away, so the worker
    // gets both again before new jobs are posted.
    prepareDeviceId();
    PlumoPromoHelper::initConnections();
    const auto config = publisherConfiguration();
    // Without a configuration the session, event and notification steps below are skipped; the
    // device id and the promo connections have been renewed by then.
    if (!config) {
        PlumoLogger::debug("No configuration");
        return;
    }
    PlumoReengagement::clearExpiredNotifications();
    clearExpiredCustomNotifications();
    // Runs before m_notifications->appSessionStarted(), while the end time that it compares with
    // is still the one from the previous session.
    handleAppSession();
    m_appOffersModel->fireAppOffersModelConnectedChanged(m_appOffersModel->checkOffersState());
    checkAndFetchNewConfigWithTaskFeedback(false, nullptr);
    if (m_worker)
        m_worker->postAddAppImpressionEvent();
    sendTrackingEventsWithPriority();
    m_notifications->appSessionStarted();
    checkNotifications();
    if (m_worker)
        m_worker->postPingRequestWithTimeout(config->defaultHttpRetryIntervalSecs());
    PlumoReengagement::appSessionStarted();
    // A permission given before the pause does not carry over: the host has to call
    // updateCustomNotificationsEnabled(true) again before custom notifications are scheduled.
    m_customNotificationsEnabled = false;
    internalScheduleReengagementNotifications();
}

void PlumoDefaultPublisher::pause() {
    std::lock_guard guard(lock());
    internalScheduleReengagementNotifications();
    PlumoAbstractSdk::pause();
    // handleAppSession() measures the next absence from the end time stored under a key of
    // m_notifications, so the session's end is reported to that object here.
    m_notifications->appSessionEnded(0);
    PlumoReengagement::appSessionStopped();
    PlumoPromoHelper::dumpConnections();
}

void PlumoDefaultPublisher::stop() {
    std::lock_guard guard(lock());
    // The base class is stopped even when there is no worker; the early return skips the worker
    // and session steps.
    PlumoAbstractSdk::stop();
    if (!m_worker) {
        PlumoLogger::debug("No worker");
        return;
    }
    m_worker->stop();
    // Dropping the pointer makes later notices return early, and late answers of this worker no
    // longer match m_worker.
    m_worker.reset();
    PlumoReengagement::appSessionStopped();
    PlumoPromoHelper::dumpConnections();
}

// Chooses the id and, with a live worker, passes on the id, its kind and the opt-out before
// updateDeviceId() makes the worker act on them. During a start there is no worker yet and this
// part is skipped.
void PlumoDefaultPublisher::prepareDeviceId() {
    chooseDeviceId();
    if (m_worker) {
        m_worker->setDeviceId(deviceId());
        m_worker->setIsDeviceIdAdId(isDeviceIdAdId());
        m_worker->setAdvertisingOptOut(advertisingOptOut());
        m_worker->updateDeviceId();
    }
}

// Decides whether the app session goes on or a new one begins. Times are in milliseconds. With
// start 1000000, end 1090000 and a minimum timeout of 30000, a return at 1100000 has a gap of
// 10000 and changes nothing. A return at 1200000 has a gap of 110000, so an event of 90 seconds is
// posted and the start becomes 1200000.
void PlumoDefaultPublisher::handleAppSession() {
    auto& defaults = pf::UserDefaults::standard();
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    const auto config = publisherConfiguration();
    // If a stored time, the worker, the configuration or the enabled state is lacking, no event
    // can be sent; the start time below is still set to now.
    if (m_worker && enabled() && config && hasValue(PlumoPublisherNotifications::kAppSessionEndTsKey) &&
        hasValue(kAppSessionStartTsKey)) {
        const std::int64_t start = defaults.integerForKey(kAppSessionStartTsKey);
        const std::int64_t end = defaults.integerForKey(PlumoPublisherNotifications::kAppSessionEndTsKey);
        // An edited end may be at either end of the type: a long absence, never a wrap.
        const std::int64_t gap =
            now > end ? pf::subtractClamped<std::int64_t>(now, end) : pf::subtractClamped<std::int64_t>(end, now);
        // The gap is taken as a distance in either direction, so a clock set back does not give a
        // negative gap that would pass as a short absence.
        if (gap <= config->sessionMinTimeout())
            return; // the same app session goes on
        // A start that is not positive or not before the end gives no event. The check also keeps
        // the difference from being negative before it is cast to an unsigned number.
        if (start > 0 && start < end)
            m_worker->postAppSessionEvent(start, end, static_cast<std::uint64_t>((end - start) / 1000));
    }
    // Reached for a first session and after a gap beyond the timeout. Saving it here, after the
    // event was posted with the old start, keeps the two sessions apart.
    defaults.setInteger(kAppSessionStartTsKey, now);
    defaults.synchronize();
}

// --- Configuration

void PlumoDefaultPublisher::checkAndFetchNewConfigWithTaskFeedback(bool force,
                                                                   std::shared_ptr<PlumoTaskFeedback> feedback) {
    PlumoLogger::debug("checkAndFetchNewConfig(force=" + std::to_string(force) + ")");
    // An unforced call asks the worker about advertisers and passes refreshTime() along, so a
    // fetch that is due happens after that answer. An owed fetch makes the call act as if forced.
    if (!force && !m_pendingInitForce) {
        checkAdvertisers(refreshTime());
        return;
    }
    if (!m_worker) {
        // Not started: the fetch stays owed to the first refresh after start.
        m_pendingInitForce = true;
        if (feedback)
            feedback->onCancel();
        return;
    }
    // The debt is cleared as the fetch is posted, so refreshes that arrive before the answer do
    // not post it again.
    m_pendingInitForce = false;
    m_worker->postFetchNewConfig(
        configuration(), std::make_shared<DefaultPublisherBlock>(
                             nullptr,
                             [feedback] {
                                 if (feedback)
                                     feedback->onCancel();
                             },
                             nullptr, m_lifetime.guard([this, feedback](const std::any& result) {
                                 // any_cast needs the exact stored type, here a pointer to the
                                 // base class, so the step down to the publisher's configuration
                                 // is a separate dynamic cast. If either fails, the caller gets
                                 // onCancel and the present configuration stays.
                                 const auto* base = std::any_cast<std::shared_ptr<PlumoAbstractConfiguration>>(&result);
                                 auto config =
                                     base ? std::dynamic_pointer_cast<PlumoPublisherConfiguration>(*base) : nullptr;
                                 if (config)
                                     configurationFetched(config, feedback);
                                 else if (feedback)
                                     feedback->onCancel();
                             }),
                             [feedback](const pf::Error& error) {
                                 // The error goes to the caller as it is, and the configuration in
                                 // use is left alone.
                                 if (feedback)
                                     feedback->onError(error);
                             }));
}

// Applies a fetched configuration. It has to be set first, because the reporting id and the model
// update read it, and changeEnabled() comes before processPromoConfiguration(), which looks at
// enabled(). The calls to outside code come late: first the feedback, then the enable listeners,
// then the model's event.
void PlumoDefaultPublisher::configurationFetched(const std::shared_ptr<PlumoPublisherConfiguration>& config,
                                                 const std::shared_ptr<PlumoTaskFeedback>& feedback) {
    std::lock_guard guard(lock());
    setConfiguration(config);
    // Kept for the end of the method, where it decides whether the enable listeners are called.
    const bool changed = changeEnabled(config->enabled());
    fireReportingIdChanged();
    m_appOffersModel->changeUninstalledIdAppOffers(std::nullopt);
    // Text that arrived while the publisher was disabled or stopped has waited for this moment.
    if (NSString_PlumoUtils::hasText(promoConfigurationJ()))
        processPromoConfiguration(promoConfigurationJ());
    const auto event = m_appOffersModel->updateConfiguration(config, std::nullopt, m_gameWallFallback, m_adsDisabled,
                                                             promoConfiguration());
    m_notifications->setConfiguration(config->notificationConfig());
    internalScheduleReengagementNotifications();
    if (feedback)
        feedback->onFinish(enabled());
    if (changed)
        fireOnEnableChange();
    m_appOffersModel->fireAppOffersModelEvent(event);
}

// Builds the model anew from the present configuration and promo configuration. With fire false
// the returned event is discarded, so the change is made without telling the model's listeners.
void PlumoDefaultPublisher::updateModel(const std::optional<std::set<std::string>>& extraPendingIds, bool fire) {
    const auto event = m_appOffersModel->updateConfiguration(publisherConfiguration(), extraPendingIds,
                                                             m_gameWallFallback, m_adsDisabled, promoConfiguration());
    if (fire)
        m_appOffersModel->fireAppOffersModelEvent(event);
}

// Lets the worker compare the advertisers and acts on its answer. If the first part of the answer
// is true, the model is updated with the ids it brought and a fetch follows. If it is false, a
// fetch follows only when refreshDue was set. Otherwise nothing happens.
void PlumoDefaultPublisher::checkAdvertisers(bool refreshDue) {
    PlumoLogger::debug("checkAdvertisers()");
    const auto config = publisherConfiguration();
    if (!config) {
        PlumoLogger::debug("No configuration");
        return;
    }
    if (!m_worker)
        return;
    m_worker->postCheckAdvertisersForConfiguration(
        config, std::make_shared<DefaultPublisherBlock>(
                    nullptr, nullptr, nullptr, m_lifetime.guard([this, refreshDue](const std::any& result) {
                        const auto* check = std::any_cast<PlumoPublisherWorker::CheckResult>(&result);
                        if (!check)
                            return;
                        if (check->first) {
                            updateModel(check->second, true);
                            // The call is forced, so it goes straight to the fetch and does not
                            // come back into checkAdvertisers().
                            checkAndFetchNewConfigWithTaskFeedback(true, nullptr);
                        } else if (refreshDue) {
                            checkAndFetchNewConfigWithTaskFeedback(true, nullptr);
                        }
                    }),
                    nullptr));
}

void PlumoDefaultPublisher::processPromoConfiguration(const std::string& json) {
    // The text is stored before the check, so a return below leaves it waiting instead of losing
    // it.
    setPromoConfigurationJ(json);
    if (!enabled() || !m_worker) {
        // Kept as text until the stored state or the next fetched configuration processes it.
        PlumoLogger::debug("Pending promo config processing");
        return;
    }
    // Forgets the text after a cancel by the live worker or after an error, so the same text is
    // not processed again with each new configuration.
    const std::function<void()> dropJson = m_lifetime.guard([this] {
        std::lock_guard guard(lock());
        setPromoConfigurationJ("");
    });
    const std::weak_ptr<PlumoPublisherWorker> processor = m_worker;
    // A processing that a stop dropped keeps the text for the next start.
    const std::function<void()> canceled = m_lifetime.guard([this, processor, dropJson] {
        // A worker that is gone or has been replaced fails this comparison, and the text is kept.
        if (const auto live = processor.lock(); live && live == m_worker)
            dropJson();
    });
    m_worker->postProcessPromoConfiguration(
        json, std::make_shared<DefaultPublisherBlock>(
                  nullptr, canceled, nullptr, m_lifetime.guard([this](const std::any& result) {
                      std::lock_guard guard(lock());
                      // A result of another type leaves the promo configuration as it was, but the
                      // text is dropped all the same, as the processing is over.
                      if (const auto* promo = std::any_cast<std::shared_ptr<PlumoPromoConfiguration>>(&result))
                          setPromoConfiguration(*promo);
                      setPromoConfigurationJ("");
                      PlumoPromoHelper::resetShuffleFlag();
                      // The old promo offers leave the model before it is updated from the new
                      // configuration; in the other order the offers just added would go too.
                      m_appOffersModel->removePromoOffers();
                      updateModel(std::nullopt, false);
                  }),
                  [dropJson](const pf::Error&) { dropJson(); }));
}

// Works while the publisher is disabled, unlike the variant with priority below, which also needs
// enabled().
void PlumoDefaultPublisher::sendTrackingEvents() {
    if (m_worker)
        m_worker->postSendTrackingEvents();
}

void PlumoDefaultPublisher::sendTrackingEventsWithPriority() {
    if (enabled() && m_worker)
        m_worker->postSendTrackingEventsWithForceCheckPriority(false, true);
}

// --- Settings

void PlumoDefaultPublisher::settingChanged() {
    // While disabled nothing is sent; the flag makes the next
    // checkAndFetchNewConfigWithTaskFeedback() call a forced one, even if that call is not forced
    // itself.
    if (enabled())
        checkAndFetchNewConfigWithTaskFeedback(true, nullptr);
    else
        m_pendingInitForce = true;
}

void PlumoDefaultPublisher::setAgeGate(bool gate) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set age gate (" + std::to_string(gate) + ")");
    auto& defaults = pf::UserDefaults::standard();
    // A repeated value returns here, so a host may set the gate at each launch without causing a
    // fetch each time.
    if (hasValue(kAgeGateKey) && defaults.boolForKey(kAgeGateKey) == gate)
        return;
    defaults.setBool(kAgeGateKey, gate);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::setAgeGateWithYear(bool gate, int year) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set age gate (" + std::to_string(gate) + ") (" + std::to_string(year) + ")");
    auto& defaults = pf::UserDefaults::standard();
    // Worked out before the writes below, as afterwards the stored gate would equal the new one.
    const bool changed = !hasValue(kAgeGateKey) || defaults.boolForKey(kAgeGateKey) != gate;
    // The year is stored even when the gate is unchanged, so a corrected birth year is not lost; only
    // a changed gate owes a fetch, and the next fetch carries the year.
    const bool validYear = year >= 1901 && year <= 9999;
    // A gate of false stores -1 whatever year was passed. With a gate of true, 1990 is stored,
    // while 1890 is out of range and leaves the stored year alone.
    if (!gate)
        defaults.setInteger(kAgeGateYearKey, -1);
    else if (validYear)
        defaults.setInteger(kAgeGateYearKey, year);
    if (changed)
        defaults.setBool(kAgeGateKey, gate);
    defaults.synchronize();
    if (changed)
        settingChanged();
}

void PlumoDefaultPublisher::setUserGender(int gender) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set user gender (" + std::to_string(gender) + ")");
    auto& defaults = pf::UserDefaults::standard();
    // The number is stored as given, without a range check; just a repeated one is ignored.
    if (hasValue(kGenderKey) && defaults.integerForKey(kGenderKey) == gender)
        return;
    defaults.setInteger(kGenderKey, gender);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::setTestVariant(const std::optional<std::string>& variant) {
    // No variant means no change, so a stored variant cannot be cleared through this method.
    if (!variant)
        return;
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set test variant (" + *variant + ")");
    auto& defaults = pf::UserDefaults::standard();
    // Compares two optionals: a variant that was not stored differs from the given one, even if
    // that is empty text.
    if (defaults.stringForKey(kTestVariantKey) == variant)
        return;
    defaults.setString(kTestVariantKey, *variant);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::requestAppOffersOfType(unsigned type) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Request app offers type " + std::to_string(type));
    // Takes effect in memory before the comparison, so repeating a stored 3 still turns ads off. A
    // later call with another type does not turn them on again here.
    if (type == 3)
        m_adsDisabled = true;
    auto& defaults = pf::UserDefaults::standard();
    // A key that was not stored counts as type 0: a first request for 0 saves and fetches nothing,
    // a first request for 2 does both.
    const bool changed = hasValue(kRequestAppOffersTypeKey)
                             ? pf::clampToInteger<unsigned>(defaults.integerForKey(kRequestAppOffersTypeKey)) != type
                             : type != 0;
    if (!changed)
        return;
    defaults.setInteger(kRequestAppOffersTypeKey, type);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::forceGameWallFallback(bool flag) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set force game wall " + std::to_string(flag));
    // Set before the early return below because the model updates read this field and not the
    // stored value; returning first would leave it out of step with the host's request.
    m_gameWallFallback = flag;
    // The model stops showing what the host asked to hide now, not at the next successful fetch.
    if (const auto event = m_appOffersModel->handleGameWallFallbackMissmatch(flag))
        m_appOffersModel->fireAppOffersModelEvent(event);
    auto& defaults = pf::UserDefaults::standard();
    if (hasValue(kForceGameWallFallbackKey) && defaults.boolForKey(kForceGameWallFallbackKey) == flag)
        return;
    defaults.setBool(kForceGameWallFallbackKey, flag);
    defaults.synchronize();
    settingChanged();
}

bool PlumoDefaultPublisher::isGameWallFallbackEnabled() const {
    std::lock_guard guard(lock());
    const auto config = publisherConfiguration();
    // Answers true without a configuration or with a disabled one, so the host has its fallback
    // until an enabled configuration says otherwise.
    if (!config || !config->enabled())
        return true;
    return config->gameWallFallback();
}

void PlumoDefaultPublisher::setOnReportingIdChangeListener(ReportingIdListener listener) {
    std::lock_guard guard(lock());
    m_onReportingIdChangeListener = std::move(listener);
}

void PlumoDefaultPublisher::fireReportingIdChanged() {
    const auto config = publisherConfiguration();
    // The listener is called just for a changed id with a positive timestamp, once per fetched
    // configuration. It runs under lock(), which configurationFetched() holds.
    if (!m_onReportingIdChangeListener || !config || !config->reportingIdChanged() || config->reportingIdTs() <= 0)
        return;
    // A missing id reaches the listener as empty text.
    const std::string id = config->reportingId().value_or("");
    PlumoLogger::debug("onReportingIdChange (" + id + ")");
    m_onReportingIdChangeListener(id, config->reportingIdTs());
}

void PlumoDefaultPublisher::disableActivityIndicator() {
    std::lock_guard guard(lock());
    m_showActivityIndicator = false;
}

// Turns an offer's video reward into points and the host's currency. With a reward of 120, a
// maximum of 100 and an exchange rate of 2.5, the points are cut to 100, the reward is marked as
// capped and the currency is 250. Without a configuration there is no rate and no maximum, so the
// result is null.
std::shared_ptr<PlumoReward> PlumoDefaultPublisher::generateVideoRewardFor(const PlumoAppOffer& offer) const {
    std::lock_guard guard(lock());
    const auto config = publisherConfiguration();
    if (!config)
        return nullptr;
    // A negative reward from the backend pays nothing rather than wrapping to the cap.
    std::uint32_t points = offer.videoReward > 0 ? static_cast<std::uint32_t>(offer.videoReward) : 0;
    bool capped = false;
    // The cap applies to the points before the exchange, so the currency follows the capped
    // number.
    if (points > config->maxPointsPerReward()) {
        points = config->maxPointsPerReward();
        capped = true;
    }
    const std::uint32_t currency =
        pf::clampToInteger<std::uint32_t>(static_cast<double>(static_cast<float>(points) * config->exchangeRate()));
    PlumoReward::Texts texts;
    texts.name = offer.name;
    texts.l10nNames = offer.l10nNames;
    texts.shortName = offer.shortName;
    texts.l10nShortNames = offer.l10nShortNames;
    texts.description = offer.desc;
    texts.l10nDescriptions = offer.l10nDescs;
    texts.sizeIconUrls = offer.sizeIconUrls;
    auto reward =
        std::make_shared<PlumoReward>(points, currency, offer.ident, std::move(texts), capped, offer.campaignId);
    reward->setVideoReward(true);
    return reward;
}

void PlumoDefaultPublisher::fireGiveReward(const std::shared_ptr<PlumoReward>& reward) {
    // Without a listener the reward is dropped and not kept for one set later.
    if (!reward || !m_onGiveRewardListener)
        return;
    m_onGiveRewardListener(reward);
    PlumoLogger::debug("onGiveReward (" + reward->description() + ")");
}

void PlumoDefaultPublisher::setOnGiveRewardListener(GiveRewardListener listener) {
    std::lock_guard guard(lock());
    m_onGiveRewardListener = std::move(listener);
}

// --- Offers, claims and rewards

void PlumoDefaultPublisher::startAppOfferWithId(const std::string& offerId, std::shared_ptr<pf::ViewController> parent,
                                                std::shared_ptr<PlumoTaskFeedback> feedback) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("startAppOfferWithId:" + offerId);
    std::optional<PlumoAppOffersModel::Offers> offers;
    // Copies are taken because the matching offer is changed below before it is started, and the
    // model's own offers should not carry these click details.
    if (enabled())
        offers = m_appOffersModel->currentOrderedAppOffersCopyWithState(0);
    if (!offers || offers->empty()) {
        // The feedback is called without a null check here and in the methods below, unlike in the
        // start, so the caller has to pass one.
        feedback->onCancel();
        return;
    }
    for (size_t i = 0; i < offers->size(); ++i) {
        const auto& offer = (*offers)[i];
        if (offer->ident != offerId)
            continue;
        offer->clickOrigin = 0;
        offer->lo = 0;
        offer->lu = 0;
        offer->lx = static_cast<std::int32_t>(i);
        offer->ly = 0;
        startAppOffer(offer, std::move(parent), std::move(feedback));
        return;
    }
    feedback->onCancel();
    PlumoLogger::debug("offer not found:" + offerId);
}

void PlumoDefaultPublisher::startAppOffer(const std::shared_ptr<PlumoAppOffer>& offer,
                                          std::shared_ptr<pf::ViewController> parent,
                                          std::shared_ptr<PlumoTaskFeedback> feedback) {
    // Without an ad unit of its own, the start is booked on the game wall's.
    startAppOffer(offer, kGameWallAdUnit, std::move(parent), std::move(feedback));
}

// Starts one offer at a time. An inner app goes to the host's listener, a promo offer and an
// ordinary offer to different worker jobs. m_startingAppOffer is set on entry and has to be
// cleared on every way out; a path that forgot it would block later starts.
void PlumoDefaultPublisher::startAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, const std::string& adUnitId,
                                          std::shared_ptr<pf::ViewController> parent,
                                          std::shared_ptr<PlumoTaskFeedback> feedback) {
    std::lock_guard guard(lock());
    // A call during a running start, or one without an offer, returns without a word to its
    // feedback, so a caller must not wait for an answer in that case.
    if (m_startingAppOffer || !offer)
        return;
    m_startingAppOffer = true;
    PlumoLogger::debug("startAppOfferWithId:" + offer->ident);
    // The host starts inner apps itself, so this works while the publisher is disabled or has no
    // worker. The feedback is not called on this path.
    if (offer->innerApp) {
        if (m_onInnerAppStartListener)
            m_onInnerAppStartListener(offer->ident, offer->locked);
        m_startingAppOffer = false;
        return;
    }
    if (!enabled() || !m_worker) {
        m_startingAppOffer = false;
        feedback->onCancel();
        return;
    }
    // Fired on the click, before the worker knows whether the start succeeds.
    if (offer->state == 2)
        m_appOffersModel->fireAppOfferConnectedClick(offer->ident);
    std::shared_ptr<PlumoActivityView> spinner;
    // Needs a parent and the host's consent. If the parent has no view, the indicator is made with
    // an empty frame and not shown.
    if (parent && m_showActivityIndicator) {
        const auto view = parent->view();
        spinner = PlumoActivityView::initWithFrame(view ? view->frame() : pf::Rect{});
        if (view)
            view->addSubview(spinner);
    }
    const std::string id = offer->ident;
    const auto removeSpinner = [spinner] {
        if (spinner)
            spinner->removeFromSuperview();
    };
    // The answer arrives after this method has released the lock, so the flag is cleared under a
    // lock of its own.
    const std::function<void()> done = m_lifetime.guard([this] {
        std::lock_guard guard(lock());
        m_startingAppOffer = false;
    });
    // Runs before the caller's feedback in the callbacks below. By then the flag is clear, so a
    // caller may start another offer from inside its feedback.
    const auto ended = [removeSpinner, done] {
        removeSpinner();
        done();
    };
    const auto onCancel = [feedback, ended] {
        ended();
        feedback->onCancel();
    };
    const auto onError = [feedback, ended](const pf::Error& e) {
        ended();
        feedback->onError(e);
    };
    // A promo offer takes neither the ad unit nor the pending-install step of the ordinary path,
    // and no tracking events are pushed after it.
    if (auto promo = std::dynamic_pointer_cast<PlumoPromoOffer>(offer)) {
        m_worker->postStartPromoOffer(promo, publisherConfiguration(), parent,
                                      std::make_shared<DefaultPublisherBlock>([feedback] { feedback->onStart(); },
                                                                              onCancel, nullptr,
                                                                              [feedback, ended](const std::any&) {
                                                                                  ended();
                                                                                  feedback->onFinish(std::any{});
                                                                              },
                                                                              onError));
        return;
    }
    // On success the worker's answer is a bool. If it is true, the offer becomes pending in the
    // model; the caller's onFinish comes next and the model's event last, so the caller has its
    // answer before the lists are redrawn.
    m_worker->postStartAppOffer(offer, adUnitId, publisherConfiguration(),
                                std::make_shared<DefaultPublisherBlock>(
                                    [feedback] { feedback->onStart(); }, onCancel,
                                    m_lifetime.guard([this](const std::any& results) {
                                        if (const auto* ids = std::any_cast<PlumoPublisherWorker::IdSet>(&results))
                                            m_appOffersModel->changeUninstalledIdAppOffers(*ids);
                                    }),
                                    m_lifetime.guard([this, feedback, ended, id](const std::any& result) {
                                        ended();
                                        PlumoAppOffersModel::Event event;
                                        if (const auto* added = std::any_cast<bool>(&result); added && *added)
                                            event = m_appOffersModel->changeAppOfferToPendingInstall(id);
                                        feedback->onFinish(std::any{});
                                        m_appOffersModel->fireAppOffersModelEvent(event);
                                    }),
                                    onError),
                                parent);
    // Posted behind the start and not after its success, so the tracking events are sent even if
    // the start fails.
    m_worker->postSendTrackingEventsWithForce(true);
}

void PlumoDefaultPublisher::showDebugSettingsAndParent(std::weak_ptr<PlumoDebugSettingsDelegate> delegate,
                                                       const std::shared_ptr<pf::ViewController>& parent) {
    // The settings can be shown only on top of another controller, so without a parent the call
    // does nothing.
    if (!parent)
        return;
    parent->presentViewController(
        pf::ViewController::make<PlumoDebugSettingsViewController>(pf::TableViewStyle::Plain, std::move(delegate)),
        true);
}

void PlumoDefaultPublisher::claimLocalReward(const std::string& url, std::shared_ptr<PlumoTaskFeedback> feedback) {
    std::lock_guard guard(lock());
    if (!enabled() || !m_worker) {
        feedback->onCancel();
        return;
    }
    PlumoLogger::debug("claimReward(" + url + ")");
    // Claims the one reward behind the URL; claimReward() below posts the job for all rewards, for
    // which the URL is optional and the promo configuration goes along.
    m_worker->postClaimReward(url, publisherConfiguration(), feedback);
}

void PlumoDefaultPublisher::claimReward(const std::optional<std::string>& url,
                                        std::shared_ptr<PlumoTaskFeedback> feedback) {
    std::lock_guard guard(lock());
    if (!enabled() || !m_worker) {
        feedback->onCancel();
        return;
    }
    PlumoLogger::debug("claimReward(" + url.value_or("(null)") + ")");
    m_worker->postClaimAllRewards(url, publisherConfiguration(), feedback, promoConfiguration());
}

void PlumoDefaultPublisher::setOnInnerAppStartListener(InnerAppStartListener listener) {
    std::lock_guard guard(lock());
    m_onInnerAppStartListener = std::move(listener);
}

void PlumoDefaultPublisher::setInnerApps(const std::optional<std::vector<PlumoInnerApp>>& innerApps) {
    std::lock_guard guard(lock());
    m_appOffersModel->setInnerApps(innerApps);
}

std::shared_ptr<PlumoPublisherVideoAdUnitConfig> PlumoDefaultPublisher::getVideoAdUnitConfig() const {
    const auto config = publisherConfiguration();
    // Null while disabled, even if a configuration with this section is held.
    return enabled() && config ? config->videoAdUnitConfig() : nullptr;
}

// Chooses the offers a video ad unit may show. dailyCap and offersCaps hold the counts reached so
// far, and the limits they are compared with come from the configuration. Test mode passes the
// type and total checks and may return one offer that the filters refused. The feedback gets
// onStart first and then either onCancel or onFinish with the list.
void PlumoDefaultPublisher::loadAdUnit(const std::string& adUnitId, int dailyCap,
                                       const std::map<std::string, int>& offersCaps, bool testMode,
                                       std::shared_ptr<PlumoTaskFeedback> feedback) {
    PlumoLogger::debug("loadAdUnit " + adUnitId);
    feedback->onStart();
    const auto cancel = [&](const char* why) {
        feedback->onCancel();
        PlumoLogger::debug(why);
    };
    const auto config = publisherConfiguration();
    if (!enabled() || !config || !PlumoUtils::isOnline())
        return cancel("loadAdUnit canceled");
    const auto& unit = *config->videoAdUnitConfig();
    const unsigned type = unit.offersType();
    // In test mode a type of none goes on, and the filter below then treats it like regular.
    if (!testMode && type == PlumoVideoOffersTypeNone)
        return cancel("loadAdUnit disabled");
    if (!testMode && dailyCap >= unit.totalDailyCap())
        return cancel("loadAdUnit cap");
    const auto offers = m_appOffersModel->currentOrderedAppOffersWithState(4);
    if (!offers || offers->empty())
        return cancel("loadAdUnit no offers");
    Offers result;
    std::shared_ptr<PlumoAppOffer> fallback;
    int lowest = 10000;
    for (const auto& offer : *offers) {
        // An offer without both URLs cannot be shown, not even as the test mode's fallback.
        if (!offer->videoUrl || !offer->creativeUrl) {
            PlumoLogger::debug("loadAdUnit offer missing video " + offer->ident);
            continue;
        }
        // Any lets both kinds through; for cross-promotion and regular the campaign's flag
        // decides.
        bool candidate = true;
        if (type == PlumoVideoOffersTypeCrossPromo)
            candidate = offer->campaignIsCrossPromo;
        else if (type != PlumoVideoOffersTypeAny)
            candidate = !offer->campaignIsCrossPromo;
        const auto count = offersCaps.find(offer->ident);
        // An offer that is not in the map has no count and is not capped. With a cap of 1, a count
        // of 1 already rules the offer out.
        if (count != offersCaps.end() && count->second >= unit.offerDailyCap()) {
            PlumoLogger::debug("loadAdUnit offer capped " + offer->ident);
            candidate = false;
        }
        // Finds the offer shown least. One without a count ends the scan at once. With counts A 2
        // and B 1, a cap of 1 and an uncounted C, A and B are capped, C becomes the fallback and
        // the loop stops before adding it, so the result is C alone.
        if (testMode) {
            if (count == offersCaps.end()) {
                fallback = offer;
                break;
            }
            if (count->second < lowest) {
                lowest = count->second;
                fallback = offer;
            }
        }
        if (candidate)
            result.push_back(offer);
    }
    // The fallback steps in only if the scan found no regular candidate; candidates found before
    // the break take precedence.
    if (result.empty() && testMode && fallback)
        result.push_back(fallback);
    if (result.empty())
        return cancel("loadAdUnit no valid offers");
    feedback->onFinish(result);
}

// --- Notices

#define PLUMO_NOTICE(log, call)                                                                                        \
    do {                                                                                                               \
        std::lock_guard guard(lock());                                                                                 \
        if (!enabled() || !m_worker)                                                                                   \
            return;                                                                                                    \
        PlumoLogger::debug(log);                                                                                       \
        call;                                                                                                          \
    } while (0)

// PLUMO_NOTICE holds the lock, and returns before building the log text or posting the event if
// the publisher is disabled or has no worker. Such an event is lost and not queued.
void PlumoDefaultPublisher::onGameWallButtonImpression() {
    PLUMO_NOTICE("Received GW button impression notice", m_worker->postAddGWButtonImpressionEvent());
}
void PlumoDefaultPublisher::onGameWallImpression() {
    PLUMO_NOTICE("Received GW impression notice", {
        m_worker->postAddGWImpressionEvent();
        m_notifications->gwSessionStarted();
    });
}
void PlumoDefaultPublisher::onGameWallCloseImpression() {
    // Closing the wall also sends the tracking events now, after the close event was posted, so
    // that it can go with them.
    PLUMO_NOTICE("Received GW close impression notice", {
        m_worker->postAddGWCloseImpressionEvent();
        m_worker->postSendTrackingEventsWithForce(true);
        m_notifications->gwSessionStopped();
    });
}
void PlumoDefaultPublisher::onAppOffersImpression(const std::optional<std::string>& impressions) {
    PLUMO_NOTICE("Received app offers impression notice: " + impressions.value_or("(null)"),
                 m_worker->postAddAppOffersImpressionEvent(impressions, publisherConfiguration()));
}
void PlumoDefaultPublisher::onAppOffersImpressionArray(const Offers& offers, const std::string& adUnitId) {
    std::vector<std::string> described;
    // The descriptions are built outside the macro, so this work is done even if the notice is
    // then dropped.
    for (const auto& o : offers)
        described.push_back(o ? o->description() : "(null)");
    // Without a promo configuration the event goes without a promo impression URL.
    PLUMO_NOTICE("Received app offers impression notice: " + NSString_PlumoUtils::listDescription(described), {
        const auto promo = promoConfiguration();
        m_worker->postAddAppOffersImpressionEventArray(offers, adUnitId, publisherConfiguration(),
                                                       promo ? promo->impressionUrl() : std::nullopt);
    });
}
void PlumoDefaultPublisher::onVideoWatchedEvent(const std::string& offerId, int progress, long rewardGiven,
                                                const std::string& adUnitId) {
    PLUMO_NOTICE(
        "Received video watched event: " + offerId + ", " + std::to_string(progress) + ", " +
            std::to_string(rewardGiven),
        m_worker->postAddVideoWatchedEvent(offerId, progress, rewardGiven, publisherConfiguration(), adUnitId));
}
void PlumoDefaultPublisher::onVideoStartEvent(const std::string& offerId, bool autoPlay, const std::string& adUnitId) {
    PLUMO_NOTICE("Received video start event: " + offerId,
                 m_worker->postAddVideoStartEvent(offerId, publisherConfiguration(), autoPlay, adUnitId));
}
void PlumoDefaultPublisher::onVideoFailedEvent(const std::string& offerId, const std::string& errorStr,
                                               const std::string& adUnitId) {
    PLUMO_NOTICE("Received video failed event: " + offerId + ", " + errorStr,
                 m_worker->postAddVideoFailedEvent(offerId, errorStr, publisherConfiguration(), adUnitId));
}
void PlumoDefaultPublisher::onVideoMuteEvent(const std::string& offerId, bool muted, const std::string& adUnitId) {
    PLUMO_NOTICE("Received video mute event: " + offerId + ", " + std::to_string(muted),
                 m_worker->postAddVideoMuteEvent(offerId, muted, publisherConfiguration(), adUnitId));
}
void PlumoDefaultPublisher::onVideoFullscreenEvent(const std::string& offerId) {
    PLUMO_NOTICE("Received video full screen event: " + offerId,
                 m_worker->postAddVideoFullscreenEvent(offerId, publisherConfiguration()));
}
void PlumoDefaultPublisher::onVideoReplayEvent(const std::string& offerId, const std::string& adUnitId) {
    PLUMO_NOTICE("Received video replay event: " + offerId,
                 m_worker->postAddVideoReplayEvent(offerId, publisherConfiguration(), adUnitId));
}
void PlumoDefaultPublisher::onVideoPausedEvent(int played, const std::string& offerId, const std::string& adUnitId) {
    PLUMO_NOTICE("Received video paused event: " + offerId,
                 m_worker->postAddVideoPausedEvent(played, offerId, adUnitId, publisherConfiguration()));
}
void PlumoDefaultPublisher::onVideoClosedEvent(const std::string& offerId, const std::string& adUnitId) {
    PLUMO_NOTICE("Received video closed event: " + offerId,
                 m_worker->postAddVideoClosedEvent(offerId, adUnitId, publisherConfiguration()));
}
void PlumoDefaultPublisher::onBannerNotificationEvent(int bannerType, int layoutType, int action) {
    // This method and the next make the macro's checks themselves because they write no log line.
    std::lock_guard guard(lock());
    if (enabled() && m_worker)
        m_worker->postAddBannerNotificationActionEvent(bannerType, layoutType, action);
}
void PlumoDefaultPublisher::onNotificationsEnabledEventOnSchedule(bool isEnabled, bool onSchedule) {
    std::lock_guard guard(lock());
    if (enabled() && m_worker)
        m_worker->postAddNotificationsEnabledEvent(isEnabled, onSchedule);
}

#undef PLUMO_NOTICE

// --- Notifications

void PlumoDefaultPublisher::checkNotifications() {
    std::lock_guard guard(lock());
    if (!enabled() || !m_worker)
        return;
    PlumoLogger::debug("Publisher checkNotifications");
    // The callback keeps its own shared pointer to the notifications and does not capture this, so
    // it needs no lifetime guard.
    auto notifications = m_notifications;
    // The worker's job comes first and the notifications are checked in its finish callback, so a
    // cancelled or failed job leads to no check.
    m_worker->postCheckNotificationsWithTaskFeedback(std::make_shared<DefaultPublisherBlock>(
        nullptr, nullptr, nullptr, [notifications](const std::any&) { notifications->checkForNotifications(); },
        nullptr));
    // Posted after the check, on the same worker; it takes the lock again and repeats the enabled
    // test.
    processNotifications();
}

void PlumoDefaultPublisher::processNotifications() {
    std::lock_guard guard(lock());
    if (!enabled() || !m_worker)
        return;
    PlumoLogger::debug("Publisher processNotifications");
    auto notifications = m_notifications;
    m_worker->postProcessNotificationsWithTaskFeedback(std::make_shared<DefaultPublisherBlock>(
        nullptr, nullptr, nullptr, [notifications](const std::any&) { notifications->processNotifications(); },
        nullptr));
}

void PlumoDefaultPublisher::internalScheduleReengagementNotifications() {
    std::lock_guard guard(lock());
    // Scheduling happens only on the host's request.
    if (enabled())
        PlumoLogger::debug("Skip internal re schedule");
}

namespace {

// The mark is set by scheduleCustomNotifications(). It lets the cancel calls leave other local
// notifications of the app alone.
bool isCustomNotification(const pf::LocalNotification& n) {
    return n.userInfo.count(kCustomNotificationKey) != 0;
}

} // namespace

void PlumoDefaultPublisher::clearExpiredCustomNotifications() {
    PlumoLogger::debug("Clear expired custom notifications");
    // The saved list is tested for presence alone: if nothing was saved, there is nothing of this
    // kind to cancel.
    const auto stored = pf::UserDefaults::standard().arrayForKey(kScheduledCustomNotificationsKey);
    if (!stored)
        return;
    const double now = pf::Date::now().secondsSinceReference;
    // Cancels marked notifications whose time has passed and leaves those still to come. Both
    // times are in seconds since the reference date.
    pf::LocalNotifications::cancelLocalNotificationsWhere(
        [now](const pf::LocalNotification& n) { return isCustomNotification(n) && n.fireDate < now; });
}

void PlumoDefaultPublisher::scheduleReengagementNotifications() {
    std::lock_guard guard(lock());
    if (!enabled())
        return;
    auto& defaults = pf::UserDefaults::standard();
    // The key is stored as its own value, since its presence is the information; it is written
    // once.
    if (!hasValue(kScheduleReFromAppKey)) {
        defaults.setString(kScheduleReFromAppKey, kScheduleReFromAppKey);
        defaults.synchronize();
    }
    // Custom notifications do not depend on the re-engagement section, so they are scheduled even
    // if the random ones are switched off.
    scheduleCustomNotifications();
    const auto reengage = getReengageConfig();
    if (reengage && reengage->randomNotificationsEnabled()) {
        // The earlier ones are cleared before new ones are scheduled, so repeated calls do not
        // pile them up.
        PlumoReengagement::clearC5Notifications();
        PlumoReengagement::scheduleC5NotificationsFromDate(true, pf::Date::now());
        // The configuration needs no check here: getReengageConfig() gave a section, which it does
        // only if there is one, and the lock is still held.
        PlumoReengagement::listC5Notifications(publisherConfiguration()->testMode());
        onNotificationsEnabledEventOnSchedule(PlumoReengagement::getNotificationsEnabled(), true);
    } else {
        PlumoLogger::debug("[REN] notifications disabled on server");
    }
}

void PlumoDefaultPublisher::clearReengagementNotifications() {
    std::lock_guard guard(lock());
    if (enabled())
        PlumoReengagement::clearC5Notifications();
}

void PlumoDefaultPublisher::listReengagementNotifications() {
    PlumoReengagement::listC5Notifications(false);
}

std::shared_ptr<PlumoPublisherReengageConfig> PlumoDefaultPublisher::getReengageConfig() const {
    const auto config = publisherConfiguration();
    // Null while disabled as well as without a configuration, so a caller needs just the one
    // check.
    return enabled() && config ? config->reengageConfig() : nullptr;
}

std::optional<std::string> PlumoDefaultPublisher::getRandomReMessage() const {
    const auto reengage = getReengageConfig();
    if (!reengage || !reengage->randomNotificationsEnabled() || reengage->l10Messages().empty())
        return std::nullopt;
    const auto& messages = reengage->l10Messages();
    // Draws a number from 1 to the count of messages: three messages give "notification1" to
    // "notification3". The keys have to be numbered from 1 without gaps, as a number without a key
    // ends in no message.
    const int n = 1 + static_cast<int>(pf::Random::below(static_cast<std::uint32_t>(messages.size())));
    const auto it = messages.find("notification" + std::to_string(n));
    if (it == messages.end() || !it->is_object())
        return std::nullopt;
    // Tries the device's language first and then English; a message with neither gives nothing,
    // and no other message is drawn.
    for (const std::string& language : {PlumoUtils::getLanguageCode(), std::string("en")})
        if (it->contains(language) && (*it)[language].is_string())
            return (*it)[language].get<std::string>();
    return std::nullopt;
}

int PlumoDefaultPublisher::adjustReengagementReward(double reward) const {
    const auto config = publisherConfiguration();
    if (!config)
        return 0;
    // A reward of 40 at a rate of 2.5 gives 100; a product beyond int's range ends at its limit.
    return pf::clampToInteger<int>(static_cast<double>(config->exchangeRate()) * reward);
}

void PlumoDefaultPublisher::scheduleCustomNotifications() {
    // The cancelling comes before the checks, so a call without text, open date or permission
    // still removes what was scheduled earlier.
    pf::LocalNotifications::cancelLocalNotificationsWhere(isCustomNotification);
    if (!NSString_PlumoUtils::hasText(m_customNotificationsJ) || !m_gwOpenDate || !m_customNotificationsEnabled)
        return;
    m_customNotificationsEnabled = false; // each enabling allows one scheduling
    PlumoLogger::debug("scheduleCustomNotifications start");
    std::optional<pf::Error> error;
    const auto entries = PlumoUtils::convertStringToJson(*m_customNotificationsJ, error);
    if (!entries || !entries->is_object()) {
        PlumoLogger::debug("Failed to parse custom notifications " + *m_customNotificationsJ);
        return;
    }
    const auto config = publisherConfiguration();
    // In seconds, like the dates. A notification has to lie further ahead than this, and without a
    // configuration any time in the future will do.
    const double margin = config ? config->customNotificationsMargin() : 0;
    const double now = pf::Date::now().secondsSinceReference;
    const nlohmann::json* chosen = nullptr;
    double chosenDate = 0;
    for (const auto& [name, entry] : entries->items()) {
        if (!entry.is_object() || !entry.contains("time") || !entry["time"].is_number() || !entry.contains("text") ||
            !entry["text"].is_string())
            continue;
        // The entry's time is in minutes after the game wall was opened: 30 means 1800 seconds
        // later.
        const double fireDate = m_gwOpenDate->secondsSinceReference + entry["time"].get<double>() * 60;
        // Picks the earliest date beyond the margin. Opened at 1000, now 2000 and margin 60: times
        // 10, 20 and 40 give 1600, 2200 and 3400. The first is past, the second is 200 ahead and
        // is chosen, and the third is later.
        if (fireDate - now > margin && (!chosen || fireDate < chosenDate)) {
            // Points into the parsed entries, which have to stay alive until the notification is
            // built below.
            chosen = &entry;
            chosenDate = fireDate;
        }
    }
    if (chosen) {
        const std::string text = (*chosen)["text"].get<std::string>();
        PlumoLogger::debug("Selected custom notification " + text);
        pf::LocalNotification n;
        n.fireDate = chosenDate;
        n.timeZone = "system";
        n.alertBody = text;
        n.soundName = PlumoReengagement::getLocalReminderSoundName();
        // Without this mark isCustomNotification() would not find the notification, and it could
        // not be cancelled later.
        n.userInfo[kCustomNotificationKey] = kCustomNotificationKey;
        // The id is kept as text in either case: "7" stays 7 without quotes, and the number 7 is
        // written as 7.
        if (chosen->contains("id"))
            n.userInfo["lnid"] =
                (*chosen)["id"].is_string() ? (*chosen)["id"].get<std::string>() : (*chosen)["id"].dump();
        pf::LocalNotifications::scheduleLocalNotification(n);
        saveScheduledCustomNotifications({n});
    }
    PlumoLogger::debug("scheduleCustomNotifications end");
}

void PlumoDefaultPublisher::saveScheduledCustomNotifications(const std::vector<pf::LocalNotification>& list) {
    if (list.empty())
        return;
    pf::PlistArray array;
    for (const auto& n : list)
        array.push_back(pf::LocalNotifications::toPlist(n));
    auto& defaults = pf::UserDefaults::standard();
    // Replaces the saved list instead of adding to it, which fits the one notification scheduled
    // at a time.
    defaults.setObject(kScheduledCustomNotificationsKey, pf::Plist(array));
    defaults.synchronize();
}

void PlumoDefaultPublisher::updateCustomNotificationsAndGWOpenDate(const std::optional<std::string>& json,
                                                                   const std::optional<pf::Date>& gwOpenDate) {
    std::lock_guard guard(lock());
    // Just stores the two values; they are used by the next scheduleReengagementNotifications(),
    // so what is already scheduled stays until then.
    m_customNotificationsJ = json;
    m_gwOpenDate = gwOpenDate;
}

void PlumoDefaultPublisher::updateCustomNotificationsEnabled(bool isEnabled) {
    std::lock_guard guard(lock());
    // True allows one scheduling: scheduleCustomNotifications() clears it when it uses it, and
    // resume() clears it too.
    m_customNotificationsEnabled = isEnabled;
}
