#pragma once
// The offers the publisher knows at a given moment: advertisers of the publisher configuration (the
// installed ones connected, the others offered, those the user clicked pending install), the host's
// cross-promotion offers and its inner apps, with their queries by type in display order and the
// change events that listeners hear. This version builds the offers from the configuration's
// advertiser lists and the promo offers; the game-wall settings, slot plan, priorities of inner
// apps and video caps are not kept yet. Owned by the publisher; its own lock guards it; delegates
// are called on the caller's thread (the main thread).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"

class PlumoPublisherConfiguration;
class PlumoPromoConfiguration;

// Offers added, removed and changed by one change of the model.
struct PlumoAppOffersModelEvent {
    std::vector<std::shared_ptr<PlumoAppOffer>> added;
    std::vector<std::shared_ptr<PlumoAppOffer>> removed;
    std::vector<std::shared_ptr<PlumoAppOffer>> changed;
    bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

class PlumoAppOffersModelDelegate {
public:
    virtual ~PlumoAppOffersModelDelegate() = default;
    virtual void onAppOffersChange(const PlumoAppOffersModelEvent&) {}
    virtual void onAppOffersConnected(bool) {}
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
    void addAppOffersModelDelegate(std::weak_ptr<PlumoAppOffersModelDelegate> delegate);
    Event changeAppOfferToPendingInstall(const std::string& offerId);
    void changeUninstalledIdAppOffers(const std::optional<std::set<std::string>>& ids);
    // Re-checks which offers' apps are installed; YES when a state changed.
    bool checkOffersState();
    // Types 0 to 6 (0 every listable offer, 4 the offers not connected); others throw "Unknown state: %lu".
    std::optional<Offers> currentOrderedAppOffersWithState(unsigned type) const;
    std::optional<Offers> currentOrderedAppOffersCopyWithState(unsigned type) const;
    Event handleGameWallFallbackMissmatch(bool force);
    void removePromoOffers();
    void setAppSessionReset() {}
    void setInnerApps(const std::optional<Offers>& innerApps);

    const std::set<std::string>& uninstalledIdAppOffers() const { return m_uninstalledIdAppOffers; }
    bool adsDisabled() const { return m_adsDisabled; }

private:
    std::vector<std::shared_ptr<PlumoAppOffersModelDelegate>> delegates() const;

    mutable std::recursive_mutex m_lock;
    std::optional<std::map<std::string, std::shared_ptr<PlumoAppOffer>>> m_idAppOffers;
    std::vector<std::weak_ptr<PlumoAppOffersModelDelegate>> m_delegates;
    std::set<std::string> m_uninstalledIdAppOffers;
    std::shared_ptr<PlumoPublisherConfiguration> m_configuration;
    bool m_gamewallFallback = false;
    bool m_forceGamewallFallback = false;
    bool m_adsDisabled = false;
};
