#include "Platform/Core/BackgroundWork.h"

#include <atomic>

#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {
std::atomic<std::int64_t> g_pending{0};
} // namespace

void BackgroundWork::begin() {
    g_pending.fetch_add(1);
}

void BackgroundWork::end() {
    // A runner waiting on the main loop for the last task hears of it at once.
    if (g_pending.fetch_sub(1) == 1)
        RunLoop::main().wake();
}

std::int64_t BackgroundWork::pending() {
    return g_pending.load();
}

} // namespace pf
