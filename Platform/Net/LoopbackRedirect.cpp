/*
 * Waits on a loopback port for one sign-in answer and passes it to a handler. A worker thread
 * gathers each connection's bytes and, once a request is whole, replies to the browser and posts
 * the outcome to the main loop. Answer, time-out and cancel all end in finish, where the first to
 * arrive wins and the worker is joined before the handler runs. The worker may close the listening
 * socket itself; the main thread touches it only after the join.
 */
#include "Platform/Net/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/TextCoding.h"

namespace pf {

namespace {

// A browser sends its whole request at once: a connection gets this long for all of it.
constexpr std::chrono::seconds kLoopbackRedirectRequestTime{5};
// A request that reaches this size without the end of its headers is no longer waited for, but
// judged by what has arrived.
constexpr std::size_t kLoopbackRedirectMaxRequest = 16 * 1024;
// Connections read at once; a new one past this closes the oldest.
constexpr std::size_t kLoopbackRedirectMaxConnections = 32;

// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that could
// end the process. A failed reply is given up without a report, so it does not stop the answer
// from reaching the handler.
void loopbackRedirectSendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// The text goes into the page unescaped: pass fixed wording, never anything taken from the
// request.
void loopbackRedirectRespond(int fd, int status, const std::string& reason, const std::string& text) {
    const std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Corvo</title></head>"
                             "<body style=\"font-family:sans-serif;text-align:center;margin-top:3em\"><p>" +
                             text + "</p></body></html>";
    loopbackRedirectSendAll(
        fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
}

Error loopbackRedirectError(int code, const std::string& message) {
    return Error{LoopbackRedirect::kErrorDomain, code, message};
}

} // namespace

std::unique_ptr<LoopbackRedirect> LoopbackRedirect::start(const std::string& expectedState, double timeoutSeconds,
                                                          Handler handler) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below writes the chosen port back into
    // addr.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    // No object owns the socket yet, so a failure here must close it by hand. From the constructor
    // call on, the destructor does.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<LoopbackRedirect> listener(
        new LoopbackRedirect(fd, ntohs(addr.sin_port), expectedState, std::move(handler)));
    if (::pipe2(listener->m_wakePipe, O_CLOEXEC) != 0)
        return nullptr;
    // The pipe has to exist by now, since serve polls it. The raw pointer holds because the
    // destructor joins the thread.
    listener->m_thread = std::thread([l = listener.get()] { l->serve(); });
    // With zero or less no timer is set, and only an answer or a cancel ends the wait.
    if (timeoutSeconds > 0)
        listener->m_timeout = RunLoop::main().after(timeoutSeconds, listener->m_lifetime.guard([l = listener.get()] {
            l->finish({}, loopbackRedirectError(kErrorCodeTimedOut, "The sign-in timed out"));
        }));
    return listener;
}

LoopbackRedirect::LoopbackRedirect(int socket, int port, std::string expectedState, Handler handler)
    : m_socket(socket), m_port(port), m_expectedState(std::move(expectedState)), m_handler(std::move(handler)) {}

