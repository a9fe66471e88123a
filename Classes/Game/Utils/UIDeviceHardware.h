#pragma once
// The app's device-kind codes: the hardware model string (read as the promotion library reads it)
// mapped to the small integer the game screen and the audio session listener test. Class
// operations only; no state; any thread.
#include <string>

class UIDeviceHardware {
public:
    // The hardware model ("iPad4,2"); "f" when the system reports none.
    static std::string platform();
    // 1 to 9 for the early phones, pods and the simulator, 10 "iPad1,1", 11 "iPad4,1" or "iPad4,2",
    // 0 for any other model (exact, case-sensitive match).
    static int platformString();
};
