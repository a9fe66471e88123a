#include <gtest/gtest.h>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "support/TestEnv.h"

class FileUtilsTest : public corvo::test::TestEnv {};

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeAndKeepsBackupFlag) {
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), "sub/state.txt");
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("one")));
    EXPECT_FALSE(pf::isExcludedFromBackup(path));
    ASSERT_TRUE(pf::setExcludedFromBackup(path, true));
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("two")));
    EXPECT_EQ(*pf::readFileText(path), "two");
    EXPECT_TRUE(pf::isExcludedFromBackup(path));
    ASSERT_TRUE(pf::setExcludedFromBackup(path, false));
    EXPECT_FALSE(pf::isExcludedFromBackup(path));
    EXPECT_FALSE(pf::setExcludedFromBackup(path + ".missing", true));
}

TEST_F(FileUtilsTest, PathHelpers) {
    EXPECT_EQ(pf::joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(pf::lastPathComponent("/a/b.txt"), "b.txt");
    EXPECT_EQ(pf::deletingLastPathComponent("/a/b.txt"), "/a");
    EXPECT_EQ(pf::pathExtension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(pf::pathExtension("/a/.hidden"), "");
    EXPECT_EQ(pf::deletingPathExtension("/a/b.txt"), "/a/b");
}

TEST_F(FileUtilsTest, SandboxFoldersExistUnderTheTestHome) {
    for (const auto& p : {pf::Sandbox::documentsPath(), pf::Sandbox::cachesPath(), pf::Sandbox::preferencesPath(),
                          pf::Sandbox::tmpPath()}) {
        EXPECT_EQ(p.rfind(home(), 0), 0u) << p;
        EXPECT_TRUE(pf::isDirectory(p)) << p;
    }
    EXPECT_EQ(pf::Sandbox::pathForResource("../etc/passwd"), "");
}

TEST_F(FileUtilsTest, Base64BothAlphabets) {
    const std::vector<std::uint8_t> bytes{0xfb, 0xff, 0xfe, 'a'};
    EXPECT_EQ(pf::base64Encode(bytes), "+//+YQ==");
    EXPECT_EQ(pf::base64Encode(bytes, true, false), "-__-YQ");
    EXPECT_EQ(*pf::base64Decode("+//+YQ=="), bytes);
    EXPECT_EQ(*pf::base64Decode("-__-YQ"), bytes);
    EXPECT_FALSE(pf::base64Decode("ab$c"));
}

TEST_F(FileUtilsTest, DeviceProfiles) {
    pf::DeviceProfile p;
    ASSERT_TRUE(pf::Device::parseProfile("retina-phone", p));
    pf::Device::setProfile(p);
    EXPECT_FALSE(pf::Device::isPad());
    EXPECT_TRUE(pf::Device::isRetina());
    EXPECT_FALSE(pf::Device::parseProfile("toaster", p));
    pf::Locale::setPreferredLanguages({});
    setenv("LANGUAGE", "de_DE:zh_TW", 1);
    EXPECT_EQ(pf::Locale::preferredLanguages(), (std::vector<std::string>{"de", "zh-Hant"}));
    unsetenv("LANGUAGE");
}
