#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>

#include "Classes/Utils/LZMASDK/Util/7z/7zDatabase.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Thread.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractTarget.h"
#include <lzma.h>

namespace {

constexpr double k7zExtractProgressStep = 0.05;
constexpr std::size_t kReadBlockSize = 1 << 16;

void printError(const std::string& message) {
    std::printf("\nERROR: %s\n", message.c_str());
}

// Whether a full disk was said during this extraction: the blocks unpacked side by side all meet it.
std::atomic<bool> s_7zExtractRoomSaid{false};

// A failure to write names the file and the system's reason (errno as the failed call left it); a
// full disk once.
void printWriteError(const char* what, const std::string& path) {
    const int error = errno;
    if ((error == ENOSPC || error == EDQUOT || error == EFBIG) && s_7zExtractRoomSaid.exchange(true))
        return;
    printError(std::string(what) + " " + path + ": " + std::strerror(error));
}

// Results that no earlier line explained, in words a user can act on.
std::string describeResult(int res) {
    switch (res) {
    case SZ_ERROR_DATA:
        return "the archive's data is damaged";
    case SZ_ERROR_PARAM:
        return "no such entry in the archive";
    case SZ_ERROR_INPUT_EOF:
        return "the archive ends early";
    case SZ_ERROR_ARCHIVE:
        return "the archive is damaged or changed while it was unpacked";
    case SZ_ERROR_NO_ARCHIVE:
        return "not a 7z archive";
    default:
        return "unpacking failed";
    }
}

// One pass over the archive with libarchive's 7z reader on its own descriptor.
class SevenZipReader {
public:
    explicit SevenZipReader(int fd) : m_archive(archive_read_new()), m_fd(::dup(fd)) {}
    ~SevenZipReader() {
        archive_read_free(m_archive);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SevenZipReader(const SevenZipReader&) = delete;
    SevenZipReader& operator=(const SevenZipReader&) = delete;

    int open() {
        if (!m_archive || m_fd < 0)
            return SZ_ERROR_MEM;
        ::lseek(m_fd, 0, SEEK_SET);
        archive_read_support_format_7zip(m_archive);
        if (archive_read_open_fd(m_archive, m_fd, kReadBlockSize) != ARCHIVE_OK)
            return headerError();
        return SZ_OK;
    }
    // SZ_OK with *entry set, SZ_OK with *entry null at the end, or an error.
    int next(archive_entry** entry) {
        const int r = archive_read_next_header(m_archive, entry);
        if (r == ARCHIVE_EOF) {
            *entry = nullptr;
            return SZ_OK;
        }
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
            return SZ_OK; // a warning is about converting the name to the locale; the UTF-8 name is checked later
        return headerError();
    }
    archive* get() const { return m_archive; }

    int dataError() const {
        const char* text = archive_error_string(m_archive);
        const std::string message = text ? text : "";
        pf::Log::warning("7z data error: " + message);
        if (archive_errno(m_archive) == ENOMEM)
            return SZ_ERROR_MEM;
        if (message.find("CRC") != std::string::npos)
            return SZ_ERROR_CRC;
        if (message.find("Truncated") != std::string::npos || message.find("truncated") != std::string::npos)
            return SZ_ERROR_INPUT_EOF;
        if (message.find("nsupported") != std::string::npos || message.find("not supported") != std::string::npos)
            return SZ_ERROR_UNSUPPORTED;
        return SZ_ERROR_DATA;
    }

private:
    int headerError() const {
        const char* text = archive_error_string(m_archive);
        pf::Log::warning(std::string("7z archive error: ") + (text ? text : ""));
        if (archive_errno(m_archive) == ENOMEM)
            return SZ_ERROR_MEM;
        if (archive_format(m_archive) == 0)
            return SZ_ERROR_NO_ARCHIVE;
        return SZ_ERROR_ARCHIVE;
    }

    archive* m_archive;
    int m_fd;
};

bool isFolderEntry(archive_entry* entry) {
    return archive_entry_filetype(entry) == AE_IFDIR;
}

// Only plain files and folders with names that stay below the destination are accepted.
bool isSafeEntry(archive_entry* entry) {
    const char* name = archive_entry_pathname_utf8(entry);
    if (!name || !Y4ExtractTarget::isSafeEntryName(name)) {
        pf::Log::warning(std::string("7z entry refused, unsafe name: ") + (name ? name : "(unreadable)"));
        return false;
    }
    const auto type = archive_entry_filetype(entry);
    if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_symlink(entry) || archive_entry_hardlink(entry)) {
        pf::Log::warning(std::string("7z entry refused, not a plain file or folder: ") + name);
        return false;
    }
    return true;
}

// Pass one: the entry count for progress, and the refusal of hostile archives before any write.
// libarchive skips whole solid blocks when no data is read, so this costs little.
int countAndCheckEntries(int fd, std::size_t& count) {
    SevenZipReader reader(fd);
    int res = reader.open();
    count = 0;
    archive_entry* entry = nullptr;
    while (res == SZ_OK) {
        res = reader.next(&entry);
        if (res != SZ_OK || !entry)
            break;
        if (!isSafeEntry(entry))
            res = SZ_ERROR_UNSUPPORTED;
        ++count;
    }
    return res;
}

// Copies the current entry's data to its target through a temporary file.
int writeEntry(SevenZipReader& reader, const std::string& target) {
    Y4PartialFile out;
    if (!out.open(target)) {
        printWriteError("can not open output file", target);
        return SZ_ERROR_FAIL;
    }
    la_int64_t expected = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            return reader.dataError();
        if (offset != expected)
            return SZ_ERROR_DATA; // 7z entries are never sparse
        if (size > 0 && !out.write(block, size)) {
            printWriteError("can not write output file", out.target());
            return SZ_ERROR_FAIL;
        }
        expected += static_cast<la_int64_t>(size);
    }
    if (out.commit() != Y4PartialFile::CommitResult::Ok) {
        printWriteError("can not close output file", out.target());
        return SZ_ERROR_FAIL;
    }
    return SZ_OK;
}

