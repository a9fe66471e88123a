/*
 * Tests the static facade an app calls, mostly by looking at what reaches the shared grid. Few of
 * these tests start the library: settings such as player, birth year and push payload are passed
 * on without a start, while operations that show or refresh something answer nothing until then.
 * The system version is changed through the device facts, since some answers depend on it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"

#include "VelhavenTestEnv.h"

class Y4VelhavenTest : public corvo::test::VelhavenTestEnv {
protected:
    // Copies the current facts and changes the version alone, so the device type and scale stay as
    // they were.
    static void setSystemVersion(const std::string& version) {
        pf::DeviceFacts facts = pf::Device::current();
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
    }
};

// The grid is first given a page, a request in progress and a provider list. The empty answers can
// then be put down to the missing start and not to missing data.
TEST_F(Y4VelhavenTest, BeforeStartTheGuardedOperationsAnswerNothing) {
    m_grid->setHtmlAppsGridUrl(std::string("http://grid.example/apps"));
    m_grid->setGridUpdateInProgress(Y4AsyncHttpRequest::initWithStringURL("http://grid.example/"));
    m_grid->setVastAdProvidersList(std::make_shared<const nlohmann::json>(nlohmann::json{"vastA", "vastB"}));
    EXPECT_FALSE(Y4Velhaven::isStarted());
    EXPECT_EQ(Y4Velhaven::getGridButton(), nullptr);
    EXPECT_EQ(Y4Velhaven::getGridButtonImage(), nullptr);
    EXPECT_FALSE(Y4Velhaven::showAppsGridViewIfAvailable());
    EXPECT_FALSE(Y4Velhaven::showPendingNewsIfAvailable());
    EXPECT_FALSE(Y4Velhaven::isGridUpdateInProgress());
    const double lastCheck = m_grid->lastDateCheck();
    Y4Velhaven::forceGridRefresh();
    // Leaves time for a delayed refresh, so that the unchanged date proves that none was
    // scheduled.
    runFor(1);
    EXPECT_FALSE(core()->shouldReloadGridFromFileIfNoRefresh());
    EXPECT_EQ(m_grid->lastDateCheck(), lastCheck);
    // The provider list is not guarded by the start and comes straight from the grid.
    ASSERT_TRUE(Y4Velhaven::getVastAdProviders());
    EXPECT_EQ(*Y4Velhaven::getVastAdProviders(), (nlohmann::json{"vastA", "vastB"})) << "read from the grid";
    EXPECT_EQ(Y4Velhaven::getLibVersion(), "5.7.1");
}

TEST_F(Y4VelhavenTest, RateRequestFromSystem10Point3) {
    setSystemVersion("10.2");
    EXPECT_FALSE(Y4Velhaven::requestRateAppIfAppropriate());
    EXPECT_EQ(pf::StoreReview::requestCount(), 0);
    setSystemVersion("10.3");
    EXPECT_TRUE(Y4Velhaven::requestRateAppIfAppropriate());
    // The major number has to be compared first: 11.0.2 qualifies although its minor number 0 is
    // below 3.
    setSystemVersion("11.0.2");
    EXPECT_TRUE(Y4Velhaven::requestRateAppIfAppropriate());
    // Two requests, since the refusal at 10.2 did not reach the system.
    EXPECT_EQ(pf::StoreReview::requestCount(), 2);
}

TEST_F(Y4VelhavenTest, UserFactsOnlyWhenMeaningful) {
    // A year of -1 and a gender of 0 mean nothing was given and leave the grid as it was. A real
    // year is kept as text, ready to be a request parameter.
    Y4Velhaven::setBirthYear(-1);
    Y4Velhaven::setGender(0);
    EXPECT_FALSE(m_grid->getAgeGateYearParameter());
    EXPECT_EQ(m_grid->getUsersGender(), 0);
    Y4Velhaven::setBirthYear(1990);
    Y4Velhaven::setGender(2);
    EXPECT_EQ(m_grid->getAgeGateYearParameter(), std::optional<std::string>("1990"));
    EXPECT_EQ(m_grid->getUsersGender(), 2);
}

TEST_F(Y4VelhavenTest, PushReceivedMode) {
    // The file has to exist, because push mode back-dates it and the test reads its modification
    // date further down.
    ASSERT_TRUE(pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), std::string("{}")));
    m_grid->setLastDateCheck(1000);
    // Clearing the last check and back-dating the file both make the cached grid look out of date,
    // so the next check asks for a new one.
    Y4Velhaven::setPushReceivedMode();
    EXPECT_TRUE(Y4News::sharedNews()->waitLongerAtStartup());
    EXPECT_TRUE(m_grid->sendRewardedPushParam());
    EXPECT_EQ(m_grid->lastDateCheck(), 0);
    EXPECT_TRUE(Y4EventManager::isRewardedPushInSession());
    EXPECT_DOUBLE_EQ(Y4FileLib::getFileModificationDate(Y4AppsGrid::dataFilePath())->timeIntervalSince1970(),
                     Y4FileLib::kOldFileUnixTime);

    m_grid->setLastDateCheck(1000);
    // With a request already running the date stays at 1000, but the rewarded push parameter is
    // still set.
    m_grid->setGridUpdateInProgress(Y4AsyncHttpRequest::initWithStringURL("http://grid.example/"));
    Y4Velhaven::setPushReceivedMode();
    EXPECT_EQ(m_grid->lastDateCheck(), 1000) << "a request in flight keeps its date";
    EXPECT_TRUE(m_grid->sendRewardedPushParam());
}

TEST_F(Y4VelhavenTest, PayloadAndPlayerGoToTheGrid) {
    Y4Velhaven::setPushNotificationPayload({{"pnd", "p-1"}});
    EXPECT_EQ(m_grid->pushPayloadDataToSend(), std::optional<std::string>("p-1"));
    // The value comes first and the key second.
    Y4Velhaven::addGridRequestQueryParameterForKey("1", "cm");
    EXPECT_EQ(Y4Velhaven::getGridRequestQueryParameters().at("cm"), "1");
    Y4Velhaven::setPlayerId(std::string("player"));
    EXPECT_EQ(m_grid->currentPlayerId(), std::optional<std::string>("player"));
    // Deleting the player also removes the id from the grid, so later requests have no player to
    // name.
    Y4Velhaven::deletePlayerAndGrid();
    EXPECT_FALSE(m_grid->currentPlayerId());
}

TEST_F(Y4VelhavenTest, StatusBarOption) {
    EXPECT_FALSE(Y4Velhaven::statusBarZeroSizeOniOS7());
    Y4Velhaven::setStatusBarZeroSizeOniOS7(true);
    EXPECT_TRUE(Y4Velhaven::statusBarZeroSizeOniOS7());
    // The option was switched on above and is not switched off here; the getter answers false
    // because of the system version alone.
    setSystemVersion("6.1");
    EXPECT_FALSE(Y4Velhaven::statusBarZeroSizeOniOS7()) << "no background refresh status before 7";
}
