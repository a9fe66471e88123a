/*
 * Drives the YouTube sharing flow through sign-in, channel check and upload against a scripted
 * HTTP peer, with the accounts file supplying the sign-in answers. A test typically prepares that
 * file or a ready token, builds the flow, starts a step and runs the main loop until the
 * FeedbackLog has an end. It then compares the recorded calls with the requests the peer received
 * and the stored session data. Session data, sign-in state and cookies live in process-wide
 * singletons, so the fixture resets them around the tests. The window fixture adds a recorder of
 * links sent to the desktop's browser, and one plain test feeds response bodies straight to the
 * channel parser.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Flows/Y4YouTubeVideoSharingFlow.h"
#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"
#include "Classes/Sharing/Online/Y4YouTubeUnlinkedAccountTester.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Classes/Sharing/Y4YouTubeSessionManager.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/HttpCookieStorage.h"
#include "Platform/Services/Keychain.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/DesktopLinks.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using sharingtest::FeedbackLog;
using sharingtest::OnlinePeer;
using sharingtest::recordInto;

namespace {

// Used both to register the peer's handler and to look up its requests, so the two can't drift
// apart.
constexpr const char* kChannels = "/youtube/v3/channels";

class Y4YouTubeVideoSharingFlowTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        peer = std::make_unique<OnlinePeer>();
        pf::SignIn::resetForTests();
        pf::SocialAccounts::resetForTests();
        pf::HttpCookieStorage::shared().removeAll();
        Y4YouTubeSessionManager::resetForTests();
        Y4YouTubeSessionData::instance().clearNow();
        // The handler ignores the body, so a code exchange and a refresh get the same tokens.
        // Tests tell them apart by the grant_type in the recorded request.
        peer->on("POST /token", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "SID=abc; Domain=accounts.google.com; Path=/");
            res.set_content(R"({"access_token":"at-1","expires_in":3600,"refresh_token":"rt-1"})", "application/json");
        });
    }
    void TearDown() override {
        // The flow goes first, while the peer and the singletons it works with still exist.
        flow.reset();
        Y4AsyncHttpRequest::resetForTests();
        peer->server().stop(); // handlers still read the peer
        peer.reset();
        Y4YouTubeSessionData::instance().clearNow();
        pf::SignIn::resetForTests();
        TestEnv::TearDown();
    }
    // Sets what the next sign-in will answer, so call it before authorizing.
    void accounts(const std::string& json) { pf::writeFileAtomically(pf::SocialAccounts::filePath(), json); }
    void makeFlow() {
        flow = std::make_shared<Y4YouTubeVideoSharingFlow>();
        // The condition never holds, so the loop runs for the full 0.05 s instead of stopping
        // early.
        pf::RunLoop::main().runUntil([] { return false; }, 0.05); // the silent sign-in's answer
    }
    void channelAnswer(const std::string& body) {
        // The body is captured by value because the handler runs after this helper has returned.
        peer->on(std::string("GET ") + kChannels, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    // The log is captured by reference and must outlive the step. A failed ASSERT here leaves only
    // this helper, and the calling test goes on to its own checks.
    void authorize(FeedbackLog& log) {
        flow->authorizeWithFeedbackAndViewController(recordInto(log), nullptr);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    }
    // Puts a token in place without any sign-in. The default hour is far beyond the 90 second
    // margin, so needToLogin() is false and authorizing goes straight to the channel test.
    void validToken(double seconds = 3600) {
        auto& data = Y4YouTubeSessionData::instance();
        data.setAccessToken("at-valid");
        data.setExpiryDate(pf::Date::now().addingTimeInterval(seconds));
    }

    std::unique_ptr<OnlinePeer> peer;
    std::shared_ptr<Y4YouTubeVideoSharingFlow> flow;
};

TEST_F(Y4YouTubeVideoSharingFlowTest, ATokenExpiringWithin90SecondsCountsAsAbsent) {
    makeFlow();
    // The middle row pins the boundary: exactly 90 s of life already needs a login, while 120 s
    // does not.
    for (auto [seconds, needLogin] : {std::pair{60.0, true}, {90.0, true}, {120.0, false}}) {
        validToken(seconds);
        EXPECT_EQ(flow->sessionManager()->needToLogin(), needLogin) << seconds;
    }
    // The last row left a token good for 120 s, so it is the unchecked channel, not the token,
    // that still asks for authorization.
    EXPECT_TRUE(flow->shouldAuthorize()) << "valid token, channel not checked yet";
}

// One flow goes through three stages that build on each other: code exchange, channel test, then a
// silent sign-in by a successor. The order matters, because each stage uses the tokens left by the
// one before.
TEST_F(Y4YouTubeVideoSharingFlowTest, InteractiveSignInExchangesTheCodeAndSkipsTheChannelTestOnce) {
    accounts(R"({"google":{"signIn":"granted","code":"4/c0de"}})");
    makeFlow();
    EXPECT_TRUE(flow->shouldAuthorize());
    FeedbackLog first;
    authorize(first);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"start", "finish"}));
    const auto tokens = peer->requestsTo("/token");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_NE(tokens[0].body.find("grant_type=authorization_code"), std::string::npos);
    // The code is form-encoded: the slash in 4/c0de has to arrive as %2F.
    EXPECT_NE(tokens[0].body.find("code=4%2Fc0de"), std::string::npos);
    EXPECT_TRUE(peer->requestsTo(kChannels).empty());
    EXPECT_EQ(Y4YouTubeSessionData::instance().accessToken(), "at-1");
    EXPECT_EQ(flow->sessionManager()->lastLoginStatus(), 1u);
    EXPECT_TRUE(pf::SignIn::sharedInstance().hasAuthInKeychain()) << "the refresh token lives in the keychain";

    // Same process, token still valid: the channel test runs and links the account.
    channelAnswer(R"({"items":[{"status":{"isLinked":true}}]})");
    // A new log is needed, since the first already holds "finish" and ended() would be true before
    // the second step had done anything.
    FeedbackLog second;
    authorize(second);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"finish"})) << "no start on the channel-test path";
    const auto checks = peer->requestsTo(kChannels);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].params.at("part"), "status");
    EXPECT_EQ(checks[0].params.at("mine"), "true");
    EXPECT_EQ(checks[0].header("Authorization"), "Bearer at-1");
    // With a valid token and a linked channel nothing is left to authorize.
    EXPECT_FALSE(flow->shouldAuthorize());

    // A new flow (as after a restart) signs in silently with the kept refresh token.
    Y4YouTubeSessionData::instance().clearNow();
    flow = std::make_shared<Y4YouTubeVideoSharingFlow>();
    // Two requests in total: the code exchange from the first stage and this refresh, which is
    // therefore element 1 below.
    ASSERT_TRUE(peer->waitFor("/token", 2));
    // The token was cleared just before the new flow was made, so a non-empty one can only come
    // from the refresh answer.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return !Y4YouTubeSessionData::instance().accessToken().empty(); }));
    EXPECT_NE(peer->requestsTo("/token")[1].body.find("grant_type=refresh_token&refresh_token=rt-1"),
              std::string::npos);
}

TEST_F(Y4YouTubeVideoSharingFlowTest, SignInOutcomesEndTheFeedback) {
    // file is the accounts file's content, with empty meaning no file at all; end is the closing
    // feedback call and status the expected lastLoginStatus(), which is 1 after a successful
    // sign-in.
    struct Case {
        std::string file;
        std::string end;
        unsigned status;
    };
    for (const Case& c : {Case{R"({"google":{"signIn":"cancelled"}})", "cancel", 2},
                          Case{R"({"google":{"signIn":"error"}})", "error", 3}, Case{"", "error", 3}}) {
        SCOPED_TRACE(c.file);
        // The file from the previous case is still on disk, so the no-file case has to delete it.
        if (c.file.empty())
            pf::removeAll(pf::SocialAccounts::filePath());
        else
            accounts(c.file);
        makeFlow();
        FeedbackLog log;
        authorize(log);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"start", c.end}));
        EXPECT_EQ(flow->sessionManager()->lastLoginStatus(), c.status);
        EXPECT_TRUE(Y4YouTubeSessionData::instance().accessToken().empty());
    }
    // Checked once after the loop, so it covers all three cases: without a granted code there is
    // nothing to exchange.
    EXPECT_TRUE(peer->requestsTo("/token").empty());
}

TEST_F(Y4YouTubeVideoSharingFlowTest, AnAccountWithoutALinkedChannelFailsAndIsSignedOut) {
    makeFlow();
    validToken();
    // Two cookies with the same name but different domains show that sign-out selects by host, not
    // by cookie name.
    pf::HttpCookieStorage::shared().setCookie({"SID", "1", pf::SignIn::kAccountsHost});
    pf::HttpCookieStorage::shared().setCookie({"SID", "2", ".google.com"});
    // The capital letter matters: the string "True" does not count as linked, whereas "true" does
    // in the parser's table below.
    channelAnswer(R"({"items":[{"status":{"isLinked":"True"}}]})");
    FeedbackLog log;
    authorize(log);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"error"}));
    EXPECT_EQ(log.error->domain, Y4YouTubeVideoSharingFlow::kErrorDomain);
    EXPECT_EQ(log.error->code, 2001);
    EXPECT_EQ(Y4YouTubeSessionManager::logoutCount(), 1);
    const auto cookies = pf::HttpCookieStorage::shared().cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].domain, ".google.com") << "only the sign-in host's own cookies go";
    // The token may be cleared only after the feedback has ended, so the loop gets time for it.
    // The wait's result is not used; the needToLogin() check after it decides.
    pf::RunLoop::main().runUntil([] { return Y4YouTubeSessionData::instance().accessToken().empty(); },
                                 2 * corvo::test::kSlowBuildFactor);
    EXPECT_TRUE(flow->sessionManager()->needToLogin());
}

TEST(Y4YouTubeUnlinkedAccountTesterTest, ReadsTheChannelStatusStrictly) {
    using T = Y4YouTubeUnlinkedAccountTester;
    // The expected value answers "not linked", so it is the inverse of isLinked: true in the body
    // gives false here. Numbers and strings differ too: the number 1 counts as linked, the string
    // "1" does not. nullopt means the body gave no answer.
    const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
        {R"({"items":[{"status":{"isLinked":true}}]})", false},
        {R"({"items":[{"status":{"isLinked":false}}]})", true},
        {R"({"items":[{"status":{"isLinked":"true"}}]})", false},
        {R"({"items":[{"status":{"isLinked":"1"}}]})", true},
        {R"({"items":[{"status":{"isLinked":"yes"}}]})", true},
        {R"({"items":[{"status":{"isLinked":1}}]})", false},
        {R"({"items":{"status":{"isLinked":true}}})", false}, // one object taken as a list of one
        {R"({"items":[]})", std::nullopt},                    // no channel at all: unreadable, not "unlinked"
        {R"({"items":[{"status":{}}]})", std::nullopt},
        {R"({"items":[{"status":"x"}]})", std::nullopt},
        {R"({"error":{"code":401}})", std::nullopt},
        {"<html>", std::nullopt},
    };
    // An empty optional never equals one holding false, so an unreadable body can't pass for a
    // linked account.
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(T::notLinkedFromBody(body), expected) << body;
}

TEST_F(Y4YouTubeVideoSharingFlowTest, AnUnreadableChannelAnswerIsAParseError) {
    makeFlow();
    validToken();
    channelAnswer(R"({"items":[]})");
    FeedbackLog log;
    authorize(log);
    EXPECT_EQ(log.error->domain, Y4YouTubeUnlinkedAccountTester::kParseErrorDomain);
    EXPECT_EQ(log.error->code, 2);
    // An answer that can't be read proves nothing about the account, so it stays signed in, unlike
    // the unlinked account above.
    EXPECT_EQ(Y4YouTubeSessionManager::logoutCount(), 0);
}

TEST_F(Y4YouTubeVideoSharingFlowTest, PublishUploadsAndKeepsTheLinkAcrossAnAppSwitch) {
    makeFlow();
    validToken();
    const std::string video = pf::joinPath(pf::Sandbox::tmpPath(), "AR_Video.mp4");
    pf::writeFileAtomically(video, std::string(3000, 'v'));
    flow->setShareFile(video);
    flow->setVideoTitle("Corvo");
    flow->setMessage("Look");
    flow->setKeywords("parrot, bird");
    flow->setCategory("Entertainment");
    // The upload takes two requests: this POST carries the metadata and answers with a Location,
    // and the PUT to that address returns the finished video's description.
    peer->on("POST /upload/youtube/v3/videos", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Location", peer->url("/s/1"));
    });
    peer->on("PUT /s/1", [](const httplib::Request&, httplib::Response& res) {
        // Both values are checked later: id v9 becomes the end of the share link, and the default
        // thumbnail's url has to survive the save and restore.
        res.set_content(R"({"id":"v9","snippet":{"thumbnails":{"default":{"url":"http://i.test/v9.jpg"}}}})",
                        "application/json");
    });
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
    const std::string link = Y4SharingConfig::youTubeWebUrl() + "/watch?v=v9";
    // any_cast throws if the result holds another type, so this also pins that the finish callback
    // passes a std::string.
    EXPECT_EQ(std::any_cast<std::string>(log.result), link);
    EXPECT_EQ(flow->uploader(), nullptr);
    EXPECT_EQ(nlohmann::json::parse(peer->requestsTo("/upload/youtube/v3/videos")[0].body)["snippet"]["title"],
              "Corvo");

    // The app switch is played by saving into a dictionary and restoring it into a flow that has
    // never published.
    pf::PlistDict saved;
    flow->saveDataToDictionary(saved);
    EXPECT_EQ(saved.at("Y4YouTubeVideoSharingFlow.shareLink").asString(), link);
    auto restored = std::make_shared<Y4YouTubeVideoSharingFlow>();
    restored->restoreDataFromDictionary(saved);
    EXPECT_EQ(restored->shareLink(), link);
    EXPECT_EQ(restored->videoThumbnailUrl(), "http://i.test/v9.jpg");
    // Restoring from an empty dictionary must leave the link unset.
    auto fresh = std::make_shared<Y4YouTubeVideoSharingFlow>();
    fresh->restoreDataFromDictionary({});
    EXPECT_FALSE(fresh->shareLink());
}

TEST_F(Y4YouTubeVideoSharingFlowTest, CancellingTheUploadKeepsThePreviousLink) {
    makeFlow();
    validToken();
    // Restoring saved data is a way to give the flow an earlier link without a first upload.
    pf::PlistDict saved{{"Y4YouTubeVideoSharingFlow.shareLink", pf::Plist(std::string("http://old/watch?v=1"))}};
    flow->restoreDataFromDictionary(saved);
    const std::string video = pf::joinPath(pf::Sandbox::tmpPath(), "AR_Video.mp4");
    pf::writeFileAtomically(video, std::string(3000, 'v'));
    flow->setShareFile(video);
    peer->on("POST /upload/youtube/v3/videos", [this](const httplib::Request&, httplib::Response& res) {
        // Holds the answer back so that the cancel arrives while the request is open; otherwise
        // the upload could get ahead of it.
        peer->server().gate().wait();
        res.set_header("Location", peer->url("/s/1"));
    });
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), nullptr);
    // Waits until the handler stands at the gate, which shows that the request has reached the
    // peer before the cancel.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
    ASSERT_TRUE(flow->canCancelPublishing());
    flow->cancelPublishing();
    // The loop is not run after the cancel, so the feedback must come from within
    // cancelPublishing(). No "start" precedes it, because the first request was still unanswered.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(flow->shareLink(), "http://old/watch?v=1");
}

TEST_F(Y4YouTubeVideoSharingFlowTest, AHeadlessRunAnswersFromTheAccountsFileEvenWithAClientId) {
    ::setenv("CORVO_YOUTUBE_CLIENT_ID", "desk-1.apps.example", 1);
    accounts(R"({"google":{"signIn":"granted","code":"4/c0de"}})");
    makeFlow();
    // The count before the sign-in is the baseline, so links opened earlier don't disturb the
    // comparison.
    const auto opened = pf::Application::shared().openedURLs().size();
    FeedbackLog log;
    authorize(log);
    ::unsetenv("CORVO_YOUTUBE_CLIENT_ID");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(flow->canCancelAuthorization());
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), opened) << "no browser in a headless run";
}

// A window run: the sign-in goes to the desktop's browser with the user's client id, and the
// authorizing view's cancel ends it; without an id the accounts file still answers, and with
// neither the sign-in says it is not set up.
class Y4YouTubeVideoSharingFlowWindowTest : public Y4YouTubeVideoSharingFlowTest {
protected:
    // The base fixture has to be up before the link recorder is created; TearDown goes in the
    // reverse order.
    void SetUp() override {
        Y4YouTubeVideoSharingFlowTest::SetUp();
        links = std::make_unique<corvo::test::DesktopLinks>();
    }
    // The client id is removed here and not in the tests, so a test that stops at a failed ASSERT
    // doesn't leave it set for the next one.
    void TearDown() override {
        links.reset();
        ::unsetenv("CORVO_YOUTUBE_CLIENT_ID");
        Y4YouTubeVideoSharingFlowTest::TearDown();
    }
    std::unique_ptr<corvo::test::DesktopLinks> links;
};

TEST_F(Y4YouTubeVideoSharingFlowWindowTest, TheBrowserSignInWaitsOnTheAuthorizingViewsCancel) {
    ::setenv("CORVO_YOUTUBE_CLIENT_ID", "desk-1.apps.example", 1);
    // This file would grant the sign-in at once. It is here to show that a client id in a window
    // run takes precedence over it.
    accounts(R"({"google":{"signIn":"granted","code":"4/c0de"}})");
    makeFlow();
    EXPECT_TRUE(flow->canCancelAuthorization());
    FeedbackLog log;
    flow->authorizeWithFeedbackAndViewController(recordInto(log), nullptr);
    // Gives an unwanted answer from the accounts file time to show up before the log is checked.
    runFor(1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start"})) << "the accounts file does not answer";
    const auto opened = links->opened();
    ASSERT_EQ(opened.size(), 1u) << "the authorization page reaches the desktop's browser";
    EXPECT_NE(opened.back().find("client_id=desk-1.apps.example"), std::string::npos) << opened.back();
    // The match stops after the encoded colon because the loopback port that follows is not fixed.
    EXPECT_NE(opened.back().find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);

    flow->cancelAuthorizing();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"}));
    // The cancelled sign-in never got a code, so no token was requested.
    EXPECT_TRUE(peer->requestsTo("/token").empty());
}

TEST_F(Y4YouTubeVideoSharingFlowWindowTest, WithoutAClientIdTheAccountsFileAnswersOrSignInIsNotSetUp) {
    accounts(R"({"google":{"signIn":"granted","code":"4/c0de"}})");
    makeFlow();
    FeedbackLog fromFile;
    authorize(fromFile);
    EXPECT_EQ(fromFile.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(peer->requestsTo("/token").size(), 1u);

    // All three sources of a sign-in have to go: the accounts file, the current token and the kept
    // authorization. With the last one left, the new flow could sign in silently, as the peer
    // still answers token requests.
    pf::removeAll(pf::SocialAccounts::filePath());
    Y4YouTubeSessionData::instance().clearNow();
    pf::SignIn::sharedInstance().disconnect();
    makeFlow();
    FeedbackLog notSetUp;
    authorize(notSetUp);
    EXPECT_EQ(notSetUp.calls, (std::vector<std::string>{"start", "error"}));
    // Stops here when no error was recorded, since the next lines dereference it.
    ASSERT_TRUE(notSetUp.error);
    EXPECT_EQ(notSetUp.error->code, pf::SignIn::kErrorCodeNotSetUp);
    EXPECT_EQ(notSetUp.error->message, pf::SignIn::kNotSetUpMessage);
    EXPECT_TRUE(links->opened().empty()) << "no browser opened";
}

} // namespace
