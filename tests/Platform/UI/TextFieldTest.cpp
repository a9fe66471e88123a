/*
 * Checks how a text field, a text view and the shared keyboard work together. Becoming first
 * responder, by tap or by call, ties an input to the keyboard; typed text then goes to that input,
 * and the keyboard announces showing and hiding through the notification centre. The fixture logs
 * those notices in order and keeps the latest end frame. The keyboard is one shared object, so it
 * is reset both before and after each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class TextFieldTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        Keyboard::shared().resetForTests();
        window = View::make<Window>();
        window->makeKeyAndVisible();
        field = View::make<TextField>(Rect(10, 10, 200, 40));
        window->addSubview(field);
        // The four names feed one list in posting order, so a test can see what came between two
        // notices.
        for (const char* name : {Keyboard::kWillShowNotification, Keyboard::kDidShowNotification,
                                 Keyboard::kWillHideNotification, Keyboard::kDidHideNotification})
            NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) {
                notices.push_back(n.name);
                // A notice without frameEnd leaves an empty array here.
                lastEnd = n.userInfo().value("frameEnd", nlohmann::json::array());
            });
    }
    void TearDown() override {
        Keyboard::shared().resetForTests();
        UiTestEnv::TearDown();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    std::vector<std::string> notices;
    nlohmann::json lastEnd;
};

// A tap starts editing: the keyboard's notices carry its frame, the height being a setting.
TEST_F(TextFieldTest, TapShowsTheKeyboardWithItsConfiguredHeight) {
    Keyboard::shared().setHeight(300);
    HeadlessBackend backend;
    backend.tap({50, 30});
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(Keyboard::shared().firstResponder(), field);
    // Only the will-show notice comes with the tap; the did-show waits until the animation's time
    // has passed.
    ASSERT_EQ(notices, std::vector<std::string>{Keyboard::kWillShowNotification});
    // Left, top, width and height on a 768 by 1024 screen: the top edge lies at 724.
    EXPECT_EQ(lastEnd, nlohmann::json::array({0, 1024 - 300, 768, 300}));
    runFor(Keyboard::kAnimationDuration);
    EXPECT_EQ(notices.back(), Keyboard::kDidShowNotification);
    field->resignFirstResponder();
    runFor(Keyboard::kAnimationDuration);
    EXPECT_EQ(notices, (std::vector<std::string>{Keyboard::kWillShowNotification, Keyboard::kDidShowNotification,
                                                 Keyboard::kWillHideNotification, Keyboard::kDidHideNotification}));
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

// No height is set here, so it comes from the device profile and changes with it at once.
TEST_F(TextFieldTest, DefaultHeightFollowsTheDevice) {
    EXPECT_EQ(Keyboard::shared().height(), 264);
    Device::setProfile(DeviceProfile::Phone);
    EXPECT_EQ(Keyboard::shared().height(), 216);
}

TEST_F(TextFieldTest, TypingGoesThroughTheDelegate) {
    struct Delegate : TextFieldDelegate {
        int returns = 0;
        bool textFieldShouldChangeCharacters(TextField&, std::size_t, std::size_t, const std::string& r) override {
            return r != "!";
        }
        bool textFieldShouldReturn(TextField& f) override {
            ++returns;
            f.resignFirstResponder();
            return true;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    field->setDelegate(delegate);
    int changes = 0;
    field->addTarget(this, ControlEvent::EditingChanged, [&] { ++changes; });
    // Without a first responder the text is dropped, not kept for the field that takes over later.
    Keyboard::shared().typeText("no responder yet");
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(field->becomeFirstResponder());
    Keyboard::shared().typeText("h\xC3\xA9");
    Keyboard::shared().typeText("!");
    Keyboard::shared().deleteBackward(); // removes the whole two-byte character
    EXPECT_EQ(field->text(), "h");
    // One report for the two characters typed in a single call and one for the deletion; the
    // refused "!" makes none.
    EXPECT_EQ(changes, 2);
    // Reaches the delegate once, and the delegate's own resignFirstResponder() call ends the
    // editing.
    Keyboard::shared().pressReturn();
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_FALSE(field->isEditing());
}

// Passing the keyboard from one input to another keeps it up: no hide in between.
TEST_F(TextFieldTest, SwitchingResponderKeepsTheKeyboard) {
    auto view = View::make<TextView>(Rect(10, 100, 300, 200));
    window->addSubview(view);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // No time has run, so no did-show is in the list; the second input announces itself with a
    // will-show of its own.
    EXPECT_EQ(notices, (std::vector<std::string>{Keyboard::kWillShowNotification, Keyboard::kWillShowNotification}));
    Keyboard::shared().typeText("line");
    // In a text view the return key adds a line break to the text.
    Keyboard::shared().pressReturn();
    Keyboard::shared().typeText("next");
    EXPECT_EQ(view->text(), "line\nnext");
    // An input that can no longer be edited gives up the keyboard, and isVisible() turns false
    // before any time has passed.
    view->setEditable(false);
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

} // namespace
