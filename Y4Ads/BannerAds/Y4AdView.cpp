/*
 * Runs a banner slot as a chain of timed load sequences. startNewAdLoadingSeqence turns the
 * provider list into a queue; loadNextAdProviderInQueue tries one provider at a time, while
 * loadParallelAdProvidersInQueue may start several in the first sequence. Adapter reports arrive
 * through short delayed calls, which take the record out of m_adsLoading and lead to showAd, to
 * the next provider or to exhaustedQueue. Showing an ad and running out of providers both schedule
 * the next sequence. Pausing cancels the timers, and resuming starts or schedules a new sequence.
 */
#include "Y4Ads/BannerAds/Y4AdView.h"

#include "Y4Ads/Classes/S2S/Y4S2SAdAdapter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <typeinfo>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/BannerAds/Y4AdAdapterTarvolt.h"
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

constexpr const char* kAdViewLog = "== Banners == ";

// Held weakly, so remembering the newest banner does not keep it alive; once that banner is gone,
// lastCreatedAdView returns null even if older banners still exist.
std::weak_ptr<Y4AdView>& lastCreated() {
    static std::weak_ptr<Y4AdView> view;
    return view;
}

void adViewLog(const std::string& text) {
    Y4AdLogSystem::logInfo(std::string(kAdViewLog) + text);
}

// Falls back on the raw type name, so a log line is never left without a class.
std::string adViewClassName(const std::type_info& type) {
    std::string name = Y4Utils::className(type);
    return name.empty() ? type.name() : name;
}

// An adapter as the log shows it: its class, and its ad view when it has one.
std::string adViewDescribeAdapter(Y4BaseAdAdapter& adapter) {
    std::string out = "<" + adViewClassName(typeid(adapter));
    if (auto view = adapter.getAdView())
        out += ": adView = " + Y4Utils::describeView(*view);
    return out + ">";
}

// One decimal is enough for the log: 12.34 becomes "12.3".
std::string adViewSeconds(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", seconds);
    return buf;
}

} // namespace

std::shared_ptr<Y4AdView> Y4AdView::create(std::weak_ptr<Y4AdViewDelegate> delegate,
                                           std::weak_ptr<pf::ViewController> rootViewController,
                                           const nlohmann::json& adProviders, bool useDefaultAdsWhenOffline) {
    auto view = pf::View::make<Y4AdView>(std::move(delegate), std::move(rootViewController), adProviders,
                                         useDefaultAdsWhenOffline);
    lastCreated() = view;
    return view;
}

std::shared_ptr<Y4AdView> Y4AdView::lastCreatedAdView() {
    return lastCreated().lock();
}

Y4AdView::Y4AdView(std::weak_ptr<Y4AdViewDelegate> delegate, std::weak_ptr<pf::ViewController> rootViewController,
                   const nlohmann::json& adProviders, bool useDefaultAdsWhenOffline)
    : m_delegate(std::move(delegate)), m_rootViewController(std::move(rootViewController)),
      m_useDefaultAds(useDefaultAdsWhenOffline) {
    setClipsToBounds(true);
    auto& center = pf::NotificationCenter::defaultCenter();
    m_observers +=
        center.observe(pf::Application::kDidBecomeActiveNotification, nullptr, [this](const pf::Notification&) {
            adViewLog("processNotificationBecameActive");
            appWillBecameActive();
        });
    m_observers +=
        center.observe(pf::Application::kWillResignActiveNotification, nullptr, [this](const pf::Notification&) {
            adViewLog("processNotificationResignActive");
            appWillResignActive();
        });
    // Any banner view that pauses posts the hide notification through the shared center, so the
    // strips of all listening banner views are hidden and shown together.
    m_observers += center.observe("y4_banner_fingerprint_hide", nullptr,
                                  [this](const pf::Notification&) { setFullScreenAdShown(true); });
    m_observers += center.observe("y4_banner_fingerprint_show", nullptr,
                                  [this](const pf::Notification&) { setFullScreenAdShown(false); });
    // Only stores the list; no request goes out until loadNewAd or a return to the active state
    // starts a sequence.
    setNewAdProviders(adProviders);
}

Y4AdView::~Y4AdView() {
    // An adapter's ad view may hold its provider, which holds the adapter: the adapters go first.
    auto release = [](const std::shared_ptr<Y4AdProvider>& provider) {
        if (provider)
            provider->setAdAdapter(nullptr);
    };
    for (const auto& list : {std::cref(m_adsLoading), std::cref(m_adsLoaded)})
        for (const auto& provider : list.get())
            release(provider);
    for (const auto& provider : m_adProvidersQueue)
        release(provider);
    release(m_displayedAd);
    adViewLog("dealloc: AdCont");
}

// The flag is remembered as well as applied, because an ad may be put on screen while strips are
// hidden; showAd then hides the new ad's strip too.
void Y4AdView::setFullScreenAdShown(bool shown) {
    m_fullScreenAdShown = shown;
    setDisplayedFingerprintHidden(shown);
}

// Swaps the label while keeping its state: if the old one is on screen in this view, the new one
// takes its place and is positioned; otherwise it is just stored until showAdLabelIfNeeded adds
// it.
void Y4AdView::setY4adlabel(std::shared_ptr<pf::ImageView> label) {
    if (label == m_y4adlabel)
        return;
    const bool shown = m_y4adlabel && m_y4adlabel->superview().get() == this;
    if (shown)
        pf::View::replaceInSuperview(m_y4adlabel, label);
    m_y4adlabel = std::move(label);
    if (shown && m_y4adlabel)
        placeAdLabel();
}

// The label sits just outside the banner, on the side facing the page. With a label 12 high and a
// banner 50 high, y is -12 for a bottom banner and 50 for a top one. The label must already have
// its size.
void Y4AdView::placeAdLabel() {
    const auto size = m_y4adlabel->frame().size;
    m_y4adlabel->setFrame(
        pf::Rect{0, m_isBottomAdPosition ? -size.height : bounds().size.height, size.width, size.height});
}

void Y4AdView::setDisplayedFingerprintHidden(bool hidden) {
    if (m_displayedAd && m_displayedAd->adAdapter())
        if (auto strip = m_displayedAd->adAdapter()->fingerprintView())
            strip->setHidden(hidden);
}

// ---- provider lists -------------------------------------------------------------------------

