// The game screen's news gate: the first condition that holds decides, and its reason is reported
// for the waiting splash item.
#include <gtest/gtest.h>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/UI/AlertView.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "support/RecordingWebView.h"

namespace murreltest {
namespace {

class MurrelViewControllerNewsGateTest : public MurrelFixture {
protected:
    void SetUp() override {
        MurrelFixture::SetUp();
        MurrelAppDelegate::resetForTests();
        AppsGridNews::resetSharedForTests();
        Y4EventReporting::resetForTests();
        Y4News::resetSharedForTests();
        Y4RateThisApp::resetForTests();
        pf::AlertView::resetForTests();
        // Reports queue up (nothing answers on this port); a splash item waits.
        Y4AppsGrid::sharedAppsGrid()->setNewsReportingUrl(std::string("http://127.0.0.1:47/report"));
        Y4EventReporting::startSession();
        pf::createDirectories(pf::deletingLastPathComponent(Y4News::dataSplashFilePath()));
        pf::PropertyList::writeFile(Y4News::dataSplashFilePath(),
                                    pf::Plist::fromJson(nlohmann::json{{"newsId", "n1"}, {"newsType", "html"}}));
    }
    void TearDown() override {
        pf::AlertView::resetForTests();
        MurrelFixture::TearDown();
        Y4RateThisApp::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
        Y4EventReporting::resetForTests();
        Y4News::resetSharedForTests();
        AppsGridNews::resetSharedForTests();
        MurrelAppDelegate::resetForTests();
    }
    static std::vector<std::string> reasons() {
        std::vector<std::string> out;
        if (auto q = Y4EventReporting::sharedQueue())
            for (const auto& e : q->eventsToSend())
                if (e->type == "no-imp")
                    out.push_back(e->params.value("reason", ""));
        return out;
    }
};

TEST_F(MurrelViewControllerNewsGateTest, TheFirstConditionThatHoldsIsReported) {
    corvo::test::RecordingWebView::Install web; // the gallery's pages stay out of the engine
    start();
    runFor(0.1); // the gate's own run after the set-up
    ASSERT_EQ(reasons(), std::vector<std::string>{"not-wasShownByNavigationController"});

    // An alert stands lower in the order than the navigation controller's show.
    auto alert = pf::AlertView::make("t", "m", {}, {"OK"});
    alert->show();
    screen->TarvoltNewsNewSplashScreenReady();
    EXPECT_EQ(reasons().back(), "not-wasShownByNavigationController");

    // Once shown, the held-back run comes 0.5 s later and meets the alert.
    screen->navigationControllerDidShowMe();
    runFor(0.4);
    EXPECT_EQ(reasons().size(), 2u);
    runFor(0.2);
    EXPECT_EQ(reasons().back(), "alert-view-shown");

    // The rate dialog on screen holds the news back.
    alert->dismissWithClickedButtonIndex(0, false);
    Y4AppsGrid::sharedAppsGrid()->setRateAppUrl(std::string("https://store.example/review"));
    screen->showRateThisApp();
    ASSERT_TRUE(Y4RateThisApp::isShown());
    screen->TarvoltNewsNewSplashScreenReady();
    EXPECT_EQ(reasons().back(), "rate-app-shown");

    // An open gallery picker comes first of all.
    screen->showMedia(false);
    screen->TarvoltNewsNewSplashScreenReady();
    EXPECT_EQ(reasons().back(), "video-gallery-shown");
}

} // namespace
} // namespace murreltest
