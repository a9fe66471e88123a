#pragma once
// What the AdMob family's 13+ adapters add to a request of the network: the user's birthday and
// gender as the server configuration gives them (only while age-gate ads are allowed). Class
// operations only, no state; main thread.
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

class Y4AdMobHelper {
public:
    static void addGenderAndAgeToRequest(Y4SimulatedAdTargeting& request);
};
