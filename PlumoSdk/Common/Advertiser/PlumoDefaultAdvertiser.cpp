/*
 * Runs the advertiser side: it decides whether rewards are available, tracks the rewarded session
 * and hands accumulated points to the publisher app. Start creates a worker and loads the stored
 * state; the answer leads either to promo mode, where a connected app supplies the publisher, or
 * to normal mode, where the configuration does. checkIfEnabled then sets the enabled state that
 * the reward methods require. Saving, fetching, tracking and claiming are posted to the worker,
 * and their answers come back through callbacks that may arrive after a stop, so several compare
 * the worker they were posted to with the present one.
 */
#include "PlumoSdk/Common/Advertiser/PlumoDefaultAdvertiser.h"

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfiguration.h"
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisher.h"
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisherAssets.h"
#include "PlumoSdk/Common/Advertiser/Worker/PlumoAdvertiserWorker.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {

std::unique_ptr<PlumoDefaultAdvertiser>& defaultAdvertiserSharedSlot() {
    static std::unique_ptr<PlumoDefaultAdvertiser> s_shared;
    return s_shared;
}

using DefaultAdvertiserBlock = PlumoBlockTaskFeedback;

// Drops the fraction, so rewards are rounded down: 2.9 gives 2. Zero, negative and NaN values give
// 0.
std::uint32_t truncated(float value) {
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

std::string defaultAdvertiserSchemeOf(const std::optional<std::string>& url) {
    if (!url)
        return {};
    const auto colon = url->find(':');
    return colon == std::string::npos ? *url : url->substr(0, colon);
}

} // namespace

PlumoDefaultAdvertiser& PlumoDefaultAdvertiser::sharedInstance() {
    auto& slot = defaultAdvertiserSharedSlot();
    if (!slot)
        slot.reset(new PlumoDefaultAdvertiser());
    return *slot;
}

// Stops the worker directly, without the session pause and save that stop() does. References from
// sharedInstance() dangle afterwards; the next call there builds a new object.
void PlumoDefaultAdvertiser::resetSharedInstanceForTests() {
    auto& slot = defaultAdvertiserSharedSlot();
    if (slot && slot->m_worker)
        slot->m_worker->stop();
    slot.reset();
}

// Null when no configuration is set or it is of another type, so callers test the result first.
std::shared_ptr<PlumoAdvertiserConfiguration> PlumoDefaultAdvertiser::advertiserConfiguration() const {
    return std::dynamic_pointer_cast<PlumoAdvertiserConfiguration>(configuration());
}

// Used where no stored session exists; endRewardedSessionWithAmount later checks the first-run
// mark set here.
std::shared_ptr<PlumoRewardedSession> PlumoDefaultAdvertiser::newFirstRunSession() {
    auto session = std::make_shared<PlumoRewardedSession>();
    session->startForFirstRun();
    return session;
}

// --- Start and life cycle

void PlumoDefaultAdvertiser::startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    // Methods here call one another while holding this lock, as stop() does with
    // pauseRewardedSession(), so it has to be re-entrant.
    std::lock_guard guard(lock());
    ensureNotStarted();
    m_sessionStartTime = PlumoUtils::currentTimeMillis();
    if (feedback)
        feedback->onStart();
    PlumoAbstractSdk::startWithTaskFeedback(feedback);
    // No check for a missing advertising id here: the state load decides.
    chooseDeviceId();
    // The device id is chosen before this point because it is copied into the worker below, and
    // the worker gets all its settings before it starts.
    m_worker = PlumoAdvertiserWorker::init();
    m_worker->setApiKey(apiKey());
    m_worker->setDeviceId(deviceId());
    m_worker->setIsDeviceIdAdId(isDeviceIdAdId());
    m_worker->setAdvertisingOptOut(advertisingOptOut());
    m_worker->setTestModeEnabled(testModeEnabled());
    m_worker->setTestVendorId(testVendorId());
    m_worker->start();
    PlumoPromoHelper::initConnections();
    // The callbacks remember which worker they belong to without keeping it alive, so that a late
    // answer can be told from one for the present worker.
    const std::weak_ptr<PlumoAdvertiserWorker> loader = m_worker;
    m_worker->postLoadStateWithTaskFeedback(std::make_shared<DefaultAdvertiserBlock>(
        nullptr, m_lifetime.guard([this, feedback, loader] { stateCanceled(feedback, loader); }), nullptr,
        m_lifetime.guard([this, feedback, loader](const std::any& state) { stateLoaded(state, feedback, loader); }),
        m_lifetime.guard([this, feedback, loader](const pf::Error&) { stateFailed(feedback, loader); })));
}

