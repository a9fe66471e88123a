/*
 * Checks the digests against published values, file hashing against hashing the same bytes in
 * memory, and the form of random UUIDs.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/Core/FileUtils.h"
#include "Platform/Services/Crypto.h"
#include "support/TestEnv.h"

namespace {

using namespace pf::crypto;

TEST(CryptoTest, Sha1MatchesKnownDigests) {
    EXPECT_EQ(hexString(sha1(std::string())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hexString(sha1(std::string("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Feeding "a" and then "bc" must equal hashing "abc" at once, so callers may split their input
    // anywhere.
    Sha1 chunks;
    chunks.update("a", 1);
    chunks.update("bc", 2);
    EXPECT_EQ(chunks.finish(), sha1(std::string("abc")));
}

TEST(CryptoTest, HmacSha1MatchesRfc2202) {
    EXPECT_EQ(hexString(hmacSha1("Jefe", "what do ya want for nothing?")), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

class CryptoFileTest : public corvo::test::TestEnv {};

TEST_F(CryptoFileTest, Sha1OfFileReadsLargeFilesAndAnswersNothingForMissingOnes) {
    // 204800 bytes, meant to be more than one read takes, so the digest must carry over between
    // reads.
    std::string big(200 * 1024, 'x');
    const std::string path = pf::joinPath(home(), "big.bin");
    ASSERT_TRUE(pf::writeFileAtomically(path, big));
    EXPECT_EQ(sha1OfFile(path), sha1(big));
    EXPECT_FALSE(sha1OfFile(pf::joinPath(home(), "missing")));
}

TEST(CryptoTest, RandomUUIDsAreVersion4TextAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string u = randomUUIDString();
        // Checked fatally first, since the fixed positions read below need the full length.
        ASSERT_EQ(u.size(), 36u);
        EXPECT_EQ(u[8], '-');
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(u.find_first_of("89AB", 19), std::string::npos);
        EXPECT_EQ(u.find_first_of("abcdef"), std::string::npos);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 50u);
}

} // namespace
