// The parrot's animation catalogue, the gates and substitutions between animations, what follows
// an animation, the frame hooks of the throws and the blender switch, and the idle pick.
#include <algorithm>

#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Engine/Animation/PettingAnimation.h"
#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Game/Props/BlenderAnimatedView.h"
#include "Classes/Game/Props/BlenderSwitchAnimation.h"
#include "Classes/Game/Scene/ParlinoViewController.h"

namespace {

// Builds the parrot's animations once and then decides, for each request, whether it may start,
// what is played in its place and what comes after it. Loading cuts several animations out of
// shared frame pools and gives them the scene as delegate. From then on a request meets the gate,
// then the substitution step, and a finished animation picks its follower. Marked frames call back
// into the scene to break a thrown object or switch the blender. The steps share the queued-throw
// flag and the guitar flag, and they recognise animations by pointer, so the catalogue must be
// loaded first.
const SoundList kSilent{std::nullopt};
// An empty list, unlike kSilent, which holds one entry that names no sound. The two differ in
// size, so do not swap them without checking how the animation uses its list.
const SoundList kNone{};

std::shared_ptr<SoundAnimation> soundAnim(const std::string& folder, const SoundList& sounds) {
    return SoundAnimation::animationWithFolderWithSounds(folder, sounds);
}

// An animation that carries the folder's name but starts with an empty frame list.
std::shared_ptr<SoundAnimation> makeWithoutFrames(const std::string& folder, const SoundList& sounds) {
    // The folder serves as a name here; the callers below fill in the frames from other animations
    // or set a single image.
    auto a = std::make_shared<SoundAnimation>();
    a->initWithFolderWithSoundsWithPNGsLoadImagesPaths(folder, sounds, false, false);
    return a;
}

// A held loop (the body poke, the water): its span repeats until it is told to stop looping.
std::shared_ptr<InfiniteRepeatedAnimation> makeHeldLoop(const std::string& folder, const SoundName& sound,
                                                        const TalkAnimation& talk, int soundFrame, int repeatStart,
                                                        int repeatEnd) {
    // The sound belongs to the start phase alone; the repeat and end phases get empty lists, which
    // is why their sound frames are switched off further down.
    auto a = InfiniteRepeatedAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(
        folder, SoundList{sound}, kNone, kNone);
    // A piece of the talk animation is appended so the hold runs out into the talking pose. The
    // talk animation must therefore be loaded before this is called.
    a->extendAnimationAtEndWithAnimationFromFrameToFrame(talk, 0, 1);
    a->setSoundFrameStart(soundFrame);
    // Without repeat or end sounds their frames stay unused, so frame 0 does not ask for the start
    // sound a second time.
    a->setRepeateSoundFrameStart(-1);
    a->setEndedSoundFrameStart(-1);
    a->setRepeatStartFrame(repeatStart);
    a->setRepeatEndFrame(repeatEnd);
    // The minimum equals the count, so the loop does not end early by chance; 10000 passes stand
    // for "until the touch ends".
    a->setVariableRepeatCount(10000);
    a->setMinRepeatCount(10000);
    return a;
}

// Pairs an animation folder with the tag that playBreakAnimation later receives to choose what
// breaks.
struct ThrowEntry {
    const char* folder;
    int tag;
};
// The tag is not the position in the table: the spoon sits at index 2 but has tag 0, and the pot
// sits at index 0 with tag 1. Code that needs the object must use the tag; the index only tells
// whether an animation is one of these throws.
constexpr ThrowEntry kThrows[] = {{"corvoPicksPot", 1},   {"corvoPicksPlate", 2},  {"corvoPicksSpoon", 0},
                                  {"corvoPicksApple", 3}, {"corvoPicksBanana", 4}, {"corvoPicksCleaver", 5},
                                  {"corvoPicksPan", 6},   {"corvoPicksRadish", 7}, {"corvoPicksTeapot", 8},
                                  {"corvoPicksTomato", 9}};
// The frame at which the thrown object breaks. The gate's limit of 15 for a second throw is the
// last frame before it, so change both together.
constexpr int kThrowBreakFrame = 16;

} // namespace

