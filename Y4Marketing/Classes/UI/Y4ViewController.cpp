#include "Y4Marketing/Classes/UI/Y4ViewController.h"

#include "Platform/Core/Device.h"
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
    if (auto host = Y4ShellHost::installed())
        return host->shouldAutorotateToInterfaceOrientation(orientation);
    return orientation >= 0 && orientation < 32 && ((supportedInterfaceOrientations() >> orientation) & 1u);
}

unsigned Y4ViewController::supportedInterfaceOrientations() const {
    if (auto host = Y4ShellHost::installed())
        return host->supportedInterfaceOrientations();
    // Without an app the shell keeps the portrait policy of the app it serves.
    return pf::Device::isPad() ? 6u : 2u;
}
