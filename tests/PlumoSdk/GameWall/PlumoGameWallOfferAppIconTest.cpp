/*
 * Checks one icon cell of the game wall: its badge, reward label, lock, image and the taps it
 * reports. A test adjusts the shared offer and the model's video button flag first and then calls
 * icon(), which builds the cell from them and puts it in a real window. Touches sent to that
 * window travel through the cell to the container, which records them. The container also works in
 * the other direction, since giving it a rewarded video ident makes living icons update themselves
 * and the offer.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffersModel.h"
#include "PlumoSdk/Publisher/Model/PlumoReward.h"
#include "PlumoSdk/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallOfferAppIcon.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"

namespace {

// The prefix keeps the two callbacks apart, so one string comparison checks both which callback
// ran and for which offer.
struct Container : PlumoGameWallOfferAppIconDelegate {
    std::vector<std::string> taps; // "xpromo:<ident>" or "app:<ident>"
    void xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& o) override { taps.push_back("xpromo:" + o->ident); }
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& o) override { taps.push_back("app:" + o->ident); }
};

class PlumoGameWallOfferAppIconTest : public plumo::test::PlumoGameWallTestEnv {
protected:
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        for (const char* name : {"plumo_btn_play3", "plumo_btn_dl2", "plumo_currency", "plumo_icon_lock"})
            writeWallImage(name, 20, 20, pf::Color::rgb(0, 0, 200));
        // The starting offer is a cross promotion with a rewarded video, the combination that
        // earns the play badge and the reward. Tests change single fields from there, before
        // building the icon.
        offer = std::make_shared<PlumoAppOffer>();
        offer->ident = "plumobeta";
        offer->name = "Beta";
        offer->sizeIconUrls = nlohmann::json{{"large", "https://cdn.example/beta.png"}};
        offer->campaignIsCrossPromo = true;
        offer->videoUrl = "https://cdn.example/beta.mp4";
        offer->rewardVideo = true;
        offer->videoReward = 5;
        window = std::make_shared<pf::Window>(pf::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Releases the views while the base environment is still up.
        window.reset();
        PlumoGameWallTestEnv::TearDown();
    }
    std::shared_ptr<PlumoGameWallOfferAppIcon> icon() {
        // The cell fills the middle third of the 320 point wide window, from x 106.67 to 213.33,
        // and is 112 high. Its centre is therefore (160, 56), the point tapCentre touches. Each
        // call adds another cell at the same place, on top of earlier ones.
        auto i = PlumoGameWallOfferAppIcon::create({320.0 / 3, 0, 320.0 / 3, 112}, offer, container, 1);
        window->addSubview(i);
        return i;
    }
    void tapCentre() {
        window->sendTouch(1, pf::TouchPhase::Began, {160, 56}, 0);
        window->sendTouch(1, pf::TouchPhase::Ended, {160, 56}, 0.05);
    }
    static std::shared_ptr<pf::Label> rewardLabel(PlumoGameWallOfferAppIcon& i) {
        // Gives null when no view carries the tag, which is how the tests detect a missing reward.
        return std::dynamic_pointer_cast<pf::Label>(i.viewWithTag(PlumoGameWallOfferAppIcon::kTagReward));
    }
    static void setVideoButton(bool enabled) {
        PlumoDefaultPublisher::sharedInstance().appOffersModel()->setXPromoVideoButtonEnabled(enabled);
    }

    // Held by shared pointer so that a test can drop it while an icon is still alive.
    std::shared_ptr<Container> container = std::make_shared<Container>();
    std::shared_ptr<PlumoAppOffer> offer;
    std::shared_ptr<pf::Window> window;
};

struct TopIconsCase {
    const char* name;
    unsigned state;
    bool videoButton;
    bool crossPromo;
    const char* badge; // "" for none
    bool reward;
    const char* tap;
};

class PlumoGameWallOfferAppIconTopIcons : public PlumoGameWallOfferAppIconTest,
                                          public ::testing::WithParamInterface<TopIconsCase> {};

TEST_P(PlumoGameWallOfferAppIconTopIcons, BadgeRewardAndTapFollowTheOffer) {
    const auto& c = GetParam();
    offer->state = c.state;
    offer->campaignIsCrossPromo = c.crossPromo;
    setVideoButton(c.videoButton);
    const auto i = icon();
    EXPECT_EQ(i->badgePath(), c.badge);
    // The first character is the terminator only for an empty badge string, so this expects a
    // badge view exactly when a path is listed.
    EXPECT_EQ(i->viewWithTag(PlumoGameWallOfferAppIcon::kTagBadge) != nullptr, *c.badge != '\0');
    EXPECT_EQ(rewardLabel(*i) != nullptr, c.reward);
    EXPECT_EQ(i->viewWithTag(PlumoGameWallOfferAppIcon::kTagCurrency) != nullptr, c.reward);
    // Building the icon writes this flag to the offer. Of the cases below, only RewardedVideo
    // expects it to be true.
    EXPECT_EQ(offer->videoOffer, std::string(c.badge) == "/gamewall/plumo_btn_play3.png");
    EXPECT_EQ(i->icon()->imgUrl(), "https://cdn.example/beta.png");
    EXPECT_TRUE(i->icon()->withMask());
    EXPECT_EQ(i->nameLabel()->text(), "Beta");
    // Measured in the cell's own coordinates: half of its 320 / 3 width, about 53.33.
    EXPECT_NEAR(i->nameLabel()->center().x, 320.0 / 6, 1e-6) << "the sized name stays centred";
    EXPECT_NEAR(i->nameLabel()->frame().origin.y, 112 * 0.72, 1e-6);
    tapCentre();
    EXPECT_EQ(container->taps, std::vector<std::string>{c.tap}) << "top icons let taps through";
}

// Connected shows that state 2 suppresses badge and reward even with the button on. RewardedVideo
// and VideoButtonOff differ only in the button flag, and turning it off changes the badge, drops
// the reward and reroutes the tap. NotCrossPromo keeps its reward although its tap is an app
// click.
INSTANTIATE_TEST_SUITE_P(Offers, PlumoGameWallOfferAppIconTopIcons,
                         ::testing::Values(TopIconsCase{"Connected", 2, true, true, "", false, "app:plumobeta"},
                                           TopIconsCase{"RewardedVideo", 0, true, true, "/gamewall/plumo_btn_play3.png",
                                                        true, "xpromo:plumobeta"},
                                           TopIconsCase{"VideoButtonOff", 0, false, true, "/gamewall/plumo_btn_dl2.png",
                                                        false, "app:plumobeta"},
                                           TopIconsCase{"NotCrossPromo", 1, true, false, "/gamewall/plumo_btn_dl2.png",
                                                        true, "app:plumobeta"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoGameWallOfferAppIconTest, TheRewardShowsTheConfiguredCurrencyAmountOrZeroWithoutConfiguration) {
    EXPECT_EQ(rewardLabel(*icon())->text(), "+0");
    const nlohmann::json j = {{"enabled", true}, {"maxCappedAmount", 100}, {"exchangeRate", 3}};
    std::optional<pf::Error> error;
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    publisher.setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
    // The expected amount is asked from the publisher instead of being written out, and the check
    // for more than zero makes sure that the label differs from the unconfigured "+0".
    const auto amount = publisher.generateVideoRewardFor(*offer)->virtualCurrencyAmount();
    ASSERT_GT(amount, 0u);
    // A second icon is built here, after the configuration was set.
    EXPECT_EQ(rewardLabel(*icon())->text(), "+" + std::to_string(amount));
}

TEST_F(PlumoGameWallOfferAppIconTest, OnlyThisOffersRewardedVideoIdentDropsTheReward) {
    const auto i = icon();
    // The container passes the ident on to the icon, which compares it with its own offer; another
    // offer's ident changes nothing.
    container->setRewardVideoIdent("plumoother");
    EXPECT_TRUE(rewardLabel(*i));
    EXPECT_TRUE(offer->rewardVideo);

    container->setRewardVideoIdent("plumobeta");
    // The match is written to the shared offer, not just to this cell's views.
    EXPECT_FALSE(offer->rewardVideo);
    EXPECT_FALSE(rewardLabel(*i));
    EXPECT_FALSE(i->viewWithTag(PlumoGameWallOfferAppIcon::kTagCurrency));
    EXPECT_EQ(i->badgePath(), "/gamewall/plumo_btn_play3.png");
    // The last subview lies on top. The badge was taken out and added again after the tap area, so
    // it must still let the touch below through.
    EXPECT_EQ(i->subviews().back()->tag(), PlumoGameWallOfferAppIcon::kTagBadge) << "rebuilt above the tap area";
    tapCentre();
    EXPECT_EQ(container->taps, std::vector<std::string>{"xpromo:plumobeta"});
}

TEST_F(PlumoGameWallOfferAppIconTest, IconAndContainerMayGoAwayInEitherOrder) {
    // The returned pointer is a temporary, so once the window lets go of the view nothing else
    // holds it.
    icon()->removeFromSuperview(); // the last reference
    container->setRewardVideoIdent("plumobeta");
    EXPECT_TRUE(offer->rewardVideo) << "a gone icon no longer observes";

    const auto i = icon();
    // The icon does not own its delegate. After this the tap has nobody to report to and must pass
    // quietly.
    container.reset();
    tapCentre();
    EXPECT_FALSE(i->delegate());
}

TEST_F(PlumoGameWallOfferAppIconTest, ALockedInnerAppShowsTheWashedIconTheLockAndItsLevel) {
    offer->innerApp = true;
    offer->locked = true;
    offer->lockedLevel = 7;
    // Opaque red on the left half, transparent on the right.
    std::vector<std::uint8_t> px(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            // Four pixels per row and four bytes per pixel: x 1, y 2 starts at byte (2 * 4 + 1) *
            // 4 = 36.
            auto* p = &px[(y * 4 + x) * 4];
            p[2] = 255; // R in B, G, R, A order
            p[3] = 255;
        }
    offer->iconImage = pf::Image::fromPixels(4, 4, px);
    const auto i = icon();
    ASSERT_TRUE(i->lock());
    EXPECT_EQ(i->lock()->superview().get(), i->icon().get());
    EXPECT_EQ(i->levelLabel()->text(), "7");
    // The offer still has an icon URL, but an inner app takes its picture from iconImage and loads
    // nothing.
    EXPECT_FALSE(i->icon()->imgUrl());

    const auto washed = i->icon()->imgView()->image();
    ASSERT_TRUE(washed);
    const auto red = washed->pixelColor(0, 0), clear = washed->pixelColor(3, 0);
    EXPECT_NEAR(red.r, 1.0, 0.02);
    // Green rises from 0 to about 0.3 while red stays at 1, as a blend with 30 percent white
    // gives. The transparent half must stay transparent, so the wash has to respect the alpha.
    EXPECT_NEAR(red.g, 0.3, 0.02);
    EXPECT_NEAR(red.a, 1.0, 0.02);
    EXPECT_NEAR(clear.a, 0.0, 0.02);

    offer->locked = false;
    const auto open = icon();
    EXPECT_FALSE(open->lock());
    // Comparing pointers shows that the unlocked icon uses the offer's image itself, without a
    // washed copy.
    EXPECT_EQ(open->icon()->imgView()->image().get(), offer->iconImage.get());
}

} // namespace
