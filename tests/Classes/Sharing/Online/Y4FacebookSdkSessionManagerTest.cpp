/*
 * Drives the Facebook session manager, the sign-in manager and the sharing flows over them, with a
 * local peer for the graph requests and a JSON file for what the device and the sign-in answer.
 * Publishing runs in two stages: the session manager checks the publish permission, first on the
 * token held locally and then by asking the peer, and a flow posts after a positive answer. The
 * access token is process-wide state, so tests that need one set it through token() first. Because
 * the peer records requests even without a handler, an empty request list shows that nothing
 * reached it.
 */
#include <gtest/gtest.h>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Sharing/Flows/Y4FacebookSharingFlows.h"
#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Classes/Sharing/Y4FacebookSdkSessionManager.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/Application.h"
#include "support/DesktopLinks.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using sharingtest::FeedbackLog;
using sharingtest::OnlinePeer;
using sharingtest::recordInto;

namespace {

class Y4FacebookSdkSessionManagerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        peer = std::make_unique<OnlinePeer>();
        sso = std::make_shared<Y4FacebookSsoManager>();
        // This is sso's own session manager, so what a sign-in through sso changes shows up here.
        session = sso->sessionManager();
    }
    void TearDown() override {
        flowV.reset();
        // The app delegate is shared by the whole process and may still hold this test's sso
        // manager.
        MurrelAppDelegate::resetForTests();
        // Handlers go through the peer pointer, so stop the server before reset() clears it.
        peer->server().stop();
        peer.reset();
        TestEnv::TearDown();
    }
    // A negative expiresIn makes a token that has already expired: -1 puts its date one second in
    // the past.
    void token(double expiresIn, std::set<std::string> permissions = {"publish_actions"}) {
        pf::SocialGraph::setCurrentAccessToken(
            pf::SocialAccessToken{"EAAtok", pf::Date::now().addingTimeInterval(expiresIn), std::move(permissions)});
    }
    void permissions(const std::string& body) {
        peer->on("GET /me/permissions", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    std::optional<pf::Error> check() {
        bool done = false;
        std::optional<pf::Error> result;
        // The callback's answer becomes the return value: no error means publishing is allowed.
        session->checkForPublishPermissionOnFBAndPublish([&](const std::optional<pf::Error>& e) {
            done = true;
            result = e;
        });
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return done; }, 10 * corvo::test::kSlowBuildFactor));
        return result;
    }
    // Overwrites the whole file, so a later call replaces the earlier accounts and apps.
    void accounts(const std::string& json) { pf::writeFileAtomically(pf::SocialAccounts::filePath(), json); }

    std::unique_ptr<OnlinePeer> peer;
    std::shared_ptr<Y4FacebookSsoManager> sso;
    std::shared_ptr<Y4FacebookSdkSessionManager> session;
    std::shared_ptr<Y4FacebookVideoSharingFlow> flowV;
};

TEST_F(Y4FacebookSdkSessionManagerTest, PermissionCheckFailsFastWithoutAValidSessionOrPermission) {
    // This token has the publish permission, so the failure comes from its date alone.
    token(-1);
    EXPECT_FALSE(session->isSessionValid());
    auto e = check();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, -666);
    EXPECT_EQ(e->domain, "Login failed.");
    // Now the date is good and the permission is missing, which gives a code of its own.
    token(3600, {"email"});
    e = check();
    EXPECT_EQ(e->code, -667);
    EXPECT_EQ(e->domain, "Publish permission not granted.");
    EXPECT_TRUE(peer->requests().empty()) << "no request without a usable token";
}

TEST_F(Y4FacebookSdkSessionManagerTest, ServerAnswersDecideThePermission) {
    struct Case {
        std::string body;
        std::optional<std::string> errorDomain;
        bool signedOut;
    };
    // A grant is accepted in a list or as a single object. A permission that is declined or absent
    // from the list signs the user out, and the bare "x" entry is skipped on the way. An answer
    // without data is an error too but keeps the session, since it says nothing about the
    // permission.
    for (const Case& c :
         {Case{R"({"data":[{"permission":"email","status":"granted"},
                                           {"permission":"publish_actions","status":"granted"}]})",
               std::nullopt, false},
          Case{R"({"data":{"permission":"publish_actions","status":"granted"}})", std::nullopt, false},
          Case{R"({"data":[{"permission":"publish_actions","status":"declined"}]})", "Publish permission not granted.",
               true},
          Case{R"({"data":["x",{"permission":"email","status":"granted"}]})", "Publish permission not granted.", true},
          Case{R"({"paging":{}})", "Could not check permissions.", false}}) {
        SCOPED_TRACE(c.body);
        // Set again for each case because a refusal drops the token.
        token(3600);
        permissions(c.body);
        const auto e = check();
        EXPECT_EQ(e ? std::optional<std::string>(e->domain) : std::nullopt, c.errorDomain);
        EXPECT_EQ(!session->fbSession().has_value(), c.signedOut);
        EXPECT_EQ(session->fbPermissionRequestConnection(), nullptr);
    }
    // Index 0 is the first case's request; the token travels in the query.
    const auto r = peer->requestsTo("/me/permissions").at(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.params.at("access_token"), "EAAtok");
}

