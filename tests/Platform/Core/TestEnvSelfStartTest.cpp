// A test that starts this program again for one of its own tests gets that test run, however the
// running program was sharded (as scripts/sanitize-sharded runs it): the child is not one shard more.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "support/Processes.h"
#include "support/SelfProgram.h"
#include "support/TestEnv.h"

namespace {

constexpr const char* kTestEnvSelfStartMarker = "CORVO_SELF_START_MARKER";

TEST(TestEnvTest, AProgramATestStartsForOneOfItsTestsRunsThatTestUnderAnyShard) {
    if (const char* marker = std::getenv(kTestEnvSelfStartMarker)) {
        ASSERT_TRUE(pf::writeFileAtomically(marker, std::string("ran")));
        return;
    }
    const std::string folder = corvo::test::makeTempDir("self-start"), marker = folder + "/ran";
    // The last of several shards: alone, the one test the child is asked for would fall in the first.
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved;
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? value : "", value != nullptr});
    }
    setenv("GTEST_TOTAL_SHARDS", "4", 1);
    setenv("GTEST_SHARD_INDEX", "3", 1);
    std::vector<std::string> env = corvo::test::selfEnvironment({std::string(kTestEnvSelfStartMarker) + "=" + marker});
    for (const auto& s : saved)
        s.had ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args{corvo::test::selfProgram(),
                                  std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
    std::vector<char*> argv = corvo::test::nullEndedPointers(args), envp = corvo::test::nullEndedPointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(pf::fileExists(marker)) << "the child ran no test";
    pf::removeAll(folder);
}

} // namespace
