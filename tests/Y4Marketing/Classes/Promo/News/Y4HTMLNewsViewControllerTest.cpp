/*
 * Runs the HTML news screen against a local test server and a recording web view. For index.html,
 * loadWebViewNews() picks the source: the unpacked copy on disk when its SHA-1 matches the
 * configured one, else a freshly downloaded zip, else the page on the network. The tests then play
 * the page's part by calling navigate(), finish() and fail() on the web view, and read back the
 * loads, opened links and reported events. The configured hash has to be set before
 * loadWebViewNews(), and a clicked link counts as leaving only after finish().
 */
#include "NewsTestEnv.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4CompressZip.h"
#include "Y4Marketing/Classes/Utils/Zip/ZipFixture.h"

using corvo::test::RecordingWebView;
using nlohmann::json;

namespace {

// The same text goes into the zip, the local copy and the comparisons, so its SHA-1 stands for a
// good copy in each.
const std::string kPage = "<html><body style='background:#e04040'>News!</body></html>";

// A subclass, for the behaviour that differs from the base class.
class PageSubclass : public Y4HTMLNewsViewController {
public:
    using Y4HTMLNewsViewController::Y4HTMLNewsViewController;
    // The overrides below do not call the base class, so a page event shows up here instead of as
    // a reported event.
    std::vector<int> pages;
    void newsImpEventForPage(int page) override { pages.push_back(page); }
    void newsHTMLViewDidFinishLoading() override {}
};

class Y4HTMLNewsViewControllerTest : public newstest::NewsTestEnv {
protected:
    void SetUp() override {
        NewsTestEnv::SetUp();
        // The container: index.html zipped, named by its SHA-1, beside the page.
        const std::string dir = pf::joinPath(home(), "zipsrc");
        pf::createDirectories(dir);
        const std::string index = pf::joinPath(dir, "index.html");
        pf::writeFileAtomically(index, kPage);
        // The hash is that of index.html and not of the zip, so it can be compared with the
        // unpacked page.
        m_sha1 = Y4URLUtils::sha1StringForFile(index).value_or("");
        m_zip = pf::readFileBytes(Y4CompressZip::compressZipWithFiles({index})).value_or(std::vector<std::uint8_t>());
        // Runs on a thread of the server, hence the atomic counter and status. m_zip has no lock
        // and may change only between downloads. The request is counted before the status is
        // looked at, so refused downloads count as well.
        m_server.server().Get(R"(/news/(.+)\.zip)", [this](const httplib::Request& req, httplib::Response& res) {
            m_zipRequests++;
            if (m_zipStatus != 200) {
                res.status = m_zipStatus;
                return;
            }
            res.set_content(std::string(m_zip.begin(), m_zip.end()), "application/zip");
            (void)req;
        });
    }

