/*
 * Drives the SDL window backend on a real display. Window pixels are read back and compared with
 * the headless renderer, while input, quit and audio device events are pushed into SDL's queue and
 * handled by runOnce() or run(). The fixture sets the screen facts before a window is opened,
 * because the window's size follows from them and from the window scale. Where no window can be
 * opened these tests skip with the backend's reason, except the one that provokes that failure.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../UI/UiTestEnv.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Backends/DesktopBackend.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/Window.h"

using namespace pf;
using corvo::test::rgbAt;

namespace {

// A small screen keeps the window quick to draw and read back.
class DesktopBackendTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        DeviceFacts facts = Device::current();
        facts.screenWidth = 160;
        facts.screenHeight = 120;
        // With one pixel to a point, the window measures 160x120 at window scale 1.0 and 80x60 at
        // 0.5.
        facts.scale = 1;
        Device::setFacts(facts);
    }

    // Opens a window, or answers null with the reason where there is no display.
    std::unique_ptr<DesktopBackend> openOrSkip(double windowScale) {
        DesktopBackend::Options options;
        options.windowScale = windowScale;
        options.title = "DesktopBackendTest";
        auto backend = std::make_unique<DesktopBackend>(options);
        if (!backend->open(&m_openError))
            return nullptr;
        return backend;
    }
    // Kept in the fixture because the reason is printed after openOrSkip() has returned.
    std::string m_openError;
};

// A macro, because GTEST_SKIP() returns from the function it stands in, which has to be the test
// body. It also declares the variable in the test's own scope, so the window stays open until the
// test ends.
#define OPEN_OR_SKIP(var, scale)                                                                                       \
    auto var = openOrSkip(scale);                                                                                      \
    if (!var)                                                                                                          \
        GTEST_SKIP() << m_openError << " (run under xvfb-run)";

// Notes the phase and the place, in the view's own coordinates, during each callback. Only the
// first touch of a set is taken, which is enough for a single mouse pointer.
class DesktopBackendRecorder : public View {
public:
    using View::View;
    std::vector<std::pair<TouchPhase, Point>> touches;
    void touchesBegan(const TouchSet& t, const Event*) override {
        touches.push_back({t[0]->phase(), t[0]->locationInView(this)});
    }
    void touchesMoved(const TouchSet& t, const Event*) override {
        touches.push_back({t[0]->phase(), t[0]->locationInView(this)});
    }
    void touchesEnded(const TouchSet& t, const Event*) override {
        touches.push_back({t[0]->phase(), t[0]->locationInView(this)});
    }
};

TEST_F(DesktopBackendTest, WindowShowsTheSamePixelsAsHeadless) {
    OPEN_OR_SKIP(desktop, 1.0);
    EXPECT_EQ(desktop->windowPixelSize(), (Size{160, 120}));

    auto window = View::make<Window>();
    window->setBackgroundColor(Color::rgb(30, 60, 90));
    // Four pixels in B, G, R, A order: red and green above, blue and white below. The view
    // enlarges them to 80x40, so scaling is compared as well.
    const std::uint8_t px[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    auto view = View::make<ImageView>(Rect(20, 30, 80, 40));
    view->setImage(Image::fromPixels(2, 2, std::vector<std::uint8_t>(std::begin(px), std::end(px))));
    window->addSubview(view);
    auto faded = View::make(Rect(100, 10, 50, 50));
    faded->setBackgroundColor(Color::rgb(250, 200, 0));
    // Half transparent, so that blending is compared too. It starts at x = 100, where the image
    // view ends, and so blends with the window's background alone.
    faded->setAlpha(0.5);
    window->addSubview(faded);
    window->makeKeyAndVisible();

    HeadlessBackend headless(1.0);
    auto expected = headless.renderScreen();
    // The desktop backend has to draw before its window is read back. The comparison uses what the
    // window holds; the picture returned here only has to exist.
    auto drawn = desktop->renderScreen();
    auto shown = desktop->readWindowPixels();
    ASSERT_TRUE(expected && drawn && shown);
    ASSERT_EQ(shown->pixelWidth(), expected->pixelWidth());
    ASSERT_EQ(shown->pixelHeight(), expected->pixelHeight());
    int differing = 0;
    // The count goes up for each differing pixel but only the first five are printed, so a wholly
    // wrong picture does not flood the log.
    for (int y = 0; y < expected->pixelHeight(); ++y)
        for (int x = 0; x < expected->pixelWidth(); ++x)
            if (!(rgbAt(*shown, x, y) == rgbAt(*expected, x, y)) && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << rgbAt(*shown, x, y) << " vs "
                              << rgbAt(*expected, x, y);
    EXPECT_EQ(differing, 0);
    // A fixed colour as well, since two renderers that fail alike would still agree. The point
    // lies 5 points inside the image view, in its red quarter.
    EXPECT_EQ(rgbAt(*shown, 25, 35), (corvo::test::Rgb{255, 0, 0}));
}

TEST_F(DesktopBackendTest, MouseInputArrivesAsTouchesInScreenPoints) {
    OPEN_OR_SKIP(desktop, 0.5); // the window is half the screen's size
    EXPECT_EQ(desktop->windowPixelSize(), (Size{80, 60}));
    auto window = View::make<Window>();
    auto pad = View::make<DesktopBackendRecorder>(Rect(0, 0, 160, 120));
    window->addSubview(pad);
    window->makeKeyAndVisible();

    const auto push = [](Uint32 type, int x, int y) {
        // Zeroed first, so fields not set below have a known value. SDL_PushEvent copies the
        // event, so a local one is enough.
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            // Set for each motion, so the one after the release differs from the drag only by the
            // button-up before it.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, 10, 20);
    push(SDL_MOUSEMOTION, 30, 25);
    push(SDL_MOUSEBUTTONUP, 40, 30);
    push(SDL_MOUSEMOTION, 50, 50); // no button: no touch
    // Ends as soon as three touches are in; the limit on turns makes a lost event fail the size
    // check below instead of hanging the test.
    for (int i = 0; i < 50 && pad->touches.size() < 3; ++i)
        desktop->runOnce(0.1);
    ASSERT_EQ(pad->touches.size(), 3u);
    // Window positions are divided by the window scale of 0.5: (10, 20) becomes (20, 40), (30, 25)
    // becomes (60, 50) and (40, 30) becomes (80, 60).
    EXPECT_EQ(pad->touches[0], std::make_pair(TouchPhase::Began, Point{20, 40}));
    EXPECT_EQ(pad->touches[1], std::make_pair(TouchPhase::Moved, Point{60, 50}));
    EXPECT_EQ(pad->touches[2], std::make_pair(TouchPhase::Ended, Point{80, 60}));
}

// A post from another thread ends SDL's wait at once (a broken wake-up would wait the full minute).
TEST_F(DesktopBackendTest, PostsFromOtherThreadsWakeTheLoop) {
    OPEN_OR_SKIP(desktop, 1.0);
    std::atomic<bool> ran{false};
    std::thread poster([&] { RunLoop::main().post([&] { ran = true; }); });
    // The window's own events end some waits too; once they are used up only the wake-up can.
    for (int i = 0; i < 50 && !ran; ++i)
        desktop->runOnce(60);
    // Joined whether or not the post ran: the thread refers to a local variable, and destroying a
    // joinable std::thread ends the process.
    poster.join();
    EXPECT_TRUE(ran);
}

TEST_F(DesktopBackendTest, ClosingTheWindowTerminatesTheAppAndEndsRun) {
    OPEN_OR_SKIP(desktop, 1.0);
    bool terminated = false;
    NotificationCenter::defaultCenter().addObserver(this, Application::kWillTerminateNotification, nullptr,
                                                    [&](const Notification&) { terminated = true; });
    int timerRuns = 0;
    // Pushed from a timer, so the event arrives while run() is already going instead of waiting in
    // the queue beforehand.
    RunLoop::main().schedule(0.1, [&] {
        ++timerRuns;
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    });
    EXPECT_EQ(desktop->run(), 0);
    EXPECT_EQ(timerRuns, 1);
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(Application::shared().isTerminated());
}

TEST_F(DesktopBackendTest, QuitEndsRun) {
    OPEN_OR_SKIP(desktop, 1.0);
    // The post is handled inside run(). Unlike the closed window above, quit() ends the loop with
    // the same result of 0 but leaves the application unterminated.
    RunLoop::main().post([&] { desktop->quit(); });
    EXPECT_EQ(desktop->run(), 0);
    EXPECT_FALSE(Application::shared().isTerminated());
}

// SDL announces the devices present when its audio starts, then each one plugged in later: only a
// later output device is a new route; a microphone is not.
TEST_F(DesktopBackendTest, AnOutputDevicePluggedInLaterIsARouteChange) {
    OPEN_OR_SKIP(desktop, 1.0);
    std::vector<std::uint32_t> reasons;
    const auto seen = NotificationCenter::defaultCenter().observe(
        AudioSession::kRouteChangeNotification, nullptr,
        [&](const Notification& n) { reasons.push_back(n.userInfo().at("reason").get<std::uint32_t>()); });
    // For an added device SDL gives its index in `which`, for a removed one its instance id, so
    // the 2 removed below need not match the 1 added.
    const auto push = [](Uint32 type, Uint32 which, bool capture) {
        SDL_Event e{};
        e.type = type;
        e.adevice.which = which;
        e.adevice.iscapture = capture;
        SDL_PushEvent(&e);
    };
    push(SDL_AUDIODEVICEADDED, 0, false); // the start's announcements
    push(SDL_AUDIODEVICEADDED, 0, true);
    // A timeout of 0 handles what is queued without waiting; several turns leave room for events
    // of SDL's own.
    for (int i = 0; i < 5; ++i)
        desktop->runOnce(0);
    EXPECT_TRUE(reasons.empty());
    push(SDL_AUDIODEVICEADDED, 1, false);
    push(SDL_AUDIODEVICEADDED, 1, true);
    for (int i = 0; i < 5; ++i)
        desktop->runOnce(0);
    // Comparing the whole list shows that the second output device gave exactly one notification
    // and that neither microphone gave one.
    EXPECT_EQ(reasons, std::vector<std::uint32_t>{AudioSession::kRouteChangeReasonNewDeviceAvailable});
    push(SDL_AUDIODEVICEREMOVED, 2, false);
    for (int i = 0; i < 5; ++i)
        desktop->runOnce(0);
    EXPECT_EQ(reasons.back(), AudioSession::kRouteChangeReasonOldDeviceUnavailable);
}

// Sets environment variables for the scope of a test, restoring them afterwards.
class EnvOverride {
public:
    // A null value unsets the variable. The old value is copied into a string, because the pointer
    // from getenv() may not survive the change that follows.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvOverride() {
        // Restored in reverse, so a name set twice ends at its first value. If "a" became "b" and
        // then "c", the saved values are "a" and "b", and "a" has to be written last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Without a display SDL would fall back to an invisible window; the backend says so instead.
TEST_F(DesktopBackendTest, ReportsAMissingDisplay) {
    // Declared before the backend, so the backend is destroyed first, while the changed
    // environment still holds.
    EnvOverride env;
    env.set("DISPLAY", ":9999");
    // Wayland and a preset video driver would be other ways to get a window, so both are cleared
    // besides pointing DISPLAY at a server that should not exist.
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", nullptr);
    DesktopBackend backend;
    std::string error;
    EXPECT_FALSE(backend.open(&error));
    EXPECT_FALSE(backend.isOpen());
    EXPECT_NE(error.find("cannot open a window: no display"), std::string::npos) << error;
    // A backend that never opened still answers: run() returns 1 instead of looping, and there is
    // no picture.
    EXPECT_EQ(backend.run(), 1);
    EXPECT_EQ(backend.renderScreen(), nullptr);
}

} // namespace
