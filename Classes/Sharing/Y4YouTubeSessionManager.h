#pragma once
// Stands between the video flow and the video service's sign-in library: configures the library
// (client identifier, scopes) and starts a silent sign-in when made, receives the library's
// results into Y4YouTubeSessionData and posts "Y4YouTubeSignInDone" after each, and answers
// whether the user must sign in or still link a channel. Owned by the video flow (the newest
// manager takes the library's delegate over); main thread.
#include <memory>
#include <optional>

#include "Platform/Core/Error.h"
#include "Platform/Services/SignIn.h"

class Y4YouTubeSessionManager : public pf::SignInDelegate,
                                public std::enable_shared_from_this<Y4YouTubeSessionManager> {
public:
    static constexpr const char* kSignInDoneNotification = "Y4YouTubeSignInDone";
    static constexpr const char* kScopeYouTube = "https://www.googleapis.com/auth/youtube";
    static constexpr const char* kScopeUpload = "https://www.googleapis.com/auth/youtube.upload";

    // Configures the shared sign-in and starts the silent sign-in.
    static std::shared_ptr<Y4YouTubeSessionManager> create();

    bool needToLogin() const;
    bool needToRefreshToken() const { return false; }
    bool needToLinkAccount() const;
    void setAccountLinked();
    void updateAuthData(const std::optional<pf::SignInUser>& user);

    void signInDidSignInForUserWithError(const std::optional<pf::SignInUser>& user,
                                         const std::optional<pf::Error>& error) override;
    void signInDidDisconnectWithUserWithError(const std::optional<pf::Error>& error) override;

    // Disconnects the sign-in and deletes the sign-in host's cookies (that host exactly).
    static void logout();
    static int logoutCount();

    unsigned lastLoginStatus() const { return m_lastLoginStatus; }
    void setLastLoginStatus(unsigned s) { m_lastLoginStatus = s; }
    const std::optional<pf::Error>& lastLoginError() const { return m_lastLoginError; }
    void setLastLoginError(const std::optional<pf::Error>& e) { m_lastLoginError = e; }

    // Tests only.
    static void resetForTests();

private:
    Y4YouTubeSessionManager() = default;
    unsigned m_lastLoginStatus = 0;
    std::optional<pf::Error> m_lastLoginError;
};
