// The grid's apps for a native grid view: editions shown or hidden, pages and the home page, the grid
// button's URL and image, and the high-resolution image URL rule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Y4AppsGridTestSupport.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridGroup.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"

using nlohmann::json;

namespace {

// The position is written as text, the form in which the parse reads numbers. extra is merged
// last, so a case can also override the id or position.
json item(const std::string& id, int position, const json& extra = json::object()) {
    json j{{"friendId", id}, {"position", std::to_string(position)}};
    j.update(extra);
    return j;
}

json groupOf(const std::string& id, const json& items) {
    return json{{"id", id}, {"title", id}, {"appGroupItems", items}};
}

// A missing page and an empty one both come out as an empty list; a test that has to tell them
// apart looks at the optional itself.
std::vector<std::string> appsGridPagesIds(const std::optional<Y4AppsGrid::ItemList>& items) {
    std::vector<std::string> out;
    if (items)
        for (const auto& i : *items)
            out.push_back(i->appId());
    return out;
}

// Page count and page contents are worked out for the device of the moment, so one parsed grid
// gives other sizes after a change of profile or orientation. Each page below getGroupCount must
// exist, as the result is dereferenced unchecked.
std::vector<size_t> pageSizes(Y4AppsGrid& grid) {
    std::vector<size_t> sizes;
    for (int page = 0; page < grid.getGroupCount(); ++page)
        sizes.push_back(grid.getGridItemsForPage(page)->size());
    return sizes;
}

class Y4AppsGridPagesFixture : public gridtest::GridTestBase {
protected:
    void TearDown() override {
        pf::Application::resetForTests();
        pf::Device::setProfile(pf::DeviceProfile::Tablet);
        GridTestBase::TearDown();
    }
    std::shared_ptr<Y4AppsGrid> parse(const json& document) {
        auto grid = makeGrid();
        // Parsed as cached data: a fresh parse would clear the stored roll position that the
        // button tests set beforehand.
        grid->updateAppsGridWithJSONStrIsCachedData(document.dump(), true);
        return grid;
    }
};

class Y4AppsGridPagesTest : public Y4AppsGridPagesFixture {};

TEST_F(Y4AppsGridPagesTest, LargeGroupsAreCutIntoPagesOfVisibleApps) {
    json ten = json::array(), nineWithHidden = json::array(), elevenWithHidden = json::array();
    for (int i = 0; i < 10; ++i)
        ten.push_back(item("y4ten" + std::to_string(i), i));
    // The first three of the nine and of the eleven are hidden, leaving 6 and 8 visible.
    for (int i = 0; i < 9; ++i)
        nineWithHidden.push_back(item("y4nine" + std::to_string(i), i, {{"hidden", i < 3 ? "1" : "0"}}));
    for (int i = 0; i < 11; ++i)
        elevenWithHidden.push_back(item("y4eleven" + std::to_string(i), i, {{"hidden", i < 3 ? "1" : "0"}}));
    auto grid = parse(
        {{"appGroups", {groupOf("ten", ten), groupOf("nine", nineWithHidden), groupOf("eleven", elevenWithHidden)}}});

    // A group is cut when its full count, hidden apps included, passes the page size. Ten over 9
    // gives 9 and 1. Nine does not pass 9, so the page keeps the three hidden apps and counts 9.
    // Eleven does, so the hidden ones go and 11 - 3 = 8 fit one page.
    EXPECT_EQ(pageSizes(*grid), (std::vector<size_t>{9, 1, 9, 8}))
        << "ten visible: 9 + 1; nine fit one page with their hidden apps; eleven with three hidden: 8";
    EXPECT_EQ(appsGridPagesIds(grid->getGridItemsForPage(1)), std::vector<std::string>{"y4ten9"});
    EXPECT_EQ(appsGridPagesIds(grid->getGridItemsForPage(3)).front(), "y4eleven3");
    EXPECT_FALSE(grid->getGridItemsForPage(4)) << "beyond the last page";
    EXPECT_EQ(*grid->appsGridGroupForPage(1)->groupId(), "ten");
    EXPECT_FALSE(grid->appsGridGroupForPage(9));

    // A phone in landscape shows eight apps a page; a tablet is always portrait.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    pf::Application::shared().setStatusBarOrientation(3);
    // With a page of 8: ten gives 8 and 2, nine is now over the size and loses its three hidden
    // apps for 6, eleven gives 8 as before.
    EXPECT_EQ(pageSizes(*grid), (std::vector<size_t>{8, 2, 6, 8})) << "nine apps no longer fit a page of eight";
    // The landscape orientation is still set here, and the tablet ignores it.
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    EXPECT_EQ(pageSizes(*grid), (std::vector<size_t>{9, 1, 9, 8}));
}

TEST_F(Y4AppsGridPagesTest, HomePageAndEditions) {
    // Registering the scheme is what makes this paid app count as installed, and the hiding of its
    // free edition depends on that.
    pf::Application::shared().registerURLScheme("y4paidinstalled");
    auto grid = parse(
        {{"appGroups",
          {groupOf("first", {item("y4other", 1)}),
           groupOf("second", {item("y4a", 1), item("y4corvopaid", 5, {{"price", "2.99"}, {"appClassId", "corvo"}}),
                              item("y4corvo", 9, {{"price", "0"}, {"appClassId", "corvo"}}),
                              item("y4paidinstalled", 2, {{"price", "0.99"}, {"appClassId", "x"}}),
                              item("y4freeofinstalled", 3, {{"price", "0"}, {"appClassId", "x"}})})}}});
    EXPECT_EQ(grid->getGroupCount(), 2);
    EXPECT_EQ(grid->homeGroup(), 1) << "the page of this app's own item";
    const auto page = grid->getGridItemsForPage(1);
    // Sorted by position after the two moves: -100, -99, then 1, 2 and 3 from the document. The 9
    // and 5 given for this app's class no longer play a part.
    EXPECT_EQ(appsGridPagesIds(page),
              (std::vector<std::string>{"y4corvo", "y4corvopaid", "y4a", "y4paidinstalled", "y4freeofinstalled"}));
    const auto& items = *page;
    EXPECT_EQ(items[0]->positionInGrid(), -100);
    EXPECT_EQ(items[1]->positionInGrid(), -99) << "a paid edition of this app's class moves up";
    EXPECT_TRUE(items[1]->isAppHidden()) << "neither edition of this app's class is installed";
    EXPECT_FALSE(items[3]->isAppHidden()) << "installed paid edition of another app";
    EXPECT_TRUE(items[4]->isAppHidden()) << "its free edition, with the paid one installed";
    EXPECT_EQ(grid->adProvider(), -1);
}

// --- Grid button URL

struct ButtonCase {
    const char* name;
    json document;
    int rollX;
    // No address with disabled true and no address with disabled false are different results: the
    // button is switched off, or no usable address was found.
    std::optional<std::string> url;
    bool disabled;
};

class Y4AppsGridButtonTest : public Y4AppsGridPagesFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Y4AppsGridButtonTest, Candidate) {
    const ButtonCase& c = GetParam();
    pf::UserDefaults::standard().setInteger("lastGridRollX", c.rollX);
    auto grid = parse(c.document);
    // Starts at the opposite of what is expected, so the test fails when the call leaves the flag
    // unwritten.
    bool disabled = !c.disabled;
    EXPECT_EQ(grid->getGridButtonUrlIsGridDisabled(*grid->allGridItems(), &disabled), c.url);
    EXPECT_EQ(disabled, c.disabled);
}

