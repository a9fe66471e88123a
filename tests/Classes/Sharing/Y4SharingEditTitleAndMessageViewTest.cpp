// The title and message editor's limits: UTF-8 bytes and no "<" or ">" for YouTube, characters and
// no limit for the others.
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"

#include "Classes/Sharing/SharingTestSupport.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Keyboard.h"

using namespace sharingtest;

struct LimitCase {
    const char* name;
    const char* id;
    std::string current;
    std::size_t location, length;
    std::string replacement;
    std::size_t limit;
    bool blocked;
};

class Y4SharingEditTitleAndMessageViewTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Y4SharingEditTitleAndMessageViewTest, Limits) {
    const LimitCase& c = GetParam();
    ScriptedFlow flow(c.id);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::shouldBlockReplacementForFlow(c.current, c.location, c.length,
                                                                              c.replacement, flow, c.limit),
              c.blocked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Y4SharingEditTitleAndMessageViewTest,
    ::testing::Values(LimitCase{"AsciiToTheLimit", "YT", std::string(99, 'a'), 99, 0, "b", 100, false},
                      LimitCase{"AsciiOverTheLimit", "YT", std::string(100, 'a'), 100, 0, "b", 100, true},
                      // "é" is two bytes: 99 bytes + 2 passes 100.
                      LimitCase{"TwoByteLetterCountsTwice", "YT", std::string(99, 'a'), 99, 0, "\xC3\xA9", 100, true},
                      LimitCase{"ReplacingFreesItsBytes", "YT", std::string(98, 'a') + "\xC3\xA9", 98, 2, "xy", 100,
                                false},
                      LimitCase{"AngleBracketRefusedForYouTube", "YT", "", 0, 0, "<b>", 0, true},
                      LimitCase{"AngleBracketFineElsewhere", "FB", "", 0, 0, "<b>", 0, false},
                      LimitCase{"OthersCountCharacters", "FB", std::string(99, 'a'), 99, 0, "\xC3\xA9", 100, false},
                      LimitCase{"NoLimit", "FB", std::string(6000, 'a'), 6000, 0, "a", 0, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(Y4SharingEditTitleAndMessageViewLimitTest, LimitsByFlow) {
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(ScriptedFlow("YT")), 100u);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxMessageLengthForFlow(ScriptedFlow("YT")), 5000u);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(ScriptedFlow("FB")), 0u);
}

// The editor and the on-screen keyboard: the page moves out of the way while it is up, and OK or
// close wait until it has gone.
class Y4SharingEditTitleAndMessageViewKeyboardTest : public SharingFixture {
protected:
    void SetUp() override {
        SharingFixture::SetUp();
        flow = std::make_shared<ScriptedFlow>("FB");
        flow->edit = true;
        flow->setVideoTitle(std::string("My parrot"));
        open({flow});
        fire(Y4SharingActionFlowChosen, flow);
        editor = std::dynamic_pointer_cast<Y4SharingEditTitleAndMessageView>(sharing->editMessageView());
        // Tall enough to reach the OK button whatever the panel's picture.
        pf::Keyboard::shared().setHeight(600);
    }
    void TearDown() override {
        pf::Keyboard::shared().setHeight(0);
        SharingFixture::TearDown();
    }
    void typeIntoMessage() {
        editor->messageView()->becomeFirstResponder();
        runFor(1);
    }
    std::shared_ptr<ScriptedFlow> flow;
    std::shared_ptr<Y4SharingEditTitleAndMessageView> editor;
};

TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, ThePageRisesAboveTheKeyboardAndComesBack) {
    ASSERT_EQ(current(), sharing->editMessageState());
    ASSERT_TRUE(editor);
    const pf::Rect rest = editor->frame();
    const double keyboard = 600;
    const double overlap = keyboard - (rest.height() - (editor->okButton()->frame().maxY() + 20));
    typeIntoMessage();
    EXPECT_TRUE(editor->viewMovedByKeyboard());
    EXPECT_DOUBLE_EQ(editor->frame().y(), rest.y() - std::max(0.0, overlap));
    ASSERT_GT(overlap, 0);
    editor->hideKeyboard();
    runFor(1);
    EXPECT_FALSE(editor->viewMovedByKeyboard());
    EXPECT_EQ(editor->frame(), rest);
}

TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, OkWaitsForTheKeyboardToGo) {
    typeIntoMessage();
    editor->okButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(current(), sharing->editMessageState()) << "not while the keyboard is going";
    EXPECT_FALSE(editor->okButton()->isEnabled());
    EXPECT_FALSE(editor->closeButton()->isEnabled());
    EXPECT_FALSE(editor->backgroundButton()->isEnabled());
    runFor(1);
    EXPECT_NE(current(), sharing->editMessageState()) << "then the OK goes through";
}

TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, CloseWaitsForTheKeyboardToo) {
    typeIntoMessage();
    editor->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(current(), sharing->editMessageState());
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
}

TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, WithoutTheKeyboardOkActsAtOnce) {
    editor->okButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_NE(current(), sharing->editMessageState());
}
