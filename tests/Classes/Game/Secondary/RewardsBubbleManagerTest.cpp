/*
 * Checks how the shared bubble manager decides which shown bubble may hide itself. Bubbles write
 * each cancel or resume they receive into g_calls, and the test compares that log, the newest
 * bubble and the count after adding and removing. The manager and the log outlive a test, so both
 * are emptied before use.
 */
#include "Classes/Game/Secondary/RewardsBubbleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

struct Bubble : pf::View, RewardsBubble {
    explicit Bubble(std::string n) : name(std::move(n)) {}
    std::string name;
    void cancelAutoHide() override { g_calls.push_back("cancel " + name); }
    void resumeAutoHide() override { g_calls.push_back("resume " + name); }
};

TEST(RewardsBubbleManagerTest, OnlyTheNewestHidesItselfAndRemovingItResumesThePrevious) {
    auto& manager = RewardsBubbleManager::sharedManager();
    manager.removeAllShownBubbles();
    g_calls.clear();
    auto parent = pf::View::make<pf::View>();
    auto a = pf::View::make<Bubble>("a"), b = pf::View::make<Bubble>("b"), c = pf::View::make<Bubble>("c");
    auto plain = pf::View::make<pf::View>(); // answers neither
    for (auto v : {std::static_pointer_cast<pf::View>(a), std::static_pointer_cast<pf::View>(b)})
        parent->addSubview(v);
    manager.addRewardsBubble(a);
    manager.addRewardsBubble(b);
    manager.addRewardsBubble(c);
    // Adding cancels the bubbles already shown, not just the latest: a brings no call, b cancels
    // a, and c cancels a and b, which makes three entries.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"cancel a", "cancel a", "cancel b"}));
    EXPECT_EQ(manager.lastBubble(), c);
    EXPECT_EQ(manager.getShownBubbleCount(), 3);

    g_calls.clear();
    manager.removeRewardsBubble(c);
    EXPECT_EQ(g_calls, std::vector<std::string>{"resume b"});
    EXPECT_EQ(manager.lastBubble(), b);

    manager.addRewardsBubble(plain);
    // Drops whatever adding plain logged, so only the resume is judged.
    g_calls.clear();
    manager.resumeRewardsBubblesAutoHide();
    EXPECT_TRUE(g_calls.empty()) << "the newest answers nothing";

    manager.removeAllShownBubbles();
    EXPECT_EQ(manager.getShownBubbleCount(), 0);
    EXPECT_FALSE(manager.lastBubble());
    EXPECT_FALSE(a->superview());
    EXPECT_FALSE(b->superview());
}

} // namespace
