#pragma once
// The headless sound device: the microphone is read from a WAV (or any sound) file and the speaker
// is written to a WAV file, both at one rate, mono, 16-bit. Time is the main run loop's clock: a
// repeating run-loop timer moves the sound on while any queue runs, so under a manual clock tests
// run on virtual time. The microphone's timeline starts when the first input queue starts and runs
// on with the clock (sound nobody listens to is lost); the speaker file covers the time from the
// first output start on, with silence where nothing plays. Each tick waits until the queues'
// callback threads have handled what the tick gave them, and queue stops deliver their notices
// before they return, so a run is repeatable. Create it on the main thread; attach and detach may
// come from any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

class FileAudioBackend : public AudioBackend, public std::enable_shared_from_this<FileAudioBackend> {
public:
    struct Options {
        std::string microphonePath; // empty: a silent microphone
        std::string speakerPath;    // empty: the speaker's sound is dropped
        int sampleRate = 22050;
        bool hasMicrophone = true;
        bool loopMicrophone = false; // start the file again at its end instead of silence
        double tickSeconds = 0.01;
        std::string routeName = "SpeakerAndMicrophone";
        // The speaker's timeline starts when the backend is made, not at the first output start,
        // so the file lines up with the run (scripted runs).
        bool speakerFromStart = false;
    };

    static std::shared_ptr<FileAudioBackend> create(const Options& options);
    ~FileAudioBackend() override;

    std::string name() const override { return "file"; }
    AudioStatus attachOutput(const std::shared_ptr<AudioOutputStream>& stream) override;
    void detachOutput(const AudioOutputStream* stream) override;
    AudioStatus attachInput(const std::shared_ptr<AudioInputStream>& stream) override;
    void detachInput(const AudioInputStream* stream) override;
    bool hasInputDevice() const override;
    std::string routeName() const override;
    bool deliversEventsSynchronously() const override { return true; }

    // Moves the sound on to the clock's present (the timer calls it).
    void tick();
    // Closes the speaker file (its header is always up to date; this ends the writing).
    void finishSpeaker();
    // Ends the writing without a file: the speaker file being written is removed (a run cut short).
    void discardSpeaker();
    void setHasMicrophone(bool present);

    int sampleRate() const { return m_options.sampleRate; }
    std::int64_t speakerFramesWritten() const;
    std::int64_t microphoneFramesDelivered() const;
    // The microphone file could not be read (it is then silent); microphoneError() says why.
    bool microphoneFailed() const { return !m_microphoneError.empty(); }
    const std::string& microphoneError() const { return m_microphoneError; }
    // Why the speaker file could not be written (logged once when it happened); empty when all went well.
    std::string speakerError() const;
    // Everything written to the speaker, kept in memory too when asked (tests).
    void setKeepSpeakerSamples(bool keep);
    std::vector<std::int16_t> speakerSamples() const;

private:
    explicit FileAudioBackend(const Options& options);
    void ensureTimer();
    std::int64_t dueFrames(double origin, std::int64_t done, double now) const;
    void failSpeakerLocked();

    Options m_options;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<AudioOutputStream>> m_outputs;
    std::vector<std::shared_ptr<AudioInputStream>> m_inputs;
    std::vector<std::shared_ptr<AudioOutputStream>> m_touchedOutputs;
    std::vector<std::shared_ptr<AudioInputStream>> m_touchedInputs;
    std::vector<std::int16_t> m_microphone;
    std::string m_microphoneError;
    std::string m_speakerError;
    bool m_hasMicrophone = true;
    double m_speakerOrigin = -1;
    double m_microphoneOrigin = -1;
    std::int64_t m_speakerWritten = 0;
    std::int64_t m_microphoneDelivered = 0;
    WavWriter m_speaker;
    bool m_speakerFinished = false;
    bool m_keepSpeaker = false;
    std::vector<std::int16_t> m_speakerCopy;
    std::vector<float> m_mix;
    std::vector<std::int16_t> m_block;
    RunLoop::TimerId m_timer = 0;
};

} // namespace pf
