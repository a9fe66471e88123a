#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GalleryServerTestEnv.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "support/HostileAnswers.h"
#include "support/LogCapture.h"

using corvo::test::GalleryAnswer;

namespace {

const char* kContent = R"({"videoCharts":{"videos":[{"title":"One"}]},"settings":{"numVideosBetweenAds":2}})";

std::string fileText(const std::string& path) {
    return pf::readFileText(path).value_or("<missing>");
}

} // namespace

class Y4MediaGalleryHelperTest : public corvo::test::GalleryServerTestEnv {
protected:
    Y4MediaGalleryHelper& helper() { return *Y4MediaGalleryHelper::sharedGalleryHelper(); }
    // A first, complete refresh of container 12 and the content.
    void installGallery() {
        m_grid->setVideoGalleryHtmlUrl(containerUrl(12));
        m_grid->setVideoGalleryMaxAge(3600 * 1000);
        containerAnswers({{200, galleryZip()}});
        contentAnswers({{200, kContent}});
        ASSERT_TRUE(check());
    }
};

TEST_F(Y4MediaGalleryHelperTest, FirstCheckFetchesContainerThenForcedContent) {
    m_grid->setVideoGalleryBadge(std::string("NEW"));
    m_grid->setVideoGalleryBadgeTimestamp(std::string("1700"));
    installGallery();

    EXPECT_TRUE(helper().isGalleryReady());
    EXPECT_EQ(containerRequests().size(), 1u);
    ASSERT_EQ(contentRequests().size(), 1u);
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedIndexPath()), "<p>list</p>");
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedGalleryJSON()), kContent);
    auto& defaults = pf::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("y4_gallery_container_version").value_or(""), "12");
    EXPECT_TRUE(defaults.dateForKey("y4_gallery_content_timestamp"));
    EXPECT_EQ(defaults.stringForKey("video_gallery_badge").value_or(""), "NEW");
    EXPECT_EQ(defaults.integerForKey("video_gallery_badge_timestamp"), 1700);

    // A new container brings new content: the request is forced (no "vgTs").
    const auto query = contentRequests()[0].query;
    EXPECT_EQ(query.count("vgTs"), 0u);
    EXPECT_EQ(query.count("v"), 0u);
    EXPECT_EQ(query.count("appVersion"), 1u);
    EXPECT_EQ(query.at("agp"), "false");
    EXPECT_EQ(query.at("lv"), "5.7.1");
    EXPECT_EQ(query.at("platform"), "ipad");
    // The zip's staging places are gone.
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "Library/Caches/y4gallery.new")));
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "Library/Caches/y4gallery.download")));
}

TEST_F(Y4MediaGalleryHelperTest, ChecksWithinAMinuteSendNothingAndFreshContentAllowsTheNextCheck) {
    installGallery();
    const double started = helper().lastCheckTs();
    EXPECT_GT(started, 0);

    // A check 30 s later is answered at once.
    runFor(30);
    EXPECT_TRUE(check());
    EXPECT_EQ(containerRequests().size(), 1u);
    EXPECT_EQ(contentRequests().size(), 1u);
    EXPECT_EQ(helper().lastCheckTs(), started);

    // After a minute: everything is current, nothing is fetched and the next check may run at once.
    runFor(31);
    EXPECT_TRUE(check());
    EXPECT_EQ(contentRequests().size(), 1u);
    EXPECT_EQ(helper().lastCheckTs(), 0);
}

