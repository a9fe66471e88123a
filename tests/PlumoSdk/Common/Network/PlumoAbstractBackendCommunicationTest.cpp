/*
 * Checks how backend requests are built, signed, sent and retried, using one local server as the
 * regular backend and another as the proxy. A request gets its common parameters and headers, is
 * executed, and a failure is then sorted into an HTTP status error, a networking error while
 * online or the platform's own error while offline. The online networking error turns on a static
 * fallback switch, which moves later base urls to the proxy until a ping succeeds. Because the
 * switch and the base urls are shared by the process, tests set the state they need before acting.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

namespace {

class PlumoAbstractBackendCommunicationTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // Takes the current facts and changes two, so the others stay as the environment set them.
        // The model appears in queries as "ipad4.1": lower case, with the comma turned into a dot.
        auto facts = pf::Device::current();
        facts.machine = "iPad4,1";
        facts.systemVersion = "10.2";
        pf::Device::setFacts(facts);
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        PlumoBackendUrls::set(PlumoBackendUrls::Proxy, proxy.base());
    }
    // Builds a client whose device id counts as an advertising id and which may use the proxy.
    // Tests that need a vendor id or no proxy change that on the returned object.
    std::shared_ptr<PlumoPublisherBackendCommunication> client() {
        auto c = std::make_shared<PlumoPublisherBackendCommunication>("plumoapp", "secret-api-key", "",
                                                                      "PlumoPublisher/2.14.8");
        c->setDeviceId("DEVICE-1");
        c->setIsDeviceIdAdId(true);
        c->setProxyEnabled(true);
        return c;
    }
    static PlumoTrackingEvent event(const std::string& type) {
        PlumoTrackingEvent e;
        e.type = type;
        // The version matters even where a test does not look at it, because an event without one
        // is left out of the batch.
        e.groupId = "REWARD";
        e.sdkVersion = "2.14.8";
        e.sequenceNumber = 4;
        e.network = 2;
        return e;
    }
    plumo::test::LoopbackBackend backend;
    plumo::test::LoopbackBackend proxy;
};

TEST_F(PlumoAbstractBackendCommunicationTest, CommonQueryInItsOrderAndSigned) {
    auto c = client();
    std::string url = "https://h.example/rest/x";
    // The expected url and its signature repeat this exact millisecond, so the comparison needs
    // the clock to give addCommonParams the same value.
    const long long ts = nowMillis();
    EXPECT_FALSE(c->addCommonParams(url, false, false));
    // The signature is the SHA-1 of app id, API key, timestamp and device id, joined without
    // separators and in this order. The key enters the hash but not the query.
    const std::string s = PlumoUtils::encodeToSha1("plumoappsecret-api-key" + std::to_string(ts) + "DEVICE-1");
    EXPECT_EQ(url, "https://h.example/rest/x?appId=plumoapp&ts=" + std::to_string(ts) + "&s=" + s +
                       "&platform=IPAD&lv=2.14.8&osv=10.2&dm=ipad4.1&advertisingId=DEVICE-1"
                       "&advertisingOptOut=false&wifi=2");
    // A url that already has a query must be continued with "&"; a second "?" would make the
    // common parameters part of the value of a.
    std::string withQuery = "https://h.example/x?a=1";
    c->addCommonParams(withQuery, false, false);
    EXPECT_NE(withQuery.find("?a=1&appId=plumoapp&ts="), std::string::npos);
}

// One combination of id settings with the query part it must give. The last field is the return
// value of addCommonParams, which is true when both ids were sent.
struct IdCase {
    bool isAdId;
    bool forceAdId;
    bool doTransition;
    std::string baseId;
    std::string expected; // the id parameters as they appear
    bool transitioned;
};

class PlumoAbstractBackendCommunicationIdTest : public PlumoAbstractBackendCommunicationTest,
                                                public ::testing::WithParamInterface<IdCase> {};

TEST_P(PlumoAbstractBackendCommunicationIdTest, AdvertisingIdAndVendorIdRules) {
    const auto& p = GetParam();
    PlumoUtils::setKeychainBaseID(p.baseId);
    auto c = client();
    c->setIsDeviceIdAdId(p.isAdId);
    std::string url = "https://h.example/";
    EXPECT_EQ(c->addCommonParams(url, p.doTransition, p.forceAdId), p.transitioned);
    // Cuts out what lies between the device model and the opt-out flag. The 11 is the length of
    // "&dm=ipad4.1", so it changes with the model set in SetUp.
    const auto from = url.find("&dm=ipad4.1") + 11;
    const auto to = url.find("&advertisingOptOut");
    EXPECT_EQ(url.substr(from, to - from), p.expected);
}

// Both ids go out together in one case only: the device id is an advertising id, a transition is
// asked for, a base id is stored and nothing is forced. Forcing sends the device id as an
// advertising id even when it is a vendor id, and suppresses the transition. A device id that is
// already a vendor id has nothing to move from, so the stored base id is ignored.
INSTANTIATE_TEST_SUITE_P(Ids, PlumoAbstractBackendCommunicationIdTest,
                         ::testing::Values(IdCase{true, false, false, "", "&advertisingId=DEVICE-1", false},
                                           IdCase{false, false, false, "", "&vdId=DEVICE-1", false},
                                           IdCase{false, true, false, "", "&advertisingId=DEVICE-1", false},
                                           IdCase{true, false, true, "BASE", "&advertisingId=DEVICE-1&vdId=BASE", true},
                                           IdCase{true, true, true, "BASE", "&advertisingId=DEVICE-1", false},
                                           IdCase{false, false, true, "BASE", "&vdId=DEVICE-1", false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Googletest needs a distinct name for each case; the three settings
                             // and the base id together give one.
                             return corvo::test::caseName(p.isAdId ? "adId" : "vendorId",
                                                          p.forceAdId ? "forced" : "free",
                                                          p.doTransition ? "transition" : "stay", p.baseId);
                         });

TEST_F(PlumoAbstractBackendCommunicationTest, TargetHeaderByHost) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://plumoproxy.plumo-sdk.example/x", "1"},        {"https://12-api.plumo-sdk.example/x", "1"},
        {"https://sdk-events.plumo-dev.example/x", "sdk"},      {"https://plumodevproxy.plumo-dev.example/x", "sdk"},
        {"https://karl-publisher.plumo-dev.example/x", "karl"}, {"https://plain.example/x", "<absent>"},
    };
    // The target depends on the host, so named hosts replace the loopback addresses. The requests
    // are only built here, not sent.
    PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, "https://api.plumo-sdk.example");
    PlumoBackendUrls::set(PlumoBackendUrls::Proxy, "https://plumoproxy.plumo-sdk.example");
    PlumoBackendUrls::set(PlumoBackendUrls::DevProxy, "https://plumodevproxy.plumo-dev.example");
    auto c = client();
    EXPECT_EQ(c->createRequestWithUrlString("https://api.plumo-sdk.example/x", std::nullopt).header("X-Plumo-Target"),
              "1");
    // An absent header is turned into a visible word, so that it cannot pass for an empty value.
    for (const auto& [url, target] : cases)
        EXPECT_EQ(c->createRequestWithUrlString(url, std::nullopt).header("X-Plumo-Target").value_or("<absent>"),
                  target)
            << url;
    // A host without a target still gets the common headers and the timeout.
    const auto r = c->createRequestWithUrlString("https://plain.example/", std::nullopt);
    EXPECT_EQ(r.header("User-Agent"), "PlumoPublisher/2.14.8 gzip");
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip");
    EXPECT_EQ(r.timeout, 30);
}

TEST_F(PlumoAbstractBackendCommunicationTest, RestUrlFollowsTheSwitchAndTheDevelopmentSelection) {
    auto c = client();
    EXPECT_EQ(c->resolveRestUrl(), backend.base());
    // The stored selection does nothing by itself. With the switch on, it leads to the development
    // proxy; with the switch on and no selection, to the regular one.
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "dev");
    EXPECT_EQ(c->resolveRestUrl(), backend.base()) << "the switch is off";
    PlumoAbstractBackendCommunication::setHttpFallback(true);
    EXPECT_EQ(c->resolveRestUrl(), PlumoBackendUrls::get(PlumoBackendUrls::DevProxy));
    pf::UserDefaults::standard().removeObjectForKey("plumo_dgaeeee");
    EXPECT_EQ(c->resolveRestUrl(), proxy.base());
}

TEST_F(PlumoAbstractBackendCommunicationTest, EventsJsonOmissionRules) {
    // A fixed time passed in by the caller keeps the relative values exact.
    const long long now = 1000000;
    auto session = event("CLIENT_PUBLISHER_SESSION");
    // Session times are sent relative to now: 250 earlier becomes an offset of "-250", p3 equal to
    // now becomes "0", and p4 becomes "-1500".
    session.timestamp = now - 250;
    session.paramater3 = now;
    session.paramater4 = now - 1500;
    // Zero is treated differently by field: a campaign id of 0 is left out, while lo is sent as
    // "0".
    session.campaignId = 0;
    session.lo = 0;
    auto plain = event("IMPRESSION");
    // In other event types p3 is an ordinary value and is sent unchanged, as "7".
    plain.paramater3 = 7;
    plain.campaignId = 42;
    plain.reportingId = "rep";
    plain.adUnitId = "GAMEWALL_AD";
    plain.pt = "pass";
    auto noVersion = event("IMPRESSION");
    noVersion.sdkVersion.clear();
    const auto json = PlumoAbstractBackendCommunication::eventsJson({session, plain, noVersion}, now);
    // Three events go in and two come out, as the one without a version is dropped. The order of
    // the rest is kept, so the indexes below match.
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["p3"], "0");
    EXPECT_EQ(json[0]["p4"], "-1500");
    EXPECT_EQ(json[0]["offset"], "-250");
    EXPECT_EQ(json[0]["seqNum"], "4");
    EXPECT_EQ(json[0]["lo"], "0");
    EXPECT_FALSE(json[0].contains("lu"));
    EXPECT_FALSE(json[0].contains("campaignId"));
    EXPECT_FALSE(json[0].contains("reportingId"));
    EXPECT_FALSE(json[0].contains("p1"));
    EXPECT_EQ(json[0]["advertisingId"], "");
    EXPECT_EQ(json[1]["p3"], "7");
    EXPECT_EQ(json[1]["campaignId"], "42");
    EXPECT_EQ(json[1]["reportingId"], "rep");
    EXPECT_EQ(json[1]["adUnitId"], "GAMEWALL_AD");
    EXPECT_EQ(json[1]["pt"], "pass");
    // With every event dropped the result is an empty array and not null.
    EXPECT_EQ(PlumoAbstractBackendCommunication::eventsJson({noVersion}, now), nlohmann::json::array());
}

TEST_F(PlumoAbstractBackendCommunicationTest, EventsPostIsSignedAndCarriesTheBatch) {
    backend.answer("/rest/event/v3/events", 200, "{}");
    backend.answer("/rest/publisher/v2/devices/", 200, "{}");
    corvo::test::LogCapture log;
    // With debug logging off, the check that the key is absent from the log would prove little, so
    // it is turned on before the first request.
    PlumoLogger::setDebugEnabled(true);
    auto c = client();
    std::optional<pf::Error> error;
    EXPECT_TRUE(c->sendTrackingEvents({event("IMPRESSION")}, "publisher", false, error));
    // Sends a second kind of request, so the checks on the log and on the queries cover more than
    // the events post.
    c->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
        {}, {}, 0, {}, {}, {}, {}, {}, false, {}, error);
    EXPECT_TRUE(log.contains("Events posted"));
    EXPECT_FALSE(log.contains("secret-api-key")) << "the API key is never logged";
    const auto posts = backend.requestsTo("/rest/event/v3/events");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    // Recomputes the signature from the received query, which shows that the server's side can
    // verify it with the same key and device id.
    EXPECT_TRUE(posts[0].signatureValid("secret-api-key", "DEVICE-1"));
    EXPECT_EQ(posts[0].param("appType"), "PUBLISHER");
    EXPECT_EQ(posts[0].param("appVersion"), "3.1");
    EXPECT_EQ(posts[0].param("advertisingId"), "DEVICE-1");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(posts[0].body)[0]["type"], "IMPRESSION");
    for (const auto& r : backend.requests())
        EXPECT_EQ(r.rawQuery.find("secret-api-key"), std::string::npos);
}

TEST_F(PlumoAbstractBackendCommunicationTest, AnEventsBaseUrlAnsweringAnErrorIsRetriedOnceOnTheRegularUrl) {
    plumo::test::LoopbackBackend events;
    events.answer("/rest/event/v3/events", 500);
    backend.answer("/rest/event/v3/events", 200);
    auto c = client();
    c->setEventsBaseUrl(events.base());
    std::optional<pf::Error> error;
    // The events server answers 500, so the batch goes once more to the regular backend, which
    // takes it: one request at each, and the call reports success.
    EXPECT_TRUE(c->sendTrackingEvents({event("IMPRESSION")}, "advertiser", false, error));
    EXPECT_EQ(events.requestsTo("/rest/event/v3/events").size(), 1u);
    EXPECT_EQ(backend.requestsTo("/rest/event/v3/events").size(), 1u);
    EXPECT_FALSE(c->eventsBaseUrlUsed());

    // A transport failure on the events base URL is not retried.
    events.stop();
    // Without this the failed connection would turn on the fallback and try the proxy, hiding the
    // failure that the test wants to see.
    c->setProxyEnabled(false);
    EXPECT_FALSE(c->sendTrackingEvents({event("IMPRESSION")}, "advertiser", false, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "pf.http");
    // Still the one request from the first half, so the second batch never reached the regular
    // url.
    EXPECT_EQ(backend.requestsTo("/rest/event/v3/events").size(), 1u);
}

TEST_F(PlumoAbstractBackendCommunicationTest, ATransportFailureOnlineSwitchesToTheProxyAndRetriesThere) {
    proxy.answer("/rest/event/v3/events", 200);
    backend.stop();
    auto c = client();
    std::optional<pf::Error> error;
    // The refused connection happens while the device counts as online, so the switch goes on and
    // the same call is repeated at the proxy. The caller sees only the success.
    EXPECT_TRUE(c->sendTrackingEvents({event("IMPRESSION")}, "publisher", false, error));
    EXPECT_TRUE(PlumoAbstractBackendCommunication::isHttpFallbackEnabled());
    EXPECT_EQ(proxy.requestsTo("/rest/event/v3/events").size(), 1u);
}

// The networking kind decides the fallback; the transport's reason still reaches whoever reports it.
TEST_F(PlumoAbstractBackendCommunicationTest, AnOnlineTransportFailureKeepsItsReason) {
    backend.stop();
    auto c = client();
    std::optional<pf::Error> error;
    EXPECT_FALSE(c->executeRequest(c->createRequestWithUrlString(backend.url("/x"), std::nullopt), error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "ServerNetworkingError")) << error->domain;
    EXPECT_EQ(error->code, 1);
    EXPECT_NE(error->message.find(" (127.0.0.1)"), std::string::npos) << "the reason and the host: " << error->message;
    // rfind with position 0 looks at the start alone. A message beginning with the host would have
    // no reason before it.
    EXPECT_NE(error->message.rfind(" (127.0.0.1)"), 0u) << error->message;
}

TEST_F(PlumoAbstractBackendCommunicationTest, OfflineTransportFailuresKeepTheSwitchAndThePlatformError) {
    backend.stop();
    // Being offline says nothing about the backend, so the failure must not move traffic to the
    // proxy, and the error keeps its platform domain.
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    auto c = client();
    std::optional<pf::Error> error;
    EXPECT_FALSE(c->executeRequest(c->createRequestWithUrlString(backend.url("/x"), std::nullopt), error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "pf.http");
    EXPECT_FALSE(PlumoAbstractBackendCommunication::isHttpFallbackEnabled());
}

TEST_F(PlumoAbstractBackendCommunicationTest, HttpStatusesBecomeResponseErrors) {
    backend.answer("/missing", 404, "body");
    auto c = client();
    std::optional<pf::Error> error;
    EXPECT_FALSE(c->executeRequest(c->createRequestWithUrlString(backend.url("/missing"), std::nullopt), error));
    ASSERT_TRUE(error);
    // An answer did arrive, so this is no transport failure: the error has its own domain and
    // carries the HTTP status as its code.
    EXPECT_EQ(error->domain, "com.plumo.sdk.HttpResponseError");
    EXPECT_EQ(error->code, 404);
}

TEST_F(PlumoAbstractBackendCommunicationTest, PingSwitchesTheFallbackOffOnlyOnOk) {
    // Each body is paired with the state of the switch after the ping. The whole body has to be
    // "ok" in either case: "okay" and an empty body leave the fallback on even though the status
    // is 200.
    const std::vector<std::pair<std::string, bool>> answers = {
        {"OK", false}, {"okay", true}, {"", true}, {"ok", false}};
    auto c = client();
    for (const auto& [body, on] : answers) {
        backend.answer("/rest/event/ping/default", 200, body, "text/plain");
        // Starts from the opposite state, so the expectation holds only if the ping itself changed
        // the switch.
        PlumoAbstractBackendCommunication::setHttpFallback(!on);
        c->sendPingRequest();
        EXPECT_EQ(PlumoAbstractBackendCommunication::isHttpFallbackEnabled(), on) << "'" << body << "'";
    }
    backend.answer("/rest/event/ping/default", 503);
    PlumoAbstractBackendCommunication::setHttpFallback(false);
    c->sendPingRequest();
    EXPECT_TRUE(PlumoAbstractBackendCommunication::isHttpFallbackEnabled());
    // The ping goes out bare, without the common parameters or a signature.
    EXPECT_EQ(backend.requestsTo("/rest/event/ping/default").back().rawQuery, "");
}

} // namespace
