#include "Platform/Core/DispatchQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "Platform/Core/BackgroundWork.h"
#include "tests/support/SlowBuild.h"

namespace {

// A static of the program: destroyed at exit, it says so.
struct DispatchQueueTestWitness {
    std::atomic<bool> alive{true};
    ~DispatchQueueTestWitness() { alive = false; }
};

// How long a child's step may take to begin before it counts as stuck: far past any machine's load.
const auto kDispatchQueueTestStuck = std::chrono::duration<double>(30 * corvo::test::kSlowBuildFactor);

// The program quits while a task runs on a global queue, a thread of runOnNewThread or a serial queue
// nobody destroys; the task goes on once exit is under way, watches a static made before the queue
// for a while and ends its count. Exit waits for the task before it destroys that static, so the child
// exits 0 (a crash, a sanitizer report or the task seeing the static go fail it). A task queued behind
// it on the serial queue is dropped, not run (running it would end the child with 4). In the cases
// "AtThreadEnd" the task itself returns at once and the watching is the clean-up its thread runs as it
// ends, after the queue's own loop (as TLS libraries free their per-thread state): exit waits for that
// as well.
enum class DispatchQueueExitThread { GlobalQueue, NewThread, SerialQueue };

struct DispatchQueueExitCase {
    const char* name;
    DispatchQueueExitThread thread;
    bool atThreadEnd = false;
};

class DispatchQueueExitTest : public ::testing::TestWithParam<DispatchQueueExitCase> {};

std::atomic<bool> g_dispatchQueueExitTestExiting{false};
std::atomic<bool> g_dispatchQueueExitTestTaskDone{false};

// Destroyed last of the child's statics, it gives a task left running the time to see them go.
struct DispatchQueueExitTestLastOut {
    ~DispatchQueueExitTestLastOut() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2) * corvo::test::kSlowBuildFactor;
        while (!g_dispatchQueueExitTestTaskDone && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
};

DispatchQueueTestWitness* g_dispatchQueueExitTestWitness = nullptr;

// What the task watches: from exit's start, for a while, the static must stay.
void dispatchQueueExitTestWatch() {
    const auto stuck = std::chrono::steady_clock::now() + kDispatchQueueTestStuck;
    while (!g_dispatchQueueExitTestExiting)
        if (std::chrono::steady_clock::now() > stuck)
            _exit(5); // exit never began: the program waits for this very clean-up
        else
            std::this_thread::yield();
    // Statics go within microseconds of exit's start when nothing holds them back.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        if (!g_dispatchQueueExitTestWitness->alive)
            _exit(3);
    g_dispatchQueueExitTestTaskDone = true;
}

// The clean-up a thread runs as it ends, once armed.
struct DispatchQueueExitTestThreadEnd {
    bool armed = false;
    ~DispatchQueueExitTestThreadEnd() {
        if (armed)
            dispatchQueueExitTestWatch();
    }
};
thread_local DispatchQueueExitTestThreadEnd t_dispatchQueueExitTestThreadEnd;

TEST_P(DispatchQueueExitTest, ExitWaitsForTheRunningTask) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own: queues and all start fresh
    const auto thread = GetParam().thread;
    const bool atThreadEnd = GetParam().atThreadEnd;
    EXPECT_EXIT(
        {
            static DispatchQueueExitTestLastOut s_lastOut;
            static DispatchQueueTestWitness s_witness;
            g_dispatchQueueExitTestWitness = &s_witness;
            std::atomic<bool> started{false};
            auto task = [&] { // the child never leaves this block
                if (atThreadEnd) {
                    t_dispatchQueueExitTestThreadEnd.armed = true;
                    started = true;
                    return;
                }
                started = true;
                dispatchQueueExitTestWatch();
            };
            if (thread == DispatchQueueExitThread::GlobalQueue) {
                pf::DispatchQueue::global().async(task);
            } else if (thread == DispatchQueueExitThread::NewThread) {
                pf::runOnNewThread(task);
            } else {
                // Reachable for the whole run and never destroyed, as a queue its owner leaks.
                static auto* s_queue = new std::shared_ptr<pf::DispatchQueue>(pf::DispatchQueue::serial("exit"));
                (*s_queue)->async(task);
                if (!atThreadEnd)
                    (*s_queue)->async([] { _exit(4); });
            }
            const auto stuck = std::chrono::steady_clock::now() + kDispatchQueueTestStuck;
            while (!started)
                if (std::chrono::steady_clock::now() > stuck)
                    _exit(6);
                else
                    std::this_thread::yield();
            // Registered after the queues' own stop, so it runs first: the task resumes as exit begins.
            std::atexit([] { g_dispatchQueueExitTestExiting = true; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Threads, DispatchQueueExitTest,
    ::testing::Values(DispatchQueueExitCase{"GlobalQueue", DispatchQueueExitThread::GlobalQueue},
                      DispatchQueueExitCase{"NewThread", DispatchQueueExitThread::NewThread},
                      DispatchQueueExitCase{"SerialQueue", DispatchQueueExitThread::SerialQueue},
                      DispatchQueueExitCase{"GlobalQueueAtThreadEnd", DispatchQueueExitThread::GlobalQueue, true},
                      DispatchQueueExitCase{"NewThreadAtThreadEnd", DispatchQueueExitThread::NewThread, true},
                      DispatchQueueExitCase{"SerialQueueAtThreadEnd", DispatchQueueExitThread::SerialQueue, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A clean-up that never ends (for the test's while) holds exit up for its bound, not for ever: the
// thread is left behind and the program ends.
struct DispatchQueueExitTestEndlessCleanUp {
    bool armed = false;
    ~DispatchQueueExitTestEndlessCleanUp() {
        if (!armed)
            return;
        static auto* mutex = new std::mutex();
        static auto* never = new std::condition_variable();
        std::unique_lock lock(*mutex);
        never->wait_for(lock, kDispatchQueueTestStuck, [] { return false; });
        _exit(7); // exit waited for it all along
    }
};
thread_local DispatchQueueExitTestEndlessCleanUp t_dispatchQueueExitTestEndlessCleanUp;

class DispatchQueueExitBoundTest : public ::testing::TestWithParam<DispatchQueueExitCase> {};

TEST_P(DispatchQueueExitBoundTest, ExitLeavesBehindACleanUpThatOutlastsItsWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto thread = GetParam().thread;
    EXPECT_EXIT(
        {
            static std::atomic<bool> s_armed{false};
            const auto arm = [] {
                t_dispatchQueueExitTestEndlessCleanUp.armed = true;
                s_armed = true;
            };
            if (thread == DispatchQueueExitThread::GlobalQueue)
                pf::DispatchQueue::global().async(arm); // its worker leaves its loop at exit
            else
                pf::runOnNewThread(arm);
            const auto stuck = std::chrono::steady_clock::now() + kDispatchQueueTestStuck;
            while (!s_armed)
                if (std::chrono::steady_clock::now() > stuck)
                    _exit(6);
                else
                    std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Threads, DispatchQueueExitBoundTest,
                         ::testing::Values(DispatchQueueExitCase{"GlobalQueue", DispatchQueueExitThread::GlobalQueue},
                                           DispatchQueueExitCase{"NewThread", DispatchQueueExitThread::NewThread}),
                         [](const auto& info) { return std::string(info.param.name); });

// Global tasks that never return (for the test's while) hold exit up for the global queues' bound, and
// are left behind: a serial queue's thread that ends later in the exit is still joined, so its
// clean-up ends before the statics go (the child ends 3 when it sees them go).
TEST(DispatchQueueExitStuckTaskTest, AThreadEndingAfterAGlobalTaskWasLeftBehindIsStillJoined) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Every worker stuck, on one processor where exit's thread gives way to any other: the
            // joiner, already started, runs the moment a worker is handed to it, as on a busy machine.
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            sched_setaffinity(0, sizeof one, &one);
            static DispatchQueueExitTestLastOut s_lastOut;
            static DispatchQueueTestWitness s_witness;
            g_dispatchQueueExitTestWitness = &s_witness;
            // Made first, so its threads' stop runs after the global queues' stop.
            static auto* s_queue = new std::shared_ptr<pf::DispatchQueue>(pf::DispatchQueue::serial("exit"));
            static std::atomic<bool> s_armed{false};
            (*s_queue)->async([] {
                t_dispatchQueueExitTestThreadEnd.armed = true;
                s_armed = true;
            });
            // A thread that ended earlier, as in any run, has started the joiner.
            static std::atomic<bool> s_ran{false};
            pf::runOnNewThread([] { s_ran = true; });
            static std::atomic<unsigned> s_stuck{0};
            const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
            for (unsigned i = 0; i < workers; ++i)
                pf::DispatchQueue::global().async([] {
                    static auto* mutex = new std::mutex();
                    static auto* never = new std::condition_variable();
                    ++s_stuck;
                    std::unique_lock lock(*mutex);
                    never->wait_for(lock, kDispatchQueueTestStuck, [] { return false; });
                    _exit(8); // exit waited for it all along
                });
            const auto stuck = std::chrono::steady_clock::now() + kDispatchQueueTestStuck;
            while (!s_armed || !s_ran || s_stuck < workers)
                if (std::chrono::steady_clock::now() > stuck)
                    _exit(6);
                else
                    std::this_thread::yield();
            std::atexit([] {
                g_dispatchQueueExitTestExiting = true;
                sched_param idle{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A thread's end-of-thread clean-up that, once armed, waits for the next thread's start to have
// returned (for a while: a start that waits for it instead shows as a clean-up that waited in vain).
struct DispatchQueueStartTestCleanUp {
    std::mutex mutex;
    std::condition_variable changed;
    bool begun = false;
    bool nextStartReturned = false;
    bool waitedInVain = false;
};
DispatchQueueStartTestCleanUp* g_dispatchQueueStartTestCleanUp = nullptr;

struct DispatchQueueStartTestThreadEnd {
    bool armed = false;
    ~DispatchQueueStartTestThreadEnd() {
        if (!armed)
            return;
        auto& cleanUp = *g_dispatchQueueStartTestCleanUp;
        std::unique_lock lock(cleanUp.mutex);
        cleanUp.begun = true;
        cleanUp.changed.notify_all();
        cleanUp.waitedInVain = !cleanUp.changed.wait_for(lock, std::chrono::seconds(2) * corvo::test::kSlowBuildFactor,
                                                         [&] { return cleanUp.nextStartReturned; });
    }
};
thread_local DispatchQueueStartTestThreadEnd t_dispatchQueueStartTestThreadEnd;

enum class DispatchQueueStartThread { NewThread, SerialQueue };

struct DispatchQueueStartCase {
    const char* name;
    DispatchQueueStartThread ended;   // the thread whose clean-up runs
    DispatchQueueStartThread started; // the start made meanwhile
};

class DispatchQueueStartTest : public ::testing::TestWithParam<DispatchQueueStartCase> {};

// A thread has left its loop and runs its clean-up when another thread starts: the start returns at
// once, whatever that clean-up waits for.
TEST_P(DispatchQueueStartTest, StartDoesNotWaitForAnEndedThreadsCleanUp) {
    // Never destroyed: the clean-up may outlive the test when it fails.
    auto* cleanUp = new DispatchQueueStartTestCleanUp();
    g_dispatchQueueStartTestCleanUp = cleanUp;
    const auto arm = [] { t_dispatchQueueStartTestThreadEnd.armed = true; };
    if (GetParam().ended == DispatchQueueStartThread::NewThread) {
        pf::runOnNewThread(arm);
    } else {
        auto queue = pf::DispatchQueue::serial("ended");
        queue->async(arm);
        queue.reset(); // its worker leaves its loop before this returns
    }
    {
        std::unique_lock lock(cleanUp->mutex);
        ASSERT_TRUE(cleanUp->changed.wait_for(lock, kDispatchQueueTestStuck, [&] { return cleanUp->begun; }));
    }
    if (GetParam().started == DispatchQueueStartThread::NewThread)
        pf::runOnNewThread([] {});
    else
        pf::DispatchQueue::serial("started").reset();
    std::lock_guard lock(cleanUp->mutex);
    cleanUp->nextStartReturned = true;
    cleanUp->changed.notify_all();
    EXPECT_FALSE(cleanUp->waitedInVain);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, DispatchQueueStartTest,
    ::testing::Values(DispatchQueueStartCase{"NewThread", DispatchQueueStartThread::NewThread,
                                             DispatchQueueStartThread::NewThread},
                      DispatchQueueStartCase{"SerialQueue", DispatchQueueStartThread::SerialQueue,
                                             DispatchQueueStartThread::SerialQueue},
                      DispatchQueueStartCase{"NewThreadThenSerialQueue", DispatchQueueStartThread::NewThread,
                                             DispatchQueueStartThread::SerialQueue},
                      DispatchQueueStartCase{"SerialQueueThenNewThread", DispatchQueueStartThread::SerialQueue,
                                             DispatchQueueStartThread::NewThread}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
