/*
 * Unpacks a zip archive on a low-priority thread and reports progress and the outcome through the
 * main run loop. The worker checks the whole listing first, then writes the entries one by one
 * through Y4PartialFile, either straight into the output folder or into a temporary folder whose
 * content is moved over at the end. Success, failure and the app going to the background all
 * compete to set m_isDone; the first one decides the outcome and later ones return at once. The
 * worker looks at that flag and at m_cancelAndLock between entries.
 */
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractZip.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractTarget.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ZipArchive.h"

namespace {

constexpr const char* kFileWriteException = "FileWriteException";
constexpr const char* kFileReadException = "FileReadException";
constexpr unsigned kExtractZipCopyBufferSize = 16384;
constexpr double kProgressStep = 0.05;
constexpr double kThreadPriority = 0.3;

} // namespace

std::string Y4ExtractZip::errorDomain() {
    return "com.y4vontal.extract";
}

std::shared_ptr<Y4ExtractZip> Y4ExtractZip::initWithZIPPathWithDestPathWithCompletition(const std::string& zipPath,
                                                                                        const std::string& destPath,
                                                                                        Completion completion) {
    return initWithZIPPathWithDestPathWithCompletitionWithItem(zipPath, destPath, std::move(completion), nullptr);
}

// The object is held by a shared_ptr from the start because startExtracting relies on
// weak_from_this and shared_from_this. The item serves as the sender of progress notifications;
// without one, none are posted.
std::shared_ptr<Y4ExtractZip> Y4ExtractZip::initWithZIPPathWithDestPathWithCompletitionWithItem(
    const std::string& zipPath, const std::string& destPath, Completion completion, std::shared_ptr<void> item) {
    std::shared_ptr<Y4ExtractZip> self(new Y4ExtractZip());
    self->m_inPath = zipPath;
    self->m_outPath = destPath;
    self->m_onExtractionDone = std::move(completion);
    self->m_item = std::move(item);
    return self;
}

void Y4ExtractZip::stopObserving() {
    m_observers.cancelAll();
}

// Answers a copy made under the lock, since the worker clears the path while a failure handler on
// another thread may be reading it.
std::string Y4ExtractZip::tmpPath() const {
    std::lock_guard lock(m_tmpMutex);
    return m_tmpPath;
}

void Y4ExtractZip::setTmpPath(const std::string& p) {
    std::lock_guard lock(m_tmpMutex);
    m_tmpPath = p;
}

void Y4ExtractZip::startExtracting() {
    auto& center = pf::NotificationCenter::defaultCenter();
    // The observers hold weak references: they are stored in this object, so strong ones would
    // form a cycle. The new thread holds a strong one, which keeps the object alive while it
    // extracts.
    std::weak_ptr<Y4ExtractZip> weak = weak_from_this();
    m_observers +=
        center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr, [weak](const pf::Notification& n) {
            if (auto self = weak.lock())
                self->appDidEnterBackground(n);
        });
    m_observers +=
        center.observe(pf::Application::kWillTerminateNotification, nullptr, [weak](const pf::Notification& n) {
            if (auto self = weak.lock())
                self->appWillTerminate(n);
        });
    pf::runOnNewThread([self = shared_from_this()] { self->extractFileInBackground(); }, kThreadPriority);
}

void Y4ExtractZip::appDidEnterBackground(const pf::Notification&) {
    appCleanup();
}

void Y4ExtractZip::appWillTerminate(const pf::Notification&) {
    appCleanup();
}

void Y4ExtractZip::appCleanup() {
    stopObserving();
    // Must be set before the failure call, which reads it to decide whether the archive stays on
    // disk.
    m_cancelledByAppExit = true;
    extractingFailedWithError(pf::Error{kAppSuspendedDomain, kAppSuspendedCode, "App suspended."});
}

void Y4ExtractZip::updateProgress(float progress) {
    if (m_cancelAndLock || m_isDone)
        return;
    // Compares with the last value posted, not the last one received: after 0.10, a value of 0.14
    // is dropped and 0.16 goes out.
    if (static_cast<double>(progress - m_lastProgress.load()) < kProgressStep)
        return;
    m_lastProgress = progress;
    pf::RunLoop::main().post([self = shared_from_this(), progress] { self->notifyProgressUpdate(progress); });
}