// ---- Catalogue -------------------------------------------------------------------------------------

void ParlinoViewController::loadCharacterAnimations() {
    setRandomAnimationDelayAddedTime(5);
    setRandomAnimationDelayVariableTime(6);

    // Base animations.
    m_animBlink = soundAnim("corvoBlink", kNone);
    m_animTalkNormal = TalkAnimation::animationWithImagesTypeWithFolderName(0, "corvoTalk");
    m_animListenNormal = soundAnim("corvoListen", kNone);
    // The cut starts at the last index, so of 10 frames those from index 9 on are dropped. It
    // needs the loaded frame count and so follows the load.
    m_animListenNormal->deleteAnimationFramesFrom(m_animListenNormal->frameCount() - 1);
    m_animListenNormal->setRepeatCount(0);
    m_animListenNormal->setIsListeningAnimationMultiframe(true);
    m_animCorvoNails = soundAnim("corvoNails", kNone);

    // Pokes, stroking, water and blender.
    m_animCorvoPokeEnd = soundAnim("corvoPokeEnd", {"corvo_poke_end", "corvo_poke_end2"});
    m_animCorvoPokeEnd->setSoundFrameStart(11);
    m_animCorvoPokeHead = soundAnim("corvoPokeHead", {"horn"});
    // The foot folders are named from the parrot's side.
    m_animCorvoPokeLeftFoot = soundAnim("corvoPokeRightFoot", kNone);
    m_animCorvoPokeRightFoot = soundAnim("corvoPokeLeftFoot", kNone);
    // The sound starts at frame 3 and frames 5 to 6 repeat while the poke is held. The talk
    // animation is dereferenced here, so it has to exist already.
    m_animCorvoPokeBody = makeHeldLoop("corvoPokeBody", "corvo_poke_body", *m_animTalkNormal, 3, 5, 6);
    // Only the repeated part is audible: the start and end phases get a silent entry each, and the
    // three swipe sounds belong to the span from frame 2 to 21.
    m_animCorvoSwipe = PettingAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(
        "corvoSwipeHeart", kSilent, {"swipe01", "swipe02", "swipe03"}, kSilent);
    m_animCorvoSwipe->setRepeatStartFrame(2);
    m_animCorvoSwipe->setRepeatEndFrame(21);
    m_animCorvoSwipe->setSoundFrameStart(0);
    // Tied to the repeat start instead of a second literal 2, so it must come after
    // setRepeatStartFrame. The end phase begins at 22, directly after the span.
    m_animCorvoSwipe->setRepeateSoundFrameStart(m_animCorvoSwipe->repeatStartFrame());
    m_animCorvoSwipe->setEndedSoundFrameStart(22);
    m_animCorvoSwipe->setLoopStartFrame(2);
    m_animCorvoSwipe->setLoopEndFrame(21);
    // Frames 11 to 16 repeat while the water runs. The gate refuses other animations from frame 11
    // to 25, so a change of this span has to be carried over there.
    m_animCorvoSprays = makeHeldLoop("corvoSprays", "corvo_sprays", *m_animTalkNormal, 0, 11, 16);
    m_animCorvoBlenderStart =
        BlenderSwitchAnimation::animationWithFolderWithSounds("corvoBlender", {"corvo_blender", "corvo_blender_off"});
    // Reaching frame 8 calls animationWillPlayFrame, which turns the blender view on or off. A run
    // cut short before that frame leaves the blender as it was.
    m_animCorvoBlenderStart->setAnimationWillPlayFrameNumber(8);

    // Throws.
    m_animCorvoPicksArray.clear();
    for (const ThrowEntry& t : kThrows) {
        auto a = soundAnim(t.folder, kSilent);
        // All ten throws report the same frame, so the gate and the early break can use one set of
        // limits for them.
        a->setAnimationWillPlayFrameNumber(kThrowBreakFrame);
        a->setTag(t.tag);
        m_animCorvoPicksArray.push_back(std::move(a));
    }
    m_animCorvoPicksCloth = soundAnim("corvoPicksCloth", {"corvo_cloth"});
    // The same expression is used in the gate: with 20 frames the hook comes at frame 18, and a
    // new throw is queued while the frame is below 18. Both must stay equal, or a queued throw
    // could be left waiting for a hook that has passed.
    m_animCorvoPicksCloth->setAnimationWillPlayFrameNumber(m_animCorvoPicksCloth->frameCount() - 2);
    m_animCorvoPicksCloth->setSoundFrameStart(13);
    m_animCorvoGiggles = soundAnim("corvoGiggles", {"corvo_giggling3"});
    m_animCorvoGiggles->setSoundFrameStart(9);

    // Tomato fight: two frame pools, the seven dodges and the hits.
    const auto miss = soundAnim("corvoTomatoMiss", kSilent);
    const auto missExtra = soundAnim("corvoTomatoMissExtra", kSilent);
    // Each dodge starts empty and takes its range from a pool. Neighbouring ranges name the same
    // border index, such as 6 for the left and right dodge, so a change to a pool's images moves
    // several dodges.
    auto dodge = [](const char* folder, const SoundAnimation& pool, int from, int to) {
        auto a = makeWithoutFrames(folder, kSilent);
        a->extendAnimationAtBeginningWithAnimationFromFrameToFrame(pool, from, to);
        return a;
    };
    m_animCorvoMissLeft = dodge("corvo_tomato_miss_left", *miss, 0, 6);
    m_animCorvoMissRight = dodge("corvo_tomato_miss_right", *miss, 6, 12);
    m_animCorvoMissMiddle = dodge("corvo_tomato_miss_bottom", *miss, 12, 17);
    m_animCorvoMissBlender = dodge("corvo_tomato_miss_blender", *missExtra, 0, 6);
    m_animCorvoMissWallRight = dodge("corvo_tomato_miss_wall_right", *missExtra, 6, 12);
    m_animCorvoMissTableLeft = dodge("corvo_tomato_miss_table_left", *missExtra, 12, 19);
    m_animCorvoMissSink = dodge("corvo_tomato_miss_sink", *missExtra, 19, 24);
    m_animCorvoTomatoHit = soundAnim("corvoTomatoHit", {"tomato_hit"});
    // Must happen before the repeated hit is built below, because that one copies up to the last
    // frame and is meant to end with the same talking pose.
    m_animCorvoTomatoHit->extendAnimationAtEndWithAnimationFromFrameToFrame(*m_animTalkNormal, 0, 1);
    m_animCorvoTomatoHit->setSoundFrameStart(2);
    // A hit on a parrot that is already hit skips the lead-in and starts at frame 3 of the full
    // hit. This shift of 3 also shows in the gate, which holds the full hit to frame 23 and this
    // one to frame 20.
    m_animCorvoTomatoHitRepeated = makeWithoutFrames("corvo_tomato_hit_repeated", {"tomato_hit"});
    m_animCorvoTomatoHitRepeated->extendAnimationAtBeginningWithAnimationFromFrameToFrame(
        *m_animCorvoTomatoHit, 3, m_animCorvoTomatoHit->frameCount() - 1);
    m_animCorvoTomatoFool = soundAnim("corvoTomatoFool", {"nja_nja_nja_nja_njaaa_final"});
    m_animCorvoTomatoFool->setSoundFrameStart(10);

    // The cat.
    m_animQozLeaves = soundAnim("qozLeaves", {"qoz_leaves"});
    m_animQozLeaves->setSoundFrameStart(6);
    m_animQozEnters = soundAnim("qozEnters", {"QozNoNo"});
    m_animQozEnters->setSoundFrameStart(3);
    m_animQozTalks = std::make_shared<TalkAnimationFromBuffer>();
    // One pass: the run ends when the converted sound's levels are used up.
    m_animQozTalks->initWithFolderWithSound("qozTalks", std::nullopt);
    // A waiting pose for the case that the cat has arrived but his voice is not converted yet.
    // When it finishes, playQozTalkAfterNoNoNo looks again; that method goes to the delay only
    // from the entrance, so the cat then either talks or leaves.
    m_animQozEntersDelay = makeWithoutFrames("qoz_enters_delay", kSilent);
    // back() on an empty list is undefined, so without entrance images the delay stays without
    // frames too.
    if (!m_animQozEnters->images().empty())
        m_animQozEntersDelay->setImages({m_animQozEnters->images().back()});
    m_animQozEntersDelay->setRepeatCount(10);

    // The guitar: two frame pools, L and H.
    const auto low = soundAnim("corvoPlaysGuitarLowLoop", kNone);
    const auto high = soundAnim("corvoPlaysGuitarHighLoop", kNone);
    m_animPlaysGuitarLowEnd = soundAnim("corvoPlaysGuitarLowEnd", kSilent);
    m_animPlaysGuitarHighEnd = soundAnim("corvoPlaysGuitarHighEnd", kSilent);
    m_animCorvoGuitarLowLoop = soundAnim("empty", kNone);
    m_animCorvoGuitarLowLoop->extendAnimationAtEndWithAnimationFromFrameToFrame(*low, 2, 5);
    m_animCorvoGuitarLowLoop->extendAnimationAtEndWithAnimationAndAnimationFrameCount(*low, 0, 1);
    // Frame 1 is held for nine counts after the strum. If the run ends without another tap,
    // characterAnimationDidFinish goes to the end pose, so this hold sets how long the player has
    // for the next strum.
    m_animCorvoGuitarLowLoop->extendAnimationAtEndWithAnimationAndAnimationFrameCount(*low, 1, 9);
    m_animCorvoGuitarHighLoop = soundAnim("empty", kNone);
    m_animCorvoGuitarHighLoop->extendAnimationAtEndWithAnimationFromFrameToFrame(*high, 3, 6);
    m_animCorvoGuitarHighLoop->extendAnimationAtEndWithAnimationFromFrameToFrame(*high, 0, 3);
    // The high strum does the same with frame 2 for eight counts.
    m_animCorvoGuitarHighLoop->extendAnimationAtEndWithAnimationAndAnimationFrameCount(*high, 2, 8);
    m_animCorvoGuitarStart = soundAnim("corvoPlaysGuitarStart", kNone);
    m_animCorvoGuitarStart->extendAnimationAtEndWithAnimationFromFrameToFrame(*low, 0, 3);
    m_animCorvoGuitarStart->extendAnimationAtEndWithAnimationAndAnimationFrameCount(*low, 1, 9);
    m_animCorvoGuitarEndTone = soundAnim("empty", kNone);
    // The closing tone shakes through the range from 2 to 4 six times, then settles over frames 2,
    // 4 and 0 onto frame 1, which is held for nine counts like the low strum.
    for (int i = 0; i < 6; ++i)
        m_animCorvoGuitarEndTone->extendAnimationAtEndWithAnimationFromFrameToFrame(*low, 2, 4);
    for (const auto& [frame, count] : {std::pair{2, 1}, std::pair{4, 1}, std::pair{0, 1}, std::pair{1, 9}})
        m_animCorvoGuitarEndTone->extendAnimationAtEndWithAnimationAndAnimationFrameCount(*low, frame, count);

    // The idle list; the base screen makes itself their delegate.
    animations().push_back(m_animBlink);
    animations().push_back(m_animCorvoNails);
    setTalkAnimation(m_animTalkNormal);
    setListeningAnim(m_animListenNormal);
    auto recording = RecordingAnimation::animationWithRecording(AnimRecording::sharedRecording());
    // The recording animation is in neither the idle list nor the list below, so it gets its
    // delegate here.
    recording->setDelegate(animationDelegate());
    setRecAnimation(recording);

    // Without a delegate an animation cannot report its end or its marked frame to the scene, so
    // chains such as throw to giggle would stop. A new animation outside the idle list belongs in
    // this list.
    const std::shared_ptr<SoundAnimationDelegate> delegate = animationDelegate();
    std::vector<std::shared_ptr<SoundAnimation>> others = {m_animCorvoPokeEnd,
                                                           m_animCorvoPokeHead,
                                                           m_animCorvoPokeLeftFoot,
                                                           m_animCorvoPokeRightFoot,
                                                           m_animCorvoPokeBody,
                                                           m_animCorvoSwipe,
                                                           m_animCorvoSprays,
                                                           m_animCorvoBlenderStart,
                                                           m_animCorvoPicksCloth,
                                                           m_animCorvoGiggles,
                                                           m_animCorvoMissLeft,
                                                           m_animCorvoMissRight,
                                                           m_animCorvoMissMiddle,
                                                           m_animCorvoMissBlender,
                                                           m_animCorvoMissWallRight,
                                                           m_animCorvoMissTableLeft,
                                                           m_animCorvoMissSink,
                                                           m_animCorvoTomatoHit,
                                                           m_animCorvoTomatoHitRepeated,
                                                           m_animCorvoTomatoFool,
                                                           m_animQozLeaves,
                                                           m_animQozEnters,
                                                           m_animQozTalks,
                                                           m_animQozEntersDelay,
                                                           m_animPlaysGuitarLowEnd,
                                                           m_animPlaysGuitarHighEnd,
                                                           m_animCorvoGuitarLowLoop,
                                                           m_animCorvoGuitarHighLoop,
                                                           m_animCorvoGuitarStart,
                                                           m_animCorvoGuitarEndTone};
    others.insert(others.end(), m_animCorvoPicksArray.begin(), m_animCorvoPicksArray.end());
    for (const auto& a : others)
        a->setDelegate(delegate);
}

