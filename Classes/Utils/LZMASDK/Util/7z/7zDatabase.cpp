/*
 * Reads the directory of a 7z archive from a file descriptor and unpacks its blocks through
 * liblzma. Opening checks the start header, unwraps an encoded header until a plain one appears,
 * then parses streams before files, because each file with data takes the next stream in order.
 * Header bytes are parsed through a bounded cursor; faults are thrown from the helpers and become
 * a false return in open, which alone separates damage from forms not handled here. Unpacking a
 * block is sequential: the reader keeps its decoder, pack position and first error between calls.
 */
#include "Classes/Utils/LZMASDK/Util/7z/7zDatabase.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <lzma.h>

#include "Classes/Utils/LZMASDK/Util/7z/7zFormat.h"

#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"

// Named, not anonymous: the private class below keeps these as members.
namespace seven_zip_database_parts {

using namespace sevenzip;

// Pack positions and the offset of the next header count from the end of these 32 bytes.
constexpr std::size_t kSignatureHeaderSize = 32;
// 256 MB, the ceiling for the stored header and also for a block that readSevenZipBlock unpacks
// into memory.
constexpr std::uint64_t kMaxHeaderSize = 1u << 28;
// 256 KB: the most packed input held at once, and the step by which an unpacked block grows.
constexpr std::size_t kPackChunk = 1 << 18;
constexpr int kMaxHeaderEncodings = 4;

constexpr std::uint64_t kMethodCopy = 0x00, kMethodLzma2 = 0x21, kMethodLzma = 0x030101;
constexpr std::uint32_t kAttribDirectory = 0x10, kAttribReparsePoint = 0x400, kAttribUnixExtension = 0x8000;

// A form this reader does not take. Since it is not Damaged, open returns false with m_damaged
// still SZ_OK.
struct Unsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What no archive is made with: a header whose checksum fails, or a count larger than the header's
// bytes left could hold. A general reader given such a header allocates for its counts before it
// finds the bytes missing or the checksum wrong (hundreds of MB and seconds for a file of 200 bytes).
// Each carries the result the 7z decoder's own opening gives for that fault.
struct Damaged : std::runtime_error {
    explicit Damaged(const std::string& what, int result = SZ_ERROR_ARCHIVE)
        : std::runtime_error(what), result(result) {}
    int result;
};

// Fills the whole of out or fails. pread may return fewer bytes than asked, hence the loop; it
// takes its own offset, so the descriptor's file position neither matters nor moves. After a
// failure out may be partly written.
bool readAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        // Zero means the end of the file, which is a failure here because bytes are still wanted.
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::uint32_t le32(const std::uint8_t* p) {
    // The top byte is widened to unsigned first: as a promoted int, a value of 0x80 or more would
    // be shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint64_t le64(const std::uint8_t* p) {
    return le32(p) | (std::uint64_t(le32(p + 4)) << 32);
}

// A bounded cursor over header bytes; every overrun is a damaged header.
class Cursor {
public:
    // The bytes are borrowed: the buffer must outlive the cursor and the pointers that bytes()
    // hands out.
    Cursor(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}

    std::uint8_t byte() {
        need(1);
        return *m_p++;
    }
    const std::uint8_t* bytes(std::size_t n) {
        need(n);
        const std::uint8_t* p = m_p;
        m_p += n;
        return p;
    }
    std::uint32_t uint32() { return le32(bytes(4)); }
    std::uint64_t uint64() { return le64(bytes(8)); }
    // The header's variable-length number: the leading one bits of the first byte count the bytes
    // that follow.
    std::uint64_t number() {
        // Example: 0x81 0x02. The top bit is set, so 0x02 becomes the low byte; the next bit is
        // clear, so the remaining bits of the first byte, 1, go above it: 0x102, or 258. A first
        // byte of 0xFF is followed by eight whole bytes.
        const std::uint8_t first = byte();
        std::uint8_t mask = 0x80;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0)
                return value | (std::uint64_t(first & (mask - 1)) << (8 * i));
            value |= std::uint64_t(byte()) << (8 * i);
            mask >>= 1;
        }
        return value;
    }
    // Callers pass the bytes left as the limit, so a vector sized from the count stays in
    // proportion to the header. The check comes before the narrowing to size_t.
    std::size_t count(std::size_t limit) {
        const std::uint64_t n = number();
        if (n > limit)
            throw Damaged("a count past what the header holds");
        return static_cast<std::size_t>(n);
    }
    void skip(std::uint64_t n) {
        if (n > remaining())
            throw std::runtime_error("header overrun");
        m_p += n;
    }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_p); }

