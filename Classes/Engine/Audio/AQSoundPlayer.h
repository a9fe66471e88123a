#pragma once
// A simple one-file sound player on its own output player, for secondary screens. Main thread only.
// It forwards session interruptions to itself while it holds the session.
#include <memory>
#include <string>

#include "Classes/Engine/Audio/AudioSessionListener.h"
#include "Platform/Core/NotificationCenter.h"

class AQPlayer;

class AQSoundPlayer : public AudioSessionListenerDelegate {
public:
    AQSoundPlayer(); // init: initAudio
    ~AQSoundPlayer() override;
    AQSoundPlayer(const AQSoundPlayer&) = delete;
    AQSoundPlayer& operator=(const AQSoundPlayer&) = delete;

    void initAudio();
    void playSoundFromFile(const std::string& path) { playSoundFromFileWithVolume(path, 1.0f); }
    void playSoundFromFileWithVolume(const std::string& path, float volume);
    void startPlayQueue(bool resume);
    void stopPlayQueue();
    void pausePlayQueue();
    void playToggle();
    void setQueueVolume(float volume);
    void activateAudioSession(bool active);
    void asInterruptionListener(std::uint32_t state) override;
    static std::string dataFilePath(const std::string& fileName);
    // Observers of the queue's stop and resume notices may name these; the player itself does nothing then.
    void playbackQueueStopped(const pf::Notification&) {}
    void playbackQueueResumed(const pf::Notification&) {}

    AQPlayer* player() const { return m_player.get(); }
    bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setPlaybackWasInterrupted(bool v) { m_playbackWasInterrupted = v; }
    bool playbackWasPaused() const { return m_playbackWasPaused; }
    bool audioSessionActive() const { return m_audioSessionActive; }

private:
    std::unique_ptr<AQPlayer> m_player;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioSessionActive = false;
};
