#include "Platform/Core/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"

namespace fs = std::filesystem;

namespace pf {

namespace {
constexpr const char* kBackupAttr = "user.corvo.exclude-from-backup";
std::atomic<unsigned> g_tmpCounter{0};

// When a process started, in clock ticks since boot ("" where it cannot be read): with its id it
// names one run, so a process that reuses the id of a killed one is not taken for it.
std::string startTimeOf(pid_t pid) {
    const auto stat = readFileText("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return {};
    // The command name is in parentheses and may hold anything; the fields after it are plain.
    const auto close = stat->rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return field;
    return {};
}

const std::string& runToken() {
    static const std::string token = [] {
        const std::string start = startTimeOf(getpid());
        return start.empty() ? std::string("0") : start;
    }();
    return token;
}

} // namespace

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool isReplaceableFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
    return false;
}

namespace {
// The refusal of a read: errno and *problem say why. A caller that asks why reports it in its own
// words; else what is not a plain absence goes to the log.
void refuseRead(const std::string& path, int error, const std::string& why, std::string* problem) {
    if (problem)
        *problem = why;
    else if (error != ENOENT)
        Log::warningOnce("read " + path + ": " + why, "cannot read " + path + ": " + why);
    errno = error;
}

// Reads the whole of an open regular file, at most maxBytes; false with errno set otherwise.
template <class Buffer>
bool readWhole(int fd, std::uint64_t sizeHint, std::size_t maxBytes, Buffer& out, std::string& why) {
    // The size is a hint only: the file may grow meanwhile, and those of /proc tell 0.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, maxBytes)));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            return false;
        }
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            why = "larger than " + byteCountText(maxBytes) + ", the most this file may hold";
            errno = EFBIG;
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
}

template <class Buffer>
std::optional<Buffer> readFileWhole(const std::string& path, std::size_t maxBytes, std::string* problem, Links links) {
    std::uint64_t size = 0;
    const int fd = openFileForReading(path, maxBytes, problem, &size, links);
    if (fd < 0)
        return std::nullopt;
    Buffer out;
    std::string why;
    const bool read = readWhole(fd, size, maxBytes, out, why);
    const int error = errno;
    ::close(fd);
    if (!read) {
        refuseRead(path, error, why, problem);
        return std::nullopt;
    }
    return out;
}
} // namespace

int openFileForReading(const std::string& path, std::size_t maxBytes, std::string* problem, std::uint64_t* size,
                       Links links) {
    // Without O_NONBLOCK, opening a pipe waits for a writer, for ever.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int error = errno;
        refuseRead(path, error,
                   error == ELOOP && links == Links::Refuse ? "it is a symbolic link, which is not followed here"
                                                            : std::strerror(error),
                   problem);
        return -1;
    }
    struct stat st {};
    int error = 0;
    std::string why;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        why = std::strerror(error);
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        why = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
        why = S_ISFIFO(st.st_mode)   ? "it is a pipe, not a regular file"
              : S_ISSOCK(st.st_mode) ? "it is a socket, not a regular file"
                                     : "it is a device, not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = EFBIG;
        why = "its " + byteCountText(static_cast<std::uint64_t>(st.st_size)) + " are more than the " +
              byteCountText(maxBytes) + " this file may hold";
    }
    if (error != 0) {
        ::close(fd);
        refuseRead(path, error, why, problem);
        return -1;
    }
    // A regular file never blocks; the caller's reads need not expect EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

bool fileIsReadable(const std::string& path, std::size_t maxBytes, std::string* problem) {
    const int fd = openFileForReading(path, maxBytes, problem);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::size_t maxBytes,
                                                       std::string* problem, Links links) {
    return readFileWhole<std::vector<std::uint8_t>>(path, maxBytes, problem, links);
}

std::optional<std::string> readFileText(const std::string& path, std::size_t maxBytes, std::string* problem,
                                        Links links) {
    return readFileWhole<std::string>(path, maxBytes, problem, links);
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size) {
    return writeFileAtomically(path, data, size, 0600);
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode) {
    return writeFileAtomically(path, data, size, mode, Durability::Synced);
}

