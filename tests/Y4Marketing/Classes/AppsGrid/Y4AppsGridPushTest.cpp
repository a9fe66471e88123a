#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/PushNotifications.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

using Push = pf::PushNotifications;

// The handler captures this fixture and runs on the server's thread, so whatever it shares with
// the test body is either guarded by m_mutex or atomic.
class Y4AppsGridPushTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Get("/push/register", [this](const httplib::Request& req, httplib::Response& res) {
            // Request parameters may repeat a key. Copying them into a plain map keeps the last
            // value, which is enough here because the tests look up single values by name.
            std::map<std::string, std::string> q;
            for (const auto& [k, v] : req.params)
                q[k] = v;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(q);
            }
            res.status = m_status;
            res.set_content("{}", "application/json");
        });
        m_server.start();
        Y4AsyncHttpRequest::resetForTests();
        Y4HttpProxyHelper::resetForTests();
        Y4AppsGridPush::resetForTests();
        Push::resetForTests();
        m_grid = std::make_shared<Y4AppsGrid>();
        // The interval is in seconds: 7 * 86400 = 604800, one week. The due cases further down sit
        // on both sides of this number.
        m_grid->setPushTokenRefreshInterval(604800);
        m_grid->setPushNotificationsURL(m_server.url("/push/register"));
        Y4AppsGrid::setSharedAppsGrid(m_grid);
    }
    void TearDown() override {
        // The server stops first, so the handler no longer runs while the shared objects are reset
        // and the fixture's members go away.
        m_server.stop();
        Y4AsyncHttpRequest::resetForTests();
        Y4AppsGridPush::resetForTests();
        Push::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        TestEnv::TearDown();
    }
    // Looks the shared object up on each call, so a test that calls resetForTests() halfway does
    // not keep using the earlier pointer.
    static std::shared_ptr<Y4AppsGridPush> push() { return Y4AppsGridPush::sharedPush(); }
    size_t requestCount() {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }
    std::map<std::string, std::string> request(size_t i) {
        std::lock_guard lock(m_mutex);
        return m_requests.at(i);
    }
    // Waits for the registration in flight to be answered.
    static bool waitForAnswer() {
        // The condition already holds when nothing is in flight, so a true result does not prove
        // that a request was sent. That is why the callers check requestCount() as well.
        return pf::RunLoop::main().runUntil([] { return !push()->pushTokenUpdateInProgress(); });
    }
    static std::vector<std::uint8_t> token32() {
        std::vector<std::uint8_t> t(32);
        // Byte i is 0xA0 + 3 * i. The last one, i = 31, gives 160 + 93 = 253 or 0xFD, so no value
        // wraps and all 32 bytes differ.
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<std::uint8_t>(0xA0 + i * 3);
        return t;
    }

    corvo::test::LocalHttpServer m_server;
    std::shared_ptr<Y4AppsGrid> m_grid;
    std::mutex m_mutex;
    std::vector<std::map<std::string, std::string>> m_requests;
    // Atomic because the test changes the status between requests while the handler reads it on
    // the server's thread.
    std::atomic<int> m_status{200};
};

TEST_F(Y4AppsGridPushTest, TokenHandOverRegistersWithTheBackend) {
    Push::setUserAllowedTypes(Push::kAlert | Push::kBadge | Push::kSound);
    m_grid->setCurrentPlayerId(std::string("player-9"));
    push()->registerPushNotificationsToken(token32());
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(requestCount(), 1u);
    const auto q = request(0);
    // The token from token32() written as two uppercase hex digits per byte without separators, 64
    // characters from A0 to FD.
    const std::string hex = "A0A3A6A9ACAFB2B5B8BBBEC1C4C7CACDD0D3D6D9DCDFE2E5E8EBEEF1F4F7FAFD";
    EXPECT_EQ(q.at("pt"), hex);
    EXPECT_EQ(m_grid->pushDeviceToken(), std::optional<std::string>(hex));
    // The allowed types travel as the decimal text of the combined flags: alert, badge and sound
    // together give 7. The same text is stored under lastAPNRegStat below.
    EXPECT_EQ(q.at("pns"), "7");
    EXPECT_EQ(q.at("lv"), "5.7.1");
    EXPECT_EQ(q.at("pid"), "player-9");
    EXPECT_EQ(q.at("uid"), Y4Utils::appUUID());
    EXPECT_EQ(q.at("model"), "iPad2,1");
    EXPECT_EQ(q.at("tzo"), std::to_string(Y4Utils::getTimeZoneOffsetNumber()));
    for (const char* key : {"appname", "v", "os", "lc", "tz"})
        EXPECT_FALSE(q.at(key).empty()) << key;
    auto& d = pf::UserDefaults::standard();
    // This comparison leaves no room for elapsed time, so it relies on the clock standing still
    // between the answer and this line.
    EXPECT_DOUBLE_EQ(d.doubleForKey("lastAPNReg"), pf::Date::now().secondsSinceReference);
    EXPECT_EQ(d.stringForKey("lastAPNRegStat"), std::optional<std::string>("7"));
    EXPECT_TRUE(push()->didRegisterPushToken());
    EXPECT_TRUE(push()->isPushRegistrationStatusInSyncWithServer());
}