// False once the worker is destroyed, after stop() has cleared m_worker, or when a later start has
// put another worker in its place.
bool PlumoDefaultAdvertiser::isCurrentWorker(const std::weak_ptr<PlumoAdvertiserWorker>& worker) const {
    const auto live = worker.lock();
    return live && live == m_worker;
}

// The change is announced whatever checkIfEnabled returns, since checkPromoConfigurationAndStart
// has already switched the state on and a second check would usually see no change.
void PlumoDefaultAdvertiser::enterPromoMode(const std::shared_ptr<PlumoTaskFeedback>& feedback) {
    checkIfEnabled();
    if (feedback)
        feedback->onFinish(enabled());
    fireOnEnableChange();
}

void PlumoDefaultAdvertiser::stateCanceled(const std::shared_ptr<PlumoTaskFeedback>& feedback,
                                           const std::weak_ptr<PlumoAdvertiserWorker>& loader) {
    if (!isCurrentWorker(loader)) {
        // Stopped before the load ran: only the start ends, unfinished; nothing was decided.
        if (feedback)
            feedback->onCancel();
        return;
    }
    // A promo connection needs no stored state, so it can still carry the start when the load was
    // cancelled. Without one the start is cancelled, the worker stopped and the offer marked
    // rejected.
    m_promoEnabled = checkPromoConfigurationAndStart();
    if (m_promoEnabled) {
        enterPromoMode(feedback);
        return;
    }
    if (feedback)
        feedback->onCancel();
    stop();
    PlumoPromoHelper::markOfferRejected();
}

// Takes the first source that fits: a promo connection, then the stored session and configuration,
// then a fresh first-run session that waits for a fetch.
void PlumoDefaultAdvertiser::stateLoaded(const std::any& state, const std::shared_ptr<PlumoTaskFeedback>& feedback,
                                         const std::weak_ptr<PlumoAdvertiserWorker>& loader) {
    if (!isCurrentWorker(loader)) {
        // Stopped while the state was loading (and maybe started again): the start ends unfinished.
        if (feedback)
            feedback->onCancel();
        return;
    }
    m_promoEnabled = checkPromoConfigurationAndStart();
    if (m_promoEnabled) {
        enterPromoMode(feedback);
        return;
    }
    // The pointer form of any_cast gives null for a value of another type instead of throwing;
    // that case is handled as having no stored state.
    const auto* loaded = std::any_cast<PlumoAdvertiserWorker::LoadedState>(&state);
    if (!loaded) {
        m_rewardedSession = newFirstRunSession();
        checkAndFetchNewConfigWithTaskFeedback(feedback);
        return;
    }
    // The session has to be in place before checkIfEnabled: if that switches the state off, it
    // replaces the session with an empty one, which a later assignment would undo.
    m_rewardedSession = loaded->first ? loaded->first : newFirstRunSession();
    setConfiguration(loaded->second);
    const bool changed = checkIfEnabled();
    if (feedback)
        feedback->onFinish(enabled());
    if (changed)
        fireOnEnableChange();
    // The caller has already been answered from the stored configuration, so this refresh gets no
    // feedback; otherwise it would finish twice.
    checkAndFetchNewConfigWithTaskFeedback(nullptr);
    sendTrackingEvents();
    m_worker->postPingRequestWithTimeout(loaded->second->defaultHttpRetryIntervalSecs());
    if (!enabled())
        PlumoPromoHelper::markOfferRejected();
    else
        connectedSteps();
}

