// s2s_show: runs one server-to-server ad headless, as the ad layer would, and prints what its
// template and adapter do.
//   s2s_show [--kind banner|interstitial|video|clip] [--nexage] [--templates URL] [--template FILE]
//            [--shot FILE.png] [--wait SECONDS] PROVIDER:VERSION[:PARAMS]
// The template is fetched from URL (a folder of "setup.KIND-PROVIDER.VERSION.html.gz" files) or,
// with --template, taken from a plain HTML file as though it had been downloaded before. Banners
// and interstitials render in the engine's MRAID renderers, or the system's with --nexage; a
// clip's playable or player is shown full screen; a video template's VAST is printed. The screen
// is written to FILE.png once the ad has shown and its pages have loaded (or when the wait is over).
// The sandbox is CORVO_HOME, else a fresh folder that is removed at the end, an interrupted run's
// too. Exit status 1 when the ad failed, 128 + the signal when one stopped it.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderS2S.h"
#include "Y4Ads/Classes/S2S/Y4S2SAdAdapter.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"
#include "Y4Ads/Classes/S2S/Y4VideoClip.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "app/StopSignals.h"
#include "app/tools/ToolCommandLine.h"
#include "app/tools/ToolProgress.h"

namespace {

// Runs a single ad request of the chosen kind from command line to exit status. The main function
// checks the arguments, sets up a sandbox, the shared apps grid and a window, then starts one
// adapter and turns the run loop. The adapter answers through one of the four delegates below,
// which print what they hear and set these three flags. "done" ends the one-minute wait, "showing"
// lets the ad have its drawing time, and "failed" decides the exit status. A stop signal cuts each
// wait short and still goes through the clean-up at the end.
bool done = false, failed = false, showing = false;

// Ctrl-C, a hang-up or SIGTERM, set on whichever thread takes it (a lock-free atomic is safe there);
// the main loop's waits look at it at least every 50 ms.
std::atomic<int> s2sShowStopSignal{0};
// The handler may run in the middle of any instruction, so a store that took a lock could deadlock
// there; a platform without lock-free ints must not compile.
static_assert(std::atomic<int>::is_always_lock_free);

// Only stores the number; printing and clean-up are left to main, since little else may be done
// inside a signal handler. A second signal overwrites the first.
void s2sShowStop(int signal) {
    s2sShowStopSignal = signal;
}

// Zero stands for "none yet", which works because no real signal has number 0.
bool s2sShowStopped() {
    return s2sShowStopSignal.load() != 0;
}

// The longest --wait: as long as the longest ad vast_play plays.
constexpr double kS2sShowMaxWaitSeconds = 600;

// Whether a page in the view's tree (the ad's, or its screen's) is still loading.
bool s2sShowPageLoading(const pf::View& view) {
    // A loading page ends the search at once. A page that has finished is still searched below,
    // like a plain view.
    if (const auto* page = dynamic_cast<const pf::WebView*>(&view); page && page->isLoading())
        return true;
    for (const auto& child : view.subviews())
        if (child && s2sShowPageLoading(*child))
            return true;
    return false;
}

// Flushed by itself so that progress can be followed through a pipe while the waits run.
void note(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Held on main's stack and handed to the adapter as a plain pointer, so it has to outlive every
// callback. It places the ad itself, as a host app would.
struct Banner : Y4AdAdapterDelegate {
    std::shared_ptr<pf::ViewController> root;
    std::shared_ptr<Y4BaseAdAdapter> adapter;
    void Y4AdDidLoad(Y4BaseAdAdapter& a) override {
        note("banner: loaded");
        // Centres the ad along the bottom edge: a 320x50 view in bounds of 768x1024 gets x = (768
        // - 320) / 2 = 224 and y = 1024 - 50 = 974. An adapter without a view still counts as
        // loaded.
        if (auto view = a.getAdView()) {
            const pf::Rect r = root->view()->bounds();
            view->setFrame({(r.width() - view->frame().width()) / 2, r.height() - view->frame().height(),
                            view->frame().width(), view->frame().height()});
            root->view()->addSubview(view);
        }
        showing = done = true;
    }
    // The error is optional; without one the line ends after "failed".
    void Y4AdDidFailToLoadWithError(Y4BaseAdAdapter&, const std::optional<pf::Error>& e) override {
        note("banner: failed " + (e ? e->domain + " " + std::to_string(e->code) : std::string()));
        failed = done = true;
    }
    void Y4AdWillPresentModalView(Y4BaseAdAdapter&) override { note("banner: will present a screen"); }
    void Y4AdDidDismissModalView(Y4BaseAdAdapter&) override { note("banner: dismissed its screen"); }
    std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter&) override { return root; }
    // Agrees with the frame set in Y4AdDidLoad; change both together.
    bool Y4IsBottomAdPosition(Y4BaseAdAdapter&) override { return true; }
    // The empty braces give an empty optional, meaning no list at all, rather than a list with no
    // names.
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4BaseAdAdapter&) override { return {}; }
    void Y4AdDefaultAction(Y4BaseAdAdapter&) override {}
    std::optional<nlohmann::json> Y4AdRequestParameters(Y4BaseAdAdapter&) override { return {}; }
    bool Y4AdRequestIsChildDirected(Y4BaseAdAdapter&) override { return false; }
};

