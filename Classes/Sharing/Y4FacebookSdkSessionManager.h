#pragma once
// Wraps the social network's client library for the sharing flows: the current access token and
// its validity, the publish permission (checked on the token and then with the server), the
// sign-in with that permission, the sign-out and the launch hand-over. Owned by the app's
// single-sign-on manager for the life of the process; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Services/SocialGraph.h"

class Y4TaskFeedback;

class Y4FacebookSdkSessionManager {
public:
    static constexpr const char* kPublishPermission = "publish_actions";
    static constexpr int kLoginFailed = -666;
    static constexpr int kPermissionNotGranted = -667;

    Y4FacebookSdkSessionManager();
    ~Y4FacebookSdkSessionManager();

    std::optional<pf::SocialAccessToken> createNewSession();
    std::optional<pf::SocialAccessToken> fbSession() const;
    static bool isFacebookAppInstalled();
    bool isSessionValid() const;
    bool hasPublishPermission() const;
    // Calls the completion (when given) with no error when publishing is allowed.
    void checkForPublishPermissionOnFBAndPublish(std::function<void(const std::optional<pf::Error>&)> completion);
    void cancelPermissionRequestConnection();
    void authorizeOutside(const std::shared_ptr<Y4TaskFeedback>& feedback = nullptr);
    void logout();
    bool handleUrlLaunchOptions(const std::optional<std::string>& url, const nlohmann::json& launchOptions);

    // The library's login manager, made with the first session; the sign-in and sign-out go through it.
    const std::shared_ptr<pf::SocialLoginManager>& loginManager() const { return m_loginManager; }
    void setLoginManager(std::shared_ptr<pf::SocialLoginManager> v) { m_loginManager = std::move(v); }
    void setFbPermissionRequestConnection(std::shared_ptr<pf::GraphRequestConnection> v) {
        m_fbPermissionRequestConnection = std::move(v);
    }
    const std::shared_ptr<pf::GraphRequestConnection>& fbPermissionRequestConnection() const {
        return m_fbPermissionRequestConnection;
    }

    // The errors above: the localised text is the domain.
    static pf::Error error(int code, const std::string& message);

private:
    std::shared_ptr<pf::SocialLoginManager> m_loginManager;
    std::shared_ptr<pf::GraphRequestConnection> m_fbPermissionRequestConnection;
};