void PlumoDefaultAdvertiser::stateFailed(const std::shared_ptr<PlumoTaskFeedback>& feedback,
                                         const std::weak_ptr<PlumoAdvertiserWorker>& loader) {
    if (!isCurrentWorker(loader)) {
        // An answer for a worker stopped since: the session in memory is a later start's to decide.
        if (feedback)
            feedback->onCancel();
        return;
    }
    // Unlike the case without stored state, this session is not marked as a first run. The
    // caller's feedback is passed on to the fetch.
    m_rewardedSession = std::make_shared<PlumoRewardedSession>();
    checkAndFetchNewConfigWithTaskFeedback(feedback);
}

// Loads the publisher's large icons ahead of use and records the offer as connected, under the app
// id mapped from the start address's scheme. Does nothing without a publisher, as in a disabled
// configuration.
void PlumoDefaultAdvertiser::connectedSteps() {
    const auto config = advertiserConfiguration();
    if (!config || !config->publisher())
        return;
    const auto& publisher = *config->publisher();
    for (const auto& icons : {publisher.assets().sizeIconUrls(), publisher.assets().sizeVirtualCurrencyIconUrls()})
        if (icons && icons->contains("large") && (*icons)["large"].is_string())
            PlumoImageCache::sharedCache().precacheImage((*icons)["large"].get<std::string>());
    PlumoPromoHelper::markOfferConnected(
        PlumoPromoHelper::getMappedPromoAppId(defaultAdvertiserSchemeOf(publisher.startUri())),
        publisher.exchangeRate());
}

// Looks up the app connected to this one and, if there is one, takes the publisher's details from
// the promo helper and switches the state on. It does not set m_promoEnabled itself: callers store
// the returned value there.
bool PlumoDefaultAdvertiser::checkPromoConfigurationAndStart() {
    PlumoLogger::debug("checkPromoConfigurationAndStart");
    PlumoPromoHelper::initConnections();
    const std::string own = PlumoPromoHelper::getMappedPromoAppId(PlumoUtils::getPromoAppId());
    m_publisherId = PlumoPromoHelper::getConnectionAppId(own);
    bool answer = false;
    if (NSString_PlumoUtils::hasText(m_publisherId)) {
        PlumoLogger::debug("checkPromoConfigurationAndStart " + m_publisherId);
        m_publisherStartUri = m_publisherId + "://publisher";
        m_publisherIcon = PlumoPromoHelper::getIconUrl(m_publisherId);
        m_publisherVcIcon = PlumoPromoHelper::getVcIconUrl(m_publisherId);
        m_publisherExchangeRate = PlumoPromoHelper::getExchangeRate(own);
        // An existing session is kept, so points already collected survive the switch to promo
        // mode.
        if (!m_rewardedSession)
            m_rewardedSession = newFirstRunSession();
        PlumoImageCache::sharedCache().precacheImage(m_publisherIcon);
        PlumoImageCache::sharedCache().precacheImage(m_publisherVcIcon);
        changeEnabled(true);
        answer = true;
    }
    PlumoLogger::debug("checkPromoConfigurationAndStart " + std::to_string(answer));
    return answer;
}

// Needs a publisher with an id; checkIfEnabled relies on this before it turns normal mode on.
bool PlumoDefaultAdvertiser::isPublisherInstalled() const {
    const auto config = advertiserConfiguration();
    if (!config || !config->publisher() || !config->publisher()->ident())
        return false;
    // Where the system cannot tell whether an address can be opened, a stored missing-publisher
    // entry settles the answer as no. Without that entry the ordinary check below still decides.
    if (!PlumoUtils::isCanOpenUrlSupported() &&
        pf::UserDefaults::standard().objectForKey(PlumoAdvertiserWorker::kMissingPublisherKey))
        return false;
    return PlumoUtils::isAppInstalled(config->publisher()->ident(), config->publisher()->startUri());
}

