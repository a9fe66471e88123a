// The simulated ad networks' file (Library/AdNetworks.json, what rewarded_demo's --networks becomes): each
// network the input names, and a few it may not, asked for each kind of ad as the adapters ask, with the
// failure's user information and code an adapter hands on.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/BoundedJson.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

int corvoFuzzNetworks(const std::uint8_t* data, std::size_t size) {
    if (!corvo::fuzz::writeInputFile(Y4SimulatedAdNetwork::configPath(), data, size))
        return 0;
    std::vector<std::string> networks{"AdMob", "Facebook", "Vungle"};
    // A few of the input's own names: each answer reads the file again, as each request does.
    if (const auto json = pf::parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
        json && json->is_object())
        for (auto it = json->begin(); it != json->end() && networks.size() < 8; ++it)
            networks.push_back(it.key());
    for (const auto& network : networks) {
        for (const char* kind : {"banner", "interstitial", "premium", "rewarded"}) {
            const Y4SimulatedAdAnswer answer = Y4SimulatedAdNetwork::answerFor(network, kind);
            (void)Y4SimulatedAdNetwork::errorInfoFor(network, answer);
            (void)Y4SimulatedAdNetwork::failureCode(network, answer);
        }
    }
    std::error_code ec;
    std::filesystem::remove(Y4SimulatedAdNetwork::configPath(), ec);
    return 0;
}
