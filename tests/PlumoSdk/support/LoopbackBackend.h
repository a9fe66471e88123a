/*
 * Every GET and POST runs through one function, which copies the request into a RecordedRequest,
 * stores it, and then runs the handler installed for that path, or answers 404 if there is none.
 * Server threads write the record while the test thread reads it and installs handlers, so both
 * containers are used under one mutex. Readers get copies. Handlers can be added or replaced while
 * the server runs.
 */
#pragma once
// A loopback Plumo backend for the SDK's network tests: a cpp-httplib server on 127.0.0.1 that
// records every request (method, path, query, headers, body) and answers from handlers the test
// installs; it also checks the signed common query ("s" = SHA-1 of appId, API key, ts, device id).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "support/LocalHttpServer.h"

namespace plumo::test {

// The query is kept twice: params for lookup by name, where a name may repeat, and rawQuery for
// the order. Headers keep one value per name, the last one seen, and are looked up by exact
// spelling, case included.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string rawQuery; // as sent, in order
    std::multimap<std::string, std::string> params;
    std::map<std::string, std::string> headers;
    std::string body;

    // A missing parameter gives "<absent>", so it cannot be mistaken for one sent with an empty
    // value.
    std::string param(const std::string& name) const {
        auto it = params.find(name);
        return it == params.end() ? std::string("<absent>") : it->second;
    }
    bool has(const std::string& name) const { return params.count(name) != 0; }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string("<absent>") : it->second;
    }
    // The four parts are joined without separators, in exactly this order. A request without "s"
    // fails, as "<absent>" is no digest.
    bool signatureValid(const std::string& apiKey, const std::string& deviceId) const {
        return param("s") == PlumoUtils::encodeToSha1(param("appId") + apiKey + param("ts") + deviceId);
    }
};

class LoopbackBackend {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackBackend() {
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            RecordedRequest r;
            r.method = req.method;
            r.path = req.path;
            // Taken from the raw target because params sorts by name: "/x?b=1&a=2" gives
            // "b=1&a=2".
            const auto q = req.target.find('?');
            r.rawQuery = q == std::string::npos ? "" : req.target.substr(q + 1);
            for (const auto& [k, v] : req.params)
                r.params.emplace(k, v);
            for (const auto& [k, v] : req.headers)
                r.headers[k] = v;
            r.body = req.body;
            // The handler is copied under the lock but run after it is released. A handler may
            // therefore call on() or requests() without blocking on the mutex, and a slow one does
            // not hold up the test.
            Handler handler;
            {
                std::lock_guard lock(m_mutex);
                // Recorded before the answer is made, so a request whose response has arrived is
                // already in the list.
                m_requests.push_back(r);
                auto it = m_handlers.find(req.path);
                if (it != m_handlers.end())
                    handler = it->second;
            }
            if (handler)
                handler(req, res);
            else
                res.status = 404;
        };
        m_server.server().Get(".*", record);
        m_server.server().Post(".*", record);
        m_server.start();
    }

    // The path is matched exactly and without its query. A second call for the same path replaces
    // the first handler.
    void on(const std::string& path, Handler handler) {
        std::lock_guard lock(m_mutex);
        m_handlers[path] = std::move(handler);
    }
    void answer(const std::string& path, int status, const std::string& body = {},
                const std::string& type = "application/json") {
        // Captures by value, since the handler runs long after the arguments are gone.
        on(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, type);
        });
    }
    void redirect(const std::string& path, const std::string& location, int status = 302) {
        on(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", location);
            // A client that follows the redirect never shows this text, so finding it in a result
            // means the hop itself was taken as the page.
            res.set_content("hop page that must not load", "text/plain");
        });
    }
    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Filters a copy taken by requests(), which does the locking; taking the mutex here as well
    // would deadlock. Order of arrival is kept.
    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    std::string base() const { return "http://" + m_server.hostAndPort(); }
    std::string url(const std::string& path) const { return base() + path; }
    void stop() { m_server.stop(); }
    // The handlers use the members below, which go before the server would stop on its own.
    ~LoopbackBackend() { stop(); }

private:
    corvo::test::LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
    std::map<std::string, Handler> m_handlers;
};

} // namespace plumo::test
