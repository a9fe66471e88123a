/*
 * Moves sound between an app's buffers and an audio backend, converting sample rates, and runs the
 * app's callbacks on a worker thread. Enqueued buffers wait in a ring; the backend's render or
 * capture call uses up the head buffer and queues an event, and the worker takes events in order
 * and hands the buffers back. One mutex guards the rings, the run state and the conversion state,
 * and is released around app callbacks and backend calls. The public classes forward to a shared
 * core, whose callbacks must be set before its worker starts and whose disposal ends that worker.
 */
#include "Platform/Audio/AudioQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Thread.h"

namespace pf::detail {

// Named, not anonymous: the private class below keeps these as members.
namespace audio_queue_parts {

// Upper bound on how long stop() waits for the worker; after it waitUntilIdle logs a warning and
// stop() returns anyway.
constexpr double kIdleWaitSeconds = 5.0;

// The sample readers and writers index by channel and step by mBytesPerFrame without further
// checks, so a format whose sizes disagree must be refused here.
bool isSupportedFormat(const AudioStreamDescription& f) {
    if (!(f.isSigned16() || f.isFloat32()))
        return false;
    if (f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > 8 || f.mFramesPerPacket != 1)
        return false;
    // Samples must be packed with no padding: 2 channels of 16 bits need exactly 2 * 16 / 8 = 4
    // bytes per frame, and a packet is one frame.
    if (f.mBytesPerFrame != f.mChannelsPerFrame * f.mBitsPerChannel / 8 || f.mBytesPerPacket != f.mBytesPerFrame)
        return false;
    return f.mSampleRate >= 1000 && f.mSampleRate <= 384000;
}

// The app sees only the AudioQueueBuffer base; findSlot maps its pointer back to the slot. The
// core reads and writes through storage, so pointing mAudioData elsewhere does not change what is
// played or filled.
struct BufferSlot : AudioQueueBuffer {
    std::unique_ptr<std::uint8_t[]> storage;
    bool withQueue = false; // enqueued, or in flight to the callback
};

// Work for the worker thread. A Buffer event uses buffer and packets (the frame count of a filled
// input buffer, 0 for output); a Running event uses running, 1 for a start and 0 for a stop.
struct Event {
    enum Kind : std::uint8_t { Buffer, Running } kind = Buffer;
    BufferSlot* buffer = nullptr;
    std::uint32_t packets = 0;
    std::uint32_t running = 0;
};

// The listener reads the running state that its own event carries, so a start and a stop that both
// happen before the listener runs still give it one "running" and one "stopped".
thread_local const AudioQueueCore* t_listenerCore = nullptr;
// Both values are per thread, so isRunning() gives the event's value only inside a listener on
// this core's worker; other threads get the current state.
thread_local std::uint32_t t_listenerValue = 0;

} // namespace audio_queue_parts
using namespace audio_queue_parts;

class AudioQueueCore : public AudioOutputStream,
                       public AudioInputStream,
                       public std::enable_shared_from_this<AudioQueueCore> {
public:
    using OutputCallback = AudioOutputQueue::Callback;
    using InputCallback = AudioInputQueue::Callback;

    AudioQueueCore(bool input, const AudioStreamDescription& format, std::shared_ptr<AudioBackend> backend)
        : m_input(input), m_format(format), m_backend(std::move(backend)) {
        // Room for running notices before any buffer exists; allocate() keeps these 16 places on
        // top of one per buffer.
        m_events.resize(16);
    }

    ~AudioQueueCore() override {
        if (m_worker.joinable())
            m_worker.detach(); // only reached on the worker itself, after a dispose from a callback
    }

    // Needs the core to be held by a shared_ptr already, so it cannot be done in the constructor.
    // The thread's own reference keeps the core alive until workerLoop returns, which is why
    // dispose() has to set m_quit: dropping the handle's pointer alone would not end the thread.
    void startWorker(void* owner) {
        // Set before the thread exists, because the worker reads it without the lock.
        m_owner = owner;
        auto self = shared_from_this();
        m_worker = Thread([self] { self->workerLoop(); });
        m_workerId = m_worker.get_id();
    }

    // ---- Control, from the owner's thread -----------------------------------------------------

    AudioStatus allocate(std::uint32_t bytes, AudioQueueBuffer** out, std::uint32_t descriptions) {
        if (!out || bytes == 0)
            return kAudioParamError;
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioQueueDisposalPendingError;
        auto slot = std::make_unique<BufferSlot>();
        // The trailing parentheses zero the bytes, so a new buffer starts out as silence.
        slot->storage.reset(new std::uint8_t[bytes]());
        slot->mAudioData = slot->storage.get();
        slot->mAudioDataBytesCapacity = bytes;
        slot->mPacketDescriptionCapacity = descriptions;
        *out = slot.get();
        m_slots.push_back(std::move(slot));
        // Rings sized for every buffer at once, so the audio path never grows them.
        m_fifo.resize(m_slots.size());
        m_events.resize(m_slots.size() + 16);
        return kAudioNoError;
    }

    // Adds the buffer at the tail of the ring. A buffer is refused while withQueue is set, so it
    // can hold only one place at a time, and the ring, which has one place per slot, cannot
    // overflow.
    AudioStatus enqueue(AudioQueueBuffer* buffer) {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioQueueDisposalPendingError;
        BufferSlot* slot = findSlot(buffer);
        if (!slot || slot->withQueue)
            return kAudioQueueInvalidBufferError;
        // Output needs sound to play, within the capacity. The size is not compared with the
        // capacity again during playback, so the owner must leave it alone until the buffer comes
        // back.
        if (!m_input && (slot->mAudioDataByteSize == 0 || slot->mAudioDataByteSize > slot->mAudioDataBytesCapacity))
            return kAudioQueueBufferEmptyError;
        // Input sets the size again only when the buffer is full, so one that stop() returns early
        // reads as empty even if some sound was written to it.
        if (m_input)
            slot->mAudioDataByteSize = 0;
        slot->withQueue = true;
        // The tail wraps round: with 4 places, head 3 and count 2, the new buffer goes to (3 + 2)
        // % 4 = 1.
        m_fifo[(m_fifoHead + m_fifoCount) % m_fifo.size()] = slot;
        ++m_fifoCount;
        return kAudioNoError;
    }

    // Attaches to the backend only when coming from Stopped. From Paused it just resumes, with the
    // read position and conversion state kept, and during a deferred stop it cancels that stop.
    AudioStatus start() {
        bool attach = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_disposed)
                return kAudioQueueDisposalPendingError;
            if (m_state == State::Running && !m_stopPending)
                return kAudioNoError;
            attach = m_state == State::Stopped;
            // Set before attaching, since a render or capture call that finds the queue Stopped
            // returns false.
            m_state = State::Running;
            m_stopPending = false;
            if (attach) {
                // The running state does not change yet; the first render or capture call reports
                // it.
                m_reportPending = true;
                resetConversion();
            }
        }
        if (!attach)
            return kAudioNoError;
        // Called without m_mutex, because render and capture lock it themselves.
        AudioStatus status =
            m_input ? m_backend->attachInput(shared_from_this()) : m_backend->attachOutput(shared_from_this());
        if (status != kAudioNoError) {
            // A failed attach takes the state back, so a later start() tries again. Enqueued
            // buffers stay in the ring.
            std::lock_guard lock(m_mutex);
            m_state = State::Stopped;
            m_reportPending = false;
        }
        return status;
    }

    // The queue stays attached while paused: render adds nothing to the mix and capture drops its
    // input. A queue that is Stopped stays so, and isRunning() keeps its value.
    AudioStatus pause() {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioQueueDisposalPendingError;
        if (m_state == State::Running)
            m_state = State::Paused;
        return kAudioNoError;
    }

    // A deferred stop only sets a flag, and an output queue's render finishes it once the buffers
    // run dry. A paused queue consumes nothing, so there a deferred stop is carried out at once.
    AudioStatus stop(bool immediate) {
        {
            std::lock_guard lock(m_mutex);
            if (m_disposed)
                return kAudioQueueDisposalPendingError;
            if (m_state == State::Stopped)
                return kAudioNoError;
            if (!immediate && m_state == State::Running) {
                m_stopPending = true;
                return kAudioNoError;
            }
            stopLocked();
        }
        // Done after the lock is released, as with attaching, because the backend's calls into
        // this object need the same mutex.
        detachFromBackend();
        m_cv.notify_all();
        // With such a backend, stop() returns after the queued callbacks have run, or after the
        // time limit. Called from a callback, the wait returns at once.
        if (m_backend->deliversEventsSynchronously())
            waitUntilIdle(kIdleWaitSeconds);
        return kAudioNoError;
    }

    // Ends the queue for good: queued events are dropped, later control calls fail with
    // kAudioQueueDisposalPendingError, and the worker leaves its loop after any callback in
    // progress.
    void dispose() {
        {
            std::lock_guard lock(m_mutex);
            m_disposed = true;
            m_quit = true;
            m_state = State::Stopped;
            m_eventCount = 0;
        }
        m_cv.notify_all();
        detachFromBackend();
        // A callback may destroy its own queue. Joining there would make the thread wait for
        // itself, so it is detached instead.
        if (std::this_thread::get_id() == m_workerId)
            m_worker.detach(); // the thread holds the core until its callback returns
        else if (m_worker.joinable())
            m_worker.join();
    }

    void setVolume(float v) {
        std::lock_guard lock(m_mutex);
        // Stored without clamping. render holds the lock for a whole block, so a new volume takes
        // effect from the next block.
        m_volume = v;
    }
    float volume() const {
        std::lock_guard lock(m_mutex);
        return m_volume;
    }

    // Duplicates are kept and each is called; removeListener takes out one entry per call, the
    // earliest match.
    AudioStatus addListener(AudioOutputQueue::RunningListener listener, void* user) {
        if (!listener)
            return kAudioParamError;
        std::lock_guard lock(m_mutex);
        m_listeners.push_back({listener, user});
        return kAudioNoError;
    }
    AudioStatus removeListener(AudioOutputQueue::RunningListener listener, void* user) {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                               [&](const Listener& l) { return l.fn == listener && l.user == user; });
        if (it == m_listeners.end())
            return kAudioParamError;
        m_listeners.erase(it);
        return kAudioNoError;
    }

    // Inside a listener this is the value of the event being delivered, which may already be
    // behind m_isRunning.
    std::uint32_t isRunning() const {
        if (t_listenerCore == this)
            return t_listenerValue;
        std::lock_guard lock(m_mutex);
        return m_isRunning;
    }

    // Needs no lock, because the format is const from construction on.
    const AudioStreamDescription& format() const { return m_format; }
    bool isWorkerThread() const { return std::this_thread::get_id() == m_workerId; }

    // Takes no lock, so it has to run before startWorker; create() keeps that order.
    void setCallbacks(OutputCallback out, InputCallback in, void* user) {
        m_outputCallback = out;
        m_inputCallback = in;
        m_userData = user;
    }

    // ---- Backend side -------------------------------------------------------------------------

    bool render(float* mix, std::size_t frames, double deviceRate) override {
        bool notify = false;
        bool keep = true;
        {
            std::lock_guard lock(m_mutex);
            if (m_state == State::Stopped)
                return false;
            if (m_state == State::Paused)
                return true;
            // Comes before any frame is read, so the queue counts as running from the first render
            // after a start even if no buffer is enqueued yet.
            notify = reportRunningIfPending();
            // Source frames per device frame: a 22050 Hz queue on a 44100 Hz device has step 0.5,
            // so each source frame spans two output frames.
            const double step = m_format.mSampleRate / deviceRate;
            for (std::size_t i = 0; i < frames; ++i) {
                float sample = 0;
                // Out of frames. Without a pending stop the rest of the block is left as it was
                // and the queue stays Running, so sound goes on when the next buffer is enqueued.
                if (!nextOutputFrame(step, sample)) {
                    if (m_stopPending) {
                        stopLocked();
                        keep = false;
                    }
                    break;
                }
                mix[i] += sample * m_volume;
            }
            // Reading frames may have finished buffers, and their events need the worker too.
            notify = notify || m_eventCount > 0;
        }
        if (notify)
            m_cv.notify_all();
        return keep;
    }

    // Writes mono device samples into the enqueued buffers at the queue's rate. Sound that arrives
    // while paused is dropped, not kept for later.
    bool capture(const std::int16_t* mono, std::size_t frames, double deviceRate) override {
        bool notify = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_state == State::Stopped)
                return false;
            if (m_state == State::Paused)
                return true;
            notify = reportRunningIfPending();
            // Device frames per queue frame, the inverse of render's ratio: 48000 Hz into a 16000
            // Hz queue gives 3.
            const double step = deviceRate / m_format.mSampleRate;
            if (step == 1.0) {
                for (std::size_t i = 0; i < frames; ++i)
                    putInputFrame(mono[i]);
            } else {
                // Linear interpolation from the device rate to the queue's rate.
                for (std::size_t i = 0; i < frames; ++i) {
                    const float next = mono[i];
                    // m_inFrac is the place of the next queue frame between m_inPrev (0) and next
                    // (1). At step 0.5 each device sample yields two frames, at 0.0 and 0.5. At
                    // step 3 one is written and m_inFrac becomes 3, then 2 after the subtraction,
                    // so the next two samples write nothing.
                    while (m_inFrac < 1.0) {
                        putInputFrame(m_inPrev + (next - m_inPrev) * float(m_inFrac));
                        m_inFrac += step;
                    }
                    // Moves the origin on to the sample just read. Both values outlive the call,
                    // so blocks join without a jump.
                    m_inFrac -= 1.0;
                    m_inPrev = next;
                }
            }
            notify = notify || m_eventCount > 0;
        }
        if (notify)
            m_cv.notify_all();
        return true;
    }

    // Waits until no event is queued and no callback is running.
    void waitUntilIdle(double seconds) override {
        // On the worker, m_busy is set by the very callback that is calling, so the wait could not
        // succeed before the time limit.
        if (std::this_thread::get_id() == m_workerId)
            return;
        std::unique_lock lock(m_mutex);
        // m_quit also ends the wait, since the worker then takes no more events.
        const bool idle = m_idleCv.wait_for(lock, std::chrono::duration<double>(seconds),
                                            [&] { return m_quit || (m_eventCount == 0 && !m_busy); });
        if (!idle)
            Log::warning("audio queue: callback still busy after " + std::to_string(seconds) + " s");
    }

