/*
 * Tests how promo images are prepared: read from a cache file or downloaded over HTTP, then held
 * in memory by a handler that a pool shares per URL. The fixture serves images from a local server
 * that counts requests by name, so a test can tell a download from a cached or refused attempt.
 * Outcomes records what the caller's feedback hears, and ImageEvents records the notifications
 * posted on the way. Feedback arrives on the main queue, so each test starts an attempt and then
 * runs the main loop until the attempt has ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsCreativeData.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The outcomes one feedback heard, in order, on the main queue: "start", "cancel", "finish",
// "error:<domain>".
struct Outcomes {
    std::vector<std::string> calls;
    // The blocks keep a plain pointer to this object, so it must stay in place until the last call
    // has arrived. Calls come through the main queue, which is why the list needs no lock.
    std::shared_ptr<Y4QueueTaskFeedbackWrapper> feedback() {
        auto blocks = std::make_shared<Y4BlockTaskFeedback>(
            [this] { calls.push_back("start"); }, [this] { calls.push_back("cancel"); },
            [this](const std::any&) { calls.push_back("finish"); },
            [this](const pf::Error& e) { calls.push_back("error:" + e.domain); });
        return Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(blocks, pf::DispatchQueue::main());
    }
    // An attempt gives "start" and then one end, so two entries mean it is over. This also holds
    // for refused attempts, which are heard as "start", "cancel".
    bool ended() const { return calls.size() >= 2; }
};

// Image notifications of every handler, as "<name>" or "<name>:<detail>", in the order posted.
struct ImageEvents {
    // Guards seen, as the observer block and take() may run on different threads.
    std::mutex mutex;
    std::vector<std::string> seen;
    ImageEvents() {
        for (const char* name : {"onPrepareStart", "onCacheReadError", "onZeroCacheReadError", "onDownloadStart",
                                 "onDownloadError", "onCacheWriteError", "onPrepareFinish"})
            pf::NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const pf::Notification& n) {
                std::string entry = n.name;
                const auto& info = n.userInfo();
                // The flag tells where the data came from: onPrepareFinish with false becomes
                // "onPrepareFinish:download", with true "onPrepareFinish:cache".
                if (info.contains("cacheKey"))
                    entry += std::string(":") + (info["cacheKey"].get<bool>() ? "cache" : "download");
                // A 404 gives "onDownloadError:Image download HTTP status/404", domain before the
                // slash and code after it.
                if (info.contains("errorKey"))
                    entry += ":" + info["errorKey"]["domain"].get<std::string>() + "/" +
                             std::to_string(info["errorKey"]["code"].get<int>());
                std::lock_guard lock(mutex);
                seen.push_back(entry);
            });
    }
    // The observer block holds this, so it has to be removed before the object goes.
    ~ImageEvents() { pf::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        // Empties the list too, so the next take() returns just what was posted since.
        return std::exchange(seen, {});
    }
};

class Y4PromoCreativeImageHandlerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        auto& s = m_server.server();
        // The image name picks the answer: "held" waits at the gate, "missing" gives a 404 with a
        // body, "empty" succeeds without a body, and other names get "bytes of <name>".
        s.Get(R"(/img/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            {
                // Counted before the gate, so a waiting request already shows in hits(). The lock
                // ends with this block; kept through the wait, it would block hits() and other
                // requests until the gate opens.
                std::lock_guard lock(m_mutex);
                ++m_hits[name];
            }
            if (name == "held")
                m_server.gate().wait();
            if (name == "missing") {
                res.status = 404;
                res.set_content("not here", "text/plain");
            } else if (name != "empty") {
                res.set_content("bytes of " + name, "image/png");
            }
        });
        m_server.start();
        m_cacheDir = home() + "/Library/Caches/promocreatives";
        // A new pool for each test, since a handler that is already done would refuse to prepare
        // the same URL again.
        m_pool = std::make_shared<Y4PromoCreativeImageHandlerPool>();
        m_pool->setCachePool(std::make_shared<Y4PromoCreativeImageCachePool>());
    }
    void TearDown() override {
        // The routes use m_mutex and m_hits, which are destroyed before m_server because they are
        // declared after it. Stopping here makes sure no request still runs by then.
        m_server.stop();
        TestEnv::TearDown();
    }

    std::string url(const std::string& name) const { return m_server.url("/img/" + name); }
    std::string cacheFile(const std::string& url) const {
        // The file is named by the SHA-1 of the whole URL, so tests can find, plant or miss a
        // cache file without asking the handler.
        return m_cacheDir + "/" + Y4URLUtils::sha1StringWithString(url);
    }
    int hits(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_hits[name];
    }
    // Feedback needs the main loop to turn, so tests wait by running it; blocking the thread would
    // hold back the very call they wait for.
    static bool runUntil(const std::function<bool()>& pred) { return pf::RunLoop::main().runUntil(pred); }
    static std::string text(const Y4PromoCreativeImageHandler::DataPtr& d) {
        // Missing data reads "(none)", which keeps it apart from data that is present but empty.
        return d ? std::string(d->begin(), d->end()) : "(none)";
    }

    // Creatives made here take their image handlers from m_pool, so two with the same image name
    // share one handler, its state and its data. Without an overlay name the overlay URL stays
    // unset.
    std::shared_ptr<Y4NewsCreativeHandler> creative(const std::string& background, const std::string& overlay = "") {
        auto data = std::make_shared<Y4AutoNewsCreativeData>();
        data->setBackgroundImageUrl(url(background));
        if (!overlay.empty())
            data->setOverlayImageUrl(url(overlay));
        return std::make_shared<Y4NewsCreativeHandler>(data, m_pool, m_cacheDir);
    }

    corvo::test::LocalHttpServer m_server;
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    std::string m_cacheDir;
    std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_pool;
};

TEST_F(Y4PromoCreativeImageHandlerTest, DownloadsOnceThenServesFromTheCacheFile) {
    ImageEvents events;
    auto handler = m_pool->getOrCreate(url("a"), m_cacheDir);
    // The directory counts only when the handler is first made; a later call with another one gets
    // the existing handler back.
    EXPECT_EQ(m_pool->getOrCreate(url("a"), "/elsewhere"), handler) << "one handler per URL";
    Outcomes first;
    handler->prepareAsyncWithFeedbackForced(first.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return first.ended(); }));
    EXPECT_EQ(first.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(text(handler->imageData()), "bytes of a");
    EXPECT_TRUE(handler->isReady() && handler->done() && !handler->isPreparing());
    EXPECT_EQ(pf::readFileText(cacheFile(url("a"))).value_or(""), "bytes of a");
    // A cache file that doesn't exist yet is no error: neither cache read notification is posted
    // before the download.
    EXPECT_EQ(events.take(),
              (std::vector<std::string>{"onPrepareStart", "onDownloadStart", "onPrepareFinish:download"}));

    // Done: asked again without force, it refuses; a fresh pool (a new process) reads the file.
    Outcomes again;
    handler->prepareAsyncWithFeedbackForced(again.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return again.ended(); }));
    EXPECT_EQ(again.calls, (std::vector<std::string>{"start", "cancel"}));

    Y4PromoCreativeImageHandlerPool freshPool;
    freshPool.setCachePool(std::make_shared<Y4PromoCreativeImageCachePool>());
    auto fresh = freshPool.getOrCreate(url("a"), m_cacheDir);
    Outcomes cached;
    fresh->prepareAsyncWithFeedbackForced(cached.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return cached.ended(); }));
    EXPECT_EQ(cached.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(text(fresh->imageData()), "bytes of a");
    // The list was emptied after the download, so this also shows that the refused attempt posted
    // nothing.
    EXPECT_EQ(events.take(), (std::vector<std::string>{"onPrepareStart", "onPrepareFinish:cache"}));
    EXPECT_EQ(hits("a"), 1);
}

TEST_F(Y4PromoCreativeImageHandlerTest, ZeroByteCacheFileIsDownloadedAgainAndRewritten) {
    ImageEvents events;
    std::filesystem::create_directories(m_cacheDir);
    // Plants an empty file under the name the handler will look for, as if an earlier write had
    // left no content.
    ASSERT_TRUE(pf::writeFileAtomically(cacheFile(url("b")), Bytes{}));
    auto handler = m_pool->getOrCreate(url("b"), m_cacheDir);
    Outcomes out;
    handler->prepareAsyncWithFeedbackForced(out.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return out.ended(); }));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"start", "finish"}));
    // The empty file has its own notification, apart from onCacheReadError, and doesn't end the
    // attempt: the caller still hears a plain "finish".
    EXPECT_EQ(events.take(), (std::vector<std::string>{"onPrepareStart", "onZeroCacheReadError", "onDownloadStart",
                                                       "onPrepareFinish:download"}));
    EXPECT_EQ(pf::readFileText(cacheFile(url("b"))).value_or(""), "bytes of b");
}

TEST_F(Y4PromoCreativeImageHandlerTest, FailedDownloadsEndWithoutDataAndWriteNothing) {
    struct Case {
        std::string url;
        std::string error; // domain/code
    };
    // A success without a body counts as a failure, and the body of a 404 is not taken as an
    // image. The ftp URL fails in the HTTP client, yet onDownloadStart has been posted by then.
    const Case cases[] = {
        {url("empty"), "Downloaded zero data/99"},
        {url("missing"), "Image download HTTP status/404"},
        {"ftp://127.0.0.1/x", std::string(pf::kHttpErrorDomain) + "/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ImageEvents events;
        auto handler = m_pool->getOrCreate(c.url, m_cacheDir);
        Outcomes out;
        handler->prepareAsyncWithFeedbackForced(out.feedback(), false);
        ASSERT_TRUE(runUntil([&] { return out.ended(); }));
        // Feedback records the domain alone, so the code is cut off at the first slash:
        // "Downloaded zero data/99" becomes "Downloaded zero data".
        EXPECT_EQ(out.calls, (std::vector<std::string>{"start", "error:" + c.error.substr(0, c.error.find('/'))}));
        EXPECT_EQ(events.take(),
                  (std::vector<std::string>{"onPrepareStart", "onDownloadStart", "onDownloadError:" + c.error}));
        // Done means the attempt is over, ready means there is data; a failure sets the first
        // without the second.
        EXPECT_TRUE(handler->done());
        EXPECT_FALSE(handler->isReady());
        EXPECT_FALSE(std::filesystem::exists(cacheFile(c.url)));
    }
}

TEST_F(Y4PromoCreativeImageHandlerTest, CreativesSharingAnImageShareOneDownload) {
    auto first = creative("held");
    auto second = creative("held");
    EXPECT_EQ(first->backgroundImageHandler(), second->backgroundImageHandler());
    Outcomes a, b;
    first->prepareAsyncWithFeedbackAndForced(a.feedback(), false);
    // Once the request stands at the gate, the shared handler is surely busy, so the second
    // creative can't win the race and start the download itself.
    ASSERT_TRUE(runUntil([&] { return m_server.gate().waiting() == 1; }));
    EXPECT_TRUE(first->isPreparing());
    second->prepareAsyncWithFeedbackAndForced(b.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return b.ended(); }));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"start", "cancel"}));
    m_server.gate().open();
    ASSERT_TRUE(runUntil([&] { return a.ended(); }));
    EXPECT_EQ(a.calls, (std::vector<std::string>{"start", "finish"}));
    // The second creative is ready although its own attempt was cancelled, because readiness comes
    // from the shared image handler.
    EXPECT_TRUE(first->isReady() && second->isReady());
    EXPECT_EQ(text(second->backgroundImageData()), "bytes of held");
    EXPECT_FALSE(second->overlayImageData());
    EXPECT_EQ(hits("held"), 1);

    // Ready means never again, even forced.
    Outcomes forced;
    second->prepareAsyncWithFeedbackAndForced(forced.feedback(), true);
    ASSERT_TRUE(runUntil([&] { return forced.ended(); }));
    EXPECT_EQ(forced.calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_EQ(hits("held"), 1);
}

TEST_F(Y4PromoCreativeImageHandlerTest, BackgroundAndOverlayJoinIntoOneOutcome) {
    struct Case {
        std::string background, overlay;
        std::vector<std::string> calls;
        bool ready;
    };
    // The pool outlives the loop, so the images that must load have names of their own. The third
    // case meets the "missing" handler that the second left done and failed; the one error heard
    // is the background's.
    const Case cases[] = {
        {"bg", "ov", {"start", "finish"}, true},
        {"bg2", "missing", {"start", "error:Image download HTTP status"}, false},
        {"empty", "missing", {"start", "error:Downloaded zero data"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background + "+" + c.overlay);
        auto handler = creative(c.background, c.overlay);
        ASSERT_TRUE(handler->shouldUseOverlayImage());
        Outcomes out;
        handler->prepareAsyncWithFeedbackAndForced(out.feedback(), false);
        // Waits for the images as well as the feedback, so the state checks below don't depend on
        // which comes first.
        ASSERT_TRUE(runUntil([&] { return handler->isDone() && out.ended(); }));
        pf::RunLoop::main().runUntil([] { return false; }, 0.05); // a second end would show up now
        EXPECT_EQ(out.calls, c.calls);
        EXPECT_EQ(handler->isReady(), c.ready);
        EXPECT_FALSE(handler->isPreparing());
    }
    // The overlay is busy for another creative: the join ends in a cancel.
    auto other = creative("held");
    // The background is its own and free, but the overlay handler is the one the other creative
    // keeps busy at the gate.
    auto joined = creative("bg3", "held");
    Outcomes holder, out;
    other->prepareAsyncWithFeedbackAndForced(holder.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return m_server.gate().waiting() == 1; }));
    joined->prepareAsyncWithFeedbackAndForced(out.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return out.ended(); }));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"start", "cancel"}));
    m_server.gate().open();
    ASSERT_TRUE(runUntil([&] { return holder.ended(); }));
    // Ready despite the cancel: the background was loaded by its own attempt, the overlay by the
    // other creative's.
    EXPECT_TRUE(joined->isReady());
}

// A failed image counts as done, so an unforced attempt is refused without a request and hits stay
// at 1. Force gets past done but not past ready; the server answers 404 again, which makes 2 hits
// and a second error.
TEST_F(Y4PromoCreativeImageHandlerTest, FailedImageIsPreparedAgainOnlyWhenForced) {
    auto handler = creative("missing");
    Outcomes first, unforced, forced;
    handler->prepareAsyncWithFeedbackAndForced(first.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return first.ended(); }));
    EXPECT_TRUE(handler->isDone());
    EXPECT_FALSE(handler->canPrepare(false));
    handler->prepareAsyncWithFeedbackAndForced(unforced.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return unforced.ended(); }));
    EXPECT_EQ(unforced.calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_EQ(hits("missing"), 1);
    handler->prepareAsyncWithFeedbackAndForced(forced.feedback(), true);
    ASSERT_TRUE(runUntil([&] { return forced.ended(); }));
    EXPECT_EQ(forced.calls, (std::vector<std::string>{"start", "error:Image download HTTP status"}));
    EXPECT_EQ(hits("missing"), 2);
}

TEST_F(Y4PromoCreativeImageHandlerTest, ButtonHandler) {
    auto data = std::make_shared<Y4ManualNewsCreativeData>();
    data->setButtonImageUrl(url("button"));
    auto button = std::make_shared<Y4ManualNewsButtonHandler>(data, m_pool, m_cacheDir);
    Outcomes out;
    button->prepareAsyncWithFeedbackAndForced(out.feedback(), false);
    ASSERT_TRUE(runUntil([&] { return out.ended(); }));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(text(button->buttonImageData()), "bytes of button");
    // Force doesn't help once the image is there.
    EXPECT_FALSE(button->canPrepare(true));

    // No image to show: never ready, and a forced try says why.
    auto noImage = std::make_shared<Y4ManualNewsCreativeData>();
    noImage->setButtonImageUrl("");
    auto empty = std::make_shared<Y4ManualNewsButtonHandler>(noImage, m_pool, m_cacheDir);
    // With an empty URL there is nothing to wait for, so the handler is done before any attempt,
    // and code waiting for it isn't held up.
    EXPECT_TRUE(empty->isDone());
    EXPECT_FALSE(empty->canPrepare(false));
    Outcomes refused;
    // Unforced, it would be refused as already done; force gets it as far as the URL check, whose
    // error names the reason.
    empty->prepareAsyncWithFeedbackAndForced(refused.feedback(), true);
    ASSERT_TRUE(runUntil([&] { return refused.ended(); }));
    EXPECT_EQ(refused.calls, (std::vector<std::string>{"start", "error:Error button image url is empty"}));
}

// Each call has one bad argument and otherwise usable ones, so the exception can be put down to
// that argument: an empty directory, an empty URL, a null cache pool or null creative data.
TEST_F(Y4PromoCreativeImageHandlerTest, Preconditions) {
    auto cachePool = std::make_shared<Y4PromoCreativeImageCachePool>();
    EXPECT_THROW(Y4PromoCreativeImageHandler("", cachePool, "http://x"), std::invalid_argument);
    EXPECT_THROW(Y4PromoCreativeImageHandler("/d", cachePool, ""), std::invalid_argument);
    EXPECT_THROW(Y4PromoCreativeImageHandler("/d", nullptr, "http://x"), std::invalid_argument);
    EXPECT_THROW(Y4PromoCreativeImageCache(""), std::invalid_argument);
    EXPECT_THROW(Y4NewsCreativeHandler(nullptr, m_pool, m_cacheDir), std::invalid_argument);
}

} // namespace
