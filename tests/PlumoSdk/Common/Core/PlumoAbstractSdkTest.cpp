/*
 * Exercises the base SDK class through a small subclass: when a configuration is due for a
 * refresh, which calls are refused in which state, and how application events and promo updates
 * reach the subclass. Time is virtual: a test stamps a configuration with nowMillis() or an offset
 * from it, moves on with runFor() and asks refreshTime() again. The SDK object belongs to the
 * fixture, so each test begins with one that is new, disabled and without a configuration. Within
 * a test the order of calls matters, because every step builds on the state the last one left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

// Counts the pause and resume callbacks and still forwards them to the base class, so the tests
// observe the real behaviour and not a replacement for it.
class TestSdk : public PlumoAbstractSdk {
public:
    void processPromoConfiguration(const std::string& json) override {
        // The thread can only be told from inside the callback, so the answer is stored here for
        // the test to check afterwards.
        processedOnMain = pf::RunLoop::main().isMainThread();
        processed = json;
    }
    void pause() override {
        ++pauses;
        PlumoAbstractSdk::pause();
    }
    void resume() override {
        ++resumes;
        PlumoAbstractSdk::resume();
    }
    std::string processed;
    bool processedOnMain = false;
    int pauses = 0;
    int resumes = 0;
};

class PlumoAbstractSdkTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // The day rule compares calendar days, and the dates named in these tests hold only in
        // UTC. tzset() makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // A configuration fetched at the given virtual time.
    std::shared_ptr<PlumoAbstractConfiguration> config(nlohmann::json j, long long fetchedAt) {
        // A configuration of another library version is due at once, which would hide what the
        // interval and day tests measure. The current version is therefore filled in unless a test
        // brings its own.
        if (!j.contains("plumoSdkLibVersion"))
            j["plumoSdkLibVersion"] = plumo::kSdkVersion;
        return std::make_shared<PlumoAbstractConfiguration>(&j, fetchedAt, false);
    }
    TestSdk sdk;
};

TEST_F(PlumoAbstractSdkTest, RefreshIntervalIsCutTo60SecondsInTestMode) {
    sdk.setConfiguration(config({{"refreshInterval", 600}}, nowMillis()));
    sdk.setTestVendorId("tv");
    runFor(59);
    EXPECT_FALSE(sdk.refreshTime());
    runFor(1);
    EXPECT_TRUE(sdk.refreshTime());

    // An interval already below 60 seconds is kept: 30 stays 30 in test mode and is not raised to
    // 60.
    sdk.setConfiguration(config({{"refreshInterval", 30}}, nowMillis()));
    runFor(29);
    EXPECT_FALSE(sdk.refreshTime());
    runFor(1);
    EXPECT_TRUE(sdk.refreshTime());
}

TEST_F(PlumoAbstractSdkTest, NoConfigurationOrAnotherLibraryVersionIsDueAtOnce) {
    EXPECT_TRUE(sdk.refreshTime());
    // Fetched this moment with 600 seconds to go, so the differing version is the one thing that
    // can make it due.
    sdk.setConfiguration(config({{"refreshInterval", 600}, {"plumoSdkLibVersion", "2.14.7"}}, nowMillis()));
    EXPECT_TRUE(sdk.refreshTime());
}

TEST_F(PlumoAbstractSdkTest, DayRule) {
    // The manual clock starts at 2027-01-01 00:00 UTC.
    const long long day = 86400000;
    const long long now = nowMillis();
    // 100000000 seconds are about 1157 days, so the plain interval cannot run out in this test and
    // each answer comes from the day rule.
    const nlohmann::json days = {{"enabled", true}, {"refreshInterval", 100000000}, {"refreshIntervalOverrideDays", 1}};

    sdk.setConfiguration(config(days, now - day / 2)); // 31 December, noon
    EXPECT_FALSE(sdk.refreshTime()) << "disabled SDKs are never due by the day rule";
    sdk.changeEnabled(true);
    EXPECT_TRUE(sdk.refreshTime()) << "the year changed";

    runFor(86400.0 * 40 + 43200); // 10 February, noon
    // The year is the same here, 9 against 10 February, so this covers the change of day where the
    // step above covered the change of year.
    sdk.setConfiguration(config(days, nowMillis() - day));
    EXPECT_TRUE(sdk.refreshTime()) << "fetched yesterday";
    sdk.setConfiguration(config(days, nowMillis() - 1000));
    EXPECT_FALSE(sdk.refreshTime()) << "fetched today";
    auto none = days;
    none["refreshIntervalOverrideDays"] = 0;
    // Five days old, yet not due: an override of 0 days turns the day rule off and leaves only the
    // long interval.
    sdk.setConfiguration(config(none, nowMillis() - 5 * day));
    EXPECT_FALSE(sdk.refreshTime());
}

// A stored fetch time edited to the end of its range: the interval's end is the latest time, not a
// sum past the type; the day rule still applies.
TEST_F(PlumoAbstractSdkTest, AFetchTimeAtTheEndOfItsRangeStaysInRange) {
    // Without this the day rule would not apply and the first expectation below could not hold.
    sdk.changeEnabled(true);
    const nlohmann::json days = {{"enabled", true}, {"refreshInterval", 600}, {"refreshIntervalOverrideDays", 1}};
    sdk.setConfiguration(config(days, INT64_MAX));
    EXPECT_TRUE(sdk.refreshTime()) << "not fetched this year";
    auto none = days;
    none["refreshIntervalOverrideDays"] = 0;
    // With the day rule off only the interval counts. Its end is held at the latest time, which
    // the clock has not reached; a sum that wrapped round to a negative time would look long past
    // and make this due.
    sdk.setConfiguration(config(none, INT64_MAX));
    EXPECT_FALSE(sdk.refreshTime());
}

TEST_F(PlumoAbstractSdkTest, MisuseRaisesNotEnabledException) {
    try {
        sdk.ensureEnabled();
        FAIL();
    } catch (const PlumoException& e) {
        EXPECT_EQ(e.name(), "com.plumo.sdk.NotEnabledException");
        EXPECT_EQ(e.reason(), "Must be enabled");
    }
    sdk.setApiKey("key-1");
    sdk.startWithTaskFeedback(nullptr);
    EXPECT_TRUE(sdk.started());
    try {
        sdk.setApiKey("key-2");
        FAIL();
    } catch (const PlumoException& e) {
        EXPECT_EQ(e.reason(), "Must not be started");
    }
    // The refused call must leave the earlier key in place, and stopping makes the key changeable
    // again.
    EXPECT_EQ(sdk.apiKey(), "key-1");
    sdk.stop();
    EXPECT_FALSE(sdk.started());
    sdk.setApiKey("key-2");
    EXPECT_EQ(sdk.apiKey(), "key-2");
}

TEST_F(PlumoAbstractSdkTest, TestVendorIdSwitchesTestModeAndDebugLogging) {
    sdk.setTestVendorId("");
    EXPECT_EQ(sdk.testVendorId(), "");
    EXPECT_FALSE(sdk.testModeEnabled());
    EXPECT_FALSE(PlumoLogger::isDebugEnabled());
    sdk.setTestVendorId("vendor");
    EXPECT_TRUE(sdk.testModeEnabled());
    EXPECT_TRUE(PlumoLogger::isDebugEnabled());
    sdk.setTestVendorId("");
    EXPECT_FALSE(sdk.testModeEnabled());
    EXPECT_TRUE(PlumoLogger::isDebugEnabled()) << "the debug level stays on";
}

TEST_F(PlumoAbstractSdkTest, EnabledChangesAndListener) {
    std::vector<bool> heard;
    sdk.fireOnEnableChange(); // no listener: nothing
    sdk.setOnEnableChangeListener([&](bool e) { heard.push_back(e); });
    // The SDK starts disabled, so this changes nothing and returns false. Neither call of
    // changeEnabled() tells the listener; the single entry heard below comes from
    // fireOnEnableChange().
    EXPECT_FALSE(sdk.changeEnabled(false));
    EXPECT_TRUE(sdk.changeEnabled(true));
    sdk.fireOnEnableChange();
    EXPECT_EQ(heard, std::vector<bool>{true});
}

TEST_F(PlumoAbstractSdkTest, StartObservesTheApplicationOnceHoweverOftenItStarts) {
    // If each start added its own observers, the second one would make a single trip to the
    // background count two pauses.
    sdk.startWithTaskFeedback(nullptr);
    sdk.stop();
    sdk.startWithTaskFeedback(nullptr);
    auto& app = pf::Application::shared();
    app.finishLaunching();
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(sdk.pauses, 1);
    EXPECT_EQ(sdk.resumes, 1);
    app.terminate();
    EXPECT_FALSE(sdk.started());
}

TEST_F(PlumoAbstractSdkTest, PromoConfigurationFromAnotherThreadIsProcessedOnTheMainThread) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        sdk.updatePromoConfiguration("{\"offers\":[]}");
        done = true;
    });
    // The main loop has to turn while the other thread makes its call, because the processing is
    // handed to the main thread. Joining first would block the very thread that has to do the
    // work.
    pf::RunLoop::main().runUntil([&] { return done.load(); });
    caller.join();
    EXPECT_EQ(sdk.processed, "{\"offers\":[]}");
    EXPECT_TRUE(sdk.processedOnMain);
}

} // namespace
