#include "app/HeadlessRun.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"

namespace corvo {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

constexpr double kDragStepsPerSecond = 60; // a finger reports its moves at the display's rate
constexpr std::uint64_t kFinger = 1;

} // namespace

HeadlessRun::HeadlessRun(CorvoOptions options, std::vector<ScriptAction> script,
                         std::shared_ptr<pf::ApplicationDelegate> delegate)
    : m_options(std::move(options)), m_script(std::move(script)), m_delegate(std::move(delegate)) {}

HeadlessRun::~HeadlessRun() = default;

void HeadlessRun::requestStop() {
    g_stopRequested = 1;
}

bool HeadlessRun::prepare(std::string* error) {
    pf::Device::setProfile(m_options.device);
    pf::RunLoop& loop = pf::RunLoop::main();
    const bool hasEnd =
        m_options.seconds.has_value() || (!m_script.empty() && m_script.back().kind == ScriptAction::Kind::Quit);
    if (hasEnd && !loop.manualClock())
        pf::RunLoop::resetMainWithManualClock(pf::SystemClock().now()); // app dates stay real dates
    m_virtualTime = loop.manualClock() != nullptr;

    pf::FileAudioBackend::Options audio;
    audio.microphonePath = m_options.microphonePath;
    audio.speakerPath = m_options.speakerPath;
    audio.speakerFromStart = true; // the file's time 0 is the launch, as the script's is
    m_audio = pf::FileAudioBackend::create(audio);
    if (m_audio->microphoneFailed()) {
        if (error)
            *error = "cannot read the microphone file " + m_options.microphonePath + " as sound";
        m_audio.reset();
        return false;
    }
    pf::AudioBackend::setCurrent(m_audio);
    m_screen = std::make_unique<pf::HeadlessBackend>();
    m_prepared = true;
    return true;
}

void HeadlessRun::schedule(double launch) {
    pf::RunLoop& loop = pf::RunLoop::main();
    const auto at = [&](double time, std::function<void()> fn) {
        loop.schedule(launch + time - loop.now(), std::move(fn));
    };
    pf::HeadlessBackend* screen = m_screen.get();
    for (const ScriptAction& a : m_script) {
        switch (a.kind) {
        case ScriptAction::Kind::Tap:
        case ScriptAction::Kind::Hold:
        case ScriptAction::Kind::Drag: {
            at(a.time, [screen, p = a.from] { screen->touchDown(p, kFinger); });
            if (a.kind == ScriptAction::Kind::Drag) {
                const int steps = std::max(1, int(std::ceil(a.duration * kDragStepsPerSecond)));
                for (int i = 1; i < steps; ++i) {
                    const double f = double(i) / steps;
                    const pf::Point p{a.from.x + (a.to.x - a.from.x) * f, a.from.y + (a.to.y - a.from.y) * f};
                    at(a.time + a.duration * f, [screen, p] { screen->touchMove(p, kFinger); });
                }
                at(a.endTime(), [screen, p = a.to] { screen->touchMove(p, kFinger); });
            }
            at(a.endTime(), [screen, p = a.to] { screen->touchUp(p, kFinger); });
            break;
        }
        case ScriptAction::Kind::Screenshot:
            at(a.time, [this, path = a.path, line = a.line] {
                std::error_code ec;
                const auto folder = std::filesystem::path(path).parent_path();
                if (!folder.empty())
                    std::filesystem::create_directories(folder, ec);
                if (!m_screen->savePng(path)) {
                    const std::string failure =
                        "line " + std::to_string(line) + ": cannot write the screenshot " + path;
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
        case ScriptAction::Kind::Quit:
            at(a.time, [this] { m_quit = true; });
            break;
        }
    }
    if (m_options.seconds)
        at(*m_options.seconds, [this] { m_quit = true; });
}

void HeadlessRun::stepVirtualTime() {
    pf::RunLoop& loop = pf::RunLoop::main();
    if (loop.runOnce() > 0)
        return;
    const auto stop = [this] { return m_quit || g_stopRequested; };
    if (!m_waitForBackground && pf::BackgroundWork::isIdle())
        m_waitForBackground = true;
    if (m_waitForBackground && !pf::BackgroundWork::isIdle()) {
        // Now is not over until the app's background tasks are: what they post runs meanwhile.
        if (!loop.runUntil([&] { return stop() || pf::BackgroundWork::isIdle(); }, kBackgroundStallSeconds)) {
            pf::Log::warning("background work still running after " + std::to_string(int(kBackgroundStallSeconds)) +
                             " s; app time moves on without waiting for it");
            m_waitForBackground = false;
        }
        return;
    }
    const double next = loop.nextFireTime();
    if (next < 0) { // nothing is scheduled: only a post from another thread can change anything
        loop.runUntil(stop, 0.1);
        return;
    }
    loop.manualClock()->set(std::max(loop.now(), next));
}

int HeadlessRun::run() {
    if (!m_prepared && !prepare(nullptr))
        return 1;
    g_stopRequested = 0;
    m_quit = false;
    m_failures.clear();
    pf::RunLoop& loop = pf::RunLoop::main();
    pf::Application& app = pf::Application::shared();
    app.setDelegate(m_delegate);
    schedule(loop.now());
    app.finishLaunching();

    while (!m_quit && !g_stopRequested) {
        if (m_virtualTime)
            stepVirtualTime();
        else
            loop.runFor(0.1);
    }

    app.terminate();
    loop.runOnce();
    m_audio->tick(); // the speaker's sound up to the end
    m_audio->finishSpeaker();
    return m_failures.empty() ? 0 : 1;
}

} // namespace corvo
