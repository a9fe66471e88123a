/*
 * Checks an offer record as a value: merging a newly received offer into a stored one, copying,
 * text and JSON output, localized lookups, and building records from the host's inner apps. Many
 * tests start from the sample made by received() and edit a field or two, so an expectation traces
 * back to a visible change. Two fields carry the priority: orPriority keeps the received number,
 * while priority is the one in use and may be rewritten by ordering. State is held as a number, 0
 * to 2, and turns into text in the JSON.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoAppOfferTest : public plumo::test::PlumoTestEnv {
protected:
    // The preferred languages are set through a static call and not in the fixture, so a test that
    // chose "de" would otherwise pass that choice on to the next test in the process.
    void TearDown() override {
        pf::Locale::setPreferredLanguages({});
        PlumoTestEnv::TearDown();
    }

    // Returns a fresh record per call, so two calls give equal but separate values and a test can
    // edit one and compare it with the other. l10nShortNames, creativeUrl and state are left at
    // their defaults, which the tests on missing values build on.
    static PlumoAppOffer received() {
        PlumoAppOffer o;
        o.ident = "plumodrum";
        o.name = "Drum";
        o.l10nNames = nlohmann::json{{"pt", "Tambor"}};
        o.shortName = "Dr";
        o.desc = "Beat it";
        o.l10nDescs = nlohmann::json{{"de", "Schlag"}};
        o.sizeIconUrls = nlohmann::json{{"small", "https://x/s.png"}, {"large", "https://x/l.png"}};
        o.priority = o.orPriority = 5;
        o.campaignId = 9;
        o.videoUrl = "https://x/v.mp4";
        o.videoReward = 10;
        o.videoCap = 1;
        return o;
    }
};

TEST_F(PlumoAppOfferTest, UpdateReportsAndStoresEachChangedField) {
    struct Case {
        const char* name;
        std::function<void(PlumoAppOffer&)> change;
        // Null marks the case in which nothing was edited: the loop then expects updateWith to
        // return false and skips the check of the stored value. A new row that edits a field
        // therefore needs a check here.
        std::function<bool(const PlumoAppOffer&)> stored;
    };
    const Case cases[] = {
        {"nothing", [](auto&) {}, nullptr},
        {"l10nDescs",
         [](auto& o) {
             o.l10nDescs = nlohmann::json{{"de", "Trommel"}};
         },
         [](const auto& o) {
             return o.l10nDescs == nlohmann::json{{"de", "Trommel"}};
         }},
        {"l10nNames dropped", [](auto& o) { o.l10nNames.reset(); }, [](const auto& o) { return !o.l10nNames; }},
        {"video url dropped", [](auto& o) { o.videoUrl.reset(); }, [](const auto& o) { return !o.videoUrl; }},
        {"creative url added", [](auto& o) { o.creativeUrl = "https://x/c.png"; },
         [](const auto& o) { return o.creativeUrl == "https://x/c.png"; }},
        {"state", [](auto& o) { o.state = 1; }, [](const auto& o) { return o.state == 1; }},
        {"user ratings", [](auto& o) { o.userRatings = 4.5; }, [](const auto& o) { return o.userRatings == 4.5; }},
        {"cross promo", [](auto& o) { o.campaignIsCrossPromo = true; },
         [](const auto& o) { return o.campaignIsCrossPromo; }},
    };
    for (const auto& c : cases) {
        PlumoAppOffer offer = received();
        PlumoAppOffer next = received();
        c.change(next);
        // The return value reports whether a field differed. Dropping an optional counts as a
        // difference too: a missing videoUrl in the new record clears the stored one instead of
        // leaving it alone.
        EXPECT_EQ(offer.updateWith(next), c.stored != nullptr) << c.name;
        if (c.stored) {
            EXPECT_TRUE(c.stored(offer)) << c.name;
        }
    }
}

TEST_F(PlumoAppOfferTest, OrderedPrioritySurvivesUntilTheReceivedOneChanges) {
    PlumoAppOffer offer = received();
    // Now priority is 2 and orPriority still 5. The merge compares the received 5 with orPriority,
    // so it sees no change and the 2 stays; a comparison with priority would undo the ordering on
    // each refresh.
    offer.priority = 2; // rewritten by the ordering
    offer.rewardVideo = true;
    offer.clickOrigin = 7;
    EXPECT_FALSE(offer.updateWith(received()));
    EXPECT_EQ(offer.priority, 2);

    PlumoAppOffer next = received();
    // A received change sets both fields, as received() does with 5. The stored pair 2 and 5 then
    // becomes 8 and 8, so the earlier rewrite by the ordering is given up.
    next.priority = next.orPriority = 8;
    EXPECT_TRUE(offer.updateWith(next));
    EXPECT_EQ(offer.priority, 8);
    EXPECT_EQ(offer.orPriority, 8);
    // The update leaves what the screens wrote.
    EXPECT_TRUE(offer.rewardVideo);
    EXPECT_EQ(offer.clickOrigin, 7u);
}

TEST_F(PlumoAppOfferTest, CopiesAreIndependentAndEarnNoVideoReward) {
    auto offer = std::make_shared<PlumoAppOffer>(received());
    offer->rewardVideo = true;
    auto promo = std::make_shared<PlumoPromoOffer>();
    promo->ident = "y4flute";
    promo->rewardVideo = true;
    // The explicit base pointer gives both list elements one type, and copy() is then called
    // through the base for the plain offer and the promo offer alike.
    for (const std::shared_ptr<PlumoAppOffer>& original : {offer, std::shared_ptr<PlumoAppOffer>(promo)}) {
        const auto copy = original->copy();
        EXPECT_EQ(copy->ident, original->ident);
        EXPECT_FALSE(copy->rewardVideo);
        EXPECT_TRUE(original->rewardVideo);
        // Writes to the copy must not reach the original, whose lx and clickOrigin stay at 0 in
        // the checks below.
        copy->lx = 3;
        copy->clickOrigin = 9;
        EXPECT_EQ(original->lx, 0);
        EXPECT_EQ(original->clickOrigin, 0u);
    }
    // Called through the base pointer, copy() still has to return the derived type. A copy made as
    // a plain PlumoAppOffer would lose the promo part and fail this cast.
    EXPECT_TRUE(std::dynamic_pointer_cast<PlumoPromoOffer>(std::shared_ptr<PlumoAppOffer>(promo)->copy()));
}

TEST_F(PlumoAppOfferTest, ADefaultBuiltOfferHasVideoCapOneAndLogsItsClass) {
    const PlumoAppOffer offer;
    EXPECT_EQ(offer.videoCap, 1);
    EXPECT_EQ(offer.userRatings, 0);
    EXPECT_EQ(offer.campaignId, 0);
    EXPECT_FALSE(offer.campaignIsCrossPromo);
    const PlumoAppOffer filled = received();
    // The text covers unset optionals too, printed as (null), and prints the flag as 0. The
    // dictionaries are compared through dump(), so the expectation follows the JSON library's own
    // spelling.
    EXPECT_EQ(filled.description(), "<PlumoAppOffer: ident=plumodrum, name=Drum, l10nNames=" +
                                        filled.l10nNames->dump() + ", shortName=Dr, l10nShortNames=(null)" +
                                        ", description=Beat it, l10nDescriptions=" + filled.l10nDescs->dump() +
                                        ", sizeIconUrls=" + filled.sizeIconUrls->dump() +
                                        ", priority=5, state=0, campaignId=9, videoUrl=https://x/v.mp4" +
                                        ", creativeUrl=(null), videoReward=10, campaignIsCrossPromo=0>");
}

TEST_F(PlumoAppOfferTest, TheShortInitialiserLeavesCampaignAndVideoEmptyAndTheLongUpdateRefreshes) {
    // The one priority argument, 5, fills both priority and orPriority, so a record made this way
    // starts as if it had just been received. The video cap is 1 without being passed.
    const auto offer = PlumoAppOffer::
        initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityState(
            "plumodrum", "Drum", std::nullopt, "Dr", std::nullopt, "Beat it", std::nullopt, std::nullopt, 5, 2);
    EXPECT_EQ(offer->priority, 5);
    EXPECT_EQ(offer->orPriority, 5);
    EXPECT_EQ(offer->state, 2u);
    EXPECT_EQ(offer->videoCap, 1);
    EXPECT_EQ(offer->campaignId, 0);
    EXPECT_FALSE(offer->videoUrl);
    EXPECT_FALSE(offer->innerApp);
    EXPECT_FALSE(offer->startUri);

    // Repeats the values the offer already holds and varies the video URL alone, so a true result
    // can come from nothing else. The first call, with no URL, matches the stored state and
    // reports false.
    const auto update = [&](std::optional<std::string> videoUrl) {
        return offer
            ->updateNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityStateCampaignIdVideoUrlCreativeUrlVideoRewardIsCrossPromoAndVideoCapAndUserRatings(
                "Drum", std::nullopt, "Dr", std::nullopt, "Beat it", std::nullopt, std::nullopt, 5, 2, 0, videoUrl,
                std::nullopt, 0, false, 1, 0);
    };
    EXPECT_FALSE(update(std::nullopt));
    EXPECT_TRUE(update("https://x/v.mp4"));
    EXPECT_EQ(offer->videoUrl, "https://x/v.mp4");
    EXPECT_EQ(offer->ident, "plumodrum");
}

TEST_F(PlumoAppOfferTest, JsonKeepsKeyOrderAndLeavesOutMissingValues) {
    PlumoAppOffer offer = received();
    offer.state = 2;
    offer.videoUrl.reset();
    offer.l10nShortNames.reset();
    // The comparison is on the text, so key order counts. Unset optionals are left out rather than
    // written as null, and state 2 is written as "connected". In sizeIconUrls "large" precedes
    // "small" because nlohmann::json sorts object keys by name, whatever order they were given in.
    EXPECT_EQ(
        offer.jsonValue(),
        R"({"id":"plumodrum","name":"Drum","l10nNames":{"pt":"Tambor"},"shortName":"Dr","description":"Beat it",)"
        R"("l10nDescriptions":{"de":"Schlag"},"sizeIconUrls":{"large":"https://x/l.png","small":"https://x/s.png"},)"
        R"("priority":5,"state":"connected","campaignId":9,"videoReward":10})");
}

TEST_F(PlumoAppOfferTest, StateTextsAndUnknownState) {
    EXPECT_EQ(PlumoAppOffer::convertStateToJsonValue(0), "not_connected");
    EXPECT_EQ(PlumoAppOffer::convertStateToJsonValue(1), "not_connected_pending_install");
    EXPECT_EQ(PlumoAppOffer::convertStateToJsonValue(2), "connected");
    PlumoAppOffer offer = received();
    // 3 is the first number past the three known states. Turning it into JSON throws instead of
    // writing some fallback text, and the message carries the number.
    offer.state = 3;
    try {
        offer.jsonValue();
        FAIL() << "no exception";
    } catch (const PlumoException& e) {
        EXPECT_EQ(e.name(), plumo::kInternalInconsistencyException);
        EXPECT_STREQ(e.what(), "Unknown state: 3");
    }
}

TEST_F(PlumoAppOfferTest, LocalizedTextsAndIconSizes) {
    const PlumoAppOffer offer = received();
    // The region part is no obstacle: "pt-BR" finds the "pt" entry. Where the dictionary has no
    // matching entry, or there is no dictionary at all, the plain text is used.
    pf::Locale::setPreferredLanguages({"pt-BR"});
    EXPECT_EQ(offer.localizedName(), "Tambor");
    EXPECT_EQ(offer.localizedDescription(), "Beat it"); // no "pt" entry
    EXPECT_EQ(offer.localizedShortName(), "Dr");        // no dictionary
    pf::Locale::setPreferredLanguages({"de"});
    EXPECT_EQ(offer.localizedDescription(), "Schlag");

    EXPECT_EQ(offer.iconUrlWithSize(0), "https://x/s.png");
    EXPECT_EQ(offer.iconUrlWithSize(1), "https://x/l.png");
    // Size 0 reads "small" and 1 reads "large". An unknown size gives no URL, and so does a known
    // size whose key is missing, as the next record shows: it does not fall back to the small
    // icon.
    EXPECT_EQ(offer.iconUrlWithSize(2), std::nullopt);
    PlumoAppOffer smallOnly = offer;
    smallOnly.sizeIconUrls = nlohmann::json{{"small", "https://x/s.png"}};
    EXPECT_EQ(smallOnly.iconUrlWithSize(1), std::nullopt);
}

TEST_F(PlumoAppOfferTest, InnerAppOffersSortAheadAndAreConnected) {
    const PlumoInnerApp app{"maze", nullptr, "Maze", true, 4};
    const auto offer = PlumoAppOffer::initWithInnerAppPriority(app, 0);
    EXPECT_EQ(offer->ident, "maze");
    EXPECT_EQ(offer->name, "Maze");
    EXPECT_EQ(offer->shortName, "Maze");
    EXPECT_EQ(offer->desc, "");
    // The second argument is the app's place in the host's list, and the priority is -100 plus
    // that place: 0 gives -100 and 2 gives -98. This keeps inner apps ahead of offers received
    // with priorities from 0 up, while their own order is kept.
    EXPECT_EQ(offer->priority, -100);
    EXPECT_EQ(offer->orPriority, -100);
    EXPECT_EQ(offer->state, 2u);
    EXPECT_TRUE(offer->innerApp);
    EXPECT_TRUE(offer->locked);
    EXPECT_EQ(offer->lockedLevel, 4);
    EXPECT_TRUE(offer->startUri);
    EXPECT_EQ(PlumoAppOffer::initWithInnerAppPriority(app, 2)->priority, -98);
}

// The host's two ways to describe an inner app: open to the player, or locked until a level.
TEST_F(PlumoAppOfferTest, InnerAppsAreOpenUnlessMadeLocked) {
    const std::shared_ptr<const pf::Image> icon = pf::Image::filled(4, 4, pf::Color::white());
    const auto open = PlumoInnerApp::initWithIdImageTitle("sky", icon, "Sky Hop");
    EXPECT_EQ(open.ident, "sky");
    EXPECT_EQ(open.title, "Sky Hop");
    // Shared pointers compare by address, so this checks that the same image object is passed
    // along, here and into the offer below, and not an equal picture.
    EXPECT_EQ(open.iconImg, icon);
    EXPECT_FALSE(open.locked);
    EXPECT_EQ(open.level, 0);
    const auto openOffer = PlumoAppOffer::initWithInnerAppPriority(open, 1);
    EXPECT_FALSE(openOffer->locked);
    EXPECT_EQ(openOffer->iconImage, icon);

    // The longer initialiser takes the lock flag and the level together. The offer made from it
    // carries both on, as locked and lockedLevel.
    const auto locked = PlumoInnerApp::initWithIdImageTitleLockedLockedLevel("maze", nullptr, "Maze", true, 7);
    EXPECT_TRUE(locked.locked);
    EXPECT_EQ(locked.level, 7);
    const auto lockedOffer = PlumoAppOffer::initWithInnerAppPriority(locked, 0);
    EXPECT_TRUE(lockedOffer->locked);
    EXPECT_EQ(lockedOffer->lockedLevel, 7);
}

} // namespace
