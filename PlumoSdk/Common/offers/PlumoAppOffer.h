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
namespace pf {
class Image;
}

// One of the host's inner mini-games, as the host describes it.
struct PlumoInnerApp {
    // An app open to the player.
    static PlumoInnerApp initWithIdImageTitle(std::string ident, std::shared_ptr<const pf::Image> image,
                                              std::string title) {
        return initWithIdImageTitleLockedLockedLevel(std::move(ident), std::move(image), std::move(title), false, 0);
    }
    // An app the player may not have yet: `locked` until `lockedLevel` is reached.
    static PlumoInnerApp initWithIdImageTitleLockedLockedLevel(std::string ident,
                                                               std::shared_ptr<const pf::Image> image,
                                                               std::string title, bool locked, int lockedLevel) {
        return PlumoInnerApp{std::move(ident), std::move(image), std::move(title), locked, lockedLevel};
    }

    std::string ident;
    std::shared_ptr<const pf::Image> iconImg;
    std::string title;
    bool locked = false;
    int level = 0;
};

struct PlumoAppOffer {
    virtual ~PlumoAppOffer() = default;
    // A copy of the same kind (a promo offer stays a promo offer). The copy never earns a video reward
    // on its own: whoever needs that flag takes it from the model's video offers.
    virtual std::shared_ptr<PlumoAppOffer> copy() const { return copyOf(*this); }

    // An offer with no campaign, video or rating yet; it may be shown once per day.
    static std::shared_ptr<PlumoAppOffer>
    initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityState(
        std::string ident, std::optional<std::string> name, std::optional<nlohmann::json> l10nNames,
        std::optional<std::string> shortName, std::optional<nlohmann::json> l10nShortNames,
        std::optional<std::string> description, std::optional<nlohmann::json> l10nDescriptions,
        std::optional<nlohmann::json> sizeIconUrls, int priority, unsigned state);
    static std::shared_ptr<PlumoAppOffer>
    initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
        std::string ident, std::optional<std::string> name, std::optional<nlohmann::json> l10nNames,
        std::optional<std::string> shortName, std::optional<nlohmann::json> l10nShortNames,
        std::optional<std::string> description, std::optional<nlohmann::json> l10nDescriptions,
        std::optional<nlohmann::json> sizeIconUrls, int priority, unsigned state, std::int64_t campaignId,
        std::optional<std::string> videoUrl, std::optional<std::string> creativeUrl, int videoReward, bool isCrossPromo,
        int videoCap, double userRatings);
    // An offer for an inner app at index in the host's list: it sorts ahead of every configured offer.
    static std::shared_ptr<PlumoAppOffer> initWithInnerAppPriority(const PlumoInnerApp& app, int index);

    // Refreshes the received fields (texts, icons, priority, state, campaign, video) from a newly built
    // offer; YES when any changed. A priority the ordering rewrote survives while the received one
    // stays the same.
    bool updateWith(const PlumoAppOffer& received);
    // The same refresh from the received values one by one.
    bool
    updateNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
        std::optional<std::string> name, std::optional<nlohmann::json> l10nNames, std::optional<std::string> shortName,
        std::optional<nlohmann::json> l10nShortNames, std::optional<std::string> description,
        std::optional<nlohmann::json> l10nDescriptions, std::optional<nlohmann::json> sizeIconUrls, int priority,
        unsigned state, std::int64_t campaignId, std::optional<std::string> videoUrl,
        std::optional<std::string> creativeUrl, int videoReward, bool isCrossPromo, int videoCap, double userRatings);
    bool updateWithState(unsigned newState);

    std::string localizedName() const;
    std::string localizedShortName() const;
    std::string localizedDescription() const;
    // 0 "small", 1 "large"; nullopt for any other size or a missing entry.
    std::optional<std::string> iconUrlWithSize(unsigned size) const;

    // Throws the internal-consistency exception "Unknown state: N" for a state outside 0..2.
    static std::string convertStateToJsonValue(unsigned state);
    nlohmann::ordered_json dictionaryValue() const;
    std::optional<std::string> jsonValue() const;
    // The log form opens with the record's own class name.
    std::string description() const;
    virtual const char* className() const { return "PlumoAppOffer"; }

    std::string ident; // the advertiser's SDK id, also its URL scheme
    std::optional<std::string> name;
    std::optional<nlohmann::json> l10nNames;
    std::optional<std::string> shortName;
    std::optional<nlohmann::json> l10nShortNames;
    std::optional<std::string> desc;
    std::optional<nlohmann::json> l10nDescs;
    std::optional<nlohmann::json> sizeIconUrls;
    int priority = 0;
    int orPriority = 0; // the priority as received; the ordering rewrites `priority` only
    unsigned state = 0; // 0 not connected, 1 install pending, 2 connected
    std::int64_t campaignId = 0;
    std::optional<std::string> servingId;
    std::optional<std::string> videoUrl;
    std::optional<std::string> creativeUrl;
    int videoReward = 0;
    int videoCap = 1;
    double userRatings = 0;
    bool innerApp = false;
    bool locked = false;
    int lockedLevel = 0;
    std::shared_ptr<const pf::Image> iconImage;
    bool rewardVideo = false;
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

protected:
    template <class T> static std::shared_ptr<PlumoAppOffer> copyOf(const T& offer) {
        auto copy = std::make_shared<T>(offer);
        copy->rewardVideo = false;
        return copy;
    }
};
