/*
 * Passes load and show requests to the shared manager and relays the manager's callbacks to the
 * host's delegates. Each request first stores its delegate, then hands over the unit itself as the
 * manager's delegate, so events come back through the overrides below. Load outcomes go to the
 * load delegate, appearance notices and the reward to the show delegate; without the matching
 * delegate an event is dropped.
 */
#include "PlumoSdk/Common/videounit/PlumoVideoAdUnit.h"

// The private constructor rules out std::make_shared. The shared owner must exist before a load or
// show, since both call shared_from_this.
std::shared_ptr<PlumoVideoAdUnit> PlumoVideoAdUnit::init() {
    return std::shared_ptr<PlumoVideoAdUnit>(new PlumoVideoAdUnit());
}

void PlumoVideoAdUnit::loadUnitWithDelegate(const std::string& adUnitId,
                                            std::shared_ptr<PlumoVideoAdUnitLoadDelegate> delegate) {
    // Stored before the manager is called, because the outcome can arrive during that call.
    if (delegate)
        m_loadUnitDelegate = std::move(delegate);
    PlumoVideoAdUnitManager::sharedManager().loadUnitWithTestModeWithDelegate(adUnitId, adUnitId == kTestAdUnitId,
                                                                              shared_from_this());
}

bool PlumoVideoAdUnit::showUnitWithDelegateFromParent(const std::string& adUnitId,
                                                      std::shared_ptr<PlumoVideoAdUnitShowDelegate> delegate,
                                                      const std::shared_ptr<pf::ViewController>& parent) {
    // As with loading, a null delegate keeps the earlier one, which then hears this showing too.
    if (delegate)
        m_showUnitDelegate = std::move(delegate);
    // Test mode follows from the id alone, by an exact, case-sensitive match with kTestAdUnitId.
    return PlumoVideoAdUnitManager::sharedManager().showUnitWithTestModeWithDelegateFromParent(
        adUnitId, adUnitId == kTestAdUnitId, shared_from_this(), parent);
}

void PlumoVideoAdUnit::loadSucceeded(const std::string& adUnitId) {
    if (m_loadUnitDelegate)
        m_loadUnitDelegate->loadSucceeded(adUnitId);
}

void PlumoVideoAdUnit::loadFailed(const std::string& adUnitId) {
    if (m_loadUnitDelegate)
        m_loadUnitDelegate->loadFailed(adUnitId);
}

void PlumoVideoAdUnit::unitWillShow(const std::string& adUnitId) {
    if (m_showUnitDelegate)
        m_showUnitDelegate->unitWillShow(adUnitId);
}

void PlumoVideoAdUnit::unitDidShow(const std::string& adUnitId) {
    if (m_showUnitDelegate)
        m_showUnitDelegate->unitDidShow(adUnitId);
}

void PlumoVideoAdUnit::unitWillHide(const std::string& adUnitId) {
    if (m_showUnitDelegate)
        m_showUnitDelegate->unitWillHide(adUnitId);
}

void PlumoVideoAdUnit::unitClosed(const std::string& adUnitId) {
    if (m_showUnitDelegate)
        m_showUnitDelegate->unitClosed(adUnitId);
}

void PlumoVideoAdUnit::issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& reward, const std::string& adUnitId) {
    if (m_showUnitDelegate)
        m_showUnitDelegate->issueRewardAdUnitId(reward, adUnitId);
}
