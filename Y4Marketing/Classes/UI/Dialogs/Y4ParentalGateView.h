#pragma once
// The parental gate: a full-screen view that lets an adult through before a protected action. It
// shows three numbers as localised words and a keypad 0..5; the three digits typed in order pass, a
// wrong third digit, the close button or a tap beside the popup fail. Every ending is reported as
// "dialog-exit"/"dialog-grownups". The owner gets the result through Y4ParentalGateViewDelegate and
// removes the gate. Held by its superview (or its owner); main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
}
class Y4Label;
class Y4ParentalGateView;

class Y4ParentalGateViewDelegate {
public:
    virtual ~Y4ParentalGateViewDelegate() = default;
    virtual void gateWaySuccess() {}
    // The gate was closed or answered wrongly. An owner answering this one gets only it; the default
    // hands over to the form without argument.
    virtual void gateWayFailiureWithGate(Y4ParentalGateView& /*gate*/) { gateWayFailiure(); }
    virtual void gateWayFailiure() {}
};

class Y4ParentalGateView : public pf::View {
protected:
    friend class pf::View;
    explicit Y4ParentalGateView(const pf::Rect& frame) : pf::View(frame) {}

public:
    // A gate of the real screen's size with the owner as delegate, set up and ready to show.
    static std::shared_ptr<Y4ParentalGateView> makeFullScreen(std::weak_ptr<Y4ParentalGateViewDelegate> delegate);

    std::shared_ptr<Y4ParentalGateViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4ParentalGateViewDelegate> d) { m_delegate = std::move(d); }
    // Builds the whole gate and draws the three numbers; once, before showing it.
    void viewSetUp();

    std::string generateRandomizedNumbersString();
    std::string getRundomNumber();
    void clearNumbers();
    void btnPressed(const std::string& digit);
    void numberEntered();
    bool doesNumbersMatchWords(const std::vector<std::string>& digits) const;
    void numbersMatch();
    void closePressed();

    // Plain properties: a replaced field or button is the one the gate reads and shows or hides
    // from then on; it is not put into the gate's layout.
    bool numbersDidNotMatch() const { return m_numbersDidNotMatch; }
    void setNumbersDidNotMatch(bool v) { m_numbersDidNotMatch = v; }
    const std::vector<std::string>& generatedNumbers() const { return m_generatedNumbers; }
    void setGeneratedNumbers(std::vector<std::string> words) { m_generatedNumbers = std::move(words); }
    const std::shared_ptr<Y4Label>& selectedNumbers() const { return m_selectedNumbers; }
    void setSelectedNumbers(std::shared_ptr<Y4Label> label) { m_selectedNumbers = std::move(label); }
    const std::map<std::string, std::string>& numbers() const { return m_numbers; }
    void setNumbers(std::map<std::string, std::string> numbers) { m_numbers = std::move(numbers); }
    const std::shared_ptr<pf::Button>& clear() const { return m_clear; }
    void setClear(std::shared_ptr<pf::Button> button) { m_clear = std::move(button); }
    // The digits typed so far (split from the field's text).
    std::vector<std::string> typedDigits() const;
    // The popup card, the keys "0".."5" and the close button (for tests and scripts).
    const std::shared_ptr<pf::View>& popup() const { return m_popup; }
    std::shared_ptr<pf::Button> keyForDigit(int digit) const;
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }

    // The source of the drawn numbers (any unsigned value; the gate takes it modulo 6).
    static void setRandomSource(std::function<unsigned()> source);

private:
    std::weak_ptr<Y4ParentalGateViewDelegate> m_delegate;
    std::vector<std::string> m_generatedNumbers;
    std::shared_ptr<Y4Label> m_selectedNumbers;
    std::map<std::string, std::string> m_numbers;
    std::shared_ptr<pf::Button> m_clear;
    std::shared_ptr<pf::View> m_popup;
    std::shared_ptr<pf::Button> m_closeButton;
    std::vector<std::shared_ptr<pf::Button>> m_keys;
    bool m_numbersDidNotMatch = false;
    pf::Subscriptions m_actions;
};
