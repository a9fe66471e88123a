// web_snapshot FILE-OR-FOLDER-OR-URL OUT.png [WIDTHxHEIGHT]: loads a page in the app's web view
// (starting a private X server where no display is set), writes its picture as PNG and prints the
// start-up, load and picture times and the memory of the process tree (the app and the engine's
// processes). A folder is shown as a downloaded container is: its index.html from the folder only.
// Then web_reference does the same load and picture straight on WebKitGTK, on the same display, and
// its times follow: the difference is what the app's web view costs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "app/tools/ToolCommandLine.h"

namespace {

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Proportional set size in kB of a process and everything it started.
long treePss(const std::string& pid) {
    long total = 0;
    std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0)
            total += std::stol(line.substr(4));
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (std::string child; children >> child;)
            total += treePss(child);
    }
    return total;
}

// Runs the plain WebKitGTK program on the same page and answers its one line ("" when it failed).
std::string runReference(const std::string& url, const std::string& out, int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string w = std::to_string(width), h = std::to_string(height);
    std::vector<char*> argv = {const_cast<char*>(WEB_REFERENCE), const_cast<char*>(url.c_str()),
                               const_cast<char*>(out.c_str()),   const_cast<char*>(w.c_str()),
                               const_cast<char*>(h.c_str()),     nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, WEB_REFERENCE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    char buffer[512];
    for (ssize_t n; rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// The largest page the engine draws in one picture within a minute or so: the X server's window, the
// page's picture and ours are all that size at once (8192x8192 takes about 2 GB and 60 s, 16384x1024
// 20 s); a much larger one exhausts the memory before any picture comes.
constexpr int kWebSnapshotMaxSide = 16384;
constexpr long long kWebSnapshotMaxPixels = 8192LL * 8192;
// What a picture costs at its peak, a pixel: 8192x8192 peaked at 2.1 GB, 16384x4096 (as many pixels,
// in wider rows) at 2.9 GB. The larger figure is the one a size is judged by.
constexpr double kWebSnapshotPeakBytesPerPixel = 45;

// The memory the system can still give, in bytes (from /proc/meminfo); nothing when it does not say.
std::optional<double> webSnapshotAvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("MemAvailable:", 0) == 0) {
            const long long kb = std::atoll(line.c_str() + 13);
            return kb > 0 ? std::optional<double>(kb * 1024.0) : std::nullopt;
        }
    return std::nullopt;
}

// The addresses the web view loads; any other scheme would only fail after the engine's wait.
bool webSnapshotLoadsScheme(const std::string& url) {
    const auto colon = url.find("://");
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "file";
}

// "WIDTHxHEIGHT" in whole pixels within the bounds above; nothing for anything else.
std::optional<std::pair<int, int>> webSnapshotSize(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const auto side = [](const std::string& digits) -> std::optional<int> {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int value = std::stoi(digits);
        if (value < 1 || value > kWebSnapshotMaxSide)
            return std::nullopt;
        return value;
    };
    const auto width = side(text.substr(0, x)), height = side(text.substr(x + 1));
    if (!width || !height || static_cast<long long>(*width) * *height > kWebSnapshotMaxPixels)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

double webSnapshotGigabytes(double bytes) {
    return bytes / (1024.0 * 1024 * 1024);
}

struct Delegate : pf::WebViewDelegate {
    bool finished = false;
    std::optional<pf::Error> error;
    void webViewDidFinishLoad(pf::WebView&) override { finished = true; }
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error& e) override { error = e; }
};

} // namespace

