/*
 * Forwards presenting and dismissing to the platform controller, and puts orientation questions to
 * the installed shell host. The host is looked up anew for each question, so installing one later,
 * or losing it, changes the next answer.
 */
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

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
    // The locked pointer keeps the host alive during the call; without a host the platform's own
    // answer stands.
    if (auto host = Y4ShellHost::installed())
        return host->shouldAutorotateToInterfaceOrientation(orientation);
    return pf::ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

unsigned Y4ViewController::supportedInterfaceOrientations() const {
    if (auto host = Y4ShellHost::installed())
        return host->supportedInterfaceOrientations();
    return pf::ViewController::supportedInterfaceOrientations();
}