void postProgress(float progress) {
    pf::Notification n;
    n.name = LZMAExtractor::kProgressNotification;
    n.info = std::make_shared<const nlohmann::json>(nlohmann::json{{LZMAExtractor::kProgressKey, progress}});
    LZMAExtractor::postNotification(n);
}

std::atomic<unsigned> s_maxThreads{0};
std::atomic<bool> s_generalReader{false};

// Progress and cancel shared by the threads of one extraction. Entries are counted as they are
// begun, whichever thread begins them, so the notices are the same as a front-to-back pass sends.
class SharedProgress {
public:
    SharedProgress(std::size_t count, const std::atomic<bool>* cancel) : m_count(count), m_cancel(cancel) {}

    // Before an entry: false when the extraction is to stop (cancelled, or another thread failed).
    bool begin() {
        if (m_cancel && m_cancel->load()) {
            fail(SZ_RESULT_CANCELLED);
            return false;
        }
        if (m_result.load() != SZ_OK)
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        const double f = static_cast<double>(m_begun++) / static_cast<double>(m_count);
        if (f - m_lastSent > k7zExtractProgressStep) {
            m_lastSent = static_cast<float>(f);
            postProgress(m_lastSent);
        }
        return true;
    }
    // The first failure is the result.
    void fail(int result) {
        int expected = SZ_OK;
        m_result.compare_exchange_strong(expected, result);
    }
    int result() const { return m_result.load(); }

private:
    std::mutex m_lock;
    std::size_t m_begun = 0;
    float m_lastSent = 0;
    const std::size_t m_count;
    const std::atomic<bool>* m_cancel;
    std::atomic<int> m_result{SZ_OK};
};

