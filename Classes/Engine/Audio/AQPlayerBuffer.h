#pragma once
// A block of 16-bit app-format samples in memory, played as a mixing source of the output player.
// It can convert its samples into another voice on a background thread of its own (priority 0.1
// unless told otherwise), through a SoundTouch stage in 1024-sample blocks, and tells its delegate
// on the main thread when the conversion ends. The game screen uses it for a second character's
// answer. Shared (std::shared_ptr); a running conversion keeps the buffer alive. The owner must not
// play it before isProcessed() or the finish notice; cancelProcessing() may come from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Classes/Engine/Audio/AQPlayerFile.h"

class AQPlayerBuffer;

class AQPlayerBufferDelegate {
public:
    virtual ~AQPlayerBufferDelegate() = default;
    // Main thread, once a started conversion has ended (converted or cancelled: see isProcessed()).
    virtual void AQPlayerBufferConversionFinished(AQPlayerBuffer& /*buffer*/) {}
};

class AQPlayerBuffer : public AQPlayerFile {
public:
    AQPlayerBuffer() = default;
    ~AQPlayerBuffer() override;

    static std::shared_ptr<AQPlayerBuffer> initWithAudioWithLength(const std::int16_t* samples, int count);
    static std::shared_ptr<AQPlayerBuffer>
    initWithAudioWithLengthAndDelegate(const std::int16_t* samples, int count,
                                       const std::weak_ptr<AQPlayerBufferDelegate>& delegate);

    // Voice presets (tempo change %, pitch semitones, rate change %): Qoz 0/+8/+15, Hollik 0/+2/-30.
    void convertAudioToQozsVoice();
    void convertAudioToHolliksVoice();
    void convertAudioToCustomVoiceWithTempoAndPitchAndRate(float tempo, float pitch, float rate);
    // There is no Lunessa preset: the request is guarded like the others and converts nothing.
    void convertAudioToLunessasVoice();
    // The background steps of the presets; the custom one reads the custom preset when it runs.
    void convertAudioToQozsVoiceThread();
    void convertAudioToHolliksVoiceThread();
    void convertAudioToCustomVoiceThread();
    // The background step shared by every preset.
    void convertAudioCustomThreadWithTempoAndPitchAndRate(float tempo, float pitch, float rate);
    void cancelProcessing() { m_stopProcessing = true; }
    bool isReady() const { return !m_isProcessing && !m_stopProcessing; }

    int readSamplesPacketsToRead(std::int16_t* buffer, int n) override;
    void closeFile() override;

    // A WAV file (44-byte header, 16-bit mono at appSampleRate()) of the samples.
    static std::vector<std::uint8_t> getWAVDataForBufferWithLen(const std::int16_t* samples, int count);

    bool isProcessed() const { return m_isProcessed; }
    bool isProcessing() const { return m_isProcessing; }
    std::shared_ptr<AQPlayerBufferDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<AQPlayerBufferDelegate>& delegate);
    // The samples; read them only when no conversion runs.
    const std::int16_t* audioBuffer() const { return m_audioBuffer.data(); }
    int audioBufferLen() const { return m_audioBufferLen; }
    float customTempo() const { return m_customTempo; }
    void setCustomTempo(float v) { m_customTempo = v; }
    float customPitch() const { return m_customPitch; }
    void setCustomPitch(float v) { m_customPitch = v; }
    float customRate() const { return m_customRate; }
    void setCustomRate(float v) { m_customRate = v; }
    bool defaultThreadPriority() const { return m_defaultThreadPriority; }
    void setDefaultThreadPriority(bool v) { m_defaultThreadPriority = v; }

private:
    void initInternalWithAudioWithLengthAndDelegate(const std::int16_t* samples, int count,
                                                    const std::weak_ptr<AQPlayerBufferDelegate>& delegate);
    void startConversion(void (AQPlayerBuffer::*step)());

    std::vector<std::int16_t> m_audioBuffer;
    std::atomic<int> m_audioBufferLen{0};
    std::atomic<bool> m_isProcessing{false};
    std::atomic<bool> m_stopProcessing{false};
    std::atomic<bool> m_isProcessed{false};
    std::atomic<float> m_customTempo{0};
    std::atomic<float> m_customPitch{0};
    std::atomic<float> m_customRate{0};
    mutable std::mutex m_delegateMutex;
    std::weak_ptr<AQPlayerBufferDelegate> m_delegate;
    std::atomic<bool> m_defaultThreadPriority{false};
    // Held while the samples are replaced, so a too-early read sees the old or the new ones whole.
    std::mutex m_bufferMutex;
};
