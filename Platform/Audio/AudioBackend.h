#pragma once
// The sound device under the audio queues: where output queues are heard and input queues get
// their microphone sound. One backend is current for the process (SDL's speaker and microphone in
// the desktop app, WAV files in headless runs and tests); a queue keeps the backend that was current
// when it was made. Backends mix the running output streams into mono 16-bit sound at their own
// rate and hand captured mono sound to the running input streams; the streams convert to and from
// their queues' formats. A backend never calls the app's code: the queues' callbacks run on the
// queues' own threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Audio/AudioFormat.h"

namespace pf {

// What a backend sees of a running output queue. render() is called with the backend's own lock
// held and touches only the queue's internal state.
class AudioOutputStream {
public:
    virtual ~AudioOutputStream() = default;
    // Adds `frames` mono frames at deviceRate into mix (sample scale: 16-bit). False: the queue
    // has stopped and the backend drops it.
    virtual bool render(float* mix, std::size_t frames, double deviceRate) = 0;
    // Waits (bounded) until the queue's thread has run every callback that is due.
    virtual void waitUntilIdle(double seconds) = 0;
};

// What a backend sees of a running input queue.
class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;
    // False: the queue has stopped and the backend drops it.
    virtual bool capture(const std::int16_t* mono, std::size_t frames, double deviceRate) = 0;
    virtual void waitUntilIdle(double seconds) = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string name() const = 0;

    // Called by the queues when they start and stop (any thread). attachInput answers an error
    // status when there is no microphone.
    virtual AudioStatus attachOutput(const std::shared_ptr<AudioOutputStream>& stream) = 0;
    virtual void detachOutput(const AudioOutputStream* stream) = 0;
    virtual AudioStatus attachInput(const std::shared_ptr<AudioInputStream>& stream) = 0;
    virtual void detachInput(const AudioInputStream* stream) = 0;

    virtual bool hasInputDevice() const = 0;
    // The current route's name ("Speaker", "SpeakerAndMicrophone" ...).
    virtual std::string routeName() const;
    virtual float outputVolume() const { return 1.0f; }
    // True when the backend runs on virtual time: queue events caused by a call from another
    // thread are delivered before that call returns, so runs are repeatable.
    virtual bool deliversEventsSynchronously() const { return false; }

    // The process's backend; a silent file backend (no microphone file, no speaker file) until
    // one is set.
    static std::shared_ptr<AudioBackend> current();
    static void setCurrent(std::shared_ptr<AudioBackend> backend);
};

} // namespace pf
