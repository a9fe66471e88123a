/*
 * Exercises a byte-bounded image cache, first alone and then through the sound animation's static
 * loader that fills it. Images enter at the front of a key list and leave from the back when a new
 * one would reach the bound, with sizes estimated from points at four bytes each. The loader tests
 * write real files, and they cover the shared cache being created on loading, dropped by clearing
 * static content and left out when caching is disabled.
 */
#include "Classes/Engine/Animation/MemImageCache.h"
#include "AnimationTestSupport.h"

using namespace animtest;

namespace {

// 5 x 5 points: 100 bytes by the cache's estimate.
std::shared_ptr<pf::Image> image100() {
    return pf::Image::filled(5, 5, pf::Color::black());
}

// Copies the keys, newest first, into a vector so that order and content can be compared in one
// step.
std::vector<std::string> keysOf(const MemImageCache& c) {
    return {c.keys().begin(), c.keys().end()};
}

TEST(MemImageCacheTest, EvictsTheOldestWhenTheBoundWouldBeCrossed) {
    MemImageCache cache(1000);
    for (int i = 0; i < 9; ++i)
        cache.addImageForKey(image100(), "k" + std::to_string(i));
    EXPECT_EQ(cache.count(), 9u);
    EXPECT_EQ(cache.currentBytes(), 900);

    // 900 + 100 reaches the bound of 1000, and reaching it already counts as too much. The oldest
    // image goes, and the total stays at 900.
    cache.addImageForKey(image100(), "k9");
    EXPECT_EQ(cache.count(), 9u);
    EXPECT_FALSE(cache.contains("k0"));
    EXPECT_EQ(cache.currentBytes(), 900);
    for (int i = 10; i < 15; ++i) {
        cache.addImageForKey(image100(), "k" + std::to_string(i));
        // Adding k10 pushes out k1, adding k11 pushes out k2, and so on, always nine keys back.
        EXPECT_FALSE(cache.contains("k" + std::to_string(i - 9)));
        EXPECT_EQ(cache.currentBytes(), 900);
    }
    EXPECT_EQ(cache.keys().front(), "k14");
}

TEST(MemImageCacheTest, ExistingKeyAndHitsWithoutLruChangeNothing) {
    MemImageCache cache(1000);
    auto first = image100();
    cache.addImageForKey(first, "a");
    cache.addImageForKey(image100(), "b");
    // A second image under a held key is ignored: the first image stays, its place in the order
    // stays, and its bytes are not counted twice.
    cache.addImageForKey(image100(), "a");
    EXPECT_EQ(keysOf(cache), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(cache.getImage("a"), first);
    EXPECT_EQ(cache.currentBytes(), 200);
    EXPECT_EQ(keysOf(cache), (std::vector<std::string>{"b", "a"}));

    cache.addImageForKey(nullptr, "nil");
    EXPECT_FALSE(cache.contains("nil"));
    EXPECT_EQ(cache.getImage("nope"), nullptr);
}

TEST(MemImageCacheTest, LruHitProtectsAnImageFromEviction) {
    for (bool lru : {false, true}) {
        MemImageCache cache(300);
        cache.setUseLRU(lru);
        cache.addImageForKey(image100(), "old");
        cache.addImageForKey(image100(), "mid");
        // The lookup is the only difference between the passes. With LRU on it moves "old" to the
        // front, leaving "mid" as the one to evict; with it off, age since insertion decides.
        cache.getImage("old");
        cache.addImageForKey(image100(), "new"); // 300 + 100 > 300: one goes
        EXPECT_EQ(cache.contains("old"), lru);
        EXPECT_EQ(cache.contains("mid"), !lru);
    }
}

TEST(MemImageCacheTest, ImageOverHalfTheBoundClearsTheRestAndStays) {
    MemImageCache cache(1000);
    cache.addImageForKey(image100(), "a");
    cache.addImageForKey(image100(), "b");
    auto big = pf::Image::filled(12, 12, pf::Color::black()); // 576 bytes
    // All three would fit, since 200 + 576 = 776, but an image above half the bound, here 500,
    // clears the others anyway.
    cache.addImageForKey(big, "big");
    EXPECT_EQ(keysOf(cache), (std::vector<std::string>{"big"}));
    EXPECT_EQ(cache.currentBytes(), 576);
    EXPECT_EQ(MemImageCache::getImageMemBytes(nullptr), 0);
    // Points, not pixels: a scale-2 image of 10 x 10 pixels counts 5 x 5 points.
    auto retina = pf::Image::fromPixels(10, 10, std::vector<std::uint8_t>(400, 0), 2.0);
    EXPECT_EQ(MemImageCache::getImageMemBytes(retina.get()), 100);

    // Besides emptying the cache this sets its limit to zero.
    cache.removeLastObjectAndSetMemoryBarrier();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.maxBytesLimit(), 0);
}

class MemImageCacheLoadTest : public AnimationFixture {};

TEST_F(MemImageCacheLoadTest, FramesOfDifferentFoldersNeverShareAKey) {
    // "ab/c.png" and "a/bc.png" joined without a separator would both read "abc.png".
    const std::string ab = folderPath("ab"), a = folderPath("a");
    pf::createDirectories(ab);
    pf::createDirectories(a);
    pf::Image::filled(2, 2, frameColor(1))->writePng(pf::joinPath(ab, "c.png"));
    pf::Image::filled(2, 2, frameColor(2))->writePng(pf::joinPath(a, "bc.png"));
    EXPECT_EQ(frameIndexOf(SoundAnimation::loadCachedImageWithPath(pf::joinPath(ab, "c.png"))), 1);
    EXPECT_EQ(frameIndexOf(SoundAnimation::loadCachedImageWithPath(pf::joinPath(a, "bc.png"))), 2);
    // Loading the first path again must return its own image and leave the count at two.
    EXPECT_EQ(frameIndexOf(SoundAnimation::loadCachedImageWithPath(pf::joinPath(ab, "c.png"))), 1);
    ASSERT_NE(SoundAnimation::imageCache(), nullptr);
    EXPECT_EQ(SoundAnimation::imageCache()->count(), 2u);
    // 100 * 1024 * 1024 bytes.
    EXPECT_EQ(SoundAnimation::imageCache()->maxBytesLimit(), 104857600);
}

TEST_F(MemImageCacheLoadTest, CachedAnimationDecodesEachFrameOnce) {
    const auto paths = makeFolder("cached", 3);
    auto anim = makeAnimation<SoundAnimation>("cached");
    anim->setIsCachedAnimation(true);
    anim->setRepeatCount(2);
    anim->play(m_view);
    const auto firstShown = m_view->image();
    runFor(0.5);
    ASSERT_NE(SoundAnimation::imageCache(), nullptr);
    EXPECT_EQ(SoundAnimation::imageCache()->count(), 3u);
    // The same decoded image is shown again on the second pass.
    EXPECT_EQ(SoundAnimation::loadCachedImageWithPath(paths[0]), firstShown);

    SoundAnimation::clearStaticContent();
    EXPECT_EQ(SoundAnimation::imageCache(), nullptr);
    // With caching off, frames still load but no cache object is created for them.
    SoundAnimation::enableImageCache(false);
    EXPECT_EQ(frameIndexOf(SoundAnimation::loadCachedImageWithPath(paths[1])), 1);
    EXPECT_EQ(SoundAnimation::imageCache(), nullptr);
}

TEST_F(MemImageCacheLoadTest, UndecodableFileIsNotCachedAndIsTriedAgain) {
    const std::string dir = folderPath("late");
    pf::createDirectories(dir);
    const std::string path = pf::joinPath(dir, "f.png");
    writeText(path, "not an image");
    EXPECT_EQ(SoundAnimation::loadCachedImageWithPath(path), nullptr);
    // The failed load has created the cache but put nothing in it, so the repaired file is read on
    // the next call.
    EXPECT_EQ(SoundAnimation::imageCache()->count(), 0u);
    pf::Image::filled(2, 2, frameColor(7))->writePng(path);
    EXPECT_EQ(frameIndexOf(SoundAnimation::loadCachedImageWithPath(path)), 7);
    EXPECT_EQ(warningsContaining(path), 1);
}

} // namespace
