/*
 * Asks an X server or a Wayland compositor for a sign of life by speaking to its socket directly.
 * For X the display name becomes a local or TCP address, a connection is made, a twelve-byte
 * opening request is sent and one byte of reply is awaited. One absolute deadline runs through
 * those steps, so time spent on connecting leaves less for the answer. The Wayland check takes no
 * deadline, since a single non-blocking connect settles it.
 */
#include "Platform/Backends/DisplayProbe.h"

#include "Platform/Core/NumberText.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pf {

int displayMillisecondsLeft(DisplayDeadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // Clamped at 0 because poll() takes a negative timeout as a wait without end; a remainder
    // under one millisecond also counts as 0.
    return left > 0 ? int(left) : 0;
}

bool displayPollUntil(int fd, short events, DisplayDeadline deadline) {
    for (;;) {
        pollfd ready{fd, events, 0};
        // The timeout is worked out afresh on each turn, so repeated signals cannot stretch the
        // wait. A positive result may also mean an error or hang-up on fd, so callers still check
        // the socket itself.
        const int polled = poll(&ready, 1, displayMillisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        return polled > 0;
    }
}

namespace {

// A connected stream socket to the X server `display` names ([protocol/][host]:number[.screen]), as
// the toolkit's own X library would reach it; -1 when there is none to reach. Never waits past the
// deadline.
int displayProbeConnect(const std::string& display, DisplayDeadline deadline) {
    // The last colon is the one before the number, since an IPv6 host has colons of its own:
    // "[::1]:0.1" gives the host "[::1]" and the rest "0.1", of which only "0" is used.
    const auto colon = display.rfind(':');
    if (colon == std::string::npos || display.size() > 256)
        return -1;
    std::string host = display.substr(0, colon), protocol;
    if (const auto slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    const std::string rest = display.substr(colon + 1);
    const std::string digits = rest.substr(0, rest.find('.'));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const auto read = pf::integerFromText<int>(digits);
    // At most five digits keep the socket path below to 21 bytes, well inside sun_path, which the
    // memcpy relies on.
    if (!read || *read > 99999)
        return -1;
    const int number = *read;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const bool local = host.empty() || host == "unix" || protocol == "unix";
    if (local) {
        // The abstract name first, then the file, as the X library tries them.
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        for (const bool abstract : {true, false}) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return -1;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
            // An abstract name starts with a zero byte and every byte up to the length belongs to
            // it, so the length must be exact: display 0 has a 17-byte path and counts 18 bytes as
            // an abstract name.
            const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
            // A server that takes no connections fills its queue, and a local connection then waits for
            // room: tried again a moment later, until the deadline.
            int rc;
            while ((rc = connect(fd, reinterpret_cast<sockaddr*>(&address), length)) != 0 && errno == EAGAIN &&
                   displayMillisecondsLeft(deadline) > 0)
                poll(nullptr, 0, std::min(50, displayMillisecondsLeft(deadline)));
            if (rc == 0)
                return fd;
            close(fd);
        }
        // A name that asks for the local socket outright ends here; only an empty host goes on to
        // TCP.
        if (!host.empty() || protocol == "unix")
            return -1;
        host = "localhost"; // the X library's fallback for a local display
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    for (addrinfo* a = found; a && connected < 0 && displayMillisecondsLeft(deadline) > 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int problem = 0;
        socklen_t size = sizeof problem;
        // A non-blocking connect may report EINPROGRESS; the socket turns writable when the
        // attempt ends either way, and SO_ERROR then tells success from failure.
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && displayPollUntil(fd, POLLOUT, deadline) &&
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &problem, &size) == 0 && problem == 0))
            connected = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

} // namespace

XAnswer askXServer(const std::string& display, DisplayDeadline deadline, int* held) {
    const int fd = displayProbeConnect(display, deadline);
    if (fd < 0)
        return displayMillisecondsLeft(deadline) > 0 ? XAnswer::NoServer : XAnswer::Silent;
    const uint16_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    // Byte order, protocol 11.0, no authorization.
    uint8_t request[12] = {uint8_t(littleEndian ? 'l' : 'B'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The major version is a 16-bit field at bytes 2 and 3, sent in the byte order just announced,
    // so 11 goes into its low byte.
    request[littleEndian ? 2 : 3] = 11;
    uint8_t reply = 0;
    bool answered = send(fd, request, sizeof request, MSG_NOSIGNAL) == ssize_t(sizeof request);
    if (answered) {
        answered = false;
        while (displayPollUntil(fd, POLLIN, deadline)) {
            // One byte is enough to prove life; the rest of the reply stays unread on the
            // connection. A result of 0 means the server closed it.
            const ssize_t got = recv(fd, &reply, 1, MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            answered = got == 1;
            break;
        }
    }
    if (!answered) {
        // With time left, it was a failed send, an error or a close that ended the wait, not the
        // deadline.
        const bool closed = displayMillisecondsLeft(deadline) > 0;
        close(fd);
        return closed ? XAnswer::NoServer : XAnswer::Silent;
    }
    *held = fd;
    return XAnswer::Answered;
}

bool waylandDisplayAnswers(const std::string& display) {
    if (display.empty())
        return false;
    std::string path = display;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || *runtime != '/')
            return false;
        path = std::string(runtime) + "/" + display;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // A compositor takes its connections at once; a full queue (EAGAIN) still says one listens.
    const int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(sizeof address));
    // errno is read before close(), which may change it.
    const bool answers = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return answers;
}

} // namespace pf
