// The analytics observer: event names by flow and share type, and the queue event of a finished
// video share.
#include "Classes/Sharing/Y4AnalyticsSharingEventObserver.h"

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Sharing/Flows/Y4MailTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4TestSharingFlow.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "support/TestEnv.h"

#include <nlohmann/json.hpp>

namespace {

class Y4AnalyticsSharingEventObserverTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        setAppSampleRate(22050);
        AnimRecording::releaseSharedRecording();
        Y4EventManager::resetForTests();
        // A queue that keeps its events (nothing is uploaded).
        Y4EventManager::disableReporting();
        Y4EventManager::startSession();
        Y4EventManager::enableReporting(); // a single event is queued, not sent
    }
    void TearDown() override {
        Y4EventManager::resetForTests();
        AnimRecording::releaseSharedRecording();
        TestEnv::TearDown();
    }
    template <class Flow> static std::shared_ptr<Flow> flow(const std::string& id) {
        auto f = std::make_shared<Flow>();
        f->setId(id);
        return f;
    }
    // The "share" events in the queue, as their second parameter.
    static std::vector<std::string> shareEvents() {
        std::vector<std::string> out;
        for (const auto& e : Y4EventManager::sharedManager()->eventsToSend())
            if (const auto all = e->getAllEventParameters(); all.value("eid", "") == "share") {
                EXPECT_EQ(all.value("gid", ""), "video-share");
                out.push_back(all.value("p2", ""));
            }
        return out;
    }
};

TEST_F(Y4AnalyticsSharingEventObserverTest, EventNamesByFlow) {
    using O = Y4AnalyticsSharingEventObserver;
    EXPECT_EQ(O::eventNameForFlow(*flow<Y4PhotosVideoSharingFlow>("PHOTOS")), "library");
    EXPECT_EQ(O::eventNameForFlow(*flow<Y4MailTextSharingFlow>("MAIL")), "email");
    EXPECT_EQ(O::eventNameForFlow(*flow<Y4FacebookIos6VideoSharingFlow>("FB")), "facebookIos6");
    EXPECT_EQ(O::eventNameForFlow(*flow<Y4YouTubeVideoSharingFlow>("YT")), "youtube");
    EXPECT_EQ(O::eventNameForFlow(*flow<Y4TwitterIos6TextSharingFlow>("TW")), "twitter");
    EXPECT_EQ(O::eventNameForFlow(*flow<Y4TestSharingFlow>("TEST")), std::nullopt);
    EXPECT_THROW(O::eventNameForFlow(*flow<Y4YouTubeVideoSharingFlow>("TW")), std::invalid_argument);
    EXPECT_THROW(O::eventNameForFlow(*flow<Y4TestSharingFlow>("XX")), std::invalid_argument);
    EXPECT_THROW(O::shareTypeName(3), std::invalid_argument);
    Y4AnalyticsSharingEventObserver observer;
    EXPECT_THROW(observer.onSharingPlayback(Y4ShareTypeLink), std::invalid_argument);
}

} // namespace
