#include "support/TestEnv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/WebView.h"
#include "support/SlowBuild.h"

namespace corvo::test {

std::string makeTempDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

namespace {

// A test process writes its temporary files (its own, its helpers', the programs it starts) into a
// folder of its own under TMPDIR, removed when the process ends, so a test run leaves TMPDIR as it
// found it even where a test or a program it runs forgets something.
class TestEnvPrivateTmp {
public:
    TestEnvPrivateTmp() {
        std::error_code ec;
        const auto parent = std::filesystem::temp_directory_path(ec);
        if (ec)
            return;
        std::string tmpl = (parent / "corvo-tests-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            return;
        m_path = tmpl;
        m_owner = ::getpid();
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~TestEnvPrivateTmp() {
        // A forked child (a death test) that exits must not take its parent's folder with it.
        if (m_path.empty() || ::getpid() != m_owner)
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::string m_path;
    pid_t m_owner = 0;
};

const TestEnvPrivateTmp g_testEnvPrivateTmp;

// The built-in backends are a closed local port unless a test names its own server, so no test
// sends a request, or even a name lookup, to them. Settings a test has set stay as they are.
void pointUnsetBackendsAtAClosedPort() {
    for (const char* name : kBackendHostSettings)
        ::setenv(name, kClosedLocalPort, 0);
    const std::string closedUrl = std::string("http://") + kClosedLocalPort;
    for (const char* name :
         {"CORVO_PLUMO_API_URL", "CORVO_PLUMO_PROXY_URL", "CORVO_PLUMO_DEV_PROXY_URL", "CORVO_PLUMO_CDN_URL"})
        ::setenv(name, closedUrl.c_str(), 0);
}

// Also for programs the tests start, and tests without this fixture.
const bool g_backendsOffline = (pointUnsetBackendsAtAClosedPort(), true);

// Real seconds, scaled for a slow build: work left running would still be counted by the next test.
constexpr double kTestEnvIdleWait = 3 * kSlowBuildFactor;

} // namespace

void TestEnv::SetUp() {
    // An earlier test of this process may have unset a backend to restore its built-in host.
    pointUnsetBackendsAtAClosedPort();
    m_pendingAtStart = pf::BackgroundWork::pending(); // earlier tests' detached work may still run
    m_home = makeTempDir("corvo-home");
    pf::Sandbox::setHome(m_home);
    m_clock = &pf::RunLoop::resetMainForTests();
    pf::NotificationCenter::defaultCenter().resetForTests();
    pf::UserDefaults::standard().reload();
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    pf::Device::setOrientation(1);
    pf::Locale::setPreferredLanguages({"en"});
    pf::Log::resetOnceKeys();
    // Pages keep nothing on disk, so tests may run side by side.
    pf::WebView::setUsesEphemeralStorage(true);
    // What a page would say of its User-Agent, without starting the engine for it; tests of the
    // engine's own answer clear it.
    pf::WebView::setDefaultUserAgentStandIn(std::string(kWebViewUserAgentStandIn));
}

void TestEnv::TearDown() {
    pf::NotificationCenter::defaultCenter().resetForTests();
    // Work the test handed to other threads still reads the clock and the device facts: let it finish
    // before they are reset (bounded, for a task that waits on the main loop the test no longer runs).
    const auto pendingAtStart = m_pendingAtStart;
    if (!pf::RunLoop::main().runUntil([pendingAtStart] { return pf::BackgroundWork::pending() <= pendingAtStart; },
                                      kTestEnvIdleWait))
        std::fprintf(stderr, "TestEnv: %lld background tasks still running after %g s\n",
                     static_cast<long long>(pf::BackgroundWork::pending() - m_pendingAtStart), kTestEnvIdleWait);
    pf::RunLoop::resetMainForTests();
    pf::UserDefaults::standard().reload();
    pf::removeAll(m_home);
}

void TestEnv::runFor(double seconds) {
    pf::RunLoop::main().runFor(seconds);
}

std::string TestEnv::dataPath(const std::string& relative) {
    return testDataPath(relative);
}

std::string sourcePath(const std::string& relative) {
    return pf::joinPath(CORVO_SOURCE_DIR, relative);
}

std::string testDataPath(const std::string& relative) {
    const char* root = std::getenv("CORVO_TEST_DATA");
    return pf::joinPath(root ? root : CORVO_SOURCE_DIR "/tests/data", relative);
}

} // namespace corvo::test