// Writes the block's entries in order, streaming them out of the decoder.
void extractBlock(int fd, const SevenZipDatabase& db, const SevenZipBlock& block, const std::string& outPath,
                  SharedProgress& progress) {
    SevenZipBlockReader reader(fd, block);
    std::vector<std::uint8_t> buffer(kReadBlockSize * 4);
    for (std::size_t index : block.entries) {
        if (!progress.begin())
            return;
        const SevenZipEntry& entry = db.entries()[index];
        Y4ExtractTarget::createFoldersBelow(outPath, entry.name, false);
        Y4PartialFile out;
        const std::string target = outPath + "/" + entry.name;
        if (!out.open(target)) {
            printWriteError("can not open output file", target);
            return progress.fail(SZ_ERROR_FAIL);
        }
        std::uint32_t crc = 0;
        for (std::uint64_t left = entry.size; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            if (const int r = reader.read(buffer.data(), n); r != SZ_OK)
                return progress.fail(r);
            crc = lzma_crc32(buffer.data(), n, crc);
            if (!out.write(buffer.data(), n)) {
                printWriteError("can not write output file", target);
                return progress.fail(SZ_ERROR_FAIL);
            }
            left -= n;
        }
        if (entry.crc && *entry.crc != crc)
            return progress.fail(SZ_ERROR_CRC);
        if (out.commit() != Y4PartialFile::CommitResult::Ok) {
            printWriteError("can not close output file", target);
            return progress.fail(SZ_ERROR_FAIL);
        }
    }
}

// The whole archive, its blocks unpacked side by side: one thread per block, up to the number of
// cores; folders and empty files are made first, on the calling thread.
int extractAllInParallel(int fd, const SevenZipDatabase& db, const std::string& outPath,
                         const std::atomic<bool>* cancel) {
    for (const SevenZipEntry& entry : db.entries()) {
        if (entry.isAnti)
            return SZ_ERROR_UNSUPPORTED;
        if (entry.isLink || !Y4ExtractTarget::isSafeEntryName(entry.name)) {
            pf::Log::warning("7z entry refused: " + entry.name);
            return SZ_ERROR_UNSUPPORTED;
        }
    }
    if (!make7zOutputFolder(outPath))
        return SZ_ERROR_FAIL;
    SharedProgress progress(db.entries().size(), cancel);
    for (const SevenZipEntry& entry : db.entries()) {
        if (entry.block >= 0)
            continue;
        if (!progress.begin())
            return progress.result();
        if (entry.isFolder) {
            Y4ExtractTarget::createFoldersBelow(outPath, entry.name, true); // errors ignored, as for files' folders
            continue;
        }
        Y4ExtractTarget::createFoldersBelow(outPath, entry.name, false);
        Y4PartialFile out;
        const std::string target = outPath + "/" + entry.name;
        if (!out.open(target) || out.commit() != Y4PartialFile::CommitResult::Ok) {
            printWriteError("can not open output file", target);
            return SZ_ERROR_FAIL;
        }
    }
    const auto& blocks = db.blocks();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t b = next++; b < blocks.size() && progress.result() == SZ_OK; b = next++)
            extractBlock(fd, db, blocks[b], outPath, progress);
    };
    const unsigned cores = s_maxThreads.load() ? s_maxThreads.load() : std::thread::hardware_concurrency();
    std::vector<std::uint64_t> lengths;
    for (const SevenZipBlock& block : blocks)
        lengths.push_back(block.unpackSize);
    pf::runOnThreads(do7z_decoder_threads(cores, lengths), work);
    return progress.result();
}

