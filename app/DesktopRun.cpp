#include "app/DesktopRun.h"

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/SdlAudioBackend.h"
#include "Platform/Backends/DesktopBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "app/ScriptPlayer.h"

namespace corvo {

int runDesktop(const CorvoOptions& options, std::vector<ScriptAction> script,
               std::shared_ptr<pf::ApplicationDelegate> delegate, std::string* error) {
    pf::Device::setProfile(options.device);
    pf::RunLoop::resetMainWithSystemClock();
    // Seeded as a headless run is, so one script meets the same choices in both.
    const bool endsByItself = !script.empty() && script.back().kind == ScriptAction::Kind::Quit;
    if (const auto seed = seedForRun(options, endsByItself))
        pf::Random::seed(*seed);

    pf::DesktopBackend window;
    std::string reason;
    if (!window.open(&reason)) {
        if (error)
            *error = reason + "\n" + kHeadlessHint;
        return 1;
    }

    std::string audioError;
    if (auto sdl = pf::SdlAudioBackend::create({}, &audioError)) {
        pf::AudioBackend::setCurrent(sdl);
    } else {
        // The app still runs, its speaker dropped and its microphone hearing silence, as a headless
        // run without --mic does: one script meets the same screens in a window and headless.
        pf::Log::warning("no sound device (" + audioError +
                         "); the speaker is silent and the microphone hears silence");
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
    }

    pf::Application& app = pf::Application::shared();
    app.setDelegate(std::move(delegate));
    if (options.seconds) {
        // The end counts on the script's clock too, so --seconds means what it means headless.
        ScriptAction end;
        end.kind = ScriptAction::Kind::Quit;
        end.time = *options.seconds;
        script.push_back(end);
    }
    ScriptPlayer player(std::move(script), window, [&window] { window.quit(); });
    player.setWaitsForBackgroundWork(true);
    player.schedule(pf::RunLoop::main().now());
    app.finishLaunching(launchOptions(options));
    const int status = window.run();
    app.terminate();
    pf::RunLoop::main().runOnce();
    return status != 0 ? status : (player.failures().empty() ? 0 : 1);
}

} // namespace corvo
