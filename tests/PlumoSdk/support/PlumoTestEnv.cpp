#include "PlumoSdk/support/PlumoTestEnv.h"

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Localizations.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"

namespace plumo::test {

void PlumoTestEnv::SetUp() {
    TestEnv::SetUp();
    PlumoUtils::resetCachesForTests();
    PlumoLogger::cleanup();
    PlumoLogger::setDebugEnabled(false);
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    pf::DeviceIdentifiers::reset();
    pf::Application::resetForTests();
    PlumoBackendUrls::resetForTests();
    PlumoClaimData::resetUnsignedNoticeForTests();
    PlumoGameWallResources::resetBundleForTests();
    pf::LocalizedStrings::clearCache();
    pf::Localizations::clearCache();
    // The scheme is the same text as kPromoAppId in the publisher fixture, which signs claims and
    // starts claim links with it, so the two must change together.
    writeInfoPlist({{"y4corvo"}});
}

void PlumoTestEnv::TearDown() {
    PlumoLogger::cleanup();
    PlumoLogger::setDebugEnabled(false);
    pf::Reachability::setStandIn(std::nullopt);
    // The bundle path is global and points into this test's sandbox, so it is emptied before the
    // base class tears down.
    pf::Sandbox::setBundlePath({});
    PlumoBackendUrls::resetForTests();
    TestEnv::TearDown();
}

void PlumoTestEnv::writeInfoPlist(const std::vector<std::vector<std::string>>& urlTypes, const std::string& version) {
    const std::string bundle = pf::joinPath(home(), "Bundle");
    pf::createDirectories(bundle);
    pf::PlistArray types;
    for (const auto& schemes : urlTypes) {
        pf::PlistArray list;
        for (const auto& s : schemes)
            list.emplace_back(s);
        // Lists {{"a", "b"}, {"c"}} become two entries, the first with two schemes.
        types.emplace_back(pf::PlistDict{{"CFBundleURLSchemes", list}});
    }
    pf::PlistDict info{{"CFBundleIdentifier", "com.example.host"},
                       {"CFBundleShortVersionString", version},
                       {"CFBundleURLTypes", types}};
    pf::PropertyList::writeFile(pf::joinPath(bundle, "Info.plist"), pf::Plist(info));
    // writeBundleStrings and addAppLocalization build their paths on this value, so they work only
    // after it is set.
    pf::Sandbox::setBundlePath(bundle);
    PlumoUtils::resetCachesForTests();
}

void PlumoTestEnv::writeBundleStrings(const std::string& bundle, const std::string& language,
                                      const std::string& entries) {
    const std::string lproj = language + ".lproj";
    const std::string dir = pf::joinPath(pf::Sandbox::bundlePath(), bundle.empty() ? lproj : bundle + "/" + lproj);
    pf::createDirectories(dir);
    // A failed ASSERT_TRUE leaves only this helper: the cache below is then not cleared, and the
    // calling test runs on.
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(dir, "Localizable.strings"), entries));
    pf::LocalizedStrings::clearCache();
}

void PlumoTestEnv::addAppLocalization(const std::string& language) {
    ASSERT_TRUE(pf::createDirectories(pf::joinPath(pf::Sandbox::bundlePath(), language + ".lproj")));
    pf::Localizations::clearCache();
}

long long PlumoTestEnv::nowMillis() {
    // The cast cuts the fraction off: 1.2345 s gives 1234.
    return static_cast<long long>(pf::Date::now().timeIntervalSince1970() * 1000.0);
}

} // namespace plumo::test
