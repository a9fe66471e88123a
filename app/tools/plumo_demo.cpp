// plumo_demo: runs the cross-promotion SDK as a publisher against a backend and prints what a host
// app would get from it: the start's outcome, the offers with their video rewards, and the rewards
// paid for a claim link.
//   plumo_demo --backend URL [--api-key KEY] [--device-id ID] [--installed SCHEME,...]
//              [--claim LINK] [--make-claim SOURCE:POINTS] [--inner-apps TITLE,...] [--video-ad [--test-unit]]
//              [--classic-wall]
//              [--wall] [--debug-settings ROW] [--shots DIR] [--junk-store] [--promo-config FILE]
//              [--promo-claim LINK]
// The sandbox is CORVO_HOME (else $TMPDIR/plumo_demo), so the stored state, the paid claims and the
// events of one run are there for the next. --installed names the URL schemes of the apps present on
// this "device". --make-claim prints a claim link as advertiser SOURCE would send it, signed with
// the configuration's claim key (for trying --claim). --video-ad loads and shows the rewarded video
// ad unit on a headless screen as an ad layer would, prints what the host hears and, with --shots,
// writes video.png (two seconds into the video) and endscreen.png. --classic-wall presents the classic
// game wall over the offers and, with --shots, writes classic_wall.png (the screen),
// classic_wall_list.png (its whole scroll content) and, after its list expanded,
// classic_wall_expanded.png. --wall starts the SDK through the game wall manager instead, as a host
// would, opens the V2 game wall through it and closes it with its close button; with --shots it writes
// wall_tutorial.png (the one-time tutorial, when it is due), wall.png (the screen), wall_content.png
// (its whole scroll content) and wall_scrolled.png (the screen scrolled to the end). --junk-store
// overwrites the stored publisher.db with junk before the start, as a damaged disk would; the SDK
// moves it aside and starts fresh. --promo-config hands the SDK the host's promotion configuration;
// --promo-claim pays a link a promoted app of the family handed back, through the publisher's claim of
// everything due (a second try answers "Claim already paid"). With --classic-wall the demo closes the
// wall by a touch on its close button. --inner-apps hands the SDK the host's inner mini-games, which
// the offers list first. --debug-settings presents the SDK's developer screen of backend instances,
// prints its rows (the checked one marked), taps instance row ROW (counted from 0) and then "Close",
// and prints the name the screen stored; with --shots it writes debug_settings.png before and
// debug_settings_chosen.png after the tap. The demo then forgets that name, so that later runs keep
// the given backend. Exit status: 0 when the publisher started and, with --video-ad, the video
// played; 1 otherwise.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Media/VideoPlayer.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/UI/PlumoDebugSettingsViewController.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoDefaultGameWall.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOffersV2.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallV2.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWall.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOffers.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideo.h"
#include "PlumoSdk/Common/videounit/PlumoVideoAdUnit.h"
#include "app/tools/ToolCommandLine.h"
#include "app/tools/ToolProgress.h"
#include "app/tools/ToolTrust.h"

