#pragma once
// Unpacks one zip archive into a destination folder on a background thread of its own (priority
// 0.3), reports progress and calls its owner back once, on the main thread: with nothing on success,
// with an error otherwise. The archive file is deleted afterwards, except when the app's leaving the
// foreground ended the extraction (its owner may start again later). Entries whose names would leave
// the destination, and links, make the whole archive fail before anything is written; each file is
// written under a temporary name and renamed into place when whole.
// Made and started on the main thread; the owner holds it until the callback (the background thread
// and the posted end keep it alive too, so the owner may drop it inside its callback).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"

namespace pf {
struct Notification;
}

class Y4ZipArchiveReader;
struct Y4ZipEntryInfo;

// "FileWriteException" / "FileReadException" raised while one entry is written; what() is the reason.
class Y4ExtractFileException : public std::runtime_error {
public:
    Y4ExtractFileException(std::string name, const std::string& reason)
        : std::runtime_error(reason), m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

class Y4ExtractZip : public std::enable_shared_from_this<Y4ExtractZip> {
public:
    using Completion = std::function<void(const std::optional<pf::Error>&)>;

    static constexpr const char* kProgressNotification = "y4extractzipprogress";
    static constexpr const char* kProgressKey = "y4extractzipprogress";
    static constexpr const char* kAppSuspendedDomain = "App suspended.";
    static constexpr int kAppSuspendedCode = 77000;
    static constexpr int kFileSystemErrorCode = 1;
    static constexpr int kArchiveErrorCode = 2;
    static std::string errorDomain(); // the reverse-domain prefix followed by ".extract"

    static std::shared_ptr<Y4ExtractZip> initWithZIPPathWithDestPathWithCompletition(const std::string& zipPath,
                                                                                     const std::string& destPath,
                                                                                     Completion completion);
    // item: when set, progress notices carry it (its address) as their object.
    static std::shared_ptr<Y4ExtractZip>
    initWithZIPPathWithDestPathWithCompletitionWithItem(const std::string& zipPath, const std::string& destPath,
                                                        Completion completion, std::shared_ptr<void> item);

    // Main thread, once.
    void startExtracting();
    void appCleanup();
    float getProgress() const { return m_lastProgress.load(); }

    void updateProgress(float progress);       // background thread
    void notifyProgressUpdate(float progress); // main thread
    void extractingFailedWithError(const pf::Error& error);
    void doneExtracting(const std::string& workPath);
    void removeTmpPathFiles();
    void extractFileInBackground();
    void appDidEnterBackground(const pf::Notification& notification);
    void appWillTerminate(const pf::Notification& notification);

    const Completion& onExtractionDone() const { return m_onExtractionDone; }
    void setOnExtractionDone(Completion c) { m_onExtractionDone = std::move(c); }
    bool cancelAndLock() const { return m_cancelAndLock.load(); }
    void setCancelAndLock(bool v) { m_cancelAndLock.store(v); }
    bool cancelledByAppExit() const { return m_cancelledByAppExit.load(); }
    void setCancelledByAppExit(bool v) { m_cancelledByAppExit.store(v); }
    bool isDone() const { return m_isDone.load(); }
    const std::string& inPath() const { return m_inPath; }
    void setInPath(const std::string& p) { m_inPath = p; }
    const std::string& outPath() const { return m_outPath; }
    void setOutPath(const std::string& p) { m_outPath = p; }
    std::string tmpPath() const;
    void setTmpPath(const std::string& p);
    const std::shared_ptr<void>& item() const { return m_item; }
    void setItem(std::shared_ptr<void> item) { m_item = std::move(item); }

    // The zip code shared with the notification-driven extractor: refuses names that leave the
    // destination, links, and archives that would unpack to more than kMaxUnpackedBytes or hold more
    // than kMaxEntries entries (Y4ZipArchiveException), before anything is written; and writes the
    // current entry to folder/name through a temporary file (Y4ExtractFileException, or
    // Y4ZipArchiveException when the entry cannot be opened, its checksum fails or it holds more
    // than maxBytes).
    static constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(256) << 20;
    static constexpr std::size_t kMaxEntries = 10000;
    static void checkEntries(const std::vector<Y4ZipEntryInfo>& entries);
    static void extractCurrentEntry(Y4ZipArchiveReader& reader, const std::string& folder, const std::string& name,
                                    std::uint64_t maxBytes = UINT64_MAX);

private:
    Y4ExtractZip() = default;
    void stopObserving();

    std::atomic<float> m_lastProgress{0};
    std::atomic<bool> m_isDone{false};
    std::atomic<bool> m_cancelAndLock{false};
    std::atomic<bool> m_cancelledByAppExit{false};
    Completion m_onExtractionDone;
    std::string m_inPath;
    std::string m_outPath;
    mutable std::mutex m_tmpMutex;
    std::string m_tmpPath;
    std::shared_ptr<void> m_item;
    pf::Subscriptions m_observers;
};