const json kHtmlGrid = {{"fullScreenNewsHtmlUrl", "http://grid.example/"}};

// The app's own item carries a button too, so the cases show that a button list in the grid node
// is decisive: a disabled, blank or unusable entry does not fall back to own.png.
json htmlButtons(const json& buttons) {
    json grid = kHtmlGrid;
    grid["buttons"] = buttons;
    return json{{"grid", grid},
                {"appGroups", {groupOf("g", {item("y4corvo", 1, {{"gridButtonUrl", "http://b/own.png"}})})}}};
}

// No button list in the grid node, so the search goes on to the items.
json itemButtons(const json& items) {
    return json{{"grid", kHtmlGrid}, {"appGroups", {groupOf("g", items)}}};
}

// Roll 1 of two entries takes the second; roll 7 of three takes the first, not entry 7 mod 3 = 1.
// Among items, the app's own wins even when y4a stands before it; without a button there, the
// first item that has one is taken. The number 5 on the own item still ends the search, giving no
// address instead of y4a's. With no HTML page in the document the button is disabled although the
// own item has one.
INSTANTIATE_TEST_SUITE_P(
    Y4AppsGrid, Y4AppsGridButtonTest,
    ::testing::Values(
        ButtonCase{"RolledHtmlButton", htmlButtons({"http://b/one.png", "http://b/two.png"}), 1, "http://b/two.png",
                   false},
        ButtonCase{"RollBeyondTheListPicksTheFirst",
                   htmlButtons({"http://b/1.png", "http://b/2.png", "http://b/3.png"}), 7, "http://b/1.png", false},
        ButtonCase{"DisabledButton", htmlButtons(json::array({"disabled"})), 0, std::nullopt, true},
        ButtonCase{"BlankButton", htmlButtons(json::array({" "})), 0, std::nullopt, true},
        ButtonCase{"DictionaryGivesNeither", htmlButtons(json::array({json{{"u", "http://b/x.png"}}})), 0, std::nullopt,
                   false},
        ButtonCase{"NoHtmlGridDisables",
                   json{{"appGroups", {groupOf("g", {item("y4corvo", 1, {{"gridButtonUrl", "http://b/own.png"}})})}}},
                   0, std::nullopt, true},
        ButtonCase{"OwnItemsButton",
                   itemButtons({item("y4a", 0, {{"gridButtonUrl", "http://b/a.png"}}),
                                item("y4corvo", 1, {{"gridButtonUrl", "http://b/own.png"}})}),
                   0, "http://b/own.png", false},
        ButtonCase{"FirstItemWithAButton",
                   itemButtons({item("y4corvo", 1), item("y4a", 2, {{"gridButtonUrl", "http://b/a.png"}})}), 0,
                   "http://b/a.png", false},
        ButtonCase{"ButtonOfAnotherType",
                   itemButtons({item("y4corvo", 1, {{"gridButtonUrl", 5}}),
                                item("y4a", 2, {{"gridButtonUrl", "http://b/a.png"}})}),
                   0, std::nullopt, false},
        ButtonCase{"NoCandidate", itemButtons({item("y4corvo", 1)}), 0, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4AppsGridPagesTest, ButtonImageIsFetchedCachedAndAnnounced) {
    struct Delegate : Y4AppsGridDelegate {
        bool respondsToGridIconIsAvailable() const override { return true; }
        void gridIconIsAvailable() override { ++calls; }
        int calls = 0;
    };
    const auto png = pf::Image::filled(240, 80, pf::Color{1, 0, 0, 1})->pngData();
    m_backend.serveImage("button120.png", std::string(png.begin(), png.end()));
    const std::string url = "http://" + m_backend.primaryHost() + "/img/button120.png";
    auto grid = parse({{"grid", {{"fullScreenNewsHtmlUrl", "http://grid.example/"}, {"buttons", json::array({url})}}}});
    auto delegate = std::make_shared<Delegate>();
    grid->setDelegate(delegate);
    int changes = 0;
    pf::NotificationCenter::defaultCenter().addObserver(this, Y4AppsGrid::kGridButtonIconChangedNotification, nullptr,
                                                        [&changes](const pf::Notification&) { ++changes; });

    grid->rollGridButtonIndexChange();
    // The roll starts the fetch and returns; the file is there once the run loop has delivered the
    // answer.
    EXPECT_FALSE(grid->gridImageExistsOnDisk());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return changes == 1; }));
    EXPECT_EQ(delegate->calls, 0) << "the delegate hears of it a moment later";
    runFor(0.02);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(pf::fileExists(pf::joinPath(Y4AppsGrid::imageCacheFilePath(), "button120.png")));
    EXPECT_EQ(grid->getGridButtonCachedPath(), pf::joinPath(Y4AppsGrid::imageCacheFilePath(), "button120.png"));

    auto image = grid->getGridItemButtonImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 240);
    EXPECT_TRUE(grid->gridImageExistsOnDisk());
    grid->rollGridButtonIndexChange(); // cached now: announced at once, nothing fetched
    EXPECT_EQ(changes, 2);
    // Two rolls, one request: the second is served by the cached file.
    EXPECT_EQ(m_backend.imageRequests(), 1);
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- Image URL rule

