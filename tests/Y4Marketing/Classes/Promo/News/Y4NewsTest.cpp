/*
 * Follows a news item from its arrival to its close: processNewsData() stores it and loads its
 * page in a hidden screen, finishLoading() plays the end of that load, hasPendingNewsToShow()
 * decides, and showPendingNews() presents what was decided. The calls need that order, since
 * showing works only on an item that a decision has accepted. The stored item is a file whose
 * modification time serves as the time of receipt, so the tests age it by changing that time.
 * Parameterised tests cover the single conditions of the decision, the required connectivity and
 * the text-message links; the last ones cover the news alert and touches.
 */
#include "NewsTestEnv.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Touch.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "support/PaddedDocument.h"

using nlohmann::json;

namespace {

class Y4NewsTest : public newstest::NewsTestEnv {
public:
    // Public because the arrange functions of the decision table lie outside the class and set it
    // through a reference.
    std::shared_ptr<Y4ShellHost> shellHost;

protected:
    // The page is named after the id, so two items in one test load different pages. The timestamp
    // is sent as text and is expected back as a number.
    json htmlNode(const std::string& id = "n-1") {
        return json{{"newsId", id},
                    {"timestamp", "1700000000"},
                    {"fullScreenNewsHtmlUrl", base() + "/news/" + id + ".html"},
                    {"appSession", 1}};
    }
    // The held screen's page finished its first load, as the web view reports it.
    void finishLoading() {
        ASSERT_TRUE(news->newsHTMLView());
        // The screen's web view is known to be the recording one in these tests, which is what
        // makes the unchecked cast valid.
        auto web = std::static_pointer_cast<corvo::test::RecordingWebView>(news->newsHTMLView()->htmlWebView());
        ASSERT_TRUE(web);
        web->start();
        web->finish();
    }
    // An item stored by an earlier run, received now.
    void storeSplash(const json& node) {
        // Writes the file directly instead of going through processNewsData(), so the news object
        // doesn't treat the item as newly received. Tests of ageing and restarts depend on that
        // difference.
        ASSERT_TRUE(pf::PropertyList::writeFile(Y4News::dataSplashFilePath(), pf::Plist::fromJson(node)));
        backDateSplash(0);
    }
    // Moves the file's modification time back by the given seconds, which makes the item that much
    // older for the age check; 0 means received now.
    void backDateSplash(double seconds) {
        Y4FileLib::setFileModificationDateDate(Y4News::dataSplashFilePath(),
                                               pf::Date::now().addingTimeInterval(-seconds));
    }
    std::shared_ptr<pf::ViewController> parent() {
        auto vc = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(vc);
        return vc;
    }
};

// The stored item and the list of news shown are read at the launch, each under a bound of its own.
TEST_F(Y4NewsTest, AStoredItemPastItsBoundIsNotRead) {
    storeSplash(json::parse(R"({"newsId":"n-1"})"));
    // Shows that the small file can be read, so the refusal after padding comes from its size and
    // not from its content.
    ASSERT_TRUE(Y4News::getNewsSplashDict());
    const std::string stored = pf::readFileText(Y4News::dataSplashFilePath()).value_or("");
    ASSERT_TRUE(pf::writeFileAtomically(Y4News::dataSplashFilePath(),
                                        corvo::test::paddedXmlPast(stored, Y4News::kMaxNewsSplashFileBytes)));
    EXPECT_FALSE(Y4News::getNewsSplashDict());
}

TEST_F(Y4NewsTest, AnItemThatCanNeverShowReportsEveryFailedCheck) {
    start();
    // Registering the scheme makes the app named by the item count as installed, the first of the
    // three reasons expected below.
    pf::Application::shared().registerURLScheme("y4promoted");
    news->processNewsData(json{{"newsId", "n-1"},
                               {"timestamp", "42"},
                               {"appId", "y4promoted"},
                               {"dialogNewsHtmlUrl", "http://c.example/d.html"}});
    drainQueue();
    // The checks on receipt don't stop at the first failure: an installed app, a dialog page and
    // old-style news are reported together, in this order.
    EXPECT_EQ(reasons(),
              (std::vector<std::string>{"already-installed-1", "dialog-news-not-supported", "old-news-not-supported"}));
    EXPECT_EQ(events("got-news").size(), 1u);
    EXPECT_EQ(delegate->updates, 1);
    // An item that can never show still has its timestamp 42 recorded, yet only the general data
    // file is written and no item is stored for showing.
    EXPECT_EQ(Y4News::getNativeImpNewsTs(), 42);
    EXPECT_TRUE(pf::fileExists(Y4News::dataFilePath()));
    EXPECT_FALSE(Y4News::hasNewsSplashDict());
    EXPECT_FALSE(news->isNewsCheckInProgress());
    EXPECT_FALSE(news->newsHTMLView());
}

TEST_F(Y4NewsTest, ATextMessageActionNeedsAComposer) {
    start();
    auto node = htmlNode();
    // The item itself could be shown, but its action needs a message composer, and sending text
    // hasn't been enabled here. So it is refused on receipt.
    node["url"] = "y4msg://Hello%20there";
    news->processNewsData(node);
    drainQueue();
    EXPECT_EQ(reasons(), std::vector<std::string>{"sms-not-supported"});
}

TEST_F(Y4NewsTest, AStoredItemIsPreparedDecidedShownAndClosed) {
    start();
    Y4News::setCustomNewsTs(5);
    news->processNewsData(htmlNode());
    EXPECT_EQ(Y4News::getCustomNewsTs(), 0) << "a news node clears the custom timestamp";
    ASSERT_TRUE(Y4News::hasNewsSplashDict());
    ASSERT_TRUE(news->newsHTMLView());
    EXPECT_EQ(news->newsLoadStep(), "cdn-load");
    // The page is still loading, so the answer is no. This early question is what puts
    // news-still-loading-1 into the list of reasons checked at the end.
    EXPECT_FALSE(news->hasPendingNewsToShow());
    finishLoading();
    EXPECT_EQ(delegate->splashReady, 1);
    EXPECT_EQ(news->newsLoadStep(), "news-cached");

    // The answer is taken first and the queue drained after it, so that a failing assertion can
    // print the reasons that led to it.
    const bool pending = news->hasPendingNewsToShow();
    drainQueue();
    ASSERT_TRUE(pending) << ::testing::PrintToString(reasons());
    auto host = parent();
    news->showPendingNews(host);
    auto screen = news->newsHTMLView();
    EXPECT_EQ(host->presentedViewController(), screen);
    EXPECT_EQ(screen->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen) << "a full page";
    EXPECT_EQ(screen->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    EXPECT_TRUE(screen->isShown());
    EXPECT_EQ(news->newsLoadStep(), "news-show");
    // One second lets the transition finish. The impression timestamp is expected only after that,
    // not from the call that presents the screen.
    runFor(1);
    EXPECT_EQ(Y4News::getNativeImpNewsTs(), 1700000000) << "the impression timestamp once on screen";
    EXPECT_FALSE(news->hasPendingNewsToShow()) << "one show per reset";

    // Closing ends the whole cycle: the delegate is told, the stored item is deleted and the
    // screen is let go, so nothing is left to prepare at the next launch.
    screen->userClickedCloseButton();
    runFor(1);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(delegate->closes, 1);
    EXPECT_FALSE(Y4News::hasNewsSplashDict());
    EXPECT_FALSE(news->newsHTMLView());
    EXPECT_EQ(news->newsLoadStep(), "news-closed");
    drainQueue();
    EXPECT_EQ(events("load").size(), 1u);
    EXPECT_EQ(reasons(), (std::vector<std::string>{"news-still-loading-1", "already-shown"}));
}

TEST_F(Y4NewsTest, AStoredItemIsPreparedAgainAfterARestart) {
    start();
    storeSplash(htmlNode("old"));
    // Null stands for a grid without news. The stored item isn't picked up inside the call but a
    // little later, hence the check for no screen right after it.
    news->processNewsData(nullptr);
    EXPECT_FALSE(news->newsHTMLView());
    runFor(0.1);
    ASSERT_TRUE(news->newsHTMLView()) << "0.1 s after a grid without news";
    EXPECT_EQ(*news->newsHTMLView()->newsItem()->newsId(), "old");
}

TEST_F(Y4NewsTest, TheFirstDecisionWithoutAScreenStartsPreparingTheStoredItem) {
    start();
    storeSplash(htmlNode());
    // The first question about an item left in storage answers no, but starts loading its page. A
    // caller has to ask again once the page is in.
    EXPECT_FALSE(news->hasPendingNewsToShow());
    ASSERT_TRUE(news->newsHTMLView());
    finishLoading();
    EXPECT_EQ(delegate->splashReady, 1);
    EXPECT_TRUE(news->hasPendingNewsToShow());
    drainQueue();
    EXPECT_TRUE(reasons().empty()) << "no reason for the start of preparation";
}

TEST_F(Y4NewsTest, TooOldIsStrictlyMoreThanSixDays) {
    start();
    storeSplash(htmlNode());
    EXPECT_FALSE(news->hasPendingNewsToShow()); // starts preparing the stored item
    finishLoading();
    // The limit is 6 times 86400, that is 518400 s. An item of exactly that age may still be
    // shown; at 518401 s it is refused and its file is deleted.
    backDateSplash(Y4NewsItem::kOldNewsSeconds);
    EXPECT_TRUE(news->hasPendingNewsToShow()) << "exactly 518400 s";
    backDateSplash(Y4NewsItem::kOldNewsSeconds + 1);
    EXPECT_FALSE(news->hasPendingNewsToShow());
    EXPECT_FALSE(Y4News::hasNewsSplashDict());
    drainQueue();
    EXPECT_EQ(reasons(), std::vector<std::string>{"too-old"});
}

TEST_F(Y4NewsTest, ANewlyStoredItemIsNotRemovedAsTooOld) {
    start();
    news->processNewsData(htmlNode());
    finishLoading();
    // The same age as in the test above, but this item arrived through processNewsData() in this
    // run. It is refused as well, only its file stays.
    backDateSplash(Y4NewsItem::kOldNewsSeconds + 1);
    EXPECT_FALSE(news->hasPendingNewsToShow());
    EXPECT_TRUE(Y4News::hasNewsSplashDict()) << "protected until it has been shown";
}

TEST_F(Y4NewsTest, ASecondItemStoredWhileTheFirstIsShownSurvivesItsClose) {
    start();
    news->processNewsData(htmlNode("first"));
    finishLoading();
    ASSERT_TRUE(news->hasPendingNewsToShow());
    auto host = parent();
    news->showPendingNews(host);
    auto first = news->newsHTMLView();
    // The new item replaces the stored file while the first is on screen, but no second screen is
    // prepared, as the one shown still holds that place.
    news->processNewsData(htmlNode("second"));
    EXPECT_EQ(news->newsHTMLView(), first) << "no new screen while one is shown";
    first->userClickedCloseButton();
    runFor(1);
    // Closing a shown item normally deletes the stored one. Here the file already holds another
    // item, which must be kept for a later show.
    ASSERT_TRUE(Y4News::hasNewsSplashDict());
    EXPECT_EQ(*Y4News::getNewsSplashItem()->newsId(), "second");
}

TEST_F(Y4NewsTest, ShowingWithoutADecidedItemReportsIt) {
    start();
    storeSplash(htmlNode());
    auto host = parent();
    // No decision was asked for beforehand. A stored file alone isn't enough: the call presents
    // nothing and reports the reason.
    news->showPendingNews(host);
    EXPECT_FALSE(host->presentedViewController());
    drainQueue();
    EXPECT_EQ(reasons(), std::vector<std::string>{"showPendingNews-but-loadedNewsItem-nil"});
}

// ---- The decision table: one condition at a time over a ready item.

struct RateAppHost : Y4ShellHost {
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 2; }
    bool isRateAppShown() const override { return true; }
};

// One row changes one thing about an item that is otherwise ready, so the expected answer and
// reason can be laid to that change.
struct DecisionCase {
    const char* name;
    // Runs after the page has loaded and just before the decision, so it can't disturb the receipt
    // or the loading.
    std::function<void(Y4NewsTest&)> arrange;
    bool answer;
    const char* reason; // "" for none
};

class Y4NewsDecisionTest : public Y4NewsTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(Y4NewsDecisionTest, FirstMatchingConditionDecides) {
    start();
    auto node = htmlNode();
    // The app isn't installed when the item arrives, so the item passes the check on receipt. The
    // AppInstalled row registers the scheme later and meets the second check, whose reason ends in
    // 2 and not in 1.
    node["appId"] = "y4promoted";
    news->processNewsData(node);
    finishLoading();
    drainQueue();
    // Remembers how many reasons came from receiving and loading, so that only those added by the
    // decision are compared.
    const size_t before = reasons().size();
    GetParam().arrange(*this);
    EXPECT_EQ(news->hasPendingNewsToShow(), GetParam().answer);
    // The Offline row leaves the network down and its reason would stay in the queue; the
    // connection has to be back before the queue is drained.
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi); // the reasons go out
    drainQueue();
    auto all = reasons();
    // The smaller of the two counts keeps the start of the range within the list even if it came
    // back shorter than before.
    std::vector<std::string> added(all.begin() + std::min(before, all.size()), all.end());
    const std::string expected = GetParam().reason;
    // Compares the whole list, so a second reason would fail too: the decision has to stop at the
    // first condition that matches.
    EXPECT_EQ(added, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    // The installed host is shared beyond this test and would go on answering in the next one if
    // it weren't taken out.
    Y4ShellHost::install(nullptr);
}

// Ready is the base case with nothing changed. The rows GridRefreshed and Allowed also expect a
// show: a finished refresh no longer blocks, and a delegate that agrees gives the same answer as
// one that was given no opinion.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4NewsDecisionTest,
    ::testing::Values(
        DecisionCase{"Ready", [](Y4NewsTest&) {}, true, ""},
        DecisionCase{"PushPending", [](Y4NewsTest& t) { t.delegate->pushPending = true; }, false,
                     "reward-bubble-pending"},
        DecisionCase{"SignOnStart", [](Y4NewsTest& t) { t.delegate->ssoStart = true; }, false, "fb-sso"},
        DecisionCase{"RateAppShown",
                     [](Y4NewsTest& t) {
                         // The fixture keeps the host alive for the rest of the test, beyond the
                         // end of this function.
                         t.shellHost = std::make_shared<RateAppHost>();
                         Y4ShellHost::install(t.shellHost);
                     },
                     false, "rate-app-shown"},
        DecisionCase{"FirstSession",
                     [](Y4NewsTest&) { pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 1); },
                     false, "first-start-s1"},
        DecisionCase{"GridRefreshing", [](Y4NewsTest& t) { t.news->setDidStartNewNewsRequest(true); }, false,
                     "grid-refreshing-1"},
        DecisionCase{"GridRefreshed",
                     [](Y4NewsTest& t) {
                         // A request that has started blocks the news until it has also ended;
                         // with both marks set the item may be shown.
                         t.news->setDidStartNewNewsRequest(true);
                         t.news->setDidEndNewNewsRequest(true);
                     },
                     true, ""},
        DecisionCase{"Offline", [](Y4NewsTest&) { pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable); },
                     false, "connectivity-mismatch"},
        DecisionCase{"Vetoed", [](Y4NewsTest& t) { t.delegate->canOpen = false; }, false, "canOpenY4NewsItem-fail"},
        DecisionCase{"Allowed", [](Y4NewsTest& t) { t.delegate->canOpen = true; }, true, ""},
        DecisionCase{"AppInstalled", [](Y4NewsTest&) { pf::Application::shared().registerURLScheme("y4promoted"); },
                     false, "already-installed-2"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConnectivityCase {
    const char* name;
    const char* required; // nullptr: absent
    pf::NetworkStatus status;
    bool shown;
};

class Y4NewsConnectivityTest : public Y4NewsTest, public ::testing::WithParamInterface<ConnectivityCase> {};

TEST_P(Y4NewsConnectivityTest, RequiredConnectivity) {
    start();
    auto node = htmlNode();
    if (GetParam().required)
        node["requiredConnectivity"] = GetParam().required;
    news->processNewsData(node);
    finishLoading();
    // The network state changes after the page has loaded, so it affects the decision and not the
    // loading.
    pf::Reachability::setStandIn(GetParam().status);
    EXPECT_EQ(news->hasPendingNewsToShow(), GetParam().shown);
}

// An item that names no requirement still needs some connection; only an explicit "none" lets it
// show offline. A wifi requirement isn't met by cellular, and the value is matched whatever its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4NewsConnectivityTest,
    ::testing::Values(ConnectivityCase{"AbsentOffline", nullptr, pf::NetworkStatus::NotReachable, false},
                      ConnectivityCase{"AbsentCellular", nullptr, pf::NetworkStatus::ReachableViaWWAN, true},
                      ConnectivityCase{"NoneInCapitals", "NONE", pf::NetworkStatus::NotReachable, true},
                      ConnectivityCase{"WifiOnCellular", "wifi", pf::NetworkStatus::ReachableViaWWAN, false},
                      ConnectivityCase{"WifiOnWifi", "WiFi", pf::NetworkStatus::ReachableViaWiFi, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Text-message links and the news alert

struct SmsCase {
    const char* name;
    const char* link;
    const char* text; // nullptr: none
    bool clickCount;
};

// Needs no news environment, since both functions are static and work on the link text alone.
class Y4NewsSmsTest : public ::testing::TestWithParam<SmsCase> {};

TEST_P(Y4NewsSmsTest, MessageOfALink) {
    const auto text = Y4News::getSmsMsgFromUrl(GetParam().link);
    // A missing text needs a branch of its own, because the expected value is then a null pointer
    // and can't be compared as a string.
    if (GetParam().text)
        EXPECT_EQ(text, GetParam().text);
    else
        EXPECT_FALSE(text);
    EXPECT_EQ(Y4News::mustDoClickCountRequest(GetParam().link), GetParam().clickCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Y4NewsSmsTest,
    ::testing::Values(
        SmsCase{"Direct", "y4msg://Hello%20there", "Hello there", false},
        SmsCase{"InRedirect", "http://t.example/c?a=1&redirectUrl=y4msg%3A%2F%2FHello%2520there", "Hello there", true},
        SmsCase{"WebRedirectSkipped",
                "http://t.example/c?redirectUrl=http%3A%2F%2Fx.example&redirectUrl=y4msg%3A%2F%2FHi", "Hi", true},
        SmsCase{"Https", "https://t.example/c?redirectUrl=y4msg%3A%2F%2FHi", nullptr, false},
        SmsCase{"NoQuery", "http://t.example/c", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4NewsTest, TheComposerGetsTheTextAndTheLinkIsCountedOnce) {
    start();
    // Sending text has to be enabled and the outcome scripted before the composer is shown, as it
    // runs to its end without a user.
    pf::MessageComposeViewController::setCanSendTextForTests(true);
    pf::MessageComposeViewController::scriptResult(pf::MessageComposeResult::Sent);
    auto host = parent();
    const std::string link = base() + "/track/click?redirectUrl=y4msg%3A%2F%2FHi%2520friend";
    Y4News::showSmsWithMSgAndViewControllerAndDelegateAndAnaliticsSourceAndOriginalUrl("Hi friend", host, {}, "news",
                                                                                       link);
    auto composer = std::dynamic_pointer_cast<pf::MessageComposeViewController>(host->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "Hi friend");
    EXPECT_TRUE(pf::Application::shared().isStatusBarHidden());
    // The count request and the written message finish independently, so the wait covers both
    // before either is read.
    ASSERT_TRUE(waitFor([&] { return !requests().empty() && !composer->writtenPath().empty(); }));
    EXPECT_EQ(requests().back().path, "/track/click");
    const std::string written = pf::readFileText(composer->writtenPath()).value_or("");
    // The written file has headers first; a blank line ends them, and adding 4 skips its two line
    // breaks. What follows must be exactly the text.
    EXPECT_EQ(written.substr(written.find("\r\n\r\n") + 4), "Hi friend");
}

class Y4NewsAlertTest : public Y4NewsTest {
protected:
    // The alert is configured on the shared grid. Its URL is also its identity: an answer is
    // remembered for that URL, so a different one counts as a new alert. The impression address
    // points to the local server, where the request can be seen.
    void arrangeAlert(const std::string& url = "http://promo.example/a") {
        auto grid = Y4AppsGrid::sharedAppsGrid();
        grid->setInAppNewsAlertText("See our new app");
        grid->setInAppNewsAlertURL(url);
        grid->setInAppNewsAlertImpressionURL(base() + "/track/imp");
    }
};

TEST_F(Y4NewsAlertTest, AnAnsweredAlertIsNeverShownAgainEvenOnCancel) {
    start();
    arrangeAlert();
    // The check doesn't only decide: when it returns true the alert is already on screen.
    ASSERT_TRUE(news->checkIfInAppNewsAlertToShow());
    auto alerts = pf::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), Y4News::kNewsAlertTag);
    EXPECT_EQ(alerts[0]->message(), "See our new app");
    EXPECT_EQ(alerts[0]->buttonTitles().size(), 2u);
    EXPECT_TRUE(news->checkIfInAppNewsAlertToShow()) << "not answered yet: shown again";
    // Button 0 is cancel. Any answer settles the alert, so the next check returns false although
    // nothing was opened.
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    runFor(0.5);
    EXPECT_TRUE(opened.empty()) << "cancel opens nothing";
    EXPECT_FALSE(news->checkIfInAppNewsAlertToShow());
    ASSERT_TRUE(waitFor([&] { return !requests().empty(); }));
    EXPECT_EQ(requests()[0].path, "/track/imp");

    // The file outlives the process.
    Y4News::resetSharedForTests();
    // Asks for the shared object anew, because the fixture's news still refers to the one from
    // before the reset. The answer is now known only from the file.
    EXPECT_FALSE(Y4News::sharedNews()->checkIfInAppNewsAlertToShow());
    arrangeAlert("http://promo.example/b");
    EXPECT_TRUE(Y4News::sharedNews()->checkIfInAppNewsAlertToShow()) << "a new alert URL";
}

TEST_F(Y4NewsAlertTest, TheDelegatesOwnDialogAndAConfirm) {
    start();
    arrangeAlert();
    Y4AppsGrid::sharedAppsGrid()->setInAppNewsAlertClickURL("http://promo.example/click");
    delegate->ownAlert = true;
    ASSERT_TRUE(news->checkIfInAppNewsAlertToShow());
    // A delegate that shows its own dialog is given the text, and the standard alert must not
    // appear beside it.
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
    EXPECT_EQ(delegate->alertTexts, std::vector<std::string>{"See our new app"});
    // With its own dialog the app has to report the answer itself. Index 1 confirms, and the
    // separate click URL is then opened in place of the alert's own URL.
    news->newsAlertDidDismissWithButtonIndex(1);
    EXPECT_EQ(opened, std::vector<std::string>{"http://promo.example/click"});
    EXPECT_EQ(delegate->alertCloses, 1);
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    // The new URL rules out the earlier answer as the cause, so the refusal can come only from the
    // missing connection.
    arrangeAlert("http://promo.example/other");
    EXPECT_FALSE(news->checkIfInAppNewsAlertToShow()) << "offline";
}

// A cancelled touch ends the way an ended one does, in a subclass too; the other touches and the
// event hook do nothing.
struct NewsTouchRecorder : Y4News {
    std::vector<std::string> calls;
    void touchesEndedWithEvent(const pf::TouchSet& touches, const pf::Event*) override {
        calls.push_back("ended " + std::to_string(touches.size()));
    }
};

TEST_F(Y4NewsTest, ACancelledTouchEndsAndTheCarriedFieldsKeepTheirValues) {
    auto recorder = std::make_shared<NewsTouchRecorder>();
    const pf::TouchSet touches{std::make_shared<pf::Touch>(1, pf::Point{1, 2}, 0)};
    recorder->touchesBeganWithEvent(touches, nullptr);
    recorder->touchesMovedWithEvent(touches, nullptr);
    recorder->logNewsEventForNewsItem("shown", nullptr);
    // Checked before the cancel, so the single entry expected afterwards can't have come from the
    // began, moved or logging calls.
    EXPECT_TRUE(recorder->calls.empty());
    recorder->touchesCancelledWithEvent(touches, nullptr);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"ended 1"});

    // These fields start at 0 and unset, and are read back as they were written; the base URL
    // keeps its closing slash.
    EXPECT_EQ(recorder->newsRefreshInterval(), 0);
    EXPECT_FALSE(recorder->newsBaseURL());
    recorder->setNewsRefreshInterval(3600);
    recorder->setNewsBaseURL(std::string("http://news.example/"));
    recorder->setNewsAppNameURLParameter(std::string("corvo"));
    recorder->setNewsUrl(std::string("http://news.example/n"));
    EXPECT_EQ(recorder->newsRefreshInterval(), 3600);
    EXPECT_EQ(recorder->newsBaseURL(), "http://news.example/");
    EXPECT_EQ(recorder->newsAppNameURLParameter(), "corvo");
    EXPECT_EQ(recorder->newsUrl(), "http://news.example/n");
}

} // namespace
