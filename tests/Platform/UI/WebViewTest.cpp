#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"
#include "support/HungXServer.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/SlowBuild.h"

using namespace pf;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

// Generous: the engine's first start takes seconds on a loaded machine.
constexpr double kWait = 60 * corvo::test::kSlowBuildFactor;

class WebViewTest : public corvo::test::UiTestEnv, public WebViewDelegate {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        server.server().Get("/one", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><a id=next href='/two'>next</a>"
                            "<a id=out href='y4ad://open?x=1'>out</a>"
                            "<form id=f action='y4ad://form'><input name=q value=1></form></body></html>",
                            "text/html");
        });
        server.server().Get("/two", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><p id=p>second</p></body></html>", "text/html");
        });
        server.server().Get("/kept.js", [this](const httplib::Request&, httplib::Response& res) {
            ++keptFetches;
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content("window.kept = 1;", "application/javascript");
        });
        server.server().Get("/kept", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><script src='/kept.js'></script></body></html>", "text/html");
        });
        server.start();
        web = WebView::make({{0, 0}, {320, 240}});
        web->setDelegate(this);
    }
    void TearDown() override {
        web->setDelegate(nullptr);
        web.reset();
        server.stop();
        UiTestEnv::TearDown();
    }

    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const std::string& url,
                                                         WebNavigationType type) override {
        asked.push_back({url, type});
        return url.rfind("y4ad:", 0) != 0;
    }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoadWithError(WebView&, const Error& error) override { failures.push_back(error); }
    void webViewDidReceiveScriptMessage(WebView&, const std::string& name, const std::string& json) override {
        messages.push_back(name + " " + json);
    }

    bool waitFinished(int count = 1) {
        return RunLoop::main().runUntil([&] { return finished >= count || !failures.empty(); }, kWait) &&
               finished >= count;
    }
    // Runs a script to its end; the JSON result, or "error: ..." .
    std::string run(const std::string& script) {
        std::optional<std::string> out;
        web->evaluateJavaScript(script, [&](std::optional<std::string> json, std::optional<Error> error) {
            out = json ? *json : "error: " + error->message;
        });
        RunLoop::main().runUntil([&] { return out.has_value(); }, kWait);
        return out.value_or("timeout");
    }

    // Waits until the page's script has put `count` answers into window.results; their JSON.
    std::string results(size_t count) {
        std::string json;
        RunLoop::main().runUntil(
            [&] {
                json = run("JSON.stringify(window.results || {})");
                return run("Object.keys(window.results || {}).length") == std::to_string(count);
            },
            kWait);
        return json;
    }

    corvo::test::LocalHttpServer server;
    std::atomic<int> keptFetches{0};
    std::shared_ptr<WebView> web;
    std::vector<std::pair<std::string, WebNavigationType>> asked;
    int finished = 0;
    std::vector<Error> failures;
    std::vector<std::string> messages;
};

TEST_F(WebViewTest, ScriptsReturnTheirValueOrTheirError) {
    web->loadHTMLStringBaseURL("<p id=x>hi</p>", "http://example.invalid/");
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(run("document.getElementById('x').textContent + 1"), "\"hi1\"");
    EXPECT_EQ(run("({a: [1, 2], b: null})"), "{\"a\":[1,2],\"b\":null}");
    EXPECT_EQ(run("undefined"), "null");
    EXPECT_NE(run("throw new Error('boom')").find("error: "), std::string::npos);
    EXPECT_TRUE(failures.empty());
}

// The engine's own User-Agent is what its pages read as navigator.userAgent; it is read once, by a
// page of its own, while app time waits, and then answered at once. A stand-in needs no engine.
TEST_F(WebViewTest, TheEnginesOwnUserAgentIsReadOnceByAPageOfItsOwn) {
    WebView::setDefaultUserAgentStandIn(std::nullopt);
    std::vector<std::optional<std::string>> answers;
    const auto pendingBefore = BackgroundWork::pending();
    WebView::readDefaultUserAgent([&](const std::optional<std::string>& a) { answers.push_back(a); });
    WebView::readDefaultUserAgent([&](const std::optional<std::string>& a) { answers.push_back(a); });
    EXPECT_FALSE(WebView::defaultUserAgent());
    EXPECT_GT(BackgroundWork::pending(), pendingBefore) << "app time waits for the answer";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answers.size() == 2; }, kWait));
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(WebView::defaultUserAgent(), answers[0]);
    EXPECT_NE(answers[0]->find("AppleWebKit"), std::string::npos) << *answers[0];

    web->loadHTMLStringBaseURL("<p>x</p>", "http://example.invalid/");
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(run("navigator.userAgent"), "\"" + *answers[0] + "\"");

    bool atOnce = false;
    WebView::readDefaultUserAgent([&](const std::optional<std::string>& a) { atOnce = a == answers[0]; });
    EXPECT_TRUE(atOnce);

    WebView::setDefaultUserAgentStandIn(std::string("Stand-in/1.0"));
    EXPECT_EQ(WebView::defaultUserAgent(), "Stand-in/1.0");
}

