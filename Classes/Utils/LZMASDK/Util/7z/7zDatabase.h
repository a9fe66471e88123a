#pragma once
// The database of a 7z archive (its entries and the compressed blocks that hold them) read from
// the archive's header, and a reader of one block's bytes. Blocks ("folders") of a single LZMA2,
// LZMA or stored coder are decoded here with liblzma, each independently of the others, so several
// threads can unpack one archive, each with its own SevenZipBlockReader over the same descriptor
// (reads are positioned, never seek). Archives with other coders, filters, encryption or damage
// are not understood: open() says so, and the caller falls back to a general 7z reader.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SevenZipEntry {
    std::string name; // UTF-8, as stored
    bool isFolder = false;
    bool isLink = false;    // a symbolic link, reparse point or other special file
    bool isAnti = false;    // a deletion marker of an update archive
    int block = -1;         // -1: no data (a folder or an empty file)
    std::uint64_t size = 0; // bytes of data; they follow the block's previous entries
    std::optional<std::uint32_t> crc;
};

struct SevenZipBlock {
    std::uint64_t packOffset = 0; // from the start of the file
    std::uint64_t packSize = 0;
    std::uint64_t unpackSize = 0;
    std::uint64_t method = 0; // 0 stored, 0x21 LZMA2, 0x030101 LZMA
    std::vector<std::uint8_t> properties;
    std::vector<std::size_t> entries; // indices into the entries, in stored order
};

class SevenZipDatabase {
public:
    // Reads the database from the descriptor (positioned reads). False when the archive is damaged,
    // is not 7z or uses what this reader does not decode; *reason says which (for the log).
    bool open(int fd, std::string* reason = nullptr);

    const std::vector<SevenZipEntry>& entries() const { return m_entries; }
    const std::vector<SevenZipBlock>& blocks() const { return m_blocks; }
    // Whether the last open failed on what no archive is made with (a checksum that fails, a count the
    // header cannot hold, a header past the file's end, a packed header that does not decode, a major
    // version other than 0): a damaged archive that no reader should be handed.
    bool isDamaged() const { return m_damaged != 0; }
    // The result the 7z decoder's own opening gives for that damage (a CRC error for a start or packed
    // header whose checksum fails, its end-of-input error for a header past the file's end, its data or
    // end-of-input error for a packed header that does not decode, unsupported for another major
    // version, a damaged archive for the rest); 0 when not damaged.
    int damagedResult() const { return m_damaged; }

private:
    std::vector<SevenZipEntry> m_entries;
    std::vector<SevenZipBlock> m_blocks;
    int m_damaged = 0;
};

// Decodes one block front to back. Results follow the 7z decoder's numbering (SZ_OK, SZ_ERROR_DATA,
// SZ_ERROR_MEM, SZ_ERROR_INPUT_EOF, SZ_ERROR_UNSUPPORTED).
class SevenZipBlockReader {
public:
    SevenZipBlockReader(int fd, const SevenZipBlock& block);
    ~SevenZipBlockReader();
    SevenZipBlockReader(const SevenZipBlockReader&) = delete;
    SevenZipBlockReader& operator=(const SevenZipBlockReader&) = delete;

    // Exactly size bytes of the block's output into out, or an error.
    int read(std::uint8_t* out, std::size_t size);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Reads a whole block at once (the archive's own header, small blocks).
int readSevenZipBlock(int fd, const SevenZipBlock& block, std::vector<std::uint8_t>& out);
