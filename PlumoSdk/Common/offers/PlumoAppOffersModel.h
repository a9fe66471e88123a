#pragma once
// The offers the publisher knows at a given moment: advertisers of the publisher configuration (the
// installed ones connected, the others offered, those the user clicked pending install), the host's
// cross-promotion offers and its inner apps, with their queries by type in display order and the
// change events that listeners hear; the game-wall settings the walls read, the slot plan that
// numbers ad and cross-promotion offers, and the per-offer video watch caps kept in the user-defaults
// store. A rebuild updates the records it keeps in place, so what the screens wrote on them survives.
// Owned by the publisher; its own recursive lock guards it and comes after the publisher's (the
// publisher calls in holding its lock). Delegates are called on the caller's thread (the main thread)
// without the lock, from a snapshot, so a delegate may add or remove delegates or call the publisher
// from inside a callback.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"

class PlumoPromoConfiguration;
class PlumoPublisherConfigurationGameWall;

// Offers added, removed and changed by one change of the model.
struct PlumoAppOffersModelEvent {
    std::vector<std::shared_ptr<PlumoAppOffer>> added;
    std::vector<std::shared_ptr<PlumoAppOffer>> removed;
    std::vector<std::shared_ptr<PlumoAppOffer>> changed;
    bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
    // "<PlumoAppOffersModelEvent: addedAppOffers=(...), removedAppOffers=(...), changedAppOffers=(...)>",
    // each list as its offers' descriptions.
    std::string description() const;
};

class PlumoAppOffersModelDelegate {
public:
    virtual ~PlumoAppOffersModelDelegate() = default;
    virtual void onAppOffersChange(const PlumoAppOffersModelEvent&) {}
    virtual void onAppOffersConnected(bool) {}
    virtual void onAppOfferConnected(const std::string&) {}
    virtual void onAppOfferDisConnected(const std::string&) {}
    virtual void onAppOfferConnectedClick(const std::string&) {}
};

class PlumoAppOffersModel {
public:
    using Event = std::shared_ptr<PlumoAppOffersModelEvent>;
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;

    Event updateConfiguration(const std::shared_ptr<PlumoPublisherConfiguration>& configuration,
                              const std::optional<std::set<std::string>>& extraPendingInstallAppIds,
                              bool forceGameWallFallback, bool adsDisabled,
                              const std::shared_ptr<PlumoPromoConfiguration>& promoConfiguration);
    void fireAppOffersModelEvent(const Event& event);
    void fireAppOffersModelConnectedChanged(bool changed);
    void fireAppOfferConnectedClick(const std::string& offerId);
    // Each app is announced connected (and disconnected) at most once per installation: the
    // announced ids are kept in the user-defaults store. Nothing is recorded without a delegate.
    void fireAppOfferConnected(const std::string& offerId);
    void fireAppOfferDisConnected(const std::string& offerId);
    // A delegate added twice hears everything twice; removing it removes every listing.
    void addAppOffersModelDelegate(std::weak_ptr<PlumoAppOffersModelDelegate> delegate);
    void removeAppOffersModelDelegate(const std::shared_ptr<PlumoAppOffersModelDelegate>& delegate);
    Event changeAppOfferToPendingInstall(const std::string& offerId);
    void changeUninstalledIdAppOffers(const std::optional<std::set<std::string>>& ids);
    // Re-checks which offers' apps are installed; YES when a state changed.
    bool checkOffersState();
    // Types 0 to 6 (0 every listable offer, 4 the offers not connected); others throw "Unknown state: N".
    // nullopt before the first rebuild or inner-app list. With the portrait layout listing offers and
    // regular offers first, every type but 3 lists not-connected regular offers, then not-connected
    // cross-promotion offers, then connected ones, each group by priority; otherwise by priority.
    std::optional<Offers> currentOrderedAppOffersWithState(unsigned type) const;
    // Copies of the same offers; empty, never nullopt.
    Offers currentOrderedAppOffersCopyWithState(unsigned type) const;
    std::optional<std::string> currentOrderedJsonAppOffersWithState(unsigned type) const;
    // While the fallback is forced inner apps are not counted.
    unsigned appOffersCount() const;
    bool hasAnyAppOffers() const { return appOffersCount() > 0; }
    Event handleGameWallFallbackMissmatch(bool force);
    void removePromoOffers();

    // Priorities. Inner apps first: their negative priorities sort ahead of everything; otherwise
    // they move 200 up, behind the offers.
    void adjustInnerAppsPriority(bool first);
    // The offer of the promo (or ad) pool with the smallest orPriority above threshold; nullptr for none.
    // The pools hold the offers that are neither inner apps nor connected.
    std::shared_ptr<PlumoAppOffer> getAppOfferByPriority(int threshold, bool promo);
    // Numbers the pool offers along the slot plan (each slot from its own pool, else the other), then
    // the rest: ad offers first, then promo offers. A pool's threshold rises to the taken offer's
    // orPriority, so each offer is placed once even when the received priorities have gaps.
    void adjustPrioritiesForSlots();
    // Without a slot plan the pool offers go back to their received priorities.
    void restorePriorities();

