/*
 * Checks the PKCE pair used by the browser sign-in against a published example and against itself.
 */
#include "Platform/Services/BrowserSignIn.h"

#include <gtest/gtest.h>

namespace corvo::test {
namespace {

TEST(PkceTest, TheChallengeIsTheVerifiersUnpaddedBase64UrlSha256) {
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ(pf::Pkce::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const auto a = pf::Pkce::make();
    const auto b = pf::Pkce::make();
    // 32 bytes are 256 bits; at 6 bits a character, without padding, that makes 43 characters.
    EXPECT_EQ(a.verifier.size(), 43u);
    EXPECT_EQ(a.verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(a.challenge, pf::Pkce::challengeFor(a.verifier));
}

} // namespace
} // namespace corvo::test
