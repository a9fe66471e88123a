/*
 * Keeps a copy of 16-bit samples, can replace them once with a voice-changed version, and mixes
 * them into the player's buffer. The convert calls go through startConversion(), whose thread
 * turns the samples to floats, runs them through a SoundTouch stage and swaps the 16-bit result in
 * under m_bufferMutex. Reads take the same mutex, and the swap rewinds the read position. The
 * atomic flags carry progress and cancellation between the threads, and the finish notice is
 * posted to the main loop.
 */
#include "Classes/Engine/Audio/AQPlayerBuffer.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/RunLoop.h"

namespace {
constexpr int kBlock = 1024;
} // namespace

AQPlayerBuffer::~AQPlayerBuffer() = default;

std::shared_ptr<AQPlayerBuffer> AQPlayerBuffer::initWithAudioWithLength(const std::int16_t* samples, int count) {
    return initWithAudioWithLengthAndDelegate(samples, count, {});
}

std::shared_ptr<AQPlayerBuffer>
AQPlayerBuffer::initWithAudioWithLengthAndDelegate(const std::int16_t* samples, int count,
                                                   const std::weak_ptr<AQPlayerBufferDelegate>& delegate) {
    // The object must be owned by a shared_ptr from the start, because a conversion calls
    // shared_from_this().
    auto buffer = std::make_shared<AQPlayerBuffer>();
    buffer->initInternalWithAudioWithLengthAndDelegate(samples, count, delegate);
    return buffer;
}

void AQPlayerBuffer::initInternalWithAudioWithLengthAndDelegate(const std::int16_t* samples, int count,
                                                                const std::weak_ptr<AQPlayerBufferDelegate>& delegate) {
    // Empty or null input leaves the buffer without samples or delegate. The caller still gets an
    // object, and its first read marks it done.
    if (count < 1 || !samples)
        return;
    m_audioBuffer.assign(samples, samples + count);
    m_audioBufferLen = count;
    setDelegate(delegate);
}

std::shared_ptr<AQPlayerBufferDelegate> AQPlayerBuffer::delegate() const {
    // The strong reference is taken under the mutex and keeps the delegate alive while the caller
    // uses it. Null means none is set or it is already gone.
    std::lock_guard lock(m_delegateMutex);
    return m_delegate.lock();
}