TEST_F(Y4FacebookSdkSessionManagerTest, SignInOutcomesAndTheRememberedFlow) {
    auto& defaults = pf::UserDefaults::standard();
    MurrelAppDelegate::getDelegate()->setFacebookSsoManager(sso); // the sign-in reaches it through the app
    struct Case {
        std::string login;
        std::string end;
        bool keepsFlowClass;
    };
    // Keep the granted case last: the checks after the loop read the session it leaves. A cancel
    // keeps the remembered flow class, while an error or a success clears it.
    for (const Case& c :
         {Case{"cancelled", "cancel", true}, Case{"error", "error", false}, Case{"granted", "finish", false}}) {
        SCOPED_TRACE(c.login);
        // The login value is spliced between the raw strings, giving for example
        // "login":"granted".
        accounts(R"({"facebook":{"login":")" + c.login + R"(","token":"EAAnew","permissions":["publish_actions"]}})");
        // Saved again in each pass, since the error case clears it before the granted one runs.
        sso->saveLastFlowClass(std::string("Y4FacebookVideoSharingFlow"));
        FeedbackLog log;
        sso->authorizeOutside(recordInto(log));
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 5 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(log.calls, (std::vector<std::string>{c.end}));
        EXPECT_EQ(defaults.stringForKey(Y4FacebookSsoManager::kLastFlowClassKey).has_value(), c.keepsFlowClass);
    }
    EXPECT_TRUE(session->isSessionValid());
    EXPECT_TRUE(session->hasPublishPermission());
    EXPECT_EQ(session->fbSession()->tokenString, "EAAnew");
    sso->clearSessionData();
    EXPECT_FALSE(session->fbSession());
}

TEST_F(Y4FacebookSdkSessionManagerTest, FlowsNeedTheAppAndAValidTokenWithThePublishPermission) {
    auto flow = std::make_shared<Y4FacebookTextSharingFlow>(sso);
    token(3600);
    // The valid token set above does not help: availability asks for the app, shouldAuthorize for
    // the token.
    EXPECT_FALSE(flow->isAvailable()) << "no app on the device";
    accounts(R"({"apps":["fb"]})");
    EXPECT_TRUE(flow->isAvailable());
    EXPECT_TRUE(pf::Application::shared().canOpenURL("fb://"));
    EXPECT_FALSE(flow->shouldAuthorize());
    // The token is still valid; the missing publish permission alone asks for a new authorization.
    token(3600, {"email"});
    EXPECT_TRUE(flow->shouldAuthorize());
    EXPECT_TRUE(flow->shouldSaveData());
}

TEST_F(Y4FacebookSdkSessionManagerTest, VideoFlowPostsAfterTheCheckAndOffersTheLink) {
    token(3600);
    // Answers the permission check that comes before the upload.
    permissions(R"({"data":[{"permission":"publish_actions","status":"granted"}]})");
    peer->on("POST /me/videos", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":"31"})", "application/json");
    });
    const std::string video = pf::joinPath(pf::Sandbox::tmpPath(), "AR_Video.mp4");
    pf::writeFileAtomically(video, std::string(2000, 'v'));
    // Kept in the fixture, so TearDown releases the flow before the peer.
    flowV = std::make_shared<Y4FacebookVideoSharingFlow>(sso);
    flowV->setShareFile(video);
    flowV->setVideoTitle("Corvo");
    flowV->setMessage("Hello");
    FeedbackLog log;
    flowV->publishWithFeedbackAndViewController(recordInto(log), nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    // Just the two ends are pinned; calls logged in between are left open.
    EXPECT_EQ(log.calls.front(), "start");
    EXPECT_EQ(log.calls.back(), "finish");
    EXPECT_EQ(flowV->shareLink(), std::any_cast<std::string>(log.result));
    EXPECT_EQ(flowV->postHelper(), nullptr);
    pf::PlistDict saved;
    flowV->saveDataToDictionary(saved);
    // The key is the class name and the field, joined by a dot.
    EXPECT_EQ(saved.at("Y4FacebookVideoSharingFlow.shareLink").asString(), *flowV->shareLink());
}

