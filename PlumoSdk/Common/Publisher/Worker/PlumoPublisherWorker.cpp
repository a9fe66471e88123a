/*
 * Runs the publisher's side of the SDK: loads the saved state, fetches the configuration, turns
 * claim links and remembered clicks into rewards, opens offers and records tracking events.
 * start() has to come first, since it creates the database, state store, backend and event helper
 * that the rest uses. Some work is posted to the worker's queue, while claims and the first part
 * of an offer start run on the calling thread; outcomes go back through a task feedback. The
 * configuration is handed in by the caller, whereas three id sets (installed, pending install,
 * uninstalled) are shared state under m_idsMutex. A click adds a pending id, a check of the device
 * fills the other two, and a successful fetch empties the pending and uninstalled sets.
 */
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "Platform/Core/Date.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"
#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoAppConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoOfferConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherReengageConfig.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Task/PlumoQueueTaskFeedbackWrapper.h"
#include "PlumoSdk/Common/UI/PlumoAppStoreViewManager.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/notifications/PlumoReengagement.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {

// Seconds between the posting of a state load and its start. The value is read when the load is
// posted, so a change affects later loads and not one already in the queue; it is atomic because
// the setter and the posting may run on different threads.
std::atomic<double> s_loadStateDelay{1.5};

using Advertisers = PlumoPublisherConfiguration::Advertisers;
using EntryPtr = PlumoPublisherWorker::EntryPtr;

// Takes the first entry with the given id that also passes the extra test, when there is one. An
// absent list, a null entry and an entry without an id are no match, so callers can pass any of
// the configuration's optional lists unchecked.
EntryPtr findEntry(const std::optional<Advertisers>& list, const std::string& id,
                   const std::function<bool(const PlumoPublisherConfigurationAdvertiser&)>& also = nullptr) {
    if (!list)
        return nullptr;
    for (const auto& entry : *list)
        if (entry && entry->ident() == id && (!also || also(*entry)))
            return entry;
    return nullptr;
}

// An absent list means that nobody is disabled.
bool isDisabled(const PlumoPublisherConfiguration& configuration, const std::string& id) {
    const auto& disabled = configuration.disabledAdvertisers();
    return disabled && disabled->count(id) != 0;
}

// A claim without data or with a signature that matches neither id is cancelled; code 1 of any other
// domain (SQLite's generic error, a tampered store) is a failure like the rest.
bool isWrongOrMissingData(const pf::Error& error) {
    return error.code == 1 &&
           (plumo::isErrorOfKind(error, "ClaimRewardError") || plumo::isErrorOfKind(error, "SignatureError"));
}

// An absent strategy list and an empty one mean the same. Both claim entry points refuse to work
// with either and report code 4.
bool hasStrategies(const PlumoPublisherConfiguration& configuration) {
    return configuration.rewardStrategies() && !configuration.rewardStrategies()->empty();
}

// Holds the queue until the run loop's clock reaches `until`: real time on the system clock, virtual
// time (advanced by the test) on a manual one. False when the queue was shut down first: its owner has
// gone and nothing waits for the result.
bool waitOnClock(double until, const PlumoOperationQueue& queue) {
    const bool manual = pf::RunLoop::main().clock().isManual();
    // The deadline is tested before the shutdown flag, so a deadline that has already passed gives
    // true even on a queue that was shut down.
    while (pf::Date::now().secondsSinceReference < until) {
        if (queue.isShutDown())
            return false;
        // On the system clock the sleep is the time left, held between 1 and 50 ms: with 1.5 s to
        // go it sleeps 50 ms, with 0.2 ms to go it sleeps 1 ms. The upper limit lets a shutdown be
        // noticed soon. On a manual clock the time left says nothing about real time, so it polls
        // each millisecond.
        std::this_thread::sleep_for(manual ? std::chrono::milliseconds(1)
                                           : std::chrono::milliseconds(static_cast<int>(std::clamp(
                                                 (until - pf::Date::now().secondsSinceReference) * 1000, 1.0, 50.0))));
    }
    return true;
}

