#include "Y4Marketing/Classes/Utils/Y4LogSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

struct LogState {
    std::recursive_mutex lock;
    bool closedForGood = false;
    std::unique_ptr<std::ofstream> file;
};

LogState& logSystemState() {
    static LogState s;
    return s;
}

} // namespace

std::string Y4LogSystem::timeStamp(double unix) {
    const double whole = std::floor(unix);
    // Cut, not rounded: x.9996 s stays in second x. The small allowance absorbs the binary error
    // of a fraction such as .123 (far below a microsecond at today's dates).
    const int millis = std::min(999, static_cast<int>(std::floor((unix - whole) * 1000.0 + 1e-3)));
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d.%03d", tm.tm_year % 100, tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

namespace {

bool openLog(LogState& s) {
    s.file = Y4LogSystem::openAppendingLog(Y4LogSystem::logStorePath(), "app.log");
    return s.file != nullptr;
}

} // namespace

std::unique_ptr<std::ofstream> Y4LogSystem::openAppendingLog(const std::string& folder, const std::string& fileName) {
    if (!pf::isDirectory(folder) && !pf::createDirectories(folder))
        return nullptr;
    const std::string path = pf::joinPath(folder, fileName);
    if (!pf::fileExists(path) && !pf::writeFileAtomically(path, std::string("Y4Logging started\n")))
        return nullptr;
    // Appended to as the user's own file, never through a link or a second name; the stream opens the file
    // so checked, not whatever the name holds by then.
    const int fd = pf::openFileInPlace(path, O_APPEND);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<std::ofstream>(pf::reopeningPath(fd), std::ios::binary | std::ios::app);
    ::close(fd);
    if (!*file)
        return nullptr;
    return file;
}

std::string Y4LogSystem::logStorePath() {
    return Y4Utils::documentsPath("Y4AppLogs");
}

void Y4LogSystem::LogToFileWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (size > 0) {
        message.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    LogToFile(message);
}

void Y4LogSystem::LogToFile(const std::string& message) {
    auto& s = logSystemState();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.closedForGood)
        return;
    pf::Log::info(message);
    // A log that cannot be opened keeps echoing; the next entry tries again.
    if (!s.file && !openLog(s))
        return;
    *s.file << timeStamp(pf::Date::now().timeIntervalSince1970()) << ":\t" << message << "\n";
    s.file->flush();
}

void Y4LogSystem::cleanup() {
    auto& s = logSystemState();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.file.reset();
    s.closedForGood = true;
}

void Y4LogSystem::resetForTests() {
    auto& s = logSystemState();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.file.reset();
    s.closedForGood = false;
}