namespace {
// The most names a write tries for its temporary before it gives up: each one taken is a file someone
// put at a name of this run's, which only another user planting names does.
constexpr int kMaxTemporaryNames = 64;

// The folder a write goes into, held open so that no one can swap it for another mid-write: not through a
// link, unless the link is the user's own (a folder the user pointed elsewhere) or the system's, which no
// other user can make.
int openFolderForWriting(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0 || (errno != ELOOP && errno != ENOTDIR))
        return dir;
    const int error = errno;
    dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat link {};
    if (dir >= 0 && (::lstat(folder.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
                     (link.st_uid != ::geteuid() && link.st_uid != 0))) {
        ::close(dir);
        errno = error;
        return -1;
    }
    return dir;
}

// Makes a temporary for name in the folder open at dir, new and never through a link (a name taken, as by
// a link another user planted there, passes to the next): its descriptor, its name in temporary.
int openNewTemporaryFor(int dir, const std::string& name, unsigned mode, std::string& temporary) {
    for (int tries = 0; tries < kMaxTemporaryNames; ++tries) {
        temporary = temporaryPathFor(name);
        const int fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}
} // namespace

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode,
                         Durability durability) {
    const fs::path target(path);
    if (target.has_parent_path())
        createDirectories(target.parent_path().string());
    if (!isReplaceableFile(path))
        return false;
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return false;
    }
    const int dir = openFolderForWriting(target.has_parent_path() ? target.parent_path().string() : ".");
    if (dir < 0)
        return false;
    std::string tmp;
    const int fd = openNewTemporaryFor(dir, name, mode, tmp);
    const auto fail = [&](bool made) {
        const int error = errno;
        if (made)
            ::unlinkat(dir, tmp.c_str(), 0);
        ::close(dir);
        errno = error;
        return false;
    };
    if (fd < 0)
        return fail(false);
    // Keep the flags of the file being replaced.
    char flag = 0;
    if (::lgetxattr(path.c_str(), kBackupAttr, &flag, 1) == 1 && flag == '1')
        ::fsetxattr(fd, kBackupAttr, &flag, 1, 0);
    struct stat made {};
    if (!writeAll(fd, data, size) || ::fstat(fd, &made) != 0 ||
        (durability == Durability::Synced && ::fsync(fd) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return fail(true);
    }
    if (::close(fd) != 0 || ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0)
        return fail(true);
    // In a folder others may write in, the temporary could have been swapped for another file before the
    // rename: what lies under the name now is the write's only if it is the file written.
    struct stat placed {};
    if (::fstatat(dir, name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 || placed.st_dev != made.st_dev ||
        placed.st_ino != made.st_ino) {
        ::close(dir);
        errno = EEXIST;
        return false;
    }
    ::close(dir);
    return true;
}

std::string temporaryPathFor(const std::string& path) {
    return path + ".tmp" + std::to_string(getpid()) + "-" + runToken() + "-" + std::to_string(g_tmpCounter++);
}

int openFileInPlace(const std::string& path, int flags, std::uint64_t* size) {
    // O_NOFOLLOW and the checks below keep a link, a folder or a device from being written through,
    // and a file with a second name (a hard link, maybe to a file outside the app's folders);
    // O_NONBLOCK keeps a pipe without a reader from holding the caller.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0600);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO)
            errno = EEXIST;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

std::FILE* openStreamInPlace(const std::string& path) {
    const int fd = openFileInPlace(path, 0);
    if (fd < 0)
        return nullptr;
    std::FILE* file = nullptr;
    if (::ftruncate(fd, 0) != 0 || !(file = ::fdopen(fd, "wb"))) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return file;
}

std::string reopeningPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

namespace {
fs::path ownFolderPath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return fs::path(trimmed.empty() ? "." : trimmed);
}
} // namespace

std::string missingParentFolder(const std::string& path) {
    const fs::path folder = ownFolderPath(path);
    std::error_code ec;
    if (fs::exists(folder, ec))
        return {};
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    return fs::is_directory(parent, ec) ? std::string() : parent.string();
}

std::string makeOwnFolder(const std::string& path) {
    const fs::path folder = ownFolderPath(path);
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        if (const std::string missing = missingParentFolder(path); !missing.empty())
            return "its folder " + missing + " does not exist";
        if (!fs::create_directory(folder, ec) && ec)
            return ec.message();
    }
    if (!fs::is_directory(folder, ec))
        return std::strerror(ENOTDIR);
    if (::access(folder.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return {};
}

bool writeFileInPlace(const std::string& path, const void* data, std::size_t size) {
    const fs::path target(path);
    if (target.has_parent_path())
        createDirectories(target.parent_path().string());
    std::uint64_t oldSize = 0;
    const int fd = openFileInPlace(path, 0, &oldSize);
    if (fd < 0)
        return false;
    if (!writeAll(fd, data, size)) {
        ::close(fd);
        return false;
    }
    // Cut what is left of a longer old content only after the new bytes are there.
    if (oldSize > size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return false;
    }
    return ::close(fd) == 0;
}

bool writeFileAtomically(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, text.data(), text.size());
}

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

namespace {
// Who wrote a temporary of our own naming ("<name>.tmp<pid>-<start>-<n>"; before, "<name>.tmp<pid>-<n>"
// with no start); pid 0 for any other name.
struct TemporaryOwner {
    pid_t pid = 0;
    std::string start; // empty in the older naming
};

TemporaryOwner temporaryOwner(const std::string& name) {
    const auto mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark == 0)
        return {};
    std::vector<std::string> parts;
    std::string rest = name.substr(mark + 4);
    for (std::size_t from = 0;;) {
        const auto dash = rest.find('-', from);
        parts.push_back(rest.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
        if (dash == std::string::npos)
            break;
        from = dash + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    for (const auto& part : parts)
        if (part.empty() || part.size() > 20 || part.find_first_not_of("0123456789") != std::string::npos)
            return {};
    const auto pid = pf::integerFromText<pid_t>(parts[0]);
    if (!pid)
        return {};
    return {*pid, parts.size() == 3 ? parts[1] : std::string()};
}

// Whether the run that wrote it may still be writing: its process is alive and is that run. The
// older naming is only an earlier version's, so never this run's; a live process of the id that
// started at another time only reuses the id of the run that wrote it.
bool mayStillBeWriting(const TemporaryOwner& owner) {
    if (owner.start.empty())
        return false;
    if (owner.pid == getpid())
        return owner.start == runToken();
    if (::kill(owner.pid, 0) != 0 && errno == ESRCH)
        return false;
    const std::string start = startTimeOf(owner.pid);
    return start.empty() || start == owner.start;
}
} // namespace

int removeStaleTemporaries(const std::string& folder, const std::string& name) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (!name.empty() && (file.compare(0, name.size(), name) != 0 || file.rfind(".tmp") != name.size()))
            continue;
        const TemporaryOwner owner = temporaryOwner(file);
        if (owner.pid <= 0 || !it->is_regular_file(ec))
            continue;
        if (mayStillBeWriting(owner))
            continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm))
            ++removed;
    }
    return removed;
}

