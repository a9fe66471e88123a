// The flow factories: orders, availability, and the server's texts with their fallbacks.
#include "Classes/Sharing/Factories/Y4VideoSharingFlowsFactory.h"
#include "Classes/Sharing/Flows/Y4YouTubeVideoSharingFlow.h"

#include <nlohmann/json.hpp>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/AppsGridNews.h"
#include "Classes/Sharing/Factories/Y4ImageSharingFlowsFactory.h"
#include "Classes/Sharing/Factories/Y4TextSharingFlowsFactory.h"
#include "Classes/Sharing/Flows/Y4MailTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/SocialAccounts.h"
#include "support/TestEnv.h"

namespace {

// Reduces a list of flows to their ids in list order, so that one vector comparison covers which
// flows are present, their order and repeats.
std::vector<std::string> ids(const std::vector<std::shared_ptr<Y4SharingFlow>>& flows) {
    std::vector<std::string> out;
    for (const auto& f : flows)
        out.push_back(f->id());
    return out;
}

// The news grid, the recording and the mail composer hold state shared by the whole process. Each
// test therefore starts from a reset, or the texts and switches set by one would decide the flows
// seen by the next.
class Y4VideoSharingFlowsFactoryTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        // The base environment comes up first and goes down last, so the shared objects are reset
        // while it is in place.
        TestEnv::SetUp();
        setAppSampleRate(22050);
        AppsGridNews::resetSharedForTests();
        AnimRecording::releaseSharedRecording();
        // One test below leaves mail switched off, while others expect a MAIL flow, so the
        // composer has to be put back before each test.
        pf::MailComposeViewController::resetForTests();
    }
    void TearDown() override {
        AppsGridNews::resetSharedForTests();
        AnimRecording::releaseSharedRecording();
        TestEnv::TearDown();
    }
    // Stores the texts in the shared grid, where the factories look them up. The outer keys are
    // groups such as "video" or "default"; inside a group, a flow id or text key leads to the
    // string.
    static void texts(const nlohmann::json& j) {
        AppsGridNews::sharedAppsGridNews()->setSharingPromoText(std::make_shared<const nlohmann::json>(j));
    }
    // Builds a new list on every call, so a change of availability or texts between two calls
    // shows up in the second one.
    static std::vector<std::shared_ptr<Y4SharingFlow>> videoFlows() {
        return Y4VideoSharingFlowsFactory::
            createStandardVideoSharingFlowsWithNiceVideoFileNameYouTubeKeywordsFacebookSsoManager("Parlino.mp4", "kw",
                                                                                                  nullptr);
    }
};

TEST_F(Y4VideoSharingFlowsFactoryTest, DefaultOrderKeepsOnlyTheAvailableFlows) {
    // Facebook is listed but has no app on this device.
    auto flows = videoFlows();
    // The order is checked before the casts below, which pick flows by position.
    EXPECT_EQ(ids(flows), (std::vector<std::string>{"PHOTOS", "MAIL", "YT"}));
    auto yt = std::dynamic_pointer_cast<Y4YouTubeVideoSharingFlow>(flows[2]);
    ASSERT_TRUE(yt);
    EXPECT_EQ(yt->category(), "Entertainment");
    EXPECT_EQ(yt->keywords(), "kw");
    EXPECT_TRUE(yt->gaeReporter());
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4PhotosVideoSharingFlow>(flows[0]));
    auto mail = std::dynamic_pointer_cast<Y4MailVideoSharingFlow>(flows[1]);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->niceShareFileName(), "Parlino.mp4");
    // No texts are set in this test, so this is the built-in title.
    EXPECT_EQ(flows[0]->videoTitle(), "Video");

    // Whether mail can be sent is asked while the list is being built: MAIL drops out of the new
    // list and the remaining flows keep their order.
    pf::MailComposeViewController::setCanSendMailForTests(false);
    EXPECT_EQ(ids(videoFlows()), (std::vector<std::string>{"PHOTOS", "YT"}));
}