private:
    void need(std::size_t n) const {
        // Compares lengths instead of forming m_p + n, which for a huge n would point outside the
        // buffer before it could be tested.
        if (n > remaining())
            throw std::runtime_error("header overrun");
    }
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

// Bits run from the highest down: item 0 is 0x80 of the first byte and item 8 is 0x80 of the
// second. Ten items take two bytes, and zero items read nothing.
std::vector<bool> bitVector(Cursor& c, std::size_t n) {
    std::vector<bool> bits(n);
    std::uint8_t b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 8 == 0)
            b = c.byte();
        bits[i] = (b & (0x80 >> (i % 8))) != 0;
    }
    return bits;
}

std::vector<bool> definedVector(Cursor& c, std::size_t n) {
    // A nonzero first byte says that all items are defined and no bits follow; zero says the bit
    // vector comes next.
    return c.byte() ? std::vector<bool>(n, true) : bitVector(c, n);
}

// Checksums are stored only for the defined items, packed together, so the others must stay empty
// without moving the cursor.
std::vector<std::optional<std::uint32_t>> digests(Cursor& c, std::size_t n) {
    const std::vector<bool> defined = definedVector(c, n);
    std::vector<std::optional<std::uint32_t>> out(n);
    for (std::size_t i = 0; i < n; ++i)
        if (defined[i])
            out[i] = c.uint32();
    return out;
}

// The pack sizes, blocks, block CRCs and substream counts are indexed by block. Substream sizes
// and CRCs are flat lists in block order: counts of 2, 0 and 1 give three sizes, the first two
// from block 0 and the last from block 2.
struct StreamsInfo {
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<SevenZipBlock> blocks;
    std::vector<std::optional<std::uint32_t>> blockCrcs;
    std::vector<std::size_t> substreamCounts;
    std::vector<std::uint64_t> substreamSizes;
    std::vector<std::optional<std::uint32_t>> substreamCrcs;
};

void readPackInfo(Cursor& c, StreamsInfo& s) {
    s.packPos = c.number();
    const std::size_t n = c.count(c.remaining());
    for (std::uint8_t id = c.byte(); id != kEnd; id = c.byte()) {
        if (id == kSize) {
            for (std::size_t i = 0; i < n; ++i)
                s.packSizes.push_back(c.number());
        } else if (id == kCRC) {
            // The values are dropped, but they have to be read to bring the cursor to the next
            // property.
            digests(c, n);
        } else {
            throw std::runtime_error("unknown pack property");
        }
    }
    // Catches a missing size list, and also a repeated one, which would have appended more than n
    // sizes.
    if (s.packSizes.size() != n)
        throw std::runtime_error("pack sizes missing");
}

void readUnpackInfo(Cursor& c, StreamsInfo& s) {
    if (c.byte() != kFolder)
        throw std::runtime_error("folders expected");
    const std::size_t n = c.count(c.remaining());
    if (c.byte() != 0)
        throw Unsupported("external folders");
    s.blocks.resize(n);
    for (SevenZipBlock& block : s.blocks) {
        // One coder per block is what lets a single method, property set and unpack size describe
        // the block; chains with a filter in front end here.
        if (c.number() != 1)
            throw Unsupported("a block of several coders");
        const std::uint8_t flags = c.byte();
        if (flags & 0xD0) // complex coder, alternative methods, reserved
            throw Unsupported("a complex coder");
        // The low four bits of the flags give the length of the method id.
        const std::uint8_t* id = c.bytes(flags & 0x0F);
        block.method = 0;
        // The id is stored highest byte first: 03 01 01 becomes 0x030101, which is kMethodLzma.
        for (int i = 0; i < (flags & 0x0F); ++i)
            block.method = (block.method << 8) | id[i];
        // This flag says that coder properties follow, with their length in front. They are kept
        // as raw bytes for liblzma to decode later.
        if (flags & 0x20) {
            const std::size_t size = c.count(c.remaining());
            const std::uint8_t* props = c.bytes(size);
            block.properties.assign(props, props + size);
        }
        if (block.method != kMethodCopy && block.method != kMethodLzma2 && block.method != kMethodLzma)
            throw Unsupported("coder " + std::to_string(block.method));
    }
    if (c.byte() != kCodersUnPackSize)
        throw std::runtime_error("unpack sizes expected");
    // The sizes follow the descriptions of all the blocks, so they need a second pass. A single
    // coder has a single output, hence one number for each block.
    for (SevenZipBlock& block : s.blocks)
        block.unpackSize = c.number();
    s.blockCrcs.assign(n, std::nullopt);
    for (std::uint8_t id = c.byte(); id != kEnd; id = c.byte()) {
        if (id != kCRC)
            throw std::runtime_error("unknown block property");
        s.blockCrcs = digests(c, n);
    }
}

