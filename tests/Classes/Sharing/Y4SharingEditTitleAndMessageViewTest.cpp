// The title and message editor's limits: UTF-8 bytes and no "<" or ">" for YouTube, characters and
// no limit for the others.
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"

#include <algorithm>
#include <cmath>

#include "Classes/Sharing/SharingTestSupport.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Keyboard.h"

using namespace sharingtest;

// Checks the editor at three levels: its static text rules on plain strings, the page's behaviour
// with the keyboard up, and the legal notice's layout, link and legibility. The rules take a flow
// and act on its id, "YT" being the one treated apart. The keyboard tests and the notice's layout
// and link tests take the editor from the sharing object after open(), while the legibility test
// builds a page by itself for each device. Device profile and keyboard height are global, so the
// fixtures that change them put them back.
struct LimitCase {
    const char* name;
    const char* id;
    std::string current;
    // The range to replace, here counted in bytes: "é" after 98 letters is location 98, length 2.
    std::size_t location, length;
    std::string replacement;
    std::size_t limit;
    bool blocked;
};

class Y4SharingEditTitleAndMessageViewTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Y4SharingEditTitleAndMessageViewTest, Limits) {
    const LimitCase& c = GetParam();
    ScriptedFlow flow(c.id);
    // What counts is the length after the edit. With 98 letters and "é", 100 bytes stand in the
    // field; taking out 2 and adding "xy" gives 100 again, so the edit passes at a limit of 100.
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::shouldBlockReplacementForFlow(
                  c.current, c.location, c.length, c.replacement, flow, c.limit,
                  &Y4SharingEditTitleAndMessageView::calculateTitleLengthForFlow),
              c.blocked);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::shouldBlockReplacementForFlow(
                  c.current, c.location, c.length, c.replacement, flow, c.limit,
                  &Y4SharingEditTitleAndMessageView::calculateMessageLengthForFlow),
              c.blocked);
}

// The limit itself is allowed: 99 + 1 = 100 passes and 100 + 1 = 101 does not. The angle bracket
// cases have limit 0, which means none, so nothing but the character rule can refuse them. The
// same 99 letters plus "é" make 101 for YouTube and 100 for the other flow, which shows the two
// ways of counting.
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

TEST(Y4SharingEditTitleAndMessageViewLimitTest, OkIsBlockedForATitleWithoutText) {
    EXPECT_TRUE(Y4SharingEditTitleAndMessageView::shouldBlockOkButtonForTitleText(""));
    EXPECT_TRUE(Y4SharingEditTitleAndMessageView::shouldBlockOkButtonForTitleText(" \t "));
    EXPECT_FALSE(Y4SharingEditTitleAndMessageView::shouldBlockOkButtonForTitleText(" a "));
    EXPECT_FALSE(Y4SharingEditTitleAndMessageView::shouldBlockOkButtonForTitleText("\xC3\xA9"));
}

TEST(Y4SharingEditTitleAndMessageViewLimitTest, LimitsByFlow) {
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(ScriptedFlow("YT")), 100u);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxMessageLengthForFlow(ScriptedFlow("YT")), 5000u);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(ScriptedFlow("FB")), 0u);
}

// The editor and the on-screen keyboard: the page moves out of the way while it is up, and OK or
// close wait until it has gone.
class Y4SharingEditTitleAndMessageViewKeyboardTest : public SharingFixture {
protected:
    // The order counts: edit and the title are set before open(), and choosing the flow then
    // brings up the message state, which the tests start from.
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
        // The keyboard is one shared object, so a height left at 600 would reach the next test.
        pf::Keyboard::shared().setHeight(0);
        SharingFixture::TearDown();
    }
    void typeIntoMessage() {
        editor->messageView()->becomeFirstResponder();
        // One second of run loop lets the page finish moving, so the frames read next are final
        // ones.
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
    // How far the keyboard reaches over the OK button's lower edge plus a margin of 20. On a page
    // 768 high with that edge at 700, 768 - 720 leaves 48 below, so the page has to rise by 600 -
    // 48 = 552.
    const double overlap = keyboard - (rest.height() - (editor->okButton()->frame().maxY() + 20));
    typeIntoMessage();
    EXPECT_TRUE(editor->viewMovedByKeyboard());
    EXPECT_DOUBLE_EQ(editor->frame().y(), rest.y() - std::max(0.0, overlap));
    // With no overlap the expected shift would be 0, and a page that stayed put would pass; this
    // rules that out.
    ASSERT_GT(overlap, 0);
    editor->hideKeyboard();
    runFor(1);
    EXPECT_FALSE(editor->viewMovedByKeyboard());
    EXPECT_EQ(editor->frame(), rest);
}

TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, OkWaitsForTheKeyboardToGo) {
    typeIntoMessage();
    // The tap sends the keyboard away and keeps the OK for later; the state is read before the run
    // loop turns, so it must not have changed yet.
    editor->okButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(current(), sharing->editMessageState()) << "not while the keyboard is going";
    // With all three buttons disabled, a second tap cannot start another action during the wait.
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

// The scripted flow has no title of its own, so the page appears with an empty title field.
TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, OkIsEnabledExactlyWhileTheTitleHasText) {
    auto field = editor->titleField();
    ASSERT_EQ(field->text(), "");
    EXPECT_FALSE(editor->okButton()->isEnabled()) << "appearing does not enable OK for an empty title";
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText(" ");
    EXPECT_FALSE(editor->okButton()->isEnabled());
    field->insertText("P");
    EXPECT_TRUE(editor->okButton()->isEnabled());
    // The text is back to a lone blank, so OK must be judged again on deleting as well as on
    // typing.
    field->deleteBackward();
    EXPECT_FALSE(editor->okButton()->isEnabled());
}

TEST_F(Y4SharingEditTitleAndMessageViewKeyboardTest, WithoutTheKeyboardOkActsAtOnce) {
    editor->okButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    // No run loop turn comes in between: the change has to happen inside the tap itself.
    EXPECT_NE(current(), sharing->editMessageState());
}

// YouTube's legal notice: under the OK button exactly while the YouTube flow is shown, its link
// opening the terms, the message box giving it room.
class Y4SharingEditTitleAndMessageViewNoticeTest : public SharingFixture {};

TEST_F(Y4SharingEditTitleAndMessageViewNoticeTest, YouTubeGetsTheNoticeAndAnotherFlowRestoresThePage) {
    auto youTube = std::make_shared<ScriptedFlow>("YT");
    youTube->edit = true;
    youTube->setVideoTitle(std::string("My parrot"));
    auto facebook = std::make_shared<ScriptedFlow>("FB");
    facebook->edit = true;
    open({youTube, facebook});
    auto editor = std::dynamic_pointer_cast<Y4SharingEditTitleAndMessageView>(sharing->editMessageView());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(pf::Device::isPad());
    editor->updateView(facebook);
    ASSERT_FALSE(editor->privacyText());
    const pf::Rect background = editor->backgroundView()->frame(), box = editor->messageView()->frame();
    const pf::Rect boxBackground = editor->messageBackgroundView()->frame();
    const pf::Point ok = editor->okButton()->center();

    editor->updateView(youTube);
    const auto notice = editor->privacyText();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->superview(), editor);
    EXPECT_DOUBLE_EQ(editor->backgroundView()->frame().height(), background.height() + 40);
    // The box gives up a quarter of its height, 200 becoming 150 for instance, while the panel
    // gains 40 and the OK button's centre stands at 535 below the panel's top instead of the 570
    // it has without the notice.
    EXPECT_DOUBLE_EQ(editor->messageView()->frame().height(), box.height() * 0.75);
    EXPECT_DOUBLE_EQ(editor->messageBackgroundView()->frame().height(), boxBackground.height() * 0.75);
    EXPECT_DOUBLE_EQ(editor->okButton()->center().x, background.midX());
    EXPECT_DOUBLE_EQ(editor->okButton()->center().y, background.y() + 535);
    EXPECT_EQ(notice->frame(), pf::Rect(box.x(), editor->okButton()->frame().y() + 105, box.width(), 90));
    EXPECT_FALSE(notice->isEditable());
    EXPECT_EQ(notice->textAlignment(), pf::TextAlignment::Center);
    // The font fills the view: one point more would not fit.
    EXPECT_LE(notice->contentHeight(), notice->bounds().height());
    const pf::Font font = notice->font();
    // Trying the next size up shows that the font is the largest that fits, not merely one that
    // fits. The old font goes back afterwards for the checks below.
    notice->setFont(font.withSize(font.pointSize() + 1));
    EXPECT_GT(notice->contentHeight(), notice->bounds().height());
    notice->setFont(font);
    // The terms address is linked where it first stands.
    const std::string url = Y4SharingEditTitleAndMessageView::kYouTubeTermsUrl;
    ASSERT_EQ(notice->links().size(), 1u);
    EXPECT_EQ(notice->links()[0].url, url);
    EXPECT_EQ(notice->text().substr(notice->links()[0].range.location, notice->links()[0].range.length), url);
    EXPECT_NE(notice->text().find("Please be sure not to violate"), std::string::npos);

    // Showing YouTube again keeps the one notice; another flow takes it away and restores the page.
    editor->updateView(youTube);
    EXPECT_EQ(editor->privacyText(), notice);
    editor->updateView(facebook);
    EXPECT_FALSE(editor->privacyText());
    // The local pointer keeps the notice alive, so its removal from the page can be seen.
    EXPECT_FALSE(notice->superview());
    EXPECT_EQ(editor->backgroundView()->frame(), background);
    EXPECT_DOUBLE_EQ(editor->messageView()->frame().height(), box.height());
    EXPECT_DOUBLE_EQ(editor->okButton()->center().y, background.y() + 570);
    EXPECT_DOUBLE_EQ(editor->okButton()->center().x, ok.x);
}