// Recomputes the enabled state and returns whether it changed. It does not announce the change, so
// that callers can answer their feedback first and then fire the event.
bool PlumoDefaultAdvertiser::checkIfEnabled() {
    bool on;
    if (m_promoEnabled) {
        on = PlumoUtils::isAppInstalled(m_publisherId, m_publisherStartUri);
    } else {
        const auto config = advertiserConfiguration();
        const bool installed = isPublisherInstalled();
        if (config && config->enabled() && !installed)
            PlumoLogger::debug("Publisher is not installed");
        on = config && config->enabled() && installed;
    }
    // Only the step from on to off reaches clearReward, so repeated checks in a disabled state do
    // not replace and save the session again. That step discards the accumulated points.
    if (!changeEnabled(on))
        return false;
    if (!on)
        clearReward();
    return true;
}

void PlumoDefaultAdvertiser::checkAndFetchNewConfigWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    PlumoLogger::debug("checkAndFetchNewConfigWithTaskFeedback:");
    if (m_promoEnabled || !refreshTime()) {
        PlumoLogger::debug("No refresh time");
        return;
    }
    if (!m_worker) {
        // Not started, or stopped: nothing will fetch, so whoever waits hears so now.
        PlumoLogger::debug("No worker");
        if (feedback)
            feedback->onCancel();
        return;
    }
    // Lets the cancel callback tell a fetch that ended without a configuration from one dropped by
    // a stop.
    const std::weak_ptr<PlumoAdvertiserWorker> fetcher = m_worker;
    m_worker->postFetchNewConfig(
        configuration(), std::make_shared<DefaultAdvertiserBlock>(
                             nullptr, m_lifetime.guard([this, feedback, fetcher] {
                                 // A fetch that a stop dropped said nothing about the offer.
                                 const bool fetched = isCurrentWorker(fetcher);
                                 // The worker was compared before this call because a handler that
                                 // stops or restarts the SDK would change m_worker.
                                 if (feedback)
                                     feedback->onCancel();
                                 if (fetched)
                                     PlumoPromoHelper::markOfferRejected();
                             }),
                             nullptr, m_lifetime.guard([this, feedback](const std::any& result) {
                                 // any_cast matches the exact type, so the worker has to deliver a
                                 // shared_ptr to the abstract base; a pointer to the derived
                                 // configuration would not be recognised.
                                 const auto* base = std::any_cast<std::shared_ptr<PlumoAbstractConfiguration>>(&result);
                                 if (!base)
                                     return;
                                 // The new configuration goes in first because checkIfEnabled and
                                 // connectedSteps read it. The feedback hears the result before
                                 // the change event goes out.
                                 setConfiguration(*base);
                                 const bool changed = checkIfEnabled();
                                 if (feedback)
                                     feedback->onFinish(enabled());
                                 if (changed)
                                     fireOnEnableChange();
                                 if (enabled())
                                     connectedSteps();
                                 else
                                     PlumoPromoHelper::markOfferRejected();
                             }),
                             [feedback](const pf::Error& e) {
                                 // A failed fetch leaves the configuration and the enabled state
                                 // as they were. This callback uses no member, so it needs no
                                 // lifetime guard.
                                 if (feedback)
                                     feedback->onError(e);
                             }));
}

void PlumoDefaultAdvertiser::resume() {
    std::lock_guard guard(lock());
    PlumoAbstractSdk::resume();
    m_sessionStartTime = PlumoUtils::currentTimeMillis();
    const auto config = advertiserConfiguration();
    // Promo mode carries on without a configuration; normal mode has nothing to evaluate until one
    // is loaded.
    if (!m_promoEnabled && !config) {
        PlumoLogger::debug("No configuration");
        return;
    }
    // The publisher app may have been installed or removed while this app was in the background.
    if (checkIfEnabled())
        fireOnEnableChange();
    checkAndFetchNewConfigWithTaskFeedback(nullptr);
    sendTrackingEvents();
    // config is non-null here outside promo mode, since the check above has returned otherwise.
    if (!m_promoEnabled && m_worker)
        m_worker->postPingRequestWithTimeout(config->defaultHttpRetryIntervalSecs());
}

