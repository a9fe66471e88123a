/*
 * Answers orientation questions for the whole screen stack, asking the top screen first where
 * there is one.
 */
#include "Y4Marketing/Classes/UI/Y4UINavigationController.h"

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"

unsigned Y4UINavigationController::supportedInterfaceOrientations() const {
    if (auto top = topViewController())
        return top->supportedInterfaceOrientations();
    return pf::NavigationController::supportedInterfaceOrientations();
}

int Y4UINavigationController::preferredInterfaceOrientationForPresentation() const {
    if (pf::Device::isPad()) {
        // 1 and 2 are the portrait values; a status bar at 3, for example, falls through to 1.
        const int o = pf::Application::shared().statusBarOrientation();
        if (o == 1 || o == 2)
            return o;
    }
    return 1;
}
