/*
 * Checks which images a news preparer fetches under each strategy, when it reports being done, and
 * how the button images are prepared. The server counts the requests for each image name, and that
 * count is the main evidence: a name listed twice was fetched twice, a name absent was never asked
 * for. A preparer is started once, optionally told later that the news is being opened or that one
 * creative is being shown, and settled before the counts are read. The server threads and the main
 * thread share the counts and the flag for the first image under one mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonsPreparer.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsPreparer.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

using nlohmann::json;

// Serves and counts images, and can hold back the second creative's image so that the order of
// arrival is fixed.
class Y4NewsPreparerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Get(R"(/img/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            {
                std::unique_lock lock(m_mutex);
                // Counted before the possible wait, so an image still held back already appears as
                // fetched.
                ++m_hits[name];
                // Which creatives a pass starts depends on which image comes back first; the second
                // waits for the first to be done where the strategy is done with the first.
                if (m_holdSecond && name.size() > 1 && name.back() == '2')
                    m_firstDoneChanged.wait_for(lock, std::chrono::seconds(10) * corvo::test::kSlowBuildFactor,
                                                [this] { return m_firstDone; });
            }
            res.set_content("png", "image/png");
        });
        m_server.start();
        m_pool = std::make_shared<Y4PromoCreativeImageHandlerPool>();
        m_pool->setCachePool(std::make_shared<Y4PromoCreativeImageCachePool>());
        // The notification may arrive on another thread than the one reading the count, hence the
        // atomic counter.
        pf::NotificationCenter::defaultCenter().addObserver(this, "Y4NewsPreparerDoneLoading", nullptr,
                                                            [this](const pf::Notification&) { ++m_doneLoading; });
    }
    void TearDown() override {
        // The handlers use the fixture's mutex and counts, so the server has to stop before these
        // are destroyed.
        m_server.stop();
        pf::NotificationCenter::defaultCenter().removeObserver(this);
        TestEnv::TearDown();
    }

    // A manual news of three creatives named <prefix>1..3 with the strategy; the second advertises an
    // installed app when asked.
    std::shared_ptr<Y4NewsData> news(const std::string& strategy, const std::string& prefix) {
        json cs = json::array();
        for (int i = 1; i <= 3; ++i) {
            const auto name = prefix + std::to_string(i);
            cs.push_back({{"id", name},
                          {"ts", 1},
                          {"bIU", m_server.url("/img/" + name)},
                          {"cU", "http://c"},
                          {"btIU", m_server.url("/img/btn" + name)}});
        }
        Y4ManualNewsDataParser parser;
        return parser.parseData({{"cs", cs}, {"pS", strategy}});
    }
    // Repeats a name as many times as it was requested, so an image fetched twice fails a
    // comparison with a list naming it once. The map keeps the names sorted, so expected lists
    // must be in that order too.
    std::vector<std::string> fetched() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& [name, count] : m_hits)
            for (int i = 0; i < count; ++i)
                out.push_back(name);
        return out;
    }
    // Lets every started preparation end.
    static void settle(const Y4NewsPreparer& preparer) {
        // The count can touch zero between two steps, when one image has ended and its completion
        // hasn't yet started the next. So the loop runs 0.05 s longer and the count is awaited a
        // second time.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return preparer.preparingHandlerCount() == 0; }));
        pf::RunLoop::main().runUntil([] { return false; }, 0.05);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return preparer.preparingHandlerCount() == 0; }));
    }

    corvo::test::LocalHttpServer m_server;
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    // Read by the server threads; change it only under m_mutex.
    bool m_holdSecond = false;
    bool m_firstDone = false;
    std::condition_variable m_firstDoneChanged;
    std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_pool;
    std::atomic<int> m_doneLoading{0};
};

TEST_F(Y4NewsPreparerTest, StrategiesDecideWhatIsFetchedAndWhenTheNewsIsDone) {
    // The lists name images by creative number. "first" starts two images and leaves the third
    // alone for good, "first-then-open" adds the third on opening, and "first-then-all" adds it
    // without waiting for that.
    struct Case {
        std::string strategy;
        bool doneAtOnce;
        std::vector<std::string> beforeOpen, afterOpen;
    };
    const Case cases[] = {
        {"none", true, {}, {}},
        {"all-on-open", true, {}, {"a1", "a2", "a3"}},
        {"first", false, {"a1", "a2"}, {"a1", "a2"}},
        {"first-then-open", false, {"a1", "a2"}, {"a1", "a2", "a3"}},
        {"first-then-all", false, {"a1", "a2", "a3"}, {"a1", "a2", "a3"}},
        {"all", false, {"a1", "a2", "a3"}, {"a1", "a2", "a3"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strategy);
        // The image pool is shared by all cases, so each case needs names of its own; an image
        // already prepared in an earlier case wouldn't be requested again. The first case uses
        // s0a1 to s0a3, the next s1a1 to s1a3.
        const std::string prefix = "s" + std::to_string(n++) + "a";
        // Swaps the letter of a table entry for the prefix of the case: a2 becomes s0a2 in the
        // first one.
        auto rename = [&](std::vector<std::string> names) {
            for (auto& name : names)
                name = prefix + name.substr(1);
            return names;
        };
        {
            std::lock_guard lock(m_mutex);
            m_hits.clear();
            // True for the three strategies whose name begins with "first". The others wait for no
            // image or for all of them; holding the second one until done under "all" would block
            // it until the time limit.
            m_holdSecond = c.strategy.rfind("first", 0) == 0;
            m_firstDone = false;
        }
        auto preparer =
            std::make_shared<Y4NewsPreparer>(news(c.strategy, prefix), nullptr, m_pool, home() + "/promocreatives");
        int done = 0;
        preparer->startPreparingHandlersOnQueue(
            [&] {
                ++done;
                // The flag is set under the mutex before the wake-up, so a handler that is just
                // about to wait can't miss it.
                std::lock_guard lock(m_mutex);
                m_firstDone = true;
                m_firstDoneChanged.notify_all();
            },
            pf::DispatchQueue::main());
        // The loop hasn't run since the start, so a 1 here means that the callback was called
        // inside the start call itself.
        EXPECT_EQ(done, c.doneAtOnce ? 1 : 0);
        settle(*preparer);
        EXPECT_EQ(done, 1) << "done once the images it waits for are in";
        EXPECT_EQ(fetched(), rename(c.beforeOpen));
        preparer->startPreparingHandlersForOpenOnQueue(pf::DispatchQueue::main());
        settle(*preparer);
        EXPECT_EQ(fetched(), rename(c.afterOpen));
        // Opening may fetch more images but must not report done a second time.
        EXPECT_EQ(done, 1);
        // A preparer can be started once. The exception comes even with an empty callback, so it
        // doesn't depend on there being something to call.
        EXPECT_THROW(preparer->startPreparingHandlersOnQueue(nullptr, pf::DispatchQueue::main()), std::logic_error);
    }
    EXPECT_GT(m_doneLoading, 0);
}

TEST_F(Y4NewsPreparerTest, ShownCreativeIsPreparedWhateverTheStrategyAndInstalledAppsGetNoHandler) {
    auto data = news("none", "b");
    // The flag has to be set before the preparer is built, because the handlers are created there
    // and an installed app's creative gets none.
    dynamic_cast<Y4NewsCreativeData&>(*(*data->creatives())[1]).setIsAdvertisedAppInstalled(true);
    auto preparer = std::make_shared<Y4NewsPreparer>(data, std::make_shared<Y4AutoNewsEventReporter>(), m_pool,
                                                     home() + "/promocreatives");
    ASSERT_EQ(preparer->creativeHandlers().size(), 2u);
    // With b2 left out, handler 1 belongs to creative 2: handler positions are not positions in
    // the creatives list.
    EXPECT_EQ(*preparer->creativeHandlers()[1]->creativeData()->identifier(), "b3");
    preparer->startPreparingHandlersOnQueue([] {}, pf::DispatchQueue::main());
    // The strategy "none" fetches nothing by itself, so b3 in the counts can come only from this
    // call.
    preparer->startPreparingHandlerForShowOnQueue(preparer->creativeHandlers()[1], pf::DispatchQueue::main());
    settle(*preparer);
    EXPECT_EQ(fetched(), std::vector<std::string>{"b3"});
    EXPECT_TRUE(preparer->creativeHandlers()[1]->isReady());

    // The buttons: each reported back once it ends, a prepared one at once.
    Y4ManualNewsButtonsPreparer buttons(data, std::make_shared<Y4ManualNewsEventReporter>(), m_pool,
                                        home() + "/promocreatives");
    ASSERT_EQ(buttons.buttonHandlers().size(), 2u);
    // Buttons are looked up by creative and not by position; the installed app's creative yields
    // no button.
    EXPECT_EQ(buttons.getButtonHandler((*data->creatives())[2].get()), buttons.buttonHandlers()[1]);
    EXPECT_FALSE(buttons.getButtonHandler((*data->creatives())[1].get()));
    std::vector<std::string> reported;
    // Adds + for a button that is ready and - for one that ended without being so, so a failed
    // image would show in the comparison.
    const auto record = [&](const std::shared_ptr<Y4ManualNewsButtonHandler>& h) {
        reported.push_back(*h->creativeData()->identifier() + (h->isReady() ? "+" : "-"));
    };
    buttons.startPreparingHandlersOnQueueWithCallback(pf::DispatchQueue::main(), record);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return reported.size() == 2; }));
    // The two images may come back in either order, so the reports are sorted before they are
    // compared.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::string>{"b1+", "b3+"}));
    reported.clear();
    // False says that no new preparation was started. The callback still runs, and before the call
    // returns, as the next check reads its report without running the loop.
    EXPECT_FALSE(buttons.checkAndStartPreparingHandlerWithCallbackWithBoolOnQueue(buttons.buttonHandlers()[0], record,
                                                                                  true, pf::DispatchQueue::main()));
    EXPECT_EQ(reported, std::vector<std::string>{"b1+"});
    // Each button image is there once, so asking again for a prepared button made no second
    // request.
    EXPECT_EQ(fetched(), (std::vector<std::string>{"b3", "btnb1", "btnb3"}));
}

} // namespace
