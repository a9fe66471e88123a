#pragma once
// Process log. Writes to standard error unless a sink is installed (tests capture it, the
// shipped app discards it). Secrets must never be passed here.
#include <functional>
#include <string>

namespace pf {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void write(LogLevel level, const std::string& message);
    static void debug(const std::string& m) { write(LogLevel::Debug, m); }
    static void info(const std::string& m) { write(LogLevel::Info, m); }
    static void warning(const std::string& m) { write(LogLevel::Warning, m); }
    static void error(const std::string& m) { write(LogLevel::Error, m); }
    // Logs a warning the first time a key is seen, so a bad file read on every frame logs once.
    static void warningOnce(const std::string& key, const std::string& message);
    static void setSink(Sink sink); // empty: back to standard error
    static void setMinimumLevel(LogLevel level);
    static void resetOnceKeys();
};

} // namespace pf
