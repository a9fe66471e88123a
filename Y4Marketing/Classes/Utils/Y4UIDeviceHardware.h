#pragma once
// The device's hardware model. Class operations only; any thread.
#include <string>

class Y4UIDeviceHardware {
public:
    // The machine model ("iPad2,1"); "f" when the system reports none.
    static std::string platform();
    // A number for a few early models (1 "iPhone1,1" ... 9 "i386"), 0 for any other.
    static int platformString();
};