void Y4AdView::setNewAdProviders(const nlohmann::json& providers) {
    // A copy is taken because the list may be replaced below, first by an empty array when the
    // input is not one, then by the debug view's own list when debug providers are switched on.
    nlohmann::json list = providers;
    if (!list.is_array()) {
        Y4AdLogSystem::logWarning(std::string(kAdViewLog) + "NO AD PROVIDERS SPECIFIED IN GRID!");
        list = nlohmann::json::array();
    }
    if (Y4AdDebugView::isDebugEnabled() && Y4AdManager::areDebugModeAdProvidersEnabled()) {
        Y4AdDebugView::sharedView();
        std::vector<std::string> names;
        for (const auto& n : list)
            if (n.is_string())
                names.push_back(n.get<std::string>());
        // The debug view is given the grid's names before its own list is read, and entries that
        // are not text are left out of what it receives.
        Y4AdDebugView::setGridBannerAdProviders(names);
        list = Y4AdDebugView::getDevelBannerAdProviders();
    }
    setNewAdProvidersInternal(list);
}

void Y4AdView::setNewAdProvidersInternal(const nlohmann::json& providers) {
    nlohmann::json list = providers.is_array() ? providers : nlohmann::json::array();
    // The house ad goes last, so it is reached after the server's providers when they are tried in
    // list order, and it is the one kind of entry that is still queued when the device is offline.
    if (m_useDefaultAds)
        list.push_back(kDefaultProvider);
    adViewLog("Preffered adProviders = " + list.dump());
    m_adProviders = list;
    // Weights and intervals are read again at the start of the next sequence, because the weights
    // are matched to providers by their place in this list. A queue that is already running is
    // left as it is.
    m_refreshAdParamsFlag = true;
}

// Reads the timing, parallel and weight settings from the grid and replaces values that are too
// small with defaults. It runs after m_adProviders is set, since the weights are padded to that
// list's length. Without a grid the values held so far stay in force.
void Y4AdView::refreshExtraAdParametersFromGrid() {
    m_refreshAdParamsFlag = false;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    if (!grid)
        return;
    m_adLoadTimeoutInterval = grid->adLoadTimeoutInterval();
    // Small values, zero included, mean unusable: 1 becomes 10 seconds, while 2 is kept. The same
    // pattern follows for the refresh interval, where 10 becomes 30 and 11 is kept, and for the
    // parallel wait, where 1 becomes 5.
    if (m_adLoadTimeoutInterval < 2)
        m_adLoadTimeoutInterval = 10;
    m_adRefreshInterval = grid->adRefreshInterval();
    if (m_adRefreshInterval < 11)
        m_adRefreshInterval = 30;
    auto reach = Y4ReachabilityObserver::sharedObserver();
    // Several requests at once are allowed on wifi only; on any other connection, or with no
    // observer, the count is 1, which turns parallel loading off.
    m_adParallelRequests = reach && reach->hasWifiInternetReachability() && grid->adParallelRequests() >= 1
                               ? grid->adParallelRequests()
                               : 1;
    m_adParallelWaitTime = grid->adParallelWaitTime();
    if (m_adParallelWaitTime < 2)
        m_adParallelWaitTime = 5;

    const auto ad = grid->adAttributes();
    const nlohmann::json attributes = ad && ad->is_object() ? *ad : nlohmann::json::object();
    // When present and at least 2, this attribute overrides the load timeout taken from the grid
    // above, so it has to be read after it.
    const int bLTS = Y4Utils::getIntFromDictForKey(attributes, "bLTS");
    if (bLTS >= 2)
        m_adLoadTimeoutInterval = bLTS;
    m_adSkipInitially.clear();
    if (auto skip = attributes.find("adSkipInitially"); skip != attributes.end()) {
        // The server may send one name or a list of names; a single value is wrapped so that the
        // loop below handles both.
        const nlohmann::json items = skip->is_array() ? *skip : nlohmann::json::array({*skip});
        for (const auto& item : items)
            if (item.is_string())
                m_adSkipInitially.push_back(item.get<std::string>());
    }
    // The initial interval has a meaning only together with names to skip, so without them it is
    // 0.
    m_adInitialLoadInterval =
        m_adSkipInitially.empty() ? 0 : Y4Utils::getIntFromDictForKey(attributes, "adInitialLoadInterval");
    m_adNextLoadInterval = Y4Utils::getIntFromDictForKey(attributes, "adNextLoadInterval");
    // The special intervals exist to refresh sooner than usual. With a refresh interval of 30, an
    // initial interval of 30 or more is set to 0, which getCurrentRefreshInterval treats as not
    // given.
    if (m_adInitialLoadInterval >= m_adRefreshInterval)
        m_adInitialLoadInterval = 0;
    if (m_adNextLoadInterval >= m_adRefreshInterval)
        m_adNextLoadInterval = 0;

    // Reset first, so that a grid without weights leaves none behind from an earlier list;
    // parallel loading then stays off and providers are tried in list order.
    m_adProviderWeights.reset();
    if (const auto weights = grid->adProviderWeights(); weights && weights->is_array()) {
        std::vector<int> values;
        for (const auto& w : *weights) {
            // Only text counts: numbers from the server were never read as weights.
            int v = 0;
            if (w.is_string())
                v = std::max(0, Y4Utils::getIntFromDictForKey(nlohmann::json{{"w", w}}, "w"));
            values.push_back(v);
        }
        // Pads with zeros so that each provider has a weight. With "50" and "30" for two providers
        // and the house ad added at the end, the result is 50, 30, 0, and the house ad is not
        // drawn while one of the others is in the running.
        if (values.size() < m_adProviders.size())
            values.resize(m_adProviders.size(), 0);
        m_adProviderWeights = values;
    }
    adViewLog("refreshExtraAdParametersFromGrid: adLoadTimeoutInterval=" + std::to_string(m_adLoadTimeoutInterval) +
              ", adRefreshInterval=" + std::to_string(m_adRefreshInterval) + ", adParallelRequests=" +
              std::to_string(m_adParallelRequests) + ", adParallelWaitTime=" + std::to_string(m_adParallelWaitTime));
    adViewLog("adProviders: " + m_adProviders.dump());
    adViewLog("adProviderWeights: " + (m_adProviderWeights ? nlohmann::json(*m_adProviderWeights).dump() : "(null)"));
}

