#include "Classes/Engine/Audio/AudioSessionListener.h"

#include "Platform/Core/Device.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace {

struct AudioSessionListenerTestPodCase {
    const char* model;
    bool pod;
};

class AudioSessionListenerTest : public corvo::test::TestEnv,
                                 public ::testing::WithParamInterface<AudioSessionListenerTestPodCase> {};

TEST_P(AudioSessionListenerTest, APodIsOneOfTheThreeEarlyKinds) {
    pf::DeviceFacts facts = pf::Device::current();
    facts.machine = GetParam().model;
    pf::Device::setFacts(facts);
    EXPECT_EQ(AudioSessionListener::isPodTouch(), GetParam().pod) << GetParam().model;
}

// The fourth pod has a kind of its own (8) and is not counted.
INSTANTIATE_TEST_SUITE_P(Models, AudioSessionListenerTest,
                         ::testing::Values(AudioSessionListenerTestPodCase{"iPod1,1", true},
                                           AudioSessionListenerTestPodCase{"iPod2,1", true},
                                           AudioSessionListenerTestPodCase{"iPod3,1", true},
                                           AudioSessionListenerTestPodCase{"iPod4,1", false},
                                           AudioSessionListenerTestPodCase{"iPod5,1", false},
                                           AudioSessionListenerTestPodCase{"iPhone3,1", false},
                                           AudioSessionListenerTestPodCase{"i386", false}),
                         [](const auto& info) { return corvo::test::caseName(info.index, info.param.model); });

} // namespace
