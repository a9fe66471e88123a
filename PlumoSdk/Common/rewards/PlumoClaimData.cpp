/*
 * Makes signed reward claims and checks them on arrival. The constructor stamps and signs a claim,
 * toDictionary gives its JSON form, and initWithJsonAndPublisherId reads the same keys back and
 * tests form, signature and age in that order. Both sides build the signature through the same
 * function, so a change to its text makes claims from apps with the old form fail. The publisher
 * id goes into the signature but is not carried in the claim, so the receiver has to supply it.
 */
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"

#include <atomic>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Services/Crypto.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

PlumoClaimData::PlumoClaimData(std::string advertiserId, const std::string& publisherId, std::uint32_t points,
                               const std::string& secret)
    : m_appId(std::move(advertiserId)), m_timestamp(PlumoUtils::currentTimeMillis()), m_points(points) {
    // Signs the stored time stamp rather than reading the clock again, since a later reading could
    // differ from the one sent. The setters do not sign again.
    m_signature = signature(secret, m_appId, publisherId, m_timestamp, m_points);
}

namespace {
std::atomic<bool> g_unsignedNoticeLogged{false};
} // namespace

void PlumoClaimData::resetUnsignedNoticeForTests() {
    g_unsignedNoticeLogged = false;
}

std::string PlumoClaimData::signature(const std::string& secret, const std::string& source,
                                      const std::string& publisherId, std::int64_t timestamp, std::uint32_t points) {
    // The parts are joined in this order with no separators: source "a", publisher "b", time 1000
    // and amount 5 give "ab10005".
    const std::string text = source + publisherId + std::to_string(timestamp) + std::to_string(points);
    if (!secret.empty())
        return pf::crypto::hexString(pf::crypto::hmacSha1(secret, text));
    // exchange returns the old value, so of several threads arriving together just one logs the
    // notice.
    if (!g_unsignedNoticeLogged.exchange(true))
        PlumoLogger::normal("Reward claims are unsigned: the configuration carries no \"claimSecret\", so a claim's "
                            "signature checks its fields but not who made it");
    return pf::crypto::hexString(pf::crypto::sha1(text));
}

std::shared_ptr<PlumoClaimData> PlumoClaimData::initWithJsonAndPublisherId(const std::string& json,
                                                                           const std::string& publisherId,
                                                                           const std::string& secret,
                                                                           std::int64_t timeoutMillis,
                                                                           std::optional<pf::Error>& error) {
    const auto parsed = PlumoUtils::convertStringToJson(json, error);
    if (!parsed)
        return nullptr;
    const auto& j = *parsed;
    // Both tests let a missing key pass, as it is read as 0 further down. The parser stores -5 as
    // signed and 5.0 as floating point, so neither is accepted as an amount.
    const auto isUnsigned = [&](const char* key) { return !j.contains(key) || j[key].is_number_unsigned(); };
    const auto isInteger = [&](const char* key) { return !j.contains(key) || j[key].is_number_integer(); };
    // Each contains has to come before its operator[], which must not be used with a missing key
    // on a const JSON value. The range test on the amount keeps 4294967296 from being narrowed to
    // 0.
    if (!j.is_object() || !j.contains("source") || !j["source"].is_string() || !j.contains("signature") ||
        !j["signature"].is_string() || !isInteger("timestamp") || !isUnsigned("amount") ||
        (j.contains("amount") && j["amount"].get<std::uint64_t>() > UINT32_MAX)) {
        error = pf::Error{"pf.json", 3840, "The claim is not a claim object"};
        return nullptr;
    }
    // The default constructor is private, which rules out make_shared.
    auto claim = std::shared_ptr<PlumoClaimData>(new PlumoClaimData());
    claim->m_appId = j["source"].get<std::string>();
    claim->m_timestamp = j.value("timestamp", std::int64_t{0});
    claim->m_points = j.value("amount", std::uint32_t{0});
    claim->m_signature = j["signature"].get<std::string>();

    const bool signedForUs =
        claim->m_signature == signature(secret, claim->m_appId, publisherId, claim->m_timestamp, claim->m_points) ||
        claim->m_signature ==
            signature(secret, claim->m_appId, PlumoUtils::getAppId(), claim->m_timestamp, claim->m_points);
    if (!signedForUs) {
        error = plumo::makeError("SignatureError", 1, "Claim data signature missmatch");
        return nullptr;
    }
    // Clamped, so that a time stamp far in the past cannot wrap the age round to a small one.
    if (pf::subtractClamped<std::int64_t>(PlumoUtils::currentTimeMillis(), claim->m_timestamp) > timeoutMillis) {
        // Reached only when the age exceeds the time-out: at 86400000 a claim of exactly that age
        // is still accepted. The signature was checked first, so the time stamp judged here is the
        // one that was signed.
        error = plumo::makeError("ClaimRewardError", 2, "Claim data timeout");
        return nullptr;
    }
    return claim;
}

nlohmann::json PlumoClaimData::toDictionary() const {
    // These key names must stay the ones initWithJsonAndPublisherId reads.
    return {{"source", m_appId}, {"timestamp", m_timestamp}, {"amount", m_points}, {"signature", m_signature}};
}