// Picks the shortest-lived rule that applies: the initial interval after a sequence that used the
// skip list, then the next-load interval, then the normal one. The first two count only above 5
// seconds, so a value of 5 falls through to the next rule.
int Y4AdView::getCurrentRefreshInterval() const {
    if (m_didLoadFirstWithAdSkipInitially && m_adInitialLoadInterval > 5)
        return m_adInitialLoadInterval;
    if (m_adNextLoadInterval > 5)
        return m_adNextLoadInterval;
    return m_adRefreshInterval;
}

// Cuts the URL from house-ad names and normalizes server-to-server ones, so that log events and
// statistics group by network and not by each full name. Prefixes are matched with their exact
// case.
std::string Y4AdView::getShortProviderName(const std::optional<std::string>& name) {
    if (!name)
        return "unknown";
    if (name->rfind("tarvoltp:", 0) == 0)
        return "tarvoltp";
    if (name->rfind("tarvolt:", 0) == 0)
        return "tarvolt";
    if (name->rfind("s2s:", 0) == 0)
        return Y4AdManager::normalizeProviderName(name);
    return *name;
}

// ---- sequences ------------------------------------------------------------------------------

void Y4AdView::loadNewAd() {
    startNewAdLoadingSeqence();
}

// Covers the timers that belong to starting and timing a load. The next-provider, parallel and
// delayed-call timers are left alone, which is why pausing uses cancelAllTimers instead.
void Y4AdView::cancelAdLoadTimers() {
    m_newAdLoadingTimers.cancelAll();
    m_loadTimeoutTimer.cancel();
}

void Y4AdView::cancelAllTimers() {
    cancelAdLoadTimers();
    m_nextProviderTimers.cancelAll();
    m_parallelAdsTimers.cancelAll();
    m_delayedCalls.cancelAll();
}

void Y4AdView::scheduleNewAdRefresh(double seconds) {
    adViewLog("scheduleNewAdRefresh in " + std::to_string(static_cast<int>(seconds)) + " sec");
    // At most one refresh is left waiting: the last call decides the time. When showAd and
    // exhaustedQueue both ask for one, the sequences do not pile up.
    m_newAdLoadingTimers.cancelAll();
    m_newAdLoadingTimers += pf::RunLoop::main().after(seconds, [this] { startNewAdLoadingSeqence(); });
}

// Begins a fresh sequence: stops the old load timers, empties the lists, builds the queue from
// m_adProviders and hands it to loadParallelAdProvidersInQueue. Records still loading from an
// earlier sequence are dropped from m_adsLoading, so their late reports find no record and are
// ignored.
void Y4AdView::startNewAdLoadingSeqence() {
    if (Y4AdManager::getAdsSiteId("adam_id") && (!superview() || !rootViewController())) {
        // A host that loads before it placed the view breaks the network that needs a view tree.
        pf::Log::error(
            "Loading new banner ad: Y4AdView must have superview and root view because we are using Adam SDK.");
        return;
    }
    cancelAdLoadTimers();
    // Recorded before the pause check, so an attempt made while paused also counts as the latest
    // one when appWillBecameActive works out the remaining time.
    m_lastLoadNewAdTime = pf::Date::now().secondsSinceReference;
    if (m_adsPaused || m_didAppResignActive)
        return;
    adViewLog("loadNewAd");
    ++m_adSeqCount;
    // Must come before the queue is built, because the skip list and the weights used in the loop
    // below are filled in here.
    if (m_refreshAdParamsFlag)
        refreshExtraAdParametersFromGrid();
    m_adsLoading.clear();
    m_adsLoaded.clear();
    m_adProvidersQueue.clear();
    auto reach = Y4ReachabilityObserver::sharedObserver();
    const bool online = reach && reach->hasInternetReachability();
    // The first MoPub adapter asked in this sequence is told that it is the first;
    // requestNewAdOfType clears the flag after that.
    m_moPubIsFirstSequenceRequest = true;
    m_currentPriorityIndexInList = 0;
    m_didLoadFirstWithAdSkipInitially = false;
    m_nextProviderTimers.cancelAll();

    // When the house ad is wanted first, a sequence with that single provider runs on its own.
    // Once it is shown, showAd clears both flags and starts the sequence with the real list.
    if (m_shouldLoadDefaultAdFirst && !m_isLoadingDefaultAdFirst) {
        m_isLoadingDefaultAdFirst = true;
        m_adProvidersQueue.push_back(Y4AdProvider::providerFromString(kDefaultProvider));
        loadParallelAdProvidersInQueue();
        return;
    }
    for (std::size_t i = 0; i < m_adProviders.size(); ++i) {
        const auto& entry = m_adProviders[i];
        // A malformed entry costs only itself.
        if (!entry.is_string())
            continue;
        const std::string name = entry.get<std::string>();
        // Skipping is limited to the first two sequences, since a leading house-ad sequence
        // already uses up the first number, and it ends as soon as an adapter outside that
        // house-ad sequence has reported success or failure.
        if (!m_didDoOneRealLoadSeq && m_adSeqCount <= 2 && !m_adSkipInitially.empty()) {
            // Set even when no name ends up skipped, so the shorter initial interval applies to
            // the whole sequence.
            m_didLoadFirstWithAdSkipInitially = true;
            if (std::find(m_adSkipInitially.begin(), m_adSkipInitially.end(), name) != m_adSkipInitially.end()) {
                adViewLog("adSkipInitially: skipping " + name + " for first load...");
                Y4AdDebugView::logEvent("adSkipInitially: skipping " + name + " for first load...");
                continue;
            }
        }
        auto record = Y4AdProvider::providerFromString(name);
        // The ad on screen keeps its record (and adapter) when its name comes up at its old place.
        if (record && m_displayedAd &&
            Y4AdManager::lowercased(m_displayedAd->providerName()) == Y4AdManager::lowercased(record->providerName()) &&
            m_displayedAd->indexInPriorityList() == static_cast<int>(i))
            record = m_displayedAd;
        if (!record)
            continue;
        // The index is the place in the full list, counting malformed and skipped entries, so that
        // it matches the weights and the comparison with the displayed ad above.
        record->setIndexInPriorityList(static_cast<int>(i));
        if (m_adProviderWeights && i < m_adProviderWeights->size())
            record->setProviderWeight((*m_adProviderWeights)[i]);
        // Offline, only the house ad is queued; with no house ad in the list the queue stays empty
        // and the sequence ends in exhaustedQueue.
        if (online || record->providerId() == Y4AdProvider::kDefault)
            m_adProvidersQueue.push_back(record);
    }
    loadParallelAdProvidersInQueue();
}

