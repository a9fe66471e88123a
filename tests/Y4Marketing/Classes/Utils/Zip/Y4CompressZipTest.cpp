/*
 * Packs small files that each test writes under home(), then checks the archive at the path
 * compressZipWithFiles returns. The first test reads it back through Y4ZipArchiveReader to check
 * names, order and content. The second packs twice to the same place, so the first archive is
 * there to be lost if the failing call disturbs it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/Utils/Zip/TreeSnapshot.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4CompressZip.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ZipArchive.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using corvo::test::writeWholeFile;

class Y4CompressZipTest : public corvo::test::TestEnv {};

TEST_F(Y4CompressZipTest, PacksFilesUnderTheirLastPathComponentInOrder) {
    const std::string src = home() + "/src";
    fs::create_directories(src + "/nested");
    writeWholeFile(src + "/nested/b.log", std::string(50000, 'b'));
    writeWholeFile(src + "/a.txt", "alpha");

    const std::string path = Y4CompressZip::compressZipWithFiles({src + "/nested/b.log", src + "/a.txt"});
    EXPECT_EQ(path, pf::Sandbox::documentsPath() + "/Archive.zip");

    Y4ZipArchiveReader reader;
    reader.openArchive(path);
    const auto entries = reader.listEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "b.log");
    EXPECT_EQ(entries[1].name, "a.txt");
    std::string content;
    // One step leads to a.txt, the second entry, so listing must leave the reader on the first
    // one.
    reader.goToNextEntry();
    reader.openCurrentEntry();
    char buf[64];
    // Stops on zero and on negative results alike, so a read error shows up as short content in
    // the comparison below.
    for (int n; (n = reader.readCurrentEntry(buf, sizeof buf)) > 0;)
        content.append(buf, static_cast<std::size_t>(n));
    reader.closeCurrentEntry();
    EXPECT_EQ(content, "alpha");
}

TEST_F(Y4CompressZipTest, AFileThatCannotBeReadLeavesTheEarlierArchiveAndAnswersEmpty) {
    writeWholeFile(home() + "/a.txt", "alpha");
    const std::string first = Y4CompressZip::compressZipWithFiles({home() + "/a.txt"});
    ASSERT_FALSE(first.empty());
    const auto size = fs::file_size(first);

    // The readable file comes first, so packing has something to work on before missing.txt fails.
    EXPECT_EQ(Y4CompressZip::compressZipWithFiles({home() + "/a.txt", home() + "/missing.txt"}), "");
    EXPECT_EQ(fs::file_size(first), size);
    for (const auto &e : fs::directory_iterator(pf::Sandbox::documentsPath()))
        EXPECT_EQ(e.path().filename(), "Archive.zip"); // no temporary left behind
}