void Y4ExtractZip::notifyProgressUpdate(float progress) {
    if (!m_item)
        return;
    pf::NotificationCenter::defaultCenter().post(kProgressNotification, m_item.get(),
                                                 nlohmann::json{{kProgressKey, progress}});
}

void Y4ExtractZip::doneExtracting(const std::string&) {
    if (m_isDone)
        return;
    m_isDone = true;
    // The completion may release the last outside reference, so this one keeps the object alive
    // until the method returns.
    auto keepAlive = shared_from_this();
    std::error_code ec;
    std::filesystem::remove(m_inPath, ec);
    // With the lock set the archive is still deleted, but the completion is not called.
    if (m_cancelAndLock)
        return;
    // The callback is moved out before it runs, so it is called at most once. The explicit reset
    // matters because a move need not leave the member empty.
    if (auto done = std::move(m_onExtractionDone)) {
        m_onExtractionDone = nullptr;
        done(std::nullopt);
    }
}

void Y4ExtractZip::extractingFailedWithError(const pf::Error& error) {
    if (m_isDone)
        return;
    m_isDone = true;
    auto keepAlive = shared_from_this();
    removeTmpPathFiles();
    // The archive is deleted after an ordinary failure or when locked. After an app exit without
    // the lock it stays at m_inPath and the completion still receives the error.
    if (m_cancelAndLock || !m_cancelledByAppExit) {
        std::error_code ec;
        std::filesystem::remove(m_inPath, ec);
        if (m_cancelAndLock)
            return;
    }
    if (auto done = std::move(m_onExtractionDone)) {
        m_onExtractionDone = nullptr;
        done(error);
    }
}

void Y4ExtractZip::removeTmpPathFiles() {
    const std::string tmp = tmpPath();
    if (!tmp.empty())
        pf::removeAll(tmp);
}

void Y4ExtractZip::checkEntries(const std::vector<Y4ZipEntryInfo>& entries) {
    // A small archive may unpack to gigabytes: its entries' sizes are known before anything is written.
    if (entries.size() > kMaxEntries)
        throw Y4ZipArchiveException("too many entries: " + std::to_string(entries.size()));
    std::uint64_t total = 0;
    for (const auto& e : entries) {
        // Subtracting avoids the overflow that total plus size could cause, and total never
        // exceeds the limit, so the difference cannot wrap. With a limit of 100 and a total of 60,
        // an entry of 50 is refused because 50 > 40.
        if (e.uncompressedSize > kMaxUnpackedBytes - total)
            throw Y4ZipArchiveException("archive unpacks to more than " + std::to_string(kMaxUnpackedBytes) + " bytes");
        total += e.uncompressedSize;
        if (e.isFolder && Y4ExtractTarget::namesNoEntry(e.name))
            continue;
        if (const auto problem = Y4ExtractTarget::entryNameProblem(e.name))
            throw Y4ZipArchiveException(*problem);
        if (e.isLink)
            throw Y4ZipArchiveException("entry is a link: " + e.name);
    }
}

// Expects the reader to stand on the entry called name; maxBytes is the size that entry declares.
// Until the commit, any exception destroys the partial file and with it the temporary.
void Y4ExtractZip::extractCurrentEntry(Y4ZipArchiveReader& reader, const std::string& folder, const std::string& name,
                                       std::uint64_t maxBytes) {
    const std::string target = pf::joinRelativeName(folder, name).value_or("");
    if (target.empty() || !Y4ExtractTarget::createFoldersBelow(folder, name, false))
        throw Y4ExtractFileException(kFileWriteException, "Cannot create file " + target);
    Y4PartialFile out;
    if (!out.open(target))
        throw Y4ExtractFileException(kFileWriteException, "Cannot create file " + target);

    reader.openCurrentEntry();
    std::vector<char> buffer(kExtractZipCopyBufferSize);
    try {
        for (;;) {
            int n = 0;
            try {
                n = reader.readCurrentEntry(buffer.data(), kExtractZipCopyBufferSize);
            } catch (const std::exception&) {
                throw Y4ExtractFileException(kFileReadException, "Cannot read from file");
            }
            if (n <= 0)
                break;
            // No more than the entry said it holds, whatever its data goes on to give.
            if (static_cast<std::uint64_t>(n) > maxBytes)
                throw Y4ZipArchiveException("entry holds more than it declares: " + name);
            // maxBytes now holds what is still allowed: for a declared 20000 bytes, a first read
            // of 16384 leaves 3616, and a larger second read throws.
            maxBytes -= static_cast<std::uint64_t>(n);
            if (!out.write(buffer.data(), static_cast<std::size_t>(n)))
                throw Y4ExtractFileException(kFileWriteException, "Cannot write to file, disk full");
        }
    } catch (...) {
        // A partly read entry is abandoned rather than closed, as its checksum cannot be judged
        // yet.
        reader.abandonCurrentEntry();
        throw;
    }
    // The checksum is known only once the entry has been read to its end.
    reader.closeCurrentEntry();
    // Reached only when closing the entry did not throw, so data that fails there never replaces
    // the target.
    switch (out.commit()) {
    case Y4PartialFile::CommitResult::Ok:
        return;
    case Y4PartialFile::CommitResult::CannotReplace:
        throw Y4ExtractFileException(kFileWriteException, "Cannot delete file " + target);
    case Y4PartialFile::CommitResult::WriteFailed:
        throw Y4ExtractFileException(kFileWriteException, "Cannot write to file, disk full");
    case Y4PartialFile::CommitResult::CannotRename:
        throw Y4ExtractFileException(kFileWriteException, "Cannot create file " + target);
    }
}

