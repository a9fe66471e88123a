/*
 * Checks that a video ad provider passes on what its template page does: handed-over VAST data
 * becomes "ready" with those bytes, a failure in the page becomes "failed", and going to the
 * background during a request becomes "canceled". Templates are served under
 * "type-provider.version", and the provider string given to make picks one of them. The page then
 * runs, fetches its data and calls back, and the outcome ends as a line in the shared manager's
 * event list, which is cleared between the scenarios.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "S2SAdapterTestEnv.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderS2S.h"

namespace {

struct ManagerRecorder : Y4VASTAdsDelegate {
    std::vector<std::string> events;
    // The body is kept in the event text, so one comparison checks both the outcome and the
    // delivered data.
    void vastAdReadyWithVASTResponseData(const std::shared_ptr<Y4VASTAdProvider>&,
                                         const std::vector<std::uint8_t>& data) override {
        events.push_back("ready " + std::string(data.begin(), data.end()));
    }
    void vastAdFailed(const std::shared_ptr<Y4VASTAdProvider>&) override { events.push_back("failed"); }
    void vastAdCanceled(const std::shared_ptr<Y4VASTAdProvider>&) override { events.push_back("canceled"); }
};

class Y4VASTAdProviderS2STest : public corvo::test::S2SAdapterTestEnv {
protected:
    std::shared_ptr<Y4VASTAdProviderS2S> make(const std::string& id) {
        auto p = std::make_shared<Y4VASTAdProviderS2S>(id);
        p->setDelegate(manager);
        return p;
    }
    std::shared_ptr<ManagerRecorder> manager = std::make_shared<ManagerRecorder>();
};

TEST_F(Y4VASTAdProviderS2STest, TheAdFrameIsSixteenByNineOfTheShorterSide) {
    // The height is the shorter side times 9 / 16: 768 gives 432 on the tablet and 320 gives 180
    // on the phone.
    EXPECT_EQ(Y4VASTAdProviderS2S::adRect(), (pf::Rect{0, 0, 768, 432}));
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(Y4VASTAdProviderS2S::adRect(), (pf::Rect{0, 0, 320, 180}));
    // The profile is static state, so the tablet is put back for the tests that follow.
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
}

TEST_F(Y4VASTAdProviderS2STest, TheTemplatesVastReachesTheManagerAndOtherOutcomesAsTheyCome) {
    server.server().Get("/vast", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<VAST version=\"2.0\"/>", "text/xml");
    });
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        server.gate().wait();
        res.set_content("late", "text/plain");
    });
    // The pages differ in the call they end with. The first returns early unless adWidth() is the
    // string '768', so its "ready" event also proves that the frame's width reached the script as
    // text.
    startServer({{"video-acme.1", fetchAndHand("/vast", "loadAd", "if (y4s2s.adWidth() !== '768') return;")},
                 {"video-storing.1", fetchAndHand("/vast", "storeAd")},
                 {"video-failing.1", "<script>y4s2s.fail();</script>"},
                 {"video-slow.1", fetchAndHand("/slow", "setupVast")}});
    auto provider = make("acme:1:{\"a\":\"b:c\"}");
    EXPECT_TRUE(provider->requestNewAd());
    ASSERT_TRUE(waitFor([&] { return !manager->events.empty(); }));
    EXPECT_EQ(manager->events, std::vector<std::string>{"ready <VAST version=\"2.0\"/>"});
    EXPECT_TRUE(provider->isAdReady());
    EXPECT_EQ(provider->s2sInterface()->s2sParams(), "{\"a\":\"b:c\"}");
    // Going to the background after the answer tells nothing.
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    EXPECT_EQ(manager->events.size(), 1u);

    manager->events.clear();
    auto failing = make("failing:1");
    failing->requestNewAd();
    ASSERT_TRUE(waitFor([&] { return !manager->events.empty(); }));
    EXPECT_EQ(manager->events, std::vector<std::string>{"failed"});

    manager->events.clear();
    auto storing = make("storing:1");
    storing->requestNewAd();
    // The last log entry was a template request until now, so "GET /vast" at the end means that
    // this page has fetched its data. The second of waiting afterwards shows that storing it
    // reports nothing.
    ASSERT_TRUE(waitFor([&] { return server.log().back() == "GET /vast"; }));
    pf::RunLoop::main().runUntil([&] { return !manager->events.empty(); }, 1);
    EXPECT_TRUE(manager->events.empty());
    // This request never got an answer, so its provider is dropped before the background is
    // announced below, where the events must come from the slow one alone.
    storing.reset();

    // The background during a request cancels it, once.
    auto slow = make("slow:1");
    slow->requestNewAd();
    ASSERT_TRUE(waitFor([&] { return server.gate().waiting() == 1; }));
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    server.gate().open();
    // The wait is for a second event, from the repeated notification or from the late response let
    // through by the gate; neither may add one.
    pf::RunLoop::main().runUntil([&] { return manager->events.size() > 1; }, 1);
    EXPECT_EQ(manager->events, std::vector<std::string>{"canceled"});
    EXPECT_FALSE(slow->isAdReady());
}

} // namespace
