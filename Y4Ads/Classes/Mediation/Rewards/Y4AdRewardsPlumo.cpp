/*
 * Turns the ad unit's callbacks into provider reports. loadAd only queues the request; the unit
 * then calls back on this same object, first as its load delegate and later as its show delegate.
 * A callback logs its line and, where the base class has a matching report, passes the event on.
 * The unit object is created by the first queued load and reused by later ones, so displayAd
 * depends on such a load having run.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsPlumo.h"

#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"

namespace {

void adRewardsPlumoLog(const std::string& text) {
    Y4AdLogSystem::logToFile("Plumo: " + text);
}

} // namespace

std::shared_ptr<Y4AdRewardsPlumo> Y4AdRewardsPlumo::sharedPlumo() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsPlumo>();
}

bool Y4AdRewardsPlumo::loadAd() {
    performLater("loadAdAfterDelay", 0, [this] { loadAdAfterDelay(); });
    // True says only that a load was queued; loadSucceeded or loadFailed brings the outcome.
    return true;
}

void Y4AdRewardsPlumo::loadAdAfterDelay() {
    if (!m_plumoVideoAdUnit)
        m_plumoVideoAdUnit = PlumoVideoAdUnit::init();
    // The unit holds its delegates; the adapter lives for the process all the same.
    m_plumoVideoAdUnit->loadUnitWithDelegate(getAdUnitId(),
                                             std::shared_ptr<PlumoVideoAdUnitLoadDelegate>(shared_from_this(), this));
}

bool Y4AdRewardsPlumo::displayAd() {
    // No unit exists until loadAdAfterDelay has run.
    if (!m_plumoVideoAdUnit)
        return false;
    return m_plumoVideoAdUnit->showUnitWithDelegateFromParent(
        getAdUnitId(), std::shared_ptr<PlumoVideoAdUnitShowDelegate>(shared_from_this(), this), parentController());
}

void Y4AdRewardsPlumo::loadSucceeded(const std::string& adUnitId) {
    adRewardsPlumoLog("load succeeded for ad unit: " + adUnitId);
    reportReady();
}

void Y4AdRewardsPlumo::loadFailed(const std::string& adUnitId) {
    adRewardsPlumoLog("load failed for ad unit: " + adUnitId);
    reportFailed();
}

// The reward object is ignored: reportReward takes no amount or kind.
void Y4AdRewardsPlumo::issueRewardAdUnitId(const std::shared_ptr<PlumoReward>&, const std::string& adUnitId) {
    adRewardsPlumoLog("issue reward for ad unit: " + adUnitId);
    reportReward();
}

void Y4AdRewardsPlumo::unitWillShow(const std::string& adUnitId) {
    adRewardsPlumoLog("ad unit: " + adUnitId + " will be shown");
    reportWillBeShown();
}

void Y4AdRewardsPlumo::unitDidShow(const std::string& adUnitId) {
    adRewardsPlumoLog("ad unit: " + adUnitId + " did show");
}

void Y4AdRewardsPlumo::unitWillHide(const std::string& adUnitId) {
    adRewardsPlumoLog("ad unit: " + adUnitId + " will hide");
}

void Y4AdRewardsPlumo::unitClosed(const std::string& adUnitId) {
    adRewardsPlumoLog("ad unit: " + adUnitId + " closed");
    reportDismissed();
}
