#pragma once
// A process held by a descriptor of its own (a pidfd), opened while it is still the caller's unreaped
// child (or, for a child another thread may reap, found still to be it once opened: ofChildNamed):
// signals sent through it reach that process, or the group it leads, and never one that took its
// number after it ended and was reaped. Header-only, so the modules (which never link Platform)
// use it too; every operation is a plain system call, safe in a child forked from a threaded process.
// Owned by whoever started the process; move-only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>

#include "Platform/Core/NumberText.h"

namespace pf {

class ProcessHandle {
public:
    ProcessHandle() = default;
    // `child` must not have been reaped yet (a zombie still holds its number), or the descriptor may
    // name another process.
    explicit ProcessHandle(pid_t child)
        : m_pid(child), m_fd(child > 0 ? int(::syscall(SYS_pidfd_open, child, 0)) : -1) {}
    // A child of the caller's known by its number alone (read from /proc) that another may reap at any
    // moment, as the toolkit reaps its helpers: held only if, with its descriptor open, that number
    // still names a running child of the caller whose name starts with `namePrefix`; else an empty
    // handle. A descriptor opened by the number alone could hold whatever took it once the child was
    // reaped.
    static ProcessHandle ofChildNamed(pid_t number, std::string_view namePrefix) {
        ProcessHandle handle(number);
        if (!handle.valid())
            return {};
        // Read after the descriptor's opening, and trusted only while the process it holds has not
        // ended: until it ends, the number is its own.
        char path[32] = "/proc/";
        const auto written = std::to_chars(path + 6, path + sizeof path - 6, number);
        std::string_view("/stat").copy(written.ptr, 5);
        char text[512];
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text) : -1;
        if (fd >= 0)
            ::close(fd);
        if (got <= 0)
            return {};
        // "number (name) state parent ...": the name may hold any byte, ')' too.
        const std::string_view stat(text, std::size_t(got));
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
            stat.size() < close + 4)
            return {};
        const auto name = stat.substr(open + 1, close - open - 1);
        std::size_t used = 0;
        const auto parent = integerFromText<pid_t>(stat.substr(close + 4), &used);
        if (name.substr(0, namePrefix.size()) != namePrefix || !parent || *parent != ::getpid() || handle.hasEnded())
            return {};
        return handle;
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ProcessHandle(ProcessHandle&& other) noexcept : m_pid(other.m_pid), m_fd(other.m_fd) {
        other.m_pid = 0;
        other.m_fd = -1;
    }
    ProcessHandle& operator=(ProcessHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_pid = other.m_pid;
            m_fd = other.m_fd;
            other.m_pid = 0;
            other.m_fd = -1;
        }
        return *this;
    }
    ~ProcessHandle() { reset(); }

    bool valid() const { return m_fd >= 0; }
    pid_t pid() const { return m_pid; }
    int fd() const { return m_fd; }

    // True once the process has ended (reaped or not); a handle that holds nothing counts as ended.
    bool hasEnded() const { return waitUntilEnded(std::chrono::steady_clock::now()); }

    // Waits, until the deadline at most, for the process to end; true once it has.
    bool waitUntilEnded(std::chrono::steady_clock::time_point deadline) const {
        if (m_fd < 0)
            return true;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            pollfd ready{m_fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, left > 0 ? int(left) : 0);
            if (polled < 0 && errno == EINTR)
                continue;
            return polled != 0; // an error here means the descriptor is no longer of a process
        }
    }

    // The process alone; false when it has already gone.
    bool signal(int number) const {
        return m_fd >= 0 && ::syscall(SYS_pidfd_send_signal, m_fd, number, nullptr, 0) == 0;
    }

    // Every process of the group it leads, and the process itself should it have none (it could not
    // make one). Through the descriptor where the kernel can (Linux 6.9 on); before that by the
    // group's number, but only while that number is known to be the group's: `numberHeld` (the
    // caller is its parent and has not reaped it) or its leader has not ended yet.
    bool signalGroup(int number, bool numberHeld) const {
        if (m_fd < 0)
            return false;
        if (::syscall(SYS_pidfd_send_signal, m_fd, number, nullptr, kSignalProcessGroup) == 0)
            return true;
        if (errno == EINVAL && (numberHeld || !hasEnded()) && ::kill(-m_pid, number) == 0)
            return true;
        return signal(number);
    }

private:
    static constexpr unsigned kSignalProcessGroup = 1U << 2; // PIDFD_SIGNAL_PROCESS_GROUP

    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_pid = 0;
    }

    pid_t m_pid = 0;
    int m_fd = -1;
};

} // namespace pf
