/*
 * Checks how command-line words become options or an error text, and how options in turn give the
 * launch options and the run's seed. The parser is called directly and no program starts, but its
 * file options are checked against the disk, so the fixture makes real files in a temporary
 * folder. Refusals are rows of a table, all run through one parameterized test.
 */
#include "app/CorvoOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

class CorvoOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = corvo::test::makeTempDir("corvo-options");
        mic = dir + "/mic.wav";
        script = dir + "/script.txt";
        // Four bytes are no playable sound, yet ReadsAHeadlessRun expects them accepted: parsing
        // does not judge what the file holds.
        std::ofstream(mic) << "RIFF";
        std::ofstream(script) << "1 quit\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, mic, script;
};

TEST_F(CorvoOptionsTest, ReadsAHeadlessRun) {
    // Values come both as words of their own and joined with '='. The speaker file need not exist
    // yet, only its folder.
    const auto r = parseOptions({"--headless", "--mic", mic, "--speaker=" + dir + "/out.wav", "--script", script,
                                 "--seconds", "12.5", "--device", "retina-phone", "--seed", "42"});
    ASSERT_TRUE(r.ok()) << r.error;
    const CorvoOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.microphonePath, mic);
    EXPECT_EQ(o.speakerPath, dir + "/out.wav");
    EXPECT_EQ(o.scriptPath, script);
    ASSERT_TRUE(o.seconds);
    EXPECT_DOUBLE_EQ(*o.seconds, 12.5);
    EXPECT_EQ(o.device, pf::DeviceProfile::RetinaPhone);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_FALSE(o.checkOnly);
    EXPECT_TRUE(parseOptions({"--check", "--headless"}).options.checkOnly);
}

TEST_F(CorvoOptionsTest, ALaunchUrlBecomesTheLaunchOptionsUrl) {
    const auto r = parseOptions({"--headless", "--url", "fb1://authorize#access_token=t"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(launchOptions(r.options), (nlohmann::json{{"url", "fb1://authorize#access_token=t"}}));
    EXPECT_EQ(launchOptions(parseOptions({}).options), nlohmann::json::object()) << "no URL, no key";
    EXPECT_NE(usageText().find("--url URL"), std::string::npos);
}

TEST_F(CorvoOptionsTest, DefaultsToAWindowOnTheTablet) {
    const auto r = parseOptions({});
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.seconds);
    EXPECT_EQ(r.options.device, pf::DeviceProfile::Tablet);
    EXPECT_TRUE(parseOptions({"--seconds", "3"}).ok()); // a window may close itself too
}

// A window and a headless run are seeded alike: --seed, else 1 for a run that ends by itself.
TEST_F(CorvoOptionsTest, ARunThatEndsByItselfIsSeeded) {
    // The second argument says whether the script quits. --seed wins either way; without it a time
    // limit or a quitting script gives the default, and a run with no end of its own gets no seed.
    EXPECT_EQ(seedForRun(parseOptions({"--seed", "7"}).options, false), 7u);
    EXPECT_EQ(seedForRun(parseOptions({"--seed", "7"}).options, true), 7u);
    EXPECT_EQ(seedForRun(parseOptions({"--seconds", "3"}).options, false), kDefaultSeed);
    EXPECT_EQ(seedForRun(parseOptions({}).options, true), kDefaultSeed) << "a script that quits";
    EXPECT_EQ(seedForRun(parseOptions({}).options, false), std::nullopt);
}

TEST_F(CorvoOptionsTest, HelpAndVersionWinOverTheRest) {
    // Alone, an unknown option is an error; beside --help it must not keep the help from being
    // asked for.
    EXPECT_TRUE(parseOptions({"--help", "--bogus"}).options.help);
    EXPECT_TRUE(parseOptions({"-h"}).options.help);
    EXPECT_TRUE(parseOptions({"--version"}).options.version);
    EXPECT_NE(versionText().find(CORVO_VERSION), std::string::npos);
    EXPECT_NE(usageText().find("--headless"), std::string::npos);
}

// The rows are built before a fixture has made its folder, so '@' holds its place in the words and
// in the message until the test runs.
struct BadLine {
    std::vector<std::string> args; // "@" stands for the fixture's folder
    std::string message;           // a part of the error
};

// GoogleTest finds this by argument-dependent lookup, so it stays in BadLine's namespace; a
// failing row then shows its words instead of raw bytes.
void PrintTo(const BadLine& c, std::ostream* os) {
    for (const auto& a : c.args)
        *os << a << ' ';
}

class CorvoOptionsBadLineTest : public CorvoOptionsTest, public ::testing::WithParamInterface<BadLine> {
protected:
    std::string expand(std::string s) const {
        // Each pass searches from the start again, so the folder's own path must hold no '@'.
        for (std::size_t at; (at = s.find('@')) != std::string::npos;)
            s.replace(at, 1, dir);
        return s;
    }
};

TEST_P(CorvoOptionsBadLineTest, RefusesIt) {
    std::vector<std::string> args;
    for (const auto& a : GetParam().args)
        args.push_back(expand(a));
    const auto r = parseOptions(args);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(expand(GetParam().message)), std::string::npos) << r.error;
}

// "inf" and "1e308" are positive numbers but lie above the day's limit. The file rows carry
// --headless so that the file itself is what gets refused; the last row names a file that exists,
// leaving the missing --headless as the only fault.
INSTANTIATE_TEST_SUITE_P(
    Lines, CorvoOptionsBadLineTest,
    ::testing::Values(
        BadLine{{"--frobnicate"}, "unknown option '--frobnicate'"}, BadLine{{"extra"}, "unexpected argument 'extra'"},
        BadLine{{"--device", "watch"}, "unknown device 'watch'"}, BadLine{{"--device"}, "--device needs a value"},
        BadLine{{"--device="}, "--device needs a value"}, BadLine{{"--headless=yes"}, "--headless takes no value"},
        BadLine{{"--seconds", "0"}, "--seconds needs a positive number"},
        BadLine{{"--seconds", "ten"}, "--seconds needs a positive number"},
        BadLine{{"--seconds", "inf"}, "--seconds needs a positive number"},
        BadLine{{"--seconds", "1e308"}, "--seconds needs a positive number of seconds up to 86400 (a day)"},
        BadLine{{"--url", "no-scheme"}, "--url needs a URL with a scheme"},
        BadLine{{"--seed", "-1"}, "--seed needs a whole number"},
        BadLine{{"--seed", "1.5"}, "--seed needs a whole number"},
        BadLine{{"--headless", "--mic", "@/missing.wav"}, "cannot read the microphone file @/missing.wav"},
        BadLine{{"--headless", "--mic", "@"}, "it is a folder"},
        BadLine{{"--headless", "--script", "@/nope.txt"}, "cannot read the script @/nope.txt"},
        BadLine{{"--headless", "--speaker", "@/no/such/out.wav"}, "the folder @/no/such does not exist"},
        BadLine{{"--mic", "@/mic.wav"}, "--mic works only with --headless"}),
    [](const auto& info) {
        // GoogleTest wants unique names of letters, digits and underscores, so words such as
        // "--device=" cannot serve as they stand; the row's index goes in with them.
        const auto& p = info.param;
        return corvo::test::caseName(info.index, corvo::test::joined(p.args));
    });

} // namespace
} // namespace corvo
