#pragma once
// The host's own cross-promotion, handed to the SDK as JSON: promo offers, promo apps, the impression
// URL and the loop mode. Every app it names is remembered in the user-defaults store
// ("plumoConnectedApps") and stays among the promo apps afterwards. Built on the publisher worker's
// queue, the only writer of that key; read only afterwards.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoAppConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoOfferConfiguration.h"

enum PlumoPromoLoopOffers : unsigned { PlumoPromoLoopOffersNone = 0, ROLL_LEFT = 1, ROLL_RIGHT = 2, SHUFFLE = 3 };

class PlumoPromoConfiguration {
public:
    explicit PlumoPromoConfiguration(const nlohmann::json* dictionary);

    const std::vector<std::shared_ptr<PlumoPromoOfferConfiguration>>& offers() const { return m_offers; }
    const std::vector<std::shared_ptr<PlumoPromoAppConfiguration>>& apps() const { return m_apps; }
    const std::optional<std::string>& impressionUrl() const { return m_impressionUrl; }
    unsigned loopOffers() const { return m_loopOffers; }

    bool containsOffer(const std::string& appId) const;
    bool containsApp(const std::string& appId) const;

    std::string description() const;

    void setApps(std::vector<std::shared_ptr<PlumoPromoAppConfiguration>> v) { m_apps = std::move(v); }
    void setImpressionUrl(std::optional<std::string> v) { m_impressionUrl = std::move(v); }
    void setLoopOffers(unsigned v) { m_loopOffers = v; }
    void setOffers(std::vector<std::shared_ptr<PlumoPromoOfferConfiguration>> v) { m_offers = std::move(v); }

private:
    std::vector<std::shared_ptr<PlumoPromoOfferConfiguration>> m_offers;
    std::vector<std::shared_ptr<PlumoPromoAppConfiguration>> m_apps;
    std::optional<std::string> m_impressionUrl;
    unsigned m_loopOffers = PlumoPromoLoopOffersNone;
};
