/*
 * Drives sharing as a chain of states: main, converting, editing, authorizing, publishing, after
 * publishing and back to main. A state receives an action with a flow, stores the flow, and either
 * shows its view and starts the flow's task or passes the action on when the flow does not need
 * that step. Task feedback returns to the state's handlers, which tell the event observer first
 * and then fire the next action or show an error. The view controller supplies the states, the
 * views and the state manager, and Back runs through the same chain in reverse.
 */
#include "Classes/Sharing/States/Y4SharingStates.h"

#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"
#include "Classes/Sharing/Views/Y4SharingMainView.h"
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"
#include "Classes/Sharing/Y4SharingEventObserver.h"
#include "Classes/Sharing/Y4SharingViewController.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"

namespace {
// A feedback whose blocks reach the state while it lives; start does nothing.
template <class State>
std::shared_ptr<Y4BlockProgressTaskFeedback> progressFeedback(const std::shared_ptr<State>& state,
                                                              std::function<void(State&)> onFinish,
                                                              std::function<void(State&, const pf::Error&)> onError) {
    // The screen owns its states; a task (and its feedback) kept by a flow must not keep them too.
    std::weak_ptr<State> weak = state;
    return std::make_shared<Y4BlockProgressTaskFeedback>([] {},
                                                         [weak](float p) {
                                                             if (auto s = weak.lock())
                                                                 s->onProgressChange(p);
                                                         },
                                                         [weak] {
                                                             if (auto s = weak.lock())
                                                                 s->onCancel();
                                                         },
                                                         [weak, onFinish](const std::any&) {
                                                             if (auto s = weak.lock())
                                                                 onFinish(*s);
                                                         },
                                                         [weak, onError](const pf::Error& e) {
                                                             if (auto s = weak.lock())
                                                                 onError(*s, e);
                                                         });
}
} // namespace

// Passes on the flow stored in this state, so the next state works on the same one. Callers that
// want to hand over another flow, or none, use the overload with three arguments.
void Y4SharingCommonState::fire(unsigned action, const std::shared_ptr<Y4UiState>& state) {
    fire(action, state, m_flow);
}

void Y4SharingCommonState::fire(unsigned action, const std::shared_ptr<Y4UiState>& state,
                                const std::shared_ptr<Y4SharingFlow>& flow) {
    // Without a view controller the action is dropped, so a late callback cannot move a screen
    // that is gone.
    if (m_viewController)
        m_viewController->stateManager().fireActionInStateWithObject(action, state, flow);
}

// ---- Main ------------------------------------------------------------------------------------------

void Y4SharingMainState::onActionWithObjectFromState(unsigned action, const std::shared_ptr<Y4SharingFlow>& object,
                                                     const std::shared_ptr<Y4UiState>& fromState) {
    auto* vc = viewController();
    switch (action) {
    case Y4SharingActionBack:
    // Forward comes from the end of a finished share and Back from an abandoned one; both just
    // show the main view.
    case Y4SharingActionForward:
        vc->showMainView();
        break;
    case Y4SharingActionCancel:
        // The observer is told before the screen closes.
        vc->eventObserver().onSharingClose(vc->shareType());
        vc->close();
        break;
    case Y4SharingActionPlay:
        vc->eventObserver().onSharingPlayback(vc->shareType());
        vc->showPlaybackViewWithCcompletion();
        break;
    case Y4SharingActionFlowChosen:
        if (object)
            vc->eventObserver().onFlowSelect(*object);
        // The chosen flow travels as the action's object, and the converting state stores it on
        // arrival.
        fire(Y4SharingActionForward, vc->convertingState(), object);
        break;
    default:
        throwOnUnknownActionFromState(action, fromState);
    }
}

// ---- Converting ------------------------------------------------------------------------------------

