// The tomato fight: targets and flight paths by draw, the odds on a seeded source, hits in
// progress, refused dodges and the tomatoes' layers.
#include <functional>
#include <map>
#include <random>

#include "Classes/Engine/Animation/AnimationRandom.h"
#include "Classes/Game/Props/TomatoAnimatedView.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"

using scenetest::SceneFixture;
using scenetest::TestScene;

namespace {
using ParlinoViewControllerTomatoGetter = std::function<std::shared_ptr<SoundAnimation>(const TestScene&)>;
// Wraps an accessor in a captureless lambda, so accessors with different animation types all fit
// the one std::function signature and the pointer is converted to the SoundAnimation base on
// return.
#define GET(field) [](const TestScene& s) -> std::shared_ptr<SoundAnimation> { return s.field(); }

// The flight is read back from the images folder of the tomato's current animation, so the folder
// name stands for the path in these tests.
std::string flightOf(const std::shared_ptr<TomatoAnimatedView>& tomato) {
    return tomato->currentAnimation()->imagesFolderName();
}
} // namespace

class ParlinoViewControllerTomatoTest : public SceneFixture {};

struct ThrowCase {
    const char* name;
    ParlinoViewControllerTomatoGetter onScreen; // null: the blink of the start
    int frame;
    // Values handed to the scene's random source in order. Two decide target and flight; a tomato
    // thrown early in a running hit takes a third, which picks the path it flies past on.
    std::vector<std::uint32_t> draws;
    ParlinoViewControllerTomatoGetter parrotAfter; // null: what was on screen stays
    const char* flight;
    bool hit;
};

class ParlinoViewControllerThrowTest : public SceneFixture, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ParlinoViewControllerThrowTest, DrawPicksTheParrotsAnswerAndTheTomatosFlight) {
    const ThrowCase& c = GetParam();
    if (c.onScreen)
        scene->showAt(c.onScreen(*scene), c.frame);
    // Taken after showAt, so a case with a null parrotAfter is compared with the animation the
    // throw found on screen.
    const auto before = current();
    for (std::uint32_t v : c.draws)
        scene->script({v});
    scene->throwTomato();
    EXPECT_TRUE(scene->scripted.empty()) << "every scripted draw is used";
    EXPECT_EQ(current(), c.parrotAfter ? c.parrotAfter(*scene) : before);
    // An assertion that stops the test, because front() on an empty list would be undefined.
    ASSERT_EQ(scene->tomatoViews().size(), 1u);
    const auto tomato = scene->tomatoViews().front();
    EXPECT_EQ(flightOf(tomato), c.flight);
    EXPECT_EQ(tomato->isTomatoHit(), c.hit);
    EXPECT_EQ(tomato->layerIndex(), 500);
    EXPECT_EQ(tomato->superview(), scene->myAnimatedView());
}

