/*
 * Looks up the size and time bound for a download kind, preferring an override set by tests to the
 * built-in default.
 */
#include "Y4Marketing/Classes/Network/Y4DownloadLimits.h"

#include <array>
#include <optional>

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// Indexed by the enum's numeric value, so rows must keep the order of Y4DownloadKind, and a new
// kind needs both arrays enlarged.
constexpr std::array<Y4DownloadLimit, 5> kY4DownloadLimitsDefaults = {{
    {8 * kMiB, 60},     // Configuration
    {2 * kMiB, 60},     // ProviderList
    {64 * kMiB, 600},   // Container
    {8 * kMiB, 120},    // PromoImage
    {512 * kMiB, 3600}, // Media
}};

std::array<std::optional<Y4DownloadLimit>, 5>& y4DownloadLimitsOverrides() {
    static std::array<std::optional<Y4DownloadLimit>, 5> overrides;
    return overrides;
}

} // namespace

Y4DownloadLimit Y4DownloadLimits::limitFor(Y4DownloadKind kind) {
    // Container is 2, for example, which selects 67108864 bytes and 600 seconds.
    const auto index = static_cast<std::size_t>(kind);
    return y4DownloadLimitsOverrides()[index].value_or(kY4DownloadLimitsDefaults[index]);
}

void Y4DownloadLimits::setLimitForTests(Y4DownloadKind kind, Y4DownloadLimit limit) {
    y4DownloadLimitsOverrides()[static_cast<std::size_t>(kind)] = limit;
}

void Y4DownloadLimits::resetForTests() {
    y4DownloadLimitsOverrides() = {};
}
