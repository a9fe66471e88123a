// mraid_show: shows one MRAID ad headless and prints what passes over its bridge.
//   mraid_show [--size WxH] [--frame X,Y,W,H] [--interstitial] [--base URL] [--page URL]
//              [--script FILE] [--shots DIR] AD.html
// The ad is loaded into an MRAID view of the given frame (an inline 320x50 banner at the bottom of
// a 768x1024 screen unless set), over a root screen that shows --page when given (a loopback page,
// say). The script's lines are replayed in order:
//   tap X Y          a finger taps the screen at that point
//   wait SECONDS     the app runs that long
//   shot NAME.png    the screen is written to DIR/NAME.png
//   js CODE          the code runs in the ad's page; its value is printed
//   resize yes|no    how the app answers the ad's resize requests (yes unless set)
// Without a script the ad is shown and one shot "ad.png" is taken. Every bridge command, delegate
// call, state and viewability change is printed as it happens, and once the ad is ready the set-up
// its page holds (placement, screen and maximum size, positions, viewability).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "app/tools/ToolCommandLine.h"
#include "app/tools/ToolProgress.h"

namespace {

// Numbers joined by one separator, as many as there are places for; false when the text is not that.
bool mraidShowNumbers(const std::string& text, char separator, std::initializer_list<double*> places) {
    std::size_t at = 0, n = 0;
    for (double* place : places) {
        if (n++ > 0) {
            if (at >= text.size() || text[at] != separator)
                return false;
            ++at;
        }
        std::size_t used = 0;
        const auto value = pf::doubleFromText(std::string_view(text).substr(at), &used);
        if (!value)
            return false;
        *place = *value;
        at += used;
    }
    return at == text.size();
}

struct Printer : Y4QXMRAIDViewDelegate, Y4QXMRAIDServiceDelegate {
    bool grantResize = true;
    bool ready = false;
    void mraidViewAdReady(Y4QXMRAIDView&) override {
        ready = true;
        std::printf("delegate: ad ready\n");
    }
    void mraidViewAdFailed(Y4QXMRAIDView&) override { std::printf("delegate: ad failed (HTML refused)\n"); }
    void mraidViewWillExpand(Y4QXMRAIDView&) override { std::printf("delegate: will expand\n"); }
    void mraidViewDidClose(Y4QXMRAIDView&) override { std::printf("delegate: did close\n"); }
    void mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) override {
        std::printf("delegate: navigate %s\n", url.c_str());
    }
    std::optional<bool> mraidViewShouldResizeToPositionAllowOffscreen(Y4QXMRAIDView&, const pf::Rect& r,
                                                                      bool offscreen) override {
        std::printf("delegate: resize to (%g, %g, %g, %g)%s? %s\n", r.x(), r.y(), r.width(), r.height(),
                    offscreen ? " offscreen allowed" : "", grantResize ? "yes" : "no");
        return grantResize;
    }
    void mraidServiceCreateCalendarEventWithEventJSON(const std::string& json) override {
        std::printf("service: calendar event %s\n", json.c_str());
    }
    void mraidServicePlayVideoWithUrlString(const std::string& url) override {
        std::printf("service: play video %s\n", url.c_str());
    }
    void mraidServiceOpenBrowserWithUrlString(const std::string& url) override {
        std::printf("service: open %s\n", url.c_str());
    }
    void mraidServiceStorePictureWithUrlString(const std::string& url) override {
        std::printf("service: store picture %s\n", url.c_str());
    }
};

// What the tool last printed of the ad.
struct Shown {
    int state = -1;
    int viewable = -1;
    bool secondPart = false;
};

// Runs the app for a while (real time), printing changes of state, viewability and page as they come.
void runFor(double seconds, const std::shared_ptr<Y4QXMRAIDView>& ad, Shown& shown) {
    pf::RunLoop::main().runUntil(
        [&] {
            if (ad->state() != shown.state) {
                shown.state = ad->state();
                std::printf("state: %s\n", Y4QXMRAIDView::stateName(shown.state));
            }
            if (int(ad->isViewable()) != shown.viewable) {
                shown.viewable = ad->isViewable();
                std::printf("viewable: %s\n", shown.viewable ? "yes" : "no");
            }
            const bool second = ad->webViewPart2() && ad->currentWebView() == ad->webViewPart2();
            if (second != shown.secondPart) {
                shown.secondPart = second;
                std::printf("page: %s\n", second ? "second part shown" : "first part shown");
            }
            return false;
        },
        seconds);
}

