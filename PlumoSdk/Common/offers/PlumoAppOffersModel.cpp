/*
 * Merges the offer lists of a publisher configuration and a promo configuration into one map of
 * offers keyed by id, and orders that map for its readers. updateConfiguration refreshes the map
 * and hands back an event of what was added, removed or changed; later calls move offers between
 * states as installs appear or vanish. The listing methods filter and sort the map, while watch
 * counts live in the user defaults. The members share one lock, which has to be recursive because
 * locked methods call each other.
 */
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"

#include <algorithm>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/UserDefaults.h"

#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationGameWall.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"

namespace {

std::string plumoAppOffersModelDescribe(const std::vector<std::shared_ptr<PlumoAppOffer>>& offers) {
    std::vector<std::string> items;
    for (const auto& o : offers)
        items.push_back(o ? o->description() : "(null)");
    return NSString_PlumoUtils::listDescription(items);
}

void plumoAppOffersModelLogUpdate(const PlumoAppOffersModelEvent& event) {
    PlumoLogger::debug("Updated model: added=" + plumoAppOffersModelDescribe(event.added) +
                       ", removed=" + plumoAppOffersModelDescribe(event.removed) +
                       ", changed=" + plumoAppOffersModelDescribe(event.changed));
}

// Builds a fresh offer from a configuration entry, with the state chosen by the caller. The
// received priority goes into both fields, because the slot ordering rewrites `priority` and later
// needs `orPriority` to restore it. Callers skip entries without an ident first, so the empty
// fallback does not become a map key.
std::shared_ptr<PlumoAppOffer> offerFromEntry(const std::shared_ptr<PlumoPublisherConfigurationAdvertiser>& e,
                                              unsigned state) {
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = e->ident().value_or("");
    offer->name = e->name();
    offer->l10nNames = e->assets().l10nNames();
    offer->shortName = e->shortName();
    offer->l10nShortNames = e->assets().l10nShortNames();
    offer->desc = e->desc();
    offer->l10nDescs = e->assets().l10nDescriptions();
    offer->sizeIconUrls = e->assets().sizeIconUrls();
    offer->priority = offer->orPriority = e->priority();
    offer->state = state;
    offer->campaignId = e->campaignId();
    offer->servingId = e->servingId();
    offer->videoUrl = e->videoUrl();
    offer->creativeUrl = e->creativeUrl();
    offer->videoReward = e->videoReward();
    offer->campaignIsCrossPromo = e->campaignIsCrossPromo();
    offer->videoCap = e->videoCap();
    offer->userRatings = e->userRatings();
    offer->startUri = e->startUri();
    offer->configuration = e;
    return offer;
}

// A connected offer without a start URI stays in the map but is left out of the listings.
bool listableConnected(const PlumoAppOffer& o) {
    return o.state == 2 && o.startUri.has_value();
}

// The scheme of the offer's start URI (its identifier when it has none).
std::string appOffersModelSchemeOf(const PlumoAppOffer& o) {
    if (!o.startUri)
        return o.ident;
    const auto colon = o.startUri->find(':');
    return colon == std::string::npos ? *o.startUri : o.startUri->substr(0, colon);
}

// Decides which offers the slot plan may move. Connected offers and inner apps belong to neither
// pool, so they keep their priority while the rest are renumbered.
bool inPool(const PlumoAppOffer& o, bool promo) {
    return !o.innerApp && o.state != 2 && o.campaignIsCrossPromo == promo;
}

constexpr std::int64_t kDayMillis = 86400000;

// Icons are fetched ahead of time so that the walls show them at once; nothing waits for them.
void loadIcon(const std::optional<std::string>& url) {
    if (url && !url->empty())
        PlumoImageCache::sharedCache().imageFromCacheOrDownloadIt(url, nullptr);
}

pf::PlistDict storedCounts(const char* key) {
    return pf::UserDefaults::standard().dictionaryForKey(key).value_or(pf::PlistDict{});
}

std::int64_t countOf(const pf::PlistDict& counts, const std::string& id) {
    const auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second.asInteger();
}

// Reads the whole dictionary, adds one and writes it back, so two overlapping calls could lose a
// count; addWatchedOffer holds the model's lock around it. An id not stored yet goes from 0 to 1.
// Synchronizing is left to the caller, which does it once for both counters.
void increment(const char* key, const std::string& id) {
    auto counts = storedCounts(key);
    counts[id] = pf::Plist(static_cast<long long>(countOf(counts, id) + 1));
    pf::UserDefaults::standard().setObject(key, pf::Plist(std::move(counts)));
}

// Clears a set of counts when more than `period` milliseconds have passed since the stored reset
// time, then starts the next period from now. With a period of 86400000, an elapsed time of
// exactly 86400000 still keeps the counts. The clamped subtraction keeps an extreme stored time
// from overflowing. The result tells the caller whether a reset took place.
bool resetAfterPeriod(const char* countsKey, const char* resetKey, std::int64_t period) {
    auto& defaults = pf::UserDefaults::standard();
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    if (pf::subtractClamped<std::int64_t>(now, defaults.integerForKey(resetKey)) <= period)
        return false;
    defaults.removeObjectForKey(countsKey);
    defaults.setInteger(resetKey, now);
    defaults.synchronize();
    return true;
}

} // namespace

