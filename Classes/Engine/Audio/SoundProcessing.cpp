/*
 * Turns microphone buffers into a voice changed in pitch and speed, and then into an answer built
 * from it. processInput measures the noise floor, waits for speech, feeds SoundTouch, drains its
 * output and ends the take after enough silence. buildRepetition reworks that output into repeats
 * plus a remembered phrase under a tremolo, and readOutput hands it out as 16-bit samples. The
 * output buffer, its count and its peak are shared by all these steps. finishUtterance holds
 * m_lock while calling methods that take it again, so the lock has to be recursive.
 */
#include "Classes/Engine/Audio/SoundProcessing.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SampleLoops.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Random.h"

namespace {

// Points to the processor constructed last, until that one is destroyed.
std::atomic<SoundProcessing*> s_shared{nullptr};

// The 16-bit level the loudest sample is brought to, leaving headroom below 32767.
constexpr float kOutputPeak = 25000.0f;
// Size of the stack buffer for loudness bins. A tenth of a second at 22050 Hz is 2205 samples and
// fits in one block.
constexpr int kBinBlock = 4096;

} // namespace

// ---- Construction ------------------------------------------------------------------------------

std::unique_ptr<soundtouch::SoundTouch> SoundProcessing::createVoiceSoundTouch(float tempoChange, float pitchSemiTones,
                                                                               float rateChange) {
    // Tempo and rate changes are percentages, so 25 means 1.25 times as fast, and pitch is in
    // semitones. Fixed sequence and seek window lengths replace the library's automatic choice by
    // tempo.
    auto st = std::make_unique<soundtouch::SoundTouch>();
    st->setSampleRate(static_cast<unsigned>(appSampleRate()));
    st->setChannels(1);
    st->setTempoChange(tempoChange);
    st->setPitchSemiTones(pitchSemiTones);
    st->setRateChange(rateChange);
    st->setSetting(SETTING_USE_QUICKSEEK, 0);
    st->setSetting(SETTING_USE_AA_FILTER, 0);
    st->setSetting(SETTING_SEQUENCE_MS, 40);
    st->setSetting(SETTING_SEEKWINDOW_MS, 15);
    st->setSetting(SETTING_OVERLAP_MS, 8);
    return st;
}

// Mouth levels come ten to the second: 661500 samples at 22050 Hz give room for 300. That
// initializer reads m_sampleCapacity, which therefore has to be declared earlier in the class, and
// multiplies in 64 bits against overflow.
SoundProcessing::SoundProcessing(int sampleCapacity, int blockSize)
    : m_sampleCapacity(std::max(sampleCapacity, 1)), m_blockSize(std::max(blockSize, 1)),
      m_mouthLevelCapacity(std::max(1, int(std::int64_t(m_sampleCapacity) * 10 / std::max(appSampleRate(), 1)))),
      m_random(pf::Random::next()) {
    const int second = std::max(appSampleRate(), 1);
    // Sized for the longest answer; their pages become real only as an answer fills them.
    for (auto& p : m_phrases)
        p = pf::ZeroFilledBuffer<float>(std::size_t(m_sampleCapacity));
    m_rawSamples = pf::ZeroFilledBuffer<std::int16_t>(std::size_t(m_sampleCapacity) * 2);
    m_outputSamples = pf::ZeroFilledBuffer<float>(std::size_t(m_sampleCapacity));
    m_floatScratch.assign(std::size_t(second), 0.0f);
    m_preRoll.assign(std::size_t(second), 0);
    m_mouthLevels.assign(std::size_t(m_mouthLevelCapacity), -1);
    // sin(i x 125 pi / R) repeats after 2R / gcd(125, 2R) samples (1764 at 22050 Hz: five cycles).
    const int period = 2 * second / std::gcd(125, 2 * second);
    m_tremolo.resize(std::size_t(period));
    // The gain swings between 0.4 and 1.0, so the tremolo does not raise a sample's magnitude.
    for (int i = 0; i < period; ++i)
        m_tremolo[std::size_t(i)] = float(0.7 + 0.3 * std::sin(double(i) * 125.0 * M_PI / double(second)));
    // Has to exist before reset(true) and setSoundMode, which both use it.
    m_soundTouch = createVoiceSoundTouch(0.0f, 3.6f, 25.0f);
    m_speedFactor = 1.25f;
    reset(true);
    // Cleared here and not in reset, so the peaks heard during one take still count towards the
    // noise floor of the next.
    std::fill(std::begin(m_peakHistory), std::end(m_peakHistory), 0);
    m_peakCount = 0;
    // setSoundMode returns early when the mode is unchanged; going through 0 makes sure the
    // settings of mode 1 are really applied.
    setSoundMode(0);
    setSoundMode(1);
    s_shared.store(this);
}

