/*
 * Starting the peer routes GET, POST and PUT on any path into one recorder, which stores the
 * request in a list and then calls the handler registered under "METHOD /path", or answers 404.
 * Server threads write the list while tests read it from their own thread, so one mutex guards it
 * together with the handler table. The addresses go out through process-wide environment
 * variables, so keep one peer alive at a time and create it before a client needs them.
 */
#pragma once
// A loopback peer for the online sharing clients: every request is recorded (method, path, query,
// header names as sent, body) and answered by a handler the test sets per path; the services' base
// URLs point at it for the test's life.
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"

namespace sharingtest {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> params;
    std::vector<std::pair<std::string, std::string>> headers; // names as the client spelled them
    std::string body;
    std::multimap<std::string, httplib::MultipartFormData> files;
    std::vector<std::string> partOrder; // multipart names as sent

    // Compares the spelling exactly, unlike HTTP itself, and returns an empty string both for an
    // absent header and for an empty one; hasHeaderSpelled tells the two apart.
    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (n == name)
                return v;
        return {};
    }
    bool hasHeaderSpelled(const std::string& name) const {
        for (const auto& h : headers)
            if (h.first == name)
                return true;
        return false;
    }
};

class OnlinePeer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    static constexpr const char* kVariables[] = {"CORVO_YOUTUBE_UPLOAD_URL", "CORVO_YOUTUBE_DATA_URL",
                                                 "CORVO_GOOGLE_OAUTH_URL",   "CORVO_FACEBOOK_GRAPH_URL",
                                                 "CORVO_FACEBOOK_VIDEO_URL", "CORVO_TWITTER_API_URL"};

    OnlinePeer() {
        // Read through a content reader so the multipart parts are recorded in the order sent.
        auto record = [this](const httplib::Request& original, httplib::Response& res,
                             const httplib::ContentReader* reader) {
            // httplib leaves body and files empty when a content reader is used, so they are
            // filled in on this copy, which the handler then receives too.
            httplib::Request req = original;
            RecordedRequest r;
            if (reader && req.is_multipart_form_data()) {
                auto last = req.files.end();
                (*reader)(
                    [&](const httplib::MultipartFormData& f) {
                        r.partOrder.push_back(f.name);
                        // The multimap keeps parts that share a name, and its iterators stay valid
                        // on insert, so the data callbacks that follow can append to this part.
                        last = req.files.emplace(f.name, f);
                        return true;
                    },
                    [&](const char* data, std::size_t n) {
                        last->second.content.append(data, n);
                        return true;
                    });
            } else if (reader) {
                (*reader)([&](const char* data, std::size_t n) {
                    req.body.append(data, n);
                    return true;
                });
            }
            r.method = req.method;
            r.path = req.path;
            // A repeated query parameter keeps its last value here; repeated headers are all kept
            // below.
            for (const auto& [k, v] : req.params)
                r.params[k] = v;
            for (const auto& [k, v] : req.headers)
                r.headers.emplace_back(k, v);
            r.body = req.body;
            r.files = req.files;
            Handler h;
            {
                // The lock covers the record and the handler lookup. The handler is copied and run
                // outside it, so it may block or call back into the peer while tests go on reading
                // requests.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(r);
                auto it = m_handlers.find(req.method + " " + req.path);
                if (it != m_handlers.end())
                    h = it->second;
            }
            if (h)
                h(req, res);
            else
                res.status = 404;
        };
        auto withBody = [record](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) { record(req, res, &reader); };
        m_server.server().Get(
            ".*", [record](const httplib::Request& req, httplib::Response& res) { record(req, res, nullptr); });
        m_server.server().Post(".*", withBody);
        m_server.server().Put(".*", withBody);
        m_server.start();
        for (const char* v : kVariables)
            setenv(v, m_server.url("").c_str(), 1);
        setenv("CORVO_PRIMARY_HOST", m_server.hostAndPort().c_str(), 1);
    }
    // Stops the server before the members its callbacks use are destroyed. The variables are
    // unset, not put back to earlier values.
    ~OnlinePeer() {
        for (const char* v : kVariables)
            unsetenv(v);
        unsetenv("CORVO_PRIMARY_HOST");
        m_server.stop();
    }

    // "POST /path"
    void on(const std::string& methodAndPath, Handler h) {
        // Registering the same key again replaces the earlier handler.
        std::lock_guard lock(m_mutex);
        m_handlers[methodAndPath] = std::move(h);
    }
    std::vector<RecordedRequest> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Filters a copy, whatever the method, in order of arrival. It locks through requests(), so it
    // must not be called with m_mutex held.
    std::vector<RecordedRequest> requestsTo(const std::string& path) {
        std::vector<RecordedRequest> out;
        for (auto& r : requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    // Waits (real time, main loop running) until that many requests reached the path.
    bool waitFor(const std::string& path, std::size_t count = 1) {
        // A request is recorded before its handler runs, so this can return while the answer is
        // still being held back.
        return pf::RunLoop::main().runUntil([&] { return requestsTo(path).size() >= count; },
                                            10 * corvo::test::kSlowBuildFactor);
    }
    std::string url(const std::string& path) const { return m_server.url(path); }
    corvo::test::LocalHttpServer& server() { return m_server; }

private:
    corvo::test::LocalHttpServer m_server;
    std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::vector<RecordedRequest> m_requests;
};

} // namespace sharingtest