// Parallel loading is used in the very first sequence alone, and only with at least two queued
// providers, at least two weights and a parallel count above 1. In other cases the queue is worked
// through one provider at a time.
void Y4AdView::loadParallelAdProvidersInQueue() {
    const bool applies = m_adSeqCount == 1 && m_adProvidersQueue.size() >= 2 && m_adProviderWeights &&
                         m_adProviderWeights->size() >= 2 && m_adParallelRequests > 1;
    if (!applies) {
        m_adParallelMode = false;
        loadNextAdProviderInQueue();
        return;
    }
    adViewLog("loadParallelAdProvidersInQueue start adParallelRequests=" + std::to_string(m_adParallelRequests));
    m_adRequestStartTimestamp = pf::Date::now().secondsSinceReference;
    int started = 0;
    // Requests start in list order; weights matter later, when a winner is chosen. A provider that
    // cannot start does not use up a slot. With a count of 3 and five queued providers that all
    // start, two remain in the queue as a reserve for when none of the three loads.
    while (started < m_adParallelRequests && !m_adProvidersQueue.empty()) {
        auto record = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        if (requestNewAdOfType(record))
            ++started;
    }
    // Two or more running requests share one waiting time, after which parallelAdsReady picks from
    // whatever has loaded. With none started the queue is already empty, so the sequence ends
    // here.
    if (started >= 2) {
        m_adParallelMode = true;
        adViewLog("scheduleParallelAdLoadTimeout in " + std::to_string(m_adParallelWaitTime) + " sec");
        m_parallelAdsTimers += pf::RunLoop::main().after(m_adParallelWaitTime, [this] { parallelAdsReady(); });
    } else if (started == 0) {
        exhaustedQueue();
    }
}

// Draws one record at random in proportion to its weight. If the weights add up to nothing, the
// first record wins, which gives plain list order; an empty list gives null, and parallelAdsReady
// relies on that.
std::shared_ptr<Y4AdProvider>
Y4AdView::getAdProviderViaWeights(const std::vector<std::shared_ptr<Y4AdProvider>>& records) {
    // The server's weights may each be near int's end: their sum is reckoned wider.
    std::int64_t sum = 0;
    for (const auto& r : records)
        sum = pf::addClamped<std::int64_t>(sum, r->providerWeight());
    if (sum <= 0) {
        adViewLog("getAdProviderViaWeights all 0, will pick first from...");
        return records.empty() ? nullptr : records.front();
    }
    adViewLog("getAdProviderViaWeights all sum " + std::to_string(sum));
    // For weights 50, 0 and 30 the sum is 80 and the pick lies between 0 and 79. A pick of 60
    // passes the first record, as 50 is not above 60, skips the second, and stops at the third,
    // where the total reaches 80.
    const std::int64_t pick = static_cast<std::int64_t>(pf::Random::next() % static_cast<std::uint64_t>(sum));
    std::int64_t total = 0;
    for (const auto& r : records) {
        if (r->providerWeight() == 0)
            continue;
        total = pf::addClamped<std::int64_t>(total, r->providerWeight());
        if (total > pick) {
            adViewLog("getAdProviderViaWeights " + std::to_string(pick) + "/" + std::to_string(sum) + " picked " +
                      r->providerName());
            return r;
        }
    }
    // With weights of zero or more the total ends at the sum, which is greater than the pick, so
    // the loop has normally returned by now.
    return records.front();
}

// Takes providers from the queue until one accepts the request, and then leaves; the adapter's
// report decides what happens next. It is called at the start of a sequence, after a failure, and
// by timers. While paused it does nothing.
void Y4AdView::loadNextAdProviderInQueue() {
    if (m_adsPaused)
        return;
    m_nextProviderTimers.cancelAll();
    const bool displayedReal = m_displayedAd && m_displayedAd->providerId() != Y4AdProvider::kDefault;
    // After a full-screen page is dismissed the timestamp is 0, so this value is huge and the wait
    // below does not apply.
    const double shownFor = pf::Date::now().secondsSinceReference - m_displayedAdTimestamp;
    while (!m_adProvidersQueue.empty()) {
        std::vector<std::shared_ptr<Y4AdProvider>> candidates(m_adProvidersQueue.begin(), m_adProvidersQueue.end());
        auto candidate = getAdProviderViaWeights(candidates);
        // A real ad is not replaced by one from the same network before its full time is up, even
        // when sequences run at a shorter interval. With a refresh interval of 30, a next-load
        // interval of 10 and an ad shown for 10 seconds, the queue waits another 20.
        if (displayedReal && candidate->providerId() == m_displayedAd->providerId() && shownFor < m_adRefreshInterval &&
            getCurrentRefreshInterval() < m_adRefreshInterval && !m_isLoadingDefaultAdFirst) {
            adViewLog("loadNextAdProviderInQueue: Refreshing " + candidate->providerName() + " displayed ad after " +
                      adViewSeconds(shownFor) + " seconds...");
            Y4AdDebugView::logEvent("bannerQueue: Refreshing " + candidate->providerName() + " displayed ad after " +
                                    adViewSeconds(shownFor) + " seconds");
            // The candidate is still in the queue at this point, and a new draw is made when the
            // timer fires, so another provider may be chosen then.
            m_nextProviderTimers +=
                pf::RunLoop::main().after(m_adRefreshInterval - shownFor, [this] { loadNextAdProviderInQueue(); });
            return;
        }
        // Removed before the request, so a provider that cannot start is not drawn again in this
        // sequence and the loop is sure to end.
        m_adProvidersQueue.erase(std::find(m_adProvidersQueue.begin(), m_adProvidersQueue.end(), candidate));
        m_adRequestStartTimestamp = pf::Date::now().secondsSinceReference;
        if (requestNewAdOfType(candidate)) {
            adViewLog("requestNewAdOfType OK");
            return;
        }
    }
    exhaustedQueue();
}

void Y4AdView::exhaustedQueue() {
    adViewLog("loadNextAdProviderInQueue no more adProviders");
    Y4AdDebugView::logEvent("bannerQueue: no more ad providers");
    // The check for a loaded ad is made when the delayed call runs, and the call itself lets the
    // current code finish before the host is told.
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this] {
        // Once an ad was shown it stays; the host hears only of a slot that never filled.
        if (m_isAdLoaded)
            return;
        if (auto d = delegate())
            d->Y4AdDidFailToLoadWithError(*this, pf::Error{"No fill", 1, ""});
    });
    scheduleNewAdRefresh(getCurrentRefreshInterval());
}

