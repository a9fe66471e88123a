/*
 * Gets OAuth tokens for one client ID and reports them to a delegate. An interactive sign-in
 * obtains an authorization code from the browser, a redirect URL or the accounts file; a silent
 * one starts from the refresh token in the keychain. Both kinds of grant end in exchange(), which
 * posts to the token endpoint, stores a returned refresh token and passes the access token to
 * answer(). The client ID must be set first, because it names the keychain entry, the redirect
 * scheme and the client in the request.
 */
#include "Platform/Services/SignIn.h"

#include <cctype>
#include <map>

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpCookieStorage.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/Keychain.h"
#include "Platform/Services/SocialAccounts.h"

namespace pf {

namespace {
constexpr const char* kRefreshTokenService = "pf.signin.refresh";

// The app's own keychain group: the token is not shared with the maker's other apps.
std::string signInKeychainGroup() {
    return Sandbox::bundleIdentifier();
}

std::string hostOf(const std::string& url) {
    auto s = url.find("://");
    if (s == std::string::npos)
        return {};
    s += 3;
    auto e = url.find_first_of("/:", s);
    return url.substr(s, e == std::string::npos ? std::string::npos : e - s);
}

using pf::equalsIgnoringCase;

// The query's name=value pairs (the first of a repeated name wins).
std::map<std::string, std::string> queryValues(const std::string& url) {
    std::map<std::string, std::string> values;
    const auto q = url.find('?');
    if (q == std::string::npos)
        return values;
    std::string query = url.substr(q + 1);
    // The fragment goes before the fields are split, or the last value would carry it: "?code=a#x"
    // must give "a", not "a#x".
    if (const auto hash = query.find('#'); hash != std::string::npos)
        query.resize(hash);
    for (auto& [name, value] : formFields(query))
        values.emplace(std::move(name), std::move(value));
    return values;
}

Error signInError(int code, const std::string& message) {
    return Error{SignIn::kErrorDomain, code, message};
}
} // namespace

SignIn& SignIn::sharedInstance() {
    static SignIn instance;
    return instance;
}

// Drops a waiting browser sign-in first, while the other members still hold their values, then
// moves a fresh object over the shared one, so references to it stay valid. Refresh tokens in the
// keychain are left alone.
void SignIn::resetForTests() {
    auto& instance = sharedInstance();
    instance.m_browser.reset();
    instance = SignIn();
}

std::string SignIn::oauthBaseUrl() {
    return serviceUrlSetting("CORVO_GOOGLE_OAUTH_URL", "https://oauth2.googleapis.com");
}

std::string SignIn::accountsBaseUrl() {
    return serviceUrlSetting("CORVO_GOOGLE_ACCOUNTS_URL", "https://accounts.google.com");
}

// An entry with empty data counts as no sign-in, the same test signInSilently() makes before it
// uses the token.
bool SignIn::hasAuthInKeychain() const {
    KeychainItem item;
    return Keychain::find(signInKeychainGroup(), kRefreshTokenService, m_clientID, item) == KeychainStatus::Success &&
           !item.data.empty();
}

// Splits the client ID at its dots and joins the pieces backwards: "42-ab.apps.example.com"
// becomes "com.example.apps.42-ab". handleURL() compares incoming URLs with it and builds the
// redirect address from it.
std::string SignIn::redirectScheme() const {
    if (m_clientID.empty())
        return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = m_clientID.find('.', start);
        parts.push_back(m_clientID.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    std::string scheme;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        scheme += (scheme.empty() ? "" : ".") + *it;
    return scheme;
}

bool SignIn::handleURL(const std::string& url) {
    const std::string scheme = redirectScheme();
    const auto colon = url.find(':');
    if (scheme.empty() || colon == std::string::npos || !equalsIgnoringCase(url.substr(0, colon), scheme))
        return false;
    const auto query = queryValues(url);
    if (auto code = query.find("code"); code != query.end()) {
        // OAuth has the token request repeat the redirect URI of the authorization request, hence
        // it is rebuilt here. A code takes precedence over an error in the same URL.
        exchangeCode(code->second, m_clientID, scopeText(), scheme + ":/oauth2redirect");
        return true;
    }
    if (auto error = query.find("error"); error != query.end()) {
        answerRefusal(error->second);
        return true;
    }
    return false;
}

// Queues the outcome on the main run loop, so the delegate is not called from inside the method
// that produced it. The delegate is captured weakly as set at this moment: one set later does not
// get this answer, and one destroyed meanwhile is skipped.
void SignIn::answer(const std::optional<SignInUser>& user, const std::optional<Error>& error) {
    RunLoop::main().post([delegate = m_delegate, user, error] {
        if (auto d = delegate.lock())
            d->signInDidSignInForUserWithError(user, error);
    });
}

void SignIn::signInSilently() {
    KeychainItem item;
    if (Keychain::find(signInKeychainGroup(), kRefreshTokenService, m_clientID, item) != KeychainStatus::Success ||
        item.data.empty()) {
        answer(std::nullopt, signInError(kErrorCodeHasNoAuthInKeychain, "The user has never signed in before"));
        return;
    }
    const std::string refresh(item.data.begin(), item.data.end());
    exchange("grant_type=refresh_token&refresh_token=" + percentEncode(refresh));
}

void SignIn::signIn() {
    if (auto ui = m_uiDelegate.lock())
        ui->signInWillDispatchError(std::nullopt);
    if (m_browserSignIn)
        signInWithBrowser();
    else
        signInFromAccountsFile();
}

void SignIn::signInWithBrowser() {
    if (m_clientID.empty()) {
        answer(std::nullopt, signInError(kErrorCodeNotSetUp, kNotSetUpMessage));
        return;
    }
    m_browser.reset(); // a sign-in started again replaces the waiting one
    const std::string scope = scopeText();
    const std::string clientID = m_clientID;
    // Client ID and scope are captured as copies, so the code is exchanged with the values the
    // page was opened with, even if the setters run while the user is in the browser. Moving
    // m_browser out in the callback makes isWaitingForBrowser() false before the delegate hears
    // the answer.
    m_browser = BrowserSignIn::start(
        accountsBaseUrl() + "/o/oauth2/v2/auth", {{"client_id", clientID}, {"response_type", "code"}, {"scope", scope}},
        m_browserTimeout,
        [this, clientID, scope](const std::optional<BrowserSignIn::Answer>& reply, const std::optional<Error>& error) {
            // The listener is done; it goes once this call has returned.
            RunLoop::main().post([holder = std::shared_ptr<BrowserSignIn>(std::move(m_browser))] {});
            // Only a cancellation gets its own code; other errors keep their message under
            // kErrorCodeUnknown.
            if (error) {
                const bool cancelled = error->code == LoopbackRedirect::kErrorCodeCancelled;
                answer(std::nullopt, signInError(cancelled ? kErrorCodeCanceled : kErrorCodeUnknown,
                                                 cancelled ? "The user canceled the sign-in flow" : error->message));
                return;
            }
            // A reply with neither error nor code counts as refused: the empty name falls to "The
            // sign-in failed".
            if (!reply->error.empty() || reply->code.empty()) {
                answerRefusal(reply->error);
                return;
            }
            exchangeCode(reply->code, clientID, scope, reply->redirectUri, reply->codeVerifier);
        });
}

void SignIn::cancelSignIn() {
    if (m_browser)
        m_browser->cancel();
}

void SignIn::signInFromAccountsFile() {
    const auto entry = SocialAccounts::section("google");
    // Anything but a string reads as empty, which gives "No account on this device" below. A
    // "granted" without a string code, or a word other than "cancelled", gives "The sign-in
    // failed".
    const auto result = entry.is_object() && entry.contains("signIn") && entry["signIn"].is_string()
                            ? entry["signIn"].get<std::string>()
                            : std::string();
    if (result == "cancelled") {
        answer(std::nullopt, signInError(kErrorCodeCanceled, "The user canceled the sign-in flow"));
        return;
    }
    if (result != "granted" || !entry.contains("code") || !entry["code"].is_string()) {
        answer(std::nullopt,
               signInError(kErrorCodeUnknown, result.empty() ? "No account on this device" : "The sign-in failed"));
        return;
    }
    exchangeCode(entry["code"].get<std::string>(), m_clientID, scopeText(), "urn:ietf:wg:oauth:2.0:oob");
}

std::string SignIn::scopeText() const {
    std::string scope;
    for (const auto& s : m_scopes)
        scope += (scope.empty() ? "" : " ") + s;
    return scope;
}

void SignIn::exchangeCode(const std::string& code, const std::string& clientID, const std::string& scope,
                          const std::string& redirectUri, const std::string& codeVerifier) {
    // Values are percent-encoded because a raw & or = would split the form fields. The verifier is
    // sent only when there is one; the accounts file and handleURL() paths pass none.
    exchange("grant_type=authorization_code&code=" + percentEncode(code) + "&client_id=" + percentEncode(clientID) +
             "&redirect_uri=" + percentEncode(redirectUri) +
             (codeVerifier.empty() ? std::string() : "&code_verifier=" + percentEncode(codeVerifier)) +
             "&scope=" + percentEncode(scope));
}

void SignIn::answerRefusal(const std::string& errorName) {
    if (errorName == "access_denied")
        answer(std::nullopt, signInError(kErrorCodeCanceled, "The user canceled the sign-in flow"));
    else
        answer(std::nullopt, signInError(kErrorCodeUnknown, "The sign-in failed"));
}

void SignIn::exchange(const std::string& grantParameters) {
    HttpRequest req;
    req.url = oauthBaseUrl() + "/token";
    req.method = "POST";
    req.headers.set("Content-Type", "application/x-www-form-urlencoded");
    std::string body = grantParameters;
    // A code grant already names its client; a refresh grant does not, so the current one is
    // added.
    if (body.find("client_id=") == std::string::npos)
        body += "&client_id=" + percentEncode(m_clientID);
    req.body = body;
    req.timeout = 60;
    const std::string clientID = m_clientID;
    const std::string host = hostOf(req.url);
    HttpCallbacks callbacks;
    callbacks.onComplete = [this, clientID, host](HttpResult& r) {
        if (r.error) {
            answer(std::nullopt, r.error);
            return;
        }
        // Several cookies arrive as several header fields, so the whole list is walked. This comes
        // before the status check, so a refusing response's cookies reach the store too.
        for (const auto& h : r.headers.fields())
            if (h.name.size() == 10 && (h.name == "Set-Cookie" || h.name == "set-cookie"))
                HttpCookieStorage::shared().setCookieFromHeader(h.value, host);
        // A deep or huge answer is refused as malformed before anything is built of it.
        const auto doc = parseBoundedJson(r.body).value_or(nlohmann::json());
        if (!r.isSuccess() || !doc.is_object() || !doc.contains("access_token") || !doc["access_token"].is_string()) {
            // The answer may echo credentials: only its status is named.
            answer(std::nullopt, signInError(kErrorCodeUnknown, "The token endpoint refused the sign-in (HTTP " +
                                                                    std::to_string(r.status) + ")"));
            return;
        }
        SignInUser user;
        user.accessToken = doc["access_token"].get<std::string>();
        // Without a numeric expires_in the token is taken to last an hour, 3600 seconds from now.
        const double expiresIn =
            doc.contains("expires_in") && doc["expires_in"].is_number() ? doc["expires_in"].get<double>() : 3600.0;
        user.accessTokenExpirationDate = Date::now().addingTimeInterval(expiresIn);
        // A response without a refresh token leaves the stored one in place for the next silent
        // sign-in.
        if (doc.contains("refresh_token") && doc["refresh_token"].is_string()) {
            const std::string refresh = doc["refresh_token"].get<std::string>();
            KeychainItem item;
            item.accessGroup = signInKeychainGroup();
            item.service = kRefreshTokenService;
            item.account = clientID;
            item.accessible = Keychain::kAccessibleWhenUnlockedThisDeviceOnly;
            item.data.assign(refresh.begin(), refresh.end());
            // Update covers a repeated sign-in; the first one has no entry to update, so the item
            // is added instead.
            if (Keychain::update(signInKeychainGroup(), kRefreshTokenService, clientID, item) !=
                KeychainStatus::Success)
                Keychain::add(item);
        }
        answer(user, std::nullopt);
    };
    HttpClient::shared().send(std::move(req), std::move(callbacks));
}

// Works on this device only: the entry of the current client ID is removed and no request goes to
// the service.
void SignIn::disconnect() {
    Keychain::remove(signInKeychainGroup(), kRefreshTokenService, m_clientID);
    RunLoop::main().post([delegate = m_delegate] {
        if (auto d = delegate.lock())
            d->signInDidDisconnectWithUserWithError(std::nullopt);
    });
}

} // namespace pf
