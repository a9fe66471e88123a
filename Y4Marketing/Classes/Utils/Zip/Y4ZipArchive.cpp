/*
 * Reads and writes zip archives through minizip, turning its failure codes into
 * Y4ZipArchiveException. On the reading side minizip gets its bytes from the zipArchive callbacks
 * below, which serve a file through one in-memory window. A reader is opened first, then stepped
 * from entry to entry, and each entry is opened, read and closed in turn. An archive without
 * entries has no minizip handle, so the reader marks it with a flag that its stepping calls check
 * before using the handle. The writer creates an archive, streams files into it one at a time, and
 * reports a failed final write only through close().
 */
#include "Y4Marketing/Classes/Utils/Zip/Y4ZipArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include <unzip.h>
#include <zip.h>

#include "Platform/Core/FileUtils.h"

namespace {

constexpr unsigned kZipArchiveCopyBufferSize = 16384;
constexpr unsigned long kUnixHost = 3; // "version made by" high byte of archives made on Unix

unzFile asUnz(void* p) {
    return static_cast<unzFile>(p);
}
zipFile asZip(void* p) {
    return static_cast<zipFile>(p);
}

// minizip never finds an end record at offset 0, so it cannot open an archive with no entries
// (nothing but that record and a comment): recognise one here.
bool isEmptyArchive(const std::string& path) {
    const int fd = pf::openFileForReading(path, SIZE_MAX);
    std::unique_ptr<FILE, int (*)(FILE*)> f(fd < 0 ? nullptr : ::fdopen(fd, "rb"), &std::fclose);
    if (!f) {
        // fclose closes the descriptor once fdopen has taken it; when fdopen fails, the descriptor
        // is still ours to close.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The end record has 22 fixed bytes, followed by its comment.
    unsigned char record[22];
    if (std::fread(record, 1, sizeof record, f.get()) != sizeof record)
        return false;
    if (record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6)
        return false;
    for (int i = 4; i < 20; ++i)
        if (record[i] != 0)
            return false; // disk numbers, entry counts, directory size and offset are all 0
    // The length is stored low byte first: bytes 5 and 1 give 5 + 256 = 261, so the file must be
    // exactly 22 + 261 = 283 bytes long.
    const long commentLength = record[20] | (record[21] << 8);
    std::fseek(f.get(), 0, SEEK_END);
    return std::ftell(f.get()) == 22 + commentLength;
}

// The archive as the unpacker reads it: through a window of the file filled with pread. Its directory
// is read a field at a time between seeks, and stdio drops its buffer at every seek (a system call for
// each seek and each read after it); and a read past the file's end, which a damaged entry's extra
// fields make thousands of, two bytes at a time, costs no system call at all.
struct ZipArchiveFile {
    int fd = -1;
    std::uint64_t size = 0;
    // Where the next read starts. A seek may put it past size, and reads there return 0 bytes.
    std::uint64_t position = 0;
    std::vector<unsigned char> window;
    // The window holds the file's bytes from windowStart up to windowStart + windowLength. The
    // length can be smaller than the vector: in a 100000-byte file read from the start, the second
    // fill holds 34464 bytes.
    std::uint64_t windowStart = 0;
    std::size_t windowLength = 0;
    // The errno of the last failed pread. It is not reset by later reads that succeed.
    int error = 0;
};

constexpr std::size_t kZipArchiveWindow = 64 * 1024;

// Accepts read mode only. The returned object belongs to minizip as its stream handle until
// zipArchiveClose deletes it.
voidpf ZCALLBACK zipArchiveOpen(voidpf, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto file = std::make_unique<ZipArchiveFile>();
    file->fd = pf::openFileForReading(static_cast<const char*>(filename), SIZE_MAX, nullptr, &file->size);
    return file->fd < 0 ? nullptr : file.release();
}

// Copies from the window and refills it at the current position when that lies outside. With a
// window over bytes 0 to 65535, a 10-byte read at 65530 copies 6 bytes, refills from 65536 and
// copies the other 4. A short count means the end of the file or an error.
uLong ZCALLBACK zipArchiveRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& file = *static_cast<ZipArchiveFile*>(stream);
    auto* out = static_cast<unsigned char*>(buffer);
    uLong done = 0;
    while (done < size && file.position < file.size) {
        if (file.position >= file.windowStart && file.position - file.windowStart < file.windowLength) {
            const std::size_t offset = std::size_t(file.position - file.windowStart);
            const std::size_t n = std::min<std::size_t>(size - done, file.windowLength - offset);
            std::memcpy(out + done, file.window.data() + offset, n);
            done += uLong(n);
            file.position += n;
            continue;
        }
        // Allocates at the first fill only; later the vector already has this size.
        file.window.resize(kZipArchiveWindow);
        ssize_t n;
        do
            n = ::pread(file.fd, file.window.data(), file.window.size(), off_t(file.position));
        while (n < 0 && errno == EINTR);
        // Zero here means the file became shorter than the size noted at opening. The window is
        // then emptied, because its buffer can no longer be relied on to match windowStart.
        if (n <= 0) {
            if (n < 0)
                file.error = errno;
            file.windowLength = 0;
            break;
        }
        file.windowStart = file.position;
        file.windowLength = std::size_t(n);
    }
    return done;
}

ZPOS64_T ZCALLBACK zipArchiveTell(voidpf, voidpf stream) {
    return static_cast<ZipArchiveFile*>(stream)->position;
}

long ZCALLBACK zipArchiveSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& file = *static_cast<ZipArchiveFile*>(stream);
    // An unknown origin gets a base above the limit, so the check below refuses it.
    const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                               : origin == ZLIB_FILEFUNC_SEEK_CUR ? file.position
                               : origin == ZLIB_FILEFUNC_SEEK_END ? file.size
                                                                  : UINT64_MAX;
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<off_t>::max());
    // Written as a subtraction so that base + offset cannot wrap round. The limit also keeps each
    // position within what pread's off_t can hold.
    if (base > limit || offset > limit - base)
        return -1;
    file.position = base + offset;
    return 0;
}

