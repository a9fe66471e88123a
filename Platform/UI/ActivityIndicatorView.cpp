/*
 * Draws a wheel of spokes whose bright spoke is advanced by a repeating run loop timer. m_timer is
 * both the timer's handle and the running flag, with zero for stopped. Each tick moves m_step and
 * asks for a redraw, and draw() works out from m_step how far each spoke has faded.
 */
#include "Platform/UI/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "Platform/Graphics/Canvas.h"

namespace pf {

namespace {
double sideFor(ActivityIndicatorStyle s) {
    return s == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
}
Color colorFor(ActivityIndicatorStyle s) {
    return s == ActivityIndicatorStyle::Gray ? Color::rgb(128, 128, 128) : Color::white();
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect(0, 0, sideFor(style), sideFor(style))), m_style(style), m_color(colorFor(style)) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (m_timer)
        RunLoop::main().cancel(m_timer);
}

// Replaces a colour set through setColor() with the style's own and leaves the frame as it is.
void ActivityIndicatorView::setStyle(ActivityIndicatorStyle s) {
    m_style = s;
    m_color = colorFor(s);
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(Color c) {
    m_color = c;
    setNeedsDisplay();
}

// Takes effect at once on a stopped wheel; a running one is left alone until stopAnimating().
void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    m_hidesWhenStopped = h;
    if (!isAnimating())
        setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
    if (m_timer)
        return;
    setHidden(false);
    // A weak pointer, so the timer does not keep the view alive and a late tick returns before it
    // touches this.
    std::weak_ptr<View> weak = weak_from_this();
    m_timer = RunLoop::main().schedule(
        kStepInterval,
        [this, weak] {
            if (!weak.lock())
                return;
            m_step = (m_step + 1) % kSpokes;
            setNeedsDisplay();
        },
        kStepInterval);
}

void ActivityIndicatorView::stopAnimating() {
    if (!m_timer)
        return;
    RunLoop::main().cancel(m_timer);
    m_timer = 0;
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::draw(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    const double r = std::min(b.width(), b.height()) / 2;
    const double inner = r * 0.45, width = std::max(1.5, r * 0.18);
    canvas.save();
    canvas.translate(b.midX(), b.midY());
    for (int i = 0; i < kSpokes; ++i) {
        // The current spoke brightest, the ones behind it fading.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // Age 0 gives 1.0 and age 11 gives 0.25. With m_step at 2, spoke 1 has age 1 and spoke 3
        // has age 11.
        const double alpha = 1.0 - 0.75 * age / (kSpokes - 1);
        canvas.save();
        // The quarter turn back puts spoke 0 at the top.
        canvas.rotate(2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2);
        canvas.fillRoundedRect({inner, -width / 2, r - inner, width}, width / 2, m_color.withAlpha(m_color.a * alpha));
        canvas.restore();
    }
    canvas.restore();
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return {sideFor(m_style), sideFor(m_style)};
}

} // namespace pf