// Works through the lists in a fixed order: installed, advertisers, connected, promo offers, promo
// apps, then the sweep. Later steps look at what earlier ones put in the map, so the order decides
// which entry holds an id. Offers kept from the last update are refreshed in place, so readers
// holding their pointers see the new values. The event is returned, not sent to onAppOffersChange,
// and is null when nothing changed.
PlumoAppOffersModel::Event
PlumoAppOffersModel::updateConfiguration(const std::shared_ptr<PlumoPublisherConfiguration>& configuration,
                                         const std::optional<std::set<std::string>>& extraPendingInstallAppIds,
                                         bool forceGameWallFallback, bool adsDisabled,
                                         const std::shared_ptr<PlumoPromoConfiguration>& promoConfiguration) {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("Updating model from config=" + (configuration ? configuration->description() : "(null)") +
                       ", extraPendingInstallAppIds=" +
                       (extraPendingInstallAppIds
                            ? NSString_PlumoUtils::setDescription(
                                  {extraPendingInstallAppIds->begin(), extraPendingInstallAppIds->end()})
                            : std::string("(null)")) +
                       ", gameWallFallback=" + std::to_string(forceGameWallFallback) + " ...");
    // Stored even when null. In that case the offers and settings of the previous configuration
    // stay as they are.
    m_configuration = configuration;
    if (!configuration)
        return nullptr;
    m_gamewallFallback = configuration->gameWallFallback();
    m_forceGamewallFallback = forceGameWallFallback;
    m_adsDisabled = adsDisabled;
    m_promoEnabled = configuration->extCrossPromoEnabled();
    // Cleared first, so a plan from an earlier configuration does not survive when cross promotion
    // is switched off or the new wall has no plan. An empty plan leads to restorePriorities at the
    // end.
    m_slotPlan.clear();
    const auto& wall = configuration->gameWallConfig();
    if (m_promoEnabled && wall && wall->slotPlan()) {
        m_slotPlan = wall->promoSlotPlan();
        if (promoConfiguration) {
            m_promoShuffle = static_cast<int>(promoConfiguration->loopOffers());
            m_promoImpressionsUrl = promoConfiguration->impressionUrl();
        }
    }
    // Runs before the fallback check below, so new caps, periods and layout apply even when that
    // check ends the update early.
    if (wall)
        copyGameWallSettings(*wall);
    // While the configured and the forced fallback disagree the lists are not merged. A later
    // update in which the two agree can bring the removed offers back from the lists.
    if (m_gamewallFallback != m_forceGamewallFallback)
        return handleGameWallFallbackMissmatch(m_forceGamewallFallback);

    const bool checkable = PlumoUtils::isCanOpenUrlSupported();
    const auto disabled = [&](const std::string& id) {
        return configuration->disabledAdvertisers() && configuration->disabledAdvertisers()->count(id);
    };
    const auto installed = [](const PlumoAppOffer& o) { return PlumoUtils::isAppInstalled(o.ident, o.startUri); };
    // Cross-promotion campaigns of installed apps are paid only through the app that sent the user.
    const auto promoClickKept = [&](const PlumoAppOffer& o) {
        // Other offers pass at once. For a cross-promotion offer this is more than a test, because
        // markOfferClick is called for it. The lambda therefore has to run after the install
        // checks, on offers that are about to be kept.
        if (!(m_promoEnabled && o.campaignIsCrossPromo))
            return true;
        if (!PlumoPromoHelper::markOfferClick(PlumoPromoHelper::getMappedPromoAppId(appOffersModelSchemeOf(o)),
                                              configuration->exchangeRate(), configuration->claimSecret().value_or("")))
            return false;
        loadIcon(PlumoPromoHelper::getIconUrl(PlumoPromoHelper::getMappedPromoAppId(o.ident)));
        return true;
    };
    auto event = std::make_shared<PlumoAppOffersModelEvent>();
    // The event entry shares ownership, so the offer outlives its place in the map and listeners
    // can still read it.
    const auto remove = [&](const std::shared_ptr<PlumoAppOffer>& offer) {
        event->removed.push_back(offer);
        m_idAppOffers->erase(offer->ident);
        fireAppOfferDisConnected(offer->ident);
    };
    if (!m_idAppOffers)
        m_idAppOffers.emplace();
    else if (!m_idAppOffers->empty())
        removePromoOffers();

    if (configuration->installedAdvertisers())
        for (const auto& e : *configuration->installedAdvertisers()) {
            if (!e->ident() || disabled(*e->ident()))
                continue;
            // `built` holds the received values. `offer` is the object already in the map when
            // there is one, otherwise `built` itself, so comparing the two pointers tells a
            // refresh from a new offer.
            const auto built = offerFromEntry(e, 2);
            const auto it = m_idAppOffers->find(built->ident);
            const auto offer = it != m_idAppOffers->end() ? it->second : built;
            const bool existing = offer != built;
            // Has to come before updateWith, which brings in state 2 and would hide that the offer
            // was not connected until now.
            if (existing && offer->state != 2)
                fireAppOfferConnected(offer->ident);
            const bool changed = existing && offer->updateWith(*built);
            // Where installs can be checked, and for cross-promotion campaigns in either case, the
            // device decides. Elsewhere the ids given to changeUninstalledIdAppOffers do: a
            // regular offer then stays unless its id is in that set.
            const bool gone = ((checkable || built->campaignIsCrossPromo) && !installed(*built)) ||
                              (!checkable && m_uninstalledIdAppOffers.count(built->ident));
            if (gone) {
                if (existing) {
                    remove(offer);
                } else {
                    // An app the configuration calls installed but which is gone is reported as
                    // removed even if the map did not hold it.
                    event->removed.push_back(built);
                    fireAppOfferDisConnected(built->ident);
                }
                continue;
            }
            if (!promoClickKept(*built)) {
                if (existing)
                    remove(offer);
                continue;
            }
            if (existing) {
                if (changed) {
                    event->changed.push_back(offer);
                    offer->configuration = e;
                }
            } else {
                (*m_idAppOffers)[built->ident] = built;
                event->added.push_back(built);
                fireAppOfferConnected(built->ident);
            }
        }

    if (configuration->advertisers())
        for (const auto& e : *configuration->advertisers()) {
            if (!e->ident() || disabled(*e->ident()))
                continue;
            const std::string& id = *e->ident();
            // The condition becomes state 0 or 1: pending when the entry says so or when the id is
            // among the extra ids. A pending app found on the device moves on to 2 at once. An app
            // in state 0 stays 0 even if installed, because the lookup is made for pending ones
            // only.
            unsigned state = e->pendingInstall() || (extraPendingInstallAppIds && extraPendingInstallAppIds->count(id));
            if (state == 1 && (checkable || e->campaignIsCrossPromo()) &&
                PlumoUtils::isAppInstalled(e->ident(), e->startUri()))
                state = 2;
            if (m_promoEnabled && e->campaignIsCrossPromo()) {
                m_idAppOffers->erase(id);
                PlumoLogger::debug("Skip cross promo offer: " + id);
                continue;
            }
            const auto built = offerFromEntry(e, state);
            const auto it = m_idAppOffers->find(id);
            if (it != m_idAppOffers->end()) {
                // The stored state is compared before updateWith overwrites it; afterwards the
                // change to connected could no longer be seen.
                if (state == 2 && it->second->state != 2)
                    fireAppOfferConnected(id);
                // updateWith stands first so that it also runs for state 2; with the operands
                // swapped, a connected offer would miss its refresh. A connected offer counts as
                // changed even when its fields stayed the same.
                if (it->second->updateWith(*built) || state == 2)
                    event->changed.push_back(it->second);
                it->second->configuration = e;
            } else {
                if (state == 2)
                    fireAppOfferConnected(id);
                (*m_idAppOffers)[id] = built;
                event->added.push_back(built);
            }
            const auto& offer = *(*m_idAppOffers)[id];
            loadIcon(offer.iconUrlWithSize(1));
            loadIcon(offer.iconUrlWithSize(0));
        }

    if (configuration->connectedAdvertisers())
        for (const auto& e : *configuration->connectedAdvertisers()) {
            // This list fills gaps: an id the earlier steps left in the map is skipped without a
            // refresh.
            if (!e->ident() || disabled(*e->ident()) || m_idAppOffers->count(*e->ident()))
                continue;
            const auto built = offerFromEntry(e, 2);
            // The order of the tests matters: promoClickKept marks a click, so it comes last, once
            // the app is known to be installed. Where installs cannot be checked, a regular offer
            // from this list is not taken.
            if ((!checkable && !built->campaignIsCrossPromo) || !installed(*built) || !promoClickKept(*built))
                continue;
            (*m_idAppOffers)[built->ident] = built;
            event->added.push_back(built);
        }

    if (m_promoEnabled && promoConfiguration) {
        int position = 0;
        for (const auto& entry : promoConfiguration->offers()) {
            if (!entry || !entry->appId())
                continue;
            const std::string& appId = *entry->appId();
            // An offer already present under this id, or reached through its start URI, stands for
            // the app, so no second entry is made. The position still advances.
            if (const auto found = findPromoTarget(appId)) {
                loadIcon(found->iconUrlWithSize(0));
                ++position;
                continue;
            }
            auto promo =
                PlumoPromoOffer::initWithOfferConfigAndPriorityAndImpsUrl(*entry, position, m_promoImpressionsUrl);
            if (!promo)
                continue;
            if (PlumoUtils::isAppInstalled(appId, std::nullopt)) {
                // An installed app is added here only when a click on it is pending, and then as
                // connected. A skipped entry does not advance the counter: if the first entry is
                // skipped at this point, the second gets position 0.
                if (!PlumoPromoHelper::hasPendingClick(appId)) {
                    PlumoLogger::debug("Skip installed cross promo offer " + appId);
                    continue;
                }
                promo->state = 2;
            }
            PlumoLogger::debug("Add cross promo offer " + appId);
            (*m_idAppOffers)[appId] = promo;
            event->added.push_back(promo);
            loadIcon(promo->iconUrlWithSize(0));
            ++position;
        }
    }

    if (m_promoEnabled && promoConfiguration) {
        int position = 0;
        for (const auto& entry : promoConfiguration->apps()) {
            // Taken before the checks, so a skipped entry does use up its number, unlike in the
            // loop above: after a null first entry, the second gets priority 1.
            const int priority = position++;
            if (!entry || !entry->appId())
                continue;
            const std::string& appId = *entry->appId();
            const auto app = PlumoPromoOffer::initWithAppConfigAndPriority(*entry, priority);
            if (!app)
                continue;
            // An app already in the map just receives this list's icons. A new one must be
            // installed and accepted by isAppConnected; the install test stands first, so that
            // call is not made for absent apps.
            if (const auto found = findPromoTarget(appId)) {
                found->sizeIconUrls = app->sizeIconUrls;
                loadIcon(found->iconUrlWithSize(0));
            } else if (PlumoUtils::isAppInstalled(appId, std::nullopt) &&
                       PlumoPromoHelper::isAppConnected(appId, entry->autoConnect(), configuration->exchangeRate(),
                                                        configuration->claimSecret().value_or(""))) {
                app->state = 2;
                PlumoLogger::debug("Add cross promo app " + appId);
                (*m_idAppOffers)[appId] = app;
                event->added.push_back(app);
                loadIcon(app->iconUrlWithSize(0));
            }
        }
    }

    // Offers no list names any more leave; connected ones are announced as gone.
    const auto listed = [&](const std::optional<PlumoPublisherConfiguration::Advertisers>& list,
                            const std::string& id) { return list && contains(*list, id); };
    for (auto it = m_idAppOffers->begin(); it != m_idAppOffers->end();) {
        const auto& [id, offer] = *it;
        // Inner apps come from setInnerApps, not from a configuration, so they are exempt. A
        // disabled id is not kept by the three advertiser lists, though the promo configuration
        // can still keep it.
        const bool keep = offer->innerApp ||
                          (!disabled(id) && (listed(configuration->installedAdvertisers(), id) ||
                                             listed(configuration->advertisers(), id) ||
                                             listed(configuration->connectedAdvertisers(), id))) ||
                          (m_promoEnabled && promoConfiguration &&
                           (promoConfiguration->containsOffer(id) || promoConfiguration->containsApp(id)));
        if (keep) {
            ++it;
            continue;
        }
        // `offer` refers into the map entry, so a copy of the pointer is needed to use the offer
        // after the erase.
        const auto gone = offer;
        event->removed.push_back(gone);
        it = m_idAppOffers->erase(it);
        if (gone->state == 2)
            fireAppOfferDisConnected(gone->ident);
    }
    plumoAppOffersModelLogUpdate(*event);
    // Done last, when the map and the states are final, because the slot pools are drawn from
    // offers that are not connected.
    if (m_promoEnabled && !m_slotPlan.empty())
        adjustPrioritiesForSlots();
    else
        restorePriorities();
    return event->empty() ? nullptr : event;
}

