/*
 * Checks what happens to the cached grid file when the app version changes and when a refresh is
 * forced. Both tests write the file first, because its presence or its modification date is the
 * evidence. The version check also stores the version it has seen, which the first test reads back
 * and overwrites.
 */
#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridVersionCheck.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "support/TestEnv.h"

class Y4AppsGridVersionCheckTest : public corvo::test::TestEnv {
protected:
    static void writeGrid() { ASSERT_TRUE(pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), std::string("{}"))); }
};

TEST_F(Y4AppsGridVersionCheckTest, NewVersionClearsTheCachedGridOnce) {
    writeGrid();
    EXPECT_TRUE(Y4AppsGridVersionCheck::cleanAppIfAppVersionChanged());
    EXPECT_FALSE(pf::fileExists(Y4AppsGrid::dataFilePath()));
    EXPECT_EQ(pf::readFileText(Y4AppsGridVersionCheck::versionFilePath()), pf::Sandbox::bundleVersion());

    // The first call stored the bundle version, so this call finds no change and the rewritten
    // grid survives.
    writeGrid();
    EXPECT_FALSE(Y4AppsGridVersionCheck::cleanAppIfAppVersionChanged());
    EXPECT_TRUE(pf::fileExists(Y4AppsGrid::dataFilePath()));

    ASSERT_TRUE(pf::writeFileAtomically(Y4AppsGridVersionCheck::versionFilePath(), std::string("0.9")));
    EXPECT_TRUE(Y4AppsGridVersionCheck::cleanAppIfAppVersionChanged());
    EXPECT_FALSE(pf::fileExists(Y4AppsGrid::dataFilePath()));
}

TEST_F(Y4AppsGridVersionCheckTest, ForcedRefreshBackDatesTheGrid) {
    writeGrid();
    Y4AppsGridVersionCheck::pushForceGridNewsRefresh();
    const auto date = Y4FileLib::getFileModificationDate(Y4AppsGrid::dataFilePath());
    // Stops here on a missing date, because the next line dereferences it.
    ASSERT_TRUE(date);
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), Y4FileLib::kOldFileUnixTime);
}
