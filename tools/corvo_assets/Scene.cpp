/*
 * Gives each frame a text key for finding equal pictures, and builds animations by blending
 * between key frames. tween picks the two keys around a frame number, eases the time between them
 * and lets lerp mix the values. Blended poses often differ only by rounding noise, which is why
 * the key is made from rounded numbers.
 */
#include "Scene.h"

#include <cmath>
#include <cstdio>

namespace assets {

namespace {

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// Values below 0.0005 in size are written as plain zero; otherwise -0.0003 would give "-0.000" and
// not match "0.000".
void put(std::string& out, double v) {
    char buf[32];
    // Rounded so that poses which differ by float noise share one drawing.
    std::snprintf(buf, sizeof buf, "%.3f,", std::abs(v) < 5e-4 ? 0.0 : v);
    out += buf;
}

} // namespace

// Any field that changes the picture has to be added here, or two different frames would share one
// drawing. Values that cannot be seen are left out or written as 0, such as the place of an absent
// item or the phase of hidden hearts, so that they do not cause needless extra drawings.
std::string Frame::key() const {
    std::string k;
    k.reserve(512);
    const ParrotPose& p = parrot;
    for (double v : {p.dx, p.dy, p.lean, p.squash, p.headDx, p.headDy, p.headTilt, p.turn, p.lookX, p.lookY, p.beak,
                     p.eyes, p.wingL, p.wingR, p.footL, p.footR, p.tongue})
        put(k, v);
    put(k, double(static_cast<int>(p.eyeStyle)));
    put(k, double(static_cast<int>(held.item)));
    if (held.item != Item::None)
        for (double v : {double(held.attach), held.x, held.y, held.angle, held.scale})
            put(k, v);
    put(k, guitar.held);
    put(k, guitar.neck);
    put(k, water);
    put(k, water > 0 || drips > 0 ? double(waterPhase) : 0.0);
    put(k, drips);
    put(k, hearts);
    put(k, hearts > 0 ? heartPhase : 0.0);
    put(k, splat);
    put(k, cat.visible ? 1.0 : 0.0);
    if (cat.visible)
        for (double v : {cat.x, cat.walk, cat.sitting ? 1.0 : 0.0, cat.facingRight ? 1.0 : 0.0, cat.mouth})
            put(k, v);
    return k;
}

Frame lerp(const Frame& a, const Frame& b, double t) {
    // Whatever is not blended below comes from the nearer key, with b taking over at exactly 0.5:
    // eye style, item, phases, the cat's walk and stance.
    Frame f = t < 0.5 ? a : b;
    const ParrotPose& p = a.parrot;
    const ParrotPose& q = b.parrot;
    ParrotPose& r = f.parrot;
    r.dx = mix(p.dx, q.dx, t);
    r.dy = mix(p.dy, q.dy, t);
    r.lean = mix(p.lean, q.lean, t);
    r.squash = mix(p.squash, q.squash, t);
    r.headDx = mix(p.headDx, q.headDx, t);
    r.headDy = mix(p.headDy, q.headDy, t);
    r.headTilt = mix(p.headTilt, q.headTilt, t);
    r.turn = mix(p.turn, q.turn, t);
    r.lookX = mix(p.lookX, q.lookX, t);
    r.lookY = mix(p.lookY, q.lookY, t);
    r.beak = mix(p.beak, q.beak, t);
    r.eyes = mix(p.eyes, q.eyes, t);
    r.wingL = mix(p.wingL, q.wingL, t);
    r.wingR = mix(p.wingR, q.wingR, t);
    r.footL = mix(p.footL, q.footL, t);
    r.footR = mix(p.footR, q.footR, t);
    r.tongue = mix(p.tongue, q.tongue, t);
    // Positions only blend for the same item held in the same way, because x and y mean different
    // things for different attachments. Otherwise the item switches halfway.
    if (a.held.item == b.held.item && a.held.attach == b.held.attach) {
        f.held.x = mix(a.held.x, b.held.x, t);
        f.held.y = mix(a.held.y, b.held.y, t);
        f.held.angle = mix(a.held.angle, b.held.angle, t);
        f.held.scale = mix(a.held.scale, b.held.scale, t);
    }
    f.guitar.held = mix(a.guitar.held, b.guitar.held, t);
    f.guitar.neck = mix(a.guitar.neck, b.guitar.neck, t);
    f.water = mix(a.water, b.water, t);
    f.drips = mix(a.drips, b.drips, t);
    f.hearts = mix(a.hearts, b.hearts, t);
    f.splat = mix(a.splat, b.splat, t);
    // A cat seen in only one of the keys appears or vanishes halfway without sliding.
    if (a.cat.visible && b.cat.visible) {
        f.cat.x = mix(a.cat.x, b.cat.x, t);
        f.cat.mouth = mix(a.cat.mouth, b.cat.mouth, t);
    }
    return f;
}

std::vector<Frame> tween(int n, const std::vector<Key>& keys) {
    std::vector<Frame> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (keys.empty()) {
            out.push_back(Frame{});
            continue;
        }
        if (i <= keys.front().frame) {
            out.push_back(keys.front().value);
            continue;
        }
        if (i >= keys.back().frame) {
            out.push_back(keys.back().value);
            continue;
        }
        std::size_t k = 0;
        // Keys must be in ascending order of frame. The loop stops at the last key not after i,
        // and the checks above ensure that one more follows. Of several keys on the same frame the
        // last is taken, so the divisor below stays above 0.
        while (k + 1 < keys.size() && keys[k + 1].frame <= i)
            ++k;
        const Key& a = keys[k];
        const Key& b = keys[k + 1];
        double t = double(i - a.frame) / double(b.frame - a.frame);
        // Eases in and out: between keys at 0 and 10, frame 3 has t = 0.3 and becomes 0.216.
        t = t * t * (3 - 2 * t);
        out.push_back(lerp(a.value, b.value, t));
    }
    return out;
}

} // namespace assets
