#pragma once
// The OAuth echo of the device's Twitter account: the signed "Authorization" header value of a
// credential-check request and that request's URL, handed to a backend that makes the check
// itself. The echo is a credential: never logged. Value object; any thread.
#include <string>

#include "Platform/Services/SocialAccounts.h"

class Y4TwitterOAuthData {
public:
    Y4TwitterOAuthData() = default;
    Y4TwitterOAuthData(std::string echo, std::string verifyUrl)
        : m_echo(std::move(echo)), m_verifyUrl(std::move(verifyUrl)) {}

    const std::string& echo() const { return m_echo; }
    void setEcho(const std::string& echo) { m_echo = echo; }
    const std::string& verifyUrl() const { return m_verifyUrl; }
    void setVerifyUrl(const std::string& url) { m_verifyUrl = url; }

    // The credential check's URL on the service's API host.
    static std::string verifyCredentialsUrl();
    // Signs a GET of the credential check with the account.
    static Y4TwitterOAuthData signedFor(const pf::SocialAccount& account);

private:
    std::string m_echo;
    std::string m_verifyUrl;
};
