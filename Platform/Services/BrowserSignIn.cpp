/*
 * Runs the browser step of a sign-in: start() makes the secrets, opens the loopback listener,
 * builds the authorization URL around its redirect address and only then opens the browser. The
 * listener's callback turns the returned fields into an Answer that carries what the code exchange
 * needs. The returned object owns the listener and the verifier, so the caller keeps it until the
 * handler has run.
 */
#include "Platform/Services/BrowserSignIn.h"

#include "Platform/Core/Base64.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/Crypto.h"
#include "Platform/UI/Application.h"

namespace pf {

namespace {
// 32 bytes are 256 bits; at 6 bits a character that makes 43 characters without padding.
std::string browserSignInRandomText() {
    std::uint8_t bytes[32];
    crypto::randomBytes(bytes, sizeof(bytes));
    return base64Encode(bytes, sizeof(bytes), true, false);
}
} // namespace

Pkce Pkce::make() {
    Pkce pkce;
    pkce.verifier = browserSignInRandomText();
    pkce.challenge = challengeFor(pkce.verifier);
    return pkce;
}

// Hashes the verifier's text, not the random bytes behind it, because the text is what the service
// later receives and hashes.
std::string Pkce::challengeFor(const std::string& verifier) {
    const auto digest = crypto::sha256(verifier);
    return base64Encode(digest.data(), digest.size(), true, false);
}

std::unique_ptr<BrowserSignIn> BrowserSignIn::start(const std::string& authorizationUrl,
                                                    const std::vector<std::pair<std::string, std::string>>& parameters,
                                                    double timeoutSeconds, Handler handler) {
    std::unique_ptr<BrowserSignIn> signIn(new BrowserSignIn());
    signIn->m_pkce = Pkce::make();
    const std::string state = browserSignInRandomText();
    // The callback reads the redirect URI through this pointer when it runs, because the address
    // is not known until the listener has started.
    auto* self = signIn.get();
    signIn->m_listener = LoopbackRedirect::start(
        state, timeoutSeconds,
        [self, handler](const LoopbackRedirect::Fields& fields, const std::optional<Error>& error) {
            if (error) {
                handler(std::nullopt, error);
                return;
            }
            Answer answer;
            answer.redirectUri = self->m_redirectUri;
            answer.codeVerifier = self->m_pkce.verifier;
            // A refusal takes precedence over a code. An empty error value becomes "unknown", so a
            // non-empty Answer.error still marks the refusal.
            if (auto e = fields.find("error"); e != fields.end())
                answer.error = e->second.empty() ? "unknown" : e->second;
            else if (auto c = fields.find("code"); c != fields.end())
                answer.code = c->second;
            handler(answer, std::nullopt);
        });
    if (!signIn->m_listener) {
        RunLoop::main().post([handler] {
            handler(std::nullopt, Error{LoopbackRedirect::kErrorDomain, LoopbackRedirect::kErrorCodeListen,
                                        "No local port could be opened for the sign-in"});
        });
        return nullptr;
    }
    signIn->m_redirectUri = signIn->m_listener->redirectUri();
    std::string url = authorizationUrl + (authorizationUrl.find('?') == std::string::npos ? "?" : "&");
    auto add = [&url](const std::string& name, const std::string& value) {
        if (url.back() != '?' && url.back() != '&')
            url += "&";
        url += percentEncode(name) + "=" + percentEncode(value);
    };
    for (const auto& [name, value] : parameters)
        add(name, value);
    add("redirect_uri", signIn->m_redirectUri);
    // The same value was given to the listener, which can thus tell this sign-in's answer from
    // another.
    add("state", state);
    add("code_challenge", signIn->m_pkce.challenge);
    add("code_challenge_method", "S256");
    Application::shared().openURL(url);
    return signIn;
}

void BrowserSignIn::cancel() {
    if (m_listener)
        m_listener->cancel();
}

} // namespace pf
