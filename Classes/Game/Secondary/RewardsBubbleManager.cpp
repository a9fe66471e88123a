/*
 * Holds the shown bubbles in order of arrival, newest at the back, and passes the right to hide by
 * itself along that order. Adding a bubble stops the others; removing one resumes whichever is
 * then last. The list owns the bubbles, while the last one is also remembered weakly.
 */
#include "Classes/Game/Secondary/RewardsBubbleManager.h"

#include <algorithm>

RewardsBubbleManager& RewardsBubbleManager::sharedManager() {
    static RewardsBubbleManager manager;
    return manager;
}

void RewardsBubbleManager::addRewardsBubble(const std::shared_ptr<pf::View>& bubble) {
    if (!bubble)
        return;
    m_rewardsBubbles.push_back(bubble);
    m_lastBubble = bubble;
    cancelRewardsBubblesAutoHide(bubble);
}

void RewardsBubbleManager::removeRewardsBubble(const std::shared_ptr<pf::View>& bubble) {
    // Drops every entry for this bubble, should it have been added twice.
    m_rewardsBubbles.erase(std::remove(m_rewardsBubbles.begin(), m_rewardsBubbles.end(), bubble),
                           m_rewardsBubbles.end());
    m_lastBubble.reset();
    if (!m_rewardsBubbles.empty())
        m_lastBubble = m_rewardsBubbles.back();
    // With an empty list this passes null, which the callee ignores.
    resumeRewardsBubblesAutoHide(m_lastBubble.lock());
}

void RewardsBubbleManager::cancelRewardsBubblesAutoHide(const std::shared_ptr<pf::View>& spared) {
    for (const auto& b : m_rewardsBubbles)
        if (b != spared)
            if (auto* r = dynamic_cast<RewardsBubble*>(b.get()))
                r->cancelAutoHide();
}

void RewardsBubbleManager::resumeRewardsBubblesAutoHide(const std::shared_ptr<pf::View>& bubble) {
    if (!bubble || std::find(m_rewardsBubbles.begin(), m_rewardsBubbles.end(), bubble) == m_rewardsBubbles.end())
        return;
    if (auto* r = dynamic_cast<RewardsBubble*>(bubble.get()))
        r->resumeAutoHide();
}

void RewardsBubbleManager::removeAllShownBubbles() {
    cancelRewardsBubblesAutoHide();
    // The list is emptied before the views are taken down, so a bubble that calls
    // removeRewardsBubble from there cannot disturb the loop. The local copy keeps the views alive
    // meanwhile.
    auto bubbles = std::move(m_rewardsBubbles);
    m_rewardsBubbles.clear();
    for (const auto& b : bubbles)
        b->removeFromSuperview();
    m_lastBubble.reset();
}