    // The default page is index.html, the one the container can replace; tests that want a plain
    // network load pass another name.
    std::shared_ptr<Y4NewsItem> item(const std::string& page = "/news/index.html") {
        return Y4NewsItem::newsItemWithDictionary(json{{"newsId", "n-1"}, {"fullScreenNewsHtmlUrl", base() + page}});
    }
    // The cast is unchecked: it holds only while the fixture supplies a RecordingWebView to the
    // screen.
    std::shared_ptr<RecordingWebView> web(Y4HTMLNewsViewController& screen) {
        return std::static_pointer_cast<RecordingWebView>(screen.htmlWebView());
    }
    // Empty both without a web view and before the first load, so waitFor() can poll it until
    // something has been loaded.
    std::string lastLoad(Y4HTMLNewsViewController& screen) {
        auto w = web(screen);
        return w && !w->loads.empty() ? w->loads.back() : "";
    }
    void placeLocalCopy(const std::string& text) {
        pf::createDirectories(Y4HTMLNewsViewController::getCachedIndexDir());
        pf::writeFileAtomically(Y4HTMLNewsViewController::getCachedIndexHTMLPath(), text);
    }
    static std::string upper(std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    std::string m_sha1;
    std::vector<std::uint8_t> m_zip;
    std::atomic<int> m_zipRequests{0};
    std::atomic<int> m_zipStatus{200};
};

TEST_F(Y4HTMLNewsViewControllerTest, AMatchingLocalCopyLoadsWithThePageParameters) {
    start();
    for (const std::string& announced : {m_sha1, upper(m_sha1)}) {
        SCOPED_TRACE(announced);
        Y4AppsGrid::sharedAppsGrid()->setNewsZIPIndexSHA1(announced);
        // Put back in each round, so that both spellings of the hash meet a matching copy.
        placeLocalCopy(kPage);
        auto screen = Y4HTMLNewsViewController::initWithNewsItem(item());
        screen->loadWebViewNews();
        // Read without waiting: a matching copy is loaded within the call itself.
        const std::string url = lastLoad(*screen);
        // Served from the container's own folder, not as a local file.
        EXPECT_EQ(url.rfind("corvo-local://y4nc/index.html?landscape=false&", 0), 0u) << url;
        EXPECT_NE(url.find("&reportingUrl="), std::string::npos) << "reporting is on";
        EXPECT_NE(url.find("&cwifi=true"), std::string::npos);
    }
    EXPECT_EQ(m_zipRequests, 0) << "an upper-case hash names the same copy: no download";
}

TEST_F(Y4HTMLNewsViewControllerTest, AStaleCopyIsReplacedByTheContainer) {
    start();
    Y4AppsGrid::sharedAppsGrid()->setNewsZIPIndexSHA1(m_sha1);
    placeLocalCopy("stale");
    pf::writeFileAtomically(pf::joinPath(Y4HTMLNewsViewController::getCachedIndexDir(), "junk.txt"), "x");
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item());
    screen->loadWebViewNews();
    // Checked before the download is awaited, so the old folder has to be emptied inside
    // loadWebViewNews().
    EXPECT_FALSE(pf::fileExists(pf::joinPath(Y4HTMLNewsViewController::getCachedIndexDir(), "junk.txt")))
        << "the folder is emptied";
    ASSERT_TRUE(waitFor([&] { return !lastLoad(*screen).empty(); }));
    EXPECT_EQ(m_zipRequests, 1);
    EXPECT_EQ(lastLoad(*screen).rfind("corvo-local://y4nc/index.html?", 0), 0u) << lastLoad(*screen);
    EXPECT_EQ(pf::readFileText(Y4HTMLNewsViewController::getCachedIndexHTMLPath()), kPage);
    drainQueue();
    EXPECT_EQ(events("zip-load").size(), 1u);
}

TEST_F(Y4HTMLNewsViewControllerTest, AContainerCutOffAfterItsPageIsNeverShown) {
    // The page unpacks, the entry after it breaks off: what a kill halfway through leaves behind.
    const auto whole = m_zip;
    // The varying numbers keep the script from shrinking to almost nothing, so that its packed
    // data reaches past the bytes damaged below.
    std::string script;
    for (int i = 0; i < 20000; ++i)
        script += "var v" + std::to_string(i * 7919 % 10007) + ";\n";
    const std::string zip = pf::joinPath(home(), "cut.zip");
    ASSERT_TRUE(corvo::test::writeZipFixture(zip, {{"index.html", kPage}, {"app.js", script}}));
    auto bytes = pf::readFileBytes(zip).value_or(std::vector<std::uint8_t>());
    const std::string text(bytes.begin(), bytes.end());
    // The first match is the name in the entry's own header, ahead of its data; the zip's
    // directory comes at the end of the file. The ten bytes flipped about 2000 bytes further on
    // lie in the packed script, and index.html before it stays whole.
    const size_t second = text.find("app.js");
    ASSERT_NE(second, std::string::npos);
    for (size_t i = second + 6 + 2000; i < second + 6 + 2010; ++i)
        bytes[i] ^= 0xff;
    m_zip = bytes;

    start();
    // This is the hash of the page inside the damaged zip, so the page itself would pass; only the
    // broken entry after it can cause the refusal.
    Y4AppsGrid::sharedAppsGrid()->setNewsZIPIndexSHA1(m_sha1);
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item());
    screen->loadWebViewNews();
    ASSERT_TRUE(waitFor([&] { return !lastLoad(*screen).empty(); }));
    EXPECT_EQ(lastLoad(*screen).rfind(base() + "/news/index.html?landscape=", 0), 0u) << lastLoad(*screen);
    EXPECT_FALSE(pf::fileExists(Y4HTMLNewsViewController::getCachedIndexHTMLPath()));
    // Nor at the next start.
    auto next = Y4HTMLNewsViewController::initWithNewsItem(item());
    EXPECT_FALSE(next->hasCachedIndexHTML());
    drainQueue();
    ASSERT_EQ(events("error").size(), 1u);
    EXPECT_EQ(events("error")[0].at("reason"), "zip-extract-error");

