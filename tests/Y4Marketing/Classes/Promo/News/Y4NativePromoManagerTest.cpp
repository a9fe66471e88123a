/*
 * Drives the native promo manager from enabling it to closing a news page or the grid, using a
 * grid document announced through the test environment. Results are read back from two recording
 * delegates, from the links opened, from counted hits and from the queued events. News and images
 * become ready in their own time, so the tests run the main run loop until a state is reached and
 * only then assert on it. A parameterized suite at the end checks the scale given to large button
 * images.
 */
#include <gtest/gtest.h>

#include "NativePromoTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoGridButtonController.h"
#include "support/CaseName.h"

namespace {

using nlohmann::json;

// Turns each callback into a short tag, so a test can look for a call without keeping separate
// flags. A link refused at index 0 is stored as "grid-prevented:0".
struct ServerNewsDelegate : Y4NewsDelegate {
    std::vector<std::string> calls;
    void TarvoltNewsNewSplashScreenReady() override { calls.push_back("ready"); }
    void TarvoltNewsDidClose() override { calls.push_back("news-closed"); }
    void appGridDidClose() override { calls.push_back("grid-closed"); }
    void appGridDidPreventLinkOpenWithIndexForGrid(int index, Y4NativeNewsViewController&) override {
        calls.push_back("grid-prevented:" + std::to_string(index));
    }
};

// Records the manager's own callbacks as text. A missing button path becomes "none", so it can't
// be mistaken for a real file path, and pending calls leave no trace in the list.
struct ManagerDelegate : Y4NativePromoManagerDelegate {
    std::vector<std::string> calls;
    void Y4AutoNewsReady(bool r) override { calls.push_back(std::string("auto:") + (r ? "YES" : "NO")); }
    void Y4AutoNewsPending(bool) override {}
    void Y4ManualNewsReady(const std::string& s) override { calls.push_back("manual:" + s); }
    void Y4ManualNewsBtnUpdateBtnEffect(const std::optional<std::string>& path,
                                        const std::optional<std::string>&) override {
        calls.push_back("button:" + path.value_or("none"));
    }
    void Y4PromoNewsDidClose(bool manual) override {
        calls.push_back(std::string("closed:") + (manual ? "YES" : "NO"));
    }
};

class Y4NativePromoManagerTest : public corvo::test::NativePromoTestEnv {
protected:
    // The base environment comes up first because activate() and window belong to it. The news
    // delegate is set before a test enables the manager, so that an early "ready" is caught too.
    void SetUp() override {
        NativePromoTestEnv::SetUp();
        activate({"promo-main", "promo-unity", "promo-data"});
        Y4News::sharedNews()->setDelegate(newsDelegate);
        pf::NotificationCenter::defaultCenter().addObserver(this, "Y4GridButtonIconChanged", nullptr,
                                                            [this](const pf::Notification&) { ++iconChanges; });
        host = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(host);
    }
    // The observer's lambda writes to this fixture, so it has to be removed before the fixture is
    // destroyed. A later notification would otherwise touch freed memory.
    void TearDown() override {
        pf::NotificationCenter::defaultCenter().removeObserver(this);
        NativePromoTestEnv::TearDown();
    }
    // The automatic node holds creative "n" and the manual one creative "g", which is why the
    // grid's hits and links below end in "clickg". Only the manual node names placements, and they
    // come back in capitals in its readiness message.
    json bothNews() {
        return grid(5000, {{"cs", {creative("n", 1)}}, {"pS", "all"}},
                    {{"cs", {creative("g", 2)}}, {"pS", "all"}, {"pP", {"default", "pause"}}});
    }
    int count(const std::string& eid) {
        const auto e = eids();
        return static_cast<int>(std::count(e.begin(), e.end(), eid));
    }
    bool has(const std::vector<std::string>& calls, const std::string& c) {
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    }