// Takes no lock itself and relies on updateConfiguration holding it. The inner apps are moved at
// the end, from the new m_showInnerAppsFirst. A missing layout map becomes an empty one, for which
// gameWallXPromoIconsEnabled answers false.
void PlumoAppOffersModel::copyGameWallSettings(const PlumoPublisherConfigurationGameWall& wall) {
    m_gwLayout = wall.layoutMap().value_or(Layout{});
    m_showFooter = wall.showFooter();
    m_showVC = wall.showHeaderVc();
    m_startMuted = wall.videosStartMuted();
    m_trackFirstMuted = wall.tracksFirstMute();
    m_numberOfOffers = wall.numberOfWatchedOffers();
    m_autoPlay = wall.autoPlayEnabled();
    m_rewardsPeriod = wall.rewardsPeriod();
    m_rewardsCap = wall.rewardsCap();
    m_videoRewards = wall.videoRewardsEnabled();
    m_appSessionPeriod = wall.appSessionPeriod();
    m_impressionsPeriod = wall.impressionsPeriod();
    m_impressionsCap = wall.impressionsCap();
    m_xPromoOnlyVideoEnabled = wall.xPromoOnlyVideoEnabled();
    m_xPromoVideoButtonEnabled = wall.xPromoVideoButtonEnabled();
    m_videoUnitRegularOffersFirst = wall.videoUnitRegularOffersFirst();
    m_showFreeLabel = wall.showFreeLabel();
    m_showInnerAppsFirst = wall.showInnerAppsFirst();
    adjustInnerAppsPriority(m_showInnerAppsFirst);
}

