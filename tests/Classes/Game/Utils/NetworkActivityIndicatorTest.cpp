/*
 * Checks that the indicator shows while a shared count of running operations is above zero; init()
 * clears the count and hides it.
 */
#include "Classes/Game/Utils/NetworkActivityIndicator.h"

#include <gtest/gtest.h>

#include "Platform/Net/NetworkActivityIndicator.h"

namespace {

TEST(NetworkActivityIndicatorTest, ShownWhileAnyOperationRunsAndNeverCountsBelowZero) {
    NetworkActivityIndicator::init();
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
    NetworkActivityIndicator::on();
    NetworkActivityIndicator::on();
    NetworkActivityIndicator::off();
    EXPECT_TRUE(pf::NetworkActivityIndicator::isVisible());
    NetworkActivityIndicator::off();
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
    // One off() too many stays at zero. Were the count to reach -1, the next on() would only bring
    // it to 0 and show nothing.
    NetworkActivityIndicator::off();
    EXPECT_EQ(NetworkActivityIndicator::count(), 0);
    NetworkActivityIndicator::on();
    EXPECT_TRUE(pf::NetworkActivityIndicator::isVisible());
    NetworkActivityIndicator::init();
    EXPECT_FALSE(pf::NetworkActivityIndicator::isVisible());
}

} // namespace
