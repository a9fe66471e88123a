// A test process leaves TMPDIR as it found it: here one whose scene writes a bundle of frames there
// for the whole process, run as CTest runs it, a process of its own.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "support/SelfProgram.h"
#include "support/TestEnv.h"

namespace {

namespace testEnvTmpdirFs = std::filesystem;

TEST(TestEnvTest, ATestProcessLeavesTmpdirAsItFoundIt) {
    const std::string tmpdir = corvo::test::makeTempDir("tmpdir-check");
    std::vector<std::string> env;
    for (auto& e : corvo::test::selfEnvironment())
        if (e.rfind("TMPDIR=", 0) != 0)
            env.push_back(e);
    env.push_back("TMPDIR=" + tmpdir);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = corvo::test::selfProgram();
    std::string filter =
        "--gtest_filter=ParlinoViewControllerCatTest.CatEntersAfterTheAnswerAndTalksWithHisConvertedVoice";
    std::string quiet = "--gtest_brief=1";
    std::vector<char*> argv{self.data(), filter.data(), quiet.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<std::string> left;
    for (const auto& entry : testEnvTmpdirFs::directory_iterator(tmpdir))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << (left.empty() ? "" : left.front());
    pf::removeAll(tmpdir);
}

} // namespace
