// The flows' common base: the upload and comment operations the screen never asks for, and the
// class tests that match a flow to a class name stored across a restart.
#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"

#include "Classes/Sharing/Flows/Y4MailTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4TestSharingFlow.h"
#include "support/TestEnv.h"

namespace {

class Y4AbstractSharingFlowTest : public corvo::test::TestEnv {};

// Y4TestSharingFlow is used as a concrete flow through which the base's answers can be reached.
TEST_F(Y4AbstractSharingFlowTest, UploadingAndCommentsAreNotSupportedByTheBase) {
    Y4TestSharingFlow flow;
    EXPECT_FALSE(flow.shouldUpload());
    EXPECT_THROW(flow.uploadWithFeedback(nullptr), Y4SharingFlowUnsupportedOperationException);
    // Cancelling is harmless even though uploading throws, so a caller need not ask shouldUpload()
    // before it cancels.
    EXPECT_NO_THROW(flow.cancelUploading());
    EXPECT_THROW(flow.setComment("nice"), Y4SharingFlowUnsupportedOperationException);
    EXPECT_THROW(flow.createTemplateComment(), Y4SharingFlowUnsupportedOperationException);
}

// One row of the class table; name becomes part of the test's name, so it must be unique and hold
// only characters GoogleTest accepts there.
struct FlowKindCase {
    const char* name;
    std::string className;
    bool video; // asked of the mail video flow, else of the Twitter link flow
    bool matches;
};

class Y4AbstractSharingFlowKindTest : public Y4AbstractSharingFlowTest,
                                      public ::testing::WithParamInterface<FlowKindCase> {};

TEST_P(Y4AbstractSharingFlowKindTest, AFlowIsOfItsClassAndOfEveryBase) {
    const FlowKindCase& c = GetParam();
    // Held through the interface, so the answer comes from the object's real class and not from
    // the pointer's type.
    std::shared_ptr<Y4SharingFlow> flow;
    if (c.video)
        flow = std::make_shared<Y4MailVideoSharingFlow>();
    else
        flow = std::make_shared<Y4TwitterIos5TextSharingFlow>();
    EXPECT_EQ(flow->isKindOfClass(c.className), c.matches);
}

// The rows go up the chain and then sideways: the mail video flow matches itself, the video base
// and the common base, but not the mail text flow, although both are mail flows. The Twitter flow
// repeats this on the text side, and an empty name matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Classes, Y4AbstractSharingFlowKindTest,
    ::testing::Values(FlowKindCase{"OwnClass", "Y4MailVideoSharingFlow", true, true},
                      FlowKindCase{"ContentBase", "Y4AbstractVideoSharingFlow", true, true},
                      FlowKindCase{"CommonBase", "Y4AbstractSharingFlow", true, true},
                      FlowKindCase{"SiblingClass", "Y4MailTextSharingFlow", true, false},
                      FlowKindCase{"OtherContentBase", "Y4AbstractTextSharingFlow", true, false},
                      FlowKindCase{"ComposerFlowOwnClass", "Y4TwitterIos5TextSharingFlow", false, true},
                      FlowKindCase{"ComposerFlowBase", "Y4AbstractTextSharingFlow", false, true},
                      FlowKindCase{"ComposerFlowNotAVideo", "Y4AbstractVideoSharingFlow", false, false},
                      FlowKindCase{"EmptyName", "", true, false}),
    [](const ::testing::TestParamInfo<FlowKindCase>& info) { return std::string(info.param.name); });

} // namespace
