#include "app/ScriptPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "Platform/Backends/DesktopBackend.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

const pf::Color kScriptPlayerBlue = pf::Color::rgb(0, 0, 255);
const pf::Color kScriptPlayerOrange = pf::Color::rgb(255, 128, 0);

bool scriptPlayerSameColor(pf::Color a, pf::Color b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

// A blue square that turns orange when a finger lifts from it.
class ScriptPlayerSwatch : public pf::View {
public:
    using pf::View::View;
    void touchesEnded(const pf::TouchSet&, const pf::Event*) override { setBackgroundColor(kScriptPlayerOrange); }
};

class SwatchApp : public pf::ApplicationDelegate {
public:
    bool didFinishLaunching(pf::Application&, const nlohmann::json&) override {
        window = pf::View::make<pf::Window>();
        window->setBackgroundColor(pf::Color::black());
        auto swatch = pf::View::make<ScriptPlayerSwatch>(pf::Rect(100, 100, 200, 200));
        swatch->setBackgroundColor(kScriptPlayerBlue);
        window->addSubview(swatch);
        window->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<pf::Window> window;
};

class ScriptPlayerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
    }
    void TearDown() override {
        pf::Application::resetForTests();
        TestEnv::TearDown();
    }

    // Launches the swatch app, plays the script on the given backend, driving it with `turn` after
    // every tenth of a second of app time, until quit or 5 s.
    bool play(pf::Backend& screen, const std::string& text, const std::function<void()>& turn) {
        const ScriptResult script = parseScript(text, {768, 1024});
        EXPECT_TRUE(script.ok()) << script.error;
        bool quit = false;
        ScriptPlayer player(script.actions, screen, [&quit] { quit = true; });
        pf::Application::shared().setDelegate(m_app);
        player.schedule(pf::RunLoop::main().now());
        pf::Application::shared().finishLaunching();
        for (int i = 0; i < 50 && !quit; ++i) {
            runFor(0.1);
            turn();
        }
        m_failures = player.failures();
        return quit;
    }

    std::shared_ptr<SwatchApp> m_app = std::make_shared<SwatchApp>();
    std::vector<std::string> m_failures;
};

// The window plays a script as the headless run does (under a display, e.g. Xvfb in CI).
TEST_F(ScriptPlayerTest, TapsAndScreenshotsInTheWindow) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    pf::DesktopBackend window;
    std::string error;
    ASSERT_TRUE(window.open(&error)) << error;
    const std::string shot = home() + "/window.png";
    ASSERT_TRUE(play(window, "1 tap 200 200\n1.5 screenshot " + shot + "\n2 quit\n", [&window] { window.runOnce(0); }));
    const auto image = pf::Image::fromFile(shot);
    ASSERT_TRUE(image);
    const double s = double(image->pixelWidth()) / 768;
    EXPECT_TRUE(scriptPlayerSameColor(image->pixelColor(int(200 * s), int(200 * s)), kScriptPlayerOrange));
    EXPECT_TRUE(scriptPlayerSameColor(image->pixelColor(int(20 * s), int(20 * s)), pf::Color::black()));
    EXPECT_TRUE(m_failures.empty());
}

// The first start's unpacking takes wall-clock time in a window: the script waits for it, so a tap
// meant for the screen after it does not land on the one before.
TEST_F(ScriptPlayerTest, WindowScriptStandsStillWhileBackgroundWorkIsBusy) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    pf::DesktopBackend window;
    std::string error;
    ASSERT_TRUE(window.open(&error)) << error;
    const std::string shot = home() + "/held.png";
    const ScriptResult script = parseScript("1 tap 200 200\n1.5 screenshot " + shot + "\n2 quit\n", {768, 1024});
    ASSERT_TRUE(script.ok()) << script.error;
    bool quit = false;
    ScriptPlayer player(script.actions, window, [&quit] { quit = true; });
    player.setWaitsForBackgroundWork(true);
    pf::Application::shared().setDelegate(m_app);
    player.schedule(pf::RunLoop::main().now());
    pf::Application::shared().finishLaunching();
    const auto swatchColor = [this] { return m_app->window->subviews().at(0)->backgroundColor(); };

    std::optional<pf::BackgroundWork::Scope> unpacking; // busy for the first 3 s
    unpacking.emplace();
    runFor(3); // the window's own turns step the clock too, so only the loop drives it here
    EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerBlue)) << "the tap fired while the work was busy";
    EXPECT_FALSE(std::filesystem::exists(shot));
    EXPECT_NEAR(player.scriptTime(), 0, 0.05);
    unpacking.reset();

    runFor(0.9); // the script's 0.9 s, less the look that saw the work end
    EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerBlue)) << player.scriptTime();
    runFor(1.2);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerOrange));
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// A loaded machine in a window: a task that overran keeps the loop from looking in time. The script's
// clock stands still for what the app did not have, so the tap comes a second of the app's own time
// after the launch, not at once after the long task.
TEST_F(ScriptPlayerTest, WindowScriptStandsStillWhileTheMainThreadIsBehind) {
    pf::HeadlessBackend screen;
    const ScriptResult script = parseScript("1 tap 200 200\n2 quit\n", {768, 1024});
    ASSERT_TRUE(script.ok()) << script.error;
    bool quit = false;
    ScriptPlayer player(script.actions, screen, [&quit] { quit = true; });
    player.setWaitsForBackgroundWork(true);
    pf::Application::shared().setDelegate(m_app);
    const double launch = pf::RunLoop::main().now();
    player.schedule(launch);
    pf::Application::shared().finishLaunching();
    const auto swatchColor = [this] { return m_app->window->subviews().at(0)->backgroundColor(); };
    // The loop as a window drives it: a turn whenever the next timer is due, the clock read at each.
    const auto turn = [&](double lateBy) {
        clock().set(std::max(clock().now(), pf::RunLoop::main().nextFireTime()) + lateBy);
        pf::RunLoop::main().runOnce();
    };
    turn(0);
    turn(0.9); // a long task: the look comes 0.9 s late
    EXPECT_NEAR(player.scriptTime(), 0.02 + 1.0 / 60, 0.01) << "only the look's own wait and a frame count";
    while (!quit && clock().now() - launch < 10) {
        const double before = player.scriptTime();
        turn(0);
        if (scriptPlayerSameColor(swatchColor(), kScriptPlayerOrange)) {
            // The finger lifts a tap's length after the second.
            EXPECT_NEAR(before, 1.0 + ScriptAction::kTapSeconds, 0.025) << "the tap came at the script's second";
            break;
        }
    }
    EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerOrange));
    EXPECT_GT(clock().now() - launch, 1.8) << "a second of the script after the long task";
}

