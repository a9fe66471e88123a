/*
 * Gets an access token for the social network, keeps it in the keychain and sends graph requests
 * with it. The token comes by one of three ways: a code from the browser traded over HTTP, an
 * entry in the accounts file, or the return URL the app is opened with. All three end in
 * setCurrentAccessToken, and startGraphRequest reads the token back for each request, so nothing
 * is cached in memory. The app ID has to be set before a browser login or a return URL can
 * succeed. A Relay carries a request's progress and answer to its connection.
 */
#include "Platform/Services/SocialGraph.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpFormRequest.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/BrowserSignIn.h"
#include "Platform/Services/Keychain.h"
#include "Platform/Services/SocialAccounts.h"

namespace pf {

namespace {
// Service and account together name the single keychain item that holds the token. A change to
// either leaves tokens already stored unfound, which reads as signed out.
constexpr const char* kGraphTokenService = "pf.graph.token";
constexpr const char* kKeychainAccount = "current";
std::string g_appID;
bool g_browserLogin = false;
double g_browserLoginTimeout = BrowserSignIn::kDefaultTimeout;
// Made on first use, so it goes before the run loop its time-out is scheduled on. Main thread.
std::unique_ptr<BrowserSignIn>& socialGraphWaitingLogin() {
    static std::unique_ptr<BrowserSignIn> waiting;
    return waiting;
}

std::string graphKeychainGroup() {
    return Sandbox::bundleIdentifier();
}

// The name=value pairs after the URL's '#' or '?' (the sign-in return carries them in the fragment).
std::map<std::string, std::string> socialGraphReturnValues(const std::string& url) {
    std::map<std::string, std::string> values;
    const auto start = url.find_first_of("#?");
    if (start == std::string::npos)
        return values;
    // Past the first, a '#' or '?' parts fields as '&' does.
    std::string fields = url.substr(start + 1);
    std::replace_if(
        fields.begin(), fields.end(), [](char c) { return c == '#' || c == '?'; }, '&');
    // emplace keeps the first value when a name comes twice.
    for (auto& [name, value] : formFields(fields))
        values.emplace(std::move(name), std::move(value));
    return values;
}

// Reports the answer to the connection's completion once, then lets the request go.
struct Relay : HttpRequestDelegate, HttpUploadProgressDelegate {
    // Weak because the connection owns this relay through m_relay; a strong pointer back would
    // keep both alive for good.
    std::weak_ptr<GraphRequestConnection> connection;
    std::int64_t total = 0;
    // The connection and its completion, once: the request is let go and the connection's hold on
    // itself passes to the caller for the length of the call.
    std::shared_ptr<GraphRequestConnection> take(GraphRequestConnection::Completion& completion) {
        auto c = connection.lock();
        // A connection that is gone, cancelled or has no completion gets no answer, so a reply
        // arriving after cancel() is dropped here.
        if (!c || c->m_cancelled || !c->m_completion)
            return nullptr;
        completion = std::move(c->m_completion);
        c->m_request.reset();
        // From here the local c is what keeps the connection alive; the caller must hold the
        // returned pointer until the completion has run.
        c->m_selfHold.reset();
        return c;
    }
    void requestFinished(HttpFormRequest& r) override {
        GraphRequestConnection::Completion completion;
        auto c = take(completion);
        if (!c)
            return;
        const std::string text = r.responseString();
        // An answer past the bounds reads as no JSON, as a malformed one does.
        auto doc = parseBoundedJson(text).value_or(nlohmann::json(nullptr));
        std::optional<Error> error;
        // A status outside 200 to 299 is an error with the status as its code. A 400 with
        // {"error": {"message": "Bad token"}} reports "Bad token"; without that text it reports
        // "HTTP 400". A 200 whose body is not JSON completes with a null result and no error, so
        // completions have to check the result's type.
        if (r.responseStatusCode() < 200 || r.responseStatusCode() > 299) {
            std::string message = "HTTP " + std::to_string(r.responseStatusCode());
            if (doc.is_object() && doc.contains("error") && doc["error"].is_object() &&
                doc["error"].contains("message") && doc["error"]["message"].is_string())
                message = doc["error"]["message"].get<std::string>();
            error = Error{SocialGraph::kErrorDomain, r.responseStatusCode(), message};
        }
        completion(*c, error ? nlohmann::json(nullptr) : doc, error);
    }
    void requestFailed(HttpFormRequest& r) override {
        GraphRequestConnection::Completion completion;
        if (auto c = take(completion))
            completion(*c, nullptr, r.error());
    }
    void setProgress(float fraction) override {
        auto c = connection.lock();
        // Progress is optional and may be set after the start. Until then m_lastWritten stays as
        // it is, so the first report covers all bytes written so far.
        if (!c || c->m_cancelled || !c->m_progress)
            return;
        // The fraction is turned into bytes of the parameter total worked out in
        // startGraphRequest. With a total of 1000, fractions 0.25 and then 0.75 report 250 sent of
        // 250 written, then 500 sent of 750.
        const auto written = static_cast<std::int64_t>(fraction * static_cast<double>(total));
        const auto sent = written - c->m_lastWritten;
        c->m_lastWritten = written;
        c->m_progress(sent, written, total);
    }
};
} // namespace

void GraphRequestConnection::cancel() {
    if (m_cancelled)
        return;
    // Set before the request is cancelled, so a callback made from r->cancel() finds the
    // connection cancelled and stays silent.
    m_cancelled = true;
    m_completion = nullptr;
    // The self-hold may be the last reference. Moving it to a local keeps this object alive until
    // the method returns.
    auto hold = std::move(m_selfHold);
    if (auto r = std::move(m_request))
        r->cancel();
}

void SocialGraph::setAppID(const std::string& id) {
    g_appID = id;
}

const std::string& SocialGraph::appID() {
    return g_appID;
}

std::string SocialGraph::graphBaseUrl() {
    return serviceUrlSetting("CORVO_FACEBOOK_GRAPH_URL", "https://graph.facebook.com");
}

// Reads the keychain on each call. A missing item, data that does not parse or a token that is no
// string all count as signed out. The expiry date is handed back, not checked.
std::optional<SocialAccessToken> SocialGraph::currentAccessToken() {
    KeychainItem item;
    if (Keychain::find(graphKeychainGroup(), kGraphTokenService, kKeychainAccount, item) != KeychainStatus::Success)
        return std::nullopt;
    const auto doc = parseBoundedJson(item.data).value_or(nlohmann::json());
    if (!doc.is_object() || !doc.contains("token") || !doc["token"].is_string())
        return std::nullopt;
    SocialAccessToken token;
    token.tokenString = doc["token"].get<std::string>();
    // Expiry and permissions are optional: a wrong type leaves the field unset, and list entries
    // that are not strings are skipped.
    if (doc.contains("expires") && doc["expires"].is_number())
        token.expirationDate = Date{doc["expires"].get<double>()};
    if (doc.contains("permissions") && doc["permissions"].is_array())
        for (const auto& p : doc["permissions"])
            if (p.is_string())
                token.permissions.insert(p.get<std::string>());
    return token;
}

void SocialGraph::setCurrentAccessToken(const std::optional<SocialAccessToken>& token) {
    if (!token) {
        Keychain::remove(graphKeychainGroup(), kGraphTokenService, kKeychainAccount);
        return;
    }
    nlohmann::json doc = {{"token", token->tokenString}, {"permissions", token->permissions}};
    // Written as seconds since the reference date, the same number currentAccessToken builds its
    // Date from. Without an expiry the member is left out.
    if (token->expirationDate)
        doc["expires"] = token->expirationDate->secondsSinceReference;
    const std::string text = doc.dump();
    KeychainItem item;
    item.accessGroup = graphKeychainGroup();
    item.service = kGraphTokenService;
    item.account = kKeychainAccount;
    item.accessible = Keychain::kAccessibleWhenUnlockedThisDeviceOnly;
    item.data.assign(text.begin(), text.end());
    // Update replaces the token of an earlier sign-in. With no item yet it does not succeed, and
    // the item is added instead.
    if (Keychain::update(graphKeychainGroup(), kGraphTokenService, kKeychainAccount, item) != KeychainStatus::Success)
        Keychain::add(item);
}

void SocialGraph::setBrowserLogin(bool on) {
    g_browserLogin = on;
}

bool SocialGraph::browserLogin() {
    return g_browserLogin;
}

void SocialGraph::setBrowserLoginTimeout(double seconds) {
    g_browserLoginTimeout = seconds;
}

void SocialGraph::resetBrowserLoginForTests() {
    socialGraphWaitingLogin().reset();
    g_browserLogin = false;
    g_browserLoginTimeout = BrowserSignIn::kDefaultTimeout;
}

std::string SocialGraph::dialogBaseUrl() {
    return serviceUrlSetting("CORVO_FACEBOOK_DIALOG_URL", "https://www.facebook.com");
}

void SocialLoginManager::cancelLogIn() {
    // With nothing waiting this does nothing. Otherwise the handler hears of it through the
    // callback given to BrowserSignIn::start, which turns the cancelled error code into
    // isCancelled with no error.
    if (socialGraphWaitingLogin())
        socialGraphWaitingLogin()->cancel();
}

bool SocialLoginManager::isWaitingForBrowser() {
    // Turns false as soon as the browser has answered, because the callback empties the slot
    // first. The code exchange may still be running then, and cancelLogIn no longer reaches it.
    return socialGraphWaitingLogin() != nullptr;
}

namespace {
// Second half of the browser login: trades the code for a token. The redirect address and the
// verifier come from the same reply as the code, since the network checks that all three belong to
// one sign-in.
void socialGraphExchangeCode(const BrowserSignIn::Answer& reply, std::set<std::string> permissions,
                             SocialLoginManager::Handler handler) {
    HttpRequest req;
    req.url = SocialGraph::graphBaseUrl() + "/oauth/access_token?client_id=" + percentEncode(SocialGraph::appID()) +
              "&redirect_uri=" + percentEncode(reply.redirectUri) +
              "&code_verifier=" + percentEncode(reply.codeVerifier) + "&code=" + percentEncode(reply.code);
    req.timeout = 60;
    HttpCallbacks callbacks;
    callbacks.onComplete = [handler, permissions](HttpResult& r) {
        SocialLoginResult result;
        // A transport error is passed on unchanged; a refusal by the network gets this library's
        // own error domain below.
        if (r.error) {
            handler(result, r.error);
            return;
        }
        const auto doc = parseBoundedJson(r.body).value_or(nlohmann::json());
        if (!r.isSuccess() || !doc.is_object() || !doc.contains("access_token") || !doc["access_token"].is_string()) {
            // The answer may echo credentials: only its status is named.
            handler(result, Error{SocialGraph::kErrorDomain, 1,
                                  "The network refused the sign-in (HTTP " + std::to_string(r.status) + ")"});
            return;
        }
        SocialAccessToken token;
        token.tokenString = doc["access_token"].get<std::string>();
        // Without a numeric lifetime in the answer, 5184000 seconds are used, which is 60 days of
        // 86400.
        const double expiresIn =
            doc.contains("expires_in") && doc["expires_in"].is_number() ? doc["expires_in"].get<double>() : 5184000.0;
        token.expirationDate = Date::now().addingTimeInterval(expiresIn);
        token.permissions = permissions;
        // Stored before the handler runs, so the handler can start a graph request with the new
        // token at once.
        SocialGraph::setCurrentAccessToken(token);
        result.grantedPermissions = token.permissions;
        handler(result, std::nullopt);
    };
    HttpClient::shared().send(std::move(req), std::move(callbacks));
}

void socialGraphLogInWithBrowser(const std::vector<std::string>& permissions, SocialLoginManager::Handler handler) {
    if (SocialGraph::appID().empty()) {
        // Posted rather than called, so that the handler does not run inside the login call.
        RunLoop::main().post([handler] {
            handler(SocialLoginResult{}, Error{SocialGraph::kErrorDomain, SocialLoginManager::kErrorCodeNotSetUp,
                                               SocialLoginManager::kNotSetUpMessage});
        });
        return;
    }
    // Joins the permissions with commas and no leading one: "a" and "b" give "a,b", an empty list
    // gives an empty scope.
    std::string scope;
    for (const auto& p : permissions)
        scope += (scope.empty() ? "" : ",") + p;
    const std::set<std::string> requested(permissions.begin(), permissions.end());
    // Ends an earlier login before the new one starts. The assignment alone would keep the old one
    // alive until start had returned.
    socialGraphWaitingLogin().reset();
    socialGraphWaitingLogin() = BrowserSignIn::start(
        SocialGraph::dialogBaseUrl() + "/dialog/oauth",
        {{"client_id", SocialGraph::appID()}, {"response_type", "code"}, {"scope", scope}, {"return_scopes", "true"}},
        g_browserLoginTimeout,
        [handler, requested](const std::optional<BrowserSignIn::Answer>& reply, const std::optional<Error>& error) {
            // The listener is done; it goes once this call has returned.
            RunLoop::main().post([holder = std::shared_ptr<BrowserSignIn>(std::move(socialGraphWaitingLogin()))] {});
            SocialLoginResult result;
            // The handler tells a cancelled login from a failed one by isCancelled: a cancellation
            // comes without an error, while other errors, a time-out among them, keep their
            // message under this library's domain.
            if (error) {
                if (error->code == LoopbackRedirect::kErrorCodeCancelled) {
                    result.isCancelled = true;
                    handler(result, std::nullopt);
                } else {
                    handler(result, Error{SocialGraph::kErrorDomain, 1, error->message});
                }
                return;
            }
            // The standard OAuth answer when the user declines in the dialog, so it counts as
            // cancelled, not as a failure.
            if (reply->error == "access_denied") {
                result.isCancelled = true;
                handler(result, std::nullopt);
                return;
            }
            // A reply with neither an error nor a code is a failure too, as there would be nothing
            // to exchange.
            if (!reply->error.empty() || reply->code.empty()) {
                handler(result, Error{SocialGraph::kErrorDomain, 1, "The sign-in failed"});
                return;
            }
            socialGraphExchangeCode(*reply, requested, handler);
        });
}
} // namespace

// Picks the login route. Without the browser login the answer is worked out at once from the
// accounts file, and only the call to the handler is put off.
void SocialLoginManager::logInWithPublishPermissions(const std::vector<std::string>& permissions, Handler handler) {
    if (g_browserLogin) {
        socialGraphLogInWithBrowser(permissions, std::move(handler));
        return;
    }
    const auto entry = SocialAccounts::section("facebook");
    const auto login = entry.is_object() && entry.contains("login") && entry["login"].is_string()
                           ? entry["login"].get<std::string>()
                           : std::string();
    SocialLoginResult result;
    std::optional<Error> error;
    if (login == "outside") {
        // The sign-in goes on in the network's own app; the answer is the sign-on return URL the
        // app is launched with later.
        return;
    }
    if (login == "cancelled") {
        result.isCancelled = true;
    } else if (login == "granted" && entry.contains("token") && entry["token"].is_string()) {
        SocialAccessToken token;
        token.tokenString = entry["token"].get<std::string>();
        const double expiresIn = entry.contains("expiresIn") && entry["expiresIn"].is_number()
                                     ? entry["expiresIn"].get<double>()
                                     : 5184000.0;
        token.expirationDate = Date::now().addingTimeInterval(expiresIn);
        // A list in the file decides what is granted, and an empty list grants nothing. Without a
        // list, the permissions asked for are taken as granted.
        if (entry.contains("permissions") && entry["permissions"].is_array()) {
            for (const auto& p : entry["permissions"])
                if (p.is_string())
                    token.permissions.insert(p.get<std::string>());
        } else {
            token.permissions.insert(permissions.begin(), permissions.end());
        }
        SocialGraph::setCurrentAccessToken(token);
        result.grantedPermissions = token.permissions;
    } else {
        // Reached by a missing login member and by an unknown value, but also by "granted" without
        // a token string, which reports "The sign-in failed".
        error = Error{SocialGraph::kErrorDomain, 1, login.empty() ? "No account on this device" : "The sign-in failed"};
    }
    // Runs after this method has returned. A granted token is already in the keychain by then.
    RunLoop::main().post([handler = std::move(handler), result, error] { handler(result, error); });
}

void SocialLoginManager::logOut() {
    SocialGraph::setCurrentAccessToken(std::nullopt);
}

// Builds the request, ties it to a new connection through a Relay and starts it. The caller may
// drop the returned pointer, or keep it to cancel or to follow the upload.
std::shared_ptr<GraphRequestConnection> SocialGraph::startGraphRequest(const std::string& path,
                                                                       const std::vector<GraphParameter>& parameters,
                                                                       const std::string& method,
                                                                       GraphRequestConnection::Completion completion) {
    const auto token = currentAccessToken();
    auto connection = std::make_shared<GraphRequestConnection>();
    connection->m_completion = std::move(completion);
    std::string url = graphBaseUrl() + "/" + path;
    std::shared_ptr<HttpFormRequest> request;
    // Without a current token the request still goes out, with an empty access_token.
    const std::string tokenText = token ? token->tokenString : std::string();
    // A GET puts the parameters in the query and reads only their text, so file data needs another
    // method. Names and values are encoded, or an "&" in a text would begin a new field.
    if (method == "GET") {
        std::string query = "access_token=" + percentEncode(tokenText);
        for (const auto& p : parameters)
            query += "&" + percentEncode(p.name) + "=" + percentEncode(p.text);
        request = HttpFormRequest::requestWithURL(url + "?" + query);
    } else {
        request = HttpFormRequest::requestWithURL(url);
        request->setRequestMethod(method);
        request->addPostValue("access_token", tokenText);
        for (const auto& p : parameters) {
            // A part without a file name of its own is sent under the parameter's name.
            if (p.data)
                request->addData(*p.data, p.fileName.empty() ? p.name : p.fileName, "application/octet-stream", p.name);
            else
                request->addPostValue(p.name, p.text);
        }
    }
    auto relay = std::make_shared<Relay>();
    relay->connection = connection;
    std::int64_t total = 0;
    for (const auto& p : parameters)
        total += static_cast<std::int64_t>(p.data ? p.data->size() : p.text.size());
    // Sums the parameters' own bytes, without names or form framing: a 5-byte text and a 995-byte
    // file give 1000. At least 1, so that a progress handler can divide by the expected size.
    relay->total = std::max<std::int64_t>(total, 1);
    request->setDelegate(relay);
    request->setUploadProgressDelegate(relay);
    request->setTimeOutSeconds(60);
    connection->m_request = request;
    connection->m_relay = relay;
    // Set before the start, so the connection outlives a caller that ignores the result. This is a
    // cycle of one, which take() or cancel() has to break.
    connection->m_selfHold = connection;
    request->startAsynchronous();
    return connection;
}

bool SocialGraph::applicationDidFinishLaunchingWithOptions(const nlohmann::json& launchOptions) {
    if (!launchOptions.is_object() || !launchOptions.contains("url") || !launchOptions["url"].is_string())
        return false;
    return applicationOpenURL(launchOptions["url"].get<std::string>());
}

bool SocialGraph::applicationOpenURL(const std::string& url) {
    if (g_appID.empty() || url.rfind("fb" + g_appID + "://authorize", 0) != 0)
        return false;
    // A granted sign-in hands its token back in the return URL.
    const auto values = socialGraphReturnValues(url);
    const auto tokenIt = values.find("access_token");
    if (tokenIt != values.end() && !tokenIt->second.empty()) {
        SocialAccessToken token;
        token.tokenString = tokenIt->second;
        double expiresIn = 5184000.0;
        if (const auto e = values.find("expires_in"); e != values.end()) {
            // A lifetime that is no number, or is zero or less, keeps the 60-day default.
            if (const auto v = doubleFromText(e->second); v && *v > 0)
                expiresIn = *v;
        }
        token.expirationDate = Date::now().addingTimeInterval(expiresIn);
        if (const auto g = values.find("granted_scopes"); g != values.end()) {
            std::size_t at = 0;
            // Splits at commas and skips empty names: "a,,b" gives "a" and "b". The end of the
            // text counts as a last comma, which moves the position past the size and ends the
            // loop.
            while (at <= g->second.size()) {
                auto comma = g->second.find(',', at);
                if (comma == std::string::npos)
                    comma = g->second.size();
                if (comma > at)
                    token.permissions.insert(g->second.substr(at, comma - at));
                at = comma + 1;
            }
        }
        setCurrentAccessToken(token);
    }
    // True even without a token: the URL was this library's own, so nobody else should handle it.
    // The current token then stays as it was.
    return true;
}

} // namespace pf