// Runs code in the ad's current page; its value, or why there is none.
std::string runInPage(const std::shared_ptr<Y4QXMRAIDView>& ad, const std::string& code) {
    std::optional<std::string> out;
    if (auto web = ad->currentWebView())
        web->evaluateJavaScript(code, [&](std::optional<std::string> json, std::optional<pf::Error> e) {
            out = json ? *json : "error: " + (e ? e->message : std::string("none"));
        });
    pf::RunLoop::main().runUntil([&] { return out.has_value(); }, 30);
    return out.value_or("no answer");
}

// What the page's own bridge holds once it is ready: the sizes and positions it was told.
const char* const kMraidShowSetUp =
    "(function() { var s = mraid.getScreenSize(), m = mraid.getMaxSize(), d = mraid.getDefaultPosition(),"
    " c = mraid.getCurrentPosition(); return mraid.getPlacementType() + ', state ' + mraid.getState() +"
    " ', screen ' + s.width + 'x' + s.height + ', max size ' + m.width + 'x' + m.height +"
    " ', default position ' + d.x + ',' + d.y + ' ' + d.width + 'x' + d.height +"
    " ', current position ' + c.x + ',' + c.y + ' ' + c.width + 'x' + c.height +"
    " ', viewable ' + mraid.isViewable(); })()";

// The largest screen side taken: every tablet's screen fits, and a picture of it stays tens of megabytes.
constexpr double kMraidShowMaxSide = 4096;

bool shot(const std::shared_ptr<pf::Window>& window, const std::string& path) {
    pf::Canvas canvas(int(window->frame().width()), int(window->frame().height()));
    window->render(canvas);
    return canvas.writePng(path);
}

const char* const kMraidShowHelp =
    "usage: mraid_show [OPTIONS] AD.html\n"
    "Shows one MRAID ad headless and prints what passes over its bridge.\n"
    "  --size WxH          the screen (default 768x1024), each side from 1 to 4096\n"
    "  --frame X,Y,W,H     the ad's frame (default a 320x50 banner at the bottom), sides as --size's\n"
    "  --interstitial      show the ad as an interstitial\n"
    "  --base URL          the base URL the page loads from\n"
    "  --page URL          a page the root screen shows under the ad\n"
    "  --script FILE       lines to replay: tap X Y, wait S, shot NAME.png, js CODE, resize yes|no\n"
    "  --shots DIR         where the shots go (default .)\n"
    "  -h, --help          this text\n";

} // namespace

