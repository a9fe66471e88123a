/*
 * Drives the one shared PlumoDefaultPublisher through its settings, configuration, start and
 * reward paths, and checks what each step leaves in the user defaults and in the publisher's own
 * flags. Resetting the shared instance plays the part of an app restart: flags such as the owed
 * fetch go, while stored settings stay, which lets a test tell a new value from a repeated one.
 * Configurations are built from small JSON objects and handed straight to the publisher or its
 * offers model. The last part runs one reward test over a table of amounts, caps and rates.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"
#include "support/CaseName.h"

namespace {

class PlumoDefaultPublisherTest : public plumo::test::PlumoTestEnv {
protected:
    // The environment is set up before the first reset and torn down after the last one, so the
    // publisher is dropped while its surroundings still stand. Keep this nesting when adding
    // steps.
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
    }
    void TearDown() override {
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
    // Asks for the shared instance on every call instead of keeping a reference, so the first call
    // after a reset reaches the new one.
    static PlumoDefaultPublisher& publisher() { return PlumoDefaultPublisher::sharedInstance(); }
    static std::optional<std::int64_t> stored(const char* key) {
        auto& d = pf::UserDefaults::standard();
        // The key is looked up first so that one never written gives nullopt and can't be mistaken
        // for a stored number such as -1.
        if (!d.objectForKey(key))
            return std::nullopt;
        return d.integerForKey(key);
    }
};

TEST_F(PlumoDefaultPublisherTest, AgeGateYearTable) {
    struct Case {
        bool gate;
        int year;
        std::optional<std::int64_t> expectedYear;
    };
    // With the gate on, the years 1901 to 9999 are stored and their outer neighbours 1900 and
    // 10000 leave the key absent. With the gate off, -1 is stored in place of the given year.
    const Case cases[] = {{true, 2005, 2005}, {true, 1900, std::nullopt}, {true, 10000, std::nullopt},
                          {true, 1901, 1901}, {true, 9999, 9999},         {false, 2005, -1}};
    for (const auto& c : cases) {
        // A reset does not clear the user defaults. Without these removals the 2005 of the first
        // row would still be there when 1900 is refused, and a gate already stored as true would
        // no longer count as a change.
        pf::UserDefaults::standard().removeObjectForKey("plumoAgeGate");
        pf::UserDefaults::standard().removeObjectForKey("plumoAgeGateYear");
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        publisher().setAgeGateWithYear(c.gate, c.year);
        // The gate is stored even when the year beside it is refused.
        EXPECT_EQ(pf::UserDefaults::standard().boolForKey("plumoAgeGate"), c.gate) << c.year;
        EXPECT_EQ(stored("plumoAgeGateYear"), c.expectedYear) << c.gate << " " << c.year;
        // Not started: the change is owed to the first refresh instead of fetched.
        EXPECT_TRUE(publisher().pendingInitForce());
    }
}

TEST_F(PlumoDefaultPublisherTest, CorrectedBirthYearIsKeptWithoutANewFetch) {
    publisher().setAgeGateWithYear(true, 2005);
    // Drops the fetch owed by the first call, so the flag checked below can come only from the
    // second one. The gate goes from true to true and the year from 2005 to 2008.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    publisher().setAgeGateWithYear(true, 2008);
    EXPECT_EQ(stored("plumoAgeGateYear"), 2008);
    EXPECT_FALSE(publisher().pendingInitForce()) << "the gate did not change";
    // A year out of range leaves the earlier one in place; it does not remove it.
    publisher().setAgeGateWithYear(true, 1800);
    EXPECT_EQ(stored("plumoAgeGateYear"), 2008);
}

TEST_F(PlumoDefaultPublisherTest, SettingsOweAFetchOnlyWhenChanged) {
    struct Case {
        const char* name;
        std::function<void(PlumoDefaultPublisher&)> first;
        std::function<void(PlumoDefaultPublisher&)> same;
        std::function<void(PlumoDefaultPublisher&)> other;
    };
    // Several first values are false or 0, so the publisher must tell a missing key from a stored
    // false or 0: the first setting counts as a change even when it equals what an unset key might
    // read as.
    const Case cases[] = {
        {"gate", [](auto& p) { p.setAgeGate(false); }, [](auto& p) { p.setAgeGate(false); },
         [](auto& p) { p.setAgeGate(true); }},
        {"gender", [](auto& p) { p.setUserGender(0); }, [](auto& p) { p.setUserGender(0); },
         [](auto& p) { p.setUserGender(2); }},
        {"variant", [](auto& p) { p.setTestVariant("A"); }, [](auto& p) { p.setTestVariant("A"); },
         [](auto& p) { p.setTestVariant("B"); }},
        {"fallback", [](auto& p) { p.forceGameWallFallback(false); }, [](auto& p) { p.forceGameWallFallback(false); },
         [](auto& p) { p.forceGameWallFallback(true); }},
        {"offers type", [](auto& p) { p.requestAppOffersOfType(2); }, [](auto& p) { p.requestAppOffersOfType(2); },
         [](auto& p) { p.requestAppOffersOfType(1); }},
    };
    for (const auto& c : cases) {
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        c.first(publisher());
        EXPECT_TRUE(publisher().pendingInitForce()) << c.name << ": nothing stored yet";
        // Clears the owed fetch but keeps the stored value, which the next call then repeats.
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        c.same(publisher());
        EXPECT_FALSE(publisher().pendingInitForce()) << c.name;
        // No reset is needed here, since the repeated value has just left the flag false.
        c.other(publisher());
        EXPECT_TRUE(publisher().pendingInitForce()) << c.name;
    }
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    // An absent variant is ignored and does not erase the stored one, so the "B" from the loop
    // remains.
    publisher().setTestVariant(std::nullopt);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumoTestVariant"), "B");
}

TEST_F(PlumoDefaultPublisherTest, OffersTypeZeroIsNoChangeAndThreeDisablesAds) {
    publisher().requestAppOffersOfType(0);
    EXPECT_FALSE(publisher().pendingInitForce());
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey("plumoRequestAppOffersType"));
    publisher().requestAppOffersOfType(3);
    EXPECT_TRUE(publisher().adsDisabled());
    // After this reset 3 is already stored, so the call owes no fetch. Ads must still end up
    // disabled, so that effect can't hang on the value being new.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    publisher().requestAppOffersOfType(3);
    EXPECT_TRUE(publisher().adsDisabled()) << "even when 3 was already stored";
    EXPECT_FALSE(publisher().pendingInitForce());
}

// The fallback is on unless an enabled configuration turns it off. A missing or disabled
// configuration answers true.
TEST_F(PlumoDefaultPublisherTest, GameWallFallbackAnswer) {
    EXPECT_TRUE(publisher().isGameWallFallbackEnabled()) << "no configuration";
    publisher().setConfiguration(PlumoPublisherConfiguration::emptyConfiguration());
    EXPECT_TRUE(publisher().isGameWallFallbackEnabled()) << "disabled configuration";
    for (bool fallback : {false, true}) {
        const nlohmann::json j = {{"enabled", true}, {"gameWallFallback", fallback}};
        std::optional<pf::Error> error;
        publisher().setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
        EXPECT_EQ(publisher().isGameWallFallbackEnabled(), fallback);
    }
    // The last configuration already answers true, so isGameWallFallbackEnabled could not show the
    // effect of forcing. The forced value is read through gameWallFallback instead.
    publisher().forceGameWallFallback(true);
    EXPECT_TRUE(publisher().gameWallFallback());
}

// Gathers the idents of removed offers over all events, so a later event that removes nothing
// leaves the list as it was.
struct DefaultPublisherFallbackListener : PlumoAppOffersModelDelegate {
    std::vector<std::string> removed;
    void onAppOffersChange(const PlumoAppOffersModelEvent& event) override {
        for (const auto& o : event.removed)
            removed.push_back(o->ident);
    }
};

TEST_F(PlumoDefaultPublisherTest, ForcingTheFallbackHidesTheOffersAtOnce) {
    const nlohmann::json j = {{"enabled", true},
                              {"gameWallFallback", false},
                              {"advertisers", {plumo::test::advertiserEntry("plumobeta", "https://127.0.0.1:9/beta")}}};
    std::optional<pf::Error> error;
    // This is the publisher's own model, so forcing the fallback on the publisher has to reach it
    // without any further call.
    const auto model = publisher().appOffersModel();
    model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error), std::nullopt, false,
                               false, nullptr);
    model->setInnerApps(std::vector<PlumoInnerApp>{{"maze", nullptr, "Maze"}});
    auto listener = std::make_shared<DefaultPublisherFallbackListener>();
    // Added once the advertiser and the inner app are in place, so the list holds only what
    // forcing removes.
    model->addAppOffersModelDelegate(listener);

    publisher().forceGameWallFallback(true);
    EXPECT_EQ(listener->removed, std::vector<std::string>{"plumobeta"}) << "inner apps stay";
    publisher().forceGameWallFallback(true);
    EXPECT_EQ(listener->removed.size(), 1u) << "nothing more to hide";
}

TEST_F(PlumoDefaultPublisherTest, ReportingIdListenerHearsOnlyAChangedStampedId) {
    std::vector<std::pair<std::string, std::int64_t>> heard;
    publisher().setOnReportingIdChangeListener(
        [&](const std::string& id, std::int64_t ts) { heard.emplace_back(id, ts); });
    // Both conditions must hold: r1 has a time but is not marked as changed, r2 is marked but its
    // time is 0, and only r3 has both.
    const nlohmann::json cases[] = {
        {{"enabled", true}, {"reportingId", "r1"}, {"reportingIdTs", 5}, {"reportingIdChanged", false}},
        {{"enabled", true}, {"reportingId", "r2"}, {"reportingIdTs", 0}, {"reportingIdChanged", true}},
        {{"enabled", true}, {"reportingId", "r3"}, {"reportingIdTs", 7}, {"reportingIdChanged", true}},
    };
    for (const auto& j : cases) {
        std::optional<pf::Error> error;
        publisher().setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
        publisher().fireReportingIdChanged();
    }
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::int64_t>>{{"r3", 7}}));
}

TEST_F(PlumoDefaultPublisherTest, StartWithoutAdvertisingIdCancelsAndStaysStopped) {
    // The start may still answer after the test (its state load ends when the worker stops): the calls
    // are shared with the feedback rather than borrowed from the test.
    const auto calls = std::make_shared<std::vector<std::string>>();
    auto feedback =
        PlumoBlockTaskFeedback::feedbackWithOnStartBlockOnCancelBlockOnResultsBlockOnFinishBlockAndOnErrorBlock(
            [calls] { calls->push_back("start"); }, [calls] { calls->push_back("cancel"); }, nullptr,
            [calls](const std::any&) { calls->push_back("finish"); },
            [calls](const pf::Error&) { calls->push_back("error"); });
    publisher().startWithTaskFeedback(feedback);
    // Both blocks have run by the time the call returns. A missing identifier is reported as a
    // cancel, not as an error.
    EXPECT_EQ(*calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_FALSE(publisher().started());

    // With an identifier a later start runs.
    calls->clear();
    // Set before the second start, which is allowed because a cancelled start does not count as
    // started.
    pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
    publisher().startWithTaskFeedback(feedback);
    EXPECT_EQ(*calls, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(publisher().started());
    // A publisher that is already started refuses another start by throwing.
    EXPECT_THROW(publisher().startWithTaskFeedback(feedback), PlumoException);
}

TEST_F(PlumoDefaultPublisherTest, DeviceIdIsTheKeychainBaseIdOnlyForAnOptedOutUserWithVendorIds) {
    // The last argument false is the opted-out user. The identifier is still used here, in upper
    // case, so "ab-cd" becomes "AB-CD".
    pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", false);
    publisher().prepareDeviceId();
    EXPECT_EQ(publisher().deviceId(), "AB-CD") << "no vendor ids on this system version";
    EXPECT_TRUE(publisher().isDeviceIdAdId());

    auto facts = pf::Device::current();
    // Only the system version is changed in the copied facts; version 10.0 is one that has vendor
    // ids.
    facts.systemVersion = "10.0";
    pf::Device::setFacts(facts);
    publisher().prepareDeviceId();
    const std::string vendorId = publisher().deviceId();
    EXPECT_NE(vendorId, "AB-CD");
    EXPECT_FALSE(publisher().isDeviceIdAdId());
    // An id made afresh each time would differ from the first, so equality shows that the kept one
    // is read back.
    publisher().prepareDeviceId();
    EXPECT_EQ(publisher().deviceId(), vendorId) << "made once, kept in the keychain";
}

// The server's rate and reward can make the re-engagement amount pass int's range: the nearest end.
TEST_F(PlumoDefaultPublisherTest, AReengagementAmountPastIntsRangeIsItsNearestEnd) {
    const nlohmann::json j = {{"enabled", true}, {"exchangeRate", 1.5}};
    std::optional<pf::Error> error;
    publisher().setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
    // 100.02 times the rate 1.5 is 150.03, and the fraction is dropped. The next two products,
    // 1.5e12 and -1.5e12, have to be limited before the conversion, since turning a double outside
    // int's range into an int is undefined in C++.
    EXPECT_EQ(publisher().adjustReengagementReward(100.02), 150);
    EXPECT_EQ(publisher().adjustReengagementReward(1e12), INT_MAX);
    EXPECT_EQ(publisher().adjustReengagementReward(-1e12), INT_MIN);
}

TEST_F(PlumoDefaultPublisherTest, PromoConfigurationBeforeStartIsKeptAsText) {
    // Before a start the text is kept exactly as given and no configuration object is made from
    // it.
    publisher().updatePromoConfiguration(R"({"pc":{}})");
    EXPECT_EQ(publisher().promoConfigurationJ(), R"({"pc":{}})");
    EXPECT_FALSE(publisher().promoConfiguration());
}

} // namespace

namespace {

// The first three fields are the input and the last three the expected reward. The input reward is
// signed while the points are unsigned: -5 turned straight into unsigned would be a huge number
// and earn the full cap.
struct VideoRewardCase {
    int videoReward;
    std::uint32_t maxPoints;
    double exchangeRate;
    std::uint32_t points;
    std::uint32_t currency;
    bool capped;
};

// Derives from the environment and not from the fixture above, so the test body resets the shared
// publisher itself.
class PlumoDefaultPublisherVideoReward : public plumo::test::PlumoTestEnv,
                                         public testing::WithParamInterface<VideoRewardCase> {};

TEST_P(PlumoDefaultPublisherVideoReward, PointsCapAndCurrency) {
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    PlumoAppOffer offer;
    offer.ident = "y4drum";
    offer.name = "Drum";
    offer.campaignId = 42;
    offer.sizeIconUrls = nlohmann::json{{"large", "https://x.example/l.png"}};
    offer.videoReward = GetParam().videoReward;
    EXPECT_FALSE(publisher.generateVideoRewardFor(offer)) << "no configuration";

    const nlohmann::json j = {
        {"enabled", true}, {"maxCappedAmount", GetParam().maxPoints}, {"exchangeRate", GetParam().exchangeRate}};
    std::optional<pf::Error> error;
    publisher.setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
    const auto reward = publisher.generateVideoRewardFor(offer);
    ASSERT_TRUE(reward);
    // The cap comes before the rate: 120 points are cut to 100, and 100 times 2.5 gives 250. For 7
    // points at 0.3 the product 2.1 is paid as 2. Exactly 100 of 100 is not reported as capped.
    EXPECT_EQ(reward->plumoPoints(), GetParam().points);
    EXPECT_EQ(reward->virtualCurrencyAmount(), GetParam().currency);
    EXPECT_EQ(reward->cappedReward(), GetParam().capped);
    EXPECT_TRUE(reward->videoReward());
    EXPECT_EQ(reward->appId(), "y4drum");
    EXPECT_EQ(reward->campaignId(), 42);
    EXPECT_EQ(reward->iconUrlWithSize(1), "https://x.example/l.png");
    // The offer has only a "large" icon, which size 1 finds; size 0 gets nothing in its place.
    EXPECT_FALSE(reward->iconUrlWithSize(0));

    std::vector<std::shared_ptr<PlumoReward>> given;
    publisher.fireGiveReward(reward); // no listener yet: nothing happens
    publisher.setOnGiveRewardListener([&](const std::shared_ptr<PlumoReward>& r) { given.push_back(r); });
    publisher.fireGiveReward(nullptr);
    publisher.fireGiveReward(reward);
    // Shared pointers compare by address, so the listener got the very same reward object. The
    // single entry also shows that the null was skipped and that the reward fired before there was
    // a listener was not saved up for it.
    EXPECT_EQ(given, std::vector<std::shared_ptr<PlumoReward>>{reward});
    // Comes while the list borrowed by the listener still exists.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
}

INSTANTIATE_TEST_SUITE_P(Table, PlumoDefaultPublisherVideoReward,
                         testing::Values(VideoRewardCase{120, 100, 2.5, 100, 250, true},
                                         VideoRewardCase{7, 100, 0.3, 7, 2, false},
                                         VideoRewardCase{100, 100, 1.0, 100, 100, false},
                                         // a negative reward pays nothing instead of the cap
                                         VideoRewardCase{-5, 100, 2.0, 0, 0, false},
                                         VideoRewardCase{10, 100, -1.0, 10, 0, false},
                                         // a currency past its type is its largest value
                                         VideoRewardCase{10, 100, 1e30, 10, UINT32_MAX, false}),
                         [](const auto& info) {
                             // GoogleTest needs a different name for each row. Two rows share the
                             // reward 10, so the rate is part of the name.
                             const auto& p = info.param;
                             return corvo::test::caseName(p.videoReward, "points_rate", p.exchangeRate);
                         });

} // namespace
