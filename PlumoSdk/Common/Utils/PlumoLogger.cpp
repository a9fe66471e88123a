/*
 * Sends debug and normal lines through log() to both the platform log and a file, while errors go
 * to the platform log alone. The file is opened by the first line that needs it and stays open
 * until cleanup(). One mutex guards the shared handle; the debug flag is atomic and needs no lock.
 */
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"

namespace {
std::atomic<bool> g_debug{false};
std::mutex g_fileMutex;
std::FILE* g_file = nullptr;
} // namespace

bool PlumoLogger::isDebugEnabled() {
    return g_debug.load();
}
void PlumoLogger::setDebugEnabled(bool enabled) {
    g_debug.store(enabled);
}

void PlumoLogger::debug(const std::string& message) {
    if (g_debug.load())
        log(message);
}

void PlumoLogger::normal(const std::string& message) {
    log(message);
}

void PlumoLogger::error(const std::optional<pf::Error>& error, const std::string& message) {
    pf::Log::error(message + " -- " + (error ? error->description() : std::string("(null)")));
}

void PlumoLogger::logDealloc(const char* className, const void* object) {
    // Leaves before the address is formatted, so the call costs little while debugging is off.
    if (!g_debug.load())
        return;
    char address[32];
    std::snprintf(address, sizeof address, "%p", object);
    debug(std::string("Dealloc <") + className + ": " + address + ">");
}

void PlumoLogger::log(const std::string& message) {
    pf::Log::info(message);
    LogToFile(message);
}

std::string PlumoLogger::logStorePath() {
    return pf::joinPath(pf::Sandbox::documentsPath(), "PlumoAppLogs");
}

std::string PlumoLogger::formatTimestamp(double secondsSince1970) {
    // Floor, not truncation, keeps the fraction from going negative before 1970: -0.25 gives whole
    // -1 and 750 ms.
    const double whole = std::floor(secondsSince1970);
    const time_t t = static_cast<time_t>(whole);
    int millis = static_cast<int>((secondsSince1970 - whole) * 1000.0);
    // A tiny negative time such as -1e-20 makes the difference round to 1.0, hence 1000 ms; the
    // cap keeps three digits.
    if (millis > 999)
        millis = 999;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 has 124 and 2, and prints as
    // "24/05/03".
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d.%03d", tm.tm_year % 100, tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

void PlumoLogger::LogToFile(const std::string& message) {
    std::lock_guard lock(g_fileMutex);
    // When opening fails the handle stays null, so this line is lost to the file and the next one
    // tries again.
    if (!g_file) {
        const std::string folder = logStorePath();
        if (!pf::isDirectory(folder) && !pf::createDirectories(folder))
            return;
        const std::string path = pf::joinPath(folder, "plumo.log");
        // Must be asked before the open, after which the file exists and the heading would never
        // be written.
        const bool fresh = !pf::fileExists(path);
        // The log is the user's alone whatever the host's umask, and a regular file of its own only.
        const int fd = pf::openFileInPlace(path, O_APPEND);
        if (fd < 0)
            return;
        g_file = ::fdopen(fd, "ab");
        // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on
        // failure must it be closed here.
        if (!g_file) {
            ::close(fd);
            return;
        }
        if (fresh)
            std::fputs("PlumoLogging started\n", g_file);
    }
    const std::string line = formatTimestamp(pf::Date::now().timeIntervalSince1970()) + ":\t" + message + "\n";
    std::fwrite(line.data(), 1, line.size(), g_file);
    // Hands each line to the system at once, so a crash of the process does not lose it in the
    // stream's buffer.
    std::fflush(g_file);
}

void PlumoLogger::cleanup() {
    std::lock_guard lock(g_fileMutex);
    if (g_file) {
        std::fclose(g_file);
        // Cleared under the same lock, since LogToFile takes a non-null handle as open.
        g_file = nullptr;
    }
}
