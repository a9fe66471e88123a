#pragma once
// The ads library's diagnostic log: time-stamped lines appended to "Y4AdLogs/ad.log" in the documents
// folder and echoed to the system log, only while ad logging is switched on (off by default, so no
// file is made). Class operations; safe from any thread: one lock serialises opening and every write.
#include <string>

class Y4AdLogSystem {
public:
    static std::string logFilePath();
    // Written whatever the level while logging is on.
    static void logToFile(const std::string& text);
    static void logToFileWithFormat(const std::string& text) { logToFile(text); }
    // Written when the level is at least 1, 2 or 3.
    static void logError(const std::string& text);
    static void logWarning(const std::string& text);
    static void logInfo(const std::string& text);
    static void cleanup();

    // Tests only: as in a new process (the next write appends a new cold-start block).
    static void resetForTests();
};