    // Watch caps. A resume marks the session so the next wall opening may reset per-session counts.
    void setAppSessionReset();
    // A wall opening: resets counts whose period ran out, forgets the banner offer and rolls or
    // shuffles the promo offers before the slot plan is applied again.
    void resetWatchedVideos();
    // YES when more than period milliseconds passed since the last reset (always on the first call):
    // the counts are dropped and now recorded.
    bool resetWatchedAfterPeriod(std::int64_t period);
    bool resetImpressionAfterPeriod(std::int64_t period);
    // Counts a rewarded watch and an impression; the offer keeps earning while under the cap.
    void addWatchedOffer(PlumoAppOffer& offer, bool rewarded);
    struct VideoOffers {
        Offers newOffers; // "new": still rewarded or still to be shown
        Offers watched;
    };
    // Copies of the not-connected offers with a video and an end creative, in display order; nullopt
    // when there are no offers that are not connected.
    std::optional<VideoOffers> getVideoOffers();
    void addedOfferBaner(const PlumoAppOffer& offer);
    std::vector<std::string> getAddedOfferBanners() const;
    void setInnerApps(const std::optional<std::vector<PlumoInnerApp>>& innerApps);

    const std::set<std::string>& uninstalledIdAppOffers() const { return m_uninstalledIdAppOffers; }
    bool adsDisabled() const { return m_adsDisabled; }

