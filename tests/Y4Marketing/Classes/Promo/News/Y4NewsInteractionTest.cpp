/*
 * Runs manual news against a test server and checks which creative a grid opening shows, which
 * requests go out and which links are opened. A test builds a news node, lets the manager turn it
 * into a context with a handler for each valid creative, and drives the interaction with those
 * handlers. An opening runs from opened to closed, and a creative's impression is sent once within
 * it. Requests arrive asynchronously, so tests wait for the expected hits and then settle before
 * checking that no more came.
 */
#include <gtest/gtest.h>

#include "NativePromoTestEnv.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsContext.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"
#include "support/CaseName.h"

namespace {

using nlohmann::json;

class Y4NewsInteractionTest : public corvo::test::NativePromoTestEnv {
protected:
    // Enabling the grid makes the node the current news, so manualContext() is meant to be called
    // after this.
    std::shared_ptr<Y4NativePromoManager> withManualNews(const json& gC) { return enableWith(grid(5000, nullptr, gC)); }
    static json manualNode(std::vector<json> creatives, const std::string& showPolicy = "none") {
        return {{"cs", creatives}, {"sP", showPolicy}, {"pS", "all"}};
    }
    std::shared_ptr<Y4ManualNewsContext> manualContext() {
        return std::dynamic_pointer_cast<Y4ManualNewsContext>(
            Y4NativePromoManager::sharedManager()->manualNewsManager()->currentNewsContext());
    }
    // One opening of the grid that looks at its first page only.
    std::string openShowClose(Y4ManualNewsInteraction& interaction) {
        // The handler is asked for after opened and reported as shown before closed, so that a
        // rolling show policy can choose the next start from it.
        auto context = manualContext();
        interaction.opened(context);
        auto first = interaction.getUpcomingCreativeHandler(context);
        interaction.shownWithHandler(context, first);
        interaction.closed(context);
        return *first->creativeData()->identifier();
    }
};

TEST_F(Y4NewsInteractionTest, ImpressionIsSentOncePerOpeningAndClicksOpenTheirTarget) {
    auto withAction = creative("b", 2);
    withAction["aU"] = "https://store.example/app-b";
    auto manager = withManualNews(manualNode({creative("a", 1), withAction}));
    auto interaction = manager->manualNewsInteraction();
    auto context = manualContext();
    const auto& handlers = context->preparer()->creativeHandlers();

    interaction->opened(context);
    interaction->shownWithHandler(context, handlers[0]);
    interaction->shownWithHandler(context, handlers[1]);
    // Going back to the first creative within the same opening must not send its impression again.
    interaction->shownWithHandler(context, handlers[0]);
    ASSERT_TRUE(waitForHits("impa", 1));
    ASSERT_TRUE(waitForHits("impb", 1));
    // waitForHits is met as soon as the count is reached, so a surplus request gets time to arrive
    // before the exact check.
    settle();
    EXPECT_EQ(hits("impa"), 1);
    interaction->closed(context);
    // A new opening makes the same handler count again, which brings "impa" to 2.
    interaction->opened(context);
    interaction->shownWithHandler(context, handlers[0]);
    EXPECT_TRUE(waitForHits("impa", 2));

    // Without an action URL the click URL itself is opened, not requested; with one, the click URL
    // is requested and the action URL opened.
    interaction->clickedWithHandler(context, handlers[0]);
    interaction->clickedWithHandler(context, handlers[1]);
    ASSERT_TRUE(waitForHits("clickb", 1));
    settle();
    // Checked after b's click has come in and things have settled, so a request for a's earlier
    // click would have had time to show up.
    EXPECT_EQ(hits("clicka"), 0);
    EXPECT_EQ(opened, (std::vector<std::string>{url("/t/clicka"), "https://store.example/app-b"}));
    // The news closes on click unless it says otherwise ("cOCD").
    EXPECT_TRUE(interaction->shouldCloseOnPause(context));
}

TEST_F(Y4NewsInteractionTest, RollRightOpensOnTheCreativeAfterTheLastOneSeen) {
    auto manager = withManualNews(manualNode({creative("a", 1), creative("b", 2), creative("c", 3)}, "roll-right"));
    auto& interaction = *manager->manualNewsInteraction();
    std::vector<std::string> seen;
    // Four openings of three creatives: nothing follows c, so the fourth wraps round to a.
    for (int i = 0; i < 4; ++i)
        seen.push_back(openShowClose(interaction));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"}));
    EXPECT_EQ(manualContext()->openCount(), 4);
}

TEST_F(Y4NewsInteractionTest, WithoutAShowPolicyTheGridAlwaysOpensOnTheFirstCreative) {
    auto manager = withManualNews(manualNode({creative("a", 1), creative("b", 2)}));
    auto& interaction = *manager->manualNewsInteraction();
    EXPECT_EQ(openShowClose(interaction), "a");
    EXPECT_EQ(openShowClose(interaction), "a");
    // Without a policy no next position is carried over, so the value stays 0 after two openings.
    EXPECT_EQ(manualContext()->lastNextShownCreativePosition(), 0);
}

TEST_F(Y4NewsInteractionTest, PositionsBeyondThirtyOneAreStillSentOncePerOpening) {
    // 32 broken entries before it give the valid creative position 33.
    std::vector<json> creatives(32, json::object());
    creatives.push_back(creative("z", 1));
    auto manager = withManualNews(manualNode(creatives));
    auto interaction = manager->manualNewsInteraction();
    auto context = manualContext();
    // The empty entries use up positions 1 to 32 but get no handler, so the first handler is the
    // creative at 33.
    auto handler = context->preparer()->creativeHandlers().front();
    ASSERT_EQ(handler->creativeData()->position(), 33);
    interaction->opened(context);
    interaction->shownWithHandler(context, handler);
    // A 32-bit word has no bit for position 33, so a shown mark kept that way would go wrong; the
    // second report must still be recognised as a repeat.
    interaction->shownWithHandler(context, handler);
    ASSERT_TRUE(waitForHits("impz", 1));
    settle();
    EXPECT_EQ(hits("impz"), 1);
}

TEST_F(Y4NewsInteractionTest, GridButtonCreativeWaitsForItsImageBeforeTheFirstOpening) {
    auto gated = creative("a", 1);
    gated["btIU"] = url("/gated/btna");
    auto manager = withManualNews(manualNode({gated}));
    auto interaction = manager->manualNewsInteraction();
    auto context = manualContext();
    // Wait until the image request is held at the gate, so that the null below is due to a load in
    // progress and not to one that has yet to begin.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_gate.waiting() > 0; }));
    EXPECT_EQ(interaction->getRecommendedUpcomingButtonHandler(context), nullptr);
    m_gate.open();
    // This getter does not wait for the image, unlike the recommended one, which returns the same
    // handler once isDone() is true.
    auto button = interaction->getUpcomingButtonHandler(context);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return button->isDone(); }));
    EXPECT_EQ(interaction->getRecommendedUpcomingButtonHandler(context), button);

    // Its impression goes out the first time only, across updates; a click is sent every time.
    interaction->buttonShown(button);
    interaction->buttonShown(button);
    interaction->buttonClicked(button);
    ASSERT_TRUE(waitForHits("bimpa", 1));
    ASSERT_TRUE(waitForHits("bclicka", 1));
    settle();
    EXPECT_EQ(hits("bimpa"), 1);
}