TEST_F(Y4VideoSharingFlowsFactoryTest, TextsFallBackToTheGroupDefaultThenTheDefaultGroup) {
    // PHOTOS has no entry in the video group, so its message is that group's default, while MAIL
    // finds its own. MAILSUBJECT stands only in the default group, yet "video default" is found
    // first. VIDEOTITLE is present but blank, which gives the built-in title and not the group's
    // default.
    texts({{"video", {{"MAIL", "mail text"}, {"default", "video default"}, {"VIDEOTITLE", "   "}}},
           {"default", {{"MAILSUBJECT", "subject"}, {"default", "all default"}}}});
    auto flows = videoFlows();
    ASSERT_EQ(flows.size(), 3u);
    EXPECT_EQ(flows[0]->message(), "video default");
    EXPECT_EQ(flows[1]->message(), "mail text");
    EXPECT_EQ(std::dynamic_pointer_cast<Y4MailVideoSharingFlow>(flows[1])->mailSubject(), "video default")
        << "the group's default comes before the default group";
    EXPECT_EQ(flows[0]->videoTitle(), "Video") << "a blank title";
    // This lookup goes by exact key in the default group. An unknown key gives no value, not the
    // "all default" text that stands beside it.
    EXPECT_EQ(Y4VideoSharingFlowsFactory::findPlaceholderMessageForFlowId("MAILSUBJECT"), "subject");
    EXPECT_EQ(Y4VideoSharingFlowsFactory::findPlaceholderMessageForFlowId("nothing"), std::nullopt);
}

TEST_F(Y4VideoSharingFlowsFactoryTest, LinkFlowsPutTheLinkForEveryPercentS) {
    texts({{"videoLink", {{"MAIL", "See %s and %s"}, {"MAILSUBJECT", "Link"}}}});
    auto flows =
        Y4TextSharingFlowsFactory::createStandardLinkSharingFlowsWithVideoTitleLinkLinkPictureUrlFacebookSsoManager(
            "title", "https://example.test/v", std::nullopt, nullptr);
    // No social accounts are written in this test, and MAIL is the only link flow left. The assert
    // guards the access to flows[0].
    ASSERT_EQ(ids(flows), std::vector<std::string>{"MAIL"});
    auto mail = std::dynamic_pointer_cast<Y4MailTextSharingFlow>(flows[0]);
    EXPECT_EQ(mail->message(), "See https://example.test/v and https://example.test/v");
    EXPECT_EQ(mail->mailSubject(), "Link");
    EXPECT_EQ(mail->shareLink(), "https://example.test/v");
    // Without a substitute each %s becomes empty text. "See %s and %s" keeps the spaces on both
    // sides of the first gap, hence the two spaces in "See  and ".
    EXPECT_EQ(Y4TextSharingFlowsFactory::findMessageForFlowIdAndMessageSubtitute("MAIL", std::nullopt), "See  and ");
}

TEST_F(Y4VideoSharingFlowsFactoryTest, AGivenOrderRulesUnknownIdsAreSkippedAndRepeatsKept) {
    auto image = Y4ImageSharingFlowsFactory::
        createImageSharingFlowsForImagePathWithSubstituteMessageOfMessageKeyAndWithFacebookSsoManager(
            {"MAIL", "XX", "PHOTOS", "TEST", "PHOTOS"}, "/tmp/x.png", std::nullopt, "image", nullptr);
    // Five ids give four flows: XX is dropped without leaving a gap, and PHOTOS appears at both of
    // its places because repeats are not merged.
    EXPECT_EQ(ids(image), (std::vector<std::string>{"MAIL", "PHOTOS", "TEST", "PHOTOS"}));
}

