/*
 * Runs real form requests against a local HTTP server and checks which feedback calls the delegate
 * makes from them. A test sets how many requests should hang, start() attaches the adapter before
 * it sends the request, and the main run loop is turned until the log shows an end. The server's
 * handlers and the test body share the hang counter, so it is atomic. The last test needs no
 * request and feeds progress values in by hand.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Classes/Sharing/Online/Y4TaskFeedbackHttpRequestDelegate.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using sharingtest::FeedbackLog;

namespace {

// Opens attachTo() to the tests, which need to connect a request without a full task around it.
struct Adapter : Y4TaskFeedbackHttpRequestDelegate {
    void attach(pf::HttpFormRequest& r) { attachTo(r); }
};

class Y4TaskFeedbackHttpRequestDelegateTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        server.server().Post("/up", [this](const httplib::Request&, httplib::Response& res) {
            // fetch_sub gives the value before the subtraction: with hangs at 2, two requests see
            // 2 and 1 and wait at the gate, and the third sees 0 and is answered.
            if (hangs.fetch_sub(1) > 0)
                server.gate().wait();
            res.set_content("ok", "text/plain");
        });
        server.start();
        adapter = std::make_shared<Adapter>();
        adapter->setFeedback(sharingtest::recordInto(log));
    }
    void TearDown() override {
        server.stop();
        TestEnv::TearDown();
    }
    std::shared_ptr<pf::HttpFormRequest> start(double timeout = 15) {
        auto r = pf::HttpFormRequest::requestWithURL(server.url("/up"));
        r->setRequestMethod("POST");
        r->addRequestHeader("Content-Type", "application/octet-stream");
        r->setPostBody(std::string(200000, 'x'));
        r->setTimeOutSeconds(timeout);
        r->setNumberOfTimesToRetryOnTimeout(3);
        adapter->attach(*r);
        r->startAsynchronous();
        return r;
    }

    corvo::test::LocalHttpServer server;
    std::atomic<int> hangs{0};
    FeedbackLog log;
    std::shared_ptr<Adapter> adapter;
};

TEST_F(Y4TaskFeedbackHttpRequestDelegateTest, RetriesAfterTimeOutsAnnounceOneStartAndFinishWithTheRequest) {
    hangs = 2;
    auto r = start(0.2);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 20 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
    // The pointer form of any_cast gives null on another type instead of throwing, so the result
    // must hold exactly this shared_ptr type.
    auto* finished = std::any_cast<std::shared_ptr<pf::HttpFormRequest>>(&log.result);
    ASSERT_TRUE(finished);
    EXPECT_EQ((*finished)->responseString(), "ok");
    EXPECT_EQ(r->retryCount(), 3);
}

TEST_F(Y4TaskFeedbackHttpRequestDelegateTest, CancelIsACancelNotAnError) {
    hangs = 1;
    auto r = start();
    // Waits until the handler holds the request, so that the cancel hits one in flight. The run
    // loop is not turned afterwards: the cancel has to be logged before cancel() returns.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; }));
    r->cancel();
    EXPECT_EQ(log.calls.back(), "cancel");
}

TEST_F(Y4TaskFeedbackHttpRequestDelegateTest, TransportFailureIsAnError) {
    auto r = pf::HttpFormRequest::requestWithURL("http://127.0.0.1:1/nothing");
    adapter->attach(*r);
    r->startAsynchronous();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 20 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls.back(), "error");
    EXPECT_EQ(log.error->domain, pf::kHttpRequestErrorDomain);
}

TEST_F(Y4TaskFeedbackHttpRequestDelegateTest, ProgressPassesOnlyNewValuesAndOnlyToFeedbacksThatTakeIt) {
    adapter->setProgress(0.0f); // the first value equals the start value: not passed on
    adapter->setProgress(0.5f);
    adapter->setProgress(0.5f);
    adapter->setProgress(1.0f);
    EXPECT_EQ(log.progress, (std::vector<float>{0.5f, 1.0f}));

    struct Plain : Y4TaskFeedback {
        int progressCalls = 0;
        void onStart() override {}
        void onCancel() override {}
        void onFinish(const std::any&) override {}
        void onError(const pf::Error&) override {}
        void onProgressChange(float) override { ++progressCalls; }
    };
    auto plain = std::make_shared<Plain>();
    adapter->setFeedback(plain);
    adapter->setProgress(0.7f);
    // Having onProgressChange is not enough to be called. The 0.7 is not remembered either, so
    // lastProgress() stays at the 0 that setFeedback() put in place of 1.0.
    EXPECT_EQ(plain->progressCalls, 0);
    EXPECT_FLOAT_EQ(adapter->lastProgress(), 0.0f) << "a new feedback starts from 0";
}

} // namespace
