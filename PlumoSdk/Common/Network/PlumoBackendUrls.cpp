#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"

#include <cstdlib>
#include <mutex>

#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"

namespace {
std::mutex g_mutex;
std::string g_overrides[PlumoBackendUrls::RoleCount];

struct Default {
    const char* env;
    const char* url;
};
// Rows are indexed by Role, so their order must follow the enum. A null env means the environment
// cannot change that role.
const Default kDefaults[PlumoBackendUrls::RoleCount] = {
    {"CORVO_PLUMO_API_URL", "https://api.plumo-sdk.example"},
    {"CORVO_PLUMO_PROXY_URL", "https://plumoproxy.plumo-sdk.example"},
    {"CORVO_PLUMO_DEV_PROXY_URL", "https://plumodevproxy.plumo-dev.example"},
    {nullptr, "https://sdk-events.plumo-dev.example"},
    {nullptr, "https://sdk-publisher.plumo-dev.example"},
    {nullptr, "https://sdk-advertiser.plumo-dev.example"},
    {nullptr, "https://sdk-tracker.plumo-dev.example"},
    {nullptr, "https://plumodevproxy.plumo-dev.example/tracker"},
    {"CORVO_PLUMO_CDN_URL", "https://cdn.plumo-sdk.example"},
};
} // namespace

std::string PlumoBackendUrls::get(Role role) {
    {
        // The override is copied out while the lock is held, so a set() on another thread cannot
        // change the string during the copy.
        std::lock_guard lock(g_mutex);
        if (!g_overrides[role].empty())
            return g_overrides[role];
    }
    if (const char* env = kDefaults[role].env ? std::getenv(kDefaults[role].env) : nullptr) {
        const std::string value = env;
        if (NSString_PlumoUtils::startsWith(value, "https://") || NSString_PlumoUtils::startsWith(value, "http://"))
            return value;
    }
    return kDefaults[role].url;
}

void PlumoBackendUrls::set(Role role, const std::string& url) {
    std::lock_guard lock(g_mutex);
    g_overrides[role] = url;
}

void PlumoBackendUrls::resetForTests() {
    std::lock_guard lock(g_mutex);
    for (auto& o : g_overrides)
        o.clear();
}

std::string PlumoBackendUrls::storeWebHost() {
    return "apps.tabletstore.example";
}
std::string PlumoBackendUrls::storeOlderWebHost() {
    return "phobos.tabletstore.example";
}
