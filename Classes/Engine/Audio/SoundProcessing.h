#pragma once
// The voice processor: turns what the microphone hears into the parrot's answer. The recorder hands
// it every 0.1 s input buffer; it tracks the room's noise floor, detects the start and end of
// speech, raises the voice through a SoundTouch stage, then builds the answer (the take split at
// its deepest pause, the first part repeated, a remembered phrase appended, a 62.5 Hz tremolo) and
// computes the beak's level for every 0.1 s of it. The output player plays the answer through
// readOutput(), normalised to a peak of 25000.
//
// Owned by the recorder (AQRecorder); the most recent one is also sharedInstance(). Threads:
// processInput() runs on the input queue's thread under lock() (the recorder holds the chunk
// receiver's lock around it, so the order is receiver, then processor); finishUtterance() and
// buildRepetition() run on the input thread or the main thread, also under lock(), so a take
// finished from the main thread never meets a buffer still coming in; readOutput() runs on the
// output queue's thread after the answer is built. The flags the main thread and the
// audio threads share are atomic. Nothing is allocated after construction; the sample buffers
// cost memory only as far as an answer fills them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Platform/Core/ZeroFilledBuffer.h"

namespace soundtouch {
class SoundTouch;
}

// The receiver of the mouth levels (the talk animation). Levels run from 0 to 31744 in steps of
// 1024; -1 marks a tenth that was never measured.
class SoundChunkReceiver {
public:
    virtual ~SoundChunkReceiver() = default;
    // Called on the recorder's input thread (or the main thread), with the processor's lock held,
    // and the receiver's own lock too when it comes from the recorder; it must not take that lock
    // itself (the recorder takes it before the processor's). The levels are valid during the call.
    virtual void setAudioChunksCountChunksToRepeatAtEnd(const int* levels, int count, int chunksToRepeatAtEnd) = 0;
    // The recorder's input callback holds this lock around the processor's work.
    std::recursive_mutex& chunkReceiverLock() { return m_chunkReceiverLock; }

private:
    std::recursive_mutex m_chunkReceiverLock;
};

class SoundProcessing {
public:
    static constexpr int kPhraseSlots = 3;
    static constexpr int kPeakHistory = 5;

    SoundProcessing(int sampleCapacity, int blockSize);
    ~SoundProcessing();
    SoundProcessing(const SoundProcessing&) = delete;
    SoundProcessing& operator=(const SoundProcessing&) = delete;

    static SoundProcessing* sharedInstance();

    // One input buffer; returns the processed samples drained into the output.
    int processInput(const std::int16_t* samples, int count);
    void finishUtterance();
    void buildRepetition();
    // The answer at 25000 peak, without its trimmed tail; 0 once consumed.
    int readOutput(std::int16_t* destination, std::int64_t startIndex, int count);
    int readOutputFromStart(std::int16_t* destination, int count) { return readOutput(destination, 0, count); }
    void reset(bool clearSoundTouch);
    void setSoundMode(int mode);
    void setLongerSilenceListen(bool longer);
    void deliverAudioChunks();

    // Conversions shared with the voice copies: 16-bit to [-1, 1) floats, and floats scaled in
    // place by 25000 / peak (25000 for a zero peak) to 16 bits.
    static void toFloat(const std::int16_t* samples, float* out, int count);
    static void toShort(float* samples, std::int16_t* out, int count, float peak);
    // A SoundTouch stage with the voice settings (quick seek and anti-alias filter off, sequence
    // 40 ms, seek window 15 ms, overlap 8 ms) at appSampleRate(), mono.
    static std::unique_ptr<soundtouch::SoundTouch> createVoiceSoundTouch(float tempoChange, float pitchSemiTones,
                                                                         float rateChange);

    // ---- What the game screen and the recorder read and set ------------------------------------
    std::recursive_mutex& lock() { return m_lock; }
    bool talkStarted() const { return m_talkStarted.load(); }
    bool utteranceFinished() const { return m_utteranceFinished.load(); }
    void setUtteranceFinished(bool v) { m_utteranceFinished.store(v); }
    bool clearRequested() const { return m_clearRequested.load(); }
    void setClearRequested(bool v) { m_clearRequested.store(v); }
    bool outputConsumed() const { return m_outputConsumed.load(); }
    void setOutputConsumed(bool v) { m_outputConsumed.store(v); }
    SoundChunkReceiver* chunkReceiver() const { return m_chunkReceiver.load(); }
    void setChunkReceiver(SoundChunkReceiver* receiver) { m_chunkReceiver.store(receiver); }
    int splitPoint() const { return m_splitPoint.load(); }
    const std::int16_t* rawSamples() const { return m_rawSamples.data(); }
    int rawCount() const { return m_rawCount.load(); }

