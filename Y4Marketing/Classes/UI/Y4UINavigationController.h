#pragma once
// The root navigation controller the application delegate puts into the window: the top screen
// decides the orientations. Shared object; main thread only.
#include "Platform/UI/NavigationController.h"

class Y4UINavigationController : public pf::NavigationController {
protected:
    friend class pf::ViewController;
    using pf::NavigationController::NavigationController;

public:
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    // On a tablet the status bar's orientation when it is a portrait one; otherwise portrait.
    int preferredInterfaceOrientationForPresentation() const override;
};
