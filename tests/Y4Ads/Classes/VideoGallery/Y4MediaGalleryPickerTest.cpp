/*
 * Drives the picker through its ways of choosing a gallery and checks what it built and what it
 * told its host. A test writes the content file, providers or redirect address first, and pick()
 * then starts the choice. Some choices are complete when pick() returns. Others leave an overlay
 * on the screen until an ad arrives, the wait runs out or the loading is cancelled, and those
 * tests drive the run loop or call the picker's ad callbacks themselves.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "GalleryTestEnv.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryWebViewController.h"

class Y4MediaGalleryPickerTest : public corvo::test::GalleryTestEnv {
protected:
    // Each call makes a new screen, so the overlay checks concern this picker alone. The same host
    // serves as both delegates, and its counters add up over several calls.
    std::shared_ptr<Y4MediaGalleryPicker> pick(std::optional<std::string> videoId = std::nullopt) {
        screen = pf::View::make<pf::View>(pf::Rect(0, 0, 768, 1024));
        auto picker =
            Y4MediaGalleryPicker::initWithDelegateVideoGalleryDelegateAndMusicVideoId(&m_host, &m_host, videoId);
        picker->tryLoadingMediaGalleryWithActivityOnView(screen);
        return picker;
    }
    // False also when nothing has been built, because casting a null pointer gives null. A
    // negative result alone does not show that the other gallery was chosen.
    template <class T> static bool built(const Y4MediaGalleryPicker& p) {
        return std::dynamic_pointer_cast<T>(p.getMediaGalleryInstance()) != nullptr;
    }
    std::shared_ptr<pf::View> screen;
};

TEST_F(Y4MediaGalleryPickerTest, ChoiceTable) {
    struct Case {
        const char* name;
        int videos;
        // Merged into the top level of the content, beside "settings" and not inside it.
        nlohmann::json extra;
        bool native;
    };
    const Case cases[] = {
        {"forced with videos", 2, {{"forceVG", "true"}}, true},
        {"web fallback with videos", 2, {{"v2Fallback", "true"}}, false},
        {"forced without videos", 0, {{"forceVG", "true"}}, false},
        {"forceVG as a JSON boolean is off (and no ad comes)", 2, {{"forceVG", true}}, false},
    };
    for (const auto& c : cases) {
        // The this-> is needed: the local variable of the same name is already in scope in its own
        // initialiser and hides the member function.
        auto content = this->content(c.videos);
        content.update(c.extra);
        writeContent(content);
        const int loaded = m_host.loaded;
        auto picker = pick();
        // Checked without running the loop, so the host must have been told before pick()
        // returned. The host is shared by all rows, hence the comparison with the earlier count.
        EXPECT_EQ(m_host.loaded, loaded + 1) << c.name;
        EXPECT_EQ(built<Y4MediaGalleryViewControllerV3>(*picker), c.native) << c.name;
        // Both types are checked, so a row fails if neither gallery was built.
        EXPECT_EQ(built<Y4MediaGalleryViewController>(*picker), !c.native) << c.name;
        // Nothing waited for an ad: the overlay is gone in the same step.
        EXPECT_FALSE(picker->isWaitingForAd()) << c.name;
        EXPECT_TRUE(screen->subviews().empty()) << c.name;
    }
}

// The server's wait is narrowed before it is tested: one past an int's range is the longest wait, not
// none; only 0 is the default of 2 s, and a wait below 0 is kept as it comes.
TEST_F(Y4MediaGalleryPickerTest, TheWaitIsNarrowedBeforeItIsTested) {
    // 4294967296 is 2^32, whose low 32 bits are 0, so cutting it to an int would wrongly select
    // the default of 2. 4294967298 would be cut to 2 in the same way. Both have to become the
    // largest int instead.
    const std::pair<nlohmann::json, int> cases[] = {{4, 4},
                                                    {0, 2},
                                                    {-5, -5},
                                                    {4294967296LL, std::numeric_limits<int>::max()},
                                                    {-4294967296LL, std::numeric_limits<int>::min()},
                                                    {4294967298LL, std::numeric_limits<int>::max()}};
    for (const auto& [wait, expected] : cases) {
        // There are no videos and no ad provider here, and the wait can be read as soon as pick()
        // returns.
        writeContent(content(0, {{"galleryChoiceWaitTimeSeconds", wait}}));
        EXPECT_EQ(pick()->galleryChoiceTimeoutSeconds(), expected) << wait;
    }
}

TEST_F(Y4MediaGalleryPickerTest, AnAdWithinTheWaitOpensTheNativeGallery) {
    writeContent(content(2));
    setVastProviders({"/fill"});
    auto picker = pick();
    // The content has no wait setting, so this is the default.
    EXPECT_EQ(picker->galleryChoiceTimeoutSeconds(), 2);
    EXPECT_TRUE(picker->isWaitingForAd());
    EXPECT_EQ(screen->subviews().size(), 1u); // the dimmed overlay
    // The ad's answer is handled while the loop runs, which is why the waiting state and the
    // overlay are checked before this.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_host.loaded > 0; }));
    EXPECT_TRUE(built<Y4MediaGalleryViewControllerV3>(*picker));
    EXPECT_TRUE(screen->subviews().empty());
}

TEST_F(Y4MediaGalleryPickerTest, ASlowAdGivesTheWebGalleryAfterTheWait) {
    writeContent(content(2, {{"galleryChoiceWaitTimeSeconds", 4}}));
    setVastProviders({"/slow"});
    auto picker = pick();
    EXPECT_EQ(picker->galleryChoiceTimeoutSeconds(), 4);
    // Makes sure the request is held at the gate before time is advanced, so what follows is due
    // to the wait and not to a request that never started.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_server.gate().waiting() == 1; }));
    // 3.9 and 0.1 add up to the 4 seconds set above: nothing may open just before the end, and the
    // web gallery must be there at it.
    runFor(3.9);
    EXPECT_EQ(m_host.loaded, 0);
    runFor(0.1);
    EXPECT_EQ(m_host.loaded, 1);
    EXPECT_TRUE(built<Y4MediaGalleryViewController>(*picker));
    // The end of the wait also calls off the request that is still held.
    EXPECT_FALSE(Y4VASTAdManager::sharedManager()->isAdLoading());
}

// A wait below 0 ends at once: the ad loading is called off and the web gallery opens without app
// time passing, as an ad that came too late would have it.
TEST_F(Y4MediaGalleryPickerTest, ANegativeWaitEndsAtOnceWithTheWebGallery) {
    writeContent(content(2, {{"galleryChoiceWaitTimeSeconds", -3}}));
    setVastProviders({"/slow"});
    auto picker = pick();
    EXPECT_EQ(picker->galleryChoiceTimeoutSeconds(), -3);
    // Lets work that is already due run without moving the time forward.
    runFor(0);
    EXPECT_EQ(m_host.loaded, 1);
    EXPECT_TRUE(built<Y4MediaGalleryViewController>(*picker));
    EXPECT_FALSE(picker->isWaitingForAd());
    EXPECT_FALSE(Y4VASTAdManager::sharedManager()->isAdLoading());
    EXPECT_TRUE(screen->subviews().empty());
}

TEST_F(Y4MediaGalleryPickerTest, AReadyAdWithoutAResponseOrAFailureGivesTheWebGallery) {
    writeContent(content(2));
    setVastProviders({"/slow"});
    auto picker = pick();
    // Without a stored response the ready callback alone must not lead to the native gallery.
    Y4VASTAdManager::sharedManager()->clearAdProviderResponse();
    picker->Y4VASTAdReady();
    EXPECT_TRUE(built<Y4MediaGalleryViewController>(*picker));

    // A second picker is needed because the first has already made its choice.
    auto second = pick();
    second->Y4VASTAdFailed();
    EXPECT_TRUE(built<Y4MediaGalleryViewController>(*second));
}

TEST_F(Y4MediaGalleryPickerTest, LeavingTheForegroundCancelsTheWait) {
    writeContent(content(2));
    setVastProviders({"/slow"});
    auto picker = pick();
    // The callback is called directly, as the picker's own way out of the wait. The host then
    // hears of a dismissal and not of a loaded gallery.
    picker->Y4VASTAdCanceled();
    EXPECT_TRUE(picker->loadingCanceled());
    EXPECT_EQ(m_host.dismissed, 1);
    EXPECT_EQ(m_host.loaded, 0);
    EXPECT_FALSE(picker->getMediaGalleryInstance());
    EXPECT_TRUE(screen->subviews().empty());
}

TEST_F(Y4MediaGalleryPickerTest, RedirectTargets) {
    // A redirect outside the app opens in the system browser and builds nothing.
    m_grid->setVideoGalleryRedirectUrl(std::string("https://videos.example/kids"));
    auto picker = pick();
    // The host is told that loading is over even though no gallery object exists.
    EXPECT_EQ(m_host.loaded, 1);
    EXPECT_FALSE(picker->getMediaGalleryInstance());
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(openedUrls().empty());
    EXPECT_EQ(openedUrls().back(), "https://videos.example/kids");

    // The child-safe address when the age gate was passed; "y4internal" opens inside the app.
    m_grid->setVideoGalleryRedirectUrlChildSafe(std::string("https://videos.example/y4internal/safe"));
    // Both redirect addresses are set by now, so the result shows that this stored answer makes
    // the child-safe one win.
    pf::UserDefaults::standard().setInteger("y4agresponse", 1);
    auto safe = pick();
    auto page = std::dynamic_pointer_cast<Y4MediaGalleryWebViewController>(safe->getMediaGalleryInstance());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->vgURL(), "https://videos.example/y4internal/safe");
    EXPECT_EQ(m_webViews.last()->loads.back(), "https://videos.example/y4internal/safe");
}

TEST_F(Y4MediaGalleryPickerTest, AnInternalVideoIdOpensWithoutARedirectUrl) {
    auto picker = pick(std::string("https://videos.example/y4internal/abc"));
    auto page = std::dynamic_pointer_cast<Y4MediaGalleryWebViewController>(picker->getMediaGalleryInstance());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->vgURL(), "https://videos.example/y4internal/abc");
    // Confirms that no redirect address was set, so the page's address can only have come from the
    // video id.
    EXPECT_EQ(Y4MediaGalleryHelper::sharedGalleryHelper()->redirectUrlForV2(), std::nullopt);
}
