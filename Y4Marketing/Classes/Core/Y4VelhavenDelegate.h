#pragma once
// The app's side of the promotion library: asked for the screens on which to show the apps grid and
// news, told when the grid has loaded, when its button image is ready and when a grid or news screen
// went away. Every operation is optional; the first two are asked only when the delegate says it
// answers them. Not owned by the library; main thread.
#include <memory>

namespace pf {
class ViewController;
}

class Y4VelhavenDelegate {
public:
    virtual ~Y4VelhavenDelegate() = default;

    virtual bool respondsToTarvoltShouldShowGridAfterInitialized() const { return false; }
    virtual bool TarvoltShouldShowGridAfterInitialized() { return false; }
    virtual bool respondsToTarvoltAppsGridDidLoadAndUpToDate() const { return false; }
    virtual void TarvoltAppsGridDidLoadAndUpToDate() {}

    // The screen to present the apps grid or news on; none: not now.
    virtual std::shared_ptr<pf::ViewController> TarvoltGridReadyToDisplay() { return nullptr; }
    virtual std::shared_ptr<pf::ViewController> TarvoltNewsReadyToDisplay() { return nullptr; }
    virtual void TarvoltNewsDidDisappear() {}
    virtual void TarvoltGridDidDisappear() {}
    virtual void TarvoltAppsGridButtonDidLoad() {}
};
