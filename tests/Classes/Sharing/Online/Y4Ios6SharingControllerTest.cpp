// The system composers and the flows over them: the text, image and link the composer gets, how the
// user's answer ends the publish, who takes the composer away, the idle timer, and availability;
// then the device's account store (access answers, the OAuth echo) and the Facebook video flow that
// uploads with the device account's token.
#include "Classes/Sharing/Online/Y4Ios6SharingController.h"

#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Classes/Sharing/Online/Y4Ios6AccountHelper.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Online/Y4TwitterAccountHelper.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/SocialComposer.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "support/ShellTestEnv.h"
#include "support/SlowBuild.h"

using namespace sharingtest;
using pf::SocialComposeResult;
using pf::SocialComposeViewController;

namespace {

// Accounts for three services, with access granted. Both Twitter secrets contain the word secret,
// which lets the echo test search for either of them at once.
constexpr const char* kAllAccounts = R"({"accounts": {
  "facebook": {"access": "granted", "accounts": [{"username": "ana", "token": "device-fb-token"}]},
  "twitter": {"access": "granted", "consumerKey": "ck", "consumerSecret": "cs-secret",
              "accounts": [{"username": "@ana", "token": "tw-token", "tokenSecret": "tw-secret"}]},
  "sinaweibo": {"access": "granted", "accounts": [{"username": "ana"}]}}})";

// Fixture for tests that need a presenter on screen and device accounts. Composers and accounts
// keep process-wide state, so both are reset before and after; the accounts file then starts with
// access granted everywhere, and a test narrows it by writing its own.
class ComposerTestBase : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        SocialComposeViewController::resetForTests();
        pf::SocialAccounts::resetForTests();
        presenter = pf::ViewController::make<Y4ViewController>();
        // The presenter has to be in the window, since the composers are presented from it.
        window->setRootViewController(presenter);
        accounts(kAllAccounts);
    }
    void TearDown() override {
        SocialComposeViewController::resetForTests();
        pf::SocialAccounts::resetForTests();
        presenter.reset();
        ShellTestEnv::TearDown();
    }
    // Replaces the whole file, so services left out of json are gone, not merged with the earlier
    // ones.
    void accounts(const std::string& json) { pf::writeFileAtomically(pf::SocialAccounts::filePath(), json); }
    // Null when nothing is presented or when the presented controller is of another kind.
    std::shared_ptr<SocialComposeViewController> composer() const {
        return std::dynamic_pointer_cast<SocialComposeViewController>(presenter->presentedViewController());
    }

    std::shared_ptr<Y4ViewController> presenter;
};

class Y4Ios6SharingControllerTest : public ComposerTestBase {};

TEST_F(Y4Ios6SharingControllerTest, TheLinkFlowFillsTheComposerAndEndsByTheUsersAnswer) {
    auto flow = std::make_shared<Y4TwitterIos6TextSharingFlow>();
    ASSERT_TRUE(flow->isAvailable());
    flow->setMessage("Look at my parrot");
    flow->setShareLink("http://v.test/watch?v=1");
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
    EXPECT_EQ(log.calls, std::vector<std::string>{"start"}) << "before the composer shows";
    runFor(1);
    // Holding c keeps the dismissed composer readable for writtenPath and reserves its address for
    // the comparison at the end.
    auto c = composer();
    ASSERT_TRUE(c);
    // The flow adds a space after the message; the link is handed over as an item of its own.
    EXPECT_EQ(c->initialText(), "Look at my parrot ");
    EXPECT_EQ(c->urls(), std::vector<std::string>{"http://v.test/watch?v=1"});
    EXPECT_TRUE(c->images().empty());
    // Acts for the user. The loop then needs time to take the composer away and end the flow.
    c->post();
    runFor(1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(presenter->presentedViewController()) << "the presenter took the tweet composer away";
    EXPECT_TRUE(pf::fileExists(c->writtenPath()));
    EXPECT_FALSE(flow->shouldShowPublishingView());

    // Anything but a post (here the user's cancel) ends as a cancel, never an error.
    FeedbackLog second;
    // Gives the composer its answer ahead of time, so it has to come before the publish.
    SocialComposeViewController::scriptResult(SocialComposeResult::Cancelled);
    flow->publishWithFeedbackAndViewController(recordInto(second), presenter);
    runFor(2);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_NE(composer(), c) << "every post gets a fresh composer";
}

TEST_F(Y4Ios6SharingControllerTest, ImageFlowsAttachTheImageAndOnlyTheFacebookComposerLeavesByItself) {
    const std::string image = pf::joinPath(pf::Sandbox::tmpPath(), "shot.png");
    // A real PNG, 4 by 3 pixels, so the width checked later shows that this picture was attached.
    ASSERT_TRUE(pf::Image::filled(4, 3, pf::Color::rgb(200, 10, 10))->writePng(image));
    struct Case {
        std::shared_ptr<Y4AbstractImageSharingFlow> flow;
        pf::SocialService service;
    } cases[] = {{std::make_shared<Y4FacebookIos6ImageSharingFlow>(), pf::SocialService::Facebook},
                 {std::make_shared<Y4SinaWeiboImageSharingFlow>(), pf::SocialService::SinaWeibo},
                 {std::make_shared<Y4TwitterIos5ImageSharingFlow>(), pf::SocialService::Twitter}};
    for (auto& [flow, service] : cases) {
        SCOPED_TRACE(flow->className());
        flow->setShareFile(image);
        flow->setMessage("Hi");
        FeedbackLog log;
        // Set again in each pass, before the composer is made.
        SocialComposeViewController::scriptResult(SocialComposeResult::Done);
        flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
        // Long enough for the composer to appear and short enough that the scripted answer has not
        // taken it away yet.
        runFor(0.01);
        auto c = composer();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->serviceType(), service);
        EXPECT_EQ(c->initialText(), "Hi ");
        ASSERT_EQ(c->images().size(), 1u);
        EXPECT_EQ(c->images()[0]->pixelWidth(), 4);
        EXPECT_TRUE(c->urls().empty());
        runFor(2);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
        EXPECT_FALSE(presenter->presentedViewController());
    }
    // An unreadable image gives a composer without one.
    auto flow = std::make_shared<Y4TwitterIos6ImageSharingFlow>();
    flow->setShareFile("/nonexistent.png");
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
    runFor(1);
    ASSERT_TRUE(composer());
    EXPECT_TRUE(composer()->images().empty());
}

