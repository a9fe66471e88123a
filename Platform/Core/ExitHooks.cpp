#include "Platform/Core/ExitHooks.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace pf {

namespace {
std::mutex& exitHooksMutex() {
    // Never destroyed: exit's own handlers still reach it after the statics have gone.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<std::function<void()>>& exitHooksList() {
    static auto* hooks = new std::vector<std::function<void()>>;
    return *hooks;
}

bool g_exitHooksRegistered = false;

void exitHooksRunAtExit() {
    runExitHooks();
}
} // namespace

void addExitHook(std::function<void()> hook) {
    if (!hook)
        return;
    std::lock_guard lock(exitHooksMutex());
    exitHooksList().push_back(std::move(hook));
    if (!g_exitHooksRegistered) {
        g_exitHooksRegistered = true;
        std::atexit(exitHooksRunAtExit);
    }
}

void runExitHooks() {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(exitHooksMutex());
        hooks.swap(exitHooksList());
    }
    // Newest first: what started last may lean on what started before it.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
}

void keepExitHooksAheadOfLibraries() {
    std::lock_guard lock(exitHooksMutex());
    // A handler registered twice runs twice; the hooks themselves run once whichever comes first.
    g_exitHooksRegistered = true;
    std::atexit(exitHooksRunAtExit);
}

} // namespace pf
