/*
 * Exercises the keychain, which keeps an item as a file below a root folder in the test's own
 * home. Items are addressed by access group, service and account, and the answers come back as
 * status values with the found item in an out parameter. The tests cover the life of an item, the
 * separation of groups, the permission bits, refused group names, and files whose content has been
 * damaged behind the keychain's back.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Services/Keychain.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace {

class KeychainTest : public corvo::test::TestEnv {
protected:
    // Builds an item with fixed service and accessibility, so two items differ just in what the
    // test passes in; the default group suits tests that do not care about groups.
    static pf::KeychainItem item(const std::string& account, const std::string& text,
                                 const std::string& group = "TEAM.com.maker.accounts") {
        pf::KeychainItem i;
        i.accessGroup = group;
        i.service = "com.maker.kc";
        i.account = account;
        i.generic = account;
        i.accessible = pf::Keychain::kAccessibleWhenUnlockedThisDeviceOnly;
        i.data.assign(text.begin(), text.end());
        return i;
    }
    static unsigned mode(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        // Drops the file type bits, so the result compares directly with 0700 or 0600.
        return st.st_mode & 0777;
    }
};

TEST_F(KeychainTest, AddFindUpdateRemove) {
    const auto a = item("base3", "first");
    ASSERT_EQ(pf::Keychain::add(a), pf::KeychainStatus::Success);
    // Adding does not overwrite: a second add of the same item is refused, and changing it takes
    // update.
    EXPECT_EQ(pf::Keychain::add(a), pf::KeychainStatus::DuplicateItem);

    pf::KeychainItem found;
    ASSERT_EQ(pf::Keychain::find(a.accessGroup, a.service, "base3", found), pf::KeychainStatus::Success);
    // Compares the whole item and not just its data, so the attributes must survive the round trip
    // through the file too.
    EXPECT_EQ(found, a);

    auto changed = a;
    changed.data = {'s', 'e', 'c'};
    ASSERT_EQ(pf::Keychain::update(a.accessGroup, a.service, "base3", changed), pf::KeychainStatus::Success);
    ASSERT_EQ(pf::Keychain::find(a.accessGroup, a.service, "base3", found), pf::KeychainStatus::Success);
    EXPECT_EQ(found.data, changed.data);

    EXPECT_EQ(pf::Keychain::remove(a.accessGroup, a.service, "base3"), pf::KeychainStatus::Success);
    EXPECT_EQ(pf::Keychain::find(a.accessGroup, a.service, "base3", found), pf::KeychainStatus::ItemNotFound);
    // Update does not create: once the item is removed, it answers as find does.
    EXPECT_EQ(pf::Keychain::update(a.accessGroup, a.service, "base3", changed), pf::KeychainStatus::ItemNotFound);
}

TEST_F(KeychainTest, ItemsAreKeptApartByGroupAndAccount) {
    ASSERT_EQ(pf::Keychain::add(item("base3", "shared")), pf::KeychainStatus::Success);
    // Same service and account as the first item, yet no duplicate, because the group is part of
    // what identifies an item.
    ASSERT_EQ(pf::Keychain::add(item("base3", "own", "TEAM.com.maker.app")), pf::KeychainStatus::Success);
    ASSERT_EQ(pf::Keychain::add(item("vbase3", "vendor")), pf::KeychainStatus::Success);
    pf::KeychainItem found;
    pf::Keychain::find("TEAM.com.maker.app", "com.maker.kc", "base3", found);
    EXPECT_EQ(std::string(found.data.begin(), found.data.end()), "own");
    pf::Keychain::find("TEAM.com.maker.accounts", "com.maker.kc", "vbase3", found);
    EXPECT_EQ(std::string(found.data.begin(), found.data.end()), "vendor");
}

TEST_F(KeychainTest, StoreIsReadableByTheOwnerOnlyAndStaysOnTheDevice) {
    const auto a = item("base3", "secret");
    ASSERT_EQ(pf::Keychain::add(a), pf::KeychainStatus::Success);
    const std::string path = pf::Keychain::itemPath(a.accessGroup, a.service, a.account);
    EXPECT_EQ(mode(pf::Keychain::rootPath()), 0700u);
    // The folder that holds the item must be closed as well as the root, since its listing would
    // show which items exist.
    EXPECT_EQ(mode(pf::deletingLastPathComponent(path)), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_TRUE(pf::isExcludedFromBackup(path));
    // Neither the account nor the text shows in the file's name.
    EXPECT_EQ(pf::lastPathComponent(path).find("base3"), std::string::npos);
}

TEST_F(KeychainTest, GroupsThatCannotNameAFolderAreRefused) {
    // These are empty, name the folder itself or its parent, or hold a separator; used as a folder
    // name they would lead to another place than a folder of the group's own.
    for (const std::string group : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_EQ(pf::Keychain::add(item("base3", "x", group)), pf::KeychainStatus::BadParameter) << group;
        pf::KeychainItem found;
        EXPECT_EQ(pf::Keychain::find(group, "com.maker.kc", "base3", found), pf::KeychainStatus::BadParameter);
    }
}

// A damaged item file counts as absent, is logged once, and the next add replaces it.
class KeychainDamagedFileTest : public KeychainTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KeychainDamagedFileTest, CountsAsAbsentAndIsReplacedByTheNextAdd) {
    const auto a = item("base3", "good");
    const std::string path = pf::Keychain::itemPath(a.accessGroup, a.service, a.account);
    // A real item is stored first, so its folder exists and the "truncate" case has genuine
    // content to cut in half.
    ASSERT_EQ(pf::Keychain::add(a), pf::KeychainStatus::Success);
    std::string content = GetParam();
    if (content == "truncate") {
        content = *pf::readFileText(path);
        content.resize(content.size() / 2);
    }
    ASSERT_TRUE(pf::writeFileAtomically(path, content));

    corvo::test::LogCapture log;
    pf::KeychainItem found;
    EXPECT_EQ(pf::Keychain::find(a.accessGroup, a.service, a.account, found), pf::KeychainStatus::ItemNotFound);
    EXPECT_EQ(pf::Keychain::find(a.accessGroup, a.service, a.account, found), pf::KeychainStatus::ItemNotFound);
    // Two finds met the same damaged file, but the second adds no further warning.
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 1);

    // Success and not DuplicateItem: the add must judge the damaged file as find does, or the
    // account could never be stored again.
    ASSERT_EQ(pf::Keychain::add(item("base3", "new")), pf::KeychainStatus::Success);
    ASSERT_EQ(pf::Keychain::find(a.accessGroup, a.service, a.account, found), pf::KeychainStatus::Success);
    EXPECT_EQ(std::string(found.data.begin(), found.data.end()), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Keychain, KeychainDamagedFileTest,
    ::testing::Values("truncate", "", "not a property list",
                      // well-formed, wrongly typed: the text is a string, not data
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>v_Data</key><string>x</string>"
                      "</dict></plist>",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"),
    [](const auto& info) {
        const auto& p = info.param;
        // Both XML values share their first 42 characters, so their text cut to 40 is the same;
        // the index keeps the case names apart, which gtest requires.
        return corvo::test::caseName(info.index, p.substr(0, 40));
    });

} // namespace
