#include <gtest/gtest.h>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/NetworkActivityIndicator.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/Network/Y4NetworkActivityIndicator.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

using pf::NetworkStatus;

class Y4ReachabilityObserverTest : public corvo::test::TestEnv {
protected:
    void TearDown() override {
        pf::Reachability::setStandIn(std::nullopt);
        pf::RunLoop::main().runFor(0);
        TestEnv::TearDown();
    }
};

struct ConnectivityCase {
    NetworkStatus status;
    const char* requirement;
    bool met;
};

class Y4ReachabilityObserverRequirementTest : public Y4ReachabilityObserverTest,
                                              public ::testing::WithParamInterface<ConnectivityCase> {};

TEST_P(Y4ReachabilityObserverRequirementTest, HasRequiredConnectivity) {
    pf::Reachability::setStandIn(GetParam().status);
    // No run loop turn comes before the query, so the answer has to come from the current status
    // and not from the last notice.
    EXPECT_EQ(Y4ReachabilityObserver::sharedObserver()->hasRequiredConnectivity(GetParam().requirement),
              GetParam().met);
}

// Letter case in the requirement must not matter. "none" is met even without a connection, "any"
// needs some connection, and "wifi" isn't met by WWAN.
INSTANTIATE_TEST_SUITE_P(Cases, Y4ReachabilityObserverRequirementTest,
                         ::testing::Values(ConnectivityCase{NetworkStatus::ReachableViaWWAN, "WIFI", false},
                                           ConnectivityCase{NetworkStatus::ReachableViaWiFi, "WiFi", true},
                                           ConnectivityCase{NetworkStatus::NotReachable, "none", true},
                                           ConnectivityCase{NetworkStatus::NotReachable, "NONE", true},
                                           ConnectivityCase{NetworkStatus::ReachableViaWWAN, "any", true},
                                           ConnectivityCase{NetworkStatus::NotReachable, "any", false},
                                           ConnectivityCase{NetworkStatus::NotReachable, "wifi", false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Test names must be unique within a suite, and the "none" and "NONE"
                             // rows differ in letter case alone, so the name has to keep it.
                             return corvo::test::caseName("status", static_cast<int>(p.status), p.requirement);
                         });

TEST_F(Y4ReachabilityObserverTest, FollowsChangeNotices) {
    auto observer = Y4ReachabilityObserver::sharedObserver();
    pf::Reachability::setStandIn(NetworkStatus::ReachableViaWiFi);
    pf::RunLoop::main().runFor(0);
    EXPECT_EQ(observer->lastNoticedStatus(), NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(observer->hasInternetReachability());
    EXPECT_TRUE(observer->hasWifiInternetReachability());

    pf::Reachability::setStandIn(NetworkStatus::ReachableViaWWAN);
    // Asked before the loop has run again, so an observer answering from its last notice would
    // still say Wi-Fi here.
    EXPECT_FALSE(observer->hasWifiInternetReachability()) << "callers always get the current status";
    EXPECT_TRUE(observer->hasInternetReachability());
    pf::RunLoop::main().runFor(0);
    EXPECT_EQ(observer->lastNoticedStatus(), NetworkStatus::ReachableViaWWAN);

    pf::Reachability::setStandIn(NetworkStatus::NotReachable);
    pf::RunLoop::main().runFor(0);
    EXPECT_EQ(observer->lastNoticedStatus(), NetworkStatus::NotReachable);
    EXPECT_FALSE(observer->hasInternetReachability());
    EXPECT_EQ(static_cast<int>(observer->currentReachabilityStatus()), 0);
}

TEST(Y4NetworkActivityIndicatorTest, CountShowsTheIndicator) {
    Y4NetworkActivityIndicator::init();
    // One off() too many must leave the count at 0; at -1, the next on() would bring it to 0 and
    // show nothing.
    Y4NetworkActivityIndicator::off();
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 0) << "never below zero";
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
    Y4NetworkActivityIndicator::on();
    Y4NetworkActivityIndicator::on();
    // Two on() and one off() leave a count of 1, so the indicator stays until the second off().
    Y4NetworkActivityIndicator::off();
    EXPECT_TRUE(pf::NetworkActivityIndicator::isVisible());
    Y4NetworkActivityIndicator::off();
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
    Y4NetworkActivityIndicator::on();
    // The count is 1 here, and init() has to both reset it to 0 and hide the indicator.
    Y4NetworkActivityIndicator::init();
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 0);
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
}
