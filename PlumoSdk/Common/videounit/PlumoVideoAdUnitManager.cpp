/*
 * Fetches video offers for an ad unit, presents the first one and passes on what happens on its
 * screen. A load sends today's show counts to the publisher and keeps the returned offers by unit
 * id; a show repeats that load, registers the caller's delegate, presents the screen and raises
 * the counts. The screen's reports then carry the unit id, which leads back to the registered
 * delegate, while tracking events go to the publisher. The counts live in user defaults, and
 * getDailyCap has to run before they are read or raised, because it alone clears those of an
 * earlier day.
 */
#include "PlumoSdk/Common/videounit/PlumoVideoAdUnitManager.h"

#include <ctime>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherVideoAdUnitConfig.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace {

// Owns the manager from the first sharedManager call on. Resetting it destroys the stored offers
// and registrations too, so references handed out before are no longer valid.
std::unique_ptr<PlumoVideoAdUnitManager> g_manager;

PlumoDefaultPublisher& videoAdUnitManagerPublisher() {
    return PlumoDefaultPublisher::sharedInstance();
}

// Accepts a null offer, so the report handlers can log before they check the offer.
std::string describe(const std::shared_ptr<PlumoAppOffer>& offer) {
    return offer ? offer->description() : "(null)";
}

// Year, month and day of a time in the device's calendar and time zone.
std::tuple<int, int, int> calendarDay(std::int64_t millis) {
    // The fields stay as localtime_r fills them, years from 1900 and months from 0, since they are
    // only compared with each other: 5 March 2024 gives {124, 2, 5}.
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return {parts.tm_year, parts.tm_mon, parts.tm_mday};
}

// Entries that are not numbers are skipped instead of failing the whole dictionary, and large
// numbers are clamped to the range of int.
std::map<std::string, int> counts(const pf::PlistDict& dict) {
    std::map<std::string, int> out;
    for (const auto& [key, value] : dict)
        if (value.isNumber())
            out[key] = pf::clampToInteger<int>(value.asInteger());
    return out;
}

} // namespace

PlumoVideoAdUnitManager& PlumoVideoAdUnitManager::sharedManager() {
    // The constructor is private, so std::make_unique could not reach it; hence the plain new.
    if (!g_manager)
        g_manager.reset(new PlumoVideoAdUnitManager());
    return *g_manager;
}

void PlumoVideoAdUnitManager::resetSharedManagerForTests() {
    g_manager.reset();
}

// Returns a copy, which a later load cannot change. The list in it is never empty, because a load
// without offers stores nothing.
std::optional<PlumoVideoAdUnitManager::Offers> PlumoVideoAdUnitManager::adUnitOffers(const std::string& id) const {
    const auto it = m_adUnitOffers.find(id);
    if (it == m_adUnitOffers.end())
        return std::nullopt;
    return it->second;
}

// Null before the unit's first successful show and again once viewDidDisappear has ended the
// registration.
std::shared_ptr<PlumoVideoAdUnitManagerDelegate>
PlumoVideoAdUnitManager::registeredDelegate(const std::string& id) const {
    const auto it = m_adUnitShowDelegates.find(id);
    return it == m_adUnitShowDelegates.end() ? nullptr : it->second;
}

// --- Load

void PlumoVideoAdUnitManager::loadUnitWithTestModeWithDelegate(
    const std::string& adUnitId, bool testMode, const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate) {
    // The lock is recursive, so a delegate that is answered while the load call still runs can
    // load or show again on the same thread.
    std::lock_guard guard(m_lock);
    if (adUnitId.empty() || !delegate) {
        // Bad parameters are only logged: loadFailed is not called, even when there is a delegate
        // and just the id is empty.
        PlumoLogger::error(std::nullopt, "loadUnit invalid parameters");
        return;
    }
    loadUnitOffersWithTestModeAndUseDelegateWithDelegate(adUnitId, testMode, true, delegate);
}

