/*
 * Plays and records against the main run loop's clock instead of hardware. attachOutput and
 * attachInput put a stream on a list, set the origin of its timeline if there is none yet and make
 * sure the timer runs. Each tick then asks dueFrames how many frames the clock has passed, mixes
 * the outputs into the speaker file and hands the microphone's samples to the inputs. One mutex
 * guards the lists, the frame counters and the writer; it is not recursive, so ensureTimer and
 * failSpeakerLocked expect a caller that already holds it.
 */
#include "Platform/Audio/FileAudioBackend.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioFile.h"
#include "Platform/Core/Log.h"

namespace pf {

namespace {
// Upper limit of one pass in tick, and the fixed size of m_mix and m_block. A longer backlog is
// split: 10000 due frames go out as 4096, 4096 and 1808.
constexpr std::size_t kBlockFrames = 4096;
constexpr double kIdleWait = 5.0;
} // namespace

std::shared_ptr<FileAudioBackend> FileAudioBackend::create(const Options& options) {
    std::shared_ptr<FileAudioBackend> backend(new FileAudioBackend(options));
    // weak_from_this gives a usable pointer only once a shared_ptr owns the object, so the timer
    // is started here and not in the constructor.
    if (options.speakerFromStart) {
        std::lock_guard lock(backend->m_mutex);
        backend->m_speakerOrigin = RunLoop::main().now();
        backend->ensureTimer();
    }
    return backend;
}

FileAudioBackend::FileAudioBackend(const Options& options)
    : m_options(options), m_hasMicrophone(options.hasMicrophone) {
    // The copy in m_options is corrected, so the rest of the class can rely on a rate and a tick
    // length above zero.
    if (m_options.sampleRate <= 0)
        m_options.sampleRate = 22050;
    if (m_options.tickSeconds <= 0)
        m_options.tickSeconds = 0.01;
    if (!m_options.microphonePath.empty()) {
        int rate = 0, channels = 0;
        // The sound is converted to the backend's own rate and to mono here, so tick can use a
        // frame number directly as an index into m_microphone.
        const AudioStatus status =
            decodeAudioFile(m_options.microphonePath, m_options.sampleRate, 1, m_microphone, rate, channels);
        if (status != kAudioNoError) {
            // The owner decides whether a run goes on with a silent microphone, and says so.
            m_microphoneError = explainAudioFileStatus(status);
            // Drops whatever was decoded before the error; an empty m_microphone reads as silence
            // in tick.
            m_microphone.clear();
        }
    }
    m_mix.resize(kBlockFrames);
    m_block.resize(kBlockFrames);
}

FileAudioBackend::~FileAudioBackend() {
    if (m_timer)
        RunLoop::main().cancel(m_timer);
    finishSpeaker();
}

// Called with m_mutex held. The isScheduled check also covers a timer id that is still stored but
// no longer known to the run loop.
void FileAudioBackend::ensureTimer() {
    if (m_timer && RunLoop::main().isScheduled(m_timer))
        return;
    // The timer holds only a weak pointer; a shared one would keep the backend alive for as long
    // as the timer repeats, and the destructor that cancels it would not run.
    std::weak_ptr<FileAudioBackend> weak = weak_from_this();
    m_timer = RunLoop::main().schedule(
        m_options.tickSeconds,
        [weak] {
            if (auto self = weak.lock())
                self->tick();
        },
        m_options.tickSeconds);
}

AudioStatus FileAudioBackend::attachOutput(const std::shared_ptr<AudioOutputStream>& stream) {
    std::lock_guard lock(m_mutex);
    if (std::find(m_outputs.begin(), m_outputs.end(), stream) == m_outputs.end()) {
        m_outputs.push_back(stream);
        m_touchedOutputs.reserve(m_outputs.size());
    }
    // Set only by the first start; later streams join the same timeline, because m_speakerWritten
    // is counted from this origin.
    if (m_speakerOrigin < 0)
        m_speakerOrigin = RunLoop::main().now();
    ensureTimer();
    return kAudioNoError;
}

void FileAudioBackend::detachOutput(const AudioOutputStream* stream) {
    std::lock_guard lock(m_mutex);
    // Matches by address; a stream that tick has already dropped is simply not found.
    std::erase_if(m_outputs, [&](const auto& s) { return s.get() == stream; });
}

AudioStatus FileAudioBackend::attachInput(const std::shared_ptr<AudioInputStream>& stream) {
    std::lock_guard lock(m_mutex);
    if (!m_hasMicrophone)
        return kAudioQueueInvalidDeviceError;
    if (std::find(m_inputs.begin(), m_inputs.end(), stream) == m_inputs.end()) {
        m_inputs.push_back(stream);
        m_touchedInputs.reserve(m_inputs.size());
    }
    if (m_microphoneOrigin < 0)
        m_microphoneOrigin = RunLoop::main().now();
    ensureTimer();
    return kAudioNoError;
}

void FileAudioBackend::detachInput(const AudioInputStream* stream) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_inputs, [&](const auto& s) { return s.get() == stream; });
}

