#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"

Y4BaseViewController::Y4BaseViewController() {
    updateBaseOrientation();
}

double Y4BaseViewController::foundationVersionNumber() {
    const int major = std::atoi(pf::Device::current().systemVersion.c_str());
    if (major >= 8)
        return 1140.11;
    if (major == 7)
        return 1047.25;
    return 993.0;
}

bool Y4BaseViewController::isiOS8Size() {
    return std::floor(foundationVersionNumber()) > 1047.25;
}

pf::Size Y4BaseViewController::sizeInOrientation(int orientation) {
    const pf::Rect b = pf::Screen::main().bounds();
    double w = b.width(), h = b.height();
    if ((orientation == 3 || orientation == 4) && !isiOS8Size())
        std::swap(w, h); // before iOS 8 the bounds are always those of portrait
    auto& app = pf::Application::shared();
    if (!app.isStatusBarHidden() && !Y4Velhaven::statusBarZeroSizeOniOS7()) {
        const pf::Rect bar = app.statusBarFrame();
        h -= std::min(bar.width(), bar.height());
    }
    return {w, h};
}

pf::Size Y4BaseViewController::currentOrientationScreenSize() {
    return sizeInOrientation(pf::Application::shared().statusBarOrientation());
}

pf::Rect Y4BaseViewController::currentOrientationScreenFrame() {
    return {{0, 0}, currentOrientationScreenSize()};
}

void Y4BaseViewController::updateBaseOrientation() {
    const int o = pf::Application::shared().statusBarOrientation();
    m_isBaseOrientationLandscape = o == 3 || o == 4;
}

unsigned Y4BaseViewController::supportedInterfaceOrientations() const {
    if (m_isBaseOrientationLandscape)
        return 24;
    return pf::Device::isPad() ? 6 : 2;
}

bool Y4BaseViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    if (orientation < 0 || orientation >= 32)
        return false;
    return (supportedInterfaceOrientations() >> orientation) & 1u;
}
