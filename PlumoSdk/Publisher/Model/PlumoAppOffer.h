#pragma once
// One offer shown to the user: another app with its texts, icons, state, campaign and video. This
// holds the fields the publisher reads and the wall writes; building offers from the configuration
// belongs to the offers model. Owned by the offers model and shared with its readers on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PlumoPublisherConfigurationAdvertiser;

struct PlumoAppOffer {
    virtual ~PlumoAppOffer() = default;
    // A copy of the same kind (a promo offer stays a promo offer).
    virtual std::shared_ptr<PlumoAppOffer> copy() const { return std::make_shared<PlumoAppOffer>(*this); }

    std::string ident; // the advertiser's SDK id, also its URL scheme
    std::optional<std::string> name;
    std::optional<nlohmann::json> l10nNames;
    std::optional<std::string> shortName;
    std::optional<nlohmann::json> l10nShortNames;
    std::optional<std::string> desc;
    std::optional<nlohmann::json> l10nDescs;
    std::optional<nlohmann::json> sizeIconUrls;
    int priority = 0;
    unsigned state = 0; // 0 not connected, 1 install pending, 2 connected
    std::int64_t campaignId = 0;
    std::optional<std::string> servingId;
    std::optional<std::string> videoUrl;
    std::optional<std::string> creativeUrl;
    int videoReward = 0;
    int videoCap = 0;
    double userRatings = 0;
    bool innerApp = false;
    bool locked = false;
    bool campaignIsCrossPromo = false;
    bool videoOffer = false;
    std::optional<std::string> startUri;
    std::shared_ptr<const PlumoPublisherConfigurationAdvertiser> configuration;
    std::uint32_t videoState = 0;
    // Written by the wall or the video unit before the offer starts; passed into its events.
    std::uint32_t clickOrigin = 0;
    std::uint32_t lo = 0;
    std::uint32_t lu = 0;
    std::int32_t lx = 0;
    std::int32_t ly = 0;
};