// Being ready does not end main's wait: the ad is displayed from inside the ready callback, and
// only the shown callback sets "done". The one minute therefore covers loading and presenting
// together.
struct Interstitial : Y4InterstitialAdsDelegate {
    std::shared_ptr<pf::ViewController> root;
    void interstitalAdReady(Y4InterstitialAdsProviderBase& a) override {
        note("interstitial: ready; showing it");
        a.displayAd();
    }
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override {
        note("interstitial: failed");
        failed = done = true;
    }
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override { note("interstitial: dismissed"); }
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override { note("interstitial: will be shown"); }
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override {
        note("interstitial: shown");
        showing = done = true;
    }
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return root; }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override { return false; }
};

// A video template only yields VAST text, with nothing put on the screen. "showing" stays false,
// so main skips the drawing time and a --shot picture holds just the window's background.
struct Manager : Y4VASTAdsDelegate {
    void vastAdReadyWithVASTResponseData(const std::shared_ptr<Y4VASTAdProvider>&,
                                         const std::vector<std::uint8_t>& data) override {
        note("video: VAST of " + std::to_string(data.size()) + " bytes:\n" + std::string(data.begin(), data.end()));
        done = true;
    }
    void vastAdFailed(const std::shared_ptr<Y4VASTAdProvider>&) override {
        note("video: failed");
        failed = done = true;
    }
    void vastAdCanceled(const std::shared_ptr<Y4VASTAdProvider>&) override { note("video: canceled"); }
};

// Shows the clip as soon as it is ready, as Interstitial does, but takes "will be shown" as the
// end of the wait. The drawing time that follows in main covers the rest of the presentation.
struct ClipOwner : Y4VideClipDelegate {
    std::shared_ptr<pf::ViewController> root;
    // Main owns the clip; the weak pointer keeps this delegate from prolonging its life, and
    // lock() covers a clip already gone.
    std::weak_ptr<Y4VideoClip> clip;
    void videoClipFailedWithError(int code) override {
        note("clip: failed with error " + std::to_string(code));
        failed = done = true;
    }
    void videoClipReady() override {
        note("clip: ready; showing it");
        if (auto c = clip.lock())
            c->displayAd();
    }
    void videoClipClosed() override { note("clip: closed"); }
    void videoClipWillBeShown() override {
        note("clip: will be shown");
        showing = done = true;
    }
    std::shared_ptr<pf::ViewController> applicationViewController() override { return root; }
    bool respondsToVideoClipRewardedComplete() const override { return true; }
    void videoClipRewardedComplete() override { note("clip: reward"); }
};