// Pauses and saves the rewarded session, then reports the time in the foreground. With a start or
// resume at 1000 ms and a pause at 61000 ms, the event covers 60 seconds. Promo mode and a
// disabled state send no such event.
void PlumoDefaultAdvertiser::pause() {
    std::lock_guard guard(lock());
    PlumoAbstractSdk::pause();
    pauseRewardedSession();
    const auto config = advertiserConfiguration();
    if (!m_promoEnabled && m_worker && enabled() && config && config->publisher())
        m_worker->postAppSessionEvent(config->publisher()->ident().value_or(""), m_sessionStartTime,
                                      PlumoUtils::currentTimeMillis());
}

void PlumoDefaultAdvertiser::stop() {
    std::lock_guard guard(lock());
    PlumoAbstractSdk::stop();
    if (!m_worker) {
        PlumoLogger::debug("No worker");
        return;
    }
    // Must come before the worker is released, because the save of the paused session is posted to
    // it. Clearing m_worker afterwards makes isCurrentWorker reject answers still under way.
    pauseRewardedSession();
    m_worker->stop();
    m_worker.reset();
}

// --- Rewarded session

void PlumoDefaultAdvertiser::saveSession() {
    // Without a worker the session stays in memory only.
    if (m_worker && m_rewardedSession)
        m_worker->postSaveSession(*m_rewardedSession);
}

bool PlumoDefaultAdvertiser::startOrResumeRewardedSession(std::optional<pf::Error>& error) {
    std::lock_guard guard(lock());
    ensureEnabled();
    // A successful claim replaces the session with an empty one, so points earned while it runs
    // would be lost with it.
    if (m_claimingInProgress) {
        error = plumo::makeError("RewardedSessionError", 3);
        return false;
    }
    PlumoLogger::debug("startOrResumeRewardedSession()");
    if (!m_rewardedSession)
        m_rewardedSession = std::make_shared<PlumoRewardedSession>();
    return m_rewardedSession->startOrResume();
}

bool PlumoDefaultAdvertiser::pauseRewardedSession() {
    std::lock_guard guard(lock());
    PlumoLogger::debug("pauseRewardedSession()");
    if (!m_rewardedSession) {
        PlumoLogger::debug("No session");
        return false;
    }
    // Saves only if a running session was really paused; the returned value tells the caller the
    // same.
    const bool paused = m_rewardedSession->pause();
    if (paused)
        saveSession();
    return paused;
}

// Ends the session with the points earned in it and returns the reward accumulated so far, not
// just this session's share. Outside promo mode the earning is also reported as an event.
std::shared_ptr<PlumoReward> PlumoDefaultAdvertiser::endRewardedSessionWithAmount(std::uint32_t amount) {
    std::lock_guard guard(lock());
    ensureEnabled();
    PlumoLogger::debug("endRewardedSession(" + std::to_string(amount) + ")");
    if (!m_rewardedSession)
        m_rewardedSession = std::make_shared<PlumoRewardedSession>();
    if (m_rewardedSession->inFirstRun())
        PlumoLogger::debug("NOTICE: rewarded session not initialized after advertiser was enabled");
    m_rewardedSession->pause();
    // Computed from this session's amount alone, for the events and the save.
    const auto reward = virtualRewardForAmount(amount);
    if (!m_promoEnabled && m_worker)
        m_worker->postAddRewardEarnEvent(reward);
    // The earn event has already been posted, so a session that refuses to end is followed by a
    // fail event for the same reward.
    if (const auto error = m_rewardedSession->endWithPoints(amount); error && !m_promoEnabled && m_worker)
        m_worker->postAddRewardEarnFailEvent(reward, "Invalid session state: " + std::to_string(error->code));
    // The save runs on the worker's queue after this call has returned: the worker records its failure.
    if (m_worker && m_rewardedSession)
        m_worker->postSaveSession(*m_rewardedSession, m_promoEnabled ? nullptr : reward);
    return accumulatedReward();
}

