// The manager's changing flag: raised while it leaves one state and enters the next, lowered again
// before the action reaches the new state.
#include "Classes/Sharing/States/Y4UiStateManager.h"

#include <vector>

#include "support/TestEnv.h"

namespace {

// Notes the manager's flag inside each callback, so seen holds one entry per callback in the order
// they ran.
class Y4UiStateManagerTestState : public Y4UiState {
public:
    explicit Y4UiStateManagerTestState(Y4UiStateManager& manager) : m_manager(manager) {}
    void onEnter(const std::shared_ptr<Y4UiState>& previous) override {
        Y4UiState::onEnter(previous);
        seen.push_back(m_manager.stateChanging());
    }
    void onExit(const std::shared_ptr<Y4UiState>& next) override {
        Y4UiState::onExit(next);
        seen.push_back(m_manager.stateChanging());
    }
    void onActionWithObjectFromState(unsigned, const std::shared_ptr<Y4SharingFlow>&,
                                     const std::shared_ptr<Y4UiState>&) override {
        seen.push_back(m_manager.stateChanging());
    }
    std::vector<bool> seen;

private:
    // A reference, so the manager must outlive the state's callbacks.
    Y4UiStateManager& m_manager;
};

class Y4UiStateManagerTest : public corvo::test::TestEnv {};

TEST_F(Y4UiStateManagerTest, StateIsChangingOnlyWhileLeavingAndEntering) {
    Y4UiStateManager manager;
    auto first = std::make_shared<Y4UiStateManagerTestState>(manager);
    auto second = std::make_shared<Y4UiStateManagerTestState>(manager);
    // There is no state to leave yet, so the first state sees only its enter (true) and its action
    // (false).
    manager.fireActionInState(Y4SharingActionForward, first);
    // The second action makes the first state exit, which adds its third entry, and the second
    // state enter and then get the action.
    manager.fireActionInState(Y4SharingActionForward, second);
    EXPECT_EQ(first->seen, (std::vector<bool>{true, false, true})); // enter, action, exit
    EXPECT_EQ(second->seen, (std::vector<bool>{true, false}));      // enter, action
    EXPECT_FALSE(manager.stateChanging());
    // The flag can also be raised from outside, with no state change under way.
    manager.setStateChanging(true);
    EXPECT_TRUE(manager.stateChanging());
}

} // namespace