// Tries the id itself first, then walks the map for an offer whose start URI scheme maps to it.
// The map must exist and the lock must be held; updateConfiguration sees to both before calling.
std::shared_ptr<PlumoAppOffer> PlumoAppOffersModel::findPromoTarget(const std::string& promoAppId) const {
    if (const auto it = m_idAppOffers->find(promoAppId); it != m_idAppOffers->end())
        return it->second;
    for (const auto& [id, o] : *m_idAppOffers)
        if (o->startUri && PlumoPromoHelper::getMappedPromoAppId(appOffersModelSchemeOf(*o)) == promoAppId)
            return o;
    return nullptr;
}

bool PlumoAppOffersModel::contains(const PlumoPublisherConfiguration::Advertisers& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e && e->ident() == id; });
}

void PlumoAppOffersModel::addAppOffersModelDelegate(std::weak_ptr<PlumoAppOffersModelDelegate> delegate) {
    std::lock_guard guard(m_lock);
    m_delegates.push_back(std::move(delegate));
}

void PlumoAppOffersModel::removeAppOffersModelDelegate(const std::shared_ptr<PlumoAppOffersModelDelegate>& delegate) {
    std::lock_guard guard(m_lock);
    // Also sweeps out delegates that no longer exist.
    std::erase_if(m_delegates, [&](const auto& weak) {
        const auto d = weak.lock();
        return !d || d == delegate;
    });
}

// Returns strong pointers, so a delegate released during a round of callbacks lives until the
// round ends, and delegates added or removed meanwhile do not disturb the caller's loop.
std::vector<std::shared_ptr<PlumoAppOffersModelDelegate>> PlumoAppOffersModel::delegatesSnapshot() const {
    std::lock_guard guard(m_lock);
    std::vector<std::shared_ptr<PlumoAppOffersModelDelegate>> out;
    for (const auto& weak : m_delegates)
        if (auto d = weak.lock())
            out.push_back(d);
    return out;
}

void PlumoAppOffersModel::fireAppOffersModelEvent(const Event& event) {
    if (!event || event->empty())
        return;
    // Delegates are called without the lock: they call the publisher, whose lock comes before this one.
    for (const auto& d : delegatesSnapshot())
        d->onAppOffersChange(*event);
}

void PlumoAppOffersModel::fireAppOffersModelConnectedChanged(bool changed) {
    for (const auto& d : delegatesSnapshot())
        d->onAppOffersConnected(changed);
}

void PlumoAppOffersModel::fireAppOfferConnected(const std::string& offerId) {
    announceOnce("plumoAppOfferConnectedList", offerId, &PlumoAppOffersModelDelegate::onAppOfferConnected);
}

void PlumoAppOffersModel::fireAppOfferDisConnected(const std::string& offerId) {
    announceOnce("plumoAppOfferDisConnectedList", offerId, &PlumoAppOffersModelDelegate::onAppOfferDisConnected);
}

// Tells the delegates about an id and records it in a stored list, so a repeat is silent even
// after a restart. Connected and gone ids have separate lists. The id is stored before the
// callbacks run, which keeps a nested call for the same id from announcing it twice.
void PlumoAppOffersModel::announceOnce(const char* listKey, const std::string& offerId,
                                       void (PlumoAppOffersModelDelegate::*callback)(const std::string&)) {
    std::unique_lock guard(m_lock);
    const auto list = delegatesSnapshot();
    // With nobody to tell, the id is not recorded, so it can still be announced once a delegate is
    // there.
    if (list.empty())
        return;
    auto& defaults = pf::UserDefaults::standard();
    pf::PlistArray announced = defaults.arrayForKey(listKey).value_or(pf::PlistArray{});
    for (const auto& id : announced)
        if (id.isString() && id.asString() == offerId)
            return;
    announced.emplace_back(offerId);
    defaults.setObject(listKey, pf::Plist(std::move(announced)));
    defaults.synchronize();
    PlumoLogger::debug(std::string(callback == &PlumoAppOffersModelDelegate::onAppOfferConnected
                                       ? "fireAppOfferConnected "
                                       : "fireAppOfferDisConnected ") +
                       offerId);
    guard.unlock();
    for (const auto& d : list)
        ((*d).*callback)(offerId);
}

