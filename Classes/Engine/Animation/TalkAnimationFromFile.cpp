/*
 * Reads the first sound as mono samples, reduces each tenth of a second to one loudness level and
 * publishes the levels through TalkAnimation. play does this before the frames start, and
 * nextFramePath ends the run when the levels are used up.
 */
#include "Classes/Engine/Animation/TalkAnimationFromFile.h"

#include <algorithm>
#include <cmath>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/EAFRead.h"
#include "Platform/Core/Log.h"

void TalkAnimationFromFile::init() {
    // The base init sets the repeat count to 0, so the count of 1 has to be set after it.
    TalkAnimation::init();
    setRepeatCount(1);
}

void TalkAnimationFromFile::play(const std::shared_ptr<pf::ImageView>& view) {
    // Runs on the calling thread before the base play, so the first frame already has its level.
    calcAudioChunks();
    TalkAnimation::play(view);
}

std::int64_t TalkAnimationFromFile::readAudioFromFileWithBuffer(const std::string& path,
                                                                std::vector<std::int16_t>& samples) {
    samples.clear();
    EAFRead reader;
    if (reader.openFileForReadSrChannels(path, appSampleRate(), 1) != pf::kAudioNoError)
        return 0;
    std::vector<std::int16_t> block(static_cast<std::size_t>(appSampleRate()) * kMaxSeconds);
    std::int16_t* channels[1] = {block.data()};
    const std::int64_t got = reader.readShortsConsecutiveIntoArray(static_cast<std::int64_t>(block.size()), channels);
    reader.closeFile();
    if (got <= 0)
        return got;
    // Cut to what was really read; on the earlier returns the caller's vector stays empty.
    block.resize(static_cast<std::size_t>(got));
    samples = std::move(block);
    return got;
}

void TalkAnimationFromFile::calcAudioChunksFromFile() {
    if (soundIDs().empty() || !soundIDs().front())
        return;
    const std::string& path = *soundIDs().front();
    std::vector<std::int16_t> samples;
    const std::int64_t got = readAudioFromFileWithBuffer(path, samples);
    if (got <= 0) {
        pf::Log::warningOnce("talk-sound:" + path, "talk animation cannot read its sound " + path);
        return;
    }
    calcAudioChunksFromBufferWithLength(samples.data(), static_cast<int>(got));
}

void TalkAnimationFromFile::calcAudioChunksFromBufferWithLength(const std::int16_t* samples, int count) {
    const int rate = appSampleRate();
    const int chunk = rate / 10;
    if (count < 1 || !samples || chunk < 1)
        return;
    // A tail shorter than one chunk gets no level of its own. At a rate of 16000 a chunk is 1600
    // samples and the threshold 32, so a bin needs 33 samples to count and a few clicks do not
    // open the mouth.
    const int n = count / chunk;
    const int threshold = rate / 500;
    std::vector<int> levels(static_cast<std::size_t>(n + 3), 0);
    for (int i = 0; i < n; ++i) {
        int bins[32] = {};
        for (int s = 0; s < chunk; ++s) {
            const float magnitude = std::fabs(static_cast<float>(samples[i * chunk + s]));
            // A sample of -32768 has magnitude 32768 and would land in bin 32, past the array,
            // without the limit of 31.
            ++bins[std::min(static_cast<int>(magnitude / 1024.0f), 31)];
        }
        int level = 0;
        // Searched from the loudest bin down, so the first one over the threshold wins; if none
        // is, the level is 0.
        for (int b = 31; b >= 0; --b) {
            if (bins[b] > threshold) {
                level = b;
                break;
            }
        }
        // Bin 5 becomes 5120, which the base mapping turns back into frame 5; bin 3 becomes 3072
        // and falls in its random quiet range.
        levels[static_cast<std::size_t>(i)] = level * 1024;
    }
    setAudioChunksCountChunksToRepeatAtEnd(levels.data(), n + 3, 0);
}

std::optional<std::string> TalkAnimationFromFile::nextFramePath() {
    // Never runs out of frames by count: only the levels end the run.
    setCurrentFrame(1);
    // Tested before the base call, which would answer frame 0 without end once the levels run out.
    if (isTalkAnimationOutOfSoundBins())
        return std::nullopt;
    return TalkAnimation::nextFramePath();
}