void readSubStreamsInfo(Cursor& c, StreamsInfo& s) {
    // Without a count property each block holds exactly one file.
    s.substreamCounts.assign(s.blocks.size(), 1);
    std::uint8_t id = c.byte();
    if (id == kNumUnPackStream) {
        for (auto& n : s.substreamCounts)
            n = c.count(c.remaining());
        id = c.byte();
    }
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
        const std::size_t n = s.substreamCounts[b];
        if (n == 0)
            continue;
        // Only the first n - 1 sizes are stored; the last is what remains of the block. A block of
        // 100 bytes with three files stores, say, 30 and 50, and the third gets 20. A block with
        // one file stores none and gives it the full size.
        std::uint64_t sum = 0;
        if (id == kSize) {
            for (std::size_t i = 1; i < n; ++i) {
                const std::uint64_t size = c.number();
                s.substreamSizes.push_back(size);
                sum += size;
            }
        } else if (n > 1) {
            throw std::runtime_error("substream sizes missing");
        }
        // Without this check the subtraction below would wrap to an enormous last size.
        if (sum > s.blocks[b].unpackSize)
            throw std::runtime_error("substreams exceed their block");
        s.substreamSizes.push_back(s.blocks[b].unpackSize - sum);
    }
    // The sizes of all blocks form one run under a single id, so the next id is read only after
    // the loop over the blocks.
    if (id == kSize)
        id = c.byte();
    // A lone file whose block has a CRC reuses that CRC, so none is stored for it. With counts of
    // 1 and 3 and a CRC on the first block, only three digests are expected here.
    std::size_t unknown = 0;
    for (std::size_t b = 0; b < s.blocks.size(); ++b)
        if (s.substreamCounts[b] != 1 || !s.blockCrcs[b])
            unknown += s.substreamCounts[b];
    // If no CRC property follows, these stay empty and the files simply have no checksum.
    std::vector<std::optional<std::uint32_t>> read(unknown);
    for (; id != kEnd; id = c.byte()) {
        if (id != kCRC)
            throw std::runtime_error("unknown substream property");
        read = digests(c, unknown);
    }
    // The condition must match the one that counted the unknown digests; otherwise next would run
    // past the end of the list or hand checksums to the wrong files.
    std::size_t next = 0;
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
        if (s.substreamCounts[b] == 1 && s.blockCrcs[b]) {
            s.substreamCrcs.push_back(s.blockCrcs[b]);
            continue;
        }
        for (std::size_t i = 0; i < s.substreamCounts[b]; ++i)
            s.substreamCrcs.push_back(read[next++]);
    }
}

// The three sections are optional but come in a fixed order. Each step leaves in id the next
// unread one, so a section out of place fails at the end check.
StreamsInfo readStreamsInfo(Cursor& c) {
    StreamsInfo s;
    std::uint8_t id = c.byte();
    if (id == kPackInfo) {
        readPackInfo(c, s);
        id = c.byte();
    }
    if (id == kUnPackInfo) {
        readUnpackInfo(c, s);
        id = c.byte();
    }
    if (id == kSubStreamsInfo) {
        readSubStreamsInfo(c, s);
        id = c.byte();
    } else {
        // With no substream section each block is one file, taking the size and CRC of the block.
        s.substreamCounts.assign(s.blocks.size(), 1);
        for (std::size_t b = 0; b < s.blocks.size(); ++b) {
            s.substreamSizes.push_back(s.blocks[b].unpackSize);
            s.substreamCrcs.push_back(s.blockCrcs[b]);
        }
    }
    if (id != kEnd)
        throw std::runtime_error("streams info not ended");
    // The offsets below pair pack stream b with block b, which holds only when there are as many
    // of one as of the other.
    if (s.packSizes.size() != s.blocks.size())
        throw Unsupported("pack streams do not match the blocks one to one");
    // The packed streams lie back to back. With packPos 0 and sizes 100 and 50, the blocks start
    // at file offsets 32 and 132.
    std::uint64_t offset = kSignatureHeaderSize + s.packPos;
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
        s.blocks[b].packOffset = offset;
        s.blocks[b].packSize = s.packSizes[b];
        offset += s.packSizes[b];
    }
    return s;
}

