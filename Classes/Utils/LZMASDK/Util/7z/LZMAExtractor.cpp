#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Utils/LZMASDK/Util/7z/7zDatabase.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"

namespace fs = std::filesystem;

namespace {

// A file over an existing regular file: a rename replaces it at once; across file systems a copy is
// made beside it first, so the old file is replaced only by a whole new one.
bool lzmaMoveFileOver(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    fs::rename(source, destination, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    fs::path part = destination;
    part += ".part-" + std::to_string(::getpid());
    if (!pf::moveItem(source, part))
        return false;
    fs::rename(part, destination, ec);
    if (ec)
        fs::remove(part, ec);
    return !ec;
}

bool lzmaPutInPlace(const fs::path& from, const fs::path& to, std::string* problem);

// The problem is what went wrong, then what the user can do about it.
bool lzmaFail(std::string* problem, const std::string& what, const char* advice = "Move it elsewhere") {
    pf::Log::warning(what);
    if (problem)
        *problem = what + ". " + advice;
    return false;
}

// A change to an entry of folder failed: when the folder itself refuses to be written (its bits, a
// read-only mount), that is what the user is told, not the entry.
bool lzmaFailIn(const fs::path& folder, std::string* problem, const std::string& what) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS || errno == EPERM))
        return lzmaFail(problem, folder.string() + " cannot be written (" + std::strerror(errno) + ")",
                        "Make it writable");
    return lzmaFail(problem, what);
}

// How many free names beside an entry in the way are tried before the move gives up.
constexpr int kLzmaSetAsideNames = 10;

// Moves what is at path to a free name beside it ("<name>.set-aside", then "-2" ...), never over
// anything: the user's file, folder or FIFO is kept whole, only out of the app's way.
bool lzmaSetAside(const fs::path& path, std::string* problem) {
    const std::string name = path.filename().string();
    const std::string folder = path.parent_path().string();
    for (int n = 1; n <= kLzmaSetAsideNames; ++n) {
        const auto aside = pf::joinName(folder, name + ".set-aside" + (n > 1 ? "-" + std::to_string(n) : ""));
        if (!aside)
            break;
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside->c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the no-replace rename: a name seen free is taken at once.
            std::error_code ec;
            if (fs::symlink_status(*aside, ec).type() != fs::file_type::not_found) {
                errno = EEXIST;
            } else {
                moved = std::rename(path.c_str(), aside->c_str());
            }
        }
        if (moved == 0) {
            pf::Log::warning(path.string() + " was in the way of the app's own files; it is kept as " + *aside);
            return true;
        }
        if (errno != EEXIST)
            return lzmaFailIn(path.parent_path(), problem,
                              path.string() + " is in the way and cannot be set aside: " + std::strerror(errno));
    }
    return lzmaFail(problem, path.string() + " is in the way and no free name beside it is left to set it aside");
}

// The source folder's entries into the destination folder, entry by entry: a missing entry is moved
// in, a file replaces the file of its name, a folder is merged into the folder of its name; whatever
// else the destination holds stays.
bool lzmaMergeFolder(const fs::path& source, const fs::path& destination, std::string* problem) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return lzmaFail(problem, "cannot read " + source.string() + ": " + ec.message());
    for (const fs::path& entry : entries)
        if (!lzmaPutInPlace(entry, destination / entry.filename(), problem))
            return false;
    // Every entry went into the destination: what is left of the source is empty folders of its own.
    fs::remove_all(source, ec);
    return true;
}

// Puts from at to. Nothing of the user's there is removed: the user's own files may lie beside the
// app's, so a folder takes the source's entries in and a file of the app's is replaced whole. A link
// is an entry of its own, replaced without touching what it points to; anything else of another kind
// (a file where a folder goes, a folder or FIFO where a file goes) is set aside under a free name.
// Removes the link at path as an entry, never what it points to, and says where it pointed.
bool lzmaRemoveLinkInTheWay(const fs::path& path, std::string* problem) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return lzmaFailIn(path.parent_path(), problem,
                          path.string() + " is a link in the way that cannot be removed: " + std::strerror(errno));
    pf::Log::warning(path.string() + " was a link (to " + target.string() +
                     ") in the way of the app's own files; the link is replaced, what it points to is kept");
    return true;
}

bool lzmaPutInPlace(const fs::path& from, const fs::path& to, std::string* problem) {
    std::error_code ec;
    const auto kind = fs::symlink_status(from, ec).type();
    auto there = fs::symlink_status(to, ec).type();
    if (there == fs::file_type::symlink) {
        if (!lzmaRemoveLinkInTheWay(to, problem))
            return false;
        there = fs::file_type::not_found;
    }
    if (there == fs::file_type::regular && kind == fs::file_type::regular) {
        if (!lzmaMoveFileOver(from, to))
            return lzmaFailIn(to.parent_path(), problem, "cannot replace " + to.string());
        return true;
    }
    if (there == fs::file_type::directory && kind == fs::file_type::directory)
        return lzmaMergeFolder(from, to, problem);
    if (there != fs::file_type::not_found && !lzmaSetAside(to, problem))
        return false;
    if (!pf::moveItem(from, to))
        return lzmaFailIn(to.parent_path(), problem, "cannot move " + from.string() + " to " + to.string());
    return true;
}