void PlumoAppOffersModel::fireAppOfferConnectedClick(const std::string& offerId) {
    const auto list = delegatesSnapshot();
    if (list.empty())
        return;
    PlumoLogger::debug("fireAppOfferConnectedClick " + offerId);
    for (const auto& d : list)
        d->onAppOfferConnectedClick(offerId);
}

PlumoAppOffersModel::Event PlumoAppOffersModel::changeAppOfferToPendingInstall(const std::string& offerId) {
    std::lock_guard guard(m_lock);
    // Without a map `it` is a default iterator. The test below asks for the map first, so that
    // iterator is not compared.
    const auto it = m_idAppOffers ? m_idAppOffers->find(offerId) : decltype(m_idAppOffers->find(offerId)){};
    if (!m_idAppOffers || it == m_idAppOffers->end()) {
        PlumoLogger::debug("AppOffer not found:" + offerId);
        return nullptr;
    }
    // The one step allowed here is from 0 to 1. A second call for the same offer finds state 1 and
    // gives null instead of another event.
    if (it->second->state != 0) {
        PlumoLogger::debug("AppOffer should not be connected: " + it->second->description());
        return nullptr;
    }
    it->second->state = 1;
    auto event = std::make_shared<PlumoAppOffersModelEvent>();
    event->changed.push_back(it->second);
    return event;
}

// Replaces the whole set; nullopt empties it. The offers stay untouched until the next
// updateConfiguration or checkOffersState, which consult the set where installs cannot be looked
// up.
void PlumoAppOffersModel::changeUninstalledIdAppOffers(const std::optional<std::set<std::string>>& ids) {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("changeUninstalledIdAppOffers");
    m_uninstalledIdAppOffers = ids.value_or(std::set<std::string>{});
}

// Compares the map with what is installed, without a new configuration. A pending offer found on
// the device becomes connected, and a connected one that is gone is dropped. Removals go out as an
// event, while a move to connected shows in the return value and the per-offer callback.
bool PlumoAppOffersModel::checkOffersState() {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("checkOffersState");
    if (!m_idAppOffers)
        return false;
    const bool checkable = PlumoUtils::isCanOpenUrlSupported();
    bool changed = false;
    Offers dropped;
    for (auto& [id, offer] : *m_idAppOffers) {
        if (offer->innerApp)
            continue;
        bool drop = false;
        if (checkable || offer->campaignIsCrossPromo) {
            const bool installed = PlumoUtils::isAppInstalled(id, offer->startUri);
            // A pending offer that is not installed yet simply waits: the branch ends in
            // `continue`, so it does not reach the drop test. The same holds for an offer with a
            // pending promo click.
            if (offer->state == 1 || (m_promoEnabled && PlumoPromoHelper::hasPendingClick(id))) {
                if (installed) {
                    changed |= offer->updateWithState(2);
                    PlumoLogger::debug("checkOffersState changed " + id);
                    fireAppOfferConnected(id);
                }
                continue;
            }
            drop = offer->state == 2 && !installed;
        } else {
            drop = offer->state == 2 && m_uninstalledIdAppOffers.count(id);
        }
        if (drop) {
            PlumoLogger::debug("checkOffersState changed " + id);
            // Collected here and erased after the loop, since erasing the current entry would
            // invalidate the iterator of the range-based for.
            dropped.push_back(offer);
            fireAppOfferDisConnected(id);
            changed = true;
        }
    }
    if (!dropped.empty()) {
        for (const auto& o : dropped)
            m_idAppOffers->erase(o->ident);
        auto event = std::make_shared<PlumoAppOffersModelEvent>();
        event->removed = dropped;
        fireAppOffersModelEvent(event);
    }
    PlumoLogger::debug("checkOffersState returns " + std::to_string(changed));
    return changed;
}

std::string PlumoAppOffersModelEvent::description() const {
    const auto list = [](const std::vector<std::shared_ptr<PlumoAppOffer>>& offers) {
        std::string out = "(";
        for (const auto& o : offers)
            out += (out.size() > 1 ? ", " : "") + (o ? o->description() : std::string("(null)"));
        return out + ")";
    };
    return "<PlumoAppOffersModelEvent: addedAppOffers=" + list(added) + ", removedAppOffers=" + list(removed) +
           ", changedAppOffers=" + list(changed) + ">";
}

