#pragma once
// One state of a small UI state machine: the manager enters and leaves it and delivers actions to
// it. Shared object owned by whoever holds the machine; main thread.
#include <memory>
#include <string>

class Y4SharingFlow;

class Y4UiState {
public:
    virtual ~Y4UiState() = default;

    // The state's name in error messages.
    virtual std::string name() const { return "Y4UiState"; }
    virtual void onEnter(const std::shared_ptr<Y4UiState>& previous);
    virtual void onExit(const std::shared_ptr<Y4UiState>& next);
    // The base raises "Not implemented" (std::logic_error).
    virtual void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                             const std::shared_ptr<Y4UiState>& fromState);
    // Raises std::logic_error "Unknown action = A, state = S, callerState = C, previous state = P".
    [[noreturn]] void throwOnUnknownActionFromState(unsigned action, const std::shared_ptr<Y4UiState>& fromState) const;

    bool entered() const { return m_entered; }
    std::shared_ptr<Y4UiState> previousState() const { return m_previousState.lock(); }

private:
    bool m_entered = false;
    std::weak_ptr<Y4UiState> m_previousState;
};
