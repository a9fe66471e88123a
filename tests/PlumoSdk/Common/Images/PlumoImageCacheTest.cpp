/*
 * Checks the picture cache, the view that draws from it and two pixel filters, with local HTTP
 * servers answering the downloads. Cache answers for pictures not yet stored arrive through the
 * main run loop, so a test asks first, then runs the loop until its callbacks have counted up or a
 * spinner has stopped. The cache is one shared object and the view keeps a static budget for
 * decoded pictures, so the fixture resets state before each test. The filter tests need neither
 * server nor loop: they build small pixel arrays and read back single pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Images/PlumoImageFilters.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/LocalHttpServer.h"

namespace {

// Encodes a solid picture as PNG and copies the bytes into a string, the form that both the
// response body and the file writer take here.
std::string pngOf(int w, int h, pf::Color c) {
    const auto png = pf::Image::filled(w, h, c)->pngData();
    return std::string(png.begin(), png.end());
}

// Clears what the cache object and the view's mask keep between tests of one process. The base
// set-up runs first, and derived fixtures must call this SetUp before they touch the cache.
class PlumoImageCacheTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoImageCache::resetForTests();
        PlumoImageView::resetMaskForTests();
    }
    plumo::test::LoopbackBackend server;
};

TEST_F(PlumoImageCacheTest, TwoRequestsForOneUncachedUrlMakeOneDownloadAnsweredInOrder) {
    server.on("/a.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pngOf(4, 3, pf::Color::rgb(255, 0, 0)), "image/png");
    });
    auto& cache = PlumoImageCache::sharedCache();
    std::vector<std::string> heard;
    const std::string url = server.url("/a.png");
    cache.imageFromCacheOrDownloadIt(url, [&](auto image, auto) { heard.push_back(image ? "first" : "none"); });
    cache.imageFromCacheOrDownloadIt(url, [&](auto image, auto) { heard.push_back(image ? "second" : "none"); });
    // An uncached url must not be answered inside the call. The vector has no lock, which works
    // because the callbacks run while the main loop is being run below, on this same thread.
    EXPECT_TRUE(heard.empty());
    pf::RunLoop::main().runUntil([&] { return heard.size() == 2; });
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(server.requestsTo("/a.png").size(), 1u);
    // The file lies directly in the cache folder under the SHA-1 of the whole url, so neither the
    // path nor the extension of the url shows in its name.
    EXPECT_EQ(cache.getImagePathFromCache(url),
              pf::joinPath(pf::Sandbox::cachesPath(), "plumocache/" + PlumoUtils::encodeToSha1(url)));

    // Cached now: delivered before the call returns, without the network.
    bool now = false;
    cache.imageFromCacheOrDownloadIt(url, [&](auto image, auto) { now = image != nullptr; });
    EXPECT_TRUE(now);
    EXPECT_EQ(server.requestsTo("/a.png").size(), 1u);
    // The scheme is part of the key: the same host and path over http and https are two entries.
    EXPECT_NE(PlumoImageCache::getCacheKeyForUrl(std::string("http://a/x.png")),
              PlumoImageCache::getCacheKeyForUrl(std::string("https://a/x.png")));
}

TEST_F(PlumoImageCacheTest, AnAddressThatIsNotHttpIsRefusedAndNothingIsRead) {
    const std::string path = pf::joinPath(home(), "icon.png");
    ASSERT_TRUE(pf::writeFileAtomically(path, pngOf(5, 4, pf::Color::rgb(0, 0, 255))));
    auto& cache = PlumoImageCache::sharedCache();
    std::vector<std::string> heard;
    // The upper-case spelling is there because schemes are case-insensitive, so a check for
    // lower-case "file" alone would let it through to the file written above, which exists and
    // holds a valid picture.
    for (const std::string& url : {"file://" + path, "FILE://" + path, std::string("ftp://127.0.0.1/icon.png")})
        cache.imageFromCacheOrDownloadIt(url, [&](auto image, auto) { heard.push_back(image ? "image" : "none"); });
    // A refusal still calls back, with a null image, so a caller that waits for its answer does
    // not hang.
    pf::RunLoop::main().runUntil([&] { return heard.size() == 3; });
    EXPECT_EQ(heard, (std::vector<std::string>(3, "none")));
    EXPECT_FALSE(pf::fileExists(cache.getCachePathForUrl("file://" + path))) << "nothing is copied into the cache";
}

TEST_F(PlumoImageCacheTest, AnAnswerThatIsNoImageIsKeptButFetchedAgain) {
    // Status and content type both claim a picture; only decoding the body shows that it is none.
    server.answer("/bad.png", 200, "not an image", "image/png");
    auto& cache = PlumoImageCache::sharedCache();
    int answers = 0;
    bool gotImage = true;
    // Each round waits for its own answer before the next request starts. Asked together, the two
    // would share one download, and the count of 2 below would say nothing about the stored file
    // being passed over.
    for (int i = 0; i < 2; ++i) {
        cache.imageFromCacheOrDownloadIt(server.url("/bad.png"), [&](auto image, auto) {
            gotImage = image != nullptr;
            ++answers;
        });
        pf::RunLoop::main().runUntil([&] { return answers == i + 1; });
    }
    EXPECT_FALSE(gotImage);
    EXPECT_EQ(server.requestsTo("/bad.png").size(), 2u);
    EXPECT_TRUE(cache.getImagePathFromCache(server.url("/bad.png")).has_value());
}

// A server that hands out as many icons as it is asked for: "/icon/<n>.png", each of the same size.
class PlumoImageCacheBoundsTest : public PlumoImageCacheTest {
protected:
    // The route has to be in place before the server starts. One pattern serves every number with
    // the same bytes, so each cached file has equal size and byte limits can be counted in whole
    // icons.
    void SetUp() override {
        PlumoImageCacheTest::SetUp();
        icons.server().Get(R"(/icon/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngOf(4, 3, pf::Color::rgb(200, 40, 7)), "image/png");
        });
        icons.start();
    }
    std::string iconUrl(int n) const { return "http://" + icons.hostAndPort() + "/icon/" + std::to_string(n) + ".png"; }
    // Asks for each icon in turn and waits for every answer.
    void fetch(const std::vector<int>& numbers) {
        // The requests are all issued before the loop runs, so several downloads overlap and may
        // end out of order; pass a single number where the order matters. The callbacks refer to
        // the local counter, so the function must not return before the last answer. Cached icons
        // answer inside the call and are counted before the wait begins.
        auto& cache = PlumoImageCache::sharedCache();
        std::size_t answered = 0;
        for (int n : numbers)
            cache.imageFromCacheOrDownloadIt(iconUrl(n), [&](auto, auto) { ++answered; });
        pf::RunLoop::main().runUntil([&] { return answered == numbers.size(); });
    }
    // Looks for the file itself instead of requesting the picture, because a request that hits
    // counts as a use and would change the order the tests are about to check.
    bool cached(int n) const { return pf::fileExists(PlumoImageCache::sharedCache().getCachePathForUrl(iconUrl(n))); }
    // Counts every entry lying directly in the folder, whatever its name. Equality with the
    // cache's own count therefore also shows that no partial or extra file was left behind.
    static std::size_t filesInFolder() {
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(PlumoImageCache::sharedCache().getCachePath()))
            ++files;
        return files;
    }
    corvo::test::LocalHttpServer icons;
};

TEST_F(PlumoImageCacheBoundsTest, AThousandDistinctIconsKeepTheFolderWithinItsBoundsOldestOut) {
    std::vector<int> all(1000);
    for (int i = 0; i < 1000; ++i)
        all[std::size_t(i)] = i;
    fetch(all);
    auto& cache = PlumoImageCache::sharedCache();
    EXPECT_EQ(cache.cachedEntries(), PlumoImageCache::kDefaultMaxEntries);
    EXPECT_EQ(filesInFolder(), PlumoImageCache::kDefaultMaxEntries);
    EXPECT_LE(cache.cachedBytes(), PlumoImageCache::kDefaultMaxBytes);
    // Three downloads run at once, so the line is the order they ended in, close to the asking order.
    for (int n : {0, 250, 400})
        EXPECT_FALSE(cached(n)) << n;
    // With N entries kept, the first 1000 - N icons go: for N = 500 those are about 0 to 499. The
    // sampled numbers stay away from that cut because downloads may finish slightly out of order.
    // They suit limits of roughly 400 to 599, so a default outside that range needs other samples.
    for (int n : {600, 750, 999})
        EXPECT_TRUE(cached(n)) << n;
    // Finished downloads must leave the list of running ones, or later requests for those urls
    // would wait on a transfer that has already ended.
    EXPECT_EQ(cache.downloadsInProgress(), 0u);
}

TEST_F(PlumoImageCacheBoundsTest, TheLeastRecentlyUsedGoesFirstByBytesAndAcrossARestart) {
    // One call per icon, each waited for, makes the order of use exactly 1, 2, 3. A single call
    // with all three would let the downloads overtake one another.
    for (int n : {1, 2, 3})
        fetch({n});
    const std::int64_t one = PlumoImageCache::sharedCache().cachedBytes() / 3;
    ASSERT_GT(one, 0);
    fetch({1}); // a hit: 1 is now the most recently used
    // Room for exactly three icons by size, with an entry limit too high to matter. The order of
    // use is now 2, 3, 1, and nothing has to go yet; icon 4 brings the total to four icons' worth,
    // so 2 is dropped and 3, 1, 4 remain.
    PlumoImageCache::sharedCache().setLimits(3 * one, 100);
    fetch({4});
    EXPECT_FALSE(cached(2)) << "the oldest by use went";
    EXPECT_TRUE(cached(1));
    EXPECT_TRUE(cached(3));
    EXPECT_TRUE(cached(4));

    // A new process finds the files in the same order: 3 is the oldest now.
    PlumoImageCache::resetForTests();
    // The reset forgets the object but leaves the folder, so this count is rebuilt from the files
    // found there.
    EXPECT_EQ(PlumoImageCache::sharedCache().cachedEntries(), 3u);
    // Now the entry limit is the tight one and the byte limit is wide. Setting the limits trims at
    // once, without waiting for another download: of 3, 1, 4 the first goes.
    PlumoImageCache::sharedCache().setLimits(100 * one, 2);
    EXPECT_FALSE(cached(3));
    EXPECT_TRUE(cached(1));
    EXPECT_TRUE(cached(4));
    EXPECT_EQ(filesInFolder(), 2u);
}

TEST_F(PlumoImageCacheBoundsTest, ManyIconsHoldTheirPicturesWithinTheBoundAndThoseOnScreenComeBack) {
    constexpr std::size_t kOne = 4 * 3 * 4; // one icon's decoded pixels
    // The budget counts decoded pixels, not PNG bytes: 4 * 3 pixels of 4 bytes are 48, so three
    // icons take 144.
    PlumoImageView::setMaxHeldPictureBytesForTests(3 * kOne);
    // A column of twenty views, of which the screen shows the first two.
    auto column = pf::View::make<pf::View>(pf::Rect{0, 0, 10, 200});
    std::vector<std::shared_ptr<PlumoImageView>> views;
    for (int i = 0; i < 20; ++i) {
        views.push_back(pf::View::make<PlumoImageView>(pf::Rect{0, 10.0 * i, 10, 10}));
        column->addSubview(views.back());
        views.back()->setImageUrl(iconUrl(i));
    }
    const auto holding = [&] {
        return std::count_if(views.begin(), views.end(), [](const auto& v) { return v->holdsPicture(); });
    };
    const auto allLoaded = [&] {
        return std::none_of(views.begin(), views.end(), [](const auto& v) { return v->spinner()->isAnimating(); });
    };
    // A stopped spinner marks the end of loading. Waiting for held pictures would not do, as only
    // three of the twenty views can keep theirs at once.
    ASSERT_TRUE(pf::RunLoop::main().runUntil(allLoaded));
    EXPECT_EQ(holding(), 3);
    EXPECT_EQ(PlumoImageView::heldPictureBytes(), 3 * kOne);
    // A view that gave its picture back shows the tile, one image for every view of that size.
    const auto gaveBack = *std::find_if(views.begin(), views.end(), [](const auto& v) { return !v->holdsPicture(); });
    // These compare image pointers, not pixels: the tile must be one shared object, or twenty
    // views would hold twenty copies outside the budget.
    EXPECT_EQ(gaveBack->imgView()->image(), views[0]->placeholderImage());
    EXPECT_EQ(views[0]->placeholderImage(), views[19]->placeholderImage());

    // Drawn, the two on screen get theirs back from the picture cache, without the network.
    icons.stop();
    // The canvas covers y from 0 to 20. At 10 points a row that is views 0 and 1; view 2 starts at
    // 20 and stays outside.
    pf::Canvas screen(10, 20, 1);
    column->drawHierarchy(screen);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return views[0]->holdsPicture() && views[1]->holdsPicture(); }));
    EXPECT_EQ(views[0]->imgView()->image()->pixelWidth(), 4);
    EXPECT_LE(PlumoImageView::heldPictureBytes(), 3 * kOne);
    // A picture loaded later takes the room of one off the screen, never of those on it.
    views[10]->setImageUrl(iconUrl(3));
    // Icon 3 was downloaded in the first round, so the stopped server does not matter. The budget
    // is full with views 0 and 1 and one view off the screen, and that last one has to make room.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return views[10]->holdsPicture(); }));
    EXPECT_TRUE(views[0]->holdsPicture() && views[1]->holdsPicture());
    EXPECT_EQ(holding(), 3);
    // A view that goes gives its room back.
    views.erase(views.begin() + 10);
    // The column owns the view too, so dropping the vector's pointer alone frees nothing. The
    // local gaveBack does not keep it alive either: with three of twenty holding, the first view
    // without a picture has index 3 at most. The remaining two icons take 96 bytes.
    column->subviews()[10]->removeFromSuperview();
    EXPECT_EQ(PlumoImageView::heldPictureBytes(), 2 * kOne);
    // The bound is static and outlives the test, so the default is put back for whatever runs
    // next.
    PlumoImageView::setMaxHeldPictureBytesForTests(PlumoImageView::kMaxHeldPictureBytes);
}

TEST_F(PlumoImageCacheTest, AViewShowsOnlyTheImageOfItsLatestUrl) {
    // Holds back the first answer on the server's side, so that the second url is certain to be
    // answered first. Without it the order of arrival would be a matter of luck.
    corvo::test::Gate gate;
    server.on("/slow.png", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content(pngOf(2, 2, pf::Color::rgb(255, 0, 0)), "image/png");
    });
    server.on("/fast.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pngOf(2, 2, pf::Color::rgb(0, 0, 255)), "image/png");
    });
    auto view = pf::View::make<PlumoImageView>(pf::Rect{{0, 0}, {20, 20}});
    view->setImageUrl(server.url("/slow.png"));
    ASSERT_TRUE(view->spinner());
    EXPECT_TRUE(view->spinner()->isAnimating());
    view->setImageUrl(server.url("/fast.png"));
    pf::RunLoop::main().runUntil([&] { return !view->spinner()->isAnimating(); });
    // Blue tells the two pictures apart: the fast one has a blue value of 1, the slow red one 0.
    EXPECT_NEAR(view->imgView()->image()->pixelColor(0, 0).b, 1.0, 0.01);
    gate.open();
    // Lets the late answer come in before the colour is checked again. The wait also keeps the
    // gate alive while the slow handler, which refers to it, may still be running.
    pf::RunLoop::main().runUntil([&] { return PlumoImageCache::sharedCache().downloadsInProgress() == 0; });
    EXPECT_NEAR(view->imgView()->image()->pixelColor(0, 0).b, 1.0, 0.01) << "the older answer is ignored";
    EXPECT_TRUE(view->spinner()->isHidden());
}

TEST_F(PlumoImageCacheTest, AnIconShowsThePlaceholderWhileItLoadsAndKeepsItWhenItCannotBeLoaded) {
    server.answer("/gone.png", 404, "<html>Not Found</html>", "text/html");
    // Two ways to fail: an error status, and a success whose body does not decode. Both must leave
    // the view in the same state.
    server.answer("/junk.png", 200, "not an image", "image/png");
    for (const char* path : {"/gone.png", "/junk.png"}) {
        auto view = pf::View::make<PlumoImageView>(pf::Rect{{0, 0}, {56, 56}}, true);
        view->setImageUrl(server.url(path));
        ASSERT_TRUE(view->spinner()->isAnimating());
        // The tile shows under the spinner while the icon loads, and stays when it cannot be had.
        ASSERT_TRUE(view->imgView() && view->imgView()->image()) << path;
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !view->spinner()->isAnimating(); })) << path;
        EXPECT_FALSE(view->spinner()->isAnimating()) << path;
        EXPECT_TRUE(view->spinner()->isHidden()) << path;
        EXPECT_FALSE(view->imgView()->isHidden()) << path;
        // The tile has the size of the view, 56 by 56, so it cannot be something read from either
        // body.
        EXPECT_EQ(view->imgView()->image()->size(), (pf::Size{56, 56})) << path;
    }
    // Differs from a 200 answer that is no image: that body is kept on disk, while the body of an
    // error status is not.
    EXPECT_FALSE(PlumoImageCache::sharedCache().getImagePathFromCache(server.url("/gone.png")).has_value())
        << "a failure page is not cached";
}

TEST_F(PlumoImageCacheTest, AspectFitInnerViewWidth) {
    auto view = pf::View::make<PlumoImageView>(pf::Rect{{0, 0}, {90, 100}});
    view->setImageWithContentMode(pf::Image::filled(400, 100, pf::Color::white()), PlumoImageView::kModeAspectFit);
    ASSERT_TRUE(view->imgView());
    // The inner view takes the full height but is 160 wide, so it reaches beyond the 90 of the
    // view around it; its frame, not the outer one, tells where the picture lies.
    EXPECT_DOUBLE_EQ(view->imgView()->frame().size.width, 160);
    EXPECT_DOUBLE_EQ(view->imgView()->frame().size.height, 100);
    EXPECT_FALSE(view->isUserInteractionEnabled());
}

TEST_F(PlumoImageCacheTest, CentredModeCentresTheViewAndFitsTheInnerView) {
    auto view = pf::View::make<PlumoImageView>(pf::Rect{{0, 0}, {90, 100}});
    EXPECT_EQ(view->contentMode(), pf::ContentMode::ScaleToFill);
    view->setImageWithContentMode(pf::Image::filled(400, 100, pf::Color::white()), PlumoImageView::kModeCenter);
    ASSERT_TRUE(view->imgView());
    EXPECT_EQ(view->contentMode(), pf::ContentMode::Center);
    EXPECT_EQ(view->imgView()->contentMode(), pf::ContentMode::ScaleAspectFit);
    EXPECT_EQ(view->imgView()->frame(), view->bounds());

    // A fresh view, because the first one's own mode has been changed. Centring sets the mode of
    // the outer view as well as the inner one; filling changes the inner one and leaves the outer
    // at its default.
    auto filled = pf::View::make<PlumoImageView>(pf::Rect{{0, 0}, {90, 100}});
    filled->setImageWithContentMode(pf::Image::filled(400, 100, pf::Color::white()), PlumoImageView::kModeAspectFill);
    EXPECT_EQ(filled->contentMode(), pf::ContentMode::ScaleToFill);
    EXPECT_EQ(filled->imgView()->contentMode(), pf::ContentMode::ScaleAspectFill);
}

// Shares the set-up but has a suite name of its own, so its cases can be filtered separately.
class PlumoImageViewTest : public PlumoImageCacheTest {};

TEST_F(PlumoImageViewTest, ANewInnerViewOrSpinnerTakesTheOldOnesPlaceAndShowsWhatFollows) {
    auto view = pf::View::make<PlumoImageView>(pf::Rect{{0, 0}, {20, 20}});
    view->setImage(pf::Image::filled(2, 2, pf::Color::rgb(255, 0, 0)));
    view->showSpinner(true);
    const auto oldInner = view->imgView();
    const auto oldSpinner = view->spinner();
    ASSERT_TRUE(oldInner && oldSpinner);
    // Reads the children afresh at each call. Later children are drawn over earlier ones, so the
    // spinner must come last to stay visible above the picture.
    const auto order = [&] { return view->subviews(); };
    ASSERT_EQ(order(), (std::vector<std::shared_ptr<pf::View>>{oldInner, oldSpinner}));

    const auto inner = pf::View::make<pf::ImageView>(view->bounds());
    // The replacement has to go in at the old index. Appended instead, the new inner view would
    // land behind the spinner in the list and cover it.
    view->setImgView(inner);
    const auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::Gray);
    view->setSpinner(spinner);
    EXPECT_EQ(order(), (std::vector<std::shared_ptr<pf::View>>{inner, spinner})) << "each in the old one's place";
    EXPECT_FALSE(oldInner->superview());
    EXPECT_FALSE(oldSpinner->superview());
    // Pictures set after the swap must reach the new inner view, not the detached one; blue here
    // against the red set earlier shows which picture arrived.
    view->setImage(pf::Image::filled(2, 2, pf::Color::rgb(0, 0, 255)));
    ASSERT_TRUE(inner->image());
    EXPECT_NEAR(inner->image()->pixelColor(0, 0).b, 1.0, 0.01);
    view->showSpinner(false);
    EXPECT_TRUE(spinner->isHidden());

    // None takes the inner view away; a first one goes under the spinner.
    view->setImgView(nullptr);
    EXPECT_EQ(order(), (std::vector<std::shared_ptr<pf::View>>{spinner}));
    view->setImgView(oldInner);
    EXPECT_EQ(order(), (std::vector<std::shared_ptr<pf::View>>{oldInner, spinner}));
}

TEST(PlumoImageFilters, BlurSmoothsAnEdgeAndCropsByTheRadius) {
    // Forty by twenty opaque pixels, black in columns 0 to 19 and white from column 20 on, which
    // gives one sharp vertical edge.
    std::vector<std::uint8_t> px(40 * 20 * 4, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = &px[(y * 40 + x) * 4];
            const std::uint8_t v = x < 20 ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    const auto image = pf::Image::fromPixels(40, 20, px);
    const auto blurred = PlumoImageFilters::gaussianBlur(*image, 4);
    ASSERT_TRUE(blurred);
    // The radius is cut from every side: 40 - 2 * 4 = 32 wide and 20 - 2 * 4 = 12 high.
    EXPECT_EQ(blurred->pixelWidth(), 32);
    EXPECT_EQ(blurred->pixelHeight(), 12);
    // Column 16 of the result is column 20 of the input: the edge, now grey; far columns unchanged.
    const double edge = blurred->pixelColor(16, 6).r;
    EXPECT_GT(edge, 0.3);
    EXPECT_LT(edge, 0.8);
    // Result columns 0 and 31 are input columns 4 and 35, at least 15 away from the edge, so a
    // blur of radius 4 must leave them black and white.
    EXPECT_NEAR(blurred->pixelColor(0, 6).r, 0.0, 0.02);
    EXPECT_NEAR(blurred->pixelColor(31, 6).r, 1.0, 0.02);
    EXPECT_DOUBLE_EQ(blurred->pixelColor(16, 6).a, 1.0);
    // Cropping an 8 by 8 picture by 4 on each side leaves 8 - 8 = 0 pixels, so there is no result
    // rather than an empty picture.
    EXPECT_FALSE(PlumoImageFilters::gaussianBlur(*pf::Image::filled(8, 8, pf::Color::white()), 4));
}

// The process may end while pictures still download over TLS, one connection after another: the
// SDK's workers are stopped before the TLS library is torn down at exit, so the end is clean, however
// often it is tried.
TEST_F(PlumoImageCacheTest, TheProcessEndsCleanlyWhilePicturesAreStillDownloading) {
    // In this style the child runs the test binary anew instead of going on from a plain fork,
    // which would copy only the calling thread and leave out any others the process already has.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 means that fewer than 30 pictures were served before the wait gave up. It keeps
    // a run that never got going apart from a crash during exit, which ends in a signal or another
    // code.
    for (int run = 0; run < 4; ++run)
        EXPECT_EXIT(
            {
                const std::string certificate = dataPath("tls/loopback.crt");
                auto* secure = new corvo::test::LocalHttpServer(certificate, dataPath("tls/loopback.key"));
                std::atomic<int> served{0};
                secure->server().Get(R"(/icon/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& res) {
                    // Counted on the server's threads and read by the main loop's condition, hence
                    // the atomic.
                    ++served;
                    // Closing after each answer forces a new TLS handshake for the next picture,
                    // so at exit some connection is likely to be in the middle of one.
                    res.set_header("Connection", "close");
                    res.set_content(std::string(20000, 'x'), "image/png");
                });
                secure->start();
                ::setenv("CORVO_CA_FILE", certificate.c_str(), 1);
                auto& cache = PlumoImageCache::sharedCache();
                for (int i = 0; i < 1000; ++i)
                    cache.precacheImage(secure->url("/icon/" + std::to_string(i) + ".png"));
                pf::RunLoop::main().runUntil([&] { return served >= 30; });
                // The test's server stops first at exit (the SDK's transfers still in flight): its threads
                // would otherwise go on serving while exit frees its HTTP library's statics under them.
                static corvo::test::LocalHttpServer* s_server = nullptr;
                s_server = secure;
                std::atexit([] { s_server->stop(); });
                std::exit(served >= 30 ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
}

TEST(PlumoImageFilters, MaskCutsWhereTheMaskIsWhite) {
    // Two opaque white pixels; the next line blackens the first and leaves its alpha at 255.
    std::vector<std::uint8_t> maskPx(2 * 1 * 4, 255); // left black, right white
    maskPx[0] = maskPx[1] = maskPx[2] = 0;
    const auto mask = pf::Image::fromPixels(2, 1, maskPx);
    const auto image = pf::Image::filled(4, 4, pf::Color::rgb(255, 0, 0));
    // The two mask pixels are stretched over four columns, so black covers the left half and white
    // the right. Columns 0 and 3 are sampled because they lie farthest from the border between the
    // halves.
    const auto cut = PlumoImageFilters::applyMask(*image, *mask);
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(cut->pixelColor(0, 2).a, 1.0);
    EXPECT_DOUBLE_EQ(cut->pixelColor(3, 2).a, 0.0);
}

} // namespace