// A missing parameter and an empty one both give an empty string, so a caller that needs a value
// has to test the text. Reading starts after the first question mark.
std::string queryValue(const std::string& url, const std::string& name) {
    const auto q = url.find('?');
    if (q == std::string::npos)
        return {};
    std::string query = url.substr(q + 1);
    // The fragment is cut off before parsing, or it would become part of the last value: "a=1#t"
    // has to be read as "a=1".
    if (const auto hash = query.find('#'); hash != std::string::npos)
        query.resize(hash);
    const auto params = NSString_PlumoUtils::queryDictionaryFromFormEncodedString(query);
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string publisherWorkerHostOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    const auto start = scheme + 3;
    const auto end = url.find_first_of("/?#:", start);
    return NSString_PlumoUtils::toLower(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string pathOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    const auto start = url.find('/', scheme + 3);
    if (start == std::string::npos)
        return {};
    const auto end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

PlumoReward::Texts entryTexts(const PlumoPublisherConfigurationAdvertiser& entry) {
    PlumoReward::Texts texts;
    texts.name = entry.name();
    texts.l10nNames = entry.assets().l10nNames();
    texts.shortName = entry.shortName();
    texts.l10nShortNames = entry.assets().l10nShortNames();
    texts.description = entry.desc();
    texts.l10nDescriptions = entry.assets().l10nDescriptions();
    texts.sizeIconUrls = entry.assets().sizeIconUrls();
    return texts;
}

// The server's rate can take the product past the type: its largest value then, never a wrap.
std::uint32_t toCurrency(std::uint32_t points, float rate) {
    // The multiplication is done in single precision, which holds whole numbers exactly up to
    // 16,777,216; larger point values may be rounded before the rate is applied. 200 points at a
    // rate of 0.5 give 100.
    return pf::clampToInteger<std::uint32_t>(static_cast<double>(static_cast<float>(points) * rate));
}

void setCachedIcon(PlumoReward& reward) {
    // A cache miss is no error: the reward is then left as it was, with its ordinary icon URLs.
    if (const auto path = PlumoImageCache::sharedCache().getImagePathFromCache(reward.iconUrlWithSize(1))) {
        reward.setCachedIconUrl(*path);
        PlumoLogger::debug("Reward cached icon: " + *path);
    }
}

// The codes are a contract with postStartAppOffer: 1 is a disabled advertiser, 2 an id found in no
// list, 3 an app presumed installed that could not be opened. Code 3 gets its own treatment there,
// so it must not be reused for another case.
pf::Error appOfferStartError(int code, const std::string& appId) {
    return plumo::makeError("AppOfferStartError", code, "appId=" + appId);
}

// The store sheet when it can take the URL, else the system; the sheet reports through its feedback.
bool presentInStoreSheet(const std::string& url, const std::shared_ptr<pf::ViewController>& parent,
                         const PlumoPublisherConfiguration& configuration,
                         const std::shared_ptr<PlumoTaskFeedback>& sheetFeedback) {
    // False means that nothing was started and the caller must open the URL some other way. True
    // means that the sheet's feedback now owns the end of the task, so the caller has to return
    // without finishing it a second time.
    if (!parent || !configuration.appStoreManagerEnabled() || !PlumoAppStoreViewManager::canOpenUrl(url))
        return false;
    // The sheet is presented later, on the main run loop, when the worker's step has long
    // returned. The lambda therefore holds copies of the URL and the parent pointer, and the
    // timeout is read now because the configuration is only a reference here.
    pf::RunLoop::main().post([url, parent, timeout = configuration.appStoreManagerTimeout(), sheetFeedback] {
        PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(url, timeout, sheetFeedback, parent);
    });
    return true;
}

// The number at the start of a field of the page's impression data; 0 when there is none.
std::int64_t plumoPublisherWorkerLeadingInteger(const std::string& text) {
    std::size_t used = 0;
    return pf::integerFromText<std::int64_t>(text, &used).value_or(0);
}

} // namespace

void PlumoPublisherWorker::setLoadStateDelayForTests(double seconds) {
    s_loadStateDelay = seconds;
}

std::shared_ptr<PlumoPublisherWorker> PlumoPublisherWorker::init() {
    return std::shared_ptr<PlumoPublisherWorker>(new PlumoPublisherWorker());
}

void PlumoPublisherWorker::start() {
    PlumoLogger::debug("Starting...");
    // The order follows the dependencies: the state store needs the database, and the event helper
    // needs the database, the store and the backend. The worker is started by name last, when
    // every piece is in its place. Device id and opt-out are read here once; later changes arrive
    // through updateDeviceId().
    auto database = std::make_shared<PlumoPublisherDatabase>(apiKey());
    setDatabase(database);
    setStateStore(std::make_shared<PlumoPublisherStateStore>(database));
    auto backend = std::make_shared<PlumoPublisherBackendCommunication>(
        PlumoUtils::getAppId(), apiKey(), deviceId(), std::string(kUserAgentName) + "/" + plumo::kSdkVersion);
    backend->setDeviceId(deviceId());
    backend->setIsDeviceIdAdId(isDeviceIdAdId());
    backend->setAdvertisingOptOut(advertisingOptOut());
    // An empty test vendor id is handed over as absent, so the backend can tell "not set" from a
    // value.
    backend->setTestVendorId(testVendorId().empty() ? std::nullopt : std::optional<std::string>(testVendorId()));
    backend->setProxyEnabled(true);
    setBackendCommunication(backend);
    auto helper = std::make_shared<PlumoTrackingEventHelper>(database, stateStore(), backend, testModeEnabled());
    helper->setPublisherId(PlumoUtils::getAppId());
    helper->setAdvertisingId(deviceId());
    setTrackingEventHelper(helper);
    startWithName("PublisherWorker");
    PlumoLogger::debug("Started");
}

// Passes a changed device id and its flags on to the objects start() created. Before start() there
// is no backend or helper and the call does nothing, which is harmless because start() reads the
// current values itself. The API key and the test vendor id are not refreshed here.
void PlumoPublisherWorker::updateDeviceId() {
    if (auto backend = publisherBackend()) {
        backend->setDeviceId(deviceId());
        backend->setAdvertisingId(deviceId());
        backend->setIsDeviceIdAdId(isDeviceIdAdId());
        backend->setAdvertisingOptOut(advertisingOptOut());
    }
    if (auto helper = trackingEventHelper())
        helper->setAdvertisingId(deviceId());
}

// Null before start() or when the base class holds a store of another type. The two methods that
// save id sets test for null; the other users dereference the result directly and so depend on
// start() having run.
std::shared_ptr<PlumoPublisherStateStore> PlumoPublisherWorker::publisherStateStore() const {
    return std::dynamic_pointer_cast<PlumoPublisherStateStore>(stateStore());
}

std::shared_ptr<PlumoPublisherBackendCommunication> PlumoPublisherWorker::publisherBackend() const {
    return std::dynamic_pointer_cast<PlumoPublisherBackendCommunication>(backendCommunication());
}

// --- Id sets

std::optional<PlumoPublisherWorker::IdSet> PlumoPublisherWorker::installedAdvertiserIds() const {
    // The getters and setters of the id sets copy under the lock, so a caller can walk its copy
    // freely while the worker changes the original. For this set, absent means that no check of
    // the device has run yet, while an empty set means that a check found nothing; fetchConfig
    // passes that difference on.
    std::lock_guard guard(m_idsMutex);
    return m_installedAdvertiserIds;
}
void PlumoPublisherWorker::setInstalledAdvertiserIds(std::optional<IdSet> ids) {
    std::lock_guard guard(m_idsMutex);
    m_installedAdvertiserIds = std::move(ids);
}
PlumoPublisherWorker::IdSet PlumoPublisherWorker::pendingInstallAdvertiserIds() const {
    std::lock_guard guard(m_idsMutex);
    return m_pendingInstallAdvertiserIds;
}
// Replaces the set in memory and leaves the store alone. A new id that has to survive a restart
// goes through addPendingInstallAdvertiserId instead.
void PlumoPublisherWorker::setPendingInstallAdvertiserIds(IdSet ids) {
    std::lock_guard guard(m_idsMutex);
    m_pendingInstallAdvertiserIds = std::move(ids);
}
PlumoPublisherWorker::IdSet PlumoPublisherWorker::unInstalledAdvertiserIds() const {
    std::lock_guard guard(m_idsMutex);
    return m_unInstalledAdvertiserIds;
}
void PlumoPublisherWorker::setUnInstalledAdvertiserIds(IdSet ids) {
    std::lock_guard guard(m_idsMutex);
    m_unInstalledAdvertiserIds = std::move(ids);
}

// The caller must already hold m_idsMutex, as this method reads the set without locking. An empty
// set is not written: emptying the stored copy is the job of fetchNewConfig. The result says
// whether there was anything to save.
bool PlumoPublisherWorker::saveUnInstalledIdsLocked() {
    if (m_unInstalledAdvertiserIds.empty())
        return false;
    if (auto store = publisherStateStore())
        store->saveUnInstallAppIds(nlohmann::json(m_unInstalledAdvertiserIds));
    return true;
}

// True just for an id that was not in the set yet; clickStep hands this on as the result of the
// offer start. The whole set is written, not the single id, and the write happens under the lock
// so that two additions cannot store their versions in the wrong order.
bool PlumoPublisherWorker::addPendingInstallAdvertiserId(const std::string& advertiserId) {
    std::lock_guard guard(m_idsMutex);
    if (!m_pendingInstallAdvertiserIds.insert(advertiserId).second)
        return false;
    if (auto store = publisherStateStore())
        store->savePendingInstallAppIds(nlohmann::json(m_pendingInstallAdvertiserIds));
    return true;
}

// --- State load and configuration

void PlumoPublisherWorker::postLoadStateWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    // The deadline is fixed at posting time, so time spent waiting in the queue counts towards the
    // delay. Posted at 100.0 with a delay of 1.5, the load may begin at 101.5; if its turn comes
    // at 101.2 it waits 0.3 seconds, and if it comes at 103 it does not wait at all.
    const double until = pf::Date::now().secondsSinceReference + s_loadStateDelay;
    post(wrapped, [wrapped, until](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoPublisherWorker&>(base);
        if (!waitOnClock(until, *self.executor())) {
            // Stopped during the wait: the start that waits on this load ends cancelled.
            if (wrapped)
                wrapped->onCancel();
            return;
        }
        PlumoLogger::debug("Loading state...");
        if (wrapped)
            wrapped->onStart();
        auto store = self.publisherStateStore();
        std::optional<pf::Error> error;
        auto config = std::dynamic_pointer_cast<PlumoPublisherConfiguration>(self.loadConfig(error));
        std::optional<nlohmann::json> pending, uninstalled;
        // Each load runs only while no error is set, so the first failure is the one reported and
        // a later load cannot overwrite it.
        if (!error)
            pending = store->loadPendingInstallAppIds(error);
        if (!error)
            uninstalled = store->loadUnInstallAppIds(error);
        if (error) {
            PlumoLogger::error(error, "Error loading state");
            if (wrapped)
                wrapped->onError(*error);
            return;
        }
        // No saved configuration is the normal state of a first run, not an error. The task then
        // finishes with an empty result instead of a LoadedState, which the listener has to tell
        // apart, and the id lists just read are not applied.
        if (!config) {
            if (wrapped)
                wrapped->onFinish(std::any{});
            return;
        }
        IdSet unInstalledCopy;
        {
            // Saved ids are added to the sets and do not replace them, so an id recorded between
            // the start and this delayed load is kept. Stored data that is no array, or an element
            // that is no string, is skipped without failing the load.
            std::lock_guard guard(self.m_idsMutex);
            for (const auto* list : {&pending, &uninstalled}) {
                if (!*list || !(*list)->is_array())
                    continue;
                // The loop runs over the addresses of the two lists, and comparing the address
                // tells which set the ids belong to. A third list would need its own case here, as
                // everything but pending goes to the uninstalled set.
                auto& target = list == &pending ? self.m_pendingInstallAdvertiserIds : self.m_unInstalledAdvertiserIds;
                for (const auto& id : **list)
                    if (id.is_string())
                        target.insert(id.get<std::string>());
            }
            // Copied under the lock and reported after it is released, so the callback does not
            // run with the id sets locked.
            unInstalledCopy = self.m_unInstalledAdvertiserIds;
        }
        // The uninstalled ids go out ahead of the final result. A listener may therefore receive
        // them and then still get an error, when the promo configuration cannot be read.
        if (wrapped)
            wrapped->onResults(unInstalledCopy);
        const auto promoDictionary = store->loadPromoConfiguration(error);
        if (error) {
            PlumoLogger::error(error, "Error loading promo config");
            if (wrapped)
                wrapped->onError(*error);
            return;
        }
        // A missing promo configuration is allowed and is passed on as null; only a failed read
        // ends the load.
        std::shared_ptr<PlumoPromoConfiguration> promo;
        if (promoDictionary)
            promo = std::make_shared<PlumoPromoConfiguration>(&*promoDictionary);
        const IdSet pendingCopy = self.pendingInstallAdvertiserIds();
        PlumoLogger::debug("Loaded state config=" + config->description() +
                           ", pendingInstallAdvertiserIds=" + nlohmann::json(pendingCopy).dump() +
                           ", promoConfig=" + (promo ? promo->description() : "(null)"));
        self.applyEventSettings(*config);
        if (wrapped)
            wrapped->onFinish(LoadedState::pairWithFirstSecondThird(config, pendingCopy, promo));
    });
}

std::shared_ptr<PlumoAbstractConfiguration>
PlumoPublisherWorker::fetchNewConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                     std::optional<pf::Error>& error) {
    // The device is checked against the previous configuration first, because the request that
    // follows sends the installed and uninstalled ids this check collects. On a first run there is
    // no previous configuration, so the request goes out with whatever the sets hold.
    if (auto previous = std::dynamic_pointer_cast<PlumoPublisherConfiguration>(current))
        checkAdvertisersForConfiguration(*previous);
    auto config =
        std::dynamic_pointer_cast<PlumoPublisherConfiguration>(PlumoAbstractWorker::fetchNewConfig(current, error));
    if (error || !config)
        return nullptr;
    // The new configuration is compared with the device as well. If the server lists A as not
    // installed and A is on the device, the check puts A in the installed set and a second request
    // carries it. The second answer is not checked again, so one call makes at most two requests.
    // A disabled configuration skips this step.
    if (config->enabled() && checkAdvertisersForConfiguration(*config)) {
        config =
            std::dynamic_pointer_cast<PlumoPublisherConfiguration>(PlumoAbstractWorker::fetchNewConfig(config, error));
        if (error || !config)
            return nullptr;
    }
    auto store = publisherStateStore();
    // Reached only after a successful fetch; the early returns above leave both sets as they are,
    // so a failed request loses nothing and the ids go into the next one. Memory and store are
    // cleared under one lock, otherwise a pending id added in between could be saved and then
    // wiped from the store.
    std::lock_guard guard(m_idsMutex);
    if (!m_pendingInstallAdvertiserIds.empty()) {
        m_pendingInstallAdvertiserIds.clear();
        store->clearPendingInstallAppIds();
    }
    if (!m_unInstalledAdvertiserIds.empty()) {
        m_unInstalledAdvertiserIds.clear();
        store->clearUnInstallAppIds();
    }
    return config;
}

std::optional<nlohmann::json>
PlumoPublisherWorker::fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                  std::optional<pf::Error>& error) {
    auto& defaults = pf::UserDefaults::standard();
    // The key is looked up before its value is read, so that a setting that was never made is sent
    // as absent and not as false. The integer reader below does the same to keep an unset value
    // apart from zero.
    const auto boolOf = [&](const char* key) -> std::optional<bool> {
        if (!defaults.objectForKey(key))
            return std::nullopt;
        return defaults.boolForKey(key);
    };
    const auto intOf = [&](const char* key) -> std::optional<std::int64_t> {
        if (!defaults.objectForKey(key))
            return std::nullopt;
        return defaults.integerForKey(key);
    };
    std::optional<std::vector<std::string>> installed;
    std::vector<std::string> unInstalled;
    {
        // The ids are copied out under the lock and the request is made without it, so a slow
        // network does not block other users of the sets.
        std::lock_guard guard(m_idsMutex);
        if (m_installedAdvertiserIds) {
            installed.emplace();
            // An id that is known to be uninstalled is left out of the installed list, so the
            // server does not get it in both. With installed {A, B} and uninstalled {B}, the
            // request says A is installed and B is uninstalled. The list stays absent when no
            // check has run.
            for (const auto& id : *m_installedAdvertiserIds)
                if (!m_unInstalledAdvertiserIds.count(id))
                    installed->push_back(id);
        }
        unInstalled.assign(m_unInstalledAdvertiserIds.begin(), m_unInstalledAdvertiserIds.end());
    }
    const auto year = intOf("plumoAgeGateYear");
    const auto gender = intOf("plumoAgeGateGender");
    const auto offersType = intOf("plumoRequestAppOffersType");
    // Without a current configuration the timestamp sent is 0. Optional settings keep their
    // absence through the narrowing casts, which run only when a value is there.
    return publisherBackend()
        ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
            installed, unInstalled, current ? current->configurationTimestamp() : 0, boolOf("plumoAgeGate"),
            year ? std::optional<int>(static_cast<int>(*year)) : std::nullopt,
            gender ? std::optional<int>(static_cast<int>(*gender)) : std::nullopt,
            defaults.stringForKey("plumoTestVariant"), boolOf("plumoForceGameWallFallback"), false,
            offersType ? std::optional<unsigned>(static_cast<unsigned>(*offersType)) : std::nullopt, error);
}