TEST_F(Y4MediaGalleryHelperTest, StaleContentAsksWithItsTimestampAnd204KeepsTheFile) {
    installGallery();
    m_grid->setVideoGalleryMaxAge(0);
    contentAnswers({{204, ""}});
    const auto stampBefore = pf::UserDefaults::standard().dateForKey("y4_gallery_content_timestamp");
    runFor(61);
    EXPECT_TRUE(check());

    ASSERT_EQ(contentRequests().size(), 2u);
    const auto query = contentRequests()[1].query;
    ASSERT_EQ(query.count("vgTs"), 1u);
    const auto modified = Y4FileLib::getFileModificationDate(Y4MediaGalleryHelper::getCachedGalleryJSON());
    ASSERT_TRUE(modified);
    EXPECT_EQ(query.at("vgTs"), std::to_string(static_cast<long long>(modified->timeIntervalSince1970() * 1000.0)));
    EXPECT_EQ(containerRequests().size(), 1u); // the container is current
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedGalleryJSON()), kContent);
    EXPECT_GT(pf::UserDefaults::standard().dateForKey("y4_gallery_content_timestamp")->secondsSinceReference,
              stampBefore->secondsSinceReference);
    EXPECT_TRUE(helper().isGalleryReady());
}

TEST_F(Y4MediaGalleryHelperTest, FailedContentIsRetriedThreeTimesAndKeepsTheOldContent) {
    installGallery();
    m_grid->setVideoGalleryMaxAge(0);
    contentAnswers({{500, "down"}, {200, "not json"}, {200, "{\"a\":\"\xff\"}"}, {500, "down"}});
    runFor(61);
    EXPECT_FALSE(check(false)); // the completion waits while retries remain
    for (int i = 0; i < 5; ++i) {
        runFor(5);
        settle();
    }
    const auto asked = contentRequests();
    ASSERT_EQ(asked.size(), 5u);                 // the first fill, the refresh and three retries
    EXPECT_EQ(asked[4].query.count("vgTs"), 0u); // retries are forced
    EXPECT_EQ(helper().contentRetryCount(), 4);
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedGalleryJSON()), kContent);
    // Only the first fill's completion ran: a refresh that runs out of retries changes no readiness and
    // calls none (it would show the gallery button again and count its impression once more).
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(helper().isGalleryReady()); // the old gallery is still there
    // The next check replaces the waiting completion: only its own is called.
    contentAnswers({{200, kContent}});
    runFor(61);
    EXPECT_TRUE(check());
    EXPECT_EQ(m_completions, 2);
}

TEST_F(Y4MediaGalleryHelperTest, AFailedFirstFillLeavesTheGalleryNotReady) {
    m_grid->setVideoGalleryHtmlUrl(containerUrl(3));
    containerAnswers({{404, ""}});
    EXPECT_FALSE(check(false));
    for (int i = 0; i < 5; ++i) {
        runFor(5);
        settle();
    }
    EXPECT_EQ(containerRequests().size(), 4u);
    EXPECT_TRUE(contentRequests().empty());
    EXPECT_EQ(m_completions, 0) << "no completion after the last retry";
    EXPECT_FALSE(helper().isGalleryReady());
}

// Pages and content an earlier run left on the device are not a gallery this run has confirmed:
// when the refresh of either kind fails to the end, the gallery stays not ready and its completion is
// not called.
struct LeftOverCase {
    const char* name;
    const char* storedVersion; // "3": the container is current and only the content is fetched
    int expectedContainerRequests, expectedContentRequests;
};

class Y4MediaGalleryHelperLeftOverTest : public Y4MediaGalleryHelperTest,
                                         public ::testing::WithParamInterface<LeftOverCase> {};

