// The wall's locked-game and reward popups.
#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallReward.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"

namespace {

// Counts the closing calls instead of noting that one came, so that a popup reporting twice would
// be noticed.
struct GameWallPopupsWall : PlumoGameWallPopupsDelegate {
    int locked = 0, reward = 0;
    void closedLocked() override { ++locked; }
    void closedReward() override { ++reward; }
};

// Gives the popups a key window to live in and a counting wall to report to. Resources are not
// written for every test, so one that needs the button image or its text calls bundle() before it
// creates a popup.
class PlumoGameWallPopupsTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The strings table differs between tests; clearing the cache keeps one test's OK text
        // from reaching the next.
        pf::LocalizedStrings::clearCache();
        window.reset();
        PlumoTestEnv::TearDown();
    }
    // The wall bundle's OK button image (tablet variants) and an English strings table.
    void bundle(const std::string& okText) {
        // The text is put between quotes without escaping, so okText must not contain a quote
        // itself. Both image variants are 240 by 100, the size the button tests compare with.
        const std::string root = pf::Sandbox::bundlePath();
        const std::string dir = pf::joinPath(root, "PlumoGWResources.bundle/gamewall");
        pf::createDirectories(dir);
        for (const char* variant : {"_ipad.png", "@2x.png"})
            ASSERT_TRUE(pf::Image::filled(240, 100, pf::Color::rgb(0, 120, 200))
                            ->writePng(pf::joinPath(dir, std::string("plumo_btn_blank") + variant)));
        writeBundleStrings("PlumoGWResources.bundle", "en", "\"OK\" = \"" + okText + "\";\n");
    }
    // Puts the popup into the window, which then keeps it alive even when a caller drops the
    // returned pointer, as the test with the long OK text does.
    std::shared_ptr<PlumoGameWallLocked> locked(int level) {
        auto offer = std::make_shared<PlumoAppOffer>();
        offer->ident = "inner";
        offer->lockedLevel = level;
        auto popup = PlumoGameWallLocked::create(offer, &wall);
        window->addSubview(popup);
        return popup;
    }
    static std::shared_ptr<PlumoReward> reward(std::uint32_t coins) {
        auto r = std::make_shared<PlumoReward>(coins, coins, "plumobeta", PlumoReward::Texts{}, false, 7);
        return r;
    }
    void touchDown(pf::Point p) { window->sendTouch(1, pf::TouchPhase::Began, p, 0); }
    void touchUp(pf::Point p) { window->sendTouch(1, pf::TouchPhase::Ended, p, 0.05); }
    static pf::Point inWindow(const std::shared_ptr<pf::View>& v, pf::Point p) {
        return v->convertPointToView(p, nullptr);
    }

    // Popups get a plain pointer to this member. It is declared before the window and is therefore
    // destroyed after it.
    GameWallPopupsWall wall;
    std::shared_ptr<pf::Window> window;
};

// Only %d is replaced by the level. Other format marks stay as text, so a translated string
// containing them cannot read arguments that were not passed.
TEST_F(PlumoGameWallPopupsTest, TheLockedTextCarriesTheLevelAndNothingElseIsFormatted) {
    EXPECT_EQ(locked(7)->textLabel()->text(), "Reach level 7\nto unlock this game.");
    EXPECT_EQ(PlumoGameWallLocked::lockedText("Niveau %d %s %n", 3), "Niveau 3 %s %n");
    EXPECT_EQ(PlumoGameWallLocked::lockedText("no number", 3), "no number");
}

