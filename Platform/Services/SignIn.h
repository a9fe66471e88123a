#pragma once
// The sign-in library of the video service's accounts (OAuth 2.0 for installed apps). With the
// browser sign-in on (window runs with a client ID the user provided) the interactive sign-in opens
// the authorization page (CORVO_GOOGLE_ACCOUNTS_URL + "/o/oauth2/v2/auth") in the desktop's browser
// and takes the answer on a loopback redirect, with PKCE (BrowserSignIn). Otherwise it reads the
// user's answer from the accounts file (SocialAccounts, member "google": {"signIn": "granted" |
// "cancelled" | "error", "code": ...}). Either way the authorization code is then exchanged for
// tokens at the token endpoint (a real HTTP POST to CORVO_GOOGLE_OAUTH_URL + "/token"). The refresh token is kept in
// the keychain, never in preferences or logs; the silent sign-in trades it for a new access token. Answers reach the
// delegate on the main run loop. One shared object; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Date.h"
#include "Platform/Core/Error.h"
#include "Platform/Services/BrowserSignIn.h"

namespace pf {

class ViewController;

struct SignInUser {
    std::string accessToken;
    Date accessTokenExpirationDate;
};

class SignInDelegate {
public:
    virtual ~SignInDelegate() = default;
    virtual void signInDidSignInForUserWithError(const std::optional<SignInUser>& /*user*/,
                                                 const std::optional<Error>& /*error*/) {}
    virtual void signInDidDisconnectWithUserWithError(const std::optional<Error>& /*error*/) {}
};

class SignInUIDelegate {
public:
    virtual ~SignInUIDelegate() = default;
    virtual void signInWillDispatchError(const std::optional<Error>& /*error*/) {}
    virtual void signInPresentViewController(const std::shared_ptr<ViewController>& /*controller*/) {}
    virtual void signInDismissViewController(const std::shared_ptr<ViewController>& /*controller*/) {}
};

class SignIn {
public:
    static constexpr const char* kErrorDomain = "pf.signin";
    static constexpr int kErrorCodeUnknown = -1;
    static constexpr int kErrorCodeKeychain = -2;
    static constexpr int kErrorCodeHasNoAuthInKeychain = -4;
    static constexpr int kErrorCodeCanceled = -5;
    static constexpr int kErrorCodeNotSetUp = -6;
    static constexpr const char* kAccountsHost = "accounts.google.com";
    // Said when the browser sign-in is asked for without a client ID.
    static constexpr const char* kNotSetUpMessage =
        "Sign-in to YouTube is not set up: set CORVO_YOUTUBE_CLIENT_ID (see docs/sharing.md)";

    static SignIn& sharedInstance();

    void setClientID(const std::string& id) { m_clientID = id; }
    const std::string& clientID() const { return m_clientID; }
    void setShouldFetchBasicProfile(bool on) { m_fetchProfile = on; }
    bool shouldFetchBasicProfile() const { return m_fetchProfile; }
    void setScopes(std::vector<std::string> scopes) { m_scopes = std::move(scopes); }
    const std::vector<std::string>& scopes() const { return m_scopes; }
    void setDelegate(std::weak_ptr<SignInDelegate> d) { m_delegate = std::move(d); }
    void setUiDelegate(std::weak_ptr<SignInUIDelegate> d) { m_uiDelegate = std::move(d); }

    // The interactive sign-in in the desktop's browser (window runs); off: the accounts file.
    void setBrowserSignIn(bool on) { m_browserSignIn = on; }
    bool browserSignIn() const { return m_browserSignIn; }
    // How long the browser sign-in waits for the answer, in seconds of the run loop's clock.
    void setBrowserSignInTimeout(double seconds) { m_browserTimeout = seconds; }

    void signInSilently();
    void signIn();
    // Ends a browser sign-in that is waiting: the delegate hears a cancellation.
    void cancelSignIn();
    bool isWaitingForBrowser() const { return m_browser != nullptr; }
    // Forgets the stored refresh token; the delegate hears the disconnect.
    void disconnect();
    // A return of the browser sign-in through the app's scheme (the reversed client ID, as
    // installed apps register it): its authorization code is exchanged for tokens, its error
    // answered to the delegate. Answers whether the URL was the sign-in's.
    bool handleURL(const std::string& url);
    // The scheme the sign-in returns through ("" without a client ID).
    std::string redirectScheme() const;
    bool hasAuthInKeychain() const;

    // The token endpoint's base URL.
    static std::string oauthBaseUrl();
    // The authorization page's base URL.
    static std::string accountsBaseUrl();
    // Tests: forget the configuration and delegates.
    static void resetForTests();

private:
    void exchange(const std::string& grantParameters);
    std::string scopeText() const;
    // Trades an authorization code for tokens (with the PKCE verifier when the code came with one),
    // under the client and scope the authorization was asked with.
    void exchangeCode(const std::string& code, const std::string& clientID, const std::string& scope,
                      const std::string& redirectUri, const std::string& codeVerifier = {});
    // The authorization page said no: cancelled when the user refused, else failed.
    void answerRefusal(const std::string& errorName);
    void signInWithBrowser();
    void signInFromAccountsFile();
    void answer(const std::optional<SignInUser>& user, const std::optional<Error>& error);

    std::string m_clientID;
    bool m_fetchProfile = true;
    std::vector<std::string> m_scopes;
    std::weak_ptr<SignInDelegate> m_delegate;
    std::weak_ptr<SignInUIDelegate> m_uiDelegate;
    bool m_browserSignIn = false;
    double m_browserTimeout = BrowserSignIn::kDefaultTimeout;
    std::unique_ptr<BrowserSignIn> m_browser;
};

} // namespace pf