// Lists the offers matching a type from 0 to 6. The type is checked before the map, so a wrong one
// throws even when there are no offers yet. nullopt means the map was not created, as opposed to
// an empty list when nothing matches. The pointers are the model's own objects, so a write through
// them changes the model.
std::optional<PlumoAppOffersModel::Offers> PlumoAppOffersModel::currentOrderedAppOffersWithState(unsigned type) const {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("currentOrderedAppOffersOfType:" + std::to_string(type));
    if (type > 6)
        throw PlumoException(plumo::kInternalInconsistencyException, "Unknown state: " + std::to_string(type));
    if (!m_idAppOffers)
        return std::nullopt;
    Offers out;
    for (const auto& [id, o] : *m_idAppOffers) {
        const bool innerOk = !(o->innerApp && m_forceGamewallFallback);
        bool take = false;
        // Types 1, 2 and 4 go by state alone. The types that can include connected offers demand a
        // start URI for those and apply innerOk to them. Type 5, for instance, gives the pending
        // offers plus the listable connected ones.
        switch (type) {
        case 0:
            take = (o->state != 2 || listableConnected(*o)) && innerOk;
            break;
        case 1:
            take = o->state == 0;
            break;
        case 2:
            take = o->state == 1;
            break;
        case 3:
            take = listableConnected(*o) && innerOk;
            break;
        case 4:
            take = o->state == 0 || o->state == 1;
            break;
        case 5:
            take = o->state == 1 || (listableConnected(*o) && innerOk);
            break;
        case 6:
            take = o->state == 0 || (listableConnected(*o) && innerOk);
            break;
        }
        if (take)
            out.push_back(o);
    }
    // Type 3 holds connected offers alone, which form a single group, so the plain sort gives the
    // same order. For the other types the group outranks priority: a regular offer with priority 7
    // comes before a cross-promotion one with 2, and that one before a connected one with 0.
    if (type != 3 && m_videoUnitRegularOffersFirst && gameWallXPromoIconsEnabled(0)) {
        // Regular offers not connected, then cross-promotion offers not connected, then connected ones.
        const auto group = [](const PlumoAppOffer& o) { return o.state == 2 ? 2 : o.campaignIsCrossPromo ? 1 : 0; };
        // Equal priorities within a group keep the order of the map, because the sort is stable.
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            const int ga = group(*a), gb = group(*b);
            return ga != gb ? ga < gb : a->priority < b->priority;
        });
    } else {
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a->priority < b->priority; });
    }
    return out;
}

// Copies let a caller write to the offers without touching the model, as getVideoOffers does with
// rewardVideo. Where the plain listing gives nullopt, this one gives an empty list.
PlumoAppOffersModel::Offers PlumoAppOffersModel::currentOrderedAppOffersCopyWithState(unsigned type) const {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("currentOrderedAppOffersOfType:" + std::to_string(type) + " copy");
    auto offers = currentOrderedAppOffersWithState(type).value_or(Offers{});
    for (auto& o : offers)
        o = o->copy();
    return offers;
}

// nullopt when there is no map yet, but "[]" when no offer matches. ordered_json keeps the keys in
// the order dictionaryValue inserted them.
std::optional<std::string> PlumoAppOffersModel::currentOrderedJsonAppOffersWithState(unsigned type) const {
    std::lock_guard guard(m_lock);
    const auto offers = currentOrderedAppOffersWithState(type);
    if (!offers)
        return std::nullopt;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& o : *offers)
        list.push_back(o->dictionaryValue());
    return list.dump();
}

// Counts offers in whatever state, so the number can exceed the length of a listing, which leaves
// out connected offers without a start URI.
unsigned PlumoAppOffersModel::appOffersCount() const {
    std::lock_guard guard(m_lock);
    if (!m_idAppOffers)
        return 0;
    return static_cast<unsigned>(std::count_if(m_idAppOffers->begin(), m_idAppOffers->end(), [&](const auto& entry) {
        return !(m_forceGamewallFallback && entry.second->innerApp);
    }));
}

PlumoAppOffersModel::Layout PlumoAppOffersModel::gameWallLayout() const {
    std::lock_guard guard(m_lock);
    return m_gwLayout;
}

void PlumoAppOffersModel::setGwLayout(Layout layout) {
    std::lock_guard guard(m_lock);
    m_gwLayout = std::move(layout);
}

bool PlumoAppOffersModel::gameWallXPromoIconsEnabled(int layoutType) const {
    // Locked although a single reader: the layout is a map the rebuild replaces.
    std::lock_guard guard(m_lock);
    // A layout type counts as enabled when its list contains 1; a type not in the map gives false.
    const auto it = m_gwLayout.find(layoutType);
    return it != m_gwLayout.end() && std::find(it->second.begin(), it->second.end(), 1) != it->second.end();
}

// Nothing is restored here when the two flags agree again: the method returns null, and the offers
// have to come back through updateConfiguration. No disconnect is announced, since connected
// offers stay.
PlumoAppOffersModel::Event PlumoAppOffersModel::handleGameWallFallbackMissmatch(bool force) {
    std::lock_guard guard(m_lock);
    m_forceGamewallFallback = force;
    PlumoLogger::debug("handleGameWallFallbackMissmatch " + std::to_string(m_gamewallFallback) + ", " +
                       std::to_string(m_forceGamewallFallback));
    if (!m_idAppOffers || m_gamewallFallback == m_forceGamewallFallback)
        return nullptr;
    // While the two disagree the wall shows only connected offers and inner apps.
    auto event = std::make_shared<PlumoAppOffersModelEvent>();
    for (auto it = m_idAppOffers->begin(); it != m_idAppOffers->end();)
        if (it->second->state != 2) {
            event->removed.push_back(it->second);
            it = m_idAppOffers->erase(it);
        } else {
            ++it;
        }
    plumoAppOffersModelLogUpdate(*event);
    return event->empty() ? nullptr : event;
}

// Goes by the class and not by campaignIsCrossPromo, so cross-promotion offers built from the
// advertiser lists stay. No event is made; updateConfiguration then builds the offers the promo
// configuration names afresh.
void PlumoAppOffersModel::removePromoOffers() {
    std::lock_guard guard(m_lock);
    if (!m_idAppOffers)
        return;
    for (auto it = m_idAppOffers->begin(); it != m_idAppOffers->end();)
        if (std::dynamic_pointer_cast<PlumoPromoOffer>(it->second))
            it = m_idAppOffers->erase(it);
        else
            ++it;
}