void AQPlayerBuffer::setDelegate(const std::weak_ptr<AQPlayerBufferDelegate>& delegate) {
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

void AQPlayerBuffer::startConversion(void (AQPlayerBuffer::*step)()) {
    if (m_isProcessing || m_isProcessed)
        return;
    // Set before the thread exists, so isReady() turns false at once and a second convert call
    // made meanwhile is turned away.
    m_isProcessing = true;
    auto self = std::static_pointer_cast<AQPlayerBuffer>(shared_from_this());
    // The thread owns a reference for its whole run, so the buffer outlives its owner's release.
    pf::runOnNewThread([self, step] { ((*self).*step)(); }, m_defaultThreadPriority ? 0.5 : 0.1);
}

void AQPlayerBuffer::convertAudioToQozsVoice() {
    startConversion(&AQPlayerBuffer::convertAudioToQozsVoiceThread);
}

void AQPlayerBuffer::convertAudioToHolliksVoice() {
    startConversion(&AQPlayerBuffer::convertAudioToHolliksVoiceThread);
}

void AQPlayerBuffer::convertAudioToCustomVoiceWithTempoAndPitchAndRate(float tempo, float pitch, float rate) {
    // The step function takes no arguments, so the three settings travel to the thread through
    // these members.
    m_customTempo = tempo;
    m_customPitch = pitch;
    m_customRate = rate;
    startConversion(&AQPlayerBuffer::convertAudioToCustomVoiceThread);
}

void AQPlayerBuffer::convertAudioToQozsVoiceThread() {
    convertAudioCustomThreadWithTempoAndPitchAndRate(0.0f, 8.0f, 15.0f);
}

void AQPlayerBuffer::convertAudioToHolliksVoiceThread() {
    convertAudioCustomThreadWithTempoAndPitchAndRate(0.0f, 2.0f, -30.0f);
}

void AQPlayerBuffer::convertAudioToCustomVoiceThread() {
    convertAudioCustomThreadWithTempoAndPitchAndRate(m_customTempo, m_customPitch, m_customRate);
}

void AQPlayerBuffer::convertAudioToLunessasVoice() {
    // Guarded as the others; with no preset there is no background step to run.
    if (m_isProcessing || m_isProcessed)
        return;
}

void AQPlayerBuffer::convertAudioCustomThreadWithTempoAndPitchAndRate(float tempo, float pitch, float rate) {
    m_isProcessed = false;
    if (m_stopProcessing)
        return; // cancelled before it began: no notice, and isProcessing stays set
    // Read without m_bufferMutex: once the buffer is built, only this step replaces the samples,
    // and playback merely reads them.
    const int length = m_audioBufferLen;
    std::vector<float> input(std::size_t(std::max(length, 0)));
    SoundProcessing::toFloat(m_audioBuffer.data(), input.data(), length);

    std::vector<float> output;
    int outCount = 0;
    float peak = 0;
    if (!m_stopProcessing) {
        auto stage = SoundProcessing::createVoiceSoundTouch(tempo, pitch, rate);
        // Twice the input length leaves room for a slower voice. A rate change of -30 % stretches
        // 10000 samples to about 10000 / 0.7 = 14286, which fits in 20000.
        output.assign(std::size_t(2) * std::size_t(std::max(length, 0)), 0.0f);
        const int capacity = int(output.size());
        int position = 0;
        // Feeds a block, then drains what the stage has ready. 2500 samples go in as 1024, 1024
        // and 452; a fourth pass finds nothing left and flushes.
        for (bool last = false; !last && !m_stopProcessing;) {
            const int remaining = length - position;
            if (remaining > 0) {
                const int k = std::min(remaining, kBlock);
                stage->putSamples(input.data() + position, unsigned(k));
                position += k;
            } else {
                // The stage holds back samples while it works, so without the flush the end of the
                // sound would be lost.
                stage->flush();
                last = true;
            }
            // A whole block must fit before each receive, so the stage cannot write past the end
            // of output. Zero samples received means that it needs more input first.
            while (outCount + kBlock <= capacity && !m_stopProcessing) {
                const int got = int(stage->receiveSamples(output.data() + outCount, kBlock));
                if (got == 0)
                    break;
                for (int i = 0; i < got; ++i)
                    peak = std::max(peak, std::fabs(output[std::size_t(outCount + i)]));
                outCount += got;
            }
        }
    }
    // Read once, so that the swap below and m_isProcessed agree even if a cancel arrives between
    // them.
    const bool cancelled = m_stopProcessing;
    if (!cancelled) {
        // Converted into a separate vector before the lock is taken, so a reader on the audio
        // thread waits only for the swap. The old position means nothing in the new samples and
        // goes back to 0.
        std::vector<std::int16_t> converted(static_cast<std::size_t>(outCount));
        SoundProcessing::toShort(output.data(), converted.data(), outCount, peak);
        std::lock_guard lock(m_bufferMutex);
        m_audioBuffer.swap(converted);
        m_audioBufferLen = outCount;
        m_currentPacket = 0;
    }
    // The flags change after the swap, so whoever sees isProcessed() true finds the new samples in
    // place.
    m_isProcessing = false;
    m_isProcessed = !cancelled;
    auto self = std::static_pointer_cast<AQPlayerBuffer>(shared_from_this());
    // The posted task holds its own reference, since the thread's may be gone by the time the main
    // loop runs it. The delegate is looked up only then, so one that has died meanwhile is
    // skipped.
    pf::RunLoop::main().post([self] {
        if (auto d = self->delegate())
            d->AQPlayerBufferConversionFinished(*self);
    });
}

int AQPlayerBuffer::readSamplesPacketsToRead(std::int16_t* buffer, int n) {
    if (m_isDone)
        return 0;
    const int up = m_upsampleFactor;
    // n counts output frames, while the buffer is read in source samples. With factor 2, a request
    // for 1024 takes 512 samples, writes each twice and returns 1024; factor 0 means no
    // up-sampling.
    if (up != 0)
        n /= up;
    std::lock_guard lock(m_bufferMutex);
    const std::int64_t position = m_currentPacket;
    // With 300 samples left and 1024 wanted this gives 300, and the next read gives 0. Only that
    // empty read marks the source done, so a short block is still played.
    const int k = int(std::clamp<std::int64_t>(std::min<std::int64_t>(n, m_audioBufferLen - position), 0, n));
    if (k <= 0) {
        m_isDone = true;
        return 0;
    }
    mixTwoBuffersWithSize(buffer, m_audioBuffer.data() + position, k);
    m_currentPacket = position + k;
    return k * std::max(up, 1);
}

void AQPlayerBuffer::closeFile() {
    // There is no file to release here. The samples stay in memory, and only further reads are
    // stopped.
    m_isDone = true;
}

std::vector<std::uint8_t> AQPlayerBuffer::getWAVDataForBufferWithLen(const std::int16_t* samples, int count) {
    // A negative count is taken as 0, which keeps the conversion to size_t from turning it into a
    // huge length.
    return pf::makeWavData(samples, std::size_t(std::max(count, 0)), std::uint32_t(appSampleRate()), 1);
}
