/*
 * Holds what is known of one offered app, built either from a full set of fields or from an app of
 * the host's own. Later data is merged field by field through updateWith, which reports whether
 * anything changed. For output the offer becomes an ordered JSON object, its text form, or a line
 * for logs. The states 0, 1 and 2 have names in JSON, and any other value makes that conversion
 * throw.
 */
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// Inner apps are handed to the host, never opened; any address serves as their start URI.
constexpr const char* kInnerAppStartUri = "https://www.plumo-sdk.com";

// Assigns only when the values differ and tells whether it did, so that updateWith can add up the
// answers. For optional fields a missing value counts as a value too: it clears one that was set.
template <class T> bool replaceIfDifferent(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// Log text only: a missing value prints as (null), whereas dictionaryValue leaves it out.
std::string text(const std::optional<std::string>& v) {
    return v.value_or("(null)");
}

std::string text(const std::optional<nlohmann::json>& v) {
    return v ? v->dump() : "(null)";
}

} // namespace

std::shared_ptr<PlumoAppOffer>
PlumoAppOffer::initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityState(
    std::string ident, std::optional<std::string> name, std::optional<nlohmann::json> l10nNames,
    std::optional<std::string> shortName, std::optional<nlohmann::json> l10nShortNames,
    std::optional<std::string> description, std::optional<nlohmann::json> l10nDescriptions,
    std::optional<nlohmann::json> sizeIconUrls, int priority, unsigned state) {
    // The short form stands for an offer without a campaign: campaign id 0, no video or creative
    // address, no video reward, not a cross promotion, a video cap of 1 and ratings of 0.
    return initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
        std::move(ident), std::move(name), std::move(l10nNames), std::move(shortName), std::move(l10nShortNames),
        std::move(description), std::move(l10nDescriptions), std::move(sizeIconUrls), priority, state, 0, std::nullopt,
        std::nullopt, 0, false, 1, 0);
}

std::shared_ptr<PlumoAppOffer> PlumoAppOffer::
    initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
        std::string ident, std::optional<std::string> name, std::optional<nlohmann::json> l10nNames,
        std::optional<std::string> shortName, std::optional<nlohmann::json> l10nShortNames,
        std::optional<std::string> description, std::optional<nlohmann::json> l10nDescriptions,
        std::optional<nlohmann::json> sizeIconUrls, int priority, unsigned state, std::int64_t campaignId,
        std::optional<std::string> videoUrl, std::optional<std::string> creativeUrl, int videoReward, bool isCrossPromo,
        int videoCap, double userRatings) {
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = std::move(ident);
    offer->name = std::move(name);
    offer->l10nNames = std::move(l10nNames);
    offer->shortName = std::move(shortName);
    offer->l10nShortNames = std::move(l10nShortNames);
    offer->desc = std::move(description);
    offer->l10nDescs = std::move(l10nDescriptions);
    offer->sizeIconUrls = std::move(sizeIconUrls);
    // Both start out equal. orPriority keeps the value as received, while priority is the one that
    // goes into the JSON; updateWith relies on the difference.
    offer->priority = offer->orPriority = priority;
    offer->state = state;
    offer->campaignId = campaignId;
    offer->videoUrl = std::move(videoUrl);
    offer->creativeUrl = std::move(creativeUrl);
    offer->videoReward = videoReward;
    offer->campaignIsCrossPromo = isCrossPromo;
    offer->videoCap = videoCap;
    offer->userRatings = userRatings;
    return offer;
}

// Wraps an app of the host's as an offer, so that it can be handled like the others. It starts as
// connected (state 2), and its title serves as both name and short name.
std::shared_ptr<PlumoAppOffer> PlumoAppOffer::initWithInnerAppPriority(const PlumoInnerApp& app, int index) {
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = app.ident;
    offer->name = app.title;
    offer->shortName = app.title;
    offer->desc = "";
    // Keeps the order of the host's list while staying negative for the first hundred apps: index
    // 0 gives -100 and index 3 gives -97.
    offer->priority = offer->orPriority = index - 100;
    offer->state = 2;
    offer->innerApp = true;
    offer->locked = app.locked;
    offer->lockedLevel = app.level;
    offer->iconImage = app.iconImg;
    offer->startUri = kInnerAppStartUri;
    offer->videoCap = 1;
    return offer;
}

// Takes over the received fields and answers true if at least one differed. The identifier is
// neither compared nor changed, so the caller must pass data for the same app; the inner-app
// fields and the start address also stay as they are.
bool PlumoAppOffer::updateWith(const PlumoAppOffer& received) {
    bool changed = false;
    // The |= matters: it runs every call, while a short-circuiting || would stop at the first
    // change and leave the later fields old.
    changed |= replaceIfDifferent(name, received.name);
    changed |= replaceIfDifferent(l10nNames, received.l10nNames);
    changed |= replaceIfDifferent(sizeIconUrls, received.sizeIconUrls);
    changed |= replaceIfDifferent(shortName, received.shortName);
    changed |= replaceIfDifferent(l10nShortNames, received.l10nShortNames);
    changed |= replaceIfDifferent(desc, received.desc);
    changed |= replaceIfDifferent(l10nDescs, received.l10nDescs);
    // Compared with the value last received, not with the current priority, so a priority changed
    // since then survives an update that brings nothing new. With orPriority 5 and priority 3,
    // receiving 5 keeps the 3, while receiving 7 sets both to 7.
    if (received.orPriority != orPriority) {
        orPriority = priority = received.orPriority;
        changed = true;
    }
    changed |= updateWithState(received.state);
    changed |= replaceIfDifferent(campaignId, received.campaignId);
    changed |= replaceIfDifferent(videoUrl, received.videoUrl);
    changed |= replaceIfDifferent(creativeUrl, received.creativeUrl);
    changed |= replaceIfDifferent(videoReward, received.videoReward);
    changed |= replaceIfDifferent(campaignIsCrossPromo, received.campaignIsCrossPromo);
    changed |= replaceIfDifferent(videoCap, received.videoCap);
    changed |= replaceIfDifferent(userRatings, received.userRatings);
    return changed;
}

