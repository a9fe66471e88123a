/*
 * Tests the SDK's database layer on real SQLite files: creating, upgrading, running units of work
 * and recovering when a file is damaged, cannot be upgraded or disappears. Nearly every test
 * prepares a file at the database's path, runs a block through executeInTransaction() and then
 * inspects the file over a separate connection with querySql() and columnsOf(). Opening is lazy,
 * so the first unit is what triggers the create, upgrade or move-aside under test, and its error
 * parameter carries the outcome. The parameterized suites run one body over a table of prepared
 * files, several of them for the publisher and the advertiser database alike.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"
#include "PlumoSdk/Common/Database/PlumoAbstractStateStore.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

using plumo::test::columnsOf;
using plumo::test::querySql;
using plumo::test::runSql;

namespace {

// The order counts, since the vectors are compared whole. The columns up to data come from version
// 2, and the others follow in the order the later versions append them, ending with adUnitId from
// version 5 and pt from version 6. A newly created table must therefore list them just as an
// upgraded one ends up.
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
    FailingDatabase() : PlumoAbstractDatabase("publisher", 6, "h") {}
    int failures = 0;
    int creates = 0;

protected:
    std::optional<pf::Error> onCreateDatabase(sqlite3* db) override {
        ++creates;
        // The base hook runs first so that there are real tables to roll back when the failure is
        // returned.
        auto error = PlumoAbstractDatabase::onCreateDatabase(db); // tables are made, then rolled back
        // With failures at 1 the first call fails and leaves 0; the second compares 0 and
        // succeeds. The counter then goes below zero, which keeps later calls succeeding.
        if (failures-- > 0)
            return pf::Error{"test", 9, "hook failed"};
        return error;
    }
};

class PlumoDatabaseSupportTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoDatabaseSupportTest, AMissingFileIsCreatedAtTheCurrentVersionInWalMode) {
    PlumoPublisherDatabase db("key");
    EXPECT_EQ(db.databasePath(), pf::joinPath(pf::Sandbox::documentsPath(), ".plumo/publisher.db"));
    // Constructing the object touches no file; the first unit of work creates it.
    EXPECT_FALSE(pf::fileExists(db.databasePath()));
    std::optional<pf::Error> error;
    const auto result =
        db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return 7; }, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(std::any_cast<int>(result), 7);
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA user_version"), "6");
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
    // A failed creation also gives up the connection, so the next unit starts again from opening
    // the file.
    EXPECT_EQ(db.database(), nullptr);
    // 0 is SQLite's value for a file that was never labelled, so the version was rolled back or
    // never written, along with the tables.
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA user_version"), "0");
    EXPECT_TRUE(columnsOf(db.databasePath(), "state").empty());

    error.reset();
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(db.creates, 2);
    EXPECT_EQ(querySql(db.databasePath(), "PRAGMA user_version"), "6");
}

TEST_F(PlumoDatabaseSupportTest, ABlockThatFailsOrThrowsLeavesNoTrace) {
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
            plumo::sql::execute(c, "INSERT INTO state VALUES ('a', 'b', NULL)");
            // A block reports failure by setting the error, whatever it returns. The insert before
            // it succeeded and must still be undone.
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
            // An exception does not leave executeInTransaction(): its name becomes the error's
            // domain, its reason goes into userInfo, and the code is 1.
            throw PlumoException("com.example.Boom", "went wrong");
        },
        error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.example.Boom");
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->userInfo, (std::map<std::string, std::string>{{"exceptionReason", "went wrong"}}));
    EXPECT_EQ(querySql(db.databasePath(), "SELECT COUNT(*) FROM state"), "0");

    error.reset();
    db.executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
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

// Whatever a statement turns out to compute, it is stopped past its budget and the unit fails cleanly.
TEST_F(PlumoDatabaseSupportTest, AStatementPastItsBudgetIsStopped) {
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
            // The recursion has no end condition, so COUNT(*) would never return. Only the
            // statement budget can end it, and SQLite reports that as SQLITE_INTERRUPT.
            if (!plumo::sql::execute(c, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                        "SELECT COUNT(*) FROM c"))
                e = PlumoDatabaseSupport::prepareLastErrorForDatabase(c);
            return {};
        },
        error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQLITE_INTERRUPT) << error->description();
    // The connection goes on serving ordinary work, each statement with a fresh budget.
    for (int i = 0; i < 3; ++i) {
        error.reset();
        db.executeInTransaction(
            [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
                // The same recursion, but finite at 100000 rows. Running it three times shows that
                // the work of earlier statements is not charged to later ones.
                if (!plumo::sql::execute(c, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                            "WHERE x < 100000) SELECT COUNT(*) FROM c"))
                    e = PlumoDatabaseSupport::prepareLastErrorForDatabase(c);
                return {};
            },
            error);
        EXPECT_FALSE(error) << error->description();
    }
    // A statement that was stopped says nothing about the file, so it must not be treated as
    // damaged.
    EXPECT_TRUE(db.setAsidePaths().empty());
}

TEST_F(PlumoDatabaseSupportTest, AnUnopenableFileLeavesNoConnection) {
    PlumoPublisherDatabase db("key");
    pf::createDirectories(db.databasePath()); // a folder where the file should be
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.DatabaseError");
    EXPECT_EQ(db.database(), nullptr);
    EXPECT_TRUE(db.setAsidePaths().empty()) << "a file that cannot be opened is not a damaged one";
    // The folder must still be at the path: failing to open it neither removes nor renames it.
    EXPECT_TRUE(pf::isDirectory(db.databasePath()));
}

class PlumoPublisherDatabaseTest : public plumo::test::PlumoTestEnv, public ::testing::WithParamInterface<int> {};

// Each fixture holds one state row and, from version 2, one event. The first unit has to bring the
// file to version 6 without losing either.
TEST_P(PlumoPublisherDatabaseTest, EveryOlderVersionUpgradesToTheCurrentLayoutKeepingItsRows) {
    const int version = GetParam();
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, version));
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "6");
    EXPECT_EQ(columnsOf(path, "events"), kCurrentEventColumns);
    EXPECT_EQ(querySql(path, "SELECT key FROM state"), "keep");
    // Version 1 had no event table, so there is no old event to look for.
    if (version >= 2) {
        EXPECT_EQ(querySql(path, "SELECT type FROM events"), "OLD");
        EXPECT_EQ(querySql(path, "SELECT pt FROM events"), "NULL");
    }
    // The column lo arrived with version 4, so a row written under version 2 must read NULL there
    // and not some default.
    if (version == 2) {
        EXPECT_EQ(querySql(path, "SELECT lo FROM events"), "NULL");
    }
}

// 6 is left out because it needs no upgrade. 7 stands for a file with a newer label whose layout
// still fits: it is accepted and labelled 6 again.
INSTANTIATE_TEST_SUITE_P(OldVersions, PlumoPublisherDatabaseTest, ::testing::Values(1, 2, 3, 4, 5, 7),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// --- Damaged files

std::string logText() {
    PlumoLogger::cleanup();
    return pf::readFileText(pf::joinPath(PlumoLogger::logStorePath(), "plumo.log")).value_or("");
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search goes on one character after the last match, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Any name other than "publisher" gives the advertiser database, so a misspelt side would not be
// noticed here.
std::unique_ptr<PlumoAbstractDatabase> openSide(const std::string& side) {
    if (side == "publisher")
        return std::make_unique<PlumoPublisherDatabase>("key");
    return std::make_unique<PlumoAdvertiserDatabase>("key");
}

struct DamageCase {
    const char* name;
    // Leaves a damaged file at path (its WAL companion beside it where the case has one).
    std::function<void(const std::string& path)> damage;
};

// An ASSERT macro leaves the function with a plain return, so it needs a void one. For the same
// reason a failure here ends only this helper and not the test that called it.
void writeBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(pf::writeFileAtomically(path, bytes));
}

const DamageCase kDamageCases[] = {
    {"RandomBytes",
     [](const std::string& path) {
         std::string junk;
         // The bytes follow a fixed formula, so a failing run can be repeated exactly. They begin
         // 13, 151, and so lack the text every SQLite file starts with.
         for (int i = 0; i < 8192; ++i)
             junk.push_back(static_cast<char>((i * 7919 + 13) % 251));
         writeBytes(path, junk);
         // Gives the file a companion, to check that the two are moved together.
         writeBytes(path + "-wal", "not a wal");
     }},
    {"Truncated",
     [](const std::string& path) {
         ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, 6));
         // 200 rows of 200 characters spread the table over many pages. Cutting the file to a
         // third keeps the header with its version label but loses pages the header still counts.
         std::vector<std::string> rows;
         for (int i = 0; i < 200; ++i)
             rows.push_back("INSERT INTO state VALUES ('k" + std::to_string(i) + "', '" + std::string(200, 'v') +
                            "', NULL)");
         ASSERT_TRUE(plumo::test::runSql(path, rows));
         auto bytes = *pf::readFileBytes(path);
         // Makes sure that the third that is kept is at least 4000 bytes, so the header survives
         // and the case does not turn into one of an almost empty file.
         ASSERT_GT(bytes.size(), 12000u);
         bytes.resize(bytes.size() / 3);
         ASSERT_TRUE(pf::writeFileAtomically(path, bytes));
     }},
    // Sound files at the current version whose schema the SDK never made: reading them would run
    // whatever statements they carry.
    {"StateIsAnEndlessView",
     [](const std::string& path) {
         // x counts up from 1, so the condition x < 0 never holds: a read of this view yields no
         // row and never finishes. It does offer the expected three column names, so checking
         // names alone would let it pass.
         ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, 6));
         ASSERT_TRUE(plumo::test::runSql(
             path,
             {"DROP TABLE state", "CREATE VIEW state AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                  "FROM c) SELECT 'k' AS key, 'v' AS value, x AS redherring FROM c WHERE x < 0"}));
     }},
    {"TriggerOnState",
     [](const std::string& path) {
         // Both tables have the right columns here; the trigger is the only thing foreign to the
         // schema. Each insert into state would empty the events table.
         ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, 6));
         ASSERT_TRUE(
             plumo::test::runSql(path, {"CREATE TRIGGER spin AFTER INSERT ON state BEGIN DELETE FROM events; END"}));
     }},
    {"StateWithoutItsColumns",
     [](const std::string& path) {
         // The table name and the version label are right, and only the columns give this file
         // away.
         ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, 6));
         ASSERT_TRUE(plumo::test::runSql(path, {"DROP TABLE state", "CREATE TABLE state (other TEXT)"}));
     }},
};

class PlumoDamagedDatabaseTest : public plumo::test::PlumoTestEnv,
                                 public ::testing::WithParamInterface<std::tuple<std::string, DamageCase>> {};

TEST_P(PlumoDamagedDatabaseTest, IsMovedAsideWithItsWalAndAFreshOneServes) {
    const auto& [side, damage] = GetParam();
    const std::string path = PlumoDatabaseSupport::databasePathForName(side);
    damage.damage(path);
    // Read before the database opens the path, because afterwards the bytes have to be found
    // unchanged under the new name.
    const auto original = *pf::readFileBytes(path);
    const bool hadWal = pf::fileExists(path + "-wal");
    // The move must be logged even with debug logging off.
    PlumoLogger::setDebugEnabled(false);

    auto db = openSide(side);
    std::optional<pf::Error> error;
    // One call does it all: the damaged file is detected and moved, a new one is created, and the
    // block runs on it. The caller sees its own result and no error.
    const auto result = db->executeInTransaction(
        [](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
            if (!plumo::sql::execute(c, "INSERT INTO state VALUES ('fresh', 'x', NULL)"))
                e = PlumoDatabaseSupport::prepareLastErrorForDatabase(c);
            return 1;
        },
        error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(std::any_cast<int>(result), 1);
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "6");
    EXPECT_EQ(columnsOf(path, "events"), kCurrentEventColumns);
    // Only the row just inserted is there; nothing was carried over from the damaged file.
    EXPECT_EQ(querySql(path, "SELECT COUNT(*) FROM state"), "1");

    ASSERT_EQ(db->setAsidePaths().size(), 1u);
    const std::string aside = db->setAsidePaths()[0];
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(aside.rfind(path + ".damaged-20", 0), 0u) << aside;
    EXPECT_EQ(*pf::readFileBytes(aside), original) << "the damaged file is kept as it was";
    if (hadWal) {
        EXPECT_TRUE(pf::fileExists(aside + "-wal"));
    }
    EXPECT_EQ(countOf(logText(), "moved aside to " + aside), 1u);

    // The next object opens the fresh file without setting anything aside.
    auto again = openSide(side);
    error.reset();
    again->executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(again->setAsidePaths().empty());
}

// Two sides times five kinds of damage make ten tests. The generated names join the two parts with
// an underscore, since gtest wants names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSides, PlumoDamagedDatabaseTest,
                         ::testing::Combine(::testing::Values("publisher", "advertiser"),
                                            ::testing::ValuesIn(kDamageCases)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// A database whose upgrade runs one statement more, which fails as often as asked.
class FailingUpgradeDatabase : public PlumoPublisherDatabase {
public:
    FailingUpgradeDatabase() : PlumoPublisherDatabase("key") {}
    int failures = 0;

protected:
    std::optional<pf::Error> onUpgradeDatabase(sqlite3* db, int oldVersion, int newVersion) override {
        // The real upgrade goes first, so that its added columns are already in the transaction
        // when the extra statement fails.
        if (auto error = PlumoPublisherDatabase::onUpgradeDatabase(db, oldVersion, newVersion))
            return error;
        // The counter is tested before the statement, so once it is used up the ALTER is not run
        // at all and the upgrade behaves like that of the base class.
        if (failures-- > 0 && !plumo::sql::execute(db, "ALTER TABLE missing ADD x TEXT"))
            return prepareLastErrorForDatabase(db);
        return std::nullopt;
    }
};

// A file that can be read but cannot be brought to the current schema. Unlike a DamageCase it must
// stay in place.
struct UnupgradableCase {
    const char* name;
    std::function<void(const std::string& path)> write;
};

const UnupgradableCase kUnupgradableCases[] = {
    {"NewerLabelWithAForeignLayout",
     [](const std::string& path) {
         // A newer label is not refused as such, as a version 7 file with the known columns is
         // taken. Here state has a column k in place of key and there is no events table.
         ASSERT_TRUE(runSql(
             path, {"CREATE TABLE state (k TEXT)", "INSERT INTO state VALUES ('keep')", "PRAGMA user_version = 9"}));
     }},
    {"OlderLabelMissingATable",
     [](const std::string& path) {
         // Label 3 promises an events table. Without it the upgrade has nothing to add its columns
         // to.
         ASSERT_TRUE(runSql(path, {"CREATE TABLE state (key STRING PRIMARY KEY, value TEXT, redherring TEXT)",
                                   "INSERT INTO state VALUES ('keep', '', NULL)", "PRAGMA user_version = 3"}));
     }},
};

class PlumoUnupgradableDatabaseTest : public plumo::test::PlumoTestEnv,
                                      public ::testing::WithParamInterface<UnupgradableCase> {};

// The file holds the advertiser's points, the waiting rewards and the paid-claims record: a schema it
// cannot take is no reason to lose them.
TEST_P(PlumoUnupgradableDatabaseTest, StaysWhereItIsUnchangedAndEachUnitTriesAgain) {
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    GetParam().write(path);
    const auto original = *pf::readFileBytes(path);
    PlumoPublisherDatabase db("key");
    // The second round shows that the first left nothing behind that would let a later unit
    // through or cause the file to be moved.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<pf::Error> error;
        db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
        ASSERT_TRUE(error) << "attempt " << attempt;
        EXPECT_EQ(error->domain, "com.plumo.sdk.DatabaseError");
        EXPECT_EQ(db.database(), nullptr);
    }
    EXPECT_TRUE(db.setAsidePaths().empty());
    // Equal bytes rule out more than changed rows: a switch to WAL mode, for one, would already
    // show, since SQLite records it in the file header.
    EXPECT_EQ(*pf::readFileBytes(path), original);
    EXPECT_EQ(querySql(path, "SELECT COUNT(*) FROM state"), "1");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlumoUnupgradableDatabaseTest, ::testing::ValuesIn(kUnupgradableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoDatabaseSupportTest, AFailingUpgradeStatementRollsBackAndTheNextStartUpgrades) {
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, 2));
    const auto columnsBefore = columnsOf(path, "events");
    {
        FailingUpgradeDatabase db;
        db.failures = 1;
        std::optional<pf::Error> error;
        db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "com.plumo.sdk.DatabaseError");
        EXPECT_NE(error->message.find("no such table"), std::string::npos) << error->message;
        EXPECT_TRUE(db.setAsidePaths().empty());
        // Label and columns have to go back together. With one undone and not the other, the next
        // upgrade would begin from a state the label does not describe.
        EXPECT_EQ(querySql(path, "PRAGMA user_version"), "2");
        EXPECT_EQ(columnsOf(path, "events"), columnsBefore) << "the columns added before the failure are gone";
    }
    PlumoPublisherDatabase db("key");
    std::optional<pf::Error> error;
    db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "6");
    EXPECT_EQ(columnsOf(path, "events"), kCurrentEventColumns);
    EXPECT_EQ(querySql(path, "SELECT key FROM state"), "keep");
    EXPECT_EQ(querySql(path, "SELECT type FROM events"), "OLD");
}

// said is the text the log must show directly after the path, which tells a deleted file from a
// replaced one.
struct GoneWhileOpenCase {
    const char* name;
    std::function<void(const std::string& path)> act;
    const char* said;
};

const GoneWhileOpenCase kGoneWhileOpenCases[] = {
    {"Deleted", [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); }, " was deleted while in use"},
    {"ReplacedByJunk", [](const std::string& path) { writeBytes(path, std::string(4096, 'j')); },
     " was replaced while in use"},
};

class PlumoDatabaseGoneWhileOpenTest : public plumo::test::PlumoTestEnv,
                                       public ::testing::WithParamInterface<GoneWhileOpenCase> {};

TEST_P(PlumoDatabaseGoneWhileOpenTest, IsNoticedAtTheNextWriteLoggedAndKeepsItsState) {
    const auto& c = GetParam();
    PlumoLogger::setDebugEnabled(false);
    auto db = std::make_shared<PlumoPublisherDatabase>("key");
    const std::string path = db->databasePath();
    PlumoPublisherStateStore store(db);
    // savePaidClaim() returns an error or nothing, so false means the claim was recorded.
    ASSERT_FALSE(store.savePaidClaim("sig-before", 1, 0));
    c.act(path);

    // This write comes after the file is gone. It must succeed all the same and put the loss in
    // the log exactly once.
    ASSERT_FALSE(store.savePaidClaim("sig-after", 2, 0));
    EXPECT_EQ(countOf(logText(), std::string("Database ") + path + c.said), 1u) << logText();
    // A signature already recorded is refused with code 8, which proves that the claim from before
    // the loss is still known.
    const auto replay = store.savePaidClaim("sig-before", 1, 0);
    ASSERT_TRUE(replay) << "the record of paid claims went on";
    EXPECT_EQ(replay->code, 8);

    // The next start reads both from the file at the path.
    PlumoPublisherStateStore next(std::make_shared<PlumoPublisherDatabase>("key"));
    std::optional<pf::Error> error;
    EXPECT_EQ(next.loadPaidClaims(error), (nlohmann::json{{"sig-after", 2}, {"sig-before", 1}}));
    EXPECT_FALSE(error);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlumoDatabaseGoneWhileOpenTest, ::testing::ValuesIn(kGoneWhileOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose label lags behind its columns: label is the version it claims, and alreadyApplied
// holds the statements of later versions that were run on it anyway.
struct HalfAppliedCase {
    const char* name;
    int label;
    std::vector<std::string> alreadyApplied;
};

class PlumoHalfAppliedUpgradeTest : public plumo::test::PlumoTestEnv,
                                    public ::testing::WithParamInterface<std::tuple<std::string, HalfAppliedCase>> {};

TEST_P(PlumoHalfAppliedUpgradeTest, FinishesWithoutAddingAColumnTwiceAndKeepsTheRows) {
    const auto& [side, c] = GetParam();
    const std::string path = PlumoDatabaseSupport::databasePathForName(side);
    // The fixture for version 1 has no events table, but this case needs one that already exists.
    // It is therefore written as version 2 and relabelled 1 below.
    ASSERT_TRUE(plumo::test::writeOldVersionFixture(path, c.label == 1 ? 2 : c.label));
    ASSERT_TRUE(runSql(path, c.alreadyApplied));
    // The label is set last because the fixture writes its own. For the label 1 case this turns 2
    // back into 1.
    ASSERT_TRUE(runSql(path, {"PRAGMA user_version = " + std::to_string(c.label)}));

    auto db = openSide(side);
    std::optional<pf::Error> error;
    db->executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_TRUE(db->setAsidePaths().empty());
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "6");
    EXPECT_EQ(columnsOf(path, "events"), kCurrentEventColumns);
    EXPECT_EQ(querySql(path, "SELECT key FROM state"), "keep");
    EXPECT_EQ(querySql(path, "SELECT type FROM events"), "OLD");
}

// With label 5 and pt present, the step to version 6 would add pt again, which SQLite refuses as a
// duplicate column. The last case has two of the thirteen columns of version 3, so the upgrade
// must add just the other eleven, and in order, for the column list to match.
INSTANTIATE_TEST_SUITE_P(
    BothSides, PlumoHalfAppliedUpgradeTest,
    ::testing::Combine(::testing::Values("publisher", "advertiser"),
                       ::testing::Values(HalfAppliedCase{"Label5WithPt", 5, {"ALTER TABLE events ADD pt TEXT"}},
                                         HalfAppliedCase{
                                             "Label4WithAdUnitId", 4, {"ALTER TABLE events ADD adUnitId TEXT"}},
                                         HalfAppliedCase{"Label1WithTheEventTable", 1, {}},
                                         HalfAppliedCase{"Label2WithPartOfSetA",
                                                         2,
                                                         {"ALTER TABLE events ADD reportingId TEXT",
                                                          "ALTER TABLE events ADD appId TEXT"}})),
    [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

} // namespace
