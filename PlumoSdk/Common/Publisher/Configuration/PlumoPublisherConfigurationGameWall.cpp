/*
 * Turns the game wall section's JSON into typed fields and derives a few answers from them. The
 * constructor does the reading in one pass: text choices become enum numbers through lookup(), and
 * integers are clamped to the width of their field. Layout names become numbers grouped by
 * orientation, which xPromoIconsEnabled() searches later. The slot plan stays JSON until
 * promoSlotPlan() turns it into flags.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationGameWall.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

using C = PlumoAbstractConfiguration;

namespace {

// The index of text in table, or fallback for a missing, empty or unknown text.
template <size_t N>
unsigned lookup(const std::optional<std::string>& text, const char* const (&table)[N], unsigned fallback) {
    // The match is exact and case-sensitive, and the position found is used as the enum value, so
    // a table passed here must list its texts in the order of the enum's numbers.
    if (text)
        for (size_t i = 0; i < N; ++i)
            if (*text == table[i])
                return static_cast<unsigned>(i);
    return fallback;
}

} // namespace

PlumoPublisherConfigurationGameWall::PlumoPublisherConfigurationGameWall(const nlohmann::json* dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    // An empty section keeps the initial values. The layout map and slot plan then stay unset, so
    // promoSlotPlan() gives an empty list and not the default plan filled in below.
    if (d.empty())
        return;
    // These six reads pass no fallback, so in a nonempty section a missing key takes readBool's
    // own default and not the field's initial value.
    m_showFooter = C::readBool(d, "showFooter");
    m_showHeaderVc = C::readBool(d, "headerShowVc");
    m_showOfferText = C::readBool(d, "offerShowText");
    m_showOfferDescription = C::readBool(d, "offerShowDsc");
    m_showOfferVC = C::readBool(d, "offerShowVc");
    m_startMuted = C::readBool(d, "startMuted");
    m_l10nOfferText = C::readValue(d, "offerText");

    // From here the map exists even if no layout follows, which tells a section without layouts
    // from an empty section.
    m_layoutMap.emplace();
    const auto& layouts = C::objectOrEmpty(&d, "layouts");
    static const char* const kOrientations[] = {"PORTRAIT", "LANDSCAPE_LEFT", "LANDSCAPE_RIGHT"};
    // The blank at index 0 lines the other names up with PlumoGameWallLayoutUnit and leaves 0 to
    // mean unknown. For example, "OFFER_LIST", "OTHER", "CONNECTED_LIST" becomes {1, 4}.
    static const char* const kUnits[] = {"", "OFFER_LIST", "OFFER_VIDEO", "CONNECTED_BANNER", "CONNECTED_LIST"};
    for (int o = 0; o < 3; ++o) {
        // An absent orientation gets no entry, while one that is present without usable units gets
        // an empty list.
        if (!layouts.contains(kOrientations[o]))
            continue;
        std::vector<int> units;
        const auto& orientation = C::objectOrEmpty(&layouts, kOrientations[o]);
        if (orientation.contains("layoutUnits") && orientation["layoutUnits"].is_array())
            for (const auto& name : orientation["layoutUnits"])
                if (name.is_string())
                    if (const unsigned u = lookup(name.get<std::string>(), kUnits, 0); u != 0)
                        units.push_back(static_cast<int>(u));
        (*m_layoutMap)[o] = std::move(units);
    }

    // "SOUND_ON_ONCE" is at index 2, its enum value; a missing or unknown text gives SOUND_ON.
    static const char* const kSound[] = {"SOUND_ON", "SOUND_OFF", "SOUND_ON_ONCE", "SOUND_OFF_ONCE"};
    m_soundCtrl = lookup(C::readString(d, "soundCtrl"), kSound, SOUND_ON);

    m_numberOfWatchedOffers = pf::clampToInteger<int>(C::readInt(d, "maxWatchedOffers", m_numberOfWatchedOffers));
    m_autoPlayEnabled = C::readBool(d, "autoPlayEnabled", m_autoPlayEnabled);
    if (d.contains("rewardsPeriod")) {
        static const char* const kRewards[] = {"NONE", "ONCE", "APP_SESSION", "DAILY"};
        m_rewardsPeriod = lookup(C::readString(d, "rewardsPeriod"), kRewards, PlumoGameWallRewardsOnce);
    }
    m_rewardsCap = pf::clampToInteger<int>(C::readInt(d, "rewardsCap", m_rewardsCap));
    // The key is in seconds and the field in milliseconds: 900 becomes 900000. The clamped product
    // cannot wrap for a huge number.
    if (d.contains("appSessionPeriodSeconds"))
        m_appSessionPeriod = pf::multiplyClamped<std::int64_t>(C::readInt(d, "appSessionPeriodSeconds"), 1000);
    if (d.contains("impressionsPeriod")) {
        // This table has no "NONE", so "DAILY" is 2 here but 3 in kRewards.
        static const char* const kImpressions[] = {"ONCE", "APP_SESSION", "DAILY"};
        m_impressionsPeriod =
            lookup(C::readString(d, "impressionsPeriod"), kImpressions, PlumoGameWallImpressionsPeriodOnce);
    }
    m_impressionsCap = pf::clampToInteger<int>(C::readInt(d, "impressionsCap", m_impressionsCap));
    m_xPromoVideoButtonEnabled = C::readBool(d, "crossPromoVideoButtonEnabled", m_xPromoVideoButtonEnabled);
    m_xPromoOnlyVideoEnabled = C::readBool(d, "crossPromoOnlyVideoEnabled", m_xPromoOnlyVideoEnabled);
    m_videoUnitRegularOffersFirst = C::readBool(d, "videoUnitRegularOffersFirst", m_videoUnitRegularOffersFirst);
    m_showFreeLabel = C::readBool(d, "showFreeLabel", m_showFreeLabel);
    m_slotPlan = C::readValue(d, "slotPlan");
    // promoSlotPlan() reads this default as true, true, false.
    if (!m_slotPlan)
        m_slotPlan = nlohmann::json::array({"PROMO_UNIT", "PROMO_UNIT", "AD_UNIT"});
    if (d.contains("showInnerAppsFirst"))
        m_showInnerAppsFirst = C::readBool(d, "showInnerAppsFirst");
    else
        m_showInnerAppsFirst = PlumoUtils::getAppId() == kInnerAppsFirstAppId;
}

// An unset map or an orientation without an entry counts as no icons; units {2, 1} give true
// because 1 is OFFER_LIST.
bool PlumoPublisherConfigurationGameWall::xPromoIconsEnabled(int orientation) const {
    if (!m_layoutMap)
        return false;
    const auto it = m_layoutMap->find(orientation);
    if (it == m_layoutMap->end())
        return false;
    for (int u : it->second)
        if (u == OFFER_LIST)
            return true;
    return false;
}

std::vector<bool> PlumoPublisherConfigurationGameWall::promoSlotPlan() const {
    std::vector<bool> plan;
    // A slot that is not text also counts as a promo slot, so the flags keep the plan's length and
    // order.
    if (m_slotPlan && m_slotPlan->is_array())
        for (const auto& slot : *m_slotPlan)
            plan.push_back(!(slot.is_string() && slot.get<std::string>() == "AD_UNIT"));
    return plan;
}

std::string PlumoPublisherConfigurationGameWall::description() const {
    return "<PlumoPublisherConfigurationGameWall: showFooter=" + std::to_string(m_showFooter) +
           ", startMuted=" + std::to_string(m_startMuted) + ", soundCtrl=" + std::to_string(m_soundCtrl) +
           ", numberOfWatchedOffers=" + std::to_string(m_numberOfWatchedOffers) +
           ", autoPlayEnabled=" + std::to_string(m_autoPlayEnabled) +
           ", rewardsPeriod=" + std::to_string(m_rewardsPeriod) + ", rewardsCap=" + std::to_string(m_rewardsCap) +
           ", appSessionPeriod=" + std::to_string(m_appSessionPeriod) +
           ", impressionsPeriod=" + std::to_string(m_impressionsPeriod) +
           ", impressionsCap=" + std::to_string(m_impressionsCap) +
           ", slotPlan=" + (m_slotPlan ? m_slotPlan->dump() : std::string("nil")) +
           ", showInnerAppsFirst=" + std::to_string(m_showInnerAppsFirst) + ">";
}