void PlumoVideoAdUnitManager::loadUnitOffersWithTestModeAndUseDelegateWithDelegate(
    const std::string& adUnitId, bool testMode, bool useDelegate,
    const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate) {
    // Old offers go first, so a failed or unfinished load leaves no entry. The show relies on
    // this: an entry found after its load call is a new one, not a leftover.
    m_adUnitOffers.erase(adUnitId);
    // Has to come before getOffersCap. On a new day this call removes both stored dictionaries; in
    // the other order the publisher would get yesterday's counts per offer.
    const int dailyCap = getDailyCap(adUnitId);
    const auto offersCap = getOffersCap(adUnitId);
    const bool tell = useDelegate && delegate;
    // Captures by value, because the feedback blocks can run after this method has returned. The
    // shared pointer keeps the delegate alive until then.
    const auto failed = [adUnitId, delegate, tell](const char* log) {
        PlumoLogger::debug(std::string(log) + " " + adUnitId);
        if (tell)
            delegate->loadFailed(adUnitId);
    };
    auto feedback =
        PlumoBlockTaskFeedback::feedbackWithOnStartBlockOnCancelBlockOnResultsBlockOnFinishBlockAndOnErrorBlock(
            [] {}, [failed] { failed("loadAdUnit canceled"); }, [](const std::any&) {},
            [this, adUnitId, delegate, tell, failed](const std::any& result) {
                // The pointer form of any_cast gives null for a result of another type instead of
                // throwing, so such a result takes the failure path like an empty list.
                const auto* offers = std::any_cast<Offers>(&result);
                if (!offers || offers->empty())
                    return failed("loadAdUnit failed");
                // Stored before the delegate is told, so adUnitOffers already answers inside
                // loadSucceeded.
                m_adUnitOffers[adUnitId] = *offers;
                PlumoLogger::debug("loadAdUnit ok " + adUnitId);
                if (tell)
                    delegate->loadSucceeded(adUnitId);
            },
            [failed](const pf::Error&) { failed("loadAdUnit failed"); });
    videoAdUnitManagerPublisher().loadAdUnit(adUnitId, dailyCap, offersCap.value_or(std::map<std::string, int>{}),
                                             testMode, feedback);
}

// --- Daily caps

int PlumoVideoAdUnitManager::getDailyCap(const std::string& adUnitId) {
    // Despite its name this returns how many shows were counted for the unit today, not a limit,
    // and it may clear the store on the way.
    auto& defaults = pf::UserDefaults::standard();
    const auto daily = defaults.dictionaryForKey(kDailyCapKey);
    if (defaults.objectForKey(kCapsTsKey)) {
        const std::int64_t stored = defaults.integerForKey(kCapsTsKey);
        // Compares calendar days, not elapsed time: a show at 23:59 no longer counts at 00:01. A
        // clock set back to an earlier day resets as well.
        if (calendarDay(stored / 1000 * 1000) != calendarDay(PlumoUtils::currentTimeMillis() / 1000 * 1000)) {
            // Both dictionaries share one timestamp, so they are cleared together and for all
            // units. The timestamp itself stays until the next increment renews it; until then
            // further calls on that day also end here with 0.
            defaults.removeObjectForKey(kDailyCapKey);
            defaults.removeObjectForKey(kOffersCapKey);
            defaults.synchronize();
            PlumoLogger::debug("Reset daily caps");
            return 0;
        }
    }
    if (!daily)
        return 0;
    const auto it = daily->find(adUnitId);
    return it != daily->end() && it->second.isNumber() ? pf::clampToInteger<int>(it->second.asInteger()) : 0;
}

// Reads the store as it is, without a day check. The dictionary is nested, unit id to offer id to
// count; no entry for the unit gives nullopt, which the load turns into an empty map.
std::optional<std::map<std::string, int>> PlumoVideoAdUnitManager::getOffersCap(const std::string& adUnitId) const {
    const auto all = pf::UserDefaults::standard().dictionaryForKey(kOffersCapKey);
    if (!all)
        return std::nullopt;
    const auto it = all->find(adUnitId);
    if (it == all->end() || !it->second.isDict())
        return std::nullopt;
    return counts(it->second.asDict());
}