TEST_P(Y4MediaGalleryHelperLeftOverTest, FailedRefreshLeavesAnUnconfirmedGalleryNotReady) {
    const auto& c = GetParam();
    pf::createDirectories(helper().getCachedIndexDir());
    ASSERT_TRUE(pf::writeFileAtomically(Y4MediaGalleryHelper::getCachedIndexPath(), std::string("<p>old</p>")));
    ASSERT_TRUE(pf::writeFileAtomically(Y4MediaGalleryHelper::getCachedGalleryJSON(), std::string(kContent)));
    pf::UserDefaults::standard().setString("y4_gallery_container_version", c.storedVersion);
    m_grid->setVideoGalleryHtmlUrl(containerUrl(3));
    containerAnswers({{404, ""}});
    contentAnswers({{500, "down"}});
    EXPECT_FALSE(check(false));
    for (int i = 0; i < 5; ++i) {
        runFor(5);
        settle();
    }
    EXPECT_EQ(containerRequests().size(), static_cast<std::size_t>(c.expectedContainerRequests));
    EXPECT_EQ(contentRequests().size(), static_cast<std::size_t>(c.expectedContentRequests));
    EXPECT_EQ(m_completions, 0);
    EXPECT_FALSE(helper().isGalleryReady());
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedIndexPath()), "<p>old</p>") << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Y4MediaGalleryHelper, Y4MediaGalleryHelperLeftOverTest,
                         ::testing::Values(LeftOverCase{"Container", "2", 4, 0}, LeftOverCase{"Content", "3", 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4MediaGalleryHelperTest, ABadNewContainerLeavesTheOldPagesInPlace) {
    installGallery();
    m_grid->setVideoGalleryHtmlUrl(containerUrl(13));
    containerAnswers(
        {{200, zipBytes({{"index.html", "evil"}, {"../escape.html", "x"}})}, {200, galleryZip("thirteen")}});
    runFor(61);
    check(false);
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedIndexPath()), "<p>list</p>");
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedGalleryJSON()), kContent);
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "Library/Caches/escape.html")));
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("y4_gallery_container_version").value_or(""), "12");

    // The retry brings the good container; the content stays usable across the swap.
    runFor(5);
    waitFor([&] { return fileText(Y4MediaGalleryHelper::getCachedIndexPath()) == "<p>thirteen</p>"; });
    settle();
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedIndexPath()), "<p>thirteen</p>");
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("y4_gallery_container_version").value_or(""), "13");
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedGalleryJSON()), kContent);
}

struct HostileContainerCase {
    const char* name;
    std::function<void(httplib::Response&)> serve;
    const char* logged; // null: the answer ends within the bound
    // Long where the byte limit should end it: a loaded machine may take its time to get there.
    double deadline = 60;
};

class Y4MediaGalleryHelperHostileContainerTest : public Y4MediaGalleryHelperTest,
                                                 public ::testing::WithParamInterface<HostileContainerCase> {};

// A new container past the containers' bound fails, goes to a file rather than memory, leaves nothing
// behind, and the old gallery stays in place.
TEST_P(Y4MediaGalleryHelperHostileContainerTest, EndsAtTheContainersBoundAndKeepsTheOldPages) {
    installGallery();
    Y4DownloadLimits::setLimitForTests(Y4DownloadKind::Container, {1 << 20, GetParam().deadline});
    m_grid->setVideoGalleryHtmlUrl(containerUrl(13));
    hostileContainerAnswer(GetParam().serve);
    corvo::test::LogCapture log;
    runFor(61);
    check(false);
    if (GetParam().logged) {
        waitFor([&] { return log.contains(GetParam().logged); });
        settle();
        EXPECT_TRUE(log.contains(GetParam().logged));
    }
    EXPECT_EQ(fileText(Y4MediaGalleryHelper::getCachedIndexPath()), "<p>list</p>");
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("y4_gallery_container_version").value_or(""), "12");
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "Library/Caches/y4gallery.download/13.zip")));
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "Library/Caches/y4gallery.new")));
}