private:
    enum class State { Stopped, Running, Paused };
    struct Listener {
        AudioOutputQueue::RunningListener fn;
        void* user;
    };

    // Compares addresses without reading through the pointer, so null or another queue's buffer
    // simply yields nullptr.
    BufferSlot* findSlot(AudioQueueBuffer* buffer) {
        for (auto& s : m_slots)
            if (s.get() == buffer)
                return s.get();
        return nullptr;
    }

    // Puts the conversion at the start of a buffer and of a new stream. m_outFrac begins at 1.0 so
    // that the first nextOutputFrame reads a source frame before it interpolates.
    void resetConversion() {
        m_readOffset = 0;
        m_fillOffset = 0;
        m_outPrev = m_outNext = 0;
        m_outFrac = 1.0;
        m_inPrev = 0;
        m_inFrac = 0;
    }

    // Stops now: enqueued buffers go back to the owner without a callback.
    void stopLocked() {
        m_state = State::Stopped;
        m_stopPending = false;
        m_reportPending = false;
        // This covers the ring only. A buffer already turned into an event keeps withQueue and
        // still reaches its callback.
        for (std::size_t i = 0; i < m_fifoCount; ++i)
            m_fifo[(m_fifoHead + i) % m_fifo.size()]->withQueue = false;
        m_fifoHead = m_fifoCount = 0;
        resetConversion();
        // A queue stopped before its first render or capture was never reported as running, so it
        // sends no stopped notice either.
        if (m_isRunning) {
            m_isRunning = 0;
            pushEvent({Event::Running, nullptr, 0, 0});
        }
    }

    // Turns a start into m_isRunning = 1 and one notice, once per attach. The caller holds m_mutex
    // and wakes the worker afterwards.
    bool reportRunningIfPending() {
        if (!m_reportPending)
            return false;
        m_reportPending = false;
        m_isRunning = 1;
        pushEvent({Event::Running, nullptr, 0, 1});
        return true;
    }

    void pushEvent(const Event& e) {
        // With no listener the notice is not needed; m_isRunning has already been updated by the
        // caller.
        if (e.kind == Event::Running && m_listeners.empty())
            return;
        if (m_eventCount == m_events.size()) {
            // Only running notices can overflow (buffers are bounded by the ring's size): keep the last.
            m_events[(m_eventHead + m_eventCount - 1) % m_events.size()] = e;
            return;
        }
        m_events[(m_eventHead + m_eventCount) % m_events.size()] = e;
        ++m_eventCount;
    }

    // Moves the head buffer from the ring to the event queue. withQueue stays set until the worker
    // takes the event, so the owner cannot enqueue the buffer before it is handed back.
    void consumeHead(std::uint32_t packets) {
        BufferSlot* slot = m_fifo[m_fifoHead];
        m_fifoHead = (m_fifoHead + 1) % m_fifo.size();
        --m_fifoCount;
        m_readOffset = 0;
        m_fillOffset = 0;
        pushEvent({Event::Buffer, slot, packets, 0});
    }

    // Reads one source frame as the average of its channels, on the 16-bit scale: a stereo frame
    // of 100 and 300 gives 200. Returns false when the ring is empty.
    bool readSourceFrame(float& out) {
        const std::uint32_t frameBytes = m_format.mBytesPerFrame;
        while (m_fifoCount > 0) {
            BufferSlot* slot = m_fifo[m_fifoHead];
            // Not even one whole frame is left, as with a buffer smaller than a frame: hand it
            // back and try the next.
            if (m_readOffset + frameBytes > slot->mAudioDataByteSize) {
                consumeHead(0);
                continue;
            }
            const std::uint8_t* p = slot->storage.get() + m_readOffset;
            const std::uint32_t channels = m_format.mChannelsPerFrame;
            float sum = 0;
            if (m_format.isSigned16()) {
                for (std::uint32_t c = 0; c < channels; ++c) {
                    std::int16_t s;
                    // Copied bytewise, which needs no alignment and breaks no aliasing rule.
                    std::memcpy(&s, p + 2 * c, 2);
                    sum += s;
                }
            } else {
                for (std::uint32_t c = 0; c < channels; ++c) {
                    float s;
                    std::memcpy(&s, p + 4 * c, 4);
                    // Brings float samples to the scale of 16-bit ones, so 0.5 becomes 16384.
                    sum += s * 32768.0f;
                }
            }
            out = sum / float(channels);
            m_readOffset += frameBytes;
            // Hands the buffer back as soon as its last whole frame is read, without waiting for
            // the next read. With 4-byte frames and 10 bytes it leaves at offset 8, and the last 2
            // bytes are not played.
            if (m_readOffset + frameBytes > slot->mAudioDataByteSize)
                consumeHead(0);
            return true;
        }
        return false;
    }

    // Gives the next frame at the device rate by interpolating between two source frames. At step
    // 0.5 with source A, B the outputs are 0, A/2, A, (A+B)/2: it fades in from the zero in
    // m_outPrev.
    bool nextOutputFrame(double step, float& out) {
        // Equal rates need no interpolation, so the frames pass through without that delay.
        if (step == 1.0)
            return readSourceFrame(out);
        while (m_outFrac >= 1.0) {
            float next;
            // m_outFrac is left at 1.0 or more, so a later call resumes at this same point once a
            // buffer is there.
            if (!readSourceFrame(next))
                return false;
            m_outPrev = m_outNext;
            m_outNext = next;
            m_outFrac -= 1.0;
        }
        out = m_outPrev + (m_outNext - m_outPrev) * float(m_outFrac);
        m_outFrac += step;
        return true;
    }

    // Writes one mono sample to every channel of the frame, and hands the buffer over once no
    // further whole frame fits.
    void putInputFrame(float sample) {
        if (m_fifoCount == 0)
            return; // no buffer to fill: the sound is lost, as with a late app
        BufferSlot* slot = m_fifo[m_fifoHead];
        const std::uint32_t frameBytes = m_format.mBytesPerFrame;
        std::uint8_t* p = slot->storage.get() + m_fillOffset;
        const std::uint32_t channels = m_format.mChannelsPerFrame;
        if (m_format.isSigned16()) {
            // Clamped first, because converting an out-of-range float to an integer is undefined
            // in C++.
            const auto s = static_cast<std::int16_t>(std::clamp(sample, -32768.0f, 32767.0f));
            for (std::uint32_t c = 0; c < channels; ++c)
                std::memcpy(p + 2 * c, &s, 2);
        } else {
            const float f = sample / 32768.0f;
            for (std::uint32_t c = 0; c < channels; ++c)
                std::memcpy(p + 4 * c, &f, 4);
        }
        m_fillOffset += frameBytes;
        // With 4-byte frames and 10 bytes of capacity the buffer leaves after two frames, with
        // byte size 8 and a packet count of 2.
        if (m_fillOffset + frameBytes > slot->mAudioDataBytesCapacity) {
            slot->mAudioDataByteSize = m_fillOffset;
            consumeHead(m_fillOffset / frameBytes);
        }
    }

    void detachFromBackend() {
        if (m_input)
            m_backend->detachInput(this);
        else
            m_backend->detachOutput(this);
    }

    // Takes one event at a time and runs its callback with m_mutex released, so a callback may
    // call the queue's own methods.
    void workerLoop() {
        for (;;) {
            Event e;
            AudioQueueBuffer* buffer = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_quit || m_eventCount > 0; });
                if (m_quit)
                    break;
                e = m_events[m_eventHead];
                m_eventHead = (m_eventHead + 1) % m_events.size();
                --m_eventCount;
                // Set under the same lock that removes the event; otherwise waitUntilIdle could
                // see an empty queue just before the callback starts.
                m_busy = true;
                if (e.kind == Event::Buffer) {
                    // Cleared before the callback runs, since the callback is expected to enqueue
                    // the same buffer again.
                    e.buffer->withQueue = false;
                    buffer = e.buffer;
                }
            }
            if (e.kind == Event::Buffer) {
                if (m_input && m_inputCallback)
                    m_inputCallback(m_userData, static_cast<AudioInputQueue*>(m_owner), buffer, e.packets);
                else if (!m_input && m_outputCallback)
                    m_outputCallback(m_userData, static_cast<AudioOutputQueue*>(m_owner), buffer);
            } else {
                t_listenerCore = this;
                t_listenerValue = e.running;
                for (std::size_t i = 0;; ++i) {
                    Listener l;
                    {
                        std::lock_guard lock(m_mutex);
                        // The list is looked up afresh on each round because a listener may change
                        // it. The quit check stops the round if a listener has destroyed the
                        // queue, whose m_owner is then gone.
                        if (m_quit || i >= m_listeners.size())
                            break;
                        l = m_listeners[i];
                    }
                    l.fn(l.user, static_cast<AudioOutputQueue*>(m_owner));
                }
                // Back to normal, so that isRunning() in a later buffer callback on this thread
                // reads the current state.
                t_listenerCore = nullptr;
            }
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idleCv.notify_all();
        }
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        // Needed on quitting: dispose() signals only m_cv, so this is what wakes a thread in
        // waitUntilIdle.
        m_idleCv.notify_all();
    }

    const bool m_input;
    const AudioStreamDescription m_format;
    // Fixed for the life of the core, so detaching goes to the same backend that attaching used.
    const std::shared_ptr<AudioBackend> m_backend;

    mutable std::mutex m_mutex;
    // Wakes the worker for events or quitting; m_idleCv wakes those who wait for the worker.
    std::condition_variable m_cv;
    std::condition_variable m_idleCv;
    // Owns the buffers until the core dies. Each slot is its own allocation, so the raw pointers
    // in m_fifo, in events and in the app's hands stay valid when the vector grows.
    std::vector<std::unique_ptr<BufferSlot>> m_slots;
    std::vector<BufferSlot*> m_fifo;
    std::size_t m_fifoHead = 0;
    std::size_t m_fifoCount = 0;
    std::vector<Event> m_events;
    std::size_t m_eventHead = 0;
    std::size_t m_eventCount = 0;
    std::vector<Listener> m_listeners;

    State m_state = State::Stopped;
    bool m_stopPending = false;
    bool m_reportPending = false;
    std::uint32_t m_isRunning = 0;
    bool m_disposed = false;
    bool m_quit = false;
    bool m_busy = false;
    float m_volume = 1.0f;

    // Byte offset into the head buffer for playing; m_fillOffset is the same for recording.
    std::uint32_t m_readOffset = 0;
    std::uint32_t m_fillOffset = 0;
    float m_outPrev = 0, m_outNext = 0;
    double m_outFrac = 1.0;
    float m_inPrev = 0;
    double m_inFrac = 0;

    // The callbacks, m_userData and m_owner are written before the worker starts and read by it
    // without the lock.
    OutputCallback m_outputCallback = nullptr;
    InputCallback m_inputCallback = nullptr;
    void* m_userData = nullptr;
    void* m_owner = nullptr;
    Thread m_worker;
    std::thread::id m_workerId;
};

} // namespace pf::detail

