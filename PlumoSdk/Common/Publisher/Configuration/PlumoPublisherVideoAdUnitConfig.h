/*
 * Keeps the video ad unit's settings as plain fields that the constructor fills and the setters
 * can replace without checks. PlumoDefaultPublisher::loadAdUnit() uses the offers type and the two
 * daily caps to choose offers.
 */
#pragma once
// The publisher configuration's video ad unit section: which offers the rewarded video unit may show,
// its daily caps, and its skip, mute, rating and close-button rules. A value object.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// The numbers match the constructor's table of names. loadAdUnit() handles none, any and
// cross-promotion by name and filters for regular offers otherwise.
enum PlumoVideoOffersType : unsigned {
    PlumoVideoOffersTypeNone = 0,
    PlumoVideoOffersTypeAny = 1,
    PlumoVideoOffersTypeCrossPromo = 2,
    PlumoVideoOffersTypeRegular = 3
};

class PlumoPublisherVideoAdUnitConfig {
public:
    explicit PlumoPublisherVideoAdUnitConfig(const nlohmann::json* dictionary);

    unsigned offersType() const { return m_offersType; }
    bool skipToStore() const { return m_skipToStore; }
    int skipAfterSecs() const { return m_skipAfterSecs; }
    bool muteOn() const { return m_muteOn; }
    double ratingsMin() const { return m_ratingsMin; }
    int totalDailyCap() const { return m_totalDailyCap; }
    int offerDailyCap() const { return m_offerDailyCap; }
    int closeButtonAfterSecs() const { return m_closeButtonAfterSecs; }
    float closeButtonAfterSecsFactor() const { return m_closeButtonAfterSecsFactor; }
    void setOffersType(unsigned v) { m_offersType = v; }

    std::string description() const;

    void setCloseButtonAfterSecs(int v) { m_closeButtonAfterSecs = v; }
    void setCloseButtonAfterSecsFactor(float v) { m_closeButtonAfterSecsFactor = v; }
    void setMuteOn(bool v) { m_muteOn = v; }
    void setOfferDailyCap(int v) { m_offerDailyCap = v; }
    void setRatingsMin(double v) { m_ratingsMin = v; }
    void setSkipAfterSecs(int v) { m_skipAfterSecs = v; }
    void setSkipToStore(bool v) { m_skipToStore = v; }
    void setTotalDailyCap(int v) { m_totalDailyCap = v; }

private:
    unsigned m_offersType = PlumoVideoOffersTypeNone;
    bool m_skipToStore = false;
    int m_skipAfterSecs = -1;
    bool m_muteOn = false;
    double m_ratingsMin = 3.5;
    // loadAdUnit() cancels once the count it is given reaches this cap: with 2, counts 0 and 1
    // pass and 2 does not. Test mode skips the check.
    int m_totalDailyCap = 2;
    // Compared in the same way with the count of a single offer, so with 1 an offer counted once
    // is left out.
    int m_offerDailyCap = 1;
    int m_closeButtonAfterSecs = 8;
    float m_closeButtonAfterSecsFactor = 2.0f;
};
