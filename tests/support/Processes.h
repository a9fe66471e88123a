#pragma once
// What the tests that start programs share: the environment a child gets, the argument and
// environment arrays posix_spawn takes, and the processes running, as /proc shows them.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvo::test {

// The test's environment changed by `env` ("NAME=value", a later entry wins; "NAME=" unsets NAME).
std::vector<std::string> environmentChangedBy(const std::vector<std::string>& env);

// Pointers into `strings`, ended by a null pointer, for posix_spawn's argv and envp; they live as long
// as the strings do.
std::vector<char*> nullEndedPointers(std::vector<std::string>& strings);

// One running process as /proc/<pid>/stat shows it (its name cut to 15 characters by the system).
struct RunningProcess {
    pid_t pid = 0;
    char state = 0; // 'Z' for one that has ended and is not reaped yet
    pid_t parent = 0, group = 0, session = 0;
    std::string name;
};
std::vector<RunningProcess> runningProcesses();

// Starts argv[0] (a path) as a terminal starts a job: standard input from /dev/null, its output into
// the file `out` and its complaints into `err` (the same file when they are equal), the test's
// environment changed by `env`, Ctrl-C's signal handled by default, and, with `ownGroup`, in a process
// group of its own, so that a child's "kill -INT 0" plays the terminal's Ctrl-C. The pid, or -1. Such a
// group is told to end (SIGTERM) should this test process be stopped by SIGINT, SIGTERM or SIGHUP
// before waitForChild has reaped its leader: no interrupt of the suite reaches it otherwise.
pid_t spawnAsTerminalJob(std::vector<std::string> argv, const std::vector<std::string>& env, const std::string& out,
                         const std::string& err, bool ownGroup);

// Waits for the child `pid` to end, `bound` at most (scaled for a slow build, as the settle below), and
// reaps it: its wait status, or nothing when it did not end in time (it is then killed, with its group
// when it leads one).
std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds bound);

// What of the process group `group` is still running ("name (pid)") once its members ended, or once
// `settle` has passed.
std::vector<std::string> leftInGroup(pid_t group, std::chrono::milliseconds settle);

} // namespace corvo::test