SoundProcessing::~SoundProcessing() {
    // The exchange succeeds just when this object is still the registered one, so an older
    // processor going away leaves a newer one in place.
    SoundProcessing* self = this;
    s_shared.compare_exchange_strong(self, nullptr);
}

SoundProcessing* SoundProcessing::sharedInstance() {
    return s_shared.load();
}

// ---- Settings ----------------------------------------------------------------------------------

void SoundProcessing::setSoundMode(int mode) {
    if (mode == m_soundMode)
        return;
    std::lock_guard lock(m_lock);
    m_soundMode = mode;
    const float pitch = mode != 0 ? 3.6f : 2.4f;
    const float rate = mode != 0 ? 25.0f : -8.0f;
    m_soundTouch->setPitchSemiTones(pitch);
    m_soundTouch->setRateChange(rate);
    m_soundTouch->setTempoChange(0.0f);
    // The rate as a factor: 1.25 for any nonzero mode and 0.92 for mode 0. processInput uses it to
    // turn input lengths into output lengths.
    m_speedFactor = (1.0f + rate / 100.0f) * 1.0f;
}

void SoundProcessing::setLongerSilenceListen(bool longer) {
    // The value 30 also serves as the mark of the longer mode: processInput and deliverAudioChunks
    // compare with it to choose how much tail to cut, so changing it here means changing it there.
    m_silenceBuffersToEnd.store(longer ? 30 : 5);
}

// Forgets the current take but keeps the phrases, the sound mode and the peak history. With
// clearSoundTouch false, samples still inside SoundTouch stay and would come out in the next take.
void SoundProcessing::reset(bool clearSoundTouch) {
    std::lock_guard lock(m_lock);
    m_outputConsumed = false;
    m_outputCount = 0;
    m_silentSamples = 0;
    m_trimmedTail = 0;
    m_outputPeak = 0;
    m_talkStarted = false;
    m_utteranceFinished = false;
    m_silentBufferCount = 0;
    m_preRollCount = 0;
    m_filledChunks = 0;
    m_noiseFloor = 0;
    // At zero, the next buffer counts as the first again and is used just to measure noise.
    m_buffersSeen = 0;
    m_rawCount = 0;
    m_clearRequested = false;
    // -1 marks a level not yet computed.
    std::fill(m_mouthLevels.begin(), m_mouthLevels.end(), -1);
    if (clearSoundTouch)
        m_soundTouch->clear();
}

// ---- Phrases -----------------------------------------------------------------------------------

void SoundProcessing::setPhraseCount(int count) {
    m_phraseCount = std::max(count, 0);
}

const float* SoundProcessing::phrase(int slot) const {
    return slot >= 0 && slot < kPhraseSlots ? m_phrases[slot].data() : nullptr;
}

int SoundProcessing::phraseLength(int slot) const {
    return slot >= 0 && slot < kPhraseSlots ? m_phraseLengths[slot] : 0;
}

// Copies the samples into the slot, cut to the sample capacity. Null samples or a count of zero or
// less leave the slot empty. m_phraseCount is not touched, so the caller sets it apart.
void SoundProcessing::setPhraseAtSlot(int slot, const float* samples, int count) {
    if (slot < 0 || slot >= kPhraseSlots)
        return;
    const int n = samples ? std::clamp(count, 0, m_sampleCapacity) : 0;
    if (n > 0)
        std::memcpy(m_phrases[slot].data(), samples, sizeof(float) * std::size_t(n));
    m_phraseLengths[slot] = n;
}

