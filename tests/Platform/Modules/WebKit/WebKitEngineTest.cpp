// The web engine's start given up on, and the process's exit after it. The engine starts once per
// process, so each case runs in a child of its own, on a private X server that is a stand-in: it
// answers the engine's probe, then never answers the toolkit's connection, and ignores SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Module.h"
#include "Platform/UI/WebEngine.h"
#include "support/Processes.h"
#include "support/SelfProgram.h"
#include "support/TestEnv.h"

namespace {

constexpr const char* kWebKitEngineTestChild = "CORVO_WEBKIT_ENGINE_TEST_CHILD";

// Called as Xvfb -displayfd FD ...: reports a free display, answers each connection's first request
// with one byte and then nothing; its pid goes to the file CORVO_TEST_XSERVER_PID_FILE names.
constexpr const char* kWebKitEngineTestXServer = R"(#!/usr/bin/python3
import os, signal, socket, sys
signal.signal(signal.SIGTERM, signal.SIG_IGN)
fd = int(sys.argv[sys.argv.index('-displayfd') + 1])
for n in range(140, 400):
    if os.path.exists('/tmp/.X11-unix/X%d' % n):
        continue
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind('\0/tmp/.X11-unix/X%d' % n)
        break
    except OSError:
        s.close()
s.listen(16)
with open(os.environ['CORVO_TEST_XSERVER_PID_FILE'] + '.part', 'w') as f:
    f.write('%d\n' % os.getpid())
os.rename(os.environ['CORVO_TEST_XSERVER_PID_FILE'] + '.part', os.environ['CORVO_TEST_XSERVER_PID_FILE'])
os.write(fd, b'%d\n' % n)
os.close(fd)
held = []
while True:
    c, _ = s.accept()
    c.recv(64)
    c.send(b'\0')
    held.append(c)
)";

// Where the toolkit's stand-in start says it has ended; no destructor, so exit cannot take it away.
char s_webKitEngineTestMarker[1024];

// A toolkit's start that takes 1.5 s, then says so and fails.
bool webKitEngineTestSlowToolkitStart() {
    poll(nullptr, 0, 1500);
    const int fd = ::open(s_webKitEngineTestMarker, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const auto written = ::write(fd, "left\n", 5);
        ::close(fd);
    }
    return false;
}

// A toolkit's start that takes 11 s the first time (past the 8 s the display's answer has, and the
// moment more the thread's report has), then fails at once.
bool webKitEngineTestLoadedToolkitStart() {
    static bool first = true;
    if (first) {
        first = false;
        poll(nullptr, 0, 11000);
    }
    return false;
}

struct WebKitEngineTestRun {
    int status = -1; // the exit status; -1 when the child did not exit by itself
    double seconds = 0;
    std::string out, err;
    pid_t server = 0;
};

// The child's run of a case makes nothing: the folder is the parent's, made when it starts the child.
class WebKitEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!m_home.empty())
            pf::removeAll(m_home);
    }
    const std::string& home() {
        if (m_home.empty())
            m_home = corvo::test::makeTempDir("corvo-webkit-engine");
        return m_home;
    }

    // In the child: the engine's start with the toolkit's start replaced (or not) and the given bounds;
    // prints its error without a newline and exits 3.
    [[noreturn]] static void runChild(bool (*toolkitStart)(), int toolkitWaitMs, int exitWaitMs) {
        std::optional<pf::Error> why;
        auto module = pf::Module::load("corvo_webkit", &why);
        auto setStandIn = module ? reinterpret_cast<void (*)(bool (*)(), int, int)>(
                                       module->symbol("corvo_web_engine_set_start_stand_in"))
                                 : nullptr;
        auto engine =
            module ? reinterpret_cast<decltype(&corvo_web_engine)>(module->symbol("corvo_web_engine")) : nullptr;
        if (!setStandIn || !engine)
            std::_Exit(90);
        if (const char* marker = std::getenv("CORVO_TEST_MARKER"))
            std::snprintf(s_webKitEngineTestMarker, sizeof s_webKitEngineTestMarker, "%s", marker);
        setStandIn(toolkitStart, toolkitWaitMs, exitWaitMs);
        std::string error;
        if (engine(&error))
            std::_Exit(91);
        // Kept in the stream's buffer (a file's is not flushed by line) until the exit flushes it.
        std::printf("unavailable: %s", error.c_str());
        std::exit(3);
    }

    WebKitEngineTestRun runInChild(const std::string& mode) {
        const std::string bin = home() + "/bin", pidFile = home() + "/server.pid";
        EXPECT_TRUE(pf::writeFileAtomically(bin + "/Xvfb", std::string(kWebKitEngineTestXServer)));
        EXPECT_EQ(::chmod((bin + "/Xvfb").c_str(), 0700), 0);
        const char* path = std::getenv("PATH");
        std::vector<std::string> environment = corvo::test::environmentChangedBy(
            {std::string(kWebKitEngineTestChild) + "=" + mode,
             "DISPLAY=", "WAYLAND_DISPLAY=", "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"),
             "CORVO_TEST_XSERVER_PID_FILE=" + pidFile, "CORVO_TEST_MARKER=" + home() + "/marker"});
        std::erase_if(environment, [](const std::string& e) { return e.rfind("GTEST_", 0) == 0; });
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::vector<std::string> args{corvo::test::selfProgram(),
                                      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
        std::vector<char*> argv = corvo::test::nullEndedPointers(args),
                           envp = corvo::test::nullEndedPointers(environment);
        const std::string out = home() + "/out.txt", err = home() + "/err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        WebKitEngineTestRun run;
        const auto began = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return run;
        const std::optional<int> status = corvo::test::waitForChild(pid, std::chrono::seconds(90));
        if (status && WIFEXITED(*status))
            run.status = WEXITSTATUS(*status);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        run.out = pf::readFileText(out).value_or("");
        run.err = pf::readFileText(err).value_or("");
        const std::string serverPid = pf::readFileText(pidFile).value_or("");
        run.server = serverPid.empty() ? 0 : pid_t(std::atoi(serverPid.c_str()));
        return run;
    }

    // Whether the process has ended (gone, or a zombie no one has reaped yet), waiting 10 s at most.
    static bool ends(pid_t pid) {
        for (int tries = 0; tries < 500; ++tries) {
            bool running = false;
            for (const auto& p : corvo::test::runningProcesses())
                running = running || (p.pid == pid && p.state != 'Z');
            if (!running)
                return true;
            poll(nullptr, 0, 20);
        }
        ::kill(pid, SIGKILL);
        return false;
    }

