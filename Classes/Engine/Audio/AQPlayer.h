#pragma once
// The mixing output player: plays one main source (a sound file, the voice processor's answer or a
// buffer source such as the recording's sound track) through an output audio queue and mixes any
// number of mixing sources (AQPlayerFile and its kinds) into every buffer; each filled buffer goes
// to the scene recording before it is played. It posts "playbackQueueStarted" (payload: the
// pf::Date of the report) when the queue starts being heard and "playbackQueueStopped" when it
// stops, both on the queue's thread.
//
// Owned by its creator (SpeakHereController for the game screen, AQSoundPlayer, prop views); it
// never owns its main source, which must outlive playback. The operations run on the main thread;
// fillBuffer() and onRunningChanged() run on the queue's thread. The source list is guarded by a
// recursive lock; the flags the threads share are atomic. Filling a buffer allocates nothing.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Audio/AudioFormat.h"
#include "Platform/Core/Lifetime.h"

namespace pf {
class AudioFile;
class AudioOutputQueue;
struct AudioQueueBuffer;
} // namespace pf

class AQBufferSource;
class AQPlayerFile;
class AQRecorder;
class SoundProcessing;

// A failed audio-queue step: the step's message and the platform status.
class AQAudioError : public std::runtime_error {
public:
    AQAudioError(const std::string& message, pf::AudioStatus status) : std::runtime_error(message), m_status(status) {}
    pf::AudioStatus status() const { return m_status; }
    // "Error: <message> (<status>)", as the audio classes print failures.
    std::string printed() const;

private:
    pf::AudioStatus m_status;
};

class AQPlayer {
public:
    static constexpr int kNumberBuffers = 3;

    AQPlayer();
    ~AQPlayer();
    AQPlayer(const AQPlayer&) = delete;
    AQPlayer& operator=(const AQPlayer&) = delete;

    void setStreamFormat(const pf::AudioStreamDescription& format);
    // The file (converted to the app format) becomes the main source; a failure is printed and
    // leaves the player without a queue.
    void openFile(const std::string& path);
    // A null processor plays only the mixed sources.
    void setupWithSoundProcessing(SoundProcessing* processor, const pf::AudioStreamDescription& format);
    void setupWithBufferSource(AQBufferSource* source, const pf::AudioStreamDescription& format);
    // Throws AQAudioError with the failed step.
    void createQueue();
    pf::AudioStatus beginPlayback(bool resume);
    void pausePlayback();
    pf::AudioStatus haltPlayback();
    void releaseQueue(bool closeFile);
    void addSource(const std::shared_ptr<AQPlayerFile>& source);
    void removeSource(const std::shared_ptr<AQPlayerFile>& source);
    void closeAllSources();
    void setVolume(float volume);
    bool isPlaying() const { return m_playbackRequested || m_isRunning; }

    // Queue callbacks (the queue's thread).
    void fillBuffer(pf::AudioOutputQueue* queue, pf::AudioQueueBuffer* buffer);
    void onRunningChanged(pf::AudioOutputQueue* queue);
    // Main thread, after a stop: starts again when mixed sources still wait.
    void restartIfSourcesPending();

    // ---- Fields the owners read and write ---------------------------------------------------------
    bool playbackRequested() const { return m_playbackRequested; }
    std::uint32_t mIsRunning() const { return m_isRunning; }
    bool loopingStartEndEnabled() const { return m_loopingStartEndEnabled; }
    void setLoopingStartEndEnabled(bool v) { m_loopingStartEndEnabled = v; }
    // The animation now playing may listen while its sound plays (the game screen keeps it).
    bool listenWhilePlaying() const { return m_listenWhilePlaying; }
    void setListenWhilePlaying(bool v) { m_listenWhilePlaying = v; }
    AQRecorder* recorder() const { return m_recorder; }
    void setRecorder(AQRecorder* recorder) { m_recorder = recorder; }
    SoundProcessing* soundProcessing() const { return m_soundProcessing; }
    AQBufferSource* bufferSource() const { return m_bufferSource; }
    const std::string& filePath() const { return m_filePath; }
    bool isInitialized() const { return m_isInitialized; }
    bool isDone() const { return m_isDone; }
    std::int64_t currentPacket() const { return m_currentPacket; }
    const pf::AudioStreamDescription& dataFormat() const { return m_dataFormat; }
    std::size_t sourceCount() const;
    float volume() const;

    // The players alive now (restartIfSourcesPending consults it).
    static bool isLive(const AQPlayer* player);

private:
    static void outputCallback(void* user, pf::AudioOutputQueue* queue, pf::AudioQueueBuffer* buffer);
    static void runningListener(void* user, pf::AudioOutputQueue* queue);
    void setupMainSource(SoundProcessing* processor, AQBufferSource* source, const pf::AudioStreamDescription& format);

    std::atomic<bool> m_playbackRequested{false};
    SoundProcessing* m_soundProcessing = nullptr;
    AQBufferSource* m_bufferSource = nullptr;
    std::atomic<bool> m_loopingStartEndEnabled{false};
    std::atomic<bool> m_listenWhilePlaying{false};
    AQRecorder* m_recorder = nullptr;
    std::vector<std::shared_ptr<AQPlayerFile>> m_sources;
    mutable std::recursive_mutex m_sourcesLock;
    std::unique_ptr<pf::AudioOutputQueue> m_queue;
    pf::AudioQueueBuffer* m_buffers[kNumberBuffers] = {nullptr, nullptr, nullptr};
    std::unique_ptr<pf::AudioFile> m_audioFile;
    std::string m_filePath;
    pf::AudioStreamDescription m_dataFormat{};
    bool m_isInitialized = false;
    std::uint32_t m_numPacketsToRead = 0;
    std::atomic<std::int64_t> m_currentPacket{0};
    std::atomic<std::uint32_t> m_isRunning{0};
    std::atomic<bool> m_isDone{false};
    std::uint32_t m_bufferByteSize = 2048;
    pf::Lifetime m_lifetime;
};