TEST_F(Y4AppsGridPushTest, NoEndpointNoRegistration) {
    m_grid->setPushNotificationsURL(std::nullopt);
    push()->registerPushNotificationsToken(token32());
    push()->registerPushNotificationsTokenWithHexString(std::string("AB"));
    push()->registerForPushNotifications();
    // The condition is never true, so the loop runs for its full 0.1 seconds and gives a request
    // started by mistake the time to arrive.
    pf::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_FALSE(m_grid->pushDeviceToken());
    EXPECT_EQ(Push::remoteRegistrationCount(), 0) << "no remote-notification request without an endpoint";
    // The attempt is remembered even though no endpoint was set and the system was not asked.
    EXPECT_TRUE(push()->didTryToRegisterForPushNotificationsBefore());
    push()->registerPushNotificationsToken(std::nullopt);
    EXPECT_EQ(requestCount(), 0u);
}

struct DueCase {
    const char* name;
    std::optional<double> registeredAgo; // seconds; none: never
    // Text of the types last accepted by the server. It is compared with the currently allowed
    // types, so "7" against 3 means out of step.
    std::optional<std::string> storedStatus;
    unsigned allowed;
    bool due;
};

class Y4AppsGridPushDueTest : public Y4AppsGridPushTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(Y4AppsGridPushDueTest, ShouldSendPushTokenUpdate) {
    const DueCase& c = GetParam();
    auto& d = pf::UserDefaults::standard();
    // Keys are written only when the case has a value, so a case without one sees a missing key
    // and not a zero or an empty text.
    if (c.registeredAgo)
        d.setDouble("lastAPNReg", pf::Date::now().secondsSinceReference - *c.registeredAgo);
    if (c.storedStatus)
        d.setString("lastAPNRegStat", *c.storedStatus);
    Push::setUserAllowedTypes(c.allowed);
    EXPECT_EQ(push()->shouldSendPushTokenUpdate(), c.due);
}

// An age of exactly 604800 seconds is not yet due and 604801 is, so the comparison is strict. A
// changed or missing status makes an update due even 60 seconds after the last registration.
INSTANTIATE_TEST_SUITE_P(Cases, Y4AppsGridPushDueTest,
                         ::testing::Values(DueCase{"NeverRegistered", std::nullopt, std::nullopt, 7, true},
                                           DueCase{"FreshAndInSync", 60.0, "7", 7, false},
                                           DueCase{"AWeekIsNotMore", 604800.0, "7", 7, false},
                                           DueCase{"OlderThanAWeek", 604801.0, "7", 7, true},
                                           DueCase{"SettingsChanged", 60.0, "7", 3, true},
                                           DueCase{"NoStoredStatus", 60.0, std::nullopt, 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4AppsGridPushTest, MonitorSendsAChangeOfSettingsForAboutAMinute) {
    Push::setUserAllowedTypes(7);
    push()->registerPushNotificationsTokenWithHexString(std::string("ABCD"));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_TRUE(push()->shouldSendPushTokenUpdate() == false);
    runFor(12);
    EXPECT_EQ(requestCount(), 1u) << "nothing changed, nothing sent";
    Push::setUserAllowedTypes(3); // alerts switched off
    // Five seconds are enough to reach the monitor's next check, which finds 3 where the server
    // was last told 7.
    runFor(5);
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(request(1).at("pns"), "3");
    // By the end of this step 12 + 5 + 60 = 77 seconds have passed, beyond the last of the
    // monitor's checks.
    runFor(60);
    EXPECT_EQ(push()->pushSubStatusLoopCount(), Y4AppsGridPush::kMonitorChecks);
    // The server still holds 3, so a monitor that was still running would see a difference here
    // and send a third request.
    Push::setUserAllowedTypes(7);
    runFor(60);
    pf::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(requestCount(), 2u) << "the monitor stopped after twelve checks";
}

TEST_F(Y4AppsGridPushTest, FailedRegistrationIsSentAgainAtTheNextCheck) {
    m_status = 500;
    Push::setUserAllowedTypes(7);
    push()->registerPushNotificationsTokenWithHexString(std::string("ABCD"));
    ASSERT_TRUE(waitForAnswer());
    // A failed answer ends the request but writes neither key. The registration therefore stays
    // due, and the monitor's next check sends it again.
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey("lastAPNReg"));
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey("lastAPNRegStat"));
    m_status = 200;
    runFor(5);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(requestCount(), 2u);
    EXPECT_TRUE(push()->isPushRegistrationStatusInSyncWithServer());
}