// ---- Catalogue groups --------------------------------------------------------------------------------

int ParlinoViewController::throwIndexOf(const SoundAnimation* animation) const {
    // Compares pointers, so only the very objects loaded into the array match. Null gives -1, like
    // an animation that is not one of the ten.
    for (std::size_t i = 0; i < m_animCorvoPicksArray.size(); ++i)
        if (m_animCorvoPicksArray[i].get() == animation && animation)
            return static_cast<int>(i);
    return -1;
}

// The cloth counts as a throw for queuing but is not among the ten: it breaks nothing and no
// giggle follows it. Use throwIndexOf where that difference matters.
bool ParlinoViewController::isThrow(const SoundAnimation* animation) const {
    return throwIndexOf(animation) >= 0 || (animation && animation == m_animCorvoPicksCloth.get());
}

// Covers all seven dodges, whereas the gate holds only five of them. Null is not a dodge.
bool ParlinoViewController::isDodge(const SoundAnimation* animation) const {
    if (!animation)
        return false;
    for (const auto* d : {m_animCorvoMissLeft.get(), m_animCorvoMissRight.get(), m_animCorvoMissMiddle.get(),
                          m_animCorvoMissBlender.get(), m_animCorvoMissSink.get(), m_animCorvoMissTableLeft.get(),
                          m_animCorvoMissWallRight.get()})
        if (d == animation)
            return true;
    return false;
}

