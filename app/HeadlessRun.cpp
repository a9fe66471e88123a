#include "app/HeadlessRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "app/ScriptPlayer.h"

namespace corvo {

namespace {

// Set by a signal handler, which may run on any thread of the process (a library's own among them):
// a lock-free atomic is safe there and seen by the main thread.
std::atomic<int> g_stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

HeadlessRun::HeadlessRun(CorvoOptions options, std::vector<ScriptAction> script,
                         std::shared_ptr<pf::ApplicationDelegate> delegate)
    : m_options(std::move(options)), m_script(std::move(script)), m_delegate(std::move(delegate)) {}

HeadlessRun::~HeadlessRun() = default;

void HeadlessRun::requestStop(int signal) {
    g_stopRequested = signal > 0 ? signal : SIGINT;
}

bool HeadlessRun::prepare(std::string* error) {
    pf::Device::setProfile(m_options.device);
    pf::RunLoop& loop = pf::RunLoop::main();
    const bool hasEnd =
        m_options.seconds.has_value() || (!m_script.empty() && m_script.back().kind == ScriptAction::Kind::Quit);
    if (hasEnd && !loop.manualClock())
        pf::RunLoop::resetMainWithManualClock(pf::SystemClock().now()); // app dates stay real dates
    m_virtualTime = loop.manualClock() != nullptr;
    m_hasEnd = hasEnd;
    // A run with an end repeats exactly: its random choices start from a known seed.
    if (const auto seed = seedForRun(m_options, hasEnd))
        pf::Random::seed(*seed);

    pf::FileAudioBackend::Options audio;
    audio.microphonePath = m_options.microphonePath;
    audio.speakerPath = m_options.speakerPath;
    audio.speakerFromStart = true; // the file's time 0 is the launch, as the script's is
    m_audio = pf::FileAudioBackend::create(audio);
    if (m_audio->microphoneFailed()) {
        if (error)
            *error = "cannot use " + m_options.microphonePath + " as the microphone: " + m_audio->microphoneError();
        m_audio.reset();
        return false;
    }
    pf::AudioBackend::setCurrent(m_audio);
    m_screen = std::make_unique<pf::HeadlessBackend>();
    m_player = std::make_unique<ScriptPlayer>(m_script, *m_screen, [this] { m_quit = true; });
    m_prepared = true;
    return true;
}

const std::vector<std::string>& HeadlessRun::failures() const {
    static const std::vector<std::string> none;
    return m_player ? m_player->failures() : none;
}

void HeadlessRun::stepVirtualTime() {
    pf::RunLoop& loop = pf::RunLoop::main();
    // Read before the posted tasks run: work that posts its result and then ends is either still
    // counted here or its post runs below, so app time never moves past a result on its way.
    const bool idle = pf::BackgroundWork::isIdle();
    if (loop.runOnce() > 0)
        return;
    const auto stop = [this] { return m_quit || g_stopRequested; };
    if (!m_waitForBackground && idle)
        m_waitForBackground = true;
    if (m_waitForBackground && !idle) {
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

void HeadlessRun::finishOwedWork() {
    pf::RunLoop& loop = pf::RunLoop::main();
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const double left =
            kBackgroundStallSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (left <= 0) {
            pf::Log::warning("background work still running after " + std::to_string(int(kBackgroundStallSeconds)) +
                             " s; the run ends without it");
            return;
        }
        const bool idle = !m_waitForBackground || pf::BackgroundWork::isIdle(); // read first, as above
        if (loop.runOnce() > 0)
            continue;
        if (idle || g_stopRequested)
            return;
        loop.runUntil([] { return g_stopRequested || pf::BackgroundWork::isIdle(); }, left);
    }
}

int HeadlessRun::run() {
    if (!m_prepared && !prepare(nullptr))
        return 1;
    // A stop asked for before the run (a signal while the program checked its files) still stops it.
    m_quit = false;
    pf::RunLoop& loop = pf::RunLoop::main();
    pf::Application& app = pf::Application::shared();
    app.setDelegate(m_delegate);
    m_player->setWaitsForBackgroundWork(!m_virtualTime);
    m_startedAt = loop.now();
    m_player->schedule(loop.now());
    if (m_options.seconds)
        loop.schedule(*m_options.seconds, [this] { m_quit = true; });
    app.finishLaunching(launchOptions(m_options));

    // A fatal error ends the run at once: nobody is there to read the alert the app shows. So does a
    // failed screenshot in a run with no end of its own, which would otherwise wait for ever to fail.
    const auto failedForGood = [this] { return !m_hasEnd && !m_player->failures().empty(); };
    while (!m_quit && !g_stopRequested && !app.fatalError() && !failedForGood()) {
        if (m_virtualTime)
            stepVirtualTime();
        else
            loop.runFor(0.1);
    }
    // The end comes where nothing is owed: what the last moment started (a request, the handling of
    // its answer, the work that hands on) finishes at that app time first.
    if (m_virtualTime)
        finishOwedWork();

    // Read once: the next run in this process (a test's) starts unstopped.
    const int signal = g_stopRequested.exchange(0);
    app.terminate();
    loop.runOnce();
    m_audio->tick(); // the speaker's sound up to the end
    if (signal != 0) {
        std::string what = "corvo: stopped by signal " + std::to_string(signal) + " at " +
                           std::to_string(int(loop.now() - m_startedAt)) + " s of app time";
        if (m_hasEnd && !m_options.speakerPath.empty()) {
            m_audio->discardSpeaker();
            what += "; the run was cut short, so no speaker file was written";
        } else {
            m_audio->finishSpeaker();
            if (!m_options.speakerPath.empty() && m_audio->speakerError().empty())
                what += "; the speaker's sound up to then is in " + m_options.speakerPath;
        }
        std::cerr << what << "\n";
        return 128 + signal;
    }
    m_audio->finishSpeaker();
    return m_player->failures().empty() && m_audio->speakerError().empty() && !app.fatalError() ? 0 : 1;
}

} // namespace corvo
