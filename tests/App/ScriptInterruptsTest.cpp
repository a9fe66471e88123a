// The run scripts and the demos under an interrupt at every moment. Each command a script starts through
// PATH (its own, those of the scripts and the stand-in app it runs) is a moment: run K of a sweep puts
// stand-ins of those commands first on PATH, and the K-th to start signals the script's whole process
// group, as a terminal's Ctrl-C or hang-up or `timeout` do, then the next one sends it again; each
// stand-in then does the command's work, unless the signal ended it as it would the command. So every
// moment is met in turn, the start before the app, the app and the clean-up after it included, the same
// on a slow machine as on a fast one. Every run must end with 128 + its first signal, say so in one line,
// leave nothing running and give back all it made; the sweep ends with the first run that meets no K-th
// command, which must end well.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"
#include "support/Processes.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

namespace sweepFs = std::filesystem;

// The commands the scripts start through PATH.
const char* const kSweepCommands[] = {
    "awk",   "basename", "cat", "chmod",  "cp",    "cut",   "date",   "dirname", "env",     "find",     "getent",
    "grep",  "head",     "id",  "ln",     "ls",    "mkdir", "mktemp", "mv",      "python3", "readlink", "rm",
    "rmdir", "sed",      "seq", "setsid", "sleep", "sort",  "stat",   "tail",    "touch",   "tr",       "wc"};

// What each stand-in does first: counts itself as the next moment, by making the first of the files
// m1, m2, ... that is not there yet (noclobber makes each at most once, so the commands of a pipeline,
// which start together, each take their own, and no process is started for it), and at the moments
// of the run signals its group. The count is bounded: a stand-in left running after its sweep's folder
// went (a suite interrupted) would otherwise count for ever.
const char* const kSweepMoment = "set -C\n"
                                 "n=1\n"
                                 "while ! { true >\"$SWEEP/m$n\"; } 2>/dev/null; do\n"
                                 "  n=$((n + 1))\n"
                                 "  [ \"$n\" -le 5000 ] && [ -d \"$SWEEP\" ] || exit 125\n"
                                 "done\n"
                                 "set +C\n"
                                 "if [ \"$n\" = \"$SWEEP_AT\" ]; then\n"
                                 "  echo \"$n ${0##*/} $*\" >>\"$SWEEP/fired\"\n"
                                 "  kill -s \"$SWEEP_SIGNAL\" 0\n"
                                 "elif [ \"$n\" = \"$((SWEEP_AT + 1))\" ]; then\n"
                                 "  echo \"$n ${0##*/} $* (again)\" >>\"$SWEEP/fired\"\n"
                                 "  kill -s \"$SWEEP_SIGNAL\" 0\n"
                                 "fi\n";

struct SweepRun {
    int status = -1; // -1 when it did not end by itself
    std::string said;
    std::string fired; // the moments that signalled
    std::vector<std::string> left;
};