std::shared_ptr<PlumoAbstractConfiguration> PlumoPublisherWorker::createConfig(const nlohmann::json& dictionary,
                                                                               std::int64_t fetchTimestamp,
                                                                               std::optional<pf::Error>& error) {
    auto config = std::make_shared<PlumoPublisherConfiguration>(
        &dictionary, fetchTimestamp, PlumoAbstractBackendCommunication::isHttpFallbackEnabled(), error);
    if (error)
        return nullptr;
    config->syncConnectedAdvertisers(dictionary);
    return config;
}

// Compares what the configuration says with what is on the device and returns true when a new
// fetch is worthwhile. With A listed as an advertiser, C listed as installed, and a device that
// has A but not C, the installed set becomes {A}, C joins the uninstalled set and the result is
// true.
bool PlumoPublisherWorker::checkAdvertisersForConfiguration(const PlumoPublisherConfiguration& configuration) {
    PlumoLogger::debug("Updating advertisers from config: " + configuration.description() + "...");
    IdSet found;
    bool mismatch = false;
    const auto installed = [](const PlumoPublisherConfigurationAdvertiser& e) {
        return PlumoUtils::isAppInstalled(e.ident(), e.startUri());
    };
    // When the platform cannot test for other apps, only cross-promo entries are tested. This flag
    // decides below which entries are looked at and how a mismatch can arise.
    const bool canTest = PlumoUtils::isCanOpenUrlSupported();
    // The installation tests ask the main thread, which may itself wait for the id sets' lock: test
    // first, then take the lock.
    IdSet uninstalled;
    if (configuration.advertisers())
        for (const auto& e : *configuration.advertisers()) {
            // Entries without an id cannot be recorded, and an entry that cannot be tested says
            // nothing about the device, so both are passed over and do not count as a mismatch.
            if (!e->ident() || (!canTest && !e->campaignIsCrossPromo()))
                continue;
            if (installed(*e)) {
                found.insert(*e->ident());
                mismatch = true;
            }
        }
    if (configuration.installedAdvertisers())
        for (const auto& e : *configuration.installedAdvertisers()) {
            if (!e->ident())
                continue;
            // An entry listed as installed that cannot be tested is kept as installed. Treating it
            // as missing would mark it uninstalled at every check and force a new fetch each time.
            if ((!canTest && !e->campaignIsCrossPromo()) || installed(*e)) {
                found.insert(*e->ident());
            } else {
                uninstalled.insert(*e->ident());
                mismatch = true;
            }
        }
    std::lock_guard guard(m_idsMutex);
    // Uninstalled ids add up over several checks until fetchNewConfig clears them, whereas the
    // installed set below is replaced by the result of this check alone.
    m_unInstalledAdvertiserIds.insert(uninstalled.begin(), uninstalled.end());
    // Where apps can be tested, the comparison above has settled the result. Where they cannot, a
    // pending install counts as a mismatch once the configuration is old enough: fetched at
    // 1,000,000 ms with an interval of 60,000, from 1,060,001 on. The sum is clamped, so a huge
    // interval means "not yet" and does not wrap into the past.
    if (canTest) {
        PlumoLogger::debug("Updated advertisers old=" +
                           (m_installedAdvertiserIds ? nlohmann::json(*m_installedAdvertiserIds).dump() : "(null)") +
                           " to new=" + nlohmann::json(found).dump() + ". Found config mismatch? " +
                           std::to_string(mismatch));
    } else if (!m_pendingInstallAdvertiserIds.empty() &&
               PlumoUtils::currentTimeMillis() > pf::addClamped<std::int64_t>(configuration.fetchTimestamp(),
                                                                              configuration.initAfterClickInterval())) {
        mismatch = true;
    }
    m_installedAdvertiserIds = std::move(found);
    // Saved while the lock is still held, as the method requires, so the stored list matches the
    // set this check leaves behind.
    saveUnInstalledIdsLocked();
    return mismatch;
}

void PlumoPublisherWorker::postCheckAdvertisersForConfiguration(ConfigPtr configuration,
                                                                std::shared_ptr<PlumoTaskFeedback> feedback) {
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    post(wrapped, [configuration, wrapped](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoPublisherWorker&>(base);
        PlumoLogger::debug("Checking advertisers...");
        if (wrapped)
            wrapped->onStart();
        // A null configuration counts as no mismatch, so the listener is not told to fetch. The
        // pending ids travel with the result to spare the listener a separate, possibly later,
        // read.
        const bool mismatch = configuration && self.checkAdvertisersForConfiguration(*configuration);
        PlumoLogger::debug("Checked advertisers. Found mismatch? " + std::to_string(mismatch));
        if (wrapped)
            wrapped->onFinish(CheckResult::pairWithFirstSecond(mismatch, self.pendingInstallAdvertiserIds()));
    });
}

// The list of apps not yet installed is searched before the installed one, so an id in both
// resolves to the former. Connected advertisers are not searched, and a null configuration finds
// nothing; the event methods rely on that and need no test of their own.
EntryPtr PlumoPublisherWorker::findAdvertiserInConfigurationWithAppId(const PlumoPublisherConfiguration* configuration,
                                                                      const std::string& appId) {
    if (!configuration)
        return nullptr;
    if (auto entry = findEntry(configuration->advertisers(), appId))
        return entry;
    return findEntry(configuration->installedAdvertisers(), appId);
}

void PlumoPublisherWorker::postProcessPromoConfiguration(const std::string& json,
                                                         std::shared_ptr<PlumoTaskFeedback> feedback) {
    PlumoLogger::debug("Processing promo configuration");
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    // The start and the cancellation for blank text are reported from the calling thread, before
    // anything is posted. Parsing and storing are left to the queue.
    if (wrapped)
        wrapped->onStart();
    if (!NSString_PlumoUtils::hasText(json)) {
        PlumoLogger::debug("Promo configuration empty");
        if (wrapped)
            wrapped->onCancel();
        return;
    }
    post(wrapped, [json, wrapped](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoPublisherWorker&>(base);
        std::optional<pf::Error> error;
        const auto dictionary = PlumoUtils::convertStringToJson(json, error);
        if (!dictionary) {
            PlumoLogger::error(error, "Processing promo configuration failed " + json);
            if (wrapped)
                wrapped->onError(*error);
            return;
        }
        // Built from the same dictionary that is then saved, so the listener gets the
        // configuration that the next state load will find. Text that does not parse is neither
        // saved nor does it replace the stored one.
        auto promo = std::make_shared<PlumoPromoConfiguration>(&*dictionary);
        self.publisherStateStore()->savePromoConfiguration(*dictionary);
        if (wrapped)
            wrapped->onFinish(promo);
        PlumoLogger::debug("Processing promo configuration done");
    });
}

void PlumoPublisherWorker::postCheckNotificationsWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    post(wrapped, [wrapped](PlumoAbstractWorker&) {
        if (wrapped)
            wrapped->onFinish(std::any{});
    });
}

void PlumoPublisherWorker::postProcessNotificationsWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    postCheckNotificationsWithTaskFeedback(std::move(feedback));
}

// --- Claims

std::string PlumoPublisherWorker::getRewardClaimedFailReason(const pf::Error& error) {
    // These texts become the reason in the claim-fail event, so changing one changes the reported
    // data. The error's kind is tested before its code, because the same number means different
    // things: code 1 is missing data for a claim error and a mismatch for a signature error.
    if (plumo::isErrorOfKind(error, "ClaimRewardError")) {
        switch (error.code) {
        case 1:
            return "No claim data";
        case 2:
            return "Claim data timeout";
        case 3:
            return "Invalid claim data";
        case 4:
            return "Advertiser disabled";
        case 5:
            return "Advertiser not installed";
        case 6:
            return "Advertiser not configured";
        case 7:
            return "Advertiser reward strategy";
        case 8:
            return "Claim already paid";
        default:
            return "Unknown error for claim reward";
        }
    }
    if (plumo::isErrorOfKind(error, "SignatureError"))
        return error.code == 1 ? "Claim data signature missmatch" : "Unknown error for signature";
    return "Claim data failure";
}

std::shared_ptr<PlumoClaimData> PlumoPublisherWorker::parseClaimData(const std::string& text,
                                                                     const PlumoPublisherConfiguration& configuration,
                                                                     std::optional<pf::Error>& error) {
    auto claim = PlumoClaimData::initWithJsonAndPublisherId(text, PlumoUtils::getPromoAppId(),
                                                            configuration.claimSecret().value_or(""),
                                                            configuration.claimTimeout(), error);
    if (claim)
        PlumoLogger::debug(claim->description());
    return claim;
}

void PlumoPublisherWorker::claim(const PlumoReward& reward) {
    PlumoLogger::debug(reward.description());
}

