// The scene's animations as frame lists. Frame numbers the scene relies on (sound frames, will-play
// frames, loop spans, frame pools sliced by range) are noted where a pose is placed for them.
#include "Catalogue.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

Frame rest() {
    return Frame{};
}

Frame with(ParrotPose p) {
    Frame f;
    f.parrot = p;
    return f;
}

void append(std::vector<Frame>& to, const std::vector<Frame>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// ---- Parrot alone ----------------------------------------------------------------------------------

std::vector<Frame> blink() {
    std::vector<Frame> out;
    for (double e : {1.0, 0.45, 0.0, 0.0, 0.45, 1.0})
        out.push_back(with({.eyes = e}));
    return out;
}

// Frame i shows the beak open i/15: the talk animation picks the frame by the sound's level.
std::vector<Frame> talk() {
    std::vector<Frame> out;
    for (int i = 0; i < 16; ++i)
        out.push_back(with({.beak = i / 15.0}));
    return out;
}

// The scene drops the last frame and holds the one before it while listening.
std::vector<Frame> listen() {
    const Frame cocked = with({.headDx = 10, .headTilt = 0.22, .turn = 0.2, .lookX = 0.5, .lookY = -0.4});
    std::vector<Frame> out = tween(8, {{0, rest()}, {5, cocked}});
    out.push_back(rest());
    return out;
}

std::vector<Frame> nails() {
    const ParrotPose up{.lean = 0.04,
                        .headDx = 22,
                        .headDy = 34,
                        .headTilt = 0.2,
                        .lookX = 0.6,
                        .lookY = 0.9,
                        .wingL = 0.3,
                        .footR = 0.9};
    std::vector<Frame> out = tween(28, {{0, rest()}, {6, with(up)}, {21, with(up)}, {27, rest()}});
    for (int i = 8; i <= 20; ++i) {
        out[i].parrot.beak = i % 2 == 0 ? 0.35 : 0.05;
        out[i].parrot.eyes = 0.6;
    }
    return out;
}

// Sound frame 11: the squawk.
std::vector<Frame> pokeEnd() {
    std::vector<Frame> out;
    for (int i = 0; i < 20; ++i) {
        ParrotPose p{.eyeStyle = EyeStyle::Annoyed};
        if (i >= 2 && i <= 10) {
            const double s = (i / 2) % 2 == 0 ? 1 : -1;
            p.headTilt = 0.12 * s;
            p.turn = 0.45 * s;
        } else if (i >= 11 && i <= 14) {
            p.beak = 0.8;
            p.wingL = p.wingR = 0.55;
            p.dy = -8;
        }
        out.push_back(with(p));
    }
    const std::vector<Frame> back = tween(5, {{0, out[14]}, {4, rest()}});
    for (int i = 0; i < 5; ++i)
        out[15 + i] = back[i];
    return out;
}

std::vector<Frame> pokeHead() {
    const ParrotPose hit{.squash = 0.12,
                         .headDy = 42,
                         .headTilt = -0.1,
                         .beak = 0.55,
                         .eyeStyle = EyeStyle::Squeeze,
                         .wingL = 0.35,
                         .wingR = 0.35};
    const ParrotPose wobble1{
        .squash = 0.06, .headDy = 30, .headTilt = 0.12, .beak = 0.3, .eyeStyle = EyeStyle::Squeeze};
    const ParrotPose wobble2{.headDy = 16, .headTilt = -0.08, .lookX = 0.4, .lookY = -0.3, .eyes = 0.8};
    const ParrotPose wobble3{.headDy = 6, .headTilt = 0.04, .lookX = -0.3};
    return tween(
        14, {{0, rest()}, {1, with(hit)}, {3, with(wobble1)}, {5, with(wobble2)}, {8, with(wobble3)}, {11, rest()}});
}

// side -1: the foot on the screen's left (the parrot's right foot).
std::vector<Frame> pokeFoot(int side) {
    ParrotPose up{.dy = -8, .lean = -side * 0.12, .beak = 0.5, .eyeStyle = EyeStyle::Squeeze};
    (side < 0 ? up.footL : up.footR) = 1;
    (side < 0 ? up.wingL : up.wingR) = 0.6;
    ParrotPose hop = up;
    hop.dy = -16;
    (side < 0 ? hop.footL : hop.footR) = 0.8;
    ParrotPose down = up;
    down.dy = -4;
    down.eyeStyle = EyeStyle::Open;
    down.beak = 0.2;
    (side < 0 ? down.footL : down.footR) = 0.4;
    return tween(8, {{0, rest()}, {1, with(up)}, {3, with(hop)}, {5, with(down)}, {7, rest()}});
}

// Sound frame 3; frames 5 and 6 repeat while the finger holds the body down.
std::vector<Frame> pokeBody() {
    const auto pressed = [](double squash, double beak, EyeStyle eyes) {
        return with({.squash = squash, .beak = beak, .eyeStyle = eyes, .wingL = 0.45, .wingR = 0.45});
    };
    return tween(12, {{0, rest()},
                      {2, pressed(0.22, 0.3, EyeStyle::Squeeze)},
                      {3, pressed(0.26, 0.6, EyeStyle::Squeeze)},
                      {5, pressed(0.3, 0.5, EyeStyle::Squeeze)},
                      {6, pressed(0.24, 0.35, EyeStyle::Squeeze)},
                      {8, pressed(0.1, 0.1, EyeStyle::Open)},
                      {11, rest()}});
}

// Frames 2 to 21 loop while stroked: the hearts' phase runs once round that span, so frame 21 leads
// smoothly back into frame 2; the end sound plays at frame 22.
std::vector<Frame> swipeHeart() {
    std::vector<Frame> out;
    for (int i = 0; i < 28; ++i) {
        const double phase = std::fmod((i - 2 + 20) / 20.0, 1.0);
        Frame f = with({.eyeStyle = EyeStyle::Happy});
        f.parrot.headTilt = std::sin(2 * kPi * phase) * 0.09;
        f.parrot.dy = -std::abs(std::sin(2 * kPi * phase)) * 4;
        f.hearts = 1;
        f.heartPhase = phase;
        if (i < 2) {
            f.parrot.eyeStyle = i == 0 ? EyeStyle::Open : EyeStyle::Happy;
            f.parrot.eyes = 0.5;
            f.hearts = i * 0.5;
        } else if (i >= 22) {
            f.hearts = std::max(0.0, 1 - (i - 21) / 5.0);
            f.parrot.headTilt *= (27 - i) / 6.0;
            if (i >= 26)
                f.parrot.eyeStyle = EyeStyle::Open;
        }
        out.push_back(f);
    }
    return out;
}

// Water from the tap. Frames 11 to 16 loop while the tap is held (six frames of the stream's cycle);
// the scene lets nothing else start during frames 11 to 25.
std::vector<Frame> sprays() {
    const ParrotPose reach{.dx = -36, .lean = -0.3, .turn = -0.5, .lookX = -1, .lookY = 0.6, .wingL = 0.7};
    const ParrotPose watch{
        .dx = -16, .lean = -0.1, .turn = -0.5, .lookX = -1, .lookY = 0.5, .beak = 0.3, .eyeStyle = EyeStyle::Happy};
    std::vector<Frame> out = tween(
        30, {{0, rest()}, {5, with(reach)}, {10, with(watch)}, {19, with(watch)}, {22, with(reach)}, {29, rest()}});
    for (int i = 0; i < 30; ++i) {
        Frame& f = out[i];
        f.waterPhase = i % 6;
        if (i >= 4 && i <= 10)
            f.water = (i - 3) / 7.0;
        else if (i >= 11 && i <= 21)
            f.water = 1;
        else if (i >= 22 && i <= 24)
            f.water = (24 - i) / 3.0;
        if (i >= 24 && i <= 28)
            f.drips = 1;
    }
    return out;
}

// The switch is pressed at frame 8, where the scene starts or stops the blender.
std::vector<Frame> blenderSwitch() {
    const ParrotPose reach{
        .dx = 40, .lean = 0.26, .squash = 0.08, .turn = 0.4, .lookX = 0.8, .lookY = 0.7, .wingR = 0.55};
    ParrotPose press = reach;
    press.wingR = 0.4;
    press.squash = 0.12;
    press.beak = 0.3;
    return tween(16, {{0, rest()}, {5, with(reach)}, {8, with(press)}, {10, with(reach)}, {15, rest()}});
}

// A throw: the object is picked up (0-6), lifted over the head (6-15) and thrown at frame 16, where
// the scene breaks it; frames 11 to 16 are the wind-up.
std::vector<Frame> picks(Item item) {
    const ParrotPose reach{
        .dx = 24, .lean = 0.2, .squash = 0.08, .turn = 0.3, .lookX = 0.7, .lookY = 0.8, .wingR = 0.3};
    const ParrotPose lift{.dx = 10, .lean = 0.05, .turn = 0.2, .lookX = 0.5, .lookY = -0.6, .wingR = 1.5};
    const ParrotPose over{.lean = -0.02, .turn = 0.2, .lookY = -1, .beak = 0.2, .wingR = 2.75};
    const ParrotPose windUp{.lean = -0.12, .turn = -0.1, .lookX = -0.4, .beak = 0.35, .wingR = 3.05};
    const ParrotPose thrown{.lean = 0.06, .turn = -0.3, .lookX = -1, .lookY = 0.6, .beak = 0.6, .wingR = 1.4};
    const ParrotPose pleased{.beak = 0.3, .eyeStyle = EyeStyle::Happy, .wingR = 0.3};
    std::vector<Frame> out = tween(26, {{0, rest()},
                                        {4, with(reach)},
                                        {7, with(lift)},
                                        {10, with(over)},
                                        {15, with(windUp)},
                                        {16, with(thrown)},
                                        {20, with(pleased)},
                                        {25, rest()}});
    for (int i = 2; i <= 15; ++i) {
        out[i].held = {.item = item,
                       .attach = 1,
                       .angle = std::sin(i * 0.7) * 0.15,
                       .scale = std::min(1.0, 0.35 + 0.13 * (i - 2))};
    }
    for (int i = 16; i <= 20; ++i) {
        const double t = (i - 15) / 4.0;
        out[i].held = {.item = item,
                       .attach = 0,
                       .x = 90 - 700 * t,
                       .y = -640 + 900 * t - 220 * std::sin(kPi * t),
                       .angle = (i - 15) * 1.1,
                       .scale = 1 + 1.4 * t};
    }
    return out;
}

// The cloth is waved overhead and thrown at frame 13 (its sound); will-play frame = count - 2.
std::vector<Frame> picksCloth() {
    const ParrotPose reach{
        .dx = 24, .lean = 0.2, .squash = 0.08, .turn = 0.3, .lookX = 0.7, .lookY = 0.8, .wingR = 0.3};
    const ParrotPose wave{.beak = 0.4, .eyeStyle = EyeStyle::Happy, .wingR = 2.4};
    const ParrotPose thrown{.lean = 0.08, .turn = 0.4, .lookX = 1, .lookY = 0.4, .beak = 0.5, .wingR = 1.6};
    std::vector<Frame> out = tween(24, {{0, rest()},
                                        {4, with(reach)},
                                        {7, with(wave)},
                                        {12, with(wave)},
                                        {13, with(thrown)},
                                        {18, with({.eyeStyle = EyeStyle::Happy})},
                                        {23, rest()}});
    for (int i = 7; i <= 12; ++i)
        out[i].parrot.wingR = 2.4 + (i % 2 == 0 ? 0.35 : -0.35);
    for (int i = 2; i <= 12; ++i)
        out[i].held = {.item = Item::Cloth,
                       .attach = 1,
                       .angle = std::sin(i * 1.3) * 0.4,
                       .scale = std::min(1.0, 0.35 + 0.13 * (i - 2))};
    for (int i = 13; i <= 17; ++i) {
        const double t = (i - 12) / 5.0;
        out[i].held = {.item = Item::Cloth,
                       .attach = 0,
                       .x = 150 + 450 * t,
                       .y = -600 + 1000 * t * t,
                       .angle = (i - 12) * 0.8,
                       .scale = 1 + 1.2 * t};
    }
    return out;
}

// Sound frame 9.
std::vector<Frame> giggles() {
    std::vector<Frame> out;
    for (int i = 0; i < 22; ++i) {
        ParrotPose p;
        const double k = i >= 2 && i <= 19 ? 1.0 : 0.0;
        p.dy = -std::abs(std::sin(i * 0.9)) * 10 * k;
        p.headTilt = std::sin(i * 0.7) * 0.1 * k;
        p.squash = (i % 2) * 0.03 * k;
        p.beak = i >= 3 && i <= 18 ? (i % 2 == 1 ? 0.6 : 0.15) : 0.05;
        p.eyeStyle = k > 0 ? EyeStyle::Happy : EyeStyle::Open;
        p.wingL = p.wingR = 0.25 * k;
        out.push_back(with(p));
    }
    return out;
}

// ---- Tomato fight ------------------------------------------------------------------------------------

// Pool of the three plain dodges: [0, 6) lean left, [6, 12) lean right, [12, 17) duck. The scene
// refuses to interrupt most dodges during their first four frames.
std::vector<Frame> tomatoMiss() {
    const ParrotPose left{.dx = -40, .lean = -0.38, .headTilt = -0.15, .lookX = 1, .beak = 0.4};
    const ParrotPose right{.dx = 40, .lean = 0.38, .headTilt = 0.15, .lookX = -1, .beak = 0.4};
    const ParrotPose duck{
        .squash = 0.36, .headDy = 60, .beak = 0.3, .eyeStyle = EyeStyle::Squeeze, .wingL = 0.5, .wingR = 0.5};
    ParrotPose halfDuck = duck;
    halfDuck.squash = 0.15;
    halfDuck.headDy = 25;
    halfDuck.eyeStyle = EyeStyle::Open;
    std::vector<Frame> out = tween(6, {{0, rest()}, {2, with(left)}, {3, with(left)}, {5, rest()}});
    append(out, tween(6, {{0, rest()}, {2, with(right)}, {3, with(right)}, {5, rest()}}));
    append(out, tween(5, {{0, with(halfDuck)}, {1, with(duck)}, {2, with(duck)}, {4, rest()}}));
    return out;
}

// Pool of the other dodges: [0, 6) blender, [6, 12) wall right, [12, 19) table left, [19, 24) sink.
std::vector<Frame> tomatoMissExtra() {
    const ParrotPose blender{.dx = -30, .lean = -0.3, .turn = 0.5, .lookX = 1, .beak = 0.3};
    const ParrotPose wall{.dx = -20, .lean = -0.2, .squash = 0.2, .headDy = 20, .lookX = 1, .lookY = -1};
    const ParrotPose hop{.dy = -70,
                         .lean = 0.12,
                         .lookX = -1,
                         .lookY = 1,
                         .beak = 0.4,
                         .wingL = 0.9,
                         .wingR = 0.9,
                         .footL = 0.7,
                         .footR = 0.7};
    ParrotPose landing = hop;
    landing.dy = -30;
    landing.footL = landing.footR = 0.3;
    const ParrotPose sink{.dx = 30, .lean = 0.3, .turn = -0.5, .lookX = -1};
    std::vector<Frame> out = tween(6, {{0, rest()}, {2, with(blender)}, {3, with(blender)}, {5, rest()}});
    append(out, tween(6, {{0, rest()}, {2, with(wall)}, {3, with(wall)}, {5, rest()}}));
    append(out, tween(7, {{0, rest()}, {2, with(hop)}, {3, with(hop)}, {4, with(landing)}, {6, rest()}}));
    append(out, tween(5, {{0, rest()}, {2, with(sink)}, {4, rest()}}));
    return out;
}

// The tomato lands at frame 2 (the sound frame). The repeated hit replays frames 3 onwards, so the
// splat is on his face from frame 3; late frames (past 24) let a new tomato hit him again.
std::vector<Frame> tomatoHit() {
    std::vector<Frame> out;
    for (int i = 0; i < 56; ++i) {
        Frame f;
        ParrotPose& p = f.parrot;
        if (i < 2) {
            p.lookY = 0.3;
            p.beak = i == 0 ? 0.25 : 0.45;
        } else if (i == 2) {
            p = {.lean = -0.05,
                 .squash = 0.12,
                 .headDy = 28,
                 .beak = 0.5,
                 .eyeStyle = EyeStyle::Squeeze,
                 .wingL = 0.6,
                 .wingR = 0.6};
            f.splat = 1;
        } else if (i <= 10) {
            const double decay = 1 - (i - 3) / 8.0;
            p = {.lean = 0.12 * std::sin((i - 3) * 1.1) * decay,
                 .squash = 0.08 * decay,
                 .headDy = 20 * decay,
                 .headTilt = 0.12 * std::sin((i - 3) * 1.1 + 0.5) * decay,
                 .beak = 0.3,
                 .eyeStyle = EyeStyle::Squeeze,
                 .wingL = 0.4 * decay,
                 .wingR = 0.4 * decay};
            f.splat = 1;
        } else if (i <= 30) {
            const double in = std::min(1.0, (i - 10) / 3.0);
            p = {.headTilt = 0.05 * std::sin((i - 11) * 1.2),
                 .eyeStyle = EyeStyle::Squeeze,
                 .wingL = in * (2.15 + 0.3 * std::sin((i - 11) * 1.2))};
            f.splat = 1 - 0.3 * (i - 11) / 19.0;
        } else if (i <= 48) {
            const double out_ = std::max(0.0, 1 - (i - 30) / 4.0);
            p = {.headTilt = 0.15 * std::sin((i - 31) * 1.3),
                 .turn = 0.5 * std::sin((i - 31) * 1.3),
                 .eyeStyle = EyeStyle::Annoyed,
                 .wingL = 2.15 * out_};
            f.splat = 0.7 * (48 - i) / 18.0;
        } else {
            p.eyeStyle = i < 53 ? EyeStyle::Annoyed : EyeStyle::Open;
        }
        out.push_back(f);
    }
    return out;
}

// Taunt: the "nja nja" sound starts at frame 10.
std::vector<Frame> tomatoFool() {
    const ParrotPose ears{.beak = 0.2, .eyeStyle = EyeStyle::Happy, .wingL = 2.5, .wingR = 2.5};
    std::vector<Frame> out = tween(26, {{0, rest()}, {4, with(ears)}, {21, with(ears)}, {25, rest()}});
    for (int i = 5; i <= 21; ++i) {
        ParrotPose& p = out[i].parrot;
        const double s = i % 2 == 0 ? 1 : -1;
        p.wingL = 2.5 + 0.15 * s;
        p.wingR = 2.5 - 0.15 * s;
        if (i >= 10) {
            p.headTilt = ((i / 2) % 2 == 0 ? 1 : -1) * 0.16;
            p.beak = 0.7;
            p.tongue = 1;
        }
    }
    return out;
}

// ---- The cat -----------------------------------------------------------------------------------------

Frame watchingCat() {
    return with({.headTilt = 0.05, .turn = 0.3, .lookX = 0.9});
}

// The protest sound starts at frame 3; the last frame is held while the cat's voice is prepared.
std::vector<Frame> qozEnters(const Layout& l) {
    const double start = l.width - l.catX + 150 * l.unit;
    std::vector<Frame> out;
    for (int i = 0; i < 12; ++i) {
        Frame f = i < 2 ? rest() : watchingCat();
        f.cat.visible = true;
        if (i <= 8) {
            f.cat.sitting = false;
            f.cat.x = start * (1 - i / 8.0);
            f.cat.walk = i * 1.2;
            f.cat.mouth = i >= 3 && i <= 7 ? (i % 2 == 1 ? 0.9 : 0.3) : 0;
        } else {
            f.cat.mouth = i == 9 ? 0.2 : 0;
        }
        out.push_back(f);
    }
    return out;
}

// Frame i: the cat's mouth open i/15, picked by the level of his voice.
std::vector<Frame> qozTalks() {
    std::vector<Frame> out;
    for (int i = 0; i < 16; ++i) {
        Frame f = watchingCat();
        f.cat.visible = true;
        f.cat.mouth = i / 15.0;
        out.push_back(f);
    }
    return out;
}

// The leaving sound starts at frame 6.
std::vector<Frame> qozLeaves(const Layout& l) {
    const double end = l.width - l.catX + 160 * l.unit;
    std::vector<Frame> out = tween(14, {{0, watchingCat()}, {8, watchingCat()}, {13, rest()}});
    for (int i = 0; i < 14; ++i) {
        CatState& c = out[i].cat;
        c.visible = true;
        if (i < 3) {
            c.mouth = i == 1 ? 0.3 : 0.1;
        } else {
            c.sitting = false;
            c.facingRight = true;
            c.x = end * (i - 3) / 10.0;
            c.walk = (i - 3) * 1.2;
        }
    }
    return out;
}

// ---- Guitar ------------------------------------------------------------------------------------------

// While the guitar plays the scene moves its head zone right and down: the playing pose leans there.
Frame guitarLow(double strum, double beak = 0, EyeStyle eyes = EyeStyle::Open) {
    Frame f = with({.dx = 60,
                    .lean = 0.12,
                    .squash = 0.12,
                    .headDx = 18,
                    .headDy = 36,
                    .headTilt = 0.14,
                    .turn = 0.2,
                    .lookX = -0.3,
                    .lookY = 0.4,
                    .beak = beak,
                    .eyeStyle = eyes,
                    .wingL = 1.35,
                    .wingR = strum});
    f.guitar = {.held = 1, .neck = 0.35};
    return f;
}

Frame guitarHigh(double strum, double beak = 0, EyeStyle eyes = EyeStyle::Open) {
    Frame f = with({.dx = 60,
                    .lean = 0.1,
                    .squash = 0.12,
                    .headDx = 18,
                    .headDy = 36,
                    .headTilt = -0.08,
                    .turn = 0.1,
                    .lookX = -0.2,
                    .lookY = -0.6,
                    .beak = beak,
                    .eyeStyle = eyes,
                    .wingL = 2.1,
                    .wingR = strum});
    f.guitar = {.held = 1, .neck = 0.95};
    return f;
}

// L: 0 follow-through, 1 hold, 2 arm up, 3 strum, 4 hold. The loops play L2 L3 L0 L1.. L4.
std::vector<Frame> guitarLowLoop() {
    std::vector<Frame> out{guitarLow(0.25, 0.25), guitarLow(0.55), guitarLow(0.95),
                           guitarLow(0.2, 0.6, EyeStyle::Squeeze), guitarLow(0.5, 0.15)};
    out[2].parrot.headDy += 6;
    out[3].parrot.headDy -= 6;
    return out;
}

// H: 0 second strum, 1 recover, 2 hold, 3 strum, 4 recover, 5 arm up. The loop plays H3 H4 H5 H0 H1 H2..
std::vector<Frame> guitarHighLoop() {
    return {guitarHigh(0.25, 0.5, EyeStyle::Squeeze), guitarHigh(0.45, 0.2), guitarHigh(0.55),
            guitarHigh(0.2, 0.7, EyeStyle::Squeeze),  guitarHigh(0.45, 0.2), guitarHigh(0.9)};
}

std::vector<Frame> guitarStart() {
    Frame grab = guitarLow(0.55);
    std::vector<Frame> out = tween(12, {{0, rest()}, {2, rest()}, {9, grab}});
    for (int i = 0; i < 12; ++i) {
        out[i].guitar.neck = 0.35;
        out[i].guitar.held = std::clamp((i - 1) / 7.0, 0.0, 1.0);
        if (i >= 1 && i <= 5) {
            out[i].parrot.lookX = -1;
            out[i].parrot.lookY = -0.3;
            out[i].parrot.beak = 0.25;
        }
    }
    return out;
}

std::vector<Frame> guitarEnd(bool high) {
    Frame last = high ? guitarHigh(2.4, 0.8, EyeStyle::Squeeze) : guitarLow(0.15, 0.7, EyeStyle::Squeeze);
    Frame proud = last;
    proud.parrot.eyeStyle = EyeStyle::Happy;
    proud.parrot.beak = 0.4;
    const Frame hold = high ? guitarHigh(0.55) : guitarLow(0.55);
    std::vector<Frame> out = tween(10, {{0, last}, {1, proud}, {2, hold}, {9, rest()}});
    for (int i = 0; i < 10; ++i) {
        out[i].guitar.held = std::clamp((8 - i) / 6.0, 0.0, 1.0);
        out[i].guitar.neck = high ? 0.95 : 0.35;
    }
    return out;
}

// ---- Props with coordinates --------------------------------------------------------------------------

Box pointsBox(const Layout& l, double cxPx, double cyPx, double halfW, double halfH) {
    const double p = l.pixelsPerPoint;
    return {std::round((cxPx - halfW) / p), std::round((cyPx - halfH) / p), std::round(2 * halfW / p),
            std::round(2 * halfH / p)};
}

// A tomato thrown from the front: three frames of flight, the splat at frame 3 (where a missing
// tomato plays its splat sound), then the splat slides and fades. A hitting tomato shows frames 0-1.
Folder flight(const Layout& l, const std::string& name, Pt target, unsigned seed) {
    Folder f;
    f.name = name;
    const double u = l.unit;
    const Pt from = l.thrower;
    const double ts[] = {0.12, 0.42, 0.74};
    const double radii[] = {58, 42, 30};
    for (int i = 0; i < 3; ++i) {
        const double x = from.x + (target.x - from.x) * ts[i];
        const double y = from.y + (target.y - from.y) * ts[i] - 90 * u * std::sin(kPi * ts[i]);
        const double r = radii[i] * u;
        f.props.push_back({.kind = PropFrame::Kind::Tomato, .rect = pointsBox(l, x, y, r * 1.15, r * 1.15)});
    }
    for (int i = 3; i < 12; ++i) {
        const double r = 46 * u;
        const double slide = (i - 3) * 3 * u;
        f.props.push_back({.kind = PropFrame::Kind::Splat,
                           .rect = pointsBox(l, target.x, target.y + r * 0.25 + slide, r * 2.0, r * 2.25),
                           .alpha = std::min(1.0, (12 - i) / 5.0),
                           .index = i,
                           .count = 12,
                           .seed = seed});
    }
    return f;
}

// The blender's overlay (and the silent break and foot-stamp views, which share the folder): the
// fruit whirls in the jar. The views repeat the last frame up to ten more times, so the coordinates
// file carries lines for those frames too.
Folder breakingStuff(const Layout& l) {
    Folder f;
    f.name = "breaking_stuff";
    // Frames whose names contain "blender" stay PNG at half size on low-resolution phones.
    f.filePrefix = "blender_";
    f.coordsMargin = 12;
    const Box& j = l.blenderJar;
    for (int i = 0; i < 20; ++i)
        f.props.push_back({.kind = PropFrame::Kind::Swirl,
                           .rect = pointsBox(l, j.cx(), j.cy(), j.w / 2, j.h / 2),
                           .index = i,
                           .count = 20});
    return f;
}

Folder full(const std::string& name, std::vector<Frame> frames) {
    Folder f;
    f.name = name;
    f.frames = std::move(frames);
    return f;
}

} // namespace

