/*
 * Covers two separate duties of the audio session listener: telling certain device models apart,
 * and passing interruptions on to a delegate. For the first, the device facts are replaced and the
 * answer compared with a table. For the second, several listeners get delegates of their own, and
 * a call through the shared listener shows which of them hears it.
 */
#include "Classes/Engine/Audio/AudioSessionListener.h"

#include <cstdint>
#include <vector>

#include "Platform/Core/Device.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace {

struct AudioSessionListenerTestPodCase {
    const char* model;
    bool pod;
};

// Serves both kinds of test. Those written with TEST_F run once without a table entry, so they
// must not call GetParam.
class AudioSessionListenerTest : public corvo::test::TestEnv,
                                 public ::testing::WithParamInterface<AudioSessionListenerTestPodCase> {};

TEST_P(AudioSessionListenerTest, APodIsOneOfTheThreeEarlyKinds) {
    // Starts from the current facts and changes the model alone, so the other facts keep their
    // values.
    pf::DeviceFacts facts = pf::Device::current();
    facts.machine = GetParam().model;
    pf::Device::setFacts(facts);
    EXPECT_EQ(AudioSessionListener::isPodTouch(), GetParam().pod) << GetParam().model;
}

// Keeps the states in order of arrival, so a test can check their number as well as their values.
struct AudioSessionListenerTestRecorder : AudioSessionListenerDelegate {
    std::vector<std::uint32_t> states;
    void asInterruptionListener(std::uint32_t state) override { states.push_back(state); }
};

// An instance's own delegate is the instance's alone: neither another instance nor the shared
// listener, which receives the session's interruptions, sees it.
TEST_F(AudioSessionListenerTest, AnInstanceDelegateChangesOnlyThatInstance) {
    AudioSessionListenerTestRecorder shared, own;
    AudioSessionListener::setSharedDelegate(&shared);
    AudioSessionListener first, second(&shared);

    first.setDelegate(&own);
    EXPECT_EQ(first.delegate(), &own);
    EXPECT_EQ(second.delegate(), &shared);
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), &shared);

    // The static call goes to the shared listener's delegate. State 1 therefore lands in shared
    // once, although second points to the same delegate, and own hears nothing.
    AudioSessionListener::callDelegate(1);
    EXPECT_EQ(shared.states, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(own.states.empty());

    // With its delegate taken away the shared listener drops the next state quietly: the record
    // still has one entry, and first keeps the delegate it was given.
    AudioSessionListener::sharedListener().setDelegate(nullptr);
    AudioSessionListener::callDelegate(0);
    EXPECT_EQ(shared.states.size(), 1u);
    EXPECT_EQ(first.delegate(), &own);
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
