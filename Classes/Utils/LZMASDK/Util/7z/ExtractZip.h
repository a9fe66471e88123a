#pragma once
// A background extractor of one archive, zip or 7z, that reports by notifications tagged with an
// item object (its address is the notifications' object): start, progress, done and failed. It stops
// before the next entry when "y4canceldownloadorextract" arrives with its item. Zip archives go
// through the promotion library's zip code (same refusals of hostile entries, same temporary files),
// 7z archives through LZMAExtractor.
// Made and started on the main thread, where all its notifications are posted; the background
// thread keeps it alive until the work ends. Nothing in the app's start path creates one.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Core/NotificationCenter.h"

class ExtractZip : public std::enable_shared_from_this<ExtractZip> {
public:
    static constexpr const char* kStartNotification = "zipArchiveNotificationStart";
    static constexpr const char* kProgressNotification = "zipArchiveNotificationProgress";
    static constexpr const char* kDoneNotification = "zipArchiveNotificationDone";
    static constexpr const char* kFailedNotification = "zipArchiveNotificationFailed";
    static constexpr const char* kCancelNotification = "y4canceldownloadorextract";
    static constexpr const char* kNoSpaceText = "No free space left on device.";

    static std::shared_ptr<ExtractZip> initWithZIPPathWithDestPathWithItem(const std::string& zipPath,
                                                                           const std::string& destPath,
                                                                           std::shared_ptr<void> item);

    void startExtracting();
    void cancelExtract(const pf::Notification& notification);
    void updateProgress(float progress);
    void extractingFailedWithError(const pf::Error& error);
    void doneExtracting(const std::string& path);
    void sevenZipExtractProgress(const pf::Notification& notification);
    // Background thread: paths = {archive, destination}.
    void extractFileInBackground(const std::vector<std::string>& paths);

    const std::string& inPath() const { return m_inPath; }
    void setInPath(const std::string& p) { m_inPath = p; }
    const std::string& outPath() const { return m_outPath; }
    void setOutPath(const std::string& p) { m_outPath = p; }
    const std::shared_ptr<void>& item() const { return m_item; }
    void setItem(std::shared_ptr<void> item) { m_item = std::move(item); }
    bool cancelAndLock() const { return m_cancelAndLock.load(); }
    void setCancelAndLock(bool v) { m_cancelAndLock.store(v); }
    bool use7Zip() const { return m_use7Zip; }
    void setUse7Zip(bool v) { m_use7Zip = v; }

private:
    ExtractZip() = default;
    void extract7z(const std::string& archive, const std::string& destination);
    void extractZip(const std::string& archive, const std::string& destination);
    void postToMain(std::function<void(ExtractZip&)> fn);

    std::string m_inPath;
    std::string m_outPath;
    std::shared_ptr<void> m_item;
    std::atomic<bool> m_cancelAndLock{false};
    float m_lastProgress = 0; // main thread
    bool m_use7Zip = false;
    // Their handlers hold the extractor weakly: its last owner may let it go on the worker thread.
    pf::Subscription m_progressObserver; // main thread
    pf::Subscription m_cancelObserver;
};
