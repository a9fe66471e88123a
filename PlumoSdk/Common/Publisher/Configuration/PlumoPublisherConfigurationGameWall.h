/*
 * Holds the game wall settings as plain fields with initial values, which the constructor
 * overwrites from JSON and the setters can replace one by one. Choices are stored as bare numbers
 * that match the enums here, so a setter accepts a number outside them without a check. The
 * derived methods compute their answer from the current fields at each call, so they follow a
 * setter at once. The optional fields tell "not configured" from "configured but empty".
 */
#pragma once
// The publisher configuration's game wall section: switches, layouts per orientation, sound control,
// video reward and impression caps and periods, and the slot plan. The offers model copies it when it
// is rebuilt; a value object built on the publisher worker's queue, then only read.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// These numbers are the keys of layoutMap() and also the positions in the constructor's table of
// orientation names, so the two have to change together.
enum PlumoGameWallOrientation : int { PORTRAIT = 0, LANDSCAPE_LEFT = 1, LANDSCAPE_RIGHT = 2 };
// Numbering starts at 1 because the constructor uses 0 for a name it does not know and drops it.
enum PlumoGameWallLayoutUnit : int { OFFER_LIST = 1, OFFER_VIDEO = 2, CONNECTED_BANNER = 3, CONNECTED_LIST = 4 };
// The values equal the positions in the constructor's table of sound names; inserting one in the
// middle would shift the meaning of the texts after it.
enum PlumoGameWallSoundControl : unsigned { SOUND_ON = 0, SOUND_OFF = 1, SOUND_ON_ONCE = 2, SOUND_OFF_ONCE = 3 };
enum PlumoGameWallRewards : unsigned {
    PlumoGameWallRewardsNone = 0,
    PlumoGameWallRewardsOnce = 1,
    PlumoGameWallRewardsAppSession = 2,
    PlumoGameWallRewardsDaily = 3,
};
// Unlike the rewards enum there is no value for "none", so the numbers of the two are not
// interchangeable: the app session is 1 here and 2 there.
enum PlumoGameWallImpressionsPeriod : unsigned {
    PlumoGameWallImpressionsPeriodOnce = 0,
    PlumoGameWallImpressionsPeriodAppSession = 1,
    PlumoGameWallImpressionsPeriodDaily = 2,
};

// The references handed out by the getters point into the object, so they last no longer than it
// does and show what a later setter stores.
class PlumoPublisherConfigurationGameWall {
public:
    // A null or empty dictionary gives the section's defaults; it never fails.
    explicit PlumoPublisherConfigurationGameWall(const nlohmann::json* dictionary);

    // The host whose inner apps come first unless the section says otherwise.
    static constexpr const char* kInnerAppsFirstAppId = "plumocorvofriends";

    bool showFooter() const { return m_showFooter; }
    bool showHeaderVc() const { return m_showHeaderVc; }
    bool showOfferText() const { return m_showOfferText; }
    bool showOfferVC() const { return m_showOfferVC; }
    bool startMuted() const { return m_startMuted; }
    const std::optional<nlohmann::json>& l10nOfferText() const { return m_l10nOfferText; }
    bool showOfferDescription() const { return m_showOfferDescription; }
    // Unset when the section was empty. Otherwise an orientation missing from the section has no
    // key, so look it up with find() and not at().
    const std::optional<std::map<int, std::vector<int>>>& layoutMap() const { return m_layoutMap; }
    unsigned soundCtrl() const { return m_soundCtrl; }
    int numberOfWatchedOffers() const { return m_numberOfWatchedOffers; }
    bool autoPlayEnabled() const { return m_autoPlayEnabled; }
    unsigned rewardsPeriod() const { return m_rewardsPeriod; }
    int rewardsCap() const { return m_rewardsCap; }
    // In milliseconds, although the section gives it in seconds.
    std::int64_t appSessionPeriod() const { return m_appSessionPeriod; }
    unsigned impressionsPeriod() const { return m_impressionsPeriod; }
    int impressionsCap() const { return m_impressionsCap; }
    bool xPromoVideoButtonEnabled() const { return m_xPromoVideoButtonEnabled; }
    bool xPromoOnlyVideoEnabled() const { return m_xPromoOnlyVideoEnabled; }
    bool videoUnitRegularOffersFirst() const { return m_videoUnitRegularOffersFirst; }
    bool showFreeLabel() const { return m_showFreeLabel; }
    const std::optional<nlohmann::json>& slotPlan() const { return m_slotPlan; }
    bool showInnerAppsFirst() const { return m_showInnerAppsFirst; }

