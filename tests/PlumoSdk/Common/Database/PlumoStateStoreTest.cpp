/*
 * Drives the publisher and advertiser state stores against a SQLite file: values go in through a
 * store, come back through a store, and are inspected or altered in between with raw SQL. A row of
 * the state table has a value and, in the redherring column, a hash tied to that value and to the
 * API key, so an edit or another key makes the check fail. The tests pin two answers to such a
 * failure. Configuration and pending install ids give a tampered-store error, while rewarding
 * clicks and paid claims are moved to a setAside key and a fresh record takes over.
 */
#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "PlumoSdk/Common/Database/PlumoAbstractStateStore.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

using plumo::test::querySql;
using plumo::test::runSql;

namespace {

class PlumoPublisherStateStoreTest : public plumo::test::PlumoTestEnv {
protected:
    // Every call makes a new database object over the same file, so a later store sees what an
    // earlier one wrote and can be given another API key to do so.
    std::shared_ptr<PlumoPublisherStateStore> store(const std::string& apiKey = "api-key") {
        return std::make_shared<PlumoPublisherStateStore>(std::make_shared<PlumoPublisherDatabase>(apiKey));
    }
    std::string path() const { return PlumoDatabaseSupport::databasePathForName("publisher"); }
};

TEST_F(PlumoPublisherStateStoreTest, ConfigurationRoundTripsAndAnEditedRowIsTampered) {
    const nlohmann::json config = {{"enabled", true}, {"refreshInterval", 600}};
    auto s = store();
    EXPECT_FALSE(s->saveConfiguration(config));
    EXPECT_FALSE(s->saveConfigurationFetchTimestamp(1798761600123LL));
    std::optional<pf::Error> error;
    EXPECT_EQ(s->loadConfiguration(error), config);
    EXPECT_EQ(s->loadConfigurationFetchTimestamp(error), 1798761600123LL);
    EXPECT_FALSE(error);
    EXPECT_EQ(querySql(path(), "SELECT value FROM state WHERE key = 'configFetchTimestamp'"), "1798761600123");

    const std::string stored = querySql(path(), "SELECT value FROM state WHERE key = 'config'");
    std::string edited = stored;
    // The first "600" is the refreshInterval, so this turns 600 into 900. The text stays valid
    // JSON of the same length, and only the hash can give the edit away.
    edited[edited.find("600")] = '9';
    ASSERT_TRUE(runSql(path(), {"UPDATE state SET value = '" + edited + "' WHERE key = 'config'"}));
    // A new store has to read the edited row from the file; nothing the first one may still hold
    // in memory can answer for it.
    s = store();
    EXPECT_FALSE(s->loadConfiguration(error).has_value());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.TamperedStoreError");
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(querySql(path(), "SELECT value FROM state WHERE key = 'config'"), edited) << "the row is left as it was";
}

TEST_F(PlumoPublisherStateStoreTest, AValueWrittenUnderAnotherApiKeyIsTampered) {
    store("first")->savePendingInstallAppIds(nlohmann::json{"a", "b"});
    std::optional<pf::Error> error;
    // Reading with the same key through a second store works, which pins the failure below on the
    // key and not on the new store object.
    EXPECT_EQ(store("first")->loadPendingInstallAppIds(error), (nlohmann::json{"a", "b"}));
    EXPECT_FALSE(store("second")->loadPendingInstallAppIds(error).has_value());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.TamperedStoreError");
}

TEST_F(PlumoPublisherStateStoreTest, AbsentValuesReadAsNothingWithoutError) {
    auto s = store();
    std::optional<pf::Error> error;
    // Loads that return a plain number report an absent row as 0, while the JSON loads return an
    // empty optional. Neither counts as an error.
    EXPECT_EQ(s->loadConfigurationFetchTimestamp(error), 0);
    EXPECT_EQ(s->loadTrackingEventsSendTimestamp(error), 0);
    EXPECT_FALSE(s->loadConfiguration(error).has_value());
    EXPECT_FALSE(s->loadRewardingClickApps(error).has_value());
    EXPECT_FALSE(error);
    // Clearing a saved value must lead back to the same state as never having saved it, even when
    // the value was an empty array.
    EXPECT_FALSE(s->saveUnInstallAppIds(nlohmann::json::array()));
    EXPECT_FALSE(s->clearUnInstallAppIds());
    EXPECT_FALSE(s->loadUnInstallAppIds(error).has_value());
    EXPECT_FALSE(error);
}

TEST_F(PlumoPublisherStateStoreTest, RewardingClicksAreKeptPerAppWithTheirTime) {
    auto s = store();
    std::optional<pf::Error> error;
    // Removing from a record that does not exist succeeds and must not create an empty row as a
    // side effect.
    EXPECT_FALSE(s->removeRewardingClickApps({"x"}));
    EXPECT_EQ(querySql(path(), "SELECT COUNT(*) FROM state WHERE key = 'rewardingClickApps'"), "0");

    // The times are compared exactly, so they rely on the clock moving only through runFor. plumob
    // is clicked at t0 + 2000 and plumoa again after 2 + 3 seconds, at t0 + 5000: a repeated click
    // replaces the time instead of adding an entry.
    const auto t0 = nowMillis();
    EXPECT_FALSE(s->saveRewardingClickApp("plumoa"));
    runFor(2);
    EXPECT_FALSE(s->saveRewardingClickApp("plumob"));
    runFor(3);
    EXPECT_FALSE(s->saveRewardingClickApp("plumoa"));
    EXPECT_EQ(s->loadRewardingClickApps(error), (nlohmann::json{{"plumoa", t0 + 5000}, {"plumob", t0 + 2000}}));

    EXPECT_FALSE(s->removeRewardingClickApps({"plumoz"}));
    EXPECT_EQ(s->loadRewardingClickApps(error)->size(), 2u);
    EXPECT_FALSE(s->removeRewardingClickApps({"plumoa"}));
    EXPECT_EQ(s->loadRewardingClickApps(error), (nlohmann::json{{"plumob", t0 + 2000}}));

    // A record that fails its check is set aside as it was and a fresh one starts.
    ASSERT_TRUE(runSql(path(), {"UPDATE state SET redherring = 'x' WHERE key = 'rewardingClickApps'"}));
    // The save itself meets the failed check, moves the old row away and still returns no error.
    // plumob is not carried over, and since no time has passed since the last click, plumoc also
    // gets t0 + 5000.
    EXPECT_FALSE(s->saveRewardingClickApp("plumoc"));
    EXPECT_EQ(s->loadRewardingClickApps(error), (nlohmann::json{{"plumoc", t0 + 5000}}));
    EXPECT_FALSE(error);
    // The row keeps its wrong hash when moved, which shows that it was not written anew with a
    // matching one.
    EXPECT_EQ(querySql(path(), "SELECT redherring FROM state WHERE key LIKE 'rewardingClickApps.setAside.%'"), "x");
}

// A log that cannot be read gives empty text, so a search for a line in it simply finds nothing.
std::string stateStoreLogText() {
    PlumoLogger::cleanup();
    return pf::readFileText(pf::joinPath(PlumoLogger::logStorePath(), "plumo.log")).value_or("");
}

// The record is first written under "api-key". Then the edit statements run, and the store under
// test is opened with laterApiKey; an empty edit leaves the row alone.
struct PaidClaimsCheckCase {
    const char* name;
    std::string laterApiKey;
    std::vector<std::string> edit;
};

class PlumoPublisherStateStorePaidClaimsTest : public PlumoPublisherStateStoreTest,
                                               public ::testing::WithParamInterface<PaidClaimsCheckCase> {};

TEST_P(PlumoPublisherStateStorePaidClaimsTest, ARecordFailingItsCheckIsSetAsideWithALogLineAndAFreshOneServes) {
    const auto& c = GetParam();
    EXPECT_FALSE(store()->savePaidClaim("sig-old", 100, 0));
    const std::string stored = querySql(path(), "SELECT value FROM state WHERE key = 'paidClaims'");
    ASSERT_TRUE(runSql(path(), c.edit));
    auto s = store(c.laterApiKey);

    std::optional<pf::Error> error;
    EXPECT_FALSE(s->loadPaidClaims(error).has_value());
    EXPECT_FALSE(error) << error->description();
    EXPECT_FALSE(s->savePaidClaim("sig-new", 200, 0));
    EXPECT_EQ(s->loadPaidClaims(error), (nlohmann::json{{"sig-new", 200}}));
    // Saving the same signature again has to fail, which proves that the fresh record guards
    // against replays and is not merely empty.
    const auto again = s->savePaidClaim("sig-new", 200, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code, 8) << "the fresh record refuses a replay";

    // One row is expected although the record was loaded and saved several times since: only the
    // first access moves it.
    EXPECT_EQ(querySql(path(), "SELECT COUNT(*) FROM state WHERE key LIKE 'paidClaims.setAside.%'"), "1");
    // Only the signature is looked for, because the edited case has changed the stored 100 to 101.
    EXPECT_NE(querySql(path(), "SELECT value FROM state WHERE key LIKE 'paidClaims.setAside.%'").find("sig-old"),
              std::string::npos)
        << stored;
    const std::string log = stateStoreLogText();
    const auto first = log.find("Stored paidClaims failed its check");
    ASSERT_NE(first, std::string::npos) << log;
    // The search starts one character past the first hit, so it can find only a second copy of the
    // line.
    EXPECT_EQ(log.find("Stored paidClaims failed its check", first + 1), std::string::npos) << "said once";
}

// The first case leaves the row alone and changes the key, the second keeps the key and changes
// the value. Either one alone breaks the match between value and hash.
INSTANTIATE_TEST_SUITE_P(Cases, PlumoPublisherStateStorePaidClaimsTest,
                         ::testing::Values(PaidClaimsCheckCase{"ChangedApiKey", "another-api-key", {}},
                                           PaidClaimsCheckCase{
                                               "EditedRow",
                                               "api-key",
                                               {"UPDATE state SET value = replace(value, '100', '101') WHERE key = "
                                                "'paidClaims'"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored value with a valid hash that no longer reads (written by an older build, say) cannot
// stop the SDK: it is moved aside and reads as absent, so a fresh one is fetched.
TEST_F(PlumoPublisherStateStoreTest, AStoredConfigurationNestedTooDeeplyIsSetAsideAndReadsAsAbsent) {
    auto s = store();
    // Brackets are balanced, so this is well-formed JSON whose only problem is its depth of about
    // 100,000 arrays.
    const std::string deep = R"({"enabled":true,"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::optional<pf::Error> error;
    // The row is put in through the table because saveConfiguration refuses such a value. putValue
    // hashes the text as given, so the hash check passes and only the parse can fail.
    s->database()->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>&) -> std::any {
            return s->database()->stateTable().putValue(deep, "config", db);
        },
        error);
    ASSERT_FALSE(error);

    EXPECT_FALSE(s->loadConfiguration(error).has_value());
    EXPECT_FALSE(error) << error->description();
    EXPECT_EQ(querySql(path(), "SELECT COUNT(*) FROM state WHERE key = 'config'"), "0");
    EXPECT_EQ(querySql(path(), "SELECT COUNT(*) FROM state WHERE key LIKE 'config.setAside.%'"), "1");
    EXPECT_NE(stateStoreLogText().find("Stored config does not read as JSON"), std::string::npos);

    const nlohmann::json fresh = {{"enabled", true}};
    // With the unreadable row moved away, the config key is free again for an ordinary save and
    // load.
    EXPECT_FALSE(s->saveConfiguration(fresh));
    EXPECT_EQ(s->loadConfiguration(error), fresh);
}

TEST_F(PlumoPublisherStateStoreTest, AValueNestedTooDeeplyIsNotSaved) {
    nlohmann::json deep = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        // The nest grows from the inside out. Moving keeps each turn cheap, where a copy would
        // walk all the levels built so far.
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    auto s = store();
    const auto error = s->saveConfiguration(nlohmann::json{{"x", std::move(deep)}});
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("nested deeper than"), std::string::npos);
    std::optional<pf::Error> loadError;
    // A refused save must leave no row behind, neither a partial one nor one that a later load
    // would stumble over.
    EXPECT_FALSE(s->loadConfiguration(loadError).has_value());
}

class PlumoAdvertiserStateStoreTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoAdvertiserStateStoreTest, RejectedSessionAndAdvertisingId) {
    auto db = std::make_shared<PlumoAdvertiserDatabase>("adv-key");
    PlumoAdvertiserStateStore s(db);
    std::optional<pf::Error> error;
    EXPECT_FALSE(s.loadRejectedStatus(error));
    s.saveRejectedStatus(true);
    EXPECT_TRUE(s.loadRejectedStatus(error));
    // A hand-written "TRUE" with a valid hash is still not "true".
    s.saveAdvertisingId("TRUE");
    // The hash covers the value but not the name of the key, so the one stored for the advertising
    // id "TRUE" is just as valid on the rejected row.
    const std::string hash = querySql(db->databasePath(), "SELECT redherring FROM state WHERE key = 'advertisingId'");
    ASSERT_TRUE(runSql(db->databasePath(),
                       {"UPDATE state SET value = 'TRUE', redherring = '" + hash + "' WHERE key = 'rejected'"}));
    // False together with no error means that the hash was accepted and the text comparison alone,
    // which is case-sensitive, said no.
    EXPECT_FALSE(s.loadRejectedStatus(error));
    EXPECT_FALSE(error);
    EXPECT_EQ(s.loadAdvertisingId(error), "TRUE");

    s.saveSession(PlumoRewardedSession(120, 33.5, true));
    const auto session = s.loadSession(error);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->totalPoints(), 120u);
    EXPECT_DOUBLE_EQ(session->sessionTime(), 33.5);
    EXPECT_TRUE(session->firstRun());
}

} // namespace
