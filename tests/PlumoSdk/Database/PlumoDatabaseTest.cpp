/*
 * Checks how the publisher database creates, upgrades and rolls back its SQLite file. Each test
 * drives it through executeInTransaction, whose first call opens the file and brings the schema to
 * version 6 before the passed block counts. Failures come back through the error argument, and the
 * tests then read the file by path with querySql and columnsOf, so they see what was really
 * stored. Tests that need an old or unusable file must put it in place before that first call,
 * because the database object looks at the disk only then.
 */
#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"
#include "PlumoSdk/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

using plumo::test::columnsOf;
using plumo::test::querySql;
using plumo::test::runSql;

namespace {

// Compared as a whole vector, so the order counts as well as the names. Both a newly created file
// and every upgraded fixture are held to this one list, which means a column appended by an
// upgrade step must sit at the same position in the creation statement.
const std::vector<std::string> kCurrentEventColumns = {"seqnum",
                                                       "network",
                                                       "ts",
                                                       "gid",
                                                       "type",
                                                       "platform",
                                                       "advertisingId",
                                                       "publisherId",
                                                       "advertiserId",
                                                       "p5",
                                                       "data",
                                                       "reportingId",
                                                       "appId",
                                                       "appV",
                                                       "lv",
                                                       "osv",
                                                       "dm",
                                                       "p1",
                                                       "p2",
                                                       "p3",
                                                       "p4",
                                                       "p6",
                                                       "servingId",
                                                       "campaignId",
                                                       "lo",
                                                       "lu",
                                                       "lx",
                                                       "ly",
                                                       "adUnitId",
                                                       "pt"};

// A database whose create hook fails as often as asked.
class FailingDatabase : public PlumoAbstractDatabase {
public:
    // Shares the name and version 6 of the real publisher database, so the same path and version
    // checks apply to it.
    FailingDatabase() : PlumoAbstractDatabase("publisher", 6, "h") {}
    int failures = 0;
    int creates = 0;

protected:
    std::optional<pf::Error> onCreateDatabase(sqlite3* db) override {
        // Counted before the outcome is known, so failed attempts are included.
        ++creates;
        auto error = PlumoAbstractDatabase::onCreateDatabase(db); // tables are made, then rolled back
        // The decrement happens after the comparison. With failures at 1, the first call tests 1 >
        // 0 and fails, and the second tests 0 > 0 and passes on the base result.
        if (failures-- > 0)
            return pf::Error{"test", 9, "hook failed"};
        return error;
    }
};

class PlumoDatabaseSupportTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoDatabaseSupportTest, AMissingFileIsCreatedAtTheCurrentVersionInWalMode) {
    PlumoPublisherDatabase db("key");
    EXPECT_EQ(db.databasePath(), pf::joinPath(pf::Sandbox::documentsPath(), ".plumo/publisher.db"));
    // Constructing the object leaves the disk alone; the file appears with the first transaction.
    EXPECT_FALSE(pf::fileExists(db.databasePath()));
    std::optional<pf::Error> error;
    // The block's return value is handed back in the std::any. The literal 7 is held as an int, so
    // the any_cast below must name exactly int or it throws.
    const auto result =
        db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return 7; }, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(std::any_cast<int>(result), 7);
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA user_version"), "6");
    // WAL mode is recorded in the database file itself, so it still shows when the file is queried
    // by path.
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(columnsOf(db.databasePath(), "state"), (std::vector<std::string>{"key", "value", "redherring"}));
    EXPECT_EQ(columnsOf(db.databasePath(), "events"), kCurrentEventColumns);
}

TEST_F(PlumoDatabaseSupportTest, AFailingHookRollsTheSchemaBackAndTheNextUnitTriesAgain) {
    FailingDatabase db;
    db.failures = 1;
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 9);
    EXPECT_EQ(db.database(), nullptr);
    // SQLite reports 0 for a file whose version was never set, so the next open still sees a
    // database that has to be created.
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA user_version"), "0");
    EXPECT_TRUE(columnsOf(db.databasePath(), "state").empty());

    // Emptied so that the check after the second call cannot be answered by the first call's
    // error.
    error.reset();
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    EXPECT_FALSE(error);
    // One failed and one successful run on the same object: a failure is not remembered.
    EXPECT_EQ(db.creates, 2);
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA user_version"), "6");
}