// nullopt leaves the present inner apps alone, while an empty list removes them. If two apps share
// an ident, the later one holds the id.
void PlumoAppOffersModel::setInnerApps(const std::optional<std::vector<PlumoInnerApp>>& innerApps) {
    if (!innerApps)
        return;
    std::lock_guard guard(m_lock);
    if (!m_idAppOffers)
        m_idAppOffers.emplace();
    for (auto it = m_idAppOffers->begin(); it != m_idAppOffers->end();)
        if (it->second->innerApp)
            it = m_idAppOffers->erase(it);
        else
            ++it;
    // The host's order is the priority order: the app at index i gets i - 100.
    for (std::size_t i = 0; i < innerApps->size(); ++i) {
        const auto& app = (*innerApps)[i];
        (*m_idAppOffers)[app.ident] = PlumoAppOffer::initWithInnerAppPriority(app, static_cast<int>(i));
    }
    adjustInnerAppsPriority(true);
}

// --- Priorities and the slot plan

void PlumoAppOffersModel::adjustInnerAppsPriority(bool first) {
    std::lock_guard guard(m_lock);
    if (!m_idAppOffers)
        return;
    for (auto& [id, o] : *m_idAppOffers) {
        if (!o->innerApp)
            continue;
        // The sign tells which side an app is on, so a repeated call has no further effect. The
        // app at index 3 starts at -97; `first` false moves it to 103, a second such call leaves
        // it there, and `first` true brings it back to -97.
        if (first && o->priority >= 1)
            o->priority -= 200;
        else if (!first && o->priority <= -1)
            o->priority += 200;
    }
}

// Finds the offer with the lowest received priority above the threshold in one pool. It compares
// orPriority because `priority` is being rewritten during the run. The strict comparison moves the
// search on: with >= the offer just placed would come up again and the loops in
// adjustPrioritiesForSlots would not end.
std::shared_ptr<PlumoAppOffer> PlumoAppOffersModel::getAppOfferByPriority(int threshold, bool promo) {
    std::lock_guard guard(m_lock);
    std::shared_ptr<PlumoAppOffer> best;
    if (m_idAppOffers)
        for (const auto& [id, o] : *m_idAppOffers)
            if (inPool(*o, promo) && o->orPriority > threshold && (!best || o->orPriority < best->orPriority))
                best = o;
    return best;
}

// Renumbers the offers of the two pools to follow the plan, where true asks for a promo offer and
// false for a regular one. Take the plan {false, true, false}, regular offers received at 0, 5 and
// 9, and a promo offer at 2. The regular ones end at 0, 2 and 3 and the promo offer at 1.
void PlumoAppOffersModel::adjustPrioritiesForSlots() {
    std::lock_guard guard(m_lock);
    if (m_slotPlan.empty() || !m_idAppOffers)
        return;
    // -1 lets a received priority of 0 be drawn. The pools advance separately, so taking a promo
    // offer does not skip regular ones.
    int thresholds[2] = {-1, -1}; // ad pool, promo pool
    const auto take = [&](bool promo, int position) {
        auto offer = getAppOfferByPriority(thresholds[promo], promo);
        if (!offer)
            return false;
        offer->priority = position;
        thresholds[promo] = offer->orPriority;
        return true;
    };
    int slot = 0;
    for (; slot < static_cast<int>(m_slotPlan.size()); ++slot) {
        const bool promo = m_slotPlan[slot];
        // When the wanted pool has run out, the other one fills the slot, so the numbering has no
        // gap. When both are empty the loop ends.
        if (!take(promo, slot) && !take(!promo, slot))
            break;
    }
    // With at least as many slots as offers, the plan has already emptied both pools. Otherwise
    // the rest follow after the last slot, regular offers before cross-promotion ones.
    if (m_slotPlan.size() >= m_idAppOffers->size())
        return;
    while (take(false, slot))
        ++slot;
    while (take(true, slot))
        ++slot;
}

// Undoes adjustPrioritiesForSlots for the offers it may move. Inner apps are passed over because
// adjustInnerAppsPriority governs theirs.
void PlumoAppOffersModel::restorePriorities() {
    std::lock_guard guard(m_lock);
    if (m_idAppOffers)
        for (auto& [id, o] : *m_idAppOffers)
            if (!o->innerApp && o->state != 2)
                o->priority = o->orPriority;
}

// --- Watch caps

void PlumoAppOffersModel::setAppSessionReset() {
    // Two flags, because resetWatchedVideos may clear one set of counts while the other still
    // waits for its period to pass.
    std::lock_guard guard(m_lock);
    m_appSessionReset = true;
    m_appSessionImpressionReset = true;
}

bool PlumoAppOffersModel::resetWatchedAfterPeriod(std::int64_t period) {
    return resetAfterPeriod("plumoWatchedVideos", "plumoWatchedVideosReset", period);
}

bool PlumoAppOffersModel::resetImpressionAfterPeriod(std::int64_t period) {
    return resetAfterPeriod("plumoImpressionVideos", "plumoImpressionVideosReset", period);
}

void PlumoAppOffersModel::resetWatchedVideos() {
    std::lock_guard guard(m_lock);
    // The two settings number their periods differently: for rewards 2 is the app session and 3
    // the day, for impressions 1 is the session and 2 the day. Other values leave the counts as
    // they are.
    if (m_rewardsPeriod == 2) {
        // The flag falls only after a reset really took place. If m_appSessionPeriod has not
        // passed yet, it stays set and a later call tries again.
        if (m_appSessionReset && resetWatchedAfterPeriod(m_appSessionPeriod)) {
            PlumoLogger::debug("resetWatchedVideos PlumoGameWallRewardsAppSession");
            m_appSessionReset = false;
        }
    } else if (m_rewardsPeriod == 3 && resetWatchedAfterPeriod(kDayMillis)) {
        PlumoLogger::debug("resetWatchedVideos PlumoGameWallRewardsDaily");
    }
    if (m_impressionsPeriod == 2) {
        if (resetImpressionAfterPeriod(kDayMillis))
            PlumoLogger::debug("resetWatchedVideos PlumoGameWallImpressionsPeriodDaily");
    } else if (m_impressionsPeriod == 1 && m_appSessionImpressionReset &&
               resetImpressionAfterPeriod(m_appSessionPeriod)) {
        PlumoLogger::debug("resetWatchedVideos PlumoGameWallImpressionsPeriodAppSession");
        m_appSessionImpressionReset = false;
    }
    m_addedOfferBanners.clear();
    if (m_promoEnabled) {
        Offers promos;
        // Type 4 gives the model's own offers in state 0 or 1. `promos` is a local list, so its
        // order is lost after this block; what lasts is what the shuffle writes into the shared
        // offers. The slots are then filled anew from orPriority.
        for (const auto& o : currentOrderedAppOffersWithState(4).value_or(Offers{}))
            if (std::dynamic_pointer_cast<PlumoPromoOffer>(o))
                promos.push_back(o);
        PlumoPromoHelper::shuffleOffers(promos, m_promoShuffle);
        adjustPrioritiesForSlots();
    }
}

