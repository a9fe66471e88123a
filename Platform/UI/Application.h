#pragma once
// The running application: its life-cycle state, its delegate, its windows and key window, the
// status bar and the URLs it opened. One shared instance for the process (created on first use);
// backends feed it life-cycle changes and touches. Main thread only.
//
// Each life-cycle change calls the delegate first, then posts the matching notification on the
// default center with the application as object.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/Touch.h"

namespace pf {

class Application;
class Window;

// The app's answers to life-cycle events; every operation is optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const nlohmann::json& /*options*/) { return true; }
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}
    virtual void willTerminate(Application&) {}
    // Another app (or the system) hands the app a URL of its scheme.
    virtual bool openURL(Application&, const std::string& /*url*/, const std::string& /*sourceApplication*/) {
        return false;
    }
};

enum class ApplicationState { Active, Inactive, Background };

class Application {
public:
    static constexpr const char* kDidFinishLaunchingNotification = "pf.application.didFinishLaunching";
    static constexpr const char* kDidBecomeActiveNotification = "pf.application.didBecomeActive";
    static constexpr const char* kWillResignActiveNotification = "pf.application.willResignActive";
    static constexpr const char* kDidEnterBackgroundNotification = "pf.application.didEnterBackground";
    static constexpr const char* kWillEnterForegroundNotification = "pf.application.willEnterForeground";
    static constexpr const char* kDidReceiveMemoryWarningNotification = "pf.application.didReceiveMemoryWarning";
    static constexpr const char* kWillTerminateNotification = "pf.application.willTerminate";
    static constexpr const char* kDidChangeStatusBarOrientationNotification =
        "pf.application.didChangeStatusBarOrientation";
    static constexpr const char* kDidChangeStatusBarFrameNotification = "pf.application.didChangeStatusBarFrame";
    static constexpr double kStatusBarThickness = 20;

    static Application& shared();
    // Tests: no delegate, no windows, inactive, flags at their defaults.
    static void resetForTests();

    // The delegate lives as long as the application, as the app's entry point hands it over for good.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }

    // Life cycle (driven by the backend).
    ApplicationState state() const { return m_state; }
    bool finishLaunching();
    bool finishLaunching(const nlohmann::json& options); // then becomes active
    void becomeActive();
    void resignActive();
    void enterBackground(); // resigns active first when active
    void enterForeground(); // leaves the background as inactive; becomeActive() follows
    void receiveMemoryWarning();
    void terminate(); // resigns active first; once
    bool isTerminated() const { return m_terminated; }
    // The app cannot go on (a first start that cannot unpack, say): the line is written to the log
    // as an error, and the run ends with a failure status (headless at once; a window run once the
    // user has read what the app shows and closed it). The first report counts.
    void reportFatalError(const std::string& message);
    const std::optional<std::string>& fatalError() const { return m_fatalError; }
    // Hands the app a URL of its own scheme (delegate's openURL).
    bool deliverURL(const std::string& url, const std::string& sourceApplication = {});

    // Opening URLs elsewhere: every URL that can be opened is recorded. On a desktop with a display
    // (the windowed run turns this on) http, https and mailto links also go to the URL opener, that is
    // the user's browser or mail program, and the answer is the opener's; headless runs and tests
    // only record. Other schemes (the apps of the family) are recorded only.
    bool canOpenURL(const std::string& url) const; // http(s), mailto and registered schemes
    bool openURL(const std::string& url);
    void setOpensLinksOnDesktop(bool opens) { m_opensLinksOnDesktop = opens; }
    bool opensLinksOnDesktop() const { return m_opensLinksOnDesktop; }
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    void registerURLScheme(const std::string& scheme); // an app that answers this scheme is installed

    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool d) { m_idleTimerDisabled = d; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool v) { m_networkActivity = v; }

    // Status bar: orientations are 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden);
    int statusBarOrientation() const { return m_statusBarOrientation; }
    void setStatusBarOrientation(int orientation);
    // In portrait screen coordinates; empty while hidden.
    Rect statusBarFrame() const;
    // Looks at the device's orientation again at once: the interface turns to it when the topmost
    // screen of the key window lets it rotate and supports that orientation.
    void attemptRotationToDeviceOrientation();

    // Windows shown now, bottom to top, and the key window (null when none).
    const std::vector<std::shared_ptr<Window>>& windows() const { return m_windows; }
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);
    void windowVisibilityChanged(const std::shared_ptr<Window>& window);

    // Backends: a finger at a point in screen coordinates. A new touch goes to the topmost window
    // with a view under it; the later phases follow it there. timestamp < 0: the run loop's now.
    void sendTouch(std::uint64_t finger, TouchPhase phase, Point screenPoint, double timestamp = -1);
    void cancelAllTouches();

private:
    Application() = default;
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> m_delegate;
    ApplicationState m_state = ApplicationState::Inactive;
    bool m_terminated = false;
    std::optional<std::string> m_fatalError;
    std::vector<std::string> m_openedURLs;
    bool m_opensLinksOnDesktop = false;
    std::set<std::string> m_schemes;
    bool m_idleTimerDisabled = false;
    bool m_networkActivity = false;
    bool m_statusBarHidden = false;
    int m_statusBarOrientation = 1;
    std::vector<std::shared_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    std::vector<std::pair<std::uint64_t, std::weak_ptr<Window>>> m_touchWindows;
};

} // namespace pf
