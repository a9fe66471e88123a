#pragma once
// A random-repeated animation whose span repeats until the owner sets stopLooping (the poke and
// spray loops that run while the finger stays down); then the end part plays. Main thread only.
#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"

class InfiniteRepeatedAnimation : public RandomRepeatedAnimation {
public:
    static std::shared_ptr<InfiniteRepeatedAnimation>
    animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name, const SoundList& start,
                                                                    const SoundList& repeat, const SoundList& end);
    static std::shared_ptr<InfiniteRepeatedAnimation>
    animationWithFolderFromFrameToFrameWithSounds(const std::string& name, int from, int to, const SoundList& sounds);

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;

    bool stopLooping() const { return m_stopLooping; }
    void setStopLooping(bool v) { m_stopLooping = v; }
    bool skipLoop() const { return m_skipLoop; }
    void setSkipLoop(bool v) { m_skipLoop = v; }
    bool doOneMore() const { return m_doOneMore; }
    void setDoOneMore(bool v) { m_doOneMore = v; }

private:
    bool m_stopLooping = false;
    bool m_skipLoop = false;
    bool m_doOneMore = false;
};
