#pragma once
// The SDK's rewarded video as an ad product for a host's ad layer: load an ad unit by its id
// ("VIDEO_AD"; "VIDEO_AD_TEST" for test mode), show it from a host screen, and hear the load outcome,
// the appearance notices and the reward through two delegates, which the unit holds. A thin front of
// the shared PlumoVideoAdUnitManager. Made by the host through init(), shared, main thread.
#include <memory>
#include <string>

#include "PlumoSdk/Common/videounit/PlumoVideoAdUnitManager.h"

class PlumoVideoAdUnitLoadDelegate {
public:
    virtual ~PlumoVideoAdUnitLoadDelegate() = default;
    virtual void loadSucceeded(const std::string& /*adUnitId*/) {}
    virtual void loadFailed(const std::string& /*adUnitId*/) {}
};

class PlumoVideoAdUnitShowDelegate {
public:
    virtual ~PlumoVideoAdUnitShowDelegate() = default;
    // reward: none when the publisher has no configuration.
    virtual void issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& /*reward*/, const std::string& /*adUnitId*/) {}
    virtual void unitClosed(const std::string& /*adUnitId*/) {}
    virtual void unitWillShow(const std::string& /*adUnitId*/) {}
    virtual void unitDidShow(const std::string& /*adUnitId*/) {}
    virtual void unitWillHide(const std::string& /*adUnitId*/) {}
};

class PlumoVideoAdUnit : public PlumoVideoAdUnitManagerDelegate, public std::enable_shared_from_this<PlumoVideoAdUnit> {
public:
    static constexpr const char* kAdUnitId = "VIDEO_AD";
    static constexpr const char* kTestAdUnitId = "VIDEO_AD_TEST";

    // A new unit: the only way to make one, as loading and showing hand the unit to the shared
    // manager as a shared owner.
    static std::shared_ptr<PlumoVideoAdUnit> init();
    PlumoVideoAdUnit(const PlumoVideoAdUnit&) = delete;
    PlumoVideoAdUnit& operator=(const PlumoVideoAdUnit&) = delete;

    // A missing delegate keeps the one given before. The outcome arrives before this returns.
    void loadUnitWithDelegate(const std::string& adUnitId, std::shared_ptr<PlumoVideoAdUnitLoadDelegate> delegate);
    void loadUnitWithDelegateAndIndex(const std::string& adUnitId, std::shared_ptr<PlumoVideoAdUnitLoadDelegate> d,
                                      int /*index*/) {
        loadUnitWithDelegate(adUnitId, std::move(d));
    }
    // True when the video screen is being presented; false: nothing shows and nothing follows.
    bool showUnitWithDelegateFromParent(const std::string& adUnitId,
                                        std::shared_ptr<PlumoVideoAdUnitShowDelegate> delegate,
                                        const std::shared_ptr<pf::ViewController>& parent);

    const std::shared_ptr<PlumoVideoAdUnitLoadDelegate>& loadUnitDelegate() const { return m_loadUnitDelegate; }
    const std::shared_ptr<PlumoVideoAdUnitShowDelegate>& showUnitDelegate() const { return m_showUnitDelegate; }

    void loadSucceeded(const std::string& adUnitId) override;
    void loadFailed(const std::string& adUnitId) override;
    void unitWillShow(const std::string& adUnitId) override;
    void unitDidShow(const std::string& adUnitId) override;
    void unitWillHide(const std::string& adUnitId) override;
    void unitClosed(const std::string& adUnitId) override;
    void issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& reward, const std::string& adUnitId) override;

private:
    PlumoVideoAdUnit() = default;

    std::shared_ptr<PlumoVideoAdUnitLoadDelegate> m_loadUnitDelegate;
    std::shared_ptr<PlumoVideoAdUnitShowDelegate> m_showUnitDelegate;
};
