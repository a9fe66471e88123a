/*
 * Applies process-wide settings to the library records that Y4SimulatedAdNetwork keeps by network
 * name: one function acts once, the other on every request.
 */
#include "Y4Ads/Classes/Mediation/Networks/Y4AdNetworkLibraries.h"

#include <iterator>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

namespace {
// Device hashes the Facebook library shows test ads to in debug mode.
const char* const kAdNetworkLibrariesFbTestDevices[] = {"3f1c9a7e5b2d4086af13c7e9b5d20a4f6e8c1b37",
                                                        "9d04b6e2a7c35f18e0b94d2c6a7f31e58b0c2d94"};
} // namespace

void Y4AdNetworkLibraries::startMillennialMedia() {
    auto& lib = Y4SimulatedAdNetwork::library("millenialmedia");
    // Later calls leave the settings alone and do not raise the start count.
    if (lib.started)
        return;
    lib.logLevel = 15;
    lib.siteId.reset();
    lib.coppaCompliant = true;
    lib.started = true;
    ++lib.starts;
}

void Y4AdNetworkLibraries::prepareFacebookRequest(bool childDirected) {
    auto& lib = Y4SimulatedAdNetwork::library("facebook");
    lib.coppaCompliant = childDirected;
    // The assignment replaces the whole list, so repeated requests in debug mode do not pile up
    // duplicate devices.
    if (Y4AdManager::isDebugMode())
        lib.testDevices.assign(std::begin(kAdNetworkLibrariesFbTestDevices),
                               std::end(kAdNetworkLibrariesFbTestDevices));
}
