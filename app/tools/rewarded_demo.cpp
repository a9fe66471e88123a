// rewarded_demo: runs the rewarded-video mediation headless over the simulated networks and prints
// what a host app would hear.
//   rewarded_demo [--networks FILE] [--caps JSON] [--shows N] [--every SECONDS] [--skip] [--shots DIR] [--ad-log]
//                 PROVIDER...
// The providers are rewarded names as the server configuration writes them ("VungleClips:{...}",
// "MopubClips:{\"placement\":\"unit\"}"...). FILE becomes the sandbox's "AdNetworks.json" (what each
// network answers; its "duration" is how long a video plays); JSON is the configuration's
// "rewardedClipsCaps". N times (1 unless set), EVERY seconds apart on the app's clock, an ad is
// loaded and shown over a 1024x768 screen: the video plays to its end, or with --skip its close box is
// tapped at once. Every ready, show, reward and close is printed, and the caps as stored at the end;
// --ad-log also prints the ad log's lines of the run (the networks' own lines among them).
// The sandbox is CORVO_HOME (else $TMPDIR/rewarded_demo), so caps carry over from run to run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsController.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "app/tools/ToolCommandLine.h"

namespace {

struct Host : Y4AdRewardsControllerDelegate {
    double t0 = 0;
    void say(const std::string& text) const {
        std::printf("%8.2f s  %s\n", pf::RunLoop::main().now() - t0, text.c_str());
    }
    void adRewardsAdWillBeShown(Y4AdRewardsProviderBase& p) override { say("shown: " + p.providerId()); }
    void adRewardsAdRewardCompleteWithProvider(int amount, Y4AdRewardsProviderBase&) override {
        say("reward: " + std::to_string(amount));
    }
    void adRewardsAdDissmised(bool) override { say("closed"); }
};

const char* const kRewardedDemoHelp =
    "usage: rewarded_demo [OPTIONS] PROVIDER...\n"
    "Runs the rewarded-video mediation headless over the simulated networks and prints what a host hears.\n"
    "  --networks FILE   what each simulated network answers (becomes AdNetworks.json)\n"
    "  --caps JSON       the configuration's rewardedClipsCaps, as a JSON object\n"
    "  --shows N         how many ads to load and show (default 1)\n"
    "  --every SECONDS   app time between them (default 60, a week at most)\n"
    "  --skip            tap the close box at once instead of watching\n"
    "  --shots DIR       write pictures of the screen there\n"
    "  --ad-log          print the ad log's lines of this run at the end (the networks' own lines among them)\n"
    "  -h, --help        this text\n";

// The longest wait between two shows: longer than any cap's interval (hours), so a longer one shows
// nothing more.
constexpr double kRewardedDemoLongestEvery = 7 * 24 * 60 * 60;

// Runs the app's clock until the condition holds or the limit passes.
bool runUntil(const std::function<bool()>& done, double limit) {
    for (double t = 0; t < limit; t += 0.05) {
        if (done())
            return true;
        pf::RunLoop::main().runFor(0.05);
    }
    return done();
}

// The provider id a rewarded name stands for ("VungleClips:{...}" -> its adapter's id); empty for a
// name no adapter answers (a server-to-server name stands for itself).
std::string providerKey(const std::string& name) {
    const bool s2s = name.rfind("s2s:", 0) == 0;
    const auto record = Y4AdManager::extractDynamicPlacements(name);
    const auto key = s2s ? name : record.value(Y4AdManager::kProviderKey, std::string());
    if (const auto adapter = Y4AdRewardsController::adapterForProviderKey(key))
        return adapter->providerId();
    return s2s ? name : std::string();
}

} // namespace

