#pragma once
// Writes a 7z archive whose files are packed in several independent LZMA2 blocks, so a reader can
// unpack the blocks side by side (SevenZipDatabase); any 7z tool reads it. Files keep the given
// order and each block holds whole files, cut when a block reaches blockBytes. Every entry carries
// the same fixed time, so the same entries always give the same bytes. Used by the bundle tool and
// by tests; runs on the caller's thread (with up to `threads` helpers for the compression).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SevenZipWriterEntry {
    std::string name;                     // UTF-8, "/" between folders
    std::optional<std::string_view> data; // none: a folder
};

struct SevenZipWriterOptions {
    // A reader decodes the blocks side by side, each through a window as long as its block: blocks of
    // 4 MB keep eight cores busy on the tablet's frames while eight windows take 32 MB.
    std::uint64_t blockBytes = 4u << 20;
    int level = 3; // LZMA2 preset, 0 to 9
    unsigned threads = 1;
};

// False (and nothing at path) on a failure; *error says why.
bool writeSevenZipArchive(const std::string& path, const std::vector<SevenZipWriterEntry>& entries,
                          const SevenZipWriterOptions& options, std::string* error = nullptr);
