/*
 * Sends requests through PlumoHttpConnection::send to a local HTTP server whose answers are
 * compressed, oversized, endless or slow, and checks how each transfer ends. A table row supplies
 * the answer callback, the deadline and the expected error code. The single parameterised test
 * serves the callback, sends one request and compares the outcome. A row with code 0 must deliver
 * its body whole; the other rows must deliver an error with no status and no body.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/Net/HttpClient.h"
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/HostileAnswers.h"
#include "support/LocalHttpServer.h"

namespace {

struct PlumoHttpConnectionBoundCase {
    const char* name;
    std::function<void(httplib::Response&)> answer;
    double deadline;
    int expectedCode; // pf::HttpErrorCode; 0: the answer arrives whole
};

const PlumoHttpConnectionBoundCase kPlumoHttpConnectionBoundCases[] = {
    {"GzipWithinTheLimit", [](httplib::Response& res) { corvo::test::serveGzipBomb(res, 1u << 20); }, 30, 0},
    {"GzipBomb", [](httplib::Response& res) { corvo::test::serveGzipBomb(res, 64u << 20); }, 30,
     static_cast<int>(pf::HttpErrorCode::TooLarge)},
    {"EndlessChunks", [](httplib::Response& res) { corvo::test::serveHugeBody(res, 1u << 30); }, 30,
     static_cast<int>(pf::HttpErrorCode::TooLarge)},
    {"DeclaredLengthPastTheLimit",
     [](httplib::Response& res) {
         // One byte past the limit is the smallest body that must be refused. set_content knows
         // the full size, so the length is declared before the body is sent.
         res.set_content(std::string(PlumoHttpRequest::kDefaultMaxBytes + 1, 'x'), "text/plain");
     },
     30, static_cast<int>(pf::HttpErrorCode::TooLarge)},
    // Bytes keep coming, so no idle time-out fires: only the whole transfer's deadline ends it.
    {"EndlessTrickle", [](httplib::Response& res) { corvo::test::serveEndlessBody(res); }, 1,
     static_cast<int>(pf::HttpErrorCode::TimedOut)},
};

class PlumoHttpConnectionBoundTest : public plumo::test::PlumoTestEnv,
                                     public ::testing::WithParamInterface<PlumoHttpConnectionBoundCase> {};

TEST_P(PlumoHttpConnectionBoundTest, AnAnswerPastItsBoundsEndsAsAFailure) {
    const auto& c = GetParam();
    corvo::test::LocalHttpServer server;
    server.server().Get("/answer", [&](const httplib::Request&, httplib::Response& res) { c.answer(res); });
    server.start();
    PlumoHttpRequest request;
    request.url = "http://" + server.hostAndPort() + "/answer";
    request.setHeader("Accept-Encoding", "gzip");
    request.deadline = c.deadline;
    const auto response = PlumoHttpConnection::send(request);
    if (c.expectedCode == 0) {
        ASSERT_FALSE(response.error) << response.error->description();
        // The expected size is the one given to serveGzipBomb, 1048576 bytes, so it counts the
        // body after inflation.
        EXPECT_EQ(response.body.size(), 1u << 20);
        return;
    }
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, c.expectedCode) << response.error->description();
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.empty());
    // An emptied string can keep its buffer, so the capacity shows how much was really held. The
    // factor of two leaves room for a buffer that grows by doubling.
    EXPECT_LE(response.body.capacity(), static_cast<std::size_t>(PlumoHttpRequest::kDefaultMaxBytes) * 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, PlumoHttpConnectionBoundTest, ::testing::ValuesIn(kPlumoHttpConnectionBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
