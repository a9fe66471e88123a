/*
 * Shows an ad full screen and keeps the interface in the orientation its properties ask for. The
 * properties lead to a preferred orientation, first in the constructor and later in
 * forceToOrientation. If the current orientation does not suit, the controller is dismissed and
 * presented again, and viewWillAppear turns the interface on the way back. m_hasRotated marks that
 * round trip: it holds back ordinary rotation reports until viewDidAppear clears it and tells the
 * delegate once. Turns of the status bar at other times reach the delegate through the
 * notification observer.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDModalViewController.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXAutoresizingView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"

namespace {
constexpr const char* kMRAIDModalViewControllerTag = "MRAID - ModalViewController";
constexpr const char* kClass = "Y4QXMRAIDModalViewController";

// Orientations are plain numbers: 1 and 2 are the portraits, 3 and 4 the landscapes. An unknown 0
// fits neither test.
bool isPortrait(int o) {
    return o == 1 || o == 2;
}
bool isLandscapeInModal(int o) {
    return o == 3 || o == 4;
}
int statusBarOrientation() {
    return pf::Application::shared().statusBarOrientation();
}
// Reads the app's declared list anew on each call; nothing is cached.
bool declares(int orientation) {
    const auto declared = Y4QXMRAIDModalViewController::declaredInterfaceOrientations();
    return std::find(declared.begin(), declared.end(), orientation) != declared.end();
}
} // namespace

// Null properties are replaced by default ones, and forceToOrientation ignores null, so
// m_orientationProperties can be used everywhere without a check. Forced landscape keeps the
// landscape already showing and otherwise picks landscape left. Forced portrait takes the upright
// one even when the interface is upside down, whereas forceToOrientation would keep that.
Y4QXMRAIDModalViewController::Y4QXMRAIDModalViewController(std::shared_ptr<Y4QXMRAIDOrientationProperties> properties)
    : m_orientationProperties(properties ? std::move(properties) : std::make_shared<Y4QXMRAIDOrientationProperties>()) {
    setModalPresentationStyle(pf::ModalPresentationStyle::FullScreen);
    setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    const int current = statusBarOrientation();
    switch (m_orientationProperties->forceOrientation()) {
    case Y4QXMRAIDOrientationProperties::kPortrait:
        m_preferredOrientation = kPortrait;
        break;
    case Y4QXMRAIDOrientationProperties::kLandscape:
        m_preferredOrientation = isLandscapeInModal(current) ? current : kLandscapeLeft;
        break;
    default:
        m_preferredOrientation = current;
        break;
    }
}

void Y4QXMRAIDModalViewController::loadView() {
    setView(pf::View::make<Y4QXAutoresizingView>(pf::Screen::main().bounds()));
}

// Returns the orientations from the app's Info.plist in their listed order, skipping entries that
// are not strings or not known names. If none remain, all four count as declared, so the result is
// never empty and forceToOrientation may take its front() unchecked.
std::vector<int> Y4QXMRAIDModalViewController::declaredInterfaceOrientations() {
    std::vector<int> declared;
    const auto info = pf::Sandbox::infoDictionary();
    if (info && (*info)["UISupportedInterfaceOrientations"].isArray())
        for (const pf::Plist& entry : (*info)["UISupportedInterfaceOrientations"].asArray()) {
            if (!entry.isString())
                continue;
            const std::string& name = entry.asString();
            if (name == "UIInterfaceOrientationPortrait")
                declared.push_back(kPortrait);
            else if (name == "UIInterfaceOrientationPortraitUpsideDown")
                declared.push_back(kPortraitUpsideDown);
            else if (name == "UIInterfaceOrientationLandscapeLeft")
                declared.push_back(kLandscapeLeft);
            else if (name == "UIInterfaceOrientationLandscapeRight")
                declared.push_back(kLandscapeRight);
        }
    if (declared.empty())
        declared = {kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight};
    return declared;
}

std::string Y4QXMRAIDModalViewController::stringfromUIInterfaceOrientation(int orientation) {
    switch (orientation) {
    case kPortrait:
        return "portrait";
    case kPortraitUpsideDown:
        return "portrait upside down";
    case kLandscapeRight:
        return "landscape right";
    case kLandscapeLeft:
        return "landscape left";
    default:
        return "unknown";
    }
}

// A forced orientation allows both directions of its kind. With no force and changes not allowed,
// the screen is held to the kind of the preferred orientation: a preferred landscape left allows
// both landscapes and no portrait.
unsigned Y4QXMRAIDModalViewController::supportedInterfaceOrientations() const {
    constexpr unsigned portraits = kMaskPortrait | kMaskPortraitUpsideDown;
    constexpr unsigned landscapes = kMaskLandscapeLeft | kMaskLandscapeRight;
    switch (m_orientationProperties->forceOrientation()) {
    case Y4QXMRAIDOrientationProperties::kPortrait:
        return portraits;
    case Y4QXMRAIDOrientationProperties::kLandscape:
        return landscapes;
    default:
        if (m_orientationProperties->allowOrientationChange())
            return kMaskAll;
        return isPortrait(m_preferredOrientation) ? portraits : landscapes;
    }
}

// Turning within one kind makes sense only if the app declares both of its directions. An app that
// declares portrait and the two landscapes gets YES for a forced landscape and NO for a forced
// portrait.
bool Y4QXMRAIDModalViewController::shouldAutorotate() const {
    const bool bothPortraits = declares(kPortrait) && declares(kPortraitUpsideDown);
    const bool bothLandscapes = declares(kLandscapeLeft) && declares(kLandscapeRight);
    bool answer;
    switch (m_orientationProperties->forceOrientation()) {
    case Y4QXMRAIDOrientationProperties::kPortrait:
        answer = bothPortraits;
        break;
    case Y4QXMRAIDOrientationProperties::kLandscape:
        answer = bothLandscapes;
        break;
    default:
        // With changes not allowed, the kind showing now decides, not the preferred one. This path
        // returns at once and so leaves no log line.
        if (!m_orientationProperties->allowOrientationChange())
            return isPortrait(statusBarOrientation()) ? bothPortraits : bothLandscapes;
        answer = true;
        break;
    }
    Y4QXLogger::debugWithMessage(kMRAIDModalViewControllerTag,
                                 std::string(kClass) + " shouldAutorotate " + (answer ? "YES" : "NO"));
    return answer;
}

// Takes new properties while the ad may be on screen, works out the preferred orientation and, if
// the interface does not suit it, presents the controller again. Null leaves everything as it was.
void Y4QXMRAIDModalViewController::forceToOrientation(std::shared_ptr<Y4QXMRAIDOrientationProperties> properties) {
    if (!properties)
        return;
    m_orientationProperties = std::move(properties);
    const int force = m_orientationProperties->forceOrientation();
    Y4QXLogger::debugWithMessage(kMRAIDModalViewControllerTag,
                                 std::string(kClass) + " forceToOrientation: " +
                                     (m_orientationProperties->allowOrientationChange() ? "YES" : "NO") + " " +
                                     (force == 0   ? "portrait"
                                      : force == 1 ? "landscape"
                                                   : "none"));
    const int current = statusBarOrientation();
    switch (force) {
    case Y4QXMRAIDOrientationProperties::kPortrait:
        m_preferredOrientation = isPortrait(current) ? current : kPortrait;
        break;
    case Y4QXMRAIDOrientationProperties::kLandscape:
        m_preferredOrientation = isLandscapeInModal(current) ? current : kLandscapeLeft;
        break;
    default:
        if (m_orientationProperties->allowOrientationChange()) {
            // With free rotation the interface follows the way the device is held, if the app
            // declares that direction, or else takes the first declared one. A device reading of 3
            // in an app that lists only portrait gives 1. A reading outside 1 to 4 names no
            // interface direction, so the earlier preference stays.
            const int device = pf::Device::orientation();
            if (device >= 1 && device <= 4) {
                // The device's landscape left (3) shows the interface in landscape right (3), and so on.
                m_preferredOrientation = declares(device) ? device : declaredInterfaceOrientations().front();
            }
        } else {
            m_preferredOrientation = current;
        }
        break;
    }
    Y4QXLogger::debugWithMessage(kMRAIDModalViewControllerTag,
                                 "requesting from " + stringfromUIInterfaceOrientation(current) + " to " +
                                     stringfromUIInterfaceOrientation(m_preferredOrientation));
    // Decides whether the round trip can be spared. A forced kind is met by either of its
    // directions: forced portrait with the interface upside down (2) returns here. Without force,
    // the current orientation must equal the preferred one exactly.
    const bool suits = (force == Y4QXMRAIDOrientationProperties::kPortrait && isPortrait(current)) ||
                       (force == Y4QXMRAIDOrientationProperties::kLandscape && isLandscapeInModal(current)) ||
                       (force == Y4QXMRAIDOrientationProperties::kNone && current == m_preferredOrientation);
    if (suits)
        return;
    // A controller that was not presented modally may still sit inside a parent, which then does
    // the presenting.
    auto presenter = presentingViewController();
    if (!presenter)
        presenter = parentViewController();
    // Set before the presenter is checked: even if there is none now, the next appearance turns
    // the interface to the preferred orientation and reports it.
    m_hasRotated = true;
    if (!presenter)
        return;
    // The completion holds this controller strongly, because dismissal may drop the last other
    // reference before it is presented again. The presenter is held weakly; if it is gone by then,
    // nothing is presented and the controller is released with the closure.
    auto self = std::static_pointer_cast<Y4QXMRAIDModalViewController>(shared_from_this());
    std::weak_ptr<pf::ViewController> weakPresenter = presenter;
    presenter->dismissViewControllerAnimated(false, [weakPresenter, self] {
        if (auto p = weakPresenter.lock())
            p->presentViewController(self, false);
    });
}

void Y4QXMRAIDModalViewController::viewWillAppear(bool) {
    // Presenting again runs this method again; the flag keeps it to a single observer, so a turn
    // is not reported twice. The handler holds the controller weakly, since the controller itself
    // owns the subscription.
    if (!m_observing) {
        m_observing = true;
        m_lastOrientation = statusBarOrientation();
        std::weak_ptr<pf::ViewController> weakSelf = weak_from_this();
        m_orientationObserver = pf::NotificationCenter::defaultCenter().observe(
            pf::Application::kDidChangeStatusBarOrientationNotification, nullptr, [weakSelf](const auto&) {
                auto self = std::static_pointer_cast<Y4QXMRAIDModalViewController>(weakSelf.lock());
                if (!self)
                    return;
                // The handler learns only that something changed, so the previous orientation is
                // remembered here. After a turn from 1 to 4, "from" is 1 and the stored value
                // becomes 4, ready for the next turn.
                const int from = self->m_lastOrientation;
                self->m_lastOrientation = statusBarOrientation();
                // The two branches stand for the system's older and newer rotation callbacks. Both
                // end in rotated(); the older one also logs the turn.
                if (y4qx::systemVersionBelow("8.0"))
                    self->didRotateFromInterfaceOrientation(from);
                else
                    self->viewWillTransitionToSizeWithTransitionCoordinator();
            });
    }
    // Presented again for a forced orientation: the interface turns to the preferred one.
    if (m_hasRotated && statusBarOrientation() != m_preferredOrientation)
        pf::Application::shared().setStatusBarOrientation(m_preferredOrientation);
    if (y4qx::systemVersionBelow("7.0")) {
        // Saved before hiding, so that viewWillDisappear can put back what the app had. In the
        // other order the saved value would be "hidden" and the bar would not return.
        m_isStatusBarHidden = pf::Application::shared().isStatusBarHidden();
        pf::Application::shared().setStatusBarHidden(true);
    }
}

void Y4QXMRAIDModalViewController::viewDidAppear(bool) {
    m_hasViewAppeared = true;
    // The flag is cleared before the delegate is called, because the delegate may call
    // forceToOrientation, which can set it again for a new round trip. Clearing it afterwards
    // would wipe that out.
    if (m_hasRotated) {
        m_hasRotated = false;
        if (m_delegate)
            m_delegate->mraidModalViewControllerDidRotate(*this);
    }
}

// The version test has to match the one in viewWillAppear: on later systems nothing was saved, so
// there is nothing to restore.
void Y4QXMRAIDModalViewController::viewWillDisappear(bool) {
    if (y4qx::systemVersionBelow("7.0"))
        pf::Application::shared().setStatusBarHidden(m_isStatusBarHidden);
}

void Y4QXMRAIDModalViewController::viewWillTransitionToSizeWithTransitionCoordinator() {
    rotated();
}

void Y4QXMRAIDModalViewController::didRotateFromInterfaceOrientation(int fromInterfaceOrientation) {
    // The same test as in rotated(), made early so that turns which will not be reported are not
    // logged either.
    if (!m_hasViewAppeared || m_hasRotated)
        return;
    Y4QXLogger::debugWithMessage(kMRAIDModalViewControllerTag,
                                 std::string(kClass) + " didRotateFromInterfaceOrientation:from " +
                                     stringfromUIInterfaceOrientation(fromInterfaceOrientation) + " to " +
                                     stringfromUIInterfaceOrientation(statusBarOrientation()));
    rotated();
}

// A re-presentation in progress tells its delegate once it is on screen.
void Y4QXMRAIDModalViewController::rotated() {
    // Before the first appearance there is no shown ad to adjust. During a round trip the
    // interface may turn from viewWillAppear, and viewDidAppear will report that; letting it
    // through here would give the delegate two reports for one turn.
    if (!m_hasViewAppeared || m_hasRotated)
        return;
    if (m_delegate)
        m_delegate->mraidModalViewControllerDidRotate(*this);
}