    // A whole container then replaces what was there in one step.
    m_zip = whole;
    // A stale copy forces a new download, since its hash does not match.
    placeLocalCopy("stale");
    auto again = Y4HTMLNewsViewController::initWithNewsItem(item());
    again->loadWebViewNews();
    ASSERT_TRUE(waitFor([&] { return !lastLoad(*again).empty(); }));
    EXPECT_EQ(lastLoad(*again).rfind("corvo-local://y4nc/index.html?", 0), 0u) << lastLoad(*again);
    EXPECT_FALSE(pf::fileExists(Y4HTMLNewsViewController::getStagingIndexDir()));
}

TEST_F(Y4HTMLNewsViewControllerTest, AFailedDownloadFallsBackToTheNetwork) {
    start();
    // A refused download is reported as zip-load-error, a damaged one in the test above as
    // zip-extract-error; both end at the network page.
    m_zipStatus = 404;
    Y4AppsGrid::sharedAppsGrid()->setNewsZIPIndexSHA1(m_sha1);
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item());
    screen->loadWebViewNews();
    ASSERT_TRUE(waitFor([&] { return !lastLoad(*screen).empty(); }));
    EXPECT_EQ(lastLoad(*screen).rfind(base() + "/news/index.html?landscape=", 0), 0u) << lastLoad(*screen);
    drainQueue();
    ASSERT_EQ(events("error").size(), 1u);
    EXPECT_EQ(events("error")[0].at("reason"), "zip-load-error");
}

TEST_F(Y4HTMLNewsViewControllerTest, ContainerIsNotUsedForOtherPagesOrBySubclassesDuringACheck) {
    start();
    Y4AppsGrid::sharedAppsGrid()->setNewsZIPIndexSHA1(m_sha1);
    auto other = Y4HTMLNewsViewController::initWithNewsItem(item("/news/page.html"));
    other->loadWebViewNews();
    EXPECT_EQ(lastLoad(*other).rfind(base() + "/news/page.html?", 0), 0u);

    Y4News::setNewsCheckStarted();
    // This item does name index.html and the hash is known, so the network load comes from the
    // subclass and the running check.
    auto sub = pf::ViewController::make<PageSubclass>(item());
    sub->loadWebViewNews();
    EXPECT_EQ(lastLoad(*sub).rfind(base() + "/news/index.html?", 0), 0u);
    // A download started by mistake gets time to reach the server before the count is read.
    runFor(0.5);
    EXPECT_EQ(m_zipRequests, 0);
}

