#pragma once
// How the adapters set up the networks' process-wide libraries, the same for a network's banner and
// interstitial adapters: Millennial Media's library is started once per process by the first adapter
// made; Facebook's follows each request's child-directed answer and, in ads debug mode, shows test
// ads to the listed devices. Main thread.
class Y4AdNetworkLibraries {
public:
    static void startMillennialMedia();
    static void prepareFacebookRequest(bool childDirected);
};