bool FileAudioBackend::hasInputDevice() const {
    std::lock_guard lock(m_mutex);
    return m_hasMicrophone;
}

// Changes what hasInputDevice, routeName and later attachInput calls answer; it does not touch the
// inputs already on the list.
void FileAudioBackend::setHasMicrophone(bool present) {
    std::lock_guard lock(m_mutex);
    m_hasMicrophone = present;
}

std::string FileAudioBackend::routeName() const {
    std::lock_guard lock(m_mutex);
    return m_hasMicrophone ? m_options.routeName : "Speaker";
}

// Counts from the origin rather than from the last tick, so fractions of a frame do not add up to
// drift. At 22050 Hz, 0.01 s is 220.5 frames and gives 220; at 0.02 s the total is 441, so the
// next call gives 221. The small addend keeps a product that lands just below a whole number from
// losing a frame. A negative origin means the timeline has not started.
std::int64_t FileAudioBackend::dueFrames(double origin, std::int64_t done, double now) const {
    if (origin < 0 || now <= origin)
        return 0;
    const auto total = static_cast<std::int64_t>(std::floor((now - origin) * m_options.sampleRate + 1e-6));
    return std::max<std::int64_t>(0, total - done);
}

void FileAudioBackend::tick() {
    const double now = RunLoop::main().now();
    {
        std::lock_guard lock(m_mutex);
        // Copied before mixing, so a stream that leaves the list during this tick is still waited
        // for and stays alive until then.
        m_touchedOutputs.assign(m_outputs.begin(), m_outputs.end());
        m_touchedInputs.assign(m_inputs.begin(), m_inputs.end());
        const double rate = m_options.sampleRate;

        // Speaker: mix every running output queue.
        for (std::int64_t due = dueFrames(m_speakerOrigin, m_speakerWritten, now); due > 0;) {
            const std::size_t n = std::size_t(std::min<std::int64_t>(due, kBlockFrames));
            std::fill(m_mix.begin(), m_mix.begin() + std::ptrdiff_t(n), 0.0f);
            // The streams add into the same cleared buffer; one whose render returns false leaves
            // the list here, without a detachOutput call.
            for (auto it = m_outputs.begin(); it != m_outputs.end();)
                it = (*it)->render(m_mix.data(), n, rate) ? it + 1 : m_outputs.erase(it);
            // The sum can exceed 16 bits: two voices at 30000 and 10000 make 40000, which is held
            // at 32767 instead of wrapping to a negative sample.
            for (std::size_t i = 0; i < n; ++i)
                m_block[i] = static_cast<std::int16_t>(std::clamp(std::lrint(m_mix[i]), -32768L, 32767L));
            if (!m_options.speakerPath.empty() && !m_speakerFinished) {
                // The file is opened by the first block that has to be written, and that same
                // block then goes on to write.
                if (!m_speaker.isOpen() &&
                    !m_speaker.open(m_options.speakerPath, std::uint32_t(m_options.sampleRate), 1, true))
                    failSpeakerLocked();
                else if (!m_speaker.write(m_block.data(), n))
                    failSpeakerLocked();
            }
            if (m_keepSpeaker)
                m_speakerCopy.insert(m_speakerCopy.end(), m_block.begin(), m_block.begin() + std::ptrdiff_t(n));
            // Advances even when no file takes the sound, since dueFrames subtracts it; otherwise
            // the same frames would be due again.
            m_speakerWritten += std::int64_t(n);
            due -= std::int64_t(n);
        }

        // Microphone: the file's sound at the clock's position, to every running input queue.
        for (std::int64_t due = dueFrames(m_microphoneOrigin, m_microphoneDelivered, now); due > 0;) {
            const std::size_t n = std::size_t(std::min<std::int64_t>(due, kBlockFrames));
            const auto size = std::int64_t(m_microphone.size());
            for (std::size_t i = 0; i < n; ++i) {
                std::int64_t pos = m_microphoneDelivered + std::int64_t(i);
                // With 1000 samples, position 2500 wraps to 500. The size test avoids a division
                // by zero when there is no sound, and the next line then yields silence.
                if (m_options.loopMicrophone && size > 0)
                    pos %= size;
                m_block[i] = pos < size ? m_microphone[std::size_t(pos)] : 0;
            }
            for (auto it = m_inputs.begin(); it != m_inputs.end();)
                it = (*it)->capture(m_block.data(), n, rate) ? it + 1 : m_inputs.erase(it);
            m_microphoneDelivered += std::int64_t(n);
            due -= std::int64_t(n);
        }
        // With speakerFromStart the timer must go on, as the speaker's timeline also runs while no
        // queue plays. Otherwise the id is reset so that the next attach schedules a new timer.
        if (m_outputs.empty() && m_inputs.empty() && m_timer && !m_options.speakerFromStart) {
            RunLoop::main().cancel(m_timer);
            m_timer = 0;
        }
    }
    // Outside the lock: the callbacks may start and stop queues.
    for (auto& s : m_touchedOutputs)
        s->waitUntilIdle(kIdleWait);
    for (auto& s : m_touchedInputs)
        s->waitUntilIdle(kIdleWait);
    std::lock_guard lock(m_mutex);
    m_touchedOutputs.clear();
    m_touchedInputs.clear();
}

