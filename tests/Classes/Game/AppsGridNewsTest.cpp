// The app's server configuration client: its set-up as the shared grid, the members only this app reads,
// and the first-run event after the first fresh grid.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Game/AppsGridNews.h"
#include "Platform/Core/Device.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridTestSupport.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"

using gridtest::readData;

namespace {

class AppsGridNewsTest : public gridtest::GridTestBase {
protected:
    void TearDown() override {
        // The first test switches to a phone profile, and the profile decides the server URL, so
        // it is put back for the tests that follow.
        pf::Device::setProfile(pf::DeviceProfile::Tablet);
        GridTestBase::TearDown();
    }
};

TEST_F(AppsGridNewsTest, SharedClientIsTheAppsOwn) {
    auto grid = AppsGridNews::sharedAppsGridNews();
    ASSERT_TRUE(grid);
    // The app's client also has to be the one the base class hands out, so code that knows only
    // the base class reaches the same object.
    EXPECT_EQ(Y4AppsGrid::sharedAppsGrid(), grid);
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews(), grid);
    EXPECT_EQ(grid->appsGridBaseURL(), "http://" + m_backend.primaryHost() + "/rest/brindleKin/v3/iPad/");
    // One day in seconds; the push token interval below is seven of these, 7 * 86400 = 604800.
    EXPECT_EQ(grid->appsGridRefreshInterval(), 86400);
    EXPECT_EQ(grid->pushTokenRefreshInterval(), 604800);
    EXPECT_FALSE(grid->videoSharingGalleryEnabled());

    // Drops the shared client so that the next call builds a new one under the phone profile,
    // whose URL ends in iPhone instead of iPad.
    AppsGridNews::resetSharedForTests();
    EXPECT_FALSE(Y4AppsGrid::hasSharedAppsGrid());
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews()->appsGridBaseURL(),
              "http://" + m_backend.primaryHost() + "/rest/brindleKin/v3/iPhone/");
}

TEST_F(AppsGridNewsTest, PlainClientInstalledBeforeStaysShared) {
    auto plain = std::make_shared<Y4AppsGrid>();
    Y4AppsGrid::setSharedAppsGrid(plain);
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews(), plain) << "the installed grid is the answer";
    // The two accessors differ here: sharedAppsGridNews returns whatever grid is installed, while
    // sharedAppGrid yields null when that grid is not the app's own type.
    EXPECT_FALSE(AppsGridNews::sharedAppGrid()) << "no app client is made over it";
    EXPECT_EQ(Y4AppsGrid::sharedAppsGrid(), plain);
}

TEST_F(AppsGridNewsTest, ReadsTheMembersOnlyThisAppUses) {
    auto grid = AppsGridNews::sharedAppGrid();
    grid->updateAppsGridWithJSONStrIsCachedData(readData("full.json"), true);
    EXPECT_EQ(grid->getGridItems()->size(), 5u) << "the base parse runs first";
    EXPECT_TRUE(grid->facebookSharingEnabled());
    EXPECT_EQ(grid->infoShopUrl(), "http://shop.example/toys");
    EXPECT_EQ(grid->infoWebsiteUrl(), "http://corvo.example");
    EXPECT_TRUE(grid->mirroredGridButtonPosition()) << "\"Mirrored\" in any letter case";
    EXPECT_EQ(grid->shareVideoPriorityList(), (std::vector<std::string>{"YT", "FB", "MAIL"}));
    EXPECT_EQ(grid->shareImagePriorityList(), std::vector<std::string>{"MAIL"});

    // Feeds wrong types and gaps over the first document. The numeric shop URL and the absent
    // website URL must both come out unset instead of keeping their old values, and a JSON true
    // does not switch sharing on.
    grid->updateAppsGridWithJSONStrIsCachedData(R"({"iOSFBSharing":true,"infoShopUrl":5,"iosVideoShare":[],
                                                    "grid":{"bP":"normal"}})",
                                                true);
    EXPECT_FALSE(grid->facebookSharingEnabled());
    EXPECT_FALSE(grid->infoShopUrl());
    EXPECT_FALSE(grid->infoWebsiteUrl());
    EXPECT_FALSE(grid->mirroredGridButtonPosition());
    EXPECT_EQ(grid->shareVideoPriorityList(), (std::vector<std::string>{"YT", "FB", "MAIL"}))
        << "an empty list keeps the order before it";

    // Text that does not parse empties the grid groups but leaves the share order as it was.
    grid->updateAppsGridWithJSONStrIsCachedData("not a document", true);
    EXPECT_EQ(grid->shareImagePriorityList(), std::vector<std::string>{"MAIL"});
    EXPECT_TRUE(grid->appsGridGroups().empty());
}

TEST_F(AppsGridNewsTest, FirstFreshGridOfAFirstInstallLogsTheFirstRun) {
    // One reply for each of the two loads below, both with the same grid.
    m_backend.script({{200, readData("full.json")}, {200, readData("full.json")}});
    auto grid = AppsGridNews::sharedAppsGridNews();
    grid->setSendRewardedPushParam(true);
    grid->startUpGridLoadSequence(); // counts the session, which opens the event queue
    ASSERT_TRUE(waitIdle(grid));
    // The flag was set before the load, and the finished load must have cleared it.
    EXPECT_FALSE(grid->sendRewardedPushParam());
    // Counts queued events that match on both eid and gid, so other session events do not disturb
    // the result.
    const auto firstRuns = [] {
        int n = 0;
        for (const auto& event : Y4EventManager::sharedManager()->eventsToSend())
            n += event->eid() == "first-run" && event->gid() == "session";
        return n;
    };
    // Must hold before firstRuns is called, since the lambda uses the manager without checking it.
    ASSERT_TRUE(Y4EventManager::sharedManager());
    EXPECT_EQ(firstRuns(), 1);

    // Forces a second load at once, although the refresh interval of a day has not passed.
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitIdle(grid));
    // Two requests prove that the second load really reached the server, so the unchanged event
    // count is not just the result of a skipped refresh.
    EXPECT_EQ(m_backend.received().size(), 2u);
    EXPECT_EQ(firstRuns(), 1) << "a grid file existed: not a first load";
}

} // namespace