bool SoundProcessing::loadFirstPhraseFromSoundFile(const std::string& path) {
    std::vector<std::int16_t> pcm;
    int rate = 0, channels = 0;
    const pf::AudioStatus status = pf::decodeAudioFile(path, appSampleRate(), 1, pcm, rate, channels);
    if (status != pf::kAudioNoError || pcm.empty()) {
        pf::Log::error("Error: cannot read the phrase sound " + path + " (" + formatAudioError(status) + ")");
        return false;
    }
    // A sound longer than the capacity is cut at its end.
    const int n = int(std::min<std::size_t>(pcm.size(), std::size_t(m_sampleCapacity)));
    std::vector<float> samples(static_cast<std::size_t>(n));
    toFloat(pcm.data(), samples.data(), n);
    setPhraseAtSlot(0, samples.data(), n);
    // With the count at 1, the next part that buildRepetition remembers goes to the slot after
    // this one.
    m_phraseCount = 1;
    return true;
}

// ---- Vector helpers ----------------------------------------------------------------------------

void SoundProcessing::toFloat(const std::int16_t* samples, float* out, int count) {
    sample_loops::toFloat(samples, out, count, 1.0f / 32768.0f);
}

// Scales the samples in place, so the caller's floats are changed as well. With a peak of 0.5 the
// gain is 50000 and a sample of 0.5 becomes 25000; a zero peak uses 25000 as the gain. Samples
// above the given peak are limited to 32767 either way.
void SoundProcessing::toShort(float* samples, std::int16_t* out, int count, float peak) {
    const float g = peak != 0.0f ? kOutputPeak / peak : kOutputPeak;
    sample_loops::scale(samples, count, g);
    sample_loops::toShortLimited(samples, out, count, 1.0f, 32767.0f);
}

// Takes the peak so far and returns the larger of it and the block's, so a running peak can be
// extended block by block.
float SoundProcessing::trackPeak(const float* x, int n, float peak) {
    return sample_loops::peakMagnitude(x, n, peak);
}

// The negated comparison also turns away a NaN peak, which a plain test for zero or less would let
// through.
void SoundProcessing::scaleByPeak(float* x, int n, float peak) {
    // A silent block has nothing to scale (and must not be divided by zero).
    if (!(peak > 0.0f) || !std::isfinite(peak))
        return;
    sample_loops::scale(x, n, 1.0f / peak);
}

int SoundProcessing::peakOf(const std::int16_t* x, int n) {
    return sample_loops::peakMagnitude(x, n);
}

// ---- Noise floor and speech tests --------------------------------------------------------------

void SoundProcessing::pushPeak(int peak) {
    // Drops the oldest peak and puts the newest last; memmove is needed because the ranges
    // overlap.
    std::memmove(m_peakHistory, m_peakHistory + 1, sizeof(int) * (kPeakHistory - 1));
    m_peakHistory[kPeakHistory - 1] = peak;
    m_peakCount = std::min(m_peakCount + 1, kPeakHistory);
}

void SoundProcessing::updateNoiseFloor(const std::int16_t* x, int n) {
    pushPeak(peakOf(x, n));
    int sum = 0;
    for (int p : m_peakHistory)
        sum += p;
    // Places not yet filled hold 0 and add nothing, so dividing by the number of peaks gives their
    // true mean: 300 and 500 give 400. The push above keeps the divisor from being zero.
    m_noiseFloor = sum / m_peakCount;
}

bool SoundProcessing::isSilentBuffer(const std::int16_t* x, int n, int floor) const {
    // The fixed margin of 1000 rules up to a floor of 5000 and the factor above it: a floor of 400
    // gives 1400, a floor of 10000 gives 12000.
    const int threshold = std::max(int(1.2 * double(floor)), floor + 1000);
    int loud = 0;
    std::int64_t sum = 0;
    sample_loops::countAndSum(x, n, threshold, loud, sum);
    // Up to 19 loud samples are put down to clicks. An empty buffer counts as silent.
    return loud < 20;
}

