// The demo scripts under an interrupt from the terminal: Ctrl-C reaches the whole foreground group,
// the demo, its backend and the program it waits for, and the demo ends with 128 + the signal
// whatever that program made of the signal, leaving nothing of its own running (its backend, an X
// server), no frames unpacked and no temporary folder of a helper behind.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "support/Processes.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

namespace demoScriptsFs = std::filesystem;

// The processes of the session `session` still running, by pid, with their names.
std::map<pid_t, std::string> demoScriptsSessionProcesses(pid_t session) {
    std::map<pid_t, std::string> found;
    for (const auto& p : corvo::test::runningProcesses())
        if (p.session == session && p.state != 'Z')
            found[p.pid] = p.name;
    return found;
}

struct DemoScriptRun {
    int status = -1; // the exit status, -1 when it did not end by itself
    std::map<pid_t, std::string> left;
    std::string said;
};

// Runs a script of scripts/ in a session of its own (as a terminal runs its foreground job), with the
// test's environment changed by `env`, its output into `said`; waits for its end (60 s at most), then a few
// seconds for what it started to end, and ends whatever is left.
DemoScriptRun demoScriptsRun(const std::string& script, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::string& said) {
    std::vector<std::string> argv{"/usr/bin/setsid", corvo::test::sourcePath("scripts/" + script)};
    argv.insert(argv.end(), args.begin(), args.end());
    DemoScriptRun run;
    const pid_t pid = corvo::test::spawnAsTerminalJob(argv, env, said, said, false);
    if (pid < 0)
        return run;
    // Not a group leader, setsid makes the session in place: its id is the pid.
    const std::optional<int> status = corvo::test::waitForChild(pid, std::chrono::seconds(60));
    if (status && WIFEXITED(*status))
        run.status = WEXITSTATUS(*status);
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(10) * corvo::test::kSlowBuildFactor;
    while (!(run.left = demoScriptsSessionProcesses(pid)).empty() && std::chrono::steady_clock::now() < settled)
        poll(nullptr, 0, 50);
    for (const auto& [left, name] : run.left)
        ::kill(left, SIGKILL);
    run.said = pf::readFileText(said).value_or("");
    return run;
}

// Puts a stand-in for the app, the shell script `script`, where the scripts look for it in the build
// folder `build`.
void demoScriptsStandInApp(const std::string& build, const std::string& script) {
    demoScriptsFs::create_directories(build + "/app");
    std::ofstream(build + "/app/corvo") << script;
    demoScriptsFs::permissions(build + "/app/corvo", demoScriptsFs::perms::owner_all);
}

struct DemoScriptCase {
    const char* name;
    const char* script;
    bool takesFolder; // the run folder is its argument
};

class DemoScriptsTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<DemoScriptCase> {};

TEST_P(DemoScriptsTest, AnInterruptOfTheWholeGroupEndsTheDemoWith130AndLeavesNothingRunning) {
    // A build whose program unpacks its frames, then interrupts its own group, as a terminal's Ctrl-C
    // would while it runs, and turns the interrupt into a plain failure.
    const std::string build = home() + "/build";
    demoScriptsFs::create_directories(build + "/app");
    const std::string program = build + "/app/corvo";
    std::ofstream(program) << "#!/bin/sh\nmkdir -p \"$CORVO_HOME/Documents/Animations\"\n"
                              "trap 'exit 1' INT\nkill -INT 0\nsleep 5 & wait\nexit 0\n";
    demoScriptsFs::permissions(program, demoScriptsFs::perms::owner_all);
    // The gallery's clips made already, so the demo goes straight to its runs.
    const std::string out = home() + "/run";
    demoScriptsFs::create_directories(out + "/media");
    std::ofstream(out + "/.corvo-run-folder");
    for (const char* file : {"ad.mp4", "video1.mp4", "video2.mp4", "video1.jpg", "video2.jpg"})
        std::ofstream(out + "/media/" + file) << "made";
    const std::string tmp = home() + "/tmp";
    demoScriptsFs::create_directories(tmp);

    // No display: a demo in a window starts an X server of its own.
    std::vector<std::string> env{"CORVO_BUILD_DIR=" + build, "TMPDIR=" + tmp,
                                 "CORVO_HOME=", "DISPLAY=", "WAYLAND_DISPLAY="};
    const DemoScriptRun run = demoScriptsRun(
        GetParam().script, GetParam().takesFolder ? std::vector<std::string>{out} : std::vector<std::string>{}, env,
        home() + "/said.txt");
    EXPECT_EQ(run.status, 130) << run.said;
    // One line says so, and no program's complaint (a traceback) follows it.
    const std::string line = std::string(GetParam().script) + ": interrupted\n";
    EXPECT_NE(run.said.find(line), std::string::npos) << run.said;
    EXPECT_EQ(run.said.find("Traceback"), std::string::npos) << run.said;
    for (const auto& [pid, name] : run.left)
        ADD_FAILURE() << "left running: " << name << " (" << pid << ")\n" << run.said;
    for (const auto& entry : demoScriptsFs::recursive_directory_iterator(home()))
        EXPECT_NE(entry.path().filename(), "Animations") << entry.path() << " was left";
    for (const auto& entry : demoScriptsFs::directory_iterator(tmp))
        EXPECT_EQ(entry.path().filename().string().rfind("corvo-", 0), 0u) << entry.path() << " was left in TMPDIR";
}