void Y4SharingConvertingState::onActionWithObjectFromState(unsigned action,
                                                           const std::shared_ptr<Y4SharingFlow>& object,
                                                           const std::shared_ptr<Y4UiState>& fromState) {
    auto* vc = viewController();
    switch (action) {
    case Y4SharingActionForward: {
        // Must come before the task starts, because onCancel, onFinish and onError dereference the
        // stored flow.
        setFlow(object);
        // A flow with nothing to convert goes straight to editing, without showing this view or
        // telling the observer of a finished conversion.
        if (!object->shouldConvert()) {
            fire(Y4SharingActionForward, vc->editMessageState(), object);
            break;
        }
        // The view is filled and set to 0 before it appears, so the progress of an earlier run is
        // not seen.
        vc->convertingView()->updateView(object);
        vc->convertingView()->updateProgress(0);
        auto state = self<Y4SharingConvertingState>();
        // Conversion starts from the view's completion, not before it. The block holds the state
        // and the flow strongly until it has run, while the feedback made inside refers to the
        // state weakly.
        vc->showConvertingView([state, object] {
            object->convertWithFeedback(progressFeedback<Y4SharingConvertingState>(
                state, [](Y4SharingConvertingState& s) { s.onFinish(); },
                [](Y4SharingConvertingState& s, const pf::Error&) { s.onError(); }));
        });
        break;
    }
    case Y4SharingActionBack:
    // A dismissed error is treated like Back. Nothing is converted again on the way back, since
    // this leads directly to the main view.
    case Y4SharingActionErrorDismissed:
        fire(Y4SharingActionBack, vc->mainState());
        break;
    case Y4SharingActionCancel:
        // This just asks the flow to stop. The state changes when the flow's feedback reports the
        // cancel and onCancel fires Back, so the view stays until then.
        if (flow())
            flow()->cancelConverting();
        break;
    default:
        throwOnUnknownActionFromState(action, fromState);
    }
}

void Y4SharingConvertingState::onProgressChange(float progress) {
    if (auto* vc = viewController())
        vc->convertingView()->updateProgress(progress);
}

// Runs when the feedback reports a cancel, and returns to the main view with the stored flow.
void Y4SharingConvertingState::onCancel() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onConvertCancelForFlow(*flow());
        fire(Y4SharingActionBack, vc->mainState());
    }
}

void Y4SharingConvertingState::onFinish() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onConvertFinishForFlow(*flow());
        fire(Y4SharingActionForward, vc->editMessageState());
    }
}

// The state does not change here: the error stays on the converting view until ErrorDismissed
// arrives and leads back to the main view.
void Y4SharingConvertingState::onError() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onConvertErrorForFlor(*flow());
        vc->convertingView()->showError();
    }
}

// ---- Edit message ----------------------------------------------------------------------------------

void Y4SharingEditMessageState::onActionWithObjectFromState(unsigned action,
                                                            const std::shared_ptr<Y4SharingFlow>& object,
                                                            const std::shared_ptr<Y4UiState>& fromState) {
    auto* vc = viewController();
    switch (action) {
    case Y4SharingActionBack:
    case Y4SharingActionForward:
        // Stored on the way back as well, so the edit and cancel actions below have the flow
        // whichever side the user came from.
        setFlow(object);
        if (object->shouldEditMessage()) {
            vc->editMessageView()->updateView(object);
            vc->showEditMessageView();
        } else if (action == Y4SharingActionBack) {
            // The direction has to be kept when editing is skipped. After a cancelled publish,
            // Back passes through authorizing to here and, for a flow without a message, on to
            // converting and the main view; firing Forward instead would start authorizing again.
            fire(Y4SharingActionBack, vc->convertingState(), object);
        } else {
            fire(Y4SharingActionForward, vc->authorizingState(), object);
        }
        break;
    case Y4SharingActionEditDone:
        // The edited values must be in the flow before authorizing begins, because that state may
        // save the flows' data and publishing uses the same flow.
        vc->editMessageView()->fillFlowWithData(flow());
        fire(Y4SharingActionForward, vc->authorizingState());
        break;
    case Y4SharingActionCancel:
        // Leaving the editor passes through the converting state, whose Back goes on to the main
        // view.
        fire(Y4SharingActionBack, vc->convertingState());
        break;
    default:
        throwOnUnknownActionFromState(action, fromState);
    }
}

// ---- Authorizing -----------------------------------------------------------------------------------

