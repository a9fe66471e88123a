#pragma once
// The view tree: a rectangle in its superview's coordinates with subviews drawn in order (later
// subviews on top). Views are shared objects; a superview owns its subviews, a subview points
// back weakly. Main thread only.
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {

class Canvas;
class Window;
class Touch;
class Event;

using TouchSet = std::vector<std::shared_ptr<Touch>>;

class View : public std::enable_shared_from_this<View> {
public:
    template <class T = View, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }
    View();
    explicit View(const Rect& frame);
    virtual ~View();

    // Geometry. frame is derived from center, bounds size and transform, as a UIView-style tree does.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point center() const { return m_center; }
    void setCenter(Point center);
    Transform transform() const { return m_transform; }
    void setTransform(const Transform& t);

    // Tree.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    Window* window() const;
    bool isDescendantOf(const View* other) const;
    std::shared_ptr<View> viewWithTag(int tag);

    // Appearance.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool h);
    double alpha() const { return m_alpha; }
    void setAlpha(double a);
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool c);
    Color backgroundColor() const { return m_background; }
    void setBackgroundColor(Color c);
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool e) { m_interaction = e; }
    bool isMultipleTouchEnabled() const { return m_multiTouch; }
    void setMultipleTouchEnabled(bool e) { m_multiTouch = e; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool e) { m_exclusiveTouch = e; }

    // Coordinates.
    Point convertPointToView(Point p, const View* to) const;   // to == nullptr: window coordinates
    Point convertPointFromView(Point p, const View* from) const;
    Rect convertRectToView(const Rect& r, const View* to) const;

    // Hit testing: the deepest visible, interactive view under the point (in this view's bounds).
    virtual std::shared_ptr<View> hitTest(Point p);
    virtual bool pointInside(Point p) const;

    // Touches travel from the hit view up the responder chain unless handled.
    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);

    // Drawing: draw() paints this view's own content in bounds coordinates; subviews follow.
    virtual void draw(Canvas& canvas, const Rect& rect);
    void setNeedsDisplay();
    void setNeedsLayout() { m_needsLayout = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return bounds().size; }
    void sizeToFit();

    // Called when the view enters or leaves a window or superview.
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(View*) {}

protected:
    friend class Window;
    void setWindow(Window* w);
    // Next responder for unhandled touches: the superview (a view controller may intercept).
    std::function<bool(const char* phase, const TouchSet&, const Event*)> m_touchForwarder;

private:
    Rect m_bounds;
    Point m_center;
    Transform m_transform;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    Window* m_window = nullptr;
    bool m_hidden = false;
    double m_alpha = 1;
    bool m_clips = false;
    Color m_background = Color::clear();
    int m_tag = 0;
    bool m_interaction = true;
    bool m_multiTouch = false;
    bool m_exclusiveTouch = false;
    bool m_needsLayout = true;

public:
    // Forwards unhandled touches elsewhere (set by view controllers); answer true when handled.
    void setTouchForwarder(std::function<bool(const char*, const TouchSet&, const Event*)> f) {
        m_touchForwarder = std::move(f);
    }
};

} // namespace pf