std::shared_ptr<PlumoClaimData> PlumoPublisherWorker::readClaim(const std::string& url,
                                                                const PlumoPublisherConfiguration& configuration,
                                                                std::optional<pf::Error>& error) {
    // Goes from the cheap tests to the store: parameter, Base64, parsing, and last the record of
    // paid claims. The kind of error matters to callers: a missing parameter is code 1 and leads
    // to a cancelled claim, while bad Base64 has another domain and counts as a failure.
    const std::string encoded = queryValue(url, kClaimDataParam);
    if (!NSString_PlumoUtils::hasText(encoded)) {
        error = plumo::makeError("ClaimRewardError", 1, "No claim data");
        return nullptr;
    }
    const auto text = PlumoUtils::decodeFromBase64(encoded);
    if (!text) {
        error = pf::Error{"pf.json", 3840, "The claim data is not Base64"};
        return nullptr;
    }
    auto claim = parseClaimData(*text, configuration, error);
    if (!claim)
        return nullptr;
    std::optional<pf::Error> loadError;
    const auto paid = publisherStateStore()->loadPaidClaims(loadError);
    if (loadError) {
        // Without the record of paid claims a replay cannot be told apart, so nothing is paid.
        error = loadError;
        return nullptr;
    }
    // The record is an object keyed by signature, so opening the same link twice gives code 8 the
    // second time. No record at all means that nothing has been paid yet.
    if (paid && paid->is_object() && paid->contains(claim->signature())) {
        error = plumo::makeError("ClaimRewardError", 8, "Claim already paid");
        return nullptr;
    }
    return claim;
}

std::optional<pf::Error> PlumoPublisherWorker::rememberPaidClaim(const PlumoClaimData& claim,
                                                                 const PlumoPublisherConfiguration& configuration) {
    // The store gets a cut-off beside the claim, the present time less the claim timeout: at
    // 1,000,000 with a timeout of 600,000 it is 400,000. A returned error means that the caller
    // must not pay.
    const std::int64_t oldest = PlumoUtils::currentTimeMillis() - configuration.claimTimeout();
    auto e = publisherStateStore()->savePaidClaim(claim.signature(), claim.timestamp(), oldest);
    if (e)
        PlumoLogger::error(e, "Failed to remember paid claim, not paying it");
    return e;
}

std::shared_ptr<PlumoReward> PlumoPublisherWorker::claimReward(const std::string& url,
                                                               const PlumoPublisherConfiguration& configuration,
                                                               std::optional<pf::Error>& error) {
    const auto claim = readClaim(url, configuration, error);
    if (!claim)
        return nullptr;
    // The points are unsigned in the claim and signed in the next call. Without the limit
    // 3,000,000,000 would turn negative and be refused as an invalid claim; with it, the value
    // becomes 2,147,483,647 and the cap per reward applies as usual.
    const std::int32_t points = claim->points() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(claim->points());
    auto reward = claimRewardWithAdvertiser(points, claim->appId(), configuration, LOCAL_SYNC, 0, error);
    // Paid only once the claim is on record: a claim that cannot be recorded could be paid again.
    if (!error && reward) {
        if (auto recordError = rememberPaidClaim(*claim, configuration)) {
            error = recordError;
            return nullptr;
        }
    }
    // Can be non-null together with an error: a refused claim still returns its advertiser and
    // points, which the fail event uses. Callers have to test the error first and not take the
    // reward alone as success.
    return reward;
}

std::int32_t PlumoPublisherWorker::calculateRewardingClickPoints(const PlumoPublisherConfigurationAdvertiser& entry,
                                                                 std::int64_t clickTs) {
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    // No click time, a click that lies in the future, for example after the clock was set back, or
    // a maximum time below 1 earns nothing. The result 0 is no error; claimRewardWithAdvertiser
    // turns it into "no reward".
    if (clickTs <= 0 || now <= clickTs || entry.clickRewardMaxTime() < 1)
        return 0;
    const std::int64_t elapsed = now - clickTs;
    if (elapsed < entry.clickRewardMinTime())
        return 0;
    if (elapsed > entry.clickRewardMaxTime())
        return entry.clickRewardMaxValue();
    // The span of two ints from the server is taken in 64 bits, and the points past int's range are
    // its nearest end.
    const std::int64_t span = std::int64_t{entry.clickRewardMaxValue()} - entry.clickRewardMinValue();
    // Points grow in a straight line from the minimum value. With a minimum time of 10,000, a
    // maximum time of 60,000 and values from 5 to 65, a click 40,000 old gives (40,000 - 10,000) /
    // 60,000 * 60 + 5 = 35.
    const float points = static_cast<float>(elapsed - entry.clickRewardMinTime()) /
                             static_cast<float>(entry.clickRewardMaxTime()) * static_cast<float>(span) +
                         static_cast<float>(entry.clickRewardMinValue());
    const auto result = pf::clampToInteger<std::int32_t>(static_cast<double>(points));
    PlumoLogger::debug("Returning " + std::to_string(result) + " points for rewarding click for " +
                       entry.ident().value_or(""));
    return result;
}

std::shared_ptr<PlumoReward>
PlumoPublisherWorker::claimRewardWithAdvertiser(std::int32_t points, const std::string& advertiserId,
                                                const PlumoPublisherConfiguration& configuration, int strategy,
                                                std::int64_t rewardingClickTs, std::optional<pf::Error>& error) {
    // Sets the error and also returns a reward that carries the advertiser and the points known so
    // far, for the fail event. There are thus three outcomes: a reward without error is paid, a
    // reward with an error was refused, and null without an error is a click that earned nothing.
    const auto fail = [&](int code, std::uint32_t p, std::int64_t campaign) {
        error = plumo::makeError("ClaimRewardError", code);
        return std::make_shared<PlumoReward>(p, advertiserId, campaign);
    };
    if (points < 1)
        return fail(3, 0, 0);
    if (isDisabled(configuration, advertiserId))
        return fail(4, static_cast<std::uint32_t>(points), 0);
    // The search goes from the strongest evidence to the weakest: listed as installed, listed with
    // a pending install, then connected. The first hit supplies the texts and the campaign, so the
    // order matters for an id that is in several lists.
    EntryPtr entry = findEntry(configuration.installedAdvertisers(), advertiserId);
    if (!entry)
        entry = findEntry(configuration.advertisers(), advertiserId,
                          [](const PlumoPublisherConfigurationAdvertiser& e) { return e.pendingInstall(); });
    if (!entry)
        entry = findEntry(configuration.connectedAdvertisers(), advertiserId);
    if (!entry) {
        // Last resort for an app installed after the configuration was fetched: the lists still
        // show it as an ordinary advertiser, but this device has recorded a click or found the
        // app. Without this step such a claim would fail as "not configured".
        std::lock_guard guard(m_idsMutex);
        if (m_pendingInstallAdvertiserIds.count(advertiserId) ||
            (m_installedAdvertiserIds && m_installedAdvertiserIds->count(advertiserId)))
            entry = findEntry(configuration.advertisers(), advertiserId);
    }
    if (!entry) {
        PlumoLogger::debug("Claiming advertiser not found");
        return fail(6, static_cast<std::uint32_t>(points), 0);
    }
    // The app must really be on the device, as far as that can be tested. Where testing is not
    // supported and the entry is no cross-promo, the lists and id sets decide alone.
    if ((PlumoUtils::isCanOpenUrlSupported() || entry->campaignIsCrossPromo()) &&
        !PlumoUtils::isAppInstalled(advertiserId, entry->startUri()))
        return fail(5, static_cast<std::uint32_t>(points), 0);
    if (!entry->isRewardStrategySupported(strategy)) {
        PlumoLogger::debug("Advertiser reward strategy mismatch");
        return fail(7, static_cast<std::uint32_t>(points), entry->campaignId());
    }
    std::uint32_t paid = static_cast<std::uint32_t>(points);
    bool capped = false;
    // For a click the amount comes from its age and replaces the points passed in. Points from the
    // other strategies are held to the limit per reward instead: 500 points with a limit of 200
    // become 200, and the reward is marked as capped.
    if (strategy == LOCAL_REWARDING_CLICK) {
        const std::int32_t clickPoints = calculateRewardingClickPoints(*entry, rewardingClickTs);
        if (clickPoints <= 0) {
            PlumoLogger::debug("No rewarding click points returned for " + advertiserId + ":");
            return nullptr;
        }
        paid = static_cast<std::uint32_t>(clickPoints);
    } else if (paid > configuration.maxPointsPerReward()) {
        PlumoLogger::debug("Capping reward " + std::to_string(paid) + " to " +
                           std::to_string(configuration.maxPointsPerReward()));
        paid = configuration.maxPointsPerReward();
        capped = true;
    }
    // The currency is computed from the amount left after the cap and not from the points claimed,
    // so points and currency agree: 200 capped points at a rate of 0.5 are worth 100.
    auto reward = std::make_shared<PlumoReward>(paid, toCurrency(paid, configuration.exchangeRate()), advertiserId,
                                                entryTexts(*entry), capped, entry->campaignId());
    setCachedIcon(*reward);
    claim(*reward);
    return reward;
}

void PlumoPublisherWorker::postAddRewardClaimedEvent(const std::shared_ptr<PlumoReward>& reward) {
    if (!reward)
        return;
    // The event's data and the hidden flag are taken now and not when the queue gets to it, so a
    // listener that changes the reward afterwards does not change what is recorded. Flags such as
    // hidden have to be set before this call.
    postEvent("AddRewardClaimedEvent",
              [r = reward->eventReward(), hidden = reward->hidden()](PlumoTrackingEventHelper& h) {
                  h.addPublisherRewardClaimedAndIsHidden(r, hidden);
              });
}

void PlumoPublisherWorker::postAddRewardClaimedFailEvent(const std::shared_ptr<PlumoReward>& reward,
                                                         const pf::Error& error) {
    // A claim can fail before an advertiser is known. The event is then recorded without a reward
    // but still with its reason.
    std::optional<PlumoEventReward> r;
    if (reward)
        r = reward->eventReward();
    postEvent("AddRewardClaimedFailEvent",
              [r, reason = getRewardClaimedFailReason(error)](PlumoTrackingEventHelper& h) {
                  h.addPublisherRewardClaimedFailAndReason(r, reason);
              });
}

