#pragma once
// The device's store of social accounts and sign-ins, as this desktop has none: a file
// "accounts.json" in the sandbox's Library folder that the user (or a test) writes says which
// accounts exist, whether access to them is granted, and what the sign-in pages would answer
// (scripts and tests; a window run with the user's client ids signs in in the browser instead).
// Without the file there is no account, no social app and no sign-in ("no account" errors).
// See README ("Sharing online") for the file's format. Tokens in it are secrets: never logged.
// Access answers come on a worker thread, as the platform's store answers; the rest is any thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"

namespace pf {

enum class SocialService { Facebook = 1, Twitter = 2, SinaWeibo = 3 };

struct SocialAccount {
    std::string identifier;
    std::string username;
    std::string oauthToken;       // the account's credential token, if the service gives one
    std::string oauthTokenSecret; // its secret, for services that sign requests (OAuth 1.0a)
};

inline constexpr const char* kSocialAccountsErrorDomain = "pf.accounts";
// The store's "permission denied": the user refused access.
inline constexpr int kSocialAccountsPermissionDenied = 7;
inline constexpr int kSocialAccountsNotFound = 6;

class SocialAccounts {
public:
    static std::string filePath();
    // The service's name in the file and in folder names ("facebook", "twitter", "sinaweibo").
    static const char* serviceKey(SocialService service);
    // One top-level member of the file ("google", "facebook", "accounts"), or null.
    static nlohmann::json section(const std::string& key);

    // URL schemes of the social apps installed on the device (the file's "apps": ["fb", ...]).
    static std::vector<std::string> installedAppSchemes();

    // Whether the device holds accounts of the service (its composer can post).
    static bool hasAccounts(SocialService service);
    // Asks for access to the service's accounts; the options are recorded, the file's "access"
    // decides: "granted", "denied" (error 7), "refused" (no error) or an error code number.
    static void requestAccess(SocialService service, const nlohmann::json& options,
                              std::function<void(bool granted, std::optional<Error> error)> completion);
    // The accounts, once access was granted; empty before.
    static std::vector<SocialAccount> accounts(SocialService service);
    // The options of the access requests so far, in order (tests read them).
    static std::vector<nlohmann::json> requestedOptions(SocialService service);

    // The "Authorization" header value the device would sign a request with for the account
    // (OAuth 1.0a, HMAC-SHA1, with the device's consumer key and secret from the service's entry:
    // "consumerKey", "consumerSecret"); empty when the device holds no consumer key.
    static std::string oauthAuthorizationHeader(SocialService service, const SocialAccount& account,
                                                const std::string& method, const std::string& url);

    static void resetForTests();
};

} // namespace pf
