/*
 * Builds signed reward links for other apps and checks the ones this app receives. Both directions
 * meet in the hash method: it joins the same six texts in the same order, so the value and the
 * time are turned into text first, and exactly that text is both signed and sent. Checking goes
 * through own scheme and host, presence of the parameters, signature, age, device identifier and
 * value, and the first failure ends with none. No state is kept between calls; the signature
 * fragments come from Y4ClientConfig and the app's own scheme from Y4AppsGridItem.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4RewardGameUrlUtils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/NumberText.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4RewardTargetGame.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

constexpr const char* kRewardHost = "reward";

// Writes whole digits with no exponent, so 12.7 gives "13". The largest float has 39 digits, which
// fits the buffer with its sign.
std::string format0(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string lowered(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Same length and same bytes, in a time that does not depend on where they differ.
bool equalInConstantTime(const std::string& a, const std::string& b) {
    // The length may end the comparison early: the expected hash always has 40 digits, so its
    // length tells nothing about its content.
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of every byte pair; leaving the loop at the first difference
    // would make the time depend on its position.
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A number written out in full; none for text that is not one, or for infinities and NaN.
std::optional<double> numberValue(const std::string& text) {
    return pf::doubleFromText(text);
}

struct LinkParts {
    std::string scheme;
    std::string host;
    std::string query;
};

std::optional<LinkParts> splitLink(const std::string& url) {
    const auto sep = url.find("://");
    if (sep == std::string::npos)
        return std::nullopt;
    LinkParts parts;
    parts.scheme = url.substr(0, sep);
    std::string rest = url.substr(sep + 3);
    // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
    if (const auto hash = rest.find('#'); hash != std::string::npos)
        rest.resize(hash);
    // Without "/" or "?" this is npos and the whole rest becomes the host. A port stays part of
    // the host, so such a link does not match the reward host.
    const auto hostEnd = rest.find_first_of("/?");
    parts.host = rest.substr(0, hostEnd);
    if (const auto q = rest.find('?'); q != std::string::npos)
        parts.query = rest.substr(q + 1);
    return parts;
}

} // namespace

bool Y4RewardGameUrlUtils::isValidScheme(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

std::string Y4RewardGameUrlUtils::getUrlHashForRewardTargetGameAndValueStrAndUIDAndTSAndSrcAppAndPayload(
    const std::string& targetAppId, const std::string& value, const std::string& uid, const std::string& ts,
    const std::string& srcApp, const std::string& payload) {
    // The seven fragments enclose the six values: f[0], target, f[1], value and so on up to
    // payload, f[6]. Sender and receiver must keep this order or no signature matches.
    const auto& f = Y4ClientConfig::rewardLinkSignatureFragments();
    const std::string text =
        f[0] + targetAppId + f[1] + value + f[2] + uid + f[3] + ts + f[4] + srcApp + f[5] + payload + f[6];
    return Y4URLUtils::sha1StringWithString(text);
}

std::optional<std::string>
Y4RewardGameUrlUtils::getUrlForRewardTargetGameAndValueAndPayload(const Y4RewardTargetGame* game, float value,
                                                                  const std::optional<std::string>& payload) {
    // The app id is written directly in front of "://", so only text that forms a scheme may go
    // on.
    if (!game || !isValidScheme(game->appId()))
        return std::nullopt;
    // Held in a local so that the signed target and the link's scheme are the same text even if
    // another thread calls setAppId meanwhile.
    const std::string target = game->appId();
    // The fraction is lost here: 2.6 is signed and sent as "3", while 0.4 becomes "0", which the
    // receiving side refuses.
    const std::string v = format0(value);
    const std::string uid = Y4Utils::appUUID();
    const std::string ts = format0(pf::Date::now().secondsSinceReference);
    const std::string src = Y4AppsGridItem::getAppURLScheme();
    // An absent payload is signed as empty text and still added to the parameters, because the
    // parser requires that key.
    const std::string p = payload.value_or("");
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    params["v"] = v;
    params["uid"] = uid;
    params["ts"] = ts;
    params["s"] = getUrlHashForRewardTargetGameAndValueStrAndUIDAndTSAndSrcAppAndPayload(target, v, uid, ts, src, p);
    params["src"] = src;
    params["payload"] = p;
    return Y4URLUtils::urlStringWithParametersWithParams(target + "://" + kRewardHost + "/", params);
}

std::optional<nlohmann::json> Y4RewardGameUrlUtils::parseUrlForRewardTargetGame(const std::string& url) {
    const auto parts = splitLink(url);
    const std::string ownScheme = Y4AppsGridItem::getAppURLScheme();
    // Scheme and host are compared without regard to case, as URLs treat them.
    if (!parts || lowered(parts->host) != kRewardHost || lowered(parts->scheme) != lowered(ownScheme))
        return std::nullopt;
    const nlohmann::json query = Y4URLUtils::dictionaryWithUrlQueryString(parts->query);
    auto param = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        if (it == query.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    const auto ts = param("ts"), s = param("s"), uid = param("uid"), v = param("v"), src = param("src"),
               payload = param("payload");
    // An empty text counts as present; only a missing or non-text parameter ends here.
    if (!ts || !s || !uid || !v || !src || !payload)
        return std::nullopt;
    // Hashes the app's own scheme as spelled here, not the link's, so a sender must have signed
    // the target with the same letter case.
    const std::string expected = getUrlHashForRewardTargetGameAndValueStrAndUIDAndTSAndSrcAppAndPayload(
        ownScheme, *v, *uid, *ts, *src, *payload);
    if (!equalInConstantTime(expected, *s))
        return std::nullopt;
    const auto when = numberValue(*ts);
    // The absolute difference allows for a sender's clock ahead of or behind this one: 300 seconds
    // off still passes, 301 does not.
    if (!when || std::fabs(pf::Date::now().secondsSinceReference - *when) > kMaxLinkAge)
        return std::nullopt;
    if (*uid != Y4Utils::appUUID())
        return std::nullopt;
    const auto value = numberValue(*v);
    if (!value || *value <= 0)
        return std::nullopt;
    // The inner pair starts with a string, so the braces make an object, not an array. The value
    // stays text: src "abc" and v "12" give {"abc": "12"}.
    return nlohmann::json{{*src, *v}};
}

// Only reads the text; signature, age and device are the business of parseUrlForRewardTargetGame.
// Without "://" everything after the first "?" is taken as the query.
std::optional<std::string> Y4RewardGameUrlUtils::getPayloadFromUrl(const std::string& url) {
    const auto parts = splitLink(url);
    const auto q = url.find('?');
    const nlohmann::json query = Y4URLUtils::dictionaryWithUrlQueryString(
        parts ? parts->query : (q == std::string::npos ? std::string() : url.substr(q + 1)));
    auto it = query.find("payload");
    if (it == query.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}
