/*
 * Checks that opening the system settings succeeds and is counted, with the shared count reset
 * before and after the test.
 */
#include <gtest/gtest.h>

#include "Platform/Services/SystemSettings.h"

namespace {

TEST(SystemSettingsTest, OpeningIsRecorded) {
    pf::SystemSettings::resetForTests();
    EXPECT_TRUE(pf::SystemSettings::canOpen());
    EXPECT_EQ(pf::SystemSettings::openCount(), 0);
    EXPECT_TRUE(pf::SystemSettings::open());
    EXPECT_TRUE(pf::SystemSettings::open());
    EXPECT_EQ(pf::SystemSettings::openCount(), 2);
    pf::SystemSettings::resetForTests();
}

} // namespace
