// The catalogue as built at load, the gates, substitutions and chains between animations, the
// frame hooks of the throws and the blender, the idle pick, the sound routing and the voice preset.
#include <functional>

#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Engine/Animation/PettingAnimation.h"
#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Game/Props/BlenderAnimatedView.h"
#include "Classes/Game/Props/BlenderSwitchAnimation.h"
#include "Classes/Game/Props/BreakingStuffAnimatedView.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"

using scenetest::SceneFixture;
using scenetest::TestScene;

namespace {

using ParlinoViewControllerCatalogueGetter = std::function<std::shared_ptr<SoundAnimation>(const TestScene&)>;

// A null entry becomes "<silent>", which keeps a list with one silent choice distinct from an
// empty list. Both occur in the catalogue.
std::vector<std::string> names(const SoundList& list) {
    std::vector<std::string> out;
    for (const auto& n : list)
        out.push_back(n ? *n : "<silent>");
    return out;
}

} // namespace

class ParlinoViewControllerTest : public SceneFixture {};

// ---- Catalogue ---------------------------------------------------------------------------------------

struct CatalogueCase {
    const char* name;
    // A getter and not a pointer, because the parameter tables are built apart from the fixture's
    // scene and the animation has to be looked up in the scene of the running test.
    ParlinoViewControllerCatalogueGetter get;
    const char* folder;
    int frames;
    std::vector<std::string> sounds;
    // Frame at which the sound starts; rows without a sound expect 0.
    int soundFrame;
    // Frame of the animation's will-play hook, such as 8 for the blender switch and 14 for the
    // cloth. Rows that expect no such setting have 0.
    int willPlayFrame;
};

// SceneFixture already brings in the test base class, so the parameter comes through
// WithParamInterface. TestWithParam would add that base a second time.
class ParlinoViewControllerCatalogueTest : public SceneFixture, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(ParlinoViewControllerCatalogueTest, AnimationHasItsFramesSoundsAndFrameSettings) {
    const CatalogueCase& c = GetParam();
    const auto a = c.get(*scene);
    // Stops the case here, since the checks below dereference the pointer.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->imagesFolderName(), c.folder);
    EXPECT_EQ(a->frameCount(), c.frames);
    EXPECT_EQ(names(a->soundFilenames()), c.sounds);
    EXPECT_EQ(a->soundFrameStart(), c.soundFrame);
    EXPECT_EQ(a->animationWillPlayFrameNumber(), c.willPlayFrame);
    EXPECT_TRUE(a->delegate()) << "every catalogue animation reports to the scene";
}

// The explicit return type converts getters of different animation classes to one SoundAnimation
// pointer, so that they fit the same table column.
#define GET(field) [](const TestScene& s) -> std::shared_ptr<SoundAnimation> { return s.field(); }
const std::vector<std::string> kSilent{"<silent>"};