void Y4SharingAuthorizingState::onActionWithObjectFromState(unsigned action,
                                                            const std::shared_ptr<Y4SharingFlow>& object,
                                                            const std::shared_ptr<Y4UiState>& fromState) {
    auto* vc = viewController();
    switch (action) {
    case Y4SharingActionForward: {
        setFlow(object);
        // A flow that needs no authorization goes directly to publishing, and its data is not
        // saved at this step.
        if (!object->shouldAuthorize()) {
            fire(Y4SharingActionForward, vc->publishingState(), object);
            break;
        }
        // A flow may authorize without a view of its own. The view is then not updated and the
        // call below gets true as its first argument, but the completion still starts the
        // authorization.
        const bool visible = object->shouldShowAuthorizingView();
        if (visible)
            vc->authorizingView()->updateView(object);
        auto state = self<Y4SharingAuthorizingState>();
        vc->showAuthorizingViewCompletion(!visible, [state, object] {
            auto* controller = state->viewController();
            // The view controller may be gone by the time the completion runs, so it is looked up
            // again instead of being captured.
            if (!controller)
                return;
            // Saving comes before the sign-in starts, so what is stored does not depend on how the
            // sign-in ends.
            if (object->shouldSaveData())
                controller->saveFlowsData();
            // The flow may keep the feedback for as long as the sign-in takes; a weak reference
            // stops that from keeping the state alive.
            std::weak_ptr<Y4SharingAuthorizingState> weak = state;
            auto feedback = std::make_shared<Y4BlockTaskFeedback>([] {},
                                                                  [weak] {
                                                                      if (auto s = weak.lock())
                                                                          s->onCancel();
                                                                  },
                                                                  [weak](const std::any&) {
                                                                      if (auto s = weak.lock())
                                                                          s->onFinish();
                                                                  },
                                                                  [weak](const pf::Error& e) {
                                                                      if (auto s = weak.lock())
                                                                          s->onError(e);
                                                                  });
            object->authorizeWithFeedbackAndViewController(
                feedback, std::static_pointer_cast<Y4ViewController>(controller->shared_from_this()));
        });
        break;
    }
    // Continues a sign-on that is already done: the flow arrives with the action, since this state
    // may not have stored it, and publishing follows without authorizing again.
    case Y4SharingActionSignOnResume:
        setFlow(object);
        fire(Y4SharingActionForward, vc->publishingState(), object);
        break;
    case Y4SharingActionBack:
    case Y4SharingActionErrorDismissed:
        // The editing state decides where Back ends: it shows the editor if the flow has a message
        // to edit and otherwise passes Back on.
        fire(Y4SharingActionBack, vc->editMessageState());
        break;
    case Y4SharingActionCancel:
        // As with converting, the state is left when the feedback reports the cancel, not here.
        if (flow())
            flow()->cancelAuthorizing();
        break;
    default:
        throwOnUnknownActionFromState(action, fromState);
    }
}

// Reached through the feedback, whether the cancel began with the screen's button or inside the
// flow's own sign-in.
void Y4SharingAuthorizingState::onCancel() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onAuthorizeCancelForFlow(*flow());
        fire(Y4SharingActionBack, vc->editMessageState());
    }
}

// Publishing receives the stored flow, the same one that was just authorized.
void Y4SharingAuthorizingState::onFinish() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onAuthorizeFinishForFlow(*flow());
        fire(Y4SharingActionForward, vc->publishingState());
    }
}

// Stays in this state with the error shown; ErrorDismissed then leads back towards editing.
void Y4SharingAuthorizingState::onError(const pf::Error& error) {
    if (auto* vc = viewController()) {
        vc->eventObserver().onAuthorizeErrorForFlow(error, *flow());
        vc->authorizingView()->showErrorForFlow(error, flow());
    }
}

// ---- Publishing ------------------------------------------------------------------------------------

void Y4SharingPublishingState::onActionWithObjectFromState(unsigned action,
                                                           const std::shared_ptr<Y4SharingFlow>& object,
                                                           const std::shared_ptr<Y4UiState>& fromState) {
    auto* vc = viewController();
    switch (action) {
    case Y4SharingActionForward: {
        setFlow(object);
        // A hidden publish skips the updates of the view but runs the same task with the same
        // feedback. The after-publish state asks the same question again to decide whether to show
        // a result.
        const bool visible = object->shouldShowPublishingView();
        if (visible) {
            vc->publishingView()->updateView(object);
            vc->publishingView()->updateProgress(0);
        }
        auto state = self<Y4SharingPublishingState>();
        vc->showPublishingViewCompletion(!visible, [state, object] {
            auto* controller = state->viewController();
            if (!controller)
                return;
            // Publishing begins once the view's completion runs. The controller is passed along so
            // that the flow can present its own screens over it.
            object->publishWithFeedbackAndViewController(
                progressFeedback<Y4SharingPublishingState>(
                    state, [](Y4SharingPublishingState& s) { s.onFinish(); },
                    [](Y4SharingPublishingState& s, const pf::Error& e) { s.onError(e); }),
                std::static_pointer_cast<Y4ViewController>(controller->shared_from_this()));
        });
        break;
    }
    case Y4SharingActionBack:
    case Y4SharingActionErrorDismissed:
        // Authorizing does not run again on Back: that state hands the action on to editing, so a
        // failed post returns to its text when the flow has one.
        fire(Y4SharingActionBack, vc->authorizingState());
        break;
    case Y4SharingActionCancel:
        // The request goes to the flow; onCancel moves the state once the feedback answers.
        if (flow())
            flow()->cancelPublishing();
        break;
    default:
        throwOnUnknownActionFromState(action, fromState);
    }
}