    // The remembered phrases (float samples in [-1, 1)).
    int phraseCount() const { return m_phraseCount; }
    void setPhraseCount(int count);
    const float* phrase(int slot) const;
    int phraseLength(int slot) const;
    // Copies count samples into the slot (cut at sampleCapacity); main thread, between takes.
    void setPhraseAtSlot(int slot, const float* samples, int count);
    // Decodes a sound file at appSampleRate() mono, scales it to [-1, 1) and makes it the first
    // remembered phrase (slot 0, phraseCount 1): the laughter that answers may end in.
    bool loadFirstPhraseFromSoundFile(const std::string& path);

    // ---- Read-outs ------------------------------------------------------------------------------
    int soundMode() const { return m_soundMode; }
    float speedFactor() const { return m_speedFactor; }
    int silenceBuffersToEnd() const { return m_silenceBuffersToEnd.load(); }
    int noiseFloor() const { return m_noiseFloor; }
    int peakCount() const { return m_peakCount; }
    int outputCount() const { return m_outputCount; }
    const float* outputSamples() const { return m_outputSamples.data(); }
    int trimmedTail() const { return m_trimmedTail; }
    float outputPeak() const { return m_outputPeak; }
    int filledChunks() const { return m_filledChunks; }
    const int* mouthLevels() const { return m_mouthLevels.data(); }
    int mouthLevelCapacity() const { return m_mouthLevelCapacity; }
    int sampleCapacity() const { return m_sampleCapacity; }
    int blockSize() const { return m_blockSize; }
    int buffersSeen() const { return m_buffersSeen; }

    // Tests: a repeatable random source.
    void setRandomSeed(std::uint32_t seed) { m_random.seed(seed); }

private:
    static int peakOf(const std::int16_t* x, int n);
    void pushPeak(int peak);
    void updateNoiseFloor(const std::int16_t* x, int n);
    bool isSilentBuffer(const std::int16_t* x, int n, int floor) const;
    bool isTalkStart(const std::int16_t* x, int n, int floor) const;
    void feed(const std::int16_t* x, int n);
    int drain();
    void updateAudioChunks();
    // The mouth level of one tenth: the loudest bin min(int(|x| x 32), 31) holding more than `needed`
    // samples, 0 when none does.
    static int mouthLevelOf(const float* samples, int chunk, int needed);
    float applyTremolo(); // returns the answer's peak
    static float trackPeak(const float* x, int n, float peak);
    static void scaleByPeak(float* x, int n, float peak);
    int chooseRepeats(int length);
    // Makes outputSamples k copies of its first `part` samples followed by `phraseSlot` (or none),
    // dropping the phrase first, then repeats, to stay within sampleCapacity.
    void assembleAnswer(int part, int repeats, int phraseSlot);

    const int m_sampleCapacity;
    const int m_blockSize;
    const int m_mouthLevelCapacity;
    int m_soundMode = -1;
    float m_speedFactor = 1.0f;

    pf::ZeroFilledBuffer<float> m_phrases[kPhraseSlots];
    int m_phraseLengths[kPhraseSlots] = {0, 0, 0};
    int m_phraseCount = 0;

    pf::ZeroFilledBuffer<std::int16_t> m_rawSamples;
    std::atomic<int> m_rawCount{0};
    std::atomic<int> m_splitPoint{0};
    std::atomic<bool> m_outputConsumed{false};
    pf::ZeroFilledBuffer<float> m_outputSamples;
    int m_preRollCount = 0;
    int m_outputCount = 0;
    int m_silentSamples = 0;
    int m_trimmedTail = 0;
    float m_outputPeak = 0;
    int m_noiseFloor = 0;
    int m_peakCount = 0;
    std::atomic<bool> m_utteranceFinished{false};
    std::atomic<bool> m_talkStarted{false};
    int m_silentBufferCount = 0;
    int m_buffersSeen = 0;
    std::atomic<SoundChunkReceiver*> m_chunkReceiver{nullptr};
    std::atomic<bool> m_clearRequested{false};
    int m_peakHistory[kPeakHistory] = {0, 0, 0, 0, 0};
    std::recursive_mutex m_lock;
    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    std::vector<float> m_floatScratch;
    std::vector<std::int16_t> m_preRoll;
    std::vector<int> m_mouthLevels;
    // One whole number of tremolo cycles (0.7 + 0.3 sin(i x 125 pi / rate)), computed once.
    std::vector<float> m_tremolo;
    int m_filledChunks = 0;
    std::atomic<int> m_silenceBuffersToEnd{5};
    std::mt19937 m_random;
};
