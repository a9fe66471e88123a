// The touch zones per device, the prop buttons, the tap road with the body rules, the water, the
// throws and the foot stamps.
#include <functional>

#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Engine/Animation/PettingAnimation.h"
#include "Classes/Game/Props/BlenderSwitchAnimation.h"
#include "Classes/Game/Props/BulletAnimatedView.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/Window.h"

using scenetest::SceneFixture;
using scenetest::TestScene;

namespace {

// The two flags describe the stage of a touch: true, false is a finger held down; false, true is a
// quick tap already released; false, false is a touch still moving.
std::shared_ptr<TouchS> touch(bool autoUp, bool up) {
    auto t = std::make_shared<TouchS>();
    t->setIsAutoTouchUp(autoUp);
    t->setIsTouchUp(up);
    return t;
}

pf::Point centre(const pf::Rect& r) {
    return r.center();
}

} // namespace

class ParlinoViewControllerTouchesTest : public SceneFixture {
protected:
    // The defaults make a quick tap. Each call builds a new touch record, so no release flag
    // carries over from one tap to the next.
    void tap(pf::Point p, bool autoUp = false, bool up = true) {
        scene->processCharacterTouchWithPointForTouch(p, touch(autoUp, up));
    }
};

// ---- Zones and buttons -------------------------------------------------------------------------------

struct ZoneCase {
    const char* name;
    pf::DeviceProfile profile;
    // The order of these rectangles must match the braces of the cases below, since they are
    // filled by position; swapping two would still compile.
    pf::Rect head, headGuitar, body, leftFoot, rightFoot, sinkWater, blenderSwitch, blenderLoudness, throwSink;
    double buttonRow;
};

// Not built on SceneFixture, because the test creates its own scene after it has chosen the device
// profile.
class ParlinoViewControllerZonesTest : public ::testing::TestWithParam<ZoneCase> {
protected:
    // The profile is shared by the whole process, and other tests here use tablet coordinates, so
    // it goes back to Tablet even when a check has failed.
    void TearDown() override { pf::Device::setProfile(pf::DeviceProfile::Tablet); }
};

TEST_P(ParlinoViewControllerZonesTest, ZonesFollowTheDevice) {
    const ZoneCase& c = GetParam();
    // The profile has to be set before the scene is made and its zones are updated, as the zones
    // are worked out from it.
    pf::Device::setProfile(c.profile);
    auto scene = pf::ViewController::make<TestScene>();
    scene->updateTouchZones();
    EXPECT_EQ(scene->btnCorvoHead(), c.head);
    EXPECT_EQ(scene->btnCorvoHeadGuitar(), c.headGuitar);
    EXPECT_EQ(scene->btnCorvoBody(), c.body);
    EXPECT_EQ(scene->btnCorvoLeftFoot(), c.leftFoot);
    EXPECT_EQ(scene->btnCorvoRightFoot(), c.rightFoot);
    EXPECT_EQ(scene->btnCorvoSinkWater(), c.sinkWater);
    EXPECT_EQ(scene->btnCorvoBlenderSwitch(), c.blenderSwitch);
    EXPECT_EQ(scene->btnCorvoBlenderLoudness(), c.blenderLoudness);
    EXPECT_EQ(scene->btnCorvoThrowSink(), c.throwSink);
}

