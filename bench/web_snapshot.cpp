// web_snapshot FILE-OR-FOLDER-OR-URL OUT.png [WIDTHxHEIGHT]: loads a page in the app's web view
// (starting a private X server where no display is set), writes its picture as PNG and prints the
// start-up, load and picture times and the memory of the process tree (the app and the engine's
// processes). A folder is shown as a downloaded container is: its index.html from the folder only.
// Then web_reference does the same load and picture straight on WebKitGTK, on the same display, and
// its times follow: the difference is what the app's web view costs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "app/tools/ToolCommandLine.h"
#include "bench/WebSnapshotMemory.h"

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
        if (line.rfind("Pss:", 0) == 0) {
            const auto digits = line.find_first_of("0123456789");
            long kb = 0;
            if (digits != std::string::npos)
                std::from_chars(line.data() + digits, line.data() + line.size(), kb);
            total += kb;
        }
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
// page's picture and ours are all that size at once (8192x8192 takes about 60 s, 16384x1024 20 s); a
// much larger one exhausts the memory before any picture comes.
constexpr int kWebSnapshotMaxSide = 16384;
constexpr long long kWebSnapshotMaxPixels = 8192LL * 8192;

// The memory the system can still give, in bytes (MemAvailable in /proc/meminfo); nothing when it
// does not say.
std::optional<double> webSnapshotAvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("MemAvailable:", 0) == 0) {
            const auto digits = line.find_first_of("0123456789");
            long long kb = 0;
            if (digits == std::string::npos)
                return std::nullopt;
            const auto [end, ec] = std::from_chars(line.data() + digits, line.data() + line.size(), kb);
            if (ec != std::errc() || kb <= 0 || std::string_view(end, size_t(line.data() + line.size() - end)) != " kB")
                return std::nullopt;
            return kb * 1024.0;
        }
    return std::nullopt;
}

// The process tree's PSS at its highest, sampled every 0.2 s from start() to stop(): the figure the
// memory estimate is made from.
class WebSnapshotPeakSampler {
public:
    void start() {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            do {
                lock.unlock();
                const long now = treePss("self");
                lock.lock();
                m_peak = std::max(m_peak, now);
            } while (!m_cv.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stopped; }));
        });
    }
    long stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return std::max(m_peak, treePss("self"));
    }
    ~WebSnapshotPeakSampler() { stop(); }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopped = false;
    long m_peak = 0;
};

// The scheme of an address (lower case), when the text is one: letters, digits, "+", "-" or "." from a
// letter, then ":"; empty for a path.
std::string webSnapshotScheme(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return {};
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

// Why the web view will not load an address of this scheme, said at once rather than after the
// engine's wait; empty for those it loads.
std::string webSnapshotSchemeProblem(const std::string& scheme, const std::string& url) {
    if (scheme == "http" || scheme == "https" || scheme == "file")
        return {};
    const std::string opening = "loads only http, https and file addresses; ";
    if (scheme == "javascript")
        return opening + "a javascript: address is a script to run in a page, not a page to load";
    if (scheme == "data")
        return opening + "a data: address is not loaded (save its content to a file and give the file)";
    return "loads only http, https and file addresses, not " + url;
}

// "WIDTHxHEIGHT" in whole pixels within the bounds above; nothing for anything else.
std::optional<std::pair<int, int>> webSnapshotSize(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const auto side = [](const std::string& digits) -> std::optional<int> {
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const auto value = pf::integerFromText<int>(digits);
        if (!value || *value < 1 || *value > kWebSnapshotMaxSide)
            return std::nullopt;
        return value;
    };
    const auto width = side(text.substr(0, x)), height = side(text.substr(x + 1));
    if (!width || !height || static_cast<long long>(*width) * *height > kWebSnapshotMaxPixels)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

struct Delegate : pf::WebViewDelegate {
    bool finished = false;
    std::optional<pf::Error> error;
    void webViewDidFinishLoad(pf::WebView&) override { finished = true; }
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error& e) override { error = e; }
};

} // namespace

int main(int argc, char** argv) {
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(
            "usage: web_snapshot FILE-OR-FOLDER-OR-URL OUT.png [WIDTHxHEIGHT]\n"
            "Loads a page (a file, a folder's index.html or a URL) and saves a picture of it.\n"
            "  WIDTHxHEIGHT   the view's size (default 768x1024), each side up to 16384, no more than\n"
            "                 8192x8192 pixels in all; at its peak a picture takes about 300 MB for the\n"
            "                 engine and 52 bytes a pixel (4096x4096 took 1.0 GB, 8192x8192 up to 3.4 GB);\n"
            "                 a size the memory available cannot hold is refused, and where that cannot\n"
            "                 be read, one that takes over 1.5 GB\n"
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
        if (const std::string problem = WebSnapshotMemory::problem(width, height, webSnapshotAvailableMemory());
            !problem.empty())
            return corvo::tools::refuseCommandLine("web_snapshot", problem);
    }
    // A file of the name goes first: "a:b.html" in this folder is a page.
    std::string scheme = webSnapshotScheme(target);
    if (!scheme.empty() && target.find("://") == std::string::npos && std::filesystem::exists(target))
        scheme.clear();
    if (const std::string problem = webSnapshotSchemeProblem(scheme.empty() ? "file" : scheme, target);
        !problem.empty())
        return corvo::tools::refuseCommandLine("web_snapshot", problem);
    std::string folder;
    if (scheme.empty()) {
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
    WebSnapshotPeakSampler sampler;
    sampler.start();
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
    const double peak = sampler.stop() / 1024.0;
    std::printf("memory (PSS of the process tree): %.0f MB at the end, %.0f MB at its peak (estimated %.0f MB)\n",
                treePss("self") / 1024.0, peak,
                WebSnapshotMemory::peakBytes(width, height) / WebSnapshotMemory::kMegabyte);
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