// A wait holds the script until its text shows (a hidden label does not show it), and the lines after
// it come as much later as it held the script: a tap meant for the screen a server's late answer
// brings lands on that screen. A text that does not show in time fails and ends the run at once. On
// app time (a headless run with an end) and on a window's clock alike.
TEST_F(ScriptPlayerTest, AWaitHoldsTheScriptUntilItsTextShowsOrEndsTheRunFailing) {
    corvo::test::LogCapture log;
    for (const bool windowClock : {false, true}) {
        SCOPED_TRACE(windowClock ? "on a window's clock" : "on app time");
        pf::Application::resetForTests();
        m_app = std::make_shared<SwatchApp>();
        for (const bool answered : {true, false}) {
            SCOPED_TRACE(answered ? "answered late" : "never answered");
            pf::HeadlessBackend screen;
            const ScriptResult script = parseScript("1 wait 10 was uploaded\n2 tap 200 200\n3 quit\n", {768, 1024});
            ASSERT_TRUE(script.ok()) << script.error;
            bool quit = false;
            ScriptPlayer player(script.actions, screen, [&quit] { quit = true; });
            player.setWaitsForBackgroundWork(windowClock);
            pf::Application::shared().setDelegate(m_app);
            const double launch = pf::RunLoop::main().now();
            player.schedule(launch);
            pf::Application::shared().finishLaunching();
            auto label = pf::View::make<pf::Label>(pf::Rect(0, 0, 300, 40));
            label->setText("Your video was uploaded.");
            label->setHidden(true);
            m_app->window->addSubview(label);
            const auto swatchColor = [this] { return m_app->window->subviews().at(0)->backgroundColor(); };
            // The server answers at 4 s of app time, three seconds after the script begins to wait.
            const auto answer = pf::RunLoop::main().after(4.01, [&] { label->setHidden(!answered); });
            const auto runUntil = [&](double t) { runFor(launch + t - pf::RunLoop::main().now()); };

            runUntil(4.9);
            EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerBlue)) << "the tap came before the answer";
            if (answered) {
                runUntil(5.3);
                EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerOrange)) << "a second after the answer";
                runUntil(5.9);
                EXPECT_FALSE(quit);
                runUntil(6.3);
                EXPECT_TRUE(quit);
                EXPECT_TRUE(player.failures().empty());
            } else {
                runUntil(10.9);
                EXPECT_FALSE(quit) << "the wait lasts its 10 s";
                runUntil(11.2);
                EXPECT_TRUE(quit) << "a wait that runs out ends the run";
                ASSERT_EQ(player.failures().size(), 1u);
                EXPECT_EQ(player.failures()[0], "line 1: 'was uploaded' did not show within 10 s; the run ends here");
                runUntil(15);
                EXPECT_TRUE(scriptPlayerSameColor(swatchColor(), kScriptPlayerBlue)) << "nothing after the wait";
            }
            pf::Application::resetForTests();
            m_app = std::make_shared<SwatchApp>();
        }
    }
}

// The text of a wait that ran out comes back in the failure, which reaches the terminal: escaped and cut.
TEST_F(ScriptPlayerTest, AWaitThatRanOutEchoesItsTextEscapedAndCut) {
    corvo::test::LogCapture log;
    pf::HeadlessBackend screen;
    const std::string text = "\x1b]0;owned\x07" + std::string(1 << 20, 'u');
    EXPECT_TRUE(play(screen, "1 wait 1 " + text + "\n2 quit\n", [] {}));
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0], "line 1: '\\x1B]0;owned\\x07" + std::string(kShownScriptChars - 10, 'u') +
                                 "... (1048586 bytes)' did not show within 1 s; the run ends here");
}

} // namespace
} // namespace corvo
