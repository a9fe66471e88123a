// Frame-list editing of the frame animation: each operation builds a new list from this
// animation's frames and another animation's, and stores it with setImages.
#include <algorithm>

#include "Classes/Engine/Animation/SoundAnimation.h"

// Clamps index into 0..size, so -3 inserts at the front and 9 on a list of 4 appends. The new list
// is built on a copy, so frames may refer to m_images itself, as when an animation is appended to
// itself.
void SoundAnimation::insertFrames(int index, const std::vector<std::string>& frames) {
    std::vector<std::string> list = m_images;
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), frames.begin(), frames.end());
    setImages(std::move(list));
}

// Takes the half-open range [from, to) of other, cut to the frames it has: from 2, to 5 on 4
// frames gives frames 2 and 3. A range that ends up empty inserts nothing, yet setImages still
// runs with the unchanged list.
void SoundAnimation::extendAnimationAtFrameWithAnimationFromFrameToFrame(int index, const SoundAnimation& other,
                                                                         int from, int to) {
    const int end = std::min(to, other.frameCount());
    std::vector<std::string> frames;
    for (int i = std::max(from, 0); i < end; ++i)
        frames.push_back(other.m_images[static_cast<std::size_t>(i)]);
    insertFrames(index, frames);
}

void SoundAnimation::extendAnimationAtBeginningWithAnimationFromFrameToFrame(const SoundAnimation& other, int from,
                                                                             int to) {
    extendAnimationAtFrameWithAnimationFromFrameToFrame(0, other, from, to);
}

void SoundAnimation::extendAnimationAtEndWithAnimationFromFrameToFrame(const SoundAnimation& other, int from, int to) {
    extendAnimationAtFrameWithAnimationFromFrameToFrame(frameCount(), other, from, to);
}

void SoundAnimation::extendAnimationAtEndWithAnimationAndAnimationFrameCount(const SoundAnimation& other, int frame,
                                                                             int count) {
    // Before the current last frame, so the animation keeps ending on its own last frame.
    extendAnimationAtFrameWithAnimationAndAnimationFrameCount(std::max(frameCount() - 1, 0), other, frame, count);
}

// Inserts count copies of one frame of other, found by frameAt.
void SoundAnimation::extendAnimationAtFrameWithAnimationAndAnimationFrameCount(int index, const SoundAnimation& other,
                                                                               int frame, int count) {
    const auto path = other.frameAt(frame);
    // Returns before setImages when there is no such frame or nothing to add. The count test must
    // also come before the cast below, where a negative count would turn into a huge unsigned
    // size.
    if (!path || count < 1)
        return;
    insertFrames(index, std::vector<std::string>(static_cast<std::size_t>(count), *path));
}

// Appends the last lastFrames frames repeat times. With A B C, lastFrames 2 and repeat 2 the
// result is A B C B C B C. A repeat of 0 or less stores the same frames again.
void SoundAnimation::extendAnimationAtEndWithLastFramesRepeat(int lastFrames, int repeat) {
    const int n = std::clamp(lastFrames, 0, frameCount());
    // The clamp above keeps end() - n inside the list. The tail is copied once before the loop, so
    // each round appends the same frames however long the list has grown.
    std::vector<std::string> tail(m_images.end() - n, m_images.end());
    std::vector<std::string> list = m_images;
    for (int r = 0; r < repeat; ++r)
        list.insert(list.end(), tail.begin(), tail.end());
    setImages(std::move(list));
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other) {
    insertFrames(0, other.m_images);
}

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other) {
    insertFrames(frameCount(), other.m_images);
}

// Reverse iterators copy all of other's frames, last one included: appending A B C reversed to
// itself gives A B C C B A, with C twice at the turn.
void SoundAnimation::extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other) {
    insertFrames(frameCount(), std::vector<std::string>(other.m_images.rbegin(), other.m_images.rend()));
}

void SoundAnimation::extendAnimationAtBeginningWithFrameAndCount(const std::string& path, int count) {
    if (count > 0)
        insertFrames(0, std::vector<std::string>(static_cast<std::size_t>(count), path));
}

void SoundAnimation::extendAnimationAtEndWithFrameAndCount(const std::string& path, int count) {
    if (count > 0)
        insertFrames(frameCount(), std::vector<std::string>(static_cast<std::size_t>(count), path));
}

// The copies go in front of the original, which stays. A B C with index 1 and count 2 becomes A B
// B B C, so count is the number of extra showings, not the total.
void SoundAnimation::extendFrameAtIndexAndRepeadCount(int index, int count) {
    const auto path = frameAt(index);
    if (path && count > 0)
        insertFrames(index, std::vector<std::string>(static_cast<std::size_t>(count), *path));
}

// Here count is how many leading frames to keep, not how many to remove: 5 frames with count 3
// keep 0 to 2 and return 3 and 4. A negative count removes all of them; one past the end removes
// none and returns an empty list.
std::vector<std::string> SoundAnimation::deleteAnimationFramesFrom(int count) {
    const int keep = std::clamp(count, 0, frameCount());
    // Copied out before setImages replaces the list these iterators point into.
    std::vector<std::string> removed(m_images.begin() + keep, m_images.end());
    setImages(std::vector<std::string>(m_images.begin(), m_images.begin() + keep));
    return removed;
}