// The offer id comes first and the unit id second; both are strings, so swapped arguments would
// still compile.
void PlumoVideoAdUnitManager::incrementDailyCapWithAdUnitId(const std::string& offerId, const std::string& adUnitId) {
    auto& defaults = pf::UserDefaults::standard();
    // Stamps the counts as today's. Old counts must be gone by now, or they would pass for
    // today's; the show ensures this, as its load runs getDailyCap first.
    defaults.setInteger(kCapsTsKey, PlumoUtils::currentTimeMillis());
    // The other units' counts stay: each unit has a cap of its own.
    auto daily = defaults.dictionaryForKey(kDailyCapKey).value_or(pf::PlistDict{});
    const auto it = daily.find(adUnitId);
    // A missing or non-numeric entry counts as 0, so the first show gives 1 and a stored 2 becomes
    // 3. The addition is clamped, so the total cannot overflow.
    const int total =
        pf::addClamped<int>(it != daily.end() && it->second.isNumber() ? it->second.asInteger() : std::int64_t{0}, 1);
    daily[adUnitId] = pf::Plist(static_cast<long long>(total));
    defaults.setObject(kDailyCapKey, pf::Plist(daily));
    PlumoLogger::debug("Set daily total cap " + std::to_string(total));
    auto all = defaults.dictionaryForKey(kOffersCapKey).value_or(pf::PlistDict{});
    // Starts from the unit's existing counts so that its other offers keep theirs: {a: 1} with a
    // show of b becomes {a: 1, b: 1}. An entry that is not a dictionary is replaced by a new one.
    pf::PlistDict unit;
    if (const auto u = all.find(adUnitId); u != all.end() && u->second.isDict())
        unit = u->second.asDict();
    const auto o = unit.find(offerId);
    const int shown =
        pf::addClamped<int>(o != unit.end() && o->second.isNumber() ? o->second.asInteger() : std::int64_t{0}, 1);
    unit[offerId] = pf::Plist(static_cast<long long>(shown));
    all[adUnitId] = pf::Plist(unit);
    defaults.setObject(kOffersCapKey, pf::Plist(all));
    defaults.synchronize();
}

// --- Show

bool PlumoVideoAdUnitManager::showUnitWithTestModeWithDelegateFromParent(
    const std::string& adUnitId, bool testMode, const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate,
    const std::shared_ptr<pf::ViewController>& parent) {
    // Being offline is checked first and returns false without a log entry, whatever the
    // parameters are.
    if (!PlumoUtils::isOnline())
        return false;
    if (adUnitId.empty() || !delegate || !parent) {
        PlumoLogger::error(std::nullopt, "showUnit invalid parameters");
        return false;
    }
    const auto config = videoAdUnitManagerPublisher().getVideoAdUnitConfig();
    if (!config) {
        PlumoLogger::error(std::nullopt, "showUnit invalid config");
        return false;
    }
    std::lock_guard guard(m_lock);
    // Runs without a delegate, since the caller learns the outcome from the return value. The
    // offers are looked up right after the call, so only a load that finishes within it leads to a
    // show; offers from an earlier load are dropped, not reused.
    loadUnitOffersWithTestModeAndUseDelegateWithDelegate(adUnitId, testMode, false, nullptr);
    const auto offers = m_adUnitOffers.find(adUnitId);
    if (offers == m_adUnitOffers.end() || offers->second.empty()) {
        PlumoLogger::debug("showUnit failed, no offers " + adUnitId);
        return false;
    }
    // Registered before the screen is presented, so that its first appearance notice finds the
    // unit. A new show of the same unit replaces the previous delegate.
    m_adUnitShowDelegates[adUnitId] = delegate;
    // A shared pointer of its own, so the offer survives when a later load erases the unit's list.
    const auto offer = offers->second.front();
    auto screen = pf::ViewController::make<PlumoRewardedVideo>();
    screen->manager = this;
    screen->adUnitId = adUnitId;
    screen->offer = offer;
    screen->muteStateOn = config->muteOn();
    screen->ratings = config->ratingsMin();
    // With skipToStore on, the configured seconds go through unchanged, for example 5; with it off
    // the screen gets -1 instead.
    screen->buttonsSetAfterSecs = config->skipToStore() ? config->skipAfterSecs() : -1;
    screen->closeButtonAfterSecsIfNoVideo = config->closeButtonAfterSecs();
    screen->closeButtonAfterSecsIfNoVideoFactor = config->closeButtonAfterSecsFactor();
    parent->presentViewController(screen, true);
    // Counted only now, so none of the early returns above uses up a show.
    incrementDailyCapWithAdUnitId(offer->ident, adUnitId);
    // Set before the impression report so that the publisher sees these values. The offer is
    // shared, so every holder of it sees them too.
    offer->videoOffer = true;
    offer->lo = 1;
    offer->lu = 2;
    offer->lx = 0;
    offer->ly = 0;
    videoAdUnitManagerPublisher().onAppOffersImpressionArray({offer}, adUnitId);
    return true;
}

