/*
 * Streams a sound file into the player's mix one block at a time. readSamplesPacketsToRead() picks
 * the frames for a block from the position and the loop settings, fetches them through
 * readFrames() into a scratch block, lowers their level if asked and mixes them over what the
 * destination already holds. The open file and the step from one position to the next are guarded
 * by m_fileMutex. A read that fails or yields no frames closes the file, and after that the source
 * returns 0.
 */
#include "Classes/Engine/Audio/AQPlayerFile.h"

#include <algorithm>
#include <filesystem>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Core/Log.h"

namespace {

// A loop region in frames; end is the first frame after it. At 22050 Hz the second entry covers
// 37486 - 24256 = 13230 frames, or 0.6 s.
struct BuiltInLoop {
    const char* name;
    std::int32_t start;
    std::int32_t end;
};
constexpr BuiltInLoop kBuiltInLoops[] = {
    {"blender.wav", 12943, 82548},
    {"corvo_sprays.wav", 24256, 37486},
};

} // namespace

AQPlayerFile::AQPlayerFile() = default;

AQPlayerFile::~AQPlayerFile() {
    AQPlayerFile::closeFile();
}

std::shared_ptr<AQPlayerFile> AQPlayerFile::initWithPath(const std::string& path) {
    auto source = std::make_shared<AQPlayerFile>();
    source->openFilePath(path);
    return source;
}

bool AQPlayerFile::openFilePath(const std::string& path) {
    // Opened into a local pointer outside the lock, so a slow open does not hold up a read. The
    // file, position and flags are then replaced together under it.
    std::unique_ptr<pf::AudioFile> file;
    const pf::AudioStatus status = pf::AudioFile::open(path, file, appSampleRate(), 1);
    {
        std::lock_guard lock(m_fileMutex);
        m_audioFile = std::move(file);
        m_filePath = path;
        m_currentPacket = 0;
        m_isLooping = false;
        m_isInitialized = status == pf::kAudioNoError;
        m_isDone = !m_isInitialized;
        if (m_isInitialized)
            m_dataFormat = m_audioFile->dataFormat();
    }
    if (!m_isInitialized) {
        pf::Log::error("Error: can't open file (" + formatAudioError(status) + ") " + path);
        return false;
    }
    // Only the last part of the path is compared, so the folder does not matter. A file that is
    // not in the table keeps the loop settings the source already had.
    const std::string name = std::filesystem::path(path).filename().string();
    for (const auto& loop : kBuiltInLoops) {
        if (name == loop.name) {
            m_loopingStartSample = loop.start;
            m_loopingEndSample = loop.end;
            m_loopingStartEndEnabled = true;
        }
    }
    return true;
}

void AQPlayerFile::closeFile() {
    // Waits for a read in progress; a later one finds no file and fails cleanly. Closing twice
    // does no harm.
    std::lock_guard lock(m_fileMutex);
    m_audioFile.reset();
    m_isDone = true;
}

// The caller must hold m_fileMutex. A count of 0 succeeds with nothing read, which lets the loop
// code ask for an empty first or second part.
bool AQPlayerFile::readFrames(std::int64_t pos, int count, std::int16_t* dst, int& got) const {
    got = 0;
    if (count <= 0)
        return true;
    if (!m_audioFile)
        return false;
    // n goes in as the number of frames wanted and comes back as the number read.
    std::uint32_t n = std::uint32_t(count);
    if (m_audioFile->readPackets(pos, n, dst) != pf::kAudioNoError)
        return false;
    got = int(n);
    return true;
}

std::int16_t AQPlayerFile::mixSamples(std::int16_t existing, std::int16_t added) {
    const float x = float(existing) / 32768.0f;
    const float y = float(added) / 32768.0f;
    // Sum minus product keeps two loud positive sounds below full scale; negative pairs take the
    // mirrored form and opposite signs just add, so the mix never leaves [-1, 1] on either side.
    float mixed = x + y;
    // Two samples of 16384 are 0.5 each: 0.5 + 0.5 - 0.25 = 0.75, or 24576. Two of -16384 give
    // -24576, and 16384 with -8192 gives 8192.
    if (x > 0.0f && y > 0.0f)
        mixed -= x * y;
    else if (x < 0.0f && y < 0.0f)
        mixed += x * y;
    const float z = std::clamp(mixed, -1.0f, 1.0f) * 32768.0f;
    // +1.0 does not fit in 16 bits: the largest positive sample stands for it.
    return static_cast<std::int16_t>(std::min(z, 32767.0f));
}