// UTF-16LE to UTF-8; false on a broken surrogate pair.
bool appendUtf8(const std::uint8_t* p, std::size_t units, std::string& out) {
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t cp = p[2 * i] | (p[2 * i + 1] << 8);
        // A low surrogate with no high one before it.
        if (cp >= 0xDC00 && cp < 0xE000)
            return false;
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (i + 1 >= units)
                return false;
            const std::uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low < 0xDC00 || low >= 0xE000)
                return false;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as
            // F0 9F 98 80.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // The pair used two units; the loop's own step covers only one.
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return true;
}

void readNames(Cursor& c, std::vector<SevenZipEntry>& entries) {
    if (c.byte() != 0)
        throw Unsupported("external names");
    for (SevenZipEntry& e : entries) {
        std::size_t units = 0;
        const std::size_t available = c.remaining() / 2;
        // Asking for zero bytes gives the current position without moving, so the name can be
        // measured before it is consumed. The scan stops at a 16-bit zero; testing a single byte
        // would stop inside plain Latin text.
        const std::uint8_t* start = c.bytes(0);
        while (units < available && (start[2 * units] | start[2 * units + 1]))
            ++units;
        if (units == available)
            throw std::runtime_error("unterminated name");
        // On failure the name may already hold its first characters; assign replaces them all with
        // the one NUL.
        if (!appendUtf8(start, units, e.name))
            e.name.assign(1, '\0'); // refused later as an unsafe name
        // Steps over the terminator too, two bytes for each unit.
        c.skip(2 * (units + 1));
    }
}

void readAttributes(Cursor& c, std::vector<SevenZipEntry>& entries) {
    const std::vector<bool> defined = definedVector(c, entries.size());
    if (c.byte() != 0)
        throw Unsupported("external attributes");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Undefined items have no value stored, so reading one here would shift the attributes of
        // the entries after it.
        if (!defined[i])
            continue;
        const std::uint32_t a = c.uint32();
        if (a & kAttribDirectory)
            entries[i].isFolder = true;
        if (a & kAttribReparsePoint)
            entries[i].isLink = true;
        if (a & kAttribUnixExtension) {
            // The upper half holds a Unix mode and 0170000 selects its file type. 0x81A48000 gives
            // mode 0100644, so type 0100000, a regular file. Type 0 says nothing and leaves the
            // entry as it is.
            const std::uint32_t type = (a >> 16) & 0170000;
            if (type == 0040000)
                entries[i].isFolder = true;
            else if (type != 0100000 && type != 0)
                entries[i].isLink = true; // links, devices, pipes: nothing a frame archive holds
        }
    }
}