// --- Screen reports

void PlumoVideoAdUnitManager::appearance(const std::string& adUnitId,
                                         void (PlumoVideoAdUnitManagerDelegate::*notice)(const std::string&),
                                         bool endsRegistration) {
    // A manager-wide listener takes the notice alone: the unit hears nothing and its registration
    // stays, even on closing.
    if (m_delegate) {
        (m_delegate->*notice)(adUnitId);
        return;
    }
    const auto unit = registeredDelegate(adUnitId);
    if (!unit)
        return;
    // Erased before the notice goes out, so a delegate that shows the unit again from unitClosed
    // keeps its new registration. The local shared pointer keeps the delegate alive for the call.
    if (endsRegistration)
        m_adUnitShowDelegates.erase(adUnitId);
    (unit.get()->*notice)(adUnitId);
}

void PlumoVideoAdUnitManager::viewWillAppear(const std::string& adUnitId) {
    appearance(adUnitId, &PlumoVideoAdUnitManagerDelegate::unitWillShow, false);
}

void PlumoVideoAdUnitManager::viewDidAppear(const std::string& adUnitId) {
    appearance(adUnitId, &PlumoVideoAdUnitManagerDelegate::unitDidShow, false);
}

void PlumoVideoAdUnitManager::viewWillDisappear(const std::string& adUnitId) {
    appearance(adUnitId, &PlumoVideoAdUnitManagerDelegate::unitWillHide, false);
}

// The only notice that ends the registration. A reward reported after that finds no unit to go to.
void PlumoVideoAdUnitManager::viewDidDisappear(const std::string& adUnitId) {
    appearance(adUnitId, &PlumoVideoAdUnitManagerDelegate::unitClosed, true);
}

// Goes to the registered unit even when a manager-wide listener is set. Without an offer the unit
// is still called, with a null reward.
void PlumoVideoAdUnitManager::issueRewardAdUnitId(const Offer& offer, const std::string& adUnitId) {
    const auto reward = offer ? videoAdUnitManagerPublisher().generateVideoRewardFor(*offer) : nullptr;
    if (const auto unit = registeredDelegate(adUnitId))
        unit->issueRewardAdUnitId(reward, adUnitId);
}

void PlumoVideoAdUnitManager::onVideoStartOffer(const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug("onVideoStart: adUnitId:" + adUnitId + ", offer:" + describe(offer));
    if (offer)
        videoAdUnitManagerPublisher().onVideoStartEvent(offer->ident, true, adUnitId);
}

void PlumoVideoAdUnitManager::onVideoEndAdUnitIdOffer(int percent, const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug("onVideoEnd: " + std::to_string(percent) + ", adUnitId:" + adUnitId +
                       ", offer:" + describe(offer));
    if (offer)
        videoAdUnitManagerPublisher().onVideoWatchedEvent(offer->ident, percent, 0, adUnitId);
    // Runs with or without an offer, and after the watched event so that this event is reported
    // before the sending starts.
    videoAdUnitManagerPublisher().sendTrackingEventsWithPriority();
}

