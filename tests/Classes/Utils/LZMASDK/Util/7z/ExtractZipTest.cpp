/*
 * Takes ExtractZip through whole runs and checks the notices it posts, the files it unpacks and
 * what becomes of the archive. The fixture records the notices for one item; run() starts an
 * extractor, lets go of it and turns the main loop until it is gone, so the checks that follow see
 * a finished run. Three cases go through both formats, chosen by a bool, and a destination that
 * cannot be made is tried with a zip. The archive is deleted after success, a cancel or broken
 * data, but kept when the file system is at fault.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Classes/Utils/LZMASDK/Util/7z/ExtractZip.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "SevenZipFixture.h"
#include "Y4Marketing/Classes/Utils/Zip/TreeSnapshot.h"
#include "Y4Marketing/Classes/Utils/Zip/ZipFixture.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using corvo::test::readWholeFile;
using corvo::test::writeWholeFile;

class ExtractZipTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_root = home() + "/work";
        fs::create_directories(m_root);
        m_out = m_root + "/out";
        // Used for its address alone: notices are observed, and the cancel is posted, for this
        // object.
        m_item = std::make_shared<int>(1);
        auto& center = pf::NotificationCenter::defaultCenter();
        for (const char* name : {ExtractZip::kStartNotification, ExtractZip::kProgressNotification,
                                 ExtractZip::kDoneNotification, ExtractZip::kFailedNotification})
            m_observers += center.observe(name, m_item.get(), [this](const pf::Notification& n) {
                // Progress goes into a list of its own, so the other notices can be compared as an
                // exact sequence however many steps were reported.
                if (n.name == ExtractZip::kProgressNotification)
                    m_progress.push_back(n.userInfo().at("progress").get<float>());
                else
                    m_notices.push_back(n.name);
                if (n.name == ExtractZip::kFailedNotification)
                    m_failedInfo = n.userInfo();
            });
    }

    // Starts the extractor, drops the test's reference and runs until the extractor is gone.
    void run(const std::string& archive, bool use7Zip, bool cancelAtOnce = false) {
        auto ex = ExtractZip::initWithZIPPathWithDestPathWithItem(archive, m_out, m_item);
        ex->setUse7Zip(use7Zip);
        ex->startExtracting();
        // Posted before the main loop has turned, so the cancel comes as early as it can after the
        // start.
        if (cancelAtOnce)
            pf::NotificationCenter::defaultCenter().post(ExtractZip::kCancelNotification, m_item.get());
        // The weak pointer has to be taken before the reset. While the test held a strong one the
        // extractor could not expire, and the wait below would not end by itself.
        std::weak_ptr<ExtractZip> weak = ex;
        ex.reset();
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return weak.expired(); }));
        // One more turn delivers notices still queued when the extractor went away.
        pf::RunLoop::main().runFor(0);
    }

    std::string m_root, m_out;
    std::shared_ptr<int> m_item;
    std::vector<std::string> m_notices;
    std::vector<float> m_progress;
    nlohmann::json m_failedInfo;
    // The callbacks write into the lists above through this. As the last member it is destroyed
    // first, while those lists still exist.
    pf::Subscriptions m_observers;
};

class ExtractZipFormatTest : public ExtractZipTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExtractZipFormatTest, UnpacksReportsProgressAndDeletesTheArchive) {
    const bool sevenZip = GetParam();
    const std::string archive = m_root + (sevenZip ? "/a.7z" : "/a.zip");
    if (sevenZip) {
        std::vector<corvo::test::SevenZipFixtureEntry> entries;
        // The text of an entry is its own number, so "d/f39" must come out holding "39".
        for (int i = 0; i < 40; ++i)
            entries.push_back({"d/f" + std::to_string(i), std::to_string(i)});
        ASSERT_TRUE(corvo::test::writeSevenZipFixture(archive, entries));
    } else {
        std::vector<corvo::test::ZipFixtureEntry> entries;
        for (int i = 0; i < 40; ++i)
            entries.push_back({"d/f" + std::to_string(i), std::to_string(i)});
        ASSERT_TRUE(corvo::test::writeZipFixture(archive, entries));
    }
    run(archive, sevenZip);
    EXPECT_EQ(m_notices, (std::vector<std::string>{"zipArchiveNotificationStart", "zipArchiveNotificationDone"}));
    EXPECT_GE(m_progress.size(), 10u); // 40 entries: about one notice per 5 to 7.5 %
    // Both ends are left out: the start and done notices stand for 0 and 1.
    for (float p : m_progress)
        EXPECT_TRUE(p > 0 && p < 1) << p;
    EXPECT_EQ(readWholeFile(m_out + "/d/f39"), "39");
    EXPECT_FALSE(fs::exists(archive));
}

TEST_P(ExtractZipFormatTest, CancelWithTheItemPostsNoDoneAndDeletesTheArchive) {
    // The name has no extension, so the format is told by the flag passed to run().
    const std::string archive = m_root + "/a";
    if (GetParam())
        ASSERT_TRUE(corvo::test::writeSevenZipFixture(archive, {{"a.txt", "alpha"}}));
    else
        ASSERT_TRUE(corvo::test::writeZipFixture(archive, {{"a.txt", "alpha"}}));
    run(archive, GetParam(), true);
    EXPECT_EQ(m_notices, (std::vector<std::string>{"zipArchiveNotificationStart"}));
    EXPECT_FALSE(fs::exists(archive));
}

TEST_P(ExtractZipFormatTest, BrokenArchiveFailsWithoutDetailsAndIsDeleted) {
    const std::string archive = m_root + "/broken";
    writeWholeFile(archive, std::string(3000, 'q'));
    // Keeps the messages printed about the broken archive out of the test output.
    testing::internal::CaptureStdout();
    run(archive, GetParam());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_notices, (std::vector<std::string>{"zipArchiveNotificationStart", "zipArchiveNotificationFailed"}));
    // An object that was never filled is empty too, so this says something only together with the
    // failed notice checked above.
    EXPECT_TRUE(m_failedInfo.empty());
    EXPECT_FALSE(fs::exists(archive));
}

INSTANTIATE_TEST_SUITE_P(Formats, ExtractZipFormatTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "SevenZip" : "Zip"); });

TEST_F(ExtractZipTest, FileSystemFailureAsksToStopAndKeepsTheArchive) {
    // A plain file sits where the output folder has to be, so unpacking fails although the archive
    // is sound.
    writeWholeFile(m_out, "a file where the folder should be");
    const std::string archive = m_root + "/a.zip";
    ASSERT_TRUE(corvo::test::writeZipFixture(archive, {{"a.txt", "alpha"}}));
    run(archive, false);
    EXPECT_EQ(m_notices, (std::vector<std::string>{"zipArchiveNotificationStart", "zipArchiveNotificationFailed"}));
    EXPECT_EQ(m_failedInfo.value("error", ""), "No free space left on device.");
    // The flag travels as the text "true", not as a JSON bool; reading a bool with a string
    // default would throw.
    EXPECT_EQ(m_failedInfo.value("stopExtracting", ""), "true");
    EXPECT_TRUE(fs::exists(archive));
}