    // GoogleTest builds a new fixture object for each test, so the recorded calls and the icon
    // counter start empty every time.
    std::shared_ptr<ServerNewsDelegate> newsDelegate = std::make_shared<ServerNewsDelegate>();
    std::shared_ptr<pf::ViewController> host;
    int iconChanges = 0;
};

// Enabling twice keeps the first instance. A document with nothing but "gts" leaves the manager
// enabled but not active; it turns active once the promo nodes arrive.
TEST_F(Y4NativePromoManagerTest, IsActiveOnlyOnceEnabledWithAPromoNodeInTheGrid) {
    EXPECT_FALSE(Y4NativePromoManager::isEnabled());
    EXPECT_FALSE(Y4NativePromoManager::sharedManager());
    announce({{"gts", 4000}});
    Y4NativePromoManager::enableNativePromo();
    auto first = Y4NativePromoManager::sharedManager();
    Y4NativePromoManager::enableNativePromo();
    EXPECT_EQ(Y4NativePromoManager::sharedManager(), first);
    EXPECT_FALSE(Y4NativePromoManager::isEnabledAndActive());
    announce(bothNews());
    EXPECT_TRUE(Y4NativePromoManager::isEnabledAndActive());
    // Both managers share one image pool.
    EXPECT_EQ(first->autoNewsManager()->imageHandlerPool(), first->manualNewsManager()->imageHandlerPool());
}

// Readiness drops as soon as the news is shown and stays false after it is closed, so the same
// news can't be offered a second time.
TEST_F(Y4NativePromoManagerTest, TheAutomaticNewsIsShownOnceAndSpentWhenClosed) {
    auto manager = enableWith(bothNews());
    EXPECT_TRUE(has(newsDelegate->calls, "ready"));
    EXPECT_TRUE(manager->isNativeNewsReady());
    EXPECT_TRUE(manager->showNativeNews(host));
    ASSERT_TRUE(manager->newsViewController());
    EXPECT_EQ(host->presentedViewController(), manager->newsViewController());
    EXPECT_FALSE(manager->isNativeNewsReady());

    manager->newsViewController()->touchClose();
    // Closing takes effect over time. The run loop needs this turn before the controller is
    // released and the delegate is told.
    runFor(1);
    EXPECT_FALSE(manager->newsViewController());
    EXPECT_TRUE(has(newsDelegate->calls, "news-closed"));
    EXPECT_FALSE(manager->isNativeNewsReady());
}

TEST_F(Y4NativePromoManagerTest, ManualReadinessIsAnnouncedWithOrWithoutADelegate) {
    auto delegate = std::make_shared<ManagerDelegate>();
    Y4NativePromoManager::enableNativePromoWithDelegate(delegate);
    announce(bothNews());
    auto manager = Y4NativePromoManager::sharedManager();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return manager->manualNewsManager()->isNewsReady(); }));
    // This counter is fed by the notification center and not by the delegate, so it covers
    // listeners that never set one.
    EXPECT_EQ(iconChanges, 1);
    // The message is compared as exact text, so the key order, the quoted "true" and the
    // upper-case placement names are all part of what callers receive.
    EXPECT_TRUE(has(delegate->calls, R"(manual:{"ready":"true","placements":["DEFAULT","PAUSE"]})"));
    // The automatic news gets ready independently of the manual one, so it needs a wait of its
    // own.
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return has(delegate->calls, "auto:YES"); }));
    // The grid button's picture goes to the delegate as the cached file once it is prepared.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return manager->currentButtonHandler() != nullptr; }));
    EXPECT_TRUE(has(delegate->calls, "button:" + manager->currentButtonHandler()->buttonImageHandler()->filePath()));
    EXPECT_TRUE(Y4NativePromoManager::getManualNewsButtonImageRetinaWithPath(
        manager->currentButtonHandler()->buttonImageHandler()->filePath()));
}

// Opens the grid in both ways. The plain call presents it and counts a click, while the call with
// a placement embeds it and counts none.
TEST_F(Y4NativePromoManagerTest, OpeningTheGridFromTheButtonCountsAClickAndClosingReevaluatesIt) {
    auto manager = enableWith(bothNews());
    auto button = pf::Button::custom({{10, 10}, {60, 60}});
    host->view()->addSubview(button);
    auto controller = manager->promoGridButtonControllerForButton(button);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return controller->currentButtonHandler() != nullptr; }));
    // Even with an empty handler passed in, the manager must end up with a current button handler.
    manager->updateManualNewsButtonForce(std::shared_ptr<Y4ManualNewsButtonHandler>(), true);
    ASSERT_TRUE(manager->currentButtonHandler());

    EXPECT_TRUE(manager->isNativeGridReady());
    EXPECT_TRUE(manager->showNativeGridCanShowExternalLinks(host, true));
    EXPECT_FALSE(manager->isNativeGridReady());
    EXPECT_EQ(host->presentedViewController(), manager->gridViewController());
    // The hit arrives some time after the grid opens, so the test waits for it instead of
    // comparing the count at once.
    EXPECT_TRUE(waitForHits("bclickg", 1));

    manager->gridViewController()->touchClose();
    runFor(1);
    EXPECT_FALSE(manager->gridViewController());
    EXPECT_TRUE(has(newsDelegate->calls, "grid-closed"));

    // From a placement: no click, and the grid lies inside the given screen.
    manager->showNativeGridCanShowExternalLinksPlacementId(host, true, std::string("PAUSE"));
    EXPECT_TRUE(manager->gridViewController()->view()->isDescendantOf(host->view().get()));
    EXPECT_FALSE(host->presentedViewController());
    // Gives a wrongly sent second click time to arrive. Without this pause the count of 1 could
    // pass too early.
    settle();
    EXPECT_EQ(hits("bclickg"), 1);
}