bool SoundProcessing::isTalkStart(const std::int16_t* x, int n, int floor) const {
    if (n <= 0)
        return false;
    // Stricter than the silence test, so a sound has to rise further to start a take than to keep
    // it going: a floor of 400 gives 2400 here against 1400 there.
    const int threshold = std::max(int(1.3 * double(floor)), floor + 2000);
    int loud = 0;
    std::int64_t sum = 0;
    sample_loops::countAndSum(x, n, threshold, loud, sum);
    // Besides more than 20 loud samples, the mean magnitude of the whole buffer must reach 50, so
    // a short click in an otherwise still buffer does not start a take.
    return loud > 20 && sum >= 50 * std::int64_t(n);
}

// ---- Per input buffer --------------------------------------------------------------------------

void SoundProcessing::feed(const std::int16_t* x, int n) {
    const int scratch = int(m_floatScratch.size());
    // SoundTouch takes floats, so the input goes through the one-second scratch buffer in pieces,
    // whatever its length.
    for (int off = 0; off < n; off += scratch) {
        const int k = std::min(scratch, n - off);
        toFloat(x + off, m_floatScratch.data(), k);
        m_soundTouch->putSamples(m_floatScratch.data(), unsigned(k));
    }
    // The raw take keeps what fits (twice the output's length, more than a full output needs).
    const int raw = m_rawCount.load();
    // n must not be negative, as std::clamp needs its bounds in order; processInput turns such
    // counts into 0.
    const int keep = std::clamp(int(m_rawSamples.size()) - raw, 0, n);
    if (keep > 0)
        std::memcpy(m_rawSamples.data() + raw, x, sizeof(std::int16_t) * std::size_t(keep));
    m_rawCount.store(raw + keep);
}

int SoundProcessing::drain() {
    int drained = 0;
    // Reads while a whole block still fits, so receiveSamples cannot write past the buffer. With a
    // capacity of 10000 and blocks of 1024, the output counts as full once it holds more than 8976
    // samples.
    while (m_outputCount + m_blockSize <= m_sampleCapacity) {
        const auto got =
            int(m_soundTouch->receiveSamples(m_outputSamples.data() + m_outputCount, unsigned(m_blockSize)));
        if (got == 0)
            return drained;
        m_outputPeak = trackPeak(m_outputSamples.data() + m_outputCount, got, m_outputPeak);
        m_outputCount += got;
        drained += got;
    }
    m_utteranceFinished = true; // the output is full
    return drained;
}

// Handles one input buffer and returns how many output samples it added. Silence is tested before
// the start of speech, so the buffer that starts a take is not also judged for silence.
int SoundProcessing::processInput(const std::int16_t* x, int n) {
    std::lock_guard lock(m_lock);
    if (!x || n < 0)
        n = 0;
    // A requested clear is carried out here, before the new buffer is looked at, so that buffer
    // becomes the first of the next take.
    if (m_clearRequested)
        reset(true);
    ++m_buffersSeen;

    if (m_talkStarted && !m_utteranceFinished) {
        if (isSilentBuffer(x, n, m_noiseFloor)) {
            ++m_silentBufferCount;
            m_silentSamples += n;
            const int toEnd = m_silenceBuffersToEnd.load();
            // The silent buffers have to follow one another, since a loud one sets both counts
            // back to zero.
            if (m_silentBufferCount >= toEnd) {
                m_utteranceFinished = true;
                const double f = toEnd == 30 ? 0.9 : 0.5;
                const float s = std::clamp(m_speedFactor, 0.2f, 2.0f);
                // Turns part of the closing silence into output samples for readOutput to leave
                // off. Five silent buffers of 1024 are 5120 samples; half is 2560, and at a speed
                // of 1.25 that is 2048 output samples.
                m_trimmedTail = int(float(int(double(m_silentSamples) * f)) / s);
            }
            // From the second silent buffer in a row the peaks join the history. The floor of this
            // take stays as it is; they count when updateNoiseFloor next runs.
            if (m_silentBufferCount >= 2)
                pushPeak(peakOf(x, n));
        } else {
            m_silentBufferCount = 0;
            m_silentSamples = 0;
        }
    }

    if (!m_talkStarted) {
        // The first buffer has no floor to be compared with, so it sets one and cannot start a
        // take.
        if (m_buffersSeen == 1) {
            updateNoiseFloor(x, n);
        } else if (isTalkStart(x, n, m_noiseFloor)) {
            // The buffer before this one is fed first, so a soft beginning that stayed below the
            // threshold is kept; this buffer follows in the feed further down.
            m_talkStarted = true;
            if (m_preRollCount > 0)
                feed(m_preRoll.data(), m_preRollCount);
        } else {
            // Keeps just the newest waiting buffer, or its last second if it is longer, replacing
            // the one before.
            m_preRollCount = std::min(n, int(m_preRoll.size()));
            if (m_preRollCount > 0)
                std::memcpy(m_preRoll.data(), x + (n - m_preRollCount),
                            sizeof(std::int16_t) * std::size_t(m_preRollCount));
            updateNoiseFloor(x, n);
        }
    }

    int drained = 0;
    if (m_talkStarted) {
        feed(x, n);
        drained = drain();
    }
    updateAudioChunks();
    // A clear still pending here was asked for after the check at the top. The finish is
    // withdrawn, and the next call resets the take.
    if (m_clearRequested)
        m_utteranceFinished = false;
    return drained;
}

