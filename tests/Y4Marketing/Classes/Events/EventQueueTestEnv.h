/*
 * Runs the queue against a local HTTP server whose handler records each POST and then answers as
 * the test has chosen. The handler works on the server's side while the test drives the main run
 * loop, so the recorded uploads and the scripted answers are shared under one mutex. An upload is
 * recorded before it is answered, so tests first wait for the request to arrive and then,
 * separately, for the manager to apply the answer. The static helpers work on the shared manager
 * or directly on its files, which lets a test prepare what an earlier process left behind or
 * compare memory with disk.
 */
#pragma once
// Fixture of the event queue's tests: a fresh sandbox and clock, the backend's primary host pointed at a
// local events endpoint whose answer the test chooses, a fresh event queue, and helpers that read the
// queue in memory and on disk.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

namespace corvo::test {

// One POST as the backend saw it.
struct ReceivedUpload {
    std::string path;
    std::string target; // path and query as sent
    std::map<std::string, std::string> query;
    std::string contentType;
    std::string body;

    // Parses on each call and throws when the body is not JSON, so a malformed upload fails the
    // test at the point where it is read.
    nlohmann::json events() const { return nlohmann::json::parse(body); }
    std::vector<std::string> eids() const {
        std::vector<std::string> out;
        // The upload is a JSON array with one object per event. An event without "eid" makes at()
        // throw instead of being skipped.
        for (const auto& e : events())
            out.push_back(e.at("eid").get<std::string>());
        return out;
    }
};

class EventQueueTestEnv : public TestEnv {
public:
    // How the events endpoint answers.
    enum class Answer { Ok, ServerError, Drop, Hold };

protected:
    void SetUp() override {
        TestEnv::SetUp();
        // Captures the fixture, so the server must be stopped before the fixture goes away.
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            ReceivedUpload r;
            r.path = req.path;
            r.target = req.target;
            // A key sent twice keeps only its last value here; the target above still holds the
            // query exactly as it was sent.
            for (const auto& [k, v] : req.params)
                r.query[k] = v;
            r.contentType = req.get_header_value("Content-Type");
            r.body = req.body;
            Answer answer = m_answer;
            {
                // Recording the upload and taking its scripted answer happen under one lock, so
                // the nth script entry goes to the nth recorded request. The lock ends before the
                // answer is given; otherwise a held request would block uploads() and the test
                // could never open the gate.
                std::lock_guard lock(m_mutex);
                m_uploads.push_back(std::move(r));
                if (!m_script.empty()) {
                    answer = m_script.front();
                    m_script.pop_front();
                }
            }
            switch (answer) {
            case Answer::Ok:
                res.set_content("{}", "application/json");
                break;
            case Answer::ServerError:
                res.status = 500;
                res.set_content("down", "text/plain");
                break;
            case Answer::Drop:
                // Promises a body and hangs up after one byte.
                res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
                    sink.write("[", 1);
                    return false;
                });
                break;
            case Answer::Hold:
                // Blocks this request until the test opens the gate, then answers as Ok does. The
                // upload is already recorded by then, so a test can see it while it is still in
                // flight.
                m_server.gate().wait();
                res.set_content("{}", "application/json");
                break;
            }
        };
        // Matches every path, so uploads to a configured address are recorded as well as those to
        // the default one.
        m_server.server().Post("/.*", handler);
        // The server has to be running before its host and port are put into the environment
        // variable, and the singletons are reset only after that, so none of them lives on with
        // another test's host.
        m_server.start();
        ::setenv("CORVO_PRIMARY_HOST", m_server.hostAndPort().c_str(), 1);
        Y4HttpProxyHelper::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
        Y4EventManager::resetForTests();
        Y4SessionCounter::resetForTests();
        Y4AppsGridAnalyticsAccess::clear();
        Y4News::resetSharedForTests();
        Y4EventReporting::resetForTests();
        Y4SettingsController::resetSharedControllerForTests();
        setOnline(true);
    }

    void TearDown() override {
        // Goes first because a handler still running would touch the mutex and the lists of this
        // fixture.
        m_server.stop();
        Y4AsyncHttpRequest::resetForTests();
        Y4EventManager::resetForTests();
        Y4SessionCounter::resetForTests();
        Y4AppsGridAnalyticsAccess::clear();
        Y4News::resetSharedForTests();
        Y4SettingsController::resetSharedControllerForTests();
        Y4HttpProxyHelper::resetForTests();
        ::unsetenv("CORVO_PRIMARY_HOST");
        pf::Reachability::setStandIn(std::nullopt);
        TestEnv::TearDown();
    }

    void setOnline(bool online) {
        pf::Reachability::setStandIn(online ? pf::NetworkStatus::ReachableViaWiFi : pf::NetworkStatus::NotReachable);
    }
    // Needs no lock because the field is atomic. It applies to requests that arrive later; one
    // already being handled keeps its answer.
    void setAnswer(Answer a) { m_answer = a; }
    // The answers of the next requests, in order; then the set answer again.
    void scriptAnswers(std::initializer_list<Answer> answers) {
        std::lock_guard lock(m_mutex);
        m_script.assign(answers.begin(), answers.end());
    }

    // Returns a copy made under the lock, so a test can go through it while further requests
    // arrive.
    std::vector<ReceivedUpload> uploads() {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    size_t uploadCount() { return uploads().size(); }
    // Returns true as soon as n requests have arrived, even if none is answered yet. More than n
    // also passes, so a test that needs an exact number checks uploadCount() afterwards.
    bool waitForUploads(size_t n) {
        return pf::RunLoop::main().runUntil([&] { return uploadCount() >= n; });
    }
    // Waits until the manager's current upload has its answer (and the answer was applied).
    bool waitUntilIdle() {
        // Without a shared manager the condition stays false, so the wait fails instead of passing
        // for an idle queue.
        return pf::RunLoop::main().runUntil([] {
            auto m = Y4EventManager::sharedManager();
            return m && !m->isSending();
        });
    }
    // Lets any answer still on its way arrive (real time, a little).
    void settle() {
        // The condition is never met, so the loop always runs for the full 0.2 seconds. Checks
        // that something did not happen rely on this.
        pf::RunLoop::main().runUntil([] { return false; }, 0.2);
    }

    static std::shared_ptr<Y4EventItem> event(const std::string& eid, std::optional<std::string> gid = std::nullopt) {
        return Y4EventManager::eventWithIdAndGroudId(eid, gid);
    }
    // The filter is off by default, so events without a listed group still reach the queue unless
    // a test asks for filtering.
    static void add(const std::string& eid, std::optional<std::string> gid = std::nullopt, bool filter = false) {
        Y4EventManager::addEventUseActiveEventGroupsListFilter(event(eid, gid), filter);
    }
    // Names run from prefix0 to prefix(count-1): addMany(3, "q") adds q0, q1 and q2.
    static void addMany(int count, const std::string& prefix) {
        for (int i = 0; i < count; ++i)
            add(prefix + std::to_string(i));
    }

    // Gives an empty list both for an empty queue and when no session has made the manager yet.
    static std::vector<std::string> queuedEids() {
        std::vector<std::string> out;
        if (auto m = Y4EventManager::sharedManager())
            for (const auto& e : m->eventsToSend())
                out.push_back(e->eid());
        return out;
    }
    // The queue as "y4er.plist" holds it; none when the file cannot be read.
    static std::optional<std::vector<std::string>> diskQueueEids() {
        // A readable file with an empty queue gives an empty list, not none, so tests can tell a
        // drained queue from a missing or damaged file.
        auto root = pf::PropertyList::readFile(Y4EventManager::queueFilePath());
        if (!root || !(*root)["er"].isDict())
            return std::nullopt;
        std::vector<std::string> out;
        for (const auto& item : (*root)["er"]["ea"].asArray())
            out.push_back(item["eid"].asString());
        return out;
    }
    static std::string archivePath(int n) {
        return pf::joinPath(Y4EventManager::archiveFolderPath(), std::to_string(n) + ".plist");
    }
    // A missing archive also gives an empty list; where absence itself matters, tests check that
    // the file exists.
    static std::vector<std::string> archiveEids(int n) {
        std::vector<std::string> out;
        if (auto root = pf::PropertyList::readFile(archivePath(n)))
            for (const auto& item : (*root)["ea"].asArray())
                out.push_back(item["eid"].asString());
        return out;
    }
    // Creates the archive folder itself, so a test about how the manager creates that folder must
    // not call this first. A failed assertion here marks the test as failed but returns only from
    // this helper.
    static void writeArchive(int n, const std::vector<std::string>& eids) {
        pf::PlistArray items;
        for (const auto& eid : eids)
            items.push_back(Y4EventItem(eid, std::string("g")).toPlist());
        pf::createDirectories(Y4EventManager::archiveFolderPath());
        ASSERT_TRUE(pf::PropertyList::writeFile(archivePath(n), pf::Plist(pf::PlistDict{{"ea", items}})));
    }
    // A queue file as an earlier process left it.
    static void writeQueueFile(int count, const std::string& prefix, int nextSeq) {
        pf::PlistArray items;
        for (int i = 0; i < count; ++i) {
            Y4EventItem item(prefix + std::to_string(i), std::string("g"));
            item.setSeqNum(i);
            items.push_back(item.toPlist());
        }
        pf::PlistDict er{{"eseq", nextSeq}, {"ea", items}};
        ASSERT_TRUE(pf::PropertyList::writeFile(Y4EventManager::queueFilePath(), pf::Plist(pf::PlistDict{{"er", er}})));
    }
    // Builds the same names as addMany and writeQueueFile, for use as the expected list.
    static std::vector<std::string> prefixed(int count, const std::string& prefix) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(prefix + std::to_string(i));
        return out;
    }

    // Declared before the state its handler uses, so it would be destroyed after that state;
    // TearDown therefore stops it explicitly.
    LocalHttpServer m_server;
    // Atomic because the handler reads it before taking the lock.
    std::atomic<Answer> m_answer{Answer::Ok};
    // Guards m_uploads and m_script.
    std::mutex m_mutex;
    std::vector<ReceivedUpload> m_uploads;
    std::deque<Answer> m_script;
};

} // namespace corvo::test
