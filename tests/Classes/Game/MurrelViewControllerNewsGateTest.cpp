// The game screen's news gate: the first condition that holds decides, and its reason is reported
// for the waiting splash item.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/UI/AlertView.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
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
    // The load's own question comes first: a first session shows no news.
    ASSERT_EQ(reasons(), (std::vector<std::string>{"first-start-s1", "not-wasShownByNavigationController"}));

    // An alert stands lower in the order than the navigation controller's show.
    auto alert = pf::AlertView::make("t", "m", {}, {"OK"});
    alert->show();
    screen->TarvoltNewsNewSplashScreenReady();
    EXPECT_EQ(reasons().back(), "not-wasShownByNavigationController");

    // Once shown, the held-back run comes 0.5 s later and meets the alert.
    screen->navigationControllerDidShowMe();
    runFor(0.4);
    EXPECT_EQ(reasons().size(), 3u);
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

TEST_F(MurrelViewControllerNewsGateTest, TheScreensOwnMicrophonePopupHoldsNewsBackWhileItIsThere) {
    corvo::test::RecordingWebView::Install web;
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 3); // news may come in this session
    pf::PropertyList::writeFile(
        Y4News::dataSplashFilePath(),
        pf::Plist::fromJson(nlohmann::json{
            {"newsId", "n1"}, {"newsType", "html"}, {"fullScreenNewsHtmlUrl", "http://127.0.0.1:47/n1.html"}}));
    // Received now, by the test's clock.
    const auto receivedNow = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(pf::Date::now().timeIntervalSince1970()));
    std::filesystem::last_write_time(
        Y4News::dataSplashFilePath(),
        std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(receivedNow)));
    start();
    screen->navigationControllerDidShowMe();
    runFor(0.6);
    // The waiting item's screen loads; then the news is ready to show.
    auto newsScreen = Y4News::sharedNews()->newsHTMLView();
    ASSERT_TRUE(newsScreen);
    std::static_pointer_cast<corvo::test::RecordingWebView>(newsScreen->htmlWebView())->finish();
    ASSERT_TRUE(newsScreen->isReadyToDisplay());
    screen->showMicPopupDialogWarning();
    ASSERT_TRUE(screen->micPopup());
    screen->TarvoltNewsNewSplashScreenReady();
    EXPECT_EQ(reasons().back(), "mic-popup-shown") << "the popup's presence, not only the flag";
    EXPECT_FALSE(screen->presentedViewController()) << "no news over the popup";
    screen->closeMicPopup();
    EXPECT_FALSE(screen->micPopup());
}

TEST_F(MurrelViewControllerNewsGateTest, PushAndLocalFlagsAreClearedAndAHiddenRewardsBubbleReopensTheGate) {
    corvo::test::RecordingWebView::Install web;
    start();
    auto delegate = MurrelAppDelegate::getDelegate();
    delegate->setDidReceivePushNotification(true);
    delegate->setDidReceiveLocalNotification(true);
    screen->clearDidReceiveLocalNotification();
    EXPECT_FALSE(delegate->didReceiveLocalNotification());
    EXPECT_TRUE(delegate->didReceivePushNotification());
    runFor(0.1);
    const auto before = reasons().size();
    screen->didHideRewardsBubble();
    EXPECT_FALSE(delegate->didReceivePushNotification());
    ASSERT_EQ(reasons().size(), before + 1) << "the gate ran again";
    EXPECT_EQ(reasons().back(), "not-wasShownByNavigationController");

    EXPECT_EQ(screen->isViewVisibleForRewards(), 1);
    screen->viewWillDisappear(false);
    EXPECT_EQ(screen->isViewVisibleForRewards(), 0);
}

TEST_F(MurrelViewControllerNewsGateTest, EveryLoadAsksTheNewsSoItsReasonsAreReported) {
    corvo::test::RecordingWebView::Install web;
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 3);
    // A return from a social sign-on: the news, asked by the load, holds itself back and says why.
    MurrelAppDelegate::getDelegate()->setIsSingleSignOnStart(true);
    screen = MurrelViewController::make<TestScreen>();
    Y4News::sharedNews()->setDelegate(screen);
    screen->view();
    EXPECT_EQ(reasons(), std::vector<std::string>{"fb-sso"}) << "asked before the set-up, once";
}

} // namespace
} // namespace murreltest