// A display whose server takes the connection and never answers holds the engine's start for a few
// seconds of wall time, not for ever: the engine then counts as unavailable, says so once, the
// User-Agent reading answers none and a page fails at once. The thread left in the display's
// connection does not hold up the exit either. The engine starts once per process, so this runs in
// a process of its own.
TEST_F(WebViewTest, ADisplayThatNeverAnswersLeavesTheEngineUnavailableAfterSeconds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const corvo::test::HungXServer hung;
    ASSERT_TRUE(hung.ok());
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", hung.display().c_str(), 1);
    EXPECT_EXIT(
        {
            corvo::test::LogCapture log;
            WebView::setDefaultUserAgentStandIn(std::nullopt);
            const auto began = std::chrono::steady_clock::now();
            std::optional<std::optional<std::string>> agent;
            WebView::readDefaultUserAgent([&](const std::optional<std::string>& a) { agent = a; });
            RunLoop::main().runUntil([&] { return agent.has_value(); }, kWait);
            web->loadRequest(server.url("/one"));
            RunLoop::main().runUntil([&] { return !failures.empty(); }, kWait);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            const bool unavailable = failures.size() == 1 && failures[0].code == WebViewErrorEngineUnavailable;
            std::fprintf(stderr, "agent %s, page %s, %.1f s, log:\n",
                         !agent   ? "unanswered"
                         : *agent ? (*agent)->c_str()
                                  : "none",
                         unavailable ? "unavailable" : "other", took);
            int said = 0;
            for (const auto& [level, line] : log.lines()) {
                std::fprintf(stderr, "%s\n", line.c_str());
                said += line.find("WebView") != std::string::npos;
            }
            std::exit(agent && !*agent && unavailable && took < 12 && said == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "did not answer within");
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(WebViewTest, LinksAreAskedWithTheirTypeAndRefusedCustomSchemesGoNowhere) {
    web->loadRequest(server.url("/one"));
    ASSERT_TRUE(waitFinished());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), std::make_pair(server.url("/one"), WebNavigationType::Other));

    asked.clear();
    run("document.getElementById('out').click()");
    run("document.getElementById('f').submit()");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return asked.size() >= 2; }, kWait));
    EXPECT_EQ(asked[0], std::make_pair(std::string("y4ad://open?x=1"), WebNavigationType::LinkClicked));
    EXPECT_EQ(asked[1], std::make_pair(std::string("y4ad://form?q=1"), WebNavigationType::FormSubmitted));
    EXPECT_EQ(run("location.href"), "\"" + server.url("/one") + "\"");

    // A link the delegate lets through loads in place and leaves history behind.
    run("document.getElementById('next').click()");
    ASSERT_TRUE(waitFinished(2));
    EXPECT_EQ(run("document.getElementById('p').textContent"), "\"second\"");
    EXPECT_EQ(web->url(), server.url("/two"));
    EXPECT_TRUE(web->canGoBack());
    EXPECT_TRUE(failures.empty()) << failures.front().description();
}

TEST_F(WebViewTest, PageMessagesAndUserScriptsReachEachOther) {
    web->addScriptMessageHandler("app");
    web->addUserScript("window.fromApp = 'set before the page';");
    web->loadHTMLStringBaseURL("<script>window.webkit.messageHandlers.app.postMessage({seen: window.fromApp})"
                               "</script>",
                               "");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !messages.empty(); }, kWait));
    EXPECT_EQ(messages.front(), "app {\"seen\":\"set before the page\"}");
}

