#include "Platform/Net/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/TextCoding.h"

namespace pf {

namespace {

// A browser that opens a connection and sends nothing must not hold the listener.
constexpr int kLoopbackRedirectReadMillis = 5000;
constexpr std::size_t kLoopbackRedirectMaxRequest = 16 * 1024;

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
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<LoopbackRedirect> listener(
        new LoopbackRedirect(fd, ntohs(addr.sin_port), expectedState, std::move(handler)));
    if (::pipe2(listener->m_wakePipe, O_CLOEXEC) != 0)
        return nullptr;
    listener->m_thread = std::thread([l = listener.get()] { l->serve(); });
    if (timeoutSeconds > 0)
        listener->m_timeout = RunLoop::main().after(timeoutSeconds, listener->m_lifetime.guard([l = listener.get()] {
            l->finish({}, loopbackRedirectError(kErrorCodeTimedOut, "The sign-in timed out"));
        }));
    return listener;
}

LoopbackRedirect::LoopbackRedirect(int socket, int port, std::string expectedState, Handler handler)
    : m_socket(socket), m_port(port), m_expectedState(std::move(expectedState)), m_handler(std::move(handler)) {}

LoopbackRedirect::~LoopbackRedirect() {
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
    if (m_finished)
        return;
    m_finished = true;
    m_timeout = {};
    stopThread();
    auto handler = std::move(m_handler);
    m_handler = nullptr;
    if (handler)
        handler(fields, error); // may drop this listener: nothing follows
}

void LoopbackRedirect::serve() {
    while (!m_stopping) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (m_stopping || fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const bool answered = answerConnection(connection);
        ::close(connection);
        if (answered) {
            // No second answer: the port closes before the first one is handed on.
            ::close(m_socket);
            m_socket = -1;
            return;
        }
    }
}

bool LoopbackRedirect::answerConnection(int connection) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kLoopbackRedirectMaxRequest) {
        pollfd p{connection, POLLIN, 0};
        pollfd fds[2] = {p, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, kLoopbackRedirectReadMillis) <= 0 || fds[1].revents)
            return false;
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        request.append(buffer, static_cast<std::size_t>(n));
    }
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
    if (path != "/" || (!fields.count("code") && !fields.count("error"))) {
        loopbackRedirectRespond(connection, 404, "Not Found", "This address only takes a sign-in answer.");
        return false;
    }
    std::optional<Error> error;
    const auto state = fields.find("state");
    if (state == fields.end() || state->second != m_expectedState) {
        error = loopbackRedirectError(kErrorCodeStateMismatch, "The sign-in answer did not match its request");
        fields.clear();
        loopbackRedirectRespond(connection, 400, "Bad Request",
                                "The sign-in did not match its request. You can close this window.");
    } else if (fields.count("error")) {
        loopbackRedirectRespond(connection, 200, "OK", "The sign-in was not completed. You can close this window.");
    } else {
        loopbackRedirectRespond(connection, 200, "OK", "You can close this window.");
    }
    RunLoop::main().post(m_lifetime.guard([this, fields, error] { finish(fields, error); }));
    return true;
}

} // namespace pf
