/*
 * Tests the key-value table and the tracking event table of the publisher database one operation
 * at a time. The fixture's inDb makes a database object for an API key, runs the given work inside
 * one transaction call and returns its result, so what one call wrote reaches the next only
 * through the file. It also leaves the file's path behind for raw SQL checks, which therefore have
 * to come after an inDb call. Writing under one key and reading under another shows how the hash
 * depends on the key.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

using plumo::test::querySql;

namespace {

class TablesFixture : public plumo::test::PlumoTestEnv {
protected:
    // Runs work in one unit of work of a publisher database made with the given API key.
    template <class F> auto inDb(const std::string& apiKey, F work) {
        PlumoPublisherDatabase db(apiKey);
        path = db.databasePath();
        std::optional<pf::Error> error;
        using R = decltype(work(db, nullptr));
        // The result travels through this captured variable, as the std::any of the transaction is
        // left empty. Its type comes from a decltype call with a null handle, which is never
        // evaluated, and it must be default constructible.
        R result{};
        db.executeInTransaction(
            [&](sqlite3* c, std::optional<pf::Error>&) -> std::any {
                result = work(db, c);
                return {};
            },
            error);
        // EXPECT is needed here, because a fatal ASSERT can only be used in a function that
        // returns void.
        EXPECT_FALSE(error);
        return result;
    }
    std::string path;
};

class PlumoKeyValueHashTableTest : public TablesFixture {};

TEST_F(PlumoKeyValueHashTableTest, ValuesCarryAHashOfValueAndHashString) {
    EXPECT_TRUE(inDb("key-1", [](PlumoAbstractDatabase& db, sqlite3* c) {
        // Three kinds of value are stored: ordinary text, text of blanks only, and no value at
        // all.
        return db.stateTable().putValue(std::string("hello"), "k", c) &&
               db.stateTable().putValue(std::string("  "), "blank", c) &&
               db.stateTable().putValue(std::nullopt, "none", c);
    }));
    // For this row the hash is the SHA-1 of "hello", then "key-1", then the suffix, joined without
    // separators. The row's own key "k" is not part of it.
    EXPECT_EQ(querySql(path, "SELECT redherring FROM state WHERE key = 'k'"),
              PlumoUtils::encodeToSha1(std::string("hello") + "key-1" + PlumoPublisherDatabase::kHashSuffix));
    // Text of blanks only gets no hash. querySql shows an SQL NULL as the word NULL.
    EXPECT_EQ(querySql(path, "SELECT redherring FROM state WHERE key = 'blank'"), "NULL");

    using Row = std::optional<PlumoKeyValueHashTable::Row>;
    // The check flag decides whether the hash is compared at all. Without it hashOk stays empty,
    // which is different from false.
    auto read = [&](const std::string& apiKey, const std::string& key, bool check) {
        return inDb(apiKey, [&](PlumoAbstractDatabase& db, sqlite3* c) {
            std::optional<pf::Error> e;
            Row r = db.stateTable().getValueForKey(key, c, check, e);
            EXPECT_FALSE(e);
            return r;
        });
    };
    EXPECT_EQ(read("key-1", "k", true)->hashOk, true);
    EXPECT_EQ(read("key-2", "k", true)->hashOk, false) << "another hash string";
    EXPECT_FALSE(read("key-2", "k", false)->hashOk.has_value());
    // A blank value carries no hash that could disagree, so it passes under any key, here one it
    // was not written with.
    EXPECT_EQ(read("key-2", "blank", true)->hashOk, true);
    // Absence has two levels: "none" has a row whose value is null, while "never" has no row at
    // all.
    EXPECT_FALSE(read("key-1", "none", true)->value.has_value());
    EXPECT_FALSE(read("key-1", "never", true).has_value());

    EXPECT_TRUE(inDb("key-1", [](PlumoAbstractDatabase& db, sqlite3* c) { return db.stateTable().removeKey("k", c); }));
    EXPECT_FALSE(read("key-1", "k", true).has_value());
}

class PlumoTrackingEventTableTest : public TablesFixture {
protected:
    using Events = std::optional<std::vector<PlumoTrackingEvent>>;
    Events readAll() {
        return inDb("k", [](PlumoAbstractDatabase& db, sqlite3* c) {
            std::optional<pf::Error> e;
            Events events = db.eventTable().getAllValuesFromDatabase(c, e);
            EXPECT_FALSE(e);
            return events;
        });
    }
    bool put(const PlumoTrackingEvent& event) {
        return inDb("k", [&](PlumoAbstractDatabase& db, sqlite3* c) { return db.eventTable().putValue(event, c); });
    }
};

TEST_F(PlumoTrackingEventTableTest, AFullEventRoundTrips) {
    EXPECT_FALSE(readAll().has_value()) << "an empty table gives no array and no error";
    PlumoTrackingEvent e;
    e.network = 2;
    e.timestamp = 1798761600123;
    e.groupId = "OFFERING";
    e.type = "IMPRESSION";
    e.platform = "IPAD";
    e.advertisingId = "AD";
    e.publisherId = "pub";
    e.advertiserId = "adv";
    e.paramater5 = "p5";
    e.data = "";
    e.reportingId = "rep";
    e.appId = "app";
    e.appVersion = "3.1";
    e.sdkVersion = "2.14.8";
    e.osVersion = "7.1";
    e.deviceModel = "ipad2.1";
    e.paramater1 = "p1";
    e.paramater2 = "p2";
    e.paramater3 = -3;
    // 2 to the power of 40 does not fit into 32 bits, and neither does the campaign id below, so a
    // narrowed column or binding would show up in the comparison.
    e.paramater4 = 1LL << 40;
    e.paramater6 = "p6";
    e.servingId = "srv";
    e.campaignId = 9876543210123LL;
    e.lo = 0;
    e.lu = 1;
    e.lx = -5;
    e.ly = 7;
    e.adUnitId = "GAMEWALL_AD";
    e.pt = "pass";
    ASSERT_TRUE(put(e));
    const auto events = readAll();
    ASSERT_TRUE(events && events->size() == 1);
    const auto& r = events->front();
    // The event was put in without a sequence number; the table assigns it, starting at 1.
    EXPECT_EQ(r.sequenceNumber, 1);
    EXPECT_EQ(r.timestamp, e.timestamp);
    EXPECT_EQ(r.groupId, "OFFERING");
    EXPECT_EQ(r.paramater5, "p5");
    EXPECT_EQ(r.paramater4, 1LL << 40);
    EXPECT_EQ(r.paramater3, -3);
    EXPECT_EQ(r.campaignId, 9876543210123LL);
    EXPECT_EQ(r.lo, 0);
    EXPECT_EQ(r.lx, -5);
    EXPECT_EQ(r.adUnitId, "GAMEWALL_AD");
    EXPECT_EQ(r.pt, "pass");
    // SQLite may keep a number as text whatever the column says, so the storage class it really
    // used is asked for.
    EXPECT_EQ(querySql(path, "SELECT typeof(p4) FROM events"), "integer");
}

TEST_F(PlumoTrackingEventTableTest, AbsentTextsAreNullAndGroupAndTypeAreRequired) {
    PlumoTrackingEvent e;
    e.groupId = "REWARD";
    e.type = "CLIENT_CLAIM";
    ASSERT_TRUE(put(e));
    // Absent and empty texts share one stored form, NULL. On the way back, optional fields such as
    // platform stay empty, while plain strings such as reportingId become "".
    EXPECT_EQ(querySql(path, "SELECT reportingId FROM events"), "NULL");
    const auto r = readAll()->front();
    EXPECT_FALSE(r.platform.has_value());
    EXPECT_FALSE(r.data.has_value());
    EXPECT_EQ(r.reportingId, "");
    EXPECT_EQ(r.pt, "");

    // Group and type are left out one at a time, so each is shown to be required by itself. The
    // refusal is a false from putValue, not a transaction error.
    PlumoTrackingEvent noGroup;
    noGroup.type = "X";
    EXPECT_FALSE(put(noGroup));
    PlumoTrackingEvent noType;
    noType.groupId = "REWARD";
    EXPECT_FALSE(put(noType));
}

TEST_F(PlumoTrackingEventTableTest, SentEventsAreDeletedByOneInList) {
    PlumoTrackingEvent e;
    e.groupId = "REWARD";
    e.type = "T";
    // Ten inserts into an empty table take the sequence numbers 1 to 10, which the numbers below
    // refer to.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(put(e));
    // Only the sequence numbers are filled in, since deletion goes by them alone.
    std::vector<PlumoTrackingEvent> sent(3);
    sent[0].sequenceNumber = 3;
    sent[1].sequenceNumber = 5;
    sent[2].sequenceNumber = 9;
    PlumoTrackingEventTable table("events");
    EXPECT_EQ(table.removeStatementFor(sent), "DELETE FROM events WHERE seqnum IN (3,5,9)");
    // An empty list must count as success and delete nothing, as the list of remaining rows below
    // confirms.
    EXPECT_TRUE(inDb("k", [&](PlumoAbstractDatabase& db, sqlite3* c) {
        return db.eventTable().removeEventsFromDatabase(c, sent) && db.eventTable().removeEventsFromDatabase(c, {});
    }));
    std::vector<std::int64_t> left;
    const auto all = readAll(); // kept: the loop must not run over a temporary's inside
    for (const auto& r : *all)
        left.push_back(r.sequenceNumber);
    EXPECT_EQ(left, (std::vector<std::int64_t>{1, 2, 4, 6, 7, 8, 10}));

    // A send round reads the first rows only, in the order of the full read.
    const auto firstThree = inDb("k", [](PlumoAbstractDatabase& db, sqlite3* c) {
        std::optional<pf::Error> e;
        // The limit counts rows, not sequence numbers: with 3 and 5 gone, the first three rows are
        // 1, 2 and 4.
        auto events = db.eventTable().getValuesFromDatabase(c, 3, e);
        EXPECT_FALSE(e);
        return events;
    });
    ASSERT_TRUE(firstThree);
    std::vector<std::int64_t> read;
    for (const auto& r : *firstThree)
        read.push_back(r.sequenceNumber);
    EXPECT_EQ(read, (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(firstThree->front().groupId, "REWARD");
}

TEST_F(PlumoTrackingEventTableTest, ARenamedTableWritesUnderItsNewNameAndRefusesNamesThatAreNoPlainIdentifier) {
    // This table object stands apart from the database's own eventTable(), which goes on using
    // "events", and merely borrows its connection.
    PlumoTrackingEventTable table("events");
    table.setTableName("events_v2");
    EXPECT_EQ(table.tableName(), "events_v2");
    PlumoTrackingEvent e;
    e.groupId = "REWARD";
    e.type = "T";
    EXPECT_TRUE(inDb("k", [&](PlumoAbstractDatabase&, sqlite3* c) {
        // The database creates only its own tables, so the renamed one has to be created before
        // the first put.
        return table.createTableInDatabase(c) && table.putValue(e, c);
    }));
    EXPECT_EQ(querySql(path, "SELECT type FROM events_v2"), "T");
    EXPECT_EQ(querySql(path, "SELECT COUNT(*) FROM events"), "0");

    // The name goes into every statement unquoted.
    for (const std::string& bad : std::vector<std::string>{"", "events; DROP TABLE state", "ev\"ents", "1events",
                                                           "sqlite_master", "events--", std::string(65, 'e')}) {
        // The names are empty, hold characters beyond letters, digits and underscore, start with a
        // digit, use SQLite's reserved prefix, or are 65 characters long. A refusal must leave the
        // old name in force.
        EXPECT_THROW(table.setTableName(bad), std::invalid_argument) << bad;
        EXPECT_EQ(table.tableName(), "events_v2") << bad;
        // The braces matter: with parentheses this statement would declare a new variable called
        // bad instead of building a table from it.
        EXPECT_THROW(PlumoTrackingEventTable{bad}, std::invalid_argument) << bad;
    }
}

TEST_F(PlumoTrackingEventTableTest, RowsFromAVersion3FileReadTheNewColumnsAsDefaults) {
    const std::string file = PlumoDatabaseSupport::databasePathForName("publisher");
    // The old file has to be in place, under the name the publisher database uses, before readAll
    // makes the first database object and opens it.
    ASSERT_TRUE(plumo::test::writeOldVersionFixture(file, 3));
    // front() is copied into r, so r stays valid after the temporary list is gone.
    const auto r = readAll()->front();
    EXPECT_EQ(r.type, "OLD");
    EXPECT_EQ(r.lo, 0);
    EXPECT_EQ(r.ly, 0);
    EXPECT_EQ(r.adUnitId, "");
    EXPECT_EQ(r.campaignId, 0);
}

} // namespace
