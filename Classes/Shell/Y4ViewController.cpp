/*
 * Passes presenting and dismissing, with their completion, on to the base controller, and takes
 * both rotation answers from the app delegate, so screens built on this class share one policy
 * unless they override it.
 */
#include "Classes/Shell/Y4ViewController.h"

#include "Classes/Game/MurrelAppDelegate.h"

// The completion-taking operations exist on every system this app supports, so both forward.
void Y4ViewController::presentCompatibleViewControllerAnimatedCompletion(
    const std::shared_ptr<pf::ViewController>& controller, bool animated, std::function<void()> completion) {
    presentViewController(controller, animated, std::move(completion));
}

void Y4ViewController::dismissCompatibleViewControllerAnimatedCompletion(bool animated,
                                                                         std::function<void()> completion) {
    dismissViewControllerAnimated(animated, std::move(completion));
}

bool Y4ViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // The pointer is used unchecked: the delegate has to exist before a controller is asked about
    // rotation.
    return MurrelAppDelegate::getDelegate()->shouldAutorotateToInterfaceOrientation(orientation);
}

unsigned Y4ViewController::supportedInterfaceOrientations() const {
    return MurrelAppDelegate::getDelegate()->supportedInterfaceOrientations();
}