    // Game-wall settings. Layout types: 0 portrait, 1 landscape left, 2 landscape right; units:
    // 1 offer list, 2 offer video, 3 connected banner, 4 connected list.
    using Layout = std::map<int, std::vector<int>>;
    Layout gameWallLayout() const;
    void setGwLayout(Layout layout);
    bool gameWallXPromoIconsEnabled(int layoutType) const;
    bool gameWallShowFooter() const { return m_showFooter; }
    void setShowFooter(bool v) { m_showFooter = v; }
    bool gameWallShowVC() const { return m_showVC; }
    void setShowVC(bool v) { m_showVC = v; }
    bool gameWallStartMuted() const { return m_startMuted; }
    void setStartMuted(bool v) { m_startMuted = v; }
    bool gameWallTrackFirstMuted() const { return m_trackFirstMuted; }
    void setTrackFirstMuted(bool v) { m_trackFirstMuted = v; }
    bool autoPlayEnabled() const { return m_autoPlay; }
    void setAutoPlay(bool v) { m_autoPlay = v; }
    bool videoRewardsEnabled() const { return m_videoRewards; }
    void setVideoRewards(bool v) { m_videoRewards = v; }
    int numberOfWatchedOffers() const { return m_numberOfOffers; }
    void setNumberOfOffers(int v) { m_numberOfOffers = v; }
    bool gameWallXPromoVideoButtonEnabled() const { return m_xPromoVideoButtonEnabled; }
    void setXPromoVideoButtonEnabled(bool v) { m_xPromoVideoButtonEnabled = v; }
    bool gameWallXPromoOnlyVideoEnabled() const { return m_xPromoOnlyVideoEnabled; }
    void setXPromoOnlyVideoEnabled(bool v) { m_xPromoOnlyVideoEnabled = v; }
    bool gameWallVideoUnitRegularOffersFirst() const { return m_videoUnitRegularOffersFirst; }
    void setVideoUnitRegularOffersFirst(bool v) { m_videoUnitRegularOffersFirst = v; }
    bool gameWallShowFreeLabel() const { return m_showFreeLabel; }
    void setShowFreeLabel(bool v) { m_showFreeLabel = v; }
    bool extPromoEnabled() const { return m_promoEnabled; }
    void setPromoEnabled(bool v) { m_promoEnabled = v; }
    // Slot plan: true a promo slot, false an ad slot. Loop mode of the promo offers: 0 none, 1 roll
    // left, 2 roll right, 3 shuffle.
    void setSlotPlan(std::vector<bool> plan) { m_slotPlan = std::move(plan); }
    void setPromoShuffle(int v) { m_promoShuffle = v; }
    // The promo configuration's impression URL as the last rebuild with a slot plan took it; every new
    // promo offer carries it.
    const std::optional<std::string>& promoImpressionsUrl() const { return m_promoImpressionsUrl; }
    // Sample offers for trying the walls without a backend (19, all one demo advertiser).
    static Offers generateTestOffers();
    void setShowInnerAppsFirst(bool v) { m_showInnerAppsFirst = v; }
    // Reward period: 0 none, 1 once, 2 per app session, 3 daily. Impression period: 0 once, 1 per app
    // session, 2 daily.
    void setRewardsPeriod(unsigned v) { m_rewardsPeriod = v; }
    void setRewardsCap(int v) { m_rewardsCap = v; }
    void setImpressionsPeriod(unsigned v) { m_impressionsPeriod = v; }
    void setImpressionsCap(int v) { m_impressionsCap = v; }
    void setAppSessionPeriod(std::int64_t millis) { m_appSessionPeriod = millis; }
    bool forceGamewallFallback() const { return m_forceGamewallFallback; }
    void setForceGamewallFallback(bool v) { m_forceGamewallFallback = v; }
    // Plain field readers and writers; like the setters above they take no lock.
    void setUninstalledIdAppOffers(std::set<std::string> ids) { m_uninstalledIdAppOffers = std::move(ids); }
    unsigned rewardsPeriod() const { return m_rewardsPeriod; }
    int rewardsCap() const { return m_rewardsCap; }
    unsigned impressionsPeriod() const { return m_impressionsPeriod; }
    int impressionsCap() const { return m_impressionsCap; }
    std::int64_t appSessionPeriod() const { return m_appSessionPeriod; }
    const std::vector<bool>& slotPlan() const { return m_slotPlan; }
    int promoShuffle() const { return m_promoShuffle; }
    bool showInnerAppsFirst() const { return m_showInnerAppsFirst; }
    bool gamewallFallback() const { return m_gamewallFallback; }
    void setGamewallFallback(bool v) { m_gamewallFallback = v; }
    bool appSessionReset() const { return m_appSessionReset; }
    void setAppSessionReset(bool v) { m_appSessionReset = v; }
    bool appSessionImpressionReset() const { return m_appSessionImpressionReset; }
    void setAppSessionImpressionReset(bool v) { m_appSessionImpressionReset = v; }
    void setAdsDisabled(bool v) { m_adsDisabled = v; }
    // Absent until the first rebuild or inner-app list.
    using IdAppOffers = std::map<std::string, std::shared_ptr<PlumoAppOffer>>;
    const std::optional<IdAppOffers>& idAppOffers() const { return m_idAppOffers; }
    void setIdAppOffers(std::optional<IdAppOffers> offers) { m_idAppOffers = std::move(offers); }
    using Delegates = std::vector<std::weak_ptr<PlumoAppOffersModelDelegate>>;
    const Delegates& delegates() const { return m_delegates; }
    void setDelegates(Delegates delegates) { m_delegates = std::move(delegates); }
    const std::vector<std::string>& addedOfferBanners() const { return m_addedOfferBanners; }
    void setAddedOfferBanners(std::vector<std::string> ids) { m_addedOfferBanners = std::move(ids); }
    void setPromoImpressionsUrl(std::optional<std::string> url) { m_promoImpressionsUrl = std::move(url); }

private:
    // The live delegates, in registration order, taken under the lock.
    std::vector<std::shared_ptr<PlumoAppOffersModelDelegate>> delegatesSnapshot() const;
    void copyGameWallSettings(const PlumoPublisherConfigurationGameWall& wall);
    // The offer a promo entry for promoAppId stands for: keyed by it, or mapped from a start URI's scheme.
    std::shared_ptr<PlumoAppOffer> findPromoTarget(const std::string& promoAppId) const;
    static bool contains(const PlumoPublisherConfiguration::Advertisers& list, const std::string& id);
    void announceOnce(const char* listKey, const std::string& offerId,
                      void (PlumoAppOffersModelDelegate::*callback)(const std::string&));

    mutable std::recursive_mutex m_lock;
    std::optional<IdAppOffers> m_idAppOffers;
    Delegates m_delegates;
    std::set<std::string> m_uninstalledIdAppOffers;
    std::shared_ptr<PlumoPublisherConfiguration> m_configuration;
    bool m_gamewallFallback = false;
    bool m_forceGamewallFallback = false;
    bool m_adsDisabled = false;
    Layout m_gwLayout;
    bool m_showFooter = false;
    bool m_showVC = false;
    bool m_startMuted = false;
    bool m_trackFirstMuted = false;
    int m_numberOfOffers = 0;
    bool m_autoPlay = false;
    bool m_videoRewards = true;
    bool m_xPromoVideoButtonEnabled = true;
    bool m_xPromoOnlyVideoEnabled = false;
    bool m_videoUnitRegularOffersFirst = true;
    bool m_showFreeLabel = true;
    bool m_promoEnabled = false;
    std::vector<bool> m_slotPlan;
    int m_promoShuffle = 0;
    std::optional<std::string> m_promoImpressionsUrl;
    bool m_showInnerAppsFirst = false;
    unsigned m_rewardsPeriod = 1;
    int m_rewardsCap = 1;
    unsigned m_impressionsPeriod = 0;
    int m_impressionsCap = 1;
    bool m_appSessionReset = true;
    bool m_appSessionImpressionReset = true;
    std::int64_t m_appSessionPeriod = 900000;
    std::vector<std::string> m_addedOfferBanners;
};