// Prepares an adapter for the record and starts its load. The result is null when there is no
// adapter or it refuses to load, and the callers then go on to another provider. An adapter the
// record already has is used again, which is how the ad on screen gets refreshed.
std::shared_ptr<Y4BaseAdAdapter> Y4AdView::requestNewAdOfType(const std::shared_ptr<Y4AdProvider>& record) {
    // Counts attempts in this sequence from 0, including those that fail to start, and is sent
    // later as "p3" in the statistics.
    record->setPriorityIndexInList(m_currentPriorityIndexInList++);
    auto previous = record->adAdapter();
    auto adapter = previous ? previous : Y4BannerAdapters::adapterForProviderId(record->providerId(), this);
    if (!adapter) {
        adViewLog("missingID or 13+ Check Failed: " + record->providerName());
        return nullptr;
    }
    // Some adapters need extra values from the record or the sequence. They have to be set before
    // loadNewAd, which reads them; the house-ad adapter, for instance, refuses to load without its
    // provider.
    if (auto tarvolt = std::dynamic_pointer_cast<Y4AdAdapterTarvolt>(adapter))
        tarvolt->setAdProviderObj(record);
    if (auto mopub = std::dynamic_pointer_cast<Y4AdAdapterMoPub>(adapter)) {
        mopub->setAdSeqCount(m_adSeqCount);
        mopub->setMoPubIsFirstSequenceRequest(m_moPubIsFirstSequenceRequest);
        m_moPubIsFirstSequenceRequest = false;
    }
    if (auto s2s = std::dynamic_pointer_cast<Y4S2SBannerAdapter>(adapter))
        s2s->setS2sParams(record->s2sParams());
    // Clears the error of an earlier load, since a reused adapter would otherwise carry it into
    // this one.
    adapter->setLoadError(std::nullopt);
    adapter->setDynamicParams(record->dynamicParams());
    adViewLog("requestNewAd: " + record->providerName());
    Y4AdDebugView::logEvent("bannerRequest: " + getShortProviderName(record->providerName()));
    // Needed before the view is added, because addAdToView takes the adapter from the record.
    record->setAdAdapter(adapter);
    // Some adapters need their view in the tree while loading. Adding it this early removes the
    // other subviews, the current ad included, and is done without animation.
    if (adapter->shouldAddAdViewBeforeLoad())
        addAdToView(record, false);
    if (adapter->loadNewAd()) {
        // Added only after loadNewAd returns. An adapter that reports from inside that call is
        // still handled correctly, because reports are acted on after a delay, when the record is
        // in the list.
        m_adsLoading.push_back(record);
        scheduleAdLoadTimeOut(record);
        return adapter;
    }
    adViewLog("missingID or 13+ Check Failed: " + record->providerName());
    Y4AdDebugView::logEvent("bannerMissingID or 13+ Check Failed: " + record->providerName());
    // Puts back what the record had before: null for a new record, or the old adapter for the
    // displayed ad, which still needs it.
    record->setAdAdapter(previous);
    return nullptr;
}

// There is one timeout for the whole batch. Each new request cancels the one before, so in
// parallel mode the timer runs from the last request started, with that provider's delay. A custom
// value above 0 in the dynamic parameters replaces the general one.
void Y4AdView::scheduleAdLoadTimeOut(const std::shared_ptr<Y4AdProvider>& record) {
    m_loadTimeoutTimer.cancel();
    const auto params = record->dynamicParams();
    const int custom = Y4AdManagerHelper::getCustomProviderTimeoutFromDynamicParams(params ? &*params : nullptr);
    const int delay = custom > 0 ? custom : m_adLoadTimeoutInterval;
    adViewLog("scheduleAdLoadTimeOut in " + std::to_string(delay) + " sec");
    m_loadTimeoutTimer = pf::RunLoop::main().after(delay, [this] { adProviderLoadAdTimeout(); });
}

void Y4AdView::adProviderLoadAdTimeout() {
    if (m_adsLoading.empty())
        return;
    adViewLog("adProviderLoadAdTIMEOUT");
    // Works on a copy, so reports made from this loop cannot disturb the iteration. Each record
    // still loading gets a timeout error through the usual failure path, which handles the lists
    // and the next step.
    const auto loading = m_adsLoading;
    for (auto it = loading.rbegin(); it != loading.rend(); ++it)
        if (auto adapter = (*it)->adAdapter())
            Y4AdDidFailToLoadWithError(*adapter, pf::Error{"Ad timeout", Y4BaseAdAdapter::kErrorTimeout, ""});
}

// ---- adapter reports ------------------------------------------------------------------------

void Y4AdView::Y4AdDidLoad(Y4BaseAdAdapter& adapter) {
    auto* a = &adapter;
    // A network thread's report reaches the adapter only while both it and this view live.
    if (!pf::RunLoop::main().isMainThread()) {
        adViewLog("Banner adapter Y4AdDidLoad but not on main thread");
        // The two guards tie the call to the lifetimes of this view and the adapter, so the raw
        // pointer is used only if the adapter still exists when the main thread gets to it.
        pf::RunLoop::main().post(m_lifetime.guard(adapter.lifetime().guard([this, a] { Y4AdDidLoad(*a); })));
        return;
    }
    // Handled after a short delay, so that the adapter's own callback has returned before the view
    // changes its lists or releases the adapter. Pausing cancels the delayed calls and with them
    // this report.
    m_delayedCalls += pf::RunLoop::main().after(0.01, adapter.lifetime().guard([this, a] { Y4AdDidLoadDelayed(a); }));
}

void Y4AdView::Y4AdDidFailToLoadWithError(Y4BaseAdAdapter& adapter, const std::optional<pf::Error>& error) {
    auto* a = &adapter;
    if (!pf::RunLoop::main().isMainThread()) {
        adViewLog("Banner adapter Y4AdDidFailToLoad but not on main thread");
        pf::RunLoop::main().post(
            m_lifetime.guard(adapter.lifetime().guard([this, a, error] { Y4AdDidFailToLoadWithError(*a, error); })));
        return;
    }
    // The error is kept on the adapter because the delayed handler receives only the pointer and
    // reads it back from there.
    adapter.setLoadError(error);
    m_delayedCalls +=
        pf::RunLoop::main().after(0.01, adapter.lifetime().guard([this, a] { Y4AdDidFailToLoadDelayed(a); }));
}