TEST_F(Y4VideoSharingFlowsFactoryTest, TheDevicesAccountsDecideTheFacebookAndTwitterFlows) {
    auto sso = std::make_shared<Y4FacebookSsoManager>();
    // Both lambdas build their lists afresh, so each check below sees the account file and the
    // switch as they are at that moment.
    auto linkFlows = [&] {
        return Y4TextSharingFlowsFactory::
            createStandardLinkSharingFlowsWithVideoTitleLinkLinkPictureUrlFacebookSsoManager("t", "https://v.test/1",
                                                                                             std::nullopt, sso);
    };
    // Both kinds of Facebook flow carry the id FB, so only the dynamic type tells which one was
    // chosen. A list without FB gives null, and the casts in the checks then fail as well.
    auto videoFb = [&]() -> std::shared_ptr<Y4SharingFlow> {
        for (const auto& f : Y4VideoSharingFlowsFactory::
                 createStandardVideoSharingFlowsWithNiceVideoFileNameYouTubeKeywordsFacebookSsoManager("P.mp4", "kw",
                                                                                                       sso))
            if (f->id() == "FB")
                return f;
        return nullptr;
    };
    // This file describes the device: which apps it has, and the access and accounts for each
    // network. It has to be written before a list is built, since the factories choose their flows
    // by it.
    pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"apps": ["fb"], "accounts": {
        "facebook": {"access": "granted", "accounts": [{"token": "t"}]},
        "twitter": {"access": "granted", "accounts": [{"username": "@a"}]}}})"));
    auto flows = linkFlows();
    ASSERT_EQ(ids(flows), (std::vector<std::string>{"MAIL", "FB", "TW"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4FacebookTextSharingFlow>(flows[1])) << "the server switch is off";
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4TwitterIos6TextSharingFlow>(flows[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4FacebookVideoSharingFlow>(videoFb()));

    // The switch arrives as the string "true" in the grid's JSON. With a granted Facebook account
    // on the device, it moves both the link and the video list to their Ios6 flow, still under the
    // id FB.
    AppsGridNews::sharedAppGrid()->updateAppsGridWithJSONDictIsCachedData({{"iOSFBSharing", "true"}}, true);
    // Index 1 is FB, as the order MAIL, FB, TW was checked above.
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4FacebookIos6TextSharingFlow>(linkFlows()[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4FacebookIos6VideoSharingFlow>(videoFb()));

    // Without a Twitter account on the device neither Twitter flow is offered.
    pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"apps": ["fb"]})"));
    // Rewriting the file removes the accounts but keeps the fb app, and the switch is still on. TW
    // disappears while FB stays, now as the plain flow: the switch alone does not bring the Ios6
    // one.
    EXPECT_EQ(ids(linkFlows()), (std::vector<std::string>{"MAIL", "FB"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4FacebookVideoSharingFlow>(videoFb())) << "the client library's flow";
}

TEST_F(Y4VideoSharingFlowsFactoryTest, APlainAppsGridGivesTheClientLibrarysFacebookFlow) {
    // A grid that is not the app's own has no system-sharing switch: it counts as off.
    Y4AppsGrid::setSharedAppsGrid(std::make_shared<Y4AppsGrid>());
    // The accessor for the app's own grid gives null when the shared grid is of the base type. The
    // rest of the test depends on this, so it is asserted first.
    ASSERT_FALSE(AppsGridNews::sharedAppGrid());
    pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"apps": ["fb"]})"));
    auto flows = Y4VideoSharingFlowsFactory::
        createStandardVideoSharingFlowsWithNiceVideoFileNameYouTubeKeywordsFacebookSsoManager(
            "P.mp4", "kw", std::make_shared<Y4FacebookSsoManager>());
    // With the fb app present, FB takes its place between MAIL and YT, the place left out in the
    // default order test.
    EXPECT_EQ(ids(flows), (std::vector<std::string>{"PHOTOS", "MAIL", "FB", "YT"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4FacebookVideoSharingFlow>(flows[2]));
}

} // namespace
