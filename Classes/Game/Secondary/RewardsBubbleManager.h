#pragma once
// Keeps the reward bubbles on show: only the newest hides itself after a while, the others wait
// until it goes. One shared instance; nothing in the app's start path shows a bubble. Main thread.
#include <memory>
#include <vector>

#include "Platform/UI/View.h"

// What a bubble may answer; both optional.
class RewardsBubble {
public:
    virtual ~RewardsBubble() = default;
    virtual void cancelAutoHide() {}
    virtual void resumeAutoHide() {}
};

class RewardsBubbleManager {
public:
    static RewardsBubbleManager& sharedManager();

    void addRewardsBubble(const std::shared_ptr<pf::View>& bubble);
    void removeRewardsBubble(const std::shared_ptr<pf::View>& bubble);
    void cancelRewardsBubblesAutoHide() { cancelRewardsBubblesAutoHide(nullptr); }
    // Every bubble but the one spared.
    void cancelRewardsBubblesAutoHide(const std::shared_ptr<pf::View>& spared);
    void resumeRewardsBubblesAutoHide() { resumeRewardsBubblesAutoHide(m_lastBubble.lock()); }
    void resumeRewardsBubblesAutoHide(const std::shared_ptr<pf::View>& bubble);
    int getShownBubbleCount() const { return int(m_rewardsBubbles.size()); }
    void removeAllShownBubbles();
    std::shared_ptr<pf::View> lastBubble() const { return m_lastBubble.lock(); }

private:
    std::vector<std::shared_ptr<pf::View>> m_rewardsBubbles;
    std::weak_ptr<pf::View> m_lastBubble;
};