    // What the offers model derives from the section.
    bool xPromoIconsEnabled(int orientation) const;
    // Derived from the sound control alone, without regard to m_startMuted: values 1 and 3 give
    // true, 0 and 2 give false.
    bool videosStartMuted() const { return m_soundCtrl == SOUND_OFF || m_soundCtrl == SOUND_OFF_ONCE; }
    // True for the two "once" values, 2 and 3, whichever sound state they begin with.
    bool tracksFirstMute() const { return m_soundCtrl == SOUND_ON_ONCE || m_soundCtrl == SOUND_OFF_ONCE; }
    // Tests for anything but 0, so a number outside the enum set through setRewardsPeriod() counts
    // as enabled.
    bool videoRewardsEnabled() const { return m_rewardsPeriod != PlumoGameWallRewardsNone; }
    // One flag per slot plan text: NO for "AD_UNIT", YES for any other.
    std::vector<bool> promoSlotPlan() const;

    std::string description() const;

    // Takes milliseconds; the conversion from seconds happens in the constructor and not here.
    void setAppSessionPeriod(std::int64_t v) { m_appSessionPeriod = v; }
    void setAutoPlayEnabled(bool v) { m_autoPlayEnabled = v; }
    void setImpressionsCap(int v) { m_impressionsCap = v; }
    void setImpressionsPeriod(unsigned v) { m_impressionsPeriod = v; }
    void setL10nOfferText(std::optional<nlohmann::json> v) { m_l10nOfferText = std::move(v); }
    void setLayoutMap(std::optional<std::map<int, std::vector<int>>> v) { m_layoutMap = std::move(v); }
    void setNumberOfWatchedOffers(int v) { m_numberOfWatchedOffers = v; }
    void setRewardsCap(int v) { m_rewardsCap = v; }
    void setRewardsPeriod(unsigned v) { m_rewardsPeriod = v; }
    void setShowFooter(bool v) { m_showFooter = v; }
    void setShowFreeLabel(bool v) { m_showFreeLabel = v; }
    void setShowHeaderVc(bool v) { m_showHeaderVc = v; }
    void setShowInnerAppsFirst(bool v) { m_showInnerAppsFirst = v; }
    void setShowOfferDescription(bool v) { m_showOfferDescription = v; }
    void setShowOfferText(bool v) { m_showOfferText = v; }
    void setShowOfferVC(bool v) { m_showOfferVC = v; }
    // Passing nothing leaves the plan unset and promoSlotPlan() empty, as the default plan is
    // filled in by the constructor alone.
    void setSlotPlan(std::optional<nlohmann::json> v) { m_slotPlan = std::move(v); }
    void setSoundCtrl(unsigned v) { m_soundCtrl = v; }
    void setStartMuted(bool v) { m_startMuted = v; }
    void setVideoUnitRegularOffersFirst(bool v) { m_videoUnitRegularOffersFirst = v; }
    void setXPromoOnlyVideoEnabled(bool v) { m_xPromoOnlyVideoEnabled = v; }
    void setXPromoVideoButtonEnabled(bool v) { m_xPromoVideoButtonEnabled = v; }

private:
    bool m_showFooter = true;
    bool m_showHeaderVc = false;
    bool m_showOfferText = false;
    bool m_showOfferVC = false;
    bool m_startMuted = true;
    std::optional<nlohmann::json> m_l10nOfferText;
    bool m_showOfferDescription = false;
    std::optional<std::map<int, std::vector<int>>> m_layoutMap;
    unsigned m_soundCtrl = SOUND_ON;
    int m_numberOfWatchedOffers = 3;
    bool m_autoPlayEnabled = true;
    unsigned m_rewardsPeriod = PlumoGameWallRewardsOnce;
    int m_rewardsCap = 1;
    // 900000 milliseconds are 15 minutes.
    std::int64_t m_appSessionPeriod = 900000;
    unsigned m_impressionsPeriod = PlumoGameWallImpressionsPeriodOnce;
    int m_impressionsCap = 2;
    bool m_xPromoVideoButtonEnabled = true;
    bool m_xPromoOnlyVideoEnabled = false;
    bool m_videoUnitRegularOffersFirst = true;
    bool m_showFreeLabel = true;
    std::optional<nlohmann::json> m_slotPlan;
    bool m_showInnerAppsFirst = false;
};