LoopbackRedirect::~LoopbackRedirect() {
    // The worker polls the pipe, so it must be gone before the pipe's ends are closed. Dropping
    // the listener does not call the handler.
    stopThread();
    for (int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
}

std::string LoopbackRedirect::redirectUri() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void LoopbackRedirect::cancel() {
    finish({}, loopbackRedirectError(kErrorCodeCancelled, "The user canceled the sign-in flow"));
}

void LoopbackRedirect::stopThread() {
    // The flag is set before the byte is written, so the woken loop finds it. Without the byte, a
    // poll with no connections waiting would sleep on and the join would hang. May be called
    // again: nothing is left to join or close then.
    m_stopping = true;
    if (m_wakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] auto n = ::write(m_wakePipe[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

void LoopbackRedirect::finish(const Fields& fields, const std::optional<Error>& error) {
    // If an answer is posted but cancel runs first, the handler hears the cancellation and the
    // posted answer stops here.
    if (m_finished)
        return;
    m_finished = true;
    m_timeout = {};
    stopThread();
    // Moved to a local because the handler may destroy this object, and its members with it, while
    // still running.
    auto handler = std::move(m_handler);
    m_handler = nullptr;
    if (handler)
        handler(fields, error); // may drop this listener: nothing follows
}

void LoopbackRedirect::serve() {
    // Connections are read side by side, each until its request is whole or its deadline passes, so
    // a local process that opens connections and trickles or sends nothing cannot hold the answer up.
    struct Pending {
        int fd;
        std::string request;
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<Pending> pending;
    const auto drop = [&](std::size_t i) {
        ::close(pending[i].fd);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    };
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        // Runs backwards so that erasing an entry does not shift those still to be visited.
        for (std::size_t i = pending.size(); i-- > 0;)
            if (pending[i].deadline <= now)
                drop(i);
        // Sleeps until the nearest deadline, or without limit (-1) when no connection waits.
        // Rounding up matters: 0.4 ms left becomes 1, whereas 0 would make poll return at once and
        // the loop spin until the deadline.
        int timeout = -1;
        for (const auto& p : pending) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(p.deadline - now).count();
            timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
        }
        // The order is fixed: listening socket, wake pipe, then pending connection i at index 2 +
        // i. The reading loop goes backwards so that this mapping survives a drop, and new
        // connections are added only after it.
        std::vector<pollfd> fds{{m_socket, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        for (const auto& p : pending)
            fds.push_back({p.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (m_stopping || fds[1].revents)
            break;
        bool answered = false;
        for (std::size_t i = pending.size(); i-- > 0 && !answered;) {
            if (!fds[2 + i].revents)
                continue;
            char buffer[2048];
            // Accepted sockets are blocking; MSG_DONTWAIT keeps one without data from stalling all
            // the others.
            const ssize_t n = ::recv(pending[i].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0) {
                drop(i);
                continue;
            }
            auto& request = pending[i].request;
            request.append(buffer, static_cast<std::size_t>(n));
            // Searches all that has arrived, as the blank line ending the headers may be split
            // between two reads.
            if (request.find("\r\n\r\n") == std::string::npos && request.size() < kLoopbackRedirectMaxRequest)
                continue;
            // The request is a reference into the pending list, so the drop must come after this
            // call. A request that was not the answer loses its connection too, but listening goes
            // on.
            answered = answerRequest(pending[i].fd, request);
            drop(i);
        }
        if (answered) {
            // No second answer: the port closes before the first one is handed on.
            ::close(m_socket);
            m_socket = -1;
            break;
        }
        if (fds[0].revents & POLLIN) {
            const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // The oldest waiting connection gives way: a browser's answer comes on a fresh one.
            if (pending.size() >= kLoopbackRedirectMaxConnections)
                drop(0);
            pending.push_back({connection, {}, std::chrono::steady_clock::now() + kLoopbackRedirectRequestTime});
        }
    }
    for (const auto& p : pending)
        ::close(p.fd);
}

// Runs on the worker thread. For "GET /?code=a&state=b HTTP/1.1" the spaces are at 3 and 20, the
// target is "/?code=a&state=b", the path "/" and the query "code=a&state=b".
bool LoopbackRedirect::answerRequest(int connection, const std::string& request) {
    const auto lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    if (sp2 == std::string::npos || line.compare(0, sp1, "GET") != 0) {
        loopbackRedirectRespond(connection, 400, "Bad Request", "This address only takes a sign-in answer.");
        return false;
    }
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const auto q = target.find('?');
    const std::string path = target.substr(0, q);
    Fields fields;
    if (q != std::string::npos)
        for (auto& [name, value] : formFields(target.substr(q + 1)))
            fields.emplace(std::move(name), std::move(value));
    // Browsers may ask for other things, such as "/favicon.ico"; these get a 404 without using up
    // the listener.
    if (path != "/" || (!fields.count("code") && !fields.count("error"))) {
        loopbackRedirectRespond(connection, 404, "Not Found", "This address only takes a sign-in answer.");
        return false;
    }
    std::optional<Error> error;
    const auto state = fields.find("state");
    // Checked before anything else in the answer counts, an "error" field included. A mismatch
    // ends the listening as well, and the fields are cleared so that the handler gets only the
    // error.
    if (state == fields.end() || state->second != m_expectedState) {
        error = loopbackRedirectError(kErrorCodeStateMismatch, "The sign-in answer did not match its request");
        fields.clear();
        loopbackRedirectRespond(connection, 400, "Bad Request",
                                "The sign-in did not match its request. You can close this window.");
    } else if (fields.count("error")) {
        // The handler gets no Error in this case: it has to look for "error" among the fields
        // itself.
        loopbackRedirectRespond(connection, 200, "OK", "The sign-in was not completed. You can close this window.");
    } else {
        loopbackRedirectRespond(connection, 200, "OK", "You can close this window.");
    }
    // Posted rather than called, because finish joins this very thread. The fields are captured by
    // value, as the locals are gone by then.
    RunLoop::main().post(m_lifetime.guard([this, fields, error] { finish(fields, error); }));
    return true;
}

} // namespace pf
