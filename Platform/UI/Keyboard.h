#pragma once
// The on-screen keyboard and the text input that owns it. A text field or text view that
// becomes first responder shows the keyboard; typing (from the desktop backend's key events, a
// headless script or a test) goes to that responder. Linux has no on-screen keyboard, so its
// height is a setting: 264 points on a tablet and 216 on a phone unless set.
//
// Notices on the default center, object the keyboard, userInfo {"frameBegin": [x, y, w, h],
// "frameEnd": [x, y, w, h], "animationDuration": seconds} in screen coordinates:
// kWillShow before it appears (also when the responder changes while shown), kDidShow after,
// kWillHide and kDidHide likewise. One shared instance; main thread only.
#include <memory>
#include <string>

#include "Platform/Graphics/Geometry.h"

namespace pf {

class View;

// What a text input answers while it is first responder.
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // The return key: a new line for a text view, the end of editing for a text field.
    virtual void insertReturn() = 0;
    virtual bool resignFirstResponder() = 0;
};

class Keyboard {
public:
    static constexpr const char* kWillShowNotification = "pf.keyboard.willShow";
    static constexpr const char* kDidShowNotification = "pf.keyboard.didShow";
    static constexpr const char* kWillHideNotification = "pf.keyboard.willHide";
    static constexpr const char* kDidHideNotification = "pf.keyboard.didHide";
    static constexpr double kAnimationDuration = 0.25;

    static Keyboard& shared();

    double height() const;
    void setHeight(double points); // <= 0: the device's default
    bool isVisible() const { return m_visible; }
    // Where the keyboard is (or would be) on the screen: along the bottom, screen-wide.
    Rect frame() const;

    std::shared_ptr<View> firstResponder() const { return m_responder.lock(); }
    TextInput* firstResponderInput() const;

    // Typing into the first responder; nothing without one.
    void typeText(const std::string& text);
    void deleteBackward();
    void pressReturn();
    // Ends editing of whatever responder there is (hides the keyboard).
    void dismiss();

    // Text inputs report their own first-responder changes.
    void responderDidBegin(const std::shared_ptr<View>& responder, TextInput* input);
    void responderDidEnd(const View* responder);

    void resetForTests();

private:
    Keyboard() = default;
    void post(const char* name, const Rect& begin, const Rect& end);
    Rect hiddenFrame() const;

    double m_height = 0;
    bool m_visible = false;
    std::weak_ptr<View> m_responder;
    TextInput* m_input = nullptr;
    std::uint64_t m_generation = 0;
};

} // namespace pf
