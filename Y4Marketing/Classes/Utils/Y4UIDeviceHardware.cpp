/*
 * Looks up the machine model of the current device and numbers it by its place in a fixed table,
 * so the table's order is the contract callers depend on.
 */
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"

#include "Platform/Core/Device.h"

std::string Y4UIDeviceHardware::platform() {
    const std::string machine = pf::Device::current().machine;
    return machine.empty() ? "f" : machine;
}

int Y4UIDeviceHardware::platformString() {
    static const char* const models[] = {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPod1,1",
                                         "iPod2,1",   "iPod3,1",   "iPod4,1",   "i386"};
    const std::string p = platform();
    for (int i = 0; i < 9; ++i)
        if (p == models[i])
            return i + 1;
    return 0;
}
