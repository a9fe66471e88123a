#pragma once
// The six states of the sharing screen over a common base that knows the screen and the flow being
// worked on. Each state decides from the action and the flow's answers which view shows and which
// state comes next; a step the flow does not need is passed on in the same direction (forward 1,
// back 0). Work (conversion, sign-in, publishing) reports back through task feedbacks whose blocks
// keep the state alive. Owned by the sharing screen (one of each); main thread.
#include <memory>
#include <optional>

#include "Classes/Sharing/States/Y4UiStateManager.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"

class Y4SharingViewController;

class Y4SharingCommonState : public Y4UiState, public std::enable_shared_from_this<Y4SharingCommonState> {
public:
    Y4SharingViewController* viewController() const { return m_viewController; }
    void setViewController(Y4SharingViewController* controller) { m_viewController = controller; }
    const std::shared_ptr<Y4SharingFlow>& flow() const { return m_flow; }
    void setFlow(std::shared_ptr<Y4SharingFlow> flow) { m_flow = std::move(flow); }

protected:
    // Fires in another state of the same screen, with this state's flow unless told otherwise.
    void fire(unsigned action, const std::shared_ptr<Y4UiState>& state);
    void fire(unsigned action, const std::shared_ptr<Y4UiState>& state, const std::shared_ptr<Y4SharingFlow>& flow);
    template <class T> std::shared_ptr<T> self() { return std::static_pointer_cast<T>(shared_from_this()); }

private:
    Y4SharingViewController* m_viewController = nullptr;
    std::shared_ptr<Y4SharingFlow> m_flow;
};

class Y4SharingMainState : public Y4SharingCommonState {
public:
    std::string name() const override { return "Y4SharingMainState"; }
    void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                     const std::shared_ptr<Y4UiState>& fromState) override;
};

class Y4SharingConvertingState : public Y4SharingCommonState {
public:
    std::string name() const override { return "Y4SharingConvertingState"; }
    void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                     const std::shared_ptr<Y4UiState>& fromState) override;
    void onProgressChange(float progress);
    void onCancel();
    void onFinish();
    void onError();
};

class Y4SharingEditMessageState : public Y4SharingCommonState {
public:
    std::string name() const override { return "Y4SharingEditMessageState"; }
    void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                     const std::shared_ptr<Y4UiState>& fromState) override;
};

class Y4SharingAuthorizingState : public Y4SharingCommonState {
public:
    std::string name() const override { return "Y4SharingAuthorizingState"; }
    void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                     const std::shared_ptr<Y4UiState>& fromState) override;
    void onCancel();
    void onFinish();
    void onError(const pf::Error& error);
};

class Y4SharingPublishingState : public Y4SharingCommonState {
public:
    std::string name() const override { return "Y4SharingPublishingState"; }
    void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                     const std::shared_ptr<Y4UiState>& fromState) override;
    void onProgressChange(float progress);
    void onCancel();
    void onFinish();
    void onError(const pf::Error& error);
};

class Y4SharingAfterPublishState : public Y4SharingCommonState {
public:
    static constexpr double kAutoCloseDelay = 2.0;
    std::string name() const override { return "Y4SharingAfterPublishState"; }
    void onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                     const std::shared_ptr<Y4UiState>& fromState) override;
    void afterAutoCloseDelay();

private:
    pf::Subscriptions m_autoCloseTimers;
};
