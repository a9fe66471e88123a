/*
 * Turns a list of loudness levels, one per frame, into the path of the mouth image to show. A
 * writer builds a complete list and swaps its pointer in under the mutex. nextFramePath takes its
 * own reference to that list and walks it with m_totalFramesPlayed, which play sets back to zero.
 * With no list, or past its end, the answer is frame 0.
 */
#include "Classes/Engine/Animation/TalkAnimation.h"

#include <algorithm>

#include "Classes/Engine/Animation/AnimationRandom.h"
#include "Classes/Game/MurrelAppDelegate.h"

std::shared_ptr<TalkAnimation> TalkAnimation::animationWithImagesTypeWithFolderName(int type,
                                                                                    const std::string& folder) {
    return makeWith<TalkAnimation>([&](TalkAnimation& a) { a.initWithImagesTypeWithFolderName(type, folder); });
}

void TalkAnimation::initWithImagesType(int type) {
    const bool frostel = MurrelAppDelegate::getDelegate()->currentAppID() == "FrostelCindra";
    initWithImagesTypeWithFolderName(type, frostel ? "frostelcindra_talk" : "talk");
}

void TalkAnimation::initWithImagesTypeWithFolderName(int type, const std::string& folder) {
    initWithImagesTypeWithFolderNameUseDocs(type, folder, false);
}

void TalkAnimation::initWithImagesTypeWithFolderNameUseDocs(int type, const std::string& folder, bool useDocs) {
    m_loadPngImages = type != 0;
    setRepeatCount(0);
    m_useDocsFolder = useDocs;
    setImagesFolderName(folder);
    setImages(getImagesFromFolder(folder));
}

void TalkAnimation::setAudioChunksCountChunksToRepeatAtEnd(const int* levels, int count, int chunksToRepeatAtEnd) {
    // A null levels pointer yields entries of -1, which getTalkAnimIndexFromAudioVal treats as
    // quiet, so the mouth still moves. With count 5 and 2 to repeat, entries 3 and 4 are copied to
    // the end and the list holds 7.
    count = std::max(count, 1);
    const int repeat = std::clamp(chunksToRepeatAtEnd, 0, count);
    auto list = std::make_shared<Levels>();
    list->reserve(static_cast<std::size_t>(count + repeat));
    for (int i = 0; i < count; ++i)
        list->push_back(levels ? levels[i] : -1);
    for (int i = count - repeat; i < count; ++i)
        list->push_back((*list)[static_cast<std::size_t>(i)]);
    // The list is finished before the lock is taken, so a reader waits only for the pointer swap.
    std::lock_guard lock(m_chunksMutex);
    m_audioChunks = std::move(list);
}

std::shared_ptr<const TalkAnimation::Levels> TalkAnimation::audioChunks() const {
    // The returned reference keeps the old list alive for its reader when a writer replaces it.
    std::lock_guard lock(m_chunksMutex);
    return m_audioChunks;
}

void TalkAnimation::setAudioChunks(Levels levels) {
    auto list = std::make_shared<const Levels>(std::move(levels));
    std::lock_guard lock(m_chunksMutex);
    m_audioChunks = std::move(list);
}

bool TalkAnimation::isTalkAnimationOutOfSoundBins() const {
    const auto levels = audioChunks();
    // A missing list counts as length 0, so the animation is out of levels at once.
    return m_totalFramesPlayed >= (levels ? static_cast<int>(levels->size()) : 0);
}

int TalkAnimation::getTalkAnimIndexFromAudioVal(int level) const {
    if (level < 4000)
        return 1 + anim::randomBelow(4);
    // 4000 gives frame 3 and 10023 gives frame 9; 10024 then starts the coarser steps at frame 10.
    // The cap matters from 36424 on, where the division would reach 16.
    if (level <= 10023)
        return level / 1024;
    return std::min(10 + (level - 10024) / 4400, 15);
}

std::optional<std::string> TalkAnimation::nextFramePath() {
    // The bounds test and the read below use this one snapshot, so a list swapped in between them
    // cannot make the index invalid.
    const auto levels = audioChunks();
    if (!levels || m_totalFramesPlayed >= static_cast<int>(levels->size()))
        return getImageAtIndex(0);
    const int level = (*levels)[static_cast<std::size_t>(m_totalFramesPlayed)];
    ++m_totalFramesPlayed;
    return getImageAtIndex(getTalkAnimIndexFromAudioVal(level));
}

void TalkAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    // Without this a second play would go on from the position where the first one ended.
    resetTalkAnimation();
    SoundAnimation::play(view);
}
