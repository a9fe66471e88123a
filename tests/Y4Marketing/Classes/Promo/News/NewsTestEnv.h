#pragma once
// Shared set-up of the news tests: the shell's test environment (bundle, key window), the network
// reachable over Wi-Fi, the app in its second session, a grid whose news reporting URL points at a
// local backend, web views replaced by recording doubles, and fresh news objects. The backend
// records every request and answers the reporting endpoint with scripted statuses (200 when the
// script runs out); tests add their own routes before start().
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/Services/StoreProductSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"
#include "support/ShellTestEnv.h"
#include "support/SlowBuild.h"

namespace newstest {

struct Request {
    std::string path;
    std::map<std::string, std::string> query;
};

// The game screen's side of the news: records what it is told and answers what it is asked.
class RecordingNewsDelegate : public Y4NewsDelegate {
public:
    bool pushPending = false;
    bool ssoStart = false;
    std::optional<bool> canOpen;
    bool ownAlert = false;
    bool ownLinks = false;
    int updates = 0, closes = 0, splashReady = 0, alertCloses = 0;
    std::vector<std::string> alertTexts, appLinks, preventedLinks;

    void TarvoltNewsUpdateWithNewsItem(const std::shared_ptr<Y4NewsItem>&) override { ++updates; }
    void TarvoltNewsDidClose() override { ++closes; }
    void TarvoltNewsNewSplashScreenReady() override { ++splashReady; }
    bool didReceivePushNotification() override { return pushPending; }
    bool isSingleSignOnStart() override { return ssoStart; }
    std::optional<bool> canOpenY4NewsItem(const std::shared_ptr<Y4NewsItem>&) override { return canOpen; }
    bool answersTarvoltNewsDisplayAlert() const override { return ownAlert; }
    void TarvoltNewsDisplayAlertWithTextAndCancelButtonAndConfirmButton(const std::string& text, const std::string&,
                                                                        const std::string&) override {
        alertTexts.push_back(text);
    }
    void didCloseNewsAlert() override { ++alertCloses; }
    bool answersOpenNewsLinkInApp() const override { return ownLinks; }
    void openNewsLinkInApp(const std::string& url) override { appLinks.push_back(url); }
    void appNewsDidPreventLinkOpenWithUrlForNews(const std::string& url, Y4HTMLNewsViewController&) override {
        preventedLinks.push_back(url);
    }
};

class NewsTestEnv : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        resetShared();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        m_server.server().Get(R"(/report/(ipad|iphone)/(.+))",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  int status = 200;
                                  {
                                      std::lock_guard lock(m_mutex);
                                      if (!m_statuses.empty()) {
                                          status = m_statuses.front();
                                          m_statuses.pop_front();
                                      }
                                  }
                                  record(req);
                                  res.status = status;
                                  res.set_content("ok", "text/plain");
                              });
        m_server.server().Get(R"(/track/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("ok", "text/plain");
        });
    }
    void TearDown() override {
        m_server.stop();
        news.reset(); // a screen still loading its page goes with it, and so does the work it counts
        resetShared();
        pf::Reachability::setStandIn(std::nullopt);
        unsetenv("CORVO_PRIMARY_HOST");
        ShellTestEnv::TearDown();
    }
    static void resetShared() {
        Y4AsyncHttpRequest::resetForTests();
        Y4HttpProxyHelper::resetForTests();
        Y4EventReporting::resetForTests();
        Y4News::resetSharedForTests();
        Y4SessionCounter::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        pf::MessageComposeViewController::resetForTests();
        pf::StoreProductSheet::setScript({});
        pf::AlertView::resetForTests();
    }

    // Starts the backend (as the maker's primary host), the app's second session and the queue.
    void start(int session = 2) {
        m_server.start();
        setenv("CORVO_PRIMARY_HOST", host().c_str(), 1);
        Y4AppsGrid::sharedAppsGrid()->setNewsReportingUrl(base() + "/report");
        pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, session);
        Y4EventReporting::startSession();
        pf::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        pf::Application::shared().setOpensLinksOnDesktop(true); // a window run: links reach the handler
        news = Y4News::sharedNews();
        news->setDelegate(delegate);
    }

    std::string host() const { return m_server.hostAndPort(); }
    std::string base() const { return "http://" + host(); }
    void scriptStatuses(std::deque<int> statuses) {
        std::lock_guard lock(m_mutex);
        m_statuses = std::move(statuses);
    }
    std::vector<Request> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Reported events of a type, in order, as their query.
    std::vector<std::map<std::string, std::string>> events(const std::string& type) {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& r : requests())
            if (r.path == "/report/ipad/" + type)
                out.push_back(r.query);
        return out;
    }
    std::vector<std::string> reasons() {
        std::vector<std::string> out;
        for (const auto& q : events("no-imp"))
            out.push_back(q.count("reason") ? q.at("reason") : "");
        return out;
    }
    // Sends wait for their answer (real time) and follow each other 0.01 s apart (virtual time).
    void drainQueue() {
        for (int i = 0; i < 500; ++i) {
            auto q = Y4EventReporting::sharedQueue();
            if (!q || q->eventsToSend().empty() || q->retryLimitReached())
                break;
            if (q->isSendingEvent()) {
                pf::RunLoop::main().runUntil([q] { return !q->isSendingEvent(); }, 5 * corvo::test::kSlowBuildFactor);
            } else {
                q->sendNextEventToGAE();
                runFor(0.01);
            }
        }
        runFor(0.05);
    }
    // Real seconds: a chain of several local requests can take that long on a loaded machine.
    bool waitFor(const std::function<bool()>& pred) {
        return pf::RunLoop::main().runUntil(pred, 30.0 * corvo::test::kSlowBuildFactor);
    }

public:
    corvo::test::LocalHttpServer m_server;
    corvo::test::RecordingWebView::Install webViews;
    std::shared_ptr<RecordingNewsDelegate> delegate = std::make_shared<RecordingNewsDelegate>();
    std::shared_ptr<Y4News> news;
    std::vector<std::string> opened;

private:
    void record(const httplib::Request& req) {
        Request r{req.path, {}};
        for (const auto& [k, v] : req.params)
            r.query[k] = v;
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(r));
    }
    std::mutex m_mutex;
    std::deque<int> m_statuses;
    std::vector<Request> m_requests;
};

} // namespace newstest
