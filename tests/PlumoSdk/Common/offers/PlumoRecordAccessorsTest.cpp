// The plain field readers and writers of the offers model, the claim record and the game wall
// manager, and the log forms of the reward and the model event: each field starts at its documented
// value, and what its writer stores its reader gives back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <type_traits>

#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/gamewall/PlumoDefaultGameWall.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"

namespace {

// One named check on one field. The std::function hides the object and value types, so fields of
// three classes and many types fit into a single parameter list.
struct AccessorCase {
    // Goes through caseName to become the last part of the test's name, so it has to be unique in
    // the list: gtest refuses parameter names that occur twice.
    const char* name;
    // Returns "" when the field started at its initial value and read back what was written, else what
    // went wrong.
    std::function<std::string()> check;
};

// One fresh object per case: the field's reader before (checked against the initial value unless
// that comes from the clock), the writer, the reader after.
template <class Object, class T, class Get, class Set>
AccessorCase field(const char* name, std::function<std::shared_ptr<Object>()> make,
                   std::type_identity_t<std::optional<T>> initial, T written, Get get, Set set) {
    // Everything is captured by copy, because the check runs long after field() has returned. The
    // object is made inside the check, so no case sees what another one wrote.
    return {name, [=]() -> std::string {
                auto o = make();
                if (initial && get(*o) != *initial)
                    return "does not start at its initial value";
                set(*o, written);
                // Compares with the != of T. For containers of shared pointers this means the same
                // objects, not objects with equal contents.
                if (get(*o) != written)
                    return "does not read back what was written";
                // An empty text stands for success, which the test body relies on.
                return "";
            }};
}

// A default-built model, so the start values in the list below are those of its constructor.
std::shared_ptr<PlumoAppOffersModel> model() {
    return std::make_shared<PlumoAppOffersModel>();
}
// The arguments reappear as start values in the list: app id "plumodrum" and 3 points. The time
// stamp comes from the clock and the signature covers it, so those two cases pass an empty
// optional and skip the start check.
std::shared_ptr<PlumoClaimData> claim() {
    return std::make_shared<PlumoClaimData>("plumodrum", "y4corvo", 3, "");
}
// Used both as the maker for field() and directly by the parent case.
std::shared_ptr<PlumoDefaultGameWall> wall() {
    return PlumoDefaultGameWall::init();
}

using M = PlumoAppOffersModel;
using C = PlumoClaimData;
using W = PlumoDefaultGameWall;

// The base fixture is not a parameterized one, so WithParamInterface is mixed in to provide
// GetParam().
class PlumoRecordAccessorsTest : public plumo::test::PlumoTestEnv, public ::testing::WithParamInterface<AccessorCase> {
protected:
    void TearDown() override {
        // The class keeps a shared instance that would outlive the test. It is dropped before the
        // base environment is taken down.
        PlumoDefaultGameWall::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
};

TEST_P(PlumoRecordAccessorsTest, FieldStartsAtItsValueAndReadsBackWhatWasWritten) {
    // The check runs only here, after SetUp, although the list of cases was built before the first
    // test began. On failure the comparison with "" prints the reason that the check returned.
    EXPECT_EQ(GetParam().check(), "");
}

// One object for the whole run. The wall's list must give back this very pointer, since shared
// pointers compare by address.
const auto kReward = std::make_shared<PlumoReward>(5, "plumodrum", 0);
// The lambda is run at once, because the assignment to ident could not stand on its own at
// namespace scope. As with the reward, the map read back must hold this same pointer.
const auto kOffer = [] {
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = "plumodrum";
    return offer;
}();

// T is deduced from the written value alone, so the start value may be a plain one such as 1u, or
// an empty optional that skips the start check, as for claim_timestamp. Where the field is itself
// optional, std::in_place builds a filled outer optional around an empty inner one: the start
// check then runs and expects no value. A bare std::nullopt would make the outer one empty and
// skip the check unnoticed. Start and written values must differ, or a writer that does nothing
// would pass.
INSTANTIATE_TEST_SUITE_P(
    Fields, PlumoRecordAccessorsTest,
    ::
        testing::
            Values(
                field<M>(
                    "model_uninstalledIdAppOffers", model, std::set<std::string>{}, std::set<std::string>{"plumodrum"},
                    [](M& m) { return m.uninstalledIdAppOffers(); },
                    [](M& m, auto v) { m.setUninstalledIdAppOffers(v); }),
                field<M>(
                    "model_rewardsPeriod", model, 1u, 3u, [](M& m) { return m.rewardsPeriod(); },
                    [](M& m, auto v) { m.setRewardsPeriod(v); }),
                field<M>(
                    "model_rewardsCap", model, 1, 4, [](M& m) { return m.rewardsCap(); },
                    [](M& m, auto v) { m.setRewardsCap(v); }),
                field<M>(
                    "model_impressionsPeriod", model, 0u, 2u, [](M& m) { return m.impressionsPeriod(); },
                    [](M& m, auto v) { m.setImpressionsPeriod(v); }),
                field<M>(
                    "model_impressionsCap", model, 1, 6, [](M& m) { return m.impressionsCap(); },
                    [](M& m, auto v) { m.setImpressionsCap(v); }),
                field<M>(
                    "model_appSessionPeriod", model, std::int64_t{900000}, std::int64_t{60000},
                    [](M& m) { return m.appSessionPeriod(); }, [](M& m, auto v) { m.setAppSessionPeriod(v); }),
                field<M>(
                    "model_slotPlan", model, std::vector<bool>{}, std::vector<bool>{true, true, false},
                    [](M& m) { return m.slotPlan(); }, [](M& m, auto v) { m.setSlotPlan(v); }),
                field<M>(
                    "model_promoShuffle", model, 0, 3, [](M& m) { return m.promoShuffle(); },
                    [](M& m, auto v) { m.setPromoShuffle(v); }),
                field<M>(
                    "model_showInnerAppsFirst", model, false, true, [](M& m) { return m.showInnerAppsFirst(); },
                    [](M& m, auto v) { m.setShowInnerAppsFirst(v); }),
                field<M>(
                    "model_gamewallFallback", model, false, true, [](M& m) { return m.gamewallFallback(); },
                    [](M& m, auto v) { m.setGamewallFallback(v); }),
                field<M>(
                    "model_appSessionReset", model, true, false, [](M& m) { return m.appSessionReset(); },
                    [](M& m, auto v) { m.setAppSessionReset(v); }),
                field<M>(
                    "model_appSessionImpressionReset", model, true, false,
                    [](M& m) { return m.appSessionImpressionReset(); },
                    [](M& m, auto v) { m.setAppSessionImpressionReset(v); }),
                field<M>(
                    "model_mAdsDisabled", model, false, true, [](M& m) { return m.adsDisabled(); },
                    [](M& m, auto v) { m.setAdsDisabled(v); }),
                field<M>(
                    "model_idAppOffers", model, std::optional<std::optional<M::IdAppOffers>>(std::in_place),
                    std::optional<M::IdAppOffers>(M::IdAppOffers{{"plumodrum", kOffer}}),
                    [](M& m) { return m.idAppOffers(); }, [](M& m, auto v) { m.setIdAppOffers(v); }),
                AccessorCase{"model_delegates",
                             [] {
                                 // Written out by hand because the elements are read through
                                 // lock(): weak pointers have no ==, so field() could not compare
                                 // the lists.
                                 const auto m = model();
                                 // The lambda's return type is deduced, so each return has to give
                                 // a std::string; a bare literal here would not compile beside the
                                 // other one.
                                 if (!m->delegates().empty())
                                     return std::string("does not start without delegates");
                                 // Held in a local for the whole check, because the list's weak
                                 // references do not keep it alive and lock() would give null once
                                 // it was gone.
                                 const auto listener = std::make_shared<PlumoAppOffersModelDelegate>();
                                 // The same listener is given twice and both entries must come
                                 // back: the setter stores the list as it is and drops no
                                 // duplicates.
                                 m->setDelegates({listener, listener});
                                 const auto& read = m->delegates();
                                 return read.size() == 2 && read[0].lock() == listener && read[1].lock() == listener
                                            ? std::string()
                                            : "does not read back what was written";
                             }},
                field<M>(
                    "model_addedOfferBanners", model, std::vector<std::string>{}, std::vector<std::string>{"plumodrum"},
                    [](M& m) { return m.addedOfferBanners(); }, [](M& m, auto v) { m.setAddedOfferBanners(v); }),
                field<M>(
                    "model_promoImpressionsUrl", model, std::optional<std::optional<std::string>>(std::in_place),
                    std::optional<std::string>("https://promo.example/impression"),
                    [](M& m) { return m.promoImpressionsUrl(); }, [](M& m, auto v) { m.setPromoImpressionsUrl(v); }),
                field<C>(
                    "claim_appId", claim, std::optional<std::string>("plumodrum"), std::string("plumoflute"),
                    [](C& c) { return c.appId(); }, [](C& c, auto v) { c.setAppId(v); }),
                field<C>(
                    "claim_timestamp", claim, std::optional<std::int64_t>{}, std::int64_t{1234},
                    [](C& c) { return c.timestamp(); }, [](C& c, auto v) { c.setTimestamp(v); }),
                field<C>(
                    "claim_points", claim, std::optional<std::uint32_t>(3u), 77u, [](C& c) { return c.points(); },
                    [](C& c, auto v) { c.setPoints(v); }),
                field<C>(
                    "claim_signature", claim, std::optional<std::string>{}, std::string("00ff"),
                    [](C& c) { return c.signature(); }, [](C& c, auto v) { c.setSignature(v); }),
                AccessorCase{
                    "wall_parent",
                    [] {
                        // With field() the host would have to exist when the list of cases is
                        // built. Here it is made inside the running test, with the environment
                        // already up.
                        const auto host = pf::ViewController::make<pf::ViewController>();
                        const auto w = wall();
                        if (w->parent())
                            return std::string("does not start without a parent");
                        w->setParent(host);
                        // Compares pointers: the wall must give back the same host, not merely
                        // some parent.
                        return w->parent() == host ? std::string() : "does not read back what was written";
                    }},
                field<W>(
                    "wall_available", wall, false, true, [](W& w) { return w.isAvailable(); },
                    [](W& w, auto v) { w.setAvailable(v); }),
                field<W>(
                    "wall_visible", wall, false, true, [](W& w) { return w.isVisible(); },
                    [](W& w, auto v) { w.setVisible(v); }),
                field<W>(
                    "wall_rewards", wall, W::Rewards{}, W::Rewards{kReward}, [](W& w) { return w.rewards(); },
                    [](W& w, auto v) { w.setRewards(v); })),
    [](const auto& info) { return corvo::test::caseName(info.param.name); });

// Pins the log text word for word, so a renamed, added or reordered field fails here. Flags print
// as 1 or 0, the localized maps as compact JSON.
TEST(PlumoRecordLogFormsTest, TheRewardNamesEveryFieldOfItsJsonFormButThePendingIdAndSignature) {
    PlumoReward::Texts texts;
    texts.name = "Drum";
    // The double braces make an object with one pair, {"de":"Trommel"}. With one entry per map,
    // key order plays no part in the expected text.
    texts.l10nNames = nlohmann::json{{"de", "Trommel"}};
    texts.shortName = "D";
    texts.l10nShortNames = nlohmann::json{{"de", "T"}};
    texts.description = "Beat it";
    texts.l10nDescriptions = nlohmann::json{{"de", "Schlag"}};
    texts.sizeIconUrls = nlohmann::json{{"small", "https://s/i.png"}};
    texts.virtualCurrencyName = "Seeds";
    texts.l10nVirtualCurrencyNames = nlohmann::json{{"de", "Samen"}};
    texts.sizeVirtualCurrencyIconUrls = nlohmann::json{{"large", "https://s/vc.png"}};
    // The first two numbers differ so that a swap would show: 7 prints as plumoPoints and 21 as
    // virtualCurrencyAmount. The last argument, 9, must not turn up in the text.
    PlumoReward r(7, 21, "plumodrum", texts, true, 9);
    r.setVideoReward(true);
    // Only this cached path is set. The one for the currency icon stays empty, and its key is
    // still printed with nothing after the equals sign.
    r.setCachedIconUrl("/cache/i.png");
    // Set so that its absence from the text below means something: the log form leaves the
    // signature out even when there is one.
    r.setSignature("SIG");
    EXPECT_EQ(r.description(),
              "<PlumoReward: plumoPoints=7, virtualCurrencyAmount=21, appId=plumodrum, name=Drum, "
              "l10nNames={\"de\":\"Trommel\"}, shortName=D, l10nShortNames={\"de\":\"T\"}, desc=Beat it, "
              "l10nDescs={\"de\":\"Schlag\"}, sizeIconUrls={\"small\":\"https://s/i.png\"}, vcName=Seeds, "
              "l10nVcNames={\"de\":\"Samen\"}, sizeVcIconUrls={\"large\":\"https://s/vc.png\"}, videoReward=1, "
              "hidden=0, cachedIconUrl=/cache/i.png, cachedVcIconUrl=>");
}

TEST(PlumoRecordLogFormsTest, TheModelEventListsItsThreeSets) {
    PlumoAppOffersModelEvent event;
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = "plumodrum";
    // Only this set is filled, so one text shows both a list with an entry and the form of an
    // empty list.
    event.added.push_back(offer);
    const std::string text = event.description();
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test. It ends after ident, which leaves the offer's further fields open.
    EXPECT_EQ(text.rfind("<PlumoAppOffersModelEvent: addedAppOffers=(<PlumoAppOffer: ident=plumodrum", 0), 0u) << text;
    // The ">)" closes the offer and then the added list; the two empty sets print as "()".
    EXPECT_NE(text.find(">), removedAppOffers=(), changedAppOffers=()>"), std::string::npos) << text;
}

} // namespace
