#pragma once
// The values built into the client for its protocols with the maker's backend and apps: the
// identifier scramble tables, salts, keychain names and the store hosts it recognises. They live
// here and nowhere else, so a deployment changes them in one place. They are constants of the
// process, readable from any thread, and must never be written to a log.
#include <array>
#include <cstdint>
#include <string>

class Y4ClientConfig {
public:
    // The app identifier scramble (Y4Utils::createUIDFromOldUID): 11 insertion positions, each
    // within a 36-character text, and a 60-byte key.
    static const std::array<int, 11>& uidScramblePositions();
    static const std::array<std::uint8_t, 60>& uidScrambleKey();
    // Printable 40-character salt of the short app identifier (Y4Utils::appUUIDShort).
    static const std::string& appUUIDShortSalt();

    // The maker's developer prefix for keychain sharing, without the trailing ".".
    static const std::string& keychainDeveloperPrefix();
    // The maker's reverse-domain prefix ("com.y4vontal"): keychain service names and the shared
    // access group are built from it.
    static const std::string& makerReverseDomain();
    // The service of the maker's keychain items: the reverse-domain prefix followed by ".kc".
    static std::string keychainServiceName();

    // The platform store's hosts, recognised by the end of a URL's host name: its web pages and
    // its older link host (Y4URLUtils::appStoreIdentifierFromUrlAffilateToken).
    static const std::string& storeWebHost();
    static const std::string& storeLinkHost();

    // The maker's backend hosts by role, each "host" or "host:port" (Y4HttpProxyHelper). The
    // environment variables CORVO_PRIMARY_HOST, CORVO_FALLBACK_HOST and CORVO_DEVELOPMENT_HOST
    // replace the built-in values, so the app can be pointed at a local backend; a value that is
    // not a host name or address with an optional port is ignored, with a warning.
    static std::string primaryBackendHost();
    static std::string fallbackBackendHost();
    static std::string developmentBackendHost();

    // The salt of the event upload's signature "s" (Y4EventManager): 38 letters, digits and hyphens,
    // shared with the backend that checks it.
    static const std::string& eventUploadSignatureSalt();
    // The seven fixed fragments of the reward-link signature text (Y4RewardGameUrlUtils): one before
    // the first value, one between each two of the six values and one after the last. Shared with
    // every app that exchanges reward links.
    static const std::array<std::string, 7>& rewardLinkSignatureFragments();
};