int removeStaleTemporariesUnder(const std::string& folder, std::size_t maxEntries) {
    int removed = 0;
    std::error_code ec;
    std::size_t seen = 0;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && seen < maxEntries; it.increment(ec), ++seen) {
        const TemporaryOwner owner = temporaryOwner(it->path().filename().string());
        struct stat st {};
        if (owner.pid <= 0 || owner.start.empty() || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || mayStillBeWriting(owner))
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
    if (path.empty())
        return false;
    if (fs::is_directory(path, ec))
        return true;
    // One level at a time with an explicit mode: the library also runs in hosts that keep a loose umask.
    fs::path partial;
    for (const auto& part : fs::path(path)) {
        partial /= part;
        if (part.empty() || part == "." || part == "..")
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return fs::is_directory(path, ec);
}

std::string folderProblem(const std::string& path, int error) {
    const fs::path whole(path);
    fs::path partial;
    for (const auto& part : whole) {
        if (part.empty())
            continue;
        partial /= part;
        const std::string named = partial == whole.lexically_normal() || partial == whole ? "it" : partial.string();
        struct stat st {};
        if (::stat(partial.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            const char* kind = S_ISREG(st.st_mode)    ? "a file"
                               : S_ISFIFO(st.st_mode) ? "a pipe"
                               : S_ISSOCK(st.st_mode) ? "a socket"
                                                      : "a device";
            return named + " is " + kind + ", not a folder";
        }
        if (::lstat(partial.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return named + " is a link to nothing, not a folder";
        break;
    }
    return std::strerror(error);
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

bool moveItem(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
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

bool isPlainName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

namespace {
// The parts of a relative name that name something ("" and "." dropped); none when the whole is too
// long, absolute or holds NUL, when a part is no plain name, or when nothing is named.
std::optional<std::vector<std::string_view>> fileUtilsRelativeParts(std::string_view relative) {
    if (relative.empty() || relative.size() > kMaxRelativeNameBytes || relative.front() == '/' ||
        relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (!isPlainName(part))
            return std::nullopt;
        parts.push_back(part);
    }
    if (parts.empty())
        return std::nullopt;
    return parts;
}
} // namespace

bool isRelativeName(std::string_view relative) {
    return fileUtilsRelativeParts(relative).has_value();
}

std::optional<std::string> joinName(const std::string& folder, std::string_view name) {
    if (!isPlainName(name))
        return std::nullopt;
    return joinPath(folder, std::string(name));
}

std::optional<std::string> joinRelativeName(const std::string& folder, std::string_view relative) {
    const auto parts = fileUtilsRelativeParts(relative);
    if (!parts)
        return std::nullopt;
    std::string path = folder;
    for (const std::string_view part : *parts)
        path = joinPath(path, std::string(part));
    return path;
}

bool removeFileIn(const std::string& folder, std::string_view name) {
    const auto path = joinName(folder, name);
    struct stat st {};
    if (!path || ::lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::unlink(path->c_str()) == 0;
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

std::vector<std::string> regularFilesIn(const std::string& folder, std::error_code& ec) {
    ec.clear();
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        ec.assign(errno, std::generic_category());
        return files;
    }
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        std::string path = prefix + name;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            files.push_back(std::move(path));
    }
    ::closedir(dir);
    return files;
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

std::optional<std::uint64_t> availableBytes(const std::string& path) {
    std::filesystem::path at(path);
    for (;;) {
        struct statvfs info {};
        if (::statvfs(at.c_str(), &info) == 0)
            return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
        if (errno != ENOENT || !at.has_relative_path())
            return std::nullopt;
        at = at.parent_path();
    }
}

std::string byteCountText(std::uint64_t bytes) {
    constexpr std::uint64_t kKB = 1024, kMB = 1024 * 1024;
    if (bytes >= kMB)
        return std::to_string((bytes + kMB / 2) / kMB) + " MB";
    if (bytes >= kKB)
        return std::to_string((bytes + kKB / 2) / kKB) + " KB";
    return std::to_string(bytes) + " bytes";
}

} // namespace pf
