// The shared-video list screen: the thumbnail cache's size limit, rows leaving on reports, ratings
// and missing thumbnails, the selection through a removal, the video page, closing, and the yes/no banner.
#include "Classes/Sharing/Media/MediaPreviewViewController.h"

#include "Classes/Sharing/Media/MediaGalleryAlertView.h"
#include "Platform/UI/Application.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"
#include "support/ShellTestEnv.h"

namespace {

// Counts the calls instead of setting a flag, so a test can tell a refused close from a repeated
// one.
struct MediaPreviewViewControllerOwner : MediaPreviewViewControllerDelegate {
    int closed = 0;
    void closeMediaView() override { ++closed; }
};

class MediaPreviewViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        MyMediaList::resetSharedForTests();
        MediaList::resetSharedForTests();
        owner = std::make_shared<MediaPreviewViewControllerOwner>();
    }
    // The fixture lets go of the screen and its containers before the lists they show are reset,
    // and the base class comes last.
    void TearDown() override {
        screen.reset();
        nav.reset();
        presenter.reset();
        MyMediaList::resetSharedForTests();
        MediaList::resetSharedForTests();
        ShellTestEnv::TearDown();
    }
    // The list drops an entry without a usable title or video address, so both are filled in. No
    // server is started in these tests; the thumbnail addresses have nothing behind them.
    static nlohmann::json item(const std::string& id) {
        return {{"videoId", id},
                {"title", "T" + id},
                {"thumbnailUrl", "http://127.0.0.1:9/" + id},
                {"videoUrl", "http://127.0.0.1:9/v/" + id}};
    }
    // The lists are filled before the screen is made, so its first tab has rows from the start.
    // Video b is in both lists, which lets a test check that a removal reaches more than the
    // visible tab.
    void open(bool animated = true) {
        MediaList::sharedMediaList().updateListWithJson(
            {{"topList", {item("a"), item("b"), item("c")}}, {"newList", {item("b")}}});
        screen = MediaPreviewViewController::initWithDelegate(owner);
        nav = pf::ViewController::make<pf::NavigationController>(screen);
        // The two branches differ in how the screen first appears, presented with animation or set
        // as the window's root without it. The delay on closing depends on that difference.
        if (animated) {
            presenter = pf::ViewController::make<pf::ViewController>();
            window->setRootViewController(presenter);
            presenter->presentViewController(nav, true);
        } else {
            window->setRootViewController(nav);
        }
        runFor(0.5);
    }
    // Reads what the table shows, hence the selected tab, and not the shared lists behind it.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& m : *screen->mediaTableViewController()->tableData())
            out.push_back(m->videoId);
        return out;
    }
    // Posts in a cell's place, with the video's id under the key the cells use, so no cell has to
    // be pressed.
    void post(const char* name, const std::string& id) {
        pf::NotificationCenter::defaultCenter().post(name, nullptr, {{"videoId", id}});
    }

    std::shared_ptr<MediaPreviewViewControllerOwner> owner;
    std::shared_ptr<MediaPreviewViewController> screen;
    std::shared_ptr<pf::NavigationController> nav;
    std::shared_ptr<pf::ViewController> presenter;
};

// Rotation is the app's own policy for its screens (on the pad: portrait either way up), not the
// wider window mask.
TEST_F(MediaPreviewViewControllerTest, RotationFollowsTheAppsScreenPolicy) {
    screen = MediaPreviewViewController::initWithDelegate(owner);
    EXPECT_EQ(screen->supportedInterfaceOrientations(),
              pf::ViewController::kMaskPortrait | pf::ViewController::kMaskPortraitUpsideDown);
    // Orientations 1 and 2 are the two upright ones, matching the two bits of the mask above; 3
    // and 4 are the landscape ones.
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(2));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(4));
}

TEST_F(MediaPreviewViewControllerTest, TheThumbnailCacheIsEmptiedOnlyPastTenMebibytes) {
    const std::string folder = MediaInfoTableViewCell::iconStorePath();
    // 10485760 is 10 × 1024 × 1024, exactly the limit, and is kept. A single byte more empties the
    // cache.
    for (std::size_t size : {std::size_t{10485760}, std::size_t{10485761}}) {
        pf::createDirectories(folder);
        pf::writeFileAtomically(pf::joinPath(folder, "big"), std::string(size, 'x'));
        // Creating the screen is enough to run the size check. The screen is dropped at once and
        // needs neither a delegate nor a window for it.
        MediaPreviewViewController::initWithDelegate({});
        EXPECT_EQ(pf::fileExists(pf::joinPath(folder, "big")), size == 10485760) << size;
        // The folder itself must be there afterwards in both cases, as cells store their
        // thumbnails in it.
        EXPECT_TRUE(pf::fileExists(folder));
    }
}