// Packs the loose fields into a temporary offer under this offer's own identifier and merges that,
// so both ways of updating follow the same rules.
bool PlumoAppOffer::
    updateNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
        std::optional<std::string> name, std::optional<nlohmann::json> l10nNames, std::optional<std::string> shortName,
        std::optional<nlohmann::json> l10nShortNames, std::optional<std::string> description,
        std::optional<nlohmann::json> l10nDescriptions, std::optional<nlohmann::json> sizeIconUrls, int priority,
        unsigned state, std::int64_t campaignId, std::optional<std::string> videoUrl,
        std::optional<std::string> creativeUrl, int videoReward, bool isCrossPromo, int videoCap, double userRatings) {
    const auto received =
        initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
            ident, std::move(name), std::move(l10nNames), std::move(shortName), std::move(l10nShortNames),
            std::move(description), std::move(l10nDescriptions), std::move(sizeIconUrls), priority, state, campaignId,
            std::move(videoUrl), std::move(creativeUrl), videoReward, isCrossPromo, videoCap, userRatings);
    return updateWith(*received);
}

// Lets the state change on its own, without a full set of fields; the answer is false when it
// already had that value.
bool PlumoAppOffer::updateWithState(unsigned newState) {
    return replaceIfDifferent(state, newState);
}

std::string PlumoAppOffer::localizedName() const {
    return PlumoUtils::localizedText(l10nNames, name);
}

std::string PlumoAppOffer::localizedShortName() const {
    return PlumoUtils::localizedText(l10nShortNames, shortName);
}

std::string PlumoAppOffer::localizedDescription() const {
    return PlumoUtils::localizedText(l10nDescs, desc);
}

std::optional<std::string> PlumoAppOffer::iconUrlWithSize(unsigned size) const {
    return PlumoUtils::sizeIconUrl(sizeIconUrls, size);
}

// These names are the form the state takes in JSON. An unknown number throws instead of being
// written under a made-up name, so a new state needs its case here.
std::string PlumoAppOffer::convertStateToJsonValue(unsigned state) {
    switch (state) {
    case 0:
        return "not_connected";
    case 1:
        return "not_connected_pending_install";
    case 2:
        return "connected";
    default:
        throw PlumoException(plumo::kInternalInconsistencyException, "Unknown state: " + std::to_string(state));
    }
}

// Uses the ordered JSON type so that the keys come out in the order written here instead of
// sorted. The cross-promotion flag, video cap, ratings and inner-app fields are not part of it.
nlohmann::ordered_json PlumoAppOffer::dictionaryValue() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Optional fields without a value get no key at all, rather than a null. The generic parameter
    // lets one helper take both text and JSON fields.
    const auto put = [&](const char* key, const auto& value) {
        if (value)
            out[key] = *value;
    };
    out["id"] = ident;
    put("name", name);
    put("l10nNames", l10nNames);
    put("shortName", shortName);
    put("l10nShortNames", l10nShortNames);
    put("description", desc);
    put("l10nDescriptions", l10nDescs);
    put("sizeIconUrls", sizeIconUrls);
    out["priority"] = priority;
    // Throws for a state outside 0 to 2, in which case no object is returned.
    out["state"] = convertStateToJsonValue(state);
    out["campaignId"] = campaignId;
    put("videoUrl", videoUrl);
    put("creativeUrl", creativeUrl);
    out["videoReward"] = videoReward;
    return out;
}

// Compact text on one line. Strict handling makes the library throw on text that is not valid
// UTF-8, and this turns into an empty answer; only the JSON library's own errors are caught here.
std::optional<std::string> PlumoAppOffer::jsonValue() const {
    try {
        return dictionaryValue().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Prints the state as its plain number, so an offer with an unknown state can still be logged
// although its JSON form would throw. The cross-promotion flag prints as 1 or 0.
std::string PlumoAppOffer::description() const {
    return std::string("<") + className() + ": ident=" + ident + ", name=" + text(name) +
           ", l10nNames=" + text(l10nNames) + ", shortName=" + text(shortName) +
           ", l10nShortNames=" + text(l10nShortNames) + ", description=" + text(desc) +
           ", l10nDescriptions=" + text(l10nDescs) + ", sizeIconUrls=" + text(sizeIconUrls) +
           ", priority=" + std::to_string(priority) + ", state=" + std::to_string(state) +
           ", campaignId=" + std::to_string(campaignId) + ", videoUrl=" + text(videoUrl) +
           ", creativeUrl=" + text(creativeUrl) + ", videoReward=" + std::to_string(videoReward) +
           ", campaignIsCrossPromo=" + std::to_string(campaignIsCrossPromo) + ">";
}
