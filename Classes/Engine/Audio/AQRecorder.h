#pragma once
// The listening recorder: an input audio queue on the microphone whose 0.1 s buffers (2206 frames
// at 22050 Hz) go to the voice processor it owns. When the processor reports the end of an
// utterance, the recorder builds the answer on its input thread and then marks the take done.
//
// Owned by SpeakHereController; the game screen drives it on the main thread. onInputBuffer() runs
// on the input queue's thread and takes the chunk receiver's lock, then (inside the processor) the
// processor's own. pauseListening()/resumeListening() come from the output player's thread or the
// main thread and only write atomic flags. No file is written.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Audio/AudioFormat.h"

namespace pf {
class AudioInputQueue;
struct AudioQueueBuffer;
} // namespace pf

class SoundProcessing;

class AQRecorder {
public:
    static constexpr int kNumberRecordBuffers = 3;

    AQRecorder();
    ~AQRecorder();
    AQRecorder(const AQRecorder&) = delete;
    AQRecorder& operator=(const AQRecorder&) = delete;

    // Starts the microphone; a failure is printed and leaves the recorder stopped.
    void beginRecording(const std::string& fileName);
    void endRecording();
    // Bytes for that many seconds of the format (frames rounded up: 0.1 s at 22050 Hz is 2206).
    static int bufferSizeForSeconds(const pf::AudioStreamDescription& format, float seconds);
    void onInputBuffer(pf::AudioInputQueue* queue, pf::AudioQueueBuffer* buffer, std::uint32_t numPackets);
    void pauseListening();
    void resumeListening();

    bool takeDone() const { return m_takeDone; }
    void setTakeDone(bool v) { m_takeDone = v; }
    SoundProcessing* soundProcessing() const { return m_soundProcessing.get(); }
    bool skipInput() const { return m_skipInput; }
    void setSkipInput(bool v) { m_skipInput = v; }
    int skipCountdown() const { return m_skipCountdown; }
    bool mIsRunning() const { return m_isRunning; }
    const std::string& fileName() const { return m_fileName; }
    const pf::AudioStreamDescription& recordFormat() const { return m_recordFormat; }

private:
    static void inputCallback(void* user, pf::AudioInputQueue* queue, pf::AudioQueueBuffer* buffer,
                              std::uint32_t numPackets);

    std::atomic<bool> m_takeDone{false};
    std::unique_ptr<SoundProcessing> m_soundProcessing;
    std::atomic<bool> m_skipInput{false};
    std::atomic<int> m_skipCountdown{0};
    std::string m_fileName;
    std::unique_ptr<pf::AudioInputQueue> m_queue;
    pf::AudioQueueBuffer* m_buffers[kNumberRecordBuffers] = {nullptr, nullptr, nullptr};
    pf::AudioStreamDescription m_recordFormat{};
    std::atomic<bool> m_isRunning{false};
};