// The low and high end poses are left out on purpose: if they counted, the end of a pose would
// start a pose again, and asking for one would not clear the guitar flag.
bool ParlinoViewController::isGuitarAnimation(const SoundAnimation* animation) const {
    return animation && (animation == m_animCorvoGuitarHighLoop.get() || animation == m_animCorvoGuitarLowLoop.get() ||
                         animation == m_animCorvoGuitarStart.get() || animation == m_animCorvoGuitarEndTone.get());
}

bool ParlinoViewController::isIdleAnimation(const SoundAnimation* animation) const {
    // The accessor is not const, so the cast is needed to read the list from a const method;
    // nothing is changed through it.
    const auto& idle = const_cast<ParlinoViewController*>(this)->animations();
    return std::any_of(idle.begin(), idle.end(), [&](const auto& a) { return a.get() == animation; });
}

// ---- Gate, substitution, chaining ------------------------------------------------------------------

bool ParlinoViewController::canPlayCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) {
    // More than a query: accepting an animation outside the guitar group ends the guitar play and
    // its silent loop, and refusing a throw can queue it. Do not call it just to look.
    const SoundAnimation* r = animation.get();
    const auto current = currAnimation();
    if (!isRunning(current)) {
        // A finished guitar animation is no longer running when its end pose asks to start; the
        // play ends here too, so a guitar tap during the end pose starts a new riff.
        if (!isGuitarAnimation(r))
            setIsGuitarAnimationPlaying(false);
        return true;
    }
    const SoundAnimation* c = current.get();
    const int frame = current->currentFrame();
    // Covers the repeating span 11 to 16 and the frames up to 25 after it. Before frame 11 and
    // from 26 on, other animations may cut in.
    if (c == m_animCorvoSprays.get() && frame >= 11 && frame <= 25)
        return false;
    // The sink and wall dodges are not held.
    for (const auto* d : {m_animCorvoMissMiddle.get(), m_animCorvoMissLeft.get(), m_animCorvoMissRight.get(),
                          m_animCorvoMissBlender.get(), m_animCorvoMissTableLeft.get()})
        if (c == d && frame < 4)
            return false;
    // Another hit may interrupt a hit at any frame, so quick tomatoes each show. Everything else
    // waits: frame 23 of the full hit is frame 20 of the repeated one, which starts three frames
    // later.
    const bool rIsHit = r == m_animCorvoTomatoHit.get() || r == m_animCorvoTomatoHitRepeated.get();
    if (c == m_animCorvoTomatoHit.get() && frame <= 23 && !rIsHit)
        return false;
    if (c == m_animCorvoTomatoHitRepeated.get() && frame <= 20 && !rIsHit)
        return false;
    const bool cIsOneOfTen = throwIndexOf(c) >= 0;
    if (isThrow(r) && ((cIsOneOfTen && frame <= 15) ||
                       (c == m_animCorvoPicksCloth.get() && frame < m_animCorvoPicksCloth->frameCount() - 2))) {
        // Queued: the object in the parrot's hands breaks first, then a new throw starts.
        m_pendingBreakAnimation = true;
        return false;
    }
    // At frame 9 a poke on the head is refused, at frame 10 it is accepted.
    if (cIsOneOfTen && r == m_animCorvoPokeHead.get() && frame < 10)
        return false;
    // Any accepted animation outside the guitar group, the end poses included, closes the play, so
    // the next tap on the guitar picks it up afresh.
    if (!isGuitarAnimation(r))
        setIsGuitarAnimationPlaying(false);
    return true;
}

