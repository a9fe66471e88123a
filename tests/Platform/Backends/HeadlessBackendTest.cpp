/*
 * Checks the windowless backend by its pictures and by the touches it injects. Windows are built
 * in the ordinary way, rendered to an image and sampled at points where the colour follows from
 * the layout. Gestures and timers run on the main loop's virtual time, so their durations can be
 * compared almost exactly. Device facts have to be set before a backend is built without a scale,
 * as it takes its scale from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../UI/UiTestEnv.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/Window.h"
#include "support/CaseName.h"

using namespace pf;
using corvo::test::near;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

class HeadlessBackendTest : public corvo::test::UiTestEnv {};

// Indexed by row, then column, as the image below is laid out and as the test looks it up.
const Rgb kExpected[2][4] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
                             {{0, 0, 0}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};

// A 40x20 pixel image of 10x10 blocks in the colours above.
std::shared_ptr<Image> knownImage() {
    std::vector<std::uint8_t> px(40 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Integer division picks the block: the pixel at x = 25, y = 13 gives row 1, column 2,
            // which is {0, 255, 255}.
            const Rgb c = kExpected[y / 10][x / 10];
            std::uint8_t* p = &px[std::size_t(y * 40 + x) * 4]; // B, G, R, A
            p[0] = std::uint8_t(c.b);
            p[1] = std::uint8_t(c.g);
            p[2] = std::uint8_t(c.r);
            p[3] = 255;
        }
    return Image::fromPixels(40, 20, std::move(px));
}

// Adds the parameter to the plain fixture, so each test of this class runs once per screen scale.
class HeadlessBackendScaleTest : public HeadlessBackendTest, public ::testing::WithParamInterface<double> {};

// The image view's pixels land where its frame puts them, on a plain and on a retina screen.
TEST_P(HeadlessBackendScaleTest, ImageViewShowsItsPixelsAtItsFrame) {
    const double scale = GetParam();
    DeviceFacts facts = Device::current();
    facts.scale = scale;
    Device::setFacts(facts);
    HeadlessBackend backend;
    EXPECT_EQ(backend.scale(), scale);

    auto window = View::make<Window>();
    window->setBackgroundColor(Color::rgb(10, 20, 30));
    auto view = View::make<ImageView>(knownImage());
    // A view made from an image alone takes the image's size, 40x20, so this centre puts its
    // corner at (120 - 20, 210 - 10).
    view->setCenter({120, 210}); // frame (100, 200, 40, 20)
    window->addSubview(view);
    window->makeKeyAndVisible();

    auto screen = backend.renderScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->pixelWidth(), int(768 * scale));
    EXPECT_EQ(screen->pixelHeight(), int(1024 * scale));
    // Takes points and reads pixels: at scale 2 the point (105, 205) is the pixel (210, 410).
    const auto at = [&](double x, double y) { return rgbAt(*screen, int(x * scale), int(y * scale)); };
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(testing::Message() << "block " << col << "," << row);
            EXPECT_EQ(at(105 + col * 10, 205 + row * 10), kExpected[row][col]); // the middle of each block
        }
    if (scale == 1) { // drawn one to one: exact to the pixel
        EXPECT_EQ(at(100, 200), kExpected[0][0]);
        EXPECT_EQ(at(139, 219), kExpected[1][3]);
        // The pixels at x = 109 and 110 are the last of the red block and the first of the green
        // one, so a shift by a single pixel fails here. At scale 2 the image is enlarged, and only
        // the middles of the blocks are checked.
        EXPECT_EQ(at(109, 200), kExpected[0][0]);
        EXPECT_EQ(at(110, 200), kExpected[0][1]);
    }
    EXPECT_EQ(at(99, 205), (Rgb{10, 20, 30}));
    EXPECT_EQ(at(120, 199), (Rgb{10, 20, 30}));
    // The view ends at x = 140 and y = 220. These two samples lie one point further out, which
    // leaves room for a softened edge.
    EXPECT_EQ(at(141, 215), (Rgb{10, 20, 30}));
    EXPECT_EQ(at(120, 221), (Rgb{10, 20, 30}));
}

INSTANTIATE_TEST_SUITE_P(Scales, HeadlessBackendScaleTest, ::testing::Values(1.0, 2.0), [](const auto& info) {
    const auto& p = info.param;
    return corvo::test::caseName("scale", p);
});

TEST_F(HeadlessBackendTest, DrawsVisibleWindowsBottomToTopOverBlack) {
    HeadlessBackend backend;
    // With no window shown there is still a picture, and it is black.
    auto image = backend.renderScreen(); // nothing shown yet
    EXPECT_EQ(rgbAt(*image, 10, 10), (Rgb{0, 0, 0}));

    auto main = View::make<Window>();
    main->setBackgroundColor(Color::rgb(0, 0, 200));
    main->makeKeyAndVisible();
    auto popup = View::make<Window>(Rect(100, 100, 50, 50));
    popup->setBackgroundColor(Color::rgb(200, 0, 0));
    popup->makeKeyAndVisible();
    // Never made visible. It would cover (10, 10) in white, so the blue found there shows that it
    // was left out.
    auto hidden = View::make<Window>(Rect(0, 0, 50, 50));
    hidden->setBackgroundColor(Color::white());

    image = backend.renderScreen();
    EXPECT_EQ(rgbAt(*image, 10, 10), (Rgb{0, 0, 200}));
    EXPECT_EQ(rgbAt(*image, 120, 120), (Rgb{200, 0, 0}));

    // Mid-animation the picture shows the presentation values.
    View::animate(1.0, 0, AnimationOption::CurveLinear, [&] { popup->setCenter({225, 125}); }, {});
    // Half of a linear second moves the centre from x = 125 to 175, so the popup covers 150 to
    // 200: the point at 120 shows the main window again and 160 is red.
    runFor(0.5);
    image = backend.renderScreen();
    EXPECT_EQ(rgbAt(*image, 120, 120), (Rgb{0, 0, 200}));
    EXPECT_EQ(rgbAt(*image, 160, 120), (Rgb{200, 0, 0}));
}

TEST_F(HeadlessBackendTest, SavesThePictureAsPng) {
    HeadlessBackend backend(1.0);
    auto window = View::make<Window>();
    window->setBackgroundColor(Color::rgb(0, 128, 0));
    window->makeKeyAndVisible();
    const std::string path = home() + "/screen.png";
    ASSERT_TRUE(backend.savePng(path));
    auto loaded = Image::fromFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixelWidth(), 768);
    EXPECT_EQ(loaded->pixelHeight(), 1024);
    EXPECT_EQ(rgbAt(*loaded, 400, 500), (Rgb{0, 128, 0}));
    // Puts a regular file where the next path needs a folder, so that saving has to fail.
    ASSERT_TRUE(loaded->writePng(home() + "/file"));
    EXPECT_FALSE(backend.savePng(home() + "/file/screen.png")); // a file is no folder
}

// Records each touch it gets with the virtual time and its place.
class Pad : public View {
public:
    using View::View;
    struct Entry {
        TouchPhase phase;
        Point at;
        double time;
    };
    std::vector<Entry> entries;
    void touchesBegan(const TouchSet& t, const Event*) override { add(t); }
    void touchesMoved(const TouchSet& t, const Event*) override { add(t); }
    void touchesEnded(const TouchSet& t, const Event*) override { add(t); }
    void touchesCancelled(const TouchSet& t, const Event*) override { add(t); }

private:
    // The phase is read from the touch itself, so all four callbacks can share this. Places are
    // the pad's own: with the pad at (100, 100), a tap at (150, 150) is noted as (50, 50).
    void add(const TouchSet& t) { entries.push_back({t[0]->phase(), t[0]->locationInView(this), t[0]->timestamp()}); }
};

TEST_F(HeadlessBackendTest, InjectedGesturesTakeVirtualTime) {
    HeadlessBackend backend;
    auto window = View::make<Window>();
    auto pad = View::make<Pad>(Rect(100, 100, 400, 400));
    window->addSubview(pad);
    window->makeKeyAndVisible();
    const double t0 = RunLoop::main().now();

    backend.tap({150, 150});
    ASSERT_EQ(pad->entries.size(), 2u);
    EXPECT_EQ(pad->entries[0].phase, TouchPhase::Began);
    EXPECT_EQ(pad->entries[0].at, (Point{50, 50}));
    EXPECT_EQ(pad->entries[1].phase, TouchPhase::Ended);
    EXPECT_NEAR(pad->entries[1].time - pad->entries[0].time, 0.05, 1e-6);

    pad->entries.clear();
    bool firedDuringHold = false;
    // Falls due a quarter of the way into the hold, when only the Began entry can be there; the
    // list has to be cleared beforehand for that count to hold.
    RunLoop::main().schedule(0.5, [&] { firedDuringHold = pad->entries.size() == 1; });
    backend.hold({200, 200}, 2.0);
    EXPECT_TRUE(firedDuringHold); // timers run while the finger is down
    ASSERT_EQ(pad->entries.size(), 2u);
    EXPECT_NEAR(pad->entries[1].time - pad->entries[0].time, 2.0, 1e-6);

    pad->entries.clear();
    backend.drag({150, 150}, {350, 250}, 1.0, 4);
    // One Began, four Moved and one Ended. Each step is (50, 25), so the first move reaches (200,
    // 175) on the screen, (100, 75) in the pad, and the fourth is already at the end point.
    ASSERT_EQ(pad->entries.size(), 6u);
    EXPECT_EQ(pad->entries[1].phase, TouchPhase::Moved);
    EXPECT_EQ(pad->entries[1].at, (Point{100, 75}));
    EXPECT_EQ(pad->entries[4].at, (Point{250, 150}));
    EXPECT_EQ(pad->entries[5].phase, TouchPhase::Ended);
    EXPECT_NEAR(pad->entries[5].time - pad->entries[0].time, 1.0, 1e-6);
    // The three gestures add up to 0.05 + 2.0 + 1.0 seconds, so nothing between them takes virtual
    // time.
    EXPECT_NEAR(RunLoop::main().now() - t0, 3.05, 1e-6);

    // Two fingers at once, and a cancelled finger.
    pad->setMultipleTouchEnabled(true);
    pad->entries.clear();
    backend.touchDown({110, 110}, 1);
    backend.touchDown({120, 120}, 2);
    // A cancel names only the finger, so the entry carries the place where that finger went down,
    // (120, 120), or (20, 20) in the pad.
    backend.touchCancel(2);
    backend.touchUp({110, 110}, 1);
    backend.touchUp({110, 110}, 1); // already up: ignored
    ASSERT_EQ(pad->entries.size(), 4u);
    EXPECT_EQ(pad->entries[2].phase, TouchPhase::Cancelled);
    EXPECT_EQ(pad->entries[2].at, (Point{20, 20}));
}

TEST_F(HeadlessBackendTest, RunReturnsAfterQuit) {
    HeadlessBackend backend;
    int ticks = 0;
    // Due before the quit, so it has to have run once by the time run() returns.
    RunLoop::main().schedule(1.0, [&] { ++ticks; });
    RunLoop::main().schedule(2.0, [&] { backend.quit(); });
    EXPECT_EQ(backend.run(), 0); // virtual time runs on to the quit
    EXPECT_EQ(ticks, 1);
}

} // namespace
