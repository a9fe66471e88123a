/*
 * Turns a provider's load, reward and dismissal events into delegate calls. The report methods go
 * through one template that checks for a delegate and holds the provider during the call, while
 * delayed work goes through performLater, whose queued closure holds the provider too.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

// Every delayed call holds its provider, so none can be pending once it goes.
Y4AdRewardsProviderBase::~Y4AdRewardsProviderBase() = default;

// The reset to 1 comes first, so an amount from an earlier pack is not kept when the delegate is
// absent or gives none: after 5, an empty answer yields 1.
void Y4AdRewardsProviderBase::updateAmountRewardedDefaultFromPack() {
    m_amountRewardedDefault = 1;
    if (m_delegate)
        if (auto amount = m_delegate->adRewardsGetRewardedAmountFromPack(*this))
            m_amountRewardedDefault = *amount;
}

// With no delegate the event is dropped, not queued for one set later.
template <class F> void Y4AdRewardsProviderBase::report(F&& f) {
    if (!m_delegate)
        return;
    // Held until the delegate returns: the controller may drop its last reference while it handles the
    // report (a per-sequence provider that fails leaves the queue).
    std::shared_ptr<Y4AdRewardsProviderBase> keep = weak_from_this().lock();
    f(*m_delegate);
}

void Y4AdRewardsProviderBase::reportReady() {
    report([this](Y4AdRewardsDelegate& d) { d.adRewardsAdReady(*this); });
}

void Y4AdRewardsProviderBase::reportFailed() {
    report([this](Y4AdRewardsDelegate& d) { d.adRewardsAdFailedToLoad(*this); });
}

void Y4AdRewardsProviderBase::reportReward() {
    report(
        [this](Y4AdRewardsDelegate& d) { d.adRewardsAdRewardCompleteAmountRewarded(*this, m_amountRewardedDefault); });
}

void Y4AdRewardsProviderBase::reportDismissed() {
    report([this](Y4AdRewardsDelegate& d) { d.adRewardsAdDissmised(*this); });
}

void Y4AdRewardsProviderBase::reportWillBeShown() {
    report([this](Y4AdRewardsDelegate& d) { d.adRewardsAdWillBeShown(*this); });
}

// Queued under this, the same target cancelPendingCalls uses. weak_from_this().lock() gives null
// instead of throwing when no shared_ptr owns the provider, and then nothing is held.
void Y4AdRewardsProviderBase::performLater(const std::string& operation, double delay, std::function<void()> fn) {
    pf::RunLoop::main().performAfterDelay(this, operation, delay,
                                          [keep = weak_from_this().lock(), fn = std::move(fn)] { fn(); });
}

void Y4AdRewardsProviderBase::reportReadySoon() {
    performLater("reportReady", 0.01, [this] { reportReady(); });
}

void Y4AdRewardsProviderBase::cancelPendingCalls() {
    pf::RunLoop::main().cancelPreviousPerformRequests(this);
}

// A number becomes its JSON text, so 123 gives "123". An empty string, or a value of another type,
// falls through to the app's id.
std::optional<std::string> Y4AdRewardsProviderBase::idFromParamsOr(const std::string& paramKey,
                                                                   const std::optional<std::string>& appId) const {
    if (auto params = dynamicParams(); params && params->is_object()) {
        if (auto it = params->find(paramKey); it != params->end()) {
            if (it->is_string() && !it->get<std::string>().empty())
                return it->get<std::string>();
            if (it->is_number())
                return it->dump();
        }
    }
    if (Y4AdManager::areHarcodedPlacementsDisabled())
        return std::nullopt;
    return appId;
}
