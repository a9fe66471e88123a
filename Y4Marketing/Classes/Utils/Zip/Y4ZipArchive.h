#pragma once
// The zip archive reader and writer under the extraction and compression code, over minizip and
// zlib. The reader opens one archive file, lists its entries, steps through them in archive order
// and streams the current entry's data; the writer creates an archive and adds files to it. Every
// failure of the archive itself raises Y4ZipArchiveException. An object belongs to one thread at a
// time; the archive is closed at the latest on destruction.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class Y4ZipArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Y4ZipEntryInfo {
    std::string name;
    bool isFolder = false; // the name ends with "/"
    bool isLink = false;   // stored with the attributes of a symbolic link
    std::uint64_t uncompressedSize = 0;
};

class Y4ZipArchiveReader {
public:
    Y4ZipArchiveReader() = default;
    ~Y4ZipArchiveReader();
    Y4ZipArchiveReader(const Y4ZipArchiveReader &) = delete;
    Y4ZipArchiveReader &operator=(const Y4ZipArchiveReader &) = delete;

    void openArchive(const std::string &path);
    // Every entry, in archive order; leaves the position at the first entry.
    std::vector<Y4ZipEntryInfo> listEntries();
    bool goToFirstEntry(); // false for an archive with no entries
    bool goToNextEntry();  // false after the last entry
    Y4ZipEntryInfo currentEntryInfo();

    void openCurrentEntry();
    // Up to length bytes of the open entry; 0 at its end.
    int readCurrentEntry(void *buffer, unsigned length);
    // Finishes the entry's reading; raises when its data did not match its checksum.
    void closeCurrentEntry();
    // Finishes an open entry without raising (for clean-up after another failure).
    void abandonCurrentEntry();
    void close();

private:
    void *m_file = nullptr; // unzFile
    bool m_entryOpen = false;
    bool m_emptyArchive = false; // opened, holds no entry
};

class Y4ZipArchiveWriter {
public:
    Y4ZipArchiveWriter() = default;
    ~Y4ZipArchiveWriter(); // closes an archive still open
    Y4ZipArchiveWriter(const Y4ZipArchiveWriter &) = delete;
    Y4ZipArchiveWriter &operator=(const Y4ZipArchiveWriter &) = delete;

    // Creates the archive at path, replacing any file there.
    void createArchive(const std::string &path);
    // Adds the file's content, deflated, under the given entry name.
    void addFileWithName(const std::string &filePath, const std::string &entryName);
    void close();

private:
    void *m_file = nullptr; // zipFile
};
