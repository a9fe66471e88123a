#pragma once
// The interactive step of an OAuth 2.0 sign-in on a desktop (RFC 8252): the authorization page is
// opened in the user's browser through Application::openURL, with PKCE (S256) and a random state,
// and the answer comes back on a loopback redirect (LoopbackRedirect). The caller then exchanges
// the code, sending the verifier and the same redirect URI. One sign-in per object; made, cancelled
// and dropped on the main thread; the handler runs on the main run loop, once. The code and the
// verifier are secrets: never logged.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Net/LoopbackRedirect.h"

namespace pf {

struct Pkce {
    std::string verifier;  // 43 characters of base64url
    std::string challenge; // base64url(SHA-256(verifier)), unpadded
    static Pkce make();
    static std::string challengeFor(const std::string& verifier);
};

class BrowserSignIn {
public:
    static constexpr double kDefaultTimeout = 300;

    struct Answer {
        std::string code;         // set when the user granted access
        std::string error;        // the service's error name ("access_denied"), when refused
        std::string redirectUri;  // to send again with the code
        std::string codeVerifier; // to send with the code
    };
    // An answer from the service, or an error of the listener (cancelled, timed out, wrong state,
    // no port).
    using Handler = std::function<void(const std::optional<Answer>& answer, const std::optional<Error>& error)>;

    // Opens authorizationUrl with the parameters plus redirect_uri, state, code_challenge and
    // code_challenge_method; null (and the handler hears the error) when no port can be opened.
    static std::unique_ptr<BrowserSignIn> start(const std::string& authorizationUrl,
                                                const std::vector<std::pair<std::string, std::string>>& parameters,
                                                double timeoutSeconds, Handler handler);
    // The handler hears a cancellation unless it has been answered already.
    void cancel();
    const std::string& redirectUri() const { return m_redirectUri; }

private:
    BrowserSignIn() = default;
    Pkce m_pkce;
    std::string m_redirectUri;
    std::unique_ptr<LoopbackRedirect> m_listener;
};

} // namespace pf
