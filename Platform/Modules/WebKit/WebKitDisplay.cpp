#include "Platform/Modules/WebKit/WebKitDisplay.h"

#include "Platform/Core/NumberText.h"
#include "Platform/Core/ProcessHandle.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pf::webkit {

namespace {

// The private X server, when the engine started one; ended by the process at its exit. It leads a
// process group of its own, so what it started goes with it. Held by a descriptor of its process,
// so no signal meant for it reaches a process that took its number once it was reaped.
// Never destroyed: the exit's own steps end it, which may run after the module's statics have gone.
std::mutex s_webKitDisplayServerMutex;
ProcessHandle& s_webKitDisplayPrivateXvfb = *new ProcessHandle;

ProcessHandle webKitDisplayTakeServer() {
    std::lock_guard<std::mutex> lock(s_webKitDisplayServerMutex);
    return std::move(s_webKitDisplayPrivateXvfb);
}

// Its own clean-up (the display's lock and socket) takes moments; one that hangs is killed.
constexpr int kWebKitDisplayGraceMilliseconds = 2000;

DisplayDeadline webKitDisplayGraceDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kWebKitDisplayGraceMilliseconds);
}

// Ends a server this process started and has not reaped (so its number, and its group's, are still
// its own): told to end, killed after a grace with what it started and left, then reaped.
void webKitDisplayEndServer(const ProcessHandle& server) {
    if (!server.valid()) { // a kernel without process descriptors: its numbers are ours until it is reaped
        kill(-server.pid(), SIGKILL);
        kill(server.pid(), SIGKILL);
        waitpid(server.pid(), nullptr, 0);
        return;
    }
    server.signalGroup(SIGTERM, true);
    const bool ended = server.waitUntilEnded(webKitDisplayGraceDeadline());
    server.signalGroup(SIGKILL, true);
    if (ended || server.waitUntilEnded(webKitDisplayGraceDeadline()))
        waitpid(server.pid(), nullptr, 0);
    else
        waitpid(server.pid(), nullptr, WNOHANG); // stuck in the kernel: the system reaps it later
}

} // namespace

void endPrivateXvfb() {
    const ProcessHandle server = webKitDisplayTakeServer();
    if (server.pid() > 0)
        webKitDisplayEndServer(server);
}

void endPrivateXvfbAfterThisProcess() {
    ProcessHandle server = webKitDisplayTakeServer();
    if (!server.valid())
        return; // none, or no descriptor: the server's own signal (this process's end) ends it
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return; // the server is then ended by this child, or, should it not start, by the server's own signal
    // Only system calls from here: the process has other threads. Nothing of the process's is kept
    // open but the server's descriptor, so no reader of its output waits for this one. The server
    // is no longer this process's child to reap: once the app has ended, it is signalled only
    // through its descriptor, or by its group's number while it has not ended.
    const int held = server.fd();
    if (held > 0)
        close_range(0, unsigned(held - 1), 0);
    close_range(unsigned(held + 1), ~0U, 0);
    const timespec tick{0, 10 * 1000 * 1000};
    for (int waited = 0; getppid() == parent && waited < 3000; ++waited)
        nanosleep(&tick, nullptr);
    server.signalGroup(SIGTERM, false);
    if (!server.waitUntilEnded(webKitDisplayGraceDeadline()))
        server.signalGroup(SIGKILL, false);
    _exit(0);
}

void endEngineHelpers() {
    // Each is killed through a descriptor of its own process, and then waited for: a killed process
    // still runs its end in the kernel, which a loaded machine may put off, and it has ended only once
    // its descriptor reads as ready. The toolkit reaps its helpers, so a number read here may be
    // another process's by the time it is opened: the descriptor is kept only if, once open, its
    // process is found to be still our helper.
    std::vector<ProcessHandle> ending;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (long child = 0; children >> child;) {
            if (child <= 0 || child > std::numeric_limits<pid_t>::max())
                continue;
            auto helper = ProcessHandle::ofChildNamed(pid_t(child), "WebKit");
            if (helper.signal(SIGKILL))
                ending.push_back(std::move(helper));
        }
    }
    // One stuck in the kernel (a hung device) is not waited for past this.
    const DisplayDeadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWebKitDisplayGraceMilliseconds);
    for (const auto& helper : ending)
        helper.waitUntilEnded(deadline);
}

namespace {

// The program's path as the shell would find it on PATH, looked up before the fork: the child may only
// make system calls.
std::string webKitDisplayFindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t begin = 0; begin <= folders.size();) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return {};
}

// How a private server that closed its display pipe ended ("ended with status 1", "was ended by signal 6
// (Aborted)"), once it has, by the deadline; what it started goes with it. None when it still runs.
std::optional<std::string> webKitDisplayServerEnded(pid_t pid, DisplayDeadline deadline) {
    for (;;) {
        // Seen ended but left unreaped, so its group's number is still its own for what it left.
        siginfo_t seen{};
        if (waitid(P_PID, id_t(pid), &seen, WEXITED | WNOHANG | WNOWAIT) != 0)
            return std::nullopt;
        if (seen.si_pid == pid) {
            const ProcessHandle server = webKitDisplayTakeServer();
            server.signalGroup(SIGKILL, true);
            int status = 0;
            waitpid(pid, &status, 0);
            if (WIFSIGNALED(status))
                return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
                       ")";
            return "ended with status " + std::to_string(WEXITSTATUS(status));
        }
        if (pf::displayMillisecondsLeft(deadline) == 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// Starts a private X server for a process without a display. It runs in a process group of its own,
// so an interrupt from the terminal (which reaches the whole foreground group) does not take the
// display from under the engine, whose toolkit would then end the process at once with status 1;
// the process ends it at exit instead. Should the process end without its exit (killed), the server
// is told to end by the system: it is started from the engine's thread, which lasts as long as the
// process, with that thread's end as its signal to terminate.
void startPrivateXvfb(std::string& display, std::string& error, DisplayDeadline deadline) {
    const std::string program = webKitDisplayFindProgram("Xvfb");
    if (program.empty()) {
        error = "no display, and Xvfb could not be started: " + std::string(strerror(ENOENT));
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return;
    }
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,    "-screen",   "0",
                                     "1280x1024x24", "-nolisten",  "tcp", "-terminate"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls from here to the exec: the process has other threads.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        setpgid(0, 0);
        // The program's own stop handlers and masks are no business of the server's.
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaction(signal, &plain, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC), out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 2) < 0 || fcntl(fds[1], F_SETFD, 0) != 0)
            _exit(127);
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error = "no display, and Xvfb could not be started: " + std::string(strerror(errno));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s_webKitDisplayServerMutex);
        s_webKitDisplayPrivateXvfb = ProcessHandle(pid);
    }
    std::string number;
    bool closed = false; // the server closed its end: it ended, or will
    for (;;) {
        char c;
        if (!pf::displayPollUntil(fds[0], POLLIN, deadline))
            break;
        const ssize_t got = read(fds[0], &c, 1);
        closed = got == 0;
        if (got != 1 || c < '0' || c > '9' || number.size() > 8)
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        if (closed) {
            if (const auto ended = webKitDisplayServerEnded(pid, deadline)) {
                error = "no display, and Xvfb " + *ended + " before it reported one";
                return;
            }
        }
        endPrivateXvfb();
        error = "no display, and Xvfb did not report one within " + std::to_string(kDisplayWait.count()) + " s";
        return;
    }
    display = ":" + number;
}

} // namespace pf::webkit
