/*
 * Drives the asynchronous HTTP request class against a local server and checks what callers see:
 * sharing of equal requests, queueing, cancelling, redirects, errors and resumable downloads. A
 * test sends from the main thread, then runs the main run loop until the callback has noted a name
 * in m_calls, while the server's handlers run on threads of their own. A gate in the server holds
 * chosen answers back, which lets a test look at the request table in a known state before it lets
 * them go. The table is shared by the requests of the process, so the fixture resets it before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/NetworkActivityIndicator.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4NetworkActivityIndicator.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

using corvo::test::LocalHttpServer;
using Request = std::shared_ptr<Y4AsyncHttpRequest>;

namespace {

// Fills the buffer with a repeating run of 26 different letters, since 11 and 26 have no common
// factor: A, L, W, H and so on. Bytes written at a wrong offset therefore show up in a comparison
// unless the shift is a multiple of 26. The resume offsets used here, 10, 50 and 1000, are not.
std::string fileContent(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('A' + (i * 11) % 26);
    return s;
}

// Callbacks are delivered through the main run loop, so a test that only slept would never see
// one. The result tells whether the condition came true, which is why callers wrap it in
// ASSERT_TRUE.
bool runUntil(const std::function<bool()>& pred) {
    return pf::RunLoop::main().runUntil(pred);
}

} // namespace

class Y4AsyncHttpRequestTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        Y4AsyncHttpRequest::resetForTests();
        Y4HttpProxyHelper::resetForTests();
        auto& s = m_server.server();
        s.Get("/count", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_content("counted", "text/plain");
        });
        // Returns the method, the body and a fixed list of headers in a fixed order, so a test can
        // compare the whole answer as one string. A header that was not sent still gets its line,
        // with nothing after the equals sign.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            std::string out = req.method + "|" + req.body + "\n";
            for (const char* name :
                 {"Accept", "Content-Type", "Accept-Encoding", "User-Agent", "Authorization", "X-Custom"})
                out += std::string(name) + "=" + req.get_header_value(name) + "\n";
            res.set_header("X-Reply", "yes");
            res.set_content(out, "text/plain");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_server.gate().wait();
            res.set_content("late", "text/plain");
        });
        // The number is noted before the handler waits at the gate. Once the gate reports n
        // waiting handlers, their n numbers are already in m_arrived, and a test can read the list
        // without a race.
        s.Get(R"(/block/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_arrived.push_back(std::stoi(req.matches[1]));
            }
            m_server.gate().wait();
            res.set_content(req.matches[1], "text/plain");
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/count", 302); });
        s.Get("/redirect308", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/count", 308); });
        s.Get("/file", [this](const httplib::Request& req, httplib::Response& res) { serveFile(req, res); });
        // serveFile reads the Range header and builds its partial answers itself, so the server
        // must not cut the content a second time.
        m_server.handleRangesManually();
        m_server.start();
    }

    // Requests and their transfers go first, then the server they talk to, and the base
    // environment last. Stopping the server here also matters because its handlers use members of
    // the fixture that are destroyed before m_server is.
    void TearDown() override {
        Y4AsyncHttpRequest::resetForTests();
        pf::HttpClient::shared().cancelAll();
        m_server.stop();
        Y4HttpProxyHelper::resetForTests();
        TestEnv::TearDown();
    }

    // Answers /file in the way m_fileMode names, with any unknown mode treated as "206". It runs
    // on a server thread, so it copies the mode and the content under the lock and works on the
    // copies. The content providers capture the content by value because the server calls them
    // after this method has returned.
    void serveFile(const httplib::Request& req, httplib::Response& res) {
        std::string mode, content;
        {
            std::lock_guard lock(m_mutex);
            m_lastRange = req.get_header_value("Range");
            mode = m_fileMode;
            content = m_fileContent;
        }
        const std::string range = req.get_header_value("Range");
        // Only an open-ended range is understood: "bytes=1000-" gives "1000-", and stoul stops at
        // the dash and yields 1000. Without a Range header the offset is 0, so the partial modes
        // then send the whole content.
        const size_t from = range.rfind("bytes=", 0) == 0 ? std::stoul(range.substr(6)) : 0;
        if (mode == "416") {
            res.status = 416;
        } else if (mode == "200") {
            res.set_content(content, "application/octet-stream");
        } else if (mode == "nolength") {
            res.set_chunked_content_provider("application/octet-stream", [content](size_t, httplib::DataSink& sink) {
                sink.write(content.data(), content.size());
                sink.done();
                return true;
            });
        } else if (mode == "truncated") {
            // Promises the whole file, sends half of it, then drops the connection.
            res.set_content_provider(content.size(), "application/octet-stream",
                                     [content](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The provider is called again while promised bytes are
                                         // outstanding. With 2000 bytes the first call sends 1000,
                                         // and the second comes with offset 1000, where false ends
                                         // the transfer early.
                                         if (offset > 0)
                                             return false;
                                         sink.write(content.data(), content.size() / 2);
                                         return true;
                                     });
        } else if (mode == "staged") {
            // 206 from the requested offset: 100 bytes, a pause until the test lets go, then the rest.
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) +
                                                "/" + std::to_string(content.size()));
            res.set_content_provider(content.size() - from, "application/octet-stream",
                                     [this, content, from](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The offset counts bytes of this answer and not of the
                                         // file, hence the added start. With 200 bytes of content
                                         // and a start of 50, the answer is 150 bytes long: the
                                         // first call sends file bytes 50 to 149, and the second
                                         // has offset 100 and sends 50 bytes from 150 on. A
                                         // request must leave more than 100 bytes to send for the
                                         // pause to fall inside the transfer.
                                         if (offset == 0) {
                                             sink.write(content.data() + from, 100);
                                             return true;
                                         }
                                         m_server.gate().wait();
                                         sink.write(content.data() + from + offset, content.size() - from - offset);
                                         return true;
                                     });
        } else { // "206" from the requested offset
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) +
                                                "/" + std::to_string(content.size()));
            res.set_content(content.substr(from), "application/octet-stream");
        }
    }

    // A request whose callback notes `name` in m_calls.
    Request make(const std::string& path, const std::string& name, const std::string& method = "GET") {
        auto r = Y4AsyncHttpRequest::initWithURLHttpMethod(m_server.url(path), method);
        // The fixture owns m_target for the whole test, so these callbacks are not dropped for
        // want of a live target. The order of the names in m_calls is the order of delivery.
        r->setCallbackSelectorTarget([this, name](Y4AsyncHttpRequest&) { m_calls.push_back(name); }, m_target);
        return r;
    }
    bool called(const std::string& name) const {
        return std::find(m_calls.begin(), m_calls.end(), name) != m_calls.end();
    }
    std::vector<int> arrived() {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    // Checks the table and the waiting list together, so a request left behind in either one shows
    // up after the callbacks have run.
    bool allDone() const {
        return Y4AsyncHttpRequest::requestsInTableCount() == 0 && Y4AsyncHttpRequest::waitingRequestsCount() == 0;
    }

    // Declared first and therefore destroyed last, so the server object outlives the other
    // members, which its handlers use only while it runs.
    LocalHttpServer m_server;
    std::shared_ptr<int> m_target = std::make_shared<int>(0);
    std::vector<std::string> m_calls;
    // Raised on server threads and read by the test, hence atomic. It counts real arrivals at
    // /count, which shows whether requests shared a connection or a redirect was followed.
    std::atomic<int> m_hits{0};
    std::mutex m_mutex;
    std::vector<int> m_arrived;
    std::string m_lastRange;
    std::string m_fileMode = "206";
    std::string m_fileContent = fileContent(2000);
};

TEST_F(Y4AsyncHttpRequestTest, HeadersAreAppliedInTheirOrder) {
    auto r = make("/echo", "echo", "POST");
    r->setBase64Auth(std::string("dXNlcjpwdw=="));
    r->setAcceptEncodingGZip(true);
    r->setUserAgentOverride(std::string("Custom Agent"));
    // Caller headers come on top of the defaults: Accept is replaced by text/plain, while
    // Content-Type, not named here, stays application/json. The user agent set above also stands
    // as given, without the " gzip" ending that the default one gets when gzip is on.
    r->setHttpHeaders({{"Accept", "text/plain"}, {"X-Custom", "1"}});
    ASSERT_TRUE(r->sendRequestWithBody(std::string(R"({"k":"v"})")));
    ASSERT_TRUE(runUntil([&] { return called("echo"); }));
    EXPECT_EQ(r->httpStatus(), 200);
    EXPECT_EQ(r->getDataAsString().value_or(""), "POST|{\"k\":\"v\"}\n"
                                                 "Accept=text/plain\n"
                                                 "Content-Type=application/json\n"
                                                 "Accept-Encoding=gzip, deflate\n"
                                                 "User-Agent=Custom Agent\n"
                                                 "Authorization=Basic dXNlcjpwdw==\n"
                                                 "X-Custom=1\n");
    EXPECT_EQ(r->httpHeaders().at("X-Reply"), "yes") << "after the response, the response's fields";

    auto plain = make("/echo", "plain");
    plain->setIsContentTypeJSON(false);
    plain->setAcceptEncodingGZip(true);
    ASSERT_TRUE(plain->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("plain"); }));
    const std::string body = plain->getDataAsString().value_or("");
    EXPECT_NE(body.find("Content-Type=\n"), std::string::npos) << "no JSON headers";
    EXPECT_NE(body.find("User-Agent=" + Y4AppsGridItem::getAppURLScheme() + " " + Y4AppsGridItem::getAppVersion() +
                        " gzip\n"),
              std::string::npos);
    EXPECT_EQ(Y4AsyncHttpRequest::userAgentWithGzip(), Y4AsyncHttpRequest::userAgent() + " gzip");
}

// One change applied to the second of two otherwise identical requests, or to the body it is
// hashed with, and whether both must still have the same key. The key decides which requests may
// share an answer, so a setting that can alter the answer has to alter the key.
struct KeyCase {
    const char* name;
    std::function<void(Y4AsyncHttpRequest&, std::optional<std::string>&)> change;
    bool sameKey;
};

class Y4AsyncHttpRequestKeyTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Y4AsyncHttpRequestKeyTest, WhatMakesRequestsEqual) {
    auto base = Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy("http://h.example/a", "GET", false);
    auto other = Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy("http://h.example/a", "GET", false);
    std::optional<std::string> body = "body", otherBody = "body";
    GetParam().change(*other, otherBody);
    EXPECT_EQ(base->requestHashWithBody(body) == other->requestHashWithBody(otherBody), GetParam().sameKey);
}

// Each case starts from the same URL, method and body, and differs in one setting. A timeout of
// 60.2 must keep the default key while 30 must not, so fractions of a second are rounded away.
// Gzip and the user agent are left out of the key on purpose of the test: requests that differ
// only there may share one answer. The case names become test names, so they must be distinct and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, Y4AsyncHttpRequestKeyTest,
    ::testing::Values(
        KeyCase{"Nothing", [](Y4AsyncHttpRequest&, std::optional<std::string>&) {}, true},
        KeyCase{"Timeout", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setTimeoutInterval(30); }, false},
        KeyCase{"TimeoutRoundsToSameSecond",
                [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setTimeoutInterval(60.2); }, true},
        KeyCase{"Method", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setHttpMethod("POST"); }, false},
        KeyCase{"JsonFlag", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setIsContentTypeJSON(false); },
                false},
        KeyCase{"Body", [](Y4AsyncHttpRequest&, std::optional<std::string>& b) { b = "other"; }, false},
        KeyCase{"NoBody", [](Y4AsyncHttpRequest&, std::optional<std::string>& b) { b.reset(); }, false},
        KeyCase{"Url", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setUrlStr("http://h.example/b"); },
                false},
        KeyCase{"Header", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setHttpHeaders({{"X-A", "1"}}); },
                false},
        KeyCase{"HeaderValue",
                [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setHttpHeaders({{"X-A", "2"}}); }, false},
        KeyCase{"Auth", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setBase64Auth(std::string("x")); },
                false},
        KeyCase{"Gzip", [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setAcceptEncodingGZip(true); },
                true},
        KeyCase{"UserAgent",
                [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setUserAgentOverride(std::string("A")); },
                true},
        KeyCase{"CustomHash",
                [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setCustomRequestHash("mine"); }, false},
        KeyCase{"IntoAFile",
                [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setResumableDLFilePath("/nowhere/a.bin"); },
                false},
        KeyCase{"RedirectDisabled",
                [](Y4AsyncHttpRequest& r, std::optional<std::string>&) { r.setRedirectDisabled(true); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The second request finds an equal one under way and rides on it, so there is one connection and
// one hit on the server. The activity indicator still counts both requests, 2 against 1 open
// connection. Callbacks come in the order of sending, and both counts must be back at 0 after
// delivery.
TEST_F(Y4AsyncHttpRequestTest, EqualRequestsShareOneConnection) {
    auto first = make("/count", "first");
    auto second = make("/count", "second");
    ASSERT_TRUE(first->sendRequest());
    ASSERT_TRUE(second->sendRequest());
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 2);
    EXPECT_TRUE(pf::NetworkActivityIndicator::isVisible());
    EXPECT_EQ(first->otherEqualRequests().size(), 1u);
    EXPECT_EQ(Y4AsyncHttpRequest::openConnectionsCount(), 1);
    ASSERT_TRUE(runUntil([&] { return m_calls.size() == 2; }));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(m_hits, 1);
    EXPECT_EQ(first->receivedData(), second->receivedData()) << "the same body object";
    EXPECT_EQ(second->httpStatus(), 200);
    EXPECT_EQ(second->getDataAsString().value_or(""), "counted");
    EXPECT_TRUE(allDone());
    EXPECT_EQ(Y4AsyncHttpRequest::openConnectionsCount(), 0);
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 0);
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
}

// Guards against one user receiving another's answer. All three requests have the same URL and
// method; the last two even share their credentials and differ only in a custom header, which must
// be enough to keep them apart.
TEST_F(Y4AsyncHttpRequestTest, RequestsWithOtherCredentialsOrHeadersGetAnswersOfTheirOwn) {
    auto alice = make("/echo", "alice");
    alice->setBase64Auth(std::string("YWxpY2U6MQ=="));
    auto bob = make("/echo", "bob");
    bob->setBase64Auth(std::string("Ym9iOjI="));
    auto tagged = make("/echo", "tagged");
    tagged->setBase64Auth(std::string("Ym9iOjI="));
    tagged->setHttpHeaders({{"X-Custom", "2"}});
    ASSERT_TRUE(alice->sendRequest());
    ASSERT_TRUE(bob->sendRequest());
    ASSERT_TRUE(tagged->sendRequest());
    EXPECT_TRUE(alice->otherEqualRequests().empty());
    EXPECT_TRUE(bob->otherEqualRequests().empty());
    ASSERT_TRUE(runUntil([&] { return m_calls.size() == 3; }));
    EXPECT_NE(alice->getDataAsString().value_or("").find("Authorization=Basic YWxpY2U6MQ=="), std::string::npos);
    EXPECT_NE(bob->getDataAsString().value_or("").find("Authorization=Basic Ym9iOjI="), std::string::npos);
    EXPECT_EQ(bob->getDataAsString().value_or("").find("X-Custom=2"), std::string::npos);
    EXPECT_NE(tagged->getDataAsString().value_or("").find("X-Custom=2"), std::string::npos);
}

TEST_F(Y4AsyncHttpRequestTest, DuplicatesThatAreDropped) {
    // Sent from inside the first one's callback: the first is delivering.
    auto first = Y4AsyncHttpRequest::initWithURLHttpMethod(m_server.url("/count"), "GET");
    Request late;
    // An empty value means the callback never ran. It does not compare equal to false, so the
    // check below fails both when the late request was accepted and when it was never tried.
    std::optional<bool> lateSent;
    first->setCallbackSelectorTarget(
        [&](Y4AsyncHttpRequest&) {
            m_calls.push_back("first");
            late = make("/count", "late");
            lateSent = late->sendRequest();
        },
        m_target);
    // Asked not to ride along.
    auto quiet = make("/count", "quiet");
    // With this set, a request that meets an equal one in progress is refused: sendRequest returns
    // false and its callback is not run. Without it the request would ride along and be answered
    // like the first.
    quiet->setCallbackDisbledIfEqualRequestInProgress(true);

    ASSERT_TRUE(first->sendRequest());
    EXPECT_FALSE(quiet->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("first"); }));
    EXPECT_EQ(lateSent, false);
    pf::RunLoop::main().runUntil([] { return false; }, 0.2); // give a wrong callback time to show up
    EXPECT_EQ(m_calls, std::vector<std::string>{"first"});
    EXPECT_EQ(m_hits, 1);
    EXPECT_TRUE(allDone());
}

// Checks the limit and the order of waiting. A new request is counted before the limit of 10 is
// tested, so the first nine sends see counts 1 to 9 and start, while the tenth sees 10 and waits
// with the two after it. After a delivery the drain compares open connections instead, so it goes
// from 8 to 10 and leaves only number 11 waiting.
TEST_F(Y4AsyncHttpRequestTest, TableOfTenAndFirstInFirstOutWaiting) {
    std::vector<Request> requests;
    for (int i = 0; i < 12; ++i) {
        requests.push_back(make("/block/" + std::to_string(i), std::to_string(i)));
        ASSERT_TRUE(requests.back()->sendRequest());
    }
    // The table counts the new request itself: nine start, three wait.
    EXPECT_EQ(Y4AsyncHttpRequest::openConnectionsCount(), 9);
    EXPECT_EQ(Y4AsyncHttpRequest::waitingRequestsCount(), 3u);
    ASSERT_TRUE(runUntil([&] { return m_server.gate().waiting() == 9; }));
    auto first = arrived();
    // The handlers run on different threads and may note their numbers in any order, so only the
    // set of arrivals is compared.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // One delivery leaves 8 connections open: the drain starts waiting requests, oldest first,
    // while fewer than 10 are open.
    m_server.gate().releaseOne();
    // Which of the nine blocked requests is let go is not fixed, so the test waits for a number of
    // callbacks and not for a name.
    ASSERT_TRUE(runUntil([&] { return m_calls.size() == 1; }));
    EXPECT_EQ(Y4AsyncHttpRequest::openConnectionsCount(), 10);
    EXPECT_EQ(Y4AsyncHttpRequest::waitingRequestsCount(), 1u);
    // Waiting requests are in the table too: 12 sent less 1 delivered leaves 11, of which 10 are
    // open and 1 waits.
    EXPECT_EQ(Y4AsyncHttpRequest::requestsInTableCount(), 11u);
    ASSERT_TRUE(runUntil([&] { return m_server.gate().waiting() == 10; }));
    auto now = arrived();
    EXPECT_NE(std::find(now.begin(), now.end(), 9), now.end());
    EXPECT_NE(std::find(now.begin(), now.end(), 10), now.end());
    EXPECT_EQ(std::find(now.begin(), now.end(), 11), now.end());

    m_server.gate().open();
    ASSERT_TRUE(runUntil([&] { return m_calls.size() == 12; }));
    EXPECT_TRUE(allDone());
    EXPECT_EQ(Y4AsyncHttpRequest::openConnectionsCount(), 0);
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 0);
}

TEST_F(Y4AsyncHttpRequestTest, CancelAnswersRidersButNotItself) {
    auto first = make("/slow", "first");
    auto rider = make("/slow", "rider");
    ASSERT_TRUE(first->sendRequest());
    ASSERT_TRUE(rider->sendRequest());
    ASSERT_TRUE(runUntil([&] { return m_server.gate().waiting() == 1; }));
    rider->cancelRequest(); // a rider has no connection of its own: nothing happens
    EXPECT_TRUE(m_calls.empty());
    // The rider is answered before cancelRequest returns, as m_calls is checked without running
    // the loop in between. It gets status 0 because no response had arrived. The cancelled
    // request's own callback stays silent, so a caller that cancels must not wait for it.
    first->cancelRequest();
    EXPECT_EQ(m_calls, std::vector<std::string>{"rider"});
    EXPECT_EQ(rider->httpStatus(), 0);
    EXPECT_TRUE(allDone());
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 0);
    // Lets the held answer go after the cancel, to show that a late response neither calls the
    // first request back nor answers the rider twice.
    m_server.gate().open();
    pf::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(m_calls, std::vector<std::string>{"rider"});
}

TEST_F(Y4AsyncHttpRequestTest, RedirectFollowedOrDelivered) {
    auto followed = make("/redirect", "followed");
    ASSERT_TRUE(followed->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("followed"); }));
    EXPECT_EQ(followed->httpStatus(), 200);
    EXPECT_EQ(followed->getDataAsString().value_or(""), "counted");

    auto held = make("/redirect", "held");
    held->setRedirectDisabled(true);
    ASSERT_TRUE(held->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("held"); }));
    EXPECT_EQ(held->httpStatus(), 302);
    EXPECT_EQ(held->httpHeaders().at("Location"), "/count");
    EXPECT_TRUE(allDone());

    // A permanent redirect is answered too: a caller that disables redirects follows each hop itself
    // (to stop before a page it must not load), so none is followed behind its back.
    auto permanent = make("/redirect308", "permanent");
    permanent->setRedirectDisabled(true);
    ASSERT_TRUE(permanent->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("permanent"); }));
    EXPECT_EQ(permanent->httpStatus(), 308);
    EXPECT_EQ(permanent->httpHeaders().at("Location"), "/count");

    pf::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), "held"), 1);
    // The single hit comes from the request that followed its redirect. Had either of the other
    // two been followed as well, /count would have been reached again.
    EXPECT_EQ(m_hits, 1);
}

TEST_F(Y4AsyncHttpRequestTest, FailureTexts) {
    auto r = make("/slow", "slow");
    // The gate stays closed, so /slow cannot answer and the timeout is what ends the request.
    r->setTimeoutInterval(0.3);
    ASSERT_TRUE(r->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("slow"); }));
    EXPECT_EQ(r->httpStatus(), 0);
    ASSERT_TRUE(r->httpError().has_value());
    EXPECT_FALSE(r->isHTTPSuccess());
    EXPECT_EQ(r->getErrorString(), "The request timed out.");
    EXPECT_EQ(r->getErrorStringWithCodes(), "NetErr=3,pf.http (The request timed out.)");

    // Never sent, so it has neither an error nor a body: the texts fall back to a general message
    // and to status 0, and the data is absent rather than an empty string.
    auto ok = Y4AsyncHttpRequest::initWithStringURL("http://h.example/");
    EXPECT_EQ(ok->getErrorString(), "unknown http error");
    EXPECT_EQ(ok->getErrorStringWithCodes(), "HTTP status code 0");
    EXPECT_FALSE(ok->getDataAsString().has_value());
}

TEST_F(Y4AsyncHttpRequestTest, RefusedRequests) {
    auto ftp = make("/x", "ftp");
    ftp->setUrlStr("ftp://127.0.0.1/x");
    EXPECT_FALSE(ftp->sendRequest());
    EXPECT_TRUE(allDone());

    auto elsewhere = make("/count", "elsewhere");
    bool sent = true;
    // Only the send happens off the main thread. The join comes before sent is read, and sent
    // starts as true so that the false must come from the call.
    std::thread([&] { sent = elsewhere->sendRequest(); }).join();
    EXPECT_FALSE(sent) << "sending is for the main thread only";

    auto twice = make("/count", "twice");
    EXPECT_TRUE(twice->sendRequest());
    // A request object can be sent once. A second send is refused both while the first is running
    // and after it was delivered, so a retry needs a new object.
    EXPECT_FALSE(twice->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("twice"); }));
    EXPECT_FALSE(twice->sendRequest());
    pf::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(m_calls, std::vector<std::string>{"twice"});
}

TEST_F(Y4AsyncHttpRequestTest, WaitingRequestThatCannotStartIsAnsweredWithTheReason) {
    // A limit of 2 leaves room for one, because a new request counts itself: the first sees 1 and
    // starts, the second sees 2 and waits. The address of a waiting request is not judged until
    // its turn comes, so sendRequest has already returned true and the failure must reach the
    // caller through the callback.
    Y4AsyncHttpRequest::setMaximumConcurrentRequests(2);
    auto first = make("/slow", "first");
    auto bad = make("/x", "bad");
    bad->setUrlStr("ftp://127.0.0.1/x");
    ASSERT_TRUE(first->sendRequest());
    ASSERT_TRUE(bad->sendRequest()) << "it waits, so it is accepted";
    EXPECT_EQ(Y4AsyncHttpRequest::waitingRequestsCount(), 1u);
    m_server.gate().open();
    ASSERT_TRUE(runUntil([&] { return m_calls.size() == 2; }));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first", "bad"}));
    ASSERT_TRUE(bad->httpError().has_value());
    EXPECT_EQ(bad->httpError()->code, static_cast<int>(pf::HttpErrorCode::UnsupportedURL));
    EXPECT_TRUE(allDone());
    EXPECT_EQ(Y4NetworkActivityIndicator::count(), 0);
}

TEST_F(Y4AsyncHttpRequestTest, CallbackNeedsALiveTarget) {
    auto gone = std::make_shared<int>(1);
    auto r = Y4AsyncHttpRequest::initWithURLHttpMethod(m_server.url("/count"), "GET");
    r->setCallbackSelectorTarget([&](Y4AsyncHttpRequest&) { m_calls.push_back("gone"); }, gone);
    auto untargeted = Y4AsyncHttpRequest::initWithURLHttpMethod(m_server.url("/echo"), "GET");
    untargeted->setCallbackSelector([&](Y4AsyncHttpRequest&) { m_calls.push_back("free"); });
    ASSERT_TRUE(r->sendRequest());
    ASSERT_TRUE(untargeted->sendRequest());
    // The request does not keep its target alive. With the target gone the callback is skipped,
    // but the request still has to finish and leave the table. A callback set without a target is
    // called regardless.
    gone.reset();
    std::weak_ptr<Y4AsyncHttpRequest> weakRequest = r;
    r.reset(); // the request holds itself until delivery
    // Waits for the table to empty and not for a callback, since one of the two requests will
    // never make one.
    ASSERT_TRUE(runUntil([&] { return allDone(); }));
    EXPECT_EQ(m_calls, std::vector<std::string>{"free"});
    EXPECT_TRUE(weakRequest.expired()) << "released after delivery";
}

// One download: the bytes already on disk, how the server answers, and the result. An empty
// errorCode means that no error is expected, and errorDomain is then ignored. fileSize is read
// only when fileKept is true, and the file must then equal that many leading bytes of the content.
struct DownloadCase {
    const char* name;
    size_t partialBytes;
    const char* serverMode;
    int status;
    std::optional<int> errorCode;
    const char* errorDomain;
    bool fileKept;
    size_t fileSize;
};

class Y4AsyncHttpRequestDownloadTest : public Y4AsyncHttpRequestTest,
                                       public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(Y4AsyncHttpRequestDownloadTest, ResumableDownload) {
    const DownloadCase& c = GetParam();
    m_fileMode = c.serverMode;
    // With no partial bytes the test does not create this folder, so the download itself has to
    // make it before it can write.
    const std::string path = home() + "/dl/new/file.bin";
    if (c.partialBytes) {
        pf::createDirectories(pf::deletingLastPathComponent(path));
        pf::writeFileAtomically(path, m_fileContent.substr(0, c.partialBytes));
    }
    auto r = make("/file", "dl");
    r->setResumableDLFilePath(path);
    ASSERT_TRUE(r->sendRequest());
    // The space, where the request header has an equals sign, is the form in which a Content-Range
    // answer begins: a resume at 1000 expects "bytes 1000-" and the server replies "bytes
    // 1000-1999/2000".
    EXPECT_EQ(r->expectedDataRange(), "bytes " + std::to_string(c.partialBytes) + "-");
    ASSERT_TRUE(runUntil([&] { return called("dl"); }));
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_lastRange, "bytes=" + std::to_string(c.partialBytes) + "-");
    }
    EXPECT_EQ(r->httpStatus(), c.status);
    if (c.errorCode) {
        ASSERT_TRUE(r->httpError().has_value());
        EXPECT_EQ(r->httpError()->code, *c.errorCode);
        EXPECT_EQ(r->httpError()->domain, c.errorDomain);
    } else {
        EXPECT_FALSE(r->httpError().has_value());
    }
    EXPECT_EQ(pf::fileExists(path), c.fileKept);
    if (c.fileKept) {
        const std::string bytes = pf::readFileText(path).value_or("");
        EXPECT_EQ(bytes.size(), c.fileSize);
        EXPECT_EQ(bytes, m_fileContent.substr(0, c.fileSize));
    }
    EXPECT_TRUE(allDone());
}

// In Resumed the server sends only the last 1000 bytes, which are added to the 1000 on disk. In
// WholeFileRestarts it ignores the range and sends all 2000, so the old bytes must be discarded
// first, or the file would grow to 3000. After a 416 the partial file is removed. CutShort keeps
// the 1000 bytes that arrived, which a later request can resume from.
INSTANTIATE_TEST_SUITE_P(Cases, Y4AsyncHttpRequestDownloadTest,
                         ::testing::Values(DownloadCase{"NewFile", 0, "206", 206, {}, "", true, 2000},
                                           DownloadCase{"Resumed", 1000, "206", 206, {}, "", true, 2000},
                                           DownloadCase{"WholeFileRestarts", 1000, "200", 200, {}, "", true, 2000},
                                           DownloadCase{"NotSatisfiable", 1000, "416", 416, 89,
                                                        "Download error: Requested Range Not Satisfiable", false, 0},
                                           // A server that gives no length still completes the file.
                                           DownloadCase{"NoLengthIsSuccess", 0, "nolength", 200, {}, "", true, 2000},
                                           DownloadCase{"CutShort", 0, "truncated", -1,
                                                        static_cast<int>(pf::HttpErrorCode::TransferFailed),
                                                        pf::kHttpErrorDomain, true, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Downloads of one URL into memory, into a file, and into the same file resumed from elsewhere
// are three requests: each gets its own connection and what it asked for.
TEST_F(Y4AsyncHttpRequestTest, DownloadsIntoMemoryAndIntoFilesDoNotRideOnEachOther) {
    m_fileMode = "200";
    m_fileContent = fileContent(300);
    const std::string path = home() + "/one.bin";
    auto memory = make("/file", "memory");
    auto file = make("/file", "file");
    file->setResumableDLFilePath(path);
    // The key depends on what is on disk when it is computed. Without a file the range starts at
    // 0, and with the 10 bytes written next it starts at 10. A key kept from earlier may therefore
    // no longer fit once the file has changed.
    const std::string key = file->requestHashWithBody(std::nullopt);
    pf::writeFileAtomically(path, m_fileContent.substr(0, 10));
    EXPECT_NE(file->requestHashWithBody(std::nullopt), key) << "another Range is another request";
    // Back to no file, so that the download below starts from the beginning.
    std::remove(path.c_str());
    ASSERT_TRUE(memory->sendRequest());
    ASSERT_TRUE(file->sendRequest());
    EXPECT_EQ(Y4AsyncHttpRequest::requestsInTableCount(), 2u) << "each holds a connection of its own";
    ASSERT_TRUE(runUntil([&] { return called("memory") && called("file"); }));
    EXPECT_EQ(memory->getDataAsString().value_or(""), m_fileContent);
    EXPECT_EQ(file->httpStatus(), 200);
    EXPECT_EQ(pf::readFileText(path).value_or(""), m_fileContent);
}

// Follows a resumed download whose server pauses halfway. Progress counts the bytes already on
// disk as well as the new ones, (50 + 100) of 200, so the notices are about the whole file and not
// about this transfer. The rider has the same file path and therefore the same key, and it must
// receive the same series of notices.
TEST_F(Y4AsyncHttpRequestTest, ProgressIsReportedOncePerChange) {
    m_fileContent = fileContent(200);
    m_fileMode = "staged";
    const std::string path = home() + "/progress.bin";
    pf::writeFileAtomically(path, m_fileContent.substr(0, 50));
    std::vector<int> seen, riderSeen;
    auto r = make("/file", "dl");
    r->setResumableDLFilePath(path);
    r->setDownloadProgressChanged([&](Y4AsyncHttpRequest& q) { seen.push_back(q.downloadProgress()); });
    auto rider = make("/file", "rider");
    rider->setResumableDLFilePath(path);
    rider->setDownloadProgressChanged([&](Y4AsyncHttpRequest& q) { riderSeen.push_back(q.downloadProgress()); });
    ASSERT_TRUE(r->sendRequest());
    ASSERT_TRUE(rider->sendRequest());
    // 50 on disk and 100 more of 200: 75 percent while the server pauses.
    ASSERT_TRUE(runUntil([&] { return !seen.empty() && seen.back() == 75; }));
    m_server.gate().open();
    // Riders are called back after the request they ride on, so once the rider is answered both
    // series are complete.
    ASSERT_TRUE(runUntil([&] { return called("rider"); }));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Sorted and without equal neighbours means strictly rising. Several chunks that round to the
    // same percentage must give one notice.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no repeated notice";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 75), 1);
    EXPECT_EQ(riderSeen, seen);
    EXPECT_EQ(r->httpStatus(), 206);
    EXPECT_EQ(pf::readFileText(path).value_or(""), m_fileContent);
}

TEST_F(Y4AsyncHttpRequestTest, FileIsChosenBeforeSendingAndKeptWhileTheDownloadRuns) {
    m_fileContent = fileContent(200);
    m_fileMode = "staged";
    const std::string first = home() + "/first.bin";
    const std::string other = home() + "/other.bin";
    auto r = make("/file", "dl");
    r->setResumableDLFilePath(other);
    ASSERT_TRUE(r->setFile(first)) << "before sending the file may change";
    EXPECT_EQ(r->resumableDLFilePath(), first);
    ASSERT_TRUE(r->sendRequest());
    // The server sends 100 of the 200 bytes and then waits at the gate, so from here until the
    // gate opens the download is certain to be under way.
    ASSERT_TRUE(runUntil([&] { return r->receivedDataLength() >= 100; }));
    EXPECT_EQ(r->file(), first);

    // Captures only from this point, so the message looked for must come from the two refused
    // changes.
    corvo::test::LogCapture log;
    EXPECT_FALSE(r->setFile(other));
    EXPECT_FALSE(r->setFile(std::nullopt));
    EXPECT_TRUE(log.contains("cannot change while it is sent"));
    EXPECT_EQ(r->file(), first);
    EXPECT_EQ(r->resumableDLFilePath(), first);

    m_server.gate().open();
    ASSERT_TRUE(runUntil([&] { return called("dl"); }));
    EXPECT_EQ(r->httpStatus(), 206);
    EXPECT_EQ(pf::readFileText(first).value_or(""), m_fileContent);
    EXPECT_FALSE(pf::fileExists(other));
    // The file belongs to the running download only and is let go on delivery, although the bytes
    // stay on disk.
    EXPECT_EQ(r->file(), std::nullopt);

    // None before sending: the body comes into memory.
    m_fileMode = "200";
    // Clearing the file before sending undoes the path set earlier. The body must then be readable
    // from the request, and nothing may appear at that path.
    auto memory = make("/file", "memory");
    memory->setResumableDLFilePath(other);
    ASSERT_TRUE(memory->setFile(std::nullopt));
    ASSERT_TRUE(memory->sendRequest());
    ASSERT_TRUE(runUntil([&] { return called("memory"); }));
    EXPECT_EQ(memory->getDataAsString().value_or(""), m_fileContent);
    EXPECT_FALSE(pf::fileExists(other));
}
