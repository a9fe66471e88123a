/*
 * Drives a game wall banner through showing, tapping, dismissal and timeout, and checks where it
 * places its icons, amount and buttons. The fixture's helper builds a banner that reports to a
 * recorder; a test shows it in a full-screen parent, moves app time with runFor or sends touches,
 * and then compares the recorded calls and the frames. Device profile, preferred languages and the
 * wall bundle belong to the process and not to one banner, so a test sets them before it builds
 * the banner that should see them. Two parameterized fixtures repeat the layout checks across
 * devices and languages.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Publisher/UI/PlumoGameWallNotification.h"
#include "PlumoSdk/Common/Utils/PlumoResourceBundle.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

// Keeps the delegate calls in one list, in the order they arrive. Tests compare the whole list, so
// a repeated or unwanted call fails them just as an absent one does.
struct Notices : PlumoGameWallNotificationDelegate {
    std::vector<std::string> heard;
    void onNotificationShow() override { heard.push_back("show"); }
    void onNotificationClick() override { heard.push_back("click"); }
    void onNotificationCloseClick() override { heard.push_back("close"); }
    void onNotificationCloseTimeout() override { heard.push_back("timeout"); }
    void onNotificationCloseDismiss() override { heard.push_back("dismiss"); }
};

class PlumoGameWallNotificationTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        parent = pf::ViewController::make<pf::ViewController>();
        // The parent fills the screen, so banner frames can be compared directly with the screen's
        // width and height.
        parent->view()->setFrame(pf::Screen::main().bounds());
    }
    void TearDown() override {
        // Preferred languages are static state. A language set by one case, such as ar, is cleared
        // here before the next test can lay out a banner by it.
        pf::Locale::setPreferredLanguages({});
        PlumoTestEnv::TearDown();
    }
    // The banner gets a raw pointer to notices, so it must not outlive the fixture; tests hold it
    // in a local, which is gone before the fixture is. The display time of 5 is what the timeout
    // checks count on in their runFor calls.
    std::unique_ptr<PlumoGameWallNotification> banner(bool reward, bool video, std::vector<std::string> icons,
                                                      long amount) {
        auto b = std::make_unique<PlumoGameWallNotification>(&notices);
        b->setIsReward(reward);
        b->setIsVideo(video);
        b->setIconUrls(std::move(icons));
        b->setAmount(amount);
        b->setDisplayTime(5);
        return b;
    }
    // The left edges keep the order of the views and are not sorted, so an index into the result
    // is also an index into the banner's content.
    static std::vector<double> xs(const std::vector<std::shared_ptr<pf::View>>& views) {
        std::vector<double> out;
        for (const auto& v : views)
            out.push_back(v->frame().origin.x);
        return out;
    }
    static double screenWidth() { return pf::Screen::main().bounds().size.width; }

    Notices notices;
    std::shared_ptr<pf::ViewController> parent;
};

// The host's Info list may name the SDK resource bundle; without that key the SDK's own is used.
TEST_F(PlumoGameWallNotificationTest, TheResourceBundleIsTheHostsChoiceElseTheSdksOwn) {
    EXPECT_EQ(PlumoGameWallNotification(&notices).bundleName(), "PlumoGWResources.bundle");
    ASSERT_TRUE(
        pf::PropertyList::writeFile(pf::Sandbox::bundlePath() + "/Info.plist",
                                    pf::Plist(pf::PlistDict{{"CFBundleIdentifier", "com.example.host"},
                                                            {"PlumoResourceBundle", "HostPlumoResources.bundle"}})));
    EXPECT_EQ(PlumoGameWallNotification(&notices).bundleName(), "HostPlumoResources.bundle");
}

// The first banner or wall makes the one wall bundle of the process; the labels read its own table, not
// the app's.
TEST_F(PlumoGameWallNotificationTest, TheFirstBannerMakesTheWallBundleWhoseTableTheLabelsRead) {
    writeBundleStrings("", "en", R"("Earn" = "App's own";)");
    PlumoGameWallNotification before(&notices); // no such folder yet: nothing is made
    EXPECT_FALSE(PlumoGameWallResources::bundle());
    ASSERT_TRUE(
        pf::PropertyList::writeFile(pf::Sandbox::bundlePath() + "/Info.plist",
                                    pf::Plist(pf::PlistDict{{"CFBundleIdentifier", "com.example.host"},
                                                            {"PlumoResourceBundle", "HostPlumoResources.bundle"}})));
    writeBundleStrings("HostPlumoResources.bundle", "en", R"("Earn" = "Gain"; "WatchEarn" = "Gain now";)");
    writeBundleStrings("PlumoGWResources.bundle", "en", R"("Earn" = "Wall's";)");
    // The app's table and both bundles each give Earn a different text, so the label tells which
    // one was read: "Gain" can come only from the bundle the host named.
    auto b = banner(false, false, {}, 0);
    const auto button = b->setButtonWithLabel("Earn", 0, true, 0);
    std::vector<std::string> texts;
    for (const auto& v : button->subviews())
        if (auto l = std::dynamic_pointer_cast<pf::Label>(v))
            texts.push_back(l->text());
    EXPECT_EQ(texts, std::vector<std::string>{"Gain"});
    // One bundle has already been made, so asking for the default one now changes nothing.
    // WatchEarn is defined in the host's table alone, and its text shows that this table is still
    // in use.
    PlumoGameWallResources::createBundleIfNeeded(PlumoGameWallResources::kBundle); // a wall opened later
    EXPECT_EQ(PlumoGameWallResources::text("WatchEarn"), "Gain now");
    EXPECT_EQ(PlumoGameWallResources::text("MORE"), "MORE") << "a key the table lacks shows as itself";
}

TEST_F(PlumoGameWallNotificationTest, SlidesInFromTheTopAndClosesAfterItsDisplayTime) {
    auto b = banner(true, false, {"https://127.0.0.1:9/a.png"}, 25);
    b->showWithParent(parent, true);
    // The show call is heard at once, before app time moves, while dismissal stays blocked until
    // the slide-in is over.
    EXPECT_EQ(notices.heard, std::vector<std::string>{"show"});
    EXPECT_FALSE(b->allowDismiss());
    runFor(0.35);
    EXPECT_EQ(b->mainView()->frame().origin.y, 0);
    EXPECT_TRUE(b->allowDismiss());
    // With the 0.35 s above, 5.35 s have now passed, which covers the display time of 5. The
    // timeout must both reach the delegate and take the view off its parent.
    runFor(5);
    EXPECT_EQ(notices.heard, (std::vector<std::string>{"show", "timeout"}));
    EXPECT_FALSE(b->mainView()->superview());
}

TEST_F(PlumoGameWallNotificationTest, AnOutsideTouchDismissesOnlyAfterTheSlideIn) {
    auto b = banner(true, false, {}, 5);
    b->showWithParent(parent, false);
    // The point is in the banner view's own coordinates, so a negative y lies above a banner that
    // sits at the bottom. The hitTest call does two things: its null result lets the touch pass
    // through, and a point outside the banner triggers the dismissal once that is allowed.
    const pf::Point outside{10, -500};
    EXPECT_FALSE(b->mainView()->hitTest(outside)) << "the touch goes on to the screen below";
    EXPECT_EQ(notices.heard, std::vector<std::string>{"show"});
    runFor(0.35);
    // Passing false to showWithParent puts the banner at the bottom, so its lower edge meets the
    // screen's; with true its top comes to rest at 0.
    EXPECT_EQ(b->mainView()->frame().origin.y + b->mainView()->frame().size.height,
              pf::Screen::main().bounds().size.height);
    b->mainView()->hitTest(outside);
    EXPECT_EQ(notices.heard, (std::vector<std::string>{"show", "dismiss"}));
    b->close();
    runFor(10);
    EXPECT_EQ(notices.heard.size(), 2u) << "taken down once, no timeout afterwards";
}

TEST_F(PlumoGameWallNotificationTest, TapsOnTheBannerAndItsCloseButton) {
    auto b = banner(false, false, {"u1"}, 3);
    b->showWithParent(parent, true);
    // No app time passes before this tap, so the banner and its close button answer even while
    // sliding in, unlike an outside touch.
    b->bannerView()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    auto c = banner(false, false, {"u1"}, 3);
    c->showWithParent(parent, true);
    c->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(notices.heard, (std::vector<std::string>{"show", "click", "show", "close"}));
    EXPECT_EQ(c->closeButton()->frame().origin.x + c->closeButton()->frame().size.width, screenWidth());
}

TEST_F(PlumoGameWallNotificationTest, AHiddenRewardShowsNoIconAndItsAmountAtTheMargin) {
    auto b = banner(true, false, {"u1"}, 25);
    b->setIsHidden(true);
    b->showWithParent(parent, true);
    // With the icon hidden, the amount label must be the first content view. If an icon still came
    // first, the cast would give null and the assertion would end the test before the label is
    // used.
    const auto amount = std::dynamic_pointer_cast<pf::Label>(b->content().front());
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "+25") << "a key missing from the table shows as itself";
    EXPECT_EQ(amount->frame().origin.x, 18);
    auto shown = banner(true, false, {"u1"}, 25);
    shown->showWithParent(parent, true);
    // The visible icon pushes the amount from 18 to 117, the same step of 99 that separates the
    // icons in the tablet cases below.
    EXPECT_EQ(xs(shown->content())[1], 18 + 90 + 9);
}

struct OffersCase {
    pf::DeviceProfile profile;
    const char* language;
    std::vector<double> iconXs;
    double buttonX;
};
class PlumoGameWallNotificationOffersTest : public PlumoGameWallNotificationTest,
                                            public ::testing::WithParamInterface<OffersCase> {};

TEST_P(PlumoGameWallNotificationOffersTest, IconsThenTheEarnButton) {
    pf::Device::setProfile(GetParam().profile);
    pf::Locale::setPreferredLanguages({GetParam().language});
    auto b = banner(false, false, {"u1", "u2", "u3"}, 30);
    b->showWithParent(parent, true);
    auto x = xs(b->content());
    // Ends the test before the iterator range and x[3] could run past a shorter list.
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 3), GetParam().iconXs);
    EXPECT_EQ(x[3], GetParam().buttonX);
}

// On a tablet the icons step by 99 from 18 in both languages. On a phone the language matters:
// English starts at 9 and steps by 50, Russian starts at 4 and steps by 48, which moves the button
// from 163 to 150.
INSTANTIATE_TEST_SUITE_P(Layouts, PlumoGameWallNotificationOffersTest,
                         ::testing::Values(OffersCase{pf::DeviceProfile::Tablet, "en", {18, 117, 216}, 324},
                                           OffersCase{pf::DeviceProfile::Phone, "en", {9, 59, 109}, 163},
                                           OffersCase{pf::DeviceProfile::Phone, "ru", {4, 52, 100}, 150},
                                           OffersCase{pf::DeviceProfile::Tablet, "ru", {18, 117, 216}, 324}),
                         [](const auto& info) {
                             return std::string(info.param.profile == pf::DeviceProfile::Tablet ? "Tablet" : "Phone") +
                                    info.param.language;
                         });

TEST_F(PlumoGameWallNotificationTest, TheMoreButtonIsRightAlignedOnlyOnAPhone) {
    auto tablet = banner(true, false, {}, 5);
    tablet->setIsHidden(true);
    tablet->showWithParent(parent, true);
    const auto tabletMore = tablet->content().back();
    EXPECT_LT(tabletMore->frame().origin.x + tabletMore->frame().size.width, screenWidth() - 24);

    // The profile changes only after the tablet banner's frame has been checked, and before the
    // phone banner is built, so each banner is laid out for its own device.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    auto phone = banner(true, false, {}, 5);
    phone->setIsHidden(true);
    phone->showWithParent(parent, true);
    const auto more = phone->content().back();
    EXPECT_DOUBLE_EQ(more->frame().origin.x + more->frame().size.width, screenWidth() - 24);
}

struct OrderCase {
    const char* language;
    int first, second, third; // subview indexes of text, amount, coin in left-to-right order
};
class PlumoGameWallNotificationOrderTest : public PlumoGameWallNotificationTest,
                                           public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PlumoGameWallNotificationOrderTest, AmountAndCurrencyFollowTheLanguage) {
    pf::Locale::setPreferredLanguages({GetParam().language});
    auto b = banner(false, false, {"u1"}, 30);
    const auto button = b->setButtonWithLabel("Earn", 30, true, 100);
    // The subviews carry no names, so they are told apart by type and text. No wall table is
    // written here, so the key Earn shows as itself and can be matched; a label with some other
    // text is passed over.
    std::shared_ptr<pf::View> text, amount, coin;
    for (const auto& v : button->subviews()) {
        if (auto l = std::dynamic_pointer_cast<pf::Label>(v)) {
            if (l->text() == "Earn")
                text = l;
            else if (l->text() == "30")
                amount = l;
        } else if (std::dynamic_pointer_cast<pf::ImageView>(v)) {
            coin = v;
        }
    }
    ASSERT_TRUE(text && amount && coin);
    // The positions in this list must match the indexes in OrderCase. Two comparisons of
    // neighbours are enough, since they fix the order of all three.
    std::vector<std::shared_ptr<pf::View>> byIndex{text, amount, coin};
    EXPECT_LT(byIndex[GetParam().first]->frame().origin.x, byIndex[GetParam().second]->frame().origin.x);
    EXPECT_LT(byIndex[GetParam().second]->frame().origin.x, byIndex[GetParam().third]->frame().origin.x);
    EXPECT_EQ(button->frame().origin.x, 100);
}

// Read each row from left to right: English has text, amount, coin; Arabic is the mirror image;
// Korean and Turkish put amount and coin before the text. The tag tr-TR also checks that a
// language with a region still gets its order.
INSTANTIATE_TEST_SUITE_P(Languages, PlumoGameWallNotificationOrderTest,
                         ::testing::Values(OrderCase{"en", 0, 1, 2}, OrderCase{"ar", 2, 1, 0}, OrderCase{"ko", 1, 2, 0},
                                           OrderCase{"tr-TR", 1, 2, 0}),
                         [](const auto& info) {
                             std::string name = info.param.language;
                             // Test names may not hold a hyphen, so "tr-TR" becomes "trTR".
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(PlumoGameWallNotificationTest, AnEarnButtonWithoutAmountShowsTextAndCurrencyOnly) {
    auto b = banner(false, false, {}, 0);
    const auto button = b->setButtonWithLabel("Earn", 0, true, 0);
    int labels = 0;
    // Labels with empty text are not counted, so the check holds whether the amount label is left
    // out or merely blank.
    for (const auto& v : button->subviews())
        if (auto l = std::dynamic_pointer_cast<pf::Label>(v); l && l->text() != "")
            ++labels;
    EXPECT_EQ(labels, 1);
}

} // namespace
