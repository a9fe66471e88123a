/*
 * Shows wrapped text that can be scrolled, edited through the keyboard, or tapped for links. The
 * scroll offset is the origin of the view's bounds, so dragging only moves the bounds, and drawing
 * and hit testing work in content coordinates without adding the offset themselves. Measuring,
 * drawing and link lookup each lay the text out anew from the same text, font and insets, and must
 * agree on the wrapping width. Typing funnels into one private replace that asks the delegate
 * first, while setText goes straight to the stored text.
 */
#include "Platform/UI/TextView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Blur.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Touch.h"

namespace pf {

// BlurCache is only declared in the header, so the constructors and the destructor are defined
// here, where its full type is known.
TextView::TextView() : m_shadowCache(std::make_unique<BlurCache>()) {}

TextView::TextView(const Rect& frame) : View(frame), m_shadowCache(std::make_unique<BlurCache>()) {}

void TextView::setTextShadow(std::optional<TextShadow> shadow) {
    m_shadow = shadow;
    setNeedsDisplay();
}

void TextView::setShadowBlur(double blur) {
    // A negative blur counts as 0, which makes style() use the hard shadow.
    m_shadowBlur = std::max(0.0, blur);
    setNeedsDisplay();
}

void TextView::setContentOffsetY(double y) {
    const Rect b = bounds();
    // With content 300 high in a view 200 high the overflow is 100, so asking for 150 gives 100;
    // text that fits gives 0. The limit is measured at the time of the call, so set text, font and
    // inset first.
    const double overflow = std::max(0.0, contentHeight() - b.height());
    setBounds({b.x(), std::clamp(y, 0.0, overflow), b.width(), b.height()});
}

void TextView::scrollToEnd() {
    // Asks for more than the overflow and relies on the clamp to stop at the last line.
    setContentOffsetY(contentHeight());
}

TextView::~TextView() {
    if (m_editing)
        Keyboard::shared().responderDidEnd(this);
}

void TextView::setText(const std::string& text) {
    m_text = text;
    // Link ranges are positions in the old text and would mark the wrong words in the new one.
    m_links.clear();
    setNeedsDisplay();
}

void TextView::setFont(const Font& f) {
    m_font = f;
    setNeedsDisplay();
}

void TextView::setTextColor(Color c) {
    m_textColor = c;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment a) {
    m_alignment = a;
    setNeedsDisplay();
}

void TextView::setEditable(bool e) {
    // Stored before resigning, so a delegate that tries to begin editing again from its end
    // callback is refused.
    m_editable = e;
    if (!e)
        resignFirstResponder();
}

void TextView::setTextContainerInset(EdgeInsets i) {
    m_inset = i;
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
    if (m_editing)
        return true;
    if (!m_editable)
        return false;
    auto keep = shared_from_this();
    // One strong reference serves both calls, so the delegate that gave consent is the one told of
    // the start.
    auto d = m_delegate.lock();
    if (d && !d->textViewShouldBeginEditing(*this))
        return false;
    m_editing = true;
    Keyboard::shared().responderDidBegin(keep, this);
    if (d)
        d->textViewDidBeginEditing(*this);
    return true;
}

// Unlike the start of editing, the end is not put to the delegate, so the result is true on both
// paths.
bool TextView::resignFirstResponder() {
    if (!m_editing)
        return true;
    auto keep = shared_from_this();
    m_editing = false;
    Keyboard::shared().responderDidEnd(this);
    if (auto d = m_delegate.lock())
        d->textViewDidEndEditing(*this);
    return true;
}

void TextView::replace(std::size_t location, std::size_t length, const std::string& replacement) {
    if (!m_editing)
        return;
    auto d = m_delegate.lock();
    if (d && !d->textViewShouldChangeText(*this, location, length, replacement))
        return;
    // Offsets are in bytes. The delegate hears of the change first and the notification follows,
    // both after the new text is stored.
    m_text.replace(location, length, replacement);
    m_links.clear();
    setNeedsDisplay();
    if (d)
        d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

void TextView::insertText(const std::string& text) {
    replace(m_text.size(), 0, text);
}

void TextView::deleteBackward() {
    if (m_text.empty())
        return;
    // Finds the start of the last UTF-8 character: for "€", stored as E2 82 AC, i steps back two
    // bytes and three are removed.
    std::size_t i = m_text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80)
        --i;
    replace(i, m_text.size() - i, "");
}

void TextView::insertReturn() {
    // A line break is ordinary typed text here, so it too needs the delegate's consent.
    insertText("\n");
}

// An editable text view keeps its touches, and so does one whose text can scroll; a read-only
// one passes the rest on.
void TextView::touchesBegan(const TouchSet& touches, const Event* event) {
    // Decided once as the touch starts: text 300 high in a view 200 high may be dragged, text 150
    // high may not.
    m_dragging = m_scrollEnabled && contentHeight() > bounds().height();
    if (!m_editable && !m_dragging)
        View::touchesBegan(touches, event);
}

void TextView::touchesMoved(const TouchSet& touches, const Event* event) {
    if (!m_dragging || touches.empty()) {
        if (!m_editable)
            View::touchesMoved(touches, event);
        return;
    }
    // Window coordinates: the view's own move with the offset.
    const double dy = touches.front()->locationInView(nullptr).y - touches.front()->previousLocationInView(nullptr).y;
    // A finger moving up 10 points gives dy = -10 and raises the offset by 10, so the text follows
    // the finger.
    setContentOffsetY(contentOffsetY() - dy);
    m_dragMoved = true;
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
    m_dragging = false;
    // Reads the flag and clears it in one step, so the next touch starts fresh whichever way this
    // method returns.
    const bool dragged = std::exchange(m_dragMoved, false);
    if (m_editable) {
        becomeFirstResponder();
        return;
    }
    // The end of a drag must not open a link under the finger, nor reach the superview as a tap.
    if (dragged)
        return;
    if (!m_links.empty() && !touches.empty()) {
        // The point already contains the scroll offset: 20 points below the view's top edge at
        // offset 50 gives y = 70, and a top inset of 8 makes it 62 in the text.
        const Point p = touches.front()->locationInView(this);
        const Rect b = bounds();
        const double width = b.width() - m_inset.left - m_inset.right;
        // Needs the style and width that draw uses; otherwise the index would belong to another
        // line than the one tapped.
        const TextLayout layout(m_text, style(), {std::max(1.0, width), 0});
        if (const auto index = layout.indexAt({p.x - m_inset.left, p.y - m_inset.top}))
            for (const Link& link : m_links)
                if (*index >= link.range.location && *index < link.range.location + link.range.length) {
                    Application::shared().openURL(link.url);
                    return;
                }
    }
    View::touchesEnded(touches, event);
}

void TextView::setLinks(std::vector<Link> links) {
    m_links = std::move(links);
    setNeedsDisplay();
}

double TextView::contentHeight() const {
    return sizeThatFits({bounds().width(), 0}).height;
}

TextStyle TextView::style() const {
    TextStyle s(m_font, m_textColor);
    // Only a hard shadow goes into the style. A blurred one is painted separately by draw, and
    // would show twice if it were here too.
    if (m_shadow && m_shadowBlur <= 0)
        s.shadow = m_shadow;
    s.alignment = m_alignment;
    s.lineBreakMode = LineBreakMode::WordWrap;
    for (const Link& link : m_links)
        s.underlined.push_back(link.range);
    return s;
}

void TextView::draw(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    // Content coordinates: the bounds' origin is the scroll offset.
    const Rect r(m_inset.left, m_inset.top, b.width() - m_inset.left - m_inset.right,
                 b.height() - m_inset.top - m_inset.bottom);
    if (r.width() <= 0 || m_text.empty())
        return;
    canvas.save();
    canvas.clipToRect(b);
    TextStyle textStyle = style();
    TextLayout layout(m_text, textStyle, {r.width(), 0});
    if (m_shadow && m_shadow->color.a > 0 && m_shadowBlur > 0) {
        const double scale = blurScaleFor(canvas);
        const Size size = layout.size();
        // A new setting that changes the blurred shape must join this key, or an old shadow would
        // be reused. The shadow's offset stays out, since it merely moves the finished shape.
        const std::string key = m_text + '\n' + m_font.name() + ' ' + std::to_string(m_font.pointSize()) + ' ' +
                                std::to_string(r.width()) + ' ' + std::to_string(scale) + ' ' +
                                blurKeyOf(m_shadow->color) + ' ' + std::to_string(m_shadowBlur) + ' ' +
                                std::to_string(int(m_alignment));
        const BlurredShape& shape = m_shadowCache->get(key, [&] {
            return blurShape(size, m_shadowBlur, scale, m_shadow->color, [&](Canvas& off, Color c) {
                // The same layout in the shadow's colour, drawn at the shape's own origin; the
                // text inset and the shadow offset are added when the shape is placed.
                TextStyle dark = textStyle;
                dark.color = c;
                TextLayout(m_text, dark, {r.width(), 0}).draw(off, {0, 0});
            });
        });
        shape.draw(canvas, Rect(r.origin, size).offsetBy(m_shadow->offset.width, m_shadow->offset.height),
                   m_shadow->color.a);
    }
    layout.draw(canvas, r.origin);
    canvas.restore();
}

Size TextView::sizeThatFits(Size size) const {
    // A width of 0 or less stands for the current one. The floor of 1 keeps the wrapping width
    // positive when the insets are wider than the view: 8 - 5 - 5 becomes 1, not -2.
    const double w = (size.width > 0 ? size.width : bounds().width()) - m_inset.left - m_inset.right;
    const Size s = TextLayout::measure(m_text, m_font, std::max(1.0, w));
    // The width comes back as asked, not as the text needs. A text height of 40.3 with insets of 8
    // and 8 gives 41 + 16 = 57.
    return {size.width > 0 ? size.width : bounds().width(), std::ceil(s.height) + m_inset.top + m_inset.bottom};
}

} // namespace pf