std::shared_ptr<SoundAnimation>
ParlinoViewController::playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) {
    // The result is the animation to play in place of the one asked for, or null if nothing may
    // start.
    std::shared_ptr<SoundAnimation> r = animation;
    // With violence switched off, a poke on the body becomes stroking. The swipe has to pass the
    // gate itself, since the earlier answer was for the poke.
    if (!violenceEnabled() && r == m_animCorvoPokeBody) {
        const std::shared_ptr<SoundAnimation> swipe = m_animCorvoSwipe;
        if (!canPlayAnimation(swipe))
            return nullptr;
        r = swipe;
    }
    if (const auto current = runningCurrent(); current && throwIndexOf(current.get()) >= 0) {
        const int frame = current->currentFrame();
        // A throw interrupted here would not reach its hook at frame 16, so the object breaks now.
        // Cut off at frame 12 it breaks; at frame 5 it is not yet due, and at 17 the hook has
        // already dealt with it.
        if (frame >= 11 && frame <= kThrowBreakFrame)
            playBreakAnimation(current->tag());
    }
    // Whatever starts now replaces a throw that was still queued.
    m_pendingBreakAnimation = false;
    // A finished dodge schedules the fooling around. Further dodges and idle animations leave that
    // schedule alone, and any other animation cancels it.
    if (!isDodge(r.get()) && !isIdleAnimation(r.get()))
        unscheduleCorvoFoolAround();
    return r;
}