void readFilesInfo(Cursor& c, const StreamsInfo& s, std::vector<SevenZipEntry>& entries) {
    entries.resize(c.count(c.remaining()));
    // The last two vectors may stay empty; the walk below tests their length before it indexes
    // them.
    std::vector<bool> emptyStream(entries.size(), false), emptyFile, anti;
    for (std::uint8_t id = c.byte(); id != kEnd; id = c.byte()) {
        const std::uint64_t size = c.number();
        if (size > c.remaining())
            throw std::runtime_error("property overrun");
        // Each property gets a cursor over just its own bytes. The outer one already stands at the
        // next property, so unknown ones are skipped and a short read inside one does no harm.
        Cursor p(c.bytes(static_cast<std::size_t>(size)), static_cast<std::size_t>(size));
        // The empty-file and anti vectors have one bit for each entry without a stream, not for
        // each entry. They can be sized only after the empty-stream property has been read, so
        // that one has to come first.
        const auto empties = static_cast<std::size_t>(std::count(emptyStream.begin(), emptyStream.end(), true));
        switch (id) {
        case kEmptyStream:
            emptyStream = bitVector(p, entries.size());
            break;
        case kEmptyFile:
            emptyFile = bitVector(p, empties);
            break;
        case kAnti:
            anti = bitVector(p, empties);
            break;
        case kName:
            readNames(p, entries);
            break;
        case kWinAttributes:
            readAttributes(p, entries);
            break;
        default:
            break; // times, comments, padding: not needed here
        }
    }
    // Walks entries and streams together: emptyIndex counts entries without data, substream counts
    // those with data across the archive, and inBlock those within the current block.
    std::size_t emptyIndex = 0, block = 0, inBlock = 0, substream = 0;
    std::vector<std::uint64_t> offsets(s.blocks.size(), 0);
    for (SevenZipEntry& e : entries) {
        // The address difference is the index of the entry.
        if (emptyStream[&e - entries.data()]) {
            // An entry without data is an empty file only if marked so; otherwise it is a folder.
            const bool file = emptyIndex < emptyFile.size() && emptyFile[emptyIndex];
            e.isAnti = emptyIndex < anti.size() && anti[emptyIndex];
            ++emptyIndex;
            if (!file)
                e.isFolder = true;
            continue;
        }
        // The attributes called this a folder, yet it is not in the empty-stream list, so it would
        // claim data belonging to a file.
        if (e.isFolder)
            throw std::runtime_error("a folder with data");
        // A loop, because several blocks in a row may hold no files. With counts of 2, 0 and 1 the
        // third file with data passes over block 1 and lands in block 2.
        while (block < s.blocks.size() && inBlock >= s.substreamCounts[block]) {
            ++block;
            inBlock = 0;
        }
        if (block >= s.blocks.size() || substream >= s.substreamSizes.size())
            throw std::runtime_error("more files than streams");
        e.block = static_cast<int>(block);
        e.size = s.substreamSizes[substream];
        e.crc = s.substreamCrcs[substream];
        ++substream;
        ++inBlock;
    }
    // Together with the check inside the loop this makes files with data and substreams match one
    // to one.
    if (substream != s.substreamSizes.size())
        throw std::runtime_error("streams without files");
}

// Ends the liblzma stream with its owner. The flag is set only once the decoder is set up, so a
// copy block or a failed set-up has nothing to end.
struct LzmaDecoder {
    lzma_stream strm = LZMA_STREAM_INIT;
    bool active = false;
    ~LzmaDecoder() {
        if (active)
            lzma_end(&strm);
    }
};

} // namespace seven_zip_database_parts
using namespace seven_zip_database_parts;

struct SevenZipBlockReader::Impl {
    int fd;
    // Held by reference, as the descriptor is held by number: both must stay valid while the
    // reader is in use, and the descriptor is not closed here.
    const SevenZipBlock& block;
    // Bytes of the pack stream taken from the file so far, which may be ahead of what the decoder
    // has consumed.
    std::uint64_t packRead = 0;
    std::vector<std::uint8_t> input;
    LzmaDecoder decoder;
    int status = SZ_OK;

