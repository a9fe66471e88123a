/*
 * Checks a generator that hands out its items in shuffled order, round by round, and passes the
 * start of one animation on to the animations it holds. Reading the order or shuffling another
 * list must leave the generator's own order untouched.
 */
#include <set>

#include "AnimationTestSupport.h"
#include "Classes/Engine/Animation/PermutationGenerator.h"
#include "Classes/Engine/Animation/RepeatedAnimation.h"
#include "Classes/Engine/Animation/SwipeLoopAnimation.h"

namespace {

TEST(PermutationGeneratorTest, ArrayFollowsTheOrderHandedOut) {
    // The null marker is an ordinary item here: it takes a place in the order and is handed out
    // like the names.
    PermutationGenerator<SoundName> gen(SoundList{"a", "b", "c", std::nullopt});
    const SoundList order = gen.array();
    ASSERT_EQ(order.size(), 4u);
    gen.nextObject();
    EXPECT_EQ(gen.array(), order); // reading the order does not move the position
    // After one item the position is 1, the index of the item due next.
    EXPECT_EQ(gen.lastIndex(), 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(*gen.nextObject(), order[static_cast<std::size_t>(i)]);
    // The fifth call wraps round to the first item of the same order.
    EXPECT_EQ(*gen.nextObject(), order[0]);

    const SoundList input{"x", "y", "z"};
    const SoundList shuffled = gen.permutateArray(input);
    EXPECT_EQ((std::set<SoundName>(shuffled.begin(), shuffled.end())),
              (std::set<SoundName>(input.begin(), input.end())));
    EXPECT_NE(shuffled.front(), SoundName("z")); // a new order never starts with the old last element
    EXPECT_EQ(gen.array(), order);

    PermutationGenerator<SoundName> empty(SoundList{});
    // An empty generator returns nothing rather than failing, which is different from returning a
    // null marker it holds.
    EXPECT_FALSE(empty.nextObject());
    EXPECT_TRUE(empty.array().empty());
}

class PermutationGeneratorForwardTest : public animtest::AnimationFixture {};

TEST_F(PermutationGeneratorForwardTest, AnotherAnimationStartingReachesEveryHeldAnimation) {
    auto swipe = std::make_shared<SwipeLoopAnimation>();
    auto repeated = std::make_shared<RepeatedAnimation>();
    swipe->setShouldLoop(true);
    repeated->setCurrentFrame(5);
    // The null entry must be passed over when the call is forwarded.
    PermutationGenerator<std::shared_ptr<SoundAnimation>> gen({swipe, repeated, nullptr});
    gen.checkIfBetweenOtherAnimation(*swipe); // the swipe itself starts: only the other one reacts
    EXPECT_TRUE(swipe->shouldLoop());
    EXPECT_EQ(repeated->currentFrame(), 0);
    gen.checkIfBetweenOtherAnimation(*repeated);
    EXPECT_FALSE(swipe->shouldLoop());
}

} // namespace
