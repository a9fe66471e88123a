// The image flow factory: its default message group, its text lookups and the length rule of the
// micro-blogging services.
#include "Classes/Sharing/Factories/Y4ImageSharingFlowsFactory.h"

#include <nlohmann/json.hpp>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Sharing/Flows/Y4MailImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/SocialAccounts.h"
#include "support/TestEnv.h"

namespace {

// The factory draws on shared state: the promo texts in AppsGridNews, the mail service and the
// social accounts. All three are reset before each test, so a test sees just the texts and
// accounts it sets itself.
class Y4ImageSharingFlowsFactoryTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        AppsGridNews::resetSharedForTests();
        pf::MailComposeViewController::resetForTests();
        pf::SocialAccounts::resetForTests();
    }
    void TearDown() override {
        AppsGridNews::resetSharedForTests();
        pf::SocialAccounts::resetForTests();
        TestEnv::TearDown();
    }
    // Replaces the whole set of texts, which is laid out as group, then flow id, then text. Groups
    // from an earlier call do not remain.
    static void texts(const nlohmann::json& j) {
        AppsGridNews::sharedAppsGridNews()->setSharingPromoText(std::make_shared<const nlohmann::json>(j));
    }
    // Returns null when the factory made no flow with that id, so callers assert the result before
    // they use it.
    static std::shared_ptr<Y4SharingFlow> flowWithId(const std::vector<std::shared_ptr<Y4SharingFlow>>& flows,
                                                     const std::string& id) {
        for (const auto& f : flows)
            if (f->id() == id)
                return f;
        return nullptr;
    }
};

TEST_F(Y4ImageSharingFlowsFactoryTest, TheStandardFormReadsTheImageGroup) {
    // Both groups have a MAIL text, so a lookup in the wrong group would show in the message. The
    // form without a message key reads "image", and the subject has its own MAILSUBJECT entry
    // beside the message.
    texts({{"image", {{"MAIL", "Look at %s!"}, {"MAILSUBJECT", "A picture"}}}, {"poster", {{"MAIL", "The poster"}}}});
    auto mail = std::dynamic_pointer_cast<Y4MailImageSharingFlow>(flowWithId(
        Y4ImageSharingFlowsFactory::createStandardImageSharingFlowsForImagePathSubstituteMessageFacebookSsoManager(
            "/tmp/p.png", std::string("my parrot"), nullptr),
        "MAIL"));
    ASSERT_TRUE(mail);
    // The substitute takes the place of %s, so "Look at %s!" with "my parrot" becomes this text.
    EXPECT_EQ(mail->message(), "Look at my parrot!");
    EXPECT_EQ(mail->mailSubject(), "A picture");
    EXPECT_EQ(mail->shareFile(), "/tmp/p.png");

    auto poster =
        flowWithId(Y4ImageSharingFlowsFactory::
                       createStandardImageSharingFlowsForImagePathSubstituteMessageOfMessageKeyFacebookSsoManager(
                           "/tmp/p.png", std::nullopt, "poster", nullptr),
                   "MAIL");
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->message(), "The poster");
}

TEST_F(Y4ImageSharingFlowsFactoryTest, LookupsFallBackAndReplaceEveryPercentS) {
    EXPECT_EQ(Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKey("TW", "image"), std::nullopt) << "no texts";
    // When the group has no text for a flow, the "default" entry of the "default" group is used.
    // TW finds its own text here, while MAIL falls through to "all".
    texts({{"image", {{"TW", "%s and %s"}}}, {"default", {{"default", "all"}}}});
    // The plain lookup returns the text with each %s still in place. Only the form that takes a
    // substitute fills them in.
    EXPECT_EQ(Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKey("TW", "image"), "%s and %s");
    EXPECT_EQ(Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKey("MAIL", "image"), "all");
    EXPECT_EQ(Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKeyAndMessageSubtitute("TW", "image", "x"),
              "x and x");
    // Without a substitute each %s is simply removed, which leaves the spaces around "and".
    EXPECT_EQ(Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKeyAndMessageSubtitute("TW", "image", std::nullopt),
              " and ");
    // This set has no default group, so MAIL finds nothing. The substitute is not used as a
    // message of its own at this level.
    texts({{"image", {{"TW", "only"}}}});
    EXPECT_EQ(Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKeyAndMessageSubtitute("MAIL", "image", "x"),
              std::nullopt);
}

// A text longer than the service takes gives way to the substitute; length counts characters, so
// a text of two-byte letters at the limit stays.
struct ImageFactoryLengthCase {
    const char* name;
    const char* id;
    std::size_t characters;
    bool kept;
};

class Y4ImageSharingFlowsFactoryLengthTest : public Y4ImageSharingFlowsFactoryTest,
                                             public ::testing::WithParamInterface<ImageFactoryLengthCase> {};

TEST_P(Y4ImageSharingFlowsFactoryLengthTest, ALongTextGivesWayToTheSubstitute) {
    const ImageFactoryLengthCase& c = GetParam();
    // Both services get an account with access granted before the factory runs. Each case then
    // requires the flow for its id to be in the list.
    pf::writeFileAtomically(pf::SocialAccounts::filePath(), std::string(R"({"accounts": {
        "twitter": {"access": "granted", "accounts": [{"username": "@a"}]},
        "sinaweibo": {"access": "granted", "accounts": [{"username": "w"}]}}})"));
    std::string text;
    // Each letter takes two bytes, so 115 characters are 230 bytes. A count of bytes would wrongly
    // replace the texts that are meant to be kept.
    for (std::size_t i = 0; i < c.characters; ++i)
        text += "\xC3\xA9"; // é
    texts({{"image", {{c.id, text}}}});
    auto flow = flowWithId(
        Y4ImageSharingFlowsFactory::createStandardImageSharingFlowsForImagePathSubstituteMessageFacebookSsoManager(
            "/tmp/p.png", std::string("short"), nullptr),
        c.id);
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->message(), c.kept ? text : "short");
}

// Each service is tried at its limit and one character above it: 115 and 116 for TW, 140 and 141
// for SW. A change to either limit, or to the comparison, fails one of the pair.
INSTANTIATE_TEST_SUITE_P(Services, Y4ImageSharingFlowsFactoryLengthTest,
                         ::testing::Values(ImageFactoryLengthCase{"Twitter115Kept", "TW", 115, true},
                                           ImageFactoryLengthCase{"Twitter116Replaced", "TW", 116, false},
                                           ImageFactoryLengthCase{"Weibo140Kept", "SW", 140, true},
                                           ImageFactoryLengthCase{"Weibo141Replaced", "SW", 141, false}),
                         [](const ::testing::TestParamInfo<ImageFactoryLengthCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