TEST_F(Y4Ios6SharingControllerTest, TheIdleTimerRunsWhileTheComposerIsUpAndIsRestoredAfter) {
    // Both starting values are tried: restoring must give back the earlier setting, not a fixed
    // one.
    for (bool disabledBefore : {true, false}) {
        pf::Application::shared().setIdleTimerDisabled(disabledBefore);
        Y4Ios6SharingController controller(2);
        // Starts as true so that the later false proves the handler was called.
        bool posted = true;
        controller.postStatusWithUrlViewControllerCompletionHandler("t", std::nullopt, presenter,
                                                                    [&](bool p) { posted = p; });
        runFor(1);
        // With disabledBefore true, for example, the flag goes from true to false while the
        // composer is up, then back to true.
        EXPECT_FALSE(pf::Application::shared().isIdleTimerDisabled());
        composer()->cancel();
        // The flag is restored and the handler called within this run, so controller and posted
        // must live until after it.
        runFor(1);
        EXPECT_FALSE(posted);
        EXPECT_EQ(pf::Application::shared().isIdleTimerDisabled(), disabledBefore);
    }
}

TEST_F(Y4Ios6SharingControllerTest, AvailabilityFollowsTheDevicesAccounts) {
    Y4Ios6SharingController unknown(4);
    EXPECT_THROW(
        {
            try {
                // EXPECT_THROW sees the type alone, so the message is checked in the inner catch
                // and the exception thrown on for the outer check.
                unknown.createComposeViewController();
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Unknown service type 4");
                throw;
            }
        },
        std::invalid_argument);

    Y4Ios6SharingController twitter(2);
    EXPECT_TRUE(twitter.isAvailable());
    // No post has been made: asking for availability is enough to leave a composer behind.
    EXPECT_TRUE(twitter.composeController()) << "kept for the next post";

    // Facebook is listed without an account and Twitter is not listed; neither counts as
    // available.
    accounts(R"({"accounts": {"facebook": {"accounts": []}}})");
    EXPECT_FALSE(std::make_shared<Y4TwitterIos6TextSharingFlow>()->isAvailable());
    EXPECT_FALSE(std::make_shared<Y4TwitterIos5TextSharingFlow>()->isAvailable());
    EXPECT_FALSE(std::make_shared<Y4FacebookIos6TextSharingFlow>()->isAvailable());
    // A missing file means a device without composers, not an error.
    pf::removeAll(pf::SocialAccounts::filePath());
    EXPECT_FALSE(Y4Ios6SharingController(3).isAvailable()) << "no composers at all";
}

class Y4TwitterSharingControllerTest : public ComposerTestBase {};