int main(int argc, char** argv) {
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    std::string networks, caps, shots;
    int shows = 1;
    double every = 60;
    bool skip = false, adLog = false;
    std::vector<std::string> providers;
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(kRewardedDemoHelp);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--networks" && (v = next()))
            networks = v;
        else if (a == "--caps" && (v = next()))
            caps = v;
        else if (a == "--shots" && (v = next()))
            shots = v;
        else if (a == "--shows" && (v = next())) {
            const auto count = corvo::tools::countOption(v, 1);
            if (!count)
                return corvo::tools::refuseCommandLine("rewarded_demo", "--shows wants a whole number from 1, not '" +
                                                                            std::string(v) + "'");
            shows = *count;
        } else if (a == "--every" && (v = next())) {
            const auto seconds = corvo::tools::numberOption(v, 0);
            if (!seconds || *seconds > kRewardedDemoLongestEvery)
                return corvo::tools::refuseCommandLine("rewarded_demo",
                                                       "--every wants seconds from 0 to " +
                                                           std::to_string(int(kRewardedDemoLongestEvery)) +
                                                           " (a week), not '" + std::string(v) + "'");
            every = *seconds;
        } else if (a == "--skip")
            skip = true;
        else if (a == "--ad-log")
            adLog = true;
        else if (a.rfind("-", 0) == 0)
            return corvo::tools::refuseCommandLine("rewarded_demo", "unknown option or missing value '" + a + "'");
        else
            providers.push_back(a);
    }
    if (providers.empty())
        return corvo::tools::refuseCommandLine("rewarded_demo", "no PROVIDER given");
    for (const auto& name : providers)
        if (providerKey(name).empty())
            return corvo::tools::refuseCommandLine("rewarded_demo", "no rewarded provider is called '" + name + "'");
    // The files and values the command line names are read and checked before the sandbox is touched.
    std::optional<std::string> networksText;
    if (!networks.empty() && !(networksText = corvo::tools::readNamedFile("rewarded_demo", networks)))
        return 2;
    // The networks read the file as the app does, where a bad one only warns: the user's own file
    // is refused by its name here instead.
    if (networksText) {
        std::string why;
        const auto parsed =
            pf::parseBoundedJson(*networksText, Y4SimulatedAdNetwork::kConfigMaxBytes, pf::kDefaultJsonMaxDepth, &why);
        if (parsed && !parsed->is_object())
            why = "not a JSON object";
        if (!why.empty()) {
            std::fprintf(stderr, "rewarded_demo: cannot use %s: %s\n", networks.c_str(), why.c_str());
            return 2;
        }
    }
    if (!shots.empty() && !corvo::tools::prepareOutputFolder("rewarded_demo", shots))
        return 2;
    nlohmann::json ad = nlohmann::json::object();
    if (!caps.empty()) {
        const auto parsed = nlohmann::json::parse(caps, nullptr, false);
        if (!parsed.is_object())
            return corvo::tools::refuseCommandLine("rewarded_demo", "--caps is not a JSON object");
        ad["rewardedClipsCaps"] = parsed;
    }

    // The libraries' notes on their progress are not the demo's to say; warnings and errors are.
    pf::Log::setMinimumLevel(pf::LogLevel::Warning);
    pf::RunLoop::resetMainWithManualClock(pf::ManualClock::kDefaultStart);
    if (!std::getenv("CORVO_HOME"))
        pf::Sandbox::setHome(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/rewarded_demo");
    // A desktop has no advertising identifier; the demo's device stands in with a fixed one, and the
    // user has passed the age gate.
    pf::DeviceIdentifiers::setAdvertising(true, "6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
    Y4AdManager::setAgeGateResponse(1);
    // The host runs iOS 8, the oldest system every rewarded network's library takes.
    auto facts = pf::Device::current();
    facts.systemVersion = "8.1";
    pf::Device::setFacts(facts);
    if (networksText) {
        pf::createDirectories(pf::Sandbox::libraryPath());
        pf::writeFileAtomically(Y4SimulatedAdNetwork::configPath(), *networksText);
    }
    // The ad log keeps earlier runs' lines: this run's start where the file ends now.
    std::uintmax_t adLogStart = 0;
    if (adLog) {
        Y4AdManager::setAdLoggingEnabled(true);
        std::error_code ec;
        adLogStart = std::filesystem::file_size(Y4AdLogSystem::logFilePath(), ec);
        if (ec)
            adLogStart = 0;
    }
    auto grid = std::make_shared<Y4AppsGrid>();
    grid->setAdAttributes(std::make_shared<nlohmann::json>(ad));
    grid->setAdRewardsProvidersList(std::make_shared<nlohmann::json>(providers));
    Y4AppsGrid::setSharedAppsGrid(grid);
    if (!shots.empty())
        std::filesystem::create_directories(shots);

    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 1024, 768});
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setBackgroundColor(pf::Color::rgb(235, 235, 235));

    auto host = std::make_shared<Host>();
    host->t0 = pf::RunLoop::main().now();
    auto controller = Y4AdRewardsController::sharedController();
    controller->setDelegate(host);
    controller->setAdProviders(providers);
    std::printf("sandbox: %s\n", pf::Sandbox::home().c_str());

    for (int i = 1; i <= shows; ++i) {
        controller->loadNewRewardedAd();
        runUntil([&] { return controller->isAdReady() || !controller->isAdLoading(); }, 120);
        if (!controller->isAdReady()) {
            host->say("no ad: every provider refused, failed or is capped");
        } else {
            host->say("ready: " + controller->currentProvider()->providerId() + " gives " +
                      controller->getAvailableAmountRewardedString());
            if (!controller->displayLoadedAd(root)) {
                host->say("the provider could not show its ad");
            } else {
                pf::RunLoop::main().runFor(0.01);
                if (!shots.empty()) {
                    pf::Canvas canvas(1024, 768);
                    window->render(canvas);
                    const auto path = shots + "/show-" + std::to_string(i) + ".png";
                    if (canvas.writePng(path))
                        host->say("picture: " + path);
                }
                if (skip) {
                    window->sendTouch(1, pf::TouchPhase::Began, {990, 30}, pf::RunLoop::main().now());
                    window->sendTouch(1, pf::TouchPhase::Ended, {990, 30}, pf::RunLoop::main().now() + 0.05);
                }
                if (!runUntil([&] { return !controller->isAdShown(); }, 600))
                    host->say("still showing after 600 s (a video without a duration waits for its close box)");
            }
        }
        if (i < shows)
            pf::RunLoop::main().runFor(every);
    }

    for (const auto& name : providers) {
        const auto normalized = Y4AdManager::normalizeProviderName(providerKey(name));
        if (auto cap = controller->getCap(normalized))
            std::printf("cap %s: %zu shows in the last %d h, %d more allowed (limit %d, now %d, hard cap %d)\n",
                        normalized.c_str(), cap->impressionList().size(), cap->intervalHours(),
                        cap->availableImpressions(), cap->impressionLimit(), cap->maxImpressions(), cap->hardCap());
    }
    if (adLog) {
        const std::string text = pf::readFileText(Y4AdLogSystem::logFilePath()).value_or("");
        std::size_t at = std::min<std::size_t>(adLogStart, text.size());
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            // Entries are "date:<tab>text"; the file's start and cold-start lines have no tab.
            if (const auto tab = line.find('\t'); tab != std::string::npos)
                std::printf("ad log: %s\n", line.substr(tab + 1).c_str());
            at = end + 1;
        }
    }
    pf::UserDefaults::standard().synchronize();
    return 0;
}
