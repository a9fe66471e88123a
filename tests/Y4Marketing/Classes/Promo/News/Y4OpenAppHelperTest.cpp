// The app opener: an installed app opens through its own scheme, else the download link is
// followed like a news link, with the owner's busy overlay and store sheet.
#include "NewsTestEnv.h"

#include "Platform/Services/StoreProductSheet.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Promo/News/Y4OpenAppHelper.h"

namespace {

const std::string kOpenAppStoreLink = "https://apps.tabletstore.example/app/id123456789";

// Logs the callbacks in arrival order, so a test can compare the whole sequence and not just the
// counts. willShowAppStoreView leaves no entry; it hands back presenter, which stays null until a
// test sets one.
class RecordingOpenAppOwner : public Y4OpenAppHelperDelegate {
public:
    void addActivityView() override { calls.push_back("add"); }
    void removeActivityView() override { calls.push_back("remove"); }
    std::shared_ptr<pf::ViewController> willShowAppStoreView() override { return presenter; }
    void didCloseAppStoreView() override { calls.push_back("closed"); }
    void openAppHelperRedirectingDone() override { calls.push_back("done"); }

    std::vector<std::string> calls;
    std::shared_ptr<pf::ViewController> presenter;
};

class Y4OpenAppHelperTest : public newstest::NewsTestEnv {
protected:
    void SetUp() override {
        NewsTestEnv::SetUp();
        // /dl/N redirects to /dl/N+1 on the backend until N is 2, which leads outside.
        m_server.server().Get(R"(/dl/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            // A download link of /dl/1 therefore takes two hops: /dl/1 answers with /dl/2, and
            // /dl/2 answers with the outside address.
            if (n == 2)
                res.set_redirect("http://elsewhere.example/download");
            else
                res.set_redirect("/dl/" + std::to_string(n + 1));
        });
        helper = Y4OpenAppHelper::make();
        helper->setDelegate(owner);
    }

    std::shared_ptr<RecordingOpenAppOwner> owner = std::make_shared<RecordingOpenAppOwner>();
    std::shared_ptr<Y4OpenAppHelper> helper;
};

TEST_F(Y4OpenAppHelperTest, AnInstalledAppOpensThroughItsOwnSchemeNamingThisApp) {
    start();
    pf::Application::shared().registerURLScheme("y4otherapp");
    EXPECT_TRUE(helper->openAppWithIdWithDownloadUrl("y4otherapp", base() + "/dl/1"));
    // The opened URL is the target's scheme, then the fixed y4srcapp host, then this app's own
    // scheme as the path.
    EXPECT_EQ(pf::Application::shared().openedURLs(),
              std::vector<std::string>{"y4otherapp://y4srcapp/" + Y4AppsGridItem::getAppURLScheme()});
    EXPECT_TRUE(opened.empty()) << "another app's scheme is not a desktop link";
    EXPECT_FALSE(helper->isActive());
}

TEST_F(Y4OpenAppHelperTest, AMissingAppFollowsItsDownloadLinkBehindTheOwnersOverlay) {
    start();
    // False comes back while the redirects are still being followed, so it means that nothing has
    // opened yet, not that nothing will. The overlay is already up at this point, before the run
    // loop has turned.
    EXPECT_FALSE(helper->openAppWithIdWithDownloadUrl("y4notinstalled", base() + "/dl/1"));
    EXPECT_TRUE(helper->isRedirecting());
    EXPECT_TRUE(helper->isActive());
    EXPECT_EQ(owner->calls, std::vector<std::string>{"add"});
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"http://elsewhere.example/download"});
    // The overlay comes down before the owner hears that redirecting is done, and each callback
    // arrives exactly once.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"add", "remove", "done"}));
    EXPECT_FALSE(helper->isRedirecting());
    EXPECT_FALSE(helper->isActive());
}

TEST_F(Y4OpenAppHelperTest, WithoutAUsableDownloadLinkNothingOpens) {
    start();
    EXPECT_FALSE(helper->openAppWithIdWithDownloadUrl("y4notinstalled", std::nullopt));
    EXPECT_FALSE(helper->openAppWithIdWithDownloadUrl("y4notinstalled", std::string("not a link")));
    EXPECT_TRUE(opened.empty());
    // An empty log also shows that no overlay was put up, which matters because no redirect would
    // follow to take it down.
    EXPECT_TRUE(owner->calls.empty());
}

TEST_F(Y4OpenAppHelperTest, AStoreLinkUsesTheSheetOnlyWhenAskedAndTellsTheOwnerWhenItCloses) {
    start();
    pf::StoreProductSheet::setScript({true, true, 0});
    // Not asked: the system opens it.
    EXPECT_TRUE(helper->openAppWithIdWithDownloadUrl("y4notinstalled", kOpenAppStoreLink));
    EXPECT_EQ(opened, std::vector<std::string>{kOpenAppStoreLink});
    // A store link needs no redirects, so it opens within the call and returns true. The owner
    // gets "done" alone, without an overlay.
    EXPECT_EQ(owner->calls, std::vector<std::string>{"done"});

    // Both logs are emptied so that the second half is compared with its own events only.
    opened.clear();
    owner->calls.clear();
    owner->presenter = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(owner->presenter);
    helper->setTryToOpenAppStoreView(true);
    EXPECT_TRUE(helper->openAppWithIdWithDownloadUrl("y4notinstalled", kOpenAppStoreLink));
    EXPECT_TRUE(helper->isActive());
    // Gives the sheet time to load and be presented before it is looked up.
    runFor(0.5);
    auto sheet = helper->links().appStoreView();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(owner->presenter->presentedViewController(), sheet);
    EXPECT_TRUE(opened.empty());
    sheet->dismissViewControllerAnimated(false);
    runFor(0.5);
    EXPECT_FALSE(helper->isActive());
    // The sheet path removes the overlay twice for one add, so an owner's removeActivityView has
    // to tolerate a repeated call. It ends with "closed" and never reports "done".
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"add", "remove", "remove", "closed"}));
}

} // namespace
