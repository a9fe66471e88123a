/*
 * Drives Y4ExtractZip through whole extractions on real files: a test writes an archive with
 * writeZipFixture, starts the extractor and judges it by the callback's Outcome and by what is
 * left on disk. The work runs on a background thread whose end is posted to the main run loop, so
 * a test has to run that loop before it reads results. Most tests do so through extract(), while
 * those that look at the extractor itself or interrupt it call make(), startExtracting() and
 * finish() in that order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Utils/Zip/TreeSnapshot.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractZip.h"
#include "Y4Marketing/Classes/Utils/Zip/ZipFixture.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using corvo::test::readWholeFile;
using corvo::test::snapshotTree;
using corvo::test::writeWholeFile;
using corvo::test::writeZipFixture;
using corvo::test::ZipFixtureEntry;

namespace {

// What the completion callback reported. The calls are counted, so a missing or a repeated
// callback shows; an empty error after a call means success.
struct Outcome {
    int calls = 0;
    std::optional<pf::Error> error;
};

// Looks through the whole tree for names starting with ".y4extract-". A root that does not exist
// sets ec, the loop is skipped and the answer is false, so the check also holds when the
// extraction never made its folder.
bool hasTemporaryFiles(const std::string& root) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".y4extract-", 0) == 0)
            return true;
    return false;
}

} // namespace

// Keeps the archive and the target side by side in one work folder, so a snapshot of m_root also
// sees files written next to the target. SetUp does not create m_out, which lets a test tell
// whether the extraction did.
class Y4ExtractZipTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_root = home() + "/work";
        fs::create_directories(m_root);
        m_zip = m_root + "/in.zip";
        m_out = m_root + "/out";
    }

    // The callback shares ownership of the outcome, so it can still write there safely if it runs
    // after the caller has let its own pointer go. Without an item the extractor posts no
    // progress.
    std::shared_ptr<Y4ExtractZip> make(std::shared_ptr<Outcome> outcome, std::shared_ptr<void> item = nullptr) {
        return Y4ExtractZip::initWithZIPPathWithDestPathWithCompletitionWithItem(
            m_zip, m_out,
            [outcome](const std::optional<pf::Error>& e) {
                ++outcome->calls;
                outcome->error = e;
            },
            std::move(item));
    }

    // Lets the owner's reference go and runs the main loop until the extractor's background thread
    // and its posted end are over (they hold the last references).
    static void finish(std::shared_ptr<Y4ExtractZip>& ex) {
        // The weak pointer expires only when the last owner is gone, which makes it the signal
        // that thread and callback are done. The caller's pointer is null afterwards, so anything
        // wanted from the extractor must be read before. A failed ASSERT leaves only this helper,
        // not the test that called it.
        std::weak_ptr<Y4ExtractZip> weak = ex;
        ex.reset();
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return weak.expired(); }));
    }

    Outcome extract() {
        auto outcome = std::make_shared<Outcome>();
        auto ex = make(outcome);
        ex->startExtracting();
        finish(ex);
        // Copied only after finish(), when no callback can still change it.
        return *outcome;
    }

    std::string m_root, m_zip, m_out;
};

TEST_F(Y4ExtractZipTest, ExtractsFilesCreatesSubfoldersAndDeletesTheArchive) {
    // No entry announces sub/ or sub/deep/, so the extractor has to create the parents of b.txt by
    // itself.
    ASSERT_TRUE(writeZipFixture(
        m_zip, {{"a.txt", "alpha"}, {"sub/deep/b.txt", std::string(100000, 'b')}, {"folder/", ""}, {"empty.txt", ""}}));
    const Outcome o = extract();
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.error.has_value());
    EXPECT_EQ(readWholeFile(m_out + "/a.txt"), "alpha");
    EXPECT_EQ(readWholeFile(m_out + "/sub/deep/b.txt"), std::string(100000, 'b'));
    EXPECT_TRUE(fs::is_regular_file(m_out + "/empty.txt"));
    EXPECT_EQ(fs::file_size(m_out + "/empty.txt"), 0u);
    EXPECT_FALSE(fs::exists(m_zip));
    EXPECT_FALSE(hasTemporaryFiles(m_out));
}

// An archive with no entries is valid and ends without an error, unlike a missing or damaged one,
// which ends with code 2.
TEST_F(Y4ExtractZipTest, EmptyArchiveSucceedsAndIsDeleted) {
    ASSERT_TRUE(writeZipFixture(m_zip, {}));
    const Outcome o = extract();
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.error.has_value());
    EXPECT_FALSE(fs::exists(m_zip));
}

TEST_F(Y4ExtractZipTest, ReplacesExistingFilesAndFolders) {
    // b.txt starts as a folder that is not empty. A plain rename of a file onto it would fail, so
    // the extractor has to clear the whole folder out of the way first.
    fs::create_directories(m_out + "/b.txt/inner");
    writeWholeFile(m_out + "/a.txt", "old");
    ASSERT_TRUE(writeZipFixture(m_zip, {{"a.txt", "new"}, {"b.txt", "file now"}}));
    const Outcome o = extract();
    EXPECT_FALSE(o.error.has_value());
    EXPECT_EQ(readWholeFile(m_out + "/a.txt"), "new");
    EXPECT_EQ(readWholeFile(m_out + "/b.txt"), "file now");
}

TEST_F(Y4ExtractZipTest, StagingFolderIsEmptiedIntoTheDestination) {
    const std::string stage = m_root + "/stage";
    // The staging folder already holds something before the run. This junk must not be carried
    // into the destination along with the extracted files.
    fs::create_directories(stage + "/junk");
    ASSERT_TRUE(writeZipFixture(m_zip, {{"x/y.txt", "why"}}));
    auto outcome = std::make_shared<Outcome>();
    auto ex = make(outcome);
    ex->setTmpPath(stage);
    ex->startExtracting();
    std::weak_ptr<Y4ExtractZip> weak = ex;
    // Waits for the callback rather than calling finish(), because tmpPath() is asked below and
    // needs the extractor alive.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome->calls > 0; }));
    EXPECT_FALSE(outcome->error.has_value());
    EXPECT_EQ(readWholeFile(m_out + "/x/y.txt"), "why");
    EXPECT_FALSE(fs::exists(m_out + "/junk"));
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_EQ(ex->tmpPath(), "");
    finish(ex);
}

enum class Broken { Missing, Garbage, Truncated };

class Y4ExtractZipBrokenTest : public Y4ExtractZipTest, public ::testing::WithParamInterface<Broken> {};

// Missing has no branch, since SetUp writes no archive. All three kinds must end alike: one
// callback, code 2, the archive path empty and the destination never created.
TEST_P(Y4ExtractZipBrokenTest, FailsWithArchiveErrorAndWritesNothing) {
    if (GetParam() == Broken::Garbage) {
        writeWholeFile(m_zip, std::string(5000, 'x'));
    } else if (GetParam() == Broken::Truncated) {
        ASSERT_TRUE(writeZipFixture(m_zip, {{"a.txt", std::string(20000, 'a')}, {"b.txt", "bee"}}));
        // A zip keeps its central directory and the end record at its tail, so cutting the file in
        // half loses the part a reader needs to find the entries.
        fs::resize_file(m_zip, fs::file_size(m_zip) / 2);
    }
    const Outcome o = extract();
    EXPECT_EQ(o.calls, 1);
    ASSERT_TRUE(o.error.has_value());
    EXPECT_EQ(o.error->domain, "com.y4vontal.extract");
    EXPECT_EQ(o.error->code, 2);
    EXPECT_FALSE(fs::exists(m_zip));
    EXPECT_FALSE(fs::exists(m_out));
}

INSTANTIATE_TEST_SUITE_P(Archives, Y4ExtractZipBrokenTest,
                         ::testing::Values(Broken::Missing, Broken::Garbage, Broken::Truncated), [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p == Broken::Missing   ? "Missing"
                                                          : p == Broken::Garbage ? "Garbage"
                                                                                 : "Truncated");
                         });

TEST_F(Y4ExtractZipTest, DamagedEntryDataLeavesNoPartialFileAndKeepsTheOldOne) {
    fs::create_directories(m_out);
    writeWholeFile(m_out + "/big.txt", "old content");
    std::string text;
    // The numbers jump about (0, 7919, 5831 for the first three lines), so the text does not
    // shrink to almost nothing and the compressed data reaches well past the bytes overwritten
    // below.
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i * 7919 % 10007) + "\n";
    ASSERT_TRUE(writeZipFixture(m_zip, {{"big.txt", text}}));
    {
        // Scramble the middle of the compressed data (after the 30-byte local header and the name).
        std::fstream f(m_zip, std::ios::in | std::ios::out | std::ios::binary);
        // The 7 is the length of "big.txt", so writing starts at offset 2037; another entry name
        // needs another number. The inner block closes the stream, which flushes the bytes before
        // the extraction opens the archive.
        f.seekp(30 + 7 + 2000);
        f.write("\xff\x00\xff\x00\xff\x00\xff\x00\xff\x00", 10);
    }
    const Outcome o = extract();
    ASSERT_TRUE(o.error.has_value());
    EXPECT_EQ(o.error->domain, "com.y4vontal.extract");
    // Either code passes. What the test pins down is the domain and that the old file survives
    // whole.
    EXPECT_TRUE(o.error->code == 1 || o.error->code == 2) << o.error->code;
    EXPECT_EQ(readWholeFile(m_out + "/big.txt"), "old content");
    EXPECT_FALSE(hasTemporaryFiles(m_out));
}

// One entry that must be refused. With symlink set, the entry is a link and its content is the
// link's target.
struct HostileCase {
    const char* label;
    std::string name; // "@" stands for the test's work folder
    bool symlink;
};

class Y4ExtractZipHostileTest : public Y4ExtractZipTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(Y4ExtractZipHostileTest, IsRefusedAndNothingOutsideTheTargetChanges) {
    writeWholeFile(m_root + "/victim.txt", "precious");
    std::string name = GetParam().name;
    // The cases are built before any work folder is known, so the absolute path is filled in here.
    // Only the first "@" is replaced.
    if (auto at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, m_root);
    // The bad entry stands between two harmless ones. If names were checked one at a time while
    // extracting, ok.txt would already be on disk when the refusal came.
    const std::vector<ZipFixtureEntry> entries{
        {"ok.txt", "fine"},
        {name, GetParam().symlink ? m_root + "/victim.txt" : "evil", GetParam().symlink},
        {"later.txt", "later"}};
    ASSERT_TRUE(writeZipFixture(m_zip, entries));
    // The archive is left out of both pictures because a refused extraction may delete it, which
    // is no change to the files being guarded.
    const auto before = snapshotTree(m_root, "in.zip");
    const Outcome o = extract();
    ASSERT_TRUE(o.error.has_value());
    EXPECT_EQ(o.error->domain, "com.y4vontal.extract");
    EXPECT_EQ(o.error->code, 2);
    EXPECT_EQ(snapshotTree(m_root, "in.zip"), before);
    EXPECT_FALSE(fs::exists(m_out)); // refused before the first write
}

// In nestedParent the first ".." only undoes "sub" and the second one leaves the target, so
// looking at the start of a name is not enough. The backslash case climbs the same way and must be
// refused although "/" does not occur in it. Labels become test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Entries, Y4ExtractZipHostileTest,
                         ::testing::Values(HostileCase{"parent", "../victim.txt", false},
                                           HostileCase{"nestedParent", "sub/../../victim.txt", false},
                                           HostileCase{"absolute", "@/victim.txt", false},
                                           HostileCase{"backslashParent", "sub\\..\\..\\victim.txt", false},
                                           HostileCase{"overLongName", "sub/" + std::string(300, 'n'), false},
                                           HostileCase{"symlink", "link", true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct BoundCase {
    const char* label;
    std::vector<ZipFixtureEntry> entries;
};

class Y4ExtractZipBoundTest : public Y4ExtractZipTest, public ::testing::WithParamInterface<BoundCase> {};

// Old content is placed in the target first, so the test shows both that nothing is added and that
// index.html, which one of the archives also contains, is not replaced.
TEST_P(Y4ExtractZipBoundTest, IsRefusedBeforeAnythingIsWrittenAndTheOldContentStays) {
    fs::create_directories(m_out);
    writeWholeFile(m_out + "/index.html", "old content");
    ASSERT_TRUE(writeZipFixture(m_zip, GetParam().entries));
    // Keeps the archive below 2 MiB, so its own size on disk cannot be the reason for the refusal.
    EXPECT_LT(fs::file_size(m_zip), 2u << 20) << "a small download";
    const Outcome o = extract();
    ASSERT_TRUE(o.error.has_value());
    EXPECT_EQ(o.error->code, 2);
    EXPECT_EQ(readWholeFile(m_out + "/index.html"), "old content");
    // An empty skip leaves nothing out of the picture, so the single entry is index.html itself.
    EXPECT_EQ(snapshotTree(m_out, "").size(), 1u) << "nothing else was written";
}

// The loop includes kMaxEntries, which gives one entry more than that number. All are empty, so
// the count alone must cause the refusal.
std::vector<ZipFixtureEntry> crowd() {
    std::vector<ZipFixtureEntry> entries;
    for (std::size_t i = 0; i <= Y4ExtractZip::kMaxEntries; ++i)
        entries.push_back({"f" + std::to_string(i), "", false, 0});
    return entries;
}

// One MiB, 1,048,576 bytes. The huge entry is 257 of them, and 100 + 100 + 57 makes 257 again;
// there no single entry is that large, so only a running total over the entries can catch it.
constexpr std::uint64_t kMB = 1u << 20;
INSTANTIATE_TEST_SUITE_P(Archives, Y4ExtractZipBoundTest,
                         ::testing::Values(BoundCase{"oneHugeEntry", {{"index.html", "<p>", false, 257 * kMB}}},
                                           BoundCase{"entriesAddingUp",
                                                     {{"a.bin", "", false, 100 * kMB},
                                                      {"b.bin", "", false, 100 * kMB},
                                                      {"c.bin", "", false, 57 * kMB}}},
                                           BoundCase{"tooManyEntries", crowd()}),
                         [](const auto& info) { return std::string(info.param.label); });

// As archive tools take them: a "./" folder entry stands for the destination, "." parts are dropped.
TEST_F(Y4ExtractZipTest, DotPartsAreTakenAsArchiveToolsTakeThem) {
    // The folder comes in as "./a/" and its file as "a/./b.txt"; both must reduce to the same a
    // for b.txt to land in it.
    ASSERT_TRUE(writeZipFixture(m_zip, {{"./", ""}, {"./a/", ""}, {"a/./b.txt", "b"}, {"./c.txt", "c"}}));
    const Outcome o = extract();
    ASSERT_FALSE(o.error.has_value()) << o.error->message;
    EXPECT_EQ(readWholeFile(m_out + "/a/b.txt"), "b");
    EXPECT_EQ(readWholeFile(m_out + "/c.txt"), "c");
}

// A part too long for a folder entry is refused in words that say so.
TEST_F(Y4ExtractZipTest, ANameRefusedSaysWhy) {
    // The first name has 304 bytes, within 1024, so only its 300-byte part is at fault. The second
    // has 1201 bytes and also two parts of 600, so the total length has to be checked before the
    // parts for this message to appear.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sub/" + std::string(300, 'n'), "entry name has a part longer than 200 bytes: sub/nnn"},
        {std::string(600, 'a') + "/" + std::string(600, 'b'), "entry name is longer than 1024 bytes: aaa"},
        {"../x", "entry name leaves the destination: ../x"},
    };
    for (const auto& [name, words] : cases) {
        // Written afresh in each round, because every case needs its own entry name.
        ASSERT_TRUE(writeZipFixture(m_zip, {{name, "x"}}));
        const Outcome o = extract();
        ASSERT_TRUE(o.error.has_value()) << name;
        // Compares only the start of the message, since the expected words stop partway through
        // the long names.
        EXPECT_EQ(o.error->message.rfind(words, 0), 0u) << o.error->message;
    }
}

TEST_F(Y4ExtractZipTest, LinksAlreadyInTheTargetAreNeverFollowed) {
    fs::create_directories(m_root + "/outside");
    writeWholeFile(m_root + "/victim.txt", "precious");
    fs::create_directories(m_out);
    fs::create_directory_symlink(m_root + "/outside", m_out + "/dirlink");
    fs::create_symlink(m_root + "/victim.txt", m_out + "/filelink");

    // A file over a link replaces the link, not what it points to.
    ASSERT_TRUE(writeZipFixture(m_zip, {{"filelink", "replaced"}}));
    Outcome o = extract();
    EXPECT_FALSE(o.error.has_value());
    EXPECT_FALSE(fs::is_symlink(m_out + "/filelink"));
    EXPECT_EQ(readWholeFile(m_out + "/filelink"), "replaced");
    EXPECT_EQ(readWholeFile(m_root + "/victim.txt"), "precious");

    // A path through a linked folder is refused.
    ASSERT_TRUE(writeZipFixture(m_zip, {{"dirlink/planted.txt", "evil"}}));
    // The name itself is harmless and the trouble is a link already on disk, so the error is code
    // 1, not the code 2 given for names refused up front.
    o = extract();
    ASSERT_TRUE(o.error.has_value());
    EXPECT_EQ(o.error->code, 1);
    EXPECT_TRUE(fs::is_empty(m_root + "/outside"));
}

TEST_F(Y4ExtractZipTest, ProgressReachesTheMainThreadEveryFivePercentWhenAnItemIsSet) {
    std::vector<ZipFixtureEntry> entries;
    for (int i = 0; i < 100; ++i)
        entries.push_back({"f" + std::to_string(i) + ".txt", "x"});
    ASSERT_TRUE(writeZipFixture(m_zip, entries));

    // The same pointer serves as the observer's filter and as the extractor's item, so only this
    // extraction's notices are collected. The number 7 plays no part.
    auto item = std::make_shared<int>(7);
    std::vector<float> values;
    bool allOnMain = true;
    pf::NotificationCenter::defaultCenter().addObserver(
        this, Y4ExtractZip::kProgressNotification, item.get(), [&](const pf::Notification& n) {
            allOnMain = allOnMain && pf::RunLoop::main().isMainThread();
            values.push_back(n.userInfo().at(Y4ExtractZip::kProgressKey).get<float>());
        });
    auto outcome = std::make_shared<Outcome>();
    auto ex = make(outcome, item);
    ex->startExtracting();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome->calls > 0; }));
    // Read before finish(), which resets ex. The last value posted must be exactly the progress
    // the extractor still reports.
    const float last = ex->getProgress();
    finish(ex);

    EXPECT_TRUE(allOnMain);
    // Notices at 0.05, 0.10 and so on up to 0.95 make 19, the upper bound. Should rounding delay
    // each one by a file of the hundred, they come at 0.06, 0.12 up to 0.96, which makes 16, so
    // the lower bound leaves some room.
    ASSERT_GE(values.size(), 15u);
    EXPECT_LE(values.size(), 19u);
    EXPECT_GE(values.front(), 0.05f);
    EXPECT_LT(values.back(), 1.0f);
    EXPECT_EQ(values.back(), last);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(static_cast<double>(values[i] - values[i - 1]), 0.05) << i;

    // Without an item nothing is posted.
    values.clear();
    // The archive is written again because a successful extraction deletes it.
    ASSERT_TRUE(writeZipFixture(m_zip, entries));
    auto outcome2 = std::make_shared<Outcome>();
    auto ex2 = make(outcome2);
    ex2->startExtracting();
    finish(ex2);
    EXPECT_EQ(outcome2->calls, 1);
    EXPECT_TRUE(values.empty());
    // The observer holds references to values and allOnMain, so it has to go before these locals
    // do.
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

class Y4ExtractZipAppExitTest : public Y4ExtractZipTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Y4ExtractZipAppExitTest, EndsAtOnceKeepsTheArchiveAndCallsBackOnce) {
    std::vector<ZipFixtureEntry> entries;
    for (int i = 0; i < 50; ++i)
        entries.push_back({"f" + std::to_string(i) + ".txt", std::string(1000, 'z')});
    ASSERT_TRUE(writeZipFixture(m_zip, entries));
    auto outcome = std::make_shared<Outcome>();
    auto ex = make(outcome);
    ex->startExtracting();
    // The main loop has not run since the start, so even a thread that is already done cannot have
    // delivered its end. The notice therefore comes first however fast the extraction is.
    pf::NotificationCenter::defaultCenter().post(GetParam(), nullptr);
    EXPECT_EQ(outcome->calls, 1); // at once, before the background thread's end arrives
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->domain, "App suspended.");
    EXPECT_EQ(outcome->error->code, 77000);
    EXPECT_TRUE(ex->cancelledByAppExit());
    finish(ex);
    // By now the thread's own end has gone through the loop as well, and it must not call back a
    // second time.
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(fs::exists(m_zip));
    EXPECT_FALSE(hasTemporaryFiles(m_out));
}

INSTANTIATE_TEST_SUITE_P(Notices, Y4ExtractZipAppExitTest,
                         ::testing::Values(pf::Application::kDidEnterBackgroundNotification,
                                           pf::Application::kWillTerminateNotification),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p);
                         });

// The flag is set before the main loop runs, so no completion can slip through ahead of it. Unlike
// leaving the app, which reports an error and keeps the archive, this way of stopping stays silent
// and removes it.
TEST_F(Y4ExtractZipTest, CancelAndLockMakesNoCallbackAndDeletesTheArchive) {
    ASSERT_TRUE(writeZipFixture(m_zip, {{"a.txt", "alpha"}}));
    auto outcome = std::make_shared<Outcome>();
    auto ex = make(outcome);
    ex->startExtracting();
    ex->setCancelAndLock(true);
    finish(ex);
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_FALSE(fs::exists(m_zip));
}
