#pragma once
// The desktop sound device: SDL2's default (or a named) speaker and microphone, mono 16-bit at one
// rate. The devices open when the first queue of their kind starts and stay open; SDL's device
// threads only move samples between the devices and the queues, and the queues' callbacks run on
// the queues' own threads. Any thread may attach and detach queues.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Audio/AudioBackend.h"

namespace pf {

class SdlAudioBackend : public AudioBackend {
public:
    struct Options {
        int sampleRate = 22050;
        int bufferFrames = 512;
        std::string outputDevice; // empty: the default
        std::string inputDevice;  // empty: the default
    };

    // Null (and the reason in error) when SDL's audio cannot start.
    static std::shared_ptr<SdlAudioBackend> create(const Options& options, std::string* error = nullptr);
    ~SdlAudioBackend() override;

    std::string name() const override { return "sdl"; }
    AudioStatus attachOutput(const std::shared_ptr<AudioOutputStream>& stream) override;
    void detachOutput(const AudioOutputStream* stream) override;
    AudioStatus attachInput(const std::shared_ptr<AudioInputStream>& stream) override;
    void detachInput(const AudioInputStream* stream) override;
    bool hasInputDevice() const override;

    std::string driverName() const;

private:
    explicit SdlAudioBackend(const Options& options);
    // Opens the speaker (or with capture the microphone) once; false when SDL cannot.
    bool openDevice(bool capture);
    static void playbackCallback(void* user, std::uint8_t* stream, int bytes);
    static void captureCallback(void* user, std::uint8_t* stream, int bytes);

    Options m_options;
    // Taken by SDL's device threads: guards the stream lists only.
    std::mutex m_streamMutex;
    std::vector<std::shared_ptr<AudioOutputStream>> m_outputs;
    std::vector<std::shared_ptr<AudioInputStream>> m_inputs;
    std::vector<float> m_mix;
    // Guards opening and closing the devices (never taken by SDL's threads).
    mutable std::mutex m_deviceMutex;
    std::uint32_t m_outputDevice = 0;
    std::uint32_t m_inputDevice = 0;
    int m_outputRate = 0;
    int m_inputRate = 0;
};

} // namespace pf