std::shared_ptr<PlumoReward> PlumoDefaultAdvertiser::accumulatedReward() {
    std::lock_guard guard(lock());
    ensureEnabled();
    // Factor and cap apply to the total, not to each session: with factor 1 and cap 100, a total
    // of 120 gives 100 points.
    auto reward = virtualRewardForAmount(m_rewardedSession ? m_rewardedSession->totalPoints() : 0);
    PlumoLogger::debug(reward->description());
    return reward;
}

// Converts an amount into a reward without touching the session. In normal mode the factor comes
// first, then the cap, then the exchange rate: 150 at factor 0.5 gives 75, a cap of 50 makes it 50
// and marks it capped, and rate 2.5 turns that into 125 currency units. Promo mode applies only
// the exchange rate and has no cap, factor or campaign.
std::shared_ptr<PlumoReward> PlumoDefaultAdvertiser::virtualRewardForAmount(std::uint32_t amount) {
    std::lock_guard guard(lock());
    if (m_promoEnabled) {
        PlumoReward::Texts texts;
        texts.name = "";
        texts.shortName = "";
        texts.sizeIconUrls = nlohmann::json{{"large", m_publisherIcon}, {"small", m_publisherIcon}};
        texts.virtualCurrencyName = "";
        texts.sizeVirtualCurrencyIconUrls = nlohmann::json{{"large", m_publisherVcIcon}, {"small", m_publisherVcIcon}};
        return std::make_shared<PlumoReward>(amount, truncated(static_cast<float>(amount) * m_publisherExchangeRate),
                                             m_publisherId, std::move(texts), false, 0);
    }
    ensureEnabled();
    const auto config = advertiserConfiguration();
    // Relies on the enabled state: in normal mode checkIfEnabled grants it only when the
    // configuration has a publisher.
    const auto& publisher = *config->publisher();
    std::uint32_t points = truncated(static_cast<float>(amount) * config->adjustFactor());
    bool capped = false;
    if (points > publisher.maxPointsPerReward()) {
        PlumoLogger::debug("Capping reward " + std::to_string(points) + " to " +
                           std::to_string(publisher.maxPointsPerReward()));
        points = publisher.maxPointsPerReward();
        capped = true;
    }
    PlumoReward::Texts texts;
    texts.name = publisher.name();
    texts.l10nNames = publisher.assets().l10nNames();
    texts.shortName = publisher.shortName();
    texts.l10nShortNames = publisher.assets().l10nShortNames();
    texts.description = publisher.desc();
    texts.l10nDescriptions = publisher.assets().l10nDescriptions();
    texts.sizeIconUrls = publisher.assets().sizeIconUrls();
    texts.virtualCurrencyName = publisher.virtualCurrencyName();
    texts.l10nVirtualCurrencyNames = publisher.assets().l10nVirtualCurrencyNames();
    texts.sizeVirtualCurrencyIconUrls = publisher.assets().sizeVirtualCurrencyIconUrls();
    auto reward =
        std::make_shared<PlumoReward>(points, truncated(static_cast<float>(points) * publisher.exchangeRate()),
                                      publisher.ident().value_or(""), std::move(texts), capped, config->campaignId());
    auto& cache = PlumoImageCache::sharedCache();
    // The reward gets a local icon path only if the cache already holds the image.
    if (const auto path = cache.getImagePathFromCache(reward->iconUrlWithSize(1))) {
        reward->setCachedIconUrl(*path);
        PlumoLogger::debug("Reward cached icon: " + *path);
    }
    if (const auto path = cache.getImagePathFromCache(reward->virtualCurrencyIconUrlWithSize(1))) {
        reward->setCachedVcIconUrl(*path);
        PlumoLogger::debug("Reward cached vc icon: " + *path);
    }
    return reward;
}

