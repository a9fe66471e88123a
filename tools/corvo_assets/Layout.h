#pragma once
// Where the kitchen, the parrot and the props stand in the frames of one device (tablet 768 x 1024
// pixels, retina phone 640 x 1136 pixels). The places follow the scene's touch zones, so a tap on the
// head zone lands on the drawn head. Plain values, shared read-only by the render threads.
#include <string>

namespace assets {

struct Pt {
    double x = 0, y = 0;
};

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    double right() const { return x + w; }
    double bottom() const { return y + h; }
};

struct Layout {
    std::string name;          // "tablet" or "phone"
    int width = 0, height = 0; // frame size in pixels
    double pixelsPerPoint = 1; // 2 on the retina phone
    double coordsYShift = 0;   // what the coordinates reader adds to y on this device (points)
    double unit = 1;           // scale of the decor and props

    double counterBackY = 0; // where the wall meets the counter top
    double groundY = 0;      // front edge of the counter: the parrot's feet stand here

    double parrotX = 0, parrotScale = 1;

    Box sinkBasin;   // the basin's opening on the counter top
    Pt faucetBase;   // where the tap leaves the counter
    Pt faucetSpout;  // where the water comes out
    Box blenderJar;  // the jar with its lid
    Box blenderBase; // motor base with the switch
    Pt guitarHook;   // centre of the guitar on the wall
    double guitarScale = 1;
    Box window;
    double shelfY = 0, shelfX0 = 0, shelfX1 = 0;
    Pt knifeStrip;
    double knifeStripW = 0;
    Pt crock;        // utensil crock, bottom centre
    Pt towel;        // dish towel on the cabinet, top centre
    Pt panHook;      // hanging pan, hook point
    double catX = 0; // where the cat sits (its feet on the counter top)

    // Tomato targets of the flight folders, in pixels.
    Pt thrower; // where a thrown tomato enters the picture
    Pt targetTomatoRight, targetTomatoLeft, targetTomatoMiddle, targetWallRight, targetTableLeft;
    Pt targetSink, targetBlender;
};

const Layout& tabletLayout();
const Layout& phoneLayout();

} // namespace assets