// Finds the record by adapter identity. Null means the report is out of date, for example because
// it came after a timeout or after a new sequence cleared the list, and both handlers then ignore
// it.
std::shared_ptr<Y4AdProvider> Y4AdView::loadingRecordFor(Y4BaseAdAdapter* adapter) const {
    for (const auto& r : m_adsLoading)
        if (r->adAdapter().get() == adapter)
            return r;
    return nullptr;
}

void Y4AdView::Y4AdDidLoadDelayed(Y4BaseAdAdapter* adapter) {
    // Noted even if the view is paused or the report is out of date: a real provider has answered,
    // so the skip list is no longer used.
    if (!m_isLoadingDefaultAdFirst)
        m_didDoOneRealLoadSeq = true;
    if (m_adsPaused)
        return;
    if (Y4AdManager::isDebugMode())
        adViewLog("Y4AdDidLoad: " + adViewDescribeAdapter(*adapter));
    auto record = loadingRecordFor(adapter);
    if (!record)
        return;
    // Both statistics groups get their entry when the ad loads, so in parallel mode a loaded ad
    // that is not chosen is counted too.
    logBannerAdEvent("ads", "ok", *record);
    logBannerAdEvent("ads-show", "ok", *record);
    adViewLog("adapter Y4AdDidLoad " + record->providerName());
    Y4AdDebugView::logEvent("bannerDidLoad: " + getShortProviderName(record->providerName()));
    // In parallel mode a loaded ad waits here as a candidate until the choice is made.
    if (m_adParallelMode)
        m_adsLoaded.push_back(record);
    m_adsLoading.erase(std::find(m_adsLoading.begin(), m_adsLoading.end(), record));
    // While other requests are running, the result is held back: either the last report or the
    // parallel waiting time brings on the choice.
    if (!m_adsLoading.empty())
        return;
    m_loadTimeoutTimer.cancel();
    m_didLoadFirstAd = true;
    if (m_adParallelMode) {
        adViewLog("parallelAdsReady before timeout");
        parallelAdsReady();
    } else {
        showAdAfterDelay(record);
    }
}

void Y4AdView::Y4AdDidFailToLoadDelayed(Y4BaseAdAdapter* adapter) {
    if (!m_isLoadingDefaultAdFirst)
        m_didDoOneRealLoadSeq = true;
    if (m_adsPaused)
        return;
    if (Y4AdManager::isDebugMode())
        adViewLog("Y4AdDidFailToLoad: " + adViewDescribeAdapter(*adapter));
    auto record = loadingRecordFor(adapter);
    if (!record)
        return;
    adViewLog("adapter Y4AdDidFailToLoad " + record->providerName());
    const auto& error = adapter->loadError();
    const int code = error ? error->code : 0;
    const std::string result = code == Y4BaseAdAdapter::kErrorTimeout  ? "fail-timeout"
                               : code == Y4BaseAdAdapter::kErrorNoFill ? "fail-nofill"
                                                                       : "fail-other";
    logBannerAdEvent("ads", result, *record);
    const std::string kind = code == Y4BaseAdAdapter::kErrorTimeout  ? "bannerFailTimeout: "
                             : code == Y4BaseAdAdapter::kErrorNoFill ? "bannerFailNoFill: "
                                                                     : "bannerFailOther: ";
    adViewLog(kind + getShortProviderName(record->providerName()));
    Y4AdDebugView::logEvent(kind + getShortProviderName(record->providerName()));
    // Taken out before the next step is chosen, so the check below sees only the requests still
    // running. With three parallel requests, the first two failures stop there and the third moves
    // things on.
    m_adsLoading.erase(std::find(m_adsLoading.begin(), m_adsLoading.end(), record));
    if (!m_adsLoading.empty())
        return;
    m_loadTimeoutTimer.cancel();
    // In parallel mode others may have loaded, so the choice is made among them; one at a time, a
    // failure simply leads to the next provider in the queue.
    if (m_adParallelMode)
        parallelAdsReady();
    else
        loadNextAdProviderInQueue();
}

// Ends the parallel phase, reached either from the last report or from the waiting timer. Clearing
// the mode flag makes a second call return at once, so only one ad is chosen.
void Y4AdView::parallelAdsReady() {
    adViewLog("parallelAdsReady - ads still loading/loaded: " + std::to_string(m_adsLoading.size()) + "/" +
              std::to_string(m_adsLoaded.size()));
    m_parallelAdsTimers.cancelAll();
    if (!m_adParallelMode || m_adsPaused)
        return;
    m_adParallelMode = false;
    // Requests that are still running are given up: their later reports find no record and are
    // ignored.
    m_adsLoading.clear();
    auto picked = getAdProviderViaWeights(m_adsLoaded);
    if (!picked) {
        // Nothing loaded in time, so the providers that were never started are now tried one by
        // one.
        loadNextAdProviderInQueue();
        return;
    }
    adViewLog("parallel ad chosen=" + std::to_string(picked->providerId()) + " with weight " +
              std::to_string(picked->providerWeight()));
    showAdAfterDelay(picked);
}

// ---- showing --------------------------------------------------------------------------------

void Y4AdView::showAdAfterDelay(const std::shared_ptr<Y4AdProvider>& record) {
    // The record is captured by value, which keeps it alive until it is shown even if the lists
    // are cleared in the meantime.
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this, record] { showAd(record); });
}

