/*
 * Checks the screen shown after a rewarded video, together with its download button, star rating
 * and progress bar. The tests build a screen from an offer and a minimum rating, then read frames,
 * draw the view tree into a canvas and sample pixels, or send touches through a window and see
 * what the delegate hears. Language and app localization influence the views as they are made, so
 * tests change these first and build a new view afterwards.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoDownloadButton.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoEndScreen.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoStars.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"

namespace {

// Writes the delegate calls down in order, so one list shows both where a tap went and that it was
// passed on once.
struct Taps : PlumoRewardedVideoEndScreenManager {
    std::vector<std::string> heard;
    void wantsToDismissEndScreen() override { heard.push_back("dismiss"); }
    void wantsToReplayVideo() override { heard.push_back("replay"); }
    // The word tells whether the click came from the video, and the number tells which part was
    // tapped: in these tests 0 for the icon, 1 for the button and 2 for the card.
    void wantsToDownloadAppClick(bool fromVideo, int click) override {
        heard.push_back(std::string(fromVideo ? "video " : "download ") + std::to_string(click));
    }
};

// Fills in the fields these tests look at. The creative address feeds the large picture and the
// "large" icon address the icon.
std::shared_ptr<PlumoAppOffer> offer(const std::string& name, double rating) {
    auto o = std::make_shared<PlumoAppOffer>();
    o->ident = "plumobeta";
    o->name = name;
    o->userRatings = rating;
    o->creativeUrl = "https://127.0.0.1:9/c.jpg";
    o->sizeIconUrls = nlohmann::json{{"large", "https://127.0.0.1:9/i.png"}};
    return o;
}

class PlumoRewardedVideoEndScreenTest : public plumo::test::PlumoTestEnv {
protected:
    void TearDown() override {
        // Several tests switch the language through this static setting, which would otherwise
        // reach the next test.
        pf::Locale::setPreferredLanguages({});
        PlumoTestEnv::TearDown();
    }
    // The 3.5 is the lowest rating that still shows stars. The screen reports to the fixture's
    // recorder, which outlives the screens held by a test body.
    std::shared_ptr<PlumoRewardedVideoEndScreen> screen(const std::string& name, double rating) {
        auto s = PlumoRewardedVideoEndScreen::create({0, 0, 1024, 768}, offer(name, rating), 3.5);
        s->setDelegate(&taps);
        return s;
    }
    // Both touches share an identifier and a point and lie 0.05 seconds apart, so they form one
    // tap.
    void tap(pf::Window& window, pf::Point p) {
        window.sendTouch(1, pf::TouchPhase::Began, p, 0);
        window.sendTouch(1, pf::TouchPhase::Ended, p, 0.05);
    }
    Taps taps;
};

// The download button's soft shadow falls one point down from its rectangle, outside the
// unclipped, rounded and bordered button.
TEST_F(PlumoRewardedVideoEndScreenTest, TheDownloadButtonCastsASoftShadow) {
    const auto s = screen("Alpha", 4);
    auto button = s->downloadButton();
    EXPECT_EQ(button->cornerRadius(), pf::Device::isPad() ? 5.6 : 4);
    EXPECT_EQ(button->borderWidth(), 1);
    EXPECT_EQ(s->cardOverlay()->cornerRadius(), pf::Device::isPad() ? 5.6 : 4) << "the card's tap area is as round";
    // Clipping would cut the shadow off, since it lies outside the button's bounds.
    EXPECT_FALSE(button->clipsToBounds());
    EXPECT_EQ(button->shadowOpacity(), 0.7);
    EXPECT_EQ(button->shadowRadius(), 5);
    EXPECT_EQ(button->shadowOffset(), (pf::Size{0, 1}));
    EXPECT_EQ(button->shadowPath(), button->bounds());
    const pf::Rect f = button->frame();
    pf::Canvas canvas(int(s->bounds().width()), int(s->bounds().height()));
    canvas.clear(pf::Color::white());
    s->drawHierarchy(canvas);
    auto image = canvas.makeImage();
    const int x = int(f.midX());
    // The shadow is moved down by 1 with a radius of 5, so it is strong one row below the button
    // and has mostly faded nine rows below. The red channel serves as the measure of brightness.
    const double near = image->pixelColor(x, int(f.maxY()) + 1).r, far = image->pixelColor(x, int(f.maxY()) + 9).r;
    EXPECT_LT(near, far) << "darker close under the button";
}

// The card is white under its grey-to-white gradient, so the gradient's top does not take the dark
// screen behind it, and its black outline lies inside its edge.
TEST_F(PlumoRewardedVideoEndScreenTest, TheCardIsWhiteUnderItsGradientWithTheOutlineInside) {
    // 600 points high: the card's edges fall on whole points on both kinds of device.
    const auto s = PlumoRewardedVideoEndScreen::create({0, 0, 800, 600}, offer("Alpha", 4), 3.5);
    const pf::Rect f = s->card()->frame();
    pf::Canvas canvas(int(s->bounds().width()), int(s->bounds().height()));
    // Black shows up anything translucent: a card without its own white ground would come out
    // darker than expected.
    canvas.clear(pf::Color::black());
    s->drawHierarchy(canvas);
    auto image = canvas.makeImage();
    const int x = int(f.midX()), top = int(f.minY());
    EXPECT_LT(image->pixelColor(x, top).r, 0.05) << "the outline fills the card's first row";
    // An outline centred on the edge would spill into the row just above the card. That row must
    // look the same as one five rows further up.
    EXPECT_EQ(image->pixelColor(x, top - 1), image->pixelColor(x, top - 6)) << "nothing of it falls outside";
    // Three rows down is past the outline. 0.98 * 232 / 255 + 0.02 is about 0.912, while the same
    // grey over black would be about 0.892, well outside the tolerance of 0.004.
    EXPECT_NEAR(image->pixelColor(x, top + 3).r, 0.98 * 232 / 255 + 0.02, 0.004) << "grey at 98 % over white";
}

TEST_F(PlumoRewardedVideoEndScreenTest, StarsAppearFromTheMinimumRatingAndTheNameGrowsWithoutThem) {
    const auto at = screen("Alpha", 3.5);
    // A hundredth below the limit is enough to lose the stars, while a rating equal to the limit
    // keeps them.
    const auto below = screen("Alpha", 3.49);
    ASSERT_TRUE(at->stars());
    EXPECT_FALSE(below->stars());
    EXPECT_EQ(at->nameLabel()->frame().size.height, 45);
    // The name takes over 30 points of height, 75 instead of 45, when no stars stand below it.
    EXPECT_EQ(below->nameLabel()->frame().size.height, 75);
    EXPECT_EQ(at->creative()->imgUrl(), "https://127.0.0.1:9/c.jpg");
    EXPECT_TRUE(at->creative()->withBlur());
    EXPECT_EQ(at->icon()->imgUrl(), "https://127.0.0.1:9/i.png");
}

TEST_F(PlumoRewardedVideoEndScreenTest, ATwoLineNameMovesTheStarsAndTheButtonDown) {
    const auto one = screen("Alpha", 4);
    const auto two = screen("A very long application name that needs two lines here", 4);
    // If the long name fitted on one line, the differences below would compare two equal layouts,
    // so the test stops here in that case.
    ASSERT_GE(PlumoRewardedVideoEndScreen::lineCount(*two->nameLabel()), 2);
    // The stars move further than the button because the label starts 5 points lower and is also
    // 10 points taller, 55 instead of 45.
    EXPECT_EQ(two->stars()->frame().origin.y - one->stars()->frame().origin.y, 13);
    EXPECT_EQ(two->downloadButton()->frame().origin.y - one->downloadButton()->frame().origin.y, 5);
    EXPECT_EQ(two->nameLabel()->frame().origin.y - one->nameLabel()->frame().origin.y, 5) << "tablet";
    EXPECT_EQ(two->nameLabel()->frame().size.height, 55);
}

TEST_F(PlumoRewardedVideoEndScreenTest, EveryTapGoesToTheDelegateAndTheNameCountsAsTheCard) {
    // Touches are sent to the window, which has to find the view under the point, so the screen
    // must be added to it first.
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 1024, 768});
    auto s = screen("Alpha", 4);
    window->addSubview(s);
    window->makeKeyAndVisible();
    // A frame is relative to the parent view. Using it as a window point works because the screen
    // sits at the window's origin.
    const auto centre = [](const std::shared_ptr<pf::View>& v) {
        const auto f = v->frame();
        return pf::Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    };
    tap(*window, centre(s->icon()));
    tap(*window, centre(s->nameLabel()));
    tap(*window, centre(s->downloadButton()));
    // Five points in from the corner hits the bare card, away from the icon, name and button.
    tap(*window, {s->card()->frame().origin.x + 5, s->card()->frame().origin.y + 5});
    tap(*window, centre(s->replayButton()));
    tap(*window, centre(s->closeButton()));
    // The second entry is the tap on the name and has the same number as the fourth, the tap on
    // the bare card.
    EXPECT_EQ(taps.heard,
              (std::vector<std::string>{"download 0", "download 2", "download 1", "download 2", "replay", "dismiss"}));
    // Without a delegate the tap must be swallowed without a crash, so the count stays at six.
    s->setDelegate(nullptr);
    tap(*window, centre(s->closeButton()));
    EXPECT_EQ(taps.heard.size(), 6u);
}

// The card names the offer as received, even where a name in the user's language exists.
TEST_F(PlumoRewardedVideoEndScreenTest, TheNameLabelShowsTheOffersName) {
    pf::Locale::setPreferredLanguages({"pt-BR"});
    auto o = offer("Drum", 4);
    o->l10nNames = nlohmann::json{{"pt", "Tambor"}};
    auto s = PlumoRewardedVideoEndScreen::create({0, 0, 1024, 768}, o, 3.5);
    EXPECT_EQ(s->nameLabel()->text(), "Drum");
    // A missing offer is allowed and gives the placeholder "/" instead of a name.
    EXPECT_EQ(PlumoRewardedVideoEndScreen::create({0, 0, 1024, 768}, nullptr, 3.5)->nameLabel()->text(), "/");
}

TEST_F(PlumoRewardedVideoEndScreenTest, ThePoweredByMarkHidesInSimplifiedChinese) {
    EXPECT_FALSE(screen("Alpha", 4)->poweredBy()->isHidden());
    // Changed before the second screen is made, so the check does not ask an existing screen to
    // update itself.
    pf::Locale::setPreferredLanguages({"zh-Hans-CN"});
    EXPECT_TRUE(screen("Alpha", 4)->poweredBy()->isHidden());
}

TEST_F(PlumoRewardedVideoEndScreenTest, InArabicOnARetinaScreenTheDownloadSpacingTurnsNegative) {
    EXPECT_EQ(pf::View::make<PlumoRewardedVideoDownloadButton>(pf::Rect{0, 0, 230, 61})->spacing(), 15);
    // An Arabic user of an app without Arabic gets the app's English layout.
    pf::Locale::setPreferredLanguages({"ar"});
    // The user's language alone must not switch the layout; the app has to offer it too.
    addAppLocalization("en");
    const auto english = pf::View::make<PlumoRewardedVideoDownloadButton>(pf::Rect{0, 0, 230, 61});
    EXPECT_EQ(english->spacing(), 15);
    EXPECT_NE(english->titleLabel()->textAlignment(), pf::TextAlignment::Left);

    // With Arabic now among the app's localizations, the same user setting leads to the Arabic
    // layout. The button is built anew to pick it up.
    addAppLocalization("ar");
    const auto arabicButton = pf::View::make<PlumoRewardedVideoDownloadButton>(pf::Rect{0, 0, 230, 61});
    auto& arabic = *arabicButton;
    // The sign turns at a scale of exactly 2; at other scales the spacing stays 15 even in Arabic.
    EXPECT_EQ(arabic.spacing(), pf::Device::isRetina() && pf::Device::current().scale == 2.0 ? -15 : 15);
    EXPECT_EQ(arabic.titleLabel()->textAlignment(), pf::TextAlignment::Left);
}

// The title comes from the video unit bundle's own table in the user's language; the app's tables
// do not count.
TEST_F(PlumoRewardedVideoEndScreenTest, TheDownloadTitleComesFromTheVideoUnitBundle) {
    // Makes a new button for each reading, so a table written in between is taken into account.
    const auto title = [] {
        return pf::View::make<PlumoRewardedVideoDownloadButton>(pf::Rect{0, 0, 230, 61})->currentTitle();
    };
    // The app's table has an entry under the same key, so a lookup in the wrong place would show
    // "App's own".
    writeBundleStrings("", "en", R"("Download" = "App's own";)");
    EXPECT_EQ(title(), "Download") << "no bundle: the key";
    writeBundleStrings("PlumoVideoUnitResources.bundle", "en", R"("Download" = "Get it";)");
    writeBundleStrings("PlumoVideoUnitResources.bundle", "de", R"("Download" = "Laden";)");
    EXPECT_EQ(title(), "Get it");
    // There is no table for Austrian German, so the general German one applies.
    pf::Locale::setPreferredLanguages({"de-AT"});
    EXPECT_EQ(title(), "Laden");
}

// Pairs a rating with the expected row of five stars, written from left to right.
struct StarsCase {
    float rating;
    const char* stars; // F full, H half, E empty
};

class PlumoRewardedVideoStarsTest : public plumo::test::PlumoTestEnv,
                                    public ::testing::WithParamInterface<StarsCase> {};

// The kind of a star is read from its image path, and a path with neither "half" nor "empty"
// counts as full. A rating of 3.2 gives three full stars, a half one for the remaining 0.2 and an
// empty one.
TEST_P(PlumoRewardedVideoStarsTest, RatingsShowFullHalfAndEmptyStars) {
    auto stars = PlumoRewardedVideoStars::create({0, 0, 200, 30});
    stars->setUserRating(GetParam().rating);
    std::string shown;
    for (const auto& p : stars->starPaths())
        shown += p.find("half") != std::string::npos ? 'H' : p.find("empty") != std::string::npos ? 'E' : 'F';
    EXPECT_EQ(shown, GetParam().stars);
    // Five views for any of the ratings, so setting a rating must not leave extra stars behind.
    EXPECT_EQ(stars->subviews().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Ratings, PlumoRewardedVideoStarsTest,
                         ::testing::Values(StarsCase{0, "EEEEE"}, StarsCase{0.5f, "FEEEE"}, StarsCase{3.2f, "FFFHE"},
                                           StarsCase{3.5f, "FFFHE"}, StarsCase{4, "FFFFE"}, StarsCase{4.5f, "FFFFH"},
                                           StarsCase{5, "FFFFF"}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("rating", p.rating, p.stars);
                         });

TEST_F(PlumoRewardedVideoEndScreenTest, TheProgressBarOnlyGrowsUntilReset) {
    const auto progress = pf::View::make<PlumoRewardedVideoProgress>(pf::Rect{0, 765, 1000, 3});
    auto& bar = *progress;
    // 0.4 of a width of 1000 is 400. The tolerance is there because 0.4f is not exact.
    bar.updateProgress(0.4f);
    EXPECT_NEAR(bar.progressLayer()->frame().size.width, 400, 1e-3);
    EXPECT_EQ(bar.progressLayer()->frame().size.height, 3);
    // A lower value is ignored, in the stored progress as well as in the drawn width, so a late or
    // repeated report cannot make the bar jump back.
    bar.updateProgress(0.3f);
    EXPECT_FLOAT_EQ(bar.getProgress(), 0.4f);
    EXPECT_NEAR(bar.progressLayer()->frame().size.width, 400, 1e-3);
    // Resetting clears the value and the width together, so that the next video can start from an
    // empty bar.
    bar.resetState();
    EXPECT_EQ(bar.getProgress(), 0);
    EXPECT_EQ(bar.progressLayer()->frame().size.width, 0);
}

} // namespace
