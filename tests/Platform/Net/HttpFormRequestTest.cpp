/*
 * Runs an HTTP form client against a server on the local machine and checks what each side saw.
 * The fixture's handlers store the request they received, while a recorder attached as delegate
 * logs callbacks as strings. A test sets up a request, starts it, turns the main run loop until
 * the log ends in a finish or failure, and then compares both records. A final test without the
 * fixture inspects a multipart body directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpFormRequest.h"
#include "Platform/Net/MultipartForm.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using corvo::test::LocalHttpServer;
using pf::HttpFormRequest;

namespace {

// One object serves as both delegates, so a test reads callbacks and upload progress from the same
// place. Failures are logged as "fail " plus the error code, with 0 standing in when the request
// carries no error.
struct HttpFormRequestRecorder : pf::HttpRequestDelegate, pf::HttpUploadProgressDelegate {
    std::vector<std::string> events;
    std::vector<int> startTries;
    std::vector<float> progress;
    void requestStarted(HttpFormRequest& r) override {
        events.push_back("start");
        startTries.push_back(r.retryCount());
    }
    void requestFinished(HttpFormRequest&) override { events.push_back("finish"); }
    void requestFailed(HttpFormRequest& r) override {
        events.push_back("fail " + std::to_string(r.error() ? r.error()->code : 0));
    }
    void setProgress(float p) override { progress.push_back(p); }
    // Looks at the last event alone, so repeated "start" entries from retries don't end the wait.
    // The rfind call with position 0 is a prefix test that accepts any failure code.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back().rfind("fail", 0) == 0); }
};

class HttpFormRequestTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_files = req.files;
            m_contentType = req.get_header_value("Content-Type");
            res.set_content("{\"ok\":true}", "application/json");
        });
        m_server.server().Put("/bytes", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_body = req.body;
            m_method = req.method;
            res.status = 201;
        });
        // Holds the first `m_hangs` requests past the client's time-out, then answers.
        m_server.server().Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // fetch_sub returns the value before the decrement: with m_hangs at 2, requests see 2,
            // 1 and 0, so two wait at the gate and the third answers. Later requests see negative
            // values and answer too.
            if (m_hangs.fetch_sub(1) > 0)
                m_server.gate().wait();
            res.set_content("late", "text/plain");
        });
        m_server.start();
        recorder = std::make_shared<HttpFormRequestRecorder>();
    }
    // The handlers capture this, so the server must stop before the fixture's members are
    // destroyed.
    void TearDown() override {
        m_server.stop();
        TestEnv::TearDown();
    }
    // Returns void because ASSERT_TRUE needs that. Both delegates are set before the start, so
    // that no early callback is missed.
    void run(const std::shared_ptr<HttpFormRequest>& r) {
        r->setDelegate(recorder);
        r->setUploadProgressDelegate(recorder);
        r->startAsynchronous();
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return recorder->ended(); }, 20 * corvo::test::kSlowBuildFactor));
    }

    LocalHttpServer m_server;
    // Guards the captured request fields, which handlers write on server threads and tests read on
    // their own.
    std::mutex m_mutex;
    httplib::MultipartFormDataMap m_files;
    std::string m_contentType, m_body, m_method;
    std::atomic<int> m_hangs{0};
    std::shared_ptr<HttpFormRequestRecorder> recorder;
};

TEST_F(HttpFormRequestTest, FormFieldsAndFilePartsArriveAsMultipart) {
    auto r = HttpFormRequest::requestWithURL(m_server.url("/form"));
    r->addPostValue("title", "A \"quoted\" title");
    r->addPostValue("access_token", "secret");
    std::string video(100000, '\0');
    // 31 is odd, so the bytes run through all 256 values before repeating, zero, CR and LF among
    // them. A part cut at a zero byte or altered at a line ending would fail the comparison below.
    for (std::size_t i = 0; i < video.size(); ++i)
        video[i] = static_cast<char>(i * 31);
    r->addData(video, "AR_Video.mp4", "video/mp4", "source");
    run(r);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(r->responseStatusCode(), 200);
    EXPECT_EQ(r->responseString(), "{\"ok\":true}");
    // Held to the end of the test because file below is a reference into m_files.
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_contentType.rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(m_files.count("title"), 1u);
    EXPECT_EQ(m_files.find("title")->second.content, "A \"quoted\" title");
    ASSERT_EQ(m_files.count("source"), 1u);
    const auto& file = m_files.find("source")->second;
    EXPECT_EQ(file.filename, "AR_Video.mp4");
    EXPECT_EQ(file.content_type, "video/mp4");
    EXPECT_EQ(file.content, video);
    ASSERT_FALSE(recorder->progress.empty());
    EXPECT_FLOAT_EQ(recorder->progress.back(), 1.0f);
}

TEST_F(HttpFormRequestTest, PutSendsTheBodyAndANon2xxAnswerStillFinishes) {
    auto r = HttpFormRequest::requestWithURL(m_server.url("/bytes"));
    r->setRequestMethod("PUT");
    r->addRequestHeader("Content-Type", "video/*");
    // The explicit length matters: built from the pointer alone, the string would end at the
    // leading zero byte and be empty.
    r->setPostBody(std::string("\x00\x01binary", 8));
    run(r);
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(r->responseStatusCode(), 201);
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_method, "PUT");
    EXPECT_EQ(m_body, std::string("\x00\x01binary", 8));
}

TEST_F(HttpFormRequestTest, TimedOutTriesAreRetriedAndEachStartCarriesItsTry) {
    m_hangs = 2;
    auto r = HttpFormRequest::requestWithURL(m_server.url("/slow"));
    r->setRequestMethod("POST");
    // The answered try must fit in it too, also in a fresh process under a sanitizer.
    r->setTimeOutSeconds(0.5);
    r->setNumberOfTimesToRetryOnTimeout(3);
    run(r);
    // The count is already 1 at the first start. Two held tries and one answered give 1, 2, 3,
    // leaving one of the three allowed retries unused.
    EXPECT_EQ(recorder->startTries, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(r->responseString(), "late");
}

TEST_F(HttpFormRequestTest, TimeOutAfterTheLastRetryFails) {
    // More holds than tries, so no try gets an answer: one retry allows two tries, hence the final
    // count of 2.
    m_hangs = 5;
    auto r = HttpFormRequest::requestWithURL(m_server.url("/slow"));
    r->setRequestMethod("POST");
    r->setTimeOutSeconds(0.2);
    r->setNumberOfTimesToRetryOnTimeout(1);
    run(r);
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(int(pf::HttpRequestErrorType::RequestTimedOut)));
    EXPECT_EQ(r->retryCount(), 2);
}

TEST_F(HttpFormRequestTest, CancelFailsAtOnceWithTheCancelledCodeAndNothingFollows) {
    m_hangs = 1;
    auto r = HttpFormRequest::requestWithURL(m_server.url("/slow"));
    r->setRequestMethod("POST");
    r->setDelegate(recorder);
    r->startAsynchronous();
    // Waits until the handler is blocked at the gate, so the cancel hits a request already in
    // flight. run() would not do here, as it returns only after the request ends or the wait gives
    // up.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_server.gate().waiting() == 1; }));
    r->cancel();
    // Checked without turning the run loop again, so the failure must be reported from within
    // cancel().
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(int(pf::HttpRequestErrorType::RequestCancelled)));
    const auto count = recorder->events.size();
    m_server.gate().open();
    // The condition is never true, so this just turns the loop for the given time, giving a late
    // answer the chance to add an event.
    pf::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(recorder->events.size(), count);
}

TEST_F(HttpFormRequestTest, RefusedUrlFailsOnTheNextTurn) {
    auto r = HttpFormRequest::requestWithURL("ftp://127.0.0.1/x");
    run(r);
    // Comparing the whole list also proves that no "start" precedes the failure.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{
                                    "fail " + std::to_string(int(pf::HttpRequestErrorType::UnableToCreateRequest))}));
}

TEST(MultipartFormTest, NamesCannotBreakOutOfTheirHeader) {
    pf::MultipartForm form;
    form.addFile("source", "evil\"\r\nX-Injected: 1.mp4", "video/mp4", "data");
    const std::string body = form.body();
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
    // The quote, CR and LF each become one underscore, hence three. Left as they are, the quote
    // would close the filename and the line break would begin a new header.
    EXPECT_NE(body.find("filename=\"evil___X-Injected: 1.mp4\""), std::string::npos);
    EXPECT_NE(pf::MultipartForm().boundary(), form.boundary());
}

} // namespace
