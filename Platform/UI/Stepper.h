#pragma once
// A stepper: a "-" and a "+" segment that move a value between a minimum and a maximum by a step,
// each tap sending ValueChanged; a segment at its limit is disabled. setValue() clamps and sends
// nothing. Owned by its superview; main thread only.
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/Control.h"

namespace pf {

class Button;

class Stepper : public Control {
public:
    static constexpr double kWidth = 94, kHeight = 29;

protected:
    friend class View;
    Stepper();
    explicit Stepper(const Rect& frame); // the size is always kWidth x kHeight

public:
    double value() const { return m_value; }
    void setValue(double value);
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double v);
    double stepValue() const { return m_step; }
    // Steps of 0 or less are refused (the step stays).
    void setStepValue(double v);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool v) { m_continuous = v; }
    Color tintColor() const { return m_tint; }
    void setTintColor(Color c);

    // What a tap on a segment does: one step down or up, then ValueChanged when the value moved.
    void decrement();
    void increment();
    const std::shared_ptr<Button>& decrementButton() const { return m_minus; }
    const std::shared_ptr<Button>& incrementButton() const { return m_plus; }

    Size sizeThatFits(Size) const override { return {kWidth, kHeight}; }

private:
    void build();
    void stepBy(double delta);
    void refresh();

    double m_value = 0, m_minimum = 0, m_maximum = 100, m_step = 1;
    bool m_continuous = true;
    Color m_tint = Color::rgb(0, 122, 255);
    std::shared_ptr<Button> m_minus, m_plus;
    Subscriptions m_actions;
};

} // namespace pf
