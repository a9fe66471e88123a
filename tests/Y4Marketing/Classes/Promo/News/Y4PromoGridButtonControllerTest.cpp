/*
 * Checks how a grid button follows the manual news creative: its picture, size, visibility,
 * icon-change notices and impression hits. Most tests first let withButtonImage enable a creative
 * and wait until its button handler is done, then create the controller, which applies the result
 * to the button straight away. The fixture counts icon notices through an observer and resets that
 * count before the controller exists, so a test sees only what the controller causes. Impressions
 * are counted on the backend and need time to arrive.
 */
#include <gtest/gtest.h>

#include "NativePromoTestEnv.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoGridButtonController.h"

namespace {

using nlohmann::json;

class Y4PromoGridButtonControllerTest : public corvo::test::NativePromoTestEnv {
protected:
    void SetUp() override {
        NativePromoTestEnv::SetUp();
        pf::NotificationCenter::defaultCenter().addObserver(this, "Y4GridButtonIconChanged", nullptr,
                                                            [this](const pf::Notification&) { ++iconChanges; });
        button = pf::Button::custom({{40, 50}, {60, 60}});
    }
    // The observer block captures this fixture, so it is removed before the environment is torn
    // down and the fixture destroyed.
    void TearDown() override {
        pf::NotificationCenter::defaultCenter().removeObserver(this);
        NativePromoTestEnv::TearDown();
    }
    std::shared_ptr<Y4NativePromoManager> withButtonImage(const std::string& buttonUrl) {
        auto c = creative("g", 1);
        c["btIU"] = buttonUrl;
        auto manager = enableWith(grid(5000, nullptr, {{"cs", {c}}, {"pS", "all"}}));
        auto handler = manager->manualNewsInteraction()->getUpcomingButtonHandler(
            manager->manualNewsManager()->currentNewsContext());
        // A missing handler fails here as well as one that never finishes. The check doesn't stop
        // the test, since gtest's fatal assertions can't be used in a function that returns a
        // value.
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return handler && handler->isDone(); }));
        // Lets the pending announcement arrive before the count is reset; otherwise it could be
        // counted as the controller's.
        runFor(0.01);
        iconChanges = 0; // the manager's own announcement of the ready news
        return manager;
    }

    std::shared_ptr<pf::Button> button;
    int iconChanges = 0;
};

TEST_F(Y4PromoGridButtonControllerTest, WithoutManualNewsTheButtonIsLeftAsItWas) {
    auto manager = enableWith(grid(5000, {{"cs", {creative("n", 1)}}}, nullptr));
    button->setHidden(false);
    auto controller = manager->promoGridButtonControllerForButton(button);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->frame(), pf::Rect({40, 50}, {60, 60}));
    EXPECT_EQ(iconChanges, 0);
}

TEST_F(Y4PromoGridButtonControllerTest, ShowsTheCreativeImageAndSendsItsImpressionOnce) {
    auto manager = withButtonImage(url("/img/btng"));
    // The button has to be in the window for the impression to be sent; the next test leaves this
    // step out and gets none.
    window->addSubview(button);
    auto controller = manager->promoGridButtonControllerForButton(button);
    // The tablet's button size, at the same place.
    EXPECT_EQ(button->frame(), pf::Rect({40, 50}, {120, 120}));
    ASSERT_TRUE(controller->gridImage());
    EXPECT_EQ(button->currentBackgroundImage(), controller->gridImage());
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(iconChanges, 1);
    ASSERT_TRUE(waitForHits("bimpg", 1));

    // The same creative announced again changes nothing.
    pf::NotificationCenter::defaultCenter().post("manualNewsButtonReady", controller->currentButtonHandler().get());
    // Waits long enough for a second impression to reach the backend, so that the unchanged count
    // means something.
    settle();
    EXPECT_EQ(iconChanges, 1);
    EXPECT_EQ(hits("bimpg"), 1);
}

TEST_F(Y4PromoGridButtonControllerTest, AButtonOutsideTheScreenGetsItsPictureButNoImpression) {
    auto manager = withButtonImage(url("/img/btng"));
    auto controller = manager->promoGridButtonControllerForButton(button);
    EXPECT_TRUE(controller->gridImage());
    EXPECT_EQ(iconChanges, 1);
    settle();
    EXPECT_EQ(hits("bimpg"), 0);
}

TEST_F(Y4PromoGridButtonControllerTest, UndecodableBytesFallBackToTheDefaultImage) {
    activate({"promo-button"});
    auto manager = withButtonImage(url("/broken/btng"));
    window->addSubview(button);
    queued();
    auto controller = manager->promoGridButtonControllerForButton(button);
    // The handler counts as done even though its bytes are no picture, so the failure shows only
    // when the controller tries to use them: one error event, the default image on a visible
    // button, and no impression.
    ASSERT_TRUE(controller->defaultImage());
    EXPECT_EQ(button->currentBackgroundImage(), controller->defaultImage());
    EXPECT_FALSE(button->isHidden());
    const auto events = eids();
    EXPECT_EQ(std::count(events.begin(), events.end(), "button-texture-error"), 1) << ::testing::PrintToString(events);
    settle();
    EXPECT_EQ(hits("bimpg"), 0);
}

TEST_F(Y4PromoGridButtonControllerTest, ACreativeThatGoesAwayHidesTheButton) {
    auto manager = withButtonImage(url("/img/btng"));
    auto controller = manager->promoGridButtonControllerForButton(button);
    ASSERT_FALSE(button->isHidden());
    manager->manualNewsManager()->clear(false);
    // Checked without running the loop, so the button has to be hidden and its picture dropped
    // within the clear call itself.
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->currentBackgroundImage());
    EXPECT_FALSE(controller->currentButtonHandler());
}

} // namespace