// Makes the record the displayed ad and schedules the next sequence. The record and time are
// stored first, since the provider queue and the strip handling both read them.
void Y4AdView::showAd(const std::shared_ptr<Y4AdProvider>& record) {
    if (!record->adAdapter())
        return;
    m_displayedAd = record;
    m_displayedAdTimestamp = pf::Date::now().secondsSinceReference;
    scheduleNewAdRefresh(getCurrentRefreshInterval());
    // In debug mode the rest of the queue is tried as well, ten seconds apart, so the remaining
    // providers of the list can be seen in turn.
    if (Y4AdManager::isDebugMode()) {
        adViewLog("scheduleNextAdProviderInQueue in 10 sec");
        m_nextProviderTimers += pf::RunLoop::main().after(10, [this] { loadNextAdProviderInQueue(); });
    }
    adViewLog("showAd: " + record->providerName());
    Y4AdDebugView::logEvent("bannerShow: " + getShortProviderName(record->providerName()));
    m_isAdLoaded = true;
    addAdToView(record, !m_isLoadingDefaultAdFirst);
    if (auto d = delegate())
        d->Y4AdDidLoad(*this);
    // The leading house ad is on screen now, so the flags are cleared and the real list starts at
    // once. The new sequence also cancels the refresh that was scheduled above. Clearing the flags
    // first prevents the house-ad sequence from being run again.
    if (m_isLoadingDefaultAdFirst) {
        m_isLoadingDefaultAdFirst = false;
        m_shouldLoadDefaultAdFirst = false;
        m_didLoadFirstAd = false;
        startNewAdLoadingSeqence();
    }
    if (m_fullScreenAdShown)
        setDisplayedFingerprintHidden(true);
}

// Fits the view to the displayed ad for the current device and orientation. It takes the adapter's
// whole rectangle, whereas addAdToView keeps the present origin and takes only the size.
void Y4AdView::rePositionSelf() {
    if (!m_displayedAd)
        return;
    if (auto adapter = m_displayedAd->adAdapter())
        setFrame(getParentViewFrameForAd(*adapter));
}

pf::Rect Y4AdView::getParentViewFrameForAd(Y4BaseAdAdapter& adapter) const {
    const int o = pf::Application::shared().statusBarOrientation();
    return adapter.getMaxAdSizeForOrientation(pf::Device::isPad(), o == 3 || o == 4);
}

// Tells whether the host's page is in front: nothing presented over it and, inside a navigation
// controller, on top of the stack. Without a root controller there is nothing to check, and the
// answer is true.
bool Y4AdView::rootViewControllerIsVisible() const {
    auto root = rootViewController();
    if (!root)
        return true;
    if (root->presentedViewController())
        return false;
    if (auto nav = root->navigationController())
        return nav->topViewController() == root;
    return true;
}

// Puts the record's ad view into this view as the only ad, with its label, and tells the host. New
// views slide in if animation is asked for; a view that already has a parent is just put back at
// the origin.
void Y4AdView::addAdToView(const std::shared_ptr<Y4AdProvider>& record, bool animated) {
    auto adapter = record->adAdapter();
    if (!adapter)
        return;
    auto adView = adapter->getAdView();
    // The loop runs over a separate list of children, as removing them changes the view's own. The
    // ad label is removed here too and is added again by showAdLabelIfNeeded.
    const auto children = subviews();
    for (const auto& child : children)
        if (child != adView)
            child->removeFromSuperview();
    // With no ad view to show, the method ends after the old content is gone, and the host is not
    // told that an ad will appear.
    if (!adView)
        return;
    setTransform(pf::Transform{});
    setFrame(pf::Rect{frame().origin, getParentViewFrameForAd(*adapter).size});
    // Read before the view is added, because afterwards every ad view would seem to have had a
    // parent.
    const bool hadParent = adView->superview() != nullptr;
    if (hadParent)
        adViewLog("Ad view: already has parent view: " + Y4Utils::describeView(*adView->superview()));
    adViewLog("Ad view: addAdToParentView: " + Y4Utils::describeView(*this));
    const double h = adView->frame().size.height;
    if (!animated || !m_adAnimationEnabled || hadParent) {
        adView->setFrame(pf::Rect{0, 0, adView->frame().size.width, h});
        showAdLabelIfNeeded(record);
        if (!hadParent)
            addSubview(adView);
    } else {
        showAdLabelIfNeeded(record);
        auto f = adView->frame();
        f.origin = {0, 0};
        // Offset of the starting position. For an ad 50 high, a bottom banner starts at y = 50 and
        // moves up to 0, while a top banner starts at -50 and moves down to 0. A height of 0
        // leaves no offset and no animation.
        double slide = 0;
        if (m_isBottomAdPosition && f.origin.y < h)
            slide = h;
        else if (!m_isBottomAdPosition && f.origin.y >= -10)
            slide = -h;
        f.origin.y += slide;
        adView->setFrame(f);
        addSubview(adView);
        if (slide != 0) {
            // The label is shifted by the same distance as the ad, so the two move in together; a
            // label that is not in this view is left where it is.
            auto label = m_y4adlabel;
            if (label && label->superview().get() == this) {
                auto lf = label->frame();
                lf.origin.y += slide;
                label->setFrame(lf);
            }
            // Weak pointers keep the animation from holding the views, which may be removed before
            // it runs.
            std::weak_ptr<pf::View> weakAd = adView;
            std::weak_ptr<pf::ImageView> weakLabel = label;
            pf::View::animate(0.2, [weakAd, weakLabel, slide] {
                if (auto v = weakAd.lock()) {
                    auto fr = v->frame();
                    // Subtracting the offset, instead of setting a fixed position, brings the ad
                    // back to 0 and the label back to its own place beside the banner.
                    fr.origin.y -= slide;
                    v->setFrame(fr);
                }
                if (auto l = weakLabel.lock()) {
                    auto fr = l->frame();
                    fr.origin.y -= slide;
                    l->setFrame(fr);
                }
            });
        }
    }
    if (auto d = delegate())
        d->Y4AdWillAppear(*this);
}

// Adds or removes the ad label for this record, as the host decides; the house ad can be exempted
// by a flag. The label is made at the first need and kept for later ads. It must run after the
// view has its new size, since a top banner's label is placed by the height.
void Y4AdView::showAdLabelIfNeeded(const std::shared_ptr<Y4AdProvider>& record) {
    auto d = delegate();
    const bool houseWithoutLabel = record->providerId() == Y4AdProvider::kDefault && m_defaultAdHasNoAdLabel;
    if (!houseWithoutLabel && d && d->Y4AdShouldShowAdLabel(*this)) {
        if (!m_y4adlabel) {
            auto image = Y4Utils::universalImageNamed(m_isBottomAdPosition ? "Y4Ads.bundle/ad_label_bottom.png"
                                                                           : "Y4Ads.bundle/ad_label.png");
            if (!image)
                return;
            m_y4adlabel = pf::View::make<pf::ImageView>(pf::Rect{});
            m_y4adlabel->setImage(image);
            m_y4adlabel->sizeToFit();
        }
        if (m_y4adlabel->superview().get() != this)
            addSubview(m_y4adlabel);
        placeAdLabel();
        // The label lies outside the view's bounds, and with the clipping set in the constructor
        // it would be invisible.
        setClipsToBounds(false);
        return;
    }
    if (m_y4adlabel)
        m_y4adlabel->removeFromSuperview();
}

