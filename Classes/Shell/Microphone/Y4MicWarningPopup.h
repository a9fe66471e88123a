#pragma once
// The microphone popup: a card with the parrot's icon, a message and one button. Asking (state
// 0) it says "I need microphone access to hear you!" with "OK" and stays until pressed; warning
// (state 1) it says "I can’t hear you! I need microphone access." with "FIX IT", shows a cross
// over the icon and closes itself after 3 s or on any touch. It covers the real screen with a
// clear background. Its overlay owns it; main thread only.
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"

class Y4Label;

// The owner's side of the popup. The popup asks answers...() before it sends an operation; an
// owner that implements an operation answers true (the default).
class Y4MicWarningPopupDelegate {
public:
    virtual ~Y4MicWarningPopupDelegate() = default;
    virtual void micPopupButtonPressed() {}
    virtual void closeMicPopup() {}
    virtual bool answersMicPopupButtonPressed() const { return true; }
    virtual bool answersCloseMicPopup() const { return true; }
};

class Y4MicWarningPopup : public pf::View {
public:
    static constexpr double kAutoCloseDelay = 3.0;
    static constexpr int kStateAsk = 0;
    static constexpr int kStateWarn = 1;

    // initWithState: builds the popup and schedules its closePopup after kAutoCloseDelay.
    static std::shared_ptr<Y4MicWarningPopup> initWithState(int state);
    ~Y4MicWarningPopup() override;

    void buttonPressed();
    void closePopup();
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;

    Y4MicWarningPopupDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4MicWarningPopupDelegate* d) { m_delegate = d; }
    int currentState() const { return m_currentState; }
    void setCurrentState(int s) { m_currentState = s; }

    std::shared_ptr<pf::ImageView> panel() const { return m_panel; }
    std::shared_ptr<pf::Button> button() const { return m_button; }
    std::shared_ptr<Y4Label> messageLabel() const { return m_message; }
    std::shared_ptr<pf::ImageView> crossView() const { return m_cross; }

protected:
    explicit Y4MicWarningPopup(int state);
    friend class pf::View;

private:
    void layout();

    Y4MicWarningPopupDelegate* m_delegate = nullptr; // not owned; the owner clears it before it goes
    int m_currentState;
    std::shared_ptr<pf::ImageView> m_panel;
    std::shared_ptr<pf::Button> m_button;
    std::shared_ptr<Y4Label> m_message;
    std::shared_ptr<pf::ImageView> m_cross;
    pf::Subscription m_autoClose;
    pf::Subscription m_buttonAction;
};

// The button of the microphone popups: "mic_push_button.png", blue bold 17-point title with 10
// points of inset that shrinks to fit, at the bottom-right corner of the panel.
std::shared_ptr<pf::Button> makeMicPopupButton(const pf::Rect& panelBounds, const std::string& title);
