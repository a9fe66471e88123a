/*
 * Runs a one-line text field from tap to drawing. A touch that ends on the field starts editing
 * and registers it with the shared keyboard, which hands typing back through the TextInput
 * methods; insertions and deletions then meet in one private replace, where the delegate may
 * refuse them. The editing flag gates those changes and decides whether the caret is drawn.
 * Setters only store a value and ask for a redraw, so text set by code reaches neither the
 * delegate nor the change notification.
 */
#include "Platform/UI/TextField.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Touch.h"

namespace pf {

namespace {
// Byte length of the last UTF-8 character of s (0 for an empty text).
std::size_t lastCharacterLength(const std::string& s) {
    if (s.empty())
        return 0;
    // Steps back over continuation bytes, which have the bit pattern 10xxxxxx. For "é", stored as
    // C3 A9, i moves from A9 to C3 and the length is 2.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return s.size() - i;
}

std::string bullets(const std::string& s) {
    std::string out;
    // Counts lead bytes, not bytes, so the three bytes of "né" give two bullets.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            out += "\u2022";
    return out;
}
} // namespace

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

TextField::~TextField() {
    // Pairs the responderDidBegin of an edit still open, as the keyboard was given this pointer.
    // The delegate and the control events are left out here.
    if (m_editing)
        Keyboard::shared().responderDidEnd(this);
}

void TextField::setText(const std::string& text) {
    m_text = text;
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p) {
    m_placeholder = p;
    setNeedsDisplay();
}

void TextField::setFont(const Font& f) {
    m_font = f;
    setNeedsDisplay();
}

void TextField::setTextColor(Color c) {
    m_textColor = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a) {
    m_alignment = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
    m_border = s;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool s) {
    m_secure = s;
    setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
    if (m_editing)
        return true;
    if (!isEnabled())
        return false;
    // Holds the field through the callbacks below, which may drop its last other owner. It must
    // already be owned by a shared_ptr, or shared_from_this throws.
    auto keep = std::static_pointer_cast<TextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this))
        return false;
    // Set before the calls below, so a handler that asks for focus again gets true at once instead
    // of starting a second edit.
    m_editing = true;
    Keyboard::shared().responderDidBegin(keep, this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
    setNeedsDisplay();
    return true;
}

bool TextField::resignFirstResponder() {
    if (!m_editing)
        return true;
    auto keep = shared_from_this();
    // A refusal leaves the flag and the keyboard untouched, so editing simply goes on and the
    // caller gets false.
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this))
        return false;
    m_editing = false;
    Keyboard::shared().responderDidEnd(this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
    setNeedsDisplay();
    return true;
}

void TextField::endTracking(const Touch* touch, const Event*) {
    if (touch && isPointInsideWithSlop(touch->locationInView(this)))
        becomeFirstResponder();
}

// Both location and length count bytes, and location must not exceed the text's size, or
// std::string::replace throws. Observers run after the text is stored, so they read the new value.
void TextField::replace(std::size_t location, std::size_t length, const std::string& replacement) {
    if (!m_editing)
        return;
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, location, length, replacement))
        return;
    m_text.replace(location, length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

void TextField::insertText(const std::string& text) {
    // Typing is appended at the end, where draw puts the caret; there is no movable insertion
    // point.
    replace(m_text.size(), 0, text);
}

void TextField::deleteBackward() {
    const std::size_t n = lastCharacterLength(m_text);
    if (n)
        replace(m_text.size() - n, n, "");
}

// Adds no character. If the delegate agrees, it sends EditingDidEndOnExit but leaves m_editing
// set; a handler that wants the keyboard gone must call resignFirstResponder.
void TextField::insertReturn() {
    if (!m_editing)
        return;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this))
        return;
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

Rect TextField::textRectForBounds(const Rect& b) const {
    if (m_border == TextBorderStyle::None)
        return b;
    // A border takes 7 points from the left and the right, so bounds 100 wide leave 86 for text.
    return b.insetBy(7, 0);
}

Rect TextField::editingRectForBounds(const Rect& b) const {
    return textRectForBounds(b);
}

Rect TextField::placeholderRectForBounds(const Rect& b) const {
    return textRectForBounds(b);
}

void TextField::drawLine(Canvas& canvas, const std::string& text, const Rect& rect, Color color) {
    TextStyle style(m_font, color);
    style.alignment = m_alignment;
    style.lineBreakMode = LineBreakMode::Clip;
    style.numberOfLines = 1;
    TextLayout layout(text, style, {rect.width(), 0});
    const double h = layout.size().height;
    double y = rect.y() + (rect.height() - h) / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::Top)
        y = rect.y();
    else if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom)
        y = rect.maxY() - h;
    canvas.save();
    canvas.clipToRect(rect);
    layout.draw(canvas, {rect.x(), y});
    canvas.restore();
}

void TextField::draw(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    switch (m_border) {
    case TextBorderStyle::None:
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        canvas.fillRect(b, Color::white());
        // The half-point inset keeps the whole 1-point stroke inside the bounds.
        canvas.strokeRect(b.insetBy(0.5, 0.5), Color::black(0.6), 1);
        break;
    case TextBorderStyle::RoundedRect:
        canvas.fillRoundedRect(b, 5, Color::rgb(200, 200, 200));
        // White over grey, 1 point smaller on each side, leaves a grey rim as the border.
        canvas.fillRoundedRect(b.insetBy(1, 1), 4.5, Color::white());
        break;
    }
    if (m_text.empty()) {
        if (!m_placeholder.empty())
            drawLine(canvas, m_placeholder, placeholderRectForBounds(b), Color::rgb(180, 180, 186));
    } else {
        drawLine(canvas, m_secure ? bullets(m_text) : m_text,
                 m_editing ? editingRectForBounds(b) : textRectForBounds(b), m_textColor);
    }
    if (m_editing) { // the caret after the text
        const Rect r = editingRectForBounds(b);
        // Measures the bullets when the entry is secure, because they are what is drawn and their
        // width differs from the text's.
        const double w = m_text.empty() ? 0 : TextLayout::measure(m_secure ? bullets(m_text) : m_text, m_font).width;
        // Stops 2 points, the caret's width, before the right edge: in a rect 86 wide, text 100
        // wide puts the caret at 84.
        double x = r.x() + std::min(w, r.width() - 2);
        if (m_alignment == TextAlignment::Center)
            x = r.midX() + w / 2;
        else if (m_alignment == TextAlignment::Right)
            x = r.maxX() - 2;
        const double h = m_font.lineHeight();
        canvas.fillRect({x, r.midY() - h / 2, 2, h}, Color::rgb(21, 126, 251));
    }
}

} // namespace pf