// Records one load result: "res" is the time since the request began, "p1" the outcome, "p2" the
// short provider name, "p3" the attempt number and "p5" the carrier. In parallel mode the time is
// counted from the start of the whole batch, because the timestamp is set once for all.
void Y4AdView::logBannerAdEvent(const std::string& group, const std::string& result, const Y4AdProvider& record) {
    auto event = Y4EventManager::eventWithIdAndGroudId("banner", group);
    event->addStringParamForKey(
        Y4Utils::getDurationStringInMs(pf::Date::now().secondsSinceReference - m_adRequestStartTimestamp), "res");
    event->addStringParamForKey(result, "p1");
    event->addStringParamForKey(getShortProviderName(record.providerName()), "p2");
    event->addIntParamForKey(record.priorityIndexInList(), "p3");
    event->addStringParamForKey(Y4AdManager::carrierName(), "p5");
    Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true);
    adViewLog("logBannerAdEvent: " + event->getDescription());
}

// ---- pausing and full-screen pages -----------------------------------------------------------

void Y4AdView::setAutoRefresh(bool on) {
    if (on && m_adsPaused) {
        // Without clearing this, appWillBecameActive would take the pause as one to be kept and
        // return early.
        m_adsPausedBeforeResignActive = false;
        appWillBecameActive();
    } else if (!on && !m_adsPaused) {
        appWillResignActive();
    }
}

void Y4AdView::appWillResignActive() {
    adViewLog("appWillResignActive");
    // Remembers a pause that was already in force, such as one from a full-screen ad page, so that
    // returning to the app does not end it.
    m_adsPausedBeforeResignActive = m_adsPaused;
    setAdsPaused(true);
    m_didAppResignActive = true;
}

void Y4AdView::appWillBecameActive() {
    adViewLog("appWillBecameActive");
    m_didAppResignActive = false;
    if (m_adsPausedBeforeResignActive)
        return;
    setAdsPaused(false);
    const double since = pf::Date::now().secondsSinceReference - m_lastLoadNewAdTime;
    const int interval = getCurrentRefreshInterval();
    // If the last sequence is younger than the interval, only the rest is waited out: with 30
    // seconds and a start 12 seconds ago, the refresh comes in 18. A difference of zero or below,
    // as when the clock was set back, leads to a load right away.
    if (m_didLoadFirstAd && since > 0 && since < interval) {
        adViewLog("appWillBecameActive delayed refresh " + std::to_string(static_cast<int>(interval - since)));
        Y4AdDebugView::logEvent("bannerAppWillBecameActive delayed refresh in " +
                                std::to_string(static_cast<int>(interval - since)));
        scheduleNewAdRefresh(interval - since);
    } else {
        adViewLog("appWillBecameActive refresh ad now");
        Y4AdDebugView::logEvent("bannerAppWillBecameActive refresh ad now");
        startNewAdLoadingSeqence();
    }
}

// Pausing drops the waiting work, including delayed reports and the parallel wait. Lifting the
// pause restarts none of it, so the callers begin or schedule a sequence themselves.
void Y4AdView::setAdsPaused(bool paused) {
    m_adsPaused = paused;
    adViewLog("Ad paused = " + std::to_string(paused));
    Y4AdDebugView::logEvent("bannerPaused=" + std::to_string(paused));
    if (paused) {
        pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_hide");
        cancelAllTimers();
    } else {
        pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_show");
    }
}

void Y4AdView::Y4AdWillPresentModalView(Y4BaseAdAdapter& adapter) {
    const std::string described = adViewDescribeAdapter(adapter);
    adViewLog("Y4AdWillPresentModalView " + described);
    Y4AdDebugView::logEvent("Y4AdWillPresentModalView " + described);
    // No refresh may replace the ad while its full-screen page is open; the pause is set before
    // the host is told.
    setAdsPaused(true);
    if (auto d = delegate())
        d->Y4AdWillPresentModalView(*this);
}

void Y4AdView::Y4AdDidDismissModalView(Y4BaseAdAdapter& adapter) {
    const std::string described = adViewDescribeAdapter(adapter);
    adViewLog("Y4AdDidDismissModalView " + described);
    Y4AdDebugView::logEvent("Y4AdDidDismissModalView " + described);
    // Makes the ad count as long shown, so the next sequence may replace it at once, even with one
    // from the same network.
    m_displayedAdTimestamp = 0;
    // If the app is in the background the pause stays, and the flag cleared below lets
    // appWillBecameActive lift it on return.
    if (!m_didAppResignActive)
        setAdsPaused(false);
    m_adsPausedBeforeResignActive = false;
    if (auto d = delegate())
        d->Y4AdDidDismissModalView(*this);
    // Runs a moment later, after the adapter's dismiss callback has finished. If the view is still
    // paused by then, the sequence returns without loading.
    m_newAdLoadingTimers += pf::RunLoop::main().after(0.01, [this] { startNewAdLoadingSeqence(); });
}

// This and the methods below pass an adapter's question or event to the host with the banner view
// as the sender. Without a host, images and parameters are empty, the child-directed answer is
// false and clicks have no effect.
std::optional<std::vector<std::string>> Y4AdView::Y4AdDefaultImageNames(Y4BaseAdAdapter&) {
    auto d = delegate();
    return d ? d->Y4AdDefaultImageNames(*this) : std::nullopt;
}

void Y4AdView::Y4AdDefaultAction(Y4BaseAdAdapter&) {
    if (auto d = delegate())
        d->Y4AdDefaultAction(*this);
}

std::optional<nlohmann::json> Y4AdView::Y4AdRequestParameters(Y4BaseAdAdapter&) {
    auto d = delegate();
    return d ? d->Y4AdRequestParameters(*this) : std::nullopt;
}

bool Y4AdView::Y4AdRequestIsChildDirected(Y4BaseAdAdapter&) {
    auto d = delegate();
    return d ? d->Y4AdIsChildDirected(*this) : false;
}

void Y4AdView::Y4AdClickWithAppLinkAdapter(const std::string& url, Y4BaseAdAdapter&) {
    if (auto d = delegate())
        d->Y4AdClickWithAppLinkView(url, *this);
}
