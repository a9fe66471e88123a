/*
 * Puts a single offer row in a window, sends it touches and checks what its delegate hears, which
 * download image it picks and how its name label shrinks. The fixture prepares the image files and
 * one offer; a test then adjusts the offer, language, device profile or files before calling
 * banner(), which builds a new row from them. Callbacks land in the fixture's recorder, shared by
 * all rows of a test. The publisher singleton and preferred languages outlive a single test, so
 * teardown resets both.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideoWatched.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"

namespace {

// Copies the number out during the callback, because a test taps with one shared offer and its
// clickOrigin can differ from tap to tap.
struct Cell : PlumoGameWallOfferVideoWatchedDelegate {
    std::vector<std::uint32_t> origins;
    void downloadButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) override {
        origins.push_back(offer->clickOrigin);
    }
};

class PlumoGameWallOfferVideoWatchedTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        // The wall bundle's two Download images, in the tablet variant.
        const std::string dir = pf::joinPath(pf::Sandbox::bundlePath(), "PlumoGWResources.bundle/gamewall");
        pf::createDirectories(dir);
        // Two names times two suffixes give four files. A failed write ends SetUp at once, so the
        // test body is skipped and offer stays null, while TearDown still runs.
        for (const char* name : {"plumo_btn_download", "plumo_btn_download_free"})
            for (const char* variant : {"_ipad.png", "@2x.png"})
                ASSERT_TRUE(pf::Image::filled(210, 70, pf::Color::rgb(0, 160, 0))
                                ->writePng(pf::joinPath(dir, std::string(name) + variant)));
        offer = std::make_shared<PlumoAppOffer>();
        offer->ident = "plumobeta";
        offer->name = "Beta";
        offer->sizeIconUrls = nlohmann::json{{"large", "https://127.0.0.1:9/beta.png"}};
    }
    void TearDown() override {
        pf::Locale::setPreferredLanguages({});
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
    // The row receives the address of the fixture's cell, which lives until the test ends.
    std::shared_ptr<PlumoGameWallOfferVideoWatched> banner() {
        return PlumoGameWallOfferVideoWatched::create({0, 0, 768, 136}, &cell, offer);
    }
    // Callers use the result as a window point without converting it, which works only while the
    // row sits at the window's origin.
    static pf::Point centre(const pf::Rect& f) {
        return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    // moveX shifts only the end of the touch, so 0 is a tap in place.
    void tap(pf::Window& window, pf::Point p, double moveX = 0) {
        window.sendTouch(1, pf::TouchPhase::Began, p, 0);
        window.sendTouch(1, pf::TouchPhase::Ended, {p.x + moveX, p.y}, 0.05);
    }

    Cell cell;
    std::shared_ptr<PlumoAppOffer> offer;
};

TEST_F(PlumoGameWallOfferVideoWatchedTest, EveryPartOfTheRowStartsTheOfferWithItsClickOrigin) {
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 136});
    auto b = banner();
    window->addSubview(b);
    window->makeKeyAndVisible();
    EXPECT_EQ(b->icon()->imgUrl(), "https://127.0.0.1:9/beta.png");
    EXPECT_TRUE(b->icon()->withMask());
    // Stops here if the button has no height, since tapping its centre would then prove nothing.
    ASSERT_GT(b->downloadButton()->frame().size.height, 0);
    tap(*window, centre(b->icon()->frame()));
    tap(*window, centre(b->nameLabel()->frame()));
    tap(*window, centre(b->downloadButton()->frame()));
    // Aims 5 points right of the name label and 5 below the top edge, outside the label; this tap
    // is expected to report 0, like the button.
    tap(*window, {b->nameLabel()->frame().origin.x + b->nameLabel()->frame().size.width + 5, 5});
    EXPECT_EQ(cell.origins, (std::vector<std::uint32_t>{7, 8, 0, 0}));
    tap(*window, centre(b->icon()->frame()), 12);
    EXPECT_EQ(cell.origins.size(), 4u) << "a touch that moved is a scroll, not a tap";
    // With no delegate the tap must be harmless, and the count stays at 4.
    b->setDelegate(nullptr);
    tap(*window, centre(b->icon()->frame()));
    EXPECT_EQ(cell.origins.size(), 4u);
}

TEST_F(PlumoGameWallOfferVideoWatchedTest, WithoutTheHostsPicturesTheDownloadButtonIsDrawnAndTappable) {
    // SetUp has already written the images, so they must go before the first row is built.
    pf::removeAll(pf::joinPath(pf::Sandbox::bundlePath(), "PlumoGWResources.bundle"));
    for (auto profile : {pf::DeviceProfile::Tablet, pf::DeviceProfile::Phone}) {
        pf::Device::setProfile(profile);
        auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 136});
        auto b = banner();
        window->addSubview(b);
        window->makeKeyAndVisible();
        const auto frame = b->downloadButton()->frame();
        EXPECT_GT(frame.size.width, 0);
        EXPECT_GT(frame.size.height, 0);
        EXPECT_TRUE(b->downloadButton()->backgroundImageForState(0));
        // Both profiles share one recorder; without clearing it the second pass would compare {0,
        // 0} with {0}.
        cell.origins.clear();
        tap(*window, centre(frame));
        EXPECT_EQ(cell.origins, std::vector<std::uint32_t>{0});
    }
}

// The expected path carries no device suffix, although the files on disk do.
struct FreeLabelCase {
    const char* language;
    bool showFree;
    const char* image;
};

class PlumoGameWallOfferVideoWatchedFreeLabel : public PlumoGameWallOfferVideoWatchedTest,
                                                public ::testing::WithParamInterface<FreeLabelCase> {};

// The app runs in English or German, whichever the user prefers.
TEST_P(PlumoGameWallOfferVideoWatchedFreeLabel, TheFreeDownloadImageOnlyInEnglish) {
    addAppLocalization("en");
    addAppLocalization("de");
    // Language and flag are both set before banner() builds the row whose path is compared.
    pf::Locale::setPreferredLanguages({GetParam().language});
    PlumoDefaultPublisher::sharedInstance().appOffersModel()->setShowFreeLabel(GetParam().showFree);
    EXPECT_EQ(banner()->downloadImagePath(), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Languages, PlumoGameWallOfferVideoWatchedFreeLabel,
                         ::testing::Values(FreeLabelCase{"en", true, "/gamewall/plumo_btn_download_free.png"},
                                           FreeLabelCase{"en-GB", true, "/gamewall/plumo_btn_download_free.png"},
                                           FreeLabelCase{"de", true, "/gamewall/plumo_btn_download.png"},
                                           FreeLabelCase{"en", false, "/gamewall/plumo_btn_download.png"}),
                         [](const auto& info) {
                             // "en" occurs twice, so the flag has to be part of the name to keep
                             // test names unique.
                             const auto& p = info.param;
                             return corvo::test::caseName(p.language, p.showFree ? "free_shown" : "free_hidden");
                         });

TEST_F(PlumoGameWallOfferVideoWatchedTest, ALongNameWrapsAndShrinksNoFurtherThan18Points) {
    offer->name = "A very long name of a game that will never fit on two lines of this row at all";
    const auto label = banner()->nameLabel();
    EXPECT_EQ(label->numberOfLines(), 2);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    // The tolerance allows for floating-point rounding at exactly 18. The next check proves that
    // shrinking took place, which this one alone would not.
    EXPECT_GE(label->effectiveFont().pointSize(), 18 - 1e-9);
    EXPECT_LT(label->effectiveFont().pointSize(), label->font().pointSize());
}

} // namespace
