#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

bool lzmaPutInPlace(const fs::path& from, const fs::path& to);

// The source folder's entries into the destination folder, entry by entry: a missing entry is moved
// in, a file replaces the file of its name, a folder is merged into the folder of its name; whatever
// else the destination holds stays. An entry whose name is taken by something of another kind (or a
// link, never followed) stops the merge, which fails with what it had moved in place.
bool lzmaMergeFolder(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return false;
    for (const fs::path& entry : entries)
        if (!lzmaPutInPlace(entry, destination / entry.filename()))
            return false;
    // Every entry went into the destination: what is left of the source is empty folders of its own.
    fs::remove_all(source, ec);
    return true;
}

// Puts from at to. Something there already is never removed: the user's own files may lie beside the
// app's, so a folder takes the source's entries in and a file of the app's is replaced whole.
bool lzmaPutInPlace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const auto kind = fs::symlink_status(from, ec).type();
    const auto there = fs::symlink_status(to, ec).type();
    if (there == fs::file_type::not_found)
        return pf::moveItem(from, to);
    if (kind == fs::file_type::regular && there == fs::file_type::regular)
        return lzmaMoveFileOver(from, to);
    if (kind == fs::file_type::directory && there == fs::file_type::directory)
        return lzmaMergeFolder(from, to);
    pf::Log::warning("not put in place, something else is in the way: " + to.string());
    return false;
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

bool LZMAExtractor::moveFileToPath(const std::string& source, const std::string& destination) {
    std::error_code ec;
    const fs::path from(source);
    const fs::path dest(destination);
    if (fs::symlink_status(from, ec).type() == fs::file_type::not_found)
        return false;
    if (dest.has_parent_path() && !fs::exists(dest.parent_path(), ec))
        fs::create_directories(dest.parent_path(), ec);
    return lzmaPutInPlace(from, dest);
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
