#pragma once
// The rewarded provider over the maker's own cross-promotion SDK: its rewarded video ad unit
// "VIDEO_AD", loaded on the next turn of the run loop and shown over the controller's screen. A shared
// instance for the process (Y4AdRewardsAdapters); main thread.
#include <memory>
#include <string>

#include "PlumoSdk/Common/videounit/PlumoVideoAdUnit.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

class Y4AdRewardsPlumo : public Y4AdRewardsProviderBase,
                         public PlumoVideoAdUnitLoadDelegate,
                         public PlumoVideoAdUnitShowDelegate {
public:
    static std::shared_ptr<Y4AdRewardsPlumo> sharedPlumo();
    static std::string getAdUnitId() { return PlumoVideoAdUnit::kAdUnitId; }

    bool loadAd() override;
    bool displayAd() override;
    void loadAdAfterDelay();
    const std::shared_ptr<PlumoVideoAdUnit>& plumoVideoAdUnit() const { return m_plumoVideoAdUnit; }

    void loadSucceeded(const std::string& adUnitId) override;
    void loadFailed(const std::string& adUnitId) override;
    void issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& reward, const std::string& adUnitId) override;
    void unitWillShow(const std::string& adUnitId) override;
    void unitDidShow(const std::string& adUnitId) override;
    void unitWillHide(const std::string& adUnitId) override;
    void unitClosed(const std::string& adUnitId) override;

private:
    std::shared_ptr<PlumoVideoAdUnit> m_plumoVideoAdUnit;
};
