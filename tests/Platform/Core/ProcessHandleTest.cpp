#include "Platform/Core/ProcessHandle.h"

#include "tests/support/SlowBuild.h"

#include <gtest/gtest.h>

#include <linux/sched.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point processHandleTestDeadline(int seconds) {
    return Clock::now() + std::chrono::milliseconds(int(seconds * 1000 * corvo::test::kSlowBuildFactor));
}

// A fork with the number `number` where asked (0: any), as clone3 answers: 0 in the child, which runs
// only system calls from there on (the C library's fork handlers did not run).
long processHandleTestClone(pid_t number) {
    clone_args args{};
    args.exit_signal = SIGCHLD;
    pid_t wanted = number;
    if (number > 0) {
        args.set_tid = uint64_t(uintptr_t(&wanted));
        args.set_tid_size = 1;
    }
    return syscall(SYS_clone3, &args, sizeof args);
}

// A child that leads a group of its own and waits for a signal, with the number `number` where asked
// (0: any); 0 when the system would not give that number.
pid_t processHandleTestStartWaiter(pid_t number) {
    const long pid = processHandleTestClone(number);
    if (pid == 0) {
        // Only system calls in the child.
        syscall(SYS_setpgid, 0, 0);
        for (;;)
            syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 8);
    }
    if (pid < 0)
        return 0;
    setpgid(pid_t(pid), pid_t(pid));
    return pid_t(pid);
}

bool processHandleTestStillRuns(pid_t pid) {
    siginfo_t seen{};
    return waitid(P_PID, id_t(pid), &seen, WEXITED | WNOHANG | WNOWAIT) == 0 && seen.si_pid == 0;
}

void processHandleTestEnd(pid_t pid) {
    kill(pid, SIGKILL); // our own unreaped child: its number is still its own
    waitpid(pid, nullptr, 0);
}

} // namespace

// A server that ended and was reaped leaves its number free; the process that takes it, leading a
// group of the same number, is never reached by what was meant for the first.
TEST(ProcessHandleTest, ASignalNeverReachesAProcessThatTookTheNumberOfOneReaped) {
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        setpgid(0, 0);
        _exit(0);
    }
    const pf::ProcessHandle handle(first);
    ASSERT_TRUE(handle.valid());
    ASSERT_TRUE(handle.waitUntilEnded(processHandleTestDeadline(10)));
    ASSERT_EQ(waitpid(first, nullptr, 0), first);

    const pid_t second = processHandleTestStartWaiter(first);
    if (second == 0)
        GTEST_SKIP() << "this system gives no chosen process number (" << strerror(errno) << ")";
    ASSERT_EQ(second, first);
    EXPECT_TRUE(handle.hasEnded());
    EXPECT_FALSE(handle.signalGroup(SIGTERM, false));
    EXPECT_FALSE(handle.signal(SIGTERM));
    EXPECT_TRUE(processHandleTestStillRuns(second));
    processHandleTestEnd(second);
}

// What the leader started goes with its group, also once the leader itself has ended.
TEST(ProcessHandleTest, TheGroupIsReachedWhileItsLeaderIsRunningAndAfterItEnded) {
    for (const bool leaderEndsFirst : {false, true}) {
        SCOPED_TRACE(leaderEndsFirst ? "the leader ended first" : "the leader runs");
        int pipeFds[2];
        ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        const pid_t leader = fork();
        ASSERT_GE(leader, 0);
        if (leader == 0) {
            setpgid(0, 0);
            if (fork() == 0) { // holds the pipe's end while it lives
                close(pipeFds[0]);
                for (;;)
                    syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 8);
            }
            close(pipeFds[1]);
            if (leaderEndsFirst)
                _exit(0);
            for (;;)
                syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 8);
        }
        close(pipeFds[1]);
        setpgid(leader, leader);
        const pf::ProcessHandle handle(leader);
        ASSERT_TRUE(handle.valid());
        if (leaderEndsFirst)
            ASSERT_TRUE(handle.waitUntilEnded(processHandleTestDeadline(10)));
        else
            EXPECT_FALSE(handle.hasEnded());

        EXPECT_TRUE(handle.signalGroup(SIGKILL, true));
        pollfd member{pipeFds[0], POLLIN, 0};
        EXPECT_EQ(poll(&member, 1, int(10000 * corvo::test::kSlowBuildFactor)), 1) << "the member still runs";
        EXPECT_TRUE(handle.waitUntilEnded(processHandleTestDeadline(10)));
        EXPECT_EQ(waitpid(leader, nullptr, 0), leader);
        close(pipeFds[0]);
    }
}

