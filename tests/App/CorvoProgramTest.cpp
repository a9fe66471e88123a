// The corvo program as a user starts it: a process of its own, its exit status and what it says.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "support/LocalHttpServer.h"
#include "support/Processes.h"
#include "support/SilentResolver.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

extern char** environ;

namespace corvo {
namespace {

namespace corvoProgramFs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string output; // standard output and error together
};

// Starts the program with the given arguments in the test's environment changed by `env` (environmentChangedBy),
// its output going to outputFile; in the folder `dir` when one is named, and in a process group of its
// own when asked, as a terminal gives its foreground job; through the command `through` when one is given
// (a program that starts the rest of its arguments). Answers its pid, 0 when it did not start.
pid_t spawnCorvo(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& outputFile, const std::string& dir = {}, bool groupOfItsOwn = false,
                 const std::vector<std::string>& through = {}, const sigset_t* blocked = nullptr) {
    std::vector<std::string> environment = corvo::test::environmentChangedBy(env);
    std::vector<std::string> argv = through;
    argv.push_back(CORVO_PROGRAM);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argvp = corvo::test::nullEndedPointers(argv), envp = corvo::test::nullEndedPointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = 0;
    if (groupOfItsOwn) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    if (blocked) {
        posix_spawnattr_setsigmask(&attributes, blocked);
        flags |= POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv.front().c_str(), &actions, &attributes, argvp.data(), envp.data()) != 0)
        pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs the program as spawnCorvo starts it and waits for its end.
ProgramRun runCorvo(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& outputFile, const std::vector<std::string>& through = {}) {
    ProgramRun run;
    if (const pid_t pid = spawnCorvo(args, env, outputFile, {}, false, through)) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.output = pf::readFileText(outputFile).value_or("");
    return run;
}

std::string bundle() {
    return pf::Sandbox::buildBundlePath();
}

class CorvoProgramTest : public corvo::test::TestEnv {
protected:
    // As runProgram, in the folder `dir` (a script's relative screenshots land there).
    ProgramRun runCorvoIn(const std::string& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
        const std::string here = corvoProgramFs::current_path().string();
        corvoProgramFs::current_path(dir);
        ProgramRun run = runProgram(args, env);
        corvoProgramFs::current_path(here);
        return run;
    }
    ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                          const std::vector<std::string>& through = {}) {
        std::vector<std::string> all{"CORVO_HOME=" + home() + "/app", "CORVO_BUNDLE="};
        all.insert(all.end(), env.begin(), env.end());
        return runCorvo(args, all, home() + "/output.txt", through);
    }
    void requireBundle() {
        if (!corvoProgramFs::exists(bundle() + "/AnimationsCorvoIpad.7z"))
            GTEST_SKIP() << "the bundle in " << bundle() << " has not been generated";
    }
};

// Settings the app cannot run with are named before anything starts; the run ends with status 1.
struct BadSetting {
    const char* name;
    std::vector<std::string> env; // "@" stands for the test's folder
    const char* says;
    // Run as a user is, held to the folders' bits: root writes in any folder, so as root the program is
    // started without the rights that let it.
    bool heldToBits = false;
};

class CorvoProgramSettingTest : public CorvoProgramTest, public ::testing::WithParamInterface<BadSetting> {};

// 20 folders of 250 characters: each name is allowed, the whole path is longer than a path may be.
std::string corvoProgramLongPath() {
    std::string path;
    for (int i = 0; i < 20; ++i)
        path += "/" + std::string(250, static_cast<char>('a' + i));
    return path;
}