namespace {

const char* const kPlumoDemoHelp =
    "usage: plumo_demo --backend URL [OPTIONS]\n"
    "Runs the cross-promotion SDK as a publisher against a backend and prints what a host app gets.\n"
    "  --backend URL              the backend (http:// or https://), required\n"
    "  --api-key KEY              the publisher's key (default demo-key)\n"
    "  --device-id ID             the device's id (default DEMO-DEVICE-0001)\n"
    "  --installed SCHEME,...     apps to report as installed\n"
    "  --claim LINK               claim a reward link\n"
    "  --make-claim SOURCE:POINTS print a signed claim link as an advertiser would send it\n"
    "  --inner-apps TITLE,...     the host's inner mini-games, shown first among the offers\n"
    "  --video-ad [--test-unit]   load and show the rewarded video ad unit\n"
    "  --classic-wall, --wall     present the classic game wall, or the V2 wall through its manager\n"
    "  --debug-settings ROW       present the SDK's debug settings and choose instance row ROW\n"
    "  --shots DIR                save pictures of the screens\n"
    "  --junk-store               damage the stored publisher.db before the start\n"
    "  --promo-config FILE        the host's promotion configuration\n"
    "  --promo-claim LINK         pay a link a promoted app handed back\n"
    "  -h, --help                 this text\n";

const char* stateName(unsigned state) {
    return state == 2 ? "connected" : state == 1 ? "install pending" : "not connected";
}

struct Outcome {
    bool done = false;
    std::string how;
    std::any result;
};

std::shared_ptr<PlumoBlockTaskFeedback> recorder(Outcome& o) {
    return std::make_shared<PlumoBlockTaskFeedback>(
        nullptr,
        [&o] {
            o.how = "cancelled";
            o.done = true;
        },
        nullptr,
        [&o](const std::any& r) {
            o.how = "finished";
            o.result = r;
            o.done = true;
        },
        [&o](const pf::Error& e) {
            o.how = "failed: " + e.description();
            o.done = true;
        });
}

// A round-cornered tile in one of four colours with a white disc: the demo's inner-app icons.
std::shared_ptr<pf::Image> innerAppIcon(std::size_t index) {
    const pf::Color colours[] = {pf::Color::rgb(232, 96, 44), pf::Color::rgb(44, 140, 222),
                                 pf::Color::rgb(106, 178, 62), pf::Color::rgb(156, 84, 200)};
    pf::Canvas canvas(228, 228, 2.0);
    canvas.clear();
    canvas.fillRoundedRect({0, 0, 114, 114}, 22, colours[index % 4]);
    canvas.fillEllipse({35, 35, 44, 44}, pf::Color::white());
    return canvas.makeImage();
}

void printReward(const PlumoReward& r) {
    std::printf("  reward from %s: %u points = %u coins%s%s\n", r.appId().c_str(), r.plumoPoints(),
                r.virtualCurrencyAmount(), r.cappedReward() ? " (capped)" : "", r.hidden() ? " (hidden)" : "");
}

// The ad layer's side of the video ad unit: prints what it hears.
struct VideoHost : PlumoVideoAdUnitLoadDelegate, PlumoVideoAdUnitShowDelegate {
    bool closed = false;
    void loadSucceeded(const std::string& id) override { std::printf("video ad: %s loaded\n", id.c_str()); }
    void loadFailed(const std::string& id) override { std::printf("video ad: %s failed to load\n", id.c_str()); }
    void unitWillShow(const std::string& id) override { std::printf("video ad: %s will show\n", id.c_str()); }
    void unitDidShow(const std::string& id) override { std::printf("video ad: %s did show\n", id.c_str()); }
    void unitWillHide(const std::string& id) override { std::printf("video ad: %s will hide\n", id.c_str()); }
    void unitClosed(const std::string& id) override {
        std::printf("video ad: %s closed\n", id.c_str());
        closed = true;
    }
    void issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& reward, const std::string& id) override {
        std::printf("video ad: %s reward\n", id.c_str());
        if (reward)
            printReward(*reward);
    }
};

bool shot(const std::shared_ptr<pf::Window>& window, const std::string& dir, const std::string& name) {
    if (dir.empty())
        return true;
    pf::createDirectories(dir);
    pf::Canvas canvas(int(window->frame().size.width), int(window->frame().size.height));
    window->render(canvas);
    const std::string path = pf::joinPath(dir, name);
    if (!canvas.writePng(path))
        return false;
    std::printf("screenshot: %s\n", path.c_str());
    return true;
}

