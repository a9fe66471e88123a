#pragma once
// A navigation bar: a strip that shows its top item's title in the middle, a left view and a right
// bar button. BarButtonItem::systemCancel() makes the usual "Cancel" button. Views are shared
// objects; main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace pf {

class Button;

class BarButtonItem {
public:
    // A button titled with the localised "Cancel" that runs action on a tap.
    static std::shared_ptr<BarButtonItem> systemCancel(std::function<void()> action);
    // Any view (a spinner, a label) placed as it is.
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& view() const { return m_view; }

private:
    std::shared_ptr<View> m_view;
};

struct NavigationItem {
    std::string title;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
};

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;

protected:
    friend class View;
    explicit NavigationBar(const Rect& frame);

public:
    void pushNavigationItem(std::shared_ptr<NavigationItem> item);
    std::shared_ptr<NavigationItem> topItem() const { return m_items.empty() ? nullptr : m_items.back(); }
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& rect) override;

private:
    std::vector<std::shared_ptr<NavigationItem>> m_items;
    std::shared_ptr<class Label> m_title;
};

} // namespace pf
