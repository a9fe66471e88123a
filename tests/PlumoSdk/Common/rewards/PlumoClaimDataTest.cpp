/*
 * Checks that a reward claim survives the trip from constructor to JSON and back, and that
 * altered, expired or malformed claims are refused. The constructor stamps the claim with the
 * current time and signs it; toDictionary gives the JSON that initWithJsonAndPublisherId parses
 * and verifies. A refusal returns null and fills the error, whose kind or domain tells a bad text,
 * a wrong signature and a timeout apart. The environment's clock is moved by runFor, so claims age
 * without waiting.
 */
#include <gtest/gtest.h>

#include "Platform/Services/Crypto.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/LogCapture.h"

namespace {

constexpr const char* kSecret = "corvo-claims-2014";
// In milliseconds, like the claim's time stamp: 3600 seconds, or one hour.
constexpr std::int64_t kClaimDataTimeout = 3600000;

class PlumoClaimDataTest : public plumo::test::PlumoTestEnv {
protected:
    // Reads for the publisher id "y4corvo" whatever id the claim was made under. Null means
    // refused, with the reason in error.
    static std::shared_ptr<PlumoClaimData> read(const nlohmann::json& j, std::optional<pf::Error>& error,
                                                const std::string& secret = kSecret) {
        return PlumoClaimData::initWithJsonAndPublisherId(j.dump(), "y4corvo", secret, kClaimDataTimeout, error);
    }
};

TEST_F(PlumoClaimDataTest, ClaimRoundTripsUnderEitherPublisherId) {
    // The reader is given only the promo id, yet a claim signed under the app's own id must verify
    // too.
    for (const auto& publisherId : {std::string("y4corvo"), PlumoUtils::getAppId()}) {
        PlumoClaimData made("plumodrum7", publisherId, 55, kSecret);
        EXPECT_EQ(made.timestamp(), nowMillis());
        std::optional<pf::Error> error;
        const auto claim = read(made.toDictionary(), error);
        // gtest evaluates the streamed message only when the assertion fails, so error is not
        // dereferenced on success, when it may be empty.
        ASSERT_TRUE(claim) << publisherId << ": " << error->description();
        EXPECT_EQ(claim->appId(), "plumodrum7");
        EXPECT_EQ(claim->points(), 55u);
        EXPECT_EQ(claim->timestamp(), made.timestamp());
        EXPECT_EQ(claim->signature(), made.signature());
    }
}

TEST_F(PlumoClaimDataTest, ForgedClaimsAreRefused) {
    const auto good = PlumoClaimData("plumodrum", "y4corvo", 55, kSecret).toDictionary();
    // The signed text is source, publisher id, time stamp and amount joined without separators.
    // With a time stamp of 1234 it would be "plumodrumy4corvo123455".
    const std::string text = "plumodrumy4corvo" + std::to_string(good["timestamp"].get<std::int64_t>()) + "55";
    // This plain SHA-1 is the right signature where no secret is in use, so it must not pass once
    // there is one.
    const std::string unkeyed = pf::crypto::hexString(pf::crypto::sha1(text));
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::string secret;
    };
    // The first five rows alter the claim and keep the secret; the last two leave the claim as it
    // was and read it with another secret or with none.
    const Case cases[] = {
        {"amount raised", [](auto& j) { j["amount"] = 5500; }, kSecret},
        {"source changed", [](auto& j) { j["source"] = "plumoflute"; }, kSecret},
        {"timestamp moved", [](auto& j) { j["timestamp"] = j["timestamp"].template get<std::int64_t>() + 1; }, kSecret},
        {"upper-case hex",
         [](auto& j) {
             // The signature has the same value in upper case but is still refused, so the
             // comparison is on the text and expects lower-case hex. The cast is needed because
             // toupper is undefined for negative char values.
             auto s = j["signature"].template get<std::string>();
             for (auto& c : s)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             j["signature"] = s;
         },
         kSecret},
        {"unkeyed hash of the public values", [&](auto& j) { j["signature"] = unkeyed; }, kSecret},
        {"another app's secret", [](auto&) {}, "some-other-secret"},
        {"keyed claim read without the secret", [](auto&) {}, ""},
    };
    for (const auto& c : cases) {
        auto j = good;
        c.change(j);
        // Fresh for each row, so an error left by the row before cannot satisfy the checks below.
        std::optional<pf::Error> error;
        EXPECT_FALSE(read(j, error, c.secret)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(plumo::isErrorOfKind(*error, "SignatureError")) << c.name;
        EXPECT_EQ(error->code, 1) << c.name;
    }
}

// Without a secret on either side the claim carries the SHA-1 of its text: it verifies, a change to
// any field still fails, and the SDK says once that claims are unsigned.
TEST_F(PlumoClaimDataTest, WithoutASecretThePlainSignatureVerifiesAndIsLoggedOnce) {
    // Has to stand before the first unsigned claim is made, or the one notice could be missed.
    corvo::test::LogCapture log;
    PlumoClaimData made("plumodrum", "y4corvo", 55, "");
    const std::string text = "plumodrumy4corvo" + std::to_string(made.timestamp()) + "55";
    EXPECT_EQ(made.signature(), pf::crypto::hexString(pf::crypto::sha1(text)));
    std::optional<pf::Error> error;
    const auto claim = read(made.toDictionary(), error, "");
    ASSERT_TRUE(claim) << error->description();
    EXPECT_EQ(claim->points(), 55u);
    auto changed = made.toDictionary();
    changed["amount"] = 5500;
    EXPECT_FALSE(read(changed, error, ""));
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "SignatureError"));
    // Making one claim and reading two without a secret must add up to a single notice. Each
    // matching line adds 1, as the bool converts to int.
    int notices = 0;
    for (const auto& line : log.lines())
        notices += line.second.find("Reward claims are unsigned") != std::string::npos;
    EXPECT_EQ(notices, 1);

    // Without this reset the silence checked below would prove nothing, since the notice has
    // already been given once.
    PlumoClaimData::resetUnsignedNoticeForTests();
    corvo::test::LogCapture keyed;
    read(PlumoClaimData("plumodrum", "y4corvo", 55, kSecret).toDictionary(), error);
    EXPECT_FALSE(keyed.contains("unsigned")) << "claims under a secret say nothing";
}

