/*
 * Translates the model string into a code by searching a short fixed table; the string itself
 * comes from the promotion library, so both read the same model.
 */
#include "Classes/Game/Utils/UIDeviceHardware.h"

#include <array>
#include <utility>

#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"

std::string UIDeviceHardware::platform() {
    return Y4UIDeviceHardware::platform();
}

int UIDeviceHardware::platformString() {
    // Built once, on the first call. The array length must match the rows: a missing row would
    // leave a null name, which the string comparison below must not meet.
    static const std::array<std::pair<const char*, int>, 12> codes = {{{"iPhone1,1", 1},
                                                                       {"iPhone1,2", 2},
                                                                       {"iPhone2,1", 3},
                                                                       {"iPhone3,1", 4},
                                                                       {"iPod1,1", 5},
                                                                       {"iPod2,1", 6},
                                                                       {"iPod3,1", 7},
                                                                       {"iPod4,1", 8},
                                                                       {"i386", 9},
                                                                       {"iPad1,1", 10},
                                                                       {"iPad4,1", 11},
                                                                       {"iPad4,2", 11}}};
    const std::string model = platform();
    // The comparison is by content, since model is a std::string. Names are distinct, so row order
    // does not affect the result.
    for (const auto& [name, code] : codes)
        if (model == name)
            return code;
    // No row uses 0, so it marks an unknown model unambiguously.
    return 0;
}
