/*
 * Turns a drag on the thumb into a value between the minimum and the maximum, and paints the track
 * and thumb from that value. thumbRectForBoundsTrackRectValue() maps a value to a place and
 * valueForThumbCentre() maps a place back, so the two must change together. beginTracking() stores
 * where the thumb was gripped, continueTracking() uses that grip on each move, and endTracking()
 * sends the one late event of a slider that is not continuous. The setters keep minimum <= value
 * <= maximum and ask for a redraw without sending events.
 */
#include "Platform/UI/Slider.h"

#include <algorithm>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Touch.h"

namespace pf {

Slider::Slider() = default;
Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(double v) {
    v = std::clamp(v, m_minimum, std::max(m_minimum, m_maximum));
    // An unchanged value costs no redraw. The test comes after clamping, so asking for 7 on a 0 to
    // 1 slider already at 1 stops here.
    if (v == m_value)
        return;
    m_value = v;
    setNeedsDisplay();
}

// A minimum above the maximum pulls the maximum up with it, because std::clamp needs its lower
// bound not above its upper one. With a range of 0 to 1, a minimum of 5 gives the range 5 to 5 and
// the value 5.
void Slider::setMinimumValue(double v) {
    m_minimum = v;
    if (m_maximum < v)
        m_maximum = v;
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    setNeedsDisplay();
}

void Slider::setMaximumValue(double v) {
    m_maximum = v;
    if (m_minimum > v)
        m_minimum = v;
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(Color c) {
    m_minimumTint = c;
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(Color c) {
    m_maximumTint = c;
    setNeedsDisplay();
}

// A null image removes the entry, so that state falls back to the Normal image or, without one, to
// the drawn disc.
void Slider::setThumbImage(std::shared_ptr<Image> image, unsigned state) {
    if (image)
        m_thumbImages[state] = std::move(image);
    else
        m_thumbImages.erase(state);
    setNeedsDisplay();
}

std::shared_ptr<Image> Slider::thumbImageForState(unsigned state) const {
    if (auto it = m_thumbImages.find(state); it != m_thumbImages.end())
        return it->second;
    if (auto it = m_thumbImages.find(ControlState::Normal); it != m_thumbImages.end())
        return it->second;
    return nullptr;
}

// Measured from the Normal image whatever the current state, so the thumb keeps its size and
// travel when another state's image is drawn.
Size Slider::thumbSize() const {
    if (auto image = thumbImageForState(ControlState::Normal))
        return image->size();
    return {kThumbSize, kThumbSize};
}

Size Slider::sizeThatFits(Size size) const {
    return {size.width, std::max(thumbSize().height, kTrackHeight)};
}

Rect Slider::trackRectForBounds(const Rect& b) const {
    return {b.minX() + 2, b.midY() - kTrackHeight / 2, std::max(0.0, b.width() - 4), kTrackHeight};
}

// The thumb's left edge moves over the track's width less the thumb's, so the thumb stays within
// the track. With bounds 200 wide from 0, the track starts at 2 and is 196 wide; a 28 wide thumb
// has 168 to travel, and value 0.5 of 0 to 1 puts its left edge at 86 and its centre at 100.
Rect Slider::thumbRectForBoundsTrackRectValue(const Rect& b, const Rect& track, double value) const {
    const Size thumb = thumbSize();
    const double span = std::max(0.0, track.width() - thumb.width);
    // An empty range would divide by zero, so it counts as fraction 0.
    const double fraction =
        m_maximum > m_minimum ? std::clamp((value - m_minimum) / (m_maximum - m_minimum), 0.0, 1.0) : 0;
    return {track.minX() + span * fraction, b.midY() - thumb.height / 2, thumb.width, thumb.height};
}

// Undoes the mapping above: for the same 200 wide slider, x = 100 gives (100 - 2 - 14) / 168 =
// 0.5. A track no wider than the thumb leaves no travel and gives the minimum.
double Slider::valueForThumbCentre(double x) const {
    const Rect track = trackRectForBounds(bounds());
    const double span = track.width() - thumbSize().width;
    if (span <= 0)
        return m_minimum;
    const double fraction = std::clamp((x - track.minX() - thumbSize().width / 2) / span, 0.0, 1.0);
    return m_minimum + (m_maximum - m_minimum) * fraction;
}

void Slider::draw(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    const Rect thumb = thumbRectForBoundsTrackRectValue(b, track, m_value);
    const double radius = track.height() / 2;
    canvas.fillRoundedRect(track, radius, m_maximumTint);
    // The filled part ends under the thumb's centre. A subclass may place the thumb beyond the
    // track, hence the clamp to the track's ends.
    const double filled = std::clamp(thumb.midX(), track.minX(), track.maxX()) - track.minX();
    if (filled > 0)
        canvas.fillRoundedRect({track.minX(), track.minY(), filled, track.height()}, radius, m_minimumTint);
    if (auto image = currentThumbImage()) {
        canvas.drawImage(*image, thumb);
    } else {
        canvas.fillEllipse(thumb.offsetBy(0, 1), Color::black(0.15));
        canvas.fillEllipse(thumb, Color::white());
    }
}

bool Slider::beginTracking(const Touch& touch, const Event*) {
    const Rect b = bounds();
    const Rect thumb = thumbRectForBoundsTrackRectValue(b, trackRectForBounds(b), m_value);
    const Point p = touch.locationInView(this);
    // The negative inset grows the thumb's rectangle by the slop on each side; a touch outside it
    // is turned down.
    if (!thumb.insetBy(-kThumbSlop, -kThumbSlop).contains(p))
        return false;
    // The grip is measured from the thumb's unshifted place, so a subclass's drawing shift does not
    // make the value jump at the first move.
    const Rect plain = Slider::thumbRectForBoundsTrackRectValue(b, trackRectForBounds(b), m_value);
    m_gripOffset = p.x - plain.midX();
    m_changedWhileTracking = false;
    setNeedsDisplay();
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event*) {
    const double v = valueForThumbCentre(touch.locationInView(this).x - m_gripOffset);
    // setValue() says nothing about whether the value moved, so it is compared here first; a move
    // that leaves the value alone, as when dragging past an end, sends no event.
    if (v != m_value) {
        setValue(v);
        m_changedWhileTracking = true;
        if (m_continuous)
            sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

void Slider::endTracking(const Touch*, const Event*) {
    if (m_changedWhileTracking && !m_continuous)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    m_changedWhileTracking = false;
    setNeedsDisplay();
}

} // namespace pf
