#pragma once
// The SDK's test fixture: a fresh sandbox and manual clock (TestEnv), the SDK's process caches
// reset, debug logging off, the network reported as Wi-Fi, and a bundle Info.plist the test can
// write (URL schemes, version).
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace plumo::test {

class PlumoTestEnv : public corvo::test::TestEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes Info.plist in a bundle folder of the sandbox: one URL type per list of schemes.
    void writeInfoPlist(const std::vector<std::vector<std::string>>& urlTypes, const std::string& version = "3.1");
    // Writes the default string table of an SDK resource bundle in the bundle folder ("PlumoGWResources.bundle",
    // "en", "\"OK\" = \"Fine\";"; "" for the app's own table) and forgets the tables read so far.
    static void writeBundleStrings(const std::string& bundle, const std::string& language, const std::string& entries);
    // Gives the app's own bundle a localisation ("<language>.lproj"), which the layouts that differ by
    // language follow; the user's languages alone do not switch them.
    static void addAppLocalization(const std::string& language);
    // Virtual milliseconds since 1970 of the run loop's clock.
    static long long nowMillis();
};

} // namespace plumo::test
