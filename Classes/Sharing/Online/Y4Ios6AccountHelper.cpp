/*
 * Lists the device's accounts of one service, asks for access to them, and signs a Twitter
 * credential check with the first one. The type number is turned into a service on first use and
 * kept in m_accountType, which listing and access requests share. Access is answered through the
 * feedback; signing goes from the account list to Y4TwitterOAuthData, which pairs the header value
 * with its URL.
 */
#include "Classes/Sharing/Online/Y4Ios6AccountHelper.h"

#include <stdexcept>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Services/SocialComposer.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

std::string Y4TwitterOAuthData::verifyCredentialsUrl() {
    return Y4SharingConfig::twitterApiUrl() + "/1.1/account/verify_credentials.json";
}

Y4TwitterOAuthData Y4TwitterOAuthData::signedFor(const pf::SocialAccount& account) {
    // An OAuth signature covers the method and the URL, so the string that is signed must be the
    // one handed over: a check sent to a different URL would not match.
    const std::string url = verifyCredentialsUrl();
    return {pf::SocialAccounts::oauthAuthorizationHeader(pf::SocialService::Twitter, account, "GET", url), url};
}

pf::SocialService Y4Ios6AccountHelper::service() const {
    // The cast below relies on the enum numbering Facebook 1 and Twitter 2, so any other number
    // has to stop here.
    if (m_accountTypeIdentifier != 1 && m_accountTypeIdentifier != 2)
        throw std::invalid_argument("Unknown account type " + std::to_string(m_accountTypeIdentifier));
    return static_cast<pf::SocialService>(m_accountTypeIdentifier);
}

bool Y4Ios6AccountHelper::available() const {
    // Resolved before the support check, so an unknown type throws even where the composer is
    // unsupported.
    const auto s = service();
    return pf::SocialComposeViewController::isSupported() &&
           pf::SocialComposeViewController::isAvailableForServiceType(s);
}

void Y4Ios6AccountHelper::createAccountStoreAndType() {
    m_accountType = service();
}

std::vector<pf::SocialAccount> Y4Ios6AccountHelper::accounts() {
    if (!m_accountType)
        createAccountStoreAndType();
    return pf::SocialAccounts::accounts(*m_accountType);
}

void Y4Ios6AccountHelper::requestAccessWithOptionsAndFeedback(const nlohmann::json& options,
                                                              const std::shared_ptr<Y4TaskFeedback>& feedback) {
    feedback->onStart();
    if (!m_accountType)
        createAccountStoreAndType();
    pf::SocialAccounts::requestAccess(*m_accountType, options,
                                      [feedback](bool granted, std::optional<pf::Error> error) {
                                          // The store answers on a thread of its own.
                                          pf::DispatchQueue::main().async([feedback, granted, error] {
                                              // A grant wins even if an error came with it.
                                              // Without a grant, code 7 ends as a cancel, another
                                              // error is passed on, and a missing error is
                                              // replaced by one of this class's domain, so the
                                              // feedback gets an end in each case.
                                              if (granted)
                                                  feedback->onFinish({});
                                              else if (error && error->code == pf::kSocialAccountsPermissionDenied)
                                                  feedback->onCancel();
                                              else if (error)
                                                  feedback->onError(*error);
                                              else
                                                  feedback->onError(pf::Error{kErrorDomain, 1, "Access not granted"});
                                          });
                                      });
}

std::optional<Y4TwitterOAuthData> Y4Ios6AccountHelper::requestTwitterOAuthData() {
    const auto list = accounts();
    if (list.empty())
        return std::nullopt;
    return Y4TwitterOAuthData::signedFor(list.front());
}
