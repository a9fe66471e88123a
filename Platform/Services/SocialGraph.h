#pragma once
// The social network's client library: its sign-in (login manager), the current access token and
// graph requests signed with it. With the browser login on (window runs with an app ID the user
// provided) the login opens the network's login dialog (CORVO_FACEBOOK_DIALOG_URL +
// "/dialog/oauth") in the desktop's browser, takes the code on a loopback redirect with PKCE
// (BrowserSignIn) and trades it at CORVO_FACEBOOK_GRAPH_URL + "/oauth/access_token".
// Otherwise the login answers from the accounts file (SocialAccounts, member "facebook":
// {"login": "granted" | "cancelled" | "error" | "outside", "token": ..., "expiresIn": seconds,
// "permissions": [...]}); "outside" never answers: the sign-in continues in the network's app,
// whose return URL relaunches the app and carries the token:
// "fb<app id>://authorize#access_token=...&expires_in=...&granted_scopes=a,b".
// The granted token is kept in the app's keychain, never in preferences or logs. Graph requests
// are real HTTP requests to CORVO_FACEBOOK_GRAPH_URL (parameters as a form, data parameters as
// file parts) and answer on the main run loop with the parsed JSON or an error. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Error.h"

namespace pf {

class HttpFormRequest;

struct SocialAccessToken {
    std::string tokenString;
    std::optional<Date> expirationDate;
    std::set<std::string> permissions;
    bool hasGranted(const std::string& permission) const { return permissions.count(permission) != 0; }
};

struct SocialLoginResult {
    bool isCancelled = false;
    std::set<std::string> grantedPermissions;
};

// One graph parameter: text, or data sent as a file part.
struct GraphParameter {
    std::string name;
    std::string text;
    std::optional<std::string> data;
    std::string fileName;

    static GraphParameter value(std::string name, std::string text) {
        return {std::move(name), std::move(text), {}, {}};
    }
    static GraphParameter file(std::string name, std::string data, std::string fileName) {
        return {std::move(name), {}, std::move(data), std::move(fileName)};
    }
};

class GraphRequestConnection {
public:
    using Completion =
        std::function<void(GraphRequestConnection&, const nlohmann::json& result, const std::optional<Error>& error)>;
    // Upload progress: bytes of this report, bytes written so far, bytes expected.
    using Progress = std::function<void(std::int64_t sent, std::int64_t written, std::int64_t expected)>;

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    void setUploadProgress(Progress p) { m_progress = std::move(p); }

    // Used by SocialGraph. A running connection holds itself until it ends or is cancelled.
    std::shared_ptr<HttpFormRequest> m_request;
    std::shared_ptr<void> m_relay;
    std::shared_ptr<GraphRequestConnection> m_selfHold;
    Completion m_completion;
    Progress m_progress;
    bool m_cancelled = false;
    std::int64_t m_lastWritten = 0;
};

// The library's login manager: the sign-in asking for permissions and the sign-out. Its user makes
// one and keeps it; main thread.
class SocialLoginManager {
public:
    using Handler = std::function<void(const SocialLoginResult&, const std::optional<Error>&)>;

    // The handler runs on the main run loop; a sign-in that goes on outside the app never answers.
    void logInWithPublishPermissions(const std::vector<std::string>& permissions, Handler handler);
    void logOut();
    // Ends a browser login that is waiting: its handler hears a cancelled result.
    static void cancelLogIn();
    static bool isWaitingForBrowser();

    static constexpr int kErrorCodeNotSetUp = 2;
    static constexpr const char* kNotSetUpMessage =
        "Sign-in to Facebook is not set up: set CORVO_FACEBOOK_APP_ID (see docs/sharing.md)";
};

class SocialGraph {
public:
    static constexpr const char* kErrorDomain = "pf.graph";

    static void setAppID(const std::string& id);
    static const std::string& appID();

    static std::optional<SocialAccessToken> currentAccessToken();
    static void setCurrentAccessToken(const std::optional<SocialAccessToken>& token);

    // Starts a graph request with the current token; null when there is none to send.
    static std::shared_ptr<GraphRequestConnection> startGraphRequest(const std::string& path,
                                                                     const std::vector<GraphParameter>& parameters,
                                                                     const std::string& method,
                                                                     GraphRequestConnection::Completion completion);

    // The library's launch hand-over: whether the launch URL is its own sign-in return; a token it
    // carries becomes the current one.
    static bool applicationDidFinishLaunchingWithOptions(const nlohmann::json& launchOptions);
    // The same for a URL handed to the running app.
    static bool applicationOpenURL(const std::string& url);

    static std::string graphBaseUrl();
    static std::string dialogBaseUrl();

    // The login in the desktop's browser (window runs); off: the accounts file.
    static void setBrowserLogin(bool on);
    static bool browserLogin();
    // How long the browser login waits, in seconds of the run loop's clock.
    static void setBrowserLoginTimeout(double seconds);
    // Tests: browser login off, nothing waiting.
    static void resetBrowserLoginForTests();
};

} // namespace pf
