/*
 * Finds a rewarded ad by asking the configured providers one after another, shows it, passes the
 * reward and the close to the delegate, and then normally starts a new round. loadNewRewardedAd
 * builds the provider list and loadNextAdProviderInQueue asks the front one; a failure report or a
 * timeout moves on to the next. m_currentProvider ties the steps together: load reports from
 * another provider are ignored. When caps are configured, m_allProviders holds the candidates of
 * the round and m_adProvidersQueue those that their stored caps let through. State is kept for the
 * main thread, and several provider reports repost themselves there.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsController.h"
#include "Y4Ads/Classes/S2S/Y4AdRewardsS2S.h"

#include <algorithm>
#include <cctype>

#include "Platform/Core/Date.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProbingAdapters.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
using pf::equalsIgnoringCase;

const std::string kAdRewardsControllerLog = "== Rewarded ads == ";
// A provider name with this prefix is served by a server-to-server provider, and the rest of the
// name becomes its parameters: "s2s:y4" passes "y4".
const std::string kAdRewardsControllerS2S = "s2s:";

// The slot is a function-local static holding a pointer, so the controller is created on first use
// and resetForTests can empty it again.
std::shared_ptr<Y4AdRewardsController>& adRewardsControllerSlot() {
    static std::shared_ptr<Y4AdRewardsController> controller; // main thread only
    return controller;
}

Y4AdRewardsController::ServerToServerMaker& s2sMaker() {
    static Y4AdRewardsController::ServerToServerMaker maker; // main thread only
    return maker;
}

// The result may be null, either because there is no grid yet or because the grid has no
// attributes; capsSection accepts both as "caps not configured".
std::shared_ptr<const nlohmann::json> adAttributes() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    return grid ? grid->adAttributes() : nullptr;
}

// The caps section, or null while caps are not configured.
const nlohmann::json* capsSection(const std::shared_ptr<const nlohmann::json>& ad) {
    if (!ad || !ad->is_object())
        return nullptr;
    auto it = ad->find("rewardedClipsCaps");
    return it == ad->end() ? nullptr : &*it;
}

// An entry that is not an object counts as missing, so callers go on to their "*" entry instead of
// reading limits from a malformed value.
const nlohmann::json* entryOf(const nlohmann::json* caps, const std::string& key) {
    if (!caps || !caps->is_object())
        return nullptr;
    auto it = caps->find(key);
    return it == caps->end() || !it->is_object() ? nullptr : &*it;
}

// Callers pass the normalized provider name, so two entries that normalize to the same name share
// one stored cap and one record of shows.
std::string capKey(const std::string& name) {
    return "video-cap-" + name;
}

std::string queueDescription(const std::deque<Y4AdRewardsController::ProviderPtr>& queue) {
    std::string text = "(";
    for (std::size_t i = 0; i < queue.size(); ++i)
        text += (i ? ", " : "") + queue[i]->providerId();
    return text + ")";
}

} // namespace

// ---- shared instance and class operations ---------------------------------------------------

Y4AdRewardsController::Y4AdRewardsController() {
    auto& center = pf::NotificationCenter::defaultCenter();
    m_observers += center.observe(pf::Application::kWillEnterForegroundNotification, nullptr,
                                  [this](const pf::Notification&) { willEnterForeground(); });
    m_observers += center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr,
                                  [this](const pf::Notification&) { didEnterBackground(); });
    // Goes straight to setAdProvidersInternal: setAdProviders would hand the debug view's own
    // choice back to it as if it were the grid's list.
    m_observers += center.observe(kDevelReloadNotification, nullptr, [this](const pf::Notification&) {
        setAdProvidersInternal(Y4AdDebugView::getDevelAdRewardsProviders());
        loadNewRewardedAd();
    });
    // Starts with an empty list, for which loadNewRewardedAd returns at once; with debug providers
    // enabled, the debug view's list is taken instead.
    setAdProviders({});
}

std::shared_ptr<Y4AdRewardsController> Y4AdRewardsController::sharedController() {
    if (!adRewardsControllerSlot())
        adRewardsControllerSlot() = std::make_shared<Y4AdRewardsController>();
    return adRewardsControllerSlot();
}

void Y4AdRewardsController::resetForTests() {
    adRewardsControllerSlot().reset();
    // Without a maker, buildProvider goes back to Y4AdRewardsS2S for server-to-server names.
    s2sMaker() = nullptr;
    Y4AdRewardsAdapters::resetSharedAdaptersForTests();
}

void Y4AdRewardsController::setServerToServerMaker(ServerToServerMaker maker) {
    s2sMaker() = std::move(maker);
}

bool Y4AdRewardsController::isAdRewardsPack(const std::string& name) {
    static const char* packs[] = {"SponsorPay",        "VungleClips",   "LeadboltClips",      "s2s:y4",
                                  "ChartboostClips",   "ApplovinClips", "SupersonicClips",    "MopubClips",
                                  "DomobClips",        "InmobiClips",   "InmobiClips-13plus", "ApplovinClips-13plus",
                                  "MopubClips-13plus", "AdMobClips",    "FacebookClips"};
    // The whole name must match, ignoring case: "mopubclips" is accepted, while of the
    // server-to-server names just "s2s:y4" is.
    return std::any_of(std::begin(packs), std::end(packs), [&](const char* p) { return equalsIgnoringCase(name, p); });
}

bool Y4AdRewardsController::isBrisola() {
    static const bool brisola = pf::Sandbox::bundleIdentifier().find(".brisola") != std::string::npos;
    return brisola;
}

std::string Y4AdRewardsController::getCurrencyName() {
    return isBrisola() ? "diamonds" : "coins";
}

// Two shows in 24 hours. getCap falls back on this when it has to rebuild a cap and the
// configuration has no entry for it.
nlohmann::json Y4AdRewardsController::getFakeSettings() {
    return nlohmann::json::parse(R"({"*":{"intervalHours":24.0,"maxImpressions":2}})");
}

Y4AdRewardsController::ProviderPtr Y4AdRewardsController::adapterForProviderKey(const std::string& key) {
    return Y4AdRewardsAdapters::adapterForProviderKey(key);
}

// ---- host operations ------------------------------------------------------------------------

void Y4AdRewardsController::setAdProviders(const std::vector<std::string>& providers) {
    auto list = providers;
    // In debug mode the grid's list is handed to the debug view for reference and the list chosen
    // there is used in its place.
    if (Y4AdDebugView::isDebugEnabled() && Y4AdManager::areDebugModeAdProvidersEnabled()) {
        Y4AdDebugView::setGridRewardsAdProviders(list);
        list = Y4AdDebugView::getDevelAdRewardsProviders();
    }
    setAdProvidersInternal(list);
}

void Y4AdRewardsController::setAdProvidersInternal(const std::vector<std::string>& providers) {
    m_rewardedAdProviders = providers;
    // Makes the next loadNextAdProviderInQueue read the load timeout from the grid again. No load
    // starts here; that takes a call of loadNewRewardedAd.
    m_refreshAdParamsFlag = true;
    checkForRewardIfOneIsPending();
}

int Y4AdRewardsController::getAvailableAmountRewarded() const {
    // m_currentProvider is set while its ad is still loading, so the ready flag has to be checked
    // as well before an amount is promised.
    if (!m_isAdReady || !m_currentProvider)
        return 0;
    return m_currentProvider->getAmountRewarded();
}

std::string Y4AdRewardsController::getAvailableAmountRewardedString() const {
    return Y4AdRewardsProviderBase::getAmountRewardedStringForAmount(getAvailableAmountRewarded());
}

bool Y4AdRewardsController::isAdProviderEnabled(const std::optional<std::string>& name) const {
    if (!name)
        return false;
    // Compares with the names as configured, before buildProvider splits off dynamic placement
    // parameters, so a name that carries them must be given in full.
    return std::any_of(m_rewardedAdProviders.begin(), m_rewardedAdProviders.end(),
                       [&](const std::string& p) { return equalsIgnoringCase(p, *name); });
}

// Turns a configured name into a provider with this controller as its delegate. It also returns
// the key that the provider name is derived from and the placement parameters, if the name carries
// some. An unknown key gives null, which loadNewRewardedAd skips.
Y4AdRewardsController::ProviderPtr Y4AdRewardsController::buildProvider(const std::string& name,
                                                                        std::string& providerKey,
                                                                        std::optional<nlohmann::json>& params) {
    params.reset();
    if (name.rfind(kAdRewardsControllerS2S, 0) == 0) {
        providerKey = name;
        // An installed maker goes first; when there is none, or it returns null, the standard
        // server-to-server provider is built.
        ProviderPtr provider = s2sMaker() ? s2sMaker()(this) : nullptr;
        if (!provider)
            provider = Y4AdRewardsS2S::initWithRewardsDelegate(this);
        provider->setProviderId(name);
        provider->setS2sParams(name.substr(kAdRewardsControllerS2S.size()));
        return provider;
    }
    const auto record = Y4AdManager::extractDynamicPlacements(name);
    providerKey = record[Y4AdManager::kProviderKey].get<std::string>();
    if (record.contains(Y4AdManager::kParamsKey))
        params = record[Y4AdManager::kParamsKey];
    auto provider = adapterForProviderKey(providerKey);
    if (provider)
        provider->setDelegate(this);
    return provider;
}

// Begins a new round: clears the state of the previous ad, rebuilds the queue from the configured
// names, brings the caps up to date and asks the first provider. It does not check whether an ad
// is on screen; loadNewRewardedAdIfAppropriate does that for callers who need it.
void Y4AdRewardsController::loadNewRewardedAd() {
    if (m_rewardedAdProviders.empty())
        return;
    // The mere presence of the section turns capping on, even when it is empty.
    m_isCappingEnabled = capsSection(adAttributes()) != nullptr;
    m_isLoadNewAdStartSeq = true;
    m_displayAdPending = false;
    m_isAdShown = false;
    m_lastNewAdLoadStart = pf::Date::now().secondsSinceReference;
    const bool wasReady = m_isAdReady;
    m_isAdReady = false;
    // Sent after the ready flag is cleared, so a listener that asks for the available amount now
    // gets 0 and can withdraw its offer.
    if (wasReady)
        notifyStateChange();
    m_adProvidersQueue.clear();
    for (const auto& name : m_rewardedAdProviders) {
        std::string key;
        std::optional<nlohmann::json> params;
        auto provider = buildProvider(name, key, params);
        if (!provider)
            continue;
        provider->updateAmountRewardedDefaultFromPack();
        // The index is the number of providers queued so far, so skipped names leave no gap: a
        // known, an unknown and a known name give 0 and 1.
        provider->setPriorityIndexInList(static_cast<int>(m_adProvidersQueue.size()));
        provider->setProviderName(Y4AdManager::normalizeProviderName(key));
        provider->setDynamicParams(params);
        m_adProvidersQueue.push_back(provider);
    }
    if (m_isCappingEnabled) {
        // The full list has to be copied before loading starts, because filterQueue rebuilds the
        // queue from it. The caps must be updated first too, since the filter reads them from
        // storage.
        m_allProviders.assign(m_adProvidersQueue.begin(), m_adProvidersQueue.end());
        initializeCaps();
    }
    loadNextAdProviderInQueue();
    m_isLoadNewAdStartSeq = false;
    notifyStateChange();
}

// Asks providers from the front of the queue until one accepts the request, then waits for its
// report or the timeout. A provider that cannot ask is dropped and the next one is tried in the
// same call. If the queue runs out, no load is under way on return and m_isAdLoading stays false.
void Y4AdRewardsController::loadNextAdProviderInQueue() {
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "Ad provider queue: " + queueDescription(m_adProvidersQueue));
    if (m_refreshAdParamsFlag) {
        m_rewardedVideoLoadTimeout = kDefaultLoadTimeout;
        if (auto ad = adAttributes()) {
            const int fromGrid = Y4Utils::getIntFromDictForKey(*ad, "rCLTS");
            // A missing, zero or negative setting, and also 1, keeps the default timeout.
            if (fromGrid > 1)
                m_rewardedVideoLoadTimeout = fromGrid;
        }
        m_refreshAdParamsFlag = false;
    }
    if (m_isCappingEnabled) {
        filterQueue();
        // When the caps leave nobody to ask, the used-up ones are raised and the filter runs once
        // more. The queue can still be empty after that, because hard caps hold and failed
        // providers have already left m_allProviders.
        if (m_adProvidersQueue.empty()) {
            Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "Boosting caps");
            boostCaps();
            filterQueue();
        }
    }
    while (!m_adProvidersQueue.empty()) {
        auto next = m_adProvidersQueue.front();
        // Set before loadAd, because load reports are matched against it. The local copy keeps the
        // provider alive when it is removed from the lists below.
        m_currentProvider = next;
        // With capping on, the entry stays at the front while it loads and leaves through
        // removeFromQueueAndAll if it fails.
        if (!m_isCappingEnabled)
            m_adProvidersQueue.pop_front();
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "loadNextAdProviderInQueue " + next->providerId());
        Y4AdDebugView::logEvent("videoRequest: " + next->providerId());
        m_adRequestStartTimestamp = pf::Date::now().secondsSinceReference;
        if (next->loadAd()) {
            logVideoAdEvent("video-requested", *next, false);
            scheduleAdLoadTimeout();
            break;
        }
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "missingID or 13+ Check Failed: " + next->providerName());
        Y4AdDebugView::logEvent("video MissingID or 13+ Check Failed: " + next->providerName());
        // With capping off this entry has already been popped, so the call takes out a second
        // entry of the same provider if there is one.
        removeFromQueueAndAll(*next);
    }
    notifyStateChange();
}

void Y4AdRewardsController::removeFromQueueAndAll(const Y4AdRewardsProviderBase& provider) {
    // A provider named twice is one object queued twice: only its first entry leaves.
    auto q = std::find_if(m_adProvidersQueue.begin(), m_adProvidersQueue.end(),
                          [&](const ProviderPtr& p) { return p.get() == &provider; });
    if (q != m_adProvidersQueue.end())
        m_adProvidersQueue.erase(q);
    // It must leave this list too: filterQueue would otherwise put the failed provider back in the
    // queue and it would be asked again in the same round.
    auto a = std::find_if(m_allProviders.begin(), m_allProviders.end(),
                          [&](const ProviderPtr& p) { return p.get() == &provider; });
    if (a != m_allProviders.end())
        m_allProviders.erase(a);
}

void Y4AdRewardsController::scheduleAdLoadTimeout() {
    // Has to come before the flag is set below, because cancelling clears m_isAdLoading.
    cancelAdLoadTimeout();
    const int delay = Y4AdManagerHelper::loadTimeoutForProvider(m_currentProvider.get(), m_rewardedVideoLoadTimeout);
    m_isAdLoading = true;
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "scheduleAdLoadTimeOut in " + std::to_string(delay) + " sec");
    // Silence is treated as a failure with the reason "timeout", which takes the normal failure
    // path and so moves on to the next provider.
    m_loadTimeoutTimer = pf::RunLoop::main().after(delay, [this] {
        if (auto current = m_currentProvider)
            adRewardsAdFailedToLoadWithReason(*current, "timeout");
    });
}

void Y4AdRewardsController::cancelAdLoadTimeout() {
    m_isAdLoading = false;
    m_loadTimeoutTimer.cancel();
}

// Returns true when the caller may go on. On false the caller must return at once, since the whole
// report is repeated on the main thread; the callers' closures hold the provider so that it lives
// until then.
bool Y4AdRewardsController::onMainThread(const char* what, std::function<void()> again) {
    return Y4AdManagerHelper::onMainThreadElseRepost(kAdRewardsControllerLog + what + " but not on main thread :(",
                                                     m_lifetime.guard(std::move(again)));
}

// ---- provider reports -----------------------------------------------------------------------

void Y4AdRewardsController::adRewardsAdReady(Y4AdRewardsProviderBase& provider) {
    auto keep = provider.shared_from_this();
    if (!onMainThread("adRewardsAdReady", [this, keep] { adRewardsAdReady(*keep); }))
        return;
    // A report may arrive late, after a timeout has moved on to another provider. Accepting it
    // would mark the ad as ready while displayLoadedAd would ask the new current provider to show
    // it.
    if (m_currentProvider.get() != &provider)
        return;
    cancelAdLoadTimeout();
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "adRewardsAdReady " + provider.providerId());
    Y4AdDebugView::logEvent("videoAdReady: " + provider.providerId());
    // The duration sent runs from m_adRequestStartTimestamp, which is set just before this
    // provider's loadAd.
    logVideoAdEvent("video-loaded", provider, true);
    m_isAdReady = true;
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog +
                             "Amount rewarded: " + std::to_string(provider.getAmountRewarded()) + " coins");
    notifyStateChange();
}

void Y4AdRewardsController::adRewardsAdFailedToLoad(Y4AdRewardsProviderBase& provider) {
    adRewardsAdFailedToLoadWithReason(provider, "other");
}

void Y4AdRewardsController::adRewardsAdFailedToLoadWithReason(Y4AdRewardsProviderBase& provider,
                                                              const std::string& reason) {
    auto keep = provider.shared_from_this();
    if (!onMainThread("adRewardsAdFailedToLoad",
                      [this, keep, reason] { adRewardsAdFailedToLoadWithReason(*keep, reason); }))
        return;
    if (m_currentProvider.get() != &provider)
        return;
    cancelAdLoadTimeout();
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "adRewardsAdFailedToLoad " + provider.providerId());
    Y4AdDebugView::logEvent("videoAdFailed: " + provider.providerId());
    logVideoAdEvent("video-load-failed", provider, true, reason);
    // With capping off, the provider left the queue when it was asked, so there is nothing to
    // remove.
    if (m_isCappingEnabled)
        removeFromQueueAndAll(provider);
    loadNextAdProviderInQueue();
    // Still not loading means that the queue ran out without a provider accepting a request, and
    // the listeners are told that the search has ended.
    if (!m_isAdLoading)
        notifyStateChange();
}

// Shows the ad that is ready. False means that nothing is being shown: either no ad was ready, or
// the provider refused, in which case a new round has already been started. True means that the
// provider accepted, not that the ad is on screen yet.
bool Y4AdRewardsController::displayLoadedAd(const std::shared_ptr<pf::ViewController>& parent) {
    if (!m_isAdReady || !m_currentProvider)
        return false;
    m_parent = parent;
    // Set before displayAd because the provider may report the ad as shown from inside that call,
    // which clears the flag; the timeout below is then not needed.
    m_displayAdPending = true;
    auto current = m_currentProvider;
    Y4AdDebugView::logEvent("videoDisplay: " + current->providerId());
    if (!current->displayAd()) {
        logVideoAdEvent("video-failed", *current, false);
        loadNewRewardedAd();
        return false;
    }
    m_shouldGiveReward = false;
    if (m_displayAdPending)
        scheduleDisplayTimeout();
    return true;
}

// Covers a provider that accepts the display but never reports it. The ad is logged as failed and
// closed through the normal dismissal, so the delegate gets its close and the next load follows as
// usual.
void Y4AdRewardsController::scheduleDisplayTimeout() {
    m_displayTimeoutTimer = pf::RunLoop::main().after(kDisplayTimeout, [this] {
        auto current = m_currentProvider;
        if (!m_displayAdPending || !current)
            return;
        logVideoAdEvent("video-failed", *current, false);
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "displayAdTimeout: " + current->providerId());
        Y4AdDebugView::logEvent("videoDisplayAdTimeout: " + current->providerId());
        adRewardsAdDissmised(*current);
    });
}

void Y4AdRewardsController::adRewardsAdWillBeShown(Y4AdRewardsProviderBase& provider) {
    auto keep = provider.shared_from_this();
    m_displayAdPending = false;
    m_isAdShown = true;
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "videoAdWillBeShown: " + provider.providerId());
    Y4AdDebugView::logEvent("videoAdWillBeShown: " + provider.providerId());
    // Paired with the show notification posted in adRewardsAdDissmised.
    pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_hide", nullptr);
    logVideoAdEvent("video-shown", provider, false);
    if (auto d = delegate())
        d->adRewardsAdWillBeShown(provider);
    // The show is counted when the ad appears, whether or not it is watched to the end. With a
    // maximum of 2 and one earlier show in the window, the record grows to 2 and the allowance
    // falls to 0. The cap is saved straight away, because filterQueue reads the stored one.
    if (m_isCappingEnabled && m_currentProvider) {
        const auto name = Y4AdManager::normalizeProviderName(m_currentProvider->providerId());
        if (auto cap = getCap(name)) {
            // Appending the current time keeps the record in order, oldest first.
            cap->impressionList().push_back(pf::Date::now().secondsSinceReference);
            cap->updateAvailableImpressions();
            saveCapForProvider(cap, name);
        }
    }
    m_displayTimeoutTimer.cancel();
}

void Y4AdRewardsController::adRewardsAdRewardCompleteAmountRewarded(Y4AdRewardsProviderBase& provider, int amount) {
    auto keep = provider.shared_from_this();
    if (!onMainThread("adRewardsAdRewardComplete",
                      [this, keep, amount] { adRewardsAdRewardCompleteAmountRewarded(*keep, amount); }))
        return;
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "adRewardsAdRewardComplete " + std::to_string(amount) + " for " +
                             provider.providerId());
    Y4AdDebugView::logEvent("videoAdCompleted: " + std::to_string(amount) + " for " + provider.providerId());
    logVideoAdEvent("video-completed", provider, true);
    // Remembered until the dismissal, which would otherwise report the same ad with an amount of
    // 0.
    m_shouldGiveReward = true;
    // With m_noCallbackIfNoReward set the delegate gets the real amount. Without it the value is a
    // yes or no: 1 here, and 0 from the delayed dismissal when no reward came.
    if (auto d = delegate())
        d->adRewardsAdRewardCompleteWithProvider(m_noCallbackIfNoReward ? amount : 1, provider);
}

void Y4AdRewardsController::adRewardsAdDissmised(Y4AdRewardsProviderBase& provider) {
    auto keep = provider.shared_from_this();
    if (!onMainThread("adRewardsAdDissmised", [this, keep] { adRewardsAdDissmised(*keep); }))
        return;
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "adRewardsAdDissmised");
    Y4AdDebugView::logEvent("videoAdClosed: " + provider.providerId());
    pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_show", nullptr);
    // The rest of the close is left to the run loop, so a reward reported right after the close in
    // the same pass is still counted before the check for a missing reward.
    m_delayedCalls += pf::RunLoop::main().after(0, [this, keep] { adRewardsAdDissmisedDelayed(keep); });
}

void Y4AdRewardsController::adRewardsAdDissmisedDelayed(const ProviderPtr& provider) {
    m_isAdShown = false;
    m_isAdReady = false;
    m_displayAdPending = false;
    // Read once, so the delegate, the notification and the reload below agree even if the delegate
    // changes the setting during its callbacks.
    const bool reload = m_notUnityPreload;
    auto d = delegate();
    // The 0 is sent when no reward came, the host wants to hear about that, and its delegate
    // answers the reward callback.
    if (!m_shouldGiveReward && !m_noCallbackIfNoReward && d && d->answersAdRewardsAdRewardComplete()) {
        Y4AdDebugView::logEvent("videoAdClosed with no reward");
        d->adRewardsAdRewardCompleteWithProvider(0, *provider);
    }
    if (d)
        d->adRewardsAdDissmised(reload);
    pf::NotificationCenter::defaultCenter().postWithPayload(kAdDismissedNotification, nullptr, reload);
    if (reload)
        m_loadNewAdTimers += pf::RunLoop::main().after(0.1, [this] { loadNewRewardedAd(); });
    // Cleared last, so that this ad's reward cannot count for the next one.
    m_shouldGiveReward = false;
}

// Takes the amount from the host's delegate; without a delegate, or when it has no answer, one
// unit is given.
std::optional<int> Y4AdRewardsController::adRewardsGetRewardedAmountFromPack(Y4AdRewardsProviderBase& provider) {
    if (auto d = delegate())
        if (auto amount = d->adRewardsGetRewardedAmountFromPack(provider))
            return amount;
    return 1;
}

void Y4AdRewardsController::notifyStateChange() {
    if (auto d = delegate())
        d->adRewardsStateChanged();
    pf::NotificationCenter::defaultCenter().post(kStateChangeNotification, this);
}

// Starts a new round unless the present one should be left alone. An ad on screen or about to
// appear blocks it. A load under way blocks it for 120 seconds from the start of the round: at 60
// s the call is refused, at 130 s it goes ahead. A start less than 5 seconds ago blocks it even
// when nothing is loading.
void Y4AdRewardsController::loadNewRewardedAdIfAppropriate() {
    const double elapsed = pf::Date::now().secondsSinceReference - m_lastNewAdLoadStart;
    if (m_isAdShown || m_displayAdPending) {
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "loadNewRewardedAdIfAppropriate: old ad still shown");
        Y4AdDebugView::logEvent("loadNewRewardedAdIfAppropriate: old ad still shown");
        return;
    }
    if (elapsed < 120 && m_isAdLoading) {
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog +
                                 "loadNewRewardedAdIfAppropriate: ad is still loading and 120 seconds did not pass...");
        Y4AdDebugView::logEvent(
            "loadNewRewardedAdIfAppropriate FAIL: ad is still loading and 120 seconds did not pass.");
        return;
    }
    if (elapsed < 5) {
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog +
                                 "loadNewRewardedAdIfAppropriate: new request in less than 5 seconds.");
        Y4AdDebugView::logEvent("loadNewRewardedAdIfAppropriate FAIL: new request in less than 5 seconds.");
        return;
    }
    // Drops reloads still waiting on a timer, which would restart the round begun here.
    m_loadNewAdTimers.cancelAll();
    loadNewRewardedAd();
}

void Y4AdRewardsController::willEnterForeground() {
    // With m_notUnityPreload off, returning to the foreground just checks for a pending reward and
    // leaves loading to the host.
    if (!m_notUnityPreload) {
        checkForRewardIfOneIsPending();
        return;
    }
    if (!m_isAdReady)
        m_loadNewAdTimers += pf::RunLoop::main().after(10, [this] { loadNewRewardedAd(); });
}

// Stops the timers of the current round. The load timer is cancelled directly, so m_isAdLoading
// keeps its value and loadNewRewardedAdIfAppropriate may still hold back for up to 120 seconds
// after the round began.
void Y4AdRewardsController::didEnterBackground() {
    m_loadTimeoutTimer.cancel();
    m_displayTimeoutTimer.cancel();
    m_loadNewAdTimers.cancelAll();
    m_delayedCalls.cancelAll();
}

void Y4AdRewardsController::logVideoAdEvent(const std::string& eventId, Y4AdRewardsProviderBase& provider,
                                            bool withDuration, const std::optional<std::string>& reason) {
    const auto duration = withDuration ? std::optional<std::string>(Y4Utils::getDurationStringInMs(
                                             pf::Date::now().secondsSinceReference - m_adRequestStartTimestamp))
                                       : std::nullopt;
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "logVideoAdEvent: " +
                             Y4AdManagerHelper::sendProviderEvent(eventId, "ads", provider, duration, reason));
}

// ---- caps -----------------------------------------------------------------------------------

std::optional<Y4AdRewardsCap> Y4AdRewardsController::getCap(const std::string& name) const {
    auto& defaults = pf::UserDefaults::standard();
    auto stored = defaults.objectForKey(capKey(name));
    // Preferences recovered from damage may hold an older record, or none: the shows since are unknown.
    const bool distrusted = defaults.recoveredFromDamage() && m_capsDistrustedAfterDamage.insert(name).second;
    // The insertion succeeds once for each name, so after damage a cap is replaced on its first
    // read and the replacement is then trusted for the life of this controller.
    if (!distrusted) {
        if (!stored)
            return std::nullopt;
        // decode also refuses an empty dictionary, for its missing keys, so that case has to be
        // told apart before the recovery below.
        if (auto cap = Y4AdRewardsCap::decode(*stored))
            return cap;
        // An empty archive is how "no cap" is stored.
        if (stored->type() == pf::Plist::Type::Dict && stored->asDict().empty())
            return std::nullopt;
    }
    // Unreadable: read as "no cap" it would start a fresh count and hide the shows on record. Kept
    // aside for a look, and counted as used up until its window, as configured now, has passed.
    const auto* caps = capsSection(adAttributes());
    const nlohmann::json* entry = entryOf(caps, name);
    if (!entry)
        entry = entryOf(caps, "*");
    const auto fallback = getFakeSettings()["*"];
    const int hours = Y4Utils::getIntFromDictForKey(entry ? *entry : fallback, "intervalHours");
    // At least 1, so that the record below is not empty and the rebuilt cap really counts as
    // reached.
    const int limit = std::max(1, Y4AdRewardsCap::boundedImpressions(
                                      Y4Utils::getIntFromDictForKey(entry ? *entry : fallback, "maxImpressions")));
    Y4AdRewardsCap cap(limit, hours);
    // Fills the record with shows dated now. A limit of 2 gives two entries and an allowance of 0,
    // and with a 24-hour window both expire together a day later.
    cap.impressionList().assign(static_cast<std::size_t>(limit), pf::Date::now().secondsSinceReference);
    cap.updateAvailableImpressions();
    if (stored)
        defaults.setObject(capKey(name) + ".unreadable", *stored);
    // Storing the rebuilt cap makes the next read find a valid one, so the window is not started
    // again on each call.
    defaults.setObject(capKey(name), cap.encode());
    defaults.synchronize();
    pf::Log::warning("rewarded clips: the stored cap of " + name +
                     (distrusted ? " came through damaged preferences" : " cannot be read") +
                     (stored ? "; set aside as " + capKey(name) + ".unreadable" : std::string()) +
                     " and counted as reached for " + std::to_string(hours) + " hours");
    return cap;
}

void Y4AdRewardsController::saveCapForProvider(const std::optional<Y4AdRewardsCap>& cap, const std::string& name) {
    // No cap stores an empty archive, which reads back as no cap. Written at once: a show on record must
    // not be lost to a crash.
    auto& defaults = pf::UserDefaults::standard();
    defaults.setObject(capKey(name), cap ? cap->encode() : pf::Plist(pf::PlistDict{}));
    defaults.synchronize();
}

// Brings a stored cap in line with the configuration while keeping its record of shows. The
// provider's own entry wins over "*"; with neither, a stored cap keeps its limit and window, and a
// missing one stays missing.
void Y4AdRewardsController::updateCap(const std::string& name) {
    // Held for the whole function, because caps and the entries found in it point into this
    // object.
    const auto ad = adAttributes();
    const auto* caps = capsSection(ad);
    auto cap = getCap(name);
    const nlohmann::json* entry = entryOf(caps, name);
    if (!entry)
        entry = entryOf(caps, "*");
    if (entry) {
        const int hours = Y4Utils::getIntFromDictForKey(*entry, "intervalHours");
        const int limit = Y4AdRewardsCap::boundedImpressions(Y4Utils::getIntFromDictForKey(*entry, "maxImpressions"));
        if (cap) {
            cap->setIntervalHours(hours);
            // Sets the configured limit but not the maximum in force, which resetCap adjusts.
            // Raised from 2 to 5 with 2 shows on record, the maximum becomes 5; lowered to 1, it
            // stays at 2 until the record is empty.
            cap->setImpressionLimit(limit);
        } else {
            cap = Y4AdRewardsCap(limit, hours);
        }
    }
    if (cap) {
        // Hard caps have their own entries, marked with "!": the provider's own first, then "!*".
        // With neither, 0 is stored, which filterQueue takes as no hard cap.
        const nlohmann::json* hard = entryOf(caps, "!" + name);
        if (!hard)
            hard = entryOf(caps, "!*");
        cap->setHardCap(
            hard ? Y4AdRewardsCap::boundedImpressions(Y4Utils::getIntFromDictForKey(*hard, "maxImpressions")) : 0);
        // Must come before the allowance is worked out, which depends on the maximum.
        cap->resetCap();
        cap->updateAvailableImpressions();
    }
    saveCapForProvider(cap, name);
}

void Y4AdRewardsController::initializeCaps() {
    for (const auto& provider : m_adProvidersQueue)
        updateCap(Y4AdManager::normalizeProviderName(provider->providerId()));
}

// Rebuilds the queue from m_allProviders in its configured order. It uses the stored allowances
// without recalculating them, so a show that has left its window frees a place once updateCap, a
// new show or a boost has updated the cap.
void Y4AdRewardsController::filterQueue() {
    m_adProvidersQueue.clear();
    for (const auto& provider : m_allProviders) {
        const auto cap = getCap(Y4AdManager::normalizeProviderName(provider->providerId()));
        const int available = cap ? cap->availableImpressions() : 0;
        const auto shows = cap ? static_cast<long>(cap->impressionList().size()) : 0L;
        Y4AdLogSystem::logToFile(kAdRewardsControllerLog + provider->providerId() +
                                 " max imp: " + std::to_string(cap ? cap->maxImpressions() : 0) +
                                 " hard cap: " + std::to_string(cap ? cap->hardCap() : 0) + " available imp: " +
                                 std::to_string(available) + " imp list: " + std::to_string(shows));
        // A provider with no cap at all is left out while capping is on. The hard cap is compared
        // with the shows on record, so with a hard cap of 3 and 3 shows a provider stays out even
        // if a boost has given it an allowance of 1.
        if (cap && available >= 1 && (cap->hardCap() == 0 || shows < cap->hardCap()))
            m_adProvidersQueue.push_back(provider);
    }
    Y4AdLogSystem::logToFile(kAdRewardsControllerLog + "Filtered queue: " + queueDescription(m_adProvidersQueue));
}

// Lets used-up providers show again when the caps have emptied the queue. Hard caps are not looked
// at here; filterQueue applies them afterwards.
void Y4AdRewardsController::boostCaps() {
    for (const auto& provider : m_allProviders) {
        const auto name = Y4AdManager::normalizeProviderName(provider->providerId());
        auto cap = getCap(name);
        if (!cap || cap->availableImpressions() >= 1)
            continue;
        // One more than the shows on record: with 2 of 2 used the maximum becomes 3 and the
        // allowance 1. The configured limit is left as it is, so resetCap can later end the boost.
        cap->setMaxImpressions(static_cast<int>(cap->impressionList().size()) + 1);
        cap->updateAvailableImpressions();
        saveCapForProvider(cap, name);
    }
}
