/*
 * Filters log lines by a process-wide level and hands those that pass to pf::Log. The four message
 * methods differ only in the level, kit level and mark they give writeLine, which does the check
 * and the formatting.
 */
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

#include <atomic>

#include "Platform/Core/Log.h"

namespace {

// Atomic, so any thread may log while another changes the level. Relaxed order is enough because
// no other data depends on it.
std::atomic<int> s_logLevel{Y4QXLogger::kLevelNone};

const char* levelName(int level) {
    switch (level) {
    case Y4QXLogger::kLevelError:
        return "error";
    case Y4QXLogger::kLevelWarning:
        return "warning";
    case Y4QXLogger::kLevelInfo:
        return "info";
    case Y4QXLogger::kLevelDebug:
        return "debug";
    default:
        return "none";
    }
}

// The kit has its own level; a line it lets through is not filtered again as debug output.
void writeLine(int atLeast, pf::LogLevel pfLevel, const char* mark, const std::string& tag,
               const std::string& message) {
    if (s_logLevel.load(std::memory_order_relaxed) < atLeast)
        return;
    // Tag "Ad" with warning "slow" becomes "Ad: (W) slow".
    pf::Log::write(pfLevel, tag + ": (" + mark + ") " + message);
}

} // namespace

void Y4QXLogger::setLogLevel(int level) {
    // Written directly, past this logger's own threshold, so even a switch to none is announced.
    pf::Log::write(pf::LogLevel::Info, std::string("Vandrel Logger: log level set to ") + levelName(level));
    s_logLevel.store(level, std::memory_order_relaxed);
}

int Y4QXLogger::logLevel() {
    return s_logLevel.load(std::memory_order_relaxed);
}

void Y4QXLogger::errorWithMessage(const std::string& tag, const std::string& message) {
    writeLine(kLevelError, pf::LogLevel::Error, "E", tag, message);
}

void Y4QXLogger::warningWithMessage(const std::string& tag, const std::string& message) {
    writeLine(kLevelWarning, pf::LogLevel::Warning, "W", tag, message);
}

void Y4QXLogger::infoWithMessage(const std::string& tag, const std::string& message) {
    writeLine(kLevelInfo, pf::LogLevel::Info, "I", tag, message);
}

void Y4QXLogger::debugWithMessage(const std::string& tag, const std::string& message) {
    writeLine(kLevelDebug, pf::LogLevel::Info, "D", tag, message);
}