// Loads and shows the rewarded video ad unit, plays it to its end screen and closes that. NO when there
// was nothing to show or the video did not play, whatever the unit told its host.
bool showVideoAd(bool testUnit, const std::string& shots) {
    auto& loop = pf::RunLoop::main();
    auto window = pf::View::make<pf::Window>();
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto host = std::make_shared<VideoHost>();
    auto unit = PlumoVideoAdUnit::init();
    const std::string id = testUnit ? PlumoVideoAdUnit::kTestAdUnitId : PlumoVideoAdUnit::kAdUnitId;
    unit->loadUnitWithDelegate(id, host);
    if (!unit->showUnitWithDelegateFromParent(id, host, root)) {
        std::printf("video ad: nothing to show\n");
        return false;
    }
    const auto screen = std::dynamic_pointer_cast<PlumoRewardedVideo>(root->presentedViewController());
    if (!screen)
        return false;
    const std::string url = screen->offer->videoUrl.value_or("");
    std::printf("video ad: playing %s\n", url.c_str());
    // A slow or hostile host may keep the player waiting up to its deadline: say so while it lasts.
    corvo::tools::ToolProgress waiting("plumo_demo");
    char waitLine[80];
    std::snprintf(waitLine, sizeof waitLine, "waiting for the video host (%.0f s at most)",
                  pf::VideoPlayer::openingDeadline());
    waiting.step(waitLine);
    bool failed = false;
    const bool played = loop.runUntil(
        [&] {
            const auto player = screen->streamPlayerView();
            failed = failed || (player && player->isStatusFailed());
            return failed || (player && player->getTime() >= 2.0);
        },
        // The player's own deadline for its first picture comes first.
        pf::VideoPlayer::openingDeadline() + 5);
    waiting.stop();
    if (failed || !played) {
        // A certificate refused reads as any failure to open: said in its own words.
        const std::string refused = corvo::tools::certificateProblem(url);
        std::printf("video ad: the video %s did not play%s%s%s\n", url.c_str(), failed ? " (its player failed)" : "",
                    refused.empty() ? "" : ": ", refused.c_str());
    }
    if (!screen->endScreenShown() && !shot(window, shots, "video.png"))
        std::fprintf(stderr, "plumo_demo: cannot write into %s\n", shots.c_str());
    // A stalled video: the close button comes after the screen's delay of no progress, and with it the
    // reward (printed just above by the host).
    bool closeShown = false, stallShown = false;
    loop.runUntil(
        [&] {
            // The player reports the stall as it happens; the screen shows its spinner.
            if (!stallShown && screen->spinner() && !screen->spinner()->isHidden() && !screen->endScreenShown()) {
                stallShown = true;
                const auto player = screen->streamPlayerView();
                std::printf("video ad: the stream stalled at %.1f s, the spinner shows\n",
                            player ? player->getTime() : 0.0);
            }
            if (!closeShown && !screen->endScreenShown() && screen->closeButton()->alpha() > 0) {
                closeShown = true;
                const auto player = screen->streamPlayerView();
                std::printf("video ad: close button presented, the video standing still at %.1f s\n",
                            player ? player->getTime() : 0.0);
            }
            return screen->endScreenShown();
        },
        120);
    // The end screen fades in while its creative and icon load.
    loop.runUntil([] { return false; }, 2.0);
    if (!shot(window, shots, "endscreen.png"))
        std::fprintf(stderr, "plumo_demo: cannot write into %s\n", shots.c_str());
    screen->wantsToDismissEndScreen();
    loop.runUntil([&] { return host->closed; }, 5);
    return played && !failed;
}

// A wall's scroll content drawn whole, past the screen's bottom.
bool contentShot(const std::shared_ptr<pf::ScrollView>& scroll, const std::string& dir, const std::string& name) {
    if (dir.empty())
        return true;
    const auto size = scroll->contentSize();
    pf::Canvas canvas(static_cast<int>(size.width), static_cast<int>(std::max(size.height, 1.0)));
    canvas.fillRect({0, 0, size.width, size.height}, scroll->backgroundColor());
    for (const auto& part : scroll->subviews()) {
        canvas.save();
        canvas.translate(part->frame().origin.x, part->frame().origin.y);
        part->drawHierarchy(canvas);
        canvas.restore();
    }
    const std::string path = pf::joinPath(dir, name);
    if (!canvas.writePng(path))
        return false;
    std::printf("screenshot: %s\n", path.c_str());
    return true;
}