// The first draw mod 6 decides hit or dodge, and a dodge takes the second draw mod 7 as its
// target: {6, 5} gives 6 mod 6 = 0, no hit, then target 5, the sink; {0, 13} gives 13 mod 7 = 6,
// the middle. The hit cases held at frames 24 and 25, and 21 and 22, pin the exact frame where
// flying past turns into hitting again.
INSTANTIATE_TEST_SUITE_P(
    Scene, ParlinoViewControllerThrowTest,
    ::testing::Values(
        ThrowCase{"DodgeLeft", nullptr, 0, {0, 0}, GET(animCorvoMissLeft), "tomato_right", false},
        ThrowCase{"DodgeRight", nullptr, 0, {1, 1}, GET(animCorvoMissRight), "tomato_left", false},
        ThrowCase{"DodgeBlender", nullptr, 0, {2, 2}, GET(animCorvoMissBlender), "blender", false},
        ThrowCase{"DodgeWall", nullptr, 0, {3, 3}, GET(animCorvoMissWallRight), "wall_right", false},
        ThrowCase{"DodgeTable", nullptr, 0, {4, 4}, GET(animCorvoMissTableLeft), "table_left", false},
        ThrowCase{"DodgeSink", nullptr, 0, {6, 5}, GET(animCorvoMissSink), "sink", false},
        ThrowCase{"DodgeMiddle", nullptr, 0, {0, 13}, GET(animCorvoMissMiddle), "tomato_middle", false},
        // r1 mod 6 = 5: a hit, flying one of the first four paths (two low bits of the next draw).
        ThrowCase{"Hit", nullptr, 0, {5, 1}, GET(animCorvoTomatoHit), "tomato_left", true},
        ThrowCase{"HitOtherPath", nullptr, 0, {11, 6}, GET(animCorvoTomatoHit), "blender", true},
        // During a hit the parrot is not interrupted: early tomatoes fly past, late ones hit again.
        ThrowCase{"EarlyInHitFliesPast", GET(animCorvoTomatoHit), 24, {0, 0, 7}, nullptr, "wall_right", false},
        ThrowCase{"LateInHitHitsAgain", GET(animCorvoTomatoHit), 25, {0, 0}, nullptr, "tomato_right", true},
        ThrowCase{
            "EarlyInRepeatedHitFliesPast", GET(animCorvoTomatoHitRepeated), 21, {5, 0, 2}, nullptr, "blender", false},
        ThrowCase{
            "LateInRepeatedHitHitsAgain", GET(animCorvoTomatoHitRepeated), 22, {5, 0}, nullptr, "tomato_right", true}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

TEST_F(ParlinoViewControllerTomatoTest, OddsOnASeededSource) {
    // The scene's default source is the engine's seedable one.
    scene->setRandomSource(nullptr);
    // A fixed seed makes the counts the same on every run, so the tolerances below cannot fail by
    // chance now and then.
    anim::seedRandomForTests(20261213);
    // A multiple of 42 keeps the expected counts whole: 42000 / 6 = 7000 hits and 42000 * 5 / 42 =
    // 5000 for each of the seven dodges, with a tolerance of 420 on both.
    constexpr int kDraws = 42000;
    std::map<int, int> targets;
    std::map<int, int> hitFlights;
    std::vector<ParlinoViewController::TomatoDraw> first;
    for (int i = 0; i < kDraws; ++i) {
        const auto d = scene->drawTomatoTarget();
        ++targets[d.target];
        // Target 7 stands for the hit; targets 0 to 6 are dodges, whose flight has the same number
        // as the target.
        EXPECT_EQ(d.hit, d.target == 7);
        if (d.hit)
            ++hitFlights[d.flight];
        else
            EXPECT_EQ(d.flight, d.target);
        if (i < 20)
            first.push_back(d);
    }
    EXPECT_NEAR(targets[7], kDraws / 6.0, kDraws * 0.01) << "one throw in six hits";
    for (int t = 0; t < 7; ++t)
        EXPECT_NEAR(targets[t], kDraws * 5.0 / 42.0, kDraws * 0.01) << "dodge " << t;
    ASSERT_EQ(hitFlights.size(), 4u) << "a hit flies one of the first four paths";
    for (const auto& [flight, n] : hitFlights)
        EXPECT_NEAR(n, targets[7] / 4.0, targets[7] * 0.04) << "flight " << flight;

    // Seeding again must replay the first twenty draws, which holds only if drawTomatoTarget takes
    // its randomness from the seeded source alone.
    anim::seedRandomForTests(20261213);
    for (const auto& d : first) {
        const auto again = scene->drawTomatoTarget();
        EXPECT_EQ(again.target, d.target);
        EXPECT_EQ(again.flight, d.flight);
    }
}

// Draws 0 and 1 choose the dodge to the right, but at frame 2 the parrot is still in its dodge to
// the left. The refused dodge must leave no tomato behind, or one would fly without an answer from
// the parrot.
TEST_F(ParlinoViewControllerTomatoTest, NoTomatoWhenTheDodgeCannotStart) {
    scene->showAt(scene->animCorvoMissLeft(), 2);
    scene->script({0, 1});
    scene->throwTomato();
    EXPECT_TRUE(scene->tomatoViews().empty());
    EXPECT_EQ(current(), scene->animCorvoMissLeft());
}

TEST_F(ParlinoViewControllerTomatoTest, HittingTomatoStartsTheRepeatedHitWhenItArrives) {
    scene->script({5, 0});
    scene->throwTomato();
    ASSERT_EQ(current(), scene->animCorvoTomatoHit());
    // The repeated hit waits for the tomato to arrive. The landed tomato is flagged for removal
    // but is still in the list, which is why front() is valid here.
    ticks(4);
    EXPECT_EQ(current(), scene->animCorvoTomatoHitRepeated());
    EXPECT_TRUE(scene->tomatoViews().front()->removeFlag());
}

TEST_F(ParlinoViewControllerTomatoTest, TomatoesTakeTheLowestFreeLayerFrom500) {
    // Frame 10 is early in the hit, so these tomatoes fly past and leave the parrot's animation
    // alone. No ticks run between the throws, so none lands and the six layers stay taken.
    scene->showAt(scene->animCorvoTomatoHit(), 10);
    for (int i = 0; i < 6; ++i) {
        scene->script({0, 0, 1});
        scene->throwTomato();
    }
    ASSERT_EQ(scene->tomatoViews().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(scene->tomatoViews()[std::size_t(i)]->layerIndex(), 500 + i);

    // Two have landed: they leave the list at the next throw, which takes the lowest free layer.
    scene->tomatoViews()[1]->removeFromView();
    scene->tomatoViews()[3]->removeFromView();
    scene->script({0, 0, 1});
    scene->throwTomato();
    ASSERT_EQ(scene->tomatoViews().size(), 5u);
    // Layers 501 and 503 were freed and the lower one is reused. The new tomato goes to the back
    // of the list, so list order no longer follows layer order, and 503 is the next free layer.
    EXPECT_EQ(scene->tomatoViews().back()->layerIndex(), 501);
    EXPECT_EQ(scene->getNewLayerIndexForTomato(), 503);

    scene->resumeCharacterAnimations();
    EXPECT_TRUE(scene->tomatoViews().empty()) << "resuming clears every tomato";
}
