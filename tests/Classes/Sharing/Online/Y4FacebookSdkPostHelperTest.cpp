/*
 * Checks what the Facebook post helpers send and what they report back, by posting to a local
 * OnlinePeer and recording the delegate or feedback calls. A test sets the peer's answer, starts a
 * post, runs the main loop until an outcome arrives and then inspects the recorded request and the
 * outcome. Where the moment matters, as for progress and cancelling, the peer's handler waits at a
 * gate on its server thread, so the post stays unanswered while the test acts. Recorded requests
 * add up over a test, so a second post to a path is read at index 1.
 */
#include <gtest/gtest.h>

#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Classes/Sharing/Online/Y4FacebookSdkPostHelper.h"
#include "Classes/Sharing/Online/Y4FacebookVideoPostHelper.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Classes/Sharing/Y4FacebookSdkSessionManager.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/SocialGraph.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using sharingtest::FeedbackLog;
using sharingtest::OnlinePeer;

namespace {

// Takes the outcomes of text, image and video posts in one object. Progress goes into a list of
// its own, so it does not wake waitEnd, which watches calls; link and error keep their last value
// even after calls is cleared.
struct Delegates : Y4FacebookSdkPostHelperTextDelegate,
                   Y4FacebookSdkPostHelperImageDelegate,
                   Y4FacebookSdkPostHelperVideoDelegate {
    std::vector<std::string> calls;
    std::vector<float> progress;
    std::string link;
    std::optional<pf::Error> error;
    void facebookPostTextProgress(float p) override { progress.push_back(p); }
    void facebookPostTextCanceled() override { calls.push_back("text canceled"); }
    void facebookPostTextFinished() override { calls.push_back("text finished"); }
    void facebookPostTextFailed(const pf::Error& e) override {
        calls.push_back("text failed");
        error = e;
    }
    void facebookPostImageProgress(float p) override { progress.push_back(p); }
    void facebookPostImageCanceled() override { calls.push_back("image canceled"); }
    void facebookPostImageFinished() override { calls.push_back("image finished"); }
    void facebookPostImageFailed(const pf::Error& e) override {
        calls.push_back("image failed");
        error = e;
    }
    void facebookPostVideoProgress(float p) override { progress.push_back(p); }
    void facebookPostVideoCanceled() override { calls.push_back("video canceled"); }
    void facebookPostVideoFinished(const std::string& l) override {
        calls.push_back("video finished");
        link = l;
    }
    void facebookPostVideoFailed(const pf::Error& e) override {
        calls.push_back("video failed");
        error = e;
    }
};

class Y4FacebookSdkPostHelperTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        peer = std::make_unique<OnlinePeer>();
        pf::SocialGraph::setCurrentAccessToken(
            pf::SocialAccessToken{"EAAtoken", pf::Date::now().addingTimeInterval(3600), {"publish_actions"}});
        session = std::make_shared<Y4FacebookSdkSessionManager>();
        helper = Y4FacebookSdkPostHelper::initWithFacebookSdkSessionHelper(session);
        delegates = std::make_shared<Delegates>();
        file = pf::joinPath(pf::Sandbox::tmpPath(), "AR_Video.mp4");
        // The content need not be a real video: the tests compare the 4000 bytes that arrive with
        // these.
        pf::writeFileAtomically(file, std::string(4000, 'm'));
    }
    void TearDown() override {
        helper.reset();
        // Handlers reach the gate through the peer pointer, which reset() clears before it
        // destroys the object, so the server is stopped while the pointer is still set.
        peer->server().stop();
        peer.reset();
        TestEnv::TearDown();
    }
    void answer(const std::string& methodPath, int status, const std::string& body) {
        peer->on(methodPath, [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    void waitEnd() {
        // Returns at once if calls already holds an outcome, so clear calls before a second post.
        // A timeout ends this helper with a failure, but the test body goes on.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !delegates->calls.empty(); },
                                                 10 * corvo::test::kSlowBuildFactor));
    }
    std::string field(const sharingtest::RecordedRequest& r, const std::string& name) {
        auto it = r.files.find(name);
        // The marker tells a part that was not sent from one sent with empty text.
        return it == r.files.end() ? "<absent>" : it->second.content;
    }

    std::unique_ptr<OnlinePeer> peer;
    std::shared_ptr<Y4FacebookSdkSessionManager> session;
    std::shared_ptr<Y4FacebookSdkPostHelper> helper;
    std::shared_ptr<Delegates> delegates;
    std::string file;
};

