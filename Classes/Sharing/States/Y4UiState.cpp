/*
 * Switches between UI states and hands each one its actions. A fire into another state runs onExit
 * on the old state, makes the target current, runs onEnter on it and only then delivers the
 * action, so a handler finds its state already entered. A null target leaves the machine without a
 * state, and the action is dropped.
 */
#include "Classes/Sharing/States/Y4UiState.h"

#include <stdexcept>

#include "Classes/Sharing/States/Y4UiStateManager.h"
#include "Platform/Core/RunLoop.h"

void Y4UiState::onEnter(const std::shared_ptr<Y4UiState>& previous) {
    // Held weakly, so two states that follow each other do not keep each other alive.
    m_previousState = previous;
    m_entered = true;
}

void Y4UiState::onExit(const std::shared_ptr<Y4UiState>& /*next*/) {
    m_entered = false;
}

void Y4UiState::onActionWithObjectFromState(unsigned /*action*/, const std::shared_ptr<Y4SharingFlow>& /*object*/,
                                            const std::shared_ptr<Y4UiState>& /*fromState*/) {
    throw std::logic_error("Not implemented");
}

void Y4UiState::throwOnUnknownActionFromState(unsigned action, const std::shared_ptr<Y4UiState>& fromState) const {
    const auto previous = previousState();
    throw std::logic_error("Unknown action = " + std::to_string(action) + ", state = " + name() +
                           ", callerState = " + (fromState ? fromState->name() : "(null)") +
                           ", previous state = " + (previous ? previous->name() : "(null)"));
}

void Y4UiStateManager::fireActionInStateWithObject(unsigned action, const std::shared_ptr<Y4UiState>& target,
                                                   const std::shared_ptr<Y4SharingFlow>& object) {
    if (!pf::RunLoop::main().isMainThread())
        throw std::logic_error("Not running on main thread");
    setStateChanging(true);
    // Also the fromState of the action: on a fire into the current state, that state itself.
    const auto old = m_currentState;
    if (target != m_currentState) {
        if (m_currentState)
            m_currentState->onExit(target);
        m_currentState = target;
        if (target)
            target->onEnter(old);
    }
    setStateChanging(false);
    // The local copy keeps the state alive while its handler fires onward.
    if (auto current = m_currentState)
        current->onActionWithObjectFromState(action, object, old);
}