TEST_F(WebViewTest, FailedLoadsAreReported) {
    // A closed high port: very low ones may give no failure at all.
    web->loadRequest("http://127.0.0.1:" + std::to_string(server.port()) + "9/x");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !failures.empty(); }, kWait));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(finished, 0);

    failures.clear();
    web->loadRequest("not a url");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !failures.empty(); }, kWait));
    EXPECT_EQ(failures.front().domain, kWebViewErrorDomain);
    EXPECT_EQ(failures.front().code, WebViewErrorBadUrl);
}

// The page's own viewport is the view's size, whenever its frame changes, shown or not.
TEST_F(WebViewTest, ThePagesViewportFollowsTheViewsFrame) {
    auto window = pf::View::make<Window>(Rect{{0, 0}, {768, 1024}});
    window->makeKeyAndVisible();
    web->setFrame({{224, 974}, {320, 50}});
    window->addSubview(web);
    web->loadHTMLStringBaseURL("<body style='margin:0'>ad</body>", "");
    ASSERT_TRUE(waitFinished());
    const auto viewport = [&] { return run("window.innerWidth + 'x' + window.innerHeight"); };
    EXPECT_EQ(viewport(), "\"320x50\"");
    const std::pair<Rect, std::string> frames[] = {
        {{{0, 0}, {768, 1024}}, "\"768x1024\""},
        {{{224, 774}, {320, 250}}, "\"320x250\""},
        {{{224, 974}, {320, 50}}, "\"320x50\""},
    };
    for (const auto& [frame, expected] : frames) {
        web->setFrame(frame);
        // A script sent right after the change already sees it.
        EXPECT_EQ(viewport(), expected);
    }
    // Off the window too.
    web->removeFromSuperview();
    web->setFrame({{0, 0}, {300, 250}});
    EXPECT_EQ(viewport(), "\"300x250\"");
}

TEST_F(WebViewTest, ATapOnAPageButtonChangesThePictureInTheWindow) {
    auto window = pf::View::make<Window>(Rect{{0, 0}, {320, 240}});
    window->makeKeyAndVisible();
    web->setFrame({{0, 0}, {320, 240}});
    window->addSubview(web);
    web->loadHTMLStringBaseURL("<body style='margin:0;background:#0000ff'>"
                               "<button style='width:320px;height:240px;border:0;background:transparent' "
                               "onclick=\"document.body.style.background='#ff0000'\">tap</button></body>",
                               "");
    ASSERT_TRUE(waitFinished());
    auto windowPixel = [&] {
        Canvas canvas(320, 240);
        window->render(canvas);
        return rgbAt(*canvas.makeImage(), 10, 200);
    };
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return windowPixel() == Rgb{0, 0, 255}; }, kWait));

    window->sendTouch(1, TouchPhase::Began, {160, 120}, 0);
    window->sendTouch(1, TouchPhase::Ended, {160, 120}, 0.1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return windowPixel() == Rgb{255, 0, 0}; }, kWait));
}

// The app styles its pages by script once they have loaded: a run on app time goes on only once
// the window shows the result, and a script that changes nothing does not hold it up.
TEST_F(WebViewTest, AScriptOnAShownPageHoldsAppTimeUntilItsPictureArrives) {
    auto window = pf::View::make<Window>(Rect{{0, 0}, {320, 240}});
    window->makeKeyAndVisible();
    window->addSubview(web);
    web->loadHTMLStringBaseURL("<body style='margin:0;background:#0000ff'></body>", "");
    ASSERT_TRUE(waitFinished());
    ASSERT_TRUE(RunLoop::main().runUntil([] { return BackgroundWork::isIdle(); }, kWait));
    auto windowPixel = [&] {
        Canvas canvas(320, 240);
        window->render(canvas);
        return rgbAt(*canvas.makeImage(), 10, 200);
    };
    ASSERT_EQ(windowPixel(), (Rgb{0, 0, 255}));

    for (const char* script : {"document.body.style.background='#ff0000'", "1 + 1"}) {
        EXPECT_NE(run(script), "timeout");
        EXPECT_FALSE(BackgroundWork::isIdle()) << script;
        ASSERT_TRUE(RunLoop::main().runUntil([] { return BackgroundWork::isIdle(); }, kWait)) << script;
        EXPECT_EQ(windowPixel(), (Rgb{255, 0, 0})) << script;
    }
}