namespace {

// A child that names itself `name` and waits; with the number `number` where asked (0: any). It says it
// is named by writing a byte to `ready`; 0 when the system would not give that number.
pid_t processHandleTestStartNamed(const char* name, pid_t number, int ready) {
    const long pid = processHandleTestClone(number);
    if (pid == 0) {
        syscall(SYS_prctl, PR_SET_NAME, name, 0, 0, 0);
        syscall(SYS_write, ready, "x", 1);
        for (;;)
            syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 8);
    }
    return pid < 0 ? 0 : pid_t(pid);
}

// Whether the child has named itself; false when it never will (its parent could not start it).
bool processHandleTestReady(int readEnd) {
    pollfd ready{readEnd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, int(10000 * corvo::test::kSlowBuildFactor)) == 1 && read(readEnd, &byte, 1) == 1;
}

} // namespace

// A helper of ours, known by the number read from /proc, is held; once another has reaped it, the
// process that took its number (named alike, but another's child, or ours under another name) is not.
TEST(ProcessHandleTest, AChildKnownByItsNumberIsHeldOnlyWhileTheNumberIsStillItsOwn) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t helper = processHandleTestStartNamed("WebKitTestHelper", 0, pipeFds[1]);
    ASSERT_GT(helper, 0);
    close(pipeFds[1]);
    ASSERT_TRUE(processHandleTestReady(pipeFds[0]));
    close(pipeFds[0]);
    {
        const auto held = pf::ProcessHandle::ofChildNamed(helper, "WebKit");
        ASSERT_TRUE(held.valid());
        EXPECT_FALSE(pf::ProcessHandle::ofChildNamed(helper, "Xvfb").valid());
        EXPECT_TRUE(held.signal(SIGKILL));
        EXPECT_TRUE(held.waitUntilEnded(processHandleTestDeadline(10)));
        ASSERT_EQ(waitpid(helper, nullptr, 0), helper); // as the toolkit reaps it
        EXPECT_FALSE(pf::ProcessHandle::ofChildNamed(helper, "WebKit").valid());
    }

    // The number taken by a child of one of ours, named as our helpers are.
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        if (processHandleTestStartNamed("WebKitNotOurs", helper, pipeFds[1]) == 0)
            _exit(1);
        wait(nullptr); // until the test ends it
        _exit(0);
    }
    close(pipeFds[1]);
    const bool reused = processHandleTestReady(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    if (!reused) {
        processHandleTestEnd(parent);
        GTEST_SKIP() << "this system gives no chosen process number";
    }
    EXPECT_FALSE(pf::ProcessHandle::ofChildNamed(helper, "WebKit").valid());
    EXPECT_EQ(kill(helper, 0), 0) << "the number is taken";
    kill(helper, SIGKILL); // its parent has not reaped it: the number is still its own
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The number taken by a child of ours under another name.
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t other = processHandleTestStartNamed("corvo-test", helper, pipeFds[1]);
    close(pipeFds[1]);
    if (other == 0) {
        close(pipeFds[0]);
        GTEST_SKIP() << "the number was taken meanwhile";
    }
    ASSERT_TRUE(processHandleTestReady(pipeFds[0]));
    close(pipeFds[0]);
    EXPECT_FALSE(pf::ProcessHandle::ofChildNamed(other, "WebKit").valid());
    processHandleTestEnd(other);
}