// Presents the classic game wall over the model's offers, as a host would, and expands its list.
void showClassicWall(const std::string& shots) {
    auto& loop = pf::RunLoop::main();
    auto window = pf::View::make<pf::Window>();
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // The host closes the wall when it asks to be closed.
    struct Closer : PlumoGameWallDelegate {
        std::shared_ptr<pf::ViewController> root;
        void closePlumoGameWall() override { root->dismissViewControllerAnimated(false); }
    };
    const auto closer = std::make_shared<Closer>();
    closer->root = root;
    auto wall = pf::ViewController::make<PlumoGameWall>(closer, 1);
    wall->setScreenWidth(window->frame().size.width);
    wall->setScreenHeight(window->frame().size.height);
    root->presentViewController(wall, false);
    // Icons load from the backend in the background.
    loop.runUntil([] { return false; }, 1.0);
    std::printf("classic wall: %zu offers, %zu installed apps\n", wall->offers()->offers().size(),
                wall->installedApps()->offers().size());
    bool written =
        shot(window, shots, "classic_wall.png") && contentShot(wall->contentScroll(), shots, "classic_wall_list.png");
    if (const auto bar = wall->offers()->expandButton()) {
        bar->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        loop.runUntil([] { return false; }, 0.8);
        written = contentShot(wall->contentScroll(), shots, "classic_wall_expanded.png") && written;
    }
    if (!written)
        std::fprintf(stderr, "plumo_demo: cannot write into %s\n", shots.c_str());
    // The user closes the wall: a touch in the middle of its close button, found by hit testing.
    const auto close = wall->closeButton()->frame();
    const pf::Point middle = wall->header()->convertPointToView(close.center(), nullptr);
    const auto touched = std::dynamic_pointer_cast<pf::Button>(window->hitTest(middle));
    std::printf("classic wall: close button %.0f x %.0f at (%.0f, %.0f)%s\n", close.size.width, close.size.height,
                close.origin.x, close.origin.y, touched == wall->closeButton() ? ", touched" : ", not reachable");
    if (touched == wall->closeButton())
        touched->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    loop.runUntil([] { return false; }, 0.5);
    std::printf("classic wall: %s\n", root->presentedViewController() ? "still open" : "closed");
    if (!shot(window, shots, "classic_wall_closed.png"))
        std::fprintf(stderr, "plumo_demo: cannot write into %s\n", shots.c_str());
}

// Presents the SDK's debug settings as the publisher does, prints its rows, taps instance row `row`
// and "Close", and prints what the screen stored.
bool showDebugSettings(int row, const std::string& shots) {
    auto& loop = pf::RunLoop::main();
    auto window = pf::View::make<pf::Window>();
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    struct Closer : PlumoDebugSettingsDelegate {
        std::shared_ptr<pf::ViewController> root;
        void closePlumoDebugSettings() override {
            std::printf("debug settings: closed\n");
            root->dismissViewControllerAnimated(false);
        }
    };
    const auto closer = std::make_shared<Closer>();
    closer->root = root;
    PlumoDefaultPublisher::sharedInstance().showDebugSettingsAndParent(closer, root);
    loop.runUntil([] { return false; }, 1.0);
    const auto screen = std::dynamic_pointer_cast<PlumoDebugSettingsViewController>(root->presentedViewController());
    if (!screen)
        return false;
    const auto table = screen->tableView();
    const auto print = [&] {
        for (int s = 0; s < screen->numberOfSections(); ++s)
            for (int r = 0;; ++r) {
                const auto cell = table->cellForRowAtIndexPath({s, r});
                if (!cell)
                    break;
                const bool checked = cell->accessoryType() == pf::TableViewCellAccessory::Checkmark;
                std::printf("  [%s] %s\n", checked ? "x" : " ", cell->textLabel()->text().c_str());
            }
    };
    print();
    bool written = shot(window, shots, "debug_settings.png");
    if (row < 0 || row >= screen->numberOfRowsInSection(1)) {
        std::printf("debug settings: no instance row %d\n", row);
        return false;
    }
    table->selectRowAtIndexPathByUser({1, row});
    loop.runUntil([] { return false; }, 0.5);
    std::printf("debug settings: row %d tapped\n", row);
    print();
    written = shot(window, shots, "debug_settings_chosen.png") && written;
    if (!written)
        std::fprintf(stderr, "plumo_demo: cannot write into %s\n", shots.c_str());
    table->selectRowAtIndexPathByUser({2, 0});
    auto& defaults = pf::UserDefaults::standard();
    std::printf("debug settings: stored instance %s\n",
                defaults.stringForKey("plumo_dgaeeee").value_or("none").c_str());
    defaults.removeObjectForKey("plumo_dgaeeee");
    defaults.synchronize();
    return true;
}