// A demo's local peer takes a port of its own; one the user names that is in use stops the demo at
// once, naming it, rather than letting another program's peer answer its wait.
TEST_F(DemoScriptsTest, APortNamedInUseStopsTheDemoNamingIt) {
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 4), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const std::string build = home() + "/build";
    demoScriptsStandInApp(build, "#!/bin/sh\nexit 0\n");
    for (const auto& [script, setting] :
         {std::pair{"signon-demo", "CORVO_SIGNON_PORT"}, std::pair{"signin-window-demo", "CORVO_SIGNIN_PORT"}}) {
        SCOPED_TRACE(script);
        const DemoScriptRun run = demoScriptsRun(
            script, {home() + "/run-" + script},
            {"CORVO_BUILD_DIR=" + build, "DISPLAY=", std::string(setting) + "=" + port}, home() + "/said.txt");
        EXPECT_EQ(run.status, 1) << run.said;
        EXPECT_NE(run.said.find("127.0.0.1:" + port), std::string::npos) << run.said;
        EXPECT_EQ(run.said.find("screenshots"), std::string::npos) << run.said;
    }
    ::close(taken);
}

// A port the user names outside 1-65535 is refused before anything starts, naming it. The backend's port
// comes from the backend itself, never from a file: one named `port` in the run folder, holding another
// server's port, is neither read nor touched.
TEST_F(DemoScriptsTest, APortOutsideTheRangeIsRefusedAndNoPortFileIsRead) {
    const std::string build = home() + "/build";
    demoScriptsStandInApp(build, "#!/bin/sh\necho \"$CORVO_PRIMARY_HOST\" >>\"$HOSTS\"\nexit 0\n");
    for (const auto& [script, setting] :
         {std::pair{"signon-demo", "CORVO_SIGNON_PORT"}, std::pair{"signin-window-demo", "CORVO_SIGNIN_PORT"}}) {
        for (const char* port : {"99999", "0", "65536", "x1"}) {
            SCOPED_TRACE(std::string(script) + " " + port);
            const DemoScriptRun run = demoScriptsRun(
                script, {home() + "/run-" + script},
                {"CORVO_BUILD_DIR=" + build, "DISPLAY=", std::string(setting) + "=" + port}, home() + "/said.txt");
            EXPECT_EQ(run.status, 2) << run.said;
            EXPECT_EQ(run.said,
                      std::string(script) + ": " + setting + " must be a port from 1 to 65535 (got " + port + ")\n");
            EXPECT_FALSE(demoScriptsFs::exists(home() + "/run-" + script));
        }
    }
    const std::string out = home() + "/planted", hosts = home() + "/hosts.txt";
    demoScriptsFs::create_directories(out);
    std::ofstream(out + "/.corvo-run-folder");
    std::ofstream(out + "/port") << "127.0.0.1:9";
    const DemoScriptRun run = demoScriptsRun(
        "signon-demo", {out}, {"CORVO_BUILD_DIR=" + build, "DISPLAY=", "HOSTS=" + hosts}, home() + "/said.txt");
    EXPECT_EQ(run.status, 0) << run.said;
    const std::string asked = pf::readFileText(hosts).value_or("");
    EXPECT_EQ(asked.rfind("127.0.0.1:", 0), 0u) << asked;
    EXPECT_EQ(asked.find("127.0.0.1:9\n"), std::string::npos) << asked;
    EXPECT_EQ(pf::readFileText(out + "/port").value_or(""), "127.0.0.1:9");
}

