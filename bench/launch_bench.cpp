// A second start: `corvo --headless --seconds 0.1` on a sandbox whose first start is done, from
// process start to its exit after the first frames, beside
// - launch_reference, a program linked like corvo that loads the same libraries and does nothing:
//   each start of corvo is followed by one of it, and `vs_reference` is corvo's time over its time
//   (wall and CPU), the app's own start-up on top of its libraries;
// - the same start with the media module and FFmpeg, libcurl and SDL preloaded (LD_PRELOAD), as
//   every launch loaded them before they were opened on first use;
// - /bin/true: what starting any process costs here.
// The shared libraries each run loads are counted once (LD_DEBUG=files) and reported as `libraries`.
// Every start begins from the sandbox as the first start left it (a start adds to its event queue
// and counters, which would make each later start, and so the later benchmark, slower).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchBundle.h"
#include "Platform/Core/Module.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The backends a launch calls are a closed port here, so the launches' requests fail at once
// without leaving the machine (no name lookups), the same way on every run.
const char* const kLocalBackends[] = {"CORVO_PRIMARY_HOST=127.0.0.1:9", "CORVO_FALLBACK_HOST=127.0.0.1:9",
                                      "CORVO_DEVELOPMENT_HOST=127.0.0.1:9"};

struct Spent {
    double wall = 0, cpu = 0;
};

// Runs the program with the extra environment; its exit status, or -1. `spent` gains its wall and CPU
// seconds (user and system).
int run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, Spent* spent = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), std::begin(kLocalBackends), std::end(kLocalBackends));
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0)
        return -1;
    int status = 0;
    struct rusage usage = {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return -1;
    if (spent) {
        spent->wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        spent->cpu +=
            usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::vector<std::string>& corvoArgs() {
    static const std::vector<std::string> args = {CORVO_APP, "--headless", "--seconds", "0.1"};
    return args;
}

// A sandbox whose first start has been made: its questions answered on the tablet's screen (the
// microphone's OK, an adult's year, no Child Mode), the frames and sounds prepared, so the second
// start goes straight to the scene.
const std::string& preparedHome() {
    static const std::string home = [] {
        const fs::path root = corvo::bench::benchRoot("launch");
        const fs::path path = root / "home";
        fs::remove_all(path);
        fs::create_directories(path);
        const std::string script = (root / "first-start.txt").string();
        std::ofstream(script) << "1 tap 514 583\n"
                                 "2 drag 384 480 384 20 0.5\n"
                                 "3 tap 384 669\n"
                                 "4.5 tap 508 617\n";
        if (run({CORVO_APP, "--headless", "--seconds", "8", "--script", script}, {"CORVO_HOME=" + path.string()}) !=
                0 ||
            !fs::exists(path / "Documents" / "Sounds"))
            std::fprintf(stderr, "the first start failed\n");
        return path.string();
    }();
    return home;
}

// The sandbox's own files, without the frames and sounds the first start prepared (which a second
// start only reads): what `restoreHome` puts back before each start.
bool isPreparedMedia(const fs::path& relative) {
    return relative == fs::path("Documents") / "Animations" || relative == fs::path("Documents") / "Sounds";
}

void copyFiles(const fs::path& from, const fs::path& to, const fs::path& relative = {}) {
    for (const auto& entry : fs::directory_iterator(from / relative)) {
        const fs::path item = relative / entry.path().filename();
        if (isPreparedMedia(item))
            continue;
        if (entry.is_directory() && !entry.is_symlink()) {
            fs::create_directories(to / item);
            copyFiles(from, to, item);
        } else {
            fs::copy(entry.path(), to / item, fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
        }
    }
}

void removeFiles(const fs::path& dir, const fs::path& relative = {}) {
    for (const auto& entry : fs::directory_iterator(dir / relative)) {
        const fs::path item = relative / entry.path().filename();
        if (isPreparedMedia(item))
            continue;
        if (item == "Documents")
            removeFiles(dir, item);
        else
            fs::remove_all(entry.path());
    }
}

const fs::path& savedHome() {
    static const fs::path saved = [] {
        const fs::path path = corvo::bench::benchRoot("launch") / "saved";
        fs::remove_all(path);
        fs::create_directories(path);
        copyFiles(preparedHome(), path);
        return path;
    }();
    return saved;
}

void restoreHome() {
    const fs::path& saved = savedHome(); // taken before the first start from it
    removeFiles(preparedHome());
    copyFiles(saved, preparedHome());
}

std::string preloadAsBefore() {
    return "LD_PRELOAD=" + pf::Module::moduleFolder() + "/libcorvo_media.so libcurl.so.4 libSDL2-2.0.so.0";
}

int loadedLibraries(const std::vector<std::string>& extraEnv) {
    const fs::path log = corvo::bench::benchRoot("launch") / "ld";
    fs::remove_all(log);
    fs::create_directories(log);
    std::vector<std::string> env = extraEnv;
    env.insert(env.end(),
               {"CORVO_HOME=" + preparedHome(), "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (log / "files").string()});
    restoreHome();
    run(corvoArgs(), env);
    int count = 0;
    for (const auto& entry : fs::directory_iterator(log)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.find("generating link map") != std::string::npos)
                ++count;
    }
    fs::remove_all(log);
    return count;
}

void runSecondStart(benchmark::State& state, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    env.push_back("CORVO_HOME=" + preparedHome());
    for (auto _ : state) {
        state.PauseTiming();
        restoreHome();
        state.ResumeTiming();
        if (run(corvoArgs(), env) != 0)
            state.SkipWithError("corvo failed");
    }
    state.counters["libraries"] = loadedLibraries(extraEnv);
}

// Each start of corvo beside one of the reference, in turns, so both meet the same machine.
void BM_SecondStart(benchmark::State& state) {
    const std::vector<std::string> env = {"CORVO_HOME=" + preparedHome()};
    Spent corvo, reference;
    for (auto _ : state) {
        restoreHome();
        Spent once;
        if (run(corvoArgs(), env, &once) != 0)
            state.SkipWithError("corvo failed");
        corvo.wall += once.wall;
        corvo.cpu += once.cpu;
        state.SetIterationTime(once.wall);
        if (run({LAUNCH_REFERENCE}, env, &reference) != 0)
            state.SkipWithError("launch_reference failed");
    }
    state.counters["vs_reference"] = corvo.wall / reference.wall;
    state.counters["cpu_vs_reference"] = corvo.cpu / reference.cpu;
    state.counters["reference_ms"] = 1000 * reference.wall / double(state.iterations());
    state.counters["libraries"] = loadedLibraries({});
}

void BM_SecondStart_AsBefore(benchmark::State& state) {
    runSecondStart(state, {preloadAsBefore()});
}

void BM_ProcessStart(benchmark::State& state) {
    for (auto _ : state)
        if (run({"/bin/true"}, {}) != 0)
            state.SkipWithError("/bin/true failed");
}

} // namespace

BENCHMARK(BM_SecondStart)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5);
BENCHMARK(BM_SecondStart_AsBefore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
