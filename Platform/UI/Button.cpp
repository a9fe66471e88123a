/*
 * Resolves a button's title, colours and pictures from per-state maps and shows them through two
 * lazily made subviews and a drawn background. Setters write to a map and then call
 * updateContent(), which looks up the current state's values, pushes them into the label and image
 * view and asks for layout. layoutSubviews() later places both views from the same content
 * rectangle. The background never becomes a subview: draw() paints it, so its setter asks for a
 * redraw instead.
 */
#include "Platform/UI/Button.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/ResizableImageView.h"

namespace pf {

namespace {
// Clamps the size at zero but still moves the origin: a width of 10 with left 8 and right 6 gives
// width 0 at x + 8, not a width of -4.
Rect inset(const Rect& r, const EdgeInsets& i) {
    return {r.x() + i.left, r.y() + i.top, std::max(0.0, r.width() - i.left - i.right),
            std::max(0.0, r.height() - i.top - i.bottom)};
}
} // namespace

Button::Button() = default;

Button::Button(const Rect& frame) : Control(frame) {}

// The constructors are protected, so buttons come from View::make, which hands out a shared_ptr.
// The touch handlers in Control need that, since they call shared_from_this().
std::shared_ptr<Button> Button::custom(const Rect& frame) {
    return View::make<Button>(frame);
}

// The exact state's value, else the normal state's.
template <class T> std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    // State is a bit mask, so a combination rarely has its own entry. After the exact key, single
    // bits are tried in the order disabled, highlighted, selected, and then normal. With entries
    // for 0 and 4 only, state 5 (highlighted and selected) misses 5 and 1 and finds 4. Changing
    // the order changes which look wins in combined states.
    auto it = m.find(state);
    if (it == m.end() && (state & ControlState::Disabled))
        it = m.find(ControlState::Disabled);
    if (it == m.end() && (state & ControlState::Highlighted))
        it = m.find(ControlState::Highlighted);
    if (it == m.end() && (state & ControlState::Selected))
        it = m.find(ControlState::Selected);
    if (it == m.end())
        it = m.find(ControlState::Normal);
    if (it == m.end())
        return std::nullopt;
    return it->second;
}

// No title and an empty title differ. nullopt erases the entry, so the state falls back through
// lookup(); an empty string is stored, stops the fallback and leaves the label hidden in that
// state.
void Button::setTitle(const std::optional<std::string>& title, unsigned state) {
    if (title)
        m_titles[state] = *title;
    else
        m_titles.erase(state);
    updateContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(m_titles, state);
}

void Button::setTitleColor(std::optional<Color> c, unsigned state) {
    if (c)
        m_titleColors[state] = *c;
    else
        m_titleColors.erase(state);
    updateContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
    return lookup(m_titleColors, state);
}

void Button::setTitleShadowColor(std::optional<Color> c, unsigned state) {
    if (c)
        m_titleShadowColors[state] = *c;
    else
        m_titleShadowColors.erase(state);
    updateContent();
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
    return lookup(m_titleShadowColors, state);
}

// A null image erases the entry rather than being stored, so lookup() can go on to a fallback
// state instead of stopping at a null.
void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    updateContent();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const {
    return lookup(m_images, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state, EdgeInsets capInsets) {
    if (image)
        m_backgrounds[state] = {std::move(image), capInsets};
    else
        m_backgrounds.erase(state);
    // Only draw() uses the background, so neither the subviews nor the layout needs refreshing
    // here.
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    auto b = lookup(m_backgrounds, state);
    return b ? b->image : nullptr;
}

std::shared_ptr<Label> Button::titleLabel() {
    // Made on first use, so a button without a title carries no label. m_titleLabel must be
    // assigned before updateContent() runs: that method calls back here while the member is null,
    // and would otherwise recurse without end.
    if (!m_titleLabel) {
        m_titleLabel = View::make<Label>();
        m_titleLabel->setFont(Font::systemFont(15));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
        m_titleLabel->setShadowOffset({0, 0});
        insertSubviewAtIndex(m_titleLabel, 0);
        updateContent();
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> Button::imageView() {
    if (!m_imageView) {
        m_imageView = View::make<ImageView>();
        m_imageView->setUserInteractionEnabled(false);
        m_imageView->setContentMode(ContentMode::Center);
        // Index 0 puts the view behind the subviews already there, so an image view made after the
        // label lies under the title. As in titleLabel(), the member is set before updateContent()
        // to end the mutual call.
        insertSubviewAtIndex(m_imageView, 0);
        updateContent();
    }
    return m_imageView;
}

void Button::setContentEdgeInsets(EdgeInsets i) {
    m_contentInsets = i;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets i) {
    m_titleInsets = i;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets i) {
    m_imageInsets = i;
    setNeedsLayout();
}

void Button::setEnabled(bool e) {
    // The base setter goes first because updateContent() reads state(), which must already hold
    // the new flag. The same order matters in the two setters below.
    Control::setEnabled(e);
    updateContent();
}

void Button::setSelected(bool s) {
    Control::setSelected(s);
    updateContent();
}

void Button::setHighlighted(bool h) {
    Control::setHighlighted(h);
    updateContent();
}

void Button::updateContent() {
    const unsigned s = state();
    const auto title = titleForState(s);
    // Creating the label runs a nested updateContent(). That is harmless, as this call then writes
    // the same values again.
    if (title && !m_titleLabel)
        titleLabel();
    if (m_titleLabel) {
        m_titleLabel->setText(title.value_or(""));
        m_titleLabel->setTextColor(titleColorForState(s).value_or(Color::white()));
        m_titleLabel->setShadowColor(titleShadowColorForState(s));
        // An empty title hides the label, and layoutSubviews() skips hidden views. The layout
        // request at the end gives the label a frame once it is shown again.
        m_titleLabel->setHidden(!title || title->empty());
    }
    const auto image = imageForState(s);
    if (image && !m_imageView)
        imageView();
    if (m_imageView) {
        m_imageView->setImage(image);
        m_imageView->setHidden(!image);
    }
    setNeedsLayout();
}

Size Button::titleSize() const {
    if (!m_titleLabel || m_titleLabel->text().empty())
        return {};
    const Size s = TextLayout::measure(m_titleLabel->text(), m_titleLabel->font());
    // Rounded up so that the label's frame is not a fraction narrower than its text: a measured
    // width of 41.2 becomes 42.
    return {std::ceil(s.width), std::ceil(s.height)};
}

Rect Button::contentRectForBounds(const Rect& b) const {
    return inset(b, m_contentInsets);
}

// Image and title side by side, placed as a block by the content alignments; each then moved
// by its own insets.
Rect Button::imageRectForContentRect(const Rect& content) const {
    const auto image = imageForState(state());
    if (!image)
        return {};
    const Size is = image->size();
    const Rect area = inset(content, m_imageInsets);
    const Size ts = titleSize();
    // The title counts only for the width left beside the image, matching
    // titleRectForContentRect(). In an area 100 wide with a 20 wide image, a 40 wide title gives a
    // block of 60 and, centred, x = 20; a 120 wide title is cut to 80 and the block fills the
    // area. The image itself is not scaled down.
    const double block = is.width + std::min(ts.width, std::max(0.0, area.width() - is.width));
    double x = area.x();
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Center:
    case ContentHorizontalAlignment::Fill:
        x = area.x() + (area.width() - block) / 2;
        break;
    case ContentHorizontalAlignment::Right:
        x = area.maxX() - block;
        break;
    case ContentHorizontalAlignment::Left:
        break;
    }
    double y = area.y() + (area.height() - is.height) / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::Top)
        y = area.y();
    else if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom)
        y = area.maxY() - is.height;
    return {x, y, is.width, is.height};
}

