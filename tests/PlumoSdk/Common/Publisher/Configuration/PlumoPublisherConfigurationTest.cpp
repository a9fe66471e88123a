/*
 * Checks the whole publisher configuration: how the root JSON and its sections become typed
 * settings, which defaults fill the gaps, and when nothing is read at all. Most tests go through
 * the fixture's parse helper, which constructs the configuration and then merges the connected
 * advertisers. That second step keeps its memory in the user defaults, so one parse can affect the
 * next within a test. Errors come back through an optional that the constructor takes, not as
 * exceptions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/support/PlumoFixtures.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

using plumo::test::loadJsonFixture;

class PlumoPublisherConfigurationTest : public plumo::test::PlumoTestEnv {
protected:
    // The base setup runs first so that the version set here is the one in force when a test
    // parses. Only that one fact is changed; the others keep their current values.
    void SetUp() override {
        PlumoTestEnv::SetUp();
        auto facts = pf::Device::current();
        facts.systemVersion = "10.0"; // re-engagement settings are read from 8 on
        pf::Device::setFacts(facts);
    }
    // Construction and the merge of connected advertisers are separate steps, and the merge runs
    // even when the constructor has reported an error. Callers therefore get an object back in
    // either case and must look at the error themselves.
    static std::shared_ptr<PlumoPublisherConfiguration> parse(const nlohmann::json& j, std::optional<pf::Error>& error,
                                                              bool fallback = false) {
        // The 99 is an arbitrary marker that FullFixture expects back from fetchTimestamp.
        auto c = std::make_shared<PlumoPublisherConfiguration>(&j, 99, fallback, error);
        c->syncConnectedAdvertisers(j);
        return c;
    }
    // Keeps the order of the list, so the comparisons check order too. A list that is absent makes
    // value() throw, which fails the test instead of passing for an empty one.
    static std::vector<std::string> ids(const std::optional<PlumoPublisherConfiguration::Advertisers>& list) {
        std::vector<std::string> out;
        for (const auto& a : list.value())
            out.push_back(a->ident().value_or("?"));
        return out;
    }
};

TEST_F(PlumoPublisherConfigurationTest, FullFixture) {
    std::optional<pf::Error> error;
    const auto c = parse(loadJsonFixture("publisher_full.json"), error);
    // ASSERT stops here on a rejected configuration, because the checks below dereference sections
    // that would then be absent.
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(c->fetchTimestamp(), 99);
    EXPECT_EQ(c->eventsBatchSize(), 20u);
    EXPECT_EQ(*c->activeEventGroups(), (std::set<int>{REWARD, OFFERING, BANNER_NOTIFICATION}));
    EXPECT_EQ(*c->disabledAdvertisers(), (std::set<std::string>{"y4blocked", "y4gone"}));
    EXPECT_EQ(ids(c->advertisers()), (std::vector<std::string>{"y4drum", "y4flute"}));
    EXPECT_EQ(ids(c->installedAdvertisers()), (std::vector<std::string>{"y4harp", "y4lute"}));
    // Being installed is not enough to be connected: y4lute is in the list above but not in this
    // one.
    EXPECT_EQ(ids(c->connectedAdvertisers()), (std::vector<std::string>{"y4harp"}));
    EXPECT_EQ(c->maxPointsPerReward(), 100u);
    EXPECT_FLOAT_EQ(c->exchangeRate(), 0.3f);
    EXPECT_EQ(*c->rewardStrategies(), (std::vector<int>{LOCAL_SYNC, SERVER_ASYNC}));
    EXPECT_TRUE(c->isRewardStrategySupported(SERVER_ASYNC));
    EXPECT_FALSE(c->isRewardStrategySupported(LOCAL_ASYNC));
    EXPECT_TRUE(c->appStoreManagerEnabled());
    EXPECT_EQ(c->appStoreManagerTimeout(), 15);
    EXPECT_TRUE(c->queryAdvertisers()->enabled());
    EXPECT_EQ(c->reportingId(), "rep-42");
    EXPECT_EQ(c->eventsReportingId(), "rep-42");
    EXPECT_EQ(c->reportingIdTs(), 1418515200000LL);
    EXPECT_TRUE(c->reportingIdChanged());
    EXPECT_TRUE(c->gameWallFallback());
    EXPECT_EQ(c->initAfterClickInterval(), 60000);
    EXPECT_FALSE(c->clickResolveEnabled());
    EXPECT_TRUE(c->clickResolveUserAgentEnabled());
    EXPECT_EQ(c->notificationConfig()->displayTime(), 6);
    // Timeouts given in seconds are held in milliseconds, so 45000 stands for 45 seconds. The
    // display time above stays in seconds.
    EXPECT_EQ(c->notificationConfig()->sessionTimeout(), 45000);
    EXPECT_EQ(c->notificationConfig()->gwSessionReminderCnt(), 7);
    EXPECT_FALSE(c->notificationConfig()->pendingNBREnabled());
    EXPECT_EQ(c->videoAdUnitConfig()->offersType(), PlumoVideoOffersTypeCrossPromo);
    EXPECT_EQ(c->videoAdUnitConfig()->skipAfterSecs(), 5);
    EXPECT_EQ(c->videoAdUnitConfig()->totalDailyCap(), 3);
    EXPECT_EQ(c->videoAdUnitConfig()->offerDailyCap(), 1);
    EXPECT_FLOAT_EQ(c->videoAdUnitConfig()->closeButtonAfterSecsFactor(), 1.5f);
    // These values are read only because SetUp reports system 10.0; on 7.1 the same section gives
    // its defaults.
    EXPECT_TRUE(c->reengageConfig()->randomNotificationsEnabled());
    EXPECT_EQ(c->reengageConfig()->firstNotificationIntervalHours(), 12);
    EXPECT_EQ(c->reengageConfig()->notificationsLimitDays(), 30);
    EXPECT_DOUBLE_EQ(c->reengageConfig()->baseAmount(), 10);
    EXPECT_EQ(c->reengageConfig()->l10Messages()["notification1"]["en"], "Come back for %d coins");
    EXPECT_EQ(c->sessionMinTimeout(), 10000);
    EXPECT_EQ(c->customNotificationsMargin(), 20);
    EXPECT_TRUE(c->extCrossPromoEnabled());
    EXPECT_TRUE(c->testMode());
    EXPECT_EQ(c->gameWallConfig()->numberOfWatchedOffers(), 4);
    EXPECT_EQ(c->claimSecret(), "corvo-claims-2014");
    EXPECT_EQ(c->claimTimeout(), 3600000);
}

TEST_F(PlumoPublisherConfigurationTest, MinimalFixtureGivesTheDefaults) {
    std::optional<pf::Error> error;
    const auto c = parse(loadJsonFixture("publisher_minimal.json"), error);
    ASSERT_FALSE(error);
    // Missing data shows in two ways. These two lists are absent altogether, while the connected
    // advertisers and reward strategies below exist and are empty, so only the former need a check
    // before use.
    EXPECT_FALSE(c->advertisers());
    EXPECT_FALSE(c->installedAdvertisers());
    EXPECT_TRUE(c->connectedAdvertisers()->empty());
    EXPECT_TRUE(c->rewardStrategies()->empty());
    EXPECT_EQ(c->appStoreManagerTimeout(), 10);
    EXPECT_EQ(c->reportingId(), "");
    EXPECT_FALSE(c->eventsReportingId());
    EXPECT_EQ(c->initAfterClickInterval(), 600000);
    EXPECT_TRUE(c->clickResolveEnabled());
    EXPECT_EQ(c->sessionMinTimeout(), 30000);
    EXPECT_EQ(c->customNotificationsMargin(), 10);
    EXPECT_FALSE(c->queryAdvertisers()->enabled());
    EXPECT_TRUE(c->notificationConfig()->enabled());
    EXPECT_EQ(c->notificationConfig()->displayTime(), 8);
    EXPECT_EQ(c->notificationConfig()->displayTimeMultiple(), 3);
    EXPECT_EQ(c->notificationConfig()->gwSessionReminderTimeout(), 259200000);
    EXPECT_EQ(c->notificationConfig()->gwSessionReminderCnt(), 5);
    EXPECT_EQ(c->notificationConfig()->gwSessionReminderCntFirst(), 2);
    EXPECT_EQ(c->notificationConfig()->notificationRepeatInterval(), 86400000);
    EXPECT_EQ(c->notificationConfig()->sessionTimeout(), 30000);
    EXPECT_EQ(c->notificationConfig()->notificationRetryInterval(), 3000);
    EXPECT_TRUE(c->notificationConfig()->pendingNBREnabled());
    EXPECT_DOUBLE_EQ(c->videoAdUnitConfig()->ratingsMin(), 3.5);
    EXPECT_FLOAT_EQ(c->videoAdUnitConfig()->closeButtonAfterSecsFactor(), 2.0f);
    EXPECT_EQ(c->videoAdUnitConfig()->skipAfterSecs(), -1);
    EXPECT_EQ(c->videoAdUnitConfig()->totalDailyCap(), 2);
    EXPECT_EQ(c->videoAdUnitConfig()->offerDailyCap(), 1);
    EXPECT_TRUE(c->gameWallConfig()->showFooter());
    EXPECT_FALSE(c->gameWallConfig()->slotPlan());
    EXPECT_FALSE(c->claimSecret());
    // Held in milliseconds: 86400 seconds, one day, times 1000.
    EXPECT_EQ(c->claimTimeout(), 86400000);
}

// A value past its field's range takes the range's nearest end, and seconds past what milliseconds
// hold the largest count of them, where a narrowing or a product would wrap to a small number or flip
// the sign.
TEST_F(PlumoPublisherConfigurationTest, ValuesPastTheirRangeTakeItsNearestEnd) {
    // 2^32 is one past the largest 32-bit unsigned value. kHuge still fits 64 bits as a count of
    // seconds, but times 1000 it comes to about ten times INT64_MAX, so the conversion to
    // milliseconds cannot hold it.
    constexpr std::int64_t k2to32 = 4294967296LL, kHuge = INT64_MAX / 100;
    // Several inputs are chosen so that a plain narrowing would give a believable number: 2^32 +
    // 10 would become 10 and 2^32 + 8 would become 8, which are the defaults of those two fields.
    // Only a clamped result stands out from them.
    const nlohmann::json j = {{"enabled", true},
                              {"maxCappedAmount", k2to32 + 5},
                              {"refreshInterval", -1},
                              {"eventsIntervalSeconds", k2to32},
                              {"eventsBatchSize", -k2to32},
                              {"appStoreManagerTimeoutSeconds", k2to32 + 10},
                              {"customNotificationsOffset", -k2to32 - 1},
                              {"clickRefreshInterval", kHuge},
                              {"sessionMinTimeoutSecs", -kHuge},
                              {"claimTimeoutSecs", kHuge},
                              {"bannerNotificationConfig",
                               {{"displayTimeSecs", k2to32 + 8},
                                {"gwSessionReminderCount", -k2to32},
                                {"sessionTimeoutSecs", kHuge},
                                {"notificationRetryIntervalSecs", -kHuge}}}};
    std::optional<pf::Error> error;
    const auto c = parse(j, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(c->maxPointsPerReward(), UINT32_MAX);
    // For an unsigned field the nearest end below is 0; a cast of -1 would give 4294967295
    // instead.
    EXPECT_EQ(c->refreshIntervalSeconds(), 0u);
    EXPECT_EQ(c->eventsIntervalSeconds(), UINT32_MAX);
    EXPECT_EQ(c->eventsBatchSize(), 0u);
    EXPECT_EQ(c->appStoreManagerTimeout(), INT_MAX);
    // -2^32 - 1 would narrow to -1, a plausible margin, so the check is for the lowest int.
    EXPECT_EQ(c->customNotificationsMargin(), INT_MIN);
    EXPECT_EQ(c->initAfterClickInterval(), INT64_MAX);
    // The sign has to survive: a negative count of seconds that is too large goes to the lowest
    // value, not to the highest.
    EXPECT_EQ(c->sessionMinTimeout(), INT64_MIN);
    EXPECT_EQ(c->claimTimeout(), INT64_MAX);
    const auto& banner = *c->notificationConfig();
    EXPECT_EQ(banner.displayTime(), INT_MAX);
    EXPECT_EQ(banner.gwSessionReminderCnt(), INT_MIN);
    EXPECT_EQ(banner.sessionTimeout(), INT64_MAX);
    EXPECT_EQ(banner.notificationRetryInterval(), INT64_MIN);
}

TEST_F(PlumoPublisherConfigurationTest, DisabledRootReadsNothingAndEmptyConfigurationMatches) {
    auto j = loadJsonFixture("publisher_full.json");
    // The fixture still holds every section, so what reads as absent below is due to this flag
    // alone.
    j["enabled"] = false;
    std::optional<pf::Error> error;
    PlumoPublisherConfiguration c(&j, 0, false, error);
    const auto empty = PlumoPublisherConfiguration::emptyConfiguration();
    // The parsed object and the ready-made empty one go through the same checks, which keeps the
    // two from drifting apart.
    for (const PlumoPublisherConfiguration* p : {&c, empty.get()}) {
        EXPECT_FALSE(p->enabled());
        EXPECT_FALSE(p->advertisers());
        EXPECT_FALSE(p->gameWallConfig());
        EXPECT_FALSE(p->notificationConfig());
        EXPECT_FALSE(p->videoAdUnitConfig());
        EXPECT_FALSE(p->reengageConfig());
        EXPECT_FALSE(p->queryAdvertisers());
        EXPECT_FALSE(p->reportingId());
        // Zero, not the 30000 that an enabled configuration without this key gives: a disabled
        // root does not even apply the defaults.
        EXPECT_EQ(p->sessionMinTimeout(), 0);
        EXPECT_EQ(p->initAfterClickInterval(), 0);
        for (int s = 0; s < 4; ++s)
            EXPECT_FALSE(p->isRewardStrategySupported(s));
    }
}

TEST_F(PlumoPublisherConfigurationTest, BadClickUrlRejectsTheConfigurationAtThatEntry) {
    nlohmann::json j = {{"enabled", true}, {"advertisers", nlohmann::json::array()}};
    // Entries 0 and 1 are valid and entry 2 is not. The two good ones must not remain as a partial
    // list, so the advertisers are expected to be absent.
    for (int i = 0; i < 5; ++i)
        j["advertisers"].push_back({{"applicationId", "a" + std::to_string(i)},
                                    {"clickUrl", i == 2 ? "ftp://x.example/f" : "https://x.example/c"}});
    // This list and the cap below are valid in themselves. They stay unread because parsing ends
    // at the bad entry, which is why the cap reads 0 and not 5.
    j["installedAdvertisers"] = {{{"applicationId", "i"}, {"clickUrl", "https://x.example"}}};
    j["maxCappedAmount"] = 5;
    std::optional<pf::Error> error;
    PlumoPublisherConfiguration c(&j, 0, false, error);
    ASSERT_TRUE(error);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "ConfigurationError"));
    EXPECT_EQ(error->code, 1);
    // The message has to name the scheme it refused, so that a reader of the log can find the
    // entry.
    EXPECT_NE(error->message.find("scheme=ftp"), std::string::npos);
    EXPECT_FALSE(c.advertisers());
    EXPECT_FALSE(c.installedAdvertisers());
    EXPECT_EQ(c.maxPointsPerReward(), 0u);
}

TEST_F(PlumoPublisherConfigurationTest, ConnectedAdvertisersAreRememberedAcrossConfigurations) {
    // A null type leaves the offerType key out altogether, which is a different input from an
    // entry with an unknown type.
    const auto advertiser = [](const char* id, const char* name, const char* type) {
        nlohmann::json a = {
            {"applicationId", id}, {"name", name}, {"clickUrl", "https://x.example/" + std::string(id)}};
        if (type)
            a["offerType"] = type;
        return a;
    };
    // Only cross-promo entries become connected, so y4b, without a type, and y4c, a regular one,
    // drop out. y4a is listed twice and the later entry wins, which leaves one advertiser named
    // new.
    nlohmann::json first = {{"enabled", true},
                            {"installedAdvertisers",
                             {advertiser("y4a", "old", "CROSS_PROMO"), advertiser("y4b", "B", nullptr),
                              advertiser("y4a", "new", "CROSS_PROMO"), advertiser("y4c", "C", "REGULAR")}}};
    std::optional<pf::Error> error;
    auto c1 = parse(first, error);
    // ASSERT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(c1->connectedAdvertisers()->size(), 1u);
    EXPECT_EQ(c1->connectedAdvertisers()->front()->name(), "new");

    // The backend stops listing it; a broken remembered entry is skipped but kept.
    nlohmann::json stored =
        pf::UserDefaults::standard().dictionaryForKey("plumoConnectedAdvertisers")
            ? pf::Plist(*pf::UserDefaults::standard().dictionaryForKey("plumoConnectedAdvertisers")).toJson()
            : nlohmann::json::object();
    // The scheme makes this entry unusable as an advertiser. It is written straight into the
    // store, since a parse would not put it there.
    stored["y4broken"] = {{"applicationId", "y4broken"}, {"clickUrl", "market://x"}};
    pf::UserDefaults::standard().setObject("plumoConnectedAdvertisers", pf::Plist::fromJson(stored));

    // A disabled, rejected root still merges.
    nlohmann::json second = {{"enabled", false}};
    // This root lists no advertisers, so y4a can only come from the user defaults that the first
    // parse wrote.
    auto c2 = parse(second, error);
    EXPECT_EQ(ids(c2->connectedAdvertisers()), (std::vector<std::string>{"y4a"}));
    EXPECT_TRUE(pf::UserDefaults::standard().dictionaryForKey("plumoConnectedAdvertisers")->count("y4broken"));
}

TEST_F(PlumoPublisherConfigurationTest, QuerySection) {
    struct Case {
        nlohmann::json query;
        bool enabled;
        bool hasDetails;
    };
    // Details are present as soon as the key is given, but a text such as OTHER does not count
    // towards enabling. The second case therefore has details and stays disabled, while adding
    // STATE in the last one enables it.
    const Case cases[] = {
        {nlohmann::json::object(), false, false},
        {{{"advertisers", {"a"}}, {"details", {"OTHER"}}}, false, true},
        {{{"advertisers", nlohmann::json::array()}, {"details", {"STATE"}}}, false, true},
        {{{"advertisers", {"a"}}, {"details", {"OTHER", "STATE"}}}, true, true},
    };
    for (const auto& c : cases) {
        PlumoPublisherConfigurationQuery q(&c.query);
        EXPECT_EQ(q.enabled(), c.enabled) << c.query.dump();
        EXPECT_EQ(q.details().has_value(), c.hasDetails) << c.query.dump();
    }

    // Written fields keep the rule: enabled while both advertisers and details hold something.
    PlumoPublisherConfigurationQuery q(nullptr);
    // Braces make this a JSON array with one string, not a plain string.
    q.setAdvertisers(nlohmann::json{"a"});
    EXPECT_FALSE(q.enabled()) << "no details yet";
    // The rule asks whether the list holds something, not what, so a single 0 is enough.
    q.setDetails(std::vector<int>{0});
    EXPECT_TRUE(q.enabled());
    q.setAdvertisers(std::nullopt);
    EXPECT_FALSE(q.enabled());

    // Switched on by hand only where the rule allows; switched off by hand until a field changes.
    q.setEnabled(true);
    EXPECT_FALSE(q.enabled()) << "no advertisers to query";
    // Setting a field works the rule out again. The details from before are still there, so this
    // alone enables the query without a call to setEnabled.
    q.setAdvertisers(nlohmann::json{"a"});
    ASSERT_TRUE(q.enabled());
    q.setEnabled(false);
    EXPECT_FALSE(q.enabled());
    q.setEnabled(true);
    EXPECT_TRUE(q.enabled());
}

TEST_F(PlumoPublisherConfigurationTest, SectionsKeepDefaultsWhereTheySayNo) {
    // A section that is disabled is not read further: the 20 seconds are ignored and the default
    // of 8 stays.
    const nlohmann::json banner = {{"enabled", false}, {"displayTimeSecs", 20}};
    PlumoPublisherBannerNotificationConfig b(&banner);
    EXPECT_FALSE(b.enabled());
    EXPECT_EQ(b.displayTime(), 8);

    // Texts must match exactly. The lower-case any gives 0, just as an unknown text does, while
    // ANY gives 1.
    for (const auto& [text, expected] :
         std::vector<std::pair<std::string, unsigned>>{{"ANY", 1}, {"REGULAR", 3}, {"any", 0}, {"SOMETHING", 0}}) {
        const nlohmann::json video = {{"offersType", text}};
        EXPECT_EQ(PlumoPublisherVideoAdUnitConfig(&video).offersType(), expected) << text;
    }

    // Systems without user-notification settings keep every re-engagement default.
    auto facts = pf::Device::current();
    // The fixture asks for random notifications and a first interval of 12 hours, as FullFixture
    // reads on 10.0. Here the same section must give false and 24. The limit of 30 days is the
    // same in both and so tells nothing apart.
    facts.systemVersion = "7.1";
    pf::Device::setFacts(facts);
    const auto full = loadJsonFixture("publisher_full.json");
    PlumoPublisherReengageConfig old(&full["reengagementConfig"]);
    EXPECT_FALSE(old.randomNotificationsEnabled());
    EXPECT_EQ(old.firstNotificationIntervalHours(), 24);
    EXPECT_EQ(old.notificationsLimitDays(), 30);
    EXPECT_EQ(old.nightStartHour(), 23);
    EXPECT_EQ(old.nightEndHour(), 9);
    EXPECT_EQ(old.peekHour(), 19);
    EXPECT_EQ(old.peekHourInterval(), 18);
    EXPECT_DOUBLE_EQ(old.adjustmentFactor(), 0.5);
    EXPECT_DOUBLE_EQ(old.baseAmount(), 33.34);
    EXPECT_TRUE(old.l10Messages().empty());
}

} // namespace