std::vector<Folder> buildCatalogue(const Layout& l) {
    std::vector<Folder> out;
    out.push_back(full("corvoBlink", blink()));
    out.push_back(full("corvoTalk", talk()));
    out.push_back(full("corvoListen", listen()));
    out.push_back(full("corvoNails", nails()));
    out.push_back(full("corvoPokeEnd", pokeEnd()));
    out.push_back(full("corvoPokeHead", pokeHead()));
    // Named from the parrot's side: his right foot is on the screen's left.
    out.push_back(full("corvoPokeRightFoot", pokeFoot(-1)));
    out.push_back(full("corvoPokeLeftFoot", pokeFoot(1)));
    out.push_back(full("corvoPokeBody", pokeBody()));
    out.push_back(full("corvoSwipeHeart", swipeHeart()));
    out.push_back(full("corvoSprays", sprays()));
    out.push_back(full("corvoBlender", blenderSwitch()));
    const std::pair<const char*, Item> throws[] = {
        {"corvoPicksPot", Item::Pot},      {"corvoPicksPlate", Item::Plate},   {"corvoPicksSpoon", Item::Spoon},
        {"corvoPicksApple", Item::Apple},  {"corvoPicksBanana", Item::Banana}, {"corvoPicksCleaver", Item::Cleaver},
        {"corvoPicksPan", Item::Pan},      {"corvoPicksRadish", Item::Radish}, {"corvoPicksTeapot", Item::Teapot},
        {"corvoPicksTomato", Item::Tomato}};
    for (const auto& [name, item] : throws)
        out.push_back(full(name, picks(item)));
    out.push_back(full("corvoPicksCloth", picksCloth()));
    out.push_back(full("corvoGiggles", giggles()));
    out.push_back(full("corvoTomatoMiss", tomatoMiss()));
    out.push_back(full("corvoTomatoMissExtra", tomatoMissExtra()));
    out.push_back(full("corvoTomatoHit", tomatoHit()));
    out.push_back(full("corvoTomatoFool", tomatoFool()));
    out.push_back(full("qozEnters", qozEnters(l)));
    out.push_back(full("qozTalks", qozTalks()));
    out.push_back(full("qozLeaves", qozLeaves(l)));
    out.push_back(full("corvoPlaysGuitarStart", guitarStart()));
    out.push_back(full("corvoPlaysGuitarLowLoop", guitarLowLoop()));
    out.push_back(full("corvoPlaysGuitarHighLoop", guitarHighLoop()));
    out.push_back(full("corvoPlaysGuitarLowEnd", guitarEnd(false)));
    out.push_back(full("corvoPlaysGuitarHighEnd", guitarEnd(true)));
    // Seeds the guitar loops' frame lists; it holds no frames of its own.
    out.push_back(full("empty", {}));

    out.push_back(flight(l, "tomato_right", l.targetTomatoRight, 1));
    out.push_back(flight(l, "tomato_left", l.targetTomatoLeft, 2));
    out.push_back(flight(l, "tomato_middle", l.targetTomatoMiddle, 3));
    out.push_back(flight(l, "blender", l.targetBlender, 4));
    out.push_back(flight(l, "wall_right", l.targetWallRight, 5));
    out.push_back(flight(l, "table_left", l.targetTableLeft, 6));
    out.push_back(flight(l, "sink", l.targetSink, 7));
    out.push_back(breakingStuff(l));
    return out;
}

} // namespace assets
