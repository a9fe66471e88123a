/*
 * Checks how a store link turns into a product sheet inside the app or into a link opened outside
 * it. A test scripts the sheet, presents a URL with a time limit, turns the run loop by chosen
 * amounts, then compares the recorded feedback, the opened links and the presented controller. The
 * manager and the script are shared by the tests, so TearDown resets both. The last test also
 * changes the system version, which decides the kind of sheet.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/UI/PlumoAppStoreViewManager.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoAppStoreViewManagerTest : public plumo::test::PlumoTestEnv {
protected:
    void TearDown() override {
        // The manager outlives the fixture and the feedback blocks hold a plain `this`, so it is
        // cleaned up before the fixture goes.
        PlumoAppStoreViewManager::sharedManager().cleanUp();
        PlumoStoreProductSheet::setScript({});
        PlumoTestEnv::TearDown();
    }
    std::string store(const std::string& rest) { return "https://" + PlumoBackendUrls::storeWebHost() + rest; }
    // Records just the name of each call and drops its content, so tests compare order and number.
    std::shared_ptr<PlumoBlockTaskFeedback> feedback() {
        return std::make_shared<PlumoBlockTaskFeedback>([this] { heard.push_back("start"); },
                                                        [this] { heard.push_back("cancel"); }, nullptr,
                                                        [this](const std::any&) { heard.push_back("finish"); },
                                                        [this](const pf::Error&) { heard.push_back("error"); });
    }
    std::vector<std::string> heard;
};

TEST_F(PlumoAppStoreViewManagerTest, StoreIdsFromUrls) {
    // Pairs a URL with the identifier expected from it. A letter among the digits voids the whole,
    // so "id12a4" does not give 12, and a bare "id" has nothing to give. The last URL carries 55
    // in both path and query, yet its host is not a store host.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {store("/us/app/name/id284417350"), "284417350"},
        {store("/app/name?id=42"), "42"},
        {store("/app/name?mt=8&id=43"), "43"},
        {store("/app/id12a4"), std::nullopt},
        {store("/app/id"), std::nullopt},
        {"https://" + PlumoBackendUrls::storeOlderWebHost() + "/x/viewSoftware?id=77", "77"},
        {"https://other.example/app/id55?id=55", std::nullopt},
    };
    for (const auto& [url, id] : cases)
        EXPECT_EQ(PlumoAppStoreViewManager::appStoreIdentifierFromUrl(url), id) << url;
    EXPECT_FALSE(PlumoAppStoreViewManager::canOpenUrl(store("/app/id1"))) << "no store sheet on this platform";
    // The first value turns the sheet on, the second is the outcome of the load, where nothing
    // means that no answer comes, and the third is the delay of that answer in seconds.
    PlumoStoreProductSheet::setScript({true, true, 0});
    EXPECT_TRUE(PlumoAppStoreViewManager::canOpenUrl(store("/app/id1")));
    EXPECT_FALSE(PlumoAppStoreViewManager::canOpenUrl("https://other.example/?id=1"));
}

TEST_F(PlumoAppStoreViewManagerTest, APageThatDoesNotLoadInTimeOpensOutsideTheApp) {
    PlumoStoreProductSheet::setScript({true, std::nullopt, 0});
    auto parent = pf::ViewController::make<pf::ViewController>();
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id9"), 5, feedback(), parent);
    // Stops just short of the 5 second limit; the next 0.2 seconds carry the clock to 5.1 and past
    // it.
    runFor(4.9);
    EXPECT_EQ(heard, std::vector<std::string>{"start"});
    runFor(0.2);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(pf::Application::shared().openedURLs(), std::vector<std::string>{store("/app/id9")});
    EXPECT_FALSE(parent->presentedViewController());
}

TEST_F(PlumoAppStoreViewManagerTest, WithoutSupportOrAStoreIdTheRequestEndsAtOnce) {
    auto parent = pf::ViewController::make<pf::ViewController>();
    // Two endings are told apart: a URL without a store identifier is reported as cancelled, while
    // one with an identifier but no sheet to show it is opened outside and reported as finished.
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout("https://other.example/", 5, feedback(), parent);
    runFor(0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "cancel"}));
    heard.clear();
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id3"), 5, feedback(), parent);
    runFor(0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), store("/app/id3"));
}

TEST_F(PlumoAppStoreViewManagerTest, ALoadedSheetIsShownAndClosingItFinishesOnce) {
    PlumoStoreProductSheet::setScript({true, true, 1});
    auto parent = pf::ViewController::make<pf::ViewController>();
    auto window = pf::View::make<pf::Window>();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id9"), 5, feedback(), parent);
    runFor(1.5);
    auto sheet = parent->presentedViewController();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(std::static_pointer_cast<PlumoStoreProductSheet>(sheet)->storeId(), "9");
    runFor(10);
    EXPECT_EQ(heard, std::vector<std::string>{"start"}) << "the time-out was cancelled";
    // Makes the sheet's close call by hand. The dismissal takes longer than 0.1 seconds, and
    // finish waits for its end.
    PlumoAppStoreViewManager::sharedManager().productViewControllerDidFinish();
    runFor(0.1);
    EXPECT_EQ(heard, std::vector<std::string>{"start"}) << "not before the dismissal is done";
    runFor(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(pf::Application::shared().openedURLs().empty());
}

TEST_F(PlumoAppStoreViewManagerTest, AFailedLoadOpensOutsideAtOnceAndALateAnswerShowsNothing) {
    auto parent = pf::ViewController::make<pf::ViewController>();
    PlumoStoreProductSheet::setScript({true, false, 1});
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id4"), 5, feedback(), parent);
    // Well short of the 5 second limit, so it is the failed answer at 1 second that ends the
    // request.
    runFor(1.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(pf::Application::shared().openedURLs(), std::vector<std::string>{store("/app/id4")});

    heard.clear();
    // The answer is due at 3 seconds but the limit is 2, and the run of 4 covers both: the late
    // answer must add neither a second finish nor a sheet.
    PlumoStoreProductSheet::setScript({true, true, 3});
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id5"), 2, feedback(), parent);
    runFor(4);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"})) << "the time-out ends it; the late page is dropped";
    EXPECT_FALSE(parent->presentedViewController());
}

TEST_F(PlumoAppStoreViewManagerTest, ASheetThatGoesAwayWithoutTheCloseCallFinishesOnceAndNeverRotates) {
    PlumoStoreProductSheet::setScript({true, true, 0});
    auto parent = pf::ViewController::make<pf::ViewController>();
    auto window = pf::View::make<pf::Window>();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id9"), 5, feedback(), parent);
    runFor(0.5);
    auto sheet = std::dynamic_pointer_cast<PlumoStoreProductSheet>(parent->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->shouldAutorotate());
    // Bypasses productViewControllerDidFinish, so the sheet's own disappearance has to end the
    // request. The repeated viewDidDisappear below must not report it again.
    parent->dismissViewControllerAnimated(false);
    runFor(0.5);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"}));
    sheet->viewDidDisappear(false);
    runFor(0.5);
    EXPECT_EQ(heard.size(), 2u) << "reported once";
}

// Before 7.0 the sheet is the platform's plain one: it rotates and reports nothing when it goes away,
// so only the close call or the time-out ends the request.
TEST_F(PlumoAppStoreViewManagerTest, TheSheetFollowsTheSystemVersion) {
    const pf::DeviceFacts saved = pf::Device::current();
    // Puts the facts back from a destructor, since a failed ASSERT returns from the test early and
    // would skip a plain call at the end.
    struct Restore {
        pf::DeviceFacts facts;
        ~Restore() { pf::Device::setFacts(facts); }
    } restore{saved};
    PlumoStoreProductSheet::setScript({true, true, 0});
    // As text "10.3" would sort before "7.0", yet it has to count as newer, so the version parts
    // must be compared as numbers.
    for (const auto& [version, rotating] :
         std::vector<std::pair<std::string, bool>>{{"6.1.3", true}, {"6.10", true}, {"7.0", false}, {"10.3", false}}) {
        pf::DeviceFacts facts = saved;
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
        auto sheet = PlumoAppStoreViewManager::buildController();
        ASSERT_TRUE(sheet) << version;
        EXPECT_EQ(sheet->shouldAutorotate(), rotating) << version;
        EXPECT_EQ(std::dynamic_pointer_cast<PlumoiOS7AppStoreViewController>(sheet) == nullptr, rotating) << version;
    }

    pf::DeviceFacts older = saved;
    older.systemVersion = "6.1";
    pf::Device::setFacts(older);
    auto parent = pf::ViewController::make<pf::ViewController>();
    auto window = pf::View::make<pf::Window>();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(store("/app/id9"), 5, feedback(), parent);
    runFor(0.5);
    auto sheet = parent->presentedViewController();
    ASSERT_TRUE(sheet);
    parent->dismissViewControllerAnimated(false);
    // Half a second plus 6 goes past the 5 second limit: the loaded page has already called off
    // the time-out, so no finish comes from there either.
    runFor(6);
    EXPECT_EQ(heard, (std::vector<std::string>{"start"})) << "a plain sheet that goes away is not heard";
}

} // namespace