int ZCALLBACK zipArchiveClose(voidpf, voidpf stream) {
    auto* file = static_cast<ZipArchiveFile*>(stream);
    const int result = ::close(file->fd);
    delete file;
    return result;
}

int ZCALLBACK zipArchiveError(voidpf, voidpf stream) {
    return static_cast<ZipArchiveFile*>(stream)->error;
}

// Appends minizip's code to the message, as in "cannot open entry (-103)".
[[noreturn]] void fail(const std::string& what, int code) {
    throw Y4ZipArchiveException(what + " (" + std::to_string(code) + ")");
}

} // namespace

// ---- reader ----

Y4ZipArchiveReader::~Y4ZipArchiveReader() {
    // close() ignores minizip's results and so raises nothing, which a destructor needs.
    close();
}

// May be called again on the same reader: the earlier archive is closed first. After a failure the
// reader is left with no archive open.
void Y4ZipArchiveReader::openArchive(const std::string& path) {
    close();
    // The unpacker opens the name itself, and would wait for ever on a pipe: a regular file only.
    std::string problem;
    if (const int fd = pf::openFileForReading(path, SIZE_MAX, &problem); fd >= 0)
        ::close(fd);
    else
        throw Y4ZipArchiveException("cannot open archive " + path + ": " + problem);
    // Zeroed, so the opaque pointer is null; the callbacks ignore it. minizip copies the table, so
    // it may be a local.
    zlib_filefunc64_def files{};
    files.zopen64_file = &zipArchiveOpen;
    files.zread_file = &zipArchiveRead;
    files.ztell64_file = &zipArchiveTell;
    files.zseek64_file = &zipArchiveSeek;
    files.zclose_file = &zipArchiveClose;
    files.zerror_file = &zipArchiveError;
    m_file = unzOpen2_64(path.c_str(), &files);
    // Looked at only after minizip has refused the file, so an ordinary archive does not pay for a
    // second look.
    m_emptyArchive = !m_file && isEmptyArchive(path);
    if (!m_file && !m_emptyArchive)
        throw Y4ZipArchiveException("cannot open archive " + path);
}

