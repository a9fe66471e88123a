/*
 * Builds the wall's list of offers at fixed sizes and checks its geometry, its expansion and its
 * rows. The list sets its own height from device, orientation and number of offers, and covers
 * what does not fit with a bar. Touching the bar removes it, grows the list to full height and
 * moves the attached strip of installed apps below it. The wall is told of the expansion once the
 * animation ends, and of a touched row at once.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"
#include "PlumoSdk/Publisher/UI/PlumoClassicWallStyle.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallOfferButton.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallOffers.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

using Offers = PlumoGameWallOffers::Offers;

// Clicks and expansions go into one log, so a test also notices a call of the wrong kind.
struct Wall : PlumoGameWallOffersDelegate {
    std::vector<std::string> heard;
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override { heard.push_back(offer->ident); }
    void offersExpanded() override { heard.push_back("expanded"); }
};

class PlumoGameWallOffersTest : public plumo::test::PlumoTestEnv {
protected:
    // The pictures are written before any list is built. The width of button.png, 60, is the least
    // width the pill test accepts.
    void SetUp() override {
        PlumoTestEnv::SetUp();
        pf::Device::setProfile(pf::DeviceProfile::Phone);
        const std::string dir = pf::Sandbox::bundlePath() + "/PlumoResources.bundle/gamewall";
        pf::createDirectories(dir);
        pf::Image::filled(60, 30, pf::Color::rgb(250, 200, 0))->writePng(dir + "/button.png");
        pf::Image::filled(20, 12, pf::Color::rgb(0, 0, 0))->writePng(dir + "/arrow.png");
        wall = std::make_shared<Wall>();
    }
    // Identifiers and names carry the index, so row i belongs to "plumo<i>"; every offer gets the
    // same state.
    static Offers offers(int n, unsigned state = 0) {
        Offers out;
        for (int i = 0; i < n; ++i) {
            auto o = std::make_shared<PlumoAppOffer>();
            o->ident = "plumo" + std::to_string(i);
            o->name = "Game " + std::to_string(i);
            o->state = state;
            out.push_back(o);
        }
        return out;
    }
    std::shared_ptr<Wall> wall;
};

// A row is 231 high on the phone and 462 on the tablet, and the bar is half a row, rounded down:
// 115 or 231. Landscape has two columns. Four offers on an upright phone show three rows and the
// bar, 3 * 231 + 115 = 808; three in landscape show one row of two and the bar, 231 + 115 = 346.
TEST_F(PlumoGameWallOffersTest, VisibleRowsAndTheMoreGamesBarByOrientationAndDevice) {
    const struct {
        const char* name;
        pf::DeviceProfile device;
        int orientation, offers;
        double width;
        bool bar;
        double height;
        int firstRows; // rows without a separator
    } cases[] = {
        {"phone portrait 3", pf::DeviceProfile::Phone, 1, 3, 320, false, 3 * 231, 1},
        {"phone portrait 4", pf::DeviceProfile::Phone, 1, 4, 320, true, 3 * 231 + 115, 1},
        {"phone landscape 3", pf::DeviceProfile::Phone, 3, 3, 480, true, 231 + 115, 2},
        {"phone landscape 2", pf::DeviceProfile::Phone, 4, 2, 480, false, 231, 2},
        {"tablet landscape 4", pf::DeviceProfile::Tablet, 3, 4, 1024, false, 2 * 462, 2},
        {"tablet portrait 5", pf::DeviceProfile::Tablet, 1, 5, 768, true, 3 * 462 + 231, 1},
        {"no offers", pf::DeviceProfile::Phone, 1, 0, 320, false, 0, 0},
    };
    for (const auto& c : cases) {
        pf::Device::setProfile(c.device);
        // The height of 52 passed in does not survive: the list replaces it with the height it
        // works out, down to 0 without offers.
        const auto list =
            PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
                offers(c.offers), wall, {0, 52, c.width, 52}, 600, c.orientation);
        EXPECT_EQ(bool(list->expandButton()), c.bar) << c.name;
        EXPECT_EQ(list->frame(), (pf::Rect{0, 52, c.width, c.height})) << c.name;
        // Every offer gets its row from the start, including those the bar keeps out of sight.
        ASSERT_EQ(list->rows().size(), static_cast<std::size_t>(c.offers)) << c.name;
        int withoutSeparator = 0;
        for (const auto& row : list->rows())
            withoutSeparator += row->separator() ? 0 : 1;
        // Only the top line of the grid lacks separators, so the count is one per column, or 0 for
        // an empty list.
        EXPECT_EQ(withoutSeparator, c.firstRows) << c.name;
        if (c.bar)
            EXPECT_EQ(list->expandButton()->frame().origin.y, list->buttonView()->frame().maxY()) << c.name;
    }
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    const auto landscape =
        PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
            offers(3), wall, {0, 0, 480, 52}, 600, 3);
    EXPECT_EQ(landscape->buttonWidth(), 240);
    // Each column is 480 / 2 = 240 wide. Index 1 goes to column 1 of the first line, index 2 back
    // to column 0, one row height down.
    EXPECT_EQ(landscape->rows()[1]->frame(), (pf::Rect{240, 0, 240, 231}));
    EXPECT_EQ(landscape->rows()[2]->frame(), (pf::Rect{0, 231, 240, 231})) << "the third offer starts the second row";
}

TEST_F(PlumoGameWallOffersTest, ExpansionShowsAllRowsAndPushesTheStripDown) {
    const struct {
        int container;
        double stripHeight;
    } cases[] = {{2000, 2000 - 4 * 231}, {500, 1 + 19 + 101}};
    for (const auto& c : cases) {
        // The wall is shared by both cases, so the first case's "expanded" must go.
        wall->heard.clear();
        auto list = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
            offers(4), wall, pf::Rect{0, 0, 320, 52}, c.container, 1);
        auto strip =
            PlumoGameWallInstalledApps::initWithOffersAndFrame(offers(2), pf::Rect{0, list->frame().maxY(), 320, 1});
        // Attached before the touch, because the list moves only the strip it has been given.
        list->setInstalledAppsView(strip);
        // Holds its own reference, so the bar can still be examined after the list has let go of
        // it.
        const auto bar = list->expandButton();
        bar->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        // The bar goes immediately, before the animation has run, and the link is cut on both
        // sides: its superview and the list's subviews.
        EXPECT_FALSE(list->expandButton());
        EXPECT_EQ(bar->superview(), nullptr);
        EXPECT_EQ(std::count(list->subviews().begin(), list->subviews().end(), bar), 0);
        runFor(0.4);
        EXPECT_TRUE(wall->heard.empty()) << "the wall hears of it when the animation ends";
        // That makes 0.6 seconds in all, so the call has to come between 0.4 and 0.6.
        runFor(0.2);
        EXPECT_EQ(wall->heard, std::vector<std::string>{"expanded"});
        EXPECT_EQ(list->frame().size.height, 4 * 231);
        EXPECT_EQ(list->buttonView()->frame().size.height, 4 * 231);
        EXPECT_EQ(strip->frame(), (pf::Rect{0, 4 * 231, 320, c.stripHeight})) << c.container;
    }
}

TEST_F(PlumoGameWallOffersTest, RowsShowTheirStateAndPassPillTouchesToTheRow) {
    // Only state 1 reads "OPEN"; 0 and 2 share "FREE".
    const struct {
        unsigned state;
        const char* pill;
    } cases[] = {{0, "FREE"}, {1, "OPEN"}, {2, "FREE"}};
    for (const auto& c : cases) {
        const auto list =
            PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
                offers(1, c.state), wall, {0, 0, 320, 52}, 600, 1);
        const auto& row = list->rows()[0];
        EXPECT_EQ(row->pill()->currentTitle(), c.pill) << c.state;
        EXPECT_GE(row->pill()->frame().size.width, 60) << "at least the pill picture";
        EXPECT_EQ(row->pill()->frame().maxX(), 320 - 10);
        EXPECT_EQ(row->title()->text(), "Game 0");
        // Phone single column: icon 56 at x 10, title 16 further, box up to 16 before the pill.
        EXPECT_EQ(row->title()->frame().origin.x, 10 + 56 + 16);
        // With a pill 60 wide, 320 - 56 - 10 - 60 - 32 - 10 = 152, and the title's x of 82 brings
        // it to 234. The pill then starts at 250, leaving the gap of 16. The cast drops any
        // fraction of the pill's width.
        EXPECT_EQ(row->title()->frame().maxX(),
                  static_cast<int>(320 - 56 - 10 - row->pill()->frame().size.width - 32 - 10) + 82);
    }

    const auto list = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        offers(2), wall, {0, 0, 320, 52}, 600, 1);
    const auto& row = list->rows()[1];
    const auto pillCentre = row->pill()->center();
    EXPECT_EQ(row->hitTest(pillCentre), row) << "the pill passes touches on";
    // The row acts on touch down, without waiting for the finger to lift. The second row is used
    // so that a row reporting the wrong offer would show.
    row->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(wall->heard, std::vector<std::string>{"plumo1"});
}

} // namespace
