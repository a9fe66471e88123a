#pragma once
// Shared by the server-to-server tests: a loopback "ad server" whose routes the tests fill, with a
// log of every request it saw.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"
#include "support/LocalHttpServer.h"

namespace corvo::test {

// A loopback server that records "METHOD path" of every request.
class S2SServer : public LocalHttpServer {
public:
    S2SServer() {
        // Noted before the handler answers, so a client that has its answer finds its request here.
        server().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_log.push_back(req.method + " " + req.path);
            m_requests.push_back(req);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    std::vector<std::string> log() {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::vector<httplib::Request> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void clearLog() {
        std::lock_guard lock(m_mutex);
        m_log.clear();
        m_requests.clear();
    }
    // Serves a template (gzipped unless told otherwise) at the path.
    void serveTemplate(const std::string& path, const std::string& page, bool gzip = true) {
        std::string body;
        if (gzip) {
            auto bytes = Y4S2STemplate::encodeTemplateData(page);
            body.assign(bytes.begin(), bytes.end());
        } else {
            body = page;
        }
        server().Get(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<httplib::Request> m_requests;
};

} // namespace corvo::test
