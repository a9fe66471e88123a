#pragma once
// A horizontal slider: a track, the part of it below the value filled with the minimum track's
// tint, and a thumb (an image per state, or a white disc). A drag that starts on the thumb moves the
// value and, when continuous, sends ValueChanged on every move (else once at the end); setValue()
// sends nothing. Owned by its superview; main thread only.
#include <map>
#include <memory>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Control.h"

namespace pf {

class Slider : public Control {
public:
    static constexpr double kTrackHeight = 4;
    static constexpr double kThumbSize = 28; // without a thumb image
    static constexpr double kThumbSlop = 10; // a touch this near the thumb still grips it

protected:
    friend class View;
    Slider();
    explicit Slider(const Rect& frame);

public:
    double value() const { return m_value; }
    void setValue(double v);
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double v);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool c) { m_continuous = c; }

    Color minimumTrackTintColor() const { return m_minimumTint; }
    void setMinimumTrackTintColor(Color c);
    Color maximumTrackTintColor() const { return m_maximumTint; }
    void setMaximumTrackTintColor(Color c);
    void setThumbImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
    std::shared_ptr<Image> thumbImageForState(unsigned state) const;
    std::shared_ptr<Image> currentThumbImage() const { return thumbImageForState(state()); }

    // The geometry the drawing and the touches use, in bounds coordinates.
    virtual Rect trackRectForBounds(const Rect& bounds) const;
    virtual Rect thumbRectForBoundsTrackRectValue(const Rect& bounds, const Rect& trackRect, double value) const;

    void draw(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

protected:
    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;

private:
    Size thumbSize() const;
    // The value whose (unshifted) thumb centre is at x.
    double valueForThumbCentre(double x) const;

    double m_value = 0, m_minimum = 0, m_maximum = 1;
    bool m_continuous = true;
    bool m_changedWhileTracking = false;
    double m_gripOffset = 0; // touch x minus the thumb centre when the drag began
    Color m_minimumTint = Color::rgb(0, 122, 255);
    Color m_maximumTint = Color::rgb(183, 183, 183);
    std::map<unsigned, std::shared_ptr<Image>> m_thumbImages;
};

} // namespace pf
