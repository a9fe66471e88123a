/*
 * Connects the queues to SDL's audio devices. create checks that a speaker can be opened at all,
 * and the real devices are opened by the first attach of each direction. From then on SDL's
 * threads call playbackCallback, which mixes the outputs, and captureCallback, which passes the
 * recorded block to the inputs. Two mutexes split the work: m_deviceMutex covers opening and
 * closing, m_streamMutex the lists the callbacks walk, and no method here holds both at once.
 */
#include "Platform/Audio/SdlAudioBackend.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Platform/Core/Log.h"

namespace pf {

namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// libasound prints a line to standard error for every device it fails to probe, many where there is no
// sound card; the backend's failure says it once instead. SDL loads the same library later and keeps
// the handler, as the library is loaded once per process.
void quietAlsa() {
    static std::once_flag once;
    // Runs once per process, also when the library is missing, so a second backend does not try
    // again.
    std::call_once(once, [] {
        // The handle is deliberately never closed, since unloading the library would discard the
        // handler.
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa)
            return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        // Looked up at run time, so the program needs no link to libasound; without the symbol the
        // messages just stay on.
        if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(&ignoreAlsaMessage);
    });
}

} // namespace

std::shared_ptr<SdlAudioBackend> SdlAudioBackend::create(const Options& options, std::string* error) {
    quietAlsa();
    // SDL counts these calls, so each successful one needs its own SDL_QuitSubSystem: in the
    // failure branch below or in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    // A driver can start without any device behind it: find out now, once, rather than at every sound.
    SDL_AudioSpec want{}, have{};
    // The options are still unchecked here, as the constructor that corrects them runs only after
    // the probe.
    want.freq = options.sampleRate > 0 ? options.sampleRate : 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = [](void*, Uint8* stream, int len) { std::memset(stream, 0, std::size_t(len)); };
    const char* named = options.outputDevice.empty() ? nullptr : options.outputDevice.c_str();
    // Only the frequency may differ from the request; SDL converts sample format and channel count
    // itself.
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(named, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!probe) {
        // The message is fetched before the subsystem is shut down, which could replace it.
        if (error)
            *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_CloseAudioDevice(probe);
    return std::shared_ptr<SdlAudioBackend>(new SdlAudioBackend(options));
}

SdlAudioBackend::SdlAudioBackend(const Options& options) : m_options(options) {
    if (m_options.sampleRate <= 0)
        m_options.sampleRate = 22050;
    if (m_options.bufferFrames <= 0)
        m_options.bufferFrames = 512;
}

// Closing a device waits for its running callback, so no callback can touch the members
// afterwards. Holding m_deviceMutex meanwhile cannot block that callback, which takes only
// m_streamMutex.
SdlAudioBackend::~SdlAudioBackend() {
    std::lock_guard lock(m_deviceMutex);
    if (m_outputDevice)
        SDL_CloseAudioDevice(m_outputDevice);
    if (m_inputDevice)
        SDL_CloseAudioDevice(m_inputDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioBackend::driverName() const {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
}

// Must be called without m_streamMutex, so that a slow open does not hold up the callback of a
// device already running. On failure the id stays 0 and the next attach tries again.
bool SdlAudioBackend::openDevice(bool capture) {
    std::lock_guard lock(m_deviceMutex);
    std::uint32_t& device = capture ? m_inputDevice : m_outputDevice;
    if (device)
        return true;
    SDL_AudioSpec want{}, have{};
    want.freq = m_options.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(m_options.bufferFrames);
    want.callback = capture ? &SdlAudioBackend::captureCallback : &SdlAudioBackend::playbackCallback;
    want.userdata = this;
    const std::string& named = capture ? m_options.inputDevice : m_options.outputDevice;
    device = SDL_OpenAudioDevice(named.empty() ? nullptr : named.c_str(), capture ? 1 : 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) {
        Log::error(std::string(capture ? "cannot open the microphone: " : "cannot open the speaker: ") +
                   SDL_GetError());
        return false;
    }
    (capture ? m_inputRate : m_outputRate) = have.freq;
    // SDL opens devices paused. The rate is stored before this call because the callbacks read it
    // without taking m_deviceMutex.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

AudioStatus SdlAudioBackend::attachOutput(const std::shared_ptr<AudioOutputStream>& stream) {
    if (!openDevice(false))
        return kAudioQueueInvalidDeviceError;
    std::lock_guard lock(m_streamMutex);
    // Attaching a stream twice must not list it twice, or it would be rendered two times into each
    // block.
    if (std::find(m_outputs.begin(), m_outputs.end(), stream) == m_outputs.end())
        m_outputs.push_back(stream);
    return kAudioNoError;
}

void SdlAudioBackend::detachOutput(const AudioOutputStream* stream) {
    std::lock_guard lock(m_streamMutex);
    std::erase_if(m_outputs, [&](const auto& s) { return s.get() == stream; });
}

AudioStatus SdlAudioBackend::attachInput(const std::shared_ptr<AudioInputStream>& stream) {
    if (!openDevice(true))
        return kAudioQueueInvalidDeviceError;
    std::lock_guard lock(m_streamMutex);
    if (std::find(m_inputs.begin(), m_inputs.end(), stream) == m_inputs.end())
        m_inputs.push_back(stream);
    return kAudioNoError;
}

void SdlAudioBackend::detachInput(const AudioInputStream* stream) {
    std::lock_guard lock(m_streamMutex);
    std::erase_if(m_inputs, [&](const auto& s) { return s.get() == stream; });
}

bool SdlAudioBackend::hasInputDevice() const {
    // SDL returns -1 when it cannot list the devices; that counts as no microphone.
    return SDL_GetNumAudioDevices(1) > 0;
}

void SdlAudioBackend::playbackCallback(void* user, std::uint8_t* stream, int bytes) {
    auto* self = static_cast<SdlAudioBackend*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    // Two bytes make one mono frame, so 1024 bytes are 512 frames.
    const std::size_t frames = std::size_t(bytes) / 2;
    std::lock_guard lock(self->m_streamMutex);
    if (self->m_mix.size() < frames)
        self->m_mix.resize(frames); // once, for the device's block size
    // With no stream on the list this zeroed mix is what the device plays, since SDL expects the
    // callback to fill the whole buffer.
    std::fill(self->m_mix.begin(), self->m_mix.begin() + std::ptrdiff_t(frames), 0.0f);
    for (auto it = self->m_outputs.begin(); it != self->m_outputs.end();)
        it = (*it)->render(self->m_mix.data(), frames, self->m_outputRate) ? it + 1 : self->m_outputs.erase(it);
    // Sums beyond 16 bits are held at the limits: -40000 becomes -32768 instead of wrapping round
    // to a positive sample.
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lrint(self->m_mix[i]), -32768L, 32767L));
}

void SdlAudioBackend::captureCallback(void* user, std::uint8_t* stream, int bytes) {
    auto* self = static_cast<SdlAudioBackend*>(user);
    const auto* in = reinterpret_cast<const std::int16_t*>(stream);
    const std::size_t frames = std::size_t(bytes) / 2;
    std::lock_guard lock(self->m_streamMutex);
    // All inputs get the same read-only block; one that returns false is dropped here.
    for (auto it = self->m_inputs.begin(); it != self->m_inputs.end();)
        it = (*it)->capture(in, frames, self->m_inputRate) ? it + 1 : self->m_inputs.erase(it);
}

} // namespace pf
