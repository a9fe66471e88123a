/*
 * Builds the wall's offer list for different devices, orientations and offer counts and checks its
 * layout, its expansion, its rows and its fonts. A collapsed list shows a limited number of rows
 * and, when offers are left over, a bar below them; touching the bar removes it, animates the list
 * to full height and moves the installed apps strip down. Taps on rows and the end of the
 * expansion both reach a recording wall delegate. Pictures, strings and the plist are written into
 * the sandbox bundle before the list that depends on them is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOfferButton.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOffers.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

using GameWallOffersOffers = PlumoGameWallOffers::Offers;

// Logs offer idents and the word "expanded" in one list, so the order of taps and expansion can be
// compared as a whole.
struct GameWallOffersWall : PlumoGameWallOffersDelegate {
    std::vector<std::string> heard;
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override { heard.push_back(offer->ident); }
    void offersExpanded() override { heard.push_back("expanded"); }
};

class PlumoGameWallOffersTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        pf::Device::setProfile(pf::DeviceProfile::Phone);
        const std::string dir = pf::Sandbox::bundlePath() + "/PlumoResources.bundle/gamewall";
        pf::createDirectories(dir);
        // These sizes come back in the expected numbers: the pill is at least 60 wide like its
        // picture, and the arrow's 20 by 12 sets its place in the bar.
        pf::Image::filled(60, 30, pf::Color::rgb(250, 200, 0))->writePng(dir + "/button.png");
        pf::Image::filled(20, 12, pf::Color::rgb(0, 0, 0))->writePng(dir + "/arrow.png");
        wall = std::make_shared<GameWallOffersWall>();
    }
    // The offers get no icon URL, which the placeholder test relies on, and they share one state,
    // which decides the pill's text.
    static GameWallOffersOffers offers(int n, unsigned state = 0) {
        GameWallOffersOffers out;
        for (int i = 0; i < n; ++i) {
            auto o = std::make_shared<PlumoAppOffer>();
            o->ident = "plumo" + std::to_string(i);
            o->name = "Game " + std::to_string(i);
            o->state = state;
            out.push_back(o);
        }
        return out;
    }
    // Returns the first direct child of the bar that is a T, or null if there is none. The list
    // must still have its bar, since expandButton() is used without a check; callers therefore
    // build lists with more offers than the collapsed view shows.
    template <class T> static std::shared_ptr<T> barPart(const PlumoGameWallOffers& list) {
        for (const auto& v : list.expandButton()->subviews())
            if (auto part = std::dynamic_pointer_cast<T>(v))
                return part;
        return nullptr;
    }
    static std::shared_ptr<pf::Label> moreGamesLabel(const PlumoGameWallOffers& list) {
        return barPart<pf::Label>(list);
    }
    static std::shared_ptr<pf::ImageView> arrow(const PlumoGameWallOffers& list) {
        return barPart<pf::ImageView>(list);
    }
    std::shared_ptr<GameWallOffersWall> wall;
};

// A portrait list has one column and shows up to three rows; landscape has two columns and shows
// one row on a phone, two on a tablet. The bar appears when offers are left over and adds half a
// row: four offers on an upright phone give 3 * 231 + 115 = 808, and three in landscape give 231 +
// 115 = 346. The tablet's rows are twice as high, 462, with a bar of 231.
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
        // The frame's height of 52 is a placeholder that the list replaces with the height of its
        // visible rows and bar.
        const auto list =
            PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
                offers(c.offers), wall, {0, 52, c.width, 52}, 600, c.orientation);
        EXPECT_EQ(bool(list->expandButton()), c.bar) << c.name;
        EXPECT_EQ(list->frame(), (pf::Rect{0, 52, c.width, c.height})) << c.name;
        // Rows exist for the hidden offers too, so the count matches the offers and not the
        // visible rows.
        ASSERT_EQ(list->rows().size(), static_cast<std::size_t>(c.offers)) << c.name;
        int withoutSeparator = 0;
        for (const auto& row : list->rows())
            withoutSeparator += row->separator() ? 0 : 1;
        // The rows at the top of the list carry no separator, so the number without one equals the
        // number of columns, or 0 for an empty list.
        EXPECT_EQ(withoutSeparator, c.firstRows) << c.name;
        if (c.bar) {
            // The bar begins exactly where the rows' container ends, without gap or overlap.
            EXPECT_EQ(list->expandButton()->frame().origin.y, list->buttonView()->frame().maxY()) << c.name;
        }
        if (c.offers) {
            // Icons: 56 on a phone, four times that on a tablet; 40 from the left on a tablet.
            const double side = c.device == pf::DeviceProfile::Tablet ? 224 : 56;
            const auto icon = list->rows()[0]->icon()->frame();
            EXPECT_EQ(icon.size, (pf::Size{side, side})) << c.name;
            EXPECT_EQ(icon.origin.x, c.device == pf::DeviceProfile::Tablet ? 40 : (c.orientation == 1 ? 10 : 18))
                << c.name;
        }
    }
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    const auto landscape =
        PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
            offers(3), wall, {0, 0, 480, 52}, 600, 3);
    // Two columns share the width of 480, so the second row frame starts at x 240.
    EXPECT_EQ(landscape->buttonWidth(), 240);
    EXPECT_EQ(landscape->rows()[1]->frame(), (pf::Rect{240, 0, 240, 231}));
    EXPECT_EQ(landscape->rows()[2]->frame(), (pf::Rect{0, 231, 240, 231})) << "the third offer starts the second row";
}

TEST_F(PlumoGameWallOffersTest, ExpansionShowsAllRowsAndPushesTheStripDown) {
    // The strip's height: its rows (one of 101 here) + 1 + 19, grown by what the container has spare.
    const struct {
        int orientation, offers;
        double width;
        int container;
        bool strip;
        double fullHeight, stripHeight;
    } cases[] = {{1, 4, 320, 2000, true, 4 * 231, 2000 - 4 * 231},
                 {1, 4, 320, 500, true, 4 * 231, 1 + 19 + 101},
                 {3, 3, 480, 2000, true, 2 * 231, 2000 - 2 * 231},
                 {1, 4, 320, 2000, false, 4 * 231, 0}};
    for (const auto& c : cases) {
        // The wall is shared by the cases, so the previous "expanded" has to go first.
        wall->heard.clear();
        auto list = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
            offers(c.offers), wall, pf::Rect{0, 0, c.width, 52}, c.container, c.orientation);
        auto strip = PlumoGameWallInstalledApps::initWithOffersAndFrame(offers(2),
                                                                        pf::Rect{0, list->frame().maxY(), c.width, 1});
        if (c.strip)
            list->setInstalledAppsView(strip);
        // A copy taken before the touch, needed to show that a strip the list does not know has
        // not moved.
        const auto collapsedStrip = strip->frame();
        // Holding the bar here lets its superview be checked after the list has dropped it.
        const auto bar = list->expandButton();
        bar->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        // The bar goes at the touch itself, before any time has passed.
        EXPECT_FALSE(list->expandButton());
        EXPECT_EQ(bar->superview(), nullptr);
        EXPECT_EQ(std::count(list->subviews().begin(), list->subviews().end(), bar), 0);
        // The two waits bracket the animation: nothing is reported after 0.4, and the report has
        // come by 0.6.
        runFor(0.4);
        EXPECT_TRUE(wall->heard.empty()) << "the wall hears of it when the animation ends";
        runFor(0.2);
        EXPECT_EQ(wall->heard, std::vector<std::string>{"expanded"});
        EXPECT_EQ(list->frame().size.height, c.fullHeight);
        EXPECT_EQ(list->buttonView()->frame().size.height, c.fullHeight);
        EXPECT_EQ(strip->frame(), (c.strip ? pf::Rect{0, c.fullHeight, c.width, c.stripHeight} : collapsedStrip))
            << c.orientation << " " << c.container;
    }
}

// State 1 reads "OPEN", while 0 and 2 both read "FREE". The pill ends 10 before the row's right
// edge, and its width then decides how much room the title gets.
TEST_F(PlumoGameWallOffersTest, RowsShowTheirStateAndPassPillTouchesToTheRow) {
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
        // With a pill of 60 the title is 320 - 56 - 10 - 60 - 32 - 10 = 152 wide and ends at 82 +
        // 152 = 234, which is 16 before the pill's left edge at 250. The cast drops a fraction of
        // the width before the title's start is added.
        EXPECT_EQ(row->title()->frame().maxX(),
                  static_cast<int>(320 - 56 - 10 - row->pill()->frame().size.width - 32 - 10) + 82);
    }

    // The texts come from the app's own default strings table, English as the key.
    pf::createDirectories(pf::Sandbox::bundlePath() + "/en.lproj");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next list looks up its texts.
    std::ofstream(pf::Sandbox::bundlePath() + "/en.lproj/Localizable.strings")
        << "\"FREE\" = \"Gratis\";\n\"OPEN\" = \"Open it now\";\n";
    // The loop above has already looked up "FREE" and "OPEN"; without clearing, those earlier
    // results could still be used.
    pf::LocalizedStrings::clearCache();
    const auto list = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        offers(2), wall, {0, 0, 320, 52}, 600, 1);
    EXPECT_EQ(list->rows()[0]->pill()->currentTitle(), "Gratis");
    // A title wider than the pill picture widens the pill to whole points that hold all of it.
    const auto open = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        offers(1, 1), wall, {0, 0, 320, 52}, 600, 1);
    auto& pill = *open->rows()[0]->pill();
    // The pill needs the measured text plus 3 on each side.
    const double needed = pf::TextLayout::measure("Open it now", pill.titleLabel()->font()).width + 2 * 3;
    // Stops the test if the text is not wider than the picture, since the minimum width of 60
    // would then hide the rule being checked.
    ASSERT_GT(needed, 60);
    EXPECT_EQ(pill.frame().size.width, std::ceil(needed));
    // Lets later lookups read the tables anew instead of keeping these translations.
    pf::LocalizedStrings::clearCache();
    const auto& row = list->rows()[1];
    const auto pillCentre = row->pill()->center();
    // Hitting the middle of the pill must yield the row itself, because the row is what reports
    // the tap to the wall.
    EXPECT_EQ(row->hitTest(pillCentre), row) << "the pill passes touches on";
    row->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(wall->heard, std::vector<std::string>{"plumo1"});
    // A direct call takes the same way to the wall as a touch, so the offer's ident is added after
    // the first one.
    list->videoOfferSelected(list->offers()[0]);
    EXPECT_EQ(wall->heard, (std::vector<std::string>{"plumo1", "plumo0"}));
}

// A row whose offer names no icon shows the grey tile as a row whose icon failed does, never a gap.
TEST_F(PlumoGameWallOffersTest, EveryRowShowsThePlaceholderTileUntilItsIconArrives) {
    // Five offers also cover the two rows that lie hidden behind the bar while the list is
    // collapsed.
    auto list = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        offers(5), wall, {0, 0, 320, 52}, 600, 1);
    ASSERT_EQ(list->rows().size(), 5u);
    for (const auto& row : list->rows()) {
        const auto icon = row->icon();
        ASSERT_TRUE(icon);
        // An assertion rather than an expectation, since the next lines dereference the image
        // view.
        ASSERT_TRUE(icon->imgView()) << row->title()->text();
        EXPECT_TRUE(icon->imgView()->image()) << row->title()->text();
        EXPECT_FALSE(icon->imgView()->isHidden()) << row->title()->text();
    }
}

TEST_F(PlumoGameWallOffersTest, RowsTakeTheHostsFontAndTheMoreGamesBarCentresInLandscape) {
    // The host's entry wins if it names a face that can be found; a missing entry and an unknown
    // face both end at Avenir.
    const struct {
        const char* plistFont; // nullptr: no entry
        const char* expected;
    } fonts[] = {{nullptr, "Avenir"}, {"DejaVu Serif", "DejaVu Serif"}, {"No Such Face", "Avenir"}};
    for (const auto& f : fonts) {
        pf::PlistDict info{{"CFBundleIdentifier", "com.example.host"}};
        if (f.plistFont)
            info["PlumoGameWallFont"] = std::string(f.plistFont);
        // Written before the list is built, so that its rows are created with this case's entry.
        // Each pass replaces the whole file, which is why the bundle identifier is in the
        // dictionary again.
        pf::PropertyList::writeFile(pf::Sandbox::bundlePath() + "/Info.plist", pf::Plist(info));
        const auto list =
            PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
                offers(4), wall, {0, 0, 320, 52}, 600, 1);
        EXPECT_EQ(list->rows()[0]->title()->font().name(), f.expected) << f.expected;
        EXPECT_EQ(list->rows()[0]->title()->font().pointSize(), 18);
        // Four offers on an upright phone guarantee the bar whose label is read here.
        EXPECT_EQ(moreGamesLabel(*list)->font().name(), "Avenir") << "the bar keeps its own font";
    }

    // The label starts 10 in and the arrow ends 10 before the edge; in landscape the label is centred
    // and the arrow follows it at one and a half arrow widths.
    const auto portrait =
        PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
            offers(4), wall, {0, 0, 320, 52}, 600, 1);
    EXPECT_EQ(moreGamesLabel(*portrait)->frame().origin.x, 10);
    EXPECT_EQ(moreGamesLabel(*portrait)->frame().size.height, 115);
    // The arrow is 12 high in a bar of 115, so it starts at (115 - 12) / 2 = 51.5; rounding
    // outwards to 51 and 64 makes the frame 13 high.
    EXPECT_EQ(arrow(*portrait)->frame(), (pf::Rect{320 - 20 - 10, 51, 20, 13})) << "51.5 to 63.5, snapped";
    const auto landscape =
        PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
            offers(3), wall, {0, 0, 480, 52}, 600, 4);
    const auto label = moreGamesLabel(*landscape)->frame();
    EXPECT_EQ(label.midX(), 240);
    // One and a half times the arrow's width of 20 is 30, measured from the label's right edge to
    // the arrow's centre, not to its left edge.
    EXPECT_EQ(arrow(*landscape)->center().x, label.maxX() + 30);
}

} // namespace