Rect Button::titleRectForContentRect(const Rect& content) const {
    if (!m_titleLabel || m_titleLabel->text().empty())
        return {};
    const auto image = imageForState(state());
    const double iw = image ? image->size().width : 0;
    const Rect area = inset(content, m_titleInsets);
    const double room = std::max(0.0, area.width() - iw);
    const Size ts = titleSize();
    const double w = std::min(ts.width, room); // a title that fits no more is shrunk or truncated by its label
    const double h = ts.height;
    double x = area.x() + iw;
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Center:
        // Centres image and title together, then steps over the image. With the same numbers (100,
        // 20 and 40) this gives 20 + 20 = 40, just where the image ends, as long as both insets
        // are equal.
        x = area.x() + (area.width() - (iw + w)) / 2 + iw;
        break;
    case ContentHorizontalAlignment::Right:
        x = area.maxX() - w;
        break;
    case ContentHorizontalAlignment::Fill:
        // Fill hands the label all the room beside the image and the full height, so the vertical
        // alignment below is not consulted.
        return {area.x() + iw, area.y(), room, area.height()};
    case ContentHorizontalAlignment::Left:
        break;
    }
    double y = area.y() + (area.height() - h) / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::Top)
        y = area.y();
    else if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom)
        y = area.maxY() - h;
    return {x, y, w, h};
}

void Button::layoutSubviews() {
    const Rect content = contentRectForBounds(bounds());
    if (m_imageView && !m_imageView->isHidden())
        m_imageView->setFrame(imageRectForContentRect(content));
    if (m_titleLabel && !m_titleLabel->isHidden())
        m_titleLabel->setFrame(titleRectForContentRect(content));
}

void Button::draw(Canvas& canvas, const Rect&) {
    const unsigned s = state();
    // Kept apart from the lookup() result: it tells whether this very state has a background,
    // while bg may come from a fallback. The fading and darkening below apply only when it has
    // none.
    const auto exact = m_backgrounds.find(s);
    const auto bg = lookup(m_backgrounds, s);
    if (!bg || !bg->image)
        return;
    ResizableImageView::drawResizable(canvas, *bg->image, bg->caps, bounds(),
                                      !isEnabled() && exact == m_backgrounds.end() ? 0.5 : 1.0);
    // Pressed without a pressed image: the same picture, darkened where it is opaque.
    if (isHighlighted() && exact == m_backgrounds.end()) {
        // The tinted copy is rebuilt only when the source picture changes, not on each draw.
        // Holding the source by shared_ptr keeps its address from being reused, so comparing
        // pointers is enough.
        if (m_darkenedSource != bg->image) {
            m_darkenedSource = bg->image;
            m_darkened = bg->image->tinted(Color::black());
        }
        if (m_darkened)
            ResizableImageView::drawResizable(canvas, *m_darkened, bg->caps, bounds(), 0.3);
    }
}

// The proposed size is not used; the result comes from the current state's content. A 20 x 20
// image, a 40 x 18 title and content insets of 5 on each side give 70 x 30. A background acts as a
// minimum: one of 64 x 44 raises that to 70 x 44.
Size Button::sizeThatFits(Size) const {
    const auto bg = backgroundImageForState(state());
    const auto image = imageForState(state());
    const Size ts = titleSize();
    Size s{(image ? image->size().width : 0) + ts.width + m_titleInsets.left + m_titleInsets.right,
           std::max(image ? image->size().height : 0, ts.height)};
    s.width += m_contentInsets.left + m_contentInsets.right;
    s.height += m_contentInsets.top + m_contentInsets.bottom;
    if (bg) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    return s;
}

} // namespace pf
