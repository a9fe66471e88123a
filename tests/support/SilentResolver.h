#pragma once
// A name server that never answers, for programs a test starts: the program runs in a mount namespace
// of its own whose /etc/resolv.conf names a loopback address where this object holds port 53 open and
// reads every query, so each name lookup waits for the resolver's full time-outs (30 s, three tries)
// as behind a network that swallows DNS. The test learns when a lookup has begun (a query arrived),
// and how long the program then takes to end. Needs the rights to make a mount namespace and bind
// port 53 (root here); `unavailable()` says why not otherwise.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "support/SelfProgram.h"
#include "support/SlowBuild.h"

namespace corvo::test {

class SilentResolver {
public:
    // `folder`: where the resolver's configuration is written (the test's own folder).
    explicit SilentResolver(const std::string& folder) {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        // A loopback address of this process's own, so that tests side by side each hold a port 53.
        const unsigned pid = static_cast<unsigned>(::getpid());
        m_address = "127.83." + std::to_string((pid >> 8) & 0xff) + "." + std::to_string(1 + pid % 253);
        ::inet_pton(AF_INET, m_address.c_str(), &address.sin_addr);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            m_problem = "cannot hold UDP port 53 on " + m_address + ": " + std::strerror(errno);
            return;
        }
        m_conf = folder + "/resolv.conf";
        if (!pf::writeFileAtomically(m_conf, "nameserver " + m_address + "\noptions timeout:30 attempts:3\n"))
            m_problem = "cannot write " + m_conf;
    }
    ~SilentResolver() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_socket >= 0)
            ::close(m_socket);
        if (!m_conf.empty())
            ::unlink(m_conf.c_str());
    }
    SilentResolver(const SilentResolver&) = delete;
    SilentResolver& operator=(const SilentResolver&) = delete;

    // Empty when programs can be started behind the silent resolver.
    const std::string& unavailable() const { return m_problem; }

    // Starts the program (argv[0] its path) with this environment and its output into outputFile;
    // false, with unavailable() saying why, when its namespace could not be made.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outputFile) {
        if (!m_problem.empty())
            return false;
        std::vector<std::string> args = argv, vars = env;
        std::vector<char*> argvp, envp;
        for (auto& a : args)
            argvp.push_back(a.data());
        argvp.push_back(nullptr);
        for (auto& e : vars)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            m_problem = "no pipe";
            return false;
        }
        const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const char* conf = m_conf.c_str();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only system calls between fork and exec: the parent has other threads.
            int step = 0;
            if (::unshare(CLONE_NEWNS) != 0)
                step = 1;
            else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                step = 2;
            else if (::mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
                step = 3;
            if (step == 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
                ::execve(argvp[0], argvp.data(), envp.data());
                step = 4;
            }
            const int failure[2] = {step, errno};
            (void)!::write(report[1], failure, sizeof failure);
            ::_exit(127);
        }
        ::close(report[1]);
        if (output >= 0)
            ::close(output);
        if (pid < 0) {
            ::close(report[0]);
            m_problem = "cannot fork";
            return false;
        }
        int failure[2] = {0, 0};
        const ssize_t got = ::read(report[0], failure, sizeof failure);
        ::close(report[0]);
        if (got > 0) {
            ::waitpid(pid, nullptr, 0);
            static const char* const steps[] = {"", "make a mount namespace", "make the mounts private",
                                                "bind a resolv.conf over /etc/resolv.conf", "start the program"};
            m_problem = std::string("cannot ") + steps[failure[0]] + ": " + std::strerror(failure[1]);
            return false;
        }
        m_pid = pid;
        return true;
    }

    pid_t pid() const { return m_pid; }

    // True once a query has arrived (a name lookup is under way), waiting up to `seconds` of real time.
    bool waitForQuery(double seconds) {
        pollfd p{m_socket, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(seconds * 1000)) != 1)
            return false;
        char buffer[512];
        while (::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        return true;
    }

    // The real seconds until the program has ended, waiting up to `seconds` (then it is killed and the
    // answer is empty); its exit status goes to *status.
    std::optional<double> waitForExit(double seconds, int* status = nullptr) {
        const auto begin = std::chrono::steady_clock::now();
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        bool ended = false;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            ended = ::poll(&p, 1, static_cast<int>(seconds * 1000)) == 1;
            ::close(fd);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!ended)
            ::kill(m_pid, SIGKILL);
        int raw = 0;
        ::waitpid(m_pid, &raw, 0);
        m_pid = -1;
        if (status)
            *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return ended ? std::optional<double>(took) : std::nullopt;
    }

    // A name only the name server could answer.
    static constexpr const char* kHost = "events.silent-resolver.test";

    // A test that runs its own body again in a program behind the silent resolver: true in that run.
    static bool inChild() { return std::getenv(kChildSetting) != nullptr; }

    // Starts the running test again, alone, in a program behind the silent resolver.
    bool startThisTest(const std::string& outputFile) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return start({selfProgram(), std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
                     selfEnvironment({std::string(kChildSetting) + "=1"}), outputFile);
    }

    // In the child, before its lookups start: SIGUSR1 and SIGTERM are caught from now on, for
    // waitForSignal.
    static void catchSignals() {
        if (::pipe2(signalPipe(), O_CLOEXEC) != 0)
            std::abort();
        struct sigaction action {};
        action.sa_handler = [](int signal) {
            const char c = signal == SIGTERM ? 't' : 'u';
            (void)!::write(signalPipe()[1], &c, 1);
        };
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGUSR1, &action, nullptr);
    }
    // Waits, with no bound of its own (the parent kills the child past its own), for the next signal:
    // SIGUSR1 or SIGTERM.
    static int waitForSignal() {
        char c = 0;
        while (::read(signalPipe()[0], &c, 1) < 0 && errno == EINTR) {
        }
        return c == 't' ? SIGTERM : SIGUSR1;
    }

    // The parent's side of a test that runs itself again behind the silent resolver: starts the child,
    // sends it SIGTERM once a lookup is under way (SIGUSR1 first when `nudgeFirst`), and measures its end.
    struct ChildRun {
        std::string unavailable;    // set when the child could not be run here (the test skips)
        bool lookedUp = false;      // a query arrived within 30 s (bounds here scaled for a slow build)
        std::optional<double> took; // real seconds from SIGTERM to the child's end; empty past 20 s
        int status = -1;
        std::string output;
    };
    static ChildRun runThisTestAndTerminate(const std::string& folder, bool nudgeFirst = false) {
        ChildRun run;
        SilentResolver resolver(folder);
        const std::string outputFile = folder + "/child-output.txt";
        if (!resolver.startThisTest(outputFile)) {
            run.unavailable = resolver.unavailable();
            return run;
        }
        run.lookedUp = resolver.waitForQuery(30 * kSlowBuildFactor);
        if (nudgeFirst)
            ::kill(resolver.pid(), SIGUSR1);
        ::kill(resolver.pid(), SIGTERM);
        run.took = resolver.waitForExit(20 * kSlowBuildFactor, &run.status);
        run.output = pf::readFileText(outputFile).value_or("");
        ::unlink(outputFile.c_str());
        return run;
    }

private:
    std::string m_address;
    static constexpr const char* kChildSetting = "CORVO_SILENT_RESOLVER_CHILD";
    static int* signalPipe() {
        static int fds[2] = {-1, -1};
        return fds;
    }
    int m_socket = -1;
    std::string m_conf;
    std::string m_problem;
    pid_t m_pid = -1;
};

} // namespace corvo::test

// What every test of a child behind the silent resolver asks of its run: skipped where no silent
// name server can be had here; the lookup began; the child ended within 5 s of SIGTERM (scaled for a slow
// build), status 0.
#define CORVO_EXPECT_CHILD_ENDED_AT_ONCE(run, why)                                                                     \
    do {                                                                                                               \
        if (!(run).unavailable.empty())                                                                                \
            GTEST_SKIP() << "no silent name server for a program of this test: " << (run).unavailable;                 \
        ASSERT_TRUE((run).lookedUp) << (run).output;                                                                   \
        ASSERT_TRUE((run).took.has_value()) << "still running after SIGTERM\n" << (run).output;                        \
        EXPECT_LT(*(run).took, 5.0 * corvo::test::kSlowBuildFactor);                                                   \
        EXPECT_EQ((run).status, 0) << why << (run).output;                                                             \
    } while (false)
