#pragma once
// The levelled logger of the rich-media ad kit: each line carries a tag naming its source and goes
// to the process log. The level starts at none, so the kit writes nothing unless a developer raises
// it. Class operations; any thread (the level is one atomic process-wide value).
#include <string>

class Y4QXLogger {
public:
    enum Level { kLevelNone = 0, kLevelError = 1, kLevelWarning = 2, kLevelInfo = 3, kLevelDebug = 4 };

    static void setLogLevel(int level);
    static int logLevel();

    static void errorWithMessage(const std::string& tag, const std::string& message);
    static void warningWithMessage(const std::string& tag, const std::string& message);
    static void infoWithMessage(const std::string& tag, const std::string& message);
    static void debugWithMessage(const std::string& tag, const std::string& message);
};
