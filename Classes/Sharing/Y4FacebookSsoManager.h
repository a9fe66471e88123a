#pragma once
// Entry point only, until sharing is built: the social network's sign-on bookkeeping as the
// application delegate and the scene call it. It recognises a sign-on return among launch URLs and
// keeps the class names of the sharing flows that left the app to sign in (user defaults), so that
// the sharing screen can resume them; the social network library itself comes with sharing.
// Owned by the application delegate; main thread.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4FacebookSsoManager {
public:
    static constexpr const char* kLastFlowClassKey = "facebookSsoManager.lastFlowClassString";
    static constexpr const char* kLastLinkFlowClassKey = "facebookSsoManager.lastLinkFlowClassString";

    Y4FacebookSsoManager() = default;

    // YES when the launch URL is a return from the social network's sign-on ("fb<app id>://authorize..."):
    // the last flow classes are then loaded from the store; otherwise they are cleared.
    bool determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(const std::optional<std::string>& url,
                                                                      const nlohmann::json& launchOptions);
    bool isSignOnReturn() const { return m_signOnReturn; }

    // Forgets the session: the stored flow classes and the sign-on flag.
    void clearSessionData();

    const std::optional<std::string>& lastFlowClass() const { return m_lastFlowClass; }
    void clearLastFlowClass();
    const std::optional<std::string>& lastLinkFlowClass() const { return m_lastLinkFlowClass; }
    // A class name stores it, none removes it; the store is written at once.
    void saveLastLinkFlowClass(const std::optional<std::string>& flowClass);

    static bool isSignOnReturnUrl(const std::string& url);
    // Whether the app offers the social network at all; its flows still answer whether they can
    // be used now.
    static bool isFacebookSupported() { return true; }

private:
    void clearLastLinkFlowClass();

    bool m_signOnReturn = false;
    std::optional<std::string> m_lastFlowClass;
    std::optional<std::string> m_lastLinkFlowClass;
};