// A check (a wrapper script asks one before it makes its folders) refuses what the run refuses, in
// the same words and with the same status.
TEST_P(CorvoProgramSettingTest, IsNamedAndTheRunEndsAsACheckSaysBeforehand) {
    requireBundle();
    pf::writeFileAtomically(home() + "/a-file", std::string("not a folder"));
    corvoProgramFs::create_directories(home() + "/empty");
    corvoProgramFs::create_symlink(home() + "/nowhere-home", home() + "/dangling");
    corvoProgramFs::create_directories(home() + "/open");
    corvoProgramFs::permissions(home() + "/open", corvoProgramFs::perms::all);
    corvoProgramFs::create_directories(home() + "/linked-library");
    corvoProgramFs::create_directory_symlink(home() + "/empty", home() + "/linked-library/Library");
    corvoProgramFs::create_directories(home() + "/linked-lock");
    corvoProgramFs::create_symlink(home() + "/outside.lock", home() + "/linked-lock/corvo.lock");
    for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        corvoProgramFs::create_directories(home() + "/locked-tmp/" + folder);
    corvoProgramFs::permissions(home() + "/locked-tmp/tmp",
                                corvoProgramFs::perms::owner_read | corvoProgramFs::perms::owner_exec);
    const auto listing = [this] {
        std::set<std::string> names;
        for (const auto& entry : corvoProgramFs::directory_iterator(home()))
            names.insert(entry.path().filename().string());
        names.erase("output.txt");
        return names;
    };
    const std::set<std::string> before = listing();
    std::vector<std::string> env;
    std::string says = GetParam().says;
    for (std::string e : GetParam().env) {
        for (std::size_t at; (at = e.find('@')) != std::string::npos;)
            e.replace(at, 1, home());
        env.push_back(e);
    }
    for (std::size_t at; (at = says.find('@')) != std::string::npos;)
        says.replace(at, 1, home());
    std::vector<std::string> through;
    if (GetParam().heldToBits && ::geteuid() == 0)
        through = {"setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
    bool checkRefused = false;
    for (const bool check : {true, false}) {
        // A run with the machine's root as its home, were the refusal ever lost, would close the
        // machine's /tmp to everyone: the check alone speaks for it (the run asks the same question).
        // No run goes where its check did not refuse: it would make its folders in a folder of the system's.
        if (!check && (std::string(GetParam().name) == "HomeIsTheRootFolder" || !checkRefused))
            continue;
        std::vector<std::string> args{"--headless", "--seconds", "1"};
        if (check)
            args.insert(args.begin(), "--check");
        const ProgramRun run = runProgram(args, env, through);
        checkRefused = check && run.status == 1;
        EXPECT_EQ(run.status, 1) << (check ? "--check: " : "run: ") << run.output;
        EXPECT_NE(run.output.find(says), std::string::npos) << run.output;
        // Refused before the app's folder is made, or any folder on the way to it, or a file a link
        // points to.
        EXPECT_EQ(listing(), before);
        EXPECT_TRUE(corvoProgramFs::is_empty(home() + "/empty"));
        EXPECT_EQ(corvoProgramFs::directory_iterator(home() + "/linked-lock")->path().filename(), "corvo.lock");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CorvoProgramSettingTest,
    ::testing::Values(
        BadSetting{"HomeIsAFile", {"CORVO_HOME=@/a-file"}, "CORVO_HOME (@/a-file) is a file, not a folder"},
        BadSetting{"HomeBelowAFile",
                   {"CORVO_HOME=@/a-file/corvo"},
                   "CORVO_HOME (@/a-file/corvo): cannot make Documents: Not a directory"},
        BadSetting{"HomeIsALinkToNothing", {"CORVO_HOME=@/dangling"}, "CORVO_HOME (@/dangling) is a link to nothing"},
        BadSetting{"HomeIsTooLong", {"CORVO_HOME=@" + corvoProgramLongPath()}, "is too long a path: "},
        // The app's folders there would be the system's or the user's own.
        BadSetting{"HomeIsTheRootFolder",
                   {"CORVO_HOME=/"},
                   "CORVO_HOME (/) is the root folder: the app makes and closes folders of its own there (Documents, "
                   "Library, tmp), so it needs a folder of its own, such as a new one inside it"},
        BadSetting{"HomeIsDev",
                   {"CORVO_HOME=/dev"},
                   "CORVO_HOME (/dev) is /dev, a folder of the system's: the app makes and closes folders of its own "
                   "where it keeps its files, so it needs a folder of the user's, such as a new one in their home "
                   "folder"},
        BadSetting{"HomesTmpCannotBeWritten",
                   {"CORVO_HOME=@/locked-tmp"},
                   "CORVO_HOME (@/locked-tmp): tmp is not writable: Permission denied",
                   true},
        BadSetting{"HomeIsTheUsersHome",
                   {"HOME=@/empty", "CORVO_HOME=@/empty/"},
                   "CORVO_HOME (@/empty/) is the user's home folder"},
        // Others could put anything of theirs where the app looks.
        BadSetting{"HomeOthersMayWrite",
                   {"CORVO_HOME=@/open"},
                   "CORVO_HOME (@/open) may be written by others too; name a folder only you may write in"},
        // Another user could move the home away mid-run and put one of theirs in its place.
        BadSetting{"HomeInAFolderOthersMayWrite",
                   {"CORVO_HOME=@/open/home"},
                   "CORVO_HOME (@/open/home) lies in @/open, which others may write in; name a folder only you may "
                   "write in"},
        // The default folder's place is the user's choice too.
        BadSetting{"DefaultFolderInAFolderOthersMayWrite",
                   {"CORVO_HOME=", "XDG_DATA_HOME=@/open/data"},
                   "the app's folder @/open/data/corvo lies in @/open, which others may write in; name a folder only "
                   "you may write in"},
        BadSetting{"HomesLibraryIsALink",
                   {"CORVO_HOME=@/linked-library"},
                   "CORVO_HOME (@/linked-library): Library in it is a link, and the app keeps its files in folders of "
                   "its own there; move the link elsewhere"},
        BadSetting{"LockIsALinkToNothing",
                   {"CORVO_HOME=@/linked-lock"},
                   "CORVO_HOME (@/linked-lock): corvo.lock is not a regular file"},
        BadSetting{"BundleMissing", {"CORVO_BUNDLE=@/nowhere"}, "CORVO_BUNDLE (@/nowhere) does not exist"},
        BadSetting{"BundleEmpty", {"CORVO_BUNDLE=@/empty"}, "CORVO_BUNDLE (@/empty) holds no AnimationsCorvoIpad.7z"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that cannot start says why in its own words, and only those (the first line is ours), with
// the status of its kind of fault, before it has made any folder.
struct CorvoProgramMessageCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the test's folder
    std::vector<std::string> env;
    const char* opening; // what the output starts with
    const char* says;
    int status;
};

class CorvoProgramMessageTest : public CorvoProgramTest,
                                public ::testing::WithParamInterface<CorvoProgramMessageCase> {};

TEST_P(CorvoProgramMessageTest, SaysWhyFirst) {
    requireBundle();
    pf::writeFileAtomically(home() + "/notes.wav", std::string("these are notes, not sound\n"));
    // Enough of a header for the decoder to take it up and complain on its own.
    pf::writeFileAtomically(home() + "/junk.mp3", std::string("ID3\x03\0\0\0\0\0\0garbage", 17));
    pf::writeFileAtomically(home() + "/chain.txt", "1 tap 1 1\n2 screenshot " + home() + "/a/b/shot.png\n3 quit\n");
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        if (const std::size_t at = a.find('@'); at != std::string::npos)
            a.replace(at, 1, home());
        args.push_back(a);
    }
    std::vector<std::string> env = GetParam().env;
    const std::string unmade = home() + "/unmade";
    env.push_back("CORVO_HOME=" + unmade);
    const ProgramRun run = runProgram(args, env);
    EXPECT_EQ(run.status, GetParam().status) << run.output;
    EXPECT_EQ(run.output.rfind(GetParam().opening, 0), 0u) << run.output;
    std::string says = GetParam().says;
    for (std::size_t at = says.find('@'); at != std::string::npos; at = says.find('@', at + home().size()))
        says.replace(at, 1, home());
    EXPECT_NE(run.output.find(says), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), GetParam().status == 2 ? 1 : 2) << run.output;
    EXPECT_FALSE(corvoProgramFs::exists(unmade));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CorvoProgramMessageTest,
    ::testing::Values(CorvoProgramMessageCase{"DisplayThatCannotBeReached",
                                              {},
                                              {"DISPLAY=:999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                                              "corvo: cannot open a window: the display DISPLAY=:999 cannot be "
                                              "reached (no X server answers there)",
                                              "corvo --headless",
                                              1},
                      CorvoProgramMessageCase{"MicrophoneFileIsNotSound",
                                              {"--headless", "--mic", "@/junk.mp3", "--seconds", "1"},
                                              {},
                                              "corvo: cannot use ",
                                              "as the microphone: it is not a sound file that can be read",
                                              2},
                      CorvoProgramMessageCase{"MicrophoneFileIsText",
                                              {"--headless", "--mic", "@/notes.wav", "--seconds", "1"},
                                              {},
                                              "corvo: cannot use ",
                                              "as the microphone: it is not a sound file that can be read",
                                              2},
                      CorvoProgramMessageCase{"CheckedScriptIsBad",
                                              {"--check", "--headless", "--script", "@/notes.wav"},
                                              {},
                                              "corvo: ",
                                              "notes.wav: line 1: ",
                                              2},
                      // A screenshot's own folder is made at the run, never a chain of them.
                      CorvoProgramMessageCase{"CheckedScreenshotNeedsAChainOfFolders",
                                              {"--check", "--headless", "--script", "@/chain.txt"},
                                              {},
                                              "corvo: ",
                                              "chain.txt: line 2: cannot write the screenshot @/a/b/shot.png: its "
                                              "folder @/a does not exist",
                                              2},
                      CorvoProgramMessageCase{"NoDisplay",
                                              {},
                                              {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="},
                                              "corvo: cannot open a window: no display",
                                              "corvo --headless",
                                              1}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal is answered from the program's first moment: one that came before the run began (here
// sent as it starts, held until the program lets it through) ends it with its line and 128 + the signal,
// before anything is written, while a long microphone file is still being checked among others.
class CorvoProgramEarlySignalTest : public CorvoProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(CorvoProgramEarlySignalTest, EndsTheProgramAsStoppedBeforeAnythingIsWritten) {
    requireBundle();
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, GetParam());
    const std::string unmade = home() + "/unmade", output = home() + "/output.txt";
    const pid_t pid = spawnCorvo({"--headless", "--seconds", "1"}, {"CORVO_HOME=" + unmade, "CORVO_BUNDLE="}, output,
                                 {}, true, {}, &blocked);
    ASSERT_GT(pid, 0);
    ::kill(pid, GetParam());
    const auto status = corvo::test::waitForChild(pid, std::chrono::seconds(int(60 * corvo::test::kSlowBuildFactor)));
    const std::string said = pf::readFileText(output).value_or("");
    ASSERT_TRUE(status.has_value()) << said;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + GetParam()) << *status << "\n" << said;
    EXPECT_EQ(said, "corvo: stopped by signal " + std::to_string(GetParam()) +
                        " before the run began; nothing was written\n");
    EXPECT_FALSE(corvoProgramFs::exists(unmade));
}

INSTANTIATE_TEST_SUITE_P(Signals, CorvoProgramEarlySignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGINT ? "Interrupt" : info.param == SIGTERM ? "Terminate" : "HangUp";
                         });

// A command line that could run is only checked: nothing is made, nothing is said.
TEST_F(CorvoProgramTest, ACheckedRunStartsNothing) {
    requireBundle();
    std::ofstream(home() + "/script.txt") << "1 tap 514 583\n1.5 screenshot " << home() << "/shots/start.png\n2 quit\n";
    const std::string unmade = home() + "/unmade";
    const ProgramRun run = runProgram({"--check", "--headless", "--script", home() + "/script.txt", "--seconds", "2"},
                                      {"CORVO_HOME=" + unmade});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(corvoProgramFs::exists(unmade));
    EXPECT_FALSE(corvoProgramFs::exists(home() + "/shots"));
}

// A home named relative to the folder the program starts in is taken by a check and by the run alike:
// the check makes nothing, the run makes the app's folders there.
TEST_F(CorvoProgramTest, ARelativeHomeIsTakenByTheCheckAndTheRunAlike) {
    requireBundle();
    const std::string dir = home() + "/start";
    corvoProgramFs::create_directories(dir);
    for (const std::string relative : {"rel/home", "-"}) {
        const ProgramRun check = runCorvoIn(dir, {"--check", "--headless"}, {"CORVO_HOME=" + relative});
        EXPECT_EQ(check.status, 0) << relative << ": " << check.output;
        EXPECT_FALSE(corvoProgramFs::exists(dir + "/" + relative)) << relative;
        const ProgramRun run = runCorvoIn(dir, {"--headless", "--seconds", "1"}, {"CORVO_HOME=" + relative});
        EXPECT_EQ(run.status, 0) << relative << ": " << run.output;
        EXPECT_TRUE(corvoProgramFs::is_directory(dir + "/" + relative + "/Documents")) << relative;
    }
}

// A check asks about the bundle too, so a wrapper script makes no run folder for a run without one.
TEST_F(CorvoProgramTest, ACheckRefusesAMissingBundle) {
    const std::string unmade = home() + "/unmade";
    const ProgramRun run =
        runProgram({"--check", "--headless"}, {"CORVO_BUNDLE=" + home() + "/nowhere", "CORVO_HOME=" + unmade});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("CORVO_BUNDLE (" + home() + "/nowhere) does not exist"), std::string::npos) << run.output;
    EXPECT_FALSE(corvoProgramFs::exists(unmade));
}

// On a machine without a sound device a window run's microphone hears silence, as a headless run's
// does without --mic: one script meets the same screens in both (no microphone alert takes a tap).
TEST_F(CorvoProgramTest, AWindowWithoutASoundDeviceMeetsTheHeadlessRunsScreens) {
    requireBundle();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "a window needs a display (the suite runs under xvfb-run)";
    std::ofstream(home() + "/script.txt") << "1 tap 514 583\n"             // OK to the microphone question
                                             "2 drag 384 480 384 20 0.5\n" // an adult's year
                                             "3 tap 384 669\n"
                                             "4.5 tap 508 617\n" // NO to Child Mode
                                             "6 tap 714 60\n"    // the info button
                                             "8 screenshot info.png\n"
                                             "9 quit\n";
    std::map<std::string, std::shared_ptr<pf::Image>> shots;
    for (const char* kind : {"window", "headless"}) {
        const std::string out = home() + "/" + kind;
        corvoProgramFs::create_directories(out);
        std::vector<std::string> args{"--script", home() + "/script.txt"};
        if (std::string(kind) == "headless")
            args.insert(args.begin(), "--headless");
        // A sound driver that does not exist stands for a machine without a sound device.
        const ProgramRun run = runCorvoIn(out, args, {"CORVO_HOME=" + out + "/home", "SDL_AUDIODRIVER=no-such-driver"});
        ASSERT_EQ(run.status, 0) << kind << ": " << run.output;
        shots[kind] = pf::Image::fromFile(out + "/info.png");
        ASSERT_TRUE(shots[kind]) << kind << " wrote no info.png:\n" << run.output;
    }
    // A screenshot is the screen's size in both, whatever size the window shows it at on the display.
    EXPECT_EQ(shots["window"]->pixelWidth(), shots["headless"]->pixelWidth());
    EXPECT_EQ(shots["window"]->pixelHeight(), shots["headless"]->pixelHeight());
    // The info screen's Child Mode row, its background and its How to play button, which hold still.
    for (const auto& [x, y] : {std::pair{480, 310}, std::pair{384, 480}, std::pair{560, 610}}) {
        const auto at = [&](const pf::Image& image) {
            return image.pixelColor(int(x * image.size().width / 768), int(y * image.size().height / 1024));
        };
        const pf::Color w = at(*shots["window"]), h = at(*shots["headless"]);
        EXPECT_NEAR(w.r, h.r, 0.05) << x << "," << y;
        EXPECT_NEAR(w.g, h.g, 0.05) << x << "," << y;
        EXPECT_NEAR(w.b, h.b, 0.05) << x << "," << y;
    }
}

// A link the app opens (the info screen's privacy policy) reaches the desktop's opener once in a
// window, and never from a headless run, whatever DISPLAY says. The opener is a stand-in first on
// PATH that notes each call.
TEST_F(CorvoProgramTest, ALinkOpensOnceInAWindowAndNeverFromAHeadlessRun) {
    requireBundle();
    const std::string bin = home() + "/bin", note = home() + "/opened.txt";
    corvoProgramFs::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << note << "'\n";
    corvoProgramFs::permissions(bin + "/xdg-open", corvoProgramFs::perms::owner_all);
    std::ofstream(home() + "/script.txt") << "1 tap 514 583\n"             // OK to the microphone question
                                             "2 drag 384 480 384 20 0.5\n" // an adult's year
                                             "3 tap 384 669\n"
                                             "4.5 tap 508 617\n" // NO to Child Mode
                                             "6 tap 714 60\n"    // the info button
                                             "8 tap 336 767\n"   // Privacy policy
                                             "9 quit\n";
    const std::string path = "PATH=" + bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    const char* display = std::getenv("DISPLAY");
    ProgramRun run =
        runProgram({"--headless", "--script", home() + "/script.txt"},
                   {path, std::string("DISPLAY=") + (display ? display : ":97"), "CORVO_HOME=" + home() + "/headless"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(corvoProgramFs::exists(note)) << pf::readFileText(note).value_or("");
    if (!display)
        GTEST_SKIP() << "a window needs a display (the suite runs under xvfb-run)";
    run = runProgram({"--script", home() + "/script.txt"},
                     {path, "CORVO_HOME=" + home() + "/window", "SDL_AUDIODRIVER=no-such-driver"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pf::readFileText(note).value_or(""), "https://example.com/corvo/privacy\n");
}

// The same sandbox, script and sound give the same screenshots and speaker file, byte for byte.
TEST_F(CorvoProgramTest, AHeadlessRunRepeatsExactly) {
    requireBundle();
    const std::string script = home() + "/script.txt";
    std::ofstream(script) << "1 tap 514 583\n" // OK to the microphone question
                             "3 tap 350 330\n" // the parrot's head
                             "4 screenshot @/1.png\n"
                             "6 tap 380 700\n" // his belly
                             "7 screenshot @/2.png\n"
                             "12 screenshot @/3.png\n"
                             "30 screenshot @/4.png\n"
                             "45 screenshot @/5.png\n"
                             "46 quit\n";
    std::vector<std::string> runs;
    for (const char* name : {"first", "second"}) {
        const std::string out = home() + "/" + name;
        corvoProgramFs::create_directories(out);
        std::string text = pf::readFileText(script).value_or("");
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, out);
        pf::writeFileAtomically(out + "/script.txt", text);
        const ProgramRun run = runProgram({"--headless", "--script", out + "/script.txt", "--mic",
                                           bundle() + "/Samples/hello.wav", "--speaker", out + "/speaker.wav"},
                                          {"CORVO_HOME=" + out + "/home"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "") << "a normal run has nothing to say";
        runs.push_back(out);
    }
    for (const char* file : {"1.png", "2.png", "3.png", "4.png", "5.png", "speaker.wav"})
        EXPECT_EQ(pf::readFileText(runs[0] + "/" + file).value_or("a"),
                  pf::readFileText(runs[1] + "/" + file).value_or("b"))
            << file << " differs between the runs";
}

// A run stopped while its backend's name lookup never answers (a network that swallows DNS) still
// ends at once: the resolver would give up only after 30 s three times over.
TEST_F(CorvoProgramTest, AHeadlessRunStoppedDuringANameLookupThatNeverEndsExitsInTime) {
    requireBundle();
    corvo::test::SilentResolver resolver(home());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("CORVO_BUNDLE=", 0) != 0 && entry.rfind("CORVO_HOME=", 0) != 0 &&
            entry.rfind("CORVO_PRIMARY_HOST=", 0) != 0 && entry.rfind("CORVO_FALLBACK_HOST=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("CORVO_HOME=" + home() + "/app");
    for (const char* host : {"CORVO_PRIMARY_HOST=", "CORVO_FALLBACK_HOST="})
        env.push_back(host + std::string(corvo::test::SilentResolver::kHost));
    const std::string script = home() + "/script.txt";
    std::ofstream(script) << "1 tap 514 583\n"; // OK to the microphone question: the launch goes on
    if (!resolver.start({CORVO_PROGRAM, "--headless", "--script", script}, env, home() + "/output.txt"))
        GTEST_SKIP() << "no silent name server for the program: " << resolver.unavailable();
    ASSERT_TRUE(resolver.waitForQuery(30 * corvo::test::kSlowBuildFactor))
        << "the run looks its backend up as it starts";
    ::kill(resolver.pid(), SIGTERM);
    // At once, as the run's own end takes; a slow build's end takes longer, yet still ends well before
    // the resolver's first time-out (30 s), which an exit that waited on the lookup would wait out.
    const double inTime = std::min(5.0 * corvo::test::kSlowBuildFactor, 25.0);
    int status = -1;
    const auto took = resolver.waitForExit(60, &status);
    const std::string output = pf::readFileText(home() + "/output.txt").value_or("");
    ASSERT_TRUE(took.has_value()) << "still running 60 s after SIGTERM\n" << output;
    EXPECT_LT(*took, inTime) << output;
    EXPECT_EQ(status, 128 + SIGTERM) << output;
}

// A second start shows the scene without the libraries that only some work needs: the window and
// sound system (SDL), the media libraries and the web engine.
// Nothing the app keeps (year of birth, recordings, mail, caches) can be read by another user.
TEST_F(CorvoProgramTest, EverythingInTheAppsFolderIsTheUsersAlone) {
    requireBundle();
    const std::string app = home() + "/private";
    const std::string firstStart = home() + "/first-start.txt";
    std::ofstream(firstStart) << "1 tap 514 583\n"
                                 "2 drag 384 480 384 20 0.5\n"
                                 "3 tap 384 669\n"
                                 "4.5 tap 508 617\n";
    ASSERT_EQ(runProgram({"--headless", "--seconds", "6", "--script", firstStart}, {"CORVO_HOME=" + app}).status, 0);
    int files = 0;
    for (const auto& entry : corvoProgramFs::recursive_directory_iterator(app)) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        if (S_ISLNK(st.st_mode))
            continue;
        files += S_ISREG(st.st_mode);
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    }
    EXPECT_GT(files, 10) << "the first start's frames, sounds and settings";
}

// The files a start reads whole may be anything: a pipe (a read would wait for a writer for ever) or a
// link to a device without end. Each is read at once as unreadable, and the start runs on defaults.
TEST_F(CorvoProgramTest, AStartWhoseFilesArePipesOrEndlessDevicesRunsOnDefaults) {
    namespace fs = corvoProgramFs;
    requireBundle();
    const std::string app = home() + "/app";
    const auto info = pf::PropertyList::readFile(bundle() + "/Info.plist");
    ASSERT_TRUE(info && info->isDict());
    const std::string preferences =
        app + "/Library/Preferences/" + (*info)["CFBundleIdentifier"].asString("com.y4vontal.corvo") + ".plist";
    for (const char* folder : {"/Library/Preferences", "/Documents"})
        fs::create_directories(app + folder);
    const std::vector<std::string> files = {preferences, app + "/Documents/hphs.txt", app + "/Library/signin.json"};
    for (const bool pipes : {true, false}) {
        for (const auto& file : files) {
            fs::remove(file);
            if (pipes)
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
            else
                fs::create_symlink("/dev/zero", file);
        }
        const ProgramRun run = runProgram({"--headless", "--seconds", "1"});
        EXPECT_EQ(run.status, 0) << (pipes ? "pipes: " : "devices: ") << run.output;
        // The settings that could not be read are set aside.
        EXPECT_FALSE(fs::is_fifo(preferences) || fs::is_symlink(preferences)) << run.output;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(app + "/Library/Preferences/Unreadable"), fs::directory_iterator()),
              2);
}

// What the program writes goes aside and is renamed into place: it never replaces what is not a
// regular file, and a write that fails leaves nothing behind.
TEST_F(CorvoProgramTest, AnOutputThatCannotBeWrittenFailsAndLeavesNothing) {
    requireBundle();
    const std::string pipe = home() + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string script = home() + "/shot.txt";
    std::ofstream(script) << "1 screenshot " << pipe << "\n2 quit\n";
    ProgramRun run = runProgram({"--headless", "--script", script});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot write the screenshot " + pipe + ": it is not a regular file"), std::string::npos)
        << run.output;

    run = runProgram({"--headless", "--seconds", "1", "--speaker", pipe});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("it is not a regular file"), std::string::npos) << run.output;
    EXPECT_TRUE(corvoProgramFs::is_fifo(pipe));

    // A disk that fills up, as a file size limit of 8 KiB does (about 0.2 s of sound).
    const std::string out = home() + "/full";
    corvoProgramFs::create_directories(out);
    const std::string command = "cd '" + out + "' && trap '' XFSZ && ulimit -f 16 && CORVO_HOME='" + home() +
                                "/app' CORVO_BUNDLE= '" + CORVO_PROGRAM +
                                "' --headless --seconds 2 --speaker speaker.wav > ../full.txt 2>&1";
    const int status = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << pf::readFileText(home() + "/full.txt").value_or("");
    EXPECT_EQ(corvoProgramFs::directory_iterator(out), corvoProgramFs::directory_iterator()) << "no partial file";
}

// A first start on a disk that fills up (a file size limit of 8 KiB: no frame fits) says so in one
// line, leaves nothing half-unpacked and ends with status 1; the next start, with room, prepares all.
TEST_F(CorvoProgramTest, AFirstStartThatCannotUnpackSaysSoInOneLineAndTheNextStartRecovers) {
    requireBundle();
    const std::string script = home() + "/ok.txt";
    std::ofstream(script) << "1 tap 514 583\n"; // OK to the microphone question; the preparation follows
    const std::string command = "trap '' XFSZ && ulimit -f 16 && CORVO_HOME='" + home() + "/app' CORVO_BUNDLE= '" +
                                CORVO_PROGRAM + "' --headless --script '" + script + "' --seconds 10 > '" + home() +
                                "/full.txt' 2>&1";
    const int status = std::system(("sh -c \"" + command + "\"").c_str());
    const std::string output = pf::readFileText(home() + "/full.txt").value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << output;
    std::size_t lines = 0;
    for (std::size_t at = output.find("[error] Corvo "); at != std::string::npos;
         at = output.find("[error] Corvo ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << output;
    EXPECT_NE(output.find("Corvo again"), std::string::npos) << output;
    EXPECT_FALSE(corvoProgramFs::exists(home() + "/app/tmp/Extract7z"));
    EXPECT_FALSE(corvoProgramFs::exists(home() + "/app/Documents/Animations/AnimationsCorvoIpad"));

    const ProgramRun next = runProgram({"--headless", "--script", script, "--seconds", "3"});
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(corvoProgramFs::is_directory(home() + "/app/Documents/Animations/AnimationsCorvoIpad"));
}

// One folder serves one run: a second start on a folder in use says so and writes nothing there, and
// a check beforehand says the same, so a wrapper script makes nothing for a run that cannot start.
TEST_F(CorvoProgramTest, ASecondRunOrItsCheckOnAFolderInUseExitsWithoutWriting) {
    requireBundle();
    const std::string app = home() + "/app";
    for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        corvoProgramFs::create_directories(app + "/" + folder);
    const int held = ::open((app + "/corvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto listing = [&] {
        std::vector<std::string> entries;
        for (const auto& e : corvoProgramFs::recursive_directory_iterator(app))
            entries.push_back(e.path().string() + " " + std::to_string(e.is_regular_file() ? e.file_size() : 0));
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = listing();
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "check" : "run");
        std::vector<std::string> args{"--headless", "--seconds", "1"};
        if (check)
            args.insert(args.begin(), "--check");
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Corvo already runs on CORVO_HOME (" + app + ")"), std::string::npos) << run.output;
        EXPECT_EQ(listing(), before);
    }
    ::close(held);
    // Once the first run is over the folder is free again.
    EXPECT_EQ(runProgram({"--check", "--headless", "--seconds", "0.2"}).status, 0);
    EXPECT_EQ(runProgram({"--headless", "--seconds", "0.2"}).status, 0);
}

TEST_F(CorvoProgramTest, ASecondStartLoadsNoneOfTheLibrariesItDoesNotUse) {
    requireBundle();
    const std::string firstStart = home() + "/first-start.txt";
    std::ofstream(firstStart) << "1 tap 514 583\n"
                                 "2 drag 384 480 384 20 0.5\n"
                                 "3 tap 384 669\n"
                                 "4.5 tap 508 617\n";
    ASSERT_EQ(runProgram({"--headless", "--seconds", "6", "--script", firstStart}).status, 0);

    const std::string log = home() + "/ld";
    corvoProgramFs::create_directories(log);
    const ProgramRun second =
        runProgram({"--headless", "--seconds", "0.5"}, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log + "/files"});
    ASSERT_EQ(second.status, 0) << second.output;
    std::string loaded;
    for (const auto& entry : corvoProgramFs::directory_iterator(log))
        loaded += pf::readFileText(entry.path().string()).value_or("");
    ASSERT_NE(loaded.find("libcairo"), std::string::npos) << "LD_DEBUG wrote nothing";
    for (const char* library : {"libSDL2", "libavcodec", "libcorvo_media", "libcorvo_webkit", "libcorvo_notify"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " was loaded";
}

// Waits (in wall time, at most `seconds`) until `dir` holds `name`, or the process `pid` has ended.
bool corvoProgramWaitForFile(const std::string& dir, const std::string& name, pid_t pid, double seconds) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0)
        return false;
    inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto running = [pid] {
        siginfo_t info{};
        return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    bool found = false;
    while (!(found = corvoProgramFs::exists(dir + "/" + name)) && std::chrono::steady_clock::now() < deadline &&
           running()) {
        pollfd ready{watch, POLLIN, 0};
        poll(&ready, 1, 1000); // a second at most: the process may end without writing anything
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
    }
    ::close(watch);
    return found;
}

// A window run stopped by Ctrl-C, SIGTERM or a closed terminal ends as a headless run does: 128 + the signal and a line
// saying where it stopped, not as if it had ended by itself.
class CorvoProgramWindowSignalTest : public CorvoProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(CorvoProgramWindowSignalTest, EndsTheRunAsStoppedBySignal) {
    requireBundle();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "a window needs a display (the suite runs under xvfb-run)";
    std::ofstream(home() + "/script.txt") << "1 screenshot up.png\n900 quit\n";
    const std::string output = home() + "/output.txt";
    const pid_t pid = spawnCorvo({"--script", home() + "/script.txt"},
                                 {"CORVO_HOME=" + home() + "/app", "CORVO_BUNDLE=", "SDL_AUDIODRIVER=no-such-driver"},
                                 output, home(), true);
    ASSERT_NE(pid, 0);
    const bool up = corvoProgramWaitForFile(home(), "up.png", pid, 120);
    ::kill(pid, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string said = pf::readFileText(output).value_or("");
    ASSERT_TRUE(up) << said;
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam()) << said;
    EXPECT_NE(said.find("corvo: stopped by signal " + std::to_string(GetParam()) + " at "), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Signals, CorvoProgramWindowSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGINT ? "Interrupt" : info.param == SIGTERM ? "Terminate" : "HangUp";
                         });

// The X servers the process `parent` started.
std::vector<pid_t> corvoProgramXServersOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& p : corvo::test::runningProcesses())
        if (p.name == "Xvfb" && p.parent == parent)
            found.push_back(p.pid);
    return found;
}

// Ctrl-C in a terminal reaches the run's whole process group, the web engine's helpers and the X
// server it started with it: a run with a page up still ends as an interrupted run does, with
// 128 + the signal and no partial speaker file, and leaves no X server of its own behind.
TEST_F(CorvoProgramTest, AnInterruptOfTheWholeGroupWithAPageUpEndsTheRunAsInterrupted) {
    requireBundle();
    const std::string script = home() + "/page.txt";
    std::ofstream(script) << "1 tap 514 583\n"
                             "2 drag 384 480 384 20 0.5\n"
                             "3 tap 384 669\n"
                             "4.5 tap 508 617\n"
                             "7 tap 714 60\n"
                             "8.5 tap 384 609 # How to play: a web page\n"
                             "12 screenshot page.png\n"
                             "900 quit\n";
    // No display: the run starts an X server of its own, as on a server or in a plain terminal.
    const std::string output = home() + "/output.txt";
    const pid_t pid = spawnCorvo({"--headless", "--script", script, "--speaker", home() + "/s.wav"},
                                 {"CORVO_HOME=" + home() + "/app", "CORVO_BUNDLE=", "DISPLAY=", "WAYLAND_DISPLAY="},
                                 output, home(), true);
    ASSERT_NE(pid, 0);

    const bool shown = corvoProgramWaitForFile(home(), "page.png", pid, 240);
    const std::vector<pid_t> servers = corvoProgramXServersOf(pid);
    ::kill(-pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string said = pf::readFileText(output).value_or("");
    ASSERT_TRUE(shown) << said;
    EXPECT_EQ(servers.size(), 1u) << "the run started an X server of its own";
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT) << said;
    EXPECT_NE(said.find("corvo: stopped by signal 2"), std::string::npos) << said;
    for (const auto& entry : corvoProgramFs::directory_iterator(home()))
        EXPECT_NE(entry.path().filename().string().rfind("s.wav", 0), 0u) << entry.path() << " was left";
    for (const pid_t server : servers)
        EXPECT_FALSE(corvoProgramFs::exists("/proc/" + std::to_string(server)))
            << "the X server " << server << " was left";
    // Whatever is left of the run's group (the engine's helpers) goes with the test.
    ::kill(-pid, SIGKILL);
}

// The processes whose parent is `parent`, by pid, each with its name as the system shows it (cut to
// 15 characters).
std::map<pid_t, std::string> corvoProgramChildrenOf(pid_t parent) {
    std::map<pid_t, std::string> found;
    for (const auto& p : corvo::test::runningProcesses())
        if (p.parent == parent)
            found[p.pid] = p.name;
    return found;
}

// Whether the process `pid` has ended (a zombie no one reaps has ended too), waiting up to `seconds`.
bool corvoProgramProcessEnds(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
        const auto close = stat.rfind(')');
        if (stat.empty() || (close != std::string::npos && stat.find(" Z ", close) == close + 1))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        poll(nullptr, 0, 20);
    }
}

// The moments of a run's web engine start at which Ctrl-C comes: the private X server
// has just appeared, before the engine's first X connection; the engine's first helper process
// has just been started; its second.
struct EngineStartInterrupt {
    const char* name;
    int helpers; // the helper processes of the engine's that have appeared when the signal comes
    int signal;
};

class CorvoProgramEngineStartTest : public CorvoProgramTest,
                                    public ::testing::WithParamInterface<EngineStartInterrupt> {};

// Ctrl-C in a terminal reaches the run's whole group while the web engine is still starting its
// helpers: the run ends as an interrupted run does (128 + the signal, no partial speaker file), not
// with the engine taking a helper that never reported for a crash, and no X server it started
// outlives it.
TEST_P(CorvoProgramEngineStartTest, AnInterruptAtAnyMomentOfTheEnginesStartEndsTheRunAsInterrupted) {
    requireBundle();
    const pid_t pid = spawnCorvo(
        {"--headless", "--script", corvo::test::sourcePath("scripts/info.txt"), "--speaker", home() + "/s.wav"},
        {"CORVO_HOME=" + home() + "/app", "CORVO_BUNDLE=", "DISPLAY=", "WAYLAND_DISPLAY="}, home() + "/output.txt",
        home(), true);
    ASSERT_NE(pid, 0);
    // Watched closely, in wall time, until the moment comes or the run has ended.
    pid_t server = 0;
    int helpers = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (std::chrono::steady_clock::now() < deadline) {
        server = 0;
        helpers = 0;
        for (const auto& [child, name] : corvoProgramChildrenOf(pid)) {
            if (name == "Xvfb")
                server = child;
            else if (name.rfind("WebKit", 0) == 0)
                ++helpers;
        }
        siginfo_t info{};
        if ((server && helpers >= GetParam().helpers) ||
            waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
            break;
        poll(nullptr, 0, 2);
    }
    ::kill(-pid, GetParam().signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string said = pf::readFileText(home() + "/output.txt").value_or("");
    ASSERT_NE(server, 0) << "the run started no X server of its own\n" << said;
    EXPECT_GE(helpers, GetParam().helpers) << said;
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signal) << said;
    EXPECT_NE(said.find("corvo: stopped by signal " + std::to_string(GetParam().signal)), std::string::npos) << said;
    for (const auto& entry : corvoProgramFs::directory_iterator(home()))
        EXPECT_NE(entry.path().filename().string().rfind("s.wav", 0), 0u) << entry.path() << " was left";
    EXPECT_TRUE(corvoProgramProcessEnds(server, 10 * corvo::test::kSlowBuildFactor))
        << "the X server " << server << " was left";
    // Whatever is left of the run's group (the engine's helpers) goes with the test.
    ::kill(-pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Moments, CorvoProgramEngineStartTest,
                         ::testing::Values(EngineStartInterrupt{"XServerAppeared", 0, SIGINT},
                                           EngineStartInterrupt{"FirstHelperStarted", 1, SIGINT},
                                           EngineStartInterrupt{"SecondHelperStarted", 2, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A helper of the engine's still starting when Ctrl-C ends the run would find the private display gone
// and say so after the run's last line: the engine's helpers end before its display does. Here the
// helper is held (stopped the moment it appears) and the X server is a stand-in before the real one
// that notes, when told to end, whether that helper is still there.
TEST_F(CorvoProgramTest, AnInterruptedRunEndsTheEnginesHelpersBeforeItsDisplay) {
    requireBundle();
    const std::string real = "/usr/bin/Xvfb", bin = home() + "/bin", helperFile = home() + "/helper.pid",
                      report = home() + "/report.txt";
    if (!corvoProgramFs::exists(real))
        GTEST_SKIP() << "no " << real;
    corvoProgramFs::create_directories(bin);
    std::ofstream(bin + "/Xvfb") << "#!/bin/sh\n'" << real << "' \"$@\" &\nserver=$!\n"
                                 << "trap 'h=$(cat \"" << helperFile << "\" 2>/dev/null); "
                                 << "s=$(sed \"s/.*) //\" \"/proc/$h/stat\" 2>/dev/null | cut -c1); "
                                 << "[ -n \"$h\" ] && [ -n \"$s\" ] && [ \"$s\" != Z ] && echo \"$h is there\" >>\""
                                 << report << "\"; kill $server' TERM\nwait $server\n";
    corvoProgramFs::permissions(bin + "/Xvfb", corvoProgramFs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const pid_t pid = spawnCorvo({"--headless", "--script", corvo::test::sourcePath("scripts/info.txt")},
                                 {"CORVO_HOME=" + home() + "/app", "CORVO_BUNDLE=", "DISPLAY=", "WAYLAND_DISPLAY=",
                                  "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")},
                                 home() + "/output.txt", home(), true);
    ASSERT_NE(pid, 0);
    pid_t helper = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!helper && std::chrono::steady_clock::now() < deadline) {
        for (const auto& [child, name] : corvoProgramChildrenOf(pid))
            if (name.rfind("WebKitWebProces", 0) == 0 && ::kill(child, SIGSTOP) == 0)
                helper = child;
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
            break;
        poll(nullptr, 0, 1);
    }
    if (helper)
        std::ofstream(helperFile) << helper << "\n";
    ::kill(-pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (helper)
        ::kill(helper, SIGCONT);
    const std::string said = pf::readFileText(home() + "/output.txt").value_or("");
    ASSERT_NE(helper, 0) << "no helper of the engine's appeared\n" << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << said;
    EXPECT_EQ(pf::readFileText(report).value_or(""), "") << "the display was ended under a helper";
    ::kill(-pid, SIGKILL);
}

// The social network's sign-on return, as scripts/signon-demo shows it: a first run records and
// chooses Facebook, whose sign-in leaves the app; the app is then launched with the network's return
// URL and, with no touch, the sharing screen comes back and the flow that left publishes.
TEST_F(CorvoProgramTest, ASignOnReturnReopensSharingAndTheFlowThatLeftPublishes) {
    requireBundle();
    std::mutex mutex;
    std::vector<std::string> requests;
    corvo::test::LocalHttpServer peer;
    peer.server().Get("/me/permissions", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        requests.push_back("GET /me/permissions token=" + req.get_param_value("access_token"));
        res.set_content(R"({"data":[{"permission":"publish_actions","status":"granted"}]})", "application/json");
    });
    peer.server().Post("/me/videos", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        std::string token = req.get_param_value("access_token");
        if (req.is_multipart_form_data() && req.has_file("access_token"))
            token = req.get_file_value("access_token").content;
        requests.push_back("POST /me/videos token=" + token);
        res.set_content(R"({"id":"10001"})", "application/json");
    });
    peer.server().set_error_handler([](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("{}", "application/json");
    });
    peer.start();
    const std::string script = pf::readFileText(corvo::test::sourcePath("scripts/signon.txt")).value_or("");
    const auto split = script.find("# ---- the sign-on return");
    ASSERT_NE(split, std::string::npos);
    const std::string out = home() + "/signon";
    corvoProgramFs::create_directories(out + "/home/Library");
    auto part = [&](const std::string& name, std::string text) {
        for (std::size_t at = 0; (at = text.find("screenshot ", at)) != std::string::npos; at += 11)
            text.insert(at + 11, out + "/");
        pf::writeFileAtomically(out + "/" + name, text);
        return out + "/" + name;
    };
    const std::vector<std::string> env{"CORVO_HOME=" + out + "/home", "CORVO_PRIMARY_HOST=" + peer.hostAndPort(),
                                       "CORVO_FACEBOOK_GRAPH_URL=" + peer.url(""),
                                       "CORVO_FACEBOOK_VIDEO_URL=" + peer.url("")};
    const std::string accounts = out + "/home/Library/accounts.json";

    pf::writeFileAtomically(accounts, std::string(R"({"apps": ["fb"], "facebook": {"login": "outside"}})"));
    ProgramRun run = runProgram({"--headless", "--script", part("leave.txt", script.substr(0, split))}, env);
    ASSERT_EQ(run.status, 0) << run.output;
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(requests.empty()) << "nothing is published before the sign-in returns";
    }

    pf::writeFileAtomically(accounts, std::string(R"({"apps": ["fb"]})"));
    run = runProgram({"--headless", "--script", part("return.txt", script.substr(split)), "--url",
                      "fb172394810582736://authorize#access_token=returned-token&expires_in=5184000"
                      "&granted_scopes=publish_actions"},
                     env);
    ASSERT_EQ(run.status, 0) << run.output;
    std::lock_guard lock(mutex);
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /me/permissions token=returned-token",
                                                  "POST /me/videos token=returned-token"}))
        << "the flow that left goes on publishing with the returned token";
    for (const char* shot : {"4-reopened.png", "5-sharing.png", "6-scene.png", "7-poked.png"})
        EXPECT_TRUE(corvoProgramFs::exists(out + "/" + shot)) << shot;
}

// A file of the user's where the outbox would be made is met when the mail is written: the run starts, the
// video is saved, the mail fails with an alert, and the run goes on to the end of its script.
TEST_F(CorvoProgramTest, AMailThatCannotBeWrittenIsSaidAndTheRunGoesOnToItsEnd) {
    requireBundle();
    const std::string app = home() + "/app", out = home() + "/shots";
    corvoProgramFs::create_directories(app);
    corvoProgramFs::create_directories(out);
    ASSERT_TRUE(pf::writeFileAtomically(app + "/Outbox", std::string("not a folder\n")));
    std::string script = pf::readFileText(corvo::test::sourcePath("scripts/share.txt")).value_or("");
    ASSERT_FALSE(script.empty());
    // The screenshot that shows the alert comes once the alert shows.
    const std::size_t shot = script.find("screenshot shared.png");
    ASSERT_NE(shot, std::string::npos);
    const std::size_t line = script.rfind('\n', shot) + 1;
    script.insert(line, script.substr(line, script.find(' ', line) - line) + " wait 60 was not sent\n");
    for (std::size_t at = 0; (at = script.find("screenshot ", at)) != std::string::npos; at += 11)
        script.insert(at + 11, out + "/");
    ASSERT_TRUE(pf::writeFileAtomically(home() + "/share.txt", script));
    const ProgramRun run = runProgram({"--headless", "--script", home() + "/share.txt"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pf::readFileText(app + "/Outbox"), "not a folder\n");
    EXPECT_NE(run.output.find("The mail was not written: cannot make the folder " + app +
                              "/Outbox: it is a file, not a folder"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(corvoProgramFs::exists(app + "/Pictures/Corvo")
                  ? std::distance(corvoProgramFs::directory_iterator(app + "/Pictures/Corvo"),
                                  corvoProgramFs::directory_iterator())
                  : 0,
              1)
        << "the video saved before the mail";
    // Once the alert's text shows, its card (light grey, in the middle of the screen) is up.
    const auto shared = pf::Image::fromFile(out + "/shared.png");
    ASSERT_TRUE(shared) << run.output;
    const auto grey = [&shared](int x, int y) {
        const std::uint8_t* p = shared->pixels() + (std::size_t(y) * std::size_t(shared->pixelWidth()) + x) * 4;
        return p[0] == 245 && p[1] == 245 && p[2] == 245;
    };
    EXPECT_TRUE(grey(180, 390) && grey(588, 636)) << "no alert on the mail's failure";
    EXPECT_TRUE(corvoProgramFs::exists(out + "/scene.png")) << "the script's last screenshot";
}

// After a run against a backend whose grid time has milliseconds, every property list the app keeps is
// one a standard reader of the format takes (Python's plistlib), and at the next start the cached grid
// announced at launch is of the time kept: not fresh.
TEST_F(CorvoProgramTest, EveryPropertyListReadsElsewhereAndTheCachedGridIsNotFreshAtTheNextStart) {
    requireBundle();
    corvo::test::LocalHttpServer backend;
    backend.server().Post("/rest/brindleKin/.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"gts": "1765000000123", "activeEventGroups": ["promo-main", "promo-data"]})",
                        "application/json");
    });
    // The events stay queued, where the test reads them.
    backend.server().Post("/rest/data/.*", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    backend.start();
    const std::string app = home() + "/app";
    const std::vector<std::string> env{"CORVO_HOME=" + app, "CORVO_PRIMARY_HOST=" + backend.hostAndPort(),
                                       "CORVO_FALLBACK_HOST=" + backend.hostAndPort()};
    // The "data-ok" events queued, each with whether its grid was fresh.
    const auto dataOk = [&app] {
        std::vector<long long> fresh;
        const auto queue = pf::PropertyList::readFile(app + "/Documents/y4er.plist");
        if (queue)
            for (const auto& event : (*queue)["er"]["ea"].asArray())
                if (event["eid"].asString() == "data-ok")
                    fresh.push_back(event["kParams"]["p3"].asInteger(-1));
        return fresh;
    };
    const std::string first = home() + "/first.txt", next = home() + "/next.txt";
    std::ofstream(first) << "1 tap 514 583\n"
                            "2 drag 384 480 384 20 0.5\n"
                            "3 tap 384 669\n"
                            "4.5 tap 508 617\n"
                            "10 quit\n";
    std::ofstream(next) << "5 quit\n";

    ProgramRun run = runProgram({"--headless", "--script", first}, env);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto firstRun = dataOk();
    ASSERT_FALSE(firstRun.empty());
    EXPECT_EQ(firstRun[0], 1) << "the first grid downloaded is fresh";
    const std::string out = home() + "/plists.txt";
    const std::string reader = "import pathlib, plistlib, sys\n"
                               "for p in sorted(pathlib.Path(sys.argv[1]).rglob('*.plist*')):\n"
                               "    try:\n"
                               "        plistlib.load(open(p, 'rb'))\n"
                               "        print('read', p.name)\n"
                               "    except Exception as e:\n"
                               "        print('refused', p, repr(e))\n";
    const int status = std::system(("python3 -c \"" + reader + "\" '" + app + "' >'" + out + "' 2>&1").c_str());
    const std::string said = pf::readFileText(out).value_or("");
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find("refused"), std::string::npos) << said;
    for (const char* plist : {"y4er.plist", "com.y4vontal.corvo.plist", "com.y4vontal.corvo.plist.lastgood"})
        EXPECT_NE(said.find(std::string("read ") + plist + "\n"), std::string::npos) << said;

    run = runProgram({"--headless", "--script", next}, env);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto both = dataOk();
    ASSERT_GT(both.size(), firstRun.size()) << "the next start announces its cached grid";
    for (std::size_t i = firstRun.size(); i < both.size(); ++i)
        EXPECT_EQ(both[i], 0) << "grid " << i - firstRun.size() + 1 << " of the next start is of the time kept";
}

// Sends `signal` to the run `pid` and waits for its end: how long the end took (wall time) and what the
// run said, having checked that it ended as a run stopped by that signal does.
std::pair<double, std::string> corvoProgramStopBySignal(pid_t pid, int signal, const std::string& output) {
    ::kill(pid, signal);
    const auto sent = std::chrono::steady_clock::now();
    int status = 0;
    const bool reaped = waitpid(pid, &status, 0) == pid;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    std::string said = pf::readFileText(output).value_or("");
    EXPECT_TRUE(reaped);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << "status " << status << "\n" << said;
    EXPECT_NE(said.find("corvo: stopped by signal " + std::to_string(signal)), std::string::npos) << said;
    return {took, said};
}

// Ctrl-C at any moment of a phone's first start (its frames unpacked, then made half size) is answered
// at once: the tasks are called off, not waited for, and the run ends as an interrupted one does, its
// speaker file not written; a closed terminal (SIGHUP) ends it the same way.
struct FirstStartInterrupt {
    const char* name;
    const char* workFolder; // in the app's tmp folder: there once that part of the first start has begun
    int signal;
};

class CorvoProgramFirstStartInterruptTest : public CorvoProgramTest,
                                            public ::testing::WithParamInterface<FirstStartInterrupt> {};

TEST_P(CorvoProgramFirstStartInterruptTest, EndsAtOnceAsInterrupted) {
    requireBundle();
    const std::string script = home() + "/phone.txt";
    std::ofstream(script) << "1 tap 250 300 # OK to the microphone question on the phone's screen\n"
                             "900 quit\n";
    const std::string app = home() + "/app";
    ASSERT_TRUE(pf::createDirectories(app + "/tmp"));
    const std::string output = home() + "/output.txt";
    const pid_t pid =
        spawnCorvo({"--headless", "--device", "phone", "--script", script, "--speaker", home() + "/s.wav"},
                   {"CORVO_HOME=" + app, "CORVO_BUNDLE="}, output, home());
    ASSERT_NE(pid, 0);
    const bool begun = corvoProgramWaitForFile(app + "/tmp", GetParam().workFolder, pid, 240);
    const auto [took, said] = corvoProgramStopBySignal(pid, GetParam().signal, output);
    ASSERT_TRUE(begun) << said;
    // The unpacking called off says its cancel's number, as any cancelled unpacking does; nothing else.
    const std::string cancelled = "\nERROR #1000\n";
    std::string failures = said;
    for (auto at = failures.find(cancelled); at != std::string::npos; at = failures.find(cancelled))
        failures.erase(at, cancelled.size());
    for (const char* failure : {"[error]", "ERROR"})
        EXPECT_EQ(failures.find(failure), std::string::npos) << "a called-off task is no failure to tell\n" << said;
    for (const auto& entry : corvoProgramFs::directory_iterator(home()))
        EXPECT_NE(entry.path().filename().string().rfind("s.wav", 0), 0u) << entry.path() << " was left";
    // A task left running holds the exit for the queues' 5 s; the bound stays below that and leaves a
    // machine whose every core is shared three ways (and a slow build) room for an exit at once.
    EXPECT_LT(took, 4.0 * corvo::test::kSlowBuildFactor) << said;
}

// Ctrl-C while the recording is saved to Photos is answered at once as well: the app's end calls the
// video's export off, and the export's wait for the main loop, which runs no more, is let go.
TEST_F(CorvoProgramTest, AnInterruptDuringTheVideosExportEndsAtOnce) {
    requireBundle();
    const std::string script = home() + "/share.txt";
    std::ofstream(script) << "1 tap 514 583\n"
                             "2 drag 384 480 384 20 0.5\n"
                             "3 tap 384 669\n"
                             "4.5 tap 508 617\n"
                             "7 tap 60 60 # record\n"
                             "8 tap 350 330\n"
                             "40 tap 60 60 # stop: the sharing screen opens\n"
                             "42 tap 384 398 # Photos: the export begins\n"
                             "900 quit\n";
    const std::string app = home() + "/app", output = home() + "/output.txt";
    const pid_t pid =
        spawnCorvo({"--headless", "--script", script}, {"CORVO_HOME=" + app, "CORVO_BUNDLE="}, output, home());
    ASSERT_NE(pid, 0);
    // The export's file is made as it begins; the frames follow for a while.
    const std::string video = app + "/Library/Caches/y4arc/AR_Video.mp4";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    siginfo_t info{};
    while (!corvoProgramFs::exists(video) && std::chrono::steady_clock::now() < deadline &&
           waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
        poll(nullptr, 0, 5);
    const bool begun = corvoProgramFs::exists(video);
    const auto [took, said] = corvoProgramStopBySignal(pid, SIGINT, output);
    ASSERT_TRUE(begun) << said;
    EXPECT_EQ(said.find("export failed"), std::string::npos) << "an export called off is no failure to tell\n" << said;
    // Called off, the export removes its unfinished file before the exit goes on; one left running would
    // have held the exit for the queues' 5 s and then been left behind with its file. An exit that took that
    // long says nothing either way: a machine busy enough may not give the called-off export its turn.
    if (took < 5.0) {
        EXPECT_FALSE(corvoProgramFs::exists(video)) << "the export was not called off\n" << said;
    }
    // Below the queues' 5 s, with room for a machine whose every core is shared three ways (and a
    // slow build).
    EXPECT_LT(took, 4.0 * corvo::test::kSlowBuildFactor) << said;
}

INSTANTIATE_TEST_SUITE_P(Moments, CorvoProgramFirstStartInterruptTest,
                         ::testing::Values(FirstStartInterrupt{"Unpacking", "Extract7z", SIGINT},
                                           FirstStartInterrupt{"MakingHalfSizeFrames", "AnimLowRes", SIGINT},
                                           FirstStartInterrupt{"HangUpWhileUnpacking", "Extract7z", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvo
