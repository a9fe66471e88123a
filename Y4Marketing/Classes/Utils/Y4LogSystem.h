#pragma once
// A developer's file log: time-stamped lines appended to "Y4AppLogs/app.log" in the documents folder,
// each echoed to the system log. Class operations; any thread (one lock serialises opening and
// every write). After cleanup the log stays closed for the rest of the process.
#include <fstream>
#include <memory>
#include <string>

class Y4LogSystem {
public:
    static std::string logStorePath();
    // "yy/dd/MM HH:mm:ss.SSS" in the device's time zone (day before month, as the logs have always had it).
    static std::string timeStamp(double unixSeconds);
    // A log file in the folder (both made when missing; a new file starts "Y4Logging started"), open
    // for appending; null when it cannot be made.
    static std::unique_ptr<std::ofstream> openAppendingLog(const std::string& folder, const std::string& fileName);
    static void LogToFile(const std::string& message);
    // printf-style: the formatted text is one entry.
    static void LogToFileWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void cleanup();

    // Tests only: open again, as in a new process.
    static void resetForTests();
};
