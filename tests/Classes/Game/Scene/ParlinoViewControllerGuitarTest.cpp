// The guitar: the start, the riff's strums with their sounds, the end poses, the silence that keeps
// the player running, and the ad placed at the guitar.
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"

using scenetest::SceneFixture;

// Each test drives the scene through touchCorvoGuitar() and simulated frames from ticks(), then
// compares the animation on screen, its first sound name and the scene's guitar flags with what
// that point of the play calls for.
class ParlinoViewControllerGuitarTest : public SceneFixture {
protected:
    // The sound name the animation on screen was given for this strum.
    std::string strumSound() const {
        // The list holds pointers that may be null. An empty list or a null first entry gives an
        // empty string, so an animation without sound shows up as a plain mismatch and nothing
        // null is dereferenced.
        const auto& names = current()->soundFilenames();
        return names.empty() || !names.front() ? std::string() : *names.front();
    }
};

TEST_F(ParlinoViewControllerGuitarTest, StartThenThirteenStrumsFollowTheRiffAndWrap) {
    scene->touchCorvoGuitar();
    ASSERT_EQ(current(), scene->animCorvoGuitarStart());
    EXPECT_EQ(strumSound(), "guitar01");
    EXPECT_EQ(*current()->soundIDs().front(), SoundAnimation::getSoundPath("guitar01"));
    EXPECT_TRUE(scene->isGuitarAnimationPlaying());
    ASSERT_TRUE(scene->silenceLoopSound());
    // Comparing the whole vector checks the position name and also that the first touch asked for
    // exactly one ad.
    EXPECT_EQ(scene->premiumAds, std::vector<std::string>{"y4_ad_pos_guitar_button"});

    struct Strum {
        std::shared_ptr<SoundAnimation> animation;
        const char* sound;
        bool high;
    };
    const auto low = scene->animCorvoGuitarLowLoop(), high = scene->animCorvoGuitarHighLoop(),
               end = scene->animCorvoGuitarEndTone();
    // The start already played guitar01, so the table runs from guitar02 to guitar12 and then
    // wraps. The eleventh strum is the end tone, and the twelfth is guitar01 again, this time
    // played by the low loop and not by the start animation.
    const std::vector<Strum> expected = {{low, "guitar02", false}, {low, "guitar03", false}, {high, "guitar04", true},
                                         {high, "guitar05", true}, {high, "guitar06", true}, {low, "guitar07", false},
                                         {low, "guitar08", false}, {low, "guitar09", false}, {low, "guitar10", false},
                                         {high, "guitar11", true}, {end, "guitar12", false}, {low, "guitar01", false},
                                         {low, "guitar02", false}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("strum " + std::to_string(i + 1));
        // One frame between touches keeps the play going. The next test lets 15 frames pass
        // without a tap, and that brings the end pose.
        ticks(1);
        scene->touchCorvoGuitar();
        EXPECT_EQ(current(), expected[i].animation);
        EXPECT_EQ(strumSound(), expected[i].sound);
        EXPECT_EQ(scene->isGuitarPossitionHigh(), expected[i].high);
    }
    // The first touch and the thirteen strums, with the wrap back to guitar01 among them, still
    // leave a single request.
    EXPECT_EQ(scene->premiumAds.size(), 1u) << "the ad is offered only when the guitar is picked up";
}

TEST_F(ParlinoViewControllerGuitarTest, TapsStopAndTheParrotEndsInThePoseOfTheLastStep) {
    scene->touchCorvoGuitar();
    for (int i = 0; i < 3; ++i) // steps 1, 2 and 3 ("l", "l", "h")
        scene->touchCorvoGuitar();
    // The third strum is guitar04 in the high position. The end pose depends on the position of
    // the last strum, so this must hold before the frames run on.
    ASSERT_TRUE(scene->isGuitarPossitionHigh());
    ticks(15);
    EXPECT_EQ(current(), scene->animPlaysGuitarHighEnd());
    EXPECT_FALSE(scene->isGuitarAnimationPlaying()) << "play ends as the end pose starts";
    EXPECT_FALSE(scene->silenceLoopSound());

    // A tap during the end pose picks the guitar up again from the first sound.
    scene->touchCorvoGuitar();
    EXPECT_EQ(current(), scene->animCorvoGuitarStart());
    EXPECT_EQ(strumSound(), "guitar01");
    // No strum follows the restart, so the position is low again and the low end pose comes. The
    // high position of the earlier play is not carried over.
    ticks(15);
    EXPECT_EQ(current(), scene->animPlaysGuitarLowEnd());
}

TEST_F(ParlinoViewControllerGuitarTest, SilenceKeepsThePlayerRunningBetweenStrums) {
    scene->touchCorvoGuitar();
    ASSERT_TRUE(player());
    scene->stopPlayingAudio();
    EXPECT_FALSE(scene->rootSoundFile());
    // With the strum's sound stopped, the one source left in the player is the silence loop.
    EXPECT_EQ(player()->sourceCount(), 1u);
    EXPECT_TRUE(player()->isPlaying());
    // Any other animation ends the play and its silence.
    scene->playAnimation(scene->animCorvoPokeHead());
    EXPECT_FALSE(scene->isGuitarAnimationPlaying());
    EXPECT_FALSE(scene->silenceLoopSound());
}

TEST_F(ParlinoViewControllerGuitarTest, AdShownAtTheGuitarStartsNothing) {
    scene->premiumAdShown = true;
    // This keeps the animation that was running, so that the check below can tell that the touch
    // replaced nothing.
    const auto before = current();
    scene->touchCorvoGuitar();
    EXPECT_EQ(current(), before);
    EXPECT_FALSE(scene->isGuitarAnimationPlaying());
    EXPECT_FALSE(scene->silenceLoopSound());
}

TEST_F(ParlinoViewControllerGuitarTest, HeadZoneMovesWithTheGuitar) {
    // The centre of the ordinary head zone is taken before the guitar comes out, because the
    // parrot's head is reached through another zone while it plays.
    const pf::Point head = scene->btnCorvoHead().center();
    scene->touchCorvoGuitar();
    auto t = std::make_shared<TouchS>();
    t->setIsTouchUp(true);
    // During play the head answers at the guitar's own head zone, and this poke also ends the
    // play.
    scene->processCharacterTouchWithPointForTouch(scene->btnCorvoHeadGuitar().center(), t);
    EXPECT_EQ(current(), scene->animCorvoPokeHead());
    EXPECT_FALSE(scene->isGuitarAnimationPlaying());
    scene->processCharacterTouchWithPointForTouch(head, t);
    EXPECT_EQ(current(), scene->animCorvoPokeHead());
}
