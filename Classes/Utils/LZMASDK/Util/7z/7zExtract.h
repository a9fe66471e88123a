#pragma once
// The 7z extraction routine under LZMAExtractor: the whole archive or one entry, a cancel flag read
// before every entry, progress notices every 5 % of the entries. A whole archive of LZMA2, LZMA or
// stored blocks is unpacked with its blocks side by side on as many threads as there are cores and
// the decoders' window budget allows (liblzma decoding); other archives, and single entries, go through libarchive's 7z
// reader. Every byte written is this routine's own, always below the given folder or to the given file, never relative
// to the process's current folder (which it does not change). Runs on the caller's thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// A block's decoder fills a window as long as the block, so the windows filled at once are held to
// this budget: what a first start takes does not grow with the machine's cores.
inline constexpr std::uint64_t k7zDecoderWindowBudget = 40u << 20;
// The threads that unpack blocks of these lengths side by side: one per core, as many as the budget
// holds windows of the longest block, one at least, no more than there are blocks.
std::size_t do7z_decoder_threads(unsigned cores, const std::vector<std::uint64_t>& blockLengths);
// For comparisons: caps the threads of a whole-archive extraction (0: the number of cores), and
// sends every archive through the general reader.
void do7z_set_max_threads(unsigned threads);
void do7z_use_general_reader(bool general);

int do7z_extract_entry_with_cancel(const char* archivePath, const char* entryName, const char* outPath,
                                   const std::atomic<bool>* cancel);

// Makes the folder (and its parents) to unpack into; false, with the reason printed, when it cannot.
bool make7zOutputFolder(const std::string& path);
