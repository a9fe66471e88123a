#pragma once
// A real HTTP server on 127.0.0.1 for network tests: an ephemeral port, its own thread, enough worker
// threads for many requests held open at once, and a Gate that holds handlers until the test lets
// them go. Add routes through server() before start(); the destructor opens every gate and stops.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/Gate.h"

namespace corvo::test {

class LocalHttpServer {
public:
    LocalHttpServer() : LocalHttpServer(std::make_unique<httplib::Server>(), "http") {}
    // An https server showing the certificate of a PEM file (tests/data/tls/loopback.crt and .key: a
    // self-signed one for 127.0.0.1, trusted by nothing unless a test says so).
    LocalHttpServer(const std::string& certificateFile, const std::string& keyFile)
        : LocalHttpServer(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str()), "https") {}
    ~LocalHttpServer() { stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& server() { return *m_server; }
    Gate& gate() { return m_gate; }

    // Range headers reach the handlers untouched instead of being applied by the server.
    void handleRangesManually() {
        m_server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            const_cast<httplib::Request&>(req).ranges.clear();
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    void start() {
        if (!m_server->is_valid())
            throw std::runtime_error("the test server's certificate or key cannot be read");
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("cannot bind a test server on 127.0.0.1");
        // The socket already listens: connections queue until the accept loop runs.
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so wait for it and its workers.
        while (!m_server->is_running() || !m_workersReady)
            std::this_thread::yield();
    }

    void stop() {
        m_gate.open();
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string url(const std::string& path) const { return m_scheme + "://" + hostAndPort() + path; }

private:
    LocalHttpServer(std::unique_ptr<httplib::Server> server, const char* scheme)
        : m_server(std::move(server)), m_scheme(scheme) {
        // The accept loop reports running before its workers run, and under a sanitizer on a busy
        // machine they can take long to start: a connection queued meanwhile would wait past a test's
        // short deadline. So the pool is handed over once every worker has taken a task, and start()
        // waits for that.
        m_server->new_task_queue = [this] {
            auto* pool = new httplib::ThreadPool(kWorkers);
            auto started = std::make_shared<Gate>();
            auto running = std::make_shared<std::atomic<int>>(0);
            for (int i = 0; i < kWorkers; ++i)
                pool->enqueue([started, running] {
                    ++*running;
                    started->wait();
                });
            while (*running < kWorkers)
                std::this_thread::yield();
            started->open();
            m_workersReady = true;
            return pool;
        };
        // One request per connection: an idle kept-alive connection would hold stop() for seconds.
        m_server->set_keep_alive_max_count(1);
    }

    static constexpr int kWorkers = 32;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    Gate m_gate;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_workersReady{false};
};

} // namespace corvo::test