void SoundProcessing::finishUtterance() {
    std::lock_guard lock(m_lock);
    // Flushing pushes out what SoundTouch still holds; the empty input after it drains that into
    // the output, and only then is the answer built. In another order the last sounds would be
    // missing from it.
    m_soundTouch->flush();
    processInput(nullptr, 0);
    buildRepetition();
}

// ---- Mouth levels ------------------------------------------------------------------------------

void SoundProcessing::updateAudioChunks() {
    const int rate = appSampleRate();
    // At 22050 Hz a chunk is 2205 samples, and a loudness needs more than 44 of them to count.
    const int chunk = std::max(rate / 10, 1);
    const int needed = rate / 500;
    if (m_filledChunks >= m_mouthLevelCapacity) {
        pf::Log::warning("Warning: Audio Bins full");
    } else {
        // Only whole chunks get a level; a partial one waits until later output completes it.
        const int complete = std::min(m_outputCount / chunk, m_mouthLevelCapacity);
        for (int i = m_filledChunks; i < complete; ++i) {
            if (m_mouthLevels[std::size_t(i)] == -1) {
                const float* s = m_outputSamples.data() + std::size_t(i) * std::size_t(chunk);
                // Levels are multiples of 1024, from 0 for bin 0 to 31744 for bin 31.
                m_mouthLevels[std::size_t(i)] = mouthLevelOf(s, chunk, needed) * 1024;
            }
            m_filledChunks = i + 1;
        }
    }
    if (m_utteranceFinished)
        deliverAudioChunks();
}

// Returns the highest of 32 loudness bins that holds more than `needed` samples, so a few stray
// peaks do not set the level. With 44 needed, 30 samples in bin 20, 30 in bin 18 and 100 in bin
// 10, the search stops at 18, where 60 are as loud or louder, and the walk down from there returns
// 10.
int SoundProcessing::mouthLevelOf(const float* s, int chunk, int needed) {
    if (chunk <= kBinBlock) {
        // No bin above the highest t with more than `needed` samples at t or louder can hold more
        // than `needed`; from there down, a bin's count is the difference of two such counts.
        // A few passes over the bytes find it, instead of a histogram filled sample by sample.
        if (chunk <= needed)
            return 0;
        std::uint8_t bins[kBinBlock];
        sample_loops::loudnessBins(s, bins, chunk);
        const int top = sample_loops::largestByte(bins, chunk);
        // The 33rd entry lets bin 31 look at the count above it; -1 marks a count not yet taken,
        // so each threshold is counted at most once.
        int atLeast[33];
        std::fill(std::begin(atLeast), std::end(atLeast), -1);
        atLeast[0] = chunk;
        std::fill(std::begin(atLeast) + top + 1, std::end(atLeast), 0); // nothing is louder than the top
        const auto countFrom = [&](int t) {
            if (atLeast[t] < 0)
                atLeast[t] = sample_loops::countAtLeast(bins, chunk, std::uint8_t(t));
            return atLeast[t];
        };
        int lo = 0, hi = top;
        // Counts fall as t rises, which allows halving. t = 0 always qualifies because chunk
        // exceeds `needed`, and rounding mid up keeps the loop from standing still when lo and hi
        // are neighbours.
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (countFrom(mid) > needed)
                lo = mid;
            else
                hi = mid - 1;
        }
        for (int b = lo; b >= 0; --b)
            if (countFrom(b) - countFrom(b + 1) > needed)
                return b;
        return 0;
    }
    // Four interleaved histograms keep the counts from waiting on each other.
    int histogram[4][32] = {};
    std::uint8_t bins[kBinBlock];
    // Used when a chunk exceeds 4096 samples, as at 44100 Hz, where 4410 samples take two blocks.
    for (int from = 0; from < chunk; from += kBinBlock) {
        const int n = std::min(kBinBlock, chunk - from);
        sample_loops::loudnessBins(s + from, bins, n);
        for (int j = 0; j < n; ++j)
            ++histogram[j & 3][bins[j]];
    }
    for (int b = 31; b >= 0; --b)
        if (histogram[0][b] + histogram[1][b] + histogram[2][b] + histogram[3][b] > needed)
            return b;
    return 0;
}