void PlumoPublisherWorker::postClaimReward(const std::string& url, const ConfigPtr& configuration,
                                           const std::shared_ptr<PlumoTaskFeedback>& feedback) {
    // Despite the prefix nothing is queued for the claim itself: it runs on the calling thread,
    // and the feedback, which must not be null, is called from there. Only the tracking events are
    // posted. Each path ends in exactly one of finish, error or cancel.
    PlumoLogger::debug("Claiming reward from URL " + url + "...");
    feedback->onStart();
    if (!configuration || !hasStrategies(*configuration)) {
        const auto error = plumo::makeError("ClaimRewardError", 4);
        PlumoLogger::error(error, "Advertiser reward strategy mismatch, disabled");
        feedback->onError(error);
        return;
    }
    if (!configuration->isRewardStrategySupported(LOCAL_SYNC)) {
        PlumoLogger::debug("Advertiser reward strategy mismatch, no local sync");
        feedback->onCancel();
        return;
    }
    std::optional<pf::Error> error;
    auto reward = claimReward(url, *configuration, error);
    // The fail event is recorded for a cancelled claim as well, so the statistics show claims that
    // the feedback treats as harmless.
    if (error) {
        if (isWrongOrMissingData(*error)) {
            PlumoLogger::debug("Canceled claiming reward - wrong or missing data");
            feedback->onCancel();
        } else {
            PlumoLogger::error(error, "Error claiming reward");
            feedback->onError(*error);
        }
        postAddRewardClaimedFailEvent(reward, *error);
        return;
    }
    // A claim is recorded as paid only once it was paid.
    postAddRewardClaimedEvent(reward);
    feedback->onResults(reward);
    PlumoLogger::debug("Claimed reward: " + (reward ? reward->description() : "(null)"));
    feedback->onFinish(reward);
}

void PlumoPublisherWorker::postClaimAllRewards(const std::optional<std::string>& url, const ConfigPtr& configuration,
                                               const std::shared_ptr<PlumoTaskFeedback>& feedback,
                                               const std::shared_ptr<PlumoPromoConfiguration>& promoConfig) {
    feedback->onStart();
    if (!configuration || !hasStrategies(*configuration)) {
        const auto error = plumo::makeError("ClaimRewardError", 4);
        PlumoLogger::error(error, "Advertiser reward strategy mismatch, disabled");
        feedback->onError(error);
        return;
    }
    // Rewards are gathered from up to four sources in a fixed order: a promo link, an ordinary
    // claim link, remembered clicks and re-engagement. A hard failure of the link ends the run
    // before the clicks are touched, so these stay in the store for a later run.
    Rewards results;
    results.reserve(3);
    bool promoPaid = false;
    if (url && promoConfig && configuration->extCrossPromoEnabled() &&
        configuration->isRewardStrategySupported(LOCAL_SYNC)) {
        std::optional<pf::Error> error;
        // The link is tried as a promo claim first. Null without an error means that it is not one
        // and goes on to the ordinary claim below. promoPaid keeps a paid link away from there,
        // where its signature is already on record and would be refused as paid.
        if (auto reward = postClaimPromoReward(*url, *promoConfig, *configuration, error)) {
            results.push_back(reward);
            promoPaid = true;
        } else if (error) {
            // The claim was good but could not be put on record: nothing is paid, the link stays valid.
            postAddRewardClaimedFailEvent(nullptr, *error);
            feedback->onError(*error);
            return;
        }
    }
    if (!promoPaid && url && configuration->isRewardStrategySupported(LOCAL_SYNC)) {
        PlumoLogger::debug("Claiming reward from URL " + *url + "...");
        std::optional<pf::Error> error;
        auto reward = claimReward(*url, *configuration, error);
        if (!error) {
            if (reward) {
                results.push_back(reward);
                postAddRewardClaimedEvent(reward);
            }
        } else if (isWrongOrMissingData(*error)) {
            // Wrong or missing data does not end the run: a link without a claim is common when
            // the app is opened some other way, and the clicks should still pay. Other errors go
            // to the branch below and stop everything.
            PlumoLogger::debug("Canceled claiming reward - wrong or missing data");
            postAddRewardClaimedFailEvent(reward, *error);
        } else {
            PlumoLogger::error(error, "Error claiming reward");
            postAddRewardClaimedFailEvent(reward, *error);
            feedback->onError(*error);
            return;
        }
    }
    if (configuration->isRewardStrategySupported(LOCAL_REWARDING_CLICK)) {
        auto store = publisherStateStore();
        std::optional<pf::Error> error;
        const auto clicks = store->loadRewardingClickApps(error);
        if (error) {
            // An unreadable click list costs only the click rewards; what the link has earned is
            // still delivered.
            PlumoLogger::error(error, "Failed to load rewarding click apps");
        } else if (clicks && clicks->is_object()) {
            Rewards clickRewards;
            std::vector<std::pair<std::shared_ptr<PlumoReward>, pf::Error>> refused;
            std::vector<std::string> done;
            const std::int64_t now = PlumoUtils::currentTimeMillis();
            for (const auto& [id, value] : clicks->items()) {
                // The stored object maps an advertiser id to the time of its click. A value that
                // is no integer counts as 0, which earns nothing, and the click is then removed
                // with the others so that it does not come up again in each run.
                const std::int64_t ts = pf::integerFromJson<std::int64_t>(value).value_or(0);
                // A click whose reward is not due yet stays remembered for a later run.
                if (const auto entry = findAdvertiserInConfigurationWithAppId(configuration.get(), id);
                    entry && ts > 0 && now > ts && now - ts < entry->clickRewardMinTime() &&
                    !isDisabled(*configuration, id)) {
                    continue;
                }
                // Collects every click that was dealt with, whether paid, refused or worth
                // nothing. With a minimum time of 10,000, a click made 4,000 ago has been skipped
                // above and is not in the list.
                done.push_back(id);
                std::optional<pf::Error> claimError;
                // The 1 serves to get past the test for at least one point; the real amount
                // follows from the click's age.
                auto reward = claimRewardWithAdvertiser(1, id, *configuration, LOCAL_REWARDING_CLICK, ts, claimError);
                if (claimError) {
                    PlumoLogger::error(claimError, "Failed to claim reward for " + id + ":");
                    refused.emplace_back(reward, *claimError);
                } else if (reward) {
                    clickRewards.push_back(reward);
                }
            }
            // A click pays only once it is gone from the store; one that stays would pay again next run.
            std::optional<pf::Error> removeError;
            if (!done.empty())
                removeError = store->removeRewardingClickApps(done);
            if (removeError) {
                PlumoLogger::error(removeError, "Failed to remove rewarding click apps, keeping their rewards for a "
                                                "later run");
            } else {
                // Refusals wait for the removal too. Reported earlier, they would be recorded
                // again in the next run when the clicks could not be removed.
                for (const auto& [reward, claimError] : refused)
                    postAddRewardClaimedFailEvent(reward, claimError);
                for (const auto& reward : clickRewards)
                    postAddRewardClaimedEvent(reward);
                results.insert(results.end(), clickRewards.begin(), clickRewards.end());
            }
        }
    }
    const auto reengage = configuration->reengageConfig();
    if (reengage && reengage->randomNotificationsEnabled()) {
        // The amount is in currency, with two special values: -2 when the feature is disabled and
        // -1 when there is no reward this time. Both are compared before any arithmetic, so they
        // cannot end up as an amount.
        const double amount = PlumoReengagement::rewardUser();
        if (amount == -2) {
            PlumoLogger::debug("No re reward generated, disabled");
            postAddNotificationsEnabledEvent(false, false);
        } else if (amount == -1) {
            PlumoLogger::debug("No re reward generated");
            postAddNotificationsEnabledEvent(true, false);
        } else {
            PlumoLogger::debug("Re reward generated");
            const double rate = configuration->exchangeRate();
            // The reverse of the other rewards: currency is given and points are derived from it,
            // so an amount of 50 at a rate of 0.5 makes 100 points. A rate of 0 gives 0 points
            // instead of a division by zero.
            const double pointsValue = rate != 0 ? amount / rate : 0;
            const auto points = pf::clampToInteger<std::uint32_t>(pointsValue);
            const auto currency = pf::clampToInteger<std::uint32_t>(amount);
            // No advertiser stands behind this reward, so the host app's own id fills the place of
            // the advertiser id and of both names.
            const std::string appId = PlumoUtils::getAppId();
            PlumoReward::Texts texts;
            texts.name = appId;
            texts.shortName = appId;
            texts.description = "";
            auto reward = std::make_shared<PlumoReward>(points, currency, appId, std::move(texts), false, 0);
            reward->setVideoReward(false);
            // Has to be set before the claimed event is posted below, since the event reads the
            // flag at that moment.
            reward->setHidden(true);
            results.push_back(reward);
            postAddNotificationsEnabledEvent(true, false);
            postAddRewardClaimedEvent(reward);
        }
    } else if (PlumoUtils::isUserNotificationsSupported()) {
        // With random notifications off, the permission state is still reported where the platform
        // supports notifications, so this run records one such event in either case.
        postAddNotificationsEnabledEvent(PlumoReengagement::getNotificationsEnabled(), false);
    }
    // Results are announced only when there are some, but the task finishes in any case, possibly
    // with an empty list.
    if (!results.empty())
        feedback->onResults(results);
    feedback->onFinish(results);
}

std::shared_ptr<PlumoReward>
PlumoPublisherWorker::postClaimPromoReward(const std::string& url, const PlumoPromoConfiguration& promoConfiguration,
                                           const PlumoPublisherConfiguration& configuration,
                                           std::optional<pf::Error>& error) {
    PlumoLogger::debug("Claiming promo reward from URL " + url + "...");
    auto reward = claimPromoReward(url, promoConfiguration, configuration, error);
    PlumoLogger::debug("Claimed reward: " + (reward ? reward->description() : "(null)"));
    return reward;
}