// An ad's page is loaded before its moment and shown later: app time waits for the page's picture
// then too, so a screenshot taken right after shows it.
TEST_F(WebViewTest, APageLoadedOutOfSightHoldsAppTimeUntilItsPictureArrivesWhenShown) {
    web->loadHTMLStringBaseURL("<body style='margin:0;background:#00ff00'></body>", "");
    ASSERT_TRUE(waitFinished());
    ASSERT_TRUE(RunLoop::main().runUntil([] { return BackgroundWork::isIdle(); }, kWait));
    auto window = pf::View::make<Window>(Rect{{0, 0}, {320, 240}});
    window->makeKeyAndVisible();
    window->addSubview(web);
    EXPECT_FALSE(BackgroundWork::isIdle());
    ASSERT_TRUE(RunLoop::main().runUntil([] { return BackgroundWork::isIdle(); }, kWait));
    Canvas canvas(320, 240);
    window->render(canvas);
    EXPECT_EQ(rgbAt(*canvas.makeImage(), 10, 200), (Rgb{0, 255, 0}));
}

TEST_F(WebViewTest, ATapHoldsAppTimeAndItsLinkIsAsked) {
    auto window = pf::View::make<Window>(Rect{{0, 0}, {320, 240}});
    window->makeKeyAndVisible();
    window->addSubview(web);
    web->loadHTMLStringBaseURL("<body style='margin:0'><a href='y4ad://tapped' style='display:block;"
                               "width:320px;height:240px'>link</a></body>",
                               "http://example.invalid/");
    ASSERT_TRUE(waitFinished());
    ASSERT_TRUE(RunLoop::main().runUntil([] { return BackgroundWork::isIdle(); }, kWait));
    asked.clear();

    window->sendTouch(1, TouchPhase::Began, {160, 120}, 0);
    window->sendTouch(1, TouchPhase::Ended, {160, 120}, 0.1);
    // What a headless run does between two steps: it waits while background work is pending. A
    // loaded machine may take longer than the hold's fallback, so only the hold itself and the
    // question are checked here.
    EXPECT_FALSE(BackgroundWork::isIdle());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return BackgroundWork::isIdle() && !asked.empty(); }, kWait));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("y4ad://tapped"), WebNavigationType::LinkClicked));
}

TEST_F(WebViewTest, WithoutItsBackgroundAPageIsTransparentWhereItPaintsNothing) {
    auto window = pf::View::make<Window>(Rect{{0, 0}, {320, 240}});
    window->makeKeyAndVisible();
    web->setFrame({{0, 0}, {320, 240}});
    web->setDrawsBackground(false);
    window->addSubview(web);
    web->loadHTMLStringBaseURL("<body style='margin:0'><div style='width:100px;height:240px;background:#ff0000'>"
                               "</div></body>",
                               "");
    ASSERT_TRUE(waitFinished());
    auto alphaAt = [&](int x) {
        auto picture = web->pagePicture();
        return picture ? picture->pixelColor(x, 120).a : -1.0;
    };
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return alphaAt(50) == 1.0; }, kWait));
    EXPECT_EQ(alphaAt(250), 0.0);
}

// What a page tries in order to read files other than its own; each answer lands in window.results.
const std::string kSecret = "the refresh token";
std::string probeScript(const std::string& secretPath) {
    return "<script>window.results = {};"
           "function viaFetch(name, url) { fetch(url).then(r => r.text()).then("
           "  t => results[name] = t, () => results[name] = 'refused'); }"
           "function viaXhr(name, url) { const x = new XMLHttpRequest();"
           "  try { x.open('GET', url); x.onload = () => results[name] = x.responseText;"
           "  x.onerror = () => results[name] = 'refused'; x.send(); } catch (e) { results[name] = 'refused'; } }"
           "viaFetch('up', '../../Preferences/secret.txt');"
           "viaXhr('upXhr', '../../Preferences/secret.txt');"
           "viaXhr('escaped', '%2e%2e/%2e%2e/Preferences/secret.txt');"
           "viaXhr('absolute', 'file://" +
           secretPath +
           "');"
           "viaXhr('passwd', 'file:///etc/passwd');"
           "viaFetch('passwdFetch', 'file:///etc/passwd');"
           "viaXhr('linkOut', 'link.txt');"
           "</script>";
}

