/*
 * Runs an ad manager through lists of ad providers against a local HTTP server and checks which
 * provider wins, which delegate events fire and which debug lines are posted. The fixture turns a
 * server route into a provider name, so a test picks fill, no fill, error or silence by choosing
 * paths. A test sets the provider list, starts a pass and then drives the main run loop, since
 * answers and time limits take effect there. Server handlers run on other threads: the gate holds
 * the slow route until a test opens it, and a mutex guards the recorded request.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdManager.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderLiverail.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderSmaato.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

const char* kWithMedia = R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative><Linear><MediaFiles>
<MediaFile type="video/mp4" width="320" height="180">http://m.example/a.mp4</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";
// The same document as the one above but for the media file's type and URL, so a different outcome
// can only come from the media file.
const char* kFlvOnly = R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative><Linear><MediaFiles>
<MediaFile type="video/x-flv" width="320" height="180">http://m.example/a.flv</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";
// Holds an Ad element but no media file: the XML shows an ad, yet the provider is still passed
// over as having no fill.
const char* kWithoutMedia =
    R"(<VAST version="2.0"><Ad><InLine><Impression>http://t/</Impression></InLine></Ad></VAST>)";

// Keeps the delegate callbacks in call order, so tests can compare the whole sequence and notice
// an extra or repeated event.
struct VastManagerRecorder : Y4VASTADsManagerDelegate {
    std::vector<std::string> events;
    void Y4VASTAdReady() override { events.push_back("ready"); }
    void Y4VASTAdFailed() override { events.push_back("failed"); }
    void Y4VASTAdCanceled() override { events.push_back("canceled"); }
};

class Y4VASTAdManagerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        manager = Y4VASTAdManager::init();
        recorder = std::make_shared<VastManagerRecorder>();
        manager->setDelegate(recorder);
        // The payload must hold exactly a std::string, otherwise any_cast throws. The collected
        // lines name each step and its provider, such as "vastLoad: liverail".
        linesObserver = pf::NotificationCenter::defaultCenter().observe(
            kY4AdDebugViewPostNotification, nullptr,
            [this](const pf::Notification& n) { lines.push_back(std::any_cast<std::string>(n.payload)); });
        auto& s = server.server();
        // This is the one route that records its request, so lastQuery and lastUserAgent come from
        // the last call to /fill, whatever other providers were asked before it.
        s.Get("/fill", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(kWithMedia, "text/xml");
        });
        s.Get("/fill2",
              [](const httplib::Request&, httplib::Response& res) { res.set_content(kWithMedia, "text/xml"); });
        s.Get("/nomedia",
              [](const httplib::Request&, httplib::Response& res) { res.set_content(kWithoutMedia, "text/xml"); });
        s.Get("/flv", [](const httplib::Request&, httplib::Response& res) { res.set_content(kFlvOnly, "text/xml"); });
        s.Get("/error", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // Blocks until the test opens the gate, then answers with a playable ad. A late answer is
        // therefore a real fill, which the manager must ignore because of its timing and not its
        // content.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            server.gate().wait();
            res.set_content(kWithMedia, "text/xml");
        });
        server.start();
    }
    void TearDown() override {
        server.stop();
        Y4AsyncHttpRequest::resetForTests();
        // Done here and not in the test that sets it, so the variable is also removed when a
        // failed ASSERT leaves that test early.
        unsetenv("CORVO_SMAATO_URL");
        TestEnv::TearDown();
    }

    // Called on a server thread, hence the lock. The old query is cleared first so that no
    // parameter of an earlier request lingers; a key sent twice keeps the value met last.
    void record(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        lastQuery.clear();
        for (const auto& [k, v] : req.params)
            lastQuery[k] = v;
        lastUserAgent = req.get_header_value("User-Agent");
    }

    // Builds a provider name made of the prefix, a colon and a JSON object with the base URL and
    // publisher. The path is pasted in without JSON escaping, so it must hold no quotes or
    // backslashes.
    std::string liverail(const std::string& path) {
        return "liverail:{\"LR_BASE_URL\":\"" + server.url(path) + "\",\"LR_PUBLISHER_ID\":\"42\"}";
    }
    // Compares the whole event list, so an unexpected event before the awaited one makes this run
    // to its time limit and return false. It returns as soon as the lists are equal; events that
    // come later need a check of their own.
    bool waitFor(const std::vector<std::string>& expected) {
        return pf::RunLoop::main().runUntil([&] { return recorder->events == expected; },
                                            20 * corvo::test::kSlowBuildFactor);
    }
    // The stream is a temporary, closed at the end of its statement, so the settings are on disk
    // when this returns.
    void writeGallerySettings(const std::string& json) {
        const std::string folder = Y4Utils::cachesPath("y4gallery");
        pf::createDirectories(folder);
        std::ofstream(folder + "/data.json") << json;
    }

    corvo::test::LocalHttpServer server;
    std::shared_ptr<Y4VASTAdManager> manager;
    std::shared_ptr<VastManagerRecorder> recorder;
    std::vector<std::string> lines;
    // Declared after the lines its callback appends to, so it is destroyed before them.
    pf::Subscription linesObserver;
    // Guards the two fields below, which are written on a server thread and read by the tests.
    std::mutex mutex;
    std::map<std::string, std::string> lastQuery;
    std::string lastUserAgent;
};

// The element name must match as a whole: Ads and AdSystem begin with the same letters but are no
// fill. Each case gets a fresh manager, acting as the parser's delegate, so a fill cannot carry
// over to the next.
TEST_F(Y4VASTAdManagerTest, AnAdElementSeenByTheXmlParserMeansFill) {
    const std::pair<const char*, bool> cases[] = {
        {R"(<VAST version="2.0"></VAST>)", false},
        {R"(<VAST version="2.0"><Ads/><AdSystem/></VAST>)", false},
        {R"(<VAST version="2.0"><Ad id="1"><InLine/></Ad></VAST>)", true},
    };
    for (const auto& [xml, fill] : cases) {
        auto manager = Y4VASTAdManager::init();
        pf::XmlParser parser(xml);
        parser.setDelegate(manager.get());
        EXPECT_TRUE(parser.parse());
        EXPECT_EQ(manager->hasFill(), fill) << xml;
    }
}

TEST_F(Y4VASTAdManagerTest, TimeoutThenNoMediaThenFill) {
    pf::DeviceIdentifiers::setAdvertising(true, "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", false);
    // The destructor resets the identifiers even when a failed ASSERT returns early.
    struct RestoreIdentifiers {
        ~RestoreIdentifiers() { pf::DeviceIdentifiers::reset(); }
    } restoreIdentifiers;
    manager->setVastAdProviders({liverail("/slow"), liverail("/nomedia"), liverail("/fill")});
    manager->startLoadingNewAdWithTimeout(pf::Rect(0, 0, 320, 180), 7);
    // Waits until the request is held at the gate, so the time limit below runs out on a request
    // that is truly in flight.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_TRUE(manager->isAdLoading());
    // The two runs straddle the limit of 7: after 6.9 only the load line exists, and after 7.1 the
    // timeout has moved the pass on to the second provider.
    runFor(6.9);
    EXPECT_EQ(lines, (std::vector<std::string>{"vastLoad: liverail"}));
    runFor(0.2);
    ASSERT_TRUE(waitFor({"ready"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"vastLoad: liverail", "vastTimeout: liverail", "vastFailed: liverail",
                                               "vastLoad: liverail", "vastNoFill: liverail", "vastLoad: liverail",
                                               "vastLoaded: liverail"}));
    auto response = manager->getAdProviderResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(std::string(response->begin(), response->end()), kWithMedia);
    EXPECT_FALSE(manager->isAdLoading());

    // The request carried the provider's and the manager's parameters and the app's User-Agent.
    std::lock_guard lock(mutex);
    // These values belong to the third provider's request. Indexing a missing key yields an empty
    // string, so an absent parameter fails its comparison.
    EXPECT_EQ(lastQuery["LR_PUBLISHER_ID"], "42");
    EXPECT_EQ(lastQuery["LR_WIDTH"], "320");
    EXPECT_EQ(lastQuery["LR_HEIGHT"], "180");
    EXPECT_EQ(lastQuery["LR_SCHEMA"], "vast2");
    EXPECT_EQ(lastQuery["LR_DURATION"], "30");
    EXPECT_EQ(lastQuery["LR_BUNDLE"], Y4Utils::getBundleID());
    EXPECT_EQ(lastQuery["LR_IDFA"], "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(lastQuery["LR_IDFA_FLAG"], "0");
    EXPECT_EQ(lastUserAgent, Y4VASTAdProviderLiverail::getDefaultUserAgentString().value_or(""));

    // The late answer of the timed-out provider changes nothing.
    server.gate().open();
    runFor(1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"ready"}));

    // Clearing drops only the stored response; readiness is kept apart from it and stays true.
    manager->clearAdProviderResponse();
    EXPECT_FALSE(manager->getAdProviderResponse());
    EXPECT_TRUE(manager->isAdReady());
}

TEST_F(Y4VASTAdManagerTest, UnplayableMediaIsNoFill) {
    manager->setVastAdProviders({liverail("/flv"), liverail("/fill")});
    manager->startLoadingNewAdWithTimeout(pf::Rect(0, 0, 320, 180), 15);
    ASSERT_TRUE(waitFor({"ready"}));
    // An unplayable file is logged as no fill, without the failed line that a timeout or a server
    // error brings.
    EXPECT_EQ(lines, (std::vector<std::string>{"vastLoad: liverail", "vastNoFill: liverail", "vastLoad: liverail",
                                               "vastLoaded: liverail"}));
    auto response = manager->getAdProviderResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(std::string(response->begin(), response->end()), kWithMedia);

    // Alone, it fails the pass at once rather than after the time limit.
    lines.clear();
    // The recorder and lines outlive a pass, so both are emptied before the same manager starts a
    // second one.
    recorder->events.clear();
    manager->setVastAdProviders({liverail("/flv")});
    manager->startLoadingNewAdWithTimeout(pf::Rect(0, 0, 320, 180), 15);
    ASSERT_TRUE(waitFor({"failed"}));
    EXPECT_FALSE(manager->isAdReady());
    EXPECT_FALSE(manager->isAdLoading());
}

// The three silent providers get 7 seconds, then the default, then 3. The settings file is written
// once the second provider is under way, and the run of 5 outlasts that provider's limit, so the 3
// read afterwards is the third one's. When that has passed too, the list is used up and the pass
// fails with three timeouts.
TEST_F(Y4VASTAdManagerTest, TimeLimitsFirstGetsTheArgumentLaterOnesTheSetting) {
    manager->setVastAdProviders({liverail("/slow"), liverail("/slow"), liverail("/slow")});
    manager->startLoadingNewAdWithTimeout({}, 7);
    EXPECT_EQ(manager->adLoadTimeout(), 7);
    runFor(7);
    EXPECT_EQ(manager->adLoadTimeout(), Y4VASTAdManager::kDefaultAdLoadTimeout);
    writeGallerySettings(R"({"settings":{"vastDownloadLimitSeconds":3}})");
    runFor(5);
    EXPECT_EQ(manager->adLoadTimeout(), 3);
    runFor(3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "vastTimeout: liverail"), 3);
}

TEST_F(Y4VASTAdManagerTest, FailuresMoveOnAndEmptyListFailsSilently) {
    manager->setVastAdProviders({});
    manager->startLoadingNewAdWithTimeout({}, 0);
    // Checked without running the loop: with no providers the failure is reported from within the
    // start call.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"failed"}));
    EXPECT_TRUE(lines.empty());

    recorder->events.clear();
    // Unknown names are skipped; a server-to-server name without a template anywhere, and a LiveRail
    // name without JSON or without a base URL fail at once.
    setenv("CORVO_S2S_TEMPLATES_URL", "http://127.0.0.1:1", 1);
    // The unknown name leaves no line at all. The next four each leave a load and a failed line,
    // the server's status 500 among them, and the last one fills. The s2s name is logged without
    // its prefix, as prov:1:x.
    manager->setVastAdProviders(
        {"unknown", "s2s:prov:1:x", "liverail", "liverail:[1]", liverail("/error"), liverail("/fill")});
    manager->startLoadingNewAdWithTimeout({}, 0);
    ASSERT_TRUE(waitFor({"ready"}));
    unsetenv("CORVO_S2S_TEMPLATES_URL");
    EXPECT_EQ(lines, (std::vector<std::string>{"vastLoad: prov:1:x", "vastFailed: prov:1:x", "vastLoad: liverail",
                                               "vastFailed: liverail", "vastLoad: liverail", "vastFailed: liverail",
                                               "vastLoad: liverail", "vastFailed: liverail", "vastLoad: liverail",
                                               "vastLoaded: liverail"}));
}

TEST_F(Y4VASTAdManagerTest, ProviderTable) {
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4VASTAdProviderSmaato>(Y4VASTAdManager::providerForName("SMAATO", {})));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4VASTAdProviderSmaato>(Y4VASTAdManager::providerForName("smaato", {})));
    EXPECT_FALSE(Y4VASTAdManager::providerForName("SmaatoX", {}));
    EXPECT_FALSE(Y4VASTAdManager::providerForName("LiveRail", {})); // case-sensitive
    // Sizes are rounded to the nearest whole number and not cut off: 100.4 becomes 100 and 50.6
    // becomes 51.
    auto lr = Y4VASTAdManager::providerForName("liverail:{}", pf::Rect(0, 0, 100.4, 50.6));
    ASSERT_TRUE(lr);
    // The JSON object is empty, so these parameters are all added by the code; the fourth appears
    // only when the bundle has a display name.
    EXPECT_EQ(lr->parameters().size(), pf::Sandbox::bundleDisplayName().empty() ? 3u : 4u);
    EXPECT_EQ(lr->parameters()["LR_WIDTH"], "100");
    EXPECT_EQ(lr->parameters()["LR_HEIGHT"], "51");
    auto s2s = Y4VASTAdManager::providerForName("s2s:p:2:a=b", {});
    ASSERT_TRUE(s2s);
    // The id is everything after the first colon, later colons included.
    EXPECT_EQ(s2s->providerId(), "p:2:a=b");
}

TEST_F(Y4VASTAdManagerTest, SmaatoRequest) {
    // The URL ends in a question mark so that the query can follow it directly.
    setenv("CORVO_SMAATO_URL", server.url("/fill?").c_str(), 1);
    manager->setVastAdProviders({"Smaato"});
    manager->startLoadingNewAdWithTimeout({}, 0);
    ASSERT_TRUE(waitFor({"ready"}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastQuery["format"], "vast");
    EXPECT_EQ(lastQuery["vastver"], "2");
    EXPECT_EQ(lastQuery["response"], "XML");
    EXPECT_EQ(lastQuery["apiver"], "500");
    // Only the presence of this parameter matters, and count, unlike indexing, does not insert the
    // key it looks for.
    EXPECT_TRUE(lastQuery.count("adspace"));
}

TEST_F(Y4VASTAdManagerTest, BackgroundCancelStopsThePass) {
    manager->setVastAdProviders({liverail("/slow"), liverail("/fill")});
    manager->startLoadingNewAdWithTimeout({}, 0);
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; }, 10 * corvo::test::kSlowBuildFactor));
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    // The cancel has happened by the time post returns, with no run of the loop between.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"canceled"}));
    EXPECT_FALSE(manager->isAdLoading());
    runFor(10);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"canceled"}));
    // The first provider had left the queue when it started; the second is still there, which
    // shows that the cancel did not move on to it.
    EXPECT_EQ(manager->adProvidersQueue().size(), 1u);
}

TEST_F(Y4VASTAdManagerTest, AProviderWhoseRequestNeverAnswersGoesWhenLetGo) {
    manager->setVastAdProviders({liverail("/slow")});
    manager->startLoadingNewAdWithTimeout({}, 0);
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; }, 10 * corvo::test::kSlowBuildFactor));
    // Held weakly so that the test itself does not keep the provider alive. It must be gone once
    // the manager has let go of it and the pending request has been dropped.
    std::weak_ptr<Y4VASTAdProvider> provider = manager->currentProvider();
    ASSERT_FALSE(provider.expired());
    manager->cancelLoadingAds();
    Y4AsyncHttpRequest::resetForTests(); // the request is dropped unanswered
    EXPECT_TRUE(provider.expired());
    server.gate().open();
}

TEST_F(Y4VASTAdManagerTest, CancelLoadingIgnoresTheLateAnswer) {
    manager->setVastAdProviders({liverail("/slow"), liverail("/fill2")});
    manager->startLoadingNewAdWithTimeout({}, 0);
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; }, 10 * corvo::test::kSlowBuildFactor));
    // Unlike going to the background, this call reports nothing to the delegate, so the event list
    // must stay empty to the end.
    manager->cancelLoadingAds();
    EXPECT_FALSE(manager->currentProvider());
    server.gate().open();
    // The late answer still posts a loaded line, with an empty name because there is no current
    // provider any more. Waiting for it proves the answer arrived; the run after it then shows
    // that neither an event nor readiness follows.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return std::count(lines.begin(), lines.end(), "vastLoaded: ") == 1; },
                                     10 * corvo::test::kSlowBuildFactor));
    runFor(10);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(manager->isAdReady());
}

} // namespace
