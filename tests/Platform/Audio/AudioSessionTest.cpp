/*
 * Checks the audio session's set-up, category, interruptions, microphone notices and record
 * permission against a file-backed device. The session is one shared object, so the fixture resets
 * it both before and after a test. Callbacks write to static vectors, which the tests that read
 * them clear first.
 */
#include "Platform/Audio/AudioSession.h"

#include <gtest/gtest.h>

#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/RunLoop.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

class AudioSessionTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        session().resetForTests();
        backend = pf::FileAudioBackend::create({});
        pf::AudioBackend::setCurrent(backend);
    }
    void TearDown() override {
        session().resetForTests();
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        TestEnv::TearDown();
    }
    static pf::AudioSession& session() { return pf::AudioSession::shared(); }
    std::shared_ptr<pf::FileAudioBackend> backend;

    // Static because the callbacks ignore their user pointer. The contents outlive a test, so one
    // that left out the clear would see earlier entries.
    static inline std::vector<std::uint32_t> interruptions;
    static inline std::vector<std::pair<pf::AudioSession::Property, std::uint32_t>> changes;
    static void onInterruption(void*, std::uint32_t state) { interruptions.push_back(state); }
    static void onProperty(void*, pf::AudioSession::Property p, std::uint32_t v) { changes.emplace_back(p, v); }
};

TEST_F(AudioSessionTest, InitialisesOnceAndForwardsInterruptions) {
    interruptions.clear();
    pf::AudioSession::Category category;
    EXPECT_EQ(session().getCategory(category), pf::kAudioSessionNotInitializedError);
    ASSERT_EQ(session().initialize(&onInterruption, nullptr), pf::kAudioNoError);
    // The refused second call must not replace the first callback with null: the interruptions
    // below still have to reach onInterruption.
    EXPECT_EQ(session().initialize(nullptr, nullptr), pf::kAudioSessionAlreadyInitializedError);
    ASSERT_EQ(session().setCategory(pf::AudioSession::Category::PlayAndRecord), pf::kAudioNoError);
    ASSERT_EQ(session().getCategory(category), pf::kAudioNoError);
    EXPECT_EQ(category, pf::AudioSession::Category::PlayAndRecord);
    ASSERT_EQ(session().setActive(true), pf::kAudioNoError);
    session().simulateInterruption(true);
    EXPECT_FALSE(session().isActive()); // an interruption takes the session away
    session().simulateInterruption(false);
    // 1 marks the beginning of an interruption and 0 its end.
    EXPECT_EQ(interruptions, (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(AudioSessionTest, TellsListenersWhenTheMicrophoneComesAndGoes) {
    changes.clear();
    ASSERT_EQ(session().initialize(nullptr, nullptr), pf::kAudioNoError);
    ASSERT_EQ(session().addPropertyListener(pf::AudioSession::Property::AudioInputAvailable, &onProperty, this),
              pf::kAudioNoError);
    std::uint32_t available = 0;
    session().getInputAvailable(available);
    EXPECT_EQ(available, 1u);
    session().inputAvailabilityMayHaveChanged(); // nothing changed: no notice
    EXPECT_TRUE(changes.empty());
    backend->setHasMicrophone(false);
    // The session is told to look again after the device changes, and gives notice only if the
    // answer differs from the one it had.
    session().inputAvailabilityMayHaveChanged();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, 0u);
    std::string route;
    session().getAudioRoute(route);
    EXPECT_EQ(route, "Speaker");
    // Names the same property, function and user pointer as the registration did.
    session().removePropertyListener(pf::AudioSession::Property::AudioInputAvailable, &onProperty, this);
    backend->setHasMicrophone(true);
    session().inputAvailabilityMayHaveChanged();
    // The microphone's return is a real change, so a listener still registered would have made
    // this 2.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(AudioSessionTest, RecordPermissionIsAnsweredOnTheMainLoop) {
    session().setRecordPermissionAnswer(false);
    std::optional<bool> answer;
    session().requestRecordPermission([&](bool granted) { answer = granted; });
    // The answer must not arrive inside the request itself; it waits for the loop, which runFor(0)
    // runs without letting time pass.
    EXPECT_FALSE(answer);
    runFor(0);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(session().recordPermission(), pf::AudioSession::RecordPermission::Denied);
}

TEST_F(AudioSessionTest, FailuresCanBeArrangedForOneCall) {
    session().failNextForTests(pf::AudioSession::Operation::Initialize, -12);
    EXPECT_EQ(session().initialize(nullptr, nullptr), -12);
    // The arranged failure is used up by one call and leaves the session uninitialised; otherwise
    // this call would be refused as a second initialisation.
    EXPECT_EQ(session().initialize(nullptr, nullptr), pf::kAudioNoError);
}

} // namespace
} // namespace corvo::test