// The host's side of the game wall manager: prints what it hears.
struct WallHost : PlumoGameWallManager {
    bool availabilityHeard = false;
    void onGiveReward(const std::shared_ptr<PlumoReward>& reward) override {
        std::printf("wall manager: reward\n");
        if (reward)
            printReward(*reward);
    }
    // The manager tells its availability after each start step whether or not it changed; a host
    // acts on a change, so only a change is printed.
    void onAvailableChange(bool available) override {
        if (!availabilityHeard || available != lastAvailable)
            std::printf("wall manager: %s\n", available ? "available" : "not available");
        availabilityHeard = true;
        lastAvailable = available;
    }
    bool lastAvailable = false;
    void onVisibleChange(bool visible) override { std::printf("wall manager: %s\n", visible ? "shown" : "hidden"); }
    bool onGameWallWillClose() override {
        std::printf("wall manager: wall closing\n");
        return true;
    }
};

// Opens the V2 game wall through the manager as a host would, scrolls it to its end and closes it.
void showWall(PlumoDefaultGameWall& manager, const std::string& shots) {
    auto& loop = pf::RunLoop::main();
    auto window = pf::View::make<pf::Window>();
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    if (!manager.isAvailable())
        std::printf("V2 wall: opened although not available\n");
    manager.showWithParent(root);
    const auto wall = std::dynamic_pointer_cast<PlumoGameWallV2>(root->presentedViewController());
    if (!wall)
        return;
    // The content is built on the next turn; icons load from the backend in the background.
    loop.runUntil([] { return false; }, 1.5);
    if (const auto& offers = wall->offers()) {
        std::printf("V2 wall: %zu units, content %.0f points high\n", offers->buttonView()->subviews().size(),
                    wall->contentScroll()->contentSize().height);
        for (const auto& unit : offers->buttonView()->subviews()) {
            std::string what = "video cell";
            if (const auto list = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedList>(unit)) {
                what = "icons:";
                for (const auto& o : list->offers())
                    what += " " + o->ident;
            } else if (const auto banner = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedBanner>(unit)) {
                what = "banner: " + banner->offer()->ident;
            }
            std::printf("  y %4.0f  %s\n", unit->frame().origin.y, what.c_str());
        }
    }
    // The first opening shows the tutorial over the wall; the user closes it.
    bool written = true;
    if (wall->tutorialPopupView() && wall->tutorialPopupView()->superview()) {
        std::printf("V2 wall: tutorial shown\n");
        written = shot(window, shots, "wall_tutorial.png");
        wall->hideTutorialView();
        loop.runUntil([] { return false; }, 0.8);
    }
    written =
        shot(window, shots, "wall.png") && contentShot(wall->contentScroll(), shots, "wall_content.png") && written;
    const auto scroll = wall->contentScroll();
    const double end = scroll->contentSize().height - scroll->bounds().size.height;
    scroll->setContentOffset({0, std::max(end, 0.0)});
    loop.runUntil([] { return false; }, 0.5);
    written = shot(window, shots, "wall_scrolled.png") && written;
    if (!written)
        std::fprintf(stderr, "plumo_demo: cannot write into %s\n", shots.c_str());
    // While a rewarded video plays, the first tap on close asks the user to keep watching; a second
    // tap closes the wall.
    wall->closeOfferwall();
    loop.runUntil([] { return false; }, 0.5);
    if (manager.isVisible()) {
        std::printf("V2 wall: close held, the video asks to keep watching; closing again\n");
        wall->closeOfferwall();
        loop.runUntil([] { return false; }, 0.5);
    }
    if (manager.isVisible())
        std::printf("V2 wall: still open\n");
}

} // namespace

int main(int argc, char** argv) {
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    std::string backend, apiKey = "demo-key", deviceId = "DEMO-DEVICE-0001", claim, makeClaim, shots, promoConfig,
                         promoClaim;
    bool videoAd = false, testUnit = false, classicWall = false, v2Wall = false, junkStore = false;
    std::optional<int> debugSettingsRow;
    std::vector<std::string> installed, innerApps;
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(kPlumoDemoHelp);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--backend" && hasValue)
            backend = argv[++i];
        else if (a == "--api-key" && hasValue)
            apiKey = argv[++i];
        else if (a == "--device-id" && hasValue)
            deviceId = argv[++i];
        else if (a == "--installed" && hasValue)
            installed = PlumoUtils::commaDelimitedStringToArray(argv[++i]);
        else if (a == "--claim" && hasValue)
            claim = argv[++i];
        else if (a == "--make-claim" && hasValue)
            makeClaim = argv[++i];
        else if (a == "--inner-apps" && hasValue)
            innerApps = PlumoUtils::commaDelimitedStringToArray(argv[++i]);
        else if (a == "--video-ad")
            videoAd = true;
        else if (a == "--test-unit")
            testUnit = true;
        else if (a == "--classic-wall")
            classicWall = true;
        else if (a == "--wall")
            v2Wall = true;
        else if (a == "--debug-settings" && hasValue) {
            const std::string value = argv[++i];
            if (!(debugSettingsRow = corvo::tools::countOption(value, 0)))
                return corvo::tools::refuseCommandLine("plumo_demo",
                                                       "--debug-settings wants a row number, not '" + value + "'");
        } else if (a == "--shots" && hasValue)
            shots = argv[++i];
        else if (a == "--junk-store")
            junkStore = true;
        else if (a == "--promo-config" && hasValue)
            promoConfig = argv[++i];
        else if (a == "--promo-claim" && hasValue)
            promoClaim = argv[++i];
        else
            return corvo::tools::refuseCommandLine("plumo_demo", "unexpected argument '" + a + "'" +
                                                                     (hasValue ? "" : " or a missing value"));
    }
    if (backend.rfind("http://", 0) != 0 && backend.rfind("https://", 0) != 0)
        return corvo::tools::refuseCommandLine("plumo_demo", "--backend wants an http:// or https:// URL");
    if (!makeClaim.empty()) {
        const auto colon = makeClaim.rfind(':');
        if (colon == std::string::npos || colon == 0 || !corvo::tools::countOption(makeClaim.substr(colon + 1), 1))
            return corvo::tools::refuseCommandLine("plumo_demo",
                                                   "--make-claim wants SOURCE:POINTS, not '" + makeClaim + "'");
    }
    // A file the command line names is read before the sandbox is touched.
    std::optional<std::string> promoText;
    if (!promoConfig.empty() && !(promoText = corvo::tools::readNamedFile("plumo_demo", promoConfig)))
        return 2;
    if (!shots.empty() && !corvo::tools::prepareOutputFolder("plumo_demo", shots))
        return 2;

    pf::RunLoop::resetMainWithSystemClock();
    if (!std::getenv("CORVO_HOME"))
        pf::Sandbox::setHome(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/plumo_demo");
    PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend);
    // A desktop has no advertising identifier; the demo's device stands in with a fixed one.
    pf::DeviceIdentifiers::setAdvertising(true, deviceId, true);
    for (const auto& scheme : installed)
        if (!scheme.empty())
            pf::Application::shared().registerURLScheme(scheme);
    std::printf("sandbox: %s\npublisher: app id %s, promo id %s\n", pf::Sandbox::home().c_str(),
                PlumoUtils::getAppId().c_str(), PlumoUtils::getPromoAppId().c_str());

    if (junkStore) {
        const std::string store = PlumoDatabaseSupport::databasePathForName("publisher");
        std::string junk(8192, '\0');
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 7919 + 13) % 251);
        if (!pf::writeFileAtomically(store, junk))
            std::fprintf(stderr, "plumo_demo: cannot write %s\n", store.c_str());
        std::printf("store: %s overwritten with junk\n", store.c_str());
    }

    auto& loop = pf::RunLoop::main();
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    if (promoText)
        publisher.processPromoConfiguration(*promoText);
    // The host's inner mini-games, each with a drawn icon of its own colour.
    if (!innerApps.empty()) {
        std::vector<PlumoInnerApp> apps;
        for (const auto& title : innerApps) {
            std::string id = "inner";
            for (char c : title)
                if (std::isalnum(static_cast<unsigned char>(c)))
                    id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            apps.push_back(PlumoInnerApp::initWithIdImageTitle(id, innerAppIcon(apps.size()), title));
        }
        publisher.setInnerApps(apps);
    }
    // With the V2 wall the game wall manager starts the SDK, as a host does.
    const auto manager = PlumoDefaultGameWall::sharedInstance();
    const auto wallHost = std::make_shared<WallHost>();
    if (v2Wall) {
        manager->setManager(wallHost);
        manager->startPlumo(apiKey);
        loop.runUntil([&] { return wallHost->availabilityHeard; }, 60);
        if (!wallHost->availabilityHeard || !publisher.started()) {
            std::printf("start: %s\n", wallHost->availabilityHeard ? "failed" : "no answer within 60 s");
            return 1;
        }
    } else {
        publisher.setApiKey(apiKey);
        Outcome start;
        publisher.startWithTaskFeedback(recorder(start));
        loop.runUntil([&] { return start.done; }, 60);
        if (!start.done || start.how != "finished") {
            std::printf("start: %s\n", start.done ? start.how.c_str() : "no answer within 60 s");
            return 1;
        }
    }
    std::printf("start: finished, %s\n", publisher.enabled() ? "enabled" : "disabled by the backend");
    if (const auto worker = publisher.worker(); worker && worker->database())
        for (const auto& aside : worker->database()->setAsidePaths())
            std::printf("store: publisher.db could not be used; kept as %s, a fresh one serves\n", aside.c_str());
    // A start from stored state refreshes in the background; let that settle before reading.
    loop.runUntil([] { return false; }, 1.0);

    const auto offers = publisher.appOffersModel()->currentOrderedAppOffersWithState(0);
    std::printf("offers: %zu\n", offers ? offers->size() : 0);
    if (offers)
        for (const auto& o : *offers) {
            const auto reward = publisher.generateVideoRewardFor(*o);
            std::printf("  %-20s %-24s %-16s video reward %u coins\n", o->ident.c_str(), o->name.value_or("").c_str(),
                        stateName(o->state), reward ? reward->virtualCurrencyAmount() : 0);
        }

    const auto config = publisher.publisherConfiguration();
    if (!makeClaim.empty()) {
        const auto colon = makeClaim.rfind(':');
        if (!config) {
            std::fprintf(stderr, "plumo_demo: --make-claim needs the backend's configuration, which did not come\n");
            return 1;
        }
        const PlumoClaimData data(makeClaim.substr(0, colon), PlumoUtils::getPromoAppId(),
                                  pf::integerFromText<std::uint32_t>(makeClaim.substr(colon + 1)).value_or(0),
                                  config->claimSecret().value_or(""));
        std::printf("claim link: %s://publisher?plumoclaimdata=%s\n", PlumoUtils::getPromoAppId().c_str(),
                    PlumoUtils::encodeToBase64(data.toDictionary().dump()).c_str());
    }

    // A link is claimed on its own (its refusal is reported); without one, every reward due is paid.
    Outcome paid;
    if (claim.empty())
        publisher.claimReward(std::nullopt, recorder(paid));
    else
        publisher.claimLocalReward(claim, recorder(paid));
    loop.runUntil([&] { return paid.done; }, 10);
    if (paid.how != "finished") {
        std::printf("rewards: claim %s\n", paid.how.c_str());
    } else if (const auto* one = std::any_cast<std::shared_ptr<PlumoReward>>(&paid.result)) {
        std::printf("rewards: 1\n");
        printReward(**one);
    } else {
        const auto rewards = std::any_cast<PlumoPublisherWorker::Rewards>(paid.result);
        std::printf("rewards: %zu\n", rewards.size());
        for (const auto& r : rewards)
            printReward(*r);
    }

    // A promoted app's link goes through the claim of everything due, where promo claims are paid.
    if (!promoClaim.empty()) {
        Outcome promo;
        publisher.claimReward(promoClaim, recorder(promo));
        loop.runUntil([&] { return promo.done; }, 10);
        if (promo.how != "finished") {
            std::printf("promo claim: %s\n", promo.how.c_str());
        } else {
            const auto rewards = std::any_cast<PlumoPublisherWorker::Rewards>(promo.result);
            std::printf("promo claim: %zu rewards\n", rewards.size());
            for (const auto& r : rewards)
                printReward(*r);
        }
    }

    int status = 0;
    if (videoAd && !showVideoAd(testUnit, shots)) {
        std::printf("video ad: failed\n");
        status = 1;
    }
    if (classicWall)
        showClassicWall(shots);
    if (v2Wall)
        showWall(*manager, shots);
    if (debugSettingsRow && !showDebugSettings(*debugSettingsRow, shots)) {
        std::printf("debug settings: failed\n");
        status = 1;
    }

    // Let the queued events reach the store before the worker stops.
    loop.runUntil([] { return false; }, 0.5);
    publisher.stop();
    // The picture downloads and the SDK's other workers end before the libraries they use go (an early
    // return leaves it to exit()).
    pf::runExitHooks();
    return status;
}