void SoundProcessing::deliverAudioChunks() {
    SoundChunkReceiver* receiver = m_chunkReceiver.load();
    if (!receiver)
        return;
    int count = m_filledChunks;
    // With a trimmed tail the last chunks are held back too, 2.3 seconds' worth in the longer mode
    // and 0.4 otherwise. A short take could go below zero, hence the max below.
    if (m_trimmedTail != 0)
        count -= m_silenceBuffersToEnd.load() == 30 ? 23 : 4;
    // The receiver gets a pointer into this object's own array, whose contents change with the
    // next reset or rebuilt answer.
    receiver->setAudioChunksCountChunksToRepeatAtEnd(m_mouthLevels.data(), std::max(count, 0), 0);
}

// ---- The answer --------------------------------------------------------------------------------

int SoundProcessing::chooseRepeats(int length) {
    // Short voices are repeated more: under one second 1 to 3 times, under two seconds 1 or 2,
    // longer ones once. The result counts the original, so 1 means no copy.
    const int rate = appSampleRate();
    if (length < rate)
        return 1 + int(m_random() % 3);
    if (length < 2 * rate)
        return 1 + int(m_random() % 2);
    return 1;
}

// Expects the part to be repeated at the start of the output already. The phrase is given up first
// when the whole does not fit, then repeats are taken off. With room for 100000, three repeats of
// 40000 and a phrase of 10000 become two repeats alone. A negative slot means no phrase.
void SoundProcessing::assembleAnswer(int part, int repeats, int phraseSlot) {
    int appended = phraseSlot >= 0 ? m_phraseLengths[phraseSlot] : 0;
    if (std::int64_t(repeats) * part + appended > m_sampleCapacity)
        appended = 0;
    while (repeats > 1 && std::int64_t(repeats) * part > m_sampleCapacity)
        --repeats;
    float* out = m_outputSamples.data();
    // The first repeat is already in place, so copying begins with the second and the ranges do
    // not overlap.
    for (int k = 1; k < repeats; ++k)
        std::memcpy(out + std::size_t(k) * std::size_t(part), out, sizeof(float) * std::size_t(part));
    if (appended > 0)
        std::memcpy(out + std::size_t(repeats) * std::size_t(part), m_phrases[phraseSlot].data(),
                    sizeof(float) * std::size_t(appended));
    m_outputCount = repeats * part + appended;
}

float SoundProcessing::applyTremolo() {
    // 62.5 Hz: the table holds whole cycles, so it is laid over the answer again and again.
    float* out = m_outputSamples.data();
    const int period = int(m_tremolo.size());
    float peak = 0.0f;
    // The last round may cover less than a period, and the peak is carried from round to round.
    for (int base = 0; base < m_outputCount; base += period)
        peak = sample_loops::multiplyTrackingPeak(out + base, m_tremolo.data(), std::min(period, m_outputCount - base),
                                                  peak);
    return peak;
}

