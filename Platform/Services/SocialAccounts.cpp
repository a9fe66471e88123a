/*
 * Answers questions about social accounts from a JSON file that is read again at each call, so an
 * edit counts from the next call on. Two things are kept in memory, behind one mutex: the last
 * access decision and the requested options of each service. accounts() stays empty until
 * requestAccess() has been granted in this run, whatever the file holds. The OAuth header is
 * computed from the service's consumer key and secret in the file and the account passed in.
 */
#include "Platform/Services/SocialAccounts.h"
#include "Platform/Core/JsonInteger.h"

#include <map>
#include <mutex>

#include <algorithm>
#include <cctype>

#include "Platform/Core/Base64.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/Crypto.h"

namespace pf {

namespace {
// Guards the two maps below, which are keyed by the service's enum value; the file is read outside
// the lock.
std::mutex g_accountsMutex;
std::map<int, bool> g_granted;
std::map<int, std::vector<nlohmann::json>> g_options;

} // namespace

const char* SocialAccounts::serviceKey(SocialService s) {
    switch (s) {
    case SocialService::Facebook:
        return "facebook";
    case SocialService::Twitter:
        return "twitter";
    case SocialService::SinaWeibo:
        return "sinaweibo";
    }
    return "";
}

namespace {
// Null stands for each kind of absence: no file, no such service, or a value that is not an
// object.
nlohmann::json serviceEntry(SocialService s) {
    auto all = SocialAccounts::section("accounts");
    if (!all.is_object() || !all.contains(SocialAccounts::serviceKey(s)) ||
        !all[SocialAccounts::serviceKey(s)].is_object())
        return nullptr;
    return all[SocialAccounts::serviceKey(s)];
}

std::string text(const nlohmann::json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
} // namespace

std::string SocialAccounts::filePath() {
    return joinPath(Sandbox::libraryPath(), "accounts.json");
}

// A few accounts and tokens.
constexpr std::size_t kMaxSocialAccountsFileBytes = 1024 * 1024;

nlohmann::json SocialAccounts::section(const std::string& key) {
    const auto content = readFileText(filePath(), kMaxSocialAccountsFileBytes);
    if (!content)
        return nullptr;
    auto doc = parseBoundedJson(*content).value_or(nlohmann::json());
    if (!doc.is_object()) {
        // The content may hold tokens: name the file, never its text.
        Log::warningOnce("accounts file", filePath() + " is not a JSON object; no accounts");
        return nullptr;
    }
    return doc.contains(key) ? doc[key] : nlohmann::json(nullptr);
}

std::vector<std::string> SocialAccounts::installedAppSchemes() {
    std::vector<std::string> out;
    const auto apps = section("apps");
    if (apps.is_array())
        for (const auto& a : apps)
            if (a.is_string())
                out.push_back(a.get<std::string>());
    return out;
}

// Does not look at the access decision, so a composer can be offered before anyone has asked for
// access.
bool SocialAccounts::hasAccounts(SocialService service) {
    const auto entry = serviceEntry(service);
    return entry.is_object() && entry.contains("accounts") && entry["accounts"].is_array() &&
           !entry["accounts"].empty();
}

void SocialAccounts::requestAccess(SocialService service, const nlohmann::json& options,
                                   std::function<void(bool, std::optional<Error>)> completion) {
    const auto entry = serviceEntry(service);
    {
        std::lock_guard lock(g_accountsMutex);
        g_options[static_cast<int>(service)].push_back(options);
    }
    bool granted = false;
    std::optional<Error> error;
    // The file's value picks the outcome: "denied" gives error 7, the number 17 gives an error
    // with code 17, and a missing value or unknown word gives error 6. Only "granted" sets the
    // flag.
    const auto& access = entry.is_object() && entry.contains("access") ? entry["access"] : nlohmann::json();
    if (access == "granted") {
        granted = true;
    } else if (access == "denied") {
        error = Error{kSocialAccountsErrorDomain, kSocialAccountsPermissionDenied, "Access denied"};
    } else if (access == "refused") {
        // No error object: the store's plain "no".
    } else if (access.is_number_integer()) {
        error = Error{kSocialAccountsErrorDomain, *integerFromJson<int>(access), "Access failed"};
    } else {
        error = Error{kSocialAccountsErrorDomain, kSocialAccountsNotFound, "No account of this type on the device"};
    }
    {
        // Stored before the completion is queued, so accounts() already sees the decision when
        // called from it. The newest request overwrites the flag: a later denial withdraws an
        // earlier grant.
        std::lock_guard lock(g_accountsMutex);
        g_granted[static_cast<int>(service)] = granted;
    }
    DispatchQueue::global().async([completion = std::move(completion), granted, error] { completion(granted, error); });
}

std::vector<SocialAccount> SocialAccounts::accounts(SocialService service) {
    {
        std::lock_guard lock(g_accountsMutex);
        if (!g_granted[static_cast<int>(service)])
            return {};
    }
    std::vector<SocialAccount> out;
    const auto entry = serviceEntry(service);
    if (!entry.is_object() || !entry.contains("accounts") || !entry["accounts"].is_array())
        return out;
    int n = 0;
    for (const auto& a : entry["accounts"]) {
        // Counts skipped entries as well, so a made-up identifier follows the position in the
        // file: an object, a number and an object under Twitter, without identifiers of their own,
        // give "twitter-1" and "twitter-3".
        ++n;
        if (!a.is_object())
            continue;
        SocialAccount account;
        account.username = text(a, "username");
        account.oauthToken = text(a, "token");
        account.oauthTokenSecret = text(a, "tokenSecret");
        account.identifier = text(a, "identifier");
        if (account.identifier.empty())
            account.identifier = std::string(SocialAccounts::serviceKey(service)) + "-" + std::to_string(n);
        out.push_back(account);
    }
    return out;
}

std::vector<nlohmann::json> SocialAccounts::requestedOptions(SocialService service) {
    std::lock_guard lock(g_accountsMutex);
    return g_options[static_cast<int>(service)];
}

// Collects the OAuth and query parameters, signs them together with method and URL, and writes
// only the OAuth ones into the header. The query must arrive percent-encoded, since its pairs
// enter the signature as they stand.
std::string SocialAccounts::oauthAuthorizationHeader(SocialService service, const SocialAccount& account,
                                                     const std::string& method, const std::string& url) {
    const auto entry = serviceEntry(service);
    const std::string consumerKey = text(entry, "consumerKey");
    if (consumerKey.empty())
        return {};
    // 16 random bytes make a nonce of 32 hex digits, which tells apart two requests signed in the
    // same second.
    std::vector<std::uint8_t> nonce(16);
    crypto::randomBytes(nonce.data(), nonce.size());
    std::map<std::string, std::string> oauth = {
        {"oauth_consumer_key", consumerKey},
        {"oauth_nonce", crypto::hexString(nonce)},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", std::to_string(static_cast<long long>(Date::now().timeIntervalSince1970()))},
        {"oauth_token", account.oauthToken},
        {"oauth_version", "1.0"}};
    // The signature covers the query's parameters too, all sorted by encoded name.
    std::string base = url;
    std::multimap<std::string, std::string> all;
    for (const auto& [k, v] : oauth)
        all.emplace(percentEncode(k), percentEncode(v));
    if (const auto q = url.find('?'); q != std::string::npos) {
        base = url.substr(0, q);
        std::string query = url.substr(q + 1);
        std::size_t start = 0;
        // The end is capped at the query's length, so the last pair needs no & after it: "a=1&b=2"
        // yields 0 to 3 and 4 to 7, then start is 8, past the size of 7, and the loop ends.
        while (start <= query.size()) {
            const auto end = std::min(query.find('&', start), query.size());
            const std::string pair = query.substr(start, end - start);
            if (!pair.empty()) {
                const auto eq = pair.find('=');
                all.emplace(pair.substr(0, eq), eq == std::string::npos ? std::string() : pair.substr(eq + 1));
            }
            start = end + 1;
        }
    }
    std::string joined;
    for (const auto& [k, v] : all)
        joined += (joined.empty() ? "" : "&") + k + "=" + v;
    // The joined list is encoded a second time, as OAuth 1.0a prescribes: its = and & become %3D
    // and %26, so the plain & signs separate only method, address and parameters.
    const std::string signatureBase = method + "&" + percentEncode(base) + "&" + percentEncode(joined);
    const std::string key =
        percentEncode(text(entry, "consumerSecret")) + "&" + percentEncode(account.oauthTokenSecret);
    // Added only now, since the signature cannot cover itself; the header loop below then writes
    // it with the others.
    oauth["oauth_signature"] = base64Encode(crypto::hmacSha1(key, signatureBase));
    std::string header = "OAuth ";
    bool first = true;
    for (const auto& [k, v] : oauth) {
        header += (first ? "" : ", ") + percentEncode(k) + "=\"" + percentEncode(v) + "\"";
        first = false;
    }
    return header;
}

void SocialAccounts::resetForTests() {
    std::lock_guard lock(g_accountsMutex);
    g_granted.clear();
    g_options.clear();
}

} // namespace pf