struct ImageUrlCase {
    const char* name;
    pf::DeviceFacts facts;
    bool icon;
    // Goes into the parsed document as icons2x, while retinaButtonDisabled is set on the grid
    // directly.
    bool retinaIconsFlag;
    bool retinaButtonDisabled;
    std::string url;
    std::string expected;
};

// Profile is the interface the app runs with and model the hardware, so a phone interface on an
// iPad can be described.
pf::DeviceFacts facts(pf::DeviceProfile profile, double scale, const std::string& model) {
    pf::DeviceFacts f = pf::Device::factsFor(profile);
    f.scale = scale;
    f.model = model;
    return f;
}

class Y4AppsGridImageUrlTest : public Y4AppsGridPagesFixture, public ::testing::WithParamInterface<ImageUrlCase> {};

TEST_P(Y4AppsGridImageUrlTest, Rule) {
    const ImageUrlCase& c = GetParam();
    auto grid = parse(c.retinaIconsFlag ? json{{"icons2x", "true"}} : json::object());
    grid->setRetinaGridButtonDisabled(c.retinaButtonDisabled);
    // The rule is a static call without a grid argument: it picks up the switches of the grid just
    // parsed and the device facts of the moment, so both are set first.
    pf::Device::setFacts(c.facts);
    EXPECT_EQ(Y4AppsGrid::getRetinaImageUrlIsAppIcon(c.url, c.icon), c.expected);
}