TEST_F(Y4SharingEditTitleAndMessageViewNoticeTest, TappingTheTermsOpensThemAndTheRestOfTheTextDoesNot) {
    auto youTube = std::make_shared<ScriptedFlow>("YT");
    youTube->edit = true;
    youTube->setVideoTitle(std::string("My parrot"));
    open({youTube});
    fire(Y4SharingActionFlowChosen, youTube);
    auto editor = std::dynamic_pointer_cast<Y4SharingEditTitleAndMessageView>(sharing->editMessageView());
    ASSERT_TRUE(editor && editor->privacyText());
    const auto notice = editor->privacyText();
    // The list belongs to the shared application and may hold earlier entries, so later checks
    // compare with this count and not with zero.
    const std::size_t opened = pf::Application::shared().openedURLs().size();
    pf::HeadlessBackend backend;
    // The first line is plain notice text.
    tapView(backend, *notice, {notice->bounds().width() / 2, 12});
    // Leaves time for a delayed opening to show up; without it, an unchanged count might only mean
    // "not yet".
    runFor(0.1);
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), opened);
    // Find a point on the link by walking the view's lines.
    bool tapped = false;
    // Where the link falls depends on the fitted font and the line breaks, so the view is searched
    // in small steps. Both loops stop at the first opening, which makes the last URL in the list
    // the one to check.
    for (double y = 4; y < notice->bounds().height() && !tapped; y += 2)
        for (double x = 4; x < notice->bounds().width() && !tapped; x += 4) {
            tapView(backend, *notice, {x, y});
            tapped = pf::Application::shared().openedURLs().size() > opened;
        }
    ASSERT_TRUE(tapped);
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), Y4SharingEditTitleAndMessageView::kYouTubeTermsUrl);
}

// The notice's white text is readable on the pad's panel: every pixel of the panel behind it gives
// white a contrast of at least 4.5:1.
struct NoticeArtCase {
    const char* name;
    pf::DeviceProfile profile;
};

class Y4SharingEditTitleAndMessageViewNoticeArtTest : public SharingFixture,
                                                      public ::testing::WithParamInterface<NoticeArtCase> {
protected:
    void TearDown() override {
        pf::Device::setProfile(pf::DeviceProfile::Tablet);
        SharingFixture::TearDown();
    }
    // Relative luminance of an sRGB colour.
    static double luminance(const pf::Color& c) {
        // Turns an sRGB channel from 0 to 1 back into linear light; 0.5 becomes about 0.214, so
        // weighing the raw values would misjudge mid tones.
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    }
};

