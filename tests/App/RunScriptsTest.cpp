// The run scripts as a user starts them: a command line they cannot use is refused before anything
// is installed or built, and a run leaves TMPDIR as it found it but for the run folder it names,
// without the frames the first start unpacked there.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "support/FolderAcl.h"
#include "support/OtherUser.h"
#include "support/Processes.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

extern char** environ;

namespace corvo {
namespace {

namespace runScriptsFs = std::filesystem;

struct RunScriptsResult {
    int status = -1;
    std::string out, err;
};

class RunScriptsTest : public corvo::test::TestEnv {
protected:
    // The build the tests were made in: the scripts find the programs there.
    static std::string buildFolder() { return runScriptsFs::path(CORVO_PROGRAM).parent_path().parent_path().string(); }
    // Runs a script of scripts/ with the given environment settings ("NAME=value") in a clean
    // environment for the app's own settings, from the folder `in` (the test's folder when empty).
    RunScriptsResult runScript(const std::string& script, const std::string& arguments,
                               const std::vector<std::string>& env, const std::string& in = {}) {
        const std::string out = home() + "/out.txt", err = home() + "/err.txt";
        std::string command = "cd '" + (in.empty() ? home() : in) +
                              "' && env -u CORVO_HOME -u CORVO_RUN_DIR -u CORVO_BUNDLE -u DISPLAY -u WAYLAND_DISPLAY";
        for (const auto& e : env)
            command += " '" + e + "'";
        command += " '" + corvo::test::sourcePath("scripts/" + script) + "' " + arguments + " >'" + out + "' 2>'" +
                   err + "' </dev/null";
        const int status = std::system(command.c_str());
        RunScriptsResult run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = pf::readFileText(out).value_or("");
        run.err = pf::readFileText(err).value_or("");
        return run;
    }
    // Runs argv in a process group of its own with Ctrl-C's signal handled as in a terminal, so a
    // stand-in that signals its group (kill -INT 0) plays the terminal's Ctrl-C.
    RunScriptsResult runInItsOwnGroup(std::vector<std::string> argv) {
        const std::string out = home() + "/out.txt", err = home() + "/err.txt";
        RunScriptsResult run;
        const pid_t pid = corvo::test::spawnAsTerminalJob(std::move(argv), {}, out, err, true);
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = pf::readFileText(out).value_or("");
        run.err = pf::readFileText(err).value_or("");
        return run;
    }
    // A build folder whose program is a shell stand-in with the given body.
    std::string fakeBuild(const std::string& body) {
        const std::string fake = home() + "/fake-build";
        runScriptsFs::create_directories(fake + "/app");
        std::ofstream(fake + "/app/corvo") << "#!/bin/sh\n" << body;
        runScriptsFs::permissions(fake + "/app/corvo", runScriptsFs::perms::owner_all);
        return fake;
    }
    // A folder of stand-in commands, first on PATH, each a shell body.
    std::string standIns(const std::vector<std::pair<std::string, std::string>>& commands) {
        const std::string bin = home() + "/bin";
        runScriptsFs::create_directories(bin);
        for (const auto& [command, body] : commands) {
            std::ofstream(bin + "/" + command) << "#!/bin/sh\n" << body;
            runScriptsFs::permissions(bin + "/" + command, runScriptsFs::perms::owner_all);
        }
        return bin;
    }
    // A tree of its own for scripts/fuzz (home()/repo): the script, its targets' list, an install step
    // with nothing to do, and a configured fuzz build (home()/build-fuzz) whose programs the test writes.
    std::string fuzzTree(const std::string& targets) {
        const std::string repo = home() + "/repo", build = home() + "/build-fuzz";
        for (const std::string& folder : {repo + "/scripts", repo + "/fuzz", build + "/fuzz"})
            runScriptsFs::create_directories(folder);
        runScriptsFs::copy_file(corvo::test::sourcePath("scripts/fuzz"), repo + "/scripts/fuzz");
        std::ofstream(repo + "/scripts/install-deps") << "#!/bin/sh\nexit 0\n";
        runScriptsFs::permissions(repo + "/scripts/install-deps", runScriptsFs::perms::owner_all);
        std::ofstream(repo + "/fuzz/targets.txt") << targets;
        std::ofstream(build + "/CMakeCache.txt");
        return repo;
    }
    static std::vector<std::string> entriesOf(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : runScriptsFs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

struct RunScriptsRefusal {
    const char* name;
    const char* arguments;
    const char* says;
    bool usersRunFolder = false; // CORVO_RUN_DIR names a folder of the user's files
};

class RunScriptsRefusalTest : public RunScriptsTest, public ::testing::WithParamInterface<RunScriptsRefusal> {};

TEST_P(RunScriptsRefusalTest, ARunRefusesItBeforeInstallingOrBuilding) {
    const std::string build = home() + "/build";
    // A stand-in cmake, so a run that goes too far fails at once rather than building the app.
    runScriptsFs::create_directories(home() + "/bin");
    std::ofstream(home() + "/bin/cmake") << "#!/bin/sh\necho cmake was run\nexit 1\n";
    runScriptsFs::permissions(home() + "/bin/cmake", runScriptsFs::perms::owner_all);
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {"CORVO_BUILD_DIR=" + build,
                                    "PATH=" + home() + "/bin:" + (path ? path : "/usr/bin:/bin")};
    const std::string runFolder = home() + "/mine";
    if (GetParam().usersRunFolder) {
        runScriptsFs::create_directories(runFolder);
        std::ofstream(runFolder + "/notes.txt") << "mine\n";
        env.push_back("CORVO_RUN_DIR=" + runFolder);
    }
    const RunScriptsResult run = runScript("run", GetParam().arguments, env);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(run.out, "") << "nothing was installed, configured or built";
    EXPECT_EQ(run.err.rfind("run: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_FALSE(pf::fileExists(build));
    if (GetParam().usersRunFolder) {
        EXPECT_FALSE(pf::fileExists(runFolder + "/.corvo-run-folder"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RunScriptsRefusalTest,
    ::testing::Values(RunScriptsRefusal{"UnknownOption", "--bogus", "unknown option '--bogus'"},
                      RunScriptsRefusal{"MissingValue", "--headless --mic", "option --mic needs a value"},
                      RunScriptsRefusal{"EmptyValue", "--seconds ''", "option --seconds needs a value"},
                      RunScriptsRefusal{"EmptyInlineValue", "--headless --script=", "option --script needs a value"},
                      RunScriptsRefusal{"StrayArgument", "hello.wav", "unexpected argument 'hello.wav'"},
                      // The values the program would refuse, in its words.
                      RunScriptsRefusal{"UnknownDevice", "--device watch",
                                        "run: unknown device 'watch' (use tablet, phone, retina-phone or tall-phone)"},
                      RunScriptsRefusal{"UnknownDeviceInline", "--headless --device=watch", "unknown device 'watch'"},
                      RunScriptsRefusal{"NoSeconds", "--seconds 0",
                                        "run: --seconds needs a positive number of seconds up to 86400 (a day), "
                                        "not '0'"},
                      RunScriptsRefusal{"SecondsPastADay", "--seconds=86400.5", "not '86400.5'"},
                      RunScriptsRefusal{"SecondsNotANumber", "--seconds 5s", "not '5s'"},
                      RunScriptsRefusal{"MissingScript", "--script nosuch.txt",
                                        "run: cannot read the script nosuch.txt: No such file or directory"},
                      RunScriptsRefusal{"ScriptIsAFolder", "--script .", "cannot read the script .: it is a folder"},
                      RunScriptsRefusal{"UsersRunFolder", "--headless", "already holds files", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunScriptsTest, APlayRunLeavesItsRunFolderAloneInTmpdirWithoutTheUnpackedFrames) {
    if (!runScriptsFs::exists(buildFolder() + "/Resources/AnimationsCorvoIpad.7z"))
        GTEST_SKIP() << "the bundle has not been generated";
    const std::string tmp = home() + "/tmp";
    runScriptsFs::create_directories(tmp);
    const std::string script = home() + "/first-start.txt";
    std::ofstream(script) << "1 tap 514 583\n"
                             "2 drag 384 480 384 20 0.5\n"
                             "3 tap 384 669\n"
                             "4.5 tap 508 617\n"
                             "5 screenshot scene.png\n"
                             "6 quit\n";
    const RunScriptsResult run =
        runScript("play", "'" + script + "'", {"TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + buildFolder()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::vector<std::string> left;
    for (const auto& entry : runScriptsFs::directory_iterator(tmp))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u) << "TMPDIR holds more than the run folder";
    EXPECT_EQ(left[0].rfind("corvo-play-", 0), 0u) << left[0];
    const std::string folder = tmp + "/" + left[0];
    EXPECT_TRUE(pf::fileExists(folder + "/scene.png"));
    EXPECT_TRUE(runScriptsFs::is_directory(folder + "/home/Library/Preferences")) << "the app's folder stays";
    EXPECT_FALSE(pf::fileExists(folder + "/home/Documents/Animations"));
    EXPECT_FALSE(pf::fileExists(folder + "/home/Documents/Sounds"));
}

// An app folder the caller names keeps its preferences, but the frames the run's first start
// unpacked there go with the run, so runs that each make a folder do not pile up. Empty folders
// there are the user's: what the run unpacks into them goes, and they stay.
TEST_F(RunScriptsTest, APlayRunInAGivenAppFolderDropsTheFramesItUnpacked) {
    if (!runScriptsFs::exists(buildFolder() + "/Resources/AnimationsCorvoIpad.7z"))
        GTEST_SKIP() << "the bundle has not been generated";
    const std::string tmp = home() + "/tmp", given = home() + "/given";
    runScriptsFs::create_directories(tmp);
    runScriptsFs::create_directories(given + "/Documents/Animations");
    runScriptsFs::create_directories(given + "/Documents/Sounds");
    const std::string script = home() + "/first-start.txt";
    std::ofstream(script) << "1 tap 514 583\n2 screenshot start.png\n3 quit\n";
    const RunScriptsResult run = runScript(
        "play", "'" + script + "'", {"TMPDIR=" + tmp, "CORVO_HOME=" + given, "CORVO_BUILD_DIR=" + buildFolder()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(runScriptsFs::is_directory(given + "/Library/Preferences"));
    EXPECT_TRUE(runScriptsFs::is_empty(given + "/Documents/Animations"));
    EXPECT_TRUE(runScriptsFs::is_empty(given + "/Documents/Sounds"));
}

// A run folder the user names is never emptied: one that holds what no run made, or that cannot be
// read, is refused before anything is written there; a new, empty or earlier run's folder is taken.
// Names beginning with '-' are names, never options.
TEST_F(RunScriptsTest, AScriptTakesOnlyARunFolderOfItsOwn) {
    const std::string outside = home() + "/outside.txt";
    std::ofstream(outside) << "keep\n";
    struct Case {
        const char* folder; // in the test's folder, where the script runs
        std::function<void(const std::string&)> make;
        int status;
    };
    const auto withUsersFile = [](const std::string& f) {
        runScriptsFs::create_directories(f + "/home");
        std::ofstream(f + "/home/notes.txt") << "mine\n";
    };
    const auto emptyWithMode = [](mode_t mode) {
        return [mode](const std::string& f) {
            runScriptsFs::create_directories(f);
            ::chmod(f.c_str(), mode);
        };
    };
    std::vector<Case> cases = {
        {"new", [](const std::string&) {}, 0},
        {"new/below/a-new-one", [](const std::string&) {}, 0},
        {"empty", emptyWithMode(0755), 0},
        // Others may put there what the scripts would then read back as their own.
        {"others-may-write", emptyWithMode(0777), 2},
        {"shared-like-tmp", emptyWithMode(01777), 2},
        {"earlier-run",
         [](const std::string& f) {
             runScriptsFs::create_directories(f + "/home");
             std::ofstream(f + "/.corvo-run-folder");
             std::ofstream(f + "/home/old.txt") << "old\n";
         },
         0},
        {"users-files", withUsersFile, 2},
        {"a-file", [](const std::string& f) { std::ofstream(f) << "mine\n"; }, 2},
        {"planted-marker",
         [&](const std::string& f) {
             runScriptsFs::create_directories(f);
             runScriptsFs::create_symlink(outside, f + "/.corvo-run-folder");
         },
         2},
        {"--ignore=*", withUsersFile, 2},
        {"-d", emptyWithMode(0700), 0},
        {"-new", [](const std::string&) {}, 0},
        // A folder in a folder others may write in could be exchanged for one of theirs after the check;
        // a sticky one lets no one else move what is the user's.
        {"open/new", [&](const std::string&) { emptyWithMode(0777)(home() + "/open"); }, 2},
        {"sticky/new", [&](const std::string&) { emptyWithMode(01777)(home() + "/sticky"); }, 0},
        // A link of the user's own is followed once: the folder it leads to is the one taken.
        {"own-link",
         [&](const std::string& f) {
             emptyWithMode(0700)(home() + "/linked");
             runScriptsFs::create_symlink(home() + "/linked", f);
         },
         0},
    };
    // An ACL entry of another user's that may write opens the folder as its bits would; one that only
    // reads does not.
    runScriptsFs::create_directories(home() + "/acl-probe");
    if (corvo::test::setFolderAcl(home() + "/acl-probe", 65534, 5, false)) {
        const auto withAcl = [&](std::uint16_t perms, bool inherited) {
            return [=](const std::string& f) {
                emptyWithMode(0700)(f);
                ASSERT_TRUE(corvo::test::setFolderAcl(f, 65534, perms, inherited));
            };
        };
        cases.push_back({"acl-lets-another-write", withAcl(7, false), 2});
        cases.push_back({"acl-lets-new-files-be-written", withAcl(7, true), 2});
        cases.push_back({"acl-lets-another-read", withAcl(5, false), 0});
    }
    // Only root can give a folder away, or to a group of others; a group of the user's alone lets no one in.
    if (corvo::test::canGiveFilesAway()) {
        cases.push_back({"another-users",
                         [&](const std::string& f) {
                             emptyWithMode(0755)(f);
                             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
                         },
                         2});
        cases.push_back({"a-shared-group-may-write",
                         [&](const std::string& f) {
                             emptyWithMode(0775)(f);
                             ASSERT_EQ(::chown(f.c_str(), 0, 65534), 0);
                         },
                         2});
        cases.push_back({"another-users-folder/new",
                         [&](const std::string&) {
                             emptyWithMode(0755)(home() + "/another-users-folder");
                             ASSERT_EQ(::chown((home() + "/another-users-folder").c_str(), 65534, 65534), 0);
                         },
                         2});
        // A folder of root's is no end to the climb: one above it that others may write in, or another user's
        // (sticky or not, its owner may move what is in it), lets them exchange root's folder for one of theirs.
        const auto aboveRoots = [&](const char* above, uid_t owner, mode_t mode) {
            return [folder = home() + "/" + above, owner, mode](const std::string&) {
                runScriptsFs::create_directories(folder + "/roots");
                ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
                ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
            };
        };
        cases.push_back({"open-above/roots/new", aboveRoots("open-above", 0, 0777), 2});
        cases.push_back({"theirs-above/roots/new", aboveRoots("theirs-above", 65534, 0755), 2});
        cases.push_back({"sticky-theirs/roots/new", aboveRoots("sticky-theirs", 65534, 01777), 2});
        cases.push_back({"another-users-link",
                         [&](const std::string& f) {
                             emptyWithMode(0700)(home() + "/led-to");
                             runScriptsFs::create_symlink(home() + "/led-to", f);
                             ASSERT_EQ(::lchown(f.c_str(), 65534, 65534), 0);
                         },
                         2});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = home() + "/" + c.folder;
        c.make(folder);
        const bool existed = runScriptsFs::exists(runScriptsFs::symlink_status(folder));
        // A umask that lets the group write: what the script makes is still the user's alone.
        const std::string command = "cd '" + home() + "' && umask 002 && '" +
                                    corvo::test::sourcePath("scripts/own-folder") + "' demo '" + c.folder + "' >'" +
                                    home() + "/out.txt' 2>'" + home() + "/err.txt'";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
        const std::string said = pf::readFileText(home() + "/err.txt").value_or("");
        if (c.status == 0) {
            EXPECT_TRUE(runScriptsFs::is_regular_file(folder + "/.corvo-run-folder")) << said;
            struct stat taken {};
            EXPECT_EQ(::stat(folder.c_str(), &taken), 0);
            EXPECT_EQ(taken.st_mode & 022, 0u) << "others may write in " << folder;
            // The folder as the system finds it, through no link: the one name the run then uses.
            EXPECT_EQ(pf::readFileText(home() + "/out.txt").value_or(""),
                      runScriptsFs::canonical(folder).string() + "\n");
        } else {
            EXPECT_EQ(said.rfind("demo: " + std::string(c.folder), 0), 0u) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
            EXPECT_FALSE(runScriptsFs::is_regular_file(folder + "/.corvo-run-folder") &&
                         !runScriptsFs::is_symlink(folder + "/.corvo-run-folder"));
            EXPECT_EQ(runScriptsFs::exists(runScriptsFs::symlink_status(folder)), existed)
                << "a folder refused is not made";
        }
    }
    EXPECT_EQ(pf::readFileText(outside).value_or(""), "keep\n");
    EXPECT_EQ(pf::readFileText(home() + "/users-files/home/notes.txt").value_or(""), "mine\n");
    EXPECT_EQ(pf::readFileText(home() + "/--ignore=*/home/notes.txt").value_or(""), "mine\n");
}

// A folder that cannot be listed may hold anything: it is refused, not taken for an empty one. Root
// reads any folder, so as root the script runs as another user, in a folder that user may reach.
TEST_F(RunScriptsTest, AScriptRefusesARunFolderItCannotRead) {
    const bool root = ::geteuid() == 0;
    if (root && !corvo::test::canGiveFilesAway())
        GTEST_SKIP() << "root here cannot act as another user";
    const std::string place = root ? corvo::test::makeTempDir("/tmp/corvo-own") : home();
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            std::error_code ec;
            runScriptsFs::remove_all(path, ec);
        }
    } const removed{root ? place : std::string()};
    const std::string folder = place + "/write-only", script = place + "/own-folder";
    runScriptsFs::copy_file(corvo::test::sourcePath("scripts/own-folder"), script);
    runScriptsFs::create_directories(folder);
    std::ofstream(folder + "/notes.txt") << "mine\n";
    std::string as;
    if (root) {
        ASSERT_EQ(::chmod(place.c_str(), 0711), 0);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    const std::string err = home() + "/unreadable-err.txt";
    const int status = std::system((as + "sh '" + script + "' demo '" + folder + "' 2>'" + err + "'").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_EQ(pf::readFileText(err).value_or(""), "demo: " + folder + " cannot be read; name a new or empty folder\n");
    ::chmod(folder.c_str(), 0700);
    EXPECT_FALSE(pf::fileExists(folder + "/.corvo-run-folder"));
    EXPECT_EQ(pf::readFileText(folder + "/notes.txt").value_or(""), "mine\n");
}

// A folder that cannot be written, or made, is refused in the script's own words, and the rule's
// usage is there to be asked for. Root writes anywhere, so as root the script runs as another user.
TEST_F(RunScriptsTest, AScriptRefusesARunFolderItCannotWriteInItsOwnWords) {
    const bool root = ::geteuid() == 0;
    if (root && !corvo::test::canGiveFilesAway())
        GTEST_SKIP() << "root here cannot act as another user";
    const std::string place = root ? corvo::test::makeTempDir("/tmp/corvo-own") : home() + "/place";
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            std::error_code ec;
            runScriptsFs::permissions(path + "/locked", runScriptsFs::perms::owner_all, ec);
            runScriptsFs::permissions(path + "/read-only", runScriptsFs::perms::owner_all, ec);
            runScriptsFs::remove_all(path, ec);
        }
    } const removed{place};
    runScriptsFs::create_directories(place + "/read-only");
    runScriptsFs::create_directories(place + "/locked");
    const std::string script = place + "/own-folder";
    runScriptsFs::copy_file(corvo::test::sourcePath("scripts/own-folder"), script);
    std::string as;
    if (root) {
        ASSERT_EQ(::chmod(place.c_str(), 0711), 0);
        ASSERT_EQ(::chown((place + "/read-only").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((place + "/locked").c_str(), 65534, 65534), 0);
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ASSERT_EQ(::chmod((place + "/read-only").c_str(), 0500), 0);
    ASSERT_EQ(::chmod((place + "/locked").c_str(), 0500), 0);
    const std::string err = home() + "/unwritable-err.txt";
    for (const std::pair<std::string, std::string>& c :
         {std::pair<std::string, std::string>{place + "/read-only", " cannot be written"},
          {place + "/locked/new", " cannot be made"}}) {
        SCOPED_TRACE(c.first);
        const int status = std::system((as + "sh '" + script + "' demo '" + c.first + "' 2>'" + err + "'").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        EXPECT_EQ(pf::readFileText(err).value_or(""),
                  "demo: " + c.first + c.second + "; name a folder you may write in\n");
    }
    const int help = std::system(("sh '" + script + "' --help >/dev/null").c_str());
    EXPECT_EQ(WIFEXITED(help) ? WEXITSTATUS(help) : -1, 0);
}

// A run folder named like an option is a folder all the same, to play and run alike.
TEST_F(RunScriptsTest, TheRunScriptsTakeARunFolderNamedLikeAnOption) {
    const std::string fake = home() + "/fake-build";
    runScriptsFs::create_directories(fake + "/app");
    runScriptsFs::create_directories(fake + "/Resources/Samples");
    std::ofstream(fake + "/app/corvo") << "#!/bin/sh\n"
                                          "case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                          ": >shot.png\n";
    runScriptsFs::permissions(fake + "/app/corvo", runScriptsFs::perms::owner_all);
    // run's set-up steps stand in: nothing is configured or built.
    runScriptsFs::create_directories(home() + "/bin");
    std::ofstream(home() + "/bin/cmake") << "#!/bin/sh\nexit 0\n";
    std::ofstream(home() + "/bin/sox") << "#!/bin/sh\nfor a; do case $a in *microphone.wav*) : >\"$a\" ;; esac; done\n";
    runScriptsFs::permissions(home() + "/bin/cmake", runScriptsFs::perms::owner_all);
    runScriptsFs::permissions(home() + "/bin/sox", runScriptsFs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string pathSetting = "PATH=" + home() + "/bin:" + (path ? path : "/usr/bin:/bin");
    const std::string script = home() + "/start.txt";
    std::ofstream(script) << "1 screenshot shot.png\n2 quit\n";
    for (const char* name : {"-dash", "--help", "-n"}) {
        SCOPED_TRACE(name);
        const RunScriptsResult played =
            runScript("play", "'" + script + "'", {std::string("CORVO_RUN_DIR=") + name, "CORVO_BUILD_DIR=" + fake});
        EXPECT_EQ(played.status, 0) << played.out << played.err;
        EXPECT_TRUE(pf::fileExists(home() + "/" + name + "/shot.png")) << played.out << played.err;
        const RunScriptsResult ran = runScript(
            "run", "", {std::string("CORVO_RUN_DIR=") + name + "-run", "CORVO_BUILD_DIR=" + fake, pathSetting});
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        EXPECT_TRUE(pf::fileExists(home() + "/" + name + "-run/script.txt")) << ran.out << ran.err;
    }

    // The headless run names only what it left, and what the user gave in place of its own; its own
    // script is made for the device's screen.
    struct Case {
        const char* arguments;
        const char* says;   // "@" stands for the run folder
        const char* script; // a line of the run's own script, or none when the user gave one
    };
    std::ofstream(home() + "/mine.txt") << "1 quit\n";
    const Case cases[] = {
        {"--seconds 5", "corvo: the script @/script.txt\n", "1    tap 514 583"},
        {"--script mine.txt", "corvo: the script mine.txt\n", nullptr},
        {"--device phone", "corvo: the script @/script.txt\n", "1    tap 250 311"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string folder = home() + "/ran-" + std::to_string(++row);
        const RunScriptsResult ran =
            runScript("run", c.arguments, {"CORVO_RUN_DIR=" + folder, "CORVO_BUILD_DIR=" + fake, pathSetting});
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        std::string says = c.says;
        if (const auto at = says.find('@'); at != std::string::npos)
            says.replace(at, 1, folder);
        EXPECT_EQ(ran.out.substr(ran.out.rfind("corvo: ")), says) << ran.out;
        const auto own = pf::readFileText(folder + "/script.txt");
        EXPECT_EQ(own.has_value(), c.script != nullptr);
        if (c.script && own) {
            EXPECT_NE(own->find(c.script), std::string::npos) << *own;
        }
    }
}

// The headless run uses an app folder of its own, so the caller's CORVO_HOME, which it never uses, is
// not refused: neither a file nor a folder another run holds. The program's own check decides.
TEST_F(RunScriptsTest, AHeadlessRunChecksOnlyTheAppFolderItUses) {
    const std::string fake = fakeBuild(std::string("case \" $* \" in *\" --check \"*) exec '") + CORVO_PROGRAM +
                                       "' \"$@\" ;; esac\nexit 0\n");
    const std::string bin = standIns({{"cmake", "exit 0\n"}});
    const std::string aFile = home() + "/a-file", held = home() + "/held";
    std::ofstream(aFile) << "not a folder";
    runScriptsFs::create_directories(held);
    const int lock = ::open((held + "/corvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    int row = 0;
    for (const std::string& callers : {aFile, held}) {
        SCOPED_TRACE(callers);
        const std::string folder = home() + "/ran-" + std::to_string(++row);
        const RunScriptsResult ran = runScript("run", "--mic '" + buildFolder() + "/Resources/Samples/hello.wav'",
                                               {"CORVO_HOME=" + callers, "CORVO_RUN_DIR=" + folder,
                                                "CORVO_BUILD_DIR=" + fake, "PATH=" + bin + ":" + std::getenv("PATH")});
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        EXPECT_TRUE(pf::fileExists(folder + "/script.txt")) << ran.out << ran.err;
    }
    ::close(lock);
    EXPECT_EQ(pf::readFileText(aFile).value_or(""), "not a folder");
}

// An app folder the caller names, whose frames and sounds folders hold files of the user's: the frames
// the run unpacked and the sounds it converted there go with the run, by name; the user's files, and a
// sound an earlier run left, stay.
TEST_F(RunScriptsTest, APlayRunInAGivenAppFolderDropsOnlyWhatItUnpacked) {
    const std::string fake =
        fakeBuild("case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                  "for n in a c; do : >\"$CORVO_HOME/Documents/Sounds/$n.wav\"; done\n"
                  "frames=$CORVO_HOME/Documents/Animations\n"
                  "mkdir -p \"$frames/CorvoIpad/idle\" \"$frames/mine/new\"\n"
                  "for f in CorvoIpad/idle/1.png CorvoIpad/idle/2.png mine/3.png \"odd name.png\"; do "
                  ": >\"$frames/$f\"; done\nexit 0\n");
    runScriptsFs::create_directories(fake + "/Resources/SoundsM4A");
    for (const char* sound : {"a", "b"})
        std::ofstream(fake + "/Resources/SoundsM4A/" + sound + ".m4a") << "m4a";
    const std::string given = home() + "/given", sounds = given + "/Documents/Sounds",
                      frames = given + "/Documents/Animations";
    runScriptsFs::create_directories(sounds);
    runScriptsFs::create_directories(frames + "/mine");
    std::ofstream(sounds + "/mine.txt") << "mine";
    std::ofstream(sounds + "/b.wav") << "an earlier run's";
    std::ofstream(frames + "/notes.txt") << "mine";
    std::ofstream(frames + "/mine/kept.png") << "mine";
    const std::string script = home() + "/short.txt";
    std::ofstream(script) << "1 quit\n";
    const RunScriptsResult run =
        runScript("play", "'" + script + "'", {"CORVO_HOME=" + given, "CORVO_BUILD_DIR=" + fake, "TMPDIR=" + home()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> left = entriesOf(sounds);
    std::sort(left.begin(), left.end());
    // c.wav is no sound of the app's: whoever wrote it, it is not the run's to remove.
    EXPECT_EQ(left, (std::vector<std::string>{"b.wav", "c.wav", "mine.txt"}));
    std::vector<std::string> framesLeft;
    for (const auto& entry : runScriptsFs::recursive_directory_iterator(frames))
        framesLeft.push_back(runScriptsFs::relative(entry.path(), frames).string());
    std::sort(framesLeft.begin(), framesLeft.end());
    EXPECT_EQ(framesLeft, (std::vector<std::string>{"mine", "mine/kept.png", "notes.txt"}));
}

// What the user had where the frames and sounds go, in an app folder the caller names: an empty folder
// stays (empty again), a link stays where the run left it, and what it points to is never looked
// through; a folder the app put in place of a link it replaced goes with what the run unpacked there.
TEST_F(RunScriptsTest, APlayRunKeepsTheUsersEmptyFoldersAndLinksWhereItUnpacks) {
    // The app replaces a link there (when REPLACE is set) and unpacks into the folder in its place.
    const std::string fake =
        fakeBuild("case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                  "for part in Animations Sounds; do\n"
                  "  p=$CORVO_HOME/Documents/$part\n"
                  "  [ -z \"$REPLACE\" ] || [ ! -L \"$p\" ] || rm -f \"$p\"\n"
                  "  [ -L \"$p\" ] || mkdir -p \"$p\"\n"
                  "done\n"
                  "frames=$CORVO_HOME/Documents/Animations sounds=$CORVO_HOME/Documents/Sounds\n"
                  "[ -L \"$frames\" ] || { mkdir \"$frames/CorvoIpad\" && : >\"$frames/CorvoIpad/1.png\"; }\n"
                  "[ -L \"$sounds\" ] || : >\"$sounds/a.wav\"\n"
                  "exit 0\n");
    runScriptsFs::create_directories(fake + "/Resources/SoundsM4A");
    std::ofstream(fake + "/Resources/SoundsM4A/a.m4a") << "m4a";
    const std::string script = home() + "/short.txt", outside = home() + "/users-folder";
    std::ofstream(script) << "1 quit\n";
    runScriptsFs::create_directories(outside);
    std::ofstream(outside + "/note.txt") << "mine";
    enum class Had { EmptyFolders, Links, LinksTheAppReplaces };
    for (const Had had : {Had::EmptyFolders, Had::Links, Had::LinksTheAppReplaces}) {
        SCOPED_TRACE(static_cast<int>(had));
        const std::string given = home() + "/given-" + std::to_string(static_cast<int>(had));
        for (const char* part : {"Animations", "Sounds"}) {
            const std::string path = given + "/Documents/" + part;
            if (had == Had::EmptyFolders) {
                runScriptsFs::create_directories(path);
            } else {
                runScriptsFs::create_directories(given + "/Documents");
                runScriptsFs::create_directory_symlink(outside, path);
            }
        }
        const RunScriptsResult run =
            runScript("play", "'" + script + "'",
                      {"CORVO_HOME=" + given, "CORVO_BUILD_DIR=" + fake, "TMPDIR=" + home(),
                       std::string("REPLACE=") + (had == Had::LinksTheAppReplaces ? "1" : "")});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        for (const char* part : {"Animations", "Sounds"}) {
            SCOPED_TRACE(part);
            const std::string path = given + "/Documents/" + part;
            const runScriptsFs::file_type left = runScriptsFs::symlink_status(path).type();
            switch (had) {
            case Had::EmptyFolders:
                ASSERT_EQ(left, runScriptsFs::file_type::directory);
                EXPECT_TRUE(runScriptsFs::is_empty(path));
                break;
            case Had::Links:
                ASSERT_EQ(left, runScriptsFs::file_type::symlink);
                EXPECT_EQ(runScriptsFs::read_symlink(path), outside);
                break;
            case Had::LinksTheAppReplaces:
                EXPECT_EQ(left, runScriptsFs::file_type::not_found);
                break;
            }
        }
        EXPECT_EQ(entriesOf(outside), std::vector<std::string>{"note.txt"});
    }
}

// scripts/fuzz ended by Ctrl-C or SIGTERM ends every target with the scripts' status and leaves none of
// their temporary folders (libFuzzer ends a target so, without its program's clean-up); a target
// named twice runs once. The script runs from a tree of its own, whose targets are stand-ins that make
// their folder as the fuzz programs do and end at once on a signal.
TEST_F(RunScriptsTest, AFuzzRunEndsEveryTargetOnAnInterruptAndLeavesNoTemporaryFolder) {
    const std::string repo = fuzzTree("a_fuzz corvoFuzzA\nb_fuzz corvoFuzzB\n"), build = home() + "/build-fuzz",
                      tmp = home() + "/tmp";
    runScriptsFs::create_directories(tmp);
    const std::string runs = home() + "/runs.txt";
    for (const char* target : {"a_fuzz", "b_fuzz"}) {
        const std::string program = build + "/fuzz/" + target;
        std::ofstream(program) << "#!/bin/sh\n"
                                  "mktemp -d \"${TMPDIR:-/tmp}/corvo-fuzz-XXXXXX\" >/dev/null\n"
                                  "echo \"${0##*/}\" >>\"$FUZZ_RUNS\"\n"
                                  "[ -n \"$FUZZ_SIGNAL\" ] || exit 0\n"
                                  "sleep 30 &\n"
                                  "trap 'kill $!; exit 0' INT TERM\n"
                                  "case \"${0##*/}.$FUZZ_SIGNAL\" in\n"
                                  "b_fuzz.INT) kill -INT 0 ;;\n"
                                  "b_fuzz.TERM) kill -TERM $PPID ;;\n"
                                  "esac\n"
                                  "wait\n";
        runScriptsFs::permissions(program, runScriptsFs::perms::owner_all);
    }
    const std::string bin = standIns({{"cmake", "exit 0\n"}, {"clang++-16", "exit 0\n"}});
    struct Case {
        const char* signal;
        int status;
    };
    for (const Case& c : {Case{"", 0}, Case{"INT", 130}, Case{"TERM", 143}}) {
        SCOPED_TRACE(c.signal);
        runScriptsFs::remove(runs);
        const RunScriptsResult run = runInItsOwnGroup(
            {"/usr/bin/env", "PATH=" + bin + ":" + std::getenv("PATH"), "TMPDIR=" + tmp,
             "CORVO_FUZZ_BUILD_DIR=" + build, "FUZZ_RUNS=" + runs, std::string("FUZZ_SIGNAL=") + c.signal,
             repo + "/scripts/fuzz", "--seconds", "1", "a_fuzz", "a_fuzz", "b_fuzz"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_TRUE(entriesOf(tmp).empty()) << entriesOf(tmp).front();
        if (c.status == 0) {
            EXPECT_EQ(pf::readFileText(runs).value_or(""), "a_fuzz\nb_fuzz\n");
            EXPECT_NE(run.out.find("fuzz: running 2 targets side by side for 1 s\n"), std::string::npos) << run.out;
        }
    }
    // One target is named, not counted.
    const RunScriptsResult one = runInItsOwnGroup(
        {"/usr/bin/env", "PATH=" + bin + ":" + std::getenv("PATH"), "TMPDIR=" + tmp, "CORVO_FUZZ_BUILD_DIR=" + build,
         "FUZZ_RUNS=" + runs, repo + "/scripts/fuzz", "--seconds", "1", "b_fuzz", "b_fuzz"});
    EXPECT_EQ(one.status, 0) << one.out << one.err;
    EXPECT_NE(one.out.find("fuzz: running b_fuzz for 1 s\n"), std::string::npos) << one.out;
}

// scripts/test gives the tests a folder of its run for their temporary files and removes it at its end,
// so a test CTest killed at its time-out (here a stand-in that leaves its folder) leaves nothing in
// TMPDIR, also when the run is interrupted while the tests run.
TEST_F(RunScriptsTest, TheTestRunLeavesTmpdirAsItFoundItWhateverTheTestsLeft) {
    const std::string repo = home() + "/repo", tmp = home() + "/tmp", seen = home() + "/seen.txt";
    for (const std::string& folder : {repo + "/scripts", tmp, home() + "/build"})
        runScriptsFs::create_directories(folder);
    runScriptsFs::copy_file(corvo::test::sourcePath("scripts/test"), repo + "/scripts/test");
    std::ofstream(repo + "/scripts/install-deps") << "#!/bin/sh\nexit 0\n";
    runScriptsFs::permissions(repo + "/scripts/install-deps", runScriptsFs::perms::owner_all);
    const std::string bin = standIns({{"cmake", "exit 0\n"},
                                      {"xvfb-run", "shift 3\nexec \"$@\"\n"},
                                      {"ctest", "mktemp -d \"${TMPDIR:-/tmp}/corvo-tests-XXXXXX\" >/dev/null\n"
                                                "echo \"$TMPDIR\" >\"$TESTS_SEEN\"\n"
                                                "[ -n \"$TESTS_SIGNAL\" ] || exit 8\n"
                                                // A script that hands over to ctest is no parent to signal.
                                                "grep -q scripts/test /proc/$PPID/cmdline || exit 9\n"
                                                "sleep 30 &\n"
                                                "kill -\"$TESTS_SIGNAL\" $PPID\n"
                                                "wait\n"}});
    struct Case {
        const char* signal;
        int status;
    };
    for (const Case& c : {Case{"", 8}, Case{"INT", 130}, Case{"TERM", 143}, Case{"HUP", 129}}) {
        SCOPED_TRACE(c.signal);
        runScriptsFs::remove(seen);
        const RunScriptsResult run =
            runInItsOwnGroup({"/usr/bin/env", "-u", "DISPLAY", "PATH=" + bin + ":" + std::getenv("PATH"),
                              "TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + home() + "/build", "CORVO_JOBS=1",
                              "TESTS_SEEN=" + seen, std::string("TESTS_SIGNAL=") + c.signal, repo + "/scripts/test"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(pf::readFileText(seen).value_or("").rfind(tmp + "/corvo-test-run.", 0), 0u)
            << "the tests' TMPDIR: " << pf::readFileText(seen).value_or("(none)");
        EXPECT_TRUE(entriesOf(tmp).empty()) << entriesOf(tmp).front();
    }
}

// An input that met its time-out while the targets shared the machine is replayed alone, with the same
// time-out, before it counts as a fault: one that passes alone is said to, and kept; one that times out
// alone too is a fault. The target is a stand-in that times out beside the others and answers its replay
// as the row says.
TEST_F(RunScriptsTest, AFuzzTimeOutIsReplayedAloneBeforeItCountsAsAFault) {
    const std::string repo = fuzzTree("slow_fuzz corvoFuzzSlow\n"), build = home() + "/build-fuzz";
    std::ofstream(repo + "/fuzz/slow.options") << "-timeout=5\n";
    std::ofstream(build + "/fuzz/slow_fuzz")
        << "#!/bin/sh\n"
           "for last; do :; done\n"
           "for a; do case $a in -timeout=*) timeout=${a#*=} ;; -artifact_prefix=*) prefix=${a#*=} ;; esac; done\n"
           "if [ -f \"$last\" ]; then\n"
           "  echo \"alone $timeout ${last##*/}\" >>\"$FUZZ_RUNS\"\n"
           "  [ \"$FUZZ_ALONE\" != passes ] || exit 0\n"
           "  echo \"==7== ERROR: libFuzzer: timeout after $timeout seconds\"; exit 70\n"
           "fi\n"
           "echo \"beside $timeout\" >>\"$FUZZ_RUNS\"\n"
           "printf slow >\"${prefix}timeout-0a1b\"\n"
           "echo \"==7== ERROR: libFuzzer: timeout after $timeout seconds\"\n"
           "echo \"artifact_prefix='$prefix'; Test unit written to ${prefix}timeout-0a1b\"\n"
           "echo 'stat::number_of_executed_units: 30'\n"
           "exit 70\n";
    runScriptsFs::permissions(build + "/fuzz/slow_fuzz", runScriptsFs::perms::owner_all);
    const std::string bin = standIns({{"cmake", "exit 0\n"}, {"clang++-16", "exit 0\n"}});
    const std::string runs = home() + "/runs.txt", input = build + "/fuzz-crashes/slow_fuzz/timeout-0a1b";
    for (const bool passes : {true, false}) {
        SCOPED_TRACE(passes ? "passes alone" : "times out alone too");
        runScriptsFs::remove(runs);
        const RunScriptsResult run = runInItsOwnGroup({"/usr/bin/env", "PATH=" + bin + ":" + std::getenv("PATH"),
                                                       "CORVO_FUZZ_BUILD_DIR=" + build, "FUZZ_RUNS=" + runs,
                                                       std::string("FUZZ_ALONE=") + (passes ? "passes" : "times-out"),
                                                       repo + "/scripts/fuzz", "--seconds", "1"});
        EXPECT_EQ(pf::readFileText(runs).value_or(""), "beside 5\nalone 5 timeout-0a1b\n");
        EXPECT_EQ(pf::readFileText(input).value_or(""), "slow") << "the input is kept";
        const std::string table = run.out.substr(run.out.find("\nslow_fuzz ") + 1);
        if (passes) {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("fuzz: slow_fuzz timed out on " + input +
                                   " beside the other targets, but it passes alone within 5 s"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(table.substr(table.find('\n') - 2, 2), " 0") << table;
        } else {
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.out.find("fuzz: slow_fuzz timed out on " + input + ", alone too"), std::string::npos)
                << run.out;
            EXPECT_EQ(table.substr(table.find('\n') - 2, 2), " 1") << table;
        }
    }
}

// An input slower than libFuzzer's report bound but within its time-out (written as slow-unit-*) is
// said with its time and kept, and fails nothing; a crash beside it still does.
TEST_F(RunScriptsTest, AFuzzSlowInputIsSaidWithItsTimeAndIsNoFault) {
    const std::string repo = fuzzTree("image_fuzz corvoFuzzImage\n"), build = home() + "/build-fuzz";
    std::ofstream(build + "/fuzz/image_fuzz")
        << "#!/bin/sh\n"
           "for a; do case $a in -artifact_prefix=*) prefix=${a#*=} ;; esac; done\n"
           "printf big >\"${prefix}slow-unit-5e1f\"\n"
           "echo '==7== Slowest unit: 21 s:'\n"
           "echo \"artifact_prefix='$prefix'; Test unit written to ${prefix}slow-unit-5e1f\"\n"
           "[ \"$FUZZ_CRASH\" != yes ] || {\n"
           "  printf bad >\"${prefix}crash-9c\"\n"
           "  echo \"artifact_prefix='$prefix'; Test unit written to ${prefix}crash-9c\"; exit 77; }\n"
           "echo 'stat::number_of_executed_units: 30'\n";
    runScriptsFs::permissions(build + "/fuzz/image_fuzz", runScriptsFs::perms::owner_all);
    const std::string bin = standIns({{"cmake", "exit 0\n"}, {"clang++-16", "exit 0\n"}});
    const std::string crashes = build + "/fuzz-crashes/image_fuzz/";
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "and a crash" : "alone");
        const RunScriptsResult run = runInItsOwnGroup(
            {"/usr/bin/env", "PATH=" + bin + ":" + std::getenv("PATH"), "CORVO_FUZZ_BUILD_DIR=" + build,
             std::string("FUZZ_CRASH=") + (crash ? "yes" : "no"), repo + "/scripts/fuzz", "--seconds", "1"});
        EXPECT_EQ(run.status, crash ? 1 : 0) << run.out << run.err;
        EXPECT_NE(run.out.find("fuzz: image_fuzz was slow on " + crashes +
                               "slow-unit-5e1f (21 s beside the other targets; kept, not counted)"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("crashed on " + crashes + "slow-unit"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("crashed on " + crashes + "crash-9c") != std::string::npos, crash) << run.out;
        EXPECT_EQ(pf::readFileText(crashes + "slow-unit-5e1f").value_or(""), "big") << "the input is kept";
        const std::string table = run.out.substr(run.out.find("\nimage_fuzz ") + 1);
        EXPECT_EQ(table.substr(table.find('\n') - 2, 2), crash ? " 1" : " 0") << table;
    }
}

// The run scripts use that rule: CORVO_RUN_DIR naming a folder of the user's is refused, its files kept.
TEST_F(RunScriptsTest, APlayRunRefusesANamedRunFolderThatHoldsTheUsersFiles) {
    const std::string named = home() + "/x";
    runScriptsFs::create_directories(named + "/home");
    std::ofstream(named + "/home/notes.txt") << "mine\n";
    const std::string script = home() + "/start.txt";
    std::ofstream(script) << "1 tap 514 583\n2 quit\n";
    const RunScriptsResult run =
        runScript("play", "'" + script + "'", {"CORVO_RUN_DIR=" + named, "CORVO_BUILD_DIR=" + buildFolder()});
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("play: " + named + " already holds files"), std::string::npos) << run.err;
    EXPECT_EQ(pf::readFileText(named + "/home/notes.txt").value_or(""), "mine\n");
    EXPECT_EQ(std::distance(runScriptsFs::directory_iterator(named), runScriptsFs::directory_iterator()), 1);
}

// A run that cannot start (its app folder is a file) or fails before its first screenshot leaves no
// run folder behind and does not claim to have kept screenshots.
TEST_F(RunScriptsTest, AFailedPlayRunLeavesNothingInTmpdir) {
    if (!runScriptsFs::exists(buildFolder() + "/Resources/AnimationsCorvoIpad.7z"))
        GTEST_SKIP() << "the bundle has not been generated";
    const std::string tmp = home() + "/tmp", aFile = home() + "/a-file";
    runScriptsFs::create_directories(tmp);
    pf::writeFileAtomically(aFile, std::string("not a folder"));
    const std::string script = home() + "/start.txt", unwritable = home() + "/unwritable.txt",
                      chain = home() + "/chain.txt";
    std::ofstream(script) << "1 tap 514 583\n2 quit\n";
    std::ofstream(unwritable) << "1 screenshot " << aFile << "/start.png\n2 quit\n";
    // Relative to the run folder, where no "a/" can be: refused by the check, before the run.
    std::ofstream(chain) << "1 screenshot a/b/start.png\n2 quit\n";
    struct Failure {
        std::string script;
        std::vector<std::string> env;
        int status;
    };
    for (const Failure& failure :
         {Failure{script, {"CORVO_HOME=" + aFile}, 1}, Failure{unwritable, {}, 1}, Failure{chain, {}, 2}}) {
        std::vector<std::string> env = failure.env;
        env.push_back("TMPDIR=" + tmp);
        env.push_back("CORVO_BUILD_DIR=" + buildFolder());
        const RunScriptsResult run = runScript("play", "'" + failure.script + "'", env);
        EXPECT_EQ(run.status, failure.status) << run.out << run.err;
        EXPECT_EQ(run.out.find("screenshots in"), std::string::npos) << run.out;
        EXPECT_EQ(runScriptsFs::directory_iterator(tmp), runScriptsFs::directory_iterator())
            << failure.script << ": TMPDIR holds what the failed run left";
    }
}

// Files named on play's command line are the user's, taken from the folder play starts in, though the
// program runs in the run folder; the last line names the files that were written.
TEST_F(RunScriptsTest, APlayRunTakesTheFilesItIsGivenFromTheCurrentFolder) {
    if (!runScriptsFs::exists(buildFolder() + "/Resources/AnimationsCorvoIpad.7z"))
        GTEST_SKIP() << "the bundle has not been generated";
    const std::string tmp = home() + "/tmp", here = home() + "/here";
    runScriptsFs::create_directories(tmp);
    runScriptsFs::create_directories(here);
    runScriptsFs::copy_file(buildFolder() + "/Resources/Samples/hello.wav", here + "/hello.wav");
    std::ofstream(here + "/start.txt") << "1 tap 514 583\n2 screenshot start.png\n3 quit\n";
    const RunScriptsResult run = runScript("play", "start.txt --mic hello.wav --speaker=out.wav",
                                           {"TMPDIR=" + tmp, "CORVO_BUILD_DIR=" + buildFolder()}, here);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(pf::readFileText(here + "/out.wav").value_or("").substr(0, 4), "RIFF");
    std::vector<std::string> runFolders;
    for (const auto& entry : runScriptsFs::directory_iterator(tmp))
        runFolders.push_back(entry.path().string());
    ASSERT_EQ(runFolders.size(), 1u);
    EXPECT_TRUE(pf::fileExists(runFolders[0] + "/start.png"));
    EXPECT_FALSE(pf::fileExists(runFolders[0] + "/out.wav"));
    EXPECT_FALSE(pf::fileExists(runFolders[0] + "/speaker.wav"));
    const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    EXPECT_NE(last.find(here + "/out.wav"), std::string::npos) << last;
    EXPECT_NE(last.find("screenshots in " + runFolders[0]), std::string::npos) << last;
    EXPECT_EQ(last.find("speaker.wav"), std::string::npos) << last;
}

// Ctrl-C reaches play and the program alike (the terminal signals the whole group): play says the run
// was interrupted and names only what is there. A stand-in program writes what the row says and then
// signals its group as the terminal would: a run cut short writes no speaker file, an open-ended one
// keeps its sound up to then.
TEST_F(RunScriptsTest, AnInterruptedPlaySaysSoAndNamesOnlyWhatExists) {
    const std::string fake = fakeBuild("case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                       "trap 'exit 130' INT\n"
                                       "[ -z \"$FAKE_SHOT\" ] || : >shot.png\n"
                                       "[ -z \"$FAKE_SPEAKER\" ] || : >speaker.wav\n"
                                       "kill -INT 0\n"
                                       "exit 130\n");
    const std::string script = home() + "/long.txt";
    std::ofstream(script) << "1 screenshot shot.png\n100 quit\n";
    struct Case {
        const char* name;
        bool shot, speaker;
        const char* kept;          // "@" stands for the run folder
        bool usersSpeaker = false; // --speaker names the user's file of an earlier run, left untouched
    };
    const std::string usersSpeaker = home() + "/old.wav";
    std::ofstream(usersSpeaker) << "an earlier run's sound";
    int row = 0;
    for (const Case& c : {Case{"a screenshot, no speaker file", true, false, "screenshots in @"},
                          Case{"the speaker's sound alone", false, true, "the speaker's sound @/speaker.wav"},
                          Case{"the user's speaker file untouched", true, false, "screenshots in @", true}}) {
        SCOPED_TRACE(c.name);
        const std::string tmp = home() + "/tmp-" + std::to_string(++row);
        runScriptsFs::create_directories(tmp);
        std::vector<std::string> argv = {"/usr/bin/env",
                                         "-u",
                                         "CORVO_HOME",
                                         "-u",
                                         "CORVO_RUN_DIR",
                                         "TMPDIR=" + tmp,
                                         "CORVO_BUILD_DIR=" + fake,
                                         std::string("FAKE_SHOT=") + (c.shot ? "1" : ""),
                                         std::string("FAKE_SPEAKER=") + (c.speaker ? "1" : ""),
                                         corvo::test::sourcePath("scripts/play"),
                                         script};
        if (c.usersSpeaker) {
            argv.push_back("--speaker");
            argv.push_back(usersSpeaker);
        }
        const RunScriptsResult run = runInItsOwnGroup(argv);
        EXPECT_EQ(run.status, 130) << run.out << run.err;
        const auto runFolders = entriesOf(tmp);
        ASSERT_EQ(runFolders.size(), 1u) << "the run folder holds what the run made, so it stays";
        std::string kept = c.kept;
        kept.replace(kept.find('@'), 1, tmp + "/" + runFolders[0]);
        EXPECT_EQ(run.err, "play: interrupted (status 130); kept: " + kept + "\n") << run.out;
        EXPECT_EQ(run.out.find("speaker"), std::string::npos) << run.out;
    }
    EXPECT_EQ(pf::readFileText(usersSpeaker).value_or(""), "an earlier run's sound");
}

// Ctrl-C at any moment of a run script's start gives back the run folder it made, with nothing half
// made in it, and says the run was interrupted: play's while it makes its folder; scripts/run's while
// it builds, while it makes the microphone's sound and while the program runs.
TEST_F(RunScriptsTest, AnInterruptAtAnyMomentGivesBackTheRunFolderAndSaysSo) {
    const std::string fake = fakeBuild("case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                       "[ -z \"$FAKE_INTERRUPT\" ] || { kill -INT 0; exit 130; }\nexit 0\n");
    runScriptsFs::create_directories(fake + "/Resources/Samples");
    std::ofstream(fake + "/Resources/Samples/hello.wav") << "RIFF";
    const std::string script = home() + "/short.txt";
    std::ofstream(script) << "1 quit\n";
    // mktemp that signals the group once the folder is made; sox that writes part of its file first;
    // cmake that has nothing to do (the fake build is built).
    const std::string bin = standIns(
        {{"mktemp", "made=$(/usr/bin/mktemp \"$@\")\necho \"$made\"\n[ -z \"$INTERRUPT_MKTEMP\" ] || kill -INT 0\n"},
         {"sox", "for a; do case $a in */*microphone.wav*) echo part >\"$a\" ;; esac; done\n"
                 "[ -z \"$INTERRUPT_SOX\" ] || { kill -INT 0; exit 1; }\nexit 0\n"},
         {"cmake", "[ -z \"$INTERRUPT_CMAKE\" ] || { kill -INT 0; exit 130; }\nexit 0\n"}});
    struct Case {
        const char* name;
        const char* script;
        const char* setting;
        const char* says;
    };
    int row = 0;
    for (const Case& c :
         {Case{"play, as its folder is made", "play", "INTERRUPT_MKTEMP=1", "play: interrupted"},
          Case{"run, as it builds", "run", "INTERRUPT_CMAKE=1", "run: interrupted (status 130); nothing was kept\n"},
          Case{"run, as the microphone's sound is made", "run", "INTERRUPT_SOX=1",
               "corvo: interrupted (status 130); nothing was kept"},
          Case{"run, in the program", "run", "FAKE_INTERRUPT=1",
               "corvo: interrupted (status 130); nothing was kept"}}) {
        SCOPED_TRACE(c.name);
        const std::string tmp = home() + "/tmp-" + std::to_string(++row);
        runScriptsFs::create_directories(tmp);
        std::vector<std::string> argv = {
            "/usr/bin/env",    "-u",
            "CORVO_HOME",      "-u",
            "CORVO_RUN_DIR",   "-u",
            "DISPLAY",         "-u",
            "WAYLAND_DISPLAY", "PATH=" + bin + ":" + std::getenv("PATH"),
            "TMPDIR=" + tmp,   "CORVO_BUILD_DIR=" + fake,
            c.setting,         corvo::test::sourcePath(std::string("scripts/") + c.script)};
        if (std::string(c.script) == "play")
            argv.push_back(script);
        const RunScriptsResult run = runInItsOwnGroup(argv);
        EXPECT_EQ(run.status, 130) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(entriesOf(tmp).empty()) << entriesOf(tmp).front();
    }
}

// A run folder taken again lists only this run's screenshots, not those an earlier run left there,
// whatever the file times say: one written in the same tick of a coarse file clock as the run's start
// carries its very time (the stand-in gives every file there the earlier screenshot's time).
TEST_F(RunScriptsTest, APlayRunInAFolderTakenAgainNamesOnlyItsOwnScreenshots) {
    const std::string fake = fakeBuild("case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                       "[ -z \"$FAKE_SHOT\" ] || : >new.png\n"
                                       "for f in .[!.]* *; do [ ! -f \"$f\" ] || touch -r old.png \"$f\"; done\n"
                                       "exit 0\n");
    const std::string folder = home() + "/runs";
    runScriptsFs::create_directories(folder);
    std::ofstream(folder + "/.corvo-run-folder");
    std::ofstream(folder + "/old.png") << "an earlier run's";
    const std::string script = home() + "/short.txt";
    std::ofstream(script) << "1 quit\n";
    const RunScriptsResult without =
        runScript("play", "'" + script + "'", {"CORVO_RUN_DIR=" + folder, "CORVO_BUILD_DIR=" + fake, "FAKE_SHOT="});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out.find("screenshots in"), std::string::npos) << without.out;
    const RunScriptsResult with =
        runScript("play", "'" + script + "'", {"CORVO_RUN_DIR=" + folder, "CORVO_BUILD_DIR=" + fake, "FAKE_SHOT=1"});
    EXPECT_NE(with.out.find("screenshots in " + folder), std::string::npos) << with.out;
    EXPECT_TRUE(pf::fileExists(folder + "/old.png"));
}

// The run folder is found once, through the links on the way, and that folder serves the whole run: a
// link re-pointed meanwhile (here by the stand-in program, as whoever may write beside the link could)
// leads neither the run's clean-up nor what it names anywhere else.
TEST_F(RunScriptsTest, APlayRunKeepsToTheRunFolderItChecked) {
    const std::string mine = home() + "/mine", theirs = home() + "/theirs", link = home() + "/runs";
    runScriptsFs::create_directories(mine);
    runScriptsFs::create_directories(theirs + "/home/Documents/Animations");
    std::ofstream(theirs + "/.corvo-run-folder");
    std::ofstream(theirs + "/home/Documents/Animations/theirs.txt") << "theirs";
    runScriptsFs::create_symlink(mine, link);
    const std::string fake = fakeBuild("case \" $* \" in *\" --check \"*) exit 0 ;; esac\n"
                                       ": >shot.png\n"
                                       "mkdir -p \"$CORVO_HOME/Documents/Animations\"\n"
                                       "ln -sfn '" +
                                       theirs + "' '" + link + "'\nexit 0\n");
    const std::string script = home() + "/short.txt";
    std::ofstream(script) << "1 quit\n";
    const RunScriptsResult run =
        runScript("play", "'" + script + "'", {"CORVO_RUN_DIR=" + link, "CORVO_BUILD_DIR=" + fake});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("screenshots in " + runScriptsFs::canonical(mine).string() + ";"), std::string::npos)
        << run.out;
    EXPECT_TRUE(pf::fileExists(mine + "/shot.png"));
    EXPECT_FALSE(pf::fileExists(mine + "/home/Documents/Animations"));
    EXPECT_EQ(pf::readFileText(theirs + "/home/Documents/Animations/theirs.txt").value_or(""), "theirs");
}

// The demos' local backends: a client that hangs up before its answer is written (the app cancels
// what it no longer needs) costs no traceback.
TEST_F(RunScriptsTest, ALocalBackendTakesAClientThatHangsUpQuietly) {
    const std::string probe = home() + "/hangup.py", err = home() + "/hangup-err.txt";
    std::ofstream(probe) << "import socket, sys\n"
                            "sys.path.insert(0, sys.argv[1])\n"
                            "from http.server import HTTPServer\n"
                            "from local_backend import NotingHandler\n"
                            "class Big(NotingHandler):\n"
                            "    def do_GET(self):\n"
                            "        self.send(200, b'x' * (16 * 1024 * 1024))\n"
                            "server = HTTPServer(('127.0.0.1', 0), Big)\n"
                            "client = socket.create_connection(server.server_address)\n"
                            "client.sendall(b'GET / HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n')\n"
                            "client.close()\n"
                            "server.handle_request()\n"
                            "server.server_close()\n"
                            "print('served')\n";
    const std::string command = "python3 '" + probe + "' '" + corvo::test::sourcePath("scripts") + "' >'" + home() +
                                "/hangup-out.txt' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(pf::readFileText(home() + "/hangup-out.txt").value_or(""), "served\n");
    EXPECT_EQ(pf::readFileText(err).value_or("?"), "");
}

// Each local backend gives its host and port on the descriptor it is handed, once it listens, never
// through a file a folder could hold: the demos read them there, and the backend answers on that port.
TEST_F(RunScriptsTest, EachLocalBackendGivesItsPortOnADescriptor) {
    for (const auto& [backend, arguments] :
         {std::pair{"news_backend.py", ""}, std::pair{"gallery_backend.py", ""}, std::pair{"promo_backend.py", ""},
          std::pair{"store_backend.py", ""}, std::pair{"styles_backend.py", ""}, std::pair{"settings_backend.py", ""},
          std::pair{"ads/backend.py", ""}, std::pair{"share-peer", "0"}}) {
        SCOPED_TRACE(backend);
        const std::string err = home() + "/backend-err.txt";
        const std::string command = "cd '" + home() + "' && { python3 '" +
                                    corvo::test::sourcePath(std::string("scripts/") + backend) + "' " + arguments +
                                    " --port-fd 3 3>&1 >/dev/null 2>'" + err + "' </dev/null & echo \"pid $!\"; }";
        // The pipe ends when the backend closes the descriptor, having written its port or ended.
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe))
            said += chunk;
        ::pclose(pipe);
        pid_t pid = 0;
        int port = 0;
        std::size_t at = 0;
        while (at < said.size()) {
            const std::size_t end = said.find('\n', at);
            const std::string line = said.substr(at, end - at);
            at = end == std::string::npos ? said.size() : end + 1;
            if (line.rfind("pid ", 0) == 0)
                pid = std::stoi(line.substr(4));
            else if (line.rfind("127.0.0.1:", 0) == 0 && line.size() > 10 && line.size() < 16)
                port = std::stoi(line.substr(10));
            else
                ADD_FAILURE() << "unexpected on the descriptor: " << line;
        }
        ASSERT_GT(pid, 0) << said;
        EXPECT_GT(port, 0) << said << pf::readFileText(err).value_or("");
        if (port > 0) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            const std::string request = "GET /index.html HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
            ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(request.size()));
            pollfd readable{client, POLLIN, 0};
            char answer[8] = {};
            ASSERT_EQ(::poll(&readable, 1, int(30000 * corvo::test::kSlowBuildFactor)), 1);
            EXPECT_EQ(::recv(client, answer, 7, MSG_WAITALL), 7);
            EXPECT_EQ(std::string(answer), "HTTP/1.");
            ::close(client);
        }
        ::kill(pid, SIGTERM);
        EXPECT_EQ(pf::readFileText(err).value_or("?"), "");
    }
}

// The wait for a backend's port is bounded by a watch that ends with the wait: a backend that says its
// port leaves no watch behind, however soon it says it, and one that never says it is ended at the bound.
TEST_F(RunScriptsTest, TheWaitForABackendsPortIsBoundedAndItsWatchEndsWithIt) {
    const std::string bin = standIns({{"quick", "echo 127.0.0.1:9 >&3\n"}, {"never", "exec sleep 600\n"}});
    const std::string script = home() + "/backends";
    std::ofstream(script) << "#!/bin/sh\nset -eu\nname=backends\nroot='" << corvo::test::sourcePath("")
                          << "'\n. \"$root/scripts/run-lib.sh\"\nrun_backend_seconds=600\n"
                          << "for n in $(seq 100); do run_backend /dev/null '" << bin << "/quick'; done\n"
                          << "echo \"$run_host\"\nrun_backend_seconds=1\nrun_backend /dev/null '" << bin
                          << "/never'\necho not ended\n";
    runScriptsFs::permissions(script, runScriptsFs::perms::owner_all);
    const std::string out = home() + "/out.txt", err = home() + "/err.txt";
    const pid_t pid = corvo::test::spawnAsTerminalJob({script}, {}, out, err, true);
    ASSERT_GT(pid, 0);
    const std::optional<int> status = corvo::test::waitForChild(pid, std::chrono::minutes(2));
    ASSERT_TRUE(status) << "the wait for a backend that never says its port did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_EQ(pf::readFileText(out).value_or(""), "127.0.0.1:9\n");
    EXPECT_EQ(pf::readFileText(err).value_or(""), "backends: the local backend did not start\n");
    // A watch that missed its end would sleep on in the script's group.
    const std::vector<std::string> left = corvo::test::leftInGroup(pid, std::chrono::seconds(10));
    ::kill(-pid, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " left running, the first " << left.front();
}

// A backend is no child of the script's, so its number is free once it has ended and been reaped; the
// run's end signals only the backend it started, never a process that took that number since. The
// number is handed to a new process through the kernel's last-given number, where the system lets a
// test set it.
TEST_F(RunScriptsTest, ARunsEndNeverSignalsAProcessThatTookAnEndedBackendsNumber) {
    const std::string bin = standIns({{"ends", "echo 127.0.0.1:9 >&3\nexit 0\n"}});
    const std::string script = home() + "/reuse";
    std::ofstream(script)
        << "#!/bin/sh\nset -eu\nname=reuse\nroot='" << corvo::test::sourcePath("")
        << "'\n. \"$root/scripts/run-lib.sh\"\nrun_backend /dev/null '" << bin << "/ends'\n"
        << "p=$(echo \"$run_said\" | sed -n 's/^pid \\([0-9]*\\).*/\\1/p')\n"
           "n=0; while [ -e \"/proc/$p\" ]; do n=$((n + 1)); [ $n -lt 1000 ] || { echo skip; exit 0; }; sleep 0.01; "
           "done\n"
           "tries=0\n"
           "while :; do\n"
           "  tries=$((tries + 1)); [ $tries -le 50 ] || { echo skip; exit 0; }\n"
           "  echo $((p - 1)) 2>/dev/null >/proc/sys/kernel/ns_last_pid || { echo skip; exit 0; }\n"
           "  sleep 600 & q=$!\n"
           "  [ \"$q\" != \"$p\" ] || break\n"
           "  kill \"$q\"\n"
           "done\n"
           "run_end_backends\n"
           // A process ended by the run's TERM says so when it is waited for; one still running is
           // ended here, by its parent, which still holds its number.
           "kill -KILL \"$q\"; s=0; wait \"$q\" || s=$?\n"
           "if [ $s -eq 137 ]; then echo alive; else echo \"signalled ($s)\"; fi\n";
    runScriptsFs::permissions(script, runScriptsFs::perms::owner_all);
    const std::string out = home() + "/out.txt", err = home() + "/err.txt";
    const pid_t pid = corvo::test::spawnAsTerminalJob({script}, {}, out, err, true);
    ASSERT_GT(pid, 0);
    const std::optional<int> status = corvo::test::waitForChild(pid, std::chrono::minutes(2));
    ASSERT_TRUE(status);
    const std::vector<std::string> left = corvo::test::leftInGroup(pid, std::chrono::seconds(10));
    ::kill(-pid, SIGKILL);
    const std::string said = pf::readFileText(out).value_or("");
    if (said == "skip\n")
        GTEST_SKIP() << "the system does not let this test choose the next process number";
    EXPECT_EQ(said, "alive\n") << pf::readFileText(err).value_or("");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(left.empty()) << left.front();
}

// readme-check reads the README's blocks, then those of each docs/ page in the order the README first
// links them; a link that leaves the repository (or names nothing in it) is refused.
TEST_F(RunScriptsTest, ReadmeCheckTakesTheLinkedPagesInOrderAndRefusesALinkLeavingTheRepository) {
    const std::string repo = home() + "/repo";
    runScriptsFs::create_directories(repo + "/scripts");
    runScriptsFs::create_directories(repo + "/docs");
    runScriptsFs::copy_file(corvo::test::sourcePath("scripts/readme-check"), repo + "/scripts/readme-check");
    std::ofstream(repo + "/docs/b.md") << "# B\n\n```sh\necho b1\n```\n\nBack to the [README](../README.md).\n";
    std::ofstream(repo + "/docs/a.md") << "# A\n\n```sh\necho a1\n```\n\n```sh\necho a2\n```\n";
    const auto writeReadme = [&](const std::string& extra) {
        std::ofstream(repo + "/README.md") << "# R\n\n```sh\necho r1\n```\n\n[B](docs/b.md), [A](docs/a.md), "
                                              "[B again](docs/b.md#b)"
                                           << extra << "\n";
    };
    const auto runList = [&]() {
        const std::string out = home() + "/list.txt", err = home() + "/list-err.txt";
        const int status =
            std::system(("python3 '" + repo + "/scripts/readme-check' --list >'" + out + "' 2>'" + err + "'").c_str());
        RunScriptsResult run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = pf::readFileText(out).value_or("");
        run.err = pf::readFileText(err).value_or("");
        return run;
    };

    writeReadme("");
    RunScriptsResult run = runList();
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t r1 = run.out.find("echo r1"), b1 = run.out.find("echo b1"), a1 = run.out.find("echo a1"),
                      a2 = run.out.find("echo a2");
    ASSERT_NE(a2, std::string::npos) << run.out;
    EXPECT_LT(r1, b1) << run.out;
    EXPECT_LT(b1, a1) << run.out;
    EXPECT_LT(a1, a2) << run.out;
    EXPECT_NE(run.out.find("docs/a.md:"), std::string::npos) << "each block names its page:\n" << run.out;

    // A committed link inside the repository may point out of it; a reference-style link is a link too.
    const std::string outside = home() + "/outside.md";
    std::ofstream(outside) << "# outside\n";
    runScriptsFs::create_symlink(outside, repo + "/docs/out.md");
    for (const std::string extra : {", [design](../shared/DESIGN.md)", ", [design](docs/nowhere.md)",
                                    ", [out](docs/out.md)", "\n\n[design][d]\n\n[d]: docs/nowhere.md"}) {
        writeReadme(extra);
        run = runList();
        EXPECT_EQ(run.status, 1) << extra << "\n" << run.out;
        const std::string target = extra.substr(extra.rfind('/') + 1, extra.rfind(".md") - extra.rfind('/') - 1);
        EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    }
}

// The jobs a user gives (CORVO_JOBS) reach the blocks readme-check runs, and a block's note may give it a
// bound of its own in place of the default (the suite's block needs far more on a busy machine).
TEST_F(RunScriptsTest, ReadmeCheckHandsTheJobsOnAndTakesABlocksOwnBound) {
    const std::string repo = home() + "/repo";
    runScriptsFs::create_directories(repo + "/scripts");
    runScriptsFs::copy_file(corvo::test::sourcePath("scripts/readme-check"), repo + "/scripts/readme-check");
    std::ofstream(repo + "/README.md")
        << "# R\n\n<!-- readme-check: timeout 600 -->\n```sh\ntest \"$CORVO_JOBS\" = 3\n```\n";
    const std::string out = home() + "/out.txt";
    const std::string git = "git -C '" + repo + "' -c user.name=t -c user.email=t@t ";
    ASSERT_EQ(std::system((git + "init -q && " + git + "add -A && " + git + "commit -qm r").c_str()), 0);
    // Its own temporary folder, under the test's.
    const int status = std::system(("TMPDIR='" + home() + "' CORVO_JOBS=3 python3 '" + repo +
                                    "/scripts/readme-check' >'" + out + "' 2>&1 </dev/null")
                                       .c_str());
    const std::string said = pf::readFileText(out).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("every block passed"), std::string::npos) << said;
}

} // namespace
} // namespace corvo
