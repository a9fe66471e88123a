/*
 * Checks where the storage folder lies, how a folder moves from caches into documents, and how one
 * folder tree is merged into another. Each test builds small files under the test's home folder,
 * runs one operation and reads the results back through the fixture's helpers.
 */
#include <gtest/gtest.h>

#include "Classes/Engine/Y4StorageUtil.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "support/TestEnv.h"

namespace {

class Y4StorageUtilTest : public corvo::test::TestEnv {
protected:
    std::string path(const std::string& rel) const { return pf::joinPath(home(), rel); }
    void write(const std::string& rel, const std::string& text) {
        ASSERT_TRUE(pf::writeFileAtomically(path(rel), text));
    }
    // The marker text makes an absent file show up as a plain mismatch in the failure message.
    std::string read(const std::string& rel) const { return pf::readFileText(path(rel)).value_or("<missing>"); }
};

TEST_F(Y4StorageUtilTest, TheStorageFolderIsTheDocumentsFolder) {
    EXPECT_TRUE(Y4StorageUtil::isDoNotBackupFlagSupported());
    EXPECT_EQ(Y4StorageUtil::storegePath(), pf::Sandbox::documentsPath());
    EXPECT_EQ(Y4StorageUtil::storegePath("Sounds"), pf::joinPath(pf::Sandbox::documentsPath(), "Sounds"));
}

TEST_F(Y4StorageUtilTest, MigrationBringsACachesFolderIntoDocumentsFlagged) {
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(pf::Sandbox::cachesPath(), "Sounds/a.wav"), std::string("a")));
    Y4StorageUtil::migrateToCachesOrDocs("Sounds");
    const std::string moved = Y4StorageUtil::storegePath("Sounds");
    EXPECT_EQ(pf::readFileText(pf::joinPath(moved, "a.wav")), "a");
    EXPECT_TRUE(pf::isExcludedFromBackup(moved));
    // The folder must be moved, not copied, so nothing may remain in caches.
    EXPECT_FALSE(pf::fileExists(pf::joinPath(pf::Sandbox::cachesPath(), "Sounds")));
}

TEST_F(Y4StorageUtilTest, MergingReplacesFilesAndMergesFolders) {
    write("src/same.txt", "new");
    write("src/sub/new.txt", "n");
    write("src/sub/deeper/d.txt", "d");
    write("dst/same.txt", "old");
    write("dst/sub/kept.txt", "k");
    // Covers three cases at once: same.txt exists on both sides and is replaced, sub exists on
    // both sides and is merged, and deeper exists only in the source.
    EXPECT_TRUE(Y4StorageUtil::moveAndReplaceFromTo(path("src"), path("dst")));
    EXPECT_EQ(read("dst/same.txt"), "new");
    EXPECT_EQ(read("dst/sub/kept.txt"), "k");
    EXPECT_EQ(read("dst/sub/new.txt"), "n");
    EXPECT_EQ(read("dst/sub/deeper/d.txt"), "d");
    EXPECT_FALSE(pf::fileExists(path("src/same.txt")));
}

TEST_F(Y4StorageUtilTest, EmptyAndMissingSources) {
    ASSERT_TRUE(pf::createDirectories(path("empty")));
    write("dst/x.txt", "x");
    // An empty source is a success that changes nothing, while a source that does not exist is a
    // failure.
    EXPECT_TRUE(Y4StorageUtil::moveAndReplaceFromTo(path("empty"), path("dst")));
    EXPECT_EQ(read("dst/x.txt"), "x");
    EXPECT_FALSE(Y4StorageUtil::moveAndReplaceFromTo(path("missing"), path("dst")));
}

TEST_F(Y4StorageUtilTest, AFileInTheWayOfAFolderStopsTheMerge) {
    write("src/a.txt", "a");
    write("src/sub/b.txt", "b");
    write("dst/sub", "a file where a folder should go");
    EXPECT_FALSE(Y4StorageUtil::moveAndReplaceFromTo(path("src"), path("dst")));
    // The file in the way must survive with its content. What happens to a.txt is left open, as it
    // does not clash with anything.
    EXPECT_EQ(read("dst/sub"), "a file where a folder should go");
}

} // namespace