// Absolute, normalised, without a trailing "/", so two spellings of one folder compare equal.
std::string absoluteFolder(const std::string& path) {
    std::error_code ec;
    std::string out = fs::absolute(path, ec).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace

int LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPathShouldCancel(const std::string& archivePath,
                                                                      const std::optional<std::string>& tmpDirPath,
                                                                      const std::string& finalDirPath,
                                                                      const std::atomic<bool>* shouldCancel) {
    std::error_code ec;
    const std::string finalDir = absoluteFolder(finalDirPath);
    const std::string work = tmpDirPath ? absoluteFolder(*tmpDirPath) : finalDir;
    // A work folder of its own starts empty: what a killed run left there would otherwise be moved
    // into the final folder with the new tree.
    if (work != finalDir)
        fs::remove_all(work, ec);
    if (!make7zOutputFolder(work))
        return 1;
    // Entries are unpacked below this folder by path; the process's own current folder is left alone.
    pf::Log::debug("cd to " + work);

    postNotification(kStartNotification);
    const int r = do7z_extract_entry_with_cancel(archivePath.c_str(), nullptr, work.c_str(), shouldCancel);
    if (r != 0) {
        // What a failure (a full disk, say) left in a work folder of its own is of no use.
        if (work != finalDir)
            fs::remove_all(work, ec);
        return getY4Error(r);
    }

    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
        pf::Log::debug("found existing dir path: " + it->path().string());

    const bool ok = work == finalDir || moveFileToPath(work, finalDir);
    if (!ok && work != finalDir)
        fs::remove_all(work, ec);
    postNotification(ok ? kDoneNotification : kFailedNotification);
    return ok ? 0 : 1;
}

int LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPath(const std::string& archivePath,
                                                          const std::optional<std::string>& tmpDirPath,
                                                          const std::string& finalDirPath) {
    return extract7zArchiveTmpDirPathFinalDirPathShouldCancel(archivePath, tmpDirPath, finalDirPath, nullptr);
}

int LZMAExtractor::extract7zArchiveFinalDirPathShouldCancel(const std::string& archivePath,
                                                            const std::string& finalDirPath,
                                                            const std::atomic<bool>* shouldCancel) {
    return extract7zArchiveTmpDirPathFinalDirPathShouldCancel(archivePath, std::nullopt, finalDirPath, shouldCancel);
}

std::optional<std::uint64_t> LZMAExtractor::unpackedSize(const std::string& archivePath) {
    const int fd = pf::openFileForReading(archivePath, SIZE_MAX);
    if (fd < 0)
        return std::nullopt;
    SevenZipDatabase database;
    const bool read = database.open(fd);
    ::close(fd);
    if (!read)
        return std::nullopt;
    std::uint64_t total = 0;
    for (const auto& entry : database.entries())
        if (!entry.isFolder)
            total += entry.size;
    return total;
}

bool LZMAExtractor::extractArchiveEntryArchiveEntryOutPath(const std::string& archivePath, const std::string& entryName,
                                                           const std::string& outPath) {
    return do7z_extract_entry_with_cancel(archivePath.c_str(), entryName.c_str(), outPath.c_str(), nullptr) == 0;
}

bool LZMAExtractor::moveFileToPath(const std::string& source, const std::string& destination, std::string* problem) {
    std::error_code ec;
    const fs::path from(source);
    const fs::path dest(destination);
    if (fs::symlink_status(from, ec).type() == fs::file_type::not_found)
        return lzmaFail(problem, "nothing to move at " + source);
    if (dest.has_parent_path() && !fs::exists(dest.parent_path(), ec))
        fs::create_directories(dest.parent_path(), ec);
    return lzmaPutInPlace(from, dest, problem);
}

bool LZMAExtractor::makeFolderAt(const std::string& folder, std::string* problem) {
    std::error_code ec;
    const fs::path path(folder);
    if (path.has_parent_path() && !fs::exists(path.parent_path(), ec))
        fs::create_directories(path.parent_path(), ec);
    const auto there = fs::symlink_status(path, ec).type();
    if (there == fs::file_type::directory)
        return true;
    if (there == fs::file_type::symlink ? !lzmaRemoveLinkInTheWay(path, problem)
                                        : there != fs::file_type::not_found && !lzmaSetAside(path, problem))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return lzmaFailIn(path.parent_path(), problem, "cannot make " + folder + ": " + std::strerror(errno));
    if (fs::symlink_status(path, ec).type() != fs::file_type::directory)
        return lzmaFail(problem, folder + " is in the way of the app's own folder");
    return true;
}

void LZMAExtractor::postNotification(const std::string& name) {
    pf::Notification n;
    n.name = name;
    postNotification(n);
}

void LZMAExtractor::postNotification(const pf::Notification& notification) {
    pf::RunLoop::main().post([notification] { pf::NotificationCenter::defaultCenter().post(notification); });
}

int LZMAExtractor::getY4Error(int routineResult) {
    if (routineResult == 0)
        return 0;
    return routineResult == 11 ? 2 : 3;
}
