/*
 * Exercises the publisher and advertiser backend clients against two loopback servers, one
 * registered as the production API and one as the proxy. The fixture gives each server a different
 * configuration answer, so a test can tell from the result which host replied, and the recorded
 * requests show what was sent. The tests cover request building, refusal of hostile answers,
 * fallback to the proxy, redirect following and click URL rewriting. Some of the state involved,
 * such as the fallback switch, the backend URLs and the keychain base id, is set through static
 * calls and does not belong to a client object.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/HostileAnswers.h"

namespace {

class PlumoPublisherBackendCommunicationTest : public plumo::test::PlumoTestEnv {
protected:
    // The base SetUp runs first, so the two URLs registered here are the ones in force when a test
    // body starts. The backend says enabled is true and the proxy says false, which is how a test
    // recognises a fallback.
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        PlumoBackendUrls::set(PlumoBackendUrls::Proxy, proxy.base());
        backend.answer("/rest/publisher/v2/devices/", 200, R"({"enabled":true,"lastResponseTs":5})");
        proxy.answer("/rest/publisher/v2/devices/", 200, R"({"enabled":false})");
    }
    // The proxy is enabled for each client made here, so a test that sees no proxy request has
    // shown a decision of the client and not a switched-off feature.
    std::shared_ptr<PlumoPublisherBackendCommunication> client() {
        auto c = std::make_shared<PlumoPublisherBackendCommunication>("plumoapp", "key", "", "PlumoPublisher/2.14.8");
        c->setDeviceId("DEV");
        c->setIsDeviceIdAdId(true);
        c->setProxyEnabled(true);
        return c;
    }
    // For fetches that should succeed: an error fails the test here, so tests that expect one call
    // the long method themselves. Each call builds a new client, so anything carried from one
    // fetch to the next lives outside the client. The timestamp sent is 77.
    std::optional<nlohmann::json> fetch(std::optional<bool> ageGate, std::optional<unsigned> offersType,
                                        std::optional<std::vector<std::string>> installed = {},
                                        std::optional<std::vector<std::string>> uninstalled = {}) {
        std::optional<pf::Error> error;
        auto result =
            client()
                ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                    installed, uninstalled, 77, ageGate, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                    offersType, error);
        EXPECT_FALSE(error) << error->description();
        return result;
    }
    // Call this only after a request has reached the main backend, because back() on an empty list
    // is undefined. It does not see requests answered by the proxy.
    plumo::test::RecordedRequest lastFetch() { return backend.requestsTo("/rest/publisher/v2/devices/").back(); }
    // The redirect chain of a test: hop n redirects to hop n+1.
    std::string resolve(const std::string& start, bool resolveEnabled, std::optional<pf::Error>& error) {
        return client()->resolveDeepLinkForUrl(backend.url(start), resolveEnabled, true, error).value_or("<none>");
    }
    plumo::test::LoopbackBackend backend;
    plumo::test::LoopbackBackend proxy;
};

// A configuration answer that inflates without end is cut at the SDK's limit on both hosts.
TEST_F(PlumoPublisherBackendCommunicationTest, AConfigurationThatInflatesWithoutEndIsRefused) {
    // Both hosts serve the same answer, so the outcome does not depend on whether the client turns
    // to the proxy.
    for (auto* host : {&backend, &proxy})
        host->on("/rest/publisher/v2/devices/",
                 [](const httplib::Request&, httplib::Response& res) { corvo::test::serveGzipBomb(res, 64u << 20); });
    std::optional<pf::Error> error;
    const auto config =
        client()
            ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                {}, {}, 77, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
                error);
    EXPECT_FALSE(config);
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("larger than"), std::string::npos) << error->description();
}

// A small answer can still nest far deeper than anything the SDK stores; it is refused as malformed.
TEST_F(PlumoPublisherBackendCommunicationTest, AConfigurationNestedAHundredThousandLevelsDeepIsRefused) {
    // The brackets balance, so this is well-formed JSON of about 200,000 bytes, and its depth is
    // the only ground for refusing it.
    const std::string deep = R"({"enabled":true,"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (auto* host : {&backend, &proxy})
        host->answer("/rest/publisher/v2/devices/", 200, deep);
    std::optional<pf::Error> error;
    const auto config =
        client()
            ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                {}, {}, 77, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
                error);
    EXPECT_FALSE(config);
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("nested deeper than"), std::string::npos) << error->description();
}

// Three fetches pin how optional arguments are encoded. The age gate goes out as 0 when unset, 1
// for true and 2 for false. The offers type is left out when unset, sent empty for 0, and sent as
// 2 for the value 3.
TEST_F(PlumoPublisherBackendCommunicationTest, ConfigurationRequestQueryAndBody) {
    const auto config = fetch(std::nullopt, std::nullopt);
    ASSERT_TRUE(config);
    // The served answer has no such key, so the client adds it, with the part of its agent string
    // after the slash. The timestamp 5 below does come from the answer and is not the 77 that was
    // sent.
    EXPECT_EQ((*config)["plumoSdkLibVersion"], "2.14.8");
    EXPECT_EQ((*config)["lastResponseTs"], 5);
    const auto r = lastFetch();
    EXPECT_EQ(r.method, "POST");
    EXPECT_TRUE(r.signatureValid("key", "DEV"));
    // With neither list given, the body is still a JSON object and not an empty string.
    EXPECT_EQ(r.body, "{}");
    EXPECT_EQ(r.param("lastResponseTs"), "77");
    EXPECT_EQ(r.param("lc"), "en");
    EXPECT_EQ(r.param("ag"), "0");
    EXPECT_FALSE(r.has("ot"));
    EXPECT_FALSE(r.has("agy"));
    // Looking up single parameters cannot show their order, so the raw query is compared for this
    // stretch.
    EXPECT_NE(r.rawQuery.find("&appVersion=3.1&lastResponseTs=77&lc=en&ug="), std::string::npos);

    fetch(true, 0u, std::vector<std::string>{"plumoa"}, std::vector<std::string>{});
    EXPECT_EQ(lastFetch().param("ag"), "1");
    // The raw query is checked as well, so that a parameter sent with an empty value is told apart
    // from one that is not sent.
    EXPECT_NE(lastFetch().rawQuery.find("&ot="), std::string::npos);
    EXPECT_EQ(lastFetch().param("ot"), "");
    // The uninstalled list was given but empty, and it must not appear in the body at all.
    EXPECT_EQ(nlohmann::json::parse(lastFetch().body), (nlohmann::json{{"installed", {"plumoa"}}}));
    fetch(false, 3u);
    EXPECT_EQ(lastFetch().param("ag"), "2");
    EXPECT_EQ(lastFetch().param("ot"), "2");
}

TEST_F(PlumoPublisherBackendCommunicationTest, ATransportFailureRetriesOnceOnTheProxyAndASentBaseIdIsCleared) {
    // The base id differs from the device id DEV, so finding BASE in the vdId parameter proves
    // that the stored value was sent.
    PlumoUtils::setKeychainBaseID("BASE");
    auto facts = pf::Device::current();
    facts.systemVersion = "10.0";
    pf::Device::setFacts(facts);
    const std::string primary = backend.base();
    // A stopped server makes the connection itself fail, with no HTTP status. That kind of failure
    // leads to the proxy, while an answered error such as 500 does not.
    backend.stop();
    auto config = fetch(std::nullopt, std::nullopt);
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["enabled"], false) << "answered by the proxy";
    // The switch is static, so it stays on after the client that fetch created is gone.
    EXPECT_TRUE(PlumoAbstractBackendCommunication::isHttpFallbackEnabled());
    const auto r = proxy.requestsTo("/rest/publisher/v2/devices/");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].param("vdId"), "BASE");
    EXPECT_EQ(PlumoUtils::getKeychainBaseID(), "") << "sent once, then forgotten";
}

// When the fallback fails too, the error says first that the backend the host chose failed, and
// why, and only then what the fallback said: the fallback's host is not one the user gave.
TEST_F(PlumoPublisherBackendCommunicationTest, ABackendAndItsFallbackBothDownAreBothNamedTheBackendFirst) {
    backend.stop();
    proxy.stop();
    std::optional<pf::Error> error;
    EXPECT_FALSE(
        client()
            ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                std::nullopt, std::nullopt, 77, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                false, std::nullopt, error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "ServerNetworkingError")) << error->description();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text.
    EXPECT_EQ(error->message.rfind("the backend failed: ", 0), 0u) << error->message;
    const std::size_t fallback = error->message.find("; the fallback tried next failed too: ");
    ASSERT_NE(fallback, std::string::npos) << error->message;
    // The prefix is 20 characters long. A fallback text found at index 20 would mean an empty
    // reason in between, so the index must be greater.
    EXPECT_GT(fallback, std::string("the backend failed: ").size()) << "the backend's own reason comes first";
}

// A status of 500 proves that the backend was reached, so the client reports it as the error code
// and leaves the proxy alone.
TEST_F(PlumoPublisherBackendCommunicationTest, ResponseErrorsAreNotRetried) {
    backend.answer("/rest/publisher/v2/devices/", 500);
    std::optional<pf::Error> error;
    EXPECT_FALSE(
        client()
            ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                {}, {}, 0, {}, {}, {}, {}, {}, false, {}, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 500);
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(PlumoPublisherBackendCommunicationTest, RedirectFollowerRules) {
    const std::string store = "https://" + PlumoBackendUrls::storeWebHost() + "/app/id123";
    struct Case {
        std::vector<std::string> hops; // locations of /h0, /h1, ...; "" ends the chain with 200
        bool resolveEnabled;
        std::string result;
        int errorCode;
    };
    auto hop = [&](int n) { return backend.url("/h" + std::to_string(n)); };
    // In the first row /h0 points to /h1 and so on up to /h6, which points to /h7. The result
    // stays at /h6 with no error, so reaching the limit ends the chain quietly and the seventh
    // redirect is not taken.
    const std::vector<Case> cases = {
        {{hop(1), hop(2), hop(3), hop(4), hop(5), hop(6), hop(7)}, true, hop(6), 0}, // six redirects: the sixth
        {{hop(1), hop(2), hop(3), hop(4), hop(5), ""}, true, hop(5), 0},             // five then 200: the fifth
        {{hop(1), store}, true, store, 0},                                           // the store host answers
        {{store + "?plumostopdeeplinking=1"}, true, "<none>", -999},                 // the marker cancels
        {{hop(1), hop(2)}, false, hop(1), 0},                                        // resolving off
        {{""}, true, "<none>", 0},                                                   // no redirect at all
    };
    for (const auto& c : cases) {
        // The cases share one backend, so the paths a case uses are registered again before it
        // runs.
        for (size_t i = 0; i < c.hops.size(); ++i) {
            if (c.hops[i].empty())
                backend.answer("/h" + std::to_string(i), 200, "page", "text/html");
            else
                backend.redirect("/h" + std::to_string(i), c.hops[i]);
        }
        // The path after the last listed hop answers 200, so a chain made only of redirects still
        // has an end. For the first row that is /h7.
        backend.answer("/h" + std::to_string(c.hops.size()), 200, "end", "text/html");
        std::optional<pf::Error> error;
        EXPECT_EQ(resolve("/h0", c.resolveEnabled, error), c.result) << c.hops.size();
        EXPECT_EQ(error ? error->code : 0, c.errorCode) << c.hops.size();
    }
    // A 404 gives no address and an error, unlike the last row above, where a 200 without a
    // redirect gives no address and no error.
    backend.answer("/gone", 404);
    std::optional<pf::Error> error;
    EXPECT_EQ(resolve("/gone", true, error), "<none>");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 404);
}

// Finishing stops the run loop of the thread that finishes: the main loop on the main thread; a
// worker has none, so the main loop runs on.
TEST_F(PlumoPublisherBackendCommunicationTest, FinishingStopsTheCallingThreadsRunLoop) {
    auto& loop = pf::RunLoop::main();
    for (const bool onWorker : {false, true}) {
        PlumoPublisherBackendCommunicationRedirectDelegate follower(true);
        bool timedOut = false;
        // On the worker pass nothing else stops the main loop, so this timer is what lets run()
        // return. On the main-thread pass it only guards against a hang.
        auto guard = loop.after(60, [&] {
            timedOut = true;
            loop.stop();
        });
        // Posting the call makes it run inside loop.run(), so there is a running loop for it to
        // stop.
        loop.post([&] {
            if (onWorker)
                std::thread([&] { follower.setFinished(true); }).join();
            else
                follower.setFinished(true);
        });
        loop.run();
        EXPECT_TRUE(follower.finished());
        // The timer must have fired exactly when the worker did the finishing: false on the first
        // pass, true on the second.
        EXPECT_EQ(timedOut, onWorker) << onWorker;
    }
    PlumoPublisherBackendCommunicationRedirectDelegate follower(true);
    follower.setFinished(false);
    EXPECT_FALSE(follower.finished());
}

// The bare path /r2 is completed with the host of the hop before it and starts at the root, so it
// becomes /r2 and not /deep/r2. The single recorded request shows that the repaired address was
// really fetched.
TEST_F(PlumoPublisherBackendCommunicationTest, ABarePathFromTheSecondHopOnIsRepairedAgainstThePreviousTarget) {
    backend.redirect("/r0", backend.url("/deep/r1"));
    backend.redirect("/deep/r1", "/r2");
    backend.answer("/r2", 200, "end", "text/html");
    std::optional<pf::Error> error;
    EXPECT_EQ(resolve("/r0", true, error), backend.url("/r2"));
    EXPECT_FALSE(error);
    EXPECT_EQ(backend.requestsTo("/r2").size(), 1u);
}

TEST_F(PlumoPublisherBackendCommunicationTest, ClickUrlsMoveBetweenProductionAndProxyWithTheSwitch) {
    // Fixed names replace the loopback addresses, so the expected URLs can be written out in full.
    PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, "https://api.plumo-sdk.example");
    PlumoBackendUrls::set(PlumoBackendUrls::Proxy, "https://plumoproxy.plumo-sdk.example");
    auto c = client();
    c->setTestVendorId("tv1");
    // The switch decides the direction: while it is on, a production base becomes the proxy base,
    // and while it is off, the https proxy base goes back to production.
    PlumoAbstractBackendCommunication::setHttpFallback(true);
    std::string url = c->clickRequestUrl("https://api.plumo-sdk.example/click?o=1", "&cor=2");
    // This URL already has a query, so the added parameters are joined with an ampersand; the URLs
    // below have none and get a question mark. The value of ts varies, so the comparison stops
    // just before it.
    EXPECT_EQ(url.rfind("https://plumoproxy.plumo-sdk.example/click?o=1&appId=plumoapp&ts=", 0), 0u) << url;
    // The expected tail is 23 characters long, 6 for the caller's suffix and 17 for the test
    // vendor id, so these two come last and in this order.
    EXPECT_EQ(url.substr(url.size() - 23), "&cor=2&testVendorId=tv1");
    PlumoAbstractBackendCommunication::setHttpFallback(false);
    url = c->clickRequestUrl("http://plumoproxy.plumo-sdk.example/c", "");
    EXPECT_EQ(url.rfind("https://plumoproxy.plumo-sdk.example/c?", 0), 0u) << "only the https base moves back";
    url = c->clickRequestUrl("https://plumoproxy.plumo-sdk.example/c", "");
    EXPECT_EQ(url.rfind("https://api.plumo-sdk.example/c?", 0), 0u);
    EXPECT_NE(url.find("&advertisingId=DEV"), std::string::npos);
}

class PlumoAdvertiserBackendCommunicationTest : public PlumoPublisherBackendCommunicationTest {};

// The advertiser client turns a 404 into an error of its own domain with code 1, so callers must
// not look for 404 in the code. The client has its proxy enabled, yet only one request is made.
TEST_F(PlumoAdvertiserBackendCommunicationTest, A404MeansRejectedAndIsNotRetried) {
    backend.answer("/rest/advertiser/v1/devices/", 404);
    PlumoAdvertiserBackendCommunication c("plumoadv", "key", "PlumoAdvertiser/2.14.8");
    c.setDeviceId("DEV");
    c.setProxyEnabled(true);
    std::optional<pf::Error> error;
    EXPECT_FALSE(c.fetchConfigWithAdvertisingIdAndLastConfigTimestampUrlFallbackError("", 3, false, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.plumo.sdk.RejectedError");
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(backend.requestsTo("/rest/advertiser/v1/devices/").size(), 1u);
    // The first argument of the fetch is empty, and the device id set on the client is what goes
    // out as vdId.
    EXPECT_EQ(backend.requestsTo("/rest/advertiser/v1/devices/")[0].param("vdId"), "DEV");
    EXPECT_TRUE(proxy.requests().empty());
}

} // namespace