// Passing false for external links makes the grid refuse the tap on index 0: the delegate hears of
// it and nothing is opened.
TEST_F(Y4NativePromoManagerTest, AGridLinkRefusedInChildModeGoesToTheNewsDelegate) {
    auto manager = enableWith(bothNews());
    manager->showNativeGridCanShowExternalLinks(host, false);
    manager->gridViewController()->didSelectNewsAtIndex(0);
    EXPECT_TRUE(has(newsDelegate->calls, "grid-prevented:0"));
    EXPECT_TRUE(opened.empty());
    // The gate passed: the page's link opens once, whoever asks and whatever link is named.
    Y4NewsViewDelegate& screen = *manager->gridViewController();
    EXPECT_TRUE(screen.openUrlWithY4InAppRedirect("https://elsewhere.invalid/"));
    EXPECT_FALSE(manager->gridViewController()->openUrlWithY4InAppRedirect());
    // Two calls were made but there is one entry, and it is the link of creative "g", not the
    // address passed in.
    EXPECT_EQ(opened, std::vector<std::string>{url("/t/clickg")});
}

// Becoming active with no resign before it queues nothing. A resign then gives "app-pause" with p3
// 0, the return gives "app-resume", and termination gives "app-pause" with p3 1.
TEST_F(Y4NativePromoManagerTest, OnlyAResumeAfterAResignIsReported) {
    auto manager = enableWith(bothNews());
    // Takes out the events queued by enabling, so that the list compared at the end holds
    // lifecycle events alone.
    queued();
    auto& center = pf::NotificationCenter::defaultCenter();
    center.post(pf::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(eids().empty());
    center.post(pf::Application::kWillResignActiveNotification);
    center.post(pf::Application::kDidBecomeActiveNotification);
    center.post(pf::Application::kWillTerminateNotification);
    std::vector<std::string> lifecycle;
    for (const auto& e : queued())
        lifecycle.push_back(e["eid"].get<std::string>() + (e.contains("p3") ? ":" + e["p3"].dump() : ""));
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"app-pause:0", "app-resume", "app-pause:1"}));
}

// Two reports with the same reason must give two events; repeats are not merged on this path.
TEST_F(Y4NativePromoManagerTest, ServerNewsSkipsAreReportedForTheAutomaticNewsEveryTime) {
    Y4NativePromoManager::enableNativePromo();
    auto manager = Y4NativePromoManager::sharedManager();
    manager->reportNativeNewsNoImpEvent("fb-sso"); // no automatic news yet: nothing
    EXPECT_EQ(count("show-skip"), 0);
    announce(bothNews());
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return manager->autoNewsManager()->currentNewsContext() != nullptr; }));
    // Empties the queue, so the skips counted below come from the next two calls only.
    queued();
    manager->reportNativeNewsNoImpEvent("fb-sso");
    manager->reportNativeNewsNoImpEvent("fb-sso");
    std::vector<std::string> skips;
    for (const auto& e : queued())
        if (e["eid"] == "show-skip")
            skips.push_back(e["p2"]);
    EXPECT_EQ(skips, (std::vector<std::string>{"fb-sso", "fb-sso"}));
}

struct NativePromoManagerRetinaCase {
    pf::DeviceProfile profile;
    double scale;
};

// The fixture is already a GoogleTest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base. Tests declared on the parent
// fixture are not run again here.
class Y4NativePromoManagerRetinaTest : public Y4NativePromoManagerTest,
                                       public ::testing::WithParamInterface<NativePromoManagerRetinaCase> {};

// Both cases report a screen scale of 2.0, so the device profile decides: a 150 by 150 image gets
// scale 2.0 on the phone and 1.0 on the tablet. The pixels stay at 150 either way.
TEST_P(Y4NativePromoManagerRetinaTest, LargeButtonImagesAreDoubleScaledOnRetinaScreens) {
    auto facts = pf::Device::factsFor(GetParam().profile);
    facts.scale = 2.0;
    pf::Device::setFacts(facts);
    auto image = Y4NativePromoManager::getManualNewsButtonImageRetina(pf::Image::filled(150, 150, pf::Color::white()));
    EXPECT_EQ(image->scale(), GetParam().scale);
    EXPECT_EQ(image->pixelWidth(), 150);
}

// The scale goes into the test name. GoogleTest needs unique names within a suite, so a new case
// with a scale already used would need more in its name.
INSTANTIATE_TEST_SUITE_P(Y4NativePromoManager, Y4NativePromoManagerRetinaTest,
                         ::testing::Values(NativePromoManagerRetinaCase{pf::DeviceProfile::RetinaPhone, 2.0},
                                           NativePromoManagerRetinaCase{pf::DeviceProfile::Tablet, 1.0}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("scale", p.scale);
                         });

} // namespace