int main(int argc, char** argv) {
    corvo::tools::flushEachLine();
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(
            "usage: web_snapshot FILE-OR-FOLDER-OR-URL OUT.png [WIDTHxHEIGHT]\n"
            "Loads a page (a file, a folder's index.html or a URL) and saves a picture of it.\n"
            "  WIDTHxHEIGHT   the view's size (default 768x1024), each side up to 16384, no more than\n"
            "                 8192x8192 pixels in all; at its peak a picture takes about 45 bytes a pixel\n"
            "                 (8192x8192 took 2.1 GB, 16384x4096 2.9 GB), and a size the memory\n"
            "                 available cannot hold is refused\n"
            "  -h, --help     this text\n"
            "Loads http, https and file addresses; a load the engine fails or cancels ends with status 1.\n");
    if (argc < 3 || argc > 4)
        return corvo::tools::refuseCommandLine("web_snapshot", "wants a page, OUT.png and an optional size");
    std::string target = argv[1];
    const std::string out = argv[2];
    int width = 768, height = 1024;
    if (argc > 3) {
        const auto size = webSnapshotSize(argv[3]);
        if (!size)
            return corvo::tools::refuseCommandLine(
                "web_snapshot", "size must be WIDTHxHEIGHT, each from 1 to " + std::to_string(kWebSnapshotMaxSide) +
                                    " and no more than 8192x8192 pixels in all, not " + argv[3]);
        std::tie(width, height) = *size;
        const double peak = kWebSnapshotPeakBytesPerPixel * width * height;
        const auto available = webSnapshotAvailableMemory();
        if (available && peak > *available) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "a %dx%d picture takes about %.1f GB at its peak, more than the %.1f GB of memory available",
                          width, height, webSnapshotGigabytes(peak), webSnapshotGigabytes(*available));
            return corvo::tools::refuseCommandLine("web_snapshot", why);
        }
    }
    if (target.find("://") != std::string::npos && !webSnapshotLoadsScheme(target))
        return corvo::tools::refuseCommandLine("web_snapshot",
                                               "loads only http, https and file addresses, not " + target);
    std::string folder;
    if (target.find("://") == std::string::npos) {
        std::error_code ec;
        const auto path = std::filesystem::absolute(target, ec);
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "web_snapshot: cannot read %s: %s\n", target.c_str(), std::strerror(ENOENT));
            return 2;
        }
        if (std::filesystem::is_directory(path))
            folder = path.string();
        else
            target = "file://" + path.string();
    }

    if (!corvo::tools::prepareOutputFile("web_snapshot", out))
        return 2;

    pf::RunLoop::resetMainWithSystemClock();
    pf::WebView::setUsesEphemeralStorage(true);
    const double t0 = seconds();
    auto window = pf::View::make<pf::Window>(pf::Rect{{0, 0}, {double(width), double(height)}});
    auto web = pf::WebView::make({{0, 0}, {double(width), double(height)}});
    Delegate delegate;
    web->setDelegate(&delegate);
    window->addSubview(web);
    if (!folder.empty()) {
        web->setContentFolder(folder);
        target = web->contentUrl("index.html");
    }
    web->loadRequest(target); // starts the engine
    const double t1 = seconds();
    pf::RunLoop::main().runUntil([&] { return delegate.finished || delegate.error; }, 120);
    const double t2 = seconds();
    if (!delegate.finished) {
        std::fprintf(stderr, "web_snapshot: load failed: %s\n",
                     delegate.error ? delegate.error->description().c_str() : "no answer in 120 s");
        return 1;
    }
    // A load the engine cancels itself (an address on a port it blocks) ends as an empty page.
    if (web->url() == "about:blank") {
        std::fprintf(stderr, "web_snapshot: load failed: the engine cancelled the load of %s (a port it blocks?)\n",
                     target.c_str());
        return 1;
    }
    // The first picture taken after the load ended (pictures taken while loading may come first):
    // the view counts the load as background work until that picture has arrived.
    pf::RunLoop::main().runUntil([] { return pf::BackgroundWork::isIdle(); }, 60);
    const double t3 = seconds();
    auto picture = web->pagePicture();
    if (!picture || !picture->writePng(out)) {
        std::fprintf(stderr, "web_snapshot: no picture could be written to %s\n", out.c_str());
        return 1;
    }
    std::printf("engine start %.0f ms, load %.0f ms, picture %.0f ms, %dx%d -> %s\n", (t1 - t0) * 1000,
                (t2 - t1) * 1000, (t3 - t2) * 1000, picture->pixelWidth(), picture->pixelHeight(), out.c_str());
    std::printf("memory (PSS of the process tree): %.0f MB\n", treePss("self") / 1024.0);
    std::fflush(stdout);
    web->setDelegate(nullptr);

    // The reference runs on the display the engine uses (a private X server has been started by now).
    const std::string referenceOut =
        (out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0 ? out.substr(0, out.size() - 4) : out) +
        "-reference.png";
    const std::string referenceUrl = folder.empty() ? target : "file://" + folder + "/index.html";
    const std::string reference = runReference(referenceUrl, referenceOut, width, height);
    if (reference.empty()) {
        std::fprintf(stderr, "web_snapshot: the plain WebKitGTK reference did not run\n");
        return 1;
    }
    std::printf("plain WebKitGTK (display already up): %s\n", reference.c_str());
    return 0;
}