// Sums in the frame column show how a sequence is put together. GuitarLowLoop is 3 + 1 + 9 = 13
// images and GuitarEndTone 12 + 3 + 9 = 24, the same totals that the guitar test below spells out
// frame by frame. These composed sequences report the folder "empty", as their images are
// assembled from another folder's pool. An empty sound list and kSilent are different expectations
// and can't be swapped.
INSTANTIATE_TEST_SUITE_P(
    Scene, ParlinoViewControllerCatalogueTest,
    ::testing::Values(
        CatalogueCase{
            "PokeEnd", GET(animCorvoPokeEnd), "corvoPokeEnd", 14, {"corvo_poke_end", "corvo_poke_end2"}, 11, 0},
        CatalogueCase{"PokeHead", GET(animCorvoPokeHead), "corvoPokeHead", 12, {"horn"}, 0, 0},
        // The foot folders are named from the parrot's side.
        CatalogueCase{"PokeLeftFoot", GET(animCorvoPokeLeftFoot), "corvoPokeRightFoot", 5, {}, 0, 0},
        CatalogueCase{"PokeRightFoot", GET(animCorvoPokeRightFoot), "corvoPokeLeftFoot", 6, {}, 0, 0},
        CatalogueCase{"PokeBody", GET(animCorvoPokeBody), "corvoPokeBody", 9 + 1, {"corvo_poke_body"}, 3, 0},
        CatalogueCase{"Sprays", GET(animCorvoSprays), "corvoSprays", 28 + 1, {"corvo_sprays"}, 0, 0},
        CatalogueCase{"Swipe", GET(animCorvoSwipe), "corvoSwipeHeart", 24, kSilent, 0, 0},
        CatalogueCase{"BlenderSwitch",
                      GET(animCorvoBlenderStart),
                      "corvoBlender",
                      12,
                      {"corvo_blender", "corvo_blender_off"},
                      0,
                      8},
        CatalogueCase{"Cloth", GET(animCorvoPicksCloth), "corvoPicksCloth", 16, {"corvo_cloth"}, 13, 14},
        CatalogueCase{"Giggles", GET(animCorvoGiggles), "corvoGiggles", 11, {"corvo_giggling3"}, 9, 0},
        CatalogueCase{"MissLeft", GET(animCorvoMissLeft), "corvo_tomato_miss_left", 6, kSilent, 0, 0},
        CatalogueCase{"MissRight", GET(animCorvoMissRight), "corvo_tomato_miss_right", 6, kSilent, 0, 0},
        CatalogueCase{"MissMiddle", GET(animCorvoMissMiddle), "corvo_tomato_miss_bottom", 5, kSilent, 0, 0},
        CatalogueCase{"MissBlender", GET(animCorvoMissBlender), "corvo_tomato_miss_blender", 6, kSilent, 0, 0},
        CatalogueCase{"MissWallRight", GET(animCorvoMissWallRight), "corvo_tomato_miss_wall_right", 6, kSilent, 0, 0},
        CatalogueCase{"MissTableLeft", GET(animCorvoMissTableLeft), "corvo_tomato_miss_table_left", 7, kSilent, 0, 0},
        CatalogueCase{"MissSink", GET(animCorvoMissSink), "corvo_tomato_miss_sink", 5, kSilent, 0, 0},
        CatalogueCase{"TomatoHit", GET(animCorvoTomatoHit), "corvoTomatoHit", 54 + 1, {"tomato_hit"}, 2, 0},
        // Frames 3 to n - 2 of the hit, n = 55.
        CatalogueCase{"TomatoHitRepeated",
                      GET(animCorvoTomatoHitRepeated),
                      "corvo_tomato_hit_repeated",
                      51,
                      {"tomato_hit"},
                      0,
                      0},
        CatalogueCase{
            "TomatoFool", GET(animCorvoTomatoFool), "corvoTomatoFool", 12, {"nja_nja_nja_nja_njaaa_final"}, 10, 0},
        CatalogueCase{"QozLeaves", GET(animQozLeaves), "qozLeaves", 8, {"qoz_leaves"}, 6, 0},
        CatalogueCase{"QozEnters", GET(animQozEnters), "qozEnters", 5, {"QozNoNo"}, 3, 0},
        CatalogueCase{"QozEntersDelay", GET(animQozEntersDelay), "qoz_enters_delay", 1, kSilent, 0, 0},
        CatalogueCase{"QozTalks", GET(animQozTalks), "qozTalks", 16, {}, 0, 0},
        CatalogueCase{"GuitarLowEnd", GET(animPlaysGuitarLowEnd), "corvoPlaysGuitarLowEnd", 3, kSilent, 0, 0},
        CatalogueCase{"GuitarHighEnd", GET(animPlaysGuitarHighEnd), "corvoPlaysGuitarHighEnd", 3, kSilent, 0, 0},
        CatalogueCase{"GuitarStart", GET(animCorvoGuitarStart), "corvoPlaysGuitarStart", 2 + 3 + 9, {}, 0, 0},
        CatalogueCase{"GuitarLowLoop", GET(animCorvoGuitarLowLoop), "empty", 3 + 1 + 9, {}, 0, 0},
        CatalogueCase{"GuitarHighLoop", GET(animCorvoGuitarHighLoop), "empty", 6 + 8, {}, 0, 0},
        CatalogueCase{"GuitarEndTone", GET(animCorvoGuitarEndTone), "empty", 12 + 3 + 9, {}, 0, 0}),
    [](const ::testing::TestParamInfo<CatalogueCase>& info) { return std::string(info.param.name); });

