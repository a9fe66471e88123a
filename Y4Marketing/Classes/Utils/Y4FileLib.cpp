/*
 * Wraps file-system calls and downloads so that failure comes back as an empty value, false, 0 or
 * a pf::Error. The date setters all end in one utimensat call, both downloads share one blocking
 * fetch, and the whole-file read and write report through errno.
 */
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/BlockingFetch.h"

namespace {

constexpr const char* kFileErrorDomain = "y4.file";
constexpr long kLoadTimeoutSeconds = 60;

// Blocking GET of an http or https URL; empty on any failure or a status other than 2xx. The shared
// blocking fetch bounds its time and body and ends it at the process's end.
std::optional<std::vector<std::uint8_t>> loadURL(const std::string& url) {
    pf::BlockingFetchOptions options;
    options.timeout = kLoadTimeoutSeconds;
    const pf::BlockingFetchResult result = pf::fetchBlocking(url, options);
    if (!result.isSuccess())
        return std::nullopt;
    return std::vector<std::uint8_t>(result.body.begin(), result.body.end());
}

pf::Error errnoError(int err) {
    return pf::Error{kFileErrorDomain, err, std::strerror(err)};
}

} // namespace

std::optional<pf::Date> Y4FileLib::getFileModificationDate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds join in one double: 100 s and 500000000 ns give 100.5. At
    // present-day dates a double cannot hold single nanoseconds, so a date read and set again may
    // differ slightly.
    return pf::Date::fromUnix(static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
}

bool Y4FileLib::setFileModificationDateDate(const std::string& path, pf::Date date) {
    const double unixTime = date.timeIntervalSince1970();
    // Rounding down keeps the nanoseconds non-negative for dates before 1970, as utimensat
    // requires: -1.25 becomes -2 s plus 750000000 ns.
    const double whole = std::floor(unixTime);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // access time untouched
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = static_cast<long>((unixTime - whole) * 1e9);
    // Flags of 0 make the call follow a symbolic link, so the target's date changes, not the
    // link's.
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool Y4FileLib::touchFile(const std::string& path) {
    return setFileModificationDateDate(path, pf::Date::now());
}

bool Y4FileLib::setOldFileDate(const std::string& path) {
    return setFileModificationDateDate(path, pf::Date::fromUnix(kOldFileUnixTime));
}

std::shared_ptr<pf::Image> Y4FileLib::getUIImageFromURL(const std::optional<std::string>& url) {
    if (!url)
        return nullptr;
    const auto data = loadURL(*url);
    // A successful answer with an empty body holds nothing to decode and counts as a failed load.
    if (!data || data->empty())
        return nullptr;
    return pf::Image::fromData(*data);
}

bool Y4FileLib::saveFileFromURLFilePath(const std::optional<std::string>& url, const std::string& filePath) {
    if (!url)
        return false;
    const auto data = loadURL(*url);
    // Only a failed load stops the write; an empty body is still written, as an empty file.
    return data && pf::writeFileAtomically(filePath, *data);
}

std::uint64_t Y4FileLib::folderSize(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::uint64_t total = 0;
    // Folders that may not be read are skipped instead of ending the walk.
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return 0;
    // An error part way ends the walk, and the total gathered so far is returned.
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        struct stat st {};
        // An entry that vanished since it was listed fails here and adds nothing.
        if (::lstat(it->path().c_str(), &st) == 0)
            total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

bool Y4FileLib::fileExistsAtPath(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as missing.
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::vector<std::uint8_t>> Y4FileLib::readAllBytesWithError(const std::optional<std::string>& path,
                                                                          pf::Error* error) {
    if (!path) {
        if (error)
            *error = pf::Error{kNilPathErrorDomain, kNilPathErrorCode, "Error filePath = nil"};
        return std::nullopt;
    }
    // Cleared so that a value left by an earlier call is not reported; a failure that sets no
    // errno is reported as EIO.
    errno = 0;
    auto bytes = pf::readFileBytes(*path);
    if (!bytes && error)
        *error = errnoError(errno ? errno : EIO);
    return bytes;
}

bool Y4FileLib::createDirectory(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A status that could not be determined counts as not existing, so creation is tried and its
    // result decides. A link to a folder counts as a folder.
    if (std::filesystem::exists(status))
        return std::filesystem::is_directory(status);
    if (!pf::createDirectories(path)) {
        pf::Log::error("Error: Create folder failed " + path);
        return false;
    }
    return true;
}

void Y4FileLib::writeAllDataWithError(const std::string& path, const std::vector<std::uint8_t>& data,
                                      pf::Error* error) {
    // Same errno handling as in readAllBytesWithError. Success leaves the error object untouched,
    // so a caller must clear it beforehand to tell success from failure.
    errno = 0;
    if (!pf::writeFileAtomically(path, data) && error)
        *error = errnoError(errno ? errno : EIO);
}
