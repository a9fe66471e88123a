/*
 * Supplies the sharing clients with service addresses, client identifiers and report salts.
 * Addresses and salts have built-in defaults that environment variables can replace. The desktop
 * sign-in identifiers have no default: they come from the environment, then from signin.json, and
 * their presence, together with the accounts file and the kind of run, decides whether sign-in
 * goes through the browser. Settings are looked up again on each call.
 */
#include "Classes/Sharing/Online/Y4SharingConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/UI/Application.h"

std::string Y4SharingConfig::youTubeUploadUrl() {
    return pf::serviceUrlSetting("CORVO_YOUTUBE_UPLOAD_URL", "https://www.googleapis.com");
}

std::string Y4SharingConfig::youTubeDataUrl() {
    return pf::serviceUrlSetting("CORVO_YOUTUBE_DATA_URL", "https://www.googleapis.com");
}

std::string Y4SharingConfig::youTubeWebUrl() {
    return pf::serviceUrlSetting("CORVO_YOUTUBE_WEB_URL", "http://www.youtube.com");
}

std::string Y4SharingConfig::facebookGraphUrl() {
    return pf::serviceUrlSetting("CORVO_FACEBOOK_GRAPH_URL", "https://graph.facebook.com");
}

std::string Y4SharingConfig::facebookVideoUrl() {
    return pf::serviceUrlSetting("CORVO_FACEBOOK_VIDEO_URL", "https://graph-video.facebook.com");
}

std::string Y4SharingConfig::facebookWebUrl() {
    return pf::serviceUrlSetting("CORVO_FACEBOOK_WEB_URL", "http://www.facebook.com");
}

std::string Y4SharingConfig::twitterApiUrl() {
    return pf::serviceUrlSetting("CORVO_TWITTER_API_URL", "https://api.twitter.com");
}

// The reference is to a function-local static, initialised once even if several threads make the
// first call, so callers may hold on to it.
const std::string& Y4SharingConfig::youTubeClientIdPad() {
    static const std::string id = "418207513395-p4d7kq2vtn8h1e6c0r5m3s9b2xfa7wgu.apps.googleusercontent.com";
    return id;
}

const std::string& Y4SharingConfig::youTubeClientIdPhone() {
    static const std::string id = "418207513395-h6j2c9xw1q8r4t0m5n7v3s2bkd1efa9p.apps.googleusercontent.com";
    return id;
}

const std::string& Y4SharingConfig::facebookAppId() {
    static const std::string id = "172394810582736";
    return id;
}

namespace {
// The environment wins over the file, and a variable set to an empty text counts as unset. An
// empty result means that no identifier is set up.
std::string sharingConfigSignInSetting(const char* variable, const char* key) {
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    // Two client ids: a larger file is unreadable, as a missing one is.
    const auto text = pf::readFileText(Y4SharingConfig::signInSettingsPath(), 64 * 1024);
    if (!text)
        return {};
    // Text that does not parse becomes a null value, which is no object and so takes the warning
    // path below.
    const auto doc = pf::parseBoundedJson(*text).value_or(nlohmann::json());
    // The type has to be checked first because value() throws when the key holds something other
    // than a text. A key that is simply absent passes and gives "" without a warning.
    if (!doc.is_object() || (doc.contains(key) && !doc[key].is_string())) {
        pf::Log::warningOnce(std::string("signin.json ") + key,
                             std::string("signin.json: \"") + key + "\" is not a text; sign-in is not set up");
        return {};
    }
    return doc.value(key, std::string());
}

// Outside a window run the answer is no. Otherwise an identifier is enough by itself; with none,
// the browser is chosen only if the accounts file has no section for the service. So no identifier
// with a "google" section gives false, and neither of them gives true.
bool sharingConfigSignsInWithBrowser(const std::string& identifier, const char* accountsKey) {
    if (!pf::Application::shared().opensLinksOnDesktop())
        return false;
    return !identifier.empty() || pf::SocialAccounts::section(accountsKey).is_null();
}
} // namespace

std::string Y4SharingConfig::signInSettingsPath() {
    return pf::joinPath(pf::Sandbox::libraryPath(), "signin.json");
}

std::string Y4SharingConfig::youTubeDesktopClientId() {
    return sharingConfigSignInSetting("CORVO_YOUTUBE_CLIENT_ID", "youtubeClientId");
}

std::string Y4SharingConfig::facebookDesktopAppId() {
    return sharingConfigSignInSetting("CORVO_FACEBOOK_APP_ID", "facebookAppId");
}

bool Y4SharingConfig::youTubeSignsInWithBrowser() {
    return sharingConfigSignsInWithBrowser(youTubeDesktopClientId(), "google");
}

bool Y4SharingConfig::facebookSignsInWithBrowser() {
    return sharingConfigSignsInWithBrowser(facebookDesktopAppId(), "facebook");
}

bool Y4SharingConfig::facebookBrowserSignInSetUp() {
    // Stricter than facebookSignsInWithBrowser(): with no app id and no "facebook" section that
    // one answers true, this one false.
    return pf::Application::shared().opensLinksOnDesktop() && !facebookDesktopAppId().empty();
}

// Changing a salt makes every report fail the backend's check until the backend changes too.

namespace {
std::string sharingConfigSaltSetting(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return builtIn;
    const std::string salt = value;
    // A replacement of 10 or 12 characters, or one with a dash, falls back to the built-in salt.
    // The unsigned char parameter matters: isalnum is undefined for the negative values a plain
    // char can hold.
    if (salt.size() == 11 &&
        std::all_of(salt.begin(), salt.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        return salt;
    pf::Log::warningOnce(std::string("salt ") + variable,
                         std::string(variable) + " is not 11 letters and digits; using the built-in one");
    return builtIn;
}
} // namespace

std::string Y4SharingConfig::uploadReportSalt() {
    return sharingConfigSaltSetting("CORVO_UPLOAD_REPORT_SALT", "k4Rt9wQz2Lm");
}

std::string Y4SharingConfig::videoReportSalt() {
    return sharingConfigSaltSetting("CORVO_VIDEO_REPORT_SALT", "Vb7nX3pJ8sd");
}