void SoundProcessing::buildRepetition() {
    // Under the processor's lock: the game screen may finish a take on the main thread while the
    // recorder still hands buffers in on the input thread.
    std::lock_guard lock(m_lock);
    const std::int16_t* r = m_rawSamples.data();
    const std::int64_t N = m_rawCount.load();
    const int R = appSampleRate();
    m_splitPoint = 0;

    // Nothing was heard: there is nothing to answer (and no phrase to answer it with).
    if (m_outputCount > 0 && N > 0) {
        // 1. Level of the middle half.
        const std::int64_t q1 = N / 4, q3 = 3 * N / 4;
        // The mean magnitude of the middle half, which leaves the quieter edges of the take out of
        // the measure. For 4000 samples that is 1000 to 2999.
        std::int64_t c = 0;
        if (q3 > q1) {
            int above = 0;
            std::int64_t sum = 0;
            sample_loops::countAndSum(r + q1, int(q3 - q1), 0, above, sum);
            c = sum / (q3 - q1);
        }
        // 2. The span above that level (signed values, as heard).
        std::int64_t start = q1;
        for (std::int64_t i = 0; i < q3; ++i) {
            if (r[i] > c) {
                start = i;
                break;
            }
        }
        std::int64_t end = q3;
        // Searches backwards from the end of the take; if nothing after start is above the level,
        // the end stays at three quarters.
        for (std::int64_t i = N - 1; i > start; --i) {
            if (r[i] > c) {
                end = i;
                break;
            }
        }
        const std::int64_t L = end - start;

        // 3. The deepest pause in the middle half of the span.
        std::int64_t bestStart = -1, bestLength = 0, bestDepth = 0;
        std::int64_t runStart = -1, runLength = 0, runDepth = 0;
        for (std::int64_t i = start + L / 4; i < start + 3 * L / 4; ++i) {
            const int a = std::abs(int(r[i]));
            if (a < c) {
                if (runStart < 0) {
                    runStart = i;
                    runLength = 0;
                    runDepth = 0;
                }
                ++runLength;
                // Depth adds up how far each sample lies below the level, so a deep pause beats a
                // long shallow one: at a level of 500, 200 samples of 100 give 80000 and 300
                // samples of 400 give 30000.
                runDepth += c - a;
            } else if (runStart >= 0) {
                // Any wave dips below the level as it crosses zero, so runs of 100 samples or
                // fewer are not pauses. A run counts once a louder sample closes it.
                if (runLength > 100 && runDepth > bestDepth) {
                    bestStart = runStart;
                    bestLength = runLength;
                    bestDepth = runDepth;
                }
                runStart = -1;
            }
        }

        // 4. The quietest point of the pause.
        std::int64_t split = 0;
        // Without a pause split stays 0, which fails the test for splitting below.
        if (bestStart > 0) {
            // 20 ms to either side, 441 samples at 22050 Hz.
            const std::int64_t w = R / 50;
            const auto at = [&](std::int64_t i) -> std::int64_t { return i >= 0 && i < N ? std::abs(int(r[i])) : 0; };
            std::int64_t sum = 0;
            for (std::int64_t i = std::max(bestStart - w, start); i < std::min(bestStart + w - 1, end); ++i)
                sum += at(i);
            std::int64_t bestSum = std::numeric_limits<std::int64_t>::max();
            for (std::int64_t k = bestStart; k < bestStart + bestLength; ++k) {
                // The window slides: each step adds the sample coming in and takes off the one
                // going out, so its width costs nothing extra. Positions outside the take count as
                // 0, and on equal sums the earliest point wins.
                sum += at(k + w);
                if (sum < bestSum) {
                    bestSum = sum;
                    split = k;
                }
                sum -= at(k - w);
            }
        }

        const std::int64_t M = m_outputCount;
        float* out = m_outputSamples.data();
        // Both sides need more than half a second, 11025 samples at 22050 Hz; otherwise the voice
        // is kept whole.
        if (split - start > R / 2 && end - split > R / 2) {
            // 6. Split: the first part repeated, then a second part.
            m_splitPoint = int(split);
            // The split was found in the raw take, so it is carried over to the output in
            // proportion: with 100000 raw samples, 80000 output samples and a split at 40000, the
            // first part is 32000 long and the second 48000.
            const int a = int(M * split / N);
            const int b = int(M * (N - split) / N);
            const int slot = m_phraseCount % kPhraseSlots;
            // The second part is saved before assembleAnswer writes the repeats over it. The slots
            // are used in a ring, so a new phrase replaces the oldest once all are taken.
            std::memcpy(m_phrases[slot].data(), out + (M - b), sizeof(float) * std::size_t(b));
            m_phraseLengths[slot] = b;
            ++m_phraseCount;
            const float p1 = trackPeak(out, a, 0.0f);
            scaleByPeak(out, a, p1);
            const float p2 = trackPeak(m_phrases[slot].data(), b, 0.0f);
            // Dividing by the larger peak keeps a quieter second part quieter: peaks of 0.8 and
            // 0.4 become 1.0 and 0.5, while 0.4 and 0.8 both become 1.0.
            scaleByPeak(m_phrases[slot].data(), b, std::max(p1, p2));
            const int repeats = chooseRepeats(a);
            int phraseSlot = slot;
            // The count already includes the new phrase. From two on, the draw avoids the slot
            // just filled, so the answer ends with an earlier phrase; with three, the new one is
            // in slot 2 and the draw gives 0 or 1. The very first phrase has to answer itself.
            if (m_phraseCount >= 2 && m_phraseCount <= 3) {
                phraseSlot = int(m_random() % std::uint32_t(m_phraseCount - 1));
            } else if (m_phraseCount >= 4) {
                phraseSlot = int(m_random() % 3);
                if (phraseSlot == slot)
                    phraseSlot = (phraseSlot + 1) % kPhraseSlots;
            }
            assembleAnswer(a, repeats, phraseSlot);
        } else if (L < 10 * std::int64_t(R)) {
            // 7. No split: the whole voice repeated, then a remembered part.
            const int repeats = chooseRepeats(int(M));
            // Brings the voice to a peak of 1 before it is copied. A span of ten seconds or more
            // skips this branch and gets the tremolo alone.
            scaleByPeak(out, int(M), trackPeak(out, int(M), 0.0f));
            int phraseSlot = -1;
            // Once more phrases have been counted than there are slots, the draw is held to the
            // slots that exist.
            if (m_phraseCount > 0)
                phraseSlot = int(m_random() % std::uint32_t(std::min(m_phraseCount, kPhraseSlots)));
            assembleAnswer(int(M), repeats, phraseSlot);
        }
        // Scaling, the added phrase and the tremolo all change the loudest sample, and readOutput
        // takes its gain from this value.
        m_outputPeak = applyTremolo();
    } else {
        m_outputPeak = trackPeak(m_outputSamples.data(), m_outputCount, 0.0f);
    }

    // The levels so far describe the voice before it was repeated, so they are marked as not
    // computed and worked out again over the whole answer.
    std::fill(m_mouthLevels.begin(), m_mouthLevels.end(), -1);
    m_filledChunks = 0;
    updateAudioChunks();
}

// ---- Playback ----------------------------------------------------------------------------------

int SoundProcessing::readOutput(std::int16_t* destination, std::int64_t start, int count) {
    if (m_outputConsumed || !destination || count <= 0 || start < 0)
        return 0;
    // The trimmed silence is left off here; the samples themselves stay in the buffer.
    const std::int64_t length = std::max(0, m_outputCount - m_trimmedTail);
    if (start >= length)
        return 0;
    // The gain brings the peak to 25000: with a peak of 0.8 it is 31250, and a sample of -0.4
    // becomes -12500. Unlike toShort, this leaves the stored floats as they are, so the same range
    // can be read again.
    const float g = m_outputPeak != 0.0f ? kOutputPeak / m_outputPeak : kOutputPeak;
    // The last read is shortened: from 9000 in an output of 10000, a request for 4096 returns
    // 1000, and the next one returns 0.
    const int n = int(std::min<std::int64_t>(count, length - start));
    sample_loops::toShortLimited(m_outputSamples.data() + start, destination, n, g, kOutputPeak);
    return n;
}
