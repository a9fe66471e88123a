/*
 * Holds the process's one application object and turns backend events into state changes, delegate
 * calls and notifications. Going to the background passes through resigning active, and coming
 * back stops at inactive until becomeActive() is called. Windows enter and leave through
 * windowVisibilityChanged(), and that list serves both the passing on of the key role and the
 * routing of touches. sendTouch() picks a window when a finger goes down and remembers it in
 * m_touchWindows for the later phases. URLs are judged by their scheme alone before they are
 * recorded.
 */
#include "Platform/UI/Application.h"

#include "Platform/Services/SocialAccounts.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace pf {

namespace {
Application* g_app = nullptr;

// The scheme of a URL in lower case ("" when it has none).
std::string schemeOf(const std::string& url) {
    // A scheme starts with a letter and goes on with letters, digits, plus, minus or dot:
    // "MailTo:a" gives "mailto", while "1a:b" and "a/b:c" give "".
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        // The cast is needed because the character functions are undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}
} // namespace

Application& Application::shared() {
    if (!g_app)
        g_app = new Application(); // lives for the process
    return *g_app;
}

void Application::resetForTests() {
    Application& app = shared();
    auto windows = std::move(app.m_windows); // released after the reset: their destructors may call back
    app.m_windows.clear();
    app.m_delegate.reset();
    app.m_state = ApplicationState::Inactive;
    app.m_terminated = false;
    app.m_fatalError.reset();
    app.m_openedURLs.clear();
    app.m_opensLinksOnDesktop = false;
    app.m_schemes.clear();
    app.m_idleTimerDisabled = false;
    app.m_networkActivity = false;
    app.m_statusBarHidden = false;
    app.m_statusBarOrientation = 1;
    app.m_keyWindow.reset();
    app.m_touchWindows.clear();
    windows.clear();
}

void Application::reportFatalError(const std::string& message) {
    if (m_fatalError)
        return;
    m_fatalError = message;
    Log::error(message);
}

void Application::post(const char* name) {
    NotificationCenter::defaultCenter().post(name, this);
}

bool Application::finishLaunching() {
    return finishLaunching(nlohmann::json::object());
}

namespace {

// A bundle whose Info.plist says so starts with the status bar hidden, before any screen is laid out
// (a full-screen app never shows the bar, not even on the screens of its first moments).
bool applicationBundleHidesStatusBar() {
    const auto info = Sandbox::infoDictionary();
    if (!info || !info->isDict())
        return false;
    const auto& dict = info->asDict();
    const auto it = dict.find("UIStatusBarHidden");
    return it != dict.end() && it->second.isBool() && it->second.asBool();
}

} // namespace

// The delegate's answer is only handed back: the notification and the activation follow even when
// it is false. Without a delegate the answer is true.
bool Application::finishLaunching(const nlohmann::json& options) {
    // The state it launches in, not a change anyone is told of.
    if (applicationBundleHidesStatusBar())
        m_statusBarHidden = true;
    bool ok = true;
    if (m_delegate)
        ok = m_delegate->didFinishLaunching(*this, options);
    post(kDidFinishLaunchingNotification);
    becomeActive();
    return ok;
}

void Application::becomeActive() {
    if (m_state == ApplicationState::Active || m_terminated)
        return;
    m_state = ApplicationState::Active;
    if (m_delegate)
        m_delegate->didBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::resignActive() {
    if (m_state != ApplicationState::Active)
        return;
    if (m_delegate)
        m_delegate->willResignActive(*this);
    post(kWillResignActiveNotification);
    // Changed last, so the delegate and the observers still read Active while they are told;
    // becomeActive() sets its state first.
    m_state = ApplicationState::Inactive;
}

void Application::enterBackground() {
    if (m_state == ApplicationState::Background || m_terminated)
        return;
    resignActive();
    // Touches in progress are closed before the delegate hears of the background.
    cancelAllTouches();
    m_state = ApplicationState::Background;
    if (m_delegate)
        m_delegate->didEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (m_state != ApplicationState::Background || m_terminated)
        return;
    if (m_delegate)
        m_delegate->willEnterForeground(*this);
    post(kWillEnterForegroundNotification);
    m_state = ApplicationState::Inactive;
}

void Application::receiveMemoryWarning() {
    if (m_delegate)
        m_delegate->didReceiveMemoryWarning(*this);
    post(kDidReceiveMemoryWarningNotification);
}

void Application::terminate() {
    if (m_terminated)
        return;
    resignActive();
    // Set before the delegate is called, so a nested terminate() returns at once. From here on
    // becomeActive(), enterBackground() and enterForeground() do nothing.
    m_terminated = true;
    if (m_delegate)
        m_delegate->willTerminate(*this);
    post(kWillTerminateNotification);
}

bool Application::deliverURL(const std::string& url, const std::string& sourceApplication) {
    return m_delegate && m_delegate->openURL(*this, url, sourceApplication);
}

bool Application::canOpenURL(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    if (scheme.empty())
        return false;
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || m_schemes.count(scheme) != 0)
        return true;
    // schemeOf() puts both sides in lower case, and the added colon is what it needs to recognise
    // a bare scheme name.
    for (const auto& installed : SocialAccounts::installedAppSchemes())
        if (schemeOf(installed + ":") == scheme)
            return true;
    return false;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url))
        return false;
    // Recorded before the opener is tried, so the list also holds links that the opener turned
    // down.
    m_openedURLs.push_back(url);
    const std::string scheme = schemeOf(url);
    if (m_opensLinksOnDesktop && (scheme == "http" || scheme == "https" || scheme == "mailto"))
        return UrlOpener::open(url);
    return true;
}

