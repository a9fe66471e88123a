// View animations: model values change at once; each animated property keeps its start value,
// start time, duration and curve, and the presentation value is interpolated from the main run
// loop's clock. A group (one animate() call) ends on a run-loop timer and calls its completion.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimationState.h"

namespace pf {

namespace {

// The settings of one animate() or performWithoutAnimation() call, kept while its block runs so
// that property setters inside it can find them.
struct AnimationContext {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    std::shared_ptr<AnimationGroup> group;
    bool disabled = false;
    double repeatCount = 1;
};

// A stack, because blocks can nest; the innermost call on top decides how a change is treated.
std::vector<AnimationContext> g_contexts; // main thread only
// Entries across all views together. Each place that adds or erases an entry must adjust this
// count, or anyAnimationsRunning() gives a wrong answer.
long g_liveEntries = 0;
long g_liveTransitions = 0;

// Null means that a change applies at once. A disabled context on top hides the animated ones
// beneath it, so performWithoutAnimation() works inside an animate() block. The pointer goes into
// the vector and does not survive another push.
const AnimationContext* currentContext() {
    if (g_contexts.empty() || g_contexts.back().disabled)
        return nullptr;
    return &g_contexts.back();
}

// A cubic Bezier timing curve from (0,0) to (1,1) with control points (x1,y1) and (x2,y2).
double bezier(double x1, double y1, double x2, double y2, double progress) {
    // With the end points at 0 and 1, the first Bernstein term vanishes and the last is t cubed.
    // For x1 = 0.42, x2 = 0.58 and t = 0.5 this gives 0.1575 + 0.2175 + 0.125 = 0.5.
    auto coord = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Progress is the curve's x, not its parameter: first find the t whose x equals progress, then
    // return y at that t. Progress itself is the first guess.
    double lo = 0, hi = 1, t = progress;
    for (int i = 0; i < 40; ++i) { // bisection: the x polynomial is monotonic for these curves
        const double x = coord(x1, x2, t);
        if (std::abs(x - progress) < 1e-7)
            break;
        if (x < progress)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return coord(y1, y2, t);
}

// Both ends are returned exactly, without going through the solver; presentationValue() relies on
// a result of 1 to hand back the model value itself. Without a recognised curve bit, ease-in-out
// applies.
double applyCurve(unsigned options, double p) {
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    switch (options & AnimationOption::CurveMask) {
    case AnimationOption::CurveEaseIn:
        return bezier(0.42, 0, 1, 1, p);
    case AnimationOption::CurveEaseOut:
        return bezier(0, 0, 0.58, 1, p);
    case AnimationOption::CurveLinear:
        return p;
    default:
        return bezier(0.42, 0, 0.58, 1, p);
    }
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Affine transform as translation, rotation, scale and shear (M = R(angle) * [[sx, shear], [0, sy]]),
// so a rotation animates through its angles rather than through a squashed matrix.
struct Decomposed {
    double tx, ty, angle, sx, sy, shear;
};

// The first column gives the angle and sx; projecting the second column on the rotated axes gives
// shear and sy. A quarter turn (a, b, c, d) = (0, 1, -1, 0) yields sx 1, angle pi/2, shear 0, sy
// 1. A mirrored matrix shows as a negative sy, since sx is a length.
Decomposed decompose(const Transform& m) {
    Decomposed d{m.tx, m.ty, 0, std::hypot(m.a, m.b), 0, 0};
    // Avoids dividing by zero below. With angle 0, compose() puts shear and sy back as c and d, so
    // the second column survives.
    if (d.sx == 0) // degenerate: keep the raw column
        return {m.tx, m.ty, 0, 0, m.d, m.c};
    d.angle = std::atan2(m.b, m.a);
    d.shear = (m.a * m.c + m.b * m.d) / d.sx;
    d.sy = (m.a * m.d - m.b * m.c) / d.sx;
    return d;
}

Transform compose(const Decomposed& d) {
    const double cs = std::cos(d.angle), sn = std::sin(d.angle);
    return {cs * d.sx, sn * d.sx, cs * d.shear - sn * d.sy, sn * d.shear + cs * d.sy, d.tx, d.ty};
}

Transform interpolate(const Transform& a, const Transform& b, double t) {
    // The ends skip decompose() and compose(), so no rounding error creeps into a start or final
    // matrix.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    const Decomposed da = decompose(a), db = decompose(b);
    // From 170 to -170 degrees the raw difference is -340; adding a full turn makes it +20, so the
    // view does not spin nearly all the way back.
    double turn = db.angle - da.angle; // the shorter way round
    while (turn > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    while (turn < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    return compose({lerp(da.tx, db.tx, t), lerp(da.ty, db.ty, t), da.angle + turn * t, lerp(da.sx, db.sx, t),
                    lerp(da.sy, db.sy, t), lerp(da.shear, db.shear, t)});
}

// The loop's call that ends a group. Should the loop drop it unrun (a reset), the group can never
// end: what its completion holds is let go, since that may be the animated views themselves.
std::function<void()> finisher(const std::shared_ptr<AnimationGroup>& group) {
    struct Dropped {
        std::weak_ptr<AnimationGroup> group;
        ~Dropped() {
            if (auto g = group.lock(); g && !g->done) {
                // The field is emptied before the block is destroyed at the end of this scope,
                // because destroying its captures may destroy views and run further code.
                auto doomed = std::move(g->completion);
                g->completion = nullptr;
            }
        }
    };
    // Shared, because std::function copies its closure: a Dropped held by value would release the
    // completion as soon as any one copy was destroyed.
    auto dropped = std::make_shared<Dropped>();
    dropped->group = group;
    return [group, dropped] { AnimationGroup::finish(group); };
}

} // namespace

// Setting done first makes a second call, from the timer or a posted finisher, return at once.
// Entries go before the completion runs, so the completion sees the views at their model values
// and may start new animations on them.
void AnimationGroup::finish(const std::shared_ptr<AnimationGroup>& g) {
    if (g->done)
        return;
    g->done = true;
    // A group whose entries were all replaced ends through a posted finisher while its timer is
    // still pending.
    if (g->timer)
        RunLoop::main().cancel(g->timer);
    ViewAnimator::endGroupEntries(*g);
    auto completion = std::move(g->completion);
    g->completion = nullptr; // releases what the block captured
    if (completion)
        completion(!g->interrupted);
}

void ViewAnimator::endGroupEntries(AnimationGroup& g) {
    // A view is listed once for each property the group animates, so a later visit to the same
    // view finds nothing more to erase and leaves the count alone.
    for (auto& weak : g.members) {
        auto v = weak.lock();
        if (!v || !v->m_animation)
            continue;
        auto& list = v->m_animation->entries;
        const auto before = list.size();
        // Matching by group spares entries that a newer group has put on the same view.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.group.get() == &g; }),
                   list.end());
        g_liveEntries -= long(before - list.size());
        if (before != list.size())
            View::markDisplayChanged();
    }
    g.live = 0;
}

void ViewAnimator::removeEntry(View::AnimationState& state, std::size_t index, bool interrupted) {
    // Copied before the erase, since the entry may hold the last reference to the group, which is
    // still used below.
    auto group = state.entries[index].group;
    state.entries.erase(state.entries.begin() + long(index));
    --g_liveEntries;
    --group->live;
    if (interrupted) {
        group->interrupted = true;
        if (group->live <= 0 && !group->done) // nothing of it is left to show: report soon, not inside a setter
            RunLoop::main().post(finisher(group));
    }
}

// Leaves each group's live count as it is, so a view's disappearance does not end the group early;
// its timer, if it has one, still does that.
void ViewAnimator::forget(View::AnimationState& state) {
    g_liveEntries -= long(state.entries.size());
    state.entries.clear();
}

// Drops the completion uncalled; a caller that wants to report it must move it out first, as
// transitionWithView() does. Call it once per transition, because each call lowers the count.
void ViewAnimator::forget(View::TransitionState& state) {
    if (state.timer)
        RunLoop::main().cancel(state.timer);
    state.timer = 0;
    state.completion = nullptr;
    --g_liveTransitions;
}

// Must run before the setter stores newValue, because modelValue() has to return the old value
// here. Outside an animated block it ends a running animation of the property; inside one it
// records where the new animation starts.
void View::propertyWillChange(AnimatedProperty p, const AnimatedValue& newValue) {
    const AnimationContext* ctx = currentContext();
    AnimationState::Entry* existing = m_animation ? m_animation->find(p) : nullptr;
    const auto indexOf = [&] { return std::size_t(existing - m_animation->entries.data()); };
    if (!ctx) {
        if (existing) {
            ViewAnimator::removeEntry(*m_animation, indexOf(), true);
            markDisplayChanged();
        }
        return;
    }
    if (existing && existing->group == ctx->group)
        return; // a second change inside the same block: same start, new end
    // Starts from what is on screen, so a replacement does not jump: a linear fade from 1 to 0,
    // replaced halfway, continues from 0.5. It has to be read before removeEntry(), after which
    // the model value would be returned.
    const AnimatedValue from = existing ? presentationValue(p) : modelValue(p);
    if (existing)
        ViewAnimator::removeEntry(*m_animation, indexOf(), true);
    else if (from == newValue)
        return;
    // With a delay but no duration an entry is still made: it holds the start value until the
    // delay is over, then the model value shows.
    if (ctx->duration <= 0 && ctx->delay <= 0)
        return;
    if (!m_animation)
        m_animation = std::make_unique<AnimationState>();
    const double now = RunLoop::main().now();
    m_animation->entries.push_back({p, from, now + std::max(0.0, ctx->delay), std::max(0.0, ctx->duration),
                                    ctx->options, ctx->group, ctx->repeatCount});
    ++g_liveEntries;
    ++ctx->group->live;
    // Weak, so a running animation does not keep its view alive.
    ctx->group->members.push_back(weak_from_this());
    markDisplayChanged();
}

View::AnimatedValue View::modelValue(AnimatedProperty p) const {
    switch (p) {
    case AnimatedProperty::Center:
        return m_center;
    case AnimatedProperty::Bounds:
        return m_bounds;
    case AnimatedProperty::Alpha:
        return m_alpha;
    case AnimatedProperty::Transform:
        return m_transform;
    }
    return m_alpha;
}

// No end value is stored: the interpolation aims at the current model value, which is why a second
// change inside one block merely moves the target.
View::AnimatedValue View::presentationValue(AnimatedProperty p) const {
    AnimatedValue model = modelValue(p);
    const AnimationState::Entry* e = m_animation ? m_animation->find(p) : nullptr;
    if (!e)
        return model;
    const double now = RunLoop::main().now();
    if (now < e->begin)
        return e->from; // a delayed animation shows its start value until it begins
    double progress = e->duration > 0 ? (now - e->begin) / e->duration : 1.0;
    if (e->repeatCount != 1 || (e->options & AnimationOption::Autoreverse)) {
        // A pass runs forward, and back again when it auto-reverses; after the last the model shows.
        const double pass = (e->options & AnimationOption::Autoreverse) ? 2.0 : 1.0;
        // With auto-reverse, one repeat and a duration of 2 s, progress is 1.5 after 3 s and folds
        // back to 0.5; at 4 s it reaches 2 and the model shows. An infinite repeat count keeps
        // this limit out of reach.
        if (progress >= pass * e->repeatCount)
            return model;
        progress = std::fmod(progress, pass);
        if (progress > 1)
            progress = 2 - progress;
    }
    const double t = applyCurve(e->options, progress);
    if (t >= 1)
        return model;
    // The start value and the model value come from the same property and so hold the same variant
    // alternative; std::get would throw if they differed.
    if (auto* a = std::get_if<Point>(&e->from)) {
        const Point b = std::get<Point>(model);
        return Point{lerp(a->x, b.x, t), lerp(a->y, b.y, t)};
    }
    if (auto* a = std::get_if<Rect>(&e->from)) {
        const Rect b = std::get<Rect>(model);
        return Rect{lerp(a->x(), b.x(), t), lerp(a->y(), b.y(), t), lerp(a->width(), b.width(), t),
                    lerp(a->height(), b.height(), t)};
    }
    if (auto* a = std::get_if<double>(&e->from))
        return lerp(*a, std::get<double>(model), t);
    return interpolate(std::get<Transform>(e->from), std::get<Transform>(model), t);
}

Point View::presentationCenter() const {
    return m_animation ? std::get<Point>(presentationValue(AnimatedProperty::Center)) : m_center;
}

Rect View::presentationBounds() const {
    return m_animation ? std::get<Rect>(presentationValue(AnimatedProperty::Bounds)) : m_bounds;
}

double View::presentationAlpha() const {
    return m_animation ? std::get<double>(presentationValue(AnimatedProperty::Alpha)) : m_alpha;
}

Transform View::presentationTransform() const {
    return m_animation ? std::get<Transform>(presentationValue(AnimatedProperty::Transform)) : m_transform;
}

// The transform acts about the view's centre, so the bounds are first centred on the origin and
// then moved. With no transform, a 100 by 50 view centred at (200, 100) gives a frame at (150,
// 75). The bounds' own origin plays no part.
Rect View::presentationFrame() const {
    const Rect b = presentationBounds();
    const Point c = presentationCenter();
    const Transform t = presentationTransform();
    return t.apply(Rect(-b.width() / 2, -b.height() / 2, b.width(), b.height())).offsetBy(c.x, c.y);
}

bool View::animates(AnimatedProperty p) const {
    return m_animation && m_animation->find(p);
}

bool View::hasAnimations() const {
    return m_animation && !m_animation->entries.empty();
}

bool View::anyAnimationsRunning() {
    return g_liveEntries > 0 || g_liveTransitions > 0;
}

// One entry without AllowUserInteraction is enough to block, even while it is still waiting out
// its delay.
bool View::animationBlocksInteraction() const {
    if (!m_animation)
        return false;
    return std::any_of(m_animation->entries.begin(), m_animation->entries.end(),
                       [](const auto& e) { return (e.options & AnimationOption::AllowUserInteraction) == 0; });
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   AnimationCompletion completion) {
    animateRepeated(duration, delay, options,
                    (options & AnimationOption::Repeat) ? std::numeric_limits<double>::infinity() : 1.0, animations,
                    std::move(completion));
}

void View::animateRepeated(double duration, double delay, unsigned options, double repeatCount,
                           const std::function<void()>& animations, AnimationCompletion completion) {
    // Written as a negation so that NaN also becomes 1.
    if (!(repeatCount > 0))
        repeatCount = 1;
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    // Whatever the block did before it threw still runs and ends on time.
    struct Recording {
        std::shared_ptr<AnimationGroup> group;
        double total;
        // Runs on return and on a throw alike. The context is popped first, so nothing later is
        // recorded into this group. A group without length ends through a posted call, so its
        // completion does not run inside animate().
        ~Recording() {
            g_contexts.pop_back();
            if (total <= 0)
                RunLoop::main().post(finisher(group));
            else if (std::isfinite(total)) // a group repeating for ever ends only when replaced
                group->timer = RunLoop::main().schedule(total, finisher(group));
        }
    };
    g_contexts.push_back({duration, delay, options, group, false, repeatCount});
    const double passes = repeatCount * ((options & AnimationOption::Autoreverse) ? 2 : 1);
    // The same end that presentationValue() computes: delay 0.5, duration 1, two repeats with
    // auto-reverse make 0.5 + 1 * 4 = 4.5 s.
    Recording recording{group, std::max(0.0, delay) + std::max(0.0, duration) * passes};
    if (animations)
        animations();
}

void View::animate(double duration, const std::function<void()>& animations, AnimationCompletion completion) {
    animate(duration, 0, AnimationOption::None, animations, std::move(completion));
}

// The context is popped on a throw too; left behind, it would switch off animation for every later
// change made outside an animate() block.
void View::performWithoutAnimation(const std::function<void()>& changes) {
    g_contexts.push_back({0, 0, 0, nullptr, true, 1});
    try {
        if (changes)
            changes();
    } catch (...) {
        g_contexts.pop_back();
        throw;
    }
    g_contexts.pop_back();
}

namespace {
// Calls a transition's completion at the run loop's next turn.
void postTransitionCompletion(View::AnimationCompletion completion, bool finished) {
    if (completion)
        RunLoop::main().post([completion = std::move(completion), finished] { completion(finished); });
}
} // namespace

// The picture must be taken before the changes run. The changes themselves apply without
// animation, since the blend between old picture and new content is the effect.
void View::transitionWithView(const std::shared_ptr<View>& view, double duration, unsigned options,
                              const std::function<void()>& changes, AnimationCompletion completion) {
    if (!view) {
        performWithoutAnimation(changes);
        postTransitionCompletion(std::move(completion), true);
        return;
    }
    // The picture as shown now, at the screen's density.
    const Rect b = view->presentationBounds();
    const double scale = Screen::main().scale();
    std::shared_ptr<Image> before;
    const int pw = int(std::ceil(b.width() * scale)), ph = int(std::ceil(b.height() * scale));
    // An empty or very large view gets no picture; the transition still runs, and drawTransition()
    // checks for the missing image.
    if (pw > 0 && ph > 0 && pw < 16384 && ph < 16384) {
        Canvas canvas(pw, ph, scale);
        view->drawHierarchy(canvas);
        before = canvas.makeImage();
    }
    if (auto old = std::move(view->m_transition)) { // a newer transition replaces it, unfinished
        // Taken out before forget() clears it, so the replaced transition can still report false.
        auto done = std::move(old->completion);
        ViewAnimator::forget(*old);
        postTransitionCompletion(std::move(done), false);
    }
    performWithoutAnimation(changes);
    if (duration <= 0 || !(options & AnimationOption::TransitionMask)) {
        postTransitionCompletion(std::move(completion), true);
        markDisplayChanged();
        return;
    }
    auto state = std::make_shared<TransitionState>();
    state->before = std::move(before);
    state->begin = RunLoop::main().now();
    state->duration = duration;
    state->options = options;
    state->completion = std::move(completion);
    std::weak_ptr<View> weak = view;
    std::weak_ptr<TransitionState> weakState = state;
    state->timer = RunLoop::main().schedule(duration, [weak, weakState] {
        auto v = weak.lock();
        auto s = weakState.lock();
        // A timer that outlived its transition must not end a newer one on the same view, hence
        // the identity check.
        if (!v || !s || v->m_transition != s)
            return;
        v->m_transition.reset();
        // The timer has just fired, so forget() has nothing to cancel. The completion is called
        // last, when the view is free to start another transition.
        s->timer = 0;
        auto done = std::move(s->completion);
        ViewAnimator::forget(*s);
        markDisplayChanged();
        if (done)
            done(true);
    });
    ++g_liveTransitions;
    view->m_transition = std::move(state);
    markDisplayChanged();
}

// Returns false without drawing when there is no transition or its time is up, which can be
// shortly before the timer removes it.
bool View::drawTransition(Canvas& canvas, double alpha) {
    const TransitionState* s = m_transition.get();
    if (!s)
        return false;
    const double progress = s->duration > 0 ? (RunLoop::main().now() - s->begin) / s->duration : 1.0;
    if (progress >= 1)
        return false;
    const double t = applyCurve(s->options, progress);
    const Rect b = presentationBounds();
    const unsigned kind = s->options & AnimationOption::TransitionMask;
    if (kind == AnimationOption::TransitionCrossDissolve) {
        // old x (1 - t) + new x t, then shown with the view's own opacity.
        canvas.beginLayer(alpha);
        if (s->before)
            canvas.drawImage(*s->before, b, 1 - t);
        canvas.beginLayer(t, true);
        drawLayerContent(canvas, 1.0);
        canvas.endLayer();
        canvas.endLayer();
        return true;
    }
    // A turn about the vertical axis seen head on: the width follows the cosine of the angle;
    // the old picture shows for the first half turn, the new content for the second.
    const double width = std::max(0.001, std::abs(std::cos(std::numbers::pi * t)));
    canvas.save();
    // Moving the middle to the origin and back makes the picture narrow about its own centre line.
    canvas.translate(b.midX(), b.midY());
    canvas.scaleBy(width, 1);
    canvas.translate(-b.midX(), -b.midY());
    if (t < 0.5) {
        if (s->before)
            canvas.drawImage(*s->before, b, alpha);
    } else {
        drawLayerContent(canvas, alpha);
    }
    canvas.restore();
    return true;
}

} // namespace pf
