#pragma once
// The device's social accounts of one type (1 Facebook, 2 Twitter): whether they can be used, the
// user's access to them (answered on the main queue), the list, and the OAuth echo of the first
// Twitter account. Owned by the flow that asks; main thread.
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/Y4TwitterOAuthData.h"
#include "Platform/Services/SocialAccounts.h"

class Y4TaskFeedback;

class Y4Ios6AccountHelper {
public:
    static constexpr const char* kErrorDomain = "Y4Ios6AccountAccessErrorDomain";
    // Keys of the access options.
    static constexpr const char* kAppIdKey = "appId";
    static constexpr const char* kPermissionsKey = "permissions";
    static constexpr const char* kAudienceKey = "audience";

    explicit Y4Ios6AccountHelper(unsigned accountTypeIdentifier) : m_accountTypeIdentifier(accountTypeIdentifier) {}

    // Throws std::invalid_argument "Unknown account type %lu" for a type other than 1 or 2.
    bool available() const;
    void createAccountStoreAndType();
    std::vector<pf::SocialAccount> accounts();
    bool accessGranted() { return !accounts().empty(); }
    // Start; then finish (granted), cancel (the user refused: code 7) or error.
    void requestAccessWithOptionsAndFeedback(const nlohmann::json& options, const std::shared_ptr<Y4TaskFeedback>& f);
    // Nothing while no account is accessible.
    std::optional<Y4TwitterOAuthData> requestTwitterOAuthData();

    unsigned accountTypeIdentifier() const { return m_accountTypeIdentifier; }
    bool hasAccountStore() const { return m_accountType.has_value(); }

private:
    pf::SocialService service() const;

    std::optional<pf::SocialService> m_accountType;
    unsigned m_accountTypeIdentifier;
};
