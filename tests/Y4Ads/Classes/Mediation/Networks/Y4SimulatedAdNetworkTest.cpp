// Which answer a simulated network gives: the "*" entry and its per-kind entry stand for every
// network, and a named network's entries override them, field by field.
#include <gtest/gtest.h>

#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

namespace {

using Result = Y4SimulatedAdAnswer::Result;

class Y4SimulatedAdNetworkTest : public corvo::test::AdsTestEnv {};

// Looks up four network and kind pairs against one script, so that each layer of the lookup
// decides at least one field.
TEST_F(Y4SimulatedAdNetworkTest, TheEveryNetworkEntryAndItsKindsAnswerUnlessANetworkSaysOtherwise) {
    // Fields are layered one at a time. For vungle's rewarded ad, its own network-wide "error"
    // beats the "fill" in the "*" rewarded entry, yet delay 2 and duration 10 still come from "*".
    // Chartboost's banner has no kind entry, so it keeps delay 2 but ends as NoFill with duration
    // 0. The "MoPub" key also answers for "mopub", so case does not matter.
    scriptNetworks({{"*", {{"delay", 2}, {"rewarded", {{"result", "fill"}, {"duration", 10}}}}},
                    {"MoPub", {{"rewarded", {{"result", "nofill"}}}}},
                    {"vungle", {{"result", "error"}, {"rewarded", {{"title", "V"}}}}}});
    struct Case {
        const char* network;
        const char* kind;
        Result result;
        double delay, duration;
    };
    for (const Case& c :
         {Case{"chartboost", "rewarded", Result::Fill, 2, 10}, Case{"chartboost", "banner", Result::NoFill, 2, 0},
          Case{"mopub", "rewarded", Result::NoFill, 2, 10}, Case{"vungle", "rewarded", Result::Error, 2, 10}}) {
        SCOPED_TRACE(std::string(c.network) + " " + c.kind);
        const Y4SimulatedAdAnswer a = Y4SimulatedAdNetwork::answerFor(c.network, c.kind);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.delay, c.delay);
        EXPECT_EQ(a.duration, c.duration);
    }
    EXPECT_EQ(Y4SimulatedAdNetwork::answerFor("vungle", "rewarded").title, "V");
}

} // namespace
