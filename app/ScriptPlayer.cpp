#include "app/ScriptPlayer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Platform/Backends/Backend.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/SlowBuild.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/MotionManager.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"

namespace corvo {

namespace {

constexpr double kDragStepsPerSecond = 60; // a finger reports its moves at the display's rate
constexpr std::uint64_t kFinger = 1;
// How often a script on the wall clock looks whether background work is busy.
constexpr double kScriptPlayerLookSeconds = 0.02;
// A look that comes later than this past its time finds the main thread behind (a frame or a task
// overran): the rest of the delay is time the app did not have, so the script's clock stands still
// for it. One frame at the display's rate is ordinary lateness.
constexpr double kScriptPlayerLateSeconds = 1.0 / 60;
// Work busy for longer than this is taken to be stuck, as a run on app time takes it (and as long
// in a slower build).
constexpr double kScriptPlayerStallSeconds = 60.0 * pf::kSlowBuildFactor;
// Clock times are large numbers; a step this close to due is due, or a timer could come back at
// the very instant it left.
constexpr double kScriptPlayerSlackSeconds = 1e-4;

// How often a wait looks at the screen for its text.
constexpr double kScriptPlayerWaitLookSeconds = 0.05;

void touch(pf::TouchPhase phase, pf::Point p) {
    pf::Application::shared().sendTouch(kFinger, phase, p);
}

// Text shows in a view of a window that neither it nor a view around it hides.
bool scriptPlayerShows(const pf::View& view, const std::string& text) {
    if (view.isHidden() || view.alpha() <= 0.01)
        return false;
    const std::string* shown = nullptr;
    if (const auto* label = dynamic_cast<const pf::Label*>(&view))
        shown = &label->text();
    else if (const auto* field = dynamic_cast<const pf::TextField*>(&view))
        shown = &field->text();
    else if (const auto* textView = dynamic_cast<const pf::TextView*>(&view))
        shown = &textView->text();
    if (shown && shown->find(text) != std::string::npos)
        return true;
    for (const auto& subview : view.subviews())
        if (subview && scriptPlayerShows(*subview, text))
            return true;
    return false;
}

bool scriptPlayerScreenShows(const std::string& text) {
    const auto windows = pf::Application::shared().windows();
    return std::any_of(windows.begin(), windows.end(),
                       [&text](const auto& window) { return window && scriptPlayerShows(*window, text); });
}

} // namespace

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> script, pf::Backend& screen, std::function<void()> quit)
    : m_script(std::move(script)), m_screen(screen), m_quit(std::move(quit)) {}

