#pragma once
// The base URLs and hosts the SDK talks to, by role. Each is a setting with a built-in default,
// overridable by an environment variable (CORVO_PLUMO_API_URL, CORVO_PLUMO_PROXY_URL,
// CORVO_PLUMO_DEV_PROXY_URL, CORVO_PLUMO_CDN_URL; only http and https values count) and, for tests, by set().
#include <string>

class PlumoBackendUrls {
public:
    enum Role {
        ProductionApi, // restUrl of both sides, events in production
        Proxy,         // fallback base while the fallback switch is on
        DevProxy,      // fallback base with a development backend selected
        DevEvents,     // default development URL of each service
        DevPublisher,
        DevAdvertiser,
        DevTracker, // click tracker of the development backend, and its alternate base
        DevTrackerAlternate,
        ContentDelivery, // the default icons of the family's apps ("gw/<app id>_icon.png")
        RoleCount
    };
    static std::string get(Role role);
    // Tests and scripted runs: an empty value restores the default.
    static void set(Role role, const std::string& url);
    static void resetForTests();

    // Store hosts (compared as host suffixes by the store sheet, exactly by the redirect follower).
    static std::string storeWebHost();
    static std::string storeOlderWebHost();
};
