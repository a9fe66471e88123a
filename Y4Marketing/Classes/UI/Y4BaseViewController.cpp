/*
 * Works out, from the status bar and the system version, how much screen a view may use and which
 * way it may turn. The version number tells whether the screen bounds already follow the
 * orientation, and the size calculation swaps the sides itself when they do not. The landscape
 * flag is read in the constructor and then stays until its setter or another updateBaseOrientation
 * call changes it. The supported mask is derived from that flag, and the autorotation check from
 * the mask.
 */
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Platform/Core/Device.h"
#include "Platform/Core/NumberText.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"

// During construction the virtual call reaches this class's version, so a subclass that overrides
// updateBaseOrientation has to run its own once it is constructed.
Y4BaseViewController::Y4BaseViewController() {
    updateBaseOrientation();
}

namespace {
struct BaseViewControllerFoundationVersion {
    int major, minor;
    double number;
};
// The platform's Foundation version for each system release; a release between two entries has the
// earlier one's, a newer one the last.
constexpr BaseViewControllerFoundationVersion kBaseViewControllerFoundationVersions[] = {
    {4, 0, 751.32},  {4, 1, 751.37},  {4, 2, 751.49},  {5, 0, 881.00},  {5, 1, 890.10},
    {6, 0, 993.00},  {7, 0, 1047.20}, {7, 1, 1047.25}, {8, 0, 1140.11}, {8, 1, 1141.1},
    {8, 2, 1142.14}, {8, 3, 1144.17}, {9, 0, 1240.1},  {9, 1, 1241.14}, {9, 2, 1242.12},
};
} // namespace

double Y4BaseViewController::foundationVersionNumber() {
    const std::string_view text = pf::Device::current().systemVersion;
    std::size_t used = 0;
    const long major = pf::integerFromText<long>(text, &used).value_or(0);
    long minor = 0;
    if (used < text.size() && text[used] == '.') {
        std::size_t minorUsed = 0;
        minor = pf::integerFromText<long>(text.substr(used + 1), &minorUsed).value_or(0);
    }
    double number = kBaseViewControllerFoundationVersions[0].number;
    // The last match wins, so the table must stay in ascending order: 8.4 passes 8.0 to 8.3 and
    // ends on 1144.17. Below 4.0, or with a version that cannot be read, nothing matches and the
    // first entry's number stands.
    for (const auto& v : kBaseViewControllerFoundationVersions)
        if (v.major < major || (v.major == major && v.minor <= minor))
            number = v.number;
    return number;
}

bool Y4BaseViewController::isiOS8Size() {
    // The floor keeps 7.1 out (1047.25 becomes 1047), while 8.0 gives 1140 and passes.
    return std::floor(foundationVersionNumber()) > 1047.25;
}

pf::Size Y4BaseViewController::sizeInOrientation(int orientation) {
    const pf::Rect b = pf::Screen::main().bounds();
    double w = b.width(), h = b.height();
    if ((orientation == 3 || orientation == 4) && !isiOS8Size())
        std::swap(w, h); // before iOS 8 the bounds are always those of portrait
    auto& app = pf::Application::shared();
    // Taken off after the swap, so the bar always shortens the height as seen in that orientation:
    // 320 x 568 in orientation 3 before iOS 8, with a 20 point bar, becomes 568 x 300.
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
    // Masks by orientation bit: 24 is 3 and 4, 6 is 1 and 2, and 2 is portrait alone.
    if (m_isBaseOrientationLandscape)
        return 24;
    return pf::Device::isPad() ? 6 : 2;
}

bool Y4BaseViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such
    // orientations are refused first.
    if (orientation < 0 || orientation >= 32)
        return false;
    return (supportedInterfaceOrientations() >> orientation) & 1u;
}