// A container in Library/Caches and a secret beside it in Library/Preferences, as on a user's disk.
struct Container {
    std::string folder = Sandbox::cachesPath() + "/box";
    std::string secret = Sandbox::preferencesPath() + "/secret.txt";
    explicit Container(const std::string& extra) {
        createDirectories(folder + "/sub");
        createDirectories(Sandbox::preferencesPath());
        writeFileAtomically(secret, kSecret);
        writeFileAtomically(folder + "/data.json", "{\"own\": 1}");
        writeFileAtomically(folder + "/sub/app.js", "window.scriptRan = true;");
        writeFileAtomically(folder + "/pic.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'/>");
        std::filesystem::create_symlink(secret, folder + "/link.txt");
        writeFileAtomically(folder + "/index.html", "<script src='sub/app.js'></script><img id=pic src='pic.svg'>"
                                                    "<script>window.own = fetch('data.json').then(r => r.text())"
                                                    ".then(t => window.ownText = t);</script>" +
                                                        extra);
    }
};

TEST_F(WebViewTest, AContainerPageReachesItsOwnFilesAndNoOthers) {
    Container box(probeScript(Sandbox::preferencesPath() + "/secret.txt"));
    web->setContentFolder(box.folder);
    web->loadRequest(web->contentUrl("index.html?landscape=false"));
    ASSERT_TRUE(waitFinished()) << failures.front().description();
    EXPECT_EQ(web->url(), "corvo-local://box/index.html?landscape=false");

    const std::string json = results(7);
    EXPECT_EQ(json.find(kSecret), std::string::npos) << json;
    EXPECT_EQ(json.find("root:"), std::string::npos) << json;
    EXPECT_EQ(run("window.scriptRan === true"), "true");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return run("window.ownText || ''") != "\"\""; }, kWait));
    EXPECT_EQ(run("window.ownText"), "\"{\\\"own\\\": 1}\"");
    EXPECT_EQ(run("document.getElementById('pic').naturalWidth"), "7");
}

TEST_F(WebViewTest, APageTheAppLoadsFromAFileReadsNoFiles) {
    // Pages of the app's bundle are still loaded from files; they show their pictures but read nothing.
    Container box(probeScript(Sandbox::preferencesPath() + "/secret.txt"));
    web->loadRequest("file://" + box.folder + "/index.html");
    ASSERT_TRUE(waitFinished()) << failures.front().description();
    const std::string json = results(7);
    EXPECT_EQ(json.find(kSecret), std::string::npos) << json;
    EXPECT_EQ(json.find("root:"), std::string::npos) << json;
    EXPECT_EQ(run("window.scriptRan === true"), "true");
    EXPECT_EQ(run("document.getElementById('pic').naturalWidth"), "7");
}

TEST_F(WebViewTest, RemotePagesNeitherOpenNorNavigateToFilesOrUnknownSchemes) {
    Container box("");
    const std::string file = "file://" + box.secret;
    server.server().Get("/opener", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><a id=blank target=_blank href='file:///etc/passwd'>x</a></body></html>",
                        "text/html");
    });
    web->loadRequest(server.url("/opener"));
    ASSERT_TRUE(waitFinished());
    asked.clear();

    // Each attempt, then a harmless window after it: once that one is asked, the attempt was decided.
    const std::string attempts[] = {
        "window.open('" + file + "')",
        "location.href = '" + file + "'",
        "document.getElementById('blank').click()",
        "location.href = 'unheard-of:thing'",
    };
    int opened = 0;
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt);
        run(attempt);
        run("window.open('y4ad://after" + std::to_string(++opened) + "')");
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                for (const auto& a : asked)
                    if (a.first == "y4ad://after" + std::to_string(opened))
                        return true;
                return false;
            },
            kWait));
        EXPECT_EQ(run("location.href"), "\"" + server.url("/opener") + "\"");
    }
    for (const auto& a : asked)
        EXPECT_NE(a.first.rfind("file:", 0), 0u) << "the app is never asked to load " << a.first;
    // The app hears of a scheme it may own, yet nothing of it loads, so nothing fails either.
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& a) { return a.first == "unheard-of:thing"; }));
    EXPECT_TRUE(failures.empty()) << failures.front().description();
    EXPECT_EQ(web->url(), server.url("/opener"));
}