std::vector<Y4ZipEntryInfo> Y4ZipArchiveReader::listEntries() {
    if (m_emptyArchive)
        return {};
    if (!m_file)
        throw Y4ZipArchiveException("archive not open");
    unz_global_info64 global{};
    if (const int r = unzGetGlobalInfo64(asUnz(m_file), &global); r != UNZ_OK)
        fail("cannot read archive directory", r);
    std::vector<Y4ZipEntryInfo> entries;
    // The count comes from the archive itself, so the memory reserved on its word is capped at
    // 65536 entries; the vector still grows beyond that when the entries are really there.
    entries.reserve(static_cast<std::size_t>(std::min<ZPOS64_T>(global.number_entry, 1u << 16)));
    for (bool more = goToFirstEntry(); more; more = goToNextEntry())
        entries.push_back(currentEntryInfo());
    if (entries.size() != global.number_entry)
        throw Y4ZipArchiveException("archive directory does not match its entry count");
    if (!entries.empty())
        goToFirstEntry();
    return entries;
}

bool Y4ZipArchiveReader::goToFirstEntry() {
    if (m_emptyArchive)
        return false;
    // With no archive open minizip returns a parameter error, which ends in the exception below.
    const int r = unzGoToFirstFile(asUnz(m_file));
    if (r == UNZ_OK)
        return true;
    if (r == UNZ_END_OF_LIST_OF_FILE)
        return false;
    fail("cannot go to the first entry", r);
}

bool Y4ZipArchiveReader::goToNextEntry() {
    if (m_emptyArchive)
        return false;
    const int r = unzGoToNextFile(asUnz(m_file));
    if (r == UNZ_OK)
        return true;
    if (r == UNZ_END_OF_LIST_OF_FILE)
        return false;
    fail("cannot go to the next entry", r);
}

Y4ZipEntryInfo Y4ZipArchiveReader::currentEntryInfo() {
    unz_file_info64 info{};
    char name[4096];
    if (const int r = unzGetCurrentFileInfo64(asUnz(m_file), &info, name, sizeof name, nullptr, 0, nullptr, 0);
        r != UNZ_OK)
        fail("cannot read entry information", r);
    // minizip cuts a longer name to fit the buffer but reports its full length. The longest name
    // accepted is therefore 4095 bytes, and the assign below stays inside the buffer.
    if (info.size_filename >= sizeof name)
        throw Y4ZipArchiveException("entry name too long");
    Y4ZipEntryInfo out;
    out.name.assign(name, info.size_filename);
    out.isFolder = !out.name.empty() && out.name.back() == '/';
    out.uncompressedSize = info.uncompressed_size;
    // The upper 16 bits of the attributes hold the Unix mode: 0xA1FF0000 gives 0xA1FF, whose type
    // bits 0xA000 are S_IFLNK. They are read so only when the high byte of the version is 3, as in
    // 0x031E.
    const unsigned long mode = (info.external_fa >> 16) & S_IFMT;
    out.isLink = (info.version >> 8) == kUnixHost && mode == S_IFLNK;
    return out;
}

void Y4ZipArchiveReader::openCurrentEntry() {
    if (const int r = unzOpenCurrentFile(asUnz(m_file)); r != UNZ_OK)
        fail("cannot open entry", r);
    // Set only after success, so closing or abandoning after a failed open does nothing.
    m_entryOpen = true;
}

int Y4ZipArchiveReader::readCurrentEntry(void* buffer, unsigned length) {
    const int n = unzReadCurrentFile(asUnz(m_file), buffer, length);
    // The entry stays open after a failure; the caller ends it with abandonCurrentEntry() or
    // close().
    if (n < 0)
        fail("cannot read entry data", n);
    return n;
}

void Y4ZipArchiveReader::closeCurrentEntry() {
    if (!m_entryOpen)
        return;
    // Cleared before the close, which can raise, so that a later clean-up does not close the entry
    // twice. minizip compares the checksum only when the entry was read to its end, so stopping
    // early reports no mismatch.
    m_entryOpen = false;
    if (const int r = unzCloseCurrentFile(asUnz(m_file)); r != UNZ_OK)
        fail(r == UNZ_CRCERROR ? "entry checksum mismatch" : "cannot close entry", r);
}

