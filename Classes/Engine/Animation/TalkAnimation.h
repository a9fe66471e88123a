#pragma once
// The mouth animation: for every 0.1 s tick it shows the frame that matches the loudness of that
// tenth of a second of sound instead of stepping through its frames. The voice processor hands it
// the levels (setAudioChunksCountChunksToRepeatAtEnd) while it builds an answer; once they are used
// up the animation rests on frame 0 until its owner stops it. It runs endlessly.
//
// Owned by the game screen, which plays it on the main thread. The levels arrive on the recorder's
// input thread: a new list replaces the old one whole, never changed after it is published.
#include <memory>
#include <mutex>
#include <vector>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/SoundProcessing.h"

class TalkAnimation : public SoundAnimation, public SoundChunkReceiver {
public:
    using Levels = std::vector<int>;

    static std::shared_ptr<TalkAnimation> animationWithImagesTypeWithFolderName(int type, const std::string& folder);

    // The "talk" folder ("frostelcindra_talk" for that app id), JPEG frames.
    virtual void init() { initWithImagesType(0); }
    void initWithImagesType(int type);
    void initWithImagesTypeWithFolderName(int type, const std::string& folder);
    // type != 0: PNG frames. useDocs has no effect on where frames are found.
    void initWithImagesTypeWithFolderNameUseDocs(int type, const std::string& folder, bool useDocs);

    // From the voice processor (any thread): count is raised to 1; the last chunksToRepeatAtEnd
    // levels (at most count) are appended once more.
    void setAudioChunksCountChunksToRepeatAtEnd(const int* levels, int count, int chunksToRepeatAtEnd) override;
    std::shared_ptr<const Levels> audioChunks() const;
    void setAudioChunks(Levels levels);

    bool isTalkAnimationOutOfSoundBins() const;
    std::optional<std::string> getImageAtIndex(int index) const { return frameAt(index); }
    // Level -> frame: below 4000 a random frame 1 to 4, up to 10023 level / 1024, above that
    // 10 + (level - 10024) / 4400, at most 15.
    virtual int getTalkAnimIndexFromAudioVal(int level) const;
    std::optional<std::string> nextFramePath() override;
    void resetTalkAnimation() { m_totalFramesPlayed = 0; }
    void play(const std::shared_ptr<pf::ImageView>& view) override;
    int totalFramesPlayed() const { return m_totalFramesPlayed; }

private:
    mutable std::mutex m_chunksMutex; // guards the pointer only; the lists are immutable
    std::shared_ptr<const Levels> m_audioChunks;
    int m_totalFramesPlayed = 0;
};
