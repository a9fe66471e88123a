// The demo scripts under an interrupt from the terminal: Ctrl-C reaches the whole foreground group,
// the demo, its backend and the program it waits for, and the demo ends with 128 + the signal
// whatever that program made of the signal.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Core/FileUtils.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

namespace demoScriptsFs = std::filesystem;

struct DemoScriptCase {
    const char* name;
    const char* script;
};

class DemoScriptsTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<DemoScriptCase> {};

TEST_P(DemoScriptsTest, AnInterruptOfTheWholeGroupEndsTheDemoWith130) {
    // A build whose program interrupts its own group, as a terminal's Ctrl-C would while it runs, and
    // turns the interrupt into a plain failure.
    const std::string build = home() + "/build";
    demoScriptsFs::create_directories(build + "/app");
    const std::string program = build + "/app/corvo";
    std::ofstream(program) << "#!/bin/sh\ntrap 'exit 1' INT\nkill -INT 0\nsleep 5 & wait\nexit 0\n";
    demoScriptsFs::permissions(program, demoScriptsFs::perms::owner_all);
    // The gallery's clips made already, so the demo goes straight to its runs.
    const std::string out = home() + "/run";
    demoScriptsFs::create_directories(out + "/media");
    std::ofstream(out + "/.corvo-run-folder");
    for (const char* file : {"ad.mp4", "video1.mp4", "video2.mp4", "video1.jpg", "video2.jpg"})
        std::ofstream(out + "/media/" + file) << "made";

    const std::string said = home() + "/said.txt";
    const std::string command = "CORVO_BUILD_DIR='" + build + "' timeout -s KILL 60 setsid -w '" +
                                corvo::test::sourcePath(std::string("scripts/") + GetParam().script) + "' '" + out +
                                "' >'" + said + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << pf::readFileText(said).value_or("");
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

// The styles demo hands each of its parts a run folder of its own, the phone's too although its
// backend writes there first.
TEST_F(DemoScriptsTest, TheStylesDemoRunsEachPartInAFolderOfItsOwn) {
    const std::string build = home() + "/build";
    demoScriptsFs::create_directories(build + "/app");
    std::ofstream(build + "/app/corvo") << "#!/bin/sh\nexit 0\n";
    demoScriptsFs::permissions(build + "/app/corvo", demoScriptsFs::perms::owner_all);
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

INSTANTIATE_TEST_SUITE_P(Demos, DemoScriptsTest,
                         ::testing::Values(DemoScriptCase{"NewsDemo", "news-demo"},
                                           DemoScriptCase{"GalleryDemo", "gallery-demo"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvo
