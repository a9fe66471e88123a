/*
 * Starts child programs for tests, waits for them within a bound and finds what they leave
 * running. A child started in its own process group is noted in a fixed table of atomics, which a
 * signal handler reads to end those groups when the test process is interrupted; waiting for the
 * child takes it out again. What remains of a group after its leader is reaped can then be looked
 * up through /proc.
 */
#include "support/Processes.h"
#include "support/SlowBuild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

extern char** environ;

namespace corvo::test {

// Keyed by name, so each change replaces or removes the inherited entry and later changes act on
// the result of earlier ones: "A=1" then "A=" leaves A unset. The result is in name order.
std::vector<std::string> environmentChangedBy(const std::vector<std::string>& env) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        variables[entry.substr(0, entry.find('='))] = entry;
    }
    for (const auto& change : env) {
        const std::string name = change.substr(0, change.find('='));
        // Nothing after the equals sign: "PATH=" has 5 characters and its name 4.
        if (change.size() == name.size() + 1)
            variables.erase(name);
        else
            variables[name] = change;
    }
    std::vector<std::string> environment;
    for (const auto& [name, entry] : variables)
        environment.push_back(entry);
    return environment;
}

// The strings must not be changed, nor their vector resized, while the pointers are in use: either
// can move the characters.
std::vector<char*> nullEndedPointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A snapshot taken entry by entry. A process that goes away between the listing and the read
// leaves an empty line, which fails the parse below and is skipped; an unreadable /proc gives an
// empty list.
std::vector<RunningProcess> runningProcesses() {
    std::vector<RunningProcess> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        // The name is in parentheses and may hold anything; the fields after it are plain.
        const auto open = stat.find('('), close = stat.rfind(')');
        RunningProcess p;
        int parent = 0, group = 0, session = 0;
        if (open == std::string::npos || close == std::string::npos ||
            std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &p.state, &parent, &group, &session) != 4)
            continue;
        p.pid = static_cast<pid_t>(std::stol(name));
        p.parent = parent;
        p.group = group;
        p.session = session;
        // From the first opening to the last closing parenthesis: "42 (a) b) S 1 42 42" gives the
        // name "a) b".
        p.name = stat.substr(open + 1, close - open - 1);
        found.push_back(std::move(p));
    }
    return found;
}

namespace {

// The process groups of their own that this test process started and has not reaped the leader of: an
// interrupt of the test process (Ctrl-C to a suite) ends them too, as they are in no group the
// interrupt reaches. Slots a signal handler reads, so plain atomics; 0 is a free slot.
constexpr int kProcessesGroupSlots = 64;
std::atomic<pid_t> s_processesGroups[kProcessesGroupSlots];
// A lock taken by the interrupted thread would hang the handler, so the atomics must work without
// one.
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Runs as a signal handler, so it keeps to calls allowed there. Taking each slot with exchange
// signals a group once, and the test for a positive group keeps kill from being given 0, which
// means the caller's own group. The signal is blocked while its handler runs, so the raised one
// arrives on return and ends the process by its default action.
void processesEndGroupsAndStop(int signal) {
    for (auto& slot : s_processesGroups)
        if (const pid_t group = slot.exchange(0); group > 0)
            ::kill(-group, SIGTERM);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The handlers are installed with the first group held, replacing whatever the process had for
// these three signals.
void processesHoldGroup(pid_t group) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = processesEndGroupsAndStop;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    });
    for (auto& slot : s_processesGroups) {
        // Set anew for each slot, because a failed compare-exchange overwrites it with the value
        // found. The exchange also keeps two threads from claiming the same slot.
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
}

// Clears only a slot holding this group, so it does nothing for a child that was started without a
// group of its own.
void processesLetGroupGo(pid_t group) {
    for (auto& slot : s_processesGroups) {
        pid_t held = group;
        slot.compare_exchange_strong(held, 0);
    }
}

} // namespace

pid_t spawnAsTerminalJob(std::vector<std::string> argv, const std::vector<std::string>& env, const std::string& out,
                         const std::string& err, bool ownGroup) {
    std::vector<std::string> environment = environmentChangedBy(env);
    std::vector<char*> argvp = nullEndedPointers(argv), envp = nullEndedPointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Sharing one open file gives both streams one write position; opening it twice would let them
    // overwrite each other.
    if (err == out)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so a suite run with SIGINT ignored would
    // otherwise pass that on to the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        // Group 0 means a group numbered as the child's own pid, which is why the pid can be held
        // as the group below.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    // Gives an error number instead of setting errno, and does not search PATH.
    const int spawned = posix_spawn(&pid, argvp[0], &actions, &attributes, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned == 0 && ownGroup)
        processesHoldGroup(pid);
    return spawned == 0 ? pid : -1;
}

// Polls every 20 ms without blocking in waitpid. Past the deadline it kills the whole group only
// if the child leads one, since otherwise the child's group may be the test's own, and then reaps
// it so that no zombie stays.
std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound * kSlowBuildFactor;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 20);
    if (ended == pid) {
        // Once reaped, the number may be used again, so it must not stay where the handler would
        // signal it.
        processesLetGroupGo(pid);
        return status;
    }
    ::kill(::getpgid(pid) == pid ? -pid : pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    processesLetGroupGo(pid);
    return std::nullopt;
}

// Scans at least once, even with a settle of 0, and returns as soon as a scan finds nobody.
// Zombies do not count: they have ended and only wait to be reaped.
std::vector<std::string> leftInGroup(pid_t group, std::chrono::milliseconds settle) {
    const auto deadline = std::chrono::steady_clock::now() + settle * kSlowBuildFactor;
    for (;;) {
        std::vector<std::string> left;
        for (const auto& p : runningProcesses())
            if (p.group == group && p.state != 'Z')
                left.push_back(p.name + " (" + std::to_string(p.pid) + ")");
        if (left.empty() || std::chrono::steady_clock::now() >= deadline)
            return left;
        ::poll(nullptr, 0, 50);
    }
}

} // namespace corvo::test
