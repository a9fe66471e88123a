/*
 * Checks the table that records which app sent the user to which other app, first as a plain
 * object, then through the static PlumoPromoHelper calls that keep it in the shared keychain item.
 * The helper tests mostly put a table into the item as JSON text, let the helper read it in, make
 * a call and compare the answer, often with the item parsed afresh. A record holds the id of the
 * sending app and an exchange rate. The helper's state is static and outlives a test, so it has to
 * be reset before another table can be tried.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Services/Keychain.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoConnections.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

// This app's promo id is "y4corvo"; the other app is "y4drum".
class PlumoConnectionsTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        writeInfoPlist({{"y4corvo"}});
        // Static state left by an earlier test would otherwise answer for this one. The plist with
        // this app's promo id is already in place here.
        PlumoPromoHelper::resetForTests();
    }
    void TearDown() override {
        // Cleared while the base environment still stands, the reverse of the order in SetUp.
        PlumoPromoHelper::resetForTests();
        PlumoTestEnv::TearDown();
    }

    // What another app of the family wrote into the shared item, read in again.
    static void shared(const nlohmann::json& table) {
        // This write goes past the helper, so initConnections has to follow before the helper
        // answers from the new table.
        PlumoUtils::setKeychainConnections(table.dump());
        PlumoPromoHelper::initConnections();
    }
    // Reads the item itself and not the helper's memory, so it shows what was really written out.
    // The parse throws on text that is not JSON, so the item must hold a table by then.
    static nlohmann::json stored() { return nlohmann::json::parse(PlumoUtils::getKeychainConnections()); }
};

TEST_F(PlumoConnectionsTest, TableParsesAndWritesOnlyWhenChanged) {
    PlumoConnections table;
    table.parse(std::string(R"({"y4drum":{"appId":"y4corvo","er":1.5}})"));
    // Parsing a table does not count as a change, so there is nothing to write back.
    EXPECT_EQ(table.toJson(), std::nullopt);
    // Blank text, broken text and valid JSON that is no object all leave the table parsed earlier
    // in place.
    for (const char* bad : {"", "   ", "not json", "[1,2]"})
        table.parse(std::string(bad));
    ASSERT_TRUE(table.getAppConnection("y4drum"));
    EXPECT_EQ(PlumoConnections::exchangeRateOf(*table.getAppConnection("y4drum")), 1.5f);
    EXPECT_EQ(table.getAppConnection("y4flute"), std::nullopt);
    // Setting a single record does mark the table as changed, so toJson now has a value.
    table.setAppConnection("y4flute", {{"appId", "rejected"}, {"er", 0}});
    EXPECT_EQ(nlohmann::json::parse(*table.toJson())["y4flute"]["appId"], "rejected");
    // A record of unexpected types reads as empty rather than failing.
    EXPECT_EQ(PlumoConnections::appIdOf({{"appId", 7}}), "");
    // A rate given as text is not converted: "2" reads as 0, not 2.
    EXPECT_EQ(PlumoConnections::exchangeRateOf({{"er", "2"}}), 0.0f);
}

// A whole table given keeps the written state apart: only a change is written back.
TEST_F(PlumoConnectionsTest, AGivenTableIsWrittenOnlyWhenMarkedChanged) {
    PlumoConnections table;
    table.setConnections({{"y4drum", {{"appId", "y4corvo"}, {"er", 2}}}});
    EXPECT_EQ(table.toJson(), std::nullopt);
    table.setConnections(nlohmann::json::array({1, 2}));
    ASSERT_TRUE(table.getAppConnection("y4drum")) << "not a table: the old one stays";
    // The mark alone decides whether toJson gives a text. It is called twice below with the mark
    // still standing, so writing out does not clear it; setChanged(false) does.
    table.setChanged(true);
    ASSERT_TRUE(table.toJson());
    EXPECT_EQ(nlohmann::json::parse(*table.toJson()), table.connections());
    table.setChanged(false);
    EXPECT_EQ(table.toJson(), std::nullopt);
}

TEST_F(PlumoConnectionsTest, IsAppConnected) {
    const nlohmann::json none = nlohmann::json::object();
    const nlohmann::json click = {{"appId", "y4corvo"}, {"er", 2.0}};
    const nlohmann::json rejected = {{"appId", "rejected"}, {"er", 0}};
    const nlohmann::json ownToDrum = {{"appId", "y4drum"}, {"er", 1.0}, {"legacy", "true"}};
    // Each row gives the shared table beforehand, the autoConnect flag, the expected answer and
    // drum's record afterwards. A record naming this app connects, unless this app's own record
    // names drum: that loop is rewritten as rejected with rate 0. With autoConnect, a missing or
    // rejected record is claimed at the rate passed in, 3.0, but a record naming a third app is
    // left as it is.
    const struct {
        const char* name;
        nlohmann::json table;
        bool autoConnect;
        bool connected;
        nlohmann::json drumAfter; // null: no record
    } cases[] = {
        {"no record", none, false, false, nullptr},
        {"no record, auto", none, true, true, {{"appId", "y4corvo"}, {"er", 3.0}}},
        {"clicked here", {{"y4drum", click}}, false, true, click},
        {"loop: the two name each other", {{"y4drum", click}, {"y4corvo", ownToDrum}}, true, false, rejected},
        {"sent by another app",
         {{"y4drum", {{"appId", "y4flute"}, {"er", 1}}}},
         true,
         false,
         {{"appId", "y4flute"}, {"er", 1}}},
        {"rejected, auto claims it", {{"y4drum", rejected}}, true, true, {{"appId", "y4corvo"}, {"er", 3.0}}},
        {"no record, auto, but drum sent this app", {{"y4corvo", ownToDrum}}, true, false, nullptr},
    };
    for (const auto& c : cases) {
        PlumoPromoHelper::resetForTests();
        shared(c.table);
        EXPECT_EQ(PlumoPromoHelper::isAppConnected("y4drum", c.autoConnect, 3.0f), c.connected) << c.name;
        const auto table = stored();
        // The contains check comes first because a lookup with [] on a const json needs the key to
        // exist. Numbers compare by value, so a rate of 1 equals 1.0.
        EXPECT_EQ(table.contains("y4drum") ? table["y4drum"] : nlohmann::json(nullptr), c.drumAfter) << c.name;
    }
    // An empty app id is never claimed, even with autoConnect.
    EXPECT_FALSE(PlumoPromoHelper::isAppConnected("", true, 1.0f));
}

TEST_F(PlumoConnectionsTest, ClicksAndPendingClicksRespectLoops) {
    shared({{"y4corvo", {{"appId", "y4drum"}, {"er", 1.0}, {"legacy", "true"}}}});
    EXPECT_FALSE(PlumoPromoHelper::markOfferClick("y4drum", 2.0f)); // drum sent this app
    EXPECT_FALSE(PlumoPromoHelper::hasPendingClick("y4drum"));
    EXPECT_TRUE(PlumoPromoHelper::markOfferClick("y4flute", 2.0f));
    EXPECT_TRUE(PlumoPromoHelper::hasPendingClick("y4flute"));
    // The click went straight into the shared item, with this app as the sender and the rate
    // passed in.
    EXPECT_EQ(stored()["y4flute"], nlohmann::json({{"appId", "y4corvo"}, {"er", 2.0}}));
    // The legacy mark is a text; reading it never fails.
    EXPECT_EQ(PlumoPromoHelper::getConnectionAppId("y4corvo"), "");
    EXPECT_EQ(PlumoPromoHelper::getConnectionAppId("y4flute"), "y4corvo");
    EXPECT_EQ(PlumoPromoHelper::getExchangeRate("y4flute"), 2.0f);
}

TEST_F(PlumoConnectionsTest, SharedFileIsTheUsersOnlyAndReadAgainOnInit) {
    PlumoPromoHelper::initConnections();
    EXPECT_TRUE(PlumoPromoHelper::markOfferRejected());
    const auto path = pf::Keychain::itemPath(PlumoUtils::getKeychainAccessGroup(), PlumoUtils::getKeychainServiceId(),
                                             "plumoConnections");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    // The mask keeps the nine read, write and execute bits. Only the owner's read and write may be
    // set, which is mode 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Another app of the user's adds a record; the next start or resume sees it.
    auto table = stored();
    // The record is added to the table just read, so what markOfferRejected stored stays in it.
    table["y4drum"] = {{"appId", "y4corvo"}, {"er", 1.0}};
    shared(table);
    EXPECT_EQ(PlumoPromoHelper::getConnectionAppId("y4drum"), "y4corvo");
    EXPECT_TRUE(PlumoPromoHelper::markOfferRejected()); // done before
}

// Known family ids are translated; an unknown id or one that is already a promo id comes back
// unchanged, so mapping an id twice gives the same result as mapping it once.
TEST_F(PlumoConnectionsTest, FamilyAppIdsMapToTheirPromoIds) {
    const std::pair<const char*, const char*> cases[] = {{"plumomurrel", "y4murrel"},
                                                         {"com.y4vontal.velhavenlite", "y4velhavenlite"},
                                                         {"plumounknown", "plumounknown"},
                                                         {"y4murrel", "y4murrel"}};
    for (const auto& [id, promoId] : cases)
        EXPECT_EQ(PlumoPromoHelper::getMappedPromoAppId(id), promoId) << id;
}

} // namespace
