#include <gtest/gtest.h>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/Reachability.h"
#include "support/TestEnv.h"

using pf::NetworkInterfaceInfo;
using pf::NetworkStatus;
using pf::Reachability;

namespace {

NetworkInterfaceInfo usable(const std::string& name) {
    // The flags after the name are up, carrier, loopback and has an address, in that order, as the
    // cases below show by their names and values.
    return {name, true, true, false, true};
}

struct ClassifyCase {
    const char* name;
    std::vector<NetworkInterfaceInfo> interfaces;
    NetworkStatus expected;
};

class ReachabilityClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ReachabilityClassifyTest, StatusFromInterfaces) {
    EXPECT_EQ(Reachability::statusForInterfaces(GetParam().interfaces), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, ReachabilityClassifyTest,
    ::testing::Values(
        ClassifyCase{"Nothing", {}, NetworkStatus::NotReachable},
        ClassifyCase{"LoopbackOnly", {{"lo", true, true, true, true}}, NetworkStatus::NotReachable},
        ClassifyCase{"EthernetCountsAsWifi", {usable("eth0")}, NetworkStatus::ReachableViaWiFi},
        ClassifyCase{"Wlan", {usable("wlan0")}, NetworkStatus::ReachableViaWiFi},
        ClassifyCase{"CellularOnly", {usable("wwan0")}, NetworkStatus::ReachableViaWWAN},
        ClassifyCase{"Ppp", {usable("ppp0")}, NetworkStatus::ReachableViaWWAN},
        ClassifyCase{"WifiWinsOverCellular", {usable("wwan0"), usable("wlan0")}, NetworkStatus::ReachableViaWiFi},
        ClassifyCase{"DownIgnored", {{"wlan0", false, false, false, true}}, NetworkStatus::NotReachable},
        ClassifyCase{"NoCarrierIgnored", {{"eth0", true, false, false, true}}, NetworkStatus::NotReachable},
        ClassifyCase{
            "NoAddressIgnored", {{"eth0", true, true, false, false}, usable("ppp0")}, NetworkStatus::ReachableViaWWAN}),
    [](const auto& info) { return std::string(info.param.name); });

class ReachabilityTest : public corvo::test::TestEnv {
protected:
    void TearDown() override {
        Reachability::setStandIn(std::nullopt);
        pf::RunLoop::main().runFor(0);
        TestEnv::TearDown();
    }
};

TEST_F(ReachabilityTest, StandInChangesReachHandlersAndObserversOnTheMainLoop) {
    Reachability& r = Reachability::internet();
    Reachability::setStandIn(NetworkStatus::ReachableViaWiFi);
    // Delivers the notice of the starting status before anyone listens, so the lists below begin
    // empty.
    pf::RunLoop::main().runFor(0);

    std::vector<NetworkStatus> seen;
    auto observer = r.observeChanges([&](NetworkStatus s) { seen.push_back(s); });
    int posted = 0;
    pf::NotificationCenter::defaultCenter().addObserver(this, pf::kReachabilityChangedNotification, &r,
                                                        [&](const pf::Notification&) { ++posted; });

    Reachability::setStandIn(NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(r.currentStatus(), NetworkStatus::ReachableViaWWAN) << "queries answer at once";
    EXPECT_TRUE(seen.empty()) << "notices arrive at the next turn of the loop";
    pf::RunLoop::main().runFor(0);
    // Two calls before one turn of the loop: the first repeats the present status and adds
    // nothing, the second adds NotReachable, so two changes are heard in all.
    Reachability::setStandIn(NetworkStatus::ReachableViaWWAN); // no change, no notice
    Reachability::setStandIn(NetworkStatus::NotReachable);
    pf::RunLoop::main().runFor(0);

    EXPECT_EQ(seen, (std::vector{NetworkStatus::ReachableViaWWAN, NetworkStatus::NotReachable}));
    EXPECT_EQ(posted, 2);
    observer.cancel();
    Reachability::setStandIn(NetworkStatus::ReachableViaWiFi);
    pf::RunLoop::main().runFor(0);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ReachabilityTest, WhileWatchingTheSystemAnswersWithoutRereadingButStandInsStillHold) {
    Reachability& r = Reachability::internet();
    // The instance is shared by the whole process, so its watching state is noted here and put
    // back at the end.
    const bool wasWatching = r.isNotifierRunning();
    if (!r.startNotifier())
        GTEST_SKIP() << "no netlink here";
    const NetworkStatus system = Reachability::statusForInterfaces(Reachability::systemInterfaces());
    EXPECT_EQ(r.currentStatus(), system);
    EXPECT_EQ(r.currentStatus(), system); // the kept answer

    const NetworkStatus other =
        system == NetworkStatus::NotReachable ? NetworkStatus::ReachableViaWWAN : NetworkStatus::NotReachable;
    Reachability::setStandIn(other);
    EXPECT_EQ(r.currentStatus(), other);
    Reachability::setStandIn(std::nullopt);
    EXPECT_EQ(r.currentStatus(), system);

    // Stopped, it reads the system again; started again, it keeps nothing from before.
    r.stopNotifier();
    EXPECT_EQ(r.currentStatus(), system);
    if (wasWatching)
        r.startNotifier();
    pf::RunLoop::main().runFor(0);
}

} // namespace
