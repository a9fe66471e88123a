/*
 * Filters messages by level and passes them to the installed sink, or to standard error when there
 * is none. One mutex guards the sink, the threshold and the keys already warned about, and it is
 * held just long enough to read or change them.
 */
#include "Platform/Core/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace pf {
namespace {
std::mutex g_logMutex;
Log::Sink g_sink;
LogLevel g_min = LogLevel::Info;
std::set<std::string> g_once;
const char* levelName(LogLevel l) {
    switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "";
}
} // namespace

void Log::write(LogLevel level, const std::string& message) {
    // Copied under the lock and called after it is released, so a sink may itself log or install
    // another sink without deadlocking.
    Sink sink;
    {
        std::lock_guard lock(g_logMutex);
        if (level < g_min)
            return;
        sink = g_sink;
    }
    if (sink)
        sink(level, message);
    else
        std::fprintf(stderr, "[%s] %s\n", levelName(level), message.c_str());
}

void Log::warningOnce(const std::string& key, const std::string& message) {
    {
        std::lock_guard lock(g_logMutex);
        if (!g_once.insert(key).second)
            return;
    }
    warning(message);
}

void Log::setSink(Sink sink) {
    std::lock_guard lock(g_logMutex);
    g_sink = std::move(sink);
}

void Log::setMinimumLevel(LogLevel level) {
    std::lock_guard lock(g_logMutex);
    g_min = level;
}

void Log::resetOnceKeys() {
    std::lock_guard lock(g_logMutex);
    g_once.clear();
}

} // namespace pf
