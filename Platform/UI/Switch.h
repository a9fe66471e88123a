#pragma once
// An on/off switch: a tap flips it and sends ValueChanged; setOn() does not. Owned by its
// superview; main thread only.
#include "Platform/UI/Control.h"

namespace pf {

class Switch : public Control {
public:
    static constexpr double kWidth = 51, kHeight = 31;

protected:
    friend class View;
    Switch();
    explicit Switch(const Rect& frame); // the size is always kWidth x kHeight

public:
    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return m_onTint; }
    void setOnTintColor(Color c);

    void draw(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size) const override { return {kWidth, kHeight}; }

protected:
    void endTracking(const Touch* touch, const Event* event) override;

private:
    bool m_on = false;
    Color m_onTint = Color::rgb(76, 217, 100);
};

} // namespace pf
