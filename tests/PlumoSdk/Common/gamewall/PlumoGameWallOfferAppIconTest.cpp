/*
 * Builds offer icons of the game wall in a 320 x 480 window and checks what they show, where the
 * parts sit and where a tap goes. The fixture prepares a cross-promotion offer with a rewarded
 * video; a test adjusts the offer, the video button switch or the device profile and then creates
 * the icon. A later change comes through the container's rewarded video ident, which a living icon
 * observes. Taps are sent to the window as touches and end as "xpromo" or "app" entries in the
 * recording container.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferAppIcon.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"

namespace {

// Besides recording taps, this is the object the icons observe: tests call the inherited
// setRewardVideoIdent on it. An icon does not keep it alive, so resetting the fixture's pointer
// leaves the icon without a delegate.
struct GameWallOfferAppIconContainer : PlumoGameWallOfferAppIconDelegate {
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
        offer = std::make_shared<PlumoAppOffer>();
        offer->ident = "plumobeta";
        offer->name = "Beta";
        // The icon and video URLs point at the local machine, so no test fetches from outside.
        offer->sizeIconUrls = nlohmann::json{{"large", "https://127.0.0.1:9/beta.png"}};
        // Together with an enabled video button, these values give the play badge, a reward label
        // and a tap reported as "xpromo".
        offer->campaignIsCrossPromo = true;
        offer->videoUrl = "https://127.0.0.1:9/beta.mp4";
        offer->rewardVideo = true;
        offer->videoReward = 5;
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Drops the fixture's hold on the window, and on the icons in it, before the environment
        // is torn down; the member itself would live longer.
        window.reset();
        PlumoGameWallTestEnv::TearDown();
    }
    std::shared_ptr<PlumoGameWallOfferAppIcon> icon() {
        // The middle third of a 320 wide row, 112 high: x runs from about 106.7 to 213.3, so its
        // centre is the point (160, 56) used by tapCentre(). Each call adds another icon at the
        // same place, above those already there.
        auto i = PlumoGameWallOfferAppIcon::create({320.0 / 3, 0, 320.0 / 3, 112}, offer, container, 1);
        window->addSubview(i);
        return i;
    }
    void tap(pf::Point p) {
        window->sendTouch(1, pf::TouchPhase::Began, p, 0);
        window->sendTouch(1, pf::TouchPhase::Ended, p, 0.05);
    }
    void tapCentre() { tap({160, 56}); }
    // The middle of a view, in the window.
    static pf::Point centreOf(const pf::View& v) {
        const pf::Rect b = v.bounds();
        return v.convertPointToView({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
    }
    // Null when the icon shows no reward, which the tests use to check its absence.
    static std::shared_ptr<pf::Label> rewardLabel(PlumoGameWallOfferAppIcon& i) {
        return std::dynamic_pointer_cast<pf::Label>(i.viewWithTag(PlumoGameWallOfferAppIcon::kTagReward));
    }
    static void setVideoButton(bool enabled) {
        // The switch sits in the shared publisher's model and not in the offer, so a test that
        // depends on it sets it before creating the icon.
        PlumoDefaultPublisher::sharedInstance().appOffersModel()->setXPromoVideoButtonEnabled(enabled);
    }

    std::shared_ptr<GameWallOfferAppIconContainer> container = std::make_shared<GameWallOfferAppIconContainer>();
    std::shared_ptr<PlumoAppOffer> offer;
    std::shared_ptr<pf::Window> window;
};

// An offer's inputs (state, videoButton, crossPromo) and the badge, reward and tap entry they must
// lead to.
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
    EXPECT_EQ(i->viewWithTag(PlumoGameWallOfferAppIcon::kTagBadge) != nullptr, *c.badge != '\0');
    EXPECT_EQ(rewardLabel(*i) != nullptr, c.reward);
    EXPECT_EQ(i->viewWithTag(PlumoGameWallOfferAppIcon::kTagCurrency) != nullptr, c.reward);
    // The fixture never sets videoOffer; after the icon is built it must be true for the play
    // badge and false for the others.
    EXPECT_EQ(offer->videoOffer, std::string(c.badge) == "/gamewall/plumo_btn_play3.png");
    EXPECT_EQ(i->icon()->imgUrl(), "https://127.0.0.1:9/beta.png");
    EXPECT_TRUE(i->icon()->withMask());
    EXPECT_EQ(i->nameLabel()->text(), "Beta");
    // Coordinates are relative to the icon: half of its width 320 / 3 is about 53.3, and the name
    // starts at 112 * 0.72 = 80.64.
    EXPECT_NEAR(i->nameLabel()->center().x, 320.0 / 6, 1e-6) << "the sized name stays centred";
    EXPECT_NEAR(i->nameLabel()->frame().origin.y, 112 * 0.72, 1e-6);
    tapCentre();
    EXPECT_EQ(container->taps, std::vector<std::string>{c.tap}) << "top icons let taps through";
}

// State 2 shows neither badge nor reward, even with a rewarded video and the button on. In state 0
// the button decides: on gives the play badge, the reward and an "xpromo" tap, off gives the other
// badge, no reward and an "app" tap. An offer outside cross promotion keeps its reward but still
// reports "app".
INSTANTIATE_TEST_SUITE_P(PlumoGameWallOfferAppIcon, PlumoGameWallOfferAppIconTopIcons,
                         ::testing::Values(TopIconsCase{"Connected", 2, true, true, "", false, "app:plumobeta"},
                                           TopIconsCase{"RewardedVideo", 0, true, true, "/gamewall/plumo_btn_play3.png",
                                                        true, "xpromo:plumobeta"},
                                           TopIconsCase{"VideoButtonOff", 0, false, true, "/gamewall/plumo_btn_dl2.png",
                                                        false, "app:plumobeta"},
                                           TopIconsCase{"NotCrossPromo", 1, true, false, "/gamewall/plumo_btn_dl2.png",
                                                        true, "app:plumobeta"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoGameWallOfferAppIconTest, TheRewardShowsTheConfiguredCurrencyAmountOrZeroWithoutConfiguration) {
    // The publisher has no configuration yet, so there is no rate to compute an amount from and
    // the label falls back to zero.
    EXPECT_EQ(rewardLabel(*icon())->text(), "+0");
    const nlohmann::json j = {{"enabled", true}, {"maxCappedAmount", 100}, {"exchangeRate", 3}};
    std::optional<pf::Error> error;
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    publisher.setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
    // The expected amount is taken from the publisher, so the test checks that label and reward
    // agree without fixing the formula. The assertion above zero keeps this case distinct from the
    // "+0" before it.
    const auto amount = publisher.generateVideoRewardFor(*offer)->virtualCurrencyAmount();
    ASSERT_GT(amount, 0u);
    EXPECT_EQ(rewardLabel(*icon())->text(), "+" + std::to_string(amount));
}

TEST_F(PlumoGameWallOfferAppIconTest, OnlyThisOffersRewardedVideoIdentDropsTheReward) {
    const auto i = icon();
    // A foreign ident must change neither the label nor the offer.
    container->setRewardVideoIdent("plumoother");
    EXPECT_TRUE(rewardLabel(*i));
    EXPECT_TRUE(offer->rewardVideo);

    // The matching ident clears rewardVideo on the offer itself and makes the existing icon
    // rebuild its top icons. The reward and its coin go, while the play badge stays because the
    // offer still has a video.
    container->setRewardVideoIdent("plumobeta");
    EXPECT_FALSE(offer->rewardVideo);
    EXPECT_FALSE(rewardLabel(*i));
    EXPECT_FALSE(i->viewWithTag(PlumoGameWallOfferAppIcon::kTagCurrency));
    EXPECT_EQ(i->badgePath(), "/gamewall/plumo_btn_play3.png");
    const auto badge = i->viewWithTag(PlumoGameWallOfferAppIcon::kTagBadge);
    EXPECT_EQ(i->subviews().back(), badge) << "rebuilt above the tap area";
    // The badge's centre is in the icon's coordinates, while touches are sent in those of the
    // window. Since the rebuilt badge now covers the tap area, the tap arrives only if the badge
    // lets it through.
    tap(i->convertPointToView(badge->center(), nullptr));
    EXPECT_EQ(container->taps, std::vector<std::string>{"xpromo:plumobeta"}) << "a tap on the badge reaches the icon";
}

// The expected layout for one device profile; the positions are relative to the icon's own frame.
struct GeometryCase {
    const char* name;
    pf::DeviceProfile device;
    double w, h;     // the icon's frame: a third of the row, the row's height
    double side;     // icon size S
    pf::Size reward; // RW, RH
    double currency; // C
    pf::Point coin;  // centre of the currency image
};

class PlumoGameWallOfferAppIconGeometry : public PlumoGameWallOfferAppIconTest,
                                          public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PlumoGameWallOfferAppIconGeometry, TopIconsSitAtTheIconsTopRightAndLetTapsThrough) {
    const auto& c = GetParam();
    // Set before the icon is created, because its sizes depend on the device.
    pf::Device::setProfile(c.device);
    setVideoButton(true);
    const auto i = PlumoGameWallOfferAppIcon::create({0, 0, c.w, c.h}, offer, container, 2);
    window->addSubview(i);
    const pf::Rect f = i->icon()->frame();
    // On the phone the image starts at x = 50 - 28 = 22 and y = 112 * 0.2 = 22.4; on the tablet at
    // x = 128 - 56 = 72 and y = 44.8.
    EXPECT_EQ(f.origin.x, c.w / 2 - c.side / 2);
    EXPECT_NEAR(f.origin.y, c.h * 0.2, 1e-9);
    EXPECT_EQ(f.size, (pf::Size{c.side, c.side}));
    const auto reward = i->viewWithTag(PlumoGameWallOfferAppIcon::kTagReward);
    const auto coin = i->viewWithTag(PlumoGameWallOfferAppIcon::kTagCurrency);
    const auto badge = i->viewWithTag(PlumoGameWallOfferAppIcon::kTagBadge);
    ASSERT_TRUE(reward && coin && badge);
    EXPECT_EQ(reward->frame(), (pf::Rect{c.w / 2 - 7, 1, c.reward.width, c.reward.height}));
    EXPECT_EQ(coin->frame().size, (pf::Size{c.currency, c.currency}));
    EXPECT_EQ(coin->center(), c.coin);
    // The badge is centred on the image's right edge, 4 below its top: (78, 26.4) on the phone,
    // (184, 48.8) on the tablet.
    EXPECT_EQ(badge->center(), (pf::Point{c.w / 2 + c.side / 2, c.h * 0.2 + 4}));
    EXPECT_EQ(i->subviews().back()->tag(), 2) << "the tap area, tagged with the offer number, lies on top";

    // Each part is hit at its own centre, so one that swallowed its touch would leave fewer than
    // three entries.
    for (const auto& v : {reward, coin, badge})
        tap(centreOf(*v));
    EXPECT_EQ(container->taps, std::vector<std::string>(3, "xpromo:plumobeta"));
}

// Coin centres are written as half the width plus half the side plus an offset: 50 + 28 + 9 = 87
// and 128 + 56 + 14 = 198. Their heights match the middle of the reward label, which starts at 1:
// 1 + 12 / 2 = 7 and 1 + 24 / 2 = 13.
INSTANTIATE_TEST_SUITE_P(
    PlumoGameWallOfferAppIcon, PlumoGameWallOfferAppIconGeometry,
    ::testing::Values(GeometryCase{"Phone", pf::DeviceProfile::Phone, 100, 112, 56, {38, 12}, 10, {50 + 28 + 9, 7}},
                      GeometryCase{"Pad", pf::DeviceProfile::Tablet, 256, 224, 112, {66, 24}, 18, {128 + 56 + 14, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoGameWallOfferAppIconTest, IconAndContainerMayGoAwayInEitherOrder) {
    icon()->removeFromSuperview(); // the last reference
    // An icon still registered would react to this ident and clear rewardVideo, so the flag shows
    // whether it stopped observing.
    container->setRewardVideoIdent("plumobeta");
    EXPECT_TRUE(offer->rewardVideo) << "a gone icon no longer observes";

    const auto i = icon();
    // Now the icon outlives its container, and the tap has to get by without a delegate.
    container.reset();
    tapCentre();
    EXPECT_FALSE(i->delegate());
}

TEST_F(PlumoGameWallOfferAppIconTest, ALockedInnerAppShowsTheWashedIconTheLockAndItsLevel) {
    offer->innerApp = true;
    offer->locked = true;
    offer->lockedLevel = 7;
    // Opaque red in the top left quarter, transparent elsewhere.
    std::vector<std::uint8_t> px(4 * 4 * 4, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // Four bytes per pixel, row by row: pixel (1, 1) starts at (1 * 4 + 1) * 4 = 20.
            auto* p = &px[(y * 4 + x) * 4];
            p[2] = 255; // R in B, G, R, A order
            p[3] = 255;
        }
    // With an image on the offer the icon uses it and sets no URL, although the fixture's
    // sizeIconUrls is still filled.
    offer->iconImage = pf::Image::fromPixels(4, 4, px);
    const auto i = icon();
    ASSERT_TRUE(i->lock());
    EXPECT_EQ(i->lock()->superview().get(), i->icon().get());
    EXPECT_EQ(i->levelLabel()->text(), "7");
    EXPECT_FALSE(i->icon()->imgUrl());

    const auto washed = i->icon()->imgView()->image();
    ASSERT_TRUE(washed);
    const auto red = washed->pixelColor(0, 0), clear = washed->pixelColor(3, 0);
    // The wash lifts green from 0 to about 0.3 and leaves red at 1. Alpha keeps its value, so the
    // transparent part of the icon is not tinted into a visible square.
    EXPECT_NEAR(red.r, 1.0, 0.02);
    EXPECT_NEAR(red.g, 0.3, 0.02);
    EXPECT_NEAR(red.a, 1.0, 0.02);
    EXPECT_NEAR(clear.a, 0.0, 0.02);
    // A vertical flip would have moved the red quarter to this corner.
    EXPECT_NEAR(washed->pixelColor(0, 3).a, 0.0, 0.02) << "upright, not flipped";

    offer->locked = false;
    // Once unlocked, the next icon shows the offer's image itself, the same object and not a
    // washed copy.
    const auto open = icon();
    EXPECT_FALSE(open->lock());
    EXPECT_EQ(open->icon()->imgView()->image().get(), offer->iconImage.get());
}

// The labels take the host's wall font; without one they keep the platform's regular default face,
// at the icon's sizes either way.
TEST_F(PlumoGameWallOfferAppIconTest, LabelsUseTheHostsFontElseThePlatformDefaultAtTheirSizes) {
    const bool pad = pf::Device::isPad();
    offer->innerApp = true;
    offer->locked = true;
    offer->lockedLevel = 3;
    setVideoButton(true);
    // The first round leaves the font key out of Info.plist, the second names a font. The file is
    // rewritten before the icons of that round are created.
    for (const char* plistFont : {static_cast<const char*>(nullptr), "DejaVu Serif"}) {
        pf::PlistDict info{{"CFBundleIdentifier", "com.example.host"}};
        if (plistFont)
            info["PlumoGameWallFont"] = std::string(plistFont);
        ASSERT_TRUE(pf::PropertyList::writeFile(pf::Sandbox::bundlePath() + "/Info.plist", pf::Plist(info)));
        // Only the face name is compared with this font, so its size of 1 does not matter.
        const pf::Font expected = plistFont ? pf::Font::named(plistFont, 1) : pf::Font::systemFont(1);
        // The level label needs a locked inner app and the reward label an offer that is not one,
        // so each round builds two icons from the same offer. The flag is set again here because
        // the previous round left it false.
        offer->innerApp = true;
        const auto locked = icon();
        offer->innerApp = false;
        const auto rewarded = icon();
        const struct {
            const char* label;
            std::shared_ptr<pf::Label> view;
            double size;
        } labels[] = {{"name", locked->nameLabel(), pad ? 28.0 : 14.0},
                      {"level", locked->levelLabel(), pad ? 28.0 : 14.0},
                      {"reward", rewardLabel(*rewarded), pad ? 20.0 : 10.0}};
        // Point sizes double on a tablet: 14 becomes 28 for name and level, 10 becomes 20 for the
        // reward.
        for (const auto& l : labels) {
            ASSERT_TRUE(l.view) << l.label;
            EXPECT_EQ(l.view->font().name(), expected.name()) << l.label;
            EXPECT_FALSE(l.view->font().isBold()) << l.label;
            EXPECT_EQ(l.view->font().pointSize(), l.size) << l.label;
        }
    }
}

} // namespace
