/*
 * Tests the 7z unpacking from single entries to whole archives, on archives written by fixtures,
 * by the bundle's writer and, where it is installed, by 7-Zip. A typical test writes an archive,
 * calls extract(), which also delivers the queued notices, and compares the result number, the
 * printed text and a snapshot of the folder tree. The general reader and the block reader are held
 * to the same tree and progress. Thread count and choice of reader are settings shared by the
 * process, so tests put them back after use. Damaged and hostile archives must fail and leave what
 * was already in the final folder as it was.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include <fstream>
#include <lzma.h>
#include <nlohmann/json.hpp>

#include "Classes/Utils/LZMASDK/Util/7z/7zDatabase.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zWriter.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "SevenZipFixture.h"
#include "Y4Marketing/Classes/Utils/Zip/TreeSnapshot.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using corvo::test::readWholeFile;
using corvo::test::SevenZipFixtureEntry;
using corvo::test::snapshotTree;
using corvo::test::writeSevenZipFixture;
using corvo::test::writeWholeFile;

namespace {

// Looks through the whole tree for names that begin with the prefix; rfind with position 0 tests
// just the start of the name. A root that does not exist sets the error code and gives false, so a
// work folder already removed counts as having none.
bool hasTemporaryFiles(const std::string& root) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".y4extract-", 0) == 0)
            return true;
    return false;
}

// A simple generator whose bytes depend on the seed alone, so a test can make the same content
// again for comparison. The unsigned arithmetic wraps, which is well defined, and bits 16 to 23
// are taken because the low bits of such a generator repeat after short periods. The output packs
// poorly, which keeps packed sizes near the plain ones.
std::string binaryData(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// Gives the first match, with 7zz tried before 7z in each folder, or an empty string, on which the
// callers skip their test.
std::string find7zTool() {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"})
        for (const char* name : {"7zz", "7z"})
            if (::access((std::string(dir) + name).c_str(), X_OK) == 0)
                return std::string(dir) + name;
    return {};
}

// Frames in animation folders, an empty file, an empty folder and (for readers that take any name
// whatever the locale) a name outside ASCII, packed in blocks of about 60 kB by the writer the
// bundle uses.
struct MultiBlockArchive {
    // The entries hold views into these strings, so this object must outlive them. In a copy the
    // views would still point into the original.
    std::vector<std::string> data;
    std::vector<SevenZipWriterEntry> entries;

    explicit MultiBlockArchive(bool nonAsciiName = false) {
        // Without the reserve a growing vector would move the strings, and views of short ones,
        // which live inside the string object, would dangle. 36 frames and two csv files make 38,
        // well below 64.
        data.reserve(64);
        for (int a = 0; a < 4; ++a) {
            const std::string folder = "anim" + std::to_string(a);
            // No data at all means a folder, while an empty view further down means an empty file.
            entries.push_back({folder, std::nullopt});
            for (int f = 0; f < 9; ++f) {
                // Frames run from 13,000 to 21,000 bytes, 153,000 in a folder and 612,000 in all,
                // enough for several blocks of 60,000. The seed differs for each frame, so one
                // written under another's name would be noticed.
                data.push_back(binaryData(9000 + 1000 * f, unsigned(a * 100 + f)) + std::string(4000, 'x'));
                entries.push_back({folder + "/frame" + std::to_string(f) + ".jpg", std::string_view(data.back())});
            }
        }
        data.push_back("");
        entries.push_back({"anim0/empty.csv", std::string_view(data.back())});
        entries.push_back({"unused", std::nullopt});
        data.push_back("1,2\n");
        entries.push_back(
            {nonAsciiName ? "anim3/co\u00f6rds \u6e2c.csv" : "anim3/coords.csv", std::string_view(data.back())});
    }
    bool write(const std::string& path) const {
        SevenZipWriterOptions options;
        // Far less than the content, so the archive is split and there is work for several
        // threads.
        options.blockBytes = 60000;
        options.level = 1;
        options.threads = 2;
        return writeSevenZipArchive(path, entries, options);
    }
};

// Reads eight bytes with the lowest first, going from the last byte down: 34 12 and six zeros give
// 0x1234. The caller must make sure that at + 8 lies within the string.
std::uint64_t le64At(const std::string& bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Overwrites four bytes in place, lowest first, so 0x1234 becomes 34 12 00 00. The string is not
// made longer.
void putLe32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::uint32_t crcOf(const std::string& bytes, std::size_t at, std::size_t size) {
    return lzma_crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, size, 0);
}

// A 7z start header (32 bytes) whose checksum matches its fields again.
void resealStartHeader(std::string& bytes) {
    // Bytes 12 to 31 hold the next header's offset, size and checksum, and bytes 8 to 11 the
    // checksum over those twenty. A change to any of the three fields has to be followed by this.
    putLe32(bytes, 8, crcOf(bytes, 12, 20));
}

// The next header's checksum in the start header, then the start header's own, match again.
void resealNextHeader(std::string& bytes) {
    // The offset is counted from the end of the 32-byte start header, so an offset of 1000 means
    // byte 1032 of the file.
    const std::size_t at = 32 + le64At(bytes, 12), size = le64At(bytes, 20);
    // This has to come before the reseal: bytes 28 to 31 are part of what the start header's
    // checksum covers.
    putLe32(bytes, 28, crcOf(bytes, at, size));
    resealStartHeader(bytes);
}

// An error gives an empty string instead of an exception.
std::string currentFolder() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

} // namespace

class LZMAExtractorTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_root = home() + "/work";
        fs::create_directories(m_root);
        m_archive = m_root + "/a.7z";
        m_final = m_root + "/final";
        m_tmp = m_root + "/tmp";
        auto& center = pf::NotificationCenter::defaultCenter();
        // No sender is named, so the notices are taken by name alone.
        for (const char* name : {LZMAExtractor::kStartNotification, LZMAExtractor::kProgressNotification,
                                 LZMAExtractor::kDoneNotification, LZMAExtractor::kFailedNotification})
            m_observers += center.observe(name, nullptr, [this](const pf::Notification& n) {
                // Once a notice has come in on another thread this stays false, whatever follows.
                m_allOnMain = m_allOnMain && pf::RunLoop::main().isMainThread();
                if (n.name == LZMAExtractor::kProgressNotification)
                    m_progress.push_back(n.userInfo().at(LZMAExtractor::kProgressKey).get<float>());
                else
                    m_notices.push_back(n.name);
            });
    }

    // Runs an extraction on the calling (main) thread, then delivers the notices it posted.
    int extract(const std::optional<std::string>& tmp, const std::atomic<bool>* cancel = nullptr) {
        // Without a work folder the entries are written straight below m_final; with one they are
        // unpacked there first and moved over afterwards. The result is 0 for success, and the
        // failures in these tests give 3.
        const int r =
            LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPathShouldCancel(m_archive, tmp, m_final, cancel);
        pf::RunLoop::main().runFor(0);
        return r;
    }

    std::string m_root, m_archive, m_final, m_tmp;
    std::vector<std::string> m_notices;
    std::vector<float> m_progress;
    bool m_allOnMain = true;
    // The callbacks use the members above, so this comes last and is destroyed first.
    pf::Subscriptions m_observers;
};

TEST_F(LZMAExtractorTest, UnpacksStraightIntoTheFinalFolderWithoutChangingTheCurrentFolder) {
    const std::string frame = binaryData(70000, 1);
    ASSERT_TRUE(writeSevenZipFixture(m_archive, {{"a.txt", "alpha"},
                                                 {"anim/frame0001.jpg", frame},
                                                 {"anim/sub", "", SevenZipFixtureEntry::Folder},
                                                 {"emptydir", "", SevenZipFixtureEntry::Folder},
                                                 {"empty.bin", ""}}));
    const std::string cwd = currentFolder();
    corvo::test::LogCapture log;
    // Lets lines below the Info level reach the capture. It is set back right after the
    // extraction, so later tests log as usual.
    pf::Log::setMinimumLevel(pf::LogLevel::Debug);
    EXPECT_EQ(extract(std::nullopt), 0);
    pf::Log::setMinimumLevel(pf::LogLevel::Info);
    EXPECT_EQ(currentFolder(), cwd);
    EXPECT_TRUE(log.contains("cd to " + m_final)) << "the folder the entries go below is named";
    EXPECT_EQ(readWholeFile(m_final + "/a.txt"), "alpha");
    EXPECT_EQ(readWholeFile(m_final + "/anim/frame0001.jpg"), frame);
    EXPECT_TRUE(fs::is_directory(m_final + "/anim/sub"));
    EXPECT_TRUE(fs::is_directory(m_final + "/emptydir"));
    EXPECT_EQ(fs::file_size(m_final + "/empty.bin"), 0u);
    EXPECT_FALSE(hasTemporaryFiles(m_final));
    EXPECT_EQ(m_notices, (std::vector<std::string>{"7zArchiveNotificationStart", "7zArchiveNotificationDone"}));
    EXPECT_TRUE(fs::exists(m_archive)); // the caller decides what becomes of the archive
}

TEST_F(LZMAExtractorTest, WorkFolderGoesIntoTheFinalFolderBesideWhatIsThereAndNoticesReachTheMainThread) {
    fs::create_directories(m_final);
    writeWholeFile(m_final + "/users.txt", "the user's");
    ASSERT_TRUE(writeSevenZipFixture(m_archive, {{"x/new.txt", "new"}}));
    // Stands for "not finished yet"; the extraction's own results here are 0 or 3.
    std::atomic<int> result{-1};
    pf::runOnNewThread([&] {
        const int r = LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPath(m_archive, m_tmp, m_final);
        pf::RunLoop::main().post([&result, r] { result = r; }); // queued after the notices it posted
    });
    // The main loop has to turn while the other thread works, since it delivers both the notices
    // and the result. The result is queued last, so all the notices are in once it arrives.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return result.load() != -1; }));
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(m_allOnMain);
    EXPECT_EQ(m_notices, (std::vector<std::string>{"7zArchiveNotificationStart", "7zArchiveNotificationDone"}));
    EXPECT_EQ(readWholeFile(m_final + "/x/new.txt"), "new");
    EXPECT_EQ(readWholeFile(m_final + "/users.txt"), "the user's");
    // After a success the work folder itself is gone, not just its content.
    EXPECT_FALSE(fs::exists(m_tmp));
}

TEST_F(LZMAExtractorTest, BlocksUnpackedSideBySideGiveTheTreeAndNoticesOfASequentialReader) {
    const MultiBlockArchive fixture;
    ASSERT_TRUE(fixture.write(m_archive));
    {
        const int fd = ::open(m_archive.c_str(), O_RDONLY);
        SevenZipDatabase db;
        ASSERT_TRUE(db.open(fd));
        ::close(fd);
        // With fewer blocks than the four threads used below, comparing one thread with four would
        // prove little. The descriptor is already closed here: the lists were filled by open().
        EXPECT_GE(db.blocks().size(), 4u);
        EXPECT_EQ(db.entries().size(), fixture.entries.size());
    }
    // Sequential: the general reader, front to back.
    do7z_use_general_reader(true);
    EXPECT_EQ(extract(m_tmp), 0);
    do7z_use_general_reader(false);
    const auto sequential = snapshotTree(m_final);
    const auto sequentialProgress = m_progress;
    // Four folders, 36 frames, two csv files and the empty folder make 43 entries, and the
    // snapshot must list as many.
    ASSERT_EQ(sequential.size(), fixture.entries.size());

    for (unsigned threads : {1u, 4u}) {
        // Both lists grow from run to run, and files left from the last run could pass for output
        // of this one, so all of it is cleared first.
        m_progress.clear();
        m_notices.clear();
        fs::remove_all(m_final);
        // A limit for the whole process, put back to 0 straight after the run.
        do7z_set_max_threads(threads);
        EXPECT_EQ(extract(m_tmp), 0) << threads;
        do7z_set_max_threads(0);
        EXPECT_EQ(snapshotTree(m_final), sequential) << threads;
        // Compared value by value and in order, so progress may not depend on which block happens
        // to finish first.
        EXPECT_EQ(m_progress, sequentialProgress) << threads;
        EXPECT_EQ(m_notices, (std::vector<std::string>{"7zArchiveNotificationStart", "7zArchiveNotificationDone"}));
    }
    EXPECT_TRUE(m_allOnMain);
}

// The thread count is the smaller of the core count and the number of windows that fit the budget,
// with the largest block taken as the window for all of them. It does not go below one. The cases
// fix the budget from both sides: nine windows of 4 MiB + 20,000 bytes fit, a little over 36 MiB,
// while four of 12 MiB + 40,000 do not.
TEST(LZMAExtractorThreadsTest, TheBlocksUnpackedAtOnceFillNoMoreWindowsThanTheBudgetWhateverTheCores) {
    constexpr std::uint64_t MiB = 1u << 20;
    std::vector<std::uint64_t> tablet(13, 4 * MiB + 20000); // the tablet's frames: 4 MB blocks
    tablet.push_back(2 * MiB);
    // The largest block, not the first or the average, sets the window: three of 12 MiB + 40,000
    // bytes come to 36 MiB + 120,000.
    const std::vector<std::uint64_t> large{12 * MiB + 40000, 12 * MiB, 12 * MiB, 12 * MiB + 30000, 8 * MiB};
    struct Case {
        unsigned cores;
        std::vector<std::uint64_t> blocks;
        std::size_t threads;
    };
    const Case cases[] = {
        {8, tablet, 8},                                  // the tablet's frames on 8 cores: one a core
        {64, tablet, 9},                                 // more cores take no more memory
        {2, tablet, 2},                                  // fewer cores, fewer threads
        {8, large, 3},                                   // blocks of 12 MB: three at once
        {8, std::vector<std::uint64_t>(20, 1 * MiB), 8}, // small blocks: one a core
        {8, {200 * MiB, 1 * MiB}, 1},                    // a block past the budget: one at a time
        {8, {}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(do7z_decoder_threads(c.cores, c.blocks), c.threads) << c.cores << " cores, " << c.blocks.size();
        // One thread is the floor even for a block of 200 MiB, which passes the budget by itself,
        // so the bound holds only above one. The condition also keeps the empty list away from
        // max_element, whose result could not be read.
        if (c.threads > 1) {
            EXPECT_LE(c.threads * *std::max_element(c.blocks.begin(), c.blocks.end()), k7zDecoderWindowBudget);
        }
    }
}

TEST_F(LZMAExtractorTest, ADamagedBlockFailsTheWholeArchiveWithoutPartialFiles) {
    const MultiBlockArchive fixture;
    ASSERT_TRUE(fixture.write(m_archive));
    const int fd = ::open(m_archive.c_str(), O_RDONLY);
    SevenZipDatabase db;
    ASSERT_TRUE(db.open(fd));
    ::close(fd);
    // The third block, so there are sound blocks before it and after it whose files must not turn
    // up either. The reference points into db, which has to stay alive while it is used.
    const SevenZipBlock& block = db.blocks()[2];
    {
        std::fstream f(m_archive, std::ios::in | std::ios::out | std::ios::binary);
        // Sixteen bytes in the middle of the packed data are replaced and the file keeps its
        // length. The header still reads well, so the damage comes to light during unpacking.
        f.seekp(static_cast<std::streamoff>(block.packOffset + block.packSize / 2));
        f.write(binaryData(16, 77).data(), 16);
    }
    fs::create_directories(m_final);
    writeWholeFile(m_final + "/keep.txt", "keep");
    do7z_set_max_threads(4);
    testing::internal::CaptureStdout();
    const int r = extract(m_tmp);
    testing::internal::GetCapturedStdout();
    do7z_set_max_threads(0);
    EXPECT_EQ(r, 3);
    // The "F:" marks a file in the snapshot. What was there is unchanged, and nothing from the
    // sound blocks has been moved in.
    EXPECT_EQ(snapshotTree(m_final), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));
    EXPECT_FALSE(hasTemporaryFiles(m_tmp));
    EXPECT_EQ(std::count(m_notices.begin(), m_notices.end(), "7zArchiveNotificationDone"), 0);
}

TEST_F(LZMAExtractorTest, ProgressIsPostedBeforeEveryFivePercentOfTheEntries) {
    std::vector<SevenZipFixtureEntry> entries;
    for (int i = 0; i < 100; ++i)
        entries.push_back({"f" + std::to_string(i), "x"});
    ASSERT_TRUE(writeSevenZipFixture(m_archive, entries));
    EXPECT_EQ(extract(std::nullopt), 0);
    std::vector<float> expected;
    // The steps are uneven, five entries up to 31 and six from there to 97, so the values are
    // written out instead of computed. They are compared exactly, and for that they are rounded to
    // float from the same kind of quotient, 6 / 100.0 for the first.
    for (int i : {6, 11, 16, 21, 26, 31, 37, 43, 49, 55, 61, 67, 73, 79, 85, 91, 97})
        expected.push_back(static_cast<float>(i / 100.0));
    EXPECT_EQ(m_progress, expected);
}

TEST_F(LZMAExtractorTest, MissingArchiveFailsWithoutTouchingTheFinalFolder) {
    fs::create_directories(m_final);
    writeWholeFile(m_final + "/keep.txt", "keep");
    testing::internal::CaptureStdout();
    const int r = extract(m_tmp);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\nERROR: can not open input file\n"), std::string::npos);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(readWholeFile(m_final + "/keep.txt"), "keep");
    // The start is posted before the archive is opened. Neither done nor failed follows, so here
    // the caller learns of the failure from the result alone.
    EXPECT_EQ(m_notices, (std::vector<std::string>{"7zArchiveNotificationStart"}));
}

TEST_F(LZMAExtractorTest, AFolderThatCannotBeMadeIsNamedWithTheReason) {
    ASSERT_TRUE(writeSevenZipFixture(m_archive, {{"a.txt", "alpha"}}));
    // A plain file as the parent makes the system answer "Not a directory", the reason expected in
    // the message below.
    writeWholeFile(m_root + "/blocker", "a file where a folder goes");
    m_final = m_root + "/blocker/final";
    testing::internal::CaptureStdout();
    const int r = extract(std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(r, 0);
    EXPECT_NE(out.find("\nERROR: can not make the folder " + m_final + ": Not a directory\n"), std::string::npos)
        << out;
    // When the folder is the trouble, the message with its reason stands alone and no number
    // follows.
    EXPECT_EQ(out.find("ERROR #"), std::string::npos) << out;
}

// A file that cannot be written says why, then the routine's result follows as its number.
TEST_F(LZMAExtractorTest, AFileThatCannotBeWrittenIsNamedThenTheResultNumber) {
    ASSERT_TRUE(writeSevenZipFixture(m_archive, {{"a.txt", "alpha"}}));
    // Nothing can be made in /proc, whoever runs the test.
    const std::string target = "/proc/corvo-no-such-folder/a.txt";
    testing::internal::CaptureStdout();
    // Unpacking a single entry reports failure as 1, where the whole-archive call gives 3. A null
    // cancel flag means nobody can stop it.
    const int r = do7z_extract_entry_with_cancel(m_archive.c_str(), "a.txt", target.c_str(), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 1);
    EXPECT_NE(out.find("\nERROR: can not open output file " + target), std::string::npos) << out;
    // The number 11 is the routine's own result for output that cannot be written, the one
    // getY4Error turns into 2.
    EXPECT_NE(out.find("\nERROR #11\n"), std::string::npos) << out;
}

// A cancel is told as the routine's own result, 1000, by either reader.
TEST_F(LZMAExtractorTest, CancelBeforeTheFirstEntryLeavesTheFinalFolderInPlace) {
    fs::create_directories(m_final);
    writeWholeFile(m_final + "/keep.txt", "keep");
    ASSERT_TRUE(writeSevenZipFixture(m_archive, {{"a.txt", "alpha"}}));
    // Both readers have to behave alike, so the same checks run for each. The switch is set back
    // right after the extraction, before the first check.
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general ? "general reader" : "blocks side by side");
        do7z_use_general_reader(general);
        // Already set when the extraction starts, so it is seen before an entry is written.
        std::atomic<bool> cancel{true};
        corvo::test::LogCapture log;
        testing::internal::CaptureStdout();
        const int r = extract(m_tmp, &cancel);
        const std::string out = testing::internal::GetCapturedStdout();
        do7z_use_general_reader(false);
        // The whole output is compared, so no other message may come with the number.
        EXPECT_EQ(out, "\nERROR #1000\n");
        EXPECT_TRUE(log.lines().empty()) << "a cancel asked for is nothing to warn of";
        EXPECT_EQ(r, 3);
        EXPECT_EQ(readWholeFile(m_final + "/keep.txt"), "keep");
        EXPECT_FALSE(fs::exists(m_final + "/a.txt"));
        // The notices of both rounds are in this list, so the second pass covers the first as
        // well.
        EXPECT_EQ(std::count(m_notices.begin(), m_notices.end(), "7zArchiveNotificationFailed"), 0);
    }
}

// One entry that must be refused. The label becomes part of the test's name, for which GoogleTest
// takes letters, digits and underscores.
struct HostileCase {
    const char* label;
    std::string name; // "@" stands for the test's work folder
    SevenZipFixtureEntry::Kind kind;
};

class LZMAExtractorHostileTest : public LZMAExtractorTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(LZMAExtractorHostileTest, IsRefusedAndNothingOutsideTheTargetChanges) {
    writeWholeFile(m_root + "/victim.txt", "precious");
    std::string name = GetParam().name;
    // The cases are built before a work folder exists, so the absolute path can be filled in only
    // here, at the first "@".
    if (auto at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, m_root);
    const bool link = GetParam().kind == SevenZipFixtureEntry::Symlink;
    // A sound entry comes first: it must not be written either, as one bad entry refuses the whole
    // archive. For a link the data is the path it points to, for the others it is plain content.
    ASSERT_TRUE(writeSevenZipFixture(
        m_archive, {{"ok.txt", "fine"}, {name, link ? m_root + "/victim.txt" : "evil", GetParam().kind}}));
    // Takes in the whole work folder except "final", so a changed victim file and a stray new one
    // would both show.
    const auto before = snapshotTree(m_root, "final");
    testing::internal::CaptureStdout();
    const int r = extract(std::nullopt);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 3);
    EXPECT_EQ(snapshotTree(m_root, "final"), before);
    // is_empty throws for a path that does not exist, so this also requires the folder to have
    // been made.
    EXPECT_TRUE(fs::is_empty(m_final)); // refused before the first write
}

// Seen from the final folder, "../victim.txt" is the victim file in the work folder, and
// "sub/../../victim.txt" leads to the same place after going down one level. The name "link" is
// harmless; there it is the kind of entry that must be refused.
INSTANTIATE_TEST_SUITE_P(Entries, LZMAExtractorHostileTest,
                         ::testing::Values(HostileCase{"parent", "../victim.txt", SevenZipFixtureEntry::File},
                                           HostileCase{"nestedParent", "sub/../../victim.txt",
                                                       SevenZipFixtureEntry::File},
                                           HostileCase{"parentFolder", "..", SevenZipFixtureEntry::Folder},
                                           HostileCase{"absolute", "@/victim.txt", SevenZipFixtureEntry::File},
                                           HostileCase{"symlink", "link", SevenZipFixtureEntry::Symlink}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LZMAExtractorTest, SymlinkStoredBy7ZipIsRefused) {
    const std::string tool = find7zTool();
    if (tool.empty())
        GTEST_SKIP() << "no 7-Zip command line";
    fs::create_directories(m_root + "/src");
    writeWholeFile(m_root + "/src/plain.txt", "plain");
    fs::create_symlink(m_root + "/victim.txt", m_root + "/src/link");
    writeWholeFile(m_root + "/victim.txt", "precious");
    // The -snl switch makes 7-Zip store the link itself. Without it the content of the file it
    // points to would be packed, and there would be no link to refuse.
    const std::string cmd =
        tool + " a -bd -y -snl " + m_archive + " " + m_root + "/src/plain.txt " + m_root + "/src/link > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto before = snapshotTree(m_root, "final");
    testing::internal::CaptureStdout();
    const int r = extract(std::nullopt);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 3);
    EXPECT_EQ(snapshotTree(m_root, "final"), before);
    EXPECT_TRUE(fs::is_empty(m_final));
}

TEST_F(LZMAExtractorTest, MultiBlockArchiveReadsIn7Zip) {
    const std::string tool = find7zTool();
    if (tool.empty())
        GTEST_SKIP() << "no 7-Zip command line";
    // Asks for the name outside ASCII, which 7-Zip reads whatever the locale.
    const MultiBlockArchive fixture(true);
    ASSERT_TRUE(fixture.write(m_archive));
    const std::string out = m_root + "/by7zip";
    // The path follows -o without a space, as 7-Zip wants it. Its tree is then the measure for
    // ours, so writer and reader are not checked against each other alone.
    ASSERT_EQ(std::system((tool + " x -bd -y -bso0 -o" + out + " " + m_archive).c_str()), 0);
    EXPECT_EQ(extract(std::nullopt), 0);
    EXPECT_EQ(snapshotTree(m_final), snapshotTree(out));
}

TEST_F(LZMAExtractorTest, ArchiveMadeBy7ZipUnpacksToTheSameTree) {
    const std::string tool = find7zTool();
    if (tool.empty())
        GTEST_SKIP() << "no 7-Zip command line";
    const std::string src = m_root + "/src";
    fs::create_directories(src + "/anim/idle");
    fs::create_directories(src + "/empty");
    for (int i = 0; i < 12; ++i)
        writeWholeFile(src + "/anim/idle/f" + std::to_string(i) + ".jpg", binaryData(30000 + i * 1000, i));
    writeWholeFile(src + "/coords.csv", "1,2,3,4\ndef\n");
    // The shell expands the star, so the entries are named from below src and the unpacked tree
    // can be compared with src directly.
    const std::string cmd = tool + " a -bd -y " + m_archive + " " + src + "/* > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(extract(m_tmp), 0);
    EXPECT_EQ(snapshotTree(m_final), snapshotTree(src));
}

// A header whose checksum fails or whose counts pass what it holds is refused by the archive's own
// reading, before a general reader allocates for its counts (a 201-byte file claiming 3.4 million
// blocks cost that reader 350 MB and seconds), whether the whole archive or one entry is asked for.
TEST_F(LZMAExtractorTest, AHeaderNoArchiveIsMadeWithIsRefusedBeforeTheGeneralReader) {
    // The kept file is copied into the work folder, so the extraction does not touch the one in
    // the source tree.
    const auto kept = pf::readFileBytes(corvo::test::sourcePath("tests/data/fuzz/sevenzip_fuzz/slow-folder-count.7z"));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(pf::writeFileAtomically(m_archive, kept->data(), kept->size()));
    corvo::test::LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_NE(extract(std::nullopt), 0);
    const std::string target = m_tmp + "/one";
    // A single entry goes in through another function, which has to refuse the header as well.
    EXPECT_NE(do7z_extract_entry_with_cancel(m_archive.c_str(), "a.txt", target.c_str(), nullptr), 0);
    testing::internal::GetCapturedStdout();
    // The first text shows that the header check ended the reading; the second must be missing
    // because nothing is to read on after that.
    EXPECT_TRUE(log.contains("7z archive error: header CRC"));
    EXPECT_FALSE(log.contains("Malformed"));
}

// A checksum that fails in the header is told with the code the 7z decoder's own opening gives for
// it: a CRC error for the start header and a packed header, a damaged archive for the header the
// start header points to.
struct HeaderChecksumCase {
    // Becomes the test's name, so it is kept to letters.
    const char* name;
    // The damage, given the archive's bytes; the checksums above it are then made to match again.
    void (*spoil)(std::string& bytes);
    // Compared with the entire output, so a second message would fail the test as well.
    const char* told;
};

class LZMAExtractorHeaderChecksumTest : public LZMAExtractorTest,
                                        public ::testing::WithParamInterface<HeaderChecksumCase> {};

TEST_P(LZMAExtractorHeaderChecksumTest, IsToldWithTheDecodersCode) {
    const MultiBlockArchive fixture;
    ASSERT_TRUE(fixture.write(m_archive));
    auto bytes = pf::readFileText(m_archive);
    ASSERT_TRUE(bytes);
    // The next header starts at 32 plus the offset stored at byte 12. The packed-header case
    // spoils bytes near the end of the file that mean what it expects only when the header is
    // packed.
    ASSERT_EQ((*bytes)[32 + le64At(*bytes, 12)], '\x17') << "the fixture's header is packed";
    const std::string before = *bytes;
    GetParam().spoil(*bytes);
    // Makes sure the damage was done, since an unchanged archive would unpack without an error.
    ASSERT_NE(*bytes, before);
    ASSERT_TRUE(pf::writeFileAtomically(m_archive, *bytes));
    // The spoiled file is read twice, once through each way in. Both must print the same text,
    // though the failure is 3 for the whole archive and 1 for a single entry.
    for (const bool wholeArchive : {true, false}) {
        SCOPED_TRACE(wholeArchive ? "whole archive" : "one entry");
        testing::internal::CaptureStdout();
        const std::string target = m_tmp + "/one";
        const int r = wholeArchive ? extract(std::nullopt)
                                   : do7z_extract_entry_with_cancel(m_archive.c_str(), "anim3/coords.csv",
                                                                    target.c_str(), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, wholeArchive ? 3 : 1);
        EXPECT_EQ(out, GetParam().told);
    }
}

// The cases work from the outer checksum inwards. Byte 28 lies in the range the start header's
// checksum covers, and that checksum is left as it was, so the first check already fails.
INSTANTIATE_TEST_SUITE_P(
    Headers, LZMAExtractorHeaderChecksumTest,
    ::testing::Values(HeaderChecksumCase{"StartHeader", [](std::string& b) { b[28] ^= 1; }, "\nERROR: CRC error\n"},
                      HeaderChecksumCase{"NextHeader",
                                         [](std::string& b) {
                                             // Ten bytes before the end lies inside the next
                                             // header. Its checksum at byte 28 is left alone, so
                                             // the start header passes and the header it points to
                                             // fails.
                                             b[b.size() - 10] ^= 1;
                                             resealStartHeader(b);
                                         },
                                         "\nERROR #16\n"},
                      // The packed header's own checksum ends it: kCRC, all defined, four bytes, then two ends.
                      HeaderChecksumCase{"PackedHeader",
                                         [](std::string& b) {
                                             // Two end marks follow the four checksum bytes, so
                                             // size - 6 is the first of those four. Both checksums
                                             // further out are then made to match, which leaves
                                             // the packed header's own as the one that fails.
                                             b[b.size() - 6] ^= 1;
                                             resealNextHeader(b);
                                         },
                                         "\nERROR: CRC error\n"},
                      // Not covered by a checksum; the general reader, which does not look, would read on.
                      // Cut short: the header the start header names lies past the file's end.
                      HeaderChecksumCase{"HeaderPastTheEnd", [](std::string& b) { b.resize(b.size() - 5); },
                                         "\nERROR #6\n"},
                      HeaderChecksumCase{"AnotherMajorVersion", [](std::string& b) { b[6] = 1; },
                                         "\nERROR: decoder doesn't support this archive\n"}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Damage { Truncated, Scrambled };

class LZMAExtractorDamagedTest : public LZMAExtractorTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(LZMAExtractorDamagedTest, FailsCleanlyWithoutPartialFiles) {
    fs::create_directories(m_final);
    writeWholeFile(m_final + "/big.bin", "old content");
    // Bytes that hardly shrink keep the archive at about 440,000 bytes, so the offset used for the
    // damage falls where it is meant to.
    const std::string a = binaryData(40000, 3), big = binaryData(400000, 4);
    ASSERT_TRUE(writeSevenZipFixture(m_archive, {{"a.bin", a}, {"big.bin", big}}));
    if (GetParam() == Damage::Truncated) {
        // Cuts off the last third. The start header stays, but the header it points to stood at
        // the end and is gone.
        fs::resize_file(m_archive, fs::file_size(m_archive) * 2 / 3);
    } else {
        std::fstream f(m_archive, std::ios::in | std::ios::out | std::ios::binary);
        // Past the 32-byte start header and past the roughly 40,000 bytes of a.bin, so the damage
        // falls inside big.bin and a.bin stays readable.
        f.seekp(32 + 200000);
        f.write(binaryData(64, 9).data(), 64);
    }
    testing::internal::CaptureStdout();
    const int r = extract(std::nullopt);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 3);
    // The old file may be replaced only by a complete new one, so its content is still there.
    EXPECT_EQ(readWholeFile(m_final + "/big.bin"), "old content");
    // Either outcome is right for the entry before the damage: not written, or written in full. A
    // part of it is not.
    if (fs::exists(m_final + "/a.bin")) {
        EXPECT_EQ(readWholeFile(m_final + "/a.bin"), a);
    }
    EXPECT_FALSE(hasTemporaryFiles(m_final));
    EXPECT_EQ(std::count(m_notices.begin(), m_notices.end(), "7zArchiveNotificationDone"), 0);
}

INSTANTIATE_TEST_SUITE_P(Archives, LZMAExtractorDamagedTest, ::testing::Values(Damage::Truncated, Damage::Scrambled),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Turns the text into a name the test framework takes.
                             return corvo::test::caseName(p == Damage::Truncated ? "Truncated" : "Scrambled");
                         });

TEST_F(LZMAExtractorTest, ExtractsOneEntryByName) {
    ASSERT_TRUE(writeSevenZipFixture(
        m_archive, {{"a.txt", "alpha"}, {"dir", "", SevenZipFixtureEntry::Folder}, {"dir/b.txt", "beta"}}));
    const std::string out = m_root + "/one.txt";
    EXPECT_TRUE(LZMAExtractor::extractArchiveEntryArchiveEntryOutPath(m_archive, "dir/b.txt", out));
    EXPECT_EQ(readWholeFile(out), "beta");
    testing::internal::CaptureStdout();
    const bool unknown =
        LZMAExtractor::extractArchiveEntryArchiveEntryOutPath(m_archive, "nothing.txt", m_root + "/none");
    // The folder is in the archive as "dir". Asking for it with a slash must fail too, for there
    // is no content to write.
    const bool folder = LZMAExtractor::extractArchiveEntryArchiveEntryOutPath(m_archive, "dir/", m_root + "/none");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(unknown);
    EXPECT_FALSE(folder);
    // Neither refusal may leave an empty file behind.
    EXPECT_FALSE(fs::exists(m_root + "/none"));
}

// What is already at the destination is the user's as much as the app's: the source's entries go in
// beside it, replacing only files of their own names (and links, as entries), and nothing else there
// is ever removed.
TEST_F(LZMAExtractorTest, MoveFilePutsTheSourceBesideWhatIsThereAndRemovesNothing) {
    // The source and the destination share the folder "inner" and the file "top.wav", and each has
    // files of its own. That covers merging, replacing and leaving alone in one move.
    fs::create_directories(m_root + "/src/inner");
    writeWholeFile(m_root + "/src/inner/f", "new");
    writeWholeFile(m_root + "/src/top.wav", "new top");
    fs::create_directories(m_root + "/deep/dest/inner");
    writeWholeFile(m_root + "/deep/dest/my-recording.wav", "mine");
    writeWholeFile(m_root + "/deep/dest/inner/readme.txt", "mine too");
    writeWholeFile(m_root + "/deep/dest/top.wav", "old top");
    EXPECT_TRUE(LZMAExtractor::moveFileToPath(m_root + "/src", m_root + "/deep/dest"));
    EXPECT_EQ(readWholeFile(m_root + "/deep/dest/inner/f"), "new");
    EXPECT_EQ(readWholeFile(m_root + "/deep/dest/top.wav"), "new top");
    EXPECT_EQ(readWholeFile(m_root + "/deep/dest/my-recording.wav"), "mine");
    EXPECT_EQ(readWholeFile(m_root + "/deep/dest/inner/readme.txt"), "mine too");
    EXPECT_FALSE(fs::exists(m_root + "/src"));

    // A missing source gives false and the destination stays as it was.
    EXPECT_FALSE(LZMAExtractor::moveFileToPath(m_root + "/missing", m_root + "/deep/dest"));
    EXPECT_EQ(readWholeFile(m_root + "/deep/dest/inner/f"), "new");

    // Something of another kind in the way is set aside whole under a free name; a link is replaced
    // as an entry, and what it points to is left as it is.
    fs::create_directories(m_root + "/clash/f");
    // The source has a file "f" where the destination has a folder "f", and the first free-name
    // candidate is taken. The folder must therefore end up as "f.set-aside-2" with its content.
    writeWholeFile(m_root + "/clash/f/kept", "kept");
    writeWholeFile(m_root + "/clash/f.set-aside", "a name already taken");
    fs::create_directories(m_root + "/src2");
    writeWholeFile(m_root + "/src2/f", "new f");
    EXPECT_TRUE(LZMAExtractor::moveFileToPath(m_root + "/src2", m_root + "/clash"));
    EXPECT_EQ(readWholeFile(m_root + "/clash/f"), "new f");
    EXPECT_EQ(readWholeFile(m_root + "/clash/f.set-aside"), "a name already taken");
    EXPECT_EQ(readWholeFile(m_root + "/clash/f.set-aside-2/kept"), "kept");
    writeWholeFile(m_root + "/plain", "a file of the user's");
    fs::create_directories(m_root + "/src3");
    // Here the destination itself is in the way: a plain file where a folder is to go. It is set
    // aside in the same manner, even though the source is empty.
    EXPECT_TRUE(LZMAExtractor::moveFileToPath(m_root + "/src3", m_root + "/plain"));
    EXPECT_TRUE(fs::is_directory(m_root + "/plain"));
    EXPECT_EQ(readWholeFile(m_root + "/plain.set-aside"), "a file of the user's");
    fs::create_directory_symlink(m_root + "/clash", m_root + "/link");
    fs::create_directories(m_root + "/src4");
    writeWholeFile(m_root + "/src4/g", "g");
    EXPECT_TRUE(LZMAExtractor::moveFileToPath(m_root + "/src4", m_root + "/link"));
    // symlink_status does not follow links, so this shows that the link itself has become a real
    // folder; is_directory would also be true for a link to one.
    EXPECT_EQ(fs::symlink_status(m_root + "/link").type(), fs::file_type::directory);
    EXPECT_EQ(readWholeFile(m_root + "/link/g"), "g");
    // Had the move gone through the link, the file would have landed in "clash". No set-aside copy
    // of the link is kept either.
    EXPECT_FALSE(fs::exists(m_root + "/clash/g"));
    EXPECT_FALSE(fs::exists(m_root + "/link.set-aside"));

    // The parents of the destination do not exist yet and are made on the way. Files that were
    // only in the destination before now travel along as part of the source.
    EXPECT_TRUE(LZMAExtractor::moveFileToPath(m_root + "/deep/dest", m_root + "/new/parents/dest"));
    EXPECT_EQ(readWholeFile(m_root + "/new/parents/dest/inner/f"), "new");
    EXPECT_EQ(readWholeFile(m_root + "/new/parents/dest/my-recording.wav"), "mine");
}

// Success stays 0, the write failure 11 becomes 2, and the other two become 3. A cancel, 1000, is
// among those, which is why a cancelled extraction above returns 3 while the number 1000 shows up
// in the printed text alone.
TEST_F(LZMAExtractorTest, Y4ErrorMapping) {
    EXPECT_EQ(LZMAExtractor::getY4Error(0), 0);
    EXPECT_EQ(LZMAExtractor::getY4Error(11), 2);
    EXPECT_EQ(LZMAExtractor::getY4Error(1), 3);
    EXPECT_EQ(LZMAExtractor::getY4Error(1000), 3);
}
