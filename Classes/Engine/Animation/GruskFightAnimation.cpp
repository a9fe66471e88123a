#include "Classes/Engine/Animation/GruskFightAnimation.h"

std::shared_ptr<GruskFightAnimation> GruskFightAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                        const SoundList& sounds) {
    return makeWith<GruskFightAnimation>([&](GruskFightAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

void GruskFightAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    // Where the previous run left the index: in the middle means a restart.
    m_isRepeatedAnimation = m_currentFrame >= 1 && m_currentFrame <= frameCount() - 1;
    SoundAnimation::play(view);
}

std::optional<std::string> GruskFightAnimation::nextFramePath() {
    if (m_isRepeatedAnimation) {
        if (m_currentFrame == kSoundFrame + 1)
            m_isRepeatedAnimation = false;
        m_currentFrame = kSoundFrame;
    }
    if (m_currentFrame == kSoundFrame)
        playSound();
    return frameAt(m_currentFrame);
}