// The name is checked and lowered like a URL's scheme: "MyApp" is stored as "myapp", and "my app"
// is silently ignored.
void Application::registerURLScheme(const std::string& scheme) {
    const std::string s = schemeOf(scheme + ":");
    if (!s.empty())
        m_schemes.insert(s);
}

void Application::setStatusBarHidden(bool hidden) {
    if (hidden == m_statusBarHidden)
        return;
    m_statusBarHidden = hidden;
    post(kDidChangeStatusBarFrameNotification);
}

void Application::setStatusBarOrientation(int orientation) {
    if (orientation < 1 || orientation > 4 || orientation == m_statusBarOrientation)
        return;
    m_statusBarOrientation = orientation;
    post(kDidChangeStatusBarOrientationNotification);
    // A hidden bar has an empty frame before and after the turn, so there is no frame change to
    // report.
    if (!m_statusBarHidden)
        post(kDidChangeStatusBarFrameNotification);
}

void Application::attemptRotationToDeviceOrientation() {
    // The device and interface numbers coincide for the four upright orientations.
    const int orientation = Device::orientation();
    if (orientation < 1 || orientation > 4 || orientation == m_statusBarOrientation)
        return;
    auto window = keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    // Follows the chain of presented screens to its end, since the last one decides about the
    // rotation.
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    // The orientation number is the bit's position in the mask: orientation 3 tests 1 << 3, which
    // is 8. Without a key window or a root screen nothing turns.
    if (top && top->shouldAutorotate() && (top->supportedInterfaceOrientations() & (1u << orientation)))
        setStatusBarOrientation(orientation);
}

Rect Application::statusBarFrame() const {
    if (m_statusBarHidden)
        return {};
    const Rect s = Screen::main().bounds();
    const double t = kStatusBarThickness;
    // The bar changes edges while the screen's bounds stay put: on a screen of 768 by 1024,
    // orientation 2 gives {0, 1004, 768, 20} and orientation 3 gives {748, 0, 20, 1024}.
    switch (m_statusBarOrientation) {
    case 2:
        return {0, s.height() - t, s.width(), t};
    case 3: // the interface's top lies along the screen's right edge
        return {s.width() - t, 0, t, s.height()};
    case 4:
        return {0, 0, t, s.height()};
    default:
        return {0, 0, s.width(), t};
    }
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    m_keyWindow = window;
}

// Expects a non-null window whose hidden flag already has its new value. A window that is already
// listed keeps its place in the order.
void Application::windowVisibilityChanged(const std::shared_ptr<Window>& window) {
    auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (!window->isHidden()) {
        if (it == m_windows.end())
            m_windows.push_back(window);
        return;
    }
    if (it != m_windows.end())
        m_windows.erase(it);
    if (m_keyWindow.lock() == window) // the key role passes to the topmost window still shown
        m_keyWindow = m_windows.empty() ? std::weak_ptr<Window>() : std::weak_ptr<Window>(m_windows.back());
}

void Application::sendTouch(std::uint64_t finger, TouchPhase phase, Point screenPoint, double timestamp) {
    if (timestamp < 0)
        timestamp = RunLoop::main().now();
    std::shared_ptr<Window> target;
    auto tracked =
        std::find_if(m_touchWindows.begin(), m_touchWindows.end(), [&](const auto& e) { return e.first == finger; });
    if (phase == TouchPhase::Began) {
        if (tracked != m_touchWindows.end()) { // a lost end: close the old touch first
            // The nested call erases this finger's entry and so invalidates tracked, which must
            // not be used again in this branch.
            sendTouch(finger, TouchPhase::Cancelled, screenPoint, timestamp);
        }
        // A copy, because hit testing runs view code that could show or hide windows and change
        // m_windows during the loop.
        const auto windows = m_windows;
        for (auto it = windows.rbegin(); it != windows.rend() && !target; ++it) {
            // The point arrives in screen coordinates; the inverse of the window's transform
            // brings it into the window's own.
            const Point local = (*it)->transformToSuperview().inverted().apply(screenPoint);
            if ((*it)->hitTest(local))
                target = *it;
        }
        // With no view under the finger the key window takes the touch. Without a key window it is
        // dropped, and its later phases find no entry and are ignored.
        if (!target)
            target = keyWindow();
        if (!target)
            return;
        // Stored before the window handles the touch, so a cancelAllTouches() made by a handler
        // clears this entry too.
        m_touchWindows.emplace_back(finger, target);
    } else {
        if (tracked == m_touchWindows.end())
            return;
        target = tracked->second.lock();
        // Erased before the check for a window that is gone, so the entry of a destroyed window
        // does not outlast its finger.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
            m_touchWindows.erase(tracked);
        if (!target)
            return;
    }
    target->sendTouch(finger, phase, target->transformToSuperview().inverted().apply(screenPoint), timestamp);
}

void Application::cancelAllTouches() {
    // Emptied before the windows are told: a finger still down is ignored from here until it
    // begins a new touch.
    m_touchWindows.clear();
    // A copy again, as a view's reaction to the cancelling may change the window list.
    const auto windows = m_windows;
    for (auto& w : windows)
        w->cancelAllTouches();
}

} // namespace pf