    Impl(int d, const SevenZipBlock& b) : fd(d), block(b) {
        // Stored data needs no decoder; read copies it straight from the file.
        if (block.method == kMethodCopy)
            return;
        lzma_filter filters[2] = {{block.method == kMethodLzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr},
                                  {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_properties_decode(&filters[0], nullptr, block.properties.data(), block.properties.size()) != LZMA_OK) {
            status = SZ_ERROR_UNSUPPORTED;
            return;
        }
        // No match reaches further back than the block is long: a smaller window decodes the same.
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        options->dict_size = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(block.unpackSize, LZMA_DICT_SIZE_MIN, options->dict_size));
        const lzma_ret r = lzma_raw_decoder(&decoder.strm, filters);
        // With no allocator given, liblzma took the options from malloc, so free is the match. It
        // stands before the check so that a failed set-up releases them too.
        free(filters[0].options);
        if (r != LZMA_OK) {
            status = r == LZMA_MEM_ERROR ? SZ_ERROR_MEM : SZ_ERROR_UNSUPPORTED;
            return;
        }
        decoder.active = true;
        // Never larger than the packed data. An empty pack leaves no buffer, and refill then
        // returns before touching it.
        input.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPackChunk, block.packSize)));
    }

    // Refills the input from the pack stream when it ran dry.
    bool refill() {
        const std::uint64_t left = block.packSize - packRead;
        // Stops at the end of this block's pack, so the decoder is never fed bytes of the next
        // one.
        if (left == 0)
            return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, input.size()));
        if (!readAt(fd, block.packOffset + packRead, input.data(), n))
            return false;
        packRead += n;
        // The old input may be overwritten because read refills only once the decoder has used all
        // of it.
        decoder.strm.next_in = input.data();
        decoder.strm.avail_in = n;
        return true;
    }

    // Fills exactly size bytes or returns an error. Calls continue where the last one stopped, so
    // a file inside a block is reached by reading everything before it.
    int read(std::uint8_t* out, std::size_t size) {
        // The first failure sticks: the decoder's position is no longer known, so later calls
        // repeat the error.
        if (status != SZ_OK)
            return status;
        if (block.method == kMethodCopy) {
            if (packRead + size > block.packSize || !readAt(fd, block.packOffset + packRead, out, size))
                return status = SZ_ERROR_INPUT_EOF;
            packRead += size;
            return SZ_OK;
        }
        decoder.strm.next_out = out;
        decoder.strm.avail_out = size;
        while (decoder.strm.avail_out > 0) {
            if (decoder.strm.avail_in == 0 && !refill())
                return status = SZ_ERROR_INPUT_EOF;
            // LZMA_RUN throughout: the loop ends when out is full, not when the stream says it is
            // finished. A stream end on the very call that fills out counts as success.
            const lzma_ret r = lzma_code(&decoder.strm, LZMA_RUN);
            if (r == LZMA_STREAM_END && decoder.strm.avail_out > 0)
                return status = SZ_ERROR_DATA; // the block ends before its stated size
            if (r != LZMA_OK && r != LZMA_STREAM_END)
                return status = r == LZMA_MEM_ERROR ? SZ_ERROR_MEM : SZ_ERROR_DATA;
        }
        return SZ_OK;
    }
};

SevenZipBlockReader::SevenZipBlockReader(int fd, const SevenZipBlock& block)
    : m_impl(std::make_unique<Impl>(fd, block)) {}

SevenZipBlockReader::~SevenZipBlockReader() = default;

int SevenZipBlockReader::read(std::uint8_t* out, std::size_t size) {
    return m_impl->read(out, size);
}

// Unpacks a whole block into out. On failure out may hold part of it, so its contents count only
// with SZ_OK. A block of size zero succeeds without reading.
int readSevenZipBlock(int fd, const SevenZipBlock& block, std::vector<std::uint8_t>& out) {
    if (block.unpackSize > kMaxHeaderSize)
        return SZ_ERROR_UNSUPPORTED;
    // Grown as the bytes come, not to the size the block states: a few packed bytes stating hundreds of
    // megabytes then cost what they decode to, not that allocation.
    const auto total = static_cast<std::size_t>(block.unpackSize);
    out.clear();
    SevenZipBlockReader reader(fd, block);
    while (out.size() < total) {
        const std::size_t done = out.size();
        // A block of 600 KB grows by 256, 256 and 88 KB, and each step is decoded before the next
        // is allocated.
        out.resize(done + std::min(total - done, kPackChunk));
        if (const int status = reader.read(out.data() + done, out.size() - done); status != SZ_OK)
            return status;
    }
    return SZ_OK;
}