class ScriptInterruptsTest : public corvo::test::TestEnv {
protected:
    // A folder of stand-ins first on PATH: each command of kSweepCommands counted, then itself; each of
    // `programs` (a shell body) counted, then that body.
    std::string sweepBin(const std::vector<std::pair<std::string, std::string>>& programs) {
        const std::string bin = home() + "/sweep-bin";
        sweepFs::create_directories(bin);
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        for (const char* command : kSweepCommands) {
            std::string real;
            for (std::size_t at = 0; real.empty() && at <= path.size();) {
                const std::size_t end = std::min(path.find(':', at), path.size());
                const std::string candidate = path.substr(at, end - at) + "/" + command;
                if (::access(candidate.c_str(), X_OK) == 0)
                    real = candidate;
                at = end + 1;
            }
            if (real.empty())
                continue;
            writeProgram(bin + "/" + command, std::string(kSweepMoment) + "exec '" + real + "' \"$@\"\n");
        }
        for (const auto& [name, body] : programs)
            writeProgram(bin + "/" + name, std::string(kSweepMoment) + body);
        return bin;
    }
    static void writeProgram(const std::string& path, const std::string& body) {
        sweepFs::create_directories(sweepFs::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body;
        sweepFs::permissions(path, sweepFs::perms::owner_all);
    }

    // Runs argv in a process group of its own, its stand-ins signalling at moment `at`; waits for its end
    // (a hung script is ended after two minutes), then a few seconds for what it started.
    SweepRun sweepRun(const std::vector<std::string>& argv, std::vector<std::string> env, const std::string& bin,
                      int at, const char* signal) {
        const std::string sweep = home() + "/sweep";
        sweepFs::remove_all(sweep);
        sweepFs::create_directories(sweep);
        env.push_back("PATH=" + bin + ":" + std::getenv("PATH"));
        env.push_back("SWEEP=" + sweep);
        env.push_back("SWEEP_AT=" + std::to_string(at));
        env.push_back(std::string("SWEEP_SIGNAL=") + signal);
        const std::string said = home() + "/said.txt";
        SweepRun run;
        const pid_t pid = corvo::test::spawnAsTerminalJob(argv, env, said, said, true);
        if (pid < 0)
            return run;
        const std::optional<int> status = corvo::test::waitForChild(pid, std::chrono::minutes(2));
        if (status && WIFEXITED(*status))
            run.status = WEXITSTATUS(*status);
        run.left = corvo::test::leftInGroup(pid, std::chrono::seconds(10));
        ::kill(-pid, SIGKILL);
        run.said = pf::readFileText(said).value_or("");
        run.fired = pf::readFileText(sweep + "/fired").value_or("");
        return run;
    }

    // Sweeps the moments of the script, all of them or the first `last`: `check` judges what each
    // interrupted run left, `ended` a run that meets no interrupt. Returns the number of moments swept.
    int sweep(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& bin,
              const std::function<void(const SweepRun&)>& check, const std::function<void(const SweepRun&)>& ended,
              int last = 2000) {
        const char* const signals[] = {"INT", "TERM", "HUP"};
        const int statuses[] = {130, 143, 129};
        int at = 1;
        for (; at <= last; ++at) {
            const SweepRun run = sweepRun(argv, env, bin, at, signals[at % 3]);
            SCOPED_TRACE("interrupted (SIG" + std::string(signals[at % 3]) + ") at " + run.fired);
            if (run.fired.empty())
                break;
            EXPECT_EQ(run.status, statuses[at % 3]) << run.said;
            std::size_t lines = 0;
            for (std::size_t found = run.said.find("interrupted"); found != std::string::npos;
                 found = run.said.find("interrupted", found + 1))
                ++lines;
            EXPECT_EQ(lines, 1u) << run.said;
            EXPECT_EQ(run.said.find("Traceback"), std::string::npos) << run.said;
            for (const std::string& left : run.left)
                ADD_FAILURE() << "left running: " << left << "\n" << run.said;
            check(run);
            if (::testing::Test::HasFailure())
                return at;
        }
        // A run no interrupt meets.
        const SweepRun run = sweepRun(argv, env, bin, -10, "INT");
        EXPECT_EQ(run.fired, "");
        for (const std::string& left : run.left)
            ADD_FAILURE() << "left running: " << left << "\n" << run.said;
        ended(run);
        return at - 1;
    }

    // No frames anywhere under the test's folder, and nothing in `tmp`.
    void expectNothingLeft(const std::string& tmp, const SweepRun& run) {
        for (const auto& entry : sweepFs::recursive_directory_iterator(home()))
            EXPECT_NE(entry.path().filename(), "Animations") << entry.path() << " was left\n" << run.said;
        for (const auto& entry : sweepFs::directory_iterator(tmp))
            ADD_FAILURE() << entry.path() << " was left in TMPDIR\n" << run.said;
    }

    // Stand-ins for a demo: ffmpeg makes the file it is asked for (the gallery's clips and stills); a
    // backend gives a port on its descriptor and waits to be ended (the stand-in app asks it nothing,
    // and so the sweep does not wait for Python's start at every moment).
    std::string demoSweepBin() {
        return sweepBin(
            {{"ffmpeg", "for last; do :; done\necho made >\"$last\"\nexit 0\n"},
             {"python3", "fd=\nfor a; do [ \"$fd\" != next ] || fd=$a; [ \"$a\" != --port-fd ] || fd=next; done\n"
                         "eval \"echo 127.0.0.1:9 >&$fd; exec $fd>&-\"\nexec /bin/sleep 600\n"}});
    }

    // A build whose app is a stand-in: the check passes; a run unpacks frames and sounds into its app
    // folder, as a first start does, and ends well.
    std::string standInBuild() {
        const std::string build = home() + "/build";
        writeProgram(build + "/app/corvo", "case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                           "mkdir -p \"$CORVO_HOME/Documents/Animations/CorvoIpad\" "
                                           "\"$CORVO_HOME/Documents/Sounds\"\n"
                                           ": >\"$CORVO_HOME/Documents/Animations/CorvoIpad/1.png\"\n"
                                           ": >\"$CORVO_HOME/Documents/Sounds/a.wav\"\n"
                                           "exit 0\n");
        sweepFs::create_directories(build + "/Resources/SoundsM4A");
        std::ofstream(build + "/Resources/SoundsM4A/a.m4a") << "m4a";
        sweepFs::create_directories(build + "/Resources/Samples");
        std::ofstream(build + "/Resources/Samples/hello.wav") << "RIFF";
        return build;
    }
};

TEST_F(ScriptInterruptsTest, PlayAnswersAnInterruptAtEveryMoment) {
    const std::string build = standInBuild(), tmp = home() + "/tmp", script = home() + "/short.txt";
    sweepFs::create_directories(tmp);
    std::ofstream(script) << "1 quit\n";
    const std::string bin = sweepBin({});
    const int moments = sweep(
        {"/usr/bin/env", "-u", "CORVO_HOME", "-u", "CORVO_RUN_DIR", corvo::test::sourcePath("scripts/play"), script},
        {"TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + build}, bin, [&](const SweepRun& run) { expectNothingLeft(tmp, run); },
        [&](const SweepRun& run) {
            EXPECT_EQ(run.status, 0) << run.said;
            EXPECT_NE(run.said.find("play: the app's folder " + tmp), std::string::npos) << run.said;
        });
    EXPECT_GT(moments, 10);
}

TEST_F(ScriptInterruptsTest, RunAnswersAnInterruptAtEveryMoment) {
    // A tree of its own, whose installation has nothing to do.
    const std::string repo = home() + "/repo";
    for (const char* script : {"run", "run-lib.sh", "own-folder", "drop-unpacked"}) {
        sweepFs::create_directories(repo + "/scripts");
        sweepFs::copy_file(corvo::test::sourcePath(std::string("scripts/") + script), repo + "/scripts/" + script);
    }
    writeProgram(repo + "/scripts/install-deps", "exit 0\n");
    const std::string build = standInBuild(), tmp = home() + "/tmp";
    sweepFs::create_directories(tmp);
    // cmake has nothing to build; sox writes the microphone's sound it is asked for.
    const std::string bin =
        sweepBin({{"cmake", "exit 0\n"},
                  {"sox", "for a; do case $a in *microphone.wav*) echo sound >\"$a\" ;; esac; done\nexit 0\n"}});
    const int moments = sweep(
        {"/usr/bin/env", "-u", "CORVO_HOME", "-u", "CORVO_RUN_DIR", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
         repo + "/scripts/run"},
        {"TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + build}, bin, [&](const SweepRun& run) { expectNothingLeft(tmp, run); },
        [&](const SweepRun& run) {
            EXPECT_EQ(run.status, 0) << run.said;
            EXPECT_NE(run.said.find("corvo: the script " + tmp), std::string::npos) << run.said;
        });
    EXPECT_GT(moments, 10);
}

// A demo: its run folder, its local backend, the app's runs and the clean-up after them.
TEST_F(ScriptInterruptsTest, ADemoAnswersAnInterruptAtEveryMoment) {
    const std::string build = standInBuild(), tmp = home() + "/tmp";
    sweepFs::create_directories(tmp);
    const int moments = sweep(
        {"/usr/bin/env", "-u", "CORVO_HOME", corvo::test::sourcePath("scripts/settings-demo")},
        {"TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + build}, demoSweepBin(),
        [&](const SweepRun& run) { expectNothingLeft(tmp, run); },
        [&](const SweepRun& run) {
            EXPECT_EQ(run.status, 0) << run.said;
            EXPECT_NE(run.said.find("settings-demo: screenshots and backend.log in " + tmp), std::string::npos)
                << run.said;
        });
    EXPECT_GT(moments, 10);
}

// The styles demo runs play for its parts: whichever moment of a part, play's clean-up after the app
// included, the demo says the one line, and gives back its run folder and the frames of every part. Its
// moments are swept through its first part and the next part's start (a backend of its own): the
// rest repeats them.
TEST_F(ScriptInterruptsTest, TheStylesDemoAnswersAnInterruptDuringItsParts) {
    const std::string build = standInBuild(), tmp = home() + "/tmp";
    sweepFs::create_directories(tmp);
    const std::string bin = demoSweepBin();
    std::string firstPart;
    const int moments = sweep(
        {"/usr/bin/env", "-u", "CORVO_HOME", "-u", "CORVO_RUN_DIR", corvo::test::sourcePath("scripts/styles-demo")},
        {"TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + build}, bin,
        [&](const SweepRun& run) {
            expectNothingLeft(tmp, run);
            if (run.fired.find("tablet") != std::string::npos || run.fired.find("Animations") != std::string::npos)
                firstPart = run.fired;
        },
        [&](const SweepRun& run) {
            EXPECT_EQ(run.status, 0) << run.said;
            EXPECT_NE(run.said.find("styles-demo: screenshots in " + tmp), std::string::npos) << run.said;
        },
        40);
    EXPECT_EQ(moments, 40);
    EXPECT_NE(firstPart, "") << "no moment of the first part was met";
}

// scripts/test interrupted while its tests run: whatever they started, in CTest's group or in one of its
// own (here a test still running once CTest has ended, and a process of a session of its own that
// writes into its test's folder), ends before the script does, and TMPDIR is left as found.
TEST_F(ScriptInterruptsTest, AnInterruptedSuiteEndsEverythingItsTestsStartedAndLeavesTmpdirAsFound) {
    const std::string repo = home() + "/repo", build = home() + "/build", tmp = home() + "/tmp",
                      marks = home() + "/marks";
    for (const std::string& folder : {repo + "/scripts", build, tmp, marks})
        sweepFs::create_directories(folder);
    sweepFs::copy_file(corvo::test::sourcePath("scripts/test"), repo + "/scripts/test");
    writeProgram(repo + "/scripts/install-deps", "exit 0\n");
    const std::string bin = home() + "/bin";
    writeProgram(bin + "/cmake", "exit 0\n");
    // Each process it starts runs ten minutes at most, and says it has started.
    writeProgram(
        bin + "/ctest",
        "sh -c 'echo $$ >\"$MARKS/test.pid\"; for i in $(seq 600); do sleep 1; done' &\n"
        "setsid sh -c 'echo $$ >\"$MARKS/lone.pid\"; for i in $(seq 600); do "
        "mkdir -p \"$TMPDIR/lone\"; sleep 1; done' &\n"
        "for i in $(seq 400); do [ -s \"$MARKS/test.pid\" ] && [ -s \"$MARKS/lone.pid\" ] && break; sleep 0.05; done\n"
        ": >\"$MARKS/ready\"\n"
        "wait\n");
    const std::string said = home() + "/said.txt";
    const pid_t pid =
        corvo::test::spawnAsTerminalJob({repo + "/scripts/test"},
                                        {"PATH=" + bin + ":" + std::getenv("PATH"), "TMPDIR=" + tmp,
                                         "CORVO_BUILD_DIR=" + build, "DISPLAY=:0", "MARKS=" + marks, "CORVO_JOBS=1"},
                                        said, said, true);
    ASSERT_GT(pid, 0);
    const auto readyBy =
        std::chrono::steady_clock::now() + std::chrono::seconds(int(60 * corvo::test::kSlowBuildFactor));
    while (!sweepFs::exists(marks + "/ready") && std::chrono::steady_clock::now() < readyBy)
        ::poll(nullptr, 0, 20);
    if (!sweepFs::exists(marks + "/ready")) {
        corvo::test::waitForChild(pid, std::chrono::milliseconds(0));
        FAIL() << "the tests never started\n" << pf::readFileText(said).value_or("");
    }
    ::kill(-pid, SIGINT); // the terminal's Ctrl-C
    const std::optional<int> status =
        corvo::test::waitForChild(pid, std::chrono::seconds(int(120 * corvo::test::kSlowBuildFactor)));
    const std::string output = pf::readFileText(said).value_or("");
    ASSERT_TRUE(status.has_value()) << output;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << *status << "\n" << output;
    for (const char* name : {"test.pid", "lone.pid"}) {
        const std::string number = pf::readFileText(marks + "/" + name).value_or("");
        const auto started = pf::integerFromText<pid_t>(number.substr(0, number.find('\n')));
        ASSERT_TRUE(started.has_value()) << name;
        bool running = false;
        for (const auto& process : corvo::test::runningProcesses())
            running = running || (process.pid == *started && process.state != 'Z');
        EXPECT_FALSE(running) << name << " was left running\n" << output;
        if (running)
            ::kill(*started, SIGKILL);
    }
    for (const auto& entry : sweepFs::directory_iterator(tmp))
        ADD_FAILURE() << entry.path() << " was left in TMPDIR\n" << output;
}

} // namespace
} // namespace corvo
