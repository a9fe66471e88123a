#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "support/TestEnv.h"

using pf::UserDefaults;

class UserDefaultsTest : public corvo::test::TestEnv {};

TEST_F(UserDefaultsTest, TypedValuesPersistAsAnXmlPropertyList) {
    auto& d = UserDefaults::standard();
    d.setString("s", "hello");
    d.setInteger("i", 604800);
    d.setBool("b", true);
    d.setDouble("r", 2.5);
    d.setObject("date", pf::Date{100});
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.stringForKey("s").value_or(""), "hello");
    EXPECT_EQ(d.integerForKey("i"), 604800);
    EXPECT_TRUE(d.boolForKey("b"));
    EXPECT_DOUBLE_EQ(d.doubleForKey("r"), 2.5);
    EXPECT_EQ(d.dateForKey("date")->secondsSinceReference, 100);
    auto text = pf::readFileText(d.filePath());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(text->find("<key>s</key>"), std::string::npos);
    d.removeObjectForKey("s");
    EXPECT_FALSE(d.stringForKey("s"));
    EXPECT_FALSE(d.objectForKey("never"));
    EXPECT_EQ(d.integerForKey("never"), 0);
}

TEST_F(UserDefaultsTest, DamagedStoreReadsAsEmptyAndFailedWriteKeepsTheOldFile) {
    auto& d = UserDefaults::standard();
    d.setString("keep", "me");
    ASSERT_TRUE(d.synchronize());
    const std::string before = *pf::readFileText(d.filePath());

    // A write that cannot complete leaves the previous store whole.
    const std::string prefs = pf::deletingLastPathComponent(d.filePath());
    chmod(prefs.c_str(), 0500);
    d.setString("keep", "changed");
    const bool wrote = d.synchronize();
    chmod(prefs.c_str(), 0700);
    if (getuid() != 0) { // root ignores folder permissions
        EXPECT_FALSE(wrote);
        EXPECT_EQ(*pf::readFileText(d.filePath()), before);
    }

    ASSERT_TRUE(pf::writeFileAtomically(d.filePath(), std::string("<?xml version=\"1.0\"?><plist><dict><key>")));
    d.reload();
    EXPECT_FALSE(d.objectForKey("keep"));
    d.setBool("fresh", true);
    EXPECT_TRUE(d.synchronize());
    d.reload();
    EXPECT_TRUE(d.boolForKey("fresh"));
}