TEST_F(PlumoGameWallPopupsTest, OkClosesOnTouchDownAlsoOnItsMarginAndTheWallHearsIt) {
    bundle("OK");
    auto popup = locked(3);
    const auto ok = popup->okButton();
    EXPECT_EQ(ok->frame().size, (pf::Size{240, 100})) << "a short text keeps the image's size";
    // 8 points above the button: inside the tablet's 10-point margin.
    touchDown(inWindow(ok, {ok->bounds().size.width / 2, -8}));
    // No touch end is sent in this test, so closing depends on the touch down alone. Telling the
    // wall and leaving the window are separate steps: the wall has heard after 0.05 seconds, and
    // the popup is gone after 0.11.
    EXPECT_EQ(wall.locked, 0) << "told on the next turn of the run loop";
    runFor(0.05);
    EXPECT_EQ(wall.locked, 1);
    EXPECT_TRUE(popup->superview());
    runFor(0.06);
    EXPECT_FALSE(popup->superview());
}

TEST_F(PlumoGameWallPopupsTest, ALongOkTextWidensTheButtonBeyondItsImage) {
    bundle("Very well, I understand");
    // The width grows with the text while the height stays that of the image.
    const auto ok = locked(3)->okButton();
    EXPECT_GT(ok->frame().size.width, 240);
    EXPECT_EQ(ok->frame().size.height, 100);
}

struct AmountCase {
    std::uint32_t coins;
    float factor;
    const char* shown;
};

class PlumoGameWallRewardAmount : public PlumoGameWallPopupsTest, public ::testing::WithParamInterface<AmountCase> {};

// Traced: 3 times 1.5 is 4.5 and shows 4; 10 times 0.05 is 0.5, which truncates to 0 and is raised
// to 1; 0 coins also show 1. The popup is never added to a window, so the text is set on creation.
TEST_P(PlumoGameWallRewardAmount, TheAmountIsTheCurrencyTimesTheFactorTruncatedAndAtLeastOne) {
    auto popup = PlumoGameWallReward::create(reward(GetParam().coins), GetParam().factor, &wall);
    EXPECT_EQ(popup->amountLabel()->text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Amounts, PlumoGameWallRewardAmount,
                         ::testing::Values(AmountCase{0, 1.0f, "+ 1"}, AmountCase{3, 1.5f, "+ 4"},
                                           AmountCase{10, 0.05f, "+ 1"}, AmountCase{25, 1.0f, "+ 25"}),
                         [](const auto& info) {
                             // Test names must be unique and may not contain a decimal point, so
                             // the name is built from both values by a helper.
                             const auto& p = info.param;
                             return corvo::test::caseName(p.coins, "coins_times", p.factor);
                         });

// With 0.5 as the last argument the popup is still there after 4.9 seconds and gone after 5.1. The
// second popup is touched after 1 second, and the 10 seconds that follow go well past its own
// closing time. The count goes from 1 to 2 and no further.
TEST_F(PlumoGameWallPopupsTest, TheRewardPopupClosesAfterItsDelayOrAtATouchOnce) {
    auto timed = PlumoGameWallReward::create(reward(5), 1, &wall, 0.5);
    window->addSubview(timed);
    runFor(4.9);
    EXPECT_TRUE(timed->superview());
    runFor(0.2);
    EXPECT_FALSE(timed->superview());
    EXPECT_EQ(wall.reward, 1);

    auto touched = PlumoGameWallReward::create(reward(5), 1, &wall, 0.5);
    window->addSubview(touched);
    runFor(1);
    touchDown({10, 10});
    touchUp({10, 10});
    // Checked without running the loop, so the popup has to leave the window during the touch
    // itself.
    EXPECT_FALSE(touched->superview());
    runFor(10);
    EXPECT_EQ(wall.reward, 2) << "the timer does not fire again";
}

// The delegate may be null: the popup still closes on its timer. No delay argument is passed, so
// the default applies, which has to end within 10.1 seconds.
TEST_F(PlumoGameWallPopupsTest, ARewardPopupWithoutAWallClosesTellingNoOne) {
    auto popup = PlumoGameWallReward::create(reward(5), 1, nullptr);
    window->addSubview(popup);
    runFor(10.1);
    EXPECT_FALSE(popup->superview());
    EXPECT_EQ(wall.reward, 0);
}

} // namespace