int main(int argc, char** argv) {
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    using corvo::tools::refuseCommandLine;
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(kMraidShowHelp);
    double width = 768, height = 1024;
    pf::Rect frame;
    bool frameGiven = false, interstitial = false;
    std::string base, page, scriptPath, shots = ".", adPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--size") {
            const std::string text = value();
            if (!mraidShowNumbers(text, 'x', {&width, &height}) || !(width >= 1 && width <= kMraidShowMaxSide) ||
                !(height >= 1 && height <= kMraidShowMaxSide))
                return refuseCommandLine("mraid_show", "--size wants WIDTHxHEIGHT, each from 1 to " +
                                                           std::to_string(int(kMraidShowMaxSide)) + ", not '" + text +
                                                           "'");
        } else if (arg == "--frame") {
            // Sides as --size takes them; a corner within a screen's side of it either way, so the ad may
            // lie partly off the screen but no number is past what a view can be given.
            const std::string text = value();
            double x, y, w, h;
            const auto within = [](double v, double low) { return v >= low && v <= kMraidShowMaxSide; };
            if (!mraidShowNumbers(text, ',', {&x, &y, &w, &h}) || !within(w, 1) || !within(h, 1) ||
                !within(x, -kMraidShowMaxSide) || !within(y, -kMraidShowMaxSide))
                return refuseCommandLine("mraid_show",
                                         "--frame wants X,Y,W,H: W and H each from 1 to " +
                                             std::to_string(int(kMraidShowMaxSide)) + ", X and Y each from -" +
                                             std::to_string(int(kMraidShowMaxSide)) + " to " +
                                             std::to_string(int(kMraidShowMaxSide)) + ", not '" + text + "'");
            frame = {x, y, w, h};
            frameGiven = true;
        } else if (arg == "--interstitial") {
            interstitial = true;
        } else if (arg == "--base") {
            base = value();
        } else if (arg == "--page") {
            page = value();
        } else if (arg == "--script") {
            scriptPath = value();
        } else if (arg == "--shots") {
            shots = value();
        } else if (!arg.empty() && arg[0] != '-' && adPath.empty()) {
            adPath = arg;
        } else {
            return refuseCommandLine("mraid_show", "unexpected argument '" + arg + "'");
        }
    }
    if (adPath.empty())
        return refuseCommandLine("mraid_show", "no AD.html given");
    const auto adText = corvo::tools::readNamedFile("mraid_show", adPath);
    if (!adText)
        return 2;
    const std::string& html = *adText;
    std::vector<std::string> script;
    if (!scriptPath.empty()) {
        const auto scriptText = corvo::tools::readNamedFile("mraid_show", scriptPath);
        if (!scriptText)
            return 2;
        std::istringstream in(*scriptText);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                script.push_back(line);
    } else {
        script = {"wait 1", "shot ad.png"};
    }
    if (!corvo::tools::prepareOutputFolder("mraid_show", shots))
        return 2;
    if (!frameGiven)
        frame = interstitial ? pf::Rect{0, 0, width, height} : pf::Rect{(width - 320) / 2, height - 50, 320, 50};

    pf::RunLoop::resetMainWithSystemClock();
    pf::WebView::setUsesEphemeralStorage(true);
    // Bridge commands and the view's notes come from the kit's own log lines.
    pf::Log::setSink([](pf::LogLevel, const std::string& line) {
        if (line.find("MRAID - Parser: (D) parseCommandUrl: ") != std::string::npos)
            std::printf("bridge: %s\n", line.substr(line.find("mraid://")).c_str());
        else if (line.find("MRAID - View: (I) Suppressing") != std::string::npos ||
                 line.find("MRAID - View: (W) invalid command") != std::string::npos ||
                 line.find("MRAID - View: (E)") != std::string::npos)
            std::printf("view: %s\n", line.substr(line.find(": (") + 6).c_str());
    });
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);

    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, width, height});
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setBackgroundColor(pf::Color::rgb(235, 235, 235));
    std::shared_ptr<pf::WebView> background;
    if (!page.empty()) {
        background = pf::WebView::make({0, 0, width, height});
        root->view()->addSubview(background);
        background->loadRequest(page);
    }

    Printer printer;
    // The web engine's first start (and a private X server's, where no display is set) takes seconds.
    corvo::tools::ToolProgress progress("mraid_show");
    progress.step("starting the web engine and loading the ad");
    auto ad = Y4QXMRAIDView::
        initWithFrameWithHtmlDataWithBaseURLAsInterstitialSupportedFeaturesDelegateServiceDelegateRootViewController(
            frame, html, base, interstitial, {"calendar", "storePicture"}, &printer, &printer, root);
    if (!interstitial) {
        root->view()->addSubview(ad);
        // A banner is viewable while it can be seen on the screen.
        ad->setTracksViewability(true);
    }
    Shown shown;
    pf::RunLoop::main().runUntil([&] { return printer.ready; }, 60);
    progress.stop();
    runFor(0.5, ad, shown);
    if (interstitial && printer.ready)
        ad->showAsInterstitial();
    if (printer.ready)
        std::printf("set-up: %s\n", runInPage(ad, kMraidShowSetUp).c_str());

    int status = 0;
    for (const auto& line : script) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        std::printf("> %s\n", line.c_str());
        if (verb == "tap") {
            double x, y;
            if (!(in >> x >> y)) {
                std::fprintf(stderr, "tap needs X Y: %s\n", line.c_str());
                status = 2;
                break;
            }
            window->sendTouch(1, pf::TouchPhase::Began, {x, y}, pf::RunLoop::main().now());
            window->sendTouch(1, pf::TouchPhase::Ended, {x, y}, pf::RunLoop::main().now() + 0.05);
            runFor(0.7, ad, shown);
        } else if (verb == "wait") {
            double s = 0;
            in >> s;
            runFor(s, ad, shown);
        } else if (verb == "shot") {
            std::string name;
            in >> name;
            // A render lays the views out, so the pages take their sizes and send their pictures.
            pf::Canvas layout(int(window->frame().width()), int(window->frame().height()));
            window->render(layout);
            runFor(1.0, ad, shown);
            const std::string path = shots + "/" + name;
            errno = 0;
            if (!shot(window, path)) {
                std::fprintf(stderr, "mraid_show: cannot write %s: %s\n", path.c_str(),
                             errno != 0 ? std::strerror(errno) : "the picture could not be encoded");
                status = 1;
            } else {
                std::printf("shot: %s\n", path.c_str());
            }
        } else if (verb == "js") {
            std::string code;
            std::getline(in, code);
            std::printf("js: %s\n", runInPage(ad, code).c_str());
            runFor(0.3, ad, shown);
        } else if (verb == "resize") {
            std::string answer;
            in >> answer;
            printer.grantResize = answer != "no";
        } else {
            std::fprintf(stderr, "unknown script line: %s\n", line.c_str());
            status = 2;
            break;
        }
    }
    ad->setDelegate(nullptr);
    ad->setServiceDelegate(nullptr);
    std::fflush(stdout);
    // The engine's clean-up at exit can hang; a tool that is done has nothing left to keep.
    std::_Exit(status);
}
