#pragma once
// The base of every rewarded video provider: the record the rewarded controller fills in (ids, names,
// dynamic parameters, queue position), the amount one video gives, and the two operations an adapter
// overrides. Providers report to their delegate (the controller) through Y4AdRewardsDelegate, which
// they do not own. Network adapters are shared instances for the process; server-to-server providers
// are made anew for every load sequence and owned by the controller. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Y4AdProviderRecord.h"

namespace pf {
class ViewController;
}

class Y4AdRewardsProviderBase;

// How providers report; the rewarded controller is the implementation. Reports may arrive off the main
// thread (the controller moves them), except the will-be-shown report.
class Y4AdRewardsDelegate {
public:
    virtual ~Y4AdRewardsDelegate() = default;
    virtual void adRewardsAdReady(Y4AdRewardsProviderBase& provider) = 0;
    virtual void adRewardsAdFailedToLoad(Y4AdRewardsProviderBase& provider) = 0;
    virtual void adRewardsAdRewardCompleteAmountRewarded(Y4AdRewardsProviderBase& provider, int amount) = 0;
    virtual void adRewardsAdDissmised(Y4AdRewardsProviderBase& provider) = 0;
    virtual void adRewardsAdWillBeShown(Y4AdRewardsProviderBase& provider) = 0;
    virtual std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() = 0;
    // Optional: the amount one video of this provider gives; empty when the delegate does not say.
    virtual std::optional<int> adRewardsGetRewardedAmountFromPack(Y4AdRewardsProviderBase&) { return std::nullopt; }
};

class Y4AdRewardsProviderBase : public std::enable_shared_from_this<Y4AdRewardsProviderBase>,
                                public Y4AdProviderRecord {
public:
    explicit Y4AdRewardsProviderBase(Y4AdRewardsDelegate* delegate = nullptr) : m_delegate(delegate) {}
    virtual ~Y4AdRewardsProviderBase();

    // YES when the network was asked (ready or failed follows, or the controller's timeout); NO without
    // a report when an id is missing, a gate is closed or the library cannot be used.
    virtual bool loadAd() { return false; }
    virtual bool displayAd() { return false; }

    int getAmountRewarded() const { return m_amountRewardedDefault; }
    static std::string getAmountRewardedStringForAmount(int amount) { return std::to_string(amount); }
    void updateAmountRewardedDefaultFromPack();

    Y4AdRewardsDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4AdRewardsDelegate* d) { m_delegate = d; }
    int amountRewardedDefault() const { return m_amountRewardedDefault; }
    void setAmountRewardedDefault(int v) { m_amountRewardedDefault = v; }
    bool isNativeApp() const { return m_isNativeApp; }
    void setIsNativeApp(bool v) { m_isNativeApp = v; }

protected:
    // Reports to the delegate. The provider stays alive until the report returns, even when the
    // delegate drops the last reference to it while handling the report.
    void reportReady();
    void reportFailed();
    void reportReward();
    void reportDismissed();
    void reportWillBeShown();
    // A delayed call on the main run loop that holds the provider until it has run (or is cancelled),
    // so a report inside it cannot pull the provider from under the rest of the call.
    void performLater(const std::string& operation, double delay, std::function<void()> fn);
    // The ready report as a delayed call 0.01 s later, never from inside loadAd.
    void reportReadySoon();
    // Cancels every delayed call the provider scheduled on itself.
    void cancelPendingCalls();
    std::shared_ptr<pf::ViewController> parentController() const {
        return m_delegate ? m_delegate->fullScreenAdControllerParent() : nullptr;
    }
    // An id from the dynamic parameters' key, else (unless hard-coded ids are disabled) the app's id.
    std::optional<std::string> idFromParamsOr(const std::string& paramKey,
                                              const std::optional<std::string>& appId) const;

    Y4AdRewardsDelegate* m_delegate = nullptr;
    int m_amountRewardedDefault = 1;
    bool m_isNativeApp = false;

private:
    template <class F> void report(F&& f);
};