TEST_F(PlumoClaimDataTest, StaleClaimTimesOut) {
    const auto claim = PlumoClaimData("plumodrum", "y4corvo", 10, kSecret).toDictionary();
    // 3600 seconds are 3600000 ms, equal to the timeout, and the limit itself still counts as
    // valid. One more second makes 3601000 and the claim is refused.
    runFor(3600);
    std::optional<pf::Error> error;
    EXPECT_TRUE(read(claim, error)) << "exactly at its time-out it is still good";
    runFor(1);
    EXPECT_FALSE(read(claim, error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "ClaimRewardError"));
    EXPECT_EQ(error->code, 2);
    EXPECT_EQ(error->message, "Claim data timeout");
}

// A properly signed time stamp so far in the past that now minus it wraps past the range.
TEST_F(PlumoClaimDataTest, ATimeStampAtTheRangesLowEndIsStale) {
    auto claim = PlumoClaimData("plumodrum", "y4corvo", 10, kSecret).toDictionary();
    claim["timestamp"] = INT64_MIN;
    // Signed again for the changed time stamp, so that the refusal comes from the claim's age and
    // not from its signature.
    claim["signature"] = PlumoClaimData::signature(kSecret, "plumodrum", "y4corvo", INT64_MIN, 10);
    std::optional<pf::Error> error;
    EXPECT_FALSE(read(claim, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Claim data timeout");
}

TEST_F(PlumoClaimDataTest, TextThatIsNoClaimFailsLikeAParseError) {
    // In order: no JSON, JSON that is no object, a source that is not text, and a negative amount.
    // Each must be reported as a parse error, not as a wrong signature.
    const std::string texts[] = {"not json", "[1,2]", R"({"source":1,"signature":"x"})",
                                 R"({"source":"a","signature":"x","amount":-1})"};
    for (const auto& t : texts) {
        std::optional<pf::Error> error;
        EXPECT_FALSE(PlumoClaimData::initWithJsonAndPublisherId(t, "y4corvo", kSecret, kClaimDataTimeout, error)) << t;
        ASSERT_TRUE(error) << t;
        EXPECT_EQ(error->domain, "pf.json") << t;
    }
    // A claim without "amount" is one of 0 points, if it was signed so.
    PlumoClaimData zero("plumodrum", "y4corvo", 0, kSecret);
    auto j = zero.toDictionary();
    // The signature was made over a text ending in "0", so it verifies only if the reader puts 0
    // in place of the missing amount.
    j.erase("amount");
    std::optional<pf::Error> error;
    const auto claim = read(j, error);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->points(), 0u);
}

} // namespace
