// A transfer that blocks its worker thread is ended at once by the process's end (or by a cancel),
// whatever its peer does, and none starts afterwards.
#include "Platform/Net/BlockingTransfers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Platform/Core/ExitHooks.h"

#include "Platform/Net/BlockingFetch.h"
#include "support/LocalHttpServer.h"
#include "support/SilentResolver.h"
#include "support/TestEnv.h"

namespace {

class BlockingTransfersTest : public corvo::test::TestEnv {};

TEST_F(BlockingTransfersTest, ACancelEndsTheTransfersInFlightAtOnceAndRefusesLaterOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* server = new corvo::test::LocalHttpServer();
            std::atomic<int> arrived{0};
            // The peer never answers: only the cancel can end the transfers.
            server->server().Get("/held", [&](const httplib::Request&, httplib::Response&) {
                ++arrived;
                server->gate().wait();
            });
            server->start();
            std::atomic<int> failed{0};
            std::vector<std::thread> workers;
            for (int i = 0; i < 3; ++i)
                workers.emplace_back([&] {
                    pf::BlockingFetchOptions options;
                    options.timeout = 60;
                    failed += pf::fetchBlocking(server->url("/held"), options).error.has_value();
                });
            while (arrived < 3)
                std::this_thread::yield();
            const auto start = std::chrono::steady_clock::now();
            pf::cancelBlockingTransfers(10);
            for (auto& w : workers)
                w.join();
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const bool refused = pf::fetchBlocking(server->url("/held"), {}).error.has_value();
            std::exit(failed == 3 && refused && took < 5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The transfer's thread would otherwise wait with the resolver, which gives up only after its
// time-outs (30 s three times over), and the process would go on to its end under it.
TEST_F(BlockingTransfersTest, TheProcesssEndEndsATransferWhoseNameLookupHangs) {
    using corvo::test::SilentResolver;
    if (SilentResolver::inChild()) {
        SilentResolver::catchSignals();
        std::thread([] {
            pf::BlockingFetchOptions options;
            options.timeout = 600;
            pf::fetchBlocking(std::string("http://") + SilentResolver::kHost + "/vast.xml", options);
        }).detach();
        SilentResolver::waitForSignal();
        pf::runExitHooks();
        // The hook is to return only once the transfer is over, whatever its thread does after.
        std::_Exit(pf::blockingTransfersInFlight() == 0 ? 0 : 3);
    }
    const auto run = SilentResolver::runThisTestAndTerminate(home());
    CORVO_EXPECT_CHILD_ENDED_AT_ONCE(run, "the transfer had not ended when the process's end went on\n");
}

} // namespace
