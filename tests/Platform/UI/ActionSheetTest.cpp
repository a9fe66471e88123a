/*
 * Tests how an action sheet numbers its buttons and how it appears, reports a choice and goes
 * away. The fixture puts a host view in a key window, and the tests show a sheet there and move
 * time forward by hand. A journal acts as the sheet's delegate and keeps clicks and dismissals
 * apart, which lets a test see that one comes before the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class ActionSheetJournal : public ActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int index) override {
        clicked.push_back({sheet.tag(), index});
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int index) override { dismissed.push_back(index); }
    std::vector<std::pair<int, int>> clicked;
    std::vector<int> dismissed;
};

class ActionSheetTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = View::make<Window>();
        window->makeKeyAndVisible();
        host = View::make<View>(window->bounds());
        window->addSubview(host);
        journal = std::make_shared<ActionSheetJournal>();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<View> host;
    std::shared_ptr<ActionSheetJournal> journal;
};

TEST_F(ActionSheetTest, ButtonsRunDestructiveOthersThenCancel) {
    // Four buttons in index order: Delete 0, A 1, B 2, Cancel 3.
    auto sheet = View::make<ActionSheet>("Title", journal, "Cancel", "Delete", std::vector<std::string>{"A", "B"});
    EXPECT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "B");
    // An empty destructive title adds no button, so the others start at 0 and the destructive
    // index is -1.
    auto plain = View::make<ActionSheet>("", journal, "Cancel", "", std::vector<std::string>{"Launch Safari"});
    EXPECT_EQ(plain->firstOtherButtonIndex(), 0);
    EXPECT_EQ(plain->cancelButtonIndex(), 1);
    EXPECT_EQ(plain->destructiveButtonIndex(), -1);
}

TEST_F(ActionSheetTest, RisesFromTheBottomAndATapChoosesAndLowersIt) {
    auto sheet = View::make<ActionSheet>("", journal, "Cancel", "", std::vector<std::string>{"Launch Safari"});
    sheet->setTag(32000);
    sheet->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
    sheet->showInView(host);
    EXPECT_TRUE(sheet->isVisible());
    // The frame already holds the final resting place while the presentation frame is still on its
    // way up.
    const Rect panel = sheet->panel()->frame();
    EXPECT_EQ(panel.maxY(), host->bounds().height());
    EXPECT_EQ(sheet->panel()->backgroundColor().a, 0.8);
    runFor(ActionSheet::kAnimationDuration / 2);
    EXPECT_GT(sheet->panel()->presentationFrame().y(), panel.y()) << "still rising";
    // One and a half durations have now passed, so the button is at rest when its position is
    // converted for the tap.
    runFor(ActionSheet::kAnimationDuration);
    HeadlessBackend backend;
    auto button = sheet->buttonAtIndex(0);
    backend.tap(button->convertPointToView({10, 10}, nullptr));
    EXPECT_EQ(journal->clicked, (std::vector<std::pair<int, int>>{{32000, 0}}));
    // The click is reported at once, the dismissal after the sheet has gone down.
    EXPECT_TRUE(journal->dismissed.empty());
    runFor(ActionSheet::kAnimationDuration + 0.01);
    EXPECT_EQ(journal->dismissed, std::vector<int>{0});
    EXPECT_EQ(sheet->superview(), nullptr);
    sheet->dismissWithClickedButtonIndex(1, false); // no longer shown: nothing
    EXPECT_EQ(journal->clicked.size(), 1u);
}

} // namespace