bool ParlinoViewController::characterAnimationDidFinish(SoundAnimation& animation) {
    // Branches that chain to a follower return false, with one exception: the guitar starts its
    // end pose and still returns true.
    SoundAnimation* f = &animation;
    if (f == m_animCorvoPokeLeftFoot.get() || f == m_animCorvoPokeRightFoot.get()) {
        // Both feet share this ending, so the prompts for a foot poke come when the ending
        // finishes and not here.
        playAnimation(m_animCorvoPokeEnd);
        return false;
    }
    if (isDodge(f)) {
        // Starts the wait after which the parrot may mock the player, unless something other than
        // a dodge or an idle animation comes first.
        scheduleCorvoFoolAround();
        return true;
    }
    if (throwIndexOf(f) >= 0) {
        playAnimation(m_animCorvoGiggles);
        return false;
    }
    if (f == m_animQozEnters.get() || f == m_animQozEntersDelay.get()) {
        // Runs after the entrance and again after the delay; the method itself decides between
        // talking, waiting once and leaving.
        playQozTalkAfterNoNoNo();
        return false;
    }
    if (f == m_animQozTalks.get()) {
        playAnimation(m_animQozLeaves);
        return false;
    }
    if (f == m_animCorvoPokeEnd.get()) {
        showNewsletterOrNewsAlert();
        showRateThisApp();
        return true;
    }
    if (f == m_animCorvoPokeHead.get() || f == m_animCorvoPokeBody.get()) {
        // Also counts the poke, so it must be called once for each finished poke.
        showRateThisApp();
        return true;
    }
    if (isGuitarAnimation(f)) {
        // The guitar flag is still set at this point. The gate clears it when the end pose asks to
        // start.
        playEndGuitarAnimation();
        return true;
    }
    setIsGuitarAnimationPlaying(false);
    return true;
}