TEST_F(ParlinoViewControllerTest, CatalogueSetsTheBaseScreenAndTheThrowsInTableOrder) {
    EXPECT_EQ(scene->randomAnimationDelayAddedTime(), 5);
    EXPECT_EQ(scene->randomAnimationDelayVariableTime(), 6);
    // The size is asserted first because the next lines index the list. The order matters too: the
    // idle test scripts a draw of 1 and expects the nails.
    ASSERT_EQ(scene->animations().size(), 2u);
    EXPECT_EQ(scene->animations()[0], scene->animBlink());
    EXPECT_EQ(scene->animations()[1], scene->animCorvoNails());
    EXPECT_EQ(scene->talkAnimation(), scene->animTalkNormal());
    EXPECT_EQ(scene->listeningAnim(), scene->animListenNormal());
    ASSERT_TRUE(scene->recAnimation());
    EXPECT_TRUE(scene->recAnimation()->delegate());

    // The listen animation holds its last frame: the folder less its last frame, repeat count 0.
    EXPECT_EQ(scene->animListenNormal()->frameCount(), 2);
    EXPECT_EQ(scene->animListenNormal()->repeatCount(), 0);
    EXPECT_TRUE(scene->animListenNormal()->isListeningAnimationMultiframe());

    // Folder and tag of each throw, in draw order. A scripted draw indexes this array, so 4 gives
    // the banana, and the tag later becomes the break type of the broken object: 1 for the pot, 2
    // for the plate. Reordering the table changes which object a given draw throws.
    const std::vector<std::pair<std::string, int>> expected = {
        {"corvoPicksPot", 1},    {"corvoPicksPlate", 2},   {"corvoPicksSpoon", 0}, {"corvoPicksApple", 3},
        {"corvoPicksBanana", 4}, {"corvoPicksCleaver", 5}, {"corvoPicksPan", 6},   {"corvoPicksRadish", 7},
        {"corvoPicksTeapot", 8}, {"corvoPicksTomato", 9}};
    ASSERT_EQ(scene->animCorvoPicksArray().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& a = scene->animCorvoPicksArray()[i];
        EXPECT_EQ(a->imagesFolderName(), expected[i].first);
        EXPECT_EQ(a->tag(), expected[i].second);
        // At frame 16 the object leaves his hands and breaks, and from that frame the gate lets
        // another throw in.
        EXPECT_EQ(a->animationWillPlayFrameNumber(), 16);
        EXPECT_EQ(names(a->soundFilenames()), kSilent);
    }

    // Spans of the loops.
    EXPECT_EQ(scene->animCorvoPokeBody()->repeatStartFrame(), 5);
    EXPECT_EQ(scene->animCorvoPokeBody()->repeatEndFrame(), 6);
    EXPECT_EQ(scene->animCorvoSprays()->repeatStartFrame(), 11);
    EXPECT_EQ(scene->animCorvoSprays()->repeatEndFrame(), 16);
    EXPECT_EQ(scene->animCorvoSwipe()->loopStartFrame(), 2);
    EXPECT_EQ(scene->animCorvoSwipe()->loopEndFrame(), 21);
    // The stroke has separate sound frames for its loop and its end: the first falls on the loop's
    // start, 2, and the second on 22, one past the loop's last frame.
    EXPECT_EQ(scene->animCorvoSwipe()->repeateSoundFrameStart(), 2);
    EXPECT_EQ(scene->animCorvoSwipe()->endedSoundFrameStart(), 22);
    // One image shown ten times makes the wait. It is the last image of the entrance, so the cat
    // holds his pose with no visible jump.
    EXPECT_EQ(scene->animQozEntersDelay()->repeatCount(), 10);
    EXPECT_EQ(scene->animQozEntersDelay()->images().front(), scene->animQozEnters()->images().back());
}