TEST_F(Y4AppsGridPushTest, SystemIsAskedOncePerProcess) {
    // Version 9.3 takes the path with user notification settings; the test after this one covers
    // 7.1, which lacks them.
    pf::DeviceFacts facts = pf::Device::current();
    facts.systemVersion = "9.3";
    pf::Device::setFacts(facts);
    const auto endpoint = m_grid->pushNotificationsURL();
    m_grid->setPushNotificationsURL(std::nullopt);
    push()->registerForPushNotifications();
    // This early call must not use up the one request per process: the count still reaches 1 once
    // the endpoint is back.
    EXPECT_EQ(Push::userSettingsRegistrationCount(), 0) << "neither push nor local notifications yet";
    m_grid->setPushNotificationsURL(endpoint);
    push()->registerForPushNotifications();
    push()->registerForPushNotifications();
    EXPECT_EQ(Push::userSettingsRegistrationCount(), 1);
    EXPECT_EQ(Push::lastRegisteredUserSettingsTypes(), 7u);
    EXPECT_EQ(Push::remoteRegistrationCount(), 1);
    auto& d = pf::UserDefaults::standard();
    EXPECT_TRUE(d.boolForKey("1stpushregtry"));
    EXPECT_TRUE(d.boolForKey("APNRegResp2"));
    EXPECT_FALSE(d.boolForKey("APNRegResp2FS")) << "read only from the second process on";

    // Only the push object starts afresh. The platform's counters and the user defaults carry
    // over, so the next remote count is 2 in total, and the response stored by the first process
    // can now be read.
    Y4AppsGridPush::resetForTests(); // the next process
    push()->registerForPushNotifications();
    EXPECT_EQ(Push::remoteRegistrationCount(), 2);
    EXPECT_TRUE(d.boolForKey("APNRegResp2FS"));
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
}

TEST_F(Y4AppsGridPushTest, OlderSystemsAreAskedForRemoteTypes) {
    // Local notifications are switched on to show that even then no user settings are registered
    // on this system version.
    m_grid->setLocalNotificationMode(true);
    push()->registerForPushNotifications();
    EXPECT_EQ(Push::userSettingsRegistrationCount(), 0) << "7.1 has no user notification settings";
    EXPECT_EQ(Push::remoteRegistrationCount(), 1);
}

TEST_F(Y4AppsGridPushTest, RegisterIfTriedBefore) {
    push()->registerForPushNotificationsIfTriedBefore();
    EXPECT_EQ(Push::remoteRegistrationCount(), 0);
    // Nothing has recorded an earlier try here. An allowed type alone counts as proof that the
    // user was asked before.
    Push::setUserAllowedTypes(Push::kSound);
    push()->registerForPushNotificationsIfTriedBefore();
    EXPECT_EQ(Push::remoteRegistrationCount(), 1);
}

TEST_F(Y4AppsGridPushTest, PushPayload) {
    push()->setPushPayload({{"pnd", "promo-7"}, {"aps", {{"alert", "hi"}}}});
    EXPECT_EQ(m_grid->pushPayloadDataToSend(), std::optional<std::string>("promo-7"));
    // Only a string is accepted under "pnd". The number 7 also removes the earlier "promo-7", so
    // an old payload is not sent with a later push.
    push()->setPushPayload({{"pnd", 7}});
    EXPECT_FALSE(m_grid->pushPayloadDataToSend());
    // An array holding the text "pnd" is no object with that key, so it must be taken without an
    // error and yield nothing.
    push()->setPushPayload(nlohmann::json::array({"pnd"}));
    EXPECT_FALSE(m_grid->pushPayloadDataToSend());
}
