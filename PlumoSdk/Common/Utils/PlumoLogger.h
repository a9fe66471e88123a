#pragma once
// The SDK's own logger: lines go to the process console and are appended to "plumo.log" in the
// documents folder "PlumoAppLogs", each stamped "yy/dd/MM HH:mm:ss.SSS:\t". Debug lines only
// while the process-wide debug flag is on; error lines reach the console only. Callable from any
// thread; file writes and cleanup() take one lock, so lines never interleave. Never fails towards
// the caller. API keys and other secrets must never be passed here.
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

class PlumoLogger {
public:
    static bool isDebugEnabled();
    static void setDebugEnabled(bool enabled);

    static void debug(const std::string& message);
    static void normal(const std::string& message);
    static void error(const std::optional<pf::Error>& error, const std::string& message);
    // "Dealloc <Class: 0x...>" at debug level.
    static void logDealloc(const char* className, const void* object);

    static void log(const std::string& message);
    static void LogToFile(const std::string& message);
    static std::string logStorePath();
    // Closes the file; the next line opens it again and appends.
    static void cleanup();
    // The time stamp of a line for a date, as the file writes it.
    static std::string formatTimestamp(double secondsSince1970);
};