std::vector<ScriptPlayer::Step> ScriptPlayer::steps() {
    std::vector<Step> out;
    const auto at = [&out](double time, std::function<void()> fn) { out.push_back({time, std::move(fn)}); };
    for (const ScriptAction& a : m_script) {
        switch (a.kind) {
        case ScriptAction::Kind::Tap:
        case ScriptAction::Kind::Hold:
        case ScriptAction::Kind::Drag: {
            at(a.time, [p = a.from] { touch(pf::TouchPhase::Began, p); });
            if (a.kind == ScriptAction::Kind::Drag) {
                const int moves = std::max(1, int(std::ceil(a.duration * kDragStepsPerSecond)));
                for (int i = 1; i < moves; ++i) {
                    const double f = double(i) / moves;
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
                // The screenshot's own folder is made, never a chain of folders: a mistyped path is
                // reported rather than built.
                const auto folder = std::filesystem::path(path).parent_path();
                if (const std::string why = pf::makeOwnFolder(folder.empty() ? "." : folder.string()); !why.empty()) {
                    const std::string failure = "line " + std::to_string(line) + ": cannot write the screenshot " +
                                                shownScriptText(path) + ": " + shownScriptText(why);
                    pf::Log::error(failure);
                    m_failures.push_back(failure);
                    return;
                }
                const auto picture = m_screen.screenshot();
                errno = 0;
                if (!picture || !picture->writePng(path)) {
                    // The write refuses anything but a regular file with EEXIST, whose own text misleads.
                    const std::string reason = errno == EEXIST   ? "it is not a regular file"
                                               : errno == EISDIR ? "it is a folder"
                                               : errno           ? std::strerror(errno)
                                                                 : "the screen could not be drawn";
                    const std::string failure = "line " + std::to_string(line) + ": cannot write the screenshot " +
                                                shownScriptText(path) + ": " + reason;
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
        case ScriptAction::Kind::Wait:
            out.push_back({a.time, {}, &a});
            break;
        case ScriptAction::Kind::Quit:
            at(a.time, [this] { m_quit(); });
            break;
        }
    }
    // A drag's moves and the lifts come out after the lines that follow them; the order within
    // one time stays the script's.
    std::stable_sort(out.begin(), out.end(), [](const Step& a, const Step& b) { return a.time < b.time; });
    return out;
}

void ScriptPlayer::schedule(double launch) {
    pf::RunLoop& loop = pf::RunLoop::main();
    m_pending = steps();
    m_next = 0;
    m_launch = launch;
    m_stood = 0;
    m_waiting = false;
    m_waitFailed = false;
    if (!m_waitsForBackgroundWork) {
        scheduleUpToAWait();
        return;
    }
    m_lastLook = loop.now();
    m_lookDue = m_lastLook;
    m_busyAtLastLook = !pf::BackgroundWork::isIdle();
    m_busySince = m_lastLook;
    m_ignoresBackgroundWork = false;
    // The first look comes after the launch has run, as the first timer would.
    m_timer = loop.after(0, [this] { advance(); });
}

void ScriptPlayer::scheduleUpToAWait() {
    pf::RunLoop& loop = pf::RunLoop::main();
    while (m_next < m_pending.size()) {
        Step& step = m_pending[m_next];
        const double delay = std::max(0.0, m_launch + m_stood + step.time - loop.now());
        if (step.wait) {
            m_timer = loop.after(delay, [this] {
                m_waitBegan = pf::RunLoop::main().now();
                lookForWaitedText();
            });
            return;
        }
        ++m_next;
        loop.schedule(delay, std::move(step.fn));
    }
}

void ScriptPlayer::lookForWaitedText() {
    const ScriptAction& wait = *m_pending[m_next].wait;
    if (!waitIsOver(wait)) {
        pf::RunLoop& loop = pf::RunLoop::main();
        const double left = m_waitBegan + wait.within - loop.now();
        m_timer = loop.after(std::clamp(left, 0.0, kScriptPlayerWaitLookSeconds), [this] { lookForWaitedText(); });
        return;
    }
    if (m_waitFailed)
        return;
    // The lines after the wait come as much later as it held the script.
    m_stood += pf::RunLoop::main().now() - m_waitBegan;
    ++m_next;
    scheduleUpToAWait();
}

bool ScriptPlayer::waitIsOver(const ScriptAction& wait) {
    if (scriptPlayerScreenShows(wait.text))
        return true;
    if (pf::RunLoop::main().now() - m_waitBegan < wait.within - kScriptPlayerSlackSeconds)
        return false;
    std::ostringstream failure;
    failure << "line " << wait.line << ": '" << shownScriptText(wait.text) << "' did not show within " << wait.within
            << " s; the run ends here";
    pf::Log::error(failure.str());
    m_failures.push_back(failure.str());
    m_waitFailed = true;
    m_quit();
    return true;
}

double ScriptPlayer::scriptTime() const {
    return pf::RunLoop::main().now() - m_launch - m_stood;
}

void ScriptPlayer::advance() {
    pf::RunLoop& loop = pf::RunLoop::main();
    const double now = loop.now();
    // Background work is looked at, not heard of: a stretch counts as busy when it was at either end.
    bool busy = !m_ignoresBackgroundWork && !pf::BackgroundWork::isIdle();
    if (!busy)
        m_busySince = now;
    else if (now - m_busySince > kScriptPlayerStallSeconds) {
        pf::Log::warning("background work still running after " + std::to_string(int(kScriptPlayerStallSeconds)) +
                         " s; the script moves on without waiting for it");
        m_ignoresBackgroundWork = true;
        busy = false;
    }
    // A wait holds the clock as busy work does.
    if (busy || m_busyAtLastLook || m_waiting)
        m_stood += now - m_lastLook;
    else if (now - m_lookDue > kScriptPlayerLateSeconds)
        m_stood += now - m_lookDue - kScriptPlayerLateSeconds;
    m_lastLook = now;
    m_busyAtLastLook = busy;
    // The script's time stands while its steps run.
    const double scriptNow = scriptTime();
    while (!m_busyAtLastLook && m_next < m_pending.size() &&
           m_pending[m_next].time <= scriptNow + kScriptPlayerSlackSeconds) {
        if (const ScriptAction* wait = m_pending[m_next].wait) {
            if (!m_waiting) {
                m_waiting = true;
                m_waitBegan = loop.now();
            }
            if (!waitIsOver(*wait))
                break;
            m_waiting = false;
            if (m_waitFailed)
                return;
            ++m_next;
            continue;
        }
        const std::function<void()> fn = std::move(m_pending[m_next++].fn);
        fn();
        // A step that starts background work (a tap that begins the voice's processing) holds the
        // ones after it.
        m_busyAtLastLook = !m_ignoresBackgroundWork && !pf::BackgroundWork::isIdle();
    }
    // The steps' own work is the main thread's time too, which app time does not count.
    const double after = loop.now();
    m_stood += after - m_lastLook;
    m_lastLook = after;
    if (m_next >= m_pending.size())
        return;
    const double due = m_pending[m_next].time - scriptTime();
    const double wait = std::max(0.0, m_busyAtLastLook || m_waiting ? kScriptPlayerLookSeconds
                                                                    : std::min(kScriptPlayerLookSeconds, due));
    m_lookDue = after + wait;
    m_timer = loop.after(wait, [this] { advance(); });
}

} // namespace corvo
