#pragma once
// The view tree: a rectangle in its superview's coordinates with subviews drawn in order (later
// subviews on top). Views are shared objects made by View::make<T>(args...), which constructs the
// view and then calls its didConstruct() (where it may hand out weak_from_this(), which its
// constructor cannot). A superview owns its subviews; a subview's link back is a plain pointer,
// set by addSubview, also when a view builds its subviews in its own constructor, and cleared by
// the removal or by the superview's destruction. Main thread only.
//
// Geometry follows the usual retained-view model: a view has a center (in its superview's
// coordinates), bounds (its own coordinate space) and a transform applied about the center.
// Animations change the model values at once (frame(), alpha()... answer the final values) and
// show interpolated presentation values on screen until they end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {

class Canvas;
class Window;
class Touch;
class Event;

using TouchSet = std::vector<std::shared_ptr<Touch>>;

// How a view follows its superview's size changes, combined with |: the flexible parts share the
// change in proportion to their sizes; with none flexible on an axis the view keeps its place.
namespace Autoresizing {
constexpr unsigned None = 0;
constexpr unsigned FlexibleLeftMargin = 1u << 0;
constexpr unsigned FlexibleWidth = 1u << 1;
constexpr unsigned FlexibleRightMargin = 1u << 2;
constexpr unsigned FlexibleTopMargin = 1u << 3;
constexpr unsigned FlexibleHeight = 1u << 4;
constexpr unsigned FlexibleBottomMargin = 1u << 5;
} // namespace Autoresizing

// Options of View::animate, combined with |.
namespace AnimationOption {
constexpr unsigned None = 0;
constexpr unsigned AllowUserInteraction = 1u << 1;  // the animated views keep receiving touches
constexpr unsigned BeginFromCurrentState = 1u << 2; // accepted; animations always start from what is shown
constexpr unsigned CurveEaseInOut = 0u << 16;       // the default curve
constexpr unsigned CurveEaseIn = 1u << 16;
constexpr unsigned CurveEaseOut = 2u << 16;
constexpr unsigned CurveLinear = 3u << 16;
constexpr unsigned CurveMask = 3u << 16;
// With animateRepeated: each repeat runs to the new values and back again.
constexpr unsigned Autoreverse = 1u << 4;
// With animate: repeats until another change of the property replaces it.
constexpr unsigned Repeat = 1u << 3;
// Kinds of View::transitionWithView: the view turns about its vertical axis (the old picture
// going away, the new content coming round) or the old picture fades into the new one.
constexpr unsigned TransitionFlipFromLeft = 1u << 20;
constexpr unsigned TransitionFlipFromRight = 2u << 20;
constexpr unsigned TransitionCrossDissolve = 5u << 20;
constexpr unsigned TransitionMask = 7u << 20;
} // namespace AnimationOption

class View : public std::enable_shared_from_this<View> {
public:
    // The way to make a view. A view class that keeps its constructors protected befriends
    // pf::View; the view's dynamic type stays its own.
    template <class T = View, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        std::shared_ptr<T> view;
        if constexpr (std::is_constructible_v<T, Args&&...>)
            view = std::make_shared<T>(std::forward<Args>(args)...);
        else
            view = std::shared_ptr<T>(new T(std::forward<Args>(args)...));
        static_cast<View&>(*view).didConstruct();
        return view;
    }

protected:
    View();
    explicit View(const Rect& frame);

