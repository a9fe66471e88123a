/*
 * Runs the VAST parser on XML text and on addresses, and checks the result code, the chain of
 * documents it gathered and the thread it answers on. The answer comes through a completion, so
 * the fixture starts a parser and turns the main run loop until that completion has run. A local
 * HTTP server plays the ad servers. Routes are registered before the server starts, and its
 * addresses are asked for only afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

std::vector<std::uint8_t> parserBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A short document that ends a chain. The impression address is a parameter so that a test can
// recognise which document was reached.
std::string inlineAd(const std::string& imp = "http://t.example/inline") {
    return "<VAST version=\"2.0\"><Ad><InLine><Impression>" + imp +
           "</Impression><Creatives><Creative><Linear><MediaFiles><MediaFile type=\"video/mp4\" width=\"320\" "
           "height=\"180\">http://m.example/a.mp4</MediaFile></MediaFiles></Linear></Creative></Creatives>"
           "</InLine></Ad></VAST>";
}

// The address goes into the XML as it is, without escaping, so a caller can pass an empty text or
// a whole CDATA section as well as a plain URL.
std::string wrapper(const std::string& tagUri) {
    return "<VAST version=\"2.0\"><Ad><Wrapper><VASTAdTagURI>" + tagUri +
           "</VASTAdTagURI><Impression>http://t.example/w</Impression></Wrapper></Ad></VAST>";
}

class Y4QXVAST2ParserTest : public corvo::test::TestEnv {
protected:
    struct Outcome {
        std::shared_ptr<Y4QXVASTModel> model;
        // Stays at -1 if the completion never runs.
        int code = -1;
        bool onMain = false;
    };

    // Turns one asynchronous parse into a plain call. The caller's function chooses the entry
    // point and hands on the completion; the parser is held here while the loop turns.
    Outcome
    wait(const std::function<void(const std::shared_ptr<Y4QXVAST2Parser>&, Y4QXVAST2Parser::Completion)>& start) {
        Outcome out;
        bool done = false;
        auto parser = Y4QXVAST2Parser::init();
        start(parser, [&](std::shared_ptr<Y4QXVASTModel> model, int code) {
            // The thread has to be noted inside the completion, since the code after the wait is
            // on the main thread in any case.
            out = {std::move(model), code, pf::RunLoop::main().isMainThread()};
            done = true;
        });
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return done; }, 30 * corvo::test::kSlowBuildFactor));
        return out;
    }
    Outcome parseData(const std::string& xml) {
        return wait([&](auto& p, auto c) { p->parseWithDataCompletion(parserBytes(xml), std::move(c)); });
    }
    Outcome parseUrl(const std::string& url) {
        return wait([&](auto& p, auto c) { p->parseWithUrlCompletion(url, std::move(c)); });
    }

    // The schema switch is static and so outlives the test. Resetting it here keeps it from
    // changing the results of later tests, which use documents the schema refuses.
    void TearDown() override {
        Y4QXVAST2Parser::setSchemaValidationEnabled(false);
        TestEnv::TearDown();
    }

    corvo::test::LocalHttpServer server;
    // Atomic because the server's handlers count on their own threads while the test reads the
    // total.
    std::atomic<int> hits{0};

    // /w/N answers a wrapper to /w/N+1 up to /w/last, which answers the inline ad.
    void serveChain(int last) {
        // With last = 2, /w/0 points to /w/1, that one to /w/2, and /w/2 answers the inline ad:
        // three documents. The next address is built while a request is being answered, when the
        // server is already running.
        server.server().Get(R"(/w/(\d+))", [this, last](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            const int n = std::stoi(req.matches[1]);
            res.set_content(n >= last ? inlineAd() : wrapper(server.url("/w/" + std::to_string(n + 1))), "text/xml");
        });
    }
};

TEST_F(Y4QXVAST2ParserTest, TheSchemaCheckSwitchedOnRefusesWhatThePublishedSchemaRefuses) {
    // The documents above are loose (no ad ids, no AdSystem, no delivery): well-formed, not valid.
    const std::string valid =
        "<VAST version=\"2.0\"><Ad id=\"1\"><InLine><AdSystem>s</AdSystem><AdTitle>t</AdTitle>"
        "<Impression>http://t.example/i</Impression><Creatives><Creative><Linear><Duration>00:00:05</Duration>"
        "<MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"320\" height=\"180\">"
        "http://m.example/a.mp4</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
    EXPECT_FALSE(Y4QXVAST2Parser::schemaValidationEnabled()) << "off as shipped";
    EXPECT_EQ(parseData(inlineAd()).code, vastResultOK);
    Y4QXVAST2Parser::setSchemaValidationEnabled(true);
    // The same text passed a moment ago with the check off, so the switch alone makes the
    // difference.
    const auto refused = parseData(inlineAd());
    EXPECT_EQ(refused.code, vastResultSchemaInvalid);
    EXPECT_FALSE(refused.model);
    const auto accepted = parseData(valid);
    EXPECT_EQ(accepted.code, vastResultOK);
    EXPECT_TRUE(accepted.model);
    Y4QXVAST2Parser::setSchemaValidationEnabled(false);
}

TEST_F(Y4QXVAST2ParserTest, InlineDocument) {
    auto out = parseData(inlineAd());
    EXPECT_EQ(out.code, vastResultOK);
    ASSERT_TRUE(out.model);
    EXPECT_EQ(out.model->vastDocumentArray().size(), 1u);
    EXPECT_TRUE(out.onMain);
}

TEST_F(Y4QXVAST2ParserTest, WrapperChainOverHttpOutermostFirst) {
    serveChain(2);
    server.start();
    auto out = parseUrl(server.url("/w/0"));
    EXPECT_EQ(out.code, vastResultOK);
    ASSERT_TRUE(out.model);
    EXPECT_EQ(out.model->vastDocumentArray().size(), 3u);
    auto impressions = out.model->impressions();
    // Two wrappers and the inline ad carry one impression each. The inline one comes last, which
    // shows the order from the outermost document inwards.
    ASSERT_EQ(impressions->size(), 3u);
    EXPECT_EQ(impressions->back().url(), "http://t.example/inline");
}

TEST_F(Y4QXVAST2ParserTest, FifthDocumentStillAWrapperFetchesTheSixthAndFails) {
    // The end of the chain is far beyond the depth limit, so the limit is what stops the parser.
    serveChain(100);
    server.start();
    // This text is the first document and causes no request. /w/1 to /w/4 are the second to the
    // fifth, and the fifth still points onward, so /w/5 becomes the fifth hit.
    auto out = parseData(wrapper(server.url("/w/1")));
    EXPECT_EQ(out.code, vastResultWrapperDepthExceeded);
    EXPECT_FALSE(out.model);
    EXPECT_EQ(hits.load(), 5); // depths 1 to 4 parsed, the document for depth 5 fetched, not parsed
}

TEST_F(Y4QXVAST2ParserTest, BrokenChainsAndDocuments) {
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.server().Get(
        "/broken", [](const httplib::Request&, httplib::Response& res) { res.set_content("<VAST><Ad>", "text/xml"); });
    server.start();
    // The causes differ, but they share one result code. A failure further down the chain also
    // discards the wrapper that was parsed before it: no model is handed out.
    const std::string cases[] = {
        wrapper(""),                                           // empty tag URI
        wrapper("not a url"),                                  // not a URL
        wrapper(server.url("/missing")),                       // cannot be fetched
        wrapper(server.url("/broken")),                        // target not well-formed
        wrapper("<![CDATA[\n" + server.url("/w/0") + "\n]]>"), // CDATA line breaks are not trimmed
        wrapper("file:///etc/hostname"),                       // only http and https are fetched
        "this is not xml",
        "",
    };
    for (const auto& xml : cases) {
        auto out = parseData(xml);
        EXPECT_EQ(out.code, vastResultNotWellFormed) << xml;
        EXPECT_FALSE(out.model) << xml;
        EXPECT_TRUE(out.onMain);
    }
    // A failed fetch of the very first document gives the same code as one further down the chain.
    EXPECT_EQ(parseUrl(server.url("/missing")).code, vastResultNotWellFormed);
}

TEST_F(Y4QXVAST2ParserTest, FollowsOnlyTheFirstTagUri) {
    server.server().Get("/first", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(inlineAd("http://t.example/first"), "text/xml");
    });
    server.start();
    // Neither wrapper has an impression of its own, so the one checked below can only come from
    // /first. The second address leads to a port this test does not serve.
    auto out = parseData("<VAST version=\"2.0\"><Ad><Wrapper><VASTAdTagURI>" + server.url("/first") +
                         "</VASTAdTagURI></Wrapper></Ad><Ad><Wrapper><VASTAdTagURI>http://127.0.0.1:1/second"
                         "</VASTAdTagURI></Wrapper></Ad></VAST>");
    EXPECT_EQ(out.code, vastResultOK);
    ASSERT_TRUE(out.model);
    EXPECT_EQ(out.model->impressions()->back().url(), "http://t.example/first");
}

} // namespace