// The expected sequences are written as runs of pool indexes, so a change in the order or the
// length of a hold shows up as a differing list of image names.
TEST_F(ParlinoViewControllerTest, GuitarLoopsAreSeededFromTheLoopPools) {
    const auto low = SoundAnimation::getImagesFromFolderAndImageType("corvoPlaysGuitarLowLoop", "jpg");
    const auto high = SoundAnimation::getImagesFromFolderAndImageType("corvoPlaysGuitarHighLoop", "jpg");
    // The pool sizes are asserted before expand indexes the pools, as an index past the end would
    // be undefined behaviour.
    ASSERT_EQ(low.size(), 5u);
    ASSERT_EQ(high.size(), 6u);
    // Each pair is a pool index and a repeat count: {1, 9} appends image 1 nine times in a row.
    // The low loop is thus 1 + 1 + 1 + 9 + 1 = 13 images.
    auto expand = [](const std::vector<std::string>& pool, std::initializer_list<std::pair<int, int>> runs) {
        std::vector<std::string> out;
        for (const auto& [frame, count] : runs)
            out.insert(out.end(), std::size_t(count), pool[std::size_t(frame)]);
        return out;
    };
    EXPECT_EQ(scene->animCorvoGuitarLowLoop()->images(), expand(low, {{2, 1}, {3, 1}, {0, 1}, {1, 9}, {4, 1}}));
    // The last two runs both use image 2, so it is held for nine frames in a row and the sequence
    // has 14 images.
    EXPECT_EQ(scene->animCorvoGuitarHighLoop()->images(),
              expand(high, {{3, 1}, {4, 1}, {5, 1}, {0, 1}, {1, 1}, {2, 8}, {2, 1}}));
    // Images 2 and 3 alternate five times, then come 2, 2, 4 and 0, a hold of nine on image 1 and
    // a last image 3, which makes 24. The end tone draws on the low pool even when it follows
    // other loops.
    std::initializer_list<std::pair<int, int>> endTone = {{2, 1}, {3, 1}, {2, 1}, {3, 1}, {2, 1}, {3, 1},
                                                          {2, 1}, {3, 1}, {2, 1}, {3, 1}, {2, 1}, {2, 1},
                                                          {4, 1}, {0, 1}, {1, 9}, {3, 1}};
    EXPECT_EQ(scene->animCorvoGuitarEndTone()->images(), expand(low, endTone));
}

// ---- Gate --------------------------------------------------------------------------------------------

struct GateCase {
    const char* name;
    ParlinoViewControllerCatalogueGetter current; // null: nothing on screen
    int frame;
    ParlinoViewControllerCatalogueGetter requested;
    bool allowed;
    // Expected pending flag after the request. It is set when a throw is refused because another
    // one, or the cloth, still has his hands busy.
    bool pending;
};

class ParlinoViewControllerGateTest : public SceneFixture, public ::testing::WithParamInterface<GateCase> {};

// The current animation is put on screen directly at the wanted frame, with no ticks, so that each
// bound is tested on the exact frame and no hook runs on the way.
TEST_P(ParlinoViewControllerGateTest, DecidesWhetherTheRequestedAnimationMayStart) {
    const GateCase& c = GetParam();
    if (c.current)
        scene->showAt(c.current(*scene), c.frame);
    else
        scene->setCurrAnimation(nullptr);
    EXPECT_EQ(scene->canPlayCharacterAnimation(c.requested(*scene)), c.allowed);
    // Read after the gate call, because the refusal itself is what raises the flag.
    EXPECT_EQ(scene->pendingBreakAnimation(), c.pending);
}

// Written out by hand, as GET takes a plain getter and the throws sit in an array.
const ParlinoViewControllerCatalogueGetter kPot = [](const TestScene& s) { return s.animCorvoPicksArray()[0]; };
const ParlinoViewControllerCatalogueGetter kHead = GET(animCorvoPokeHead);

