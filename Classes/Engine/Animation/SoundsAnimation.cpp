/*
 * Plays sounds tied to single frame numbers while the animation advances. A map from frame number
 * to a sound list or a permutation generator is filled by the setter. Each step then runs the base
 * step first and looks up the frame number it leaves in m_currentFrame; a frame without an entry
 * is silent.
 */
#include "Classes/Engine/Animation/SoundsAnimation.h"

#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"

std::shared_ptr<SoundsAnimation> SoundsAnimation::animationWithFolder(const std::string& name) {
    return makeWith<SoundsAnimation>([&](SoundsAnimation& a) { a.initWithFolder(name); });
}

void SoundsAnimation::initWithFolder(const std::string& name) {
    // One null-marker sound: the base sound step runs but plays nothing.
    initWithFolderWithSounds(name, SoundList{std::nullopt});
    m_soundFrameStart = -1;
}

// Each call replaces what the frame had, so setting a permutation again starts a new generator
// instead of continuing the old one.
void SoundsAnimation::setSoundsForFrameSoundNamesUsePermutations(int frame, const SoundList& names,
                                                                 bool usePermutations) {
    if (names.empty()) {
        m_soundsByFrame.erase(frame);
        return;
    }
    SoundList paths = getSoundPathsFromNames(names);
    if (usePermutations)
        m_soundsByFrame[frame] = std::make_unique<PermutationGenerator<SoundName>>(std::move(paths));
    else
        m_soundsByFrame[frame] = std::move(paths);
}

void SoundsAnimation::playSoundForFrame(int frame) {
    auto it = m_soundsByFrame.find(frame);
    if (it == m_soundsByFrame.end())
        return;
    // A plain list gets a random pick; otherwise the variant holds a generator. Its nextObject
    // wraps a name that may itself be null, and value_or flattens both kinds of "none" into one
    // null name for the audio call.
    if (auto* list = std::get_if<SoundList>(&it->second))
        playRandomSoundOf(*this, *list);
    else if (auto& gen = std::get<1>(it->second))
        audioQueuePlayFile(gen->nextObject().value_or(std::nullopt));
}

std::optional<std::string> SoundsAnimation::nextFramePath() {
    auto path = SoundAnimation::nextFramePath();
    playSound();
    return path;
}

void SoundsAnimation::playSound() {
    playSoundForFrame(m_currentFrame);
}