private:
    std::string m_home;
};

// A toolkit's start that overruns its bound is given up on, and the exit that follows waits for it
// to end (here 1.5 s, against a bound of 0.3 s): the process never tears itself down under a thread
// inside a library's start. Then the private server goes, though it ignores SIGTERM.
TEST_F(WebKitEngineTest, AnExitAfterAGivenUpStartWaitsForTheToolkitsStartToEnd) {
    if (const char* mode = std::getenv(kWebKitEngineTestChild); mode && std::strcmp(mode, "slow") == 0)
        runChild(webKitEngineTestSlowToolkitStart, 300, 10000);
    const WebKitEngineTestRun run = runInChild("slow");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("unavailable: the display :"), std::string::npos) << run.out << "\n" << run.err;
    const std::string said = " answered, but the toolkit's start on it did not end within 0.3 s";
    EXPECT_EQ(run.out.find(said), run.out.size() - said.size()) << run.out;
    EXPECT_EQ(pf::readFileText(home() + "/marker").value_or(""), "left\n") << "the exit did not wait\n" << run.err;
    ASSERT_NE(run.server, 0) << run.err;
    EXPECT_TRUE(ends(run.server)) << "the X server " << run.server << " was left";
}

// On a loaded machine the toolkit's own start takes seconds: its bound counts from the display's
// answer, not from the start of the wait for the display, so a start that outlasts the latter but
// not the former is not given up on (here it then fails, and says so).
TEST_F(WebKitEngineTest, TheToolkitsStartHasItsOwnBoundFromTheDisplaysAnswer) {
    if (const char* mode = std::getenv(kWebKitEngineTestChild); mode && std::strcmp(mode, "loaded") == 0)
        runChild(webKitEngineTestLoadedToolkitStart, 15000, 5000);
    const WebKitEngineTestRun run = runInChild("loaded");
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string said = " could not be opened";
    EXPECT_NE(run.out.find("unavailable: the display :"), std::string::npos) << run.out << "\n" << run.err;
    EXPECT_EQ(run.out.find(said), run.out.size() - said.size()) << run.out;
    ASSERT_NE(run.server, 0) << run.err;
    EXPECT_TRUE(ends(run.server)) << "the X server " << run.server << " was left";
}

// A toolkit's start that never ends (the real one, on a server that answers the engine's probe and
// then nothing): the exit waits its bound, then ends the process at once with its status and its
// output, and the private server goes after it, though it ignores SIGTERM.
TEST_F(WebKitEngineTest, AnExitPastItsBoundEndsTheProcessWithItsStatusAndLeavesNoServer) {
    if (const char* mode = std::getenv(kWebKitEngineTestChild); mode && std::strcmp(mode, "hung") == 0)
        runChild(nullptr, 500, 500);
    const WebKitEngineTestRun run = runInChild("hung");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("unavailable: the display :"), std::string::npos) << run.out << "\n" << run.err;
    EXPECT_LT(run.seconds, 30) << run.err;
    ASSERT_NE(run.server, 0) << run.err;
    EXPECT_TRUE(ends(run.server)) << "the X server " << run.server << " was left";
}

} // namespace