TEST_F(Y4NewsInteractionTest, HandlersOfAnotherContextBreakThePrecondition) {
    auto manager = withManualNews(manualNode({creative("a", 1)}));
    auto interaction = manager->manualNewsInteraction();
    auto context = manualContext();
    auto data = std::make_shared<Y4ManualNewsCreativeData>();
    data->setBackgroundImageUrl(url("/img/a"));
    // Built with the manager's own image pool, yet not among the context's handlers, which is what
    // the check goes by.
    auto stranger = std::make_shared<Y4NewsCreativeHandler>(data, manager->imageHandlerPool(), home());
    try {
        interaction->shownWithHandler(context, stranger);
        FAIL() << "no precondition";
    } catch (const std::invalid_argument& e) {
        // rfind with position 0 matches at the very start or not at all, so 0 means the message
        // begins with this text.
        EXPECT_EQ(std::string(e.what()).rfind("Handler [PromoCreativeHandler", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(" not found in context "), std::string::npos);
    }
}

TEST_F(Y4NewsInteractionTest, ManagerAndReporterAreNeverCleared) {
    auto manager = withManualNews(manualNode({creative("a", 1)}));
    auto interaction = manager->manualNewsInteraction();
    const auto reporter = interaction->newsEventReporter();
    // A null is refused before anything is assigned, so the interaction keeps working, as the
    // opening at the end shows.
    EXPECT_THROW(interaction->setNewsManager(nullptr), std::invalid_argument);
    EXPECT_THROW(interaction->setNewsEventReporter(nullptr), std::invalid_argument);
    EXPECT_EQ(interaction->newsEventReporter(), reporter) << "a refused setter leaves the field as it was";
    EXPECT_EQ(openShowClose(*interaction), "a");
}

struct LinkCase {
    bool nonClassic;
    std::optional<std::string> placement;
    std::string link, expected;
};

class Y4NewsInteractionLinkTest : public Y4NewsInteractionTest, public ::testing::WithParamInterface<LinkCase> {};

// The link changes only when non-classic mode is on and a placement is set; the placement is then
// lower-cased and added as the o parameter.
TEST_P(Y4NewsInteractionLinkTest, PlacementLinksCarryThePlacement) {
    auto manager = withManualNews(manualNode({creative("a", 1)}));
    auto interaction = manager->manualNewsInteraction();
    interaction->setNonClassicEnabled(GetParam().nonClassic);
    interaction->setPlacementId(GetParam().placement);
    EXPECT_EQ(interaction->adjustBackendLink(GetParam().link), GetParam().expected);
}

// "PAUSE" on a link without a query gives ?o=pause, and "End" on one that has x=1 gives &o=end.
// The last two cases each take away one condition and expect the link untouched.
INSTANTIATE_TEST_SUITE_P(Y4NewsInteraction, Y4NewsInteractionLinkTest,
                         ::testing::Values(LinkCase{true, "PAUSE", "http://h/t", "http://h/t?o=pause"},
                                           LinkCase{true, "End", "http://h/t?x=1", "http://h/t?x=1&o=end"},
                                           LinkCase{false, "PAUSE", "http://h/t", "http://h/t"},
                                           LinkCase{true, std::nullopt, "http://h/t", "http://h/t"}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(info.index, p.nonClassic ? "current" : "classic",
                                                          p.placement.value_or("none"), p.link);
                         });

} // namespace