// The default of 3 and the limit of 600 are repeated from "wait" in main and
// kS2sShowMaxWaitSeconds, so the text has to follow when those change.
const char* const kS2sShowHelp = "usage: s2s_show [OPTIONS] PROVIDER:VERSION[:PARAMS]\n"
                                 "Runs one server-to-server ad headless and prints what its template and adapter do.\n"
                                 "  --kind KIND       banner, interstitial, video or clip (default banner)\n"
                                 "  --nexage          render in the system's MRAID renderer instead of the engine's\n"
                                 "  --templates URL   a folder of setup.KIND-PROVIDER.VERSION.html.gz templates\n"
                                 "  --template FILE   a plain HTML template, as though downloaded before\n"
                                 "  --shot FILE.png   write the screen once the ad shows\n"
                                 "  --wait SECONDS    how long the shown ad may take to draw itself (default 3,\n"
                                 "                    at most 600); over once its pages have loaded\n"
                                 "  -h, --help        this text\n";

} // namespace

int main(int argc, char** argv) {
    // Installed before anything else, so a signal during the argument checks is remembered and
    // found at the first s2sShowStopped() below.
    corvo::answerStopSignals(s2sShowStop);
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    std::string kind = "banner", templates, templateFile, shotPath, params;
    bool nexage = false;
    double wait = 3;
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(kS2sShowHelp);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like and moves i past it; at the end of the
        // line it gives an empty string. So "--kind --nexage" makes the kind "--nexage", which the
        // check of kinds further down refuses.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--kind")
            kind = value();
        else if (arg == "--nexage")
            nexage = true;
        else if (arg == "--templates")
            templates = value();
        else if (arg == "--template")
            templateFile = value();
        else if (arg == "--shot")
            shotPath = value();
        else if (arg == "--wait") {
            // Kept as text so that the refusal can quote what was typed. The limit itself is
            // allowed: 600 passes, 601 does not.
            const std::string text = value();
            const auto seconds = corvo::tools::numberOption(text, 0);
            if (!seconds || *seconds > kS2sShowMaxWaitSeconds)
                return corvo::tools::refuseCommandLine("s2s_show", "--wait wants seconds from 0 to " +
                                                                       std::to_string(int(kS2sShowMaxWaitSeconds)) +
                                                                       ", not '" + text + "'");
            wait = *seconds;
        } else if (!arg.empty() && arg[0] != '-' && params.empty())
            params = arg;
        else
            return corvo::tools::refuseCommandLine("s2s_show", "unexpected argument '" + arg + "'");
    }
    if (params.empty())
        return corvo::tools::refuseCommandLine("s2s_show", "no PROVIDER:VERSION given");
    // A template is named by provider and version both: one without a version names no template.
    if (const auto colon = params.find(':');
        colon == 0 || colon == std::string::npos || colon + 1 == params.size() || params[colon + 1] == ':')
        return corvo::tools::refuseCommandLine("s2s_show", "'" + params + "' is not PROVIDER:VERSION[:PARAMS]");
    // By now "acme", ":2", "acme:" and "acme::x" have been refused, so both parts have text. They
    // become pieces of a template's file name and address, which is why a character that could
    // lead to another folder must not pass.
    if (const auto named = Y4S2SParams::split(params); !Y4AppsGrid::isTemplateNamePart(named.provider.value_or("")) ||
                                                       !Y4AppsGrid::isTemplateNamePart(named.version.value_or("")))
        return corvo::tools::refuseCommandLine("s2s_show", "'" + params +
                                                               "': PROVIDER and VERSION are letters, digits, '_', '-' "
                                                               "and '.' (no '..'), at most 64 each");
    // The chain that starts the ad ends in a plain else for clips, so without this check a
    // misspelt kind would run as a clip.
    if (kind != "banner" && kind != "interstitial" && kind != "video" && kind != "clip")
        return corvo::tools::refuseCommandLine("s2s_show", "unknown --kind '" + kind + "'");
    // The template is read before the sandbox is made, so a wrong name leaves nothing behind.
    std::optional<std::string> page;
    // "page" is filled inside the condition, and only when a file was named. Later code asks
    // whether it is present, not whether it has text, so an empty file still counts as a template.
    if (!templateFile.empty() && !(page = corvo::tools::readNamedFile("s2s_show", templateFile)))
        return 2;
    // Checked now so that an unusable path is refused before the ad has taken its minute.
    if (!shotPath.empty() && !corvo::tools::prepareOutputFile("s2s_show", shotPath))
        return 2;

    // Gives the shell's usual status for a stopped program: 130 for SIGINT (128 + 2), 143 for
    // SIGTERM (128 + 15).
    const auto stoppedLine = [] {
        std::fprintf(stderr, "s2s_show: stopped by signal %d\n", s2sShowStopSignal.load());
        return 128 + s2sShowStopSignal.load();
    };
    // The last point where a plain return leaves nothing behind; once the sandbox exists, a stop
    // must reach the removal at the end.
    if (s2sShowStopped())
        return stoppedLine();
    // Stays empty when CORVO_HOME is set. The removal at the end goes by this, so the user's own
    // folder is never deleted.
    std::string ownHome;
    if (!std::getenv("CORVO_HOME")) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/s2s_show-XXXXXX";
        // mkdtemp writes the real name over the six X characters, so it needs the string's own
        // writable buffer, and "pattern" is the folder's path afterwards.
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "s2s_show: cannot make a sandbox in %s: %s\n", pattern.c_str(), std::strerror(errno));
            return 1;
        }
        ownHome = pattern;
        pf::Sandbox::setHome(ownHome);
    }
    // The libraries' notes on their progress are not the demo's to say; warnings and errors are.
    pf::Log::setMinimumLevel(pf::LogLevel::Warning);
    // Pages load in real time, so the waits below must count real seconds; a manual clock would
    // not wait for them.
    pf::RunLoop::resetMainWithSystemClock();
    pf::WebView::setUsesEphemeralStorage(true);

    const auto split = Y4S2SParams::split(params);
    // The template object serves only to name the path for this kind, provider and version, so the
    // file lies where a download would have put it. The folder is created first because a fresh
    // sandbox is empty.
    if (page) {
        auto t = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate(kind, split.provider, split.version,
                                                                          split.params, {});
        pf::createDirectories(pf::Sandbox::documentsPath());
        pf::writeFileAtomically(t->getTemplatePath(), Y4S2STemplate::encodeTemplateData(*page));
    }
    nlohmann::json ad = nlohmann::json::object();
    // The braces make a JSON array of one address. A closing slash is added when absent, so
    // "x/ads" and "x/ads/" both become "x/ads/" and a file name can follow directly.
    if (!templates.empty())
        ad["s2sTemplateURLs"] = {templates.back() == '/' ? templates : templates + "/"};
    // The double braces make an object with the single key "e", not an array.
    if (nexage)
        ad["s2SC"] = {{"e", "nexage"}};
    // The shared grid is in place before any adapter is asked for an ad, so the settings above
    // hold from the first request.
    auto grid = std::make_shared<Y4AppsGrid>();
    grid->setAdAttributes(std::make_shared<nlohmann::json>(ad));
    Y4AppsGrid::setSharedAppsGrid(grid);

    const pf::Rect screen{0, 0, 768, 1024};
    auto window = pf::View::make<pf::Window>(screen);
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setBackgroundColor(pf::Color::rgb(235, 235, 235));

    Banner banner;
    banner.root = root;
    Interstitial interstitial;
    interstitial.root = root;
    auto manager = std::make_shared<Manager>();
    auto clipOwner = std::make_shared<ClipOwner>();
    clipOwner->root = root;
    // Declared outside the branches so that the one in use lives through the waits and the
    // picture. Only the chosen kind's pointer is filled.
    std::shared_ptr<Y4BaseAdAdapter> bannerAdapter;
    std::shared_ptr<Y4InterstitialAdsProviderBase> interstitialAdapter;
    std::shared_ptr<Y4VASTAdProviderS2S> video;
    std::shared_ptr<Y4VideoClip> clip;

    note("template: " + kind + " " + split.provider.value_or("") + " " + split.version.value_or("") + " params " +
         split.params.value_or("(none)"));
    // The web engine's first start (and a private X server's, where no display is set) takes seconds.
    corvo::tools::ToolProgress progress("s2s_show");
    progress.step("starting the web engine and running the template");
    if (kind == "banner") {
        bannerAdapter = Y4BannerAdapters::adapterForProviderId(Y4AdProvider::kS2S, &banner);
        // The factory returns the base type, while the parameters belong to the server-to-server
        // adapter. They must be set before loadNewAd().
        std::dynamic_pointer_cast<Y4S2SBannerAdapter>(bannerAdapter)->setS2sParams(params);
        bannerAdapter->loadNewAd();
    } else if (kind == "interstitial") {
        // This factory takes the full name, so "acme:2" is passed as "s2s:acme:2"; the other kinds
        // get the text without the prefix.
        interstitialAdapter = Y4InterstitialAdapters::serverToServerAdapterForName("s2s:" + params);
        interstitialAdapter->setDelegate(&interstitial);
        interstitialAdapter->requestNewAd();
    } else if (kind == "video") {
        video = std::make_shared<Y4VASTAdProviderS2S>(params);
        video->setDelegate(manager);
        video->requestNewAd();
    } else {
        clip = Y4VideoClip::initVideoClipForTypeParams("clip", params);
        // Set before requestAd(), since videoClipReady() reaches the clip through this pointer and
        // would otherwise show nothing.
        clipOwner->clip = clip;
        clip->setDelegate(clipOwner);
        clip->requestAd();
    }
    // A failure sets "done" as well, so it ends the wait at once; only silence uses the full 60
    // seconds.
    pf::RunLoop::main().runUntil([] { return done || s2sShowStopped(); }, 60);
    progress.stop();
    if (!done && !s2sShowStopped())
        note("no answer within a minute");
    // Time for the shown ad to draw itself, over once its pages have loaded; then a picture of the screen.
    if (showing && !s2sShowStopped()) {
        // Shorter waits pass without a progress line.
        if (wait >= 2) {
            char line[96];
            std::snprintf(line, sizeof line, "giving the ad up to %g s to draw itself", wait);
            progress.step(line);
        }
        // Searches from the window, so a page on a presented screen within its tree counts too. A
        // page that never finishes loading costs the whole wait and no more.
        pf::RunLoop::main().runUntil([&] { return s2sShowStopped() || !s2sShowPageLoading(*window); }, wait);
        progress.stop();
    }
    // Drawn twice: the first canvas is dropped, and what that drawing set going gets half a second
    // of the run loop before the second is drawn and written. This does not depend on "showing",
    // so a failed ad also leaves a picture.
    if (!shotPath.empty() && !s2sShowStopped()) {
        pf::Canvas layout(int(screen.width()), int(screen.height()));
        window->render(layout);
        pf::RunLoop::main().runUntil([] { return s2sShowStopped(); }, 0.5);
        pf::Canvas canvas(int(screen.width()), int(screen.height()));
        window->render(canvas);
        if (canvas.writePng(shotPath))
            note("screen written to " + shotPath);
    }
    // Silence counts as failure, and so does a failure reported after the ad was shown. A stop
    // signal overrides both.
    int status = failed || !done ? 1 : 0;
    if (s2sShowStopped())
        status = stoppedLine();
    // The clip is cleaned up while its sandbox still exists; the folder goes afterwards.
    if (clip)
        clip->cleanUp();
    if (!ownHome.empty())
        std::filesystem::remove_all(ownHome);
    std::fflush(stdout);
    // Ends the process without running destructors or exit handlers and without flushing stdio.
    // Whatever must happen at the end, such as the removal and the flush above, has to be done by
    // hand before this line.
    std::_Exit(status);
}
