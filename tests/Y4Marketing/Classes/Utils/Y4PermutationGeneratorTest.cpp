/*
 * Tests a generator that hands out the elements of a list in cycles, optionally shuffled, started
 * at a random place, or reshuffled at each restart. `nextObject` returns the element at
 * `lastIndex` and then moves the index on, wrapping at the end, while `currentObject` looks
 * without moving. Shuffles are random, so the rules are checked over many runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/Utils/Y4PermutationGenerator.h"

namespace {

TEST(Y4PermutationGeneratorTest, EachCycleHandsOutEveryElementOnceThenRepeatsTheOrder) {
    // Since the order is random, one lucky run would prove little. The first cycle is compared as
    // a set, the second element by element.
    for (int run = 0; run < 50; ++run) {
        Y4PermutationGenerator<std::string> g({"a", "b", "c"});
        std::vector<std::string> first;
        for (int i = 0; i < 3; ++i)
            first.push_back(*g.nextObject());
        EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), (std::set<std::string>{"a", "b", "c"}));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g.nextObject(), first[i]);
    }
}

TEST(Y4PermutationGeneratorTest, AShuffleNeverStartsWithTheElementThatWasLast) {
    for (int run = 0; run < 200; ++run) {
        // The two `false` flags keep the list order and the start at the front, so 4 is known to
        // be the last element before the shuffle. If it could come first one time in four, 200
        // runs would almost surely show it.
        Y4PermutationGenerator<int> g({1, 2, 3, 4}, false, false);
        g.repermutate();
        EXPECT_NE(g.currentObject(), 4);
    }
}

TEST(Y4PermutationGeneratorTest, ReshufflingOnRestartAlternatesTwoElements) {
    for (int run = 0; run < 20; ++run) {
        Y4PermutationGenerator<std::string> g({"x", "y"});
        // With two elements, a new cycle may not open with the one just handed out, so the
        // sequence is forced to alternate.
        g.setPermutateOnRestart(true);
        std::string previous = *g.nextObject();
        for (int i = 0; i < 30; ++i) {
            const std::string next = *g.nextObject();
            EXPECT_NE(next, previous);
            previous = next;
        }
    }
}

TEST(Y4PermutationGeneratorTest, ReshufflingOnRestartNeverRepeatsAcrossCycles) {
    Y4PermutationGenerator<int> g({1, 2, 3});
    g.setPermutateOnRestart(true);
    // `previous` is carried from group to group, so the ban on repeats is also checked where one
    // cycle meets the next.
    int previous = *g.nextObject();
    std::set<std::vector<int>> orders;
    for (int cycle = 0; cycle < 200; ++cycle) {
        std::vector<int> order;
        for (int i = 0; i < 3; ++i) {
            order.push_back(*g.nextObject());
            EXPECT_NE(order.back(), previous);
            previous = order.back();
        }
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1u) << "the order changes between cycles";
}

TEST(Y4PermutationGeneratorTest, IdentityDecidesTheFirstElementRule) {
    // Two equal but distinct objects: only the very one that ended the cycle is kept from the front.
    auto a1 = std::make_shared<std::string>("a"), a2 = std::make_shared<std::string>("a");
    for (int run = 0; run < 100; ++run) {
        Y4PermutationGenerator<std::shared_ptr<std::string>> g({a1, a2}, false, false);
        g.repermutate();
        // Shared pointers compare by address. `a2` ended the list, so `a1` must lead; a rule that
        // compared the texts could not tell the two apart.
        EXPECT_EQ(g.currentObject(), a1);
    }
}

TEST(Y4PermutationGeneratorTest, SmallAndOddGenerators) {
    // A default-built generator is not empty: it holds the single number 0. With one element,
    // repeats cannot be avoided and are allowed.
    Y4PermutationGenerator<nlohmann::json> zero;
    EXPECT_EQ(zero.count(), 1);
    EXPECT_EQ(zero.nextObject(), 0);
    EXPECT_EQ(zero.nextObject(), 0);

    Y4PermutationGenerator<std::string> one({"only"}, true, true);
    EXPECT_EQ(one.lastIndex(), 0);
    EXPECT_EQ(one.nextObject(), "only");
    EXPECT_EQ(one.nextObject(), "only");

    Y4PermutationGenerator<std::string> empty({}, true, true);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(empty.nextObject());
    EXPECT_FALSE(empty.currentObject());

    Y4PermutationGenerator<int> g({1, 2, 3}, false, false);
    EXPECT_TRUE(g.containsObject(2));
    EXPECT_FALSE(g.containsObject(9));
    // 7 modulo 3 is 1, which selects the element 2.
    g.setLastIndex(7); // outside the list: wraps instead of reading past the end
    EXPECT_EQ(g.currentObject(), 2);
    // -1 wraps to index 2, so 3 is handed out and the index moves on to 0.
    g.setLastIndex(-1);
    EXPECT_EQ(g.nextObject(), 3);
    EXPECT_EQ(g.lastIndex(), 0);
}

TEST(Y4PermutationGeneratorTest, RandomStartLandsInsideTheList) {
    std::set<int> starts;
    for (int run = 0; run < 200; ++run) {
        Y4PermutationGenerator<int> g({1, 2, 3, 4, 5}, false, true);
        ASSERT_GE(g.lastIndex(), 0);
        ASSERT_LT(g.lastIndex(), 5);
        starts.insert(g.lastIndex());
    }
    // More than one start must turn up; a generator that ignored the flag would begin at the same
    // index each time.
    EXPECT_GT(starts.size(), 1u);
}

TEST(Y4PermutationGeneratorTest, TheCallersListIsCopied) {
    std::vector<int> list = {1, 2};
    Y4PermutationGenerator<int> g(list, false, false);
    list.push_back(3);
    EXPECT_EQ(g.count(), 2);
}

} // namespace