void Y4ExtractZip::extractFileInBackground() {
    std::string work = m_outPath;
    if (const std::string tmp = tmpPath(); !tmp.empty()) {
        // Leftovers in the temporary folder would otherwise be moved to the output along with the
        // new files.
        pf::removeAll(tmp);
        work = tmp;
    }
    // The posted function holds a strong reference, so the object outlives this thread until the
    // main loop has run it.
    auto post = [self = shared_from_this()](std::function<void(Y4ExtractZip&)> fn) {
        pf::RunLoop::main().post([self, fn = std::move(fn)] { fn(*self); });
    };
    Y4ZipArchiveReader reader;
    try {
        reader.openArchive(m_inPath);
        const std::vector<Y4ZipEntryInfo> entries = reader.listEntries();
        checkEntries(entries);
        const std::size_t n = entries.size();
        if (n >= 1 && !pf::createDirectories(work))
            throw Y4ExtractFileException(kFileWriteException, "Cannot create file " + work);
        for (std::size_t i = 0; i < n; ++i) {
            if (m_isDone || m_cancelAndLock)
                break;
            // Folder entries write nothing themselves; folders arise from the paths of the files
            // in them.
            if (!entries[i].isFolder) {
                extractCurrentEntry(reader, work, entries[i].name, entries[i].uncompressedSize);
                updateProgress(static_cast<float>(i) / static_cast<float>(n));
            }
            // The reader must step for folder entries as well, to stay level with index i in the
            // listing.
            if (!reader.goToNextEntry())
                break;
        }
        // A cancelled run moves nothing. The move does not overwrite existing entries, so a name
        // already present in the output folder makes the extraction fail here, whereas extracting
        // directly replaces files.
        if (!m_isDone && !m_cancelAndLock) {
            if (const std::string tmp = tmpPath(); !tmp.empty()) {
                if (!pf::createDirectories(m_outPath) || !Y4Utils::moveDirectoryContentOfPathToPath(work, m_outPath))
                    throw Y4ExtractFileException(kFileWriteException, "Cannot move temp to out path " + tmp);
                pf::removeAll(tmp);
                // Cleared so that a later failure handler finds no temporary folder to remove.
                setTmpPath("");
            }
        }
        // Also posted when the loop stopped early; doneExtracting then sorts it out by the flags.
        post([work](Y4ExtractZip& self) { self.doneExtracting(work); });
    } catch (const Y4ZipArchiveException& e) {
        pf::Log::warning(std::string("zip extraction failed: ") + e.what());
        post([msg = std::string(e.what())](Y4ExtractZip& self) {
            self.extractingFailedWithError(pf::Error{errorDomain(), kArchiveErrorCode, msg});
        });
    } catch (const std::exception& e) {
        // Errors other than archive exceptions end here and carry the file system code, including
        // the read and write failures thrown above.
        pf::Log::warning(std::string("zip extraction failed: ") + e.what());
        post([msg = std::string(e.what())](Y4ExtractZip& self) {
            self.extractingFailedWithError(pf::Error{errorDomain(), kFileSystemErrorCode, msg});
        });
    }
    reader.close();
}
