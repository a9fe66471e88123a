// Every fuzz target's seeds (fuzz/targets.txt) and kept inputs (tests/data/fuzz/<target>/) replayed through
// its entry function, one test a target: an input that once crashed a target stays fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "support/TestEnv.h"

namespace {

using FuzzEntry = int (*)(const std::uint8_t*, std::size_t);

// The table lives inside the function so that it is built on first use: INSTANTIATE_TEST_SUITE_P
// already needs it while the program's static objects are being initialised. Keys double as test
// names, so keep them to letters, digits and underscores, which is what GoogleTest accepts.
const std::map<std::string, FuzzEntry>& fuzzTargetsEntries() {
    static const std::map<std::string, FuzzEntry> entries{
        {"grid_fuzz", corvoFuzzGrid},
        {"vast_fuzz", corvoFuzzVast},
        {"mraid_html_fuzz", corvoFuzzMraidHtml},
        {"subtitles_fuzz", corvoFuzzSubtitles},
        {"gallery_fuzz", corvoFuzzGallery},
        {"news_fuzz", corvoFuzzNews},
        {"s2s_fuzz", corvoFuzzS2s},
        {"plumo_fuzz", corvoFuzzPlumo},
        {"plist_fuzz", corvoFuzzPlist},
        {"sevenzip_fuzz", corvoFuzzSevenzip},
        {"zip_fuzz", corvoFuzzZip},
        {"image_fuzz", corvoFuzzImage},
        {"audio_fuzz", corvoFuzzAudio},
        {"events_fuzz", corvoFuzzEvents},
        {"script_fuzz", corvoFuzzScript},
        {"accounts_fuzz", corvoFuzzAccounts},
        {"networks_fuzz", corvoFuzzNetworks},
    };
    return entries;
}

// fuzz/targets.txt: the names, each with its seeds (paths of the source tree).
std::map<std::string, std::vector<std::string>> fuzzTargetsSeeds() {
    std::map<std::string, std::vector<std::string>> seeds;
    std::ifstream in(corvo::test::sourcePath("fuzz/targets.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, entry, seed;
        // The second field is read only to step over it: "a_fuzz x p q" gives a_fuzz the seeds p
        // and q. Fields split at whitespace, so a seed path can't contain a space.
        fields >> name >> entry;
        // Taking the list before reading seeds creates the key even for a target without any,
        // which the size comparison and seeds.at(name) rely on. A repeated name extends the same
        // list.
        auto& list = seeds[name];
        while (fields >> seed)
            list.push_back(corvo::test::sourcePath(seed));
    }
    return seeds;
}

// The files of a seed: itself, or every regular file below a folder.
void fuzzTargetsAddFiles(const std::filesystem::path& seed, std::vector<std::filesystem::path>& files) {
    // With an error code, a path that doesn't exist tests false instead of throwing, so a target
    // with no kept inputs folder just adds no files.
    std::error_code ec;
    if (std::filesystem::is_regular_file(seed, ec)) {
        files.push_back(seed);
        return;
    }
    if (!std::filesystem::is_directory(seed, ec))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(seed, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
}

class FuzzTargetsTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<std::string> {};

// Names are unique in both maps, so equal sizes plus every listed name being found means the two
// sets match. An unreadable list gives 0 against 17 and fails here.
TEST(FuzzTargetsListTest, EveryListedTargetHasAnEntry) {
    const auto seeds = fuzzTargetsSeeds();
    EXPECT_EQ(seeds.size(), fuzzTargetsEntries().size());
    for (const auto& [name, list] : seeds) {
        EXPECT_TRUE(fuzzTargetsEntries().count(name)) << name;
        for (const auto& seed : list)
            EXPECT_TRUE(std::filesystem::exists(seed)) << seed;
    }
}

TEST_P(FuzzTargetsTest, ReplaysSeedsAndKeptInputs) {
    const std::string& name = GetParam();
    std::vector<std::filesystem::path> files;
    // Held in a local because at() returns a reference into the map, which must outlive the loop.
    const auto seeds = fuzzTargetsSeeds();
    for (const auto& seed : seeds.at(name))
        fuzzTargetsAddFiles(seed, files);
    fuzzTargetsAddFiles(dataPath("fuzz/" + name), files);
    const FuzzEntry entry = fuzzTargetsEntries().at(name);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. An empty file yields size 0.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    }
}

std::vector<std::string> fuzzTargetsNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : fuzzTargetsEntries())
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzTargetsTest, ::testing::ValuesIn(fuzzTargetsNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