std::shared_ptr<PlumoReward> PlumoPublisherWorker::claimPromoReward(const std::string& url,
                                                                    const PlumoPromoConfiguration& promoConfiguration,
                                                                    const PlumoPublisherConfiguration& configuration,
                                                                    std::optional<pf::Error>& error) {
    // Read errors go into a local variable and are dropped on purpose: null without an error tells
    // postClaimAllRewards to try the link as an ordinary claim, which reads it again and reports
    // the real reason. The caller's error is set only when a good claim could not be put on
    // record.
    std::optional<pf::Error> readError;
    const auto claim = readClaim(url, configuration, readError);
    if (!claim || readError || claim->points() == 0)
        return nullptr;
    const std::string source = claim->appId();
    const std::string mapped = PlumoPromoHelper::getMappedPromoAppId(source);
    // The claim may name either the app's own id or the one the promo lists use for it, so both
    // are accepted. The reward keeps the id from the claim.
    const auto matches = [&](const std::optional<std::string>& id) { return id && (*id == source || *id == mapped); };
    std::optional<std::string> name, icon, itemId;
    // Apps are searched before offers and the first match wins, so an app in both lists gets its
    // name and icon from the apps.
    for (const auto& app : promoConfiguration.apps())
        if (app && matches(app->appId())) {
            name = app->name();
            icon = app->iconUrl();
            itemId = app->appId();
            break;
        }
    if (!itemId)
        for (const auto& offer : promoConfiguration.offers())
            if (offer && matches(offer->appId())) {
                name = offer->name();
                icon = offer->iconUrl();
                itemId = offer->appId();
                break;
            }
    // An app that the promo configuration does not know is left to the ordinary claim; nothing has
    // been recorded so far, so the link can still be paid there.
    if (!itemId)
        return nullptr;
    // Promo data may come without an icon; the helper then supplies one by id. The same URL is
    // entered for both sizes, because the promo lists have a single icon per app.
    const std::string iconUrl = NSString_PlumoUtils::hasText(icon) ? *icon : PlumoPromoHelper::getIconUrl(*itemId);
    PlumoReward::Texts texts;
    texts.name = name;
    texts.sizeIconUrls = nlohmann::json{{"large", iconUrl}, {"small", iconUrl}};
    auto reward = std::make_shared<PlumoReward>(
        claim->points(), toCurrency(claim->points(), configuration.exchangeRate()), source, std::move(texts), false, 0);
    setCachedIcon(*reward);
    // The record is written before the reward is handed out. If that fails, the finished reward is
    // thrown away and the error stops the caller, so the link can be used again later.
    if (auto recordError = rememberPaidClaim(*claim, configuration)) {
        error = recordError;
        return nullptr;
    }
    // The local variable claim hides the method of the same name, so the call needs this->.
    this->claim(*reward);
    return reward;
}

// --- Offer starts

std::string PlumoPublisherWorker::clickParams(const PlumoAppOffer& offer, const std::optional<std::string>& adUnitId) {
    // The text starts with an ampersand and so belongs behind a URL that already has a query. An
    // offer with origin 2 and a video starts it with "&cor=2&cvo=true". The ad unit is left out
    // when absent, as it is for promo offers.
    std::string params;
    params.reserve(100);
    params += "&cor=" + std::to_string(offer.clickOrigin);
    params += std::string("&cvo=") + (offer.videoOffer ? "true" : "false");
    params += "&lo=" + std::to_string(offer.lo);
    params += "&lu=" + std::to_string(offer.lu);
    params += "&lx=" + std::to_string(offer.lx);
    params += "&ly=" + std::to_string(offer.ly);
    params += "&cvs=" + std::to_string(offer.videoState);
    if (adUnitId)
        params += "&auId=" + *adUnitId;
    return params;
}

std::string PlumoPublisherWorker::storePageUrl(const std::string& storeId) {
    // The store id comes from the server: encoded, it stays within its one path segment.
    return "https://" + PlumoBackendUrls::storeWebHost() + "/app/id" + pf::percentEncode(storeId) + "?mt=8&ls=1";
}

EntryPtr PlumoPublisherWorker::checkAppOffer(const PlumoAppOffer& offer,
                                             const PlumoPublisherConfiguration& configuration,
                                             std::optional<pf::Error>& error) {
    // Result and error have to be read together. An entry without an error means "go on with the
    // click URL"; null without an error means the app was opened and all is done; null with an
    // error is a refusal; an entry with code 3 is an app presumed installed that did not open.
    const std::string& id = offer.ident;
    if (isDisabled(configuration, id)) {
        error = appOfferStartError(1, id);
        return nullptr;
    }
    EntryPtr entry;
    bool connected = false;
    const bool canTest = PlumoUtils::isCanOpenUrlSupported();
    // An offer that brings its own configuration uses it, and the lists then serve only to decide
    // whether the app counts as connected. Where apps cannot be tested, the offer's state is
    // consulted as well. Otherwise the lists are searched in turn, and being found in one of the
    // first two means connected.
    if (offer.configuration) {
        entry = std::const_pointer_cast<PlumoPublisherConfigurationAdvertiser>(offer.configuration);
        if (findEntry(configuration.installedAdvertisers(), id) || findEntry(configuration.connectedAdvertisers(), id))
            connected = true;
        else
            connected = canTest ? false : offer.state == 2;
    } else if ((entry = findEntry(configuration.installedAdvertisers(), id))) {
        connected = true;
    } else if ((entry = findEntry(configuration.connectedAdvertisers(), id))) {
        connected = true;
    } else if (!(entry = findEntry(configuration.advertisers(), id))) {
        error = appOfferStartError(2, id);
        return nullptr;
    }
    // Remembered before the app or a store is opened, because several returns follow and the user
    // may leave this app at once. postClaimAllRewards later turns the saved click into a reward;
    // configuration and entry must both support that strategy.
    if (configuration.isRewardStrategySupported(LOCAL_REWARDING_CLICK) &&
        entry->isRewardStrategySupported(LOCAL_REWARDING_CLICK))
        publisherStateStore()->saveRewardingClickApp(id);
    // An app not listed as connected may have been installed since the fetch. If a test shows it
    // on the device it is opened like a connected one; if the test fails or is not possible, the
    // entry goes back to the caller for the click URL.
    if (!connected) {
        if (!canTest && !entry->campaignIsCrossPromo())
            return entry;
        if (!PlumoUtils::isAppInstalled(id, entry->startUri()))
            return entry;
    }
    const std::string url = entry->startUri().value_or("") + "?customData=" + entry->customData().value_or("");
    PlumoLogger::debug("Prepared advertiser start URL: " + url);
    if (PlumoUtils::openUrl(url))
        return nullptr;
    PlumoLogger::debug("Cannot open presumingly installed advertiser " + id);
    // Opening failed although the app was presumed installed. If a test now shows that it is gone,
    // the entry is returned without an error and the offer starts as for a new user. If it is
    // there, or cannot be tested, the caller gets code 3.
    if (canTest && !PlumoUtils::isAppInstalled(id, entry->startUri()))
        return entry;
    error = appOfferStartError(3, id);
    return entry;
}

void PlumoPublisherWorker::postStartAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, const std::string& adUnitId,
                                             const ConfigPtr& configuration,
                                             const std::shared_ptr<PlumoTaskFeedback>& feedback,
                                             const std::shared_ptr<pf::ViewController>& parent) {
    // The checks and the opening of an installed app happen on the calling thread; only the click
    // URL, which needs the network, is left to the queue. A boolean finish tells whether a new
    // pending install was recorded, so the paths that end in this method finish with false.
    PlumoLogger::debug("Starting app-offer " + (offer ? offer->ident : std::string("(null)")) + "...");
    feedback->onStart();
    if (!offer || !configuration) {
        PlumoLogger::debug("Error, starting empty offer");
        feedback->onCancel();
        return;
    }
    const std::string id = offer->ident;
    std::optional<pf::Error> error;
    const auto entry = checkAppOffer(*offer, *configuration, error);
    if (!entry && error) {
        PlumoLogger::error(error, "Error starting app-offer " + id);
        feedback->onError(*error);
        return;
    }
    // Null without an error: the installed app has already been opened, so just the open event
    // remains to be recorded.
    if (!entry) {
        postAddGWOpenEvent(id);
        PlumoLogger::debug("Started app-offer " + id);
        feedback->onFinish(false);
        return;
    }
    // The id joins the uninstalled set, which the next configuration request sends to the server,
    // and the listener receives the whole set at once. After that the store page is opened
    // directly and the click URL is not used.
    if (error && error->code == 3 && plumo::isErrorOfKind(*error, "AppOfferStartError")) {
        PlumoLogger::debug("app-offer not installed");
        IdSet uninstalled;
        {
            // The lock covers the change and the copy; the callback below runs after it is
            // released. The set is saved only when the id is new.
            std::lock_guard guard(m_idsMutex);
            if (m_unInstalledAdvertiserIds.insert(id).second)
                saveUnInstalledIdsLocked();
            uninstalled = m_unInstalledAdvertiserIds;
        }
        feedback->onResults(uninstalled);
        if (!NSString_PlumoUtils::hasText(entry->storeId())) {
            feedback->onFinish(false);
            return;
        }
        const std::string url = storePageUrl(*entry->storeId());
        PlumoLogger::debug("app-offer opening store");
        // Whatever happens in the sheet, a cancel and an error included, the task finishes with
        // false: the useful result, the uninstalled set, has already been delivered. clickStep
        // treats the same events differently and passes a cancel or an error on.
        auto sheetFeedback = std::make_shared<PlumoBlockTaskFeedback>(
            [id] { PlumoLogger::debug("Starting app-offer " + id + " with AppStore controller"); },
            [id, feedback] {
                PlumoLogger::debug("Canceled starting app-offer " + id + " with AppStore controller");
                feedback->onFinish(false);
            },
            nullptr,
            [id, feedback](const std::any&) {
                PlumoLogger::debug("Started app-offer " + id + " with AppStore controller");
                feedback->onFinish(false);
            },
            [id, feedback](const pf::Error& e) {
                PlumoLogger::error(e, "Error starting app-offer " + id + " with AppStore controller");
                feedback->onFinish(false);
            });
        if (!presentInStoreSheet(url, parent, *configuration, sheetFeedback)) {
            PlumoUtils::openUrl(url);
            feedback->onFinish(false);
        }
        return;
    }
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(feedback);
    // The lambda shares ownership of the entry, offer, configuration and parent, so they stay
    // alive until the queue reaches the step, even if the caller has let go of them.
    post(wrapped, [entry, offer, adUnitId, configuration, wrapped, parent](PlumoAbstractWorker& base) {
        static_cast<PlumoPublisherWorker&>(base).clickStep(entry, offer, adUnitId, configuration, wrapped, parent);
    });
}

std::optional<std::string>
PlumoPublisherWorker::resolveAppOfferForApp(const PlumoPublisherConfigurationAdvertiser& entry,
                                            const PlumoAppOffer& offer, const std::string& adUnitId,
                                            bool resolveEnabled, bool useUserAgent, std::optional<pf::Error>& error) {
    return publisherBackend()->resolveClickUrl(entry.clickUrl().value_or(""), clickParams(offer, adUnitId),
                                               resolveEnabled, useUserAgent, error);
}