void ParlinoViewController::animationWillPlayFrame(SoundAnimation& animation) {
    SoundAnimation* a = &animation;
    // The ten throws arrive here at frame 16. The object breaks first, and only then may a queued
    // throw pick up the next one.
    if (throwIndexOf(a) >= 0) {
        playBreakAnimation(a->tag());
        if (m_pendingBreakAnimation) {
            m_pendingBreakAnimation = false;
            playCorvoPicksAnimation();
        }
        return;
    }
    // The cloth breaks nothing, so its hook only releases a queued throw.
    if (a == m_animCorvoPicksCloth.get()) {
        if (m_pendingBreakAnimation) {
            m_pendingBreakAnimation = false;
            playCorvoPicksAnimation();
        }
        return;
    }
    if (a == m_animCorvoBlenderStart.get()) {
        // Whether the view exists is the blender's on or off state: the first run creates it, the
        // next one removes it. Nothing else records the state here.
        if (!m_blenderAnimatedView) {
            m_blenderAnimatedView =
                BlenderAnimatedView::create(BlenderAnimatedView::kLayerIndex, "breaking_stuff", propDelegate());
            // The view gets the player before play() starts it, so it has an output for its sound
            // from the beginning.
            m_blenderAnimatedView->setAudioPlayer(player());
            if (auto view = myAnimatedView())
                view->addSubview(m_blenderAnimatedView);
            m_blenderAnimatedView->play();
        } else {
            // The hum loops on after the view's frames end: switching off stops it.
            m_blenderAnimatedView->animationStopSound();
            m_blenderAnimatedView->removeFromView();
            m_blenderAnimatedView.reset();
        }
    }
}

bool ParlinoViewController::shouldResetIdleAnimationTimer(const std::shared_ptr<SoundAnimation>& animation) {
    // Blinks are what is played while the idle interval has not expired. If they restarted that
    // timer, they would keep pushing the longer idle animations back.
    return animation != m_animBlink;
}

void ParlinoViewController::playCharacterRandomAnimation(bool idleIntervalExpired) {
    // The ad position is offered on each call, whichever animation is picked afterwards.
    showFloaterAd(kIdleAdPosition);
    auto& idle = animations();
    // The check for an empty list protects the modulo below from a division by zero. With the two
    // animations loaded here, a random value of 7 gives 7 % 2 = 1, the nails. The blink is in the
    // list too, so it can also come up here.
    if (currAnimation() && idleIntervalExpired && !idle.empty())
        playAnimation(idle[random32() % idle.size()]);
    else
        playAnimation(m_animBlink);
}
