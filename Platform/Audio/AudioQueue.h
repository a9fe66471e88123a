#pragma once
// Audio queues: the app hands an output queue buffers of sound to play and gets each buffer back
// on the queue's own thread to fill it again; an input queue hands it buffers of microphone sound
// on its own thread. Each queue has one callback thread of its own that runs the callbacks and the
// running-state listener in order; the current AudioBackend moves the sound. The owner creates,
// drives and destroys a queue from one thread (the main thread in the app); destroying it stops it
// at once and waits for a callback in progress (the owner must not hold a lock that the callback
// takes). Buffers belong to the queue and die with it.
#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioFormat.h"

namespace pf {

struct AudioQueueBuffer {
    std::uint32_t mAudioDataBytesCapacity = 0;
    void* mAudioData = nullptr;
    std::uint32_t mAudioDataByteSize = 0;
    void* mUserData = nullptr;
    std::uint32_t mPacketDescriptionCapacity = 0;
    std::uint32_t mPacketDescriptionCount = 0;
};

namespace detail {
class AudioQueueCore;

// What output and input queues do alike; destroying it disposes of the queue's core.
class AudioQueueHandle {
public:
    ~AudioQueueHandle();
    AudioQueueHandle(const AudioQueueHandle&) = delete;
    AudioQueueHandle& operator=(const AudioQueueHandle&) = delete;

    // Output: the buffer's first mAudioDataByteSize bytes are played after the buffers enqueued
    // before it. Input: the buffer is filled again.
    AudioStatus enqueueBuffer(AudioQueueBuffer* buffer);
    AudioStatus start();
    AudioStatus pause();
    // immediate: silence now and drop the enqueued buffers; otherwise play them out first.
    AudioStatus stop(bool immediate);
    // Output: 1 while the queue is heard (from the first sound after start until the stop).
    AudioStatus getIsRunning(std::uint32_t& running) const;
    // The format the queue plays or delivers.
    const AudioStreamDescription& format() const;
    bool isQueueThread() const;

protected:
    AudioQueueHandle() = default;
    std::shared_ptr<AudioQueueCore> m_core;
};
} // namespace detail

class AudioOutputQueue : public detail::AudioQueueHandle {
public:
    // Runs on the queue's thread: fill the buffer, set mAudioDataByteSize and enqueue it again.
    using Callback = void (*)(void* userData, AudioOutputQueue* queue, AudioQueueBuffer* buffer);
    // Runs on the queue's thread when the queue starts or stops being heard; read isRunning() in it.
    using RunningListener = void (*)(void* userData, AudioOutputQueue* queue);

    // Linear PCM only (16-bit signed or 32-bit float, interleaved, 1 to 8 channels).
    static AudioStatus create(const AudioStreamDescription& format, Callback callback, void* userData,
                              std::unique_ptr<AudioOutputQueue>& out);

    AudioStatus allocateBuffer(std::uint32_t bytes, AudioQueueBuffer** out, std::uint32_t packetDescriptions = 0);
    AudioStatus setVolume(float volume);
    float volume() const;
    AudioStatus addRunningListener(RunningListener listener, void* userData);
    AudioStatus removeRunningListener(RunningListener listener, void* userData);

private:
    AudioOutputQueue() = default;
};

class AudioInputQueue : public detail::AudioQueueHandle {
public:
    // Runs on the queue's thread with a full buffer (numPackets frames); enqueue it again to reuse it.
    using Callback = void (*)(void* userData, AudioInputQueue* queue, AudioQueueBuffer* buffer,
                              std::uint32_t numPackets);

    // Fails with kAudioQueueInvalidDeviceError when the backend has no microphone.
    static AudioStatus create(const AudioStreamDescription& format, Callback callback, void* userData,
                              std::unique_ptr<AudioInputQueue>& out);

    AudioStatus allocateBuffer(std::uint32_t bytes, AudioQueueBuffer** out);

private:
    AudioInputQueue() = default;
};

} // namespace pf
