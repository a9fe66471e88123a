#pragma once
// Small file-system operations of the promotion library: modification dates, folder sizes,
// whole-file reads and writes, folder creation, and blocking downloads of a URL into an image or a
// file. Class operations only, no state; they run on the caller's thread (the downloads block it, so
// never call them on the main thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Date.h"
#include "Platform/Core/Error.h"

namespace pf {
class Image;
}

class Y4FileLib {
public:
    static constexpr const char *kNilPathErrorDomain = "Error filePath = nil";
    static constexpr int kNilPathErrorCode = 88;
    // 24 December 2001, 00:00:00 UTC: old enough for every age check to treat a file as stale.
    static constexpr double kOldFileUnixTime = 1009152000.0;

    // Empty when the file's attributes cannot be read (for instance when it does not exist).
    static std::optional<pf::Date> getFileModificationDate(const std::string &path);
    static bool setFileModificationDateDate(const std::string &path, pf::Date date);
    static bool touchFile(const std::string &path);
    static bool setOldFileDate(const std::string &path);

    // http and https only; null for no URL, a failed load or data that is not an image.
    static std::shared_ptr<pf::Image> getUIImageFromURL(const std::optional<std::string> &url);
    // Loads the URL and writes its data to the path atomically; true when written.
    static bool saveFileFromURLFilePath(const std::optional<std::string> &url, const std::string &filePath);

    // Total of the size attributes of every entry below the path, files and folders alike, at any
    // depth (links are counted as links, not followed); 0 for an empty or missing folder.
    static std::uint64_t folderSize(const std::string &path);
    static bool fileExistsAtPath(const std::string &path);
    // The whole file; a missing path gives the "Error filePath = nil" / 88 error.
    static std::optional<std::vector<std::uint8_t>> readAllBytesWithError(const std::optional<std::string> &path,
                                                                          pf::Error *error);
    // When something exists at the path: creates nothing and answers whether it is a folder.
    // Otherwise creates the folder with its parents and answers whether that worked.
    static bool createDirectory(const std::string &path);
    static void writeAllDataWithError(const std::string &path, const std::vector<std::uint8_t> &data, pf::Error *error);
};