TEST_F(Y4FacebookSdkPostHelperTest, FeedPostSendsOnlyTheParametersThatHaveText) {
    answer("POST /me/feed", 200, "{}");
    // A message of blanks counts as no text, and the name, description and picture are dropped
    // along with the missing link they describe.
    helper->postTextWithLinkLinkNameLinkDescriptionLinkPictureUrlAndDelegate("   ", std::nullopt, "n", "d", "p",
                                                                             delegates);
    waitEnd();
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"text finished"}));
    auto r = peer->requestsTo("/me/feed").at(0);
    EXPECT_EQ(r.files.size(), 1u) << "the token alone";
    EXPECT_EQ(field(r, "access_token"), "EAAtoken");

    delegates->calls.clear();
    helper->postTextWithLinkLinkNameLinkDescriptionLinkPictureUrlAndDelegate(
        "Look!", "http://v.test/1", "Corvo", std::nullopt, "http://v.test/1.jpg", delegates);
    waitEnd();
    r = peer->requestsTo("/me/feed").at(1);
    EXPECT_EQ(field(r, "message"), "Look!");
    EXPECT_EQ(field(r, "link"), "http://v.test/1");
    EXPECT_EQ(field(r, "picture"), "http://v.test/1.jpg");
    EXPECT_EQ(field(r, "name"), "Corvo");
    EXPECT_EQ(field(r, "description"), "<absent>");
    EXPECT_EQ(helper->requestConnection(), nullptr);
}

TEST_F(Y4FacebookSdkPostHelperTest, PhotoAndVideoAnswersNeedAnId) {
    // Status 200 with a post_id but no id is still a failure: domain UNKNOWN, code 2.
    answer("POST /me/photos", 200, R"({"post_id":"1"})");
    helper->postImageWithMessageAndDelegate(file, std::nullopt, delegates);
    waitEnd();
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"image failed"}));
    EXPECT_EQ(delegates->error->domain, "UNKNOWN");
    EXPECT_EQ(delegates->error->code, 2);
    auto photo = peer->requestsTo("/me/photos").at(0);
    EXPECT_EQ(field(photo, "message"), "") << "no message is sent as the empty text";
    EXPECT_EQ(field(photo, "source"), std::string(4000, 'm'));

    delegates->calls.clear();
    answer("POST /me/videos", 200, R"({"id":"777"})");
    helper->postVideoWithTitleDescriptionAndDelegate(file, "Title", "Desc", delegates);
    waitEnd();
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"video finished"}));
    EXPECT_EQ(delegates->link, Y4SharingConfig::facebookWebUrl() + "/photo.php?v=777");
    auto video = peer->requestsTo("/me/videos").at(0);
    EXPECT_EQ(field(video, "AR_Video.mp4"), std::string(4000, 'm')) << "the file's name is the key";
    EXPECT_EQ(field(video, "title"), "Title");

    delegates->calls.clear();
    // Replaces the success answer for the same path; this time the service's own message must
    // reach the delegate.
    answer("POST /me/videos", 400, R"({"error":{"message":"Invalid token"}})");
    helper->postVideoWithTitleDescriptionAndDelegate(file, "Title", "Desc", delegates);
    waitEnd();
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"video failed"}));
    EXPECT_EQ(delegates->error->message, "Invalid token");
}

TEST_F(Y4FacebookSdkPostHelperTest, ProgressIsThrottledToOneReportATenthOfASecondButTheEndAlwaysPasses) {
    peer->on("POST /me/videos", [this](const httplib::Request&, httplib::Response& res) {
        // Holds the answer. The peer has read the whole body by now, so one waiter at the gate
        // means the upload has arrived and just the reply is outstanding.
        peer->server().gate().wait();
        res.set_content(R"({"id":"1"})", "application/json");
    });
    helper->postVideoWithTitleDescriptionAndDelegate(file, "t", "d", delegates);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
    // Lets progress already queued by the real upload reach the delegate, so that before separates
    // it from the reports made by hand below.
    runFor(0);
    const auto before = delegates->progress.size();
    // Reports every 0.05 s of app time: one in three passes (a gap of exactly 0.1 s does not).
    for (int i = 1; i <= 9; ++i) {
        runFor(0.05);
        helper->requestConnectionDidSendBodyData(10, i * 10, 1000);
    }
    // Follows the ninth report with no app time in between. Counting from a report at 0 s, the
    // loop passes at 0.15, 0.30 and 0.45 s, and this one makes four.
    helper->requestConnectionDidSendBodyData(10, 1000, 1000);
    runFor(0);
    std::vector<float> passed(delegates->progress.begin() + static_cast<long>(before), delegates->progress.end());
    ASSERT_FALSE(passed.empty());
    EXPECT_FLOAT_EQ(passed.back(), 1.0f);
    EXPECT_LE(passed.size(), 4u);
    EXPECT_GE(passed.size(), 3u);
    helper->cancelPosting();
}

