#pragma once
// Unpacks a 7z archive into a folder: the first-start task unpacks the bundle's frame archive with
// it. Class operations only, no state; they run on the caller's thread and block it until done,
// while the start, progress, done and failed notices are posted to the main thread (not waited for),
// so observers hear them there. Unpacking goes into a work folder whose files are put into the final
// folder only when complete; the process's current folder is never changed.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace pf {
struct Notification;
}

class LZMAExtractor {
public:
    static constexpr const char* kStartNotification = "7zArchiveNotificationStart";
    static constexpr const char* kProgressNotification = "7zArchiveNotificationProgress";
    static constexpr const char* kDoneNotification = "7zArchiveNotificationDone";
    static constexpr const char* kFailedNotification = "7zArchiveNotificationFailed";
    static constexpr const char* kProgressKey = "7zprogress";

    // Results: 0 success; 1 the work folder could not be made or the result not moved into place;
    // 3 the 7z routine failed (damaged, hostile or missing archive, cancel, write failure). A work
    // folder of its own that a failure leaves is removed: nothing half-written stays.
    static int extract7zArchiveTmpDirPathFinalDirPathShouldCancel(const std::string& archivePath,
                                                                  const std::optional<std::string>& tmpDirPath,
                                                                  const std::string& finalDirPath,
                                                                  const std::atomic<bool>* shouldCancel);
    static int extract7zArchiveTmpDirPathFinalDirPath(const std::string& archivePath,
                                                      const std::optional<std::string>& tmpDirPath,
                                                      const std::string& finalDirPath);
    // No work folder: unpacks straight into the final folder.
    static int extract7zArchiveFinalDirPathShouldCancel(const std::string& archivePath, const std::string& finalDirPath,
                                                        const std::atomic<bool>* shouldCancel);
    // The bytes the archive's files take once unpacked, read from its header; none when the header
    // cannot be read here.
    static std::optional<std::uint64_t> unpackedSize(const std::string& archivePath);
    // One file entry, by its UTF-8 name, written to outPath.
    static bool extractArchiveEntryArchiveEntryOutPath(const std::string& archivePath, const std::string& entryName,
                                                       const std::string& outPath);
    // Puts the source at the destination (its parent folders made when missing). Nothing of the
    // user's there is removed: a folder already there takes the source's entries in beside its own (a
    // file of the same name replaced, a folder of the same name merged in turn), a file there is
    // replaced by a file. A link in the way is replaced as an entry (what it points to stays as it
    // is); anything else of another kind (a file where a folder goes, a folder or FIFO where a file
    // goes) is moved to a free name beside it ("<name>.set-aside", "-2" ...); the log says either. A
    // failure keeps what the move had put in place and says, in problem, which entry stood in the way
    // (or which folder cannot be written), then what to do ("Move it elsewhere", "Make it writable").
    static bool moveFileToPath(const std::string& source, const std::string& destination,
                               std::string* problem = nullptr);
    // A folder at folder (its parents made when missing), for the app's own files: one there is taken as
    // it is; a link there is replaced as moveFileToPath replaces one, anything else of another kind set
    // aside. False, with problem said as moveFileToPath says it, when no folder could be put there.
    static bool makeFolderAt(const std::string& folder, std::string* problem = nullptr);
    static void postNotification(const pf::Notification& notification);
    static void postNotification(const std::string& name); // no object, no user info
    static int getY4Error(int routineResult);
};