void Y4ZipArchiveReader::abandonCurrentEntry() {
    if (!m_entryOpen)
        return;
    m_entryOpen = false;
    unzCloseCurrentFile(asUnz(m_file));
}

void Y4ZipArchiveReader::close() {
    m_emptyArchive = false;
    if (!m_file)
        return;
    abandonCurrentEntry();
    unzClose(asUnz(m_file));
    m_file = nullptr;
}

// ---- writer ----

Y4ZipArchiveWriter::~Y4ZipArchiveWriter() {
    // Calls zipClose directly because close() can raise. A failure here goes unreported, so a
    // caller that must know the archive is complete calls close() itself.
    if (m_file)
        zipClose(asZip(m_file), nullptr);
}

void Y4ZipArchiveWriter::createArchive(const std::string& path) {
    if (m_file)
        throw Y4ZipArchiveException("an archive is already open");
    m_file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!m_file)
        throw Y4ZipArchiveException("cannot create archive " + path);
}

void Y4ZipArchiveWriter::addFileWithName(const std::string& filePath, const std::string& entryName) {
    if (!m_file)
        throw Y4ZipArchiveException("archive not open");
    // Read in pieces, so of any size; but a regular file only, never a pipe that would hold us.
    std::string problem;
    const int fd = pf::openFileForReading(filePath, SIZE_MAX, &problem);
    std::unique_ptr<FILE, int (*)(FILE*)> in(fd < 0 ? nullptr : ::fdopen(fd, "rb"), &std::fclose);
    if (!in) {
        if (fd >= 0)
            ::close(fd);
        throw Y4ZipArchiveException("cannot read " + filePath + (problem.empty() ? "" : ": " + problem));
    }
    zip_fileinfo info{};
    struct stat st {};
    // If stat fails, the date and attributes stay zero and the size counts as 0 below.
    if (::stat(filePath.c_str(), &st) == 0) {
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        // tm_year counts from 1900, so 124 becomes 2024. The month stays 0 to 11, as minizip
        // expects.
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
        // Keeps the permission bits and marks a regular file: mode 0644 gives 0x81A4, stored as
        // 0x81A40000.
        info.external_fa = static_cast<uLong>((st.st_mode & 0777) | S_IFREG) << 16;
    }
    // minizip must be told before the data comes that an entry needs 64-bit sizes; this starts at
    // 4294967295 bytes.
    const int zip64 = st.st_size >= 0xffffffffLL ? 1 : 0;
    if (const int r = zipOpenNewFileInZip64(asZip(m_file), entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64);
        r != ZIP_OK)
        fail("cannot add entry " + entryName, r);
    char buffer[kZipArchiveCopyBufferSize];
    // A short read ends the loop, and ferror tells a failure from the end. A 40000-byte file takes
    // reads of 16384, 16384 and 7232 bytes; an empty one gives an entry with no data.
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
        if (n > 0) {
            if (const int r = zipWriteInFileInZip(asZip(m_file), buffer, static_cast<unsigned>(n)); r != ZIP_OK) {
                // The result is dropped because the write failure is the one to report.
                zipCloseFileInZip(asZip(m_file));
                fail("cannot write entry " + entryName, r);
            }
        }
        if (n < sizeof buffer) {
            if (std::ferror(in.get())) {
                zipCloseFileInZip(asZip(m_file));
                throw Y4ZipArchiveException("cannot read " + filePath);
            }
            break;
        }
    }
    if (const int r = zipCloseFileInZip(asZip(m_file)); r != ZIP_OK)
        fail("cannot finish entry " + entryName, r);
}

void Y4ZipArchiveWriter::close() {
    if (!m_file)
        return;
    const int r = zipClose(asZip(m_file), nullptr);
    // zipClose frees the handle even when it fails, so it is forgotten before raising; otherwise
    // the destructor would close it again.
    m_file = nullptr;
    if (r != ZIP_OK)
        fail("cannot close archive", r);
}
