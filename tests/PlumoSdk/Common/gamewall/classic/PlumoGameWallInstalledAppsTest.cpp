/*
 * Checks the strip of installed apps, the reward button and the collect button by building them on
 * phone and tablet profiles and comparing frames, texts and icon sources with worked-out numbers.
 * Control events are then sent straight to the buttons, and a recording delegate shows what
 * reached the wall. The reward and collect buttons leave their parent a moment after a touch, so
 * those tests attach them to a parent view and advance time with runFor. The three suites share
 * one fixture through aliases.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoCollectButton.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledButton.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoRewardButton.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

using GameWallInstalledAppsOffers = PlumoGameWallInstalledApps::Offers;

// Plays both delegate roles and logs into one list, so a test can compare the exact calls and
// their order, and an unexpected extra call shows up as well.
struct GameWallInstalledAppsWall : PlumoGameWallOffersDelegate, PlumoCollectButtonDelegate {
    std::vector<std::string> heard;
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override { heard.push_back(offer->ident); }
    void plumoClaimReward() override { heard.push_back("claim"); }
};

class ClassicWallViewsTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // The profile is set through a static call and the row test ends on a tablet, so each test
        // begins by choosing the phone again.
        pf::Device::setProfile(pf::DeviceProfile::Phone);
        wall = std::make_shared<GameWallInstalledAppsWall>();
        parent = pf::View::make<pf::View>(pf::Rect{0, 0, 320, 480});
    }
    // A picture of the host's "PlumoResources.bundle".
    static void writePicture(const std::string& name, int w, int h) {
        const std::string dir = pf::Sandbox::bundlePath() + "/PlumoResources.bundle/gamewall";
        // The folder has to be there before the picture is written into it.
        pf::createDirectories(dir);
        pf::Image::filled(w, h, pf::Color::rgb(200, 120, 0))->writePng(dir + "/" + name);
    }
    static GameWallInstalledAppsOffers offers(int n) {
        GameWallInstalledAppsOffers out;
        // The index goes into ident and name, so a test can tell which offer a button stands for:
        // offers(4) yields plumo0 to plumo3.
        for (int i = 0; i < n; ++i) {
            auto o = std::make_shared<PlumoAppOffer>();
            o->ident = "plumo" + std::to_string(i);
            o->shortName = "App " + std::to_string(i);
            o->sizeIconUrls = nlohmann::json{{"small", "https://127.0.0.1:9/" + o->ident + ".png"}};
            out.push_back(o);
        }
        return out;
    }
    // Without the currency icon the reward has no currency URL, which drives the button to its
    // default coin. The amount 12345 is what the labels later show as "+12345".
    static PlumoReward reward(bool withCurrencyIcon) {
        PlumoReward::Texts texts;
        texts.name = "Drum";
        texts.sizeIconUrls = nlohmann::json{{"small", "https://127.0.0.1:9/app.png"}};
        if (withCurrencyIcon)
            texts.sizeVirtualCurrencyIconUrls = nlohmann::json{{"small", "https://127.0.0.1:9/vc.png"}};
        return PlumoReward(100, 12345, "plumodrum", texts, false, 1);
    }
    std::shared_ptr<GameWallInstalledAppsWall> wall;
    std::shared_ptr<pf::View> parent;
};

using PlumoGameWallInstalledAppsTest = ClassicWallViewsTest;
using PlumoRewardButtonTest = ClassicWallViewsTest;
using PlumoCollectButtonTest = ClassicWallViewsTest;

// On the phone the places are 56 + 48 = 104 apart: 22, 126, 230, then 334, which is past 320. The
// wrap happens as soon as the next place does not fit, so three offers already count two rows, and
// seven count three. On the tablet the third place would be 625, and 625 + 224 = 849 is past 768.
TEST_F(PlumoGameWallInstalledAppsTest, RowsWrapAtTheRightEdgeAndSetTheHeight) {
    // Phone: icons 56 wide, 48 apart from x 22; a button is 100.8 high, 101 once snapped. Tablet: icons
    // 224 wide, 66 apart from x 45, 42 down; a button is 403.2 high, 404 once snapped; on a 768 wide
    // strip the second button's next place passes the edge, so the strip counts an empty last row.
    const struct {
        pf::DeviceProfile device;
        int offers, rows;
        double width, height;
    } cases[] = {
        {pf::DeviceProfile::Phone, 0, 0, 320, 19},           {pf::DeviceProfile::Phone, 2, 1, 320, 19 + 101},
        {pf::DeviceProfile::Phone, 3, 2, 320, 19 + 2 * 101}, {pf::DeviceProfile::Phone, 4, 2, 320, 19 + 2 * 101},
        {pf::DeviceProfile::Phone, 7, 3, 320, 19 + 3 * 101}, {pf::DeviceProfile::Tablet, 1, 1, 768, 42 + 404},
        {pf::DeviceProfile::Tablet, 2, 2, 768, 42 + 2 * 404}};
    for (const auto& c : cases) {
        pf::Device::setProfile(c.device);
        // The height of 1 is a throwaway: the strip replaces it with its top margin plus its rows,
        // 19 + 2 * 101 = 221 for four phone offers, and keeps the origin and width it was given.
        const auto strip = PlumoGameWallInstalledApps::initWithOffersAndFrame(offers(c.offers), {0, 300, c.width, 1});
        EXPECT_EQ(strip->buttonRowsCnt(), c.rows) << c.offers;
        // With no offers there is no button to measure, so the button height is 0 and just the
        // margin of 19 or so remains as the strip's height.
        EXPECT_EQ(strip->buttonHeight(), c.offers ? (c.device == pf::DeviceProfile::Tablet ? 404 : 101) : 0)
            << c.offers;
        EXPECT_EQ(strip->frame(), (pf::Rect{0, 300, c.width, c.height})) << c.offers;
        if (c.device == pf::DeviceProfile::Tablet && c.offers == 2) {
            EXPECT_EQ(strip->buttons()[1]->frame(), (pf::Rect{335, 42, 224, 404}));
        }
        if (c.offers == 4) {
            std::vector<pf::Point> origins;
            for (const auto& b : strip->buttons())
                origins.push_back(b->frame().origin);
            // The second row is placed with the unsnapped height: 19 + 100.8 = 119.8, which lands
            // on 119, not on the 120 that the snapped 101 would give.
            EXPECT_EQ(origins, (std::vector<pf::Point>{{22, 19}, {126, 19}, {230, 19}, {22, 119}}));
            EXPECT_EQ(strip->buttons()[3]->gameId(), "plumo3");
            EXPECT_EQ(strip->buttons()[3]->title()->text(), "App 3");
            // The name sits 6 under the icon, centred on it.
            const auto& title = *strip->buttons()[3]->title();
            EXPECT_EQ(title.frame().origin.y, 56 + 6);
            // Half a point of slack allows for a title frame moved onto whole points.
            EXPECT_NEAR(title.center().x, 28, 0.5);
        }
    }
}

// The scroll view is 600 high. Content of 400 leaves 200 to spare, which is added to the strip's
// own 19 + 101 = 120; content of 700 leaves nothing, and the shortfall must not shrink the strip.
// An empty strip grows in the same way, from 19 to 219.
TEST_F(PlumoGameWallInstalledAppsTest, FillsTheSpaceUnderTheContentAndHandsTapsToTheWall) {
    auto scroll = pf::View::make<pf::ScrollView>(pf::Rect{0, 0, 320, 600});
    const struct {
        int offers;
        double contentHeight, expected;
    } cases[] = {{2, 400, 120 + 200}, {2, 700, 120}, {0, 400, 19 + 200}};
    for (const auto& c : cases) {
        const auto strip = PlumoGameWallInstalledApps::initWithOffersAndFrame(offers(c.offers), {0, 0, 320, 1});
        // Set before adjustHeight, because the spare space is worked out from the content size at
        // the time of the call.
        scroll->setContentSize({320, c.contentHeight});
        strip->adjustHeight(*scroll);
        EXPECT_EQ(strip->frame().size.height, c.expected) << c.offers << " " << c.contentHeight;
    }

    const auto strip = PlumoGameWallInstalledApps::initWithOffersAndFrame(offers(2), {0, 0, 320, 1});
    // This first touch comes before a delegate is set and must pass without effect; the single
    // "plumo1" expected below comes from the second touch.
    strip->buttons()[1]->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    strip->setDelegate(wall);
    strip->buttons()[1]->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(wall->heard, std::vector<std::string>{"plumo1"});
}

TEST_F(PlumoRewardButtonTest, CurrencyIconChoiceAmountAndRemovalOnTouch) {
    // The background picture gives the button its size: 300 by 80 centred on {160, 200} makes the
    // origin {10, 160} checked below.
    writePicture("reward_bg.png", 300, 80);
    writePicture("claim_coin112.png", 10, 10);
    // The order of choice is a named picture, then the reward's currency URL, then the default
    // coin. An empty name counts as no name, so it leads to the URL just as nullopt does.
    const struct {
        std::optional<std::string> name;
        bool rewardIcon;
        const char* expectedUrl; // empty: a picture instead of a URL
    } cases[] = {{"coins.png", true, ""},
                 {"", true, "https://127.0.0.1:9/vc.png"},
                 {std::nullopt, true, "https://127.0.0.1:9/vc.png"},
                 {std::nullopt, false, ""}};
    for (const auto& c : cases) {
        auto button = pf::View::make<PlumoRewardButton>();
        button->setupWithVirtaulCurrencyIconNamedAndCenterPointAndReward(c.name, {160, 200}, reward(c.rewardIcon));
        // A missing URL is folded into the empty string, which is how the table marks the picture
        // cases.
        EXPECT_EQ(button->currencyIcon()->imgUrl().value_or(""), c.expectedUrl) << c.name.value_or("(none)");
        // Just the default coin is checked for an actual image, since no coins.png is written to
        // the bundle.
        if (!c.name && !c.rewardIcon) {
            EXPECT_TRUE(button->currencyIcon()->imgView()->image()) << "the default coin";
        }
        EXPECT_EQ(button->frame(), (pf::Rect{10, 160, 300, 80}));
        EXPECT_EQ(button->currencyIcon()->center(), (pf::Point{255, 40}));
        EXPECT_EQ(button->amountLabel()->text(), "+12345");
    }

    auto button = pf::View::make<PlumoRewardButton>();
    button->setupWithVirtaulCurrencyIconNamedAndCenterPointAndReward(std::nullopt, {160, 200}, reward(true));
    parent->addSubview(button);
    button->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    // Two steps bracket the delay: still attached after 0.05, gone by 0.11 in total.
    runFor(0.05);
    EXPECT_EQ(button->superview(), parent);
    runFor(0.06);
    EXPECT_EQ(button->superview(), nullptr);
}

TEST_F(PlumoCollectButtonTest, TypesGiveTheBarOrTheCardsAndOnlyClaimTellsTheDelegate) {
    writePicture("close.png", 20, 20);
    writePicture("close@2x.png", 20, 20); // the tablet's pick
    // Type 0 is the bar, types 1 and 2 are the tall and the short card. The tablet sizes are the
    // phone's doubled, such as 230 by 297 becoming 460 by 594.
    const struct {
        pf::DeviceProfile device;
        unsigned type;
        pf::Size size;
        bool card;
    } cases[] = {{pf::DeviceProfile::Phone, 0, {300, 44}, false},
                 {pf::DeviceProfile::Phone, 1, {230, 297}, true},
                 {pf::DeviceProfile::Phone, 2, {230, 264}, true},
                 {pf::DeviceProfile::Tablet, 0, {600, 88}, false},
                 {pf::DeviceProfile::Tablet, 1, {460, 594}, true}};
    for (const auto& c : cases) {
        pf::Device::setProfile(c.device);
        const bool pad = c.device == pf::DeviceProfile::Tablet;
        auto button = pf::View::make<PlumoCollectButton>();
        button->setupWithDelegateAndButtonTypeAndCenterPointAndReward(wall, c.type, {160, 240}, reward(false));
        EXPECT_EQ(button->frame().size, c.size) << c.type;
        EXPECT_EQ(button->center(), (pf::Point{160, 240})) << c.type;
        // The bar has no claim button of its own, because the whole bar takes the touch.
        EXPECT_EQ(bool(button->claimButton()), c.card) << c.type;
        EXPECT_EQ(button->amountLabel()->text(), "+12345");
        if (c.card) {
            // Icon top 21s + (height - 264s) / 2: 37 on the tall phone card, 21 on the short one, 75 on
            // the tall tablet card; the tablet's icon is four times the phone's, centred at 115s.
            const double side = pad ? 224 : 56;
            // The tall phone card gives 21 + (297 - 264) / 2 = 37.5, which lands on 37; the tall
            // tablet card gives 42 + (594 - 528) / 2 = 75 exactly.
            EXPECT_EQ(button->appIcon()->frame(),
                      (pf::Rect{(pad ? 230 : 115) - side / 2, pad ? 75.0 : (c.type == 1 ? 37.0 : 21.0), side, side}))
                << c.type;
            EXPECT_EQ(button->currencyIcon()->frame().size, (pf::Size{side / 2, side / 2}));
            // The close picture stays 20 wide on both devices while its margin doubles: 230 - 20 -
            // 16 = 194 on the phone, 460 - 20 - 32 = 408 on the tablet.
            EXPECT_EQ(button->closeButton()->frame(), (pad ? pf::Rect{408, 32, 20, 20} : pf::Rect{194, 16, 20, 20}));
            EXPECT_EQ(button->nameLabel()->text(), "Drum");
        } else {
            // The icon's centre is half the bar's height from the right end, and the amount ends
            // one gap to its left.
            EXPECT_EQ(button->currencyIcon()->center().x, pad ? 600 - 44 : 300 - 22);
            EXPECT_EQ(button->amountLabel()->frame().maxX(), button->currencyIcon()->frame().origin.x - (pad ? 16 : 8));
        }
    }
    // The loop ended on a tablet, and the touch checks below are meant for the phone.
    pf::Device::setProfile(pf::DeviceProfile::Phone);

    // The bar claims from a touch anywhere on it.
    auto bar = pf::View::make<PlumoCollectButton>();
    bar->setupWithDelegateAndButtonTypeAndCenterPointAndReward(wall, 0, {160, 240}, reward(false));
    parent->addSubview(bar);
    bar->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(wall->heard, std::vector<std::string>{"claim"});
    runFor(0.11);
    EXPECT_EQ(bar->superview(), nullptr);
    // Emptied so that the next comparison sees the card's claim alone.
    wall->heard.clear();

    auto card = pf::View::make<PlumoCollectButton>();
    card->setupWithDelegateAndButtonTypeAndCenterPointAndReward(wall, 1, {160, 240}, reward(false));
    parent->addSubview(card);
    card->claimButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(wall->heard, std::vector<std::string>{"claim"}) << "at the touch";
    // The claim is reported at once, but the card itself stays until the delay has run.
    EXPECT_EQ(card->superview(), parent);
    runFor(0.11);
    EXPECT_EQ(card->superview(), nullptr);

    auto closing = pf::View::make<PlumoCollectButton>();
    closing->setupWithDelegateAndButtonTypeAndCenterPointAndReward(wall, 2, {160, 240}, reward(false));
    parent->addSubview(closing);
    closing->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    runFor(0.11);
    EXPECT_EQ(closing->superview(), nullptr);
    // The one entry is the earlier card's claim; a closing card that reported anything would make
    // it two.
    EXPECT_EQ(wall->heard.size(), 1u) << "closing tells nobody";
}

} // namespace
