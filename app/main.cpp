// The corvo program: reads the command line and runs the app in a window or headless.
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/FirstStart/Y4AnimationExtractOperation.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Platform/Backends/DesktopBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/UI/Application.h"
#include "app/AlertPresenter.h"
#include "app/CorvoOptions.h"
#include "app/CorvoScript.h"
#include "app/DesktopRun.h"
#include "app/HeadlessRun.h"
#include "app/StopSignals.h"

namespace {

// Seen by main's own steps before the run (a lock-free atomic, safe in a handler on any thread).
std::atomic<int> s_mainStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void stopOnSignal(int signal) {
    s_mainStopSignal = signal;
    corvo::HeadlessRun::requestStop(signal);
    pf::DesktopBackend::requestStopFromSignal(signal);
}

bool stopAsked() {
    return s_mainStopSignal.load() != 0;
}

// A signal that came while the command line, the script, the microphone file or the bundle were
// checked ends the program there, as it would have ended the run, and before anything is written.
int stoppedBeforeTheRun() {
    const int signal = s_mainStopSignal.load();
    std::cerr << "corvo: stopped by signal " << signal << " before the run began; nothing was written\n";
    return 128 + signal;
}

int fail(const std::string& message, int status) {
    std::cerr << "corvo: " << message << "\n";
    return status;
}

// The workers end while everything they use is still there: before the HTTP library and the
// statics go at exit. The main loop runs no more, so a worker waiting for it is let go first, and
// work the exit would wait for (a video's export) is called off.
void endWorkers() {
    pf::RunLoop::main().close();
    pf::HttpClient::finishLibraryLoadBeforeExit();
    pf::runExitHooks();
}

} // namespace

int main(int argc, char** argv) {
    // Ctrl-C, a closed terminal (SIGHUP) and SIGTERM end the program cleanly from here on, its files
    // whole or not there: a check of a long microphone file takes a while. Installed before the window's
    // library starts too, which then leaves them be (it would otherwise take a Ctrl-C for the window's
    // closing, and the run would end as if it had ended by itself).
    corvo::answerStopSignals(stopOnSignal);
    // What the app writes (its folder, preferences, recordings, mail, caches, the web engine's data)
    // is for its user alone.
    ::umask(077);
    const corvo::OptionsResult parsed = corvo::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok())
        return fail(parsed.error, 2);
    const corvo::CorvoOptions& options = parsed.options;
    if (options.help) {
        std::cout << corvo::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << corvo::versionText();
        return 0;
    }

    std::vector<corvo::ScriptAction> script;
    if (!options.scriptPath.empty()) {
        const pf::DeviceFacts facts = pf::Device::factsFor(options.device);
        corvo::ScriptResult loaded = corvo::loadScript(options.scriptPath, {facts.screenWidth, facts.screenHeight});
        if (!loaded.ok())
            return fail(loaded.error, 2);
        script = std::move(loaded.actions);
    }
    if (stopAsked())
        return stoppedBeforeTheRun();

    // The profile comes first: the delegate and everything it makes read the device's facts.
    pf::Device::setProfile(options.device);
    // Whatever the command line gets wrong is said before anything is written: no folder is made
    // for a run that cannot start.
    if (!options.headless)
        if (const std::string problem = pf::DesktopBackend::displayProblem(); !problem.empty())
            return fail(problem + "\n" + corvo::kHeadlessHint, 1);
    // The app quiets the console at launch, as a tablet app has none; this program reports on it, but
    // only what a user may need: warnings and errors, not the libraries' notes on their progress.
    MurrelAppDelegate::setDiscardsConsoleOutput(false);
    pf::Log::setMinimumLevel(pf::LogLevel::Warning);
    std::unique_ptr<corvo::HeadlessRun> run;
    std::string error;
    if (options.headless) {
        run = std::make_unique<corvo::HeadlessRun>(options, std::move(script), nullptr);
        // The microphone file is an argument: a file that holds no sound is refused as one.
        if (!run->prepare(&error))
            return stopAsked() ? stoppedBeforeTheRun() : fail(error, 2);
    }
    if (stopAsked())
        return stoppedBeforeTheRun();
    // The app would only meet these later as a black screen or a "no space" alert. The bundle is
    // only read, so it is asked about first, and by a check too: checking the home makes its folders.
    if (const std::string problem = pf::Sandbox::bundleProblem(Y4AnimationExtractOperation::getAnimationsFileName());
        !problem.empty())
        return fail(problem, 1);
    // Everything above writes nothing, so a wrapper script can ask before it makes its own folders;
    // a check refuses what the run would, short of making the app's folders.
    if (options.checkOnly) {
        if (const std::string problem = pf::Sandbox::homeProblemWithoutWriting(); !problem.empty())
            return fail(problem, 1);
        return stopAsked() ? stoppedBeforeTheRun() : 0;
    }
    // The last moment at which nothing is written; a signal from here on ends the run itself.
    if (stopAsked())
        return stoppedBeforeTheRun();
    if (const std::string problem = pf::Sandbox::homeProblem(); !problem.empty())
        return fail(problem, 1);
    // A second run on the folder would unpack, count sessions and save preferences under the first.
    if (const std::string problem = pf::Sandbox::claimHome(); !problem.empty())
        return fail(problem, 1);
    // Every launch asks for the server configuration (a first one once its questions are answered);
    // the HTTP library takes milliseconds to open, which pass beside the launch's own work from here.
    pf::HttpClient::shared().openLibrary();
    std::shared_ptr<pf::ApplicationDelegate> delegate = MurrelAppDelegate::getDelegate();
    corvo::installAlertPresenter();

    if (!options.headless) {
        const int status = corvo::runDesktop(options, std::move(script), delegate, &error);
        endWorkers();
        if (!error.empty())
            return fail(error, status);
        return status;
    }

    run->setDelegate(std::move(delegate));
    const int status = run->run();
    endWorkers();
    return status;
}