// Replaces what an earlier call loaded and leaves the descriptor open. On false, reason gets the
// text if given, and m_damaged holds a code only for damage; otherwise it is SZ_OK.
bool SevenZipDatabase::open(int fd, std::string* reason) {
    m_entries.clear();
    m_blocks.clear();
    m_damaged = SZ_OK;
    try {
        std::uint8_t start[kSignatureHeaderSize];
        if (!readAt(fd, 0, start, sizeof start) || std::memcmp(start, kSignature, sizeof kSignature) != 0)
            throw std::runtime_error("not a 7z archive");
        // A major version other than 0 is no archive of this format's: the decoder's own opening refuses it,
        // and the general reader, which does not look, would read the rest as if it were one.
        if (start[6] != 0)
            throw Damaged("format version " + std::to_string(start[6]), SZ_ERROR_UNSUPPORTED);
        // The CRC at byte 8 covers the last 20 bytes: the header's offset (8), its size (8) and
        // its CRC (4). It is checked before any of them is used.
        if (lzma_crc32(start + 12, 20, 0) != le32(start + 8))
            throw Damaged("start header CRC", SZ_ERROR_CRC);
        const std::uint64_t offset = le64(start + 12), size = le64(start + 20);
        if (size == 0)
            return true; // an empty archive
        if (size > kMaxHeaderSize)
            throw std::runtime_error("header too large");
        std::vector<std::uint8_t> header(static_cast<std::size_t>(size));
        if (!readAt(fd, kSignatureHeaderSize + offset, header.data(), header.size()))
            throw Damaged("header beyond the end of the file", SZ_ERROR_INPUT_EOF);
        // Checked before parsing, so a header with flipped bytes is reported as damage and not as
        // some parsing fault.
        if (lzma_crc32(header.data(), header.size(), 0) != le32(start + 28))
            throw Damaged("header CRC");
        // An encoded header decodes to the header, at most through a few encodings: one that decodes to
        // itself again would otherwise be read for ever.
        for (int encodings = 0;; ++encodings) {
            Cursor c(header.data(), header.size());
            const std::uint8_t id = c.byte();
            if (id == kHeader)
                break;
            if (id != kEncodedHeader)
                throw std::runtime_error("no header");
            if (encodings == kMaxHeaderEncodings)
                throw Unsupported("a header encoded more than " + std::to_string(kMaxHeaderEncodings) + " times");
            // An encoded header is only a streams description, telling where the packed header
            // lies and how to unpack it.
            StreamsInfo s = readStreamsInfo(c);
            if (s.blocks.size() != 1)
                throw Unsupported("an encoded header of several blocks");
            std::vector<std::uint8_t> decoded;
            // Packed bytes that end or break before the size they state are damage, told with the decoder's
            // code, not left to the general reader, which would first allocate that size.
            if (const int status = readSevenZipBlock(fd, s.blocks[0], decoded); status != SZ_OK) {
                if (status == SZ_ERROR_DATA || status == SZ_ERROR_INPUT_EOF)
                    throw Damaged("encoded header does not decode", status);
                // A method or size not handled, or too little memory, says nothing about the file,
                // so this is not reported as damage.
                throw std::runtime_error("encoded header does not decode");
            }
            if (s.blockCrcs[0] && lzma_crc32(decoded.data(), decoded.size(), 0) != *s.blockCrcs[0])
                throw Damaged("encoded header CRC", SZ_ERROR_CRC);
            // The cursor of this pass points into the buffer replaced here, which is why the next
            // pass makes a new one.
            header = std::move(decoded);
        }
        Cursor c(header.data(), header.size());
        // Steps over the header id that the loop has already checked.
        c.byte();
        std::uint8_t id = c.byte();
        if (id == kArchiveProperties) {
            // Each archive property is an id, a size and that many bytes; none is needed, so all
            // are skipped.
            for (std::uint8_t p = c.byte(); p != kEnd; p = c.byte())
                c.skip(c.number());
            id = c.byte();
        }
        if (id == kAdditionalStreamsInfo)
            throw Unsupported("additional streams");
        // Stays empty when the archive holds only folders and empty files; readFilesInfo then
        // accepts no entry with data.
        StreamsInfo s;
        if (id == kMainStreamsInfo) {
            s = readStreamsInfo(c);
            id = c.byte();
        }
        if (id == kFilesInfo) {
            readFilesInfo(c, s, m_entries);
            id = c.byte();
        } else if (!s.substreamSizes.empty()) {
            throw std::runtime_error("streams without files");
        }
        if (id != kEnd)
            throw std::runtime_error("header not ended");
        m_blocks = std::move(s.blocks);
        // Gives each block the indexes of its entries in archive order, which is also the order in
        // which their bytes come out of the block.
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].block >= 0)
                m_blocks[static_cast<std::size_t>(m_entries[i].block)].entries.push_back(i);
        return true;
    } catch (const std::exception& e) {
        if (reason)
            *reason = e.what();
        // The type of the exception decides the code: only Damaged carries one.
        const auto* damaged = dynamic_cast<const Damaged*>(&e);
        m_damaged = damaged ? damaged->result : SZ_OK;
        // The fault may have come halfway through the files, so what was read so far is dropped.
        m_entries.clear();
        m_blocks.clear();
        return false;
    }
}