void PlumoVideoAdUnitManager::onPauseAdUnitIdOffer(int percent, const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug("onPause: video played: " + std::to_string(percent) + ", adUnitId:" + adUnitId +
                       ", offer:" + describe(offer));
    // The percentage comes before the offer id here, unlike in onVideoWatchedEvent.
    if (offer)
        videoAdUnitManagerPublisher().onVideoPausedEvent(percent, offer->ident, adUnitId);
}

// Only logged; the publisher gets no event for a resume.
void PlumoVideoAdUnitManager::onResumeOffer(const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug("onResume: adUnitId:" + adUnitId + ", offer:" + describe(offer));
}

void PlumoVideoAdUnitManager::onVideoMuteAdUnitIdOffer(bool muted, const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug(std::string("onVideoMute: ") + (muted ? "YES" : "NO") + ", adUnitId:" + adUnitId +
                       ", offer:" + describe(offer));
    if (offer)
        videoAdUnitManagerPublisher().onVideoMuteEvent(offer->ident, muted, adUnitId);
}

void PlumoVideoAdUnitManager::onVideoReplayOffer(const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug("onVideoReplay: adUnitId:" + adUnitId + ", offer:" + describe(offer));
    if (offer)
        videoAdUnitManagerPublisher().onVideoReplayEvent(offer->ident, adUnitId);
}

// Reports the closing to the publisher only. The delegate hears of it through viewDidDisappear.
void PlumoVideoAdUnitManager::onCloseOffer(const std::string& adUnitId, const Offer& offer) {
    PlumoLogger::debug("onClose: adUnitId:" + adUnitId + ", offer:" + describe(offer));
    if (offer)
        videoAdUnitManagerPublisher().onVideoClosedEvent(offer->ident, adUnitId);
}

void PlumoVideoAdUnitManager::onErrorAdUnitIdOffer(const std::string& error, const std::string& adUnitId,
                                                   const Offer& offer) {
    PlumoLogger::debug("onError: " + error + ", adUnitId:" + adUnitId + ", offer:" + describe(offer));
    if (offer)
        videoAdUnitManagerPublisher().onVideoFailedEvent(offer->ident, error, adUnitId);
}

void PlumoVideoAdUnitManager::onClickAdUnitIdOfferCompleted(bool duringVideo, const std::string& adUnitId,
                                                            const Offer& offer, std::function<void(bool)> completed) {
    PlumoLogger::debug(std::string("onClick: during video: ") + (duringVideo ? "YES" : "NO") +
                       ", adUnitId:" + adUnitId + ", offer:" + describe(offer));
    // A store opening that cannot start (another one runs) or ends cancelled still answers, so the
    // screen takes its redirect overlay away.
    if (!offer || videoAdUnitManagerPublisher().startingAppOffer()) {
        if (completed)
            completed(false);
        return;
    }
    // The feedback blocks each hold a copy of the answer, so the callback sits behind one shared
    // pointer; clearing it there clears it for all of them.
    auto done = std::make_shared<std::function<void(bool)>>(std::move(completed));
    // Answers once: after a cancel has sent false, a later error finds the callback empty and does
    // nothing. Clearing also releases whatever the callback had captured.
    const auto answer = [done](bool ok) {
        if (*done)
            (*done)(ok);
        *done = nullptr;
    };
    // Only the finish block answers true; cancel and error answer false.
    videoAdUnitManagerPublisher().startAppOffer(
        offer, adUnitId, nullptr,
        PlumoBlockTaskFeedback::feedbackWithOnStartBlockOnCancelBlockOnResultsBlockOnFinishBlockAndOnErrorBlock(
            [] {}, [answer] { answer(false); }, [](const std::any&) {}, [answer](const std::any&) { answer(true); },
            [answer](const pf::Error&) { answer(false); }));
}