void PlumoPublisherWorker::clickStep(const EntryPtr& entry, const std::shared_ptr<PlumoAppOffer>& offer,
                                     const std::string& adUnitId, const ConfigPtr& configuration,
                                     const std::shared_ptr<PlumoTaskFeedback>& feedback,
                                     const std::shared_ptr<pf::ViewController>& parent) {
    const std::string id = offer->ident;
    std::optional<pf::Error> error;
    auto url = resolveAppOfferForApp(*entry, *offer, adUnitId, configuration->clickResolveEnabled(),
                                     configuration->clickResolveUserAgentEnabled(), error);
    const std::string clickUrl = entry->clickUrl().value_or("");
    const auto helper = trackingEventHelper();
    // No URL and no error would leave the failure without a reason, so an error is made from the
    // click URL. From here on, a missing URL is always accompanied by an error.
    if (!url && !error)
        error = pf::Error{kPlumoUrlErrorDomain, -1, clickUrl};
    // The link led to the store, but to a page whose path lacks the expected id: with store id 55,
    // "/app/id66" is reported. This only records an event; the URL is still opened. It is skipped
    // when there was an error, so one click is not reported as failed twice.
    if (url && !error && NSString_PlumoUtils::endsWith(publisherWorkerHostOf(*url), PlumoBackendUrls::storeWebHost()) &&
        NSString_PlumoUtils::hasText(entry->storeId()) && pathOf(*url).find(*entry->storeId()) == std::string::npos &&
        helper) {
        helper->addPublisherClickUrlFailed(id, entry->servingId().value_or(""), entry->campaignId(),
                                           "Missing store id in url", 500, *url, clickUrl, adUnitId);
    }
    if (error) {
        PlumoLogger::error(error, "Error starting app-offer " + id);
        if (helper)
            helper->addPublisherClickUrlFailed(id, entry->servingId().value_or(""), entry->campaignId(), error->domain,
                                               error->code, error->message, clickUrl, adUnitId);
        // An error beside a usable URL is recorded and the start goes on. Without a URL the start
        // ends here, and the events are sent by force so that the failure just recorded is not
        // left waiting.
        if (!url) {
            postSendTrackingEventsWithForce(true);
            feedback->onError(*error);
            return;
        }
    }
    // Recorded before the store opens, as the user may leave the app from there. The id stays even
    // if the sheet is cancelled or opening fails; the next successful fetch clears it. The result
    // is kept for the finish callback, which may come much later.
    const bool added = addPendingInstallAdvertiserId(id);
    auto sheetFeedback = std::make_shared<PlumoBlockTaskFeedback>(
        [id] { PlumoLogger::debug("Starting app-offer " + id + " with AppStore controller"); },
        [id, feedback] {
            PlumoLogger::debug("Canceled starting app-offer " + id + " with AppStore controller");
            feedback->onCancel();
        },
        nullptr,
        [id, feedback, added](const std::any&) {
            PlumoLogger::debug("Started app-offer " + id + " with AppStore controller");
            feedback->onFinish(added);
        },
        [id, feedback](const pf::Error& e) {
            PlumoLogger::error(e, "Error starting app-offer " + id + " with AppStore controller");
            feedback->onError(e);
        });
    if (presentInStoreSheet(*url, parent, *configuration, sheetFeedback))
        return;
    if (PlumoUtils::openUrl(*url)) {
        PlumoLogger::debug("Started app-offer " + id);
        feedback->onFinish(added);
    } else {
        PlumoLogger::debug("Failed to start app-offer " + id + ", " + *url);
        // An error that came with the URL is the more precise reason and is preferred; otherwise a
        // new one names the URL that could not be opened.
        feedback->onError(error.value_or(pf::Error{kPlumoUrlErrorDomain, -1, *url}));
    }
}

void PlumoPublisherWorker::postStartPromoOffer(const std::shared_ptr<PlumoPromoOffer>& offer,
                                               const ConfigPtr& configuration,
                                               const std::shared_ptr<pf::ViewController>& parent,
                                               const std::shared_ptr<PlumoTaskFeedback>& feedback) {
    PlumoLogger::debug("Starting promo offer " + (offer ? offer->ident : std::string("(null)")) + "...");
    feedback->onStart();
    if (!offer || offer->ident.empty() || !configuration) {
        PlumoLogger::debug("Error, starting empty offer");
        feedback->onCancel();
        return;
    }
    // An installed app is only ever started, without a detour to the store: if it has no start URI
    // or cannot be opened, the task ends with code 3. Anything not installed goes on to the queue.
    if (PlumoUtils::isAppInstalled(offer->ident, offer->startUri)) {
        if (offer->startUri && PlumoUtils::openUrl(*offer->startUri)) {
            feedback->onFinish(std::any{});
        } else {
            PlumoLogger::debug("Cannot open presumingly installed advertiser " + offer->ident);
            feedback->onError(appOfferStartError(3, offer->ident));
        }
        return;
    }
    auto wrapped = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(feedback);
    post(wrapped, [offer, configuration, parent, wrapped](PlumoAbstractWorker& base) {
        static_cast<PlumoPublisherWorker&>(base).promoStep(offer, configuration, parent, wrapped);
    });
}

std::optional<std::string> PlumoPublisherWorker::resolvePromoOffer(const PlumoPromoOffer& offer, bool resolveEnabled,
                                                                   std::optional<pf::Error>& error) {
    const std::string url = offer.clickUrl().value_or("") + clickParams(offer, std::nullopt);
    return publisherBackend()->resolveDeepLinkForUrl(url, resolveEnabled, true, error);
}

void PlumoPublisherWorker::promoStep(const std::shared_ptr<PlumoPromoOffer>& offer, const ConfigPtr& configuration,
                                     const std::shared_ptr<pf::ViewController>& parent,
                                     const std::shared_ptr<PlumoTaskFeedback>& feedback) {
    // Builds the sheet's feedback for a given URL, as the action URL and the resolved click URL
    // below both need one. The start callback is left out because postStartPromoOffer has already
    // reported the start.
    const auto sheetFeedback = [feedback](const std::string& url) {
        return std::make_shared<PlumoBlockTaskFeedback>(
            nullptr, [feedback] { feedback->onCancel(); }, nullptr,
            [feedback, url](const std::any&) {
                PlumoLogger::debug("Opened promo offer in store view " + url);
                feedback->onFinish(std::any{});
            },
            [feedback](const pf::Error& e) { feedback->onError(e); });
    };
    bool resolve = true;
    // An action URL is opened straight away, so the user does not wait for the network. The click
    // URL is still requested further down, but with resolving off, and its answer is not opened.
    if (NSString_PlumoUtils::hasText(offer->actionUrl())) {
        resolve = false;
        const std::string url = *offer->actionUrl();
        if (!presentInStoreSheet(url, parent, *configuration, sheetFeedback(url))) {
            if (PlumoUtils::openUrl(url)) {
                PlumoLogger::debug("Opened promo offer in store " + url);
                feedback->onFinish(std::any{});
            } else {
                PlumoLogger::debug("Failed to open promo offer in store " + url);
                feedback->onCancel();
            }
        }
    }
    // Marks the click for both kinds of offer, and before the request, so a slow or failed resolve
    // does not lose it.
    PlumoPromoHelper::markOfferClick(offer->ident, configuration->exchangeRate(),
                                     configuration->claimSecret().value_or(""));
    std::optional<pf::Error> error;
    const auto url = resolvePromoOffer(*offer, resolve, error);
    // With an action URL the feedback has already been ended above or now belongs to the sheet.
    // Going on would report a second end and open a second page.
    if (!resolve)
        return;
    if (error) {
        feedback->onError(*error);
        return;
    }
    if (!url) {
        PlumoLogger::debug("Failed to resolve promo offer for store " + offer->ident);
        feedback->onError(pf::Error{kPlumoUrlErrorDomain, -1, offer->clickUrl().value_or("")});
        return;
    }
    if (presentInStoreSheet(*url, parent, *configuration, sheetFeedback(*url)))
        return;
    if (PlumoUtils::openUrl(*url)) {
        PlumoLogger::debug("Opened promo offer in store " + *url);
        feedback->onFinish(std::any{});
    } else {
        PlumoLogger::debug("Failed to open promo offer in store " + *url);
        feedback->onError(pf::Error{kPlumoUrlErrorDomain, -1, *url});
    }
}

// --- Events

void PlumoPublisherWorker::postEvent(const std::string& name, std::function<void(PlumoTrackingEventHelper&)> fn) {
    // The common path of the simple events: the function runs later on the queue, so it has to own
    // copies of all it uses. Without a helper the event is dropped with no more than the two log
    // lines.
    post([name, fn = std::move(fn)](PlumoAbstractWorker& self) {
        PlumoLogger::debug(name + " ...");
        if (auto helper = self.trackingEventHelper())
            fn(*helper);
        PlumoLogger::debug(name + " done");
    });
}

void PlumoPublisherWorker::postVideoEvent(
    const std::string& name, const std::string& appId, const ConfigPtr& configuration,
    std::function<void(PlumoTrackingEventHelper&, const std::string&, std::int64_t)> fn) {
    // Looks the advertiser up on the queue and adds its serving and campaign ids to the event. If
    // the id is unknown or there is no configuration, the video event is not recorded at all.
    postEvent(name, [appId, configuration, fn = std::move(fn)](PlumoTrackingEventHelper& h) {
        if (const auto entry = findAdvertiserInConfigurationWithAppId(configuration.get(), appId))
            fn(h, entry->servingId().value_or(""), entry->campaignId());
    });
}

void PlumoPublisherWorker::postAddGWButtonImpressionEvent() {
    postEvent("AddGWButtonImpressionEvent", [](PlumoTrackingEventHelper& h) { h.addPublisherGWButtonImpression(); });
}
void PlumoPublisherWorker::postAddGWImpressionEvent() {
    postEvent("AddGWImpressionEvent", [](PlumoTrackingEventHelper& h) { h.addPublisherGWImpression(); });
}
void PlumoPublisherWorker::postAddGWCloseImpressionEvent() {
    postEvent("AddGWCloseImpressionEvent", [](PlumoTrackingEventHelper& h) { h.addPublisherGWCloseImpression(); });
}
void PlumoPublisherWorker::postAddAppImpressionEvent() {
    postEvent("AddAppImpressionEvent", [](PlumoTrackingEventHelper& h) { h.addPublisherAppImpression(); });
}
void PlumoPublisherWorker::postAddGWOpenEvent(const std::string& appId) {
    postEvent("AddGWOpenEvent", [appId](PlumoTrackingEventHelper& h) { h.addPublisherGWOpen(appId); });
}