TEST_F(PlumoDatabaseSupportTest, ABlockThatFailsOrThrowsLeavesNoTrace) {
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
            plumo::sql::execute(c, "INSERT INTO state VALUES ('a', 'b', NULL)");
            // The insert before this succeeded. Filling in the error is enough to have it rolled
            // back, even though the block returns normally.
            e = pf::Error{"mine", 3, ""};
            return {};
        },
        error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "mine");
    EXPECT_EQ(querySql(db.databasePath(), "SELECT COUNT(*) FROM state"), "0");

    error.reset();
    db.executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>&) -> std::any {
            plumo::sql::execute(c, "INSERT INTO state VALUES ('a', 'b', NULL)");
            // The exception does not reach the caller. Its name becomes the error domain, its
            // reason ends up in the message, and the code is 1.
            throw PlumoException("com.example.Boom", "went wrong");
        },
        error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.example.Boom");
    EXPECT_EQ(error->code, 1);
    EXPECT_NE(error->message.find("went wrong"), std::string::npos);
    EXPECT_EQ(querySql(db.databasePath(), "SELECT COUNT(*) FROM state"), "0");

    error.reset();
    db.executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
            // A failed statement only returns false here; the block has to turn it into an error
            // itself. It does so at once, since SQLite's last error belongs to the most recent
            // call on the connection.
            if (!plumo::sql::execute(c, "INSERT INTO nowhere VALUES (1)"))
                e = PlumoDatabaseSupport::prepareLastErrorForDatabase(c);
            return {};
        },
        error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.DatabaseError");
    EXPECT_EQ(error->code, 1); // SQLITE_ERROR
    EXPECT_NE(error->message.find("no such table"), std::string::npos);
}

TEST_F(PlumoDatabaseSupportTest, AnUnopenableFileLeavesNoConnection) {
    PlumoPublisherDatabase db("key");
    pf::createDirectories(db.databasePath()); // a folder where the file should be
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.DatabaseError");
    // SQLite can hand out a handle even when opening fails, so this shows that the failed one is
    // not kept.
    EXPECT_EQ(db.database(), nullptr);
}

class PlumoPublisherDatabaseTest : public plumo::test::PlumoTestEnv, public ::testing::WithParamInterface<int> {};

TEST_P(PlumoPublisherDatabaseTest, EveryOlderVersionUpgradesToTheCurrentLayoutKeepingItsRows) {
    const int version = GetParam();
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    // The fixture must exist before the first transaction, because a file found at that point is
    // upgraded and a missing one is created.
    ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, version));
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "6");
    EXPECT_EQ(columnsOf(path, "events"), kCurrentEventColumns);
    EXPECT_EQ(querySql(path, "SELECT key FROM state"), "keep");
    // Rows in events are expected from version 2 on; for version 1 only the state row is checked.
    // The old row has no value for pt, and querySql gives SQL NULL as the text "NULL".
    if (version >= 2) {
        EXPECT_EQ(querySql(path, "SELECT type FROM events"), "OLD");
        EXPECT_EQ(querySql(path, "SELECT pt FROM events"), "NULL");
    }
    if (version == 2) {
        EXPECT_EQ(querySql(path, "SELECT lo FROM events"), "NULL");
    }
}

// The 7 lies above the current version 6. Such a file must also end at 6 with the current columns
// and its rows intact.
INSTANTIATE_TEST_SUITE_P(OldVersions, PlumoPublisherDatabaseTest, ::testing::Values(1, 2, 3, 4, 5, 7));

TEST_F(PlumoDatabaseSupportTest, AFailedAlterRollsTheWholeUpgradeBack) {
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, 4));
    // From version 4 the upgrade adds adUnitId and later pt. With pt already present, the later
    // step fails after the earlier one has succeeded, which is the state a rollback has to undo.
    ASSERT_TRUE(runSql(path, {"ALTER TABLE events ADD pt TEXT"})); // set D's column is already there
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.DatabaseError");
    EXPECT_NE(error->message.find("duplicate column"), std::string::npos);
    // The stored version stays with the old layout, so a later open starts from version 4 again.
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    const auto cols = columnsOf(path, "events");
    EXPECT_EQ(std::count(cols.begin(), cols.end(), "adUnitId"), 0) << "set C was rolled back too";
    EXPECT_EQ(db.database(), nullptr);
}

} // namespace