TEST_F(Y4HTMLNewsViewControllerTest, PageCommandsAndLinks) {
    start();
    auto sub = pf::ViewController::make<PageSubclass>(item("/news/page.html"));
    sub->loadWebViewNews();
    auto page = web(*sub);
    using T = pf::WebNavigationType;
    EXPECT_TRUE(page->navigate(base() + "/elsewhere", T::LinkClicked)) << "before the first load: loaded inside";
    page->finish();
    EXPECT_FALSE(page->navigate("about:blank", T::Other));
    // The answer false keeps the web view from loading the command. The page number is taken from
    // the end of the command: page=2 arrives as 2.
    EXPECT_FALSE(page->navigate("y4event://imp?url=http://x.example/p?page=2", T::Other));
    EXPECT_EQ(sub->pages, std::vector<int>{2});
    EXPECT_TRUE(page->navigate("y4url", T::Other)) << "nothing after the marker: an ordinary load";
    EXPECT_TRUE(page->navigate(base() + "/frame", T::Other));
    // What follows the marker is opened outside. This step comes last because leaving closes the
    // screen.
    EXPECT_FALSE(page->navigate("y4urlhttp://other.example/x", T::Other));
    EXPECT_EQ(opened, std::vector<std::string>{"http://other.example/x"});
    EXPECT_TRUE(sub->didCloseView()) << "a link that leaves closes the screen";
    drainQueue();
    EXPECT_TRUE(events("imp-native").empty()) << "the subclass reports no page events";
    EXPECT_TRUE(events("creative-click").empty());
}

TEST_F(Y4HTMLNewsViewControllerTest, TheBaseClassReportsPageEventsAndClicks) {
    start();
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item("/news/page.html"));
    screen->loadWebViewNews();
    auto page = web(*screen);
    page->finish();
    // The command's name gets a suffix in the report: imp is sent as imp-native.
    EXPECT_FALSE(page->navigate("y4event://imp?url=http://x.example/p?page=3", pf::WebNavigationType::Other));
    EXPECT_FALSE(page->navigate("http://other.example/", pf::WebNavigationType::LinkClicked));
    drainQueue();
    EXPECT_EQ(events("imp-native").size(), 1u);
    ASSERT_EQ(events("creative-click").size(), 1u);
    EXPECT_EQ(events("creative-click")[0].at("promo_type"), "news");
    EXPECT_EQ(events("load").size(), 1u);
}

TEST_F(Y4HTMLNewsViewControllerTest, HeldBackLinksGoToTheDelegate) {
    start();
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item("/news/page.html"));
    // The link is still refused inside the page, but goes to the delegate and is not opened.
    screen->setCanOpenExternalLinks(false);
    screen->loadWebViewNews();
    web(*screen)->finish();
    EXPECT_FALSE(web(*screen)->navigate("http://other.example/", pf::WebNavigationType::LinkClicked));
    EXPECT_EQ(delegate->preventedLinks, std::vector<std::string>{"http://other.example/"});
    EXPECT_TRUE(opened.empty());
}

TEST_F(Y4HTMLNewsViewControllerTest, AFailedPageStaysNotReady) {
    start();
    // Marks a check as running, so that isNewsCheckInProgress() further down shows that the
    // failure ended it.
    Y4News::setNewsCheckStarted();
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item("/news/page.html"));
    screen->loadWebViewNews();
    web(*screen)->fail(pf::Error{"net", 7, "refused"});
    EXPECT_FALSE(screen->isReadyToDisplay());
    EXPECT_FALSE(Y4News::sharedNews()->isNewsCheckInProgress());
    drainQueue();
    ASSERT_EQ(events("error").size(), 1u);
    EXPECT_EQ(events("error")[0].at("reason"), "cdn-load");
}

TEST_F(Y4HTMLNewsViewControllerTest, APageStillLoadingAfter120SecondsHasFailed) {
    start();
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item("/news/page.html"));
    screen->loadWebViewNews();
    // 119 s is still within the limit; the next 2 s bring the total to 121, past 120.
    runFor(119);
    EXPECT_FALSE(screen->isLoadError());
    runFor(2);
    EXPECT_TRUE(screen->isLoadError());
    EXPECT_EQ(web(*screen)->stops, 1);
    web(*screen)->finish(); // a late end changes nothing
    EXPECT_FALSE(screen->isReadyToDisplay());
}