TEST_F(MediaPreviewViewControllerTest, ReportsLeaveEveryTabRatingsDownOnlyTheUsersTab) {
    open();
    EXPECT_EQ(rows(), (std::vector<std::string>{"a", "b", "c"}));
    post(MediaInfoTableViewCell::kFlaggedNotification, "b");
    EXPECT_EQ(rows(), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(MediaList::sharedMediaList().mediaArray()[1]->empty()) << "gone from the new tab too";

    auto a = MediaList::sharedMediaList().mediaArray()[0]->at(0);
    // Rating the video up puts it on the user's list, so that the down notification has something
    // to remove once that tab is showing.
    MyMediaList::sharedMyMediaList()->updateMediaThumbUpThumbDownFlag(a, true, false, false);
    post(MediaInfoTableViewCell::kThumbedDownNotification, "a");
    EXPECT_EQ(rows(), (std::vector<std::string>{"a", "c"})) << "not on the top tab";
    // Index 2 is the user's own list, after the top and the new one. The index is set from code,
    // so the test calls the change handler itself.
    screen->segmentedControl()->setSelectedIndex(2);
    screen->selectionChanged();
    EXPECT_EQ(rows(), std::vector<std::string>{"a"});
    post(MediaInfoTableViewCell::kThumbedDownNotification, "a");
    EXPECT_TRUE(rows().empty());

    post(MediaInfoTableViewCell::kUnaccessibleNotification, "c");
    // The top list was a, b, c; b left with the report and c leaves now, though the user's tab is
    // the one showing.
    EXPECT_TRUE(MediaList::sharedMediaList().mediaArray()[0]->size() == 1u);
}

TEST_F(MediaPreviewViewControllerTest, SelectingARowOpensItsPageAndARemovalAboveMovesTheSelection) {
    open();
    auto table = screen->mediaTableViewController();
    table->selectRowAtIndexPathByUser({0, 2});
    EXPECT_EQ(table->selectedRow(), 2);
    ASSERT_TRUE(table->ytc());
    EXPECT_EQ(table->ytc()->url(), "http://127.0.0.1:9/v/c");
    // Gives the push time to finish before the top screen is checked; the same goes for the return
    // below.
    runFor(1);
    EXPECT_EQ(nav->topViewController(), table->ytc());
    table->closeYoutubePreveiew();
    runFor(1);
    EXPECT_EQ(nav->topViewController(), screen);

    // The selection belongs to the video, not to the row number: with a gone from row 0, c moves
    // from row 2 to row 1 and stays selected. Removing c itself leaves no selection, which is -1.
    post(MediaInfoTableViewCell::kFlaggedNotification, "a");
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(table->tableData()->at(1)->videoId, "c");
    post(MediaInfoTableViewCell::kFlaggedNotification, "c");
    EXPECT_EQ(table->selectedRow(), -1);
}

TEST_F(MediaPreviewViewControllerTest, CloseWaitsThreeSecondsAfterAnUnanimatedFirstAppearanceThenSaves) {
    open(false);
    // This close falls within the waiting time and is dropped, not put off. Had it been queued,
    // the second one would bring the count to 2.
    screen->close();
    EXPECT_EQ(owner->closed, 0);
    runFor(3);
    screen->close();
    EXPECT_EQ(owner->closed, 1);
    EXPECT_TRUE(pf::fileExists(MyMediaList::filePath()));

    // An animated appearance is not guarded.
    open(true);
    screen->close();
    // The owner is shared by both screens, so this is the total: one close from each.
    EXPECT_EQ(owner->closed, 2);
}

} // namespace

namespace {
struct BannerOwner : MediaGalleryAlertViewDelegate {
    int closed = 0;
    void closeMediaGalleryAlertView() override { ++closed; }
};

class MediaGalleryAlertViewTest : public corvo::test::ShellTestEnv {};

TEST_F(MediaGalleryAlertViewTest, YesOpensTheUrlAndNoAsksTheOwnerToClose) {
    auto owner = std::make_shared<BannerOwner>();
    auto banner = MediaGalleryAlertView::initWithTitleUrlDelegate("New videos!", "https://gallery.test/", owner);
    EXPECT_EQ(banner->frame(), pf::Rect(150, 10, 200, 80));
    EXPECT_EQ(banner->titleLabel()->text(), "New videos!");
    // NO comes first, while no address has been opened, so the empty list proves that it does
    // nothing but ask the owner. This owner only counts, which leaves the banner in place for YES.
    banner->noButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(owner->closed, 1);
    EXPECT_TRUE(pf::Application::shared().openedURLs().empty());
    banner->yesButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    ASSERT_EQ(pf::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(pf::Application::shared().openedURLs()[0], "https://gallery.test/");
}
} // namespace