TEST_F(Y4FacebookSdkSessionManagerTest, CancellingTheVideoFlowDuringTheCheckEndsAtOnceAndPostsNothing) {
    token(3600);
    peer->on("GET /me/permissions", [this](const httplib::Request&, httplib::Response& res) {
        // Holds the permission answer, so the cancel lands between the check and the upload.
        peer->server().gate().wait();
        res.set_content(R"({"data":[{"permission":"publish_actions","status":"granted"}]})", "application/json");
    });
    flowV = std::make_shared<Y4FacebookVideoSharingFlow>(sso);
    FeedbackLog log;
    flowV->publishWithFeedbackAndViewController(recordInto(log), nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
    flowV->cancelPublishing();
    // No loop runs between the cancel and this line, so the cancel is reported synchronously.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"}));
    peer->server().gate().open();
    // Runs the loop for 0.3 s so that the granted answer can arrive; it must not start the upload
    // any more.
    pf::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_TRUE(peer->requestsTo("/me/videos").empty());
}

TEST_F(Y4FacebookSdkSessionManagerTest, CancellingTheLinkOrImageFlowDuringTheCheckEndsItAndPostsNothing) {
    token(3600);
    peer->on("GET /me/permissions", [this](const httplib::Request&, httplib::Response& res) {
        peer->server().gate().wait();
        res.set_content(R"({"data":[{"permission":"publish_actions","status":"granted"}]})", "application/json");
    });
    std::vector<std::shared_ptr<Y4SharingFlow>> flows = {std::make_shared<Y4FacebookTextSharingFlow>(sso),
                                                         std::make_shared<Y4FacebookImageSharingFlow>(sso)};
    for (std::size_t i = 0; i < flows.size(); ++i) {
        FeedbackLog log;
        flows[i]->publishWithFeedbackAndViewController(recordInto(log), nullptr);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
        flows[i]->cancelPublishing();
        EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"}));
        // Releases just this answer. The gate has to hold again for the next flow, which waits for
        // a single waiter of its own.
        peer->server().gate().releaseOne();
        pf::RunLoop::main().runUntil([] { return false; }, 0.3);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"}));
    }
    EXPECT_TRUE(peer->requestsTo("/me/feed").empty());
    EXPECT_TRUE(peer->requestsTo("/me/photos").empty());
}

TEST_F(Y4FacebookSdkSessionManagerTest, LinkFlowReportsTheCheckErrorAndPostsNothing) {
    // Expired by five seconds, so the check fails locally and not even the permission request is
    // sent.
    token(-5);
    auto flow = std::make_shared<Y4FacebookTextSharingFlow>(sso);
    flow->setShareLink("http://www.youtube.test/watch?v=1");
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 5 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "error"}));
    EXPECT_EQ(log.error->code, -666);
    EXPECT_TRUE(peer->requests().empty());
}

// A window run: the social network is offered with the user's app id only, its login goes to the
// desktop's browser and the authorizing view's cancel ends it.
class Y4FacebookSdkSessionManagerWindowTest : public Y4FacebookSdkSessionManagerTest {
protected:
    void SetUp() override {
        Y4FacebookSdkSessionManagerTest::SetUp();
        links = std::make_unique<corvo::test::DesktopLinks>();
    }
    void TearDown() override {
        // Ends a login that a failed test left waiting, and gives the loop 0.1 s to deliver the
        // cancel while the objects it goes to still exist.
        pf::SocialLoginManager::cancelLogIn();
        runFor(0.1);
        pf::SocialGraph::resetBrowserLoginForTests();
        links.reset();
        ::unsetenv("CORVO_FACEBOOK_APP_ID");
        Y4FacebookSdkSessionManagerTest::TearDown();
    }
    std::unique_ptr<corvo::test::DesktopLinks> links;
};

TEST_F(Y4FacebookSdkSessionManagerWindowTest, TheAppIdOffersTheBrowserLoginWhichTheAuthorizingViewCancels) {
    auto flow = std::make_shared<Y4FacebookVideoSharingFlow>(sso);
    EXPECT_FALSE(Y4FacebookSsoManager::isFacebookSupported()) << "no app id: a window shows what headless shows";
    EXPECT_FALSE(flow->isAvailable());

    ::setenv("CORVO_FACEBOOK_APP_ID", "555000111", 1);
    // Support is not fixed at creation: the flow made before the variable was set becomes
    // available too.
    EXPECT_TRUE(Y4FacebookSsoManager::isFacebookSupported());
    EXPECT_TRUE(flow->isAvailable());
    FeedbackLog log;
    flow->authorizeWithFeedbackAndViewController(recordInto(log), nullptr);
    EXPECT_TRUE(flow->shouldShowAuthorizingView());
    EXPECT_TRUE(flow->canCancelAuthorization());
    runFor(1);
    // After one second of app time the login is still open, waiting for the browser, so there is
    // no end yet.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start"}));
    ASSERT_EQ(links->opened().size(), 1u) << "the login dialog reaches the desktop's browser";
    const std::string opened = links->opened().back();
    EXPECT_NE(opened.find("/dialog/oauth?client_id=555000111&"), std::string::npos) << opened;
    // S256 is the PKCE method that sends a SHA-256 hash of the verifier in place of the verifier.
    EXPECT_NE(opened.find("code_challenge_method=S256"), std::string::npos);

    flow->cancelAuthorizing();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"}));
    // A cancelled login leaves no token behind.
    EXPECT_FALSE(pf::SocialGraph::currentAccessToken());
}

} // namespace
