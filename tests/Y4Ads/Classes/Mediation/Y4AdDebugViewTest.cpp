/*
 * Checks the ad debug overlay: the log it keeps, the provider lists it hands out, its cache
 * cleaning and how it turns with the status bar, then the settings and picker screens opened from
 * it. Provider lists come from the grid, a test-provider file or a built-in list, and a selection
 * stored in the user defaults narrows them. Most tests switch debugging on first, because without
 * it there is no overlay and lists handed in are dropped. The settings tests add a key window and
 * work through button taps and row selections, as a user would.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "AdsTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Stepper.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugSelectionViewController.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugSettingsViewController.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Premium/Y4PremiumAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

using corvo::test::AdsTestEnv;

class Y4AdDebugViewTest : public AdsTestEnv {
protected:
    void writeTestProviders(const nlohmann::json& dict) {
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs
        // on, so its later checks may then fail for want of the file.
        ASSERT_TRUE(pf::PropertyList::writeFile(pf::joinPath(pf::Sandbox::documentsPath(), "Y4TestProviders.plist"),
                                                pf::Plist::fromJson(dict)));
    }
};

TEST_F(Y4AdDebugViewTest, OffByDefault) {
    EXPECT_FALSE(Y4AdDebugView::isDebugEnabled());
    EXPECT_FALSE(Y4AdDebugView::sharedView());
    // Logging while switched off must not create the overlay as a side effect; the check that
    // follows would catch it.
    Y4AdDebugView::logEvent("nothing");
    EXPECT_FALSE(Y4AdDebugView::sharedView());
}

// The gallery helper finds the app's view past this overlay by its class name.
TEST_F(Y4AdDebugViewTest, GalleryHelperLooksPastTheOverlayOnTheFirstWindow) {
    pf::Application::resetForTests(); // windows other tests left shown
    EXPECT_FALSE(Y4MediaGalleryHelper::getMPView()) << "no window";
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
    window->makeKeyAndVisible();
    EXPECT_FALSE(Y4MediaGalleryHelper::getMPView()) << "no subviews";
    auto first = pf::View::make<pf::View>();
    auto second = pf::View::make<pf::View>();
    window->addSubview(first);
    window->addSubview(second);
    EXPECT_EQ(Y4MediaGalleryHelper::getMPView(), second);
    Y4AdManager::setDebugViewEnabled(true);
    // Once the overlay is among the subviews, the helper's answer moves from the second view to
    // the first instead of landing on the overlay.
    window->addSubview(Y4AdDebugView::sharedView());
    EXPECT_EQ(Y4MediaGalleryHelper::getMPView(), first);
    // The application object outlives the test, so the window is dropped again and later tests do
    // not find it.
    pf::Application::resetForTests();
}

TEST_F(Y4AdDebugViewTest, LogKeepsTheLastThirtyLines) {
    Y4AdManager::setDebugViewEnabled(true);
    for (int i = 1; i <= 31; ++i)
        Y4AdDebugView::logEvent("line " + std::to_string(i));
    const auto& lines = Y4AdDebugView::sharedView()->textLines();
    ASSERT_EQ(lines.size(), 30u);
    // Each logged line gets a time of day in front, so the pattern checks its shape and not its
    // value.
    EXPECT_TRUE(std::regex_match(lines.front(), std::regex(R"(\d\d:\d\d:\d\d: line 2)"))) << lines.front();
    EXPECT_NE(lines.back().find(": line 31"), std::string::npos);
    // The log view holds every kept line, scrolled to the newest, red on a black blurred shadow.
    auto log = Y4AdDebugView::sharedView()->logTextView();
    ASSERT_TRUE(log);
    EXPECT_NE(log->text().find(": line 2\n"), std::string::npos);
    EXPECT_NE(log->text().find(": line 31"), std::string::npos);
    EXPECT_EQ(log->text().find(": line 1\n"), std::string::npos);
    EXPECT_GT(log->contentOffsetY(), 0);
    // The largest useful offset is the content height less the visible height, which puts the last
    // line at the bottom edge. The check before it makes sure that the text really is taller than
    // the view.
    EXPECT_DOUBLE_EQ(log->contentOffsetY(), log->contentHeight() - log->bounds().height());
    EXPECT_EQ(log->font().pointSize(), pf::Device::isPad() ? 12 : 10);
    EXPECT_EQ(log->textColor().r, 1);
    ASSERT_TRUE(log->textShadow());
    EXPECT_EQ(log->textShadow()->offset, (pf::Size{1, 1}));
    EXPECT_EQ(log->shadowBlur(), 1);
    EXPECT_TRUE(log->isScrollEnabled());
    EXPECT_FALSE(log->isEditable());
}

TEST_F(Y4AdDebugViewTest, PostedLinesReachTheLogAndTheStripSitsAtItsOffset) {
    Y4AdManager::setDebugViewEnabled(true);
    auto view = Y4AdDebugView::sharedView();
    EXPECT_EQ(view->frame().y(), pf::Device::isPad() ? 110 : 70);
    // The line travels as a plain string payload, so the sender does not have to call the overlay.
    // It gets the same time prefix as a line logged directly.
    pf::NotificationCenter::defaultCenter().postWithPayload("y4_ad_debug_view_post_notification", nullptr,
                                                            std::string("VAST: liverail no fill"));
    ASSERT_EQ(view->textLines().size(), 1u);
    EXPECT_NE(view->textLines()[0].find(": VAST: liverail no fill"), std::string::npos);
    // Moves the overlay that already exists, at once and without a run of the loop.
    Y4AdDebugView::setDebugTopOffset(20);
    EXPECT_EQ(view->frame().y(), 20);
}

TEST_F(Y4AdDebugViewTest, SelectionsAndSources) {
    Y4AdManager::setDebugMode(true);
    Y4AdDebugView::sharedView();
    // With no selection stored, the list in use is the grid's list as handed in.
    Y4AdDebugView::setGridInterstitialAdProviders({"AdMob", "MoPub"});
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"AdMob", "MoPub"}));
    auto& defaults = pf::UserDefaults::standard();
    // The stored name is read again on each request, so writing it to the defaults is enough to
    // narrow the list to that one provider.
    defaults.setString(Y4AdDebugView::kInterstitialSelectionKey, "MoPub");
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"MoPub"}));
    // "All" lifts the narrowing. Without this step the earlier choice of MoPub would still be
    // stored when the source changes.
    defaults.setString(Y4AdDebugView::kInterstitialSelectionKey, "All");
    defaults.setString(Y4AdDebugView::kSourceSelectionKey, Y4AdDebugView::kInternalSource);
    // Pins the size of the internal list, so adding or removing an interstitial provider there
    // means changing this number too.
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders().size(), 48u);

    // A section with entries replaces the built-in list completely, giving just AdX. An empty
    // section counts as not given, so the banners fall back.
    writeTestProviders({{"Banners", nlohmann::json::array()}, {"Interstitials", {"AdX"}}});
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"AdX"}));
    const auto banners = Y4AdDebugView::getDevelBannerAdProviders();
    EXPECT_EQ(banners.size(), Y4AdDebugView::builtInBannerProviders().size() + 1) << "empty section: built-in list";
    // The banner list ends with one entry beyond the built-in ones. When the grid's own list
    // contains a tarvolt entry, that entry is the last.
    m_grid->setAdProvidersList(std::make_shared<nlohmann::json>(nlohmann::json{"admob", "tarvolt:http://h/a"}));
    EXPECT_EQ(Y4AdDebugView::getDevelBannerAdProviders().back(), "tarvolt:http://h/a");
}

// A component may hand its server list in before any other made the overlay.
TEST_F(Y4AdDebugViewTest, TheFirstListHandedInIsKept) {
    Y4AdDebugView::setGridRewardsAdProviders({"VungleClips"});
    EXPECT_TRUE(Y4AdDebugView::getDevelAdRewardsProviders().empty()) << "switched off: nothing kept";
    Y4AdManager::setDebugMode(true);
    // Nothing has asked for the overlay since debugging was switched on, so handing in the list
    // has to be enough for it to be kept.
    Y4AdDebugView::setGridRewardsAdProviders({"VungleClips", "AdMobClips"});
    EXPECT_EQ(Y4AdDebugView::getAllAdRewardsProviders(), (Y4AdDebugView::NameList{"VungleClips", "AdMobClips"}));
}

// The test-provider file of the documents folder wins over the bundle's, which wins over the built-in list.
TEST_F(Y4AdDebugViewTest, TestProvidersFromDocumentsElseTheBundle) {
    Y4AdManager::setDebugMode(true);
    pf::UserDefaults::standard().setString(Y4AdDebugView::kSourceSelectionKey, Y4AdDebugView::kInternalSource);
    // Neither file is there yet, so the built-in list answers.
    EXPECT_EQ(Y4AdDebugView::getDevelVASTAdProviders(), Y4AdDebugView::builtInVASTProviders());
    const auto bundle = pf::joinPath(testing::TempDir(), "Y4AdDebugViewTestBundle");
    ASSERT_TRUE(pf::createDirectories(bundle));
    ASSERT_TRUE(pf::PropertyList::writeFile(pf::joinPath(bundle, "Y4TestProviders.plist"),
                                            pf::Plist::fromJson({{"VideoGallery", {"s2s:bundle:1:"}}})));
    const auto previousBundle = pf::Sandbox::bundlePath();
    pf::Sandbox::setBundlePath(bundle);
    const auto fromBundle = Y4AdDebugView::getDevelVASTAdProviders();
    // The bundle path is shared by the whole process. It is put back right after the single lookup
    // that needs it, before the result is checked.
    pf::Sandbox::setBundlePath(previousBundle);
    EXPECT_EQ(fromBundle, (Y4AdDebugView::NameList{"s2s:bundle:1:"}));
    // Points at the test bundle again so that both files exist for this lookup; only then does the
    // result show that the documents folder wins.
    pf::Sandbox::setBundlePath(bundle);
    writeTestProviders({{"VideoGallery", {"s2s:documents:1:"}}});
    const auto fromDocuments = Y4AdDebugView::getDevelVASTAdProviders();
    pf::Sandbox::setBundlePath(previousBundle);
    EXPECT_EQ(fromDocuments, (Y4AdDebugView::NameList{"s2s:documents:1:"}));
    // A section the file does not contain gives an empty answer, which callers can tell from a
    // list.
    EXPECT_FALSE(Y4AdDebugView::getOverwrittenProviders("Rewards"));
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so a failed cleanup
    // does not fail the test.
    std::filesystem::remove_all(bundle, ec);
}

TEST_F(Y4AdDebugViewTest, CacheCleanMatchesIgnoringCaseAndRefusesAnEmptyText) {
    const auto caches = pf::Sandbox::cachesPath();
    ASSERT_TRUE(pf::createDirectories(caches));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(caches, "Banner_1.html.gz"), std::string("x")));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(caches, "keep.txt"), std::string("x")));
    // An empty text is contained in any file name and would match the whole folder, so it has to
    // be turned down; keep.txt is there to show it.
    EXPECT_EQ(Y4AdDebugView::clearCacheFilesContaining(""), 0);
    EXPECT_TRUE(pf::fileExists(pf::joinPath(caches, "keep.txt")));
    // The result is the number of files removed: lower-case "banner" matches Banner_1.html.gz and
    // nothing else here.
    EXPECT_EQ(Y4AdDebugView::clearCacheFilesContaining("banner"), 1);
    EXPECT_FALSE(pf::fileExists(pf::joinPath(caches, "Banner_1.html.gz")));
}

// ---- settings -------------------------------------------------------------------------------------

// Before screen sizes followed the orientation the overlay turned with the status bar itself.
TEST_F(Y4AdDebugViewTest, TurnsWithTheStatusBarOnOlderSystems) {
    Y4AdManager::setDebugViewEnabled(true);
    auto facts = pf::Device::current();
    // Below iOS 8 the screen bounds stay 768 x 1024 however the device is held, so the overlay has
    // to turn itself.
    facts.systemVersion = "7.1";
    pf::Device::setFacts(facts);
    auto view = Y4AdDebugView::sharedView();
    const pf::Rect screen = pf::Screen::main().bounds(); // 768 x 1024
    const double top = Y4AdDebugView::debugTopOffset(), h = view->bounds().size.height;
    EXPECT_TRUE(view->transform().isIdentity());
    EXPECT_EQ(view->frame(), (pf::Rect{0, top, screen.size.width, h}));

    // Landscape right: turned by -pi/2, as wide as the long side, its top edge along the screen's left.
    pf::Application::shared().setStatusBarOrientation(3);
    // The orientation is set first because the notification only says that something changed; the
    // new value is read from the application.
    pf::NotificationCenter::defaultCenter().post(pf::Device::kOrientationDidChangeNotification);
    EXPECT_TRUE(view->transform().isIdentity()) << "the layout waits for the next pass of the run loop";
    // A run of zero length is enough to carry out the layout that was put off.
    runFor(0);
    // For a rotation, b is the sine of the angle: sin(-pi/2) = -1.
    EXPECT_NEAR(view->transform().b, -1, 1e-9);
    EXPECT_EQ(view->bounds().size.width, screen.size.height);
    // The turned strip stands upright at the left, so its distance from the edge now counts along
    // x: the top offset plus half its height. Along y it is centred at 1024 / 2 = 512.
    EXPECT_NEAR(view->center().x, top + h / 2, 1e-9);
    EXPECT_NEAR(view->center().y, screen.size.height / 2, 1e-9);
    // The button is placed in the strip's own coordinates, whose width is now 1024, so it stays at
    // the strip's far end.
    EXPECT_NEAR(view->settButton()->frame().maxX(), screen.size.height, 1e-9);

    // Upside down: turned by pi, the strip along the bottom edge.
    pf::Application::shared().setStatusBarOrientation(2);
    view->orientationChanged();
    runFor(0);
    // Here a is the cosine of the angle: cos(pi) = -1. The offset is now measured up from the
    // bottom edge, hence 1024 less the offset and half the height.
    EXPECT_NEAR(view->transform().a, -1, 1e-9);
    EXPECT_NEAR(view->center().y, screen.size.height - top - h / 2, 1e-9);

    // Systems whose screen sizes follow the orientation leave the overlay unturned.
    pf::Application::shared().setStatusBarOrientation(1);
    view->updateDebugOrientation();
    facts.systemVersion = "8.0";
    pf::Device::setFacts(facts);
    pf::Application::shared().setStatusBarOrientation(4);
    view->updateDebugOrientation();
    EXPECT_TRUE(view->transform().isIdentity());
    // The shared application keeps its orientation after the test, so it is set back to upright.
    pf::Application::shared().setStatusBarOrientation(1);
}

class Y4AdDebugSettingsViewControllerTest : public Y4AdDebugViewTest {
protected:
    void SetUp() override {
        Y4AdDebugViewTest::SetUp();
        // This controller is shared between tests and keeps its provider list, which one test here
        // compares, so it is reset on both sides of each test.
        Y4InterstitialAdsController::resetForTests();
        Y4AdManager::setDebugViewEnabled(true);
        // The settings are shown inside the key window, so there must be one with a root view
        // controller before the button is tapped.
        m_window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
        m_window->setRootViewController(pf::ViewController::make<pf::ViewController>());
        m_window->makeKeyAndVisible();
    }
    void TearDown() override {
        // ActionRows switches premium ads off through a process-wide flag, so the flag is restored
        // for the tests that follow.
        Y4PremiumAdsController::disablePremiumAds(false);
        Y4InterstitialAdsController::resetForTests();
        m_window.reset();
        Y4AdDebugViewTest::TearDown();
    }
    // Opens the settings from the overlay's info button (a first tap shows the log) and answers them.
    std::shared_ptr<Y4AdDebugSettingsViewController> openSettings() {
        auto overlay = Y4AdDebugView::sharedView();
        // A tap opens the settings only when the log is already showing. The extra tap is skipped
        // if it is, since the settings would then open on the first tap.
        if (!overlay->isDebugLogEnabled())
            overlay->settButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        overlay->settButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        if (!overlay->navCont())
            return nullptr;
        // Null when another screen is on top, as well as when nothing opened, so callers check the
        // result before using it.
        return std::dynamic_pointer_cast<Y4AdDebugSettingsViewController>(overlay->navCont()->topViewController());
    }
    void select(const std::shared_ptr<Y4AdDebugSettingsViewController>& s, int section, int row) {
        s->tableView()->selectRowAtIndexPathByUser({section, row});
    }
    std::string detail(const std::shared_ptr<Y4AdDebugSettingsViewController>& s, int section, int row) {
        // Laying out first brings the cells up to date after a change. A missing cell or label
        // gives "?", which fails a comparison with readable text instead of crashing.
        s->tableView()->layoutIfNeeded();
        auto cell = s->tableView()->cellForRowAtIndexPath({section, row});
        return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : "?";
    }
    std::shared_ptr<pf::Window> m_window;
};

TEST_F(Y4AdDebugSettingsViewControllerTest, SwitchingTheSourceClearsEverySelectionAndReloadsEveryKindOnClose) {
    // Declared before the observers that write to it, so it outlives them.
    std::vector<std::string> posts;
    pf::Subscriptions observers;
    for (const char* name : {"y4_ad_rewards_devel_reload", "y4_vast_ads_devel_reload", "y4_debug_view_closed"})
        observers += pf::NotificationCenter::defaultCenter().observe(
            name, nullptr, [&posts, name](const pf::Notification&) { posts.push_back(name); });
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(Y4AdDebugView::kInterstitialSelectionKey, "MoPub");
    defaults.setString(Y4AdDebugView::kVastSelectionKey, "Smaato");
    auto settings = openSettings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(Y4AdDebugView::sharedView()->isHidden()) << "the overlay steps aside while the settings show";
    EXPECT_EQ(detail(settings, 0, 1), "MoPub");
    EXPECT_EQ(detail(settings, 1, 4), "Grid");

    // Tapping the row switches from Grid to the internal source. Both stored selections go with
    // it, so a name picked under one source does not carry over to the other.
    select(settings, 1, 4);
    EXPECT_EQ(defaults.stringForKey(Y4AdDebugView::kSourceSelectionKey), Y4AdDebugView::kInternalSource);
    EXPECT_FALSE(defaults.stringForKey(Y4AdDebugView::kInterstitialSelectionKey));
    EXPECT_FALSE(defaults.stringForKey(Y4AdDebugView::kVastSelectionKey));
    EXPECT_EQ(detail(settings, 1, 4), Y4AdDebugView::kInternalSource);

    // The reloads are held back until the settings close: the interstitial list and the posts are
    // checked only after this tap.
    select(settings, 1, 0); // Close: the log stays
    auto overlay = Y4AdDebugView::sharedView();
    EXPECT_FALSE(overlay->navCont());
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(Y4InterstitialAdsController::sharedController()->adProviders(),
              Y4AdDebugView::getAllDevelInterstitialAdProviders())
        << "the interstitials reload with the whole internal list";
    // The order counts: both reload posts go out before the one that says the view has closed.
    EXPECT_EQ(posts, (std::vector<std::string>{"y4_ad_rewards_devel_reload", "y4_vast_ads_devel_reload",
                                               "y4_debug_view_closed"}));
    // The request is used up by this close, so closing again without a change would not reload.
    EXPECT_FALSE(overlay->reloadInterstitialWhenClosed());
}

TEST_F(Y4AdDebugSettingsViewControllerTest, ThePickerStoresTheChosenProviderAtOnce) {
    Y4AdDebugView::sharedView();
    Y4AdDebugView::setGridInterstitialAdProviders({"AdMob", "MoPub"});
    auto settings = openSettings();
    ASSERT_TRUE(settings);
    select(settings, 0, 1);
    auto picker = std::dynamic_pointer_cast<Y4AdDebugSelectionViewController>(
        Y4AdDebugView::sharedView()->navCont()->topViewController());
    ASSERT_TRUE(picker);
    // Opening the picker already asks for the reload, before a choice is made.
    EXPECT_TRUE(Y4AdDebugView::sharedView()->reloadInterstitialWhenClosed());
    EXPECT_EQ(picker->adProviders(), (std::vector<std::string>{"AdMob", "MoPub"}));
    EXPECT_EQ(picker->selectedRow(), 0) << "nothing stored: All";
    // Asking for the view loads it, and the wheel is there only after that.
    picker->view();
    const auto& wheel = picker->picker();
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->showsSelectionIndicator());
    EXPECT_EQ(wheel->titleForRowInComponent(0, 0), "All");
    // "All" takes row 0, so providers sit one row below their place in the list: MoPub is at index
    // 1 and in row 2.
    EXPECT_EQ(wheel->titleForRowInComponent(2, 0), "MoPub");
    EXPECT_EQ(wheel->selectedRowInComponent(0), 0);
    // The choice is stored on the tap itself, with no confirmation and without closing the picker.
    wheel->tapRowInComponent(2, 0);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey(Y4AdDebugView::kInterstitialSelectionKey), "MoPub");
    EXPECT_EQ(picker->selectedRow(), 2);
    // Going back to row 0 makes the full grid list apply again.
    picker->chooseRow(0);
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"AdMob", "MoPub"}));
}

TEST_F(Y4AdDebugSettingsViewControllerTest, ActionRows) {
    auto& defaults = pf::UserDefaults::standard();
    const auto docs = pf::Sandbox::documentsPath();
    ASSERT_TRUE(pf::createDirectories(docs));
    // The first two files must go when the saved ads are cleared. The third shares their ending
    // and the fourth their numbering, and both must stay.
    for (const char* name : {"banner_p_1.html.gz", "video_p_2.html.gz", "other_p_1.html.gz", "clip_p_1.txt"})
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(docs, name), std::string("x")));

    auto settings = openSettings();
    ASSERT_TRUE(settings);
    select(settings, 1, 11);
    EXPECT_EQ(defaults.stringForKey(Y4AdManager::kDisableHardcodedIdsKey), "yes");
    EXPECT_EQ(detail(settings, 1, 11), "yes");
    // Switching off removes the key instead of storing another value, so a reader has to take a
    // missing key as off.
    select(settings, 1, 11);
    EXPECT_FALSE(defaults.stringForKey(Y4AdManager::kDisableHardcodedIdsKey)) << "a toggle removes its key";

    // The time is held between 1 and 60: a step of -10 stops at 1, and a step of +100 from there
    // stops at 60.
    settings->stepSplashTime(-10);
    EXPECT_EQ(Y4AdDebugSettingsViewController::splashTime(), 1);
    settings->stepSplashTime(+100);
    EXPECT_EQ(detail(settings, 2, 1), "60");
    {
        auto row = settings->tableView()->cellForRowAtIndexPath(pf::IndexPath{2, 1});
        ASSERT_TRUE(row);
        auto stepper = std::dynamic_pointer_cast<pf::Stepper>(row->accessoryView());
        ASSERT_TRUE(stepper);
        EXPECT_EQ(stepper->value(), 60);
        EXPECT_FALSE(stepper->incrementButton()->isEnabled()) << "at the maximum";
        // One step on the control changes the stored time and the row's label together, from 60 to
        // 59.
        stepper->decrement();
        EXPECT_EQ(Y4AdDebugSettingsViewController::splashTime(), 59);
        EXPECT_EQ(row->detailTextLabel()->text(), "59");
    }

    select(settings, 1, 9);
    ASSERT_TRUE(settings->cachePrompt());
    // An empty prompt closes like a filled one but must not reach the files.
    settings->cachePromptContinue(); // nothing typed: nothing deleted
    EXPECT_FALSE(settings->cachePrompt());

    select(settings, 1, 6);
    EXPECT_FALSE(pf::fileExists(pf::joinPath(docs, "banner_p_1.html.gz")));
    EXPECT_FALSE(pf::fileExists(pf::joinPath(docs, "video_p_2.html.gz")));
    EXPECT_TRUE(pf::fileExists(pf::joinPath(docs, "other_p_1.html.gz")));
    EXPECT_TRUE(pf::fileExists(pf::joinPath(docs, "clip_p_1.txt")));
    EXPECT_FALSE(Y4AdDebugView::sharedView()->navCont()) << "clearing closes the settings";

    // The previous screen closed with the clearing, so the next row needs a newly opened one.
    settings = openSettings();
    select(settings, 1, 3);
    EXPECT_TRUE(Y4PremiumAdsController::arePremiumAdsDisabled());
    settings = openSettings();
    select(settings, 1, 2); // Close & Hide All
    EXPECT_TRUE(Y4AdDebugView::sharedView()->isHidden());
    EXPECT_FALSE(Y4AdDebugView::sharedView()->isDebugLogEnabled());
    // The action is sent straight to the button, so it works although the overlay is hidden. The
    // log was switched off too, which makes this take two taps.
    EXPECT_TRUE(openSettings()) << "a tap shows the log again, the next opens the settings";
}

TEST_F(Y4AdDebugSettingsViewControllerTest, TheFirstTapShowsTheLogTheSecondOpensTheSettings) {
    auto overlay = Y4AdDebugView::sharedView();
    Y4AdDebugView::logEvent("loaded");
    EXPECT_FALSE(overlay->isDebugLogEnabled());
    EXPECT_TRUE(overlay->logTextView()->isHidden()) << "events are kept but not shown before a tap";
    // The point lies inside the strip but outside the button. The same point is tested again after
    // the tap, so only the log's state can explain the different answer.
    EXPECT_FALSE(overlay->pointInside({overlay->bounds().width() - 10, 60})) << "only the button takes touches";

    overlay->settButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(overlay->isDebugLogEnabled());
    EXPECT_FALSE(overlay->logTextView()->isHidden());
    // Showing the log also gives the strip its faint black background, with an alpha of 0.1.
    EXPECT_EQ(overlay->backgroundColor(), (pf::Color{0, 0, 0, 0.1}));
    EXPECT_FALSE(overlay->navCont());
    EXPECT_TRUE(overlay->pointInside({overlay->bounds().width() - 10, 60}));

    overlay->settButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(overlay->navCont());
}

// A log view, an info button or settings given to the overlay take the place of the ones it had.
TEST_F(Y4AdDebugSettingsViewControllerTest, ReplacedPartsTakeThePlaceOfTheOldOnes) {
    auto overlay = Y4AdDebugView::sharedView();
    std::vector<std::string> lines;
    for (int i = 1; i <= 35; ++i)
        lines.push_back("line " + std::to_string(i));
    overlay->setTextLines(lines);
    ASSERT_EQ(overlay->textLines().size(), 30u);
    EXPECT_EQ(overlay->textLines().front(), "line 6");
    EXPECT_EQ(overlay->logTextView()->text().rfind("line 6\n", 0), 0u) << overlay->logTextView()->text();

    // Held here so that the old view is still alive to be checked after it has been replaced.
    auto oldLog = overlay->logTextView();
    auto newLog = pf::View::make<pf::TextView>(pf::Rect{0, 0, 10, 10});
    overlay->setLogTextView(newLog);
    EXPECT_FALSE(oldLog->superview());
    EXPECT_EQ(newLog->superview().get(), overlay.get());
    EXPECT_EQ(newLog->text(), oldLog->text()) << "the kept lines move to the new view";
    EXPECT_TRUE(newLog->isHidden()) << "the log is not shown yet";

    auto oldButton = overlay->settButton();
    auto newButton = pf::Button::custom(pf::Rect{0, 0, 44, 44});
    overlay->setSettButton(newButton);
    EXPECT_FALSE(oldButton->superview());
    // The old button still exists and can send its action, so it must have been disconnected from
    // the overlay and not merely taken off the screen.
    oldButton->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_FALSE(overlay->isDebugLogEnabled()) << "the old button no longer opens anything";
    newButton->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(overlay->isDebugLogEnabled());
    EXPECT_FALSE(newLog->isHidden());

    newButton->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    auto opened = overlay->navCont();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->view()->superview(), m_window);
    // Without the overlay's reference nothing could dismiss these settings any more, so giving it
    // up must also take their view out of the window.
    overlay->setNavCont(nullptr);
    EXPECT_FALSE(opened->view()->superview()) << "settings nothing could close leave the window";

    // The lists are handed in through static calls and read back from the instance, which shows
    // that both use the same overlay.
    Y4AdDebugView::setGridBannerAdProviders({"AdMob"});
    Y4AdDebugView::setAllVASTAdProviders({"liverail"});
    EXPECT_EQ(overlay->gridBannerAdProviders(), (Y4AdDebugView::NameList{"AdMob"}));
    EXPECT_EQ(overlay->allVASTAdProviders(), (Y4AdDebugView::NameList{"liverail"}));
}

} // namespace