TEST_P(Y4SharingEditTitleAndMessageViewNoticeArtTest, WhiteTextStandsOutFromThePanelBehindIt) {
    pf::Device::setProfile(GetParam().profile);
    // Profile and bundle are set before the page is made, since its layout and panel picture
    // depend on them.
    pf::Sandbox::setBundlePath(pf::Sandbox::buildBundlePath()); // the app's own artwork
    auto youTube = std::make_shared<ScriptedFlow>("YT");
    youTube->edit = true;
    auto editor = pf::View::make<Y4SharingEditTitleAndMessageView>();
    const pf::Size screen{pf::Device::current().screenWidth, pf::Device::current().screenHeight};
    editor->loadViewWithFrame({0, 0, screen.width, screen.height});
    editor->updateView(youTube);
    ASSERT_TRUE(editor->privacyText());
    EXPECT_EQ(editor->privacyText()->textColor(), pf::Color::white());
    // A notice with a background of its own stands on that, else on the panel behind it.
    if (const pf::Color own = editor->privacyText()->backgroundColor(); own.a > 0) {
        // A see-through background would let the panel mix in, and the colour measured would not
        // be the one seen.
        EXPECT_EQ(own.a, 1.0);
        // White has luminance 1, hence the 1.05 on top. A ratio of 4.5 holds up to a background
        // luminance of 1.05 / 4.5 - 0.05, about 0.183.
        EXPECT_GE(1.05 / (luminance(own) + 0.05), 4.5);
        return;
    }
    const auto panel = editor->backgroundView()->image();
    ASSERT_TRUE(panel) << "the bundle's panel";
    const pf::Rect bg = editor->backgroundView()->frame(), notice = editor->privacyText()->frame();
    // The notice must lie wholly on the panel, or the pixel loop below would read outside the
    // picture. The far corner is taken one point in, so it does not fall on the edge itself.
    ASSERT_TRUE(bg.contains(notice.origin) && bg.contains({notice.maxX() - 1, notice.maxY() - 1}));
    // The image view stretches the panel over its frame.
    const double sx = panel->pixelWidth() / bg.width(), sy = panel->pixelHeight() / bg.height();
    // White contrasts least with the brightest pixel, so the maximum settles it for the whole
    // area. On pure black it stays 0, and the ratio is 21.
    double brightest = 0;
    pf::Point at;
    // Page points become panel pixels: subtract the panel's origin, then scale. With a picture 600
    // pixels high on a frame of 300 points the scale is 2, and a notice 20 points down starts at
    // pixel row 40.
    for (int y = static_cast<int>((notice.y() - bg.y()) * sy); y < static_cast<int>((notice.maxY() - bg.y()) * sy); ++y)
        for (int x = static_cast<int>((notice.x() - bg.x()) * sx); x < static_cast<int>((notice.maxX() - bg.x()) * sx);
             ++x)
            if (const double l = luminance(panel->pixelColor(x, y)); l > brightest) {
                brightest = l;
                at = {double(x), double(y)};
            }
    EXPECT_GE(1.05 / (brightest + 0.05), 4.5)
        << "at panel pixel " << at.x << ", " << at.y << " of " << panel->pixelWidth() << " x " << panel->pixelHeight()
        << "; notice " << notice.y() << " to " << notice.maxY() << " on a panel " << bg.y() << " to " << bg.maxY();
}

INSTANTIATE_TEST_SUITE_P(Devices, Y4SharingEditTitleAndMessageViewNoticeArtTest,
                         ::testing::Values(NoticeArtCase{"Pad", pf::DeviceProfile::Tablet},
                                           NoticeArtCase{"Phone", pf::DeviceProfile::Phone},
                                           NoticeArtCase{"RetinaPhone", pf::DeviceProfile::RetinaPhone},
                                           NoticeArtCase{"TallPhone", pf::DeviceProfile::TallPhone}),
                         [](const ::testing::TestParamInfo<NoticeArtCase>& info) {
                             // GoogleTest builds the test's name from this, so the names must be
                             // unique and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(Y4SharingEditTitleAndMessageViewLinkTest, OnlyTheFirstLiteralOccurrenceIsLinked) {
    const auto linked = Y4SharingEditTitleAndMessageView::linkedStringFromFullString("a x.y b x.y", "x.y", "https://t");
    ASSERT_EQ(linked.links.size(), 1u);
    EXPECT_EQ(linked.links[0].range.location, 2u);
    EXPECT_EQ(linked.links[0].range.length, 3u);
    // A text that is not found gives no link at all, not one with an empty range.
    EXPECT_TRUE(Y4SharingEditTitleAndMessageView::linkedStringFromFullString("abc", "x", "u").links.empty());
}
