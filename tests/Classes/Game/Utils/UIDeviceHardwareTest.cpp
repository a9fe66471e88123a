/*
 * Checks the mapping from the device's machine name to a numeric code. Each row puts a name into
 * the platform's device facts, then reads it back both as text and as a code.
 */
#include "Classes/Game/Utils/UIDeviceHardware.h"

#include "Platform/Core/Device.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace {

struct ModelCase {
    const char* model;
    int code;
};

class UIDeviceHardwareTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(UIDeviceHardwareTest, MapsTheModelStringToItsCode) {
    // Starts from the current facts so that only the machine name differs.
    pf::DeviceFacts facts = pf::Device::current();
    facts.machine = GetParam().model;
    pf::Device::setFacts(facts);
    // An empty machine name is expected back as "f".
    EXPECT_EQ(UIDeviceHardware::platform(), *GetParam().model ? GetParam().model : "f");
    EXPECT_EQ(UIDeviceHardware::platformString(), GetParam().code) << GetParam().model;
}

// Names must match exactly: a lower-case "ipad4,1" or a trailing space gives 0, as the unmapped
// iPad2,1 does, while iPad4,1 and iPad4,2 share 11.
INSTANTIATE_TEST_SUITE_P(Models, UIDeviceHardwareTest,
                         ::testing::Values(ModelCase{"iPhone1,1", 1}, ModelCase{"iPhone1,2", 2},
                                           ModelCase{"iPhone2,1", 3}, ModelCase{"iPhone3,1", 4},
                                           ModelCase{"iPod1,1", 5}, ModelCase{"iPod2,1", 6}, ModelCase{"iPod3,1", 7},
                                           ModelCase{"iPod4,1", 8}, ModelCase{"i386", 9}, ModelCase{"iPad1,1", 10},
                                           ModelCase{"iPad4,1", 11}, ModelCase{"iPad4,2", 11}, ModelCase{"iPad2,1", 0},
                                           ModelCase{"ipad4,1", 0}, ModelCase{"iPad4,1 ", 0}, ModelCase{"", 0}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(info.index, p.model);
                         });

} // namespace
