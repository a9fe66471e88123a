/*
 * Runs template pages in the real web engine and checks the whole way from a page's script through
 * the bridge to a local server and back. A page calls y4s2s, the bridge sends the request and
 * keeps the answer, the named next function runs in the page, and what it hands over lands in the
 * recorder. Tests wait for the recorder's numbered calls or evaluate scripts themselves, pumping
 * the main run loop meanwhile. The numbering runs on through a whole test, so the order of the
 * steps matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"

#include "../Mediation/AdsTestEnv.h"
#include "Platform/Core/RunLoop.h"
#include "S2SRecorders.h"
#include "S2STestSupport.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/SlowBuild.h"

namespace {

// In seconds, and stretched for slow builds. It is only an upper limit, as a wait ends as soon as
// its condition holds.
constexpr double kS2SInterfaceWebWait = 60 * corvo::test::kSlowBuildFactor;

// Fixture templates in the real web engine, talking to a loopback ad server through the bridge.
class Y4S2SInterfaceWebTest : public corvo::test::AdsTestEnv {
protected:
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4AsyncHttpRequest::resetForTests();
        recorder = std::make_shared<corvo::test::BridgeRecorder>();
        bridge = std::make_shared<Y4S2SInterface>();
        bridge->setDelegate(recorder);
        // The engine's first start is slow; the script time-out is tested with a double elsewhere.
        bridge->setJsExecuteTimerDisabled(true);
    }
    // The bridge and its page go first, so the page can make no more requests while the rest is
    // taken down.
    void TearDown() override {
        bridge.reset();
        Y4AsyncHttpRequest::resetForTests();
        AdsTestEnv::TearDown();
    }
    // Waits for the n-th delegate call and answers it; a wait given up on is said as such.
    std::string call(std::size_t n) {
        // Not an ASSERT, because those return without a value and this method has to return a
        // string; the size is therefore tested again below before the entry is read.
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return recorder->calls.size() >= n; }, kS2SInterfaceWebWait))
            << "the page's call " << n << " did not come within " << kS2SInterfaceWebWait << " s";
        return recorder->calls.size() >= n ? recorder->calls[n - 1] : "(none)";
    }
    // Evaluation answers later through a callback, so the loop is pumped until it has come. The
    // answer is JSON text: a string arrives with its quotes, and a script's error starts with
    // "error: ".
    std::string run(const std::string& script) {
        std::optional<std::string> out;
        bridge->jsWebView()->evaluateJavaScript(script, [&](std::optional<std::string> json, auto error) {
            out = json ? *json : "error: " + error->message;
        });
        pf::RunLoop::main().runUntil([&] { return out.has_value(); }, kS2SInterfaceWebWait);
        return out.value_or("timeout");
    }
    std::shared_ptr<corvo::test::BridgeRecorder> recorder;
    std::shared_ptr<Y4S2SInterface> bridge;
    corvo::test::S2SServer server;
};

TEST_F(Y4S2SInterfaceWebTest, ATemplateAsksRequestsReadsTheResultStackAndHandsBackItsAd) {
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Ad", "one");
        res.set_content("<div>ad é</div>", "text/html");
    });
    server.start();
    bridge->setS2sParams("{\"zone\":\"a:b\"}");
    bridge->setAdRect({0, 0, 728, 90});
    // Each getResult() takes one entry off the stack, in the order status, headers, body; the
    // fourth call finds nothing. loadAd takes a single text, so the four are packed as JSON.
    const std::string page = R"(<script>
function got() {
    var r = [y4s2s.getResult(), y4s2s.getResult(), y4s2s.getResult(), y4s2s.getResult()];
    y4s2s.loadAd(JSON.stringify(r));
}
y4s2s.getWithNextFunction(')" +
                             server.url("/ad") +
                             R"(', 'got');
</script>)";
    bridge->loadHTMLContent(page);
    const std::string data = call(1);
    ASSERT_EQ(data.rfind("data ", 0), 0u) << data;
    // Skips the five characters of "data ", which the recorder puts before the ad.
    auto r = nlohmann::json::parse(data.substr(5));
    EXPECT_EQ(r[0], "200");
    EXPECT_NE(r[1].get<std::string>().find("\"X-Ad\" = one;"), std::string::npos) << r[1];
    EXPECT_EQ(r[2], "<div>ad é</div>");
    // The undefined of the fourth call becomes null when the page turns its array into JSON.
    EXPECT_TRUE(r[3].is_null());
    // The body can still be read on the native side after the page has emptied the stack.
    EXPECT_EQ(bridge->result(), "<div>ad é</div>");
    EXPECT_EQ(bridge->responseStack().count(), 0u);

    // The GET carried the page's own user agent.
    const auto ua = run("navigator.userAgent");
    // dump() adds quotes and escapes, giving the same form as the JSON text that run() returned.
    EXPECT_EQ(nlohmann::json(server.requests().at(0).get_header_value("User-Agent")).dump(), ua);

    // The page's answers agree with the native operations.
    const std::string raw = "<script src=\\\"mraid.js\\\"></script><p>x</p>";
    // Two parses are needed: the script returns a string that is itself JSON, and run() gives that
    // string encoded as JSON once more.
    const auto answers = nlohmann::json::parse(
        nlohmann::json::parse(
            run("JSON.stringify([y4s2s.getParams(), y4s2s.getVersion(), y4s2s.adWidth(), y4s2s.adHeight(),"
                " y4s2s.SHA1('abc é'), y4s2s.urlEncode(\"a b!*'();:@&=+$,/?%#[]\\\"é~\"), "
                "y4s2s.decodeBase64('aMOpbGxv'),"
                " y4s2s.processHtml('" +
                raw +
                "'), y4s2s.processHtml('<html><p>no body</p></html>'),"
                " y4s2s.isCoppaCompliant(), y4s2s.getBuildInfoWithParam('', 'MODEL'), y4s2s.isTestMode(),"
                " y4s2s.getAndroidID(), y4s2s.getUserAgent() === encodeURIComponent(navigator.userAgent)"
                ".replace(/[!'()*]/g, function (c) { return '%' + c.charCodeAt(0).toString(16).toUpperCase(); })])"))
            .get<std::string>());
    EXPECT_EQ(answers[0], "{\"zone\":\"a:b\"}");
    EXPECT_EQ(answers[1], "16");
    EXPECT_EQ(answers[2], "728");
    EXPECT_EQ(answers[3], "90");
    EXPECT_EQ(answers[4], Y4S2SInterface::SHA1("abc é"));
    EXPECT_EQ(answers[5], Y4S2SInterface::urlEncode("a b!*'();:@&=+$,/?%#[]\"é~"));
    EXPECT_EQ(answers[6], "héllo");
    EXPECT_EQ(answers[7], Y4S2SInterface::processHtml("<script src=\"mraid.js\"></script><p>x</p>").value());
    // Markup with an html tag but no body gives no answer, while the bare fragment before it is
    // accepted.
    EXPECT_TRUE(answers[8].is_null());
    EXPECT_EQ(answers[9], "(null)");
    EXPECT_EQ(answers[10], Y4S2SInterface::getBuildInfoWithParam(std::nullopt, "MODEL"));
    EXPECT_TRUE(answers[11].is_null()); // empty reads as undefined
    EXPECT_TRUE(answers[12].is_null());
    // encodeURIComponent leaves !'()* as they are, so the script escapes these as well before it
    // compares: the bridge's agent has them escaped.
    EXPECT_EQ(answers[13], true);
}

TEST_F(Y4S2SInterfaceWebTest, APageCannotReadTheAppsConfiguration) {
    const std::string docs = pf::Sandbox::documentsPath();
    // Both files are in place before the page loads, because its script asks for them as soon as
    // it runs.
    pf::writeFileAtomically(pf::joinPath(docs, "Grid2.json"), std::string("{\"ad\":{\"secret\":1}}"));
    pf::writeFileAtomically(pf::joinPath(docs, "offer.json"), std::string("{\"o\":1}"));
    bridge->loadHTMLContent("<script>window.read = [y4s2s.getJSONData('Grid2.json'), "
                            "y4s2s.getJSONData('offer.json')];</script>");
    // Loading goes on after loadHTMLContent returns, so the test asks again and again until the
    // page's script has stored its answers.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return run("window.read ? 1 : 0") == "1"; }, kS2SInterfaceWebWait));
    // The configuration reads as null, like a file that is not there, while the other file comes
    // back as text.
    EXPECT_EQ(run("JSON.stringify(window.read)"), R"("[null,\"{\\\"o\\\":1}\"]")");
    // Looks through the page's whole markup as well, so the configuration may not reach the page
    // by way of an injected script either.
    EXPECT_EQ(run("document.documentElement.outerHTML.indexOf('secret')"), "-1");
}

TEST_F(Y4S2SInterfaceWebTest, OneRequestAtATimeHeadersAgentsAndFailures) {
    // The handler is held at the gate until the test opens it, which keeps this request unanswered
    // for as long as needed.
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        server.gate().wait();
        res.set_content("slow", "text/plain");
    });
    server.server().Get("/fast",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("fast", "text/plain"); });
    server.server().Post(
        "/post", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    server.server().Get("/binary", [](const httplib::Request&, httplib::Response& res) {
        // The length is given because the last byte is zero; without it the string would end
        // before that byte.
        res.set_content(std::string("\xff\xfe\x00", 3), "application/octet-stream");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();
    // The page only defines functions and asks for nothing itself. report() drops the status and
    // the headers and hands over the body with a tag, so each entry shows which next function ran.
    const std::string page = R"(<script>
function report(tag) { y4s2s.getResult(); y4s2s.getResult(); y4s2s.loadAd(tag + ':' + y4s2s.getResult()); }
function slowDone() { report('slow'); }
function fastDone() { report('fast'); }
function postDone() { report('post'); }
function binDone() { report('bin'); }
function never() { y4s2s.loadAd('next function of a failed request'); }
</script>)";
    bridge->loadHTMLContent(page);
    // Scripts run before the page has loaded would not find these functions.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return run("typeof report") == "\"function\""; }, kS2SInterfaceWebWait));
    const std::string base = server.url("");

    // A second GET before the first's answer cancels the first.
    run("y4s2s.getWithNextFunction('" + base + "/slow', 'slowDone');");
    // Makes sure the first request has reached the server, so that the second really meets one
    // under way.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; }, kS2SInterfaceWebWait));
    run("y4s2s.getWithNextFunction('" + base + "/fast', 'fastDone');");
    EXPECT_EQ(call(1), "data fast:fast");
    server.gate().open();
    // The slow handler can answer now; the extra second gives a wrongly kept "slow" answer time to
    // show up.
    pf::RunLoop::main().runUntil([&] { return recorder->calls.size() > 1; }, 1);
    EXPECT_EQ(recorder->calls.size(), 1u);

    // Listed POST headers replace the request's own; an odd last piece is dropped; no page agent.
    run("y4s2s.postHeadersBodyNextFunction('" + base +
        "/post', 'Content-Type,text/plain,X-Odd', 'body é', 'postDone');");
    // The server echoes what it received, so this also shows that é survives the way there and
    // back.
    EXPECT_EQ(call(2), "data post:body é");
    auto post = server.requests().back();
    EXPECT_EQ(post.get_header_value("Content-Type"), "text/plain");
    EXPECT_FALSE(post.has_header("X-Odd"));
    const auto pageAgent = nlohmann::json::parse(run("navigator.userAgent")).get<std::string>();
    EXPECT_NE(post.get_header_value("User-Agent"), pageAgent);

    // With "dUAO" the GET keeps the request's default agent; with the override, the app's own.
    setAdAttributes({{"s2SC", {{"dUAO", true}}}});
    run("y4s2s.getWithNextFunction('" + base + "/fast', 'fastDone');");
    EXPECT_EQ(call(3), "data fast:fast");
    EXPECT_NE(server.requests().back().get_header_value("User-Agent"), pageAgent);
    // "dUAO" is still set here, so the override is shown to work together with it.
    bridge->setOverrideUserAgent(true);
    run("y4s2s.getWithNextFunction('" + base + "/fast', 'fastDone');");
    EXPECT_EQ(call(4), "data fast:fast");
    EXPECT_EQ(server.requests().back().get_header_value("User-Agent"),
              Y4S2SInterface::getDefaultUserAgentString().value());

    // A body that is not text reads as empty, not as the last request's.
    run("y4s2s.getWithNextFunction('" + base + "/binary', 'binDone');");
    EXPECT_EQ(call(5), "data bin:undefined");

    // A failed request tells the delegate and calls no next function.
    run("y4s2s.getWithNextFunction('" + base + "/missing', 'never');");
    // The 404 is an answer from the server, yet it counts as a failed request.
    EXPECT_EQ(call(6), "failed");
    pf::RunLoop::main().runUntil([&] { return recorder->calls.size() > 6; }, 1);
    EXPECT_EQ(recorder->calls.size(), 6u);

    // The page drives the clip's controls and trackers.
    run("y4s2s.setClickTrackers('" + base +
        "/c1,'); y4s2s.showEndCardWidthHeight('<e>', '320', '480');"
        "y4s2s.issueReward(); y4s2s.setCloseUponCompletion(true); y4s2s.markAsNonVideo(); y4s2s.finish();");
    // Six calls were recorded before this step and it adds four, so the tenth is its last.
    EXPECT_EQ(call(10), "finished");
    EXPECT_EQ(std::vector<std::string>(recorder->calls.begin() + 6, recorder->calls.end()),
              (std::vector<std::string>{"endcard <e> 320x480", "reward", "closeUponCompletion", "finished"}));
    // The comma at the end of the list leaves an empty second entry; it is kept, not dropped.
    EXPECT_EQ(bridge->clickTrackersArray(), (std::vector<std::string>{base + "/c1", ""}));
    EXPECT_TRUE(bridge->isNonVideoClip());
}

} // namespace