void AQPlayerFile::mixTwoBuffersWithSize(std::int16_t* destination, const std::int16_t* source, int size) const {
    const int up = std::max(m_upsampleFactor.load(), 1);
    for (int i = 0; i < size; ++i)
        for (int u = 0; u < up; ++u) {
            // With factor 2, source[3] lands in destination[6] and [7], so destination needs room
            // for size * up samples.
            std::int16_t& d = destination[i * up + u];
            d = mixSamples(d, source[i]);
        }
}

int AQPlayerFile::readSamplesPacketsToRead(std::int16_t* buffer, int n) {
    if (m_isDone)
        return 0;
    const int up = m_upsampleFactor.load();
    if (up != 0)
        n /= up;
    // Keeps the read within scratch, whatever size the player asks for.
    n = std::clamp(n, 0, kMaxBlock);
    std::int16_t scratch[kMaxBlock];
    int got = 0;
    bool ok = true;
    {
        std::lock_guard lock(m_fileMutex);
        std::int64_t pos = m_currentPacket;
        const std::int32_t loopStart = m_loopingStartSample;
        const std::int32_t loopEnd = m_loopingEndSample;
        // A region that ends before it begins would loop forever over nothing.
        const bool region = loopEnd > loopStart && loopStart >= 0;
        const bool looping = region && (m_loopingStartEndEnabled || m_loopingDoOneMoreLoop ||
                                        m_loopingTouchUpTooEarly || m_loopingGoToStartLoop);
        if (looping) {
            // Holds the loop until this block ends within n frames of the region's end. For
            // blender.wav and n = 1024 the flag drops once pos reaches 80500; if no other flag is
            // set, the next block plays on past the loop.
            if (m_loopingTouchUpTooEarly)
                m_loopingTouchUpTooEarly = std::uint64_t(pos + n) < std::uint64_t(std::int64_t(loopEnd) - n);
            // Jumps back only from beyond the start, and the jump replaces a pending extra loop.
            // The request is used up either way.
            if (m_loopingGoToStartLoop && pos > loopStart) {
                pos = loopStart;
                m_loopingDoOneMoreLoop = false;
            }
            m_loopingGoToStartLoop = false;
            if (pos < std::int64_t(loopEnd) - n) {
                ok = readFrames(pos, n, scratch, got);
                pos += got;
            } else {
                // The block reaches the region's end, so it is joined from two parts without a
                // gap. In blender.wav at 82000 with n = 1024, 548 frames run up to 82548 and 476
                // follow from 12943, leaving pos at 13419.
                if (pos > loopEnd)
                    pos = loopEnd;
                int first = 0, second = 0;
                ok = readFrames(pos, int(loopEnd - pos), scratch, first);
                if (ok)
                    ok = readFrames(loopStart, n - first, scratch + first, second);
                got = first + second;
                pos = std::int64_t(loopStart) + second;
                // The extra loop is one jump back, and this was it. With no other flag set, the
                // sound next runs through the end of the region.
                m_loopingDoOneMoreLoop = false;
            }
        } else if (region && loopStart >= 1 && pos < loopStart && loopStart < pos + n) {
            // Looping is off: the loop region is skipped.
            int first = 0, second = 0;
            // In blender.wav at 12288 with n = 1024, 655 frames lead up to 12943 and 369 follow
            // from 82548, leaving pos at 82917. A position already inside the region plays
            // straight on.
            ok = readFrames(pos, int(loopStart - pos), scratch, first);
            if (ok)
                ok = readFrames(loopEnd, n - first, scratch + first, second);
            got = first + second;
            pos = std::int64_t(loopEnd) + second;
        } else {
            ok = readFrames(pos, n, scratch, got);
            pos += got;
        }
        m_currentPacket = pos;
    }
    // closeFile() takes m_fileMutex itself, so it may be called only after the block above has
    // released it. A short but non-empty read is still mixed.
    if (!ok || got == 0) {
        closeFile();
        return 0;
    }
    // Each step halves the amplitude: a factor of 2 turns 12000 into 3000. The cap of 15 keeps the
    // shift within the width of a sample.
    const int div = std::min(m_divAmplitudeFactor.load(), 15);
    if (div > 0)
        for (int i = 0; i < got; ++i)
            scratch[i] = std::int16_t(scratch[i] >> div);
    // A further quarter on top of the divider: with a factor of 1 as well, 8000 ends as 1000.
    if (m_reduceLoudness)
        for (int i = 0; i < got; ++i)
            scratch[i] = std::int16_t(scratch[i] >> 2);
    mixTwoBuffersWithSize(buffer, scratch, got);
    return up != 0 ? got * up : got;
}

int AQPlayerSilenceLoop::readSamplesPacketsToRead(std::int16_t*, int n) {
    // Reports n frames without touching the buffer, so what other sources mixed there stays. It
    // ends only when m_isDone is set.
    return m_isDone ? 0 : std::max(n, 0);
}
