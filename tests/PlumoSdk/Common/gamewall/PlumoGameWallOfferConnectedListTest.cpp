/*
 * Checks how a row of offer icons lays itself out, which of its offers it reports as seen, and how
 * the banner of one connected app passes taps on. The fixture puts a scroll view 64 points down in
 * a root view and places rows at a fixed spot in its content, so a test moves a row in or out of
 * sight by the content offset alone. A row remembers what it reported until a forced call, so the
 * order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferConnectedList.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"

namespace {

struct GameWallOfferConnectedListContainer : PlumoGameWallOfferAppIconDelegate,
                                             PlumoGameWallOfferConnectedBannerDelegate {
    std::vector<std::string> plays;
    void playButtonClicked(const std::shared_ptr<PlumoAppOffer>& o) override { plays.push_back(o->ident); }
};

class PlumoGameWallOfferConnectedListTest : public plumo::test::PlumoGameWallTestEnv {
protected:
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        writeWallImage("plumo_btn_game", 40, 30, pf::Color::rgb(0, 150, 0));
        writeWallImage("plumo_cell_bg", 20, 40, pf::Color::rgb(240, 240, 240));
        // A wall: a root view with a 64-point header above a scroll view.
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
        root = pf::View::make<pf::View>(pf::Rect{0, 0, 320, 480});
        scroll = pf::View::make<pf::ScrollView>(pf::Rect{0, 64, 320, 400});
        scroll->setContentSize({320, 2000});
        window->addSubview(root);
        root->addSubview(scroll);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Lets go of the window before the base class cleans up; root and scroll stay referenced
        // by the fixture until it is destroyed.
        window.reset();
        PlumoGameWallTestEnv::TearDown();
    }
    // State 2 marks a connected app in these tests, while offers with 0 and 1 both get reported.
    // The icon address is on the loopback host, so no outside server is asked for a picture.
    static std::shared_ptr<PlumoAppOffer> offer(const std::string& ident, unsigned state = 0) {
        auto o = std::make_shared<PlumoAppOffer>();
        o->ident = ident;
        o->name = ident;
        o->state = state;
        o->sizeIconUrls = nlohmann::json{{"large", "https://127.0.0.1:9/" + ident + ".png"}};
        return o;
    }
    // A row of the wall's content at y 500, its icons' bottoms at 612.
    std::shared_ptr<PlumoGameWallOfferConnectedList> row(PlumoGameWallOfferConnectedList::Offers offers) {
        auto r = PlumoGameWallOfferConnectedList::create({0, 500, 320, 112}, container, std::move(offers));
        scroll->addSubview(r);
        return r;
    }
    // A missing list fails the expectation but then counts as empty, so the test goes on instead
    // of reading an absent value.
    std::vector<std::string> seen(PlumoGameWallOfferConnectedList& r, bool forceNew = false) {
        const auto found = r.getImpressions(*scroll, *root, forceNew);
        EXPECT_TRUE(found) << "a row with icons always answers a list";
        std::vector<std::string> idents;
        for (const auto& o : found.value_or(PlumoGameWallOfferConnectedList::Offers{}))
            idents.push_back(o->ident);
        return idents;
    }
    void tap(pf::Point p) {
        window->sendTouch(1, pf::TouchPhase::Began, p, 0);
        window->sendTouch(1, pf::TouchPhase::Ended, p, 0.05);
    }

    std::shared_ptr<GameWallOfferConnectedListContainer> container =
        std::make_shared<GameWallOfferConnectedListContainer>();
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::View> root;
    std::shared_ptr<pf::ScrollView> scroll;
};

TEST_F(PlumoGameWallOfferConnectedListTest, ThreeIconsShareThePhoneRowInThirds) {
    const auto r = row({offer("a"), offer("b"), offer("c")});
    ASSERT_EQ(r->subviews().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto icon = std::dynamic_pointer_cast<PlumoGameWallOfferAppIcon>(r->subviews()[k]);
        ASSERT_TRUE(icon);
        // The tolerance rules out rounding to whole points: the origins are 0, 106.67 and 213.33.
        EXPECT_NEAR(icon->frame().origin.x, k * 320.0 / 3, 1e-9);
        EXPECT_NEAR(icon->frame().size.width, 106.67, 0.01);
        EXPECT_EQ(icon->frame().size.height, 112);
        EXPECT_EQ(icon->offer(), r->offers()[k]);
        EXPECT_EQ(icon->delegate().get(), static_cast<PlumoGameWallOfferAppIconDelegate*>(container.get()));
    }
}

TEST_F(PlumoGameWallOfferConnectedListTest, UnconnectedOffersAreReportedOnceWhenTheirIconsBottomIsInView) {
    // What counts is what shows of the scroll view below the 64-point header: a visible band
    // measured from the root view's top would sit 64 points too low, reporting the row at offset
    // 200 and missing it at offset 600.
    const auto r = row({offer("a"), offer("b", 2), offer("c", 1)});
    EXPECT_TRUE(seen(*r).empty()) << "below the visible area";
    scroll->setContentOffset({0, 200});
    // The scroll view shows 400 points, so offset 200 reveals content from 200 to 600, and the
    // icons' bottom at 612 is outside. Offset 220 reveals 220 to 620 and takes it in.
    EXPECT_TRUE(seen(*r).empty()) << "the bottom still 12 points below what shows";
    scroll->setContentOffset({0, 220});
    EXPECT_EQ(seen(*r), (std::vector<std::string>{"a", "c"})) << "a connected app is never reported";
    EXPECT_TRUE(seen(*r).empty()) << "each once";
    scroll->setContentOffset({0, 620});
    // The band now starts at 620, below 612. The forced call still clears the row's memory
    // although it finds nothing, which is why the next plain call can report both offers again.
    EXPECT_TRUE(seen(*r, true).empty()) << "scrolled away above";
    scroll->setContentOffset({0, 600});
    EXPECT_EQ(seen(*r), (std::vector<std::string>{"a", "c"})) << "forgotten by the forced call";
}

TEST_F(PlumoGameWallOfferConnectedListTest, ARowOfConnectedAppsAnswersEmptyAndARowWithoutIconsNothing) {
    // Shows content from 300 to 700, so position can't be the reason for an empty answer.
    scroll->setContentOffset({0, 300});
    EXPECT_TRUE(seen(*row({offer("a", 2), offer("b", 2)})).empty());
    EXPECT_FALSE(row({})->getImpressions(*scroll, *root, false));
}

TEST_F(PlumoGameWallOfferConnectedListTest, TheBannersBackgroundAndPlayButtonBothPlayItsApp) {
    auto banner = PlumoGameWallOfferConnectedBanner::create({0, 0, 320, 80}, container, offer("a", 2));
    root->addSubview(banner);
    const auto play = banner->playButton()->frame();
    // The button is the 40 by 30 picture plus 10 points each way, centred 30 points from the
    // banner's right edge.
    EXPECT_EQ(play.size.width, 50);
    EXPECT_EQ(play.size.height, 40);
    EXPECT_EQ(banner->playButton()->center().x, 320 - 20 - 10);
    EXPECT_EQ(banner->icon()->frame().origin.y, 39 - 28);
    EXPECT_EQ(banner->icon()->imgUrl(), "https://127.0.0.1:9/a.png");
    EXPECT_EQ(banner->nameLabel()->text(), "a");
    EXPECT_EQ(banner->nameLabel()->frame(), (pf::Rect{10 + 56 + 10, 5, 320 * 0.7 - 56, 80 - 10}));

    tap({100, 70});
    tap({play.origin.x + 25, play.origin.y + 20});
    EXPECT_EQ(container->plays, (std::vector<std::string>{"a", "a"}));
    // Drops the last strong reference to the container. The banner must not keep its delegate
    // alive, and a tap without one has to pass quietly.
    container.reset();
    tap({100, 70});
    EXPECT_FALSE(banner->delegate());
}

} // namespace
