// The cat's cameo: when he comes (the take's length bounds and the odds), the order of his
// animations, the wait for his voice and what drops it.
#include <vector>

#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"

using scenetest::SceneFixture;

namespace {

// Sample rate used both to build takes and as the rate handed to qozMayCome. R / 4 is integer
// division, so the quarter second is 5512 samples and not 5512.5.
constexpr int R = 22050;

// The length is in tenths of a second, so take(15) is 2205 * 15 = 33075 samples, or 1.5 seconds.
// The sign flips after every 40 samples, which gives a loud square wave of about 276 Hz instead of
// silence.
std::shared_ptr<AQPlayerBuffer> take(int seconds10) {
    std::vector<std::int16_t> samples(std::size_t(R / 10 * seconds10));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i / 40) % 2 ? 6000 : -6000);
    return AQPlayerBuffer::initWithAudioWithLength(samples.data(), static_cast<int>(samples.size()));
}

} // namespace

class ParlinoViewControllerCatTest : public SceneFixture {};

struct CatCase {
    const char* name;
    int splitPoint;
    int rawCount;
    std::uint32_t random;
    bool comes;
};

class ParlinoViewControllerCatLengthTest : public ::testing::TestWithParam<CatCase> {};

TEST_P(ParlinoViewControllerCatLengthTest, CatComesAfterASplitTakeOfOneToFiveSeconds) {
    const CatCase& c = GetParam();
    // OneSecondExactly has 22050 + 5512 = 27562 raw samples, and less the 5512 that leaves exactly
    // R, so both length bounds are inclusive. The random value counts by its two low bits: 4 & 3
    // is 0 and refuses, while 1, 3 and 6 let him come, three values in four. A split point of 0
    // refuses whatever the length.
    EXPECT_EQ(ParlinoViewController::qozMayCome(c.splitPoint, c.rawCount, R, c.random), c.comes);
}

// The take the cat repeats is the raw take less its last quarter second (R / 4 = 5512 samples).
INSTANTIATE_TEST_SUITE_P(Scene, ParlinoViewControllerCatLengthTest,
                         ::testing::Values(CatCase{"UnsplitTake", 0, 3 * R, 1, false},
                                           CatCase{"OneSecondExactly", 100, R + R / 4, 1, true},
                                           CatCase{"OneSampleShort", 100, R + R / 4 - 1, 1, false},
                                           CatCase{"FiveSecondsExactly", 100, 5 * R + R / 4, 3, true},
                                           CatCase{"OneSampleOverFive", 100, 5 * R + R / 4 + 1, 1, false},
                                           CatCase{"LowBitsBothZero", 100, 3 * R, 4, false},
                                           CatCase{"LowBitsNotBothZero", 100, 3 * R, 6, true}),
                         [](const ::testing::TestParamInfo<CatCase>& info) { return std::string(info.param.name); });

TEST_F(ParlinoViewControllerCatTest, CatEntersAfterTheAnswerAndTalksWithHisConvertedVoice) {
    EXPECT_TRUE(scene->characterTalkDidFinish());
    EXPECT_NE(current(), scene->animQozEnters()) << "no buffer, no cat";

    auto voice = take(15);
    voice->convertAudioToQozsVoice();
    scene->setQozBuffer(voice);
    // Conversion finishes through the main run loop, so the loop must be pumped here. An
    // unprocessed voice would send the cat to his delay instead of his talk.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return voice->isProcessed(); }));
    EXPECT_TRUE(scene->characterTalkDidFinish());
    EXPECT_EQ(current(), scene->animQozEnters());
    // qozEnters has 5 frames, so six ticks carry it past its end and into the next animation.
    ticks(6);
    EXPECT_EQ(current(), scene->animQozTalks());
    EXPECT_EQ(scene->animQozTalks()->playerBuffer(), voice);
    EXPECT_EQ(scene->rootSoundFile(), voice) << "the cat's voice plays through the scene's root sound";
    // The limit of 60 ticks keeps a talk that does not end from hanging the test; the expectation
    // below fails instead.
    for (int i = 0; i < 60 && current() == scene->animQozTalks(); ++i)
        ticks(1);
    EXPECT_EQ(current(), scene->animQozLeaves()) << "the cat leaves once his voice has played";
}

TEST_F(ParlinoViewControllerCatTest, CatWaitsOnceThenLeavesWithoutAVoiceThatIsNotReady) {
    auto voice = take(15); // never converted: not processed
    scene->setQozBuffer(voice);
    scene->characterTalkDidFinish();
    ticks(6);
    EXPECT_EQ(current(), scene->animQozEntersDelay()) << "one more second of waiting";
    // The delay is one frame repeated 10 times, so eleven ticks run it out.
    ticks(11);
    EXPECT_EQ(current(), scene->animQozLeaves());
    EXPECT_FALSE(scene->qozNoNoNoBuffer());
    EXPECT_FALSE(voice->isReady()) << "the conversion was cancelled";
}

TEST_F(ParlinoViewControllerCatTest, PauseAndANewAnswerDropTheCatsVoice) {
    auto voice = take(15);
    scene->setQozBuffer(voice);
    scene->pauseAnimations();
    EXPECT_FALSE(scene->qozNoNoNoBuffer());
    EXPECT_FALSE(voice->isReady());

    scene->resumeAnimations();
    // The pause cancelled the first take, so the second half needs a fresh one to show that the
    // new answer does the dropping.
    auto next = take(15);
    scene->setQozBuffer(next);
    scene->playTalkAnimation();
    EXPECT_NE(scene->qozNoNoNoBuffer(), next) << "a new answer drops the previous visit";
    EXPECT_FALSE(next->isReady());
}
