/*
 * Exercises the confirmation flow of Y4SettingsItemButton, from opening the popup to the
 * notification that follows an answer. The item is itself the dialog's delegate, so a tap on a
 * popup button ends in dialogButtonWithIndexSelected, which chooses the notification from the
 * button index and the popup's tag. The fixture counts both kinds of notification, and finds the
 * popup by searching the active overlay views.
 */
#include <gtest/gtest.h>

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "support/ShellTestEnv.h"

namespace {

class Y4SettingsItemButtonTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        addRootView();
        m_observers += pf::NotificationCenter::defaultCenter().observe(
            Y4SettingsItem::kSettingChangedNotification, nullptr, [this](const pf::Notification&) { ++m_changes; });
        m_observers += pf::NotificationCenter::defaultCenter().observe(
            Y4SettingsItemButton::kLoginDataResetNotification, nullptr, [this](const pf::Notification& n) {
                EXPECT_EQ(n.object, nullptr);
                ++m_resets;
            });
    }
    void TearDown() override {
        // The callbacks capture this, so they are cancelled before the environment is torn down
        // and the fixture is destroyed.
        m_observers.cancelAll();
        ShellTestEnv::TearDown();
    }
    // The alert popup shown over the key window, if any.
    std::shared_ptr<Y4AlertPopupDialog> shownDialog() const {
        const auto& overlays = Y4KeyOverlayView::allActiveWindowViews();
        // back() on an empty vector is undefined behaviour, so the case with no overlay returns
        // early. Null then means the same in both exits: no popup is showing.
        if (overlays.empty())
            return nullptr;
        for (const auto& v : overlays.back()->subviews())
            if (auto d = std::dynamic_pointer_cast<Y4AlertPopupDialog>(v))
                return d;
        return nullptr;
    }
    std::shared_ptr<Y4SettingsItemButton> item = Y4SettingsItemButton::settingWithKeyAndQuestionAndName(
        "clear_login_data", std::string("Sure?"), "Clear login data");
    int m_changes = 0;
    int m_resets = 0;
    pf::Subscriptions m_observers;
};

// The question appears as the app's alert popup; "no" posts the reset notice, "yes" announces the
// change, each once, and each answer closes the popup.
TEST_F(Y4SettingsItemButtonTest, TheConfirmationIsShownAndBothAnswersAct) {
    EXPECT_EQ(item->getCellReuseKey(), "ButtonCell");
    pf::HeadlessBackend backend;
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        // The counts start again for each answer, so the expected 1 and 0 belong to this round
        // alone.
        m_changes = m_resets = 0;
        item->showConfirmationDialog();
        auto dialog = shownDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title(), pf::localizedString("Facebook & YouTube"));
        EXPECT_EQ(dialog->subtitle(), "Sure?");
        // The "no" text comes first, which fixes the meaning of the indexes: 0 is no and 1 is yes.
        EXPECT_EQ(dialog->buttons(), (std::vector<std::string>{item->questionTextNo(), item->questionTextYes()}));
        EXPECT_EQ(dialog->tag(), Y4SettingsItemButton::kConfirmationDialogTag);
        // The cast converts the item to its delegate base before comparing, because a base
        // subobject may sit at another address than the item itself.
        EXPECT_EQ(dialog->delegate().get(), static_cast<Y4PopupDialogDelegate*>(item.get()));
        runFor(0.5); // the slide-up ends
        tapView(backend, index == 0 ? *dialog->button1() : *dialog->button2(), {10, 10});
        EXPECT_EQ(m_resets, index == 0 ? 1 : 0);
        EXPECT_EQ(m_changes, index == 0 ? 0 : 1);
        EXPECT_FALSE(shownDialog()) << "the answer closes the popup";
    }
}

// Only the confirmation popup's tag makes the first button post the reset notice.
TEST_F(Y4SettingsItemButtonTest, TheFirstButtonOfAnotherPopupDoesNothing) {
    auto other = pf::View::make<Y4AlertPopupDialog>(std::nullopt, "x");
    other->setTag(Y4AlertPopupDialog::kChildModeTag);
    // The delegate method is called directly, so this popup never has to be on screen. Index 0
    // posts nothing because of the foreign tag, while index 1 below announces the change whatever
    // the tag.
    item->dialogButtonWithIndexSelected(*other, 0);
    EXPECT_EQ(m_resets, 0);
    EXPECT_EQ(m_changes, 0);
    item->dialogButtonWithIndexSelected(*other, 1);
    EXPECT_EQ(m_changes, 1);
}

} // namespace
