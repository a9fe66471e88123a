#pragma once
// The 7z extraction routine under LZMAExtractor: the whole archive or one entry, a cancel flag read
// before every entry, progress notices every 5 % of the entries. Decoding is libarchive's 7z reader;
// every byte written is this routine's own, always below the given folder or to the given file, never
// relative to the process's current folder (which it does not change). Runs on the caller's thread.
#include <atomic>
#include <string>

// Result codes inside the routine (the 7z decoder's own numbering).
enum SevenZipResult : int {
    SZ_OK = 0,
    SZ_ERROR_DATA = 1,
    SZ_ERROR_MEM = 2,
    SZ_ERROR_CRC = 3,
    SZ_ERROR_UNSUPPORTED = 4,
    SZ_ERROR_PARAM = 5,
    SZ_ERROR_INPUT_EOF = 6,
    SZ_ERROR_FAIL = 11,
    SZ_ERROR_ARCHIVE = 16,
    SZ_ERROR_NO_ARCHIVE = 17,
    SZ_RESULT_CANCELLED = 1000,
};

// archivePath: the archive (UTF-8). entryName null: every entry is unpacked below outPath (a folder,
// created when missing) under its stored path. entryName set: only the file entries whose UTF-8 name
// equals it, each written to the file outPath (both must be non-empty; no such entry is a failure).
// cancel may be null.
// Returns 0 on success, 1 on failure (the reason printed to standard output). An archive holding an
// entry whose name would leave the folder, or a link, is refused before anything is written; every
// file is written under a temporary name and renamed into place when whole.
int do7z_extract_entry_with_cancel(const char *archivePath, const char *entryName, const char *outPath,
                                   const std::atomic<bool> *cancel);

// Makes the folder (and its parents) to unpack into; false, with the reason printed, when it cannot.
bool make7zOutputFolder(const std::string &path);
