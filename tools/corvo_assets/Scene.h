#pragma once
// What one full-screen frame shows: the parrot's pose and the things around him that move. Frames are
// plain values; equal frames (same key) are drawn once and their bytes reused.
#include <string>
#include <vector>

namespace assets {

enum class EyeStyle { Open, Happy, Squeeze, Annoyed };

// Parrot units are tablet pixels at scale 1; y grows downwards, the origin is between the feet.
struct ParrotPose {
    double dx = 0, dy = 0; // the whole bird, feet included
    double lean = 0;       // radians about the hips, positive towards the screen's right
    double squash = 0;     // 0 .. 0.4: pressed down
    double headDx = 0, headDy = 0, headTilt = 0;
    double turn = 0;             // -1 .. 1: face features shift as if the head turned
    double lookX = 0, lookY = 0; // pupils, -1 .. 1
    double beak = 0;             // 0 closed .. 1 wide open
    double eyes = 1;             // 1 open .. 0 shut
    EyeStyle eyeStyle = EyeStyle::Open;
    double wingL = 0, wingR = 0; // radians raised from folded; L and R are the screen's sides
    double footL = 0, footR = 0; // lift 0 .. 1
    double tongue = 0;
};

enum class Item { None, Pot, Plate, Spoon, Apple, Banana, Cleaver, Pan, Radish, Teapot, Tomato, Cloth };

struct HeldItem {
    Item item = Item::None;
    int attach = 0; // 0: free at (x, y) in parrot units; 1: screen-right wing tip; 2: screen-left wing tip
    double x = 0, y = 0, angle = 0, scale = 1;
};

struct GuitarState {
    double held = 0;    // 0 on its wall hook .. 1 in the parrot's wings
    double neck = 0.35; // neck angle while held (radians, up to the screen's left)
};

struct CatState {
    bool visible = false;
    double x = 0;    // pixels from its sitting spot (positive: to the right)
    double walk = 0; // walk cycle phase
    bool sitting = true;
    bool facingRight = false;
    double mouth = 0;
};

struct Frame {
    ParrotPose parrot;
    HeldItem held;
    GuitarState guitar;
    double water = 0; // tap stream 0 .. 1
    int waterPhase = 0;
    double drips = 0;
    double hearts = 0; // 0 .. 1 visibility
    double heartPhase = 0;
    double splat = 0; // tomato on the face 0 .. 1
    CatState cat;

    std::string key() const;
};

Frame lerp(const Frame& a, const Frame& b, double t);

struct Key {
    int frame;
    Frame value;
};

// n frames eased between the keys (held before the first key and after the last).
std::vector<Frame> tween(int n, const std::vector<Key>& keys);

} // namespace assets