void PlumoAppOffersModel::addWatchedOffer(PlumoAppOffer& offer, bool rewarded) {
    std::lock_guard guard(m_lock);
    if (!rewarded)
        return;
    PlumoLogger::debug("addWatchedOffer " + offer.description());
    increment("plumoWatchedVideos", offer.ident);
    // Read after the increment, so the video just watched is included: with a cap of 1 the first
    // reward makes the count 1, 1 < 1 fails and rewardVideo becomes false.
    offer.rewardVideo = countOf(storedCounts("plumoWatchedVideos"), offer.ident) < m_rewardsCap;
    increment("plumoImpressionVideos", offer.ident);
    pf::UserDefaults::standard().synchronize();
}

// Splits the offers that are not connected and have both URLs into new and watched ones, keeping
// their order. nullopt means there were no such unconnected offers to look at; if there are some
// but none has both URLs, the result is two empty lists.
std::optional<PlumoAppOffersModel::VideoOffers> PlumoAppOffersModel::getVideoOffers() {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("getVideoOffers");
    const auto offers = currentOrderedAppOffersCopyWithState(4);
    if (offers.empty())
        return std::nullopt;
    const auto watched = storedCounts("plumoWatchedVideos");
    const auto impressions = storedCounts("plumoImpressionVideos");
    VideoOffers out;
    for (const auto& o : offers) {
        if (!o->videoUrl || !o->creativeUrl)
            continue;
        o->rewardVideo = countOf(watched, o->ident) < m_rewardsCap;
        // An offer past its reward cap still counts as new while impressions remain. With a
        // rewards cap of 1 and an impressions cap of 3, counts of 1 and 1 keep it in newOffers
        // without a reward, and counts of 3 and 3 move it to watched.
        if (o->rewardVideo || countOf(impressions, o->ident) < m_impressionsCap)
            out.newOffers.push_back(o);
        else
            out.watched.push_back(o);
    }
    return out;
}

void PlumoAppOffersModel::addedOfferBaner(const PlumoAppOffer& offer) {
    std::lock_guard guard(m_lock);
    // Replaces the list, so it holds just the latest offer until resetWatchedVideos empties it.
    m_addedOfferBanners = {offer.ident};
}

std::vector<std::string> PlumoAppOffersModel::getAddedOfferBanners() const {
    std::lock_guard guard(m_lock);
    return m_addedOfferBanners;
}

// Builds 19 sample offers from the table (2 + 4 + 2 + 8 + 3) without touching the model. They
// share one ident, so they suit a plain list; in the id map they would overwrite one another.
PlumoAppOffersModel::Offers PlumoAppOffersModel::generateTestOffers() {
    struct Row {
        int count;
        const char* name;
        int firstPriority;
        unsigned state;
    };
    // Sample games on the content host: A for the connected rows, A, B and C in turn for the last.
    static const Row kRows[] = {{2, "tempOfferName", 0, 2},
                                {4, "tempOfferName asdf 123456789", 2, 2},
                                {2, "tempOfferName asdf 123", 6, 2},
                                {8, "tempOfferName asdf1234asdds", 0, 2},
                                {3, "tempOfferName asdf 1234 asdasd asdasd  asdasdas", 0, 0}};
    // One reward for each offer of the last row, indexed by its place there, so that row's count
    // must not exceed three.
    static const int kLastRewards[] = {12345, 1, 51};
    const std::string host = PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery);
    const auto media = [&host](char game, const char* file) { return host + "/samples/game" + game + "/" + file; };
    // The default icons are the storage's, where the configurations' icons live.
    const std::string icons = PlumoAbstractConfiguration::cloudStorageOrigin();
    Offers offers;
    // Runs on across the rows, so the samples get the campaign ids 10000 to 10018.
    std::int64_t campaign = 10000;
    for (const auto& row : kRows)
        for (int i = 0; i < row.count; ++i) {
            auto offer = std::make_shared<PlumoAppOffer>();
            offer->ident = "plumodemoadvertiser";
            offer->name = row.name;
            offer->shortName = "shortName";
            offer->desc = "desc";
            offer->sizeIconUrls = nlohmann::json{{"small", icons + "/gw/default_icon_120.png"},
                                                 {"large", icons + "/gw/default_icon_240.png"}};
            // Numbering starts again from the row's own first value: the second row gives 2 to 5,
            // while the fourth begins at 0, so priorities repeat between rows.
            offer->priority = offer->orPriority = row.firstPriority + i;
            offer->state = row.state;
            offer->campaignId = campaign++;
            // The row is recognised by its state, not its place: a further row with state 0 would
            // draw on kLastRewards and the lettered games as well.
            const bool last = row.state == 0;
            const char game = last ? static_cast<char>('A' + i) : 'A';
            offer->videoUrl = media(game, "playlist.m3u8");
            offer->creativeUrl = media(game, "end.jpg");
            offer->videoReward = last ? kLastRewards[i] : 123;
            offer->campaignIsCrossPromo = false;
            offer->videoCap = 1;
            offer->userRatings = 4.0;
            offers.push_back(std::move(offer));
        }
    return offers;
}