void PlumoPublisherWorker::postAddAppOffersImpressionEvent(const std::optional<std::string>& impressions,
                                                           const ConfigPtr& configuration) {
    post([impressions, configuration](PlumoAbstractWorker& self) {
        PlumoLogger::debug("AddAppOffersImpressionEvent ...");
        if (!NSString_PlumoUtils::hasText(impressions) || !configuration)
            return;
        // The text is a flat list of id and position pairs: "a,1,b,2" gives one impression for a
        // at position 1 and one for b at position 2.
        const auto items = PlumoUtils::commaDelimitedStringToArray(*impressions);
        if (items.size() < 2) {
            PlumoLogger::debug("Impressions data not provided");
            return;
        }
        // Time passed since the configuration's timestamp, taken once so that all impressions of
        // one batch carry the same value. The subtraction is clamped, so an extreme timestamp
        // cannot wrap.
        const auto res =
            pf::subtractClamped<std::int64_t>(PlumoUtils::currentTimeMillis(), configuration->configurationTimestamp());
        auto helper = self.trackingEventHelper();
        for (size_t i = 0; i < items.size(); i += 2) {
            const std::string& id = items[i];
            // An id at the end without a position is dropped while the pairs before it stay
            // recorded: "a,1,b" still reports a.
            if (i + 1 >= items.size()) {
                PlumoLogger::debug("Missing position in impression data for " + id);
                break;
            }
            if (id.empty()) {
                PlumoLogger::debug("Missing app id in impression data");
                continue;
            }
            // Here the installed list comes first, the opposite of
            // findAdvertiserInConfigurationWithAppId, so an id in both lists takes its serving and
            // campaign ids from the installed entry.
            auto entry = findEntry(configuration->installedAdvertisers(), id);
            if (!entry)
                entry = findEntry(configuration->advertisers(), id);
            if (!entry) {
                PlumoLogger::debug("Failed to find advertiser configuration " + id);
                continue;
            }
            if (helper)
                helper->addPublisherImpresionAndResAndServingIdAndPosAndCampaignId(
                    id, res, entry->servingId().value_or(""), plumoPublisherWorkerLeadingInteger(items[i + 1]),
                    entry->campaignId());
        }
        PlumoLogger::debug("AddAppOffersImpressionEvent done");
    });
}

void PlumoPublisherWorker::postAddAppOffersImpressionEventArray(
    const std::vector<std::shared_ptr<PlumoAppOffer>>& offers, const std::string& adUnitId,
    const ConfigPtr& configuration, const std::optional<std::string>&) {
    // The offers are copied on the calling thread because the queue reads them later, and the
    // caller may meanwhile change the positions that the impression should report. Null offers are
    // dropped here, so the task need not test for them.
    std::vector<std::shared_ptr<PlumoAppOffer>> copies;
    for (const auto& offer : offers)
        if (offer)
            copies.push_back(offer->copy());
    post([copies, adUnitId, configuration](PlumoAbstractWorker& base) {
        auto& self = static_cast<PlumoPublisherWorker&>(base);
        PlumoLogger::debug("AddAppOffersImpressionEventArray ...");
        if (copies.empty())
            return;
        const auto res = pf::subtractClamped<std::int64_t>(PlumoUtils::currentTimeMillis(),
                                                           configuration ? configuration->configurationTimestamp() : 0);
        // Promo impressions with a shared URL are gathered into one JSON array and sent in one
        // request: three offers of which two share a URL make two requests. Offers without such a
        // URL go to the second list and are sent one by one.
        std::map<std::string, nlohmann::json> groups;
        std::vector<std::shared_ptr<PlumoPromoOffer>> single;
        auto helper = self.trackingEventHelper();
        for (const auto& offer : copies) {
            if (auto promo = std::dynamic_pointer_cast<PlumoPromoOffer>(offer)) {
                if (NSString_PlumoUtils::hasText(promo->impressionsUrl())) {
                    nlohmann::json item = {{"id", promo->campaignId},
                                           {"lo", promo->lo},
                                           {"lu", promo->lu},
                                           {"lx", promo->lx},
                                           {"ly", promo->ly}};
                    if (NSString_PlumoUtils::hasText(promo->signature()))
                        item["s"] = *promo->signature();
                    auto& group = groups[*promo->impressionsUrl()];
                    // Looking up a new URL in the map creates a null value, which is made an array
                    // before the first item is added.
                    if (group.is_null())
                        group = nlohmann::json::array();
                    group.push_back(item);
                } else {
                    single.push_back(promo);
                }
                continue;
            }
            // Unlike the video events, an impression without a known advertiser is still recorded,
            // with the offer's own campaign id and an empty serving id.
            const auto entry = findAdvertiserInConfigurationWithAppId(configuration.get(), offer->ident);
            if (helper)
                helper->addPublisherImpresion(offer->ident, res, entry ? entry->servingId().value_or("") : "",
                                              entry ? entry->campaignId() : offer->campaignId, offer->videoOffer,
                                              static_cast<std::int32_t>(offer->lo),
                                              static_cast<std::int32_t>(offer->lu), offer->lx, offer->ly, adUnitId);
        }
        // Promo impressions are sent directly and are not kept for later, so without a connection
        // they are lost. The other offers have gone through the event helper above and do not
        // depend on this test.
        if (PlumoUtils::isOnline()) {
            auto backend = self.publisherBackend();
            for (const auto& [url, payload] : groups)
                backend->sendImpression(url, payload);
            for (const auto& promo : single)
                if (NSString_PlumoUtils::hasText(promo->impressionUrl()))
                    backend->sendImpression(*promo->impressionUrl() + "&lo=" + std::to_string(promo->lo) +
                                                "&lu=" + std::to_string(promo->lu) +
                                                "&lx=" + std::to_string(promo->lx) + "&ly=" + std::to_string(promo->ly),
                                            std::nullopt);
        }
        PlumoLogger::debug("AddAppOffersImpressionEventArray done");
    });
}

void PlumoPublisherWorker::postAppSessionEvent(std::int64_t start, std::int64_t end, std::uint64_t duration) {
    // A start of 0 means that the beginning of the session is unknown. The event is refused before
    // it is posted, since its time span would have no meaning.
    if (start == 0) {
        PlumoLogger::debug("Failed to add publisher app session event without start time");
        return;
    }
    postEvent("addPublisherAppSession",
              [=](PlumoTrackingEventHelper& h) { h.addPublisherAppSessionEndTimeDuration(start, end, duration); });
}

void PlumoPublisherWorker::postAddVideoWatchedEvent(const std::string& appId, int progress, long rewardGiven,
                                                    const ConfigPtr& configuration, const std::string& adUnitId) {
    // The capture by value copies the strings even though the parameters are references, so the
    // event can run after the caller's strings are gone. The video events below rely on the same
    // thing.
    postVideoEvent("AddVideoWatchedEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoWatchedEvent(appId, adUnitId, progress, rewardGiven, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoStartEvent(const std::string& appId, const ConfigPtr& configuration,
                                                  bool autoPlay, const std::string& adUnitId) {
    postVideoEvent("AddVideoStartEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoStartEvent(appId, adUnitId, autoPlay, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoFailedEvent(const std::string& appId, const std::string& errorStr,
                                                   const ConfigPtr& configuration, const std::string& adUnitId) {
    postVideoEvent("AddVideoFailedEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoFailedEvent(appId, adUnitId, errorStr, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoMuteEvent(const std::string& appId, bool muted, const ConfigPtr& configuration,
                                                 const std::string& adUnitId) {
    postVideoEvent("AddVideoMuteEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addpublisherVideoMuteEvent(appId, adUnitId, muted, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoFullscreenEvent(const std::string& appId, const ConfigPtr& configuration) {
    postVideoEvent("AddVideoFullscreenEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoFullscreenEvent(appId, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoReplayEvent(const std::string& appId, const ConfigPtr& configuration,
                                                   const std::string& adUnitId) {
    postVideoEvent("AddVideoReplayEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoReplayEvent(appId, adUnitId, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoPausedEvent(int played, const std::string& appId, const std::string& adUnitId,
                                                   const ConfigPtr& configuration) {
    postVideoEvent("AddVideoPausedEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoPausedEvent(played, appId, adUnitId, servingId, campaignId);
                   });
}
void PlumoPublisherWorker::postAddVideoClosedEvent(const std::string& appId, const std::string& adUnitId,
                                                   const ConfigPtr& configuration) {
    postVideoEvent("AddVideoClosedEvent", appId, configuration,
                   [=](PlumoTrackingEventHelper& h, const std::string& servingId, std::int64_t campaignId) {
                       h.addPublisherVideoClosedEvent(appId, adUnitId, servingId, campaignId);
                   });
}

void PlumoPublisherWorker::postAddBannerNotificationActionEvent(int bannerType, int layoutType, int action) {
    // Posted directly and not through postEvent, so that the log line can show the three numbers.
    // The test for a helper has to be repeated here for that reason, and without one the event is
    // dropped.
    post([=](PlumoAbstractWorker& self) {
        PlumoLogger::debug("AddBannerNotificationActionEvent b:" + std::to_string(bannerType) +
                           ", l:" + std::to_string(layoutType) + ". a:" + std::to_string(action) + " ");
        if (auto helper = self.trackingEventHelper())
            helper->addPublisherBannerNotificationActionEvent(bannerType, layoutType, action);
    });
}

void PlumoPublisherWorker::postAddNotificationsEnabledEvent(bool enabled, bool onSchedule) {
    // Recorded on the queue like the other events. postClaimAllRewards calls this with onSchedule
    // false on each of its paths, so true can come only from a caller that schedules
    // notifications.
    post([=](PlumoAbstractWorker& self) {
        PlumoLogger::debug("postAddNotificationsEnabledEvent b:" + std::to_string(enabled) +
                           ", onSchedule: " + std::to_string(onSchedule));
        if (auto helper = self.trackingEventHelper())
            helper->addPublisherNotificationsEnabledEventOnSchedule(enabled, onSchedule);
    });
}
