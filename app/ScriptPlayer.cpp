#include "app/ScriptPlayer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Platform/Backends/Backend.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/MotionManager.h"
#include "Platform/UI/Application.h"

namespace corvo {

namespace {

constexpr double kDragStepsPerSecond = 60; // a finger reports its moves at the display's rate
constexpr std::uint64_t kFinger = 1;

void touch(pf::TouchPhase phase, pf::Point p) {
    pf::Application::shared().sendTouch(kFinger, phase, p);
}

} // namespace

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> script, pf::Backend& screen, std::function<void()> quit)
    : m_script(std::move(script)), m_screen(screen), m_quit(std::move(quit)) {}

void ScriptPlayer::schedule(double launch) {
    pf::RunLoop& loop = pf::RunLoop::main();
    const auto at = [&](double time, std::function<void()> fn) {
        loop.schedule(std::max(0.0, launch + time - loop.now()), std::move(fn));
    };
    for (const ScriptAction& a : m_script) {
        switch (a.kind) {
        case ScriptAction::Kind::Tap:
        case ScriptAction::Kind::Hold:
        case ScriptAction::Kind::Drag: {
            at(a.time, [p = a.from] { touch(pf::TouchPhase::Began, p); });
            if (a.kind == ScriptAction::Kind::Drag) {
                const int steps = std::max(1, int(std::ceil(a.duration * kDragStepsPerSecond)));
                for (int i = 1; i < steps; ++i) {
                    const double f = double(i) / steps;
                    const pf::Point p{a.from.x + (a.to.x - a.from.x) * f, a.from.y + (a.to.y - a.from.y) * f};
                    at(a.time + a.duration * f, [p] { touch(pf::TouchPhase::Moved, p); });
                }
                at(a.endTime(), [p = a.to] { touch(pf::TouchPhase::Moved, p); });
            }
            at(a.endTime(), [p = a.to] { touch(pf::TouchPhase::Ended, p); });
            break;
        }
        case ScriptAction::Kind::Screenshot:
            at(a.time, [this, path = a.path, line = a.line] {
                std::error_code ec;
                const auto folder = std::filesystem::path(path).parent_path();
                if (!folder.empty())
                    std::filesystem::create_directories(folder, ec);
                const auto picture = m_screen.renderScreen();
                errno = 0;
                if (!picture || !picture->writePng(path)) {
                    const std::string reason = errno ? std::strerror(errno) : "the screen could not be drawn";
                    const std::string failure =
                        "line " + std::to_string(line) + ": cannot write the screenshot " + path + ": " + reason;
                    pf::Log::error(failure);
                    m_failures.push_back(failure);
                }
            });
            break;
        case ScriptAction::Kind::Background:
            at(a.time, [] { pf::Application::shared().enterBackground(); });
            break;
        case ScriptAction::Kind::Foreground:
            at(a.time, [] {
                pf::Application::shared().enterForeground();
                pf::Application::shared().becomeActive();
            });
            break;
        case ScriptAction::Kind::Tilt:
            // The device has a gyroscope from a script's first tilt on.
            at(a.time, [rate = a.rate] {
                auto& sensors = pf::MotionManager::sensors();
                sensors.hasGyro = true;
                sensors.rotationRate.y = rate;
            });
            break;
        case ScriptAction::Kind::Quit:
            at(a.time, [this] { m_quit(); });
            break;
        }
    }
}

} // namespace corvo
