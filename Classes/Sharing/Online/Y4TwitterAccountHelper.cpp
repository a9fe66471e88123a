/*
 * Answers whether Twitter accounts can be used, lists them, asks for access and signs a credential
 * check with the first one. The service is fixed, so the store is no more than a flag, set by
 * listing or by asking for access.
 */
#include "Classes/Sharing/Online/Y4TwitterAccountHelper.h"

#include <cstdlib>

#include "Platform/Core/Device.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Services/SocialComposer.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

bool Y4TwitterAccountHelper::available() const {
    if (!pf::SocialComposeViewController::isSupported())
        return false;
    std::size_t used = 0;
    // A version that yields no number counts as 0 and so takes the branch for systems before 7.
    if (pf::integerFromText<int>(pf::Device::current().systemVersion, &used).value_or(0) < 7)
        return true; // the device's account list exists, whether or not it holds an account
    return pf::SocialAccounts::hasAccounts(pf::SocialService::Twitter);
}

std::vector<pf::SocialAccount> Y4TwitterAccountHelper::accounts() {
    createAccountStoreAndType();
    return pf::SocialAccounts::accounts(pf::SocialService::Twitter);
}

void Y4TwitterAccountHelper::requestAccessWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    feedback->onStart();
    createAccountStoreAndType();
    pf::SocialAccounts::requestAccess(pf::SocialService::Twitter, nlohmann::json(nullptr),
                                      [feedback](bool granted, std::optional<pf::Error> error) {
                                          pf::DispatchQueue::main().async([feedback, granted, error] {
                                              // Unlike Y4Ios6AccountHelper, a refusal that carries
                                              // an error, even permission denied, ends as an error
                                              // here; only a refusal without one is a cancel.
                                              if (granted)
                                                  feedback->onFinish({});
                                              else if (error)
                                                  feedback->onError(*error);
                                              else
                                                  feedback->onCancel();
                                          });
                                      });
}

std::optional<Y4TwitterOAuthData> Y4TwitterAccountHelper::requestTwitterOAuthData() {
    const auto list = accounts();
    // Without this check front() would be called on an empty list, which is undefined.
    if (list.empty())
        return std::nullopt;
    return Y4TwitterOAuthData::signedFor(list.front());
}