// Does not require the enabled state, because checkIfEnabled calls it just after switching off.
// Saving the empty session keeps the cleared points from returning with the next state load.
void PlumoDefaultAdvertiser::clearReward() {
    std::lock_guard guard(lock());
    PlumoLogger::debug("clearReward()");
    m_rewardedSession = std::make_shared<PlumoRewardedSession>();
    saveSession();
}

// Refuses with an error and no reward while a session runs, while another claim is under way, or
// when there are no points. Otherwise it posts the claim and returns the reward at once; the
// feedback reports the outcome later.
std::shared_ptr<PlumoReward>
PlumoDefaultAdvertiser::claimRewardWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback,
                                                    std::optional<pf::Error>& error) {
    std::lock_guard guard(lock());
    ensureEnabled();
    PlumoLogger::debug("claimReward()");
    if (m_rewardedSession && m_rewardedSession->inProgress()) {
        error = plumo::makeError("ClaimRewardError", 2);
        return nullptr;
    }
    if (m_claimingInProgress) {
        error = plumo::makeError("ClaimRewardError", 3);
        return nullptr;
    }
    auto reward = accumulatedReward();
    if (reward->plumoPoints() == 0) {
        error = plumo::makeError("ClaimRewardError", 4);
        return nullptr;
    }
    // The claim's target and key come from the promo connection or from the configuration,
    // matching the source virtualRewardForAmount used for the reward.
    std::string publisherId, publisherUri, secret;
    if (m_promoEnabled) {
        publisherId = m_publisherId;
        publisherUri = m_publisherStartUri;
        secret = PlumoPromoHelper::getClaimKey(PlumoPromoHelper::getMappedPromoAppId(PlumoUtils::getPromoAppId()));
    } else {
        const auto& publisher = *advertiserConfiguration()->publisher();
        publisherId = publisher.ident().value_or("");
        publisherUri = publisher.startUri().value_or("");
        secret = publisher.claimSecret().value_or("");
    }
    if (!m_worker) {
        // Stopped: no claim leaves, and the caller hears it cancelled rather than waiting for ever.
        PlumoLogger::debug("No worker");
        if (feedback)
            feedback->onCancel();
        return reward;
    }
    // Raised before posting, so it is up before any answer can arrive. Cancel, finish and error
    // each lower it again; an outcome that did not would block later sessions and claims.
    m_claimingInProgress = true;
    m_worker->postClaimReward(reward, publisherId, publisherUri, secret,
                              std::make_shared<DefaultAdvertiserBlock>(
                                  [feedback] {
                                      if (feedback)
                                          feedback->onStart();
                                  },
                                  m_lifetime.guard([this, feedback] {
                                      m_claimingInProgress = false;
                                      if (feedback)
                                          feedback->onCancel();
                                  }),
                                  nullptr, m_lifetime.guard([this, feedback, reward](const std::any&) {
                                      // The points are removed while the flag is still up, so a
                                      // new claim cannot pick up the same points again.
                                      clearReward();
                                      m_claimingInProgress = false;
                                      if (feedback)
                                          feedback->onFinish(reward);
                                  }),
                                  m_lifetime.guard([this, feedback](const pf::Error& e) {
                                      // The publisher may have disappeared. The points stay for
                                      // another attempt unless this check switches the state off,
                                      // which clears them.
                                      checkIfEnabled();
                                      m_claimingInProgress = false;
                                      if (feedback)
                                          feedback->onError(e);
                                  })));
    return reward;
}

// Promo mode posts no tracking events, and without a worker there is nothing to send them.
void PlumoDefaultAdvertiser::sendTrackingEvents() {
    if (!m_promoEnabled && m_worker)
        m_worker->postSendTrackingEvents();
}
