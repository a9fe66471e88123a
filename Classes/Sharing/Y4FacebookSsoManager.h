#pragma once
// The social network's sign-on across an app switch: owns the session manager for the process,
// recognises a sign-on return among launch URLs and keeps the class names of the sharing flows
// that left the app to sign in (user defaults), so that the sharing screen can resume them.
// Owned by the application delegate; main thread.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4FacebookSdkSessionManager;
class Y4TaskFeedback;

class Y4FacebookSsoManager {
public:
    static constexpr const char* kSingleSignOnRestartNotification = "facebookSsoManager.singleSignOnRestart";
    static constexpr const char* kLastFlowClassKey = "facebookSsoManager.lastFlowClassString";
    static constexpr const char* kLastLinkFlowClassKey = "facebookSsoManager.lastLinkFlowClassString";

    Y4FacebookSsoManager();

    const std::shared_ptr<Y4FacebookSdkSessionManager>& sessionManager() const { return m_sessionManager; }
    // Signs in with the publish permission; the app may be left meanwhile.
    void authorizeOutside(const std::shared_ptr<Y4TaskFeedback>& feedback = nullptr);
    void saveLastFlowClass(const std::optional<std::string>& flowClass);
    // The stored class names; a name that names no sharing flow class loads as none.
    std::optional<std::string> loadLastFlowClass() const;
    std::optional<std::string> loadLastLinkFlowClass() const;

    // YES when the launch URL is a return from the social network's sign-on ("fb<app id>://authorize..."):
    // the last flow classes are then loaded from the store; otherwise the waiting flow's class is
    // cleared and the link flow's class stays.
    bool determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(const std::optional<std::string>& url,
                                                                      const nlohmann::json& launchOptions);
    bool isSignOnReturn() const { return m_signOnReturn; }
    // The same flag under its field's name.
    bool singleSignOn() const { return m_signOnReturn; }
    void setSingleSignOn(bool v) { m_signOnReturn = v; }

    // Forgets the session: the stored flow classes and the sign-on flag.
    void clearSessionData();

    // The plain setters change the fields only; the save operations also store them.
    const std::optional<std::string>& lastFlowClass() const { return m_lastFlowClass; }
    void setLastFlowClass(std::optional<std::string> v) { m_lastFlowClass = std::move(v); }
    void clearLastFlowClass();
    const std::optional<std::string>& lastLinkFlowClass() const { return m_lastLinkFlowClass; }
    void setLastLinkFlowClass(std::optional<std::string> v) { m_lastLinkFlowClass = std::move(v); }
    // A class name stores it, none removes it; the store is written at once.
    void saveLastLinkFlowClass(const std::optional<std::string>& flowClass);
    void clearLastLinkFlowClass();

    static bool isSignOnReturnUrl(const std::string& url);
    // Whether the app offers the social network at all (the device's account stand-in is set
    // up); its flows still answer whether they can be used now.
    static bool isFacebookSupported();

private:
    std::shared_ptr<Y4FacebookSdkSessionManager> m_sessionManager;
    bool m_signOnReturn = false;
    std::optional<std::string> m_lastFlowClass;
    std::optional<std::string> m_lastLinkFlowClass;
};
