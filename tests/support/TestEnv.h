#pragma once
// Base fixture for tests: a fresh sandbox in a temporary folder, a manual clock on the main run
// loop, no observers left from earlier tests, a fresh user-defaults store and the tablet profile.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Platform/Core/Clock.h"

namespace corvo::test {

class TestEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Virtual time.
    pf::ManualClock& clock() { return *m_clock; }
    void runFor(double seconds);
    // The sandbox root of this test (removed afterwards).
    const std::string& home() const { return m_home; }
    // Path of a test data file under tests/data.
    static std::string dataPath(const std::string& relative);
    // Background work earlier tests of the process left running: this test's own is what is past it.
    std::int64_t pendingAtStart() const { return m_pendingAtStart; }

private:
    pf::ManualClock* m_clock = nullptr;
    std::string m_home;
    std::int64_t m_pendingAtStart = 0;
};

// A host and port nothing listens on: a request to it fails at once without leaving the machine.
inline constexpr const char* kClosedLocalPort = "127.0.0.1:9";
// The settings naming the maker's backend hosts; every test starts with them at kClosedLocalPort.
inline constexpr const char* kBackendHostSettings[] = {"CORVO_PRIMARY_HOST", "CORVO_FALLBACK_HOST",
                                                       "CORVO_DEVELOPMENT_HOST"};

// The User-Agent every test's web views are taken to send unless it reads the engine's own.
inline constexpr const char* kWebViewUserAgentStandIn = "Mozilla/5.0 (X11; Linux x86_64) CorvoTestWebView/1.0";

// Path of a test data file under tests/data (also for helpers outside a fixture).
std::string testDataPath(const std::string& relative);

// Path of a file of the source tree (scripts, samples).
std::string sourcePath(const std::string& relative);

// Makes a fresh temporary folder (removed by the caller).
std::string makeTempDir(const std::string& prefix = "corvo-test");

} // namespace corvo::test
