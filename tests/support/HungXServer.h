#pragma once
// An X display whose server takes every connection and never answers, for as long as the object
// lives: a loopback port 6000 + n and the local socket of display n (by its abstract name, so no file
// is left) that listen and never accept, so a client's connection goes through and its wait for the
// server's greeting never ends. display() is what DISPLAY takes, localDisplay() the same server as a
// local display (what an X server reports of the display it opened).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace corvo::test {

class HungXServer {
public:
    HungXServer() {
        // Numbers well above those X servers and xvfb-run pick.
        for (int number = 140; number < 400 && m_number < 0; ++number) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            const int local = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un name{};
            name.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            path.copy(name.sun_path + 1, path.size());
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (local >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 16) == 0 && ::bind(local, reinterpret_cast<sockaddr*>(&name), length) == 0 &&
                ::listen(local, 16) == 0 && !localFileExists(path)) {
                m_socket = fd;
                m_local = local;
                m_number = number;
            } else {
                ::close(fd);
                if (local >= 0)
                    ::close(local);
            }
        }
    }
    ~HungXServer() {
        if (m_socket >= 0)
            ::close(m_socket);
        if (m_local >= 0)
            ::close(m_local);
    }
    HungXServer(const HungXServer&) = delete;
    HungXServer& operator=(const HungXServer&) = delete;

    bool ok() const { return m_number >= 0; }
    std::string display() const { return "127.0.0.1:" + std::to_string(m_number); }
    std::string localDisplay() const { return ":" + std::to_string(m_number); }
    int number() const { return m_number; }

private:
    // A server of that number with a socket file would be reached first.
    static bool localFileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
    int m_socket = -1;
    int m_local = -1;
    int m_number = -1;
};

} // namespace corvo::test