int extract(int fd, const char* entryName, const std::string& outPath, const std::atomic<bool>* cancel) {
    SevenZipDatabase db;
    std::string reason;
    const bool read = db.open(fd, &reason);
    if (!read && db.isDamaged()) {
        pf::Log::warning("7z archive error: " + reason);
        return db.damagedResult();
    }
    if (!entryName && !s_generalReader.load()) {
        if (read)
            return extractAllInParallel(fd, db, outPath, cancel);
        pf::Log::debug("7z: the general reader takes over (" + reason + ")");
    }
    std::size_t count = 0;
    int res = countAndCheckEntries(fd, count);
    if (res != SZ_OK)
        return res;
    if (!entryName && !make7zOutputFolder(outPath))
        return SZ_ERROR_FAIL;

    SevenZipReader reader(fd);
    res = reader.open();
    float lastSent = 0;
    std::size_t matched = 0;
    for (std::size_t i = 0; i < count && res == SZ_OK; ++i) {
        if (cancel && cancel->load())
            return SZ_RESULT_CANCELLED;
        archive_entry* entry = nullptr;
        res = reader.next(&entry);
        if (res != SZ_OK)
            break;
        if (!entry || !isSafeEntry(entry))
            return SZ_ERROR_ARCHIVE; // the file changed between the two passes
        const double f = static_cast<double>(i) / static_cast<double>(count);
        if (f - lastSent > k7zExtractProgressStep) {
            lastSent = static_cast<float>(f);
            postProgress(lastSent);
        }
        const std::string name = archive_entry_pathname_utf8(entry);
        if (entryName) {
            if (isFolderEntry(entry) || name != entryName)
                continue;
            ++matched;
            res = writeEntry(reader, outPath);
        } else if (isFolderEntry(entry)) {
            Y4ExtractTarget::createFoldersBelow(outPath, name, true); // errors ignored, as for files' folders
        } else {
            Y4ExtractTarget::createFoldersBelow(outPath, name, false);
            res = writeEntry(reader, outPath + "/" + name);
        }
    }
    if (res == SZ_OK && entryName && matched == 0)
        return SZ_ERROR_PARAM; // no file entry of that name: nothing was extracted
    return res;
}

} // namespace

bool make7zOutputFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!ec && std::filesystem::is_directory(path))
        return true;
    printError("can not make the folder " + path + ": " + (ec ? ec.message() : "a file is in the way"));
    std::fflush(stdout);
    return false;
}

std::size_t do7z_decoder_threads(unsigned cores, const std::vector<std::uint64_t>& blockLengths) {
    std::uint64_t window = 1;
    for (std::uint64_t length : blockLengths)
        window = std::max(window, length);
    const auto byMemory = static_cast<std::size_t>(std::max<std::uint64_t>(1, k7zDecoderWindowBudget / window));
    return std::clamp<std::size_t>(std::min<std::size_t>(cores, byMemory), 1,
                                   std::max<std::size_t>(blockLengths.size(), 1));
}

void do7z_set_max_threads(unsigned threads) {
    s_maxThreads = threads;
}

void do7z_use_general_reader(bool general) {
    s_generalReader = general;
}

int do7z_extract_entry_with_cancel(const char* archivePath, const char* entryName, const char* outPath,
                                   const std::atomic<bool>* cancel) {
    s_7zExtractRoomSaid = false;
    int res = SZ_OK;
    if (!archivePath || !outPath || !*outPath || (entryName && !*entryName)) {
        res = SZ_ERROR_PARAM;
    } else {
        // Read in pieces, so of any size; but a regular file only, never a pipe that would hold us.
        const int fd = pf::openFileForReading(archivePath, SIZE_MAX);
        if (fd < 0) {
            printError("can not open input file");
            return 1;
        }
        res = extract(fd, entryName, outPath, cancel);
        ::close(fd);
    }
    if (res == SZ_OK)
        return 0;
    switch (res) {
    case SZ_ERROR_MEM:
        printError("can not allocate memory");
        break;
    case SZ_ERROR_CRC:
        printError("CRC error");
        break;
    case SZ_ERROR_UNSUPPORTED:
        printError("decoder doesn't support this archive");
        break;
    default:
        // The number on the console; what it means (where no earlier line said why) in the log. A
        // cancel is the caller's own doing, so its number alone is said.
        if (res != SZ_ERROR_FAIL && res != SZ_RESULT_CANCELLED)
            pf::Log::warning("7z: " + describeResult(res));
        std::printf("\nERROR #%d\n", res);
        break;
    }
    std::fflush(stdout);
    return 1;
}
