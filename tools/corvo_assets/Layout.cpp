#include "Layout.h"

namespace assets {

namespace {

// Tablet zones (points = pixels): head 260,214,187,246; body 260,454,217,223; feet from y 674 to 838;
// tap 100,585,80,130; sink 0,704,220,120; blender switch 553,674,100,106; blender jar 503,414,187,202.
Layout makeTablet() {
    Layout l;
    l.name = "tablet";
    l.width = 768;
    l.height = 1024;
    l.pixelsPerPoint = 1;
    l.coordsYShift = 20;
    l.unit = 1;
    l.counterBackY = 760;
    l.groundY = 830;
    l.parrotX = 372;
    l.parrotScale = 1;
    l.sinkBasin = {14, 768, 200, 50};
    l.faucetBase = {150, 766};
    l.faucetSpout = {104, 640};
    l.blenderJar = {515, 414, 165, 262};
    l.blenderBase = {540, 676, 115, 139};
    l.guitarHook = {112, 400};
    l.guitarScale = 0.85;
    l.window = {250, 40, 250, 175};
    l.shelfY = 300;
    l.shelfX0 = 470;
    l.shelfX1 = 768;
    l.knifeStrip = {20, 536};
    l.knifeStripW = 190;
    l.crock = {722, 815};
    l.towel = {598, 846};
    l.panHook = {738, 312};
    l.catX = 590;
    l.thrower = {384, 1000};
    l.targetTomatoRight = {545, 300};
    l.targetTomatoLeft = {205, 280};
    l.targetTomatoMiddle = {372, 305};
    l.targetWallRight = {724, 480};
    l.targetTableLeft = {245, 798};
    l.targetSink = {112, 792};
    l.targetBlender = {597, 530};
    return l;
}

// Moves every vertical position of a 960-pixel-high phone layout 88 pixels down.
Layout framedForTallScreen(Layout l) {
    constexpr double d = 88;
    for (double* y : {&l.counterBackY, &l.groundY, &l.sinkBasin.y, &l.faucetBase.y, &l.faucetSpout.y,
                      &l.blenderJar.y, &l.blenderBase.y, &l.guitarHook.y, &l.window.y, &l.shelfY, &l.knifeStrip.y,
                      &l.crock.y, &l.towel.y, &l.panHook.y, &l.thrower.y, &l.targetTomatoRight.y,
                      &l.targetTomatoLeft.y, &l.targetTomatoMiddle.y, &l.targetWallRight.y, &l.targetTableLeft.y,
                      &l.targetSink.y, &l.targetBlender.y})
        *y += d;
    return l;
}

// Phone zones in points (x2 for pixels): head 101,80,83,120; body 94,199,112,116; feet from y 314 to 401;
// tap 15,254,40,60; sink 0,314,80,56; blender switch 242,299,49,49; blender jar 220,164,83,100.
Layout makePhone() {
    Layout l;
    l.name = "phone";
    l.width = 640;
    l.height = 1136;
    l.pixelsPerPoint = 2;
    l.coordsYShift = 30;
    l.unit = 0.82;
    l.counterBackY = 735;
    l.groundY = 795;
    l.parrotX = 305;
    l.parrotScale = 1;
    l.sinkBasin = {6, 742, 156, 42};
    l.faucetBase = {102, 740};
    l.faucetSpout = {64, 600};
    l.blenderJar = {452, 330, 146, 268};
    l.blenderBase = {474, 598, 102, 182};
    l.guitarHook = {86, 300};
    l.guitarScale = 0.72;
    l.window = {206, 24, 224, 146};
    l.shelfY = 252;
    l.shelfX0 = 410;
    l.shelfX1 = 640;
    l.knifeStrip = {10, 478};
    l.knifeStripW = 160;
    l.crock = {612, 780};
    l.towel = {490, 808};
    l.panHook = {616, 262};
    l.catX = 470;
    l.thrower = {320, 940};
    l.targetTomatoRight = {440, 220};
    l.targetTomatoLeft = {150, 215};
    l.targetTomatoMiddle = {305, 240};
    l.targetWallRight = {622, 440};
    l.targetTableLeft = {192, 762};
    l.targetSink = {84, 764};
    l.targetBlender = {525, 450};
    // Drawn for the 480-point screen above, then framed for the 568-point one: the frames are
    // 640 x 1136, the scene 44 points below their top, so a 480-point phone (content centred) sees
    // exactly the scene and a 568-point one (content at the top) sees 44 more points above and below.
    return framedForTallScreen(l);
}

} // namespace

const Layout& tabletLayout() {
    static const Layout s_layout = makeTablet();
    return s_layout;
}

const Layout& phoneLayout() {
    static const Layout s_layout = makePhone();
    return s_layout;
}

} // namespace assets
