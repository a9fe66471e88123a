#include "Platform/Core/FileUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pf {

namespace {
constexpr const char* kBackupAttr = "user.corvo.exclude-from-backup";
std::atomic<unsigned> g_tmpCounter{0};
} // namespace

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return out;
}

std::optional<std::string> readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return ss.str();
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size) {
    return writeFileAtomically(path, data, size, 0644);
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode) {
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    const std::string tmp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(g_tmpCounter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return false;
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Keep the flags of the file being replaced.
    const bool excluded = isExcludedFromBackup(path);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (excluded)
        setExcludedFromBackup(path, true);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, text.data(), text.size());
}

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

namespace {
// The pid of a temporary of our own naming, or 0 for any other name.
pid_t temporaryOwner(const std::string& name) {
    const auto mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark == 0)
        return 0;
    const std::string rest = name.substr(mark + 4);
    const auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size())
        return 0;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9'))
            return 0;
    if (dash > 9)
        return 0;
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}
} // namespace

int removeStaleTemporaries(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = temporaryOwner(it->path().filename().string());
        if (pid <= 0 || !it->is_regular_file(ec))
            continue;
        if (pid == getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm))
            ++removed;
    }
    return removed;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool swapInFolder(const std::string& staging, const std::string& folder, const std::string& retired) {
    removeAll(retired);
    std::error_code ec;
    if (fileExists(folder))
        std::filesystem::rename(folder, retired, ec);
    if (!ec)
        std::filesystem::rename(staging, folder, ec);
    if (ec) {
        std::error_code restore;
        if (!fileExists(folder) && fileExists(retired))
            std::filesystem::rename(retired, folder, restore);
        return false;
    }
    removeAll(retired);
    return true;
}

bool removeAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/')
        return b.front() == '/' ? a + b.substr(1) : a + b;
    return b.front() == '/' ? a + b : a + "/" + b;
}

std::string lastPathComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto pos = p.rfind('/');
    return pos == std::string::npos ? p : p.substr(pos + 1);
}

std::string deletingLastPathComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto pos = p.rfind('/');
    if (pos == std::string::npos)
        return "";
    return pos == 0 ? "/" : p.substr(0, pos);
}

std::string pathExtension(const std::string& path) {
    const std::string last = lastPathComponent(path);
    auto pos = last.rfind('.');
    return pos == std::string::npos || pos == 0 ? "" : last.substr(pos + 1);
}

std::string deletingPathExtension(const std::string& path) {
    const std::string ext = pathExtension(path);
    return ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
}

bool setExcludedFromBackup(const std::string& path, bool excluded) {
    if (!fileExists(path))
        return false;
    if (excluded) {
        const char one = '1';
        return ::setxattr(path.c_str(), kBackupAttr, &one, 1, 0) == 0;
    }
    return ::removexattr(path.c_str(), kBackupAttr) == 0 || errno == ENODATA;
}

bool isExcludedFromBackup(const std::string& path) {
    char v = 0;
    return ::getxattr(path.c_str(), kBackupAttr, &v, 1) == 1 && v == '1';
}

} // namespace pf