void FileAudioBackend::finishSpeaker() {
    std::lock_guard lock(m_mutex);
    if (m_speaker.isOpen() && !m_speaker.finish())
        failSpeakerLocked();
    // Keeps later ticks from opening the path again; they still advance the frame count.
    m_speakerFinished = true;
}

void FileAudioBackend::discardSpeaker() {
    std::lock_guard lock(m_mutex);
    m_speaker.cancel();
    m_speakerFinished = true;
}

void FileAudioBackend::failSpeakerLocked() {
    // Read first, because cancel may make calls that overwrite errno.
    const int error = errno; // as the failed write left it
    m_speaker.cancel();
    m_speakerFinished = true;
    // Only the first failure is kept and logged.
    if (!m_speakerError.empty())
        return;
    m_speakerError = "cannot write the speaker file " + m_options.speakerPath + ": " +
                     (error ? std::strerror(error) : "the file is too large");
    Log::error(m_speakerError);
}

std::string FileAudioBackend::speakerError() const {
    std::lock_guard lock(m_mutex);
    return m_speakerError;
}

std::int64_t FileAudioBackend::speakerFramesWritten() const {
    std::lock_guard lock(m_mutex);
    return m_speakerWritten;
}

std::int64_t FileAudioBackend::microphoneFramesDelivered() const {
    std::lock_guard lock(m_mutex);
    return m_microphoneDelivered;
}

void FileAudioBackend::setKeepSpeakerSamples(bool keep) {
    std::lock_guard lock(m_mutex);
    m_keepSpeaker = keep;
}

std::vector<std::int16_t> FileAudioBackend::speakerSamples() const {
    std::lock_guard lock(m_mutex);
    return m_speakerCopy;
}

} // namespace pf