TEST_F(Y4TwitterSharingControllerTest, EveryPostGetsAFreshComposerAndANilLinkAddsNone) {
    Y4TwitterSharingController controller;
    ASSERT_TRUE(controller.isAvailable());
    std::vector<bool> results;
    // Null at first, so the comparison below says something from the second pass on.
    std::shared_ptr<SocialComposeViewController> first;
    for (int i = 0; i < 2; ++i) {
        controller.postStatusWithUrlViewControllerCompletionHandler("Hi", std::nullopt, presenter,
                                                                    [&](bool posted) { results.push_back(posted); });
        runFor(1);
        auto c = composer();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->initialText(), "Hi ");
        EXPECT_TRUE(c->urls().empty());
        EXPECT_NE(c, first);
        // Keeps the first composer alive, so the second cannot get the same address by chance.
        first = c;
        c->post();
        runFor(1);
        EXPECT_FALSE(presenter->presentedViewController()) << "taken away by the presenter";
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

// ---- The device's account store -------------------------------------------------------------------

class Y4Ios6AccountHelperTest : public ComposerTestBase {
protected:
    // Writes the same access answer for both services, asks through the helper of the given type
    // and returns the feedback calls. access is pasted in as raw JSON, so a string needs its own
    // quotes: "denied" with them, 3 without. An error is added as its domain and code, as in
    // pf.accounts 3.
    std::vector<std::string> ask(unsigned type, const std::string& access) {
        accounts(R"({"accounts": {"facebook": {"access": )" + access + R"(, "accounts": [{"token": "t"}]},
                                 "twitter": {"access": )" +
                 access + R"(, "accounts": [{"token": "t"}]}}})");
        Y4Ios6AccountHelper helper(type);
        FeedbackLog log;
        helper.requestAccessWithOptionsAndFeedback({{"permissions", {"email"}}}, recordInto(log));
        // The helper is local, so the answer has to arrive before the return.
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
        if (log.error)
            log.calls.push_back(log.error->domain + " " + std::to_string(log.error->code));
        return log.calls;
    }
};

TEST_F(Y4Ios6AccountHelperTest, AccessAnswersEndTheFeedbackOnTheMainQueue) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ask(1, R"("granted")"), (V{"start", "finish"}));
    EXPECT_EQ(ask(1, R"("denied")"), (V{"start", "cancel"})) << "the user's refusal (code 7) is not an error";
    // A refusal without an error gets the helper's own domain and code 1; a number in the file
    // comes back as the code of a pf.accounts error.
    EXPECT_EQ(ask(2, R"("refused")"), (V{"start", "error", "Y4Ios6AccountAccessErrorDomain 1"}));
    EXPECT_EQ(ask(2, "3"), (V{"start", "error", "pf.accounts 3"}));
}

TEST_F(Y4Ios6AccountHelperTest, AccountsAppearOnlyOnceAccessIsGranted) {
    Y4Ios6AccountHelper helper(2);
    // The order matters: accessGranted() creates the store that hasAccountStore() then reports.
    EXPECT_FALSE(helper.hasAccountStore());
    EXPECT_FALSE(helper.accessGranted());
    EXPECT_TRUE(helper.hasAccountStore());
    EXPECT_FALSE(helper.requestTwitterOAuthData()) << "no account, no echo";
    FeedbackLog log;
    helper.requestAccessWithOptionsAndFeedback(nullptr, recordInto(log));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_TRUE(helper.accessGranted());

    const auto echo = helper.requestTwitterOAuthData();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->verifyUrl(), Y4SharingConfig::twitterApiUrl() + "/1.1/account/verify_credentials.json");
    // rfind with position 0 can match at the very start alone, so this is a starts-with check.
    EXPECT_EQ(echo->echo().rfind("OAuth ", 0), 0u);
    // The signature and the nonce change from request to request, so just their names are checked.
    for (const char* part : {"oauth_consumer_key=\"ck\"", "oauth_token=\"tw-token\"",
                             "oauth_signature_method=\"HMAC-SHA1\"", "oauth_signature=\"", "oauth_nonce=\""})
        EXPECT_NE(echo->echo().find(part), std::string::npos) << part;
    EXPECT_EQ(echo->echo().find("secret"), std::string::npos) << "the secrets sign, they are not sent";

    // Type 3 is accepted by the sharing controller but not by the account helper.
    EXPECT_THROW(Y4Ios6AccountHelper(3).available(), std::invalid_argument);
}

TEST_F(Y4Ios6AccountHelperTest, TheOlderTwitterHelperAcceptsAnEmptyListBeforeVersion7) {
    // Access is refused and the list is empty, so a true answer at 6.1 cannot come from an
    // account.
    accounts(R"({"accounts": {"twitter": {"access": "refused", "accounts": []}}})");
    auto facts = pf::Device::current();
    facts.systemVersion = "6.1";
    pf::Device::setFacts(facts);
    Y4TwitterAccountHelper helper;
    EXPECT_TRUE(helper.available());
    facts.systemVersion = "7.1";
    pf::Device::setFacts(facts);
    // The same helper object answers differently after the change, so the version is read on the
    // call, not at construction.
    EXPECT_FALSE(helper.available());

    FeedbackLog log;
    // The same refused answer ends as an error in Y4Ios6AccountHelper but as a cancel here.
    helper.requestAccessWithFeedback(recordInto(log));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "cancel"})) << "a refusal without an error";
}