public:
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. frame is derived from center, bounds size and transform.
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
    // A view handed to a setter takes the old one's place (same superview, same order); with no new
    // view the old one just leaves. Nothing happens when old is in no superview or is next itself.
    static void replaceInSuperview(const std::shared_ptr<View>& old, const std::shared_ptr<View>& next);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // None while the superview is still being constructed or is being destroyed (the link is
    // there all the same: isDescendantOf and removal follow it).
    std::shared_ptr<View> superview() const;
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
    // A hint only: drawing does not depend on it.
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool o) { m_opaque = o; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool e) { m_interaction = e; }
    bool isMultipleTouchEnabled() const { return m_multiTouch; }
    void setMultipleTouchEnabled(bool e) { m_multiTouch = e; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool e) { m_exclusiveTouch = e; }
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    // Drawing order among siblings: a higher z-position draws above siblings added later. Touches
    // still follow the order of the subviews.
    double zPosition() const { return m_zPosition; }
    void setZPosition(double z);

    // The layer's look. A corner radius rounds the background and the border, and with
    // clipsToBounds everything drawn inside. The border is drawn inside the bounds over the
    // content. The shadow falls under the view whenever its opacity is above 0: the shape is the
    // shadow path when one is set (in bounds coordinates), else the rounded bounds for a view
    // with a background colour, else what the view and its subviews draw; it is blurred over
    // shadowRadius points and kept until the shape, size or radius change.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double r);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double w);
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(Color c);
    Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(Color c);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double o);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size o);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double r);
    std::optional<Rect> shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<Rect> path);

    // Coordinates.
    Point convertPointToView(Point p, const View* to) const; // to == nullptr: window coordinates
    Point convertPointFromView(Point p, const View* from) const;
    Rect convertRectToView(const Rect& r, const View* to) const;
    Rect convertRectFromView(const Rect& r, const View* from) const;
    // Maps this view's bounds coordinates to its superview's (model values).
    Transform transformToSuperview() const;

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
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size /*size*/) const { return bounds().size; }
    void sizeToFit();
    // Draws this view and its subtree as shown now, its bounds origin at the canvas origin
    // (a snapshot of the view; its own frame, transform and alpha are not applied).
    void drawHierarchy(Canvas& canvas);

    // Called when the view enters or leaves a window or superview.
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(View*) {}
    // After setFrame() changed the frame (observers of a view's frame hook in here).
    virtual void frameDidChange(const Rect& /*oldFrame*/) {}

    // Animations. Changes of center, bounds, frame, alpha and transform made inside `animations`
    // run over `duration` seconds after `delay` on the main run loop's clock; completion runs on
    // the main loop with finished = false when another change of the same property (animated or
    // not) replaced one of its animations, else true.
    using AnimationCompletion = std::function<void(bool finished)>;
    static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                        AnimationCompletion completion = {});
    static void animate(double duration, const std::function<void()>& animations, AnimationCompletion completion = {});
    // As animate, repeated repeatCount times (fractions run part of the last pass); with
    // AnimationOption::Autoreverse each pass goes to the new values and back. The views show the
    // new (model) values once all passes are done.
    static void animateRepeated(double duration, double delay, unsigned options, double repeatCount,
                                const std::function<void()>& animations, AnimationCompletion completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    // Runs `changes` at once (not animated) and shows the view's change as a transition of the
    // kind in `options` (AnimationOption::Transition...) over `duration` seconds: the view's
    // picture from before the changes goes, its new content comes. Completion as for animate.
    static void transitionWithView(const std::shared_ptr<View>& view, double duration, unsigned options,
                                   const std::function<void()>& changes, AnimationCompletion completion = {});
    bool isInTransition() const { return static_cast<bool>(m_transition); }
    // What is on screen now, mid-animation (equal to the model values when nothing runs).
    Point presentationCenter() const;
    Rect presentationBounds() const;
    double presentationAlpha() const;
    Transform presentationTransform() const;
    Rect presentationFrame() const;
    bool hasAnimations() const;
    // Any view of the process animating (backends keep redrawing while it holds).
    static bool anyAnimationsRunning();
    // Grows with every change that alters what the view trees show (backends redraw on change).
    static std::uint64_t displayGeneration();

protected:
    friend class Window;
    // After View::make constructed the view (and before anyone else sees it): what needs a shared
    // or weak self (observers, callbacks) is set up here. Subclasses call their base's first.
    virtual void didConstruct() {}
    void setWindow(Window* w);
    // Next responder for unhandled touches: the superview (a view controller may intercept).
    std::function<bool(const char* phase, const TouchSet&, const Event*)> m_touchForwarder;
    // While draw() runs: the opacity its content should be painted with (1 when the view is drawn
    // inside a layer that applies its alpha).
    double drawingAlpha() const { return m_drawingAlpha; }
    // Whether draw() paints with drawingAlpha() and paints only one thing on top of the
    // background-free view, so a leaf view can skip the offscreen layer that alpha < 1 needs.
    virtual bool drawsWithDrawingAlpha() const { return false; }
    // After setHidden() changed the flag (windows register with the application here).
    virtual void hiddenDidChange() {}

private:
    enum class AnimatedProperty { Center, Bounds, Alpha, Transform };
    using AnimatedValue = std::variant<Point, Rect, double, Transform>;
    struct AnimationState;
    friend struct AnimationGroup;
    friend class ViewAnimator;

    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void setFrameWithoutNotice(const Rect& frame);
    void detachFromSuperview(bool notify);
    // `covered`: device pixel boxes that opaque views drawn later paint over (Canvas::pixelsInside).
    void drawSubtree(Canvas& canvas, const std::vector<Rect>& covered = {});
    void drawContent(Canvas& canvas, double alpha);
    void drawLayerContent(Canvas& canvas, double alpha);
    // Draws the running transition's frame; false when none runs.
    bool drawTransition(Canvas& canvas, double alpha);
    void drawShadow(Canvas& canvas, double alpha, const std::vector<Rect>& covered);
    bool drawsShadow() const { return m_shadowOpacity > 0 && m_shadowColor.a > 0; }
    // Adds the device pixels this view paints over whole with its opaque background, in the
    // coordinates the canvas has now (its superview's); nothing when they cannot be told exactly.
    void addOpaquePixels(const Canvas& canvas, std::vector<Rect>& boxes) const;
    // Where the subtree draws, shadow included, in the superview's coordinates; none when
    // subviews may reach out of the frame.
    std::optional<Rect> drawingReach() const;
    bool animationBlocksInteraction() const;
    bool animates(AnimatedProperty p) const;
    AnimatedValue modelValue(AnimatedProperty p) const;
    AnimatedValue presentationValue(AnimatedProperty p) const;
    // Before a model change: starts, replaces or cancels the property's animation.
    void propertyWillChange(AnimatedProperty p, const AnimatedValue& newValue);
    static void markDisplayChanged();

    Rect m_bounds;
    Point m_center;
    Transform m_transform;
    // The superview's own lifetime clears it (see ~View).
    View* m_superview = nullptr;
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
    unsigned m_autoresizingMask = Autoresizing::None;
    double m_zPosition = 0;
    bool m_needsLayout = true;
    bool m_opaque = false;
    double m_drawingAlpha = 1;
    std::unique_ptr<AnimationState> m_animation;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    Color m_borderColor = Color::black();
    Color m_shadowColor = Color::black();
    double m_shadowOpacity = 0;
    Size m_shadowOffset{0, -3};
    double m_shadowRadius = 3;
    std::optional<Rect> m_shadowPath;
    struct ShadowCache;
    std::unique_ptr<ShadowCache> m_shadowCache; // made when a shadow is first drawn
    struct TransitionState;
    std::shared_ptr<TransitionState> m_transition;

public:
    // Forwards unhandled touches elsewhere (set by view controllers); answer true when handled.
    void setTouchForwarder(std::function<bool(const char*, const TouchSet&, const Event*)> f) {
        m_touchForwarder = std::move(f);
    }
};

} // namespace pf