// Most rows come in pairs on either side of a bound. The water holds from 11 to 25 inclusive, the
// hit up to 23 and the repeated hit up to 20, though a repeated hit may break into a hit. A throw
// asked for during a throw or the cloth waits for frame 16 or 14 and is left pending. A head poke
// has to wait for frame 10 of a throw but is refused without being queued.
INSTANTIATE_TEST_SUITE_P(
    Scene, ParlinoViewControllerGateTest,
    ::testing::Values(GateCase{"NothingOnScreen", nullptr, 0, kHead, true, false},
                      GateCase{"WaterBeforeItsHold", GET(animCorvoSprays), 10, kHead, true, false},
                      GateCase{"WaterHeldFrom11", GET(animCorvoSprays), 11, kHead, false, false},
                      GateCase{"WaterHeldTo25", GET(animCorvoSprays), 25, kHead, false, false},
                      GateCase{"WaterAfter25", GET(animCorvoSprays), 26, kHead, true, false},
                      GateCase{"DodgeHeldBeforeFrame4", GET(animCorvoMissLeft), 3, kHead, false, false},
                      GateCase{"DodgeFreeAtFrame4", GET(animCorvoMissLeft), 4, kHead, true, false},
                      GateCase{"TableDodgeHeld", GET(animCorvoMissTableLeft), 0, kHead, false, false},
                      GateCase{"SinkDodgeNotHeld", GET(animCorvoMissSink), 0, kHead, true, false},
                      GateCase{"WallDodgeNotHeld", GET(animCorvoMissWallRight), 0, kHead, true, false},
                      GateCase{"HitHoldsTo23", GET(animCorvoTomatoHit), 23, kHead, false, false},
                      GateCase{"HitLetsHitsIn", GET(animCorvoTomatoHit), 23, GET(animCorvoTomatoHitRepeated), true,
                               false},
                      GateCase{"HitFreeAt24", GET(animCorvoTomatoHit), 24, kHead, true, false},
                      GateCase{"RepeatedHitHoldsTo20", GET(animCorvoTomatoHitRepeated), 20, kHead, false, false},
                      GateCase{"RepeatedHitFreeAt21", GET(animCorvoTomatoHitRepeated), 21, kHead, true, false},
                      GateCase{"ThrowQueuedDuringThrow", kPot, 15, GET(animCorvoPicksCloth), false, true},
                      GateCase{"ThrowAfterFrame15", kPot, 16, kPot, true, false},
                      GateCase{"ThrowQueuedDuringCloth", GET(animCorvoPicksCloth), 13, kPot, false, true},
                      GateCase{"ThrowAfterClothHands", GET(animCorvoPicksCloth), 14, kPot, true, false},
                      GateCase{"HeadWaitsForThrowFrame10", kPot, 9, kHead, false, false},
                      GateCase{"HeadAfterThrowFrame10", kPot, 10, kHead, true, false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(ParlinoViewControllerTest, PausedAnimationNeverHoldsTheGate) {
    // Frame 12 lies inside the water's hold of 11 to 25, so the last argument, which leaves the
    // animation paused, is what opens the gate. If paused animations held it, one stopped in such
    // a span would go on refusing touches.
    scene->showAt(scene->animCorvoSprays(), 12, false);
    EXPECT_TRUE(scene->canPlayCharacterAnimation(scene->animCorvoPokeHead()));
}

// ---- Substitution ------------------------------------------------------------------------------------

TEST_F(ParlinoViewControllerTest, WithoutViolenceTheBodyPokeBecomesAStrokeOrNothing) {
    scene->setViolenceEnabled(false);
    // With nothing on screen the gate is open, so the violence setting alone decides what starts.
    // The return value is the animation that did start, which may differ from the one asked for.
    scene->setCurrAnimation(nullptr);
    EXPECT_EQ(scene->playCharacterAnimation(scene->animCorvoPokeBody()), scene->animCorvoSwipe());
    // The water's hold refuses the stroke: nothing plays.
    scene->showAt(scene->animCorvoSprays(), 12);
    EXPECT_EQ(scene->playCharacterAnimation(scene->animCorvoPokeBody()), nullptr);
    // Turning the setting back on shows that the substitution follows it on each call and leaves
    // the poke itself unchanged.
    scene->setViolenceEnabled(true);
    scene->setCurrAnimation(nullptr);
    EXPECT_EQ(scene->playCharacterAnimation(scene->animCorvoPokeBody()), scene->animCorvoPokeBody());
}

TEST_F(ParlinoViewControllerTest, ThrowInterruptedBetweenFrames11And16BreaksItsObjectAtOnce) {
    const auto plate = scene->animCorvoPicksArray()[1];
    // The gate lets a head poke in from frame 10 of a throw, so the poke is accepted both here and
    // at 11. The difference between the two results therefore comes from the break rule and not
    // from a refusal.
    scene->showAt(plate, 10);
    scene->playCharacterAnimation(scene->animCorvoPokeHead());
    EXPECT_FALSE(scene->breakingStuffAnimatedView()) << "frame 10 is too early";
    // The first poke replaced the throw on screen, so the plate has to be shown again.
    scene->showAt(plate, 11);
    scene->playCharacterAnimation(scene->animCorvoPokeHead());
    ASSERT_TRUE(scene->breakingStuffAnimatedView());
    // The break type is the tag of the interrupted throw, which is 2 for the plate.
    EXPECT_EQ(scene->breakingStuffAnimatedView()->breakType(), 2);
    EXPECT_EQ(scene->breakingStuffAnimatedView()->layerIndex(), 1500);
}

TEST_F(ParlinoViewControllerTest, OnlyDodgesAndIdleAnimationsLeaveThePendingTauntAlone) {
    // The taunt waits on a one-second timer. Both animations started next must leave that timer
    // running.
    scene->scheduleCorvoFoolAround();
    scene->playCharacterAnimation(scene->animCorvoMissRight());
    scene->playCharacterAnimation(scene->animCorvoNails());
    // Clears the screen so that whatever appears afterwards was started by the timer.
    scene->setCurrAnimation(nullptr);
    runFor(1.05);
    EXPECT_EQ(current(), scene->animCorvoTomatoFool());

    scene->scheduleCorvoFoolAround();
    scene->playCharacterAnimation(scene->animCorvoPokeHead());
    scene->setCurrAnimation(nullptr);
    // Waits half a second beyond the timer, so a taunt that had survived the poke would be on
    // screen by now.
    runFor(1.5);
    EXPECT_EQ(current(), nullptr) << "the head poke cancelled the taunt";
}

// ---- Chaining ----------------------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    ParlinoViewControllerCatalogueGetter finished;
    ParlinoViewControllerCatalogueGetter next; // null: nothing new starts
    // Expected return value of characterAnimationDidFinish. It is not simply the opposite of
    // chaining: the low guitar loop starts its end animation and still returns true.
    bool restImage;
    // Expected number of calls for the rating and the newsletter, as counted by the test scene.
    int rateAsks;
    int newsletterAsks;
};

class ParlinoViewControllerChainTest : public SceneFixture, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ParlinoViewControllerChainTest, FinishedAnimationChainsTheNextOne) {
    const ChainCase& c = GetParam();
    const auto finished = c.finished(*scene);
    // The animation is placed past its last frame and paused, so it does not hold the gate against
    // its own successor. The finish handler is then called directly, without ticking.
    scene->showAt(finished, finished->frameCount(), false);
    EXPECT_EQ(scene->characterAnimationDidFinish(*finished), c.restImage);
    // With no successor the finished animation stays current.
    EXPECT_EQ(current(), c.next ? c.next(*scene) : finished);
    EXPECT_EQ(scene->rateAsks, c.rateAsks);
    EXPECT_EQ(scene->newsletterAsks, c.newsletterAsks);
}

// A foot poke asks for nothing itself but goes on to the poke end, which asks for both the
// newsletter and the rating. The cloth ends quietly although it shares the hand rules of the
// throws, which go on to giggles.
INSTANTIATE_TEST_SUITE_P(
    Scene, ParlinoViewControllerChainTest,
    ::testing::Values(ChainCase{"LeftFootPokeEnds", GET(animCorvoPokeLeftFoot), GET(animCorvoPokeEnd), false, 0, 0},
                      ChainCase{"RightFootPokeEnds", GET(animCorvoPokeRightFoot), GET(animCorvoPokeEnd), false, 0, 0},
                      ChainCase{"ThrowGiggles", kPot, GET(animCorvoGiggles), false, 0, 0},
                      ChainCase{"ClothEndsQuietly", GET(animCorvoPicksCloth), nullptr, true, 0, 0},
                      ChainCase{"CatTalkLeaves", GET(animQozTalks), GET(animQozLeaves), false, 0, 0},
                      ChainCase{"PokeEndAsksNewsAndRate", GET(animCorvoPokeEnd), nullptr, true, 1, 1},
                      ChainCase{"HeadAsksRate", GET(animCorvoPokeHead), nullptr, true, 1, 0},
                      ChainCase{"BodyAsksRate", GET(animCorvoPokeBody), nullptr, true, 1, 0},
                      ChainCase{"GuitarEndsLow", GET(animCorvoGuitarLowLoop), GET(animPlaysGuitarLowEnd), true, 0, 0},
                      ChainCase{"DodgeRests", GET(animCorvoMissSink), nullptr, true, 0, 0}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST_F(ParlinoViewControllerTest, DodgeTauntsOneSecondAfterItEnds) {
    // The dodge has 5 frames, so 8 is well past its end.
    playTo(scene->animCorvoMissMiddle(), 8);
    // Checked before the wait, to show that the taunt comes from the delay and not straight from
    // the finish.
    ASSERT_NE(current(), scene->animCorvoTomatoFool());
    runFor(1.0);
    EXPECT_EQ(current(), scene->animCorvoTomatoFool());
    EXPECT_FALSE(current()->animationPaused());
}

// ---- Frame hooks -------------------------------------------------------------------------------------

TEST_F(ParlinoViewControllerTest, SecondThrowIsQueuedUntilTheFirstObjectBreaks) {
    // The refused request uses up a draw that is then discarded. What stays pending is just the
    // flag, and the break draws anew, which is why 4 appears twice.
    scene->script({0, 4, 4}); // the pot; the banana asked too early; the banana drawn at the break
    scene->playCorvoPicksAnimation();
    const auto pot = scene->animCorvoPicksArray()[0];
    ASSERT_EQ(current(), pot);
    ticks(5);
    scene->playCorvoPicksAnimation();
    EXPECT_EQ(current(), pot) << "refused while the pot is in his hands";
    EXPECT_TRUE(scene->pendingBreakAnimation());
    // With the five ticks above this makes 17, enough to pass frame 16, where the pot breaks and
    // the pending throw starts.
    ticks(12);
    ASSERT_TRUE(scene->breakingStuffAnimatedView());
    EXPECT_EQ(scene->breakingStuffAnimatedView()->breakType(), 1);
    EXPECT_EQ(current(), scene->animCorvoPicksArray()[4]);
    EXPECT_FALSE(scene->pendingBreakAnimation());
}

TEST_F(ParlinoViewControllerTest, BlenderSwitchStartsAndStopsTheBlenderAtFrame8) {
    scene->touchCorvoBlender();
    EXPECT_FALSE(scene->animCorvoBlenderStart()->switchOff());
    // Seven ticks stop short of the switch's will-play frame 8, and the two below carry it past.
    ticks(7);
    EXPECT_FALSE(scene->blenderAnimatedView());
    ticks(2);
    // Kept in a local so that its superview can still be checked once the scene has let go of the
    // blender.
    const auto blender = scene->blenderAnimatedView();
    ASSERT_TRUE(blender);
    EXPECT_EQ(blender->layerIndex(), 1501);
    EXPECT_EQ(blender->superview(), scene->myAnimatedView());
    // Runs the 12-frame switch to its end, so the next touch starts a new one instead of meeting
    // one in progress.
    ticks(10);

    scene->touchCorvoBlender();
    EXPECT_TRUE(scene->animCorvoBlenderStart()->switchOff());
    // The same hook at frame 8 now takes the blender away, as the direction was chosen at the
    // touch by switchOff.
    ticks(9);
    EXPECT_FALSE(scene->blenderAnimatedView());
    EXPECT_FALSE(blender->superview());
}

// ---- Idle pick ---------------------------------------------------------------------------------------

TEST_F(ParlinoViewControllerTest, IdlePickShowsTheFloaterAndBlinksUntilTheIntervalRunsOut) {
    // The scripted 1 is the index of the nails in the idle list. The call with false gives the
    // blink all the same, because the idle interval has not run out.
    scene->script({1});
    scene->playCharacterRandomAnimation(false);
    EXPECT_EQ(current(), scene->animBlink());
    EXPECT_EQ(scene->floaterAds, std::vector<std::string>{"y4_ad_pos_idle_anims"});
    scene->playCharacterRandomAnimation(true);
    EXPECT_EQ(current(), scene->animCorvoNails());
    // A blink must not restart the idle timer, or frequent blinking would keep putting off the
    // other idle animations.
    EXPECT_FALSE(scene->shouldResetIdleAnimationTimer(scene->animBlink()));
    EXPECT_TRUE(scene->shouldResetIdleAnimationTimer(scene->animCorvoNails()));
}

// ---- Sound routing and the voice -------------------------------------------------------------------

TEST_F(ParlinoViewControllerTest, AnimationSoundsAreRootSourcesOfTheMixingPlayer) {
    ASSERT_TRUE(player());
    // Both sounds last five seconds, so the first is still playing when the second arrives. A
    // single source afterwards then means it was replaced and had not merely run out.
    writeSound("horn", 5 * 22050);
    writeSound("corvo_cloth", 5 * 22050);
    scene->animationPlaySound(SoundAnimation::getSoundPath("horn"));
    const auto first = scene->rootSoundFile();
    ASSERT_TRUE(first);
    // The root mark is what tells the parrot's own sound from those of the props, which share the
    // player.
    EXPECT_TRUE(first->isRootSound());
    EXPECT_EQ(player()->sourceCount(), 1u);
    scene->animationPlaySound(SoundAnimation::getSoundPath("corvo_cloth"));
    EXPECT_NE(scene->rootSoundFile(), first);
    EXPECT_EQ(player()->sourceCount(), 1u) << "a new sound replaces the parrot's previous one";
}

TEST_F(ParlinoViewControllerTest, StoppingTheParrotsSoundLeavesPropSoundsPlaying) {
    // A looping source stands in for a prop's sound: it is added straight to the player, without
    // the scene, and does not run out during the test.
    auto prop = std::make_shared<AQPlayerSilenceLoop>();
    player()->addSource(prop);
    scene->animationPlaySound(SoundAnimation::getSoundPath("horn"));
    ASSERT_EQ(player()->sourceCount(), 2u);
    // Takes out the scene's root sound alone. Clearing the whole player would silence the props
    // too, and isPlaying below would fail.
    scene->stopPlayingAudio();
    EXPECT_FALSE(scene->rootSoundFile());
    EXPECT_EQ(player()->sourceCount(), 1u);
    EXPECT_TRUE(player()->isPlaying());
    // The test added this source itself, so it also removes it.
    player()->removeSource(prop);
}

TEST_F(ParlinoViewControllerTest, VoiceUsesTheParrotPresetAndRemembersTheLaughter) {
    auto* processor = scene->audioController()->recorder()->soundProcessing();
    EXPECT_EQ(processor->soundMode(), 1);
    EXPECT_EQ(processor->phraseCount(), 1);
    // 11025 samples are half a second at 22050 Hz.
    EXPECT_EQ(processor->phraseLength(0), 11025);
    // The phrase is held as floating point scaled from 16 bits, so a sample of 8000 becomes 8000 /
    // 32768, about 0.244. The tolerance allows for rounding.
    EXPECT_NEAR(processor->phrase(0)[0], 8000.0f / 32768.0f, 1e-4);
}

TEST_F(ParlinoViewControllerTest, PauseDropsPropsAndEndsTheGuitar) {
    scene->touchCorvoBlender();
    // Nine ticks take the switch past frame 8, where the blender appears.
    ticks(9);
    ASSERT_TRUE(scene->blenderAnimatedView());
    // Fixes the random draw that the tomato throw makes, so the outcome is the same on each run.
    scene->script({0});
    scene->throwTomato();
    scene->startGuitarAnimation();
    // These assertions make sure there is something to drop; otherwise the checks after the pause
    // would pass on an idle scene.
    ASSERT_TRUE(scene->isGuitarAnimationPlaying());
    ASSERT_FALSE(scene->tomatoViews().empty());

    scene->pauseAnimations();
    EXPECT_FALSE(scene->blenderAnimatedView());
    EXPECT_TRUE(scene->tomatoViews().empty());
    EXPECT_FALSE(scene->isGuitarAnimationPlaying());
    EXPECT_FALSE(scene->silenceLoopSound());
    // Zero covers more than the hum: the guitar's sources and the silence loop have to be gone
    // from the player as well.
    EXPECT_EQ(player()->sourceCount(), 0u) << "the blender's hum stops with the pause";
}
