// The sandbox's accounts and sign-in files and the tokens kept for them, as the sharing flows read them:
// the bytes as Library/accounts.json (the installed apps' schemes, each service's accounts, access and the
// signature a tweet's request carries, the sign-ins' answers), as Library/signin.json (the browser
// sign-ins' client ids), as a keychain item's whole file, as the kept graph token inside a good item, and
// after a sign-on return URL's prefix as the URL the app is opened with. Nothing goes to the network: the
// graph login answers from the file, and the video service's sign-in is not asked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/Keychain.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/Services/SocialGraph.h"

namespace {

void drainMainRunLoop() {
    while (pf::RunLoop::main().runOnce() > 0) {
    }
}

// The graph token's item file, made by the store itself so that its place is the store's own.
std::string graphTokenItemFile() {
    pf::SocialGraph::setCurrentAccessToken(pf::SocialAccessToken{"seed", std::nullopt, {}});
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pf::Keychain::rootPath(), ec))
        if (entry.is_regular_file(ec))
            return entry.path().string();
    return {};
}

} // namespace

int corvoFuzzAccounts(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!corvo::fuzz::writeInputFile(pf::SocialAccounts::filePath(), data, size) ||
        !corvo::fuzz::writeInputFile(Y4SharingConfig::signInSettingsPath(), data, size))
        return 0;

    (void)pf::SocialAccounts::installedAppSchemes();
    for (const auto service : {pf::SocialService::Facebook, pf::SocialService::Twitter, pf::SocialService::SinaWeibo}) {
        (void)pf::SocialAccounts::hasAccounts(service);
        pf::SocialAccounts::requestAccess(service, nlohmann::json::object(), [](bool, std::optional<pf::Error>) {});
        for (const auto& account : pf::SocialAccounts::accounts(service))
            (void)pf::SocialAccounts::oauthAuthorizationHeader(
                service, account, "GET", "https://api.twitter.com/1.1/account/verify_credentials.json?skip_status=1");
    }
    (void)Y4SharingConfig::youTubeDesktopClientId();
    (void)Y4SharingConfig::facebookDesktopAppId();
    // A login the file grants keeps its token in the keychain, read back as the graph's requests read it.
    pf::SocialLoginManager().logInWithPublishPermissions({"publish_actions"}, [](const auto&, const auto&) {});
    drainMainRunLoop();
    (void)pf::SocialGraph::currentAccessToken();

    // The bytes as the token's item file, then as the token inside the store's own good item.
    if (const std::string item = graphTokenItemFile(); !item.empty()) {
        auto good = pf::PropertyList::readFile(item);
        if (corvo::fuzz::writeInputFile(item, data, size))
            (void)pf::SocialGraph::currentAccessToken();
        if (good && good->isDict()) {
            for (auto& [key, value] : good->dict())
                if (value.isData())
                    value = pf::Plist(pf::Data(data, data + size));
            const std::string xml = pf::PropertyList::toXml(*good);
            if (corvo::fuzz::writeInputFile(item, reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()))
                (void)pf::SocialGraph::currentAccessToken();
        }
    }

    // The sign-on return URL the graph's login page hands back.
    pf::SocialGraph::setAppID(Y4SharingConfig::facebookAppId());
    if (pf::SocialGraph::applicationOpenURL("fb" + Y4SharingConfig::facebookAppId() + "://authorize" + text))
        (void)pf::SocialGraph::currentAccessToken();

    pf::SocialGraph::setCurrentAccessToken(std::nullopt);
    pf::SocialAccounts::resetForTests();
    std::error_code ec;
    std::filesystem::remove(pf::SocialAccounts::filePath(), ec);
    std::filesystem::remove(Y4SharingConfig::signInSettingsPath(), ec);
    std::filesystem::remove_all(pf::Keychain::rootPath(), ec);
    return 0;
}