// ---- Facebook video through the device account -----------------------------------------------------

class Y4FacebookIos6VideoSharingFlowTest : public ComposerTestBase {
protected:
    void SetUp() override {
        ComposerTestBase::SetUp();
        peer = std::make_unique<OnlinePeer>();
        flow = std::make_shared<Y4FacebookIos6VideoSharingFlow>();
        // The path is set before the file is written because the next line takes it from the flow.
        flow->setShareFile(pf::joinPath(pf::Sandbox::tmpPath(), "AR_Video.mp4"));
        pf::writeFileAtomically(flow->shareFile(), std::string(3000, 'v'));
        flow->setVideoTitle("Corvo");
        flow->setMessage("Watch this");
    }
    void TearDown() override {
        // The flow goes before the peer it may still be uploading to.
        flow.reset();
        peer.reset();
        ComposerTestBase::TearDown();
    }
    // Runs the authorization to its end; a refusal or an error ends it too, so the caller checks
    // log.
    void authorize(FeedbackLog& log) {
        flow->authorizeWithFeedbackAndViewController(recordInto(log), presenter);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    }
    std::unique_ptr<OnlinePeer> peer;
    std::shared_ptr<Y4FacebookIos6VideoSharingFlow> flow;
};

TEST_F(Y4FacebookIos6VideoSharingFlowTest, AuthorisesInTwoStepsThenUploadsWithTheAccountsToken) {
    EXPECT_TRUE(flow->isAvailable());
    FeedbackLog auth;
    authorize(auth);
    // Two starts because access is asked for twice; the success of the first step is not reported
    // as a finish.
    EXPECT_EQ(auth.calls, (std::vector<std::string>{"start", "start", "finish"}));
    const auto options = pf::SocialAccounts::requestedOptions(pf::SocialService::Facebook);
    ASSERT_EQ(options.size(), 2u);
    // The first request asks for the email permission with the app id, the second for publishing,
    // together with an audience.
    EXPECT_EQ(options[0]["permissions"], nlohmann::json({"email"}));
    EXPECT_EQ(options[0]["appId"], Y4SharingConfig::facebookAppId());
    EXPECT_EQ(options[1]["permissions"], nlohmann::json({"publish_actions"}));
    EXPECT_EQ(options[1]["audience"], "friends");

    peer->on("POST /me/videos", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":"777"})", "application/json");
    });
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return log.ended(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
    const std::string link = Y4SharingConfig::facebookWebUrl() + "/photo.php?v=777";
    EXPECT_EQ(std::any_cast<std::string>(log.result), link);
    EXPECT_EQ(flow->shareLink(), link);
    EXPECT_FALSE(flow->postHelper());
    const auto r = peer->requestsTo("/me/videos").at(0);
    // Comes from the Facebook account in kAllAccounts, not from an SDK session.
    EXPECT_EQ(r.files.find("access_token")->second.content, "device-fb-token");
    EXPECT_EQ(r.files.find("title")->second.content, "Corvo");
    EXPECT_EQ(r.files.find("description")->second.content, "Watch this");

    pf::PlistDict saved;
    flow->saveDataToDictionary(saved);
    // A new flow object gets the link back from the saved dictionary alone.
    auto restored = std::make_shared<Y4FacebookIos6VideoSharingFlow>();
    restored->restoreDataFromDictionary(saved);
    EXPECT_EQ(restored->shareLink(), link);
}

TEST_F(Y4FacebookIos6VideoSharingFlowTest, RefusalsAndMissingAccountsEndWithoutAnUpload) {
    // The account has a token, yet access is denied, so the token must not be used.
    accounts(R"({"accounts": {"facebook": {"access": "denied", "accounts": [{"token": "x"}]}}})");
    FeedbackLog auth;
    authorize(auth);
    EXPECT_EQ(auth.calls, (std::vector<std::string>{"start", "cancel"}));
    // The refusal stops the sequence: the second request, for publishing, is not made.
    EXPECT_EQ(pf::SocialAccounts::requestedOptions(pf::SocialService::Facebook).size(), 1u);

    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
    runFor(1);
    // A publish without access still starts, then ends in an error before any upload.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "error"}));
    EXPECT_TRUE(peer->requestsTo("/me/videos").empty());
}

} // namespace
