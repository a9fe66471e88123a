/*
 * Runs one archive's extraction on a new thread and turns its outcome into notifications posted
 * from the main run loop. The worker takes the zip or the 7z path, and both hand progress and
 * results back through postToMain, so m_lastProgress and the notices stay on one thread. The two
 * threads share the atomic cancel flag: the worker stops on it, and the main-thread handlers check
 * it again to stay quiet after a cancel. Each run that gets two paths ends in doneExtracting or
 * extractingFailedWithError, which also decide whether the archive is deleted.
 */
#include "Classes/Utils/LZMASDK/Util/7z/ExtractZip.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractZip.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ZipArchive.h"

namespace {
constexpr double kExtractZipProgressStep = 0.05;
constexpr double kThreadPriority = 0.3;

// The error code overload does not throw on a file system error, so an archive that is already
// gone or cannot be deleted is passed over in silence.
void removeArchive(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
} // namespace

std::shared_ptr<ExtractZip> ExtractZip::initWithZIPPathWithDestPathWithItem(const std::string& zipPath,
                                                                            const std::string& destPath,
                                                                            std::shared_ptr<void> item) {
    // The constructor is private, so std::make_shared could not call it. The shared_ptr must exist
    // before startExtracting, which relies on shared_from_this.
    std::shared_ptr<ExtractZip> self(new ExtractZip());
    self->m_inPath = zipPath;
    self->m_outPath = destPath;
    self->m_item = std::move(item);
    return self;
}

// The queued task owns a reference, so the extractor outlives the worker until its last task has
// run.
void ExtractZip::postToMain(std::function<void(ExtractZip&)> fn) {
    pf::RunLoop::main().post([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
}

void ExtractZip::startExtracting() {
    auto& center = pf::NotificationCenter::defaultCenter();
    center.post(kStartNotification, m_item.get());
    // The paths are copied for the worker, so a later setInPath or setOutPath does not change what
    // it unpacks.
    pf::runOnNewThread(
        [self = shared_from_this(), paths = std::vector<std::string>{m_inPath, m_outPath}] {
            self->extractFileInBackground(paths);
        },
        kThreadPriority);
    std::weak_ptr<ExtractZip> weak = weak_from_this();
    m_cancelObserver = center.observe(kCancelNotification, m_item.get(), [weak](const pf::Notification& n) {
        if (auto self = weak.lock())
            self->cancelExtract(n);
    });
}

void ExtractZip::cancelExtract(const pf::Notification&) {
    // Only raises the flag: a zip entry being written is finished first, and the loop sees the
    // flag before the next one.
    m_cancelAndLock = true;
}

void ExtractZip::extractFileInBackground(const std::vector<std::string>& paths) {
    if (paths.size() < 2)
        return;
    // Read on the worker without a lock, so setUse7Zip has to be called before startExtracting.
    if (m_use7Zip)
        extract7z(paths[0], paths[1]);
    else
        extractZip(paths[0], paths[1]);
}

void ExtractZip::extract7z(const std::string& archive, const std::string& destination) {
    // Progress notices are posted to the main thread, so the observer is added and removed there
    // too: removing it from here could drop notices still waiting in the main queue.
    postToMain([](ExtractZip& self) {
        std::weak_ptr<ExtractZip> weak = self.weak_from_this();
        self.m_progressObserver = pf::NotificationCenter::defaultCenter().observe(
            LZMAExtractor::kProgressNotification, nullptr, [weak](const pf::Notification& n) {
                if (auto s = weak.lock())
                    s->sevenZipExtractProgress(n);
            });
    });
    const int r = LZMAExtractor::extract7zArchiveFinalDirPathShouldCancel(archive, destination, &m_cancelAndLock);
    if (r == 0) {
        postToMain([destination](ExtractZip& self) { self.doneExtracting(destination); });
    } else {
        // LZMAExtractor turns routine result 11 into 2, which becomes the file system code here
        // and keeps the archive; its 1 and 3 become the archive code.
        const int code = r == 2 ? Y4ExtractZip::kFileSystemErrorCode : Y4ExtractZip::kArchiveErrorCode;
        postToMain([code, r](ExtractZip& self) {
            self.extractingFailedWithError(
                pf::Error{Y4ExtractZip::errorDomain(), code, "7z extraction failed (" + std::to_string(r) + ")"});
        });
    }
    postToMain([](ExtractZip& self) { self.m_progressObserver.cancel(); });
}

void ExtractZip::extractZip(const std::string& archive, const std::string& destination) {
    Y4ZipArchiveReader reader;
    try {
        reader.openArchive(archive);
        const std::vector<Y4ZipEntryInfo> entries = reader.listEntries();
        // The whole list is checked before the destination folder is made, so a refused archive
        // leaves nothing behind.
        Y4ExtractZip::checkEntries(entries);
        const std::size_t n = entries.size();
        if (n >= 1 && !pf::createDirectories(destination))
            throw Y4ExtractFileException("FileWriteException", "Cannot create file " + destination);
        for (std::size_t i = 0; i < n && !m_cancelAndLock; ++i) {
            if (!entries[i].isFolder) {
                Y4ExtractZip::extractCurrentEntry(reader, destination, entries[i].name);
                // Taken from the entry's index, so it stays below 1: with 10 entries the last
                // gives 0.9, and only the done notice marks the end.
                const float progress = static_cast<float>(i) / static_cast<float>(n);
                postToMain([progress](ExtractZip& self) { self.updateProgress(progress); });
            }
            // Folders advance the reader too, keeping its position in step with i.
            if (!reader.goToNextEntry())
                break;
        }
        // Also reached after a cancel or with no entries; doneExtracting tells a cancel apart by
        // the flag.
        postToMain([destination](ExtractZip& self) { self.doneExtracting(destination); });
    } catch (const Y4ZipArchiveException& e) {
        pf::Log::warning(std::string("zip extraction failed: ") + e.what());
        postToMain([msg = std::string(e.what())](ExtractZip& self) {
            self.extractingFailedWithError(
                pf::Error{Y4ExtractZip::errorDomain(), Y4ExtractZip::kArchiveErrorCode, msg});
        });
    } catch (const std::exception& e) {
        pf::Log::warning(std::string("zip extraction failed: ") + e.what());
        postToMain([msg = std::string(e.what())](ExtractZip& self) {
            self.extractingFailedWithError(
                pf::Error{Y4ExtractZip::errorDomain(), Y4ExtractZip::kFileSystemErrorCode, msg});
        });
    }
}

void ExtractZip::updateProgress(float progress) {
    if (m_cancelAndLock)
        return;
    // With 100 entries, indexes 1 to 4 are dropped and 5 is posted. A value lower than the last
    // one is dropped as well.
    if (static_cast<double>(progress - m_lastProgress) < kExtractZipProgressStep)
        return;
    m_lastProgress = progress;
    pf::NotificationCenter::defaultCenter().post(kProgressNotification, m_item.get(),
                                                 nlohmann::json{{"progress", progress}});
}

void ExtractZip::sevenZipExtractProgress(const pf::Notification& notification) {
    const auto& info = notification.userInfo();
    if (auto it = info.find(LZMAExtractor::kProgressKey); it != info.end() && it->is_number())
        updateProgress(it->get<float>());
}

void ExtractZip::doneExtracting(const std::string&) {
    // Deleted before the notice goes out, and after a cancel too, so observers cannot count on the
    // archive.
    removeArchive(m_inPath);
    if (!m_cancelAndLock)
        pf::NotificationCenter::defaultCenter().post(kDoneNotification, m_item.get());
}

void ExtractZip::extractingFailedWithError(const pf::Error& error) {
    // A cancel comes before the error's kind: the archive goes even after a file system error, and
    // no failure is posted.
    if (m_cancelAndLock) {
        removeArchive(m_inPath);
        return;
    }
    nlohmann::json info = nlohmann::json::object();
    if (error.code == Y4ExtractZip::kFileSystemErrorCode) {
        // The archive is kept: once space is freed the same download can be unpacked again.
        info["error"] = pf::localizedString(pf::localizedString(kNoSpaceText));
        info["stopExtracting"] = "true";
    } else {
        removeArchive(m_inPath);
    }
    pf::NotificationCenter::defaultCenter().post(kFailedNotification, m_item.get(), info);
}