// A navigation the app takes over (its own scheme, refused by the delegate) never leaves a load
// running: a first load redirected there, and a page that goes there while it still loads, both end.
TEST_F(WebViewTest, ANavigationTheAppTakesOverEndsTheLoad) {
    server.server().Get("/redir", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.get_param_value("to"));
    });
    // The page's picture is held back until the page has asked to leave, so it is still loading then.
    struct HeldPicture {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
    };
    auto held = std::make_shared<HeldPicture>();
    server.server().Get("/slow.png", [held](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(held->mutex);
        held->released.wait_for(lock, std::chrono::seconds(int(kWait)), [&] { return held->open; });
        res.set_content("", "image/png");
    });
    server.server().Get("/leaves", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p id=p>here</p><img src='/slow.png'>"
                        "<script>location = 'y4ad://imp?page=1'</script></body></html>",
                        "text/html");
    });
    const auto ended = [&](int finishedBefore) {
        return RunLoop::main().runUntil(
            [&] { return (finished > finishedBefore || !failures.empty()) && !web->isLoading(); }, kWait);
    };
    web->loadRequest(server.url("/redir?to=y4ad://open"));
    EXPECT_TRUE(ended(0)) << "the redirected load never ended";
    EXPECT_TRUE(std::find(asked.begin(), asked.end(),
                          std::make_pair(std::string("y4ad://open"), WebNavigationType::Other)) != asked.end());
    EXPECT_TRUE(pf::BackgroundWork::waitUntilIdle(2 * corvo::test::kSlowBuildFactor));

    const int before = finished;
    failures.clear();
    web->loadRequest(server.url("/leaves"));
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            return std::find(asked.begin(), asked.end(),
                             std::make_pair(std::string("y4ad://imp?page=1"), WebNavigationType::Other)) != asked.end();
        },
        kWait));
    {
        std::lock_guard lock(held->mutex);
        held->open = true;
    }
    held->released.notify_all();
    EXPECT_TRUE(ended(before)) << "the page that left for the app's scheme never ended its load";
    EXPECT_EQ(finished, before + 1);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(run("document.getElementById('p').textContent"), "\"here\"");
    EXPECT_TRUE(pf::BackgroundWork::waitUntilIdle(2 * corvo::test::kSlowBuildFactor));
}

// A redirect to a local file is refused: the load ends as a failure, not as a page loading for
// ever, and the page that was shown (loaded again) keeps answering its scripts.
TEST_F(WebViewTest, ARedirectToALocalFileEndsAsAFailedLoad) {
    server.server().Get("/redir", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.get_param_value("to"));
    });
    web->loadRequest(server.url("/one"));
    ASSERT_TRUE(waitFinished());
    int started = 0;
    web->setDelegate(nullptr);
    struct Counter : WebViewDelegate {
        int* started;
        std::vector<Error>* failures;
        int finished = 0;
        void webViewDidStartLoad(WebView&) override { ++*started; }
        void webViewDidFinishLoad(WebView&) override { ++finished; }
        void webViewDidFailLoadWithError(WebView&, const Error& e) override { failures->push_back(e); }
    } counter;
    counter.started = &started;
    counter.failures = &failures;
    web->setDelegate(&counter);
    run("location = '/redir?to=file:///etc/passwd'");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !failures.empty(); }, 10 * corvo::test::kSlowBuildFactor))
        << "never ended";
    EXPECT_EQ(started, 1);
    EXPECT_EQ(counter.finished, 0);
    EXPECT_FALSE(web->isLoading());
    // The page that was shown answers its scripts, and the app hears of no further load.
    EXPECT_EQ(run("1 + 1"), "2");
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return run("document.getElementById('next') ? 'shown' : ''") == "\"shown\""; }, kWait));
    EXPECT_EQ(web->url(), server.url("/one"));
    RunLoop::main().runUntil([] { return false; }, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(counter.finished, 0);
    EXPECT_EQ(failures.size(), 1u);
    web->setDelegate(nullptr);
}

} // namespace

namespace {

// A resource the server lets the engine keep for an hour comes from the engine's cache on the next
// load of its page, and from the server again once the caches were emptied.
TEST_F(WebViewTest, ClearingTheCachesFetchesKeptResourcesAgain) {
    for (int load = 1; load <= 3; ++load) {
        if (load == 3)
            WebView::clearCaches();
        web->loadRequest(server.url("/kept"));
        ASSERT_TRUE(waitFinished(load));
        EXPECT_EQ(keptFetches.load(), load < 3 ? 1 : 2) << load;
    }
}

} // namespace