void Y4SharingPublishingState::onProgressChange(float progress) {
    auto* vc = viewController();
    if (!vc)
        return;
    vc->publishingView()->updateProgress(progress);
    // The button is hidden when nothing is left to cancel: at 0.4 it shows, at 1.0 it is hidden,
    // and a later value below 1.0 would show it again. For a flow that cannot be cancelled its
    // visibility is left alone, and a view without the button is skipped.
    if (flow()->canCancelPublishing() && vc->publishingView()->closeButton())
        vc->publishingView()->closeButton()->setHidden(progress >= 1.0f);
}

void Y4SharingPublishingState::onCancel() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onPublishCancelForFlow(*flow());
        fire(Y4SharingActionBack, vc->authorizingState());
    }
}

void Y4SharingPublishingState::onFinish() {
    if (auto* vc = viewController()) {
        vc->eventObserver().onPublishFinishForFlow(*flow());
        // The main view learns the result now, before the after-publish state returns to it.
        vc->mainView()->onPublishFinishForFlow(flow());
        fire(Y4SharingActionForward, vc->afterPublishState());
    }
}

// The main view is told of the failure too, although the publishing view is the one that shows the
// error and waits for it to be dismissed.
void Y4SharingPublishingState::onError(const pf::Error& error) {
    if (auto* vc = viewController()) {
        vc->eventObserver().onPublishErrorForFlow(error, *flow());
        vc->mainView()->onPublishErrorForFlow(error, flow());
        vc->publishingView()->showErrorForFlow(error, flow());
    }
}

// ---- After publish ---------------------------------------------------------------------------------

void Y4SharingAfterPublishState::onActionWithObjectFromState(unsigned action,
                                                             const std::shared_ptr<Y4SharingFlow>& object,
                                                             const std::shared_ptr<Y4UiState>& fromState) {
    auto* vc = viewController();
    switch (action) {
    case Y4SharingActionForward: {
        setFlow(object);
        if (!object->shouldShowPublishingView()) {
            // The explicit null hands no flow to the main state; the shorter overload would pass
            // on the finished one.
            fire(Y4SharingActionForward, vc->mainState(), nullptr);
            break;
        }
        std::weak_ptr<Y4SharingAfterPublishState> weak = self<Y4SharingAfterPublishState>();
        // When the call returns true, link sharing takes the place of the after-publish view: no
        // auto-close timer is started, and the completion brings the user back to the main view.
        // On false the normal view follows.
        if (object->shouldOpenLinkSharing() && vc->openLinkSharingForFlowCompletion(object, [weak] {
                if (auto state = weak.lock())
                    state->fire(Y4SharingActionForward, state->viewController()->mainState(), nullptr);
            }))
            break;
        vc->afterPublishView()->updateView(object);
        vc->showAfterPublishView(false);
        // Closes the view by itself after the delay unless the user cancels first.
        m_autoCloseTimers += pf::RunLoop::main().after(kAutoCloseDelay, [this] {
            // Firing leaves this state, so a reference is held until afterAutoCloseDelay has
            // returned.
            auto keep = self<Y4SharingAfterPublishState>();
            afterAutoCloseDelay();
        });
        break;
    }
    case Y4SharingActionCancel:
        // Stops the pending auto-close before leaving, so it does not fire a second return to the
        // main view.
        m_autoCloseTimers.cancelAll();
        fire(Y4SharingActionForward, vc->mainState(), nullptr);
        break;
    default:
        throwOnUnknownActionFromState(action, fromState);
    }
}

void Y4SharingAfterPublishState::afterAutoCloseDelay() {
    // The delay may run out after the state was left another way; the entered check then keeps it
    // from pulling the user out of a newer step.
    if (entered() && viewController())
        fire(Y4SharingActionForward, viewController()->mainState(), nullptr);
}
