#pragma once
// A reward claim handed from an advertiser app to the publisher app in the publisher's start URL:
// the source app, a time stamp, the amount and a signature binding them to the publisher. The
// signature is an HMAC keyed with the publisher's claim secret where both sides' configurations
// carry one, so nobody who only knows the public ids can forge a claim. A backend that hands out no
// secret gets the plain SHA-1 signature over the same text, which checks the fields against change
// but not who made them (the SDK logs once that claims are unsigned). A claim older than its time-out
// is refused either way. A value object; the workers make and read it on their queues.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"

class PlumoClaimData {
public:
    // How long a claim stays payable when the configuration does not say.
    static constexpr std::int64_t kDefaultTimeoutMillis = 86400000;

    // The advertiser side: a claim made now.
    PlumoClaimData(std::string advertiserId, const std::string& publisherId, std::uint32_t points,
                   const std::string& secret);

    // The publisher side: the verified claim, or nullptr with the error set: the JSON parser's error
    // for text that is not a claim object, SignatureError 1 when the signature matches neither this
    // app's promo app id nor its SDK app id, ClaimRewardError 2 "Claim data timeout" when the claim
    // is older than timeoutMillis.
    static std::shared_ptr<PlumoClaimData>
    initWithJsonAndPublisherId(const std::string& json, const std::string& publisherId, const std::string& secret,
                               std::int64_t timeoutMillis, std::optional<pf::Error>& error);

    // HMAC-SHA1 keyed with the secret of "%@%@%lld%u" (source, publisher id, time stamp, amount), or
    // without a secret the SHA-1 of that text; lower-case hexadecimal.
    static std::string signature(const std::string& secret, const std::string& source, const std::string& publisherId,
                                 std::int64_t timestamp, std::uint32_t points);
    // The notice that claims are unsigned is logged once per process; tests start it afresh.
    static void resetUnsignedNoticeForTests();

    const std::string& appId() const { return m_appId; }
    void setAppId(std::string appId) { m_appId = std::move(appId); }
    std::int64_t timestamp() const { return m_timestamp; }
    void setTimestamp(std::int64_t timestamp) { m_timestamp = timestamp; }
    std::uint32_t points() const { return m_points; }
    void setPoints(std::uint32_t points) { m_points = points; }
    const std::string& signature() const { return m_signature; }
    void setSignature(std::string signature) { m_signature = std::move(signature); }

    nlohmann::json toDictionary() const;
    std::string description() const { return toDictionary().dump(); }

private:
    PlumoClaimData() = default;

    std::string m_appId;
    std::int64_t m_timestamp = 0;
    std::uint32_t m_points = 0;
    std::string m_signature;
};