// Each rectangle is x, y, width, height. While the guitar plays, the head zone keeps its size and
// only moves: on the tablet from 260, 214 to 400, 304, which is 140 to the right and 90 down.
INSTANTIATE_TEST_SUITE_P(Scene, ParlinoViewControllerZonesTest,
                         ::testing::Values(ZoneCase{"Tablet",
                                                    pf::DeviceProfile::Tablet,
                                                    {260, 214, 187, 246},
                                                    {400, 304, 187, 246},
                                                    {260, 454, 217, 223},
                                                    {232, 674, 143, 164},
                                                    {374, 674, 143, 164},
                                                    {100, 585, 80, 130},
                                                    {553, 674, 100, 106},
                                                    {503, 414, 187, 202},
                                                    {0, 704, 220, 120},
                                                    904},
                                           ZoneCase{"Phone",
                                                    pf::DeviceProfile::Phone,
                                                    {101, 80, 83, 120},
                                                    {180, 124, 83, 120},
                                                    {94, 199, 112, 116},
                                                    {83, 314, 71, 87},
                                                    {153, 314, 80, 85},
                                                    {15, 254, 40, 60},
                                                    {242, 299, 49, 49},
                                                    {220, 164, 83, 100},
                                                    {0, 314, 80, 56},
                                                    420},
                                           ZoneCase{"TallPhone",
                                                    pf::DeviceProfile::TallPhone,
                                                    {100, 110, 83, 120},
                                                    {180, 160, 83, 120},
                                                    {94, 225, 112, 116},
                                                    {83, 340, 71, 87},
                                                    {153, 340, 80, 85},
                                                    {15, 300, 50, 60},
                                                    {242, 345, 49, 49},
                                                    {225, 205, 83, 100},
                                                    {0, 360, 80, 56},
                                                    508}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

// Frames are for the tablet. The blender shares the guitar's x of 648 and sits one button height
// higher, 904 - 120 = 784, so the two touch without overlapping.
TEST_F(ParlinoViewControllerTouchesTest, PropButtonsSitInTheirRowWithTheBlenderOnTopOfTheGuitar) {
    const auto root = scene->view();
    const std::vector<std::pair<std::shared_ptr<pf::Button>, pf::Rect>> expected = {
        {scene->btnCorvoWater(), {0, 904, 120, 120}},
        {scene->btnCorvoThrow(), {214, 904, 120, 120}},
        {scene->btnCorvoTomato(), {428, 904, 120, 120}},
        {scene->btnCorvoBlender(), {648, 784, 120, 120}},
        {scene->btnCorvoGuitar(), {648, 904, 120, 120}}};
    for (const auto& [button, frame] : expected) {
        // Stops before the pointer is used if a button was not created.
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame(), frame);
        EXPECT_EQ(button->superview(), root);
        EXPECT_FALSE(button->isHidden());
    }
    // Visibility was checked just above, so the hidden state found below comes from this call and
    // not from the start.
    scene->toggleCharacterControls(false);
    for (const auto& [button, frame] : expected)
        EXPECT_TRUE(button->isHidden());
    ASSERT_TRUE(scene->btnStoreAd());
    EXPECT_TRUE(scene->btnStoreAd()->isHidden()) << "no store ad can be opened yet";
}

TEST_F(ParlinoViewControllerTouchesTest, ButtonsStartTheirProps) {
    scene->btnCorvoWater()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(current(), scene->animCorvoSprays());
    // The release does not cut the spray off: it only sets stopLooping, and the running pass plays
    // to its end.
    scene->btnCorvoWater()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(scene->animCorvoSprays()->stopLooping());
    // Gives the released spray time to play out before the blender is asked to start.
    ticks(30);
    scene->btnCorvoBlender()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(current(), scene->animCorvoBlenderStart());
    ticks(15);
    scene->btnCorvoGuitar()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(current(), scene->animCorvoGuitarStart());
}

// ---- Tap road ----------------------------------------------------------------------------------------

using Getter = std::function<std::shared_ptr<SoundAnimation>(const TestScene&)>;

struct TapCase {
    const char* name;
    pf::Point point; // tablet
    bool guitarPlaying;
    Getter expected; // null: the current animation stays
};

// Derives from the touches fixture to share its tap helper, and adds the parameter interface that
// TEST_P needs.
class ParlinoViewControllerTapTest : public ParlinoViewControllerTouchesTest,
                                     public ::testing::WithParamInterface<TapCase> {};

TEST_P(ParlinoViewControllerTapTest, TapStartsTheZonesAnimation) {
    const TapCase& c = GetParam();
    // One draw is scripted for every case, though only a throw needs it; there the 2 selects entry
    // 2 of the picks array.
    scene->script({2});
    if (c.guitarPlaying)
        scene->startGuitarAnimation();
    ticks(3);
    // Read after the guitar has started and run for three ticks, so a case with no expected
    // animation checks that the tap changed nothing.
    const auto before = current();
    tap(c.point);
    EXPECT_EQ(current(), c.expected ? c.expected(*scene) : before);
}

#define GET(field) [](const TestScene& s) -> std::shared_ptr<SoundAnimation> { return s.field(); }

// The points are picked against the tablet zones. {300, 455} lies in the last rows of the normal
// head zone (y 214 to 460) and in the first of the body (from 454), but left of the moved head
// zone, which starts at x 400; so it reaches the body only if the normal head zone is off during
// the guitar. {580, 500} lies in both the moved head zone and the blender loudness zone, and the
// head must answer.
INSTANTIATE_TEST_SUITE_P(
    Scene, ParlinoViewControllerTapTest,
    ::testing::Values(TapCase{"Head", {300, 300}, false, GET(animCorvoPokeHead)},
                      // Guitar playing: the normal head zone falls through to the body below it.
                      TapCase{"HeadDuringGuitarFallsThrough", {300, 455}, true, GET(animCorvoPokeBody)},
                      TapCase{"MovedHeadZonePokes", {580, 500}, true, GET(animCorvoPokeHead)},
                      TapCase{"Body", {300, 600}, false, GET(animCorvoPokeBody)},
                      TapCase{"LeftFoot", {240, 700}, false, GET(animCorvoPokeLeftFoot)},
                      TapCase{"RightFoot", {500, 700}, false, GET(animCorvoPokeRightFoot)},
                      TapCase{"SinkWater", {140, 600}, false, GET(animCorvoSprays)},
                      TapCase{"BlenderSwitch", {600, 700}, false, GET(animCorvoBlenderStart)},
                      TapCase{
                          "ThrowSink", {50, 750}, false, [](const TestScene& s) { return s.animCorvoPicksArray()[2]; }},
                      TapCase{"BlenderLoudnessWithoutBlender", {600, 500}, false, nullptr},
                      TapCase{"Nowhere", {700, 100}, false, nullptr}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

// Drives one touch record through hold and release, then a separate record through a quick tap.
// The scene tells them apart by the record's two flags, and clears the release flag once it has
// acted on it.
TEST_F(ParlinoViewControllerTouchesTest, BodyHoldLoopsUntilReleaseAndAQuickTapPlaysOnce) {
    const pf::Point body = centre(scene->btnCorvoBody());
    const auto poke = scene->animCorvoPokeBody();

    // Held 0.2 s: the body animation starts and keeps looping.
    auto held = touch(true, false);
    scene->processCharacterTouchWithPointForTouch(body, held);
    ASSERT_EQ(current(), poke);
    EXPECT_FALSE(poke->stopLooping());
    // Longer than a single pass, which the later checks show to be over within 15 ticks, so an
    // animation that is not paused here must have looped.
    ticks(20);
    EXPECT_FALSE(poke->animationPaused()) << "still looping while held";
    // A second hold restarts it at frame 2 and keeps it looping.
    scene->processCharacterTouchWithPointForTouch(body, touch(true, false));
    EXPECT_EQ(poke->currentFrame(), 2);
    // Released after the hold: it plays out.
    held->setIsTouchUp(true);
    scene->processCharacterTouchWithPointForTouch(body, held);
    EXPECT_FALSE(held->isTouchUp()) << "the release is handled once";
    // The release only ends the looping; the animation is still current and needs the following
    // ticks to reach its last frame.
    EXPECT_TRUE(poke->stopLooping());
    ticks(15);
    EXPECT_TRUE(poke->animationPaused());

    // A quick tap: one pass.
    auto quick = touch(false, true);
    // The press and the release arrive in one call, so the scene must start the animation and mark
    // it to stop after this pass at once.
    scene->processCharacterTouchWithPointForTouch(body, quick);
    EXPECT_EQ(current(), poke);
    EXPECT_TRUE(poke->stopLooping());
    EXPECT_FALSE(quick->isTouchUp());
    ticks(15);
    EXPECT_TRUE(poke->animationPaused());
}

// The centre is {140, 650}, above the throw zone that starts at y 704. The two sink zones overlap
// from there down to 715, so a lower point could test the wrong one.
TEST_F(ParlinoViewControllerTouchesTest, QuickTapOnTheSinkGivesOnePassOfWater) {
    tap(centre(scene->btnCorvoSinkWater()));
    EXPECT_EQ(current(), scene->animCorvoSprays());
    EXPECT_TRUE(scene->animCorvoSprays()->stopLooping());
}

TEST_F(ParlinoViewControllerTouchesTest, HeldWaterLoopsItsSoundAndFrames) {
    scene->touchCorvoWater();
    // Lets the spray run on before the sound is fetched and the second touch arrives, so that the
    // jump back to frame 11 is a real repeat.
    ticks(14);
    const auto sound = scene->rootSoundFile();
    ASSERT_TRUE(sound);
    // A second touch without a release in between counts as holding on: the frames jump back to
    // the repeat start and the sound is told to loop with them, which keeps picture and sound
    // together.
    scene->touchCorvoWater();
    EXPECT_EQ(scene->animCorvoSprays()->currentFrame(), 11) << "back to the repeat start";
    EXPECT_TRUE(sound->loopingStartEndEnabled());
    EXPECT_TRUE(sound->loopingDoOneMoreLoop());
    EXPECT_TRUE(sound->loopingGoToStartLoop());
    // The release must undo both halves of the loop, the animation's and the sound's. As the loop
    // was already under way, the release is not noted as too early.
    scene->touchCorvoWaterUp();
    EXPECT_TRUE(scene->animCorvoSprays()->stopLooping());
    EXPECT_FALSE(sound->loopingStartEndEnabled());
    EXPECT_FALSE(sound->loopingTouchUpTooEarly());
}

TEST_F(ParlinoViewControllerTouchesTest, StrokeOnTheParrotPlaysTheSwipe) {
    auto stroke = touch(false, false);
    pf::Touch finger(1, centre(scene->btnCorvoHead()), 0);
    // The record starts with both flags false, as for a finger that is still moving. On the parrot
    // the scene marks it as type 3 and starts the swipe.
    scene->touchesInCharacterMovedTouchTsPoint(finger, stroke, centre(scene->btnCorvoHead()));
    EXPECT_EQ(stroke->touchType(), 3);
    EXPECT_EQ(current(), scene->animCorvoSwipe());

    // A fresh record, so the type 3 set by the first stroke cannot be mistaken for an answer to
    // this one. The point lies outside the parrot, and the type has to stay 0.
    auto elsewhere = touch(false, false);
    pf::Touch away(2, {700, 100}, 0);
    scene->touchesInCharacterMovedTouchTsPoint(away, elsewhere, {700, 100});
    EXPECT_EQ(elsewhere->touchType(), 0);
}

// ---- Throws and foot stamps --------------------------------------------------------------------------

TEST_F(ParlinoViewControllerTouchesTest, ThrowDrawsOneOfElevenObjects) {
    // Draws count from 0, so 10 is the last of the eleven objects and gives the cloth, while a
    // lower draw such as 3 is used as an index into the picks array.
    scene->script({10});
    scene->touchCorvoThrow();
    EXPECT_EQ(current(), scene->animCorvoPicksCloth());
    // Pausing and resuming separates the two throws, so the second is not made on top of a pick
    // still under way.
    scene->pauseAnimations();
    scene->resumeAnimations();
    scene->script({3});
    scene->touchCorvoThrow();
    EXPECT_EQ(current(), scene->animCorvoPicksArray()[3]);
}

TEST_F(ParlinoViewControllerTouchesTest, FootPokeStampsUnlessViolenceIsOffOrWaterOrAHitRuns) {
    tap(centre(scene->btnCorvoLeftFoot()));
    ASSERT_EQ(scene->bulletAnimatedViews().size(), 1u);
    // Kept to the end of the test, where the list again holds one stamp and only comparing the
    // objects shows that it is a new one.
    const auto stamp = scene->bulletAnimatedViews().front();
    EXPECT_EQ(stamp->layerIndex(), 4000);
    EXPECT_FALSE(stamp->superview()) << "heard and recorded, never shown";
    ticks(20);
    EXPECT_EQ(current(), scene->animCorvoPokeEnd()) << "a foot poke ends with the poke end";

    // With violence off the count stays at 1: no stamp is added, and the earlier one is not
    // cleared away either.
    scene->setViolenceEnabled(false);
    scene->playBulletAnimation();
    EXPECT_EQ(scene->bulletAnimatedViews().size(), 1u);
    // Switched back on first, so that the next refusal can come only from the running tomato hit.
    scene->setViolenceEnabled(true);
    scene->showAt(scene->animCorvoTomatoHit(), 30);
    scene->playBulletAnimation();
    EXPECT_EQ(scene->bulletAnimatedViews().size(), 1u);

    // Finished stamps leave the list at the next stamp.
    scene->setCurrAnimation(nullptr);
    // The stamp has finished but is still in the list, so its removal can be put down to the next
    // call of playBulletAnimation.
    ASSERT_TRUE(stamp->removeFlag());
    scene->playBulletAnimation();
    ASSERT_EQ(scene->bulletAnimatedViews().size(), 1u);
    EXPECT_NE(scene->bulletAnimatedViews().front(), stamp);
}

// Through the base screen's touch tracking: its tap check keeps the record, so the release of a
// held touch reaches the scene too.
TEST_F(ParlinoViewControllerTouchesTest, HeldFingerOnTheBodyLoopsUntilItLifts) {
    // Touches go through the shared application object, so state left by an earlier test has to be
    // cleared before the window is shown.
    pf::Application::resetForTests();
    auto window = pf::View::make<pf::Window>();
    window->setRootViewController(scene);
    window->makeKeyAndVisible();
    const pf::Point body = scene->btnCorvoBody().center();
    const auto poke = scene->animCorvoPokeBody();

    pf::Application::shared().sendTouch(1, pf::TouchPhase::Began, body);
    // 0.15 s is short of the 0.2 s hold time, so nothing may start yet; the next 0.1 s brings the
    // total to 0.25 s and passes it.
    runFor(0.15);
    EXPECT_NE(current(), poke);
    runFor(0.1);
    ASSERT_EQ(current(), poke) << "a touch held still becomes a tap after 0.2 s";
    runFor(2.0);
    EXPECT_FALSE(poke->animationPaused()) << "loops while the finger stays down";
    EXPECT_FALSE(poke->stopLooping());
    // Sent with the same touch id as the start, so the tracking finds the record of the held
    // finger and passes its release on to the scene.
    pf::Application::shared().sendTouch(1, pf::TouchPhase::Ended, body);
    EXPECT_TRUE(poke->stopLooping());
    runFor(1.0);
    EXPECT_TRUE(poke->animationPaused()) << "plays out after the finger lifts";

    // Cleanup goes from the inside out: the animations stop, the window is dropped, and then the
    // shared application is reset for the next test.
    scene->pauseAnimations();
    window.reset();
    pf::Application::resetForTests();
}

// The scene's answers to the touch tracking's optional hooks, and the base screen's defaults.
TEST_F(ParlinoViewControllerTouchesTest, TheSceneIsActiveEverywhereAndKnowsNoSwipesOrTickles) {
    pf::Touch finger(1, centre(scene->btnCorvoHead()), 0);
    const auto t = touch(false, false);
    // Calling through the base type, as the touch tracking does, checks that the scene's answers
    // are reached by virtual dispatch. The last check names the base class in the call and so
    // skips the scene's override.
    MurrelViewController& base = *scene;
    EXPECT_TRUE(base.isRegionActiveOnLoc({1, 1}));
    EXPECT_FALSE(base.handleFastSwipeMoveTouchTsPoint(finger, t, {1, 1}));
    EXPECT_FALSE(base.isTouchTickleMoveTouchTsPoint(finger, t, {1, 1}));
    EXPECT_FALSE(base.notificationShowRequest());
    EXPECT_FALSE(base.MurrelViewController::isRegionActiveOnLoc({1, 1})) << "the base screen knows no regions";
}