// The styles demo's parts say on their own when they are interrupted: the demo adds no second line.
TEST_F(DemoScriptsTest, AnInterruptedStylesDemoSaysSoOnce) {
    const std::string build = home() + "/build";
    demoScriptsStandInApp(build, "#!/bin/sh\ncase \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                 "trap 'exit 130' INT\nkill -INT 0\nsleep 5 & wait\nexit 0\n");
    const std::string tmp = home() + "/tmp";
    demoScriptsFs::create_directories(tmp);
    const DemoScriptRun run =
        demoScriptsRun("styles-demo", {home() + "/styles"},
                       {"CORVO_BUILD_DIR=" + build, "TMPDIR=" + tmp, "CORVO_HOME=", "DISPLAY=", "WAYLAND_DISPLAY="},
                       home() + "/said.txt");
    EXPECT_EQ(run.status, 130) << run.said;
    const std::size_t first = run.said.find("interrupted");
    ASSERT_NE(first, std::string::npos) << run.said;
    EXPECT_EQ(run.said.find("interrupted", first + 1), std::string::npos) << run.said;
    for (const auto& [pid, name] : run.left)
        ADD_FAILURE() << "left running: " << name << " (" << pid << ")\n" << run.said;
}

// A clip cut short by the interrupt is not left where the next run would take it as made.
TEST_F(DemoScriptsTest, AnInterruptedGalleryDemoLeavesNoClipHalfMade) {
    // An ffmpeg that has written part of its file when the interrupt comes.
    const std::string bin = home() + "/bin";
    demoScriptsFs::create_directories(bin);
    std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\ntrap 'exit 255' INT\nfor last; do :; done\n"
                                      "echo part > \"$last\"\nkill -INT 0\nsleep 5 & wait\nexit 0\n";
    demoScriptsFs::permissions(bin + "/ffmpeg", demoScriptsFs::perms::owner_all);
    const std::string out = home() + "/run";
    const std::string command = "PATH='" + bin + "':\"$PATH\" timeout -s KILL 60 setsid -w '" +
                                corvo::test::sourcePath("scripts/gallery-demo") + "' '" + out +
                                "' >/dev/null 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(demoScriptsFs::is_empty(out + "/media"));
}

// The window demo's own X server is not the terminal's Ctrl-C's to end: the app answers it, with its
// window still on the display, rather than losing its connection under it and saying so. The
// stand-in app interrupts its group and watches the display's socket for a second.
TEST_F(DemoScriptsTest, AnInterruptLeavesTheWindowDemosDisplayToTheApp) {
    if (!demoScriptsFs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no Xvfb";
    const std::string build = home() + "/build";
    demoScriptsFs::create_directories(build + "/app");
    const std::string program = build + "/app/corvo";
    std::ofstream(program) << "#!/bin/sh\ntrap 'stopped=1' INT\nkill -INT 0\n"
                              "for _ in $(seq 1 50); do [ -S \"/tmp/.X11-unix/X${DISPLAY#:}\" ] || "
                              "{ echo 'the display went with the interrupt'; exit 1; }; sleep 0.02; done\nexit 130\n";
    demoScriptsFs::permissions(program, demoScriptsFs::perms::owner_all);
    const std::string tmp = home() + "/tmp";
    demoScriptsFs::create_directories(tmp);
    const DemoScriptRun run =
        demoScriptsRun("signin-window-demo", {home() + "/run"},
                       {"CORVO_BUILD_DIR=" + build, "TMPDIR=" + tmp, "CORVO_HOME=", "DISPLAY=", "WAYLAND_DISPLAY="},
                       home() + "/said.txt");
    EXPECT_EQ(run.status, 130) << run.said;
    EXPECT_EQ(run.said.find("the display went"), std::string::npos) << run.said;
}

// A window demo whose X server ends at once says how it ended, as the app does, without waiting for a
// display that cannot come, and gives back the run folder it made.
TEST_F(DemoScriptsTest, AWindowDemoWhoseXServerEndsAtOnceSaysHowAndGivesItsFolderBack) {
    const std::string build = home() + "/build", bin = home() + "/bin", tmp = home() + "/tmp";
    demoScriptsStandInApp(build, "#!/bin/sh\nexit 0\n");
    demoScriptsFs::create_directories(bin);
    demoScriptsFs::create_directories(tmp);
    std::ofstream(bin + "/Xvfb") << "#!/bin/sh\nexit 1\n";
    demoScriptsFs::permissions(bin + "/Xvfb", demoScriptsFs::perms::owner_all);
    const DemoScriptRun run =
        demoScriptsRun("signin-window-demo", {},
                       {"CORVO_BUILD_DIR=" + build, "TMPDIR=" + tmp,
                        "DISPLAY=", "WAYLAND_DISPLAY=", "PATH=" + bin + ":" + std::getenv("PATH")},
                       home() + "/said.txt");
    EXPECT_EQ(run.status, 1) << run.said;
    EXPECT_NE(run.said.find("signin-window-demo: no display, and Xvfb ended with status 1 before it reported one\n"),
              std::string::npos)
        << run.said;
    EXPECT_TRUE(demoScriptsFs::is_empty(tmp)) << demoScriptsFs::directory_iterator(tmp)->path();
}

// The demos that put files into the app's folder before its first start make that folder and the ones in
// it private, as the app makes its own, so the app finds none open to others. The stand-in app notes
// the bits of the folders it is handed, then fails, ending the demo there.
TEST_F(DemoScriptsTest, TheDemosHandTheAppPrivateFolders) {
    const std::string build = home() + "/build", modes = home() + "/modes.txt";
    demoScriptsStandInApp(build, "#!/bin/sh\nfind \"$CORVO_HOME\" -type d -printf '%m %p\\n' >\"$MODES\"\nexit 1\n");
    int row = 0;
    for (const char* script : {"store-demo", "signon-demo", "signin-window-demo", "settings-demo", "ads/run"}) {
        SCOPED_TRACE(script);
        const std::string folder = home() + "/run-" + std::to_string(++row);
        if (std::string(script) == "signin-window-demo" && !demoScriptsFs::exists("/usr/bin/Xvfb"))
            continue;
        demoScriptsFs::remove(modes);
        const bool takesFolder = std::string(script) != "ads/run";
        demoScriptsRun(
            script, takesFolder ? std::vector<std::string>{folder} : std::vector<std::string>{},
            {"CORVO_BUILD_DIR=" + build, "TMPDIR=" + home(), "DISPLAY=", "WAYLAND_DISPLAY=", "MODES=" + modes},
            home() + "/said.txt");
        const std::string found = pf::readFileText(modes).value_or("");
        EXPECT_NE(found, "") << "the app was not started";
        std::size_t at = 0;
        while (at < found.size()) {
            const std::size_t end = found.find('\n', at);
            const std::string line = found.substr(at, end - at);
            at = end + 1;
            EXPECT_EQ(std::stoi(line.substr(0, line.find(' ')), nullptr, 8) & 077, 0) << line;
        }
    }
}

// The styles demo hands each of its parts a run folder of its own, the phone's too although its
// backend writes there first.
TEST_F(DemoScriptsTest, TheStylesDemoRunsEachPartInAFolderOfItsOwn) {
    const std::string build = home() + "/build";
    demoScriptsStandInApp(build, "#!/bin/sh\nexit 0\n");
    const std::string out = home() + "/styles";
    demoScriptsFs::create_directories(out + "/gallery/media");
    std::ofstream(out + "/.corvo-run-folder");
    std::ofstream(out + "/gallery/.corvo-run-folder");
    for (const char* file : {"ad.mp4", "video1.mp4", "video2.mp4", "video1.jpg", "video2.jpg"})
        std::ofstream(out + "/gallery/media/" + file) << "made";
    const std::string said = home() + "/said.txt";
    const std::string command = "CORVO_BUILD_DIR='" + build + "' timeout -s KILL 120 '" +
                                corvo::test::sourcePath("scripts/styles-demo") + "' '" + out + "' >'" + said +
                                "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    const std::string text = pf::readFileText(said).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("styles-demo: screenshots in " + out + "/tablet, " + out + "/phone and "), std::string::npos)
        << text;
}

// The ads demo runs in a sandbox of its own, whatever app folder the caller's CORVO_HOME names.
TEST_F(DemoScriptsTest, TheAdsDemoLeavesTheCallersAppFolderAlone) {
    const std::string build = home() + "/build";
    demoScriptsStandInApp(build, "#!/bin/sh\nexit 0\n");
    const std::string users = home() + "/users-app-folder", tmp = home() + "/tmp";
    demoScriptsFs::create_directories(users + "/Library/Preferences");
    demoScriptsFs::create_directories(tmp);
    const std::string preferences = users + "/Library/Preferences/com.y4vontal.corvo.plist";
    std::ofstream(preferences) << "the user's own";
    const DemoScriptRun run = demoScriptsRun(
        "ads/run", {}, {"CORVO_BUILD_DIR=" + build, "TMPDIR=" + tmp, "CORVO_HOME=" + users}, home() + "/said.txt");
    EXPECT_EQ(run.status, 0) << run.said;
    EXPECT_EQ(pf::readFileText(preferences).value_or(""), "the user's own");
    EXPECT_FALSE(demoScriptsFs::exists(users + "/Library/AdNetworks.json"));
    EXPECT_NE(run.said.find("sandbox: " + tmp + "/corvo-ads."), std::string::npos) << run.said;
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoScriptsTest,
                         ::testing::Values(DemoScriptCase{"NewsDemo", "news-demo", true},
                                           DemoScriptCase{"GalleryDemo", "gallery-demo", true},
                                           DemoScriptCase{"PromoDemo", "promo-demo", true},
                                           DemoScriptCase{"StoreDemo", "store-demo", true},
                                           DemoScriptCase{"SettingsDemo", "settings-demo", true},
                                           DemoScriptCase{"AdsRun", "ads/run", false},
                                           DemoScriptCase{"SignonDemo", "signon-demo", true},
                                           DemoScriptCase{"SigninWindowDemo", "signin-window-demo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvo
