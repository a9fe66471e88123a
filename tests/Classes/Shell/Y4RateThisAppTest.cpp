#include "Classes/Shell/Y4RateThisApp.h"

#include <gtest/gtest.h>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "support/TestEnv.h"

namespace {

class Y4RateThisAppTest : public corvo::test::TestEnv {
protected:
    void TearDown() override {
        Y4News::resetSharedForTests();
        TestEnv::TearDown();
    }
    static void storeAgo(double seconds) {
        pf::UserDefaults::standard().setDouble("popupTime", pf::Date::now().secondsSinceReference - seconds);
    }
};

TEST_F(Y4RateThisAppTest, PopupsStayEighteenHoursApart) {
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert()); // never recorded
    pf::UserDefaults::standard().setDouble("popupTime", 99.5);
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert()); // below 100 counts as never

    MurrelAppDelegate::resetPopUpAlertTime();
    EXPECT_FALSE(MurrelAppDelegate::canShowPopUpAlert());
    runFor(64800);
    EXPECT_FALSE(Y4RateApp::canShowPopUpAlert()); // strictly more than the interval
    runFor(1);
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert());
}

TEST_F(Y4RateThisAppTest, DebugModeShortensTheIntervalTo90Seconds) {
    Y4News::sharedNews()->setDebugMode(true);
    storeAgo(89);
    EXPECT_FALSE(Y4RateApp::canShowPopUpAlert());
    storeAgo(91);
    EXPECT_TRUE(Y4RateApp::canShowPopUpAlert());
}

} // namespace