namespace pf {

using detail::AudioQueueCore;

// ---- Both ----------------------------------------------------------------------------------------

namespace detail {

// m_core can be null if create() fails between constructing the queue and making its core. On any
// thread but the queue's own, this waits for a callback in progress.
AudioQueueHandle::~AudioQueueHandle() {
    if (m_core)
        m_core->dispose();
}
AudioStatus AudioQueueHandle::enqueueBuffer(AudioQueueBuffer* buffer) {
    return m_core->enqueue(buffer);
}
AudioStatus AudioQueueHandle::start() {
    return m_core->start();
}
AudioStatus AudioQueueHandle::pause() {
    return m_core->pause();
}
AudioStatus AudioQueueHandle::stop(bool immediate) {
    return m_core->stop(immediate);
}
AudioStatus AudioQueueHandle::getIsRunning(std::uint32_t& running) const {
    running = m_core->isRunning();
    return kAudioNoError;
}
const AudioStreamDescription& AudioQueueHandle::format() const {
    return m_core->format();
}
bool AudioQueueHandle::isQueueThread() const {
    return m_core->isWorkerThread();
}

} // namespace detail

// ---- Output ---------------------------------------------------------------------------------------

AudioStatus AudioOutputQueue::create(const AudioStreamDescription& format, Callback callback, void* userData,
                                     std::unique_ptr<AudioOutputQueue>& out) {
    // Destroys a queue already held in out, with the wait that implies, even if the checks below
    // then fail.
    out.reset();
    if (!callback)
        return kAudioParamError;
    if (!detail::isSupportedFormat(format))
        return kAudioFormatUnsupportedDataFormatError;
    // Uses new because the constructor is private, which std::make_unique could not reach.
    std::unique_ptr<AudioOutputQueue> q(new AudioOutputQueue());
    q->m_core = std::make_shared<AudioQueueCore>(false, format, AudioBackend::current());
    q->m_core->setCallbacks(callback, nullptr, userData);
    // The pointer passed as void* must have the exact type the worker casts back to, here
    // AudioOutputQueue.
    q->m_core->startWorker(q.get());
    out = std::move(q);
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBuffer** out,
                                             std::uint32_t packetDescriptions) {
    return m_core->allocate(bytes, out, packetDescriptions);
}
AudioStatus AudioOutputQueue::setVolume(float volume) {
    m_core->setVolume(volume);
    return kAudioNoError;
}
float AudioOutputQueue::volume() const {
    return m_core->volume();
}
AudioStatus AudioOutputQueue::addRunningListener(RunningListener listener, void* userData) {
    return m_core->addListener(listener, userData);
}
AudioStatus AudioOutputQueue::removeRunningListener(RunningListener listener, void* userData) {
    return m_core->removeListener(listener, userData);
}

// ---- Input ----------------------------------------------------------------------------------------

AudioStatus AudioInputQueue::create(const AudioStreamDescription& format, Callback callback, void* userData,
                                    std::unique_ptr<AudioInputQueue>& out) {
    out.reset();
    if (!callback)
        return kAudioParamError;
    if (!detail::isSupportedFormat(format))
        return kAudioFormatUnsupportedDataFormatError;
    // Fetched once, so the device check and the core use the same backend even if the current one
    // changes in between.
    auto backend = AudioBackend::current();
    if (!backend->hasInputDevice())
        return kAudioQueueInvalidDeviceError;
    std::unique_ptr<AudioInputQueue> q(new AudioInputQueue());
    q->m_core = std::make_shared<AudioQueueCore>(true, format, std::move(backend));
    q->m_core->setCallbacks(nullptr, callback, userData);
    q->m_core->startWorker(q.get());
    out = std::move(q);
    return kAudioNoError;
}

AudioStatus AudioInputQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBuffer** out) {
    return m_core->allocate(bytes, out, 0);
}

} // namespace pf
