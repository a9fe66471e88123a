#pragma once
// Serves one media file over HTTP on 127.0.0.1 (ranges included) that breaks in the middle of its
// media data: a stalling server holds every response there until release(), a cutting one closes the
// connection there although it announced the whole length. For tests of players that must tell a
// stall and a cut from the end.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"

namespace corvo::test {

class BreakingClipServer {
public:
    enum class Break { Stall, Cut };

    BreakingClipServer(std::string body, Break kind) : m_body(std::move(body)), m_kind(kind) {
        // The middle of the "mdat" box's payload (the pictures and sound).
        const std::size_t box = m_body.find("mdat");
        std::size_t size = 0;
        if (box != std::string::npos && box >= 4)
            for (std::size_t i = box - 4; i < box; ++i)
                size = (size << 8) | static_cast<unsigned char>(m_body[i]);
        m_breakAt = box == std::string::npos ? m_body.size() / 2 : box + 4 + (size > 8 ? (size - 8) / 2 : 0);
        m_server.server().Get("/clip.mp4", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(m_body.size(), "video/mp4",
                                     [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return provide(offset, length, sink);
                                     });
        });
        m_server.start();
    }
    ~BreakingClipServer() {
        release();
        m_server.stop();
    }

    std::string url() { return m_server.url("/clip.mp4"); }
    // A stalled response goes on.
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    bool provide(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::size_t end = offset + length;
        if (offset < m_breakAt) {
            const std::size_t upTo = std::min(end, m_breakAt);
            if (!sink.write(m_body.data() + offset, upTo - offset))
                return false;
            if (upTo == end)
                return true;
            offset = upTo;
        }
        if (m_kind == Break::Cut)
            return false; // the connection closes short of the announced length
        std::unique_lock lock(m_mutex);
        // Bounded, so a test that fails before it releases still ends.
        if (!m_cv.wait_for(lock, std::chrono::seconds(30) * corvo::test::kSlowBuildFactor, [&] { return m_released; }))
            return false;
        lock.unlock();
        return sink.write(m_body.data() + offset, end - offset);
    }

    std::string m_body;
    Break m_kind;
    std::size_t m_breakAt = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    LocalHttpServer m_server;
};

} // namespace corvo::test