TEST_F(Y4FacebookSdkPostHelperTest, CancelReportsOnlyTheVideoCancelAndLateAnswersReachNobody) {
    peer->on("POST /me/videos", [this](const httplib::Request&, httplib::Response& res) {
        peer->server().gate().wait();
        res.set_content(R"({"id":"1"})", "application/json");
    });
    helper->postVideoWithTitleDescriptionAndDelegate(file, "t", "d", delegates);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
    helper->cancelPosting();
    // Checked without running the loop: the cancel is reported inside cancelPosting itself.
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"video canceled"}));
    peer->server().gate().open();
    // The condition stays false, so this simply runs the loop for 0.3 s, time for the late answer
    // to arrive and be ignored.
    pf::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"video canceled"}));
}

// readAnswer is static and takes just the body text, so no peer or fixture is needed. It gives
// either an error or a link, and std::get throws if the other one is held.
TEST(Y4FacebookVideoPostHelperAnswerTest, TheServiceMessageBecomesTheDomain) {
    using H = Y4FacebookVideoPostHelper;
    auto err = [](const std::string& body) { return std::get<pf::Error>(H::readAnswer(body)); };
    EXPECT_EQ(err(R"({"error_msg":"Bad file","id":"1"})").domain, "Bad file");
    EXPECT_EQ(err(R"({"error":{"message":"Expired","code":190}})").domain, "Expired");
    // An error that is not an object, or a body that is not JSON, falls back to UNKNOWN.
    EXPECT_EQ(err(R"({"error":"plain"})").domain, "UNKNOWN");
    EXPECT_EQ(err("<html>").domain, "UNKNOWN");
    EXPECT_EQ(err(R"({"error":{"message":"x"}})").code, 1);
    EXPECT_EQ(std::get<std::string>(H::readAnswer(R"({"id":"42"})")),
              Y4SharingConfig::facebookWebUrl() + "/photo.php?v=42");
}

TEST_F(Y4FacebookSdkPostHelperTest, MultipartVideoUploadSendsTheFormInOrderWithTheToken) {
    answer("POST /me/videos", 500, R"({"id":"55"})");
    FeedbackLog log;
    auto up = Y4FacebookVideoPostHelper::create();
    up->postVideoWithTitleDescriptionAccessTokenAndFeedback(file, "My title", "My text", "device-token",
                                                            sharingtest::recordInto(log));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"})) << "the status is not read";
    EXPECT_EQ(std::any_cast<std::string>(log.result), Y4SharingConfig::facebookWebUrl() + "/photo.php?v=55");
    const auto r = peer->requestsTo("/me/videos").at(0);
    EXPECT_EQ(field(r, "title"), "My title");
    EXPECT_EQ(field(r, "description"), "My text");
    // The token passed to the call is sent, not the EAAtoken that SetUp made current.
    EXPECT_EQ(field(r, "access_token"), "device-token");
    // Here the video goes under the fixed name source, with its file name inside the part, while
    // the SDK helper uses the file name as the part's name.
    const auto& source = r.files.find("source")->second;
    EXPECT_EQ(source.filename, "AR_Video.mp4");
    EXPECT_EQ(source.content_type, "video/mp4");
    // files is sorted by name, so the sending order has to be read from partOrder.
    EXPECT_EQ(r.partOrder, (std::vector<std::string>{"title", "description", "access_token", "source"}));
}

} // namespace

namespace {
TEST_F(Y4FacebookSdkPostHelperTest, AnUnreadableFileFailsTheUploadInsteadOfPostingNothing) {
    const std::string missing = pf::joinPath(pf::Sandbox::tmpPath(), "gone.mp4");
    helper->postImageWithMessageAndDelegate(missing, "m", delegates);
    waitEnd();
    helper->postVideoWithTitleDescriptionAndDelegate(missing, "t", "d", delegates);
    // calls still holds the image failure, so waitEnd would return at once; wait for the second
    // entry instead.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return delegates->calls.size() == 2; }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(delegates->calls, (std::vector<std::string>{"image failed", "video failed"}));
    EXPECT_EQ(delegates->error->domain, "UNKNOWN");
    EXPECT_EQ(delegates->error->code, 3);

    FeedbackLog log;
    auto up = Y4FacebookVideoPostHelper::create();
    up->postVideoWithTitleDescriptionAccessTokenAndFeedback(missing, "t", "d", "tok", sharingtest::recordInto(log));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    // The upload fails before it reports a start.
    EXPECT_EQ(log.calls, std::vector<std::string>{"error"});
    EXPECT_TRUE(peer->requests().empty()) << "nothing went out";
}
} // namespace