TEST_F(Y4HTMLNewsViewControllerTest, TheCloseButtonActsOnTouchDownAndTracksTheClose) {
    start();
    auto node = json{{"newsId", "n-1"},
                     {"fullScreenNewsHtmlUrl", base() + "/news/page.html"},
                     {"closeUrl", base() + "/track/close"}};
    auto screen = Y4HTMLNewsViewController::initWithNewsItem(Y4NewsItem::newsItemWithDictionary(node));
    screen->loadWebViewNews();
    web(*screen)->finish();
    auto host = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(host);
    pf::Application::shared().setStatusBarHidden(false);
    host->presentViewController(screen, false);
    runFor(1.5);
    EXPECT_TRUE(pf::Application::shared().isStatusBarHidden()); // hidden while the news shows
    EXPECT_EQ(web(*screen)->scripts, std::vector<std::string>{"iOSinit()"});
    auto close = screen->btnClose();
    ASSERT_TRUE(close && !close->isHidden());
    // No touch-up follows, so the close has to come from the touch down alone.
    close->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_TRUE(screen->didCloseView());
    EXPECT_FALSE(pf::Application::shared().isStatusBarHidden()); // visible before, visible again
    // The tracking request reaches the server some time after the close, so it is polled for.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& r : requests())
            if (r.path == "/track/close")
                return true;
        return false;
    }));
    for (const auto& r : requests())
        if (r.path == "/track/close") {
            for (const char* key : {"dtAppStart", "dtLoad", "dtWait", "dtClose", "sessions", "cacheDuration"})
                EXPECT_EQ(r.query.count(key), 1u) << key;
        }
}

// Names from the configuration and the page become one segment of a request's path, never a way
// elsewhere on the server: the container's hash (and its file, one name of the download folder) and a
// page event's name.
TEST_F(Y4HTMLNewsViewControllerTest, NamesFromTheConfigurationAndThePageStayOneSegmentOfTheirPath) {
    // The list is filled on the server's threads and read by the test, so both sides take the
    // lock.
    std::mutex targetsMutex;
    std::vector<std::string> targets;
    // Unhandled lets the usual routes answer. The raw target is recorded because the parsed path
    // is already percent-decoded and would hide the escapes.
    m_server.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(targetsMutex);
        targets.push_back(req.target);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    start();
    const auto targetsNow = [&] {
        std::lock_guard lock(targetsMutex);
        return targets;
    };
    // Three ways a raw name would change the path: climbing out with .., cutting it at #, and
    // splitting it at / and ?.
    for (const std::string& hash : {std::string("../../../elsewhere"), std::string("x#y"), std::string("a/b?c")}) {
        SCOPED_TRACE(hash);
        Y4AppsGrid::sharedAppsGrid()->setNewsZIPIndexSHA1(hash);
        auto screen = Y4HTMLNewsViewController::initWithNewsItem(item());
        screen->loadWebViewNews();
        ASSERT_TRUE(waitFor([&] { return !lastLoad(*screen).empty(); }));
        std::vector<std::string> zips;
        // Reports can mention the zip too, so targets under /report/ are left out.
        for (const auto& t : targetsNow())
            if (t.find(".zip") != std::string::npos && t.rfind("/report/", 0) != 0)
                zips.push_back(t);
        ASSERT_GT(zips.size(), 0u);
        // For example, x#y has to be asked for as x%23y.zip.
        EXPECT_EQ(zips.back(), "/news/" + pf::percentEncode(hash) + ".zip");
        std::error_code ec;
        // No file whose name contains the word may remain anywhere under home(), whether the rest
        // of the name is escaped or not.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home(), ec))
            EXPECT_EQ(entry.path().filename().string().find("elsewhere"), std::string::npos) << entry.path();
    }

    auto screen = Y4HTMLNewsViewController::initWithNewsItem(item("/news/page.html"));
    screen->loadWebViewNews();
    auto page = web(*screen);
    page->finish();
    // Sent raw, the # would cut the path after imp, and the server would see a different event
    // from the one the page named.
    EXPECT_FALSE(page->navigate("y4event://imp#x", pf::WebNavigationType::Other));
    drainQueue();
    EXPECT_TRUE(events("imp").empty()) << "the page named no event of that name";
    const auto all = targetsNow();
    EXPECT_NE(std::find_if(all.begin(), all.end(),
                           [](const std::string& t) { return t.rfind("/report/ipad/imp%23x-native?", 0) == 0; }),
              all.end());
}

} // namespace