INSTANTIATE_TEST_SUITE_P(
    Y4MediaGalleryHelper, Y4MediaGalleryHelperHostileContainerTest,
    ::testing::Values(
        // Not asked for compression, the bomb is kept as sent (small) and fails as a zip.
        HostileContainerCase{"GzipBomb", [](httplib::Response& res) { corvo::test::serveGzipBomb(res, 16u << 20); },
                             nullptr},
        HostileContainerCase{"HugeBody", [](httplib::Response& res) { corvo::test::serveHugeBody(res, 16u << 20); },
                             "larger than its limit of 1048576 bytes"},
        HostileContainerCase{"EndlessBody", [](httplib::Response& res) { corvo::test::serveEndlessBody(res); },
                             "did not finish within its deadline of 0.3 s", 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4MediaGalleryHelperTest, RedirectUrlMakesTheGalleryReadyWithoutDownloads) {
    m_grid->setVideoGalleryRedirectUrl(std::string("https://example.invalid/vg"));
    m_grid->setVideoGalleryHtmlUrl(containerUrl(1));
    EXPECT_TRUE(check());
    EXPECT_TRUE(helper().isGalleryReady());
    EXPECT_TRUE(requests("/").empty());
}

TEST_F(Y4MediaGalleryHelperTest, NoGalleryUrlsFetchNothingAndTheCompletionWaits) {
    EXPECT_FALSE(check(false));
    EXPECT_FALSE(helper().isGalleryReady());
    EXPECT_TRUE(requests("/").empty());
}

TEST_F(Y4MediaGalleryHelperTest, VersionOfAContainerUrl) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {std::string("http://h/vg/gallery/12.zip"), std::string("12")},
        {std::string("http://h/vg/gallery/7/"), std::string("7")},
        {std::string("http://h/a.zip.zip"), std::string("a")},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [url, version] : cases)
        EXPECT_EQ(Y4MediaGalleryHelper::getVersionFromUrl(url), version) << url.value_or("(none)");
}

// The content is parsed once while its text stays the same, and read anew whatever the file's times
// say: a rewrite to the same length at once, or in place, is read; a file gone or damaged reads as none.
TEST_F(Y4MediaGalleryHelperTest, SettingsFollowEveryRewriteOfTheContent) {
    const std::string path = Y4MediaGalleryHelper::getCachedGalleryJSON();
    pf::createDirectories(pf::deletingLastPathComponent(path));
    const auto write = [&](const std::string& text, bool inPlace) {
        if (inPlace) {
            std::ofstream(path, std::ios::trunc) << text;
            return true;
        }
        return pf::writeFileAtomically(path, text);
    };
    for (const bool inPlace : {false, true}) {
        ASSERT_TRUE(write(R"({"settings":{"numVideosBetweenAds":4}})", inPlace));
        EXPECT_EQ(Y4MediaGalleryHelper::gallerySettingInteger("numVideosBetweenAds"), 4);
        EXPECT_EQ(Y4MediaGalleryHelper::gallerySettingInteger("numVideosBetweenAds"), 4);
        ASSERT_TRUE(write(R"({"settings":{"numVideosBetweenAds":7}})", inPlace));
        EXPECT_EQ(Y4MediaGalleryHelper::gallerySettingInteger("numVideosBetweenAds"), 7) << inPlace;
        ASSERT_TRUE(write(R"({"settings":{"numVideosBetweenAds":7})", inPlace));
        EXPECT_EQ(Y4MediaGalleryHelper::gallerySettingInteger("numVideosBetweenAds"), 0) << inPlace;
        EXPECT_FALSE(Y4MediaGalleryHelper::cachedGalleryContent());
    }
    std::filesystem::remove(path);
    EXPECT_EQ(Y4MediaGalleryHelper::gallerySettingInteger("numVideosBetweenAds"), 0);
}

TEST_F(Y4MediaGalleryHelperTest, ButtonImpressionOncePerSession) {
    Y4MediaGalleryHelper::resetVideoGalleryButtonImpression();
    Y4MediaGalleryHelper::reportVideoGalleryButtonImpression(std::string("game"));
    EXPECT_TRUE(Y4MediaGalleryHelper::videoGalleryButtonImpressionReported());
    Y4MediaGalleryHelper::resetVideoGalleryButtonImpression();
    EXPECT_FALSE(Y4MediaGalleryHelper::videoGalleryButtonImpressionReported());
}

TEST_F(Y4MediaGalleryHelperTest, PrepareEmptiesTheFolder) {
    installGallery();
    helper().prepareGalleryDirectory();
    EXPECT_TRUE(pf::isDirectory(helper().getCachedIndexDir()));
    EXPECT_FALSE(pf::fileExists(Y4MediaGalleryHelper::getCachedIndexPath()));
    EXPECT_FALSE(pf::fileExists(Y4MediaGalleryHelper::getCachedGalleryJSON()));
}
