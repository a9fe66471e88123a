/*
 * Tracks which text input has the keyboard, passes typing on to it and posts the show and hide
 * notices. Inputs report through responderDidBegin() and responderDidEnd(); both update the shared
 * state first, post the "will" notice at once and schedule the "did" notice for the end of the
 * animation. A generation counter, raised by each change, silences scheduled notices that have
 * been overtaken.
 */
#include "Platform/UI/Keyboard.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

namespace pf {

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

double Keyboard::height() const {
    if (m_height > 0)
        return m_height;
    return Device::isPad() ? 264 : 216;
}

void Keyboard::setHeight(double points) {
    // Stored as 0, a height of zero or less makes height() fall back to the device's default.
    m_height = points > 0 ? points : 0;
}

Rect Keyboard::frame() const {
    const Rect s = Screen::main().bounds();
    return {0, s.height() - height(), s.width(), height()};
}

// Same size as frame(), just below the screen: on a screen 480 high with a 216 keyboard, frame()
// starts at y 264 and this at 480.
Rect Keyboard::hiddenFrame() const {
    const Rect s = Screen::main().bounds();
    return {0, s.height(), s.width(), height()};
}

TextInput* Keyboard::firstResponderInput() const {
    // m_input is a raw pointer, so it is answered only while the weak reference shows that its
    // view still exists.
    return m_responder.lock() ? m_input : nullptr;
}

void Keyboard::typeText(const std::string& text) {
    if (auto* input = firstResponderInput())
        input->insertText(text);
}

void Keyboard::deleteBackward() {
    if (auto* input = firstResponderInput())
        input->deleteBackward();
}

void Keyboard::pressReturn() {
    if (auto* input = firstResponderInput())
        input->insertReturn();
}

// Changes no state itself: the keyboard hides when the input reports back through
// responderDidEnd().
void Keyboard::dismiss() {
    if (auto* input = firstResponderInput())
        input->resignFirstResponder();
}

void Keyboard::post(const char* name, const Rect& begin, const Rect& end) {
    const auto rect = [](const Rect& r) { return nlohmann::json::array({r.x(), r.y(), r.width(), r.height()}); };
    NotificationCenter::defaultCenter().post(name, this,
                                             nlohmann::json{{"frameBegin", rect(begin)},
                                                            {"frameEnd", rect(end)},
                                                            {"animationDuration", kAnimationDuration}});
}

void Keyboard::responderDidBegin(const std::shared_ptr<View>& responder, TextInput* input) {
    auto previous = m_responder.lock();
    TextInput* previousInput = m_input;
    // The new responder is recorded before the old one resigns. The old one's responderDidEnd()
    // then finds another live responder in place and returns early; in the other order the
    // keyboard would hide and show again.
    m_responder = responder;
    m_input = input;
    // One responder at a time; the keyboard stays up while it passes from one to the next.
    if (previous && previous != responder && previousInput)
        previousInput->resignFirstResponder();
    const bool wasVisible = m_visible;
    m_visible = true;
    const std::uint64_t generation = ++m_generation;
    post(kWillShowNotification, wasVisible ? frame() : hiddenFrame(), frame());
    // The keyboard slides in over the animation's time; the "did" notice follows it.
    RunLoop::main().schedule(kAnimationDuration, [this, generation] {
        if (generation == m_generation && m_visible)
            post(kDidShowNotification, hiddenFrame(), frame());
    });
}

void Keyboard::responderDidEnd(const View* responder) {
    // A late report from a view that is no longer the responder is ignored. If the recorded
    // responder has already been destroyed, the report is accepted and the keyboard hides.
    if (m_responder.lock().get() != responder && !m_responder.expired())
        return;
    m_responder.reset();
    m_input = nullptr;
    if (!m_visible)
        return;
    m_visible = false;
    // If an input begins 0.1 s after this, the counter has moved on when the timer fires at 0.25
    // s, and no "did hide" is posted.
    const std::uint64_t generation = ++m_generation;
    post(kWillHideNotification, frame(), hiddenFrame());
    RunLoop::main().schedule(kAnimationDuration, [this, generation] {
        if (generation == m_generation && !m_visible)
            post(kDidHideNotification, frame(), hiddenFrame());
    });
}

void Keyboard::resetForTests() {
    m_height = 0;
    m_visible = false;
    m_responder.reset();
    m_input = nullptr;
    // Notices still scheduled from before the reset now find a different generation and stay
    // silent.
    ++m_generation;
}

} // namespace pf
