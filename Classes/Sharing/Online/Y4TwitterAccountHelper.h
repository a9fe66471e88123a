#pragma once
// The device's Twitter accounts through the older Twitter interface: availability by the system's
// version, the user's access (answered on the main queue), the list and the OAuth echo of the
// first account. Nothing in the app creates it. Main thread.
#include <memory>
#include <optional>
#include <vector>

#include "Classes/Sharing/Online/Y4TwitterOAuthData.h"
#include "Platform/Services/SocialAccounts.h"

class Y4TaskFeedback;

class Y4TwitterAccountHelper {
public:
    // Before system version 7 an existing (even empty) account list is enough; from 7 on an
    // account must be set up.
    bool available() const;
    void createAccountStoreAndType() { m_hasStore = true; }
    std::vector<pf::SocialAccount> accounts();
    bool accessGranted() { return !accounts().empty(); }
    // Start; then finish (granted), error (any error) or cancel (refused without one).
    void requestAccessWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback);
    std::optional<Y4TwitterOAuthData> requestTwitterOAuthData();
    bool hasAccountStore() const { return m_hasStore; }

private:
    bool m_hasStore = false;
};
