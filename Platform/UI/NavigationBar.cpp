/*
 * Shows the newest pushed item: its title in the middle and its button views at the sides. Pushing
 * swaps the previous item's views for the new one's and asks for layout; layoutSubviews() then
 * places them, and draw() paints the background in bands. The title and the set of subviews are
 * taken from the item at the push, so changing the item later does not by itself update them.
 */
#include "Platform/UI/NavigationBar.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

namespace pf {

std::shared_ptr<BarButtonItem> BarButtonItem::systemCancel(std::function<void()> action) {
    auto item = std::make_shared<BarButtonItem>();
    auto button = Button::custom({{0, 0}, {72, 30}});
    button->setTitle(localizedString("Cancel"));
    button->setTitleColor(Color::white());
    button->titleLabel()->setFont(Font::boldSystemFont(15));
    button->setBackgroundColor(Color::rgb(80, 96, 120));
    // The item goes in by raw address as the target. It owns the button through m_view, so a
    // shared pointer to it held by the button would keep both alive for good.
    button->addTarget(item.get(), ControlEvent::TouchUpInside, std::move(action));
    item->m_view = button;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_view = std::move(view);
    return item;
}

NavigationBar::NavigationBar(const Rect& frame) : View(frame), m_title(View::make<Label>()) {
    m_title->setFont(Font::boldSystemFont(20));
    m_title->setTextColor(Color::white());
    m_title->setTextAlignment(TextAlignment::Center);
    m_title->setBackgroundColor(Color::clear());
    addSubview(m_title);
}

// The item must not be null, as it is read right after being stored. Its title and either button
// may be empty.
void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item) {
    // The covered item stays in m_items, but its views have to leave the bar or they would lie
    // under the new ones.
    if (auto top = topItem())
        for (auto& b : {top->leftBarButtonItem, top->rightBarButtonItem})
            if (b && b->view())
                b->view()->removeFromSuperview();
    m_items.push_back(std::move(item));
    for (auto& b : {m_items.back()->leftBarButtonItem, m_items.back()->rightBarButtonItem})
        if (b && b->view())
            addSubview(b->view());
    m_title->setText(m_items.back()->title);
    setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    const double margin = 5;
    // On a bar 320 wide the title spans 80 to 240. The 72 wide Cancel button spans 5 to 77 on the
    // left or 243 to 315 on the right, clear of it.
    m_title->setFrame({{b.size.width / 4, 0}, {b.size.width / 2, b.size.height}});
    auto top = topItem();
    if (!top)
        return;
    if (top->leftBarButtonItem && top->leftBarButtonItem->view()) {
        auto v = top->leftBarButtonItem->view();
        // Only the centre is set, so a custom view keeps its own size.
        v->setCenter({margin + v->bounds().size.width / 2, b.size.height / 2});
    }
    if (top->rightBarButtonItem && top->rightBarButtonItem->view()) {
        auto v = top->rightBarButtonItem->view();
        v->setCenter({b.size.width - margin - v->bounds().size.width / 2, b.size.height / 2});
    }
}

void NavigationBar::draw(Canvas& canvas, const Rect& rect) {
    View::draw(canvas, rect);
    const Rect b = bounds();
    canvas.fillRect({b.origin, {b.size.width, b.size.height / 2}}, Color::rgb(120, 138, 164));
    canvas.fillRect({{b.origin.x, b.origin.y + b.size.height / 2}, {b.size.width, b.size.height / 2}},
                    Color::rgb(96, 114, 142));
    // Painted last, since this one-point edge lies over the bottom of the lower band.
    canvas.fillRect({{b.origin.x, b.origin.y + b.size.height - 1}, {b.size.width, 1}}, Color::rgb(45, 55, 70));
}

} // namespace pf
