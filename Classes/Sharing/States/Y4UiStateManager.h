#pragma once
// Holds the current state and delivers actions: firing into another state leaves the current one,
// enters the target and then hands it the action. Actions come from the main thread only
// ("Not running on main thread" otherwise). Owned by the sharing screen; main thread.
#include <memory>

#include "Classes/Sharing/States/Y4UiState.h"

// Action codes.
enum Y4SharingAction : unsigned {
    Y4SharingActionBack = 0,
    Y4SharingActionForward = 1,
    Y4SharingActionEditDone = 2,
    Y4SharingActionCancel = 3,
    Y4SharingActionPlay = 4,
    Y4SharingActionFlowChosen = 5,
    Y4SharingActionErrorDismissed = 6,
    Y4SharingActionSignOnResume = 7,
};

class Y4UiStateManager {
public:
    void fireAction(unsigned action) { fireActionInStateWithObject(action, m_currentState, nullptr); }
    void fireActionWithObject(unsigned action, const std::shared_ptr<Y4SharingFlow>& object) {
        fireActionInStateWithObject(action, m_currentState, object);
    }
    void fireActionInState(unsigned action, const std::shared_ptr<Y4UiState>& state) {
        fireActionInStateWithObject(action, state, nullptr);
    }
    void fireActionInStateWithObject(unsigned action, const std::shared_ptr<Y4UiState>& target,
                                     const std::shared_ptr<Y4SharingFlow>& object);

    const std::shared_ptr<Y4UiState>& currentState() const { return m_currentState; }
    void setCurrentState(std::shared_ptr<Y4UiState> state) { m_currentState = std::move(state); }
    bool stateChanging() const { return m_stateChanging; }
    void setStateChanging(bool changing) { m_stateChanging = changing; }

private:
    bool m_stateChanging = false;
    std::shared_ptr<Y4UiState> m_currentState;
};
