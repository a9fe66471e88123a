// The analytics observer: event names by flow and share type, and the queue event of a finished
// video share.
#include "Classes/Sharing/Y4AnalyticsSharingEventObserver.h"

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Sharing/Flows/Y4MailTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4PhotosImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4TestSharingFlow.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "support/TestEnv.h"

#include <nlohmann/json.hpp>

namespace {

// The event manager and the recording are shared by the whole process, so both are reset on the
// way in and on the way out. The sample rate is set before any test makes a flow.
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
    // The name lookup depends on the flow's class as well as its id, so tests choose the two
    // separately and can also build pairs that do not belong together.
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
    // Choosing a flow and finishing a publish must report the same names, so both lookups run
    // through one list of expectations. The loop works because the two functions have the same
    // signature.
    for (const auto find : {O::findOnFlowSelectEventNameForFlow, O::findOnPublishFinishEventNameForFlow}) {
        EXPECT_EQ(find(*flow<Y4PhotosVideoSharingFlow>("PHOTOS")), "library");
        EXPECT_EQ(find(*flow<Y4MailTextSharingFlow>("MAIL")), "email");
        EXPECT_EQ(find(*flow<Y4FacebookIos6VideoSharingFlow>("FB")), "facebookIos6");
        EXPECT_EQ(find(*flow<Y4YouTubeVideoSharingFlow>("YT")), "youtube");
        EXPECT_EQ(find(*flow<Y4TwitterIos6TextSharingFlow>("TW")), "twitter");
        // The test flow is known but has no event name, which gives an empty result. An id that is
        // unknown, or that does not fit the flow's class, throws instead.
        EXPECT_EQ(find(*flow<Y4TestSharingFlow>("TEST")), std::nullopt);
        // "TW" is a valid id for the Twitter flow above, yet it throws with the YouTube class, so
        // the id alone does not settle the name.
        EXPECT_THROW(find(*flow<Y4YouTubeVideoSharingFlow>("TW")), std::invalid_argument);
        EXPECT_THROW(find(*flow<Y4TestSharingFlow>("XX")), std::invalid_argument);
    }
    EXPECT_THROW(O::shareTypeName(3), std::invalid_argument);
    Y4AnalyticsSharingEventObserver observer;
    // Link is a valid share type, and the close event below accepts it. Playback refuses it all
    // the same, so callers must not report playback for a link share.
    EXPECT_THROW(observer.onSharingPlayback(Y4ShareTypeLink), std::invalid_argument);
}

// Each argument builder puts one entry, the share type's name to the event name, beside what the
// arguments already hold.
TEST_F(Y4AnalyticsSharingEventObserverTest, ArgumentBuildersKeyTheNameByShareType) {
    using O = Y4AnalyticsSharingEventObserver;
    // The entry already present shows that the builders add to the object they are given and do
    // not replace it. The three calls use different share types because the type is the key, and a
    // second call with the same type would meet the same key.
    nlohmann::json args = {{"kept", 1}};
    O::fillOnSharingCloseEventArgumentsWithEventNameForShareType(args, "close", Y4ShareTypeLink);
    O::fillOnSharingPlaybackEventArgumentsWithEventNameForShareType(args, "play", Y4ShareTypeVideo);
    // No share type is passed here. It comes from the flow, so the image flow puts its name under
    // "image", while the YouTube flow further down puts its name under "video".
    O::fillOnFlowSelectEventArgumentsWithEventNameForFlow(args, "library", *flow<Y4PhotosImageSharingFlow>("PHOTOS"));
    EXPECT_EQ(args, (nlohmann::json{{"kept", 1}, {"link", "close"}, {"video", "play"}, {"image", "library"}}));
    nlohmann::json publish = nlohmann::json::object();
    O::fillOnPublishFinishEventArgumentsWithEventNameForFlow(publish, "youtube",
                                                             *flow<Y4YouTubeVideoSharingFlow>("YT"));
    EXPECT_EQ(publish, (nlohmann::json{{"video", "youtube"}}));
    // A number outside the share types throws in the builder too, just as it does in
    // shareTypeName().
    EXPECT_THROW(O::fillOnSharingCloseEventArgumentsWithEventNameForShareType(publish, "close", 7),
                 std::invalid_argument);
}

} // namespace
