#pragma once
// An X display whose server takes every connection and never answers, for as long as the object
// lives: a loopback port 6000 + n that listens and never accepts, so a client's connection goes
// through and its wait for the server's greeting never ends. display() is what DISPLAY takes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0) {
                m_socket = fd;
                m_number = number;
            } else {
                ::close(fd);
            }
        }
    }
    ~HungXServer() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    HungXServer(const HungXServer&) = delete;
    HungXServer& operator=(const HungXServer&) = delete;

    bool ok() const { return m_number >= 0; }
    std::string display() const { return "127.0.0.1:" + std::to_string(m_number); }

private:
    int m_socket = -1;
    int m_number = -1;
};

} // namespace corvo::test
