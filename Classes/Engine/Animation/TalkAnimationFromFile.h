#pragma once
// A talk animation that computes its mouth levels itself, from up to 15 s of its first sound file,
// when it starts; it ends by itself once the levels are used up. Main thread only.
#include <cstdint>

#include "Classes/Engine/Animation/TalkAnimation.h"

class TalkAnimationFromFile : public TalkAnimation {
public:
    static constexpr int kMaxSeconds = 15;

    void init() override;
    void play(const std::shared_ptr<pf::ImageView>& view) override;
    virtual void calcAudioChunks() { calcAudioChunksFromFile(); }
    // A missing or unreadable first sound leaves the levels as they are (logged once).
    void calcAudioChunksFromFile();
    // One level per whole 0.1 s of samples (the loudest 1024-wide bin holding more than rate / 500
    // samples, times 1024), then three zero levels.
    void calcAudioChunksFromBufferWithLength(const std::int16_t* samples, int count);
    // Up to 15 s of the file at the app's rate: the number of samples (0 when the file cannot be
    // opened or holds nothing, the reader's negative status on a read error).
    static std::int64_t readAudioFromFileWithBuffer(const std::string& path, std::vector<std::int16_t>& samples);
    std::optional<std::string> nextFramePath() override;
};
