#pragma once
// An app offer of the publisher's own cross-promotion, made from an offer or app entry of the promo
// configuration: it adds the campaign's action, click and impression URLs and its signature, which the
// worker's promo start and impression events use. Owned by the offers model, read on the main thread.
#include <memory>
#include <optional>
#include <string>

#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

class PlumoPromoAppConfiguration;
class PlumoPromoOfferConfiguration;

struct PlumoPromoOffer : PlumoAppOffer {
    static std::shared_ptr<PlumoPromoOffer>
    initWithOfferConfigAndPriorityAndImpsUrl(const PlumoPromoOfferConfiguration& config, int priority,
                                             const std::optional<std::string>& impressionsUrl);
    static std::shared_ptr<PlumoPromoOffer> initWithAppConfigAndPriority(const PlumoPromoAppConfiguration& config,
                                                                         int priority);

    // The copy does not carry the received priority: it starts from 0.
    std::shared_ptr<PlumoAppOffer> copy() const override {
        auto offer = copyOf(*this);
        offer->orPriority = 0;
        return offer;
    }
    const char* className() const override { return "PlumoPromoOffer"; }

    const std::optional<std::string>& actionUrl() const { return m_actionUrl; }
    void setActionUrl(std::optional<std::string> v) { m_actionUrl = std::move(v); }
    const std::optional<std::string>& clickUrl() const { return m_clickUrl; }
    void setClickUrl(std::optional<std::string> v) { m_clickUrl = std::move(v); }
    const std::optional<std::string>& impressionUrl() const { return m_impressionUrl; }
    void setImpressionUrl(std::optional<std::string> v) { m_impressionUrl = std::move(v); }
    const std::optional<std::string>& signature() const { return m_signature; }
    void setSignature(std::optional<std::string> v) { m_signature = std::move(v); }
    const std::optional<std::string>& impressionsUrl() const { return m_impressionsUrl; }
    void setImpressionsUrl(std::optional<std::string> v) { m_impressionsUrl = std::move(v); }

private:
    std::optional<std::string> m_actionUrl;
    std::optional<std::string> m_clickUrl;
    std::optional<std::string> m_impressionUrl;
    std::optional<std::string> m_signature;
    std::optional<std::string> m_impressionsUrl;
};