// Sizes are replaced in the file name and not in the folder: /57/icon57.png becomes
// /57/icon114.png, and b60_60 becomes b120_120, both places. A retina phone takes 57 to 114 for
// icons and 60 to 120 for buttons; a name without that size stays. A retina tablet takes 120 to
// 240 for buttons unless switched off, and 72 to 144 for icons if icons2x is on. A phone interface
// on an iPad goes down from 120 to 60, for buttons alone.
INSTANTIATE_TEST_SUITE_P(
    Y4AppsGrid, Y4AppsGridImageUrlTest,
    ::testing::Values(ImageUrlCase{"RetinaPhoneIcon", facts(pf::DeviceProfile::Phone, 2, "iPhone"), true, false, false,
                                   "http://c/57/icon57.png", "http://c/57/icon114.png"},
                      ImageUrlCase{"RetinaPhoneIconWithoutItsSize", facts(pf::DeviceProfile::Phone, 2, "iPhone"), true,
                                   false, false, "http://c/icon72.png", "http://c/icon72.png"},
                      ImageUrlCase{"RetinaPhoneButton", facts(pf::DeviceProfile::Phone, 2, "iPhone"), false, false,
                                   false, "http://c/b60_60.png", "http://c/b120_120.png"},
                      ImageUrlCase{"PhoneInterfaceOnAnIPad", facts(pf::DeviceProfile::Phone, 1, "iPad"), false, false,
                                   false, "http://c/b120.png", "http://c/b60.png"},
                      ImageUrlCase{"PhoneInterfaceOnAnIPadIcon", facts(pf::DeviceProfile::Phone, 1, "iPad"), true,
                                   false, false, "http://c/i120.png", "http://c/i120.png"},
                      ImageUrlCase{"RetinaTabletButton", facts(pf::DeviceProfile::Tablet, 2, "iPad"), false, false,
                                   false, "http://c/b120.png", "http://c/b240.png"},
                      ImageUrlCase{"RetinaTabletIconNeedsTheGridsSwitch", facts(pf::DeviceProfile::Tablet, 2, "iPad"),
                                   true, false, false, "http://c/i72.png", "http://c/i72.png"},
                      ImageUrlCase{"RetinaTabletIcon", facts(pf::DeviceProfile::Tablet, 2, "iPad"), true, true, false,
                                   "http://c/i72.png", "http://c/i144.png"},
                      ImageUrlCase{"RetinaButtonsSwitchedOff", facts(pf::DeviceProfile::Tablet, 2, "iPad"), false,
                                   false, true, "http://c/b120.png", "http://c/b120.png"},
                      ImageUrlCase{"PlainTablet", facts(pf::DeviceProfile::Tablet, 1, "iPad"), false, false, false,
                                   "http://c/b120.png", "http://c/b120.png"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
