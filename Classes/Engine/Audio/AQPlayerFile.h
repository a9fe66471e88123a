#pragma once
// A sound file as a mixing source of the output player (AQPlayer): its samples are mixed into each
// buffer the player fills, with an optional loop region, an amplitude divider and an up-sample
// factor. The base of the memory source (AQPlayerBuffer) and of the endless silence
// (AQPlayerSilenceLoop). Shared (std::shared_ptr) between its owner and the players that mix it.
// readSamplesPacketsToRead() runs on the output queue's thread; the flags and loop settings may be
// changed from the main thread meanwhile (they are atomic); closing the file is safe from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Audio/AudioFormat.h"

namespace pf {
class AudioFile;
}

class AQPlayerFile : public std::enable_shared_from_this<AQPlayerFile> {
public:
    AQPlayerFile();
    virtual ~AQPlayerFile();
    AQPlayerFile(const AQPlayerFile&) = delete;
    AQPlayerFile& operator=(const AQPlayerFile&) = delete;

    // A source over the file; when it cannot be opened the source is done from the start.
    static std::shared_ptr<AQPlayerFile> initWithPath(const std::string& path);
    // Opens the file as app-format sound (converted to appSampleRate() mono when it is not).
    bool openFilePath(const std::string& path);

    // ---- The mixing-source operations ------------------------------------------------------------
    // Mixes up to n frames into buffer; returns the frames produced (0 when done).
    virtual int readSamplesPacketsToRead(std::int16_t* buffer, int n);
    virtual bool isDone() const { return m_isDone.load(); }
    virtual void closeFile();

    // One sample mixed over another: z = x + y - x*y on [-1, 1] floats, back to 16 bits.
    static std::int16_t mixSamples(std::int16_t existing, std::int16_t added);
    // Mixes size samples of source into destination, each written max(upsampleFactor, 1) times.
    void mixTwoBuffersWithSize(std::int16_t* destination, const std::int16_t* source, int size) const;

    // ---- Accessors -------------------------------------------------------------------------------
    const std::string& filePath() const { return m_filePath; }
    bool isInitialized() const { return m_isInitialized; }
    bool isLooping() const { return m_isLooping.load(); }
    void setIsLooping(bool v) { m_isLooping.store(v); }
    std::int32_t loopingStartSample() const { return m_loopingStartSample.load(); }
    void setLoopingStartSample(std::int32_t v) { m_loopingStartSample.store(v); }
    std::int32_t loopingEndSample() const { return m_loopingEndSample.load(); }
    void setLoopingEndSample(std::int32_t v) { m_loopingEndSample.store(v); }
    bool loopingStartEndEnabled() const { return m_loopingStartEndEnabled.load(); }
    void setLoopingStartEndEnabled(bool v) { m_loopingStartEndEnabled.store(v); }
    bool loopingDoOneMoreLoop() const { return m_loopingDoOneMoreLoop.load(); }
    void setLoopingDoOneMoreLoop(bool v) { m_loopingDoOneMoreLoop.store(v); }
    bool loopingTouchUpTooEarly() const { return m_loopingTouchUpTooEarly.load(); }
    void setLoopingTouchUpTooEarly(bool v) { m_loopingTouchUpTooEarly.store(v); }
    bool loopingGoToStartLoop() const { return m_loopingGoToStartLoop.load(); }
    void setLoopingGoToStartLoop(bool v) { m_loopingGoToStartLoop.store(v); }
    bool isRootSound() const { return m_isRootSound.load(); }
    void setIsRootSound(bool v) { m_isRootSound.store(v); }
    bool reduceLoudness() const { return m_reduceLoudness.load(); }
    void setReduceLoudness(bool v) { m_reduceLoudness.store(v); }
    std::int32_t upsampleFactor() const { return m_upsampleFactor.load(); }
    void setUpsampleFactor(std::int32_t v) { m_upsampleFactor.store(v); }
    std::int32_t divAmplitudeFactor() const { return m_divAmplitudeFactor.load(); }
    void setDivAmplitudeFactor(std::int32_t v) { m_divAmplitudeFactor.store(v); }
    // Read position, in frames of the file.
    std::int64_t currentPacket() const { return m_currentPacket.load(); }

protected:
    // Largest block a source mixes at once (the player asks for 1024).
    static constexpr int kMaxBlock = 4096;

    std::unique_ptr<pf::AudioFile> m_audioFile;
    std::string m_filePath;
    pf::AudioStreamDescription m_dataFormat{};
    bool m_isInitialized = false;
    std::uint32_t m_numPacketsToRead = 0;
    std::atomic<std::int64_t> m_currentPacket{0};
    std::atomic<bool> m_isRunning{false};
    std::atomic<bool> m_isDone{false};
    std::atomic<bool> m_isLooping{false};
    std::atomic<std::int32_t> m_loopingStartSample{0};
    std::atomic<std::int32_t> m_loopingEndSample{0};
    std::atomic<bool> m_loopingStartEndEnabled{false};
    std::atomic<bool> m_loopingDoOneMoreLoop{false};
    std::atomic<bool> m_loopingTouchUpTooEarly{false};
    std::atomic<bool> m_loopingGoToStartLoop{false};
    std::atomic<bool> m_isRootSound{false};
    std::atomic<bool> m_reduceLoudness{false};
    std::atomic<std::int32_t> m_upsampleFactor{0};
    std::atomic<std::int32_t> m_divAmplitudeFactor{0};
    // Guards the open file against a close from another thread during a read.
    mutable std::mutex m_fileMutex;

private:
    // Reads up to count frames at pos into dst; false on a read failure.
    bool readFrames(std::int64_t pos, int count, std::int16_t* dst, int& got) const;
};

// Endless silence: keeps the player (and the recording's sound) running while it is in the list.
class AQPlayerSilenceLoop : public AQPlayerFile {
public:
    int readSamplesPacketsToRead(std::int16_t* buffer, int n) override;
};
