/*
 * Takes the sound player through pausing, resuming, stopping and an interruption by the system.
 * The audio session is set up first, then a player starts a file, and time is run on in short
 * steps between the commands. Position and running state of the inner player show whether sound is
 * really moving or merely reported so.
 */
#include "Classes/Engine/Audio/AQSoundPlayer.h"

#include <gtest/gtest.h>

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Subscription.h"

namespace corvo::test {
namespace {

class AQSoundPlayerTest : public AudioTestEnv {
protected:
    void SetUp() override {
        AudioTestEnv::SetUp();
        SpeakHereController::initOnlyAudioSession(); // as the app does at start
        sound = tempPath("long.wav");
        // Three seconds outlast the 0.8 seconds at most that a test runs, so a stop seen here
        // comes from a command and not from the end of the sound.
        writeWav(sound, tone(3 * 22050, 400, 9000));
    }
    std::string sound;
};

TEST_F(AQSoundPlayerTest, PlayToggleStopsAPlayingQueueAndResumesAPausedOne) {
    AQSoundPlayer player;
    EXPECT_TRUE(player.audioSessionActive());
    player.playSoundFromFile(sound);
    runFor(0.2);
    ASSERT_EQ(player.player()->mIsRunning(), 1u);
    player.pausePlayQueue();
    EXPECT_TRUE(player.playbackWasPaused());
    const auto position = player.player()->currentPacket();
    runFor(0.3);
    // A paused queue keeps its place: the position must not move while time does.
    EXPECT_EQ(player.player()->currentPacket(), position);
    player.playToggle(); // paused: resumes
    EXPECT_FALSE(player.playbackWasPaused());
    runFor(0.3);
    EXPECT_GT(player.player()->currentPacket(), position);
    player.playToggle(); // running: stops
    EXPECT_FALSE(player.player()->isPlaying());
}

TEST_F(AQSoundPlayerTest, AnInterruptionLeavesTheQueueAloneAndResumesAfterwards) {
    AQSoundPlayer player;
    int stopped = 0;
    // Listens to this player alone, by passing it as the sender.
    auto observer = pf::NotificationCenter::defaultCenter().observe("playbackQueueStopped", &player,
                                                                    [&](const pf::Notification&) { ++stopped; });
    player.playSoundFromFile(sound);
    runFor(0.2);
    pf::AudioSession::shared().simulateInterruption(true);
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(player.playbackWasInterrupted());
    // The stop notice has gone out, yet the queue still counts as running; it was not torn down,
    // so playing can go on once the interruption ends.
    EXPECT_EQ(player.player()->mIsRunning(), 1u);
    pf::AudioSession::shared().simulateInterruption(false);
    EXPECT_FALSE(player.playbackWasInterrupted());
    runFor(0.2);
    EXPECT_EQ(player.player()->mIsRunning(), 1u);
}

} // namespace
} // namespace corvo::test
