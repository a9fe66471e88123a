#include "app/DesktopRun.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/SdlAudioBackend.h"
#include "Platform/Backends/DesktopBackend.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/NotificationService.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/LaunchOptions.h"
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
    // A window on a display: links the app opens reach the user's browser.
    app.setOpensLinksOnDesktop(true);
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
    nlohmann::json launch = launchOptions(options);
    // A notification that came due while the app was closed launches it, as opening it would.
    if (const auto due = pf::LocalNotifications::takeDueNotifications())
        launch[pf::LaunchOptions::kLocalNotification] = pf::LocalNotifications::toJson(*due);
    // Notifications that come due while the window is away show through the desktop's service.
    std::optional<pf::Error> noService;
    auto service = pf::NotificationService::desktop(&noService);
    if (!service)
        pf::Log::info(noService ? "notifications are not shown: " + noService->message
                                : std::string("notifications are not shown: the session runs no notification service"));
    pf::LocalNotifications::startDelivery(std::move(service));
    const double startedAt = pf::RunLoop::main().now();
    app.finishLaunching(launch);
    const int status = window.run();
    const int signal = pf::DesktopBackend::stopSignal();
    app.terminate();
    pf::LocalNotifications::stopDelivery();
    pf::RunLoop::main().runOnce();
    if (signal != 0) {
        // As a headless run says it: where the run stopped, and the shell's status for the signal.
        std::cerr << "corvo: stopped by signal " << signal << " at " << int(pf::RunLoop::main().now() - startedAt)
                  << " s of app time\n";
        return 128 + signal;
    }
    return status != 0 ? status : (player.failures().empty() && !app.fatalError() ? 0 : 1);
}

} // namespace corvo
