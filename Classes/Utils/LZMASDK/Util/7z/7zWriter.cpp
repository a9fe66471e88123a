/*
 * Builds a 7z archive from entries held in memory and puts it on disk in one go. Entries with data
 * are gathered, in order, into solid blocks that several threads compress with LZMA2; the header
 * is then serialised from the finished blocks, because it needs their packed sizes and property
 * bytes. The header is itself compressed when that pays, and the fixed start header, which points
 * to it, is computed last though it is written first. The order of entries inside a block is
 * shared by the compressed stream, the size list and the CRC list, so the three must change
 * together.
 */
#include "Classes/Utils/LZMASDK/Util/7z/7zWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include <lzma.h>

#include "Classes/Utils/LZMASDK/Util/7z/7zFormat.h"

namespace {

using namespace sevenzip;

// Every entry's modification time: 1 January 2001, UTC, as a Windows file time.
constexpr std::uint64_t kFixedFileTime = 978307200ull * 10000000ull + 116444736000000000ull;

// A growing byte buffer with the header's encodings. A property's length precedes its payload, so
// payloads are built in a buffer of their own and then copied.
class Bytes {
public:
    void byte(std::uint8_t b) { m_data.push_back(b); }
    void bytes(const std::uint8_t* p, std::size_t n) { m_data.insert(m_data.end(), p, p + n); }
    void le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The header's variable-length number (see SevenZipDatabase's reader).
    void number(std::uint64_t v) {
        // The count of leading one bits in the first byte says how many little-endian bytes
        // follow; the bits left in it hold the value's top part. For 300, extra is 1, the first
        // byte is 0x80 | 1 = 0x81 and 0x2C follows.
        int extra = 0;
        while (extra < 8 && v >= (std::uint64_t(1) << (7 * (extra + 1))))
            ++extra;
        // From 2^56 up the first byte has no room for value bits, so all eight bytes follow it.
        if (extra == 8) {
            byte(0xFF);
            le(v, 8);
            return;
        }
        const std::uint8_t high = static_cast<std::uint8_t>(0xFF00 >> extra);
        byte(static_cast<std::uint8_t>(high | (v >> (8 * extra))));
        le(v, extra);
    }
    // Packs flags from the highest bit down, padding the last byte with zeros: true, false, true
    // gives 0xA0. An empty vector writes nothing.
    void bits(const std::vector<bool>& v) {
        std::uint8_t b = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i])
                b |= 0x80 >> (i % 8);
            if (i % 8 == 7 || i + 1 == v.size()) {
                byte(b);
                b = 0;
            }
        }
    }
    std::vector<std::uint8_t>& data() { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
};

// One solid block: its files' data run together in the order of the indices. The thread that
// compresses it fills in the packed bytes, the property byte and ok.
struct Block {
    std::vector<std::size_t> files; // indices of entries
    std::uint64_t unpackSize = 0;
    std::vector<std::uint8_t> packed;
    std::uint8_t props = 0;
    bool ok = false;
};

bool compress(const std::vector<SevenZipWriterEntry>& entries, Block& block, int level) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, static_cast<std::uint32_t>(level)))
        return false;
    // The window spans the whole block, whatever the level: frames repeat within an animation, and
    // a block starts without the window a solid archive would carry over.
    options.dict_size =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(block.unpackSize, LZMA_DICT_SIZE_MIN, 64u << 20));
    // The filter points at options, which must outlive the encoder's setup. The raw encoder writes
    // no container around the stream, so the property byte has to travel in the archive's header.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint8_t props[1];
    std::uint32_t propsSize = 0;
    if (lzma_properties_size(&propsSize, &filters[0]) != LZMA_OK || propsSize != 1 ||
        lzma_properties_encode(&filters[0], props) != LZMA_OK)
        return false;
    block.props = props[0];
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&strm, filters) != LZMA_OK)
        return false;
    // The buffer is sized once and never grows; the margin covers data that does not compress. For
    // 1048576 bytes it is 1048576 + 16384 + 4096 = 1069056.
    block.packed.resize(static_cast<std::size_t>(block.unpackSize + block.unpackSize / 64 + 4096));
    strm.next_out = block.packed.data();
    strm.avail_out = block.packed.size();
    bool ok = true;
    for (std::size_t i : block.files) {
        const std::string_view data = *entries[i].data;
        strm.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
        strm.avail_in = data.size();
        // A full output buffer counts as failure here, which also keeps the loop from spinning
        // without progress.
        while (ok && strm.avail_in > 0)
            ok = lzma_code(&strm, LZMA_RUN) == LZMA_OK && strm.avail_out > 0;
    }
    lzma_ret r = LZMA_OK;
    // Finishing may take several calls; only LZMA_STREAM_END proves the stream whole. If room runs
    // out, liblzma returns an error and the loop ends.
    while (ok && r == LZMA_OK)
        r = lzma_code(&strm, LZMA_FINISH);
    ok = ok && r == LZMA_STREAM_END;
    block.packed.resize(block.packed.size() - strm.avail_out);
    lzma_end(&strm);
    return ok;
}

// Turns UTF-8 into UTF-16LE with a closing zero unit, which is what separates one name from the
// next. Bytes C3 A9 give (3 << 6) | 0x29 = 0xE9; U+1F600 becomes the surrogates D83D DE00. A
// sequence cut off by the string's end stops there.
void appendUtf16(const std::string& s, Bytes& out) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more)
            cp = c & (0x3F >> more);
        ++i;
        for (; more > 0 && i < s.size(); --more, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.le(0xD800 + (cp >> 10), 2);
            out.le(0xDC00 + (cp & 0x3FF), 2);
        } else {
            out.le(cp, 2);
        }
    }
    out.le(0, 2);
}

// PackInfo and UnPackInfo of LZMA2 blocks, without the substreams; a block's CRC when given.
void writeBlocks(Bytes& h, std::uint64_t packPos, const std::vector<Block>& blocks,
                 std::optional<std::uint32_t> crc = std::nullopt) {
    h.byte(kPackInfo);
    // Counted from the end of the 32-byte start header, not from the start of the file.
    h.number(packPos);
    h.number(blocks.size());
    h.byte(kSize);
    for (const Block& b : blocks)
        h.number(b.packed.size());
    h.byte(kEnd);
    h.byte(kUnPackInfo);
    h.byte(kFolder);
    h.number(blocks.size());
    h.byte(0);
    for (const Block& b : blocks) {
        h.number(1);  // one coder
        h.byte(0x21); // id size 1, with properties
        h.byte(0x21); // LZMA2
        h.number(1);  // properties size
        h.byte(b.props);
    }
    h.byte(kCodersUnPackSize);
    for (const Block& b : blocks)
        h.number(b.unpackSize);
    // Only the packed header passes a CRC; data blocks get theirs per file in header().
    if (crc) {
        h.byte(kCRC);
        h.byte(1);
        h.le(*crc, 4);
    }
    h.byte(kEnd);
}

std::vector<std::uint8_t> header(const std::vector<SevenZipWriterEntry>& entries, const std::vector<Block>& blocks) {
    Bytes h;
    h.byte(kHeader);
    if (!blocks.empty()) {
        h.byte(kMainStreamsInfo);
        writeBlocks(h, 0, blocks);
        h.byte(kSubStreamsInfo);
        h.byte(kNumUnPackStream);
        for (const Block& b : blocks)
            h.number(b.files.size());
        // The last size of each block is left out, since a reader subtracts the others from the
        // block's unpacked size: files of 10, 20 and 30 store 10 and 20, and 60 - 30 gives the
        // last.
        h.byte(kSize);
        for (const Block& b : blocks)
            for (std::size_t i = 0; i + 1 < b.files.size(); ++i)
                h.number(entries[b.files[i]].data->size());
        h.byte(kCRC);
        h.byte(1); // all defined
        for (const Block& b : blocks)
            for (std::size_t i : b.files) {
                const std::string_view d = *entries[i].data;
                h.le(lzma_crc32(reinterpret_cast<const std::uint8_t*>(d.data()), d.size(), 0), 4);
            }
        h.byte(kEnd);
        h.byte(kEnd);
    }
    h.byte(kFilesInfo);
    h.number(entries.size());
    std::vector<bool> emptyStream, emptyFile;
    for (const SevenZipWriterEntry& e : entries) {
        const bool empty = !e.data || e.data->empty();
        emptyStream.push_back(empty);
        // This vector has one bit per empty entry, not per entry: true for an empty file, false
        // for a folder (no data at all).
        if (empty)
            emptyFile.push_back(e.data.has_value());
    }
    if (!emptyFile.empty()) {
        Bytes v;
        v.bits(emptyStream);
        h.byte(kEmptyStream);
        h.number(v.data().size());
        h.bytes(v.data().data(), v.data().size());
        Bytes f;
        f.bits(emptyFile);
        h.byte(kEmptyFile);
        h.number(f.data().size());
        h.bytes(f.data().data(), f.data().size());
    }
    Bytes names;
    names.byte(0); // not external
    for (const SevenZipWriterEntry& e : entries)
        appendUtf16(e.name, names);
    h.byte(kName);
    h.number(names.data().size());
    h.bytes(names.data().data(), names.data().size());
    h.byte(kMTime);
    h.number(2 + 8 * entries.size());
    h.byte(1); // all defined
    h.byte(0); // not external
    for (std::size_t i = 0; i < entries.size(); ++i)
        h.le(kFixedFileTime, 8);
    h.byte(kWinAttributes);
    h.number(2 + 4 * entries.size());
    h.byte(1);
    h.byte(0);
    // The low half holds Windows attributes (0x10 marks a directory); 0x8000 announces a Unix mode
    // in the high half.
    for (const SevenZipWriterEntry& e : entries)
        h.le(e.data ? 0x8000u | (0100644u << 16) : 0x10u | 0x8000u | (040755u << 16), 4);
    h.byte(kEnd);
    h.byte(kEnd);
    return std::move(h.data());
}

} // namespace

bool writeSevenZipArchive(const std::string& path, const std::vector<SevenZipWriterEntry>& entries,
                          const SevenZipWriterOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].data || entries[i].data->empty())
            continue;
        // A block closes only after reaching blockBytes, so files are never split and a block may
        // run over: with a limit of 100, files of 60, 60 and 10 make blocks of 120 and 10.
        if (blocks.empty() || blocks.back().unpackSize >= options.blockBytes)
            blocks.emplace_back();
        blocks.back().files.push_back(i);
        blocks.back().unpackSize += entries[i].data->size();
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to one thread, and the vector no longer changes
        // size, so blocks need no lock.
        for (std::size_t b = next++; b < blocks.size(); b = next++)
            blocks[b].ok = compress(entries, blocks[b], options.level);
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread works too; 0 or 1 threads means no helpers.
    for (unsigned t = 1; t < std::max(1u, options.threads); ++t)
        helpers.emplace_back(work);
    work();
    for (auto& t : helpers)
        t.join();
    for (const Block& b : blocks)
        if (!b.ok)
            return fail("LZMA2 compression failed");

    // The header is packed as one more block when that makes it smaller, as 7z tools do.
    std::vector<std::uint8_t> plain = header(entries, blocks);
    std::uint64_t packedBytes = 0;
    for (const Block& b : blocks)
        packedBytes += b.packed.size();
    std::vector<std::uint8_t> nextHeader = plain;
    Block headerBlock;
    {
        const std::string text(plain.begin(), plain.end());
        const std::vector<SevenZipWriterEntry> one = {{"", std::string_view(text)}};
        headerBlock.files = {0};
        headerBlock.unpackSize = plain.size();
        // The saving must exceed 32 bytes, to allow for the small header describing the packed
        // one. A failed compression here is not an error: the plain header is used.
        if (compress(one, headerBlock, options.level) && headerBlock.packed.size() + 32 < plain.size()) {
            Bytes h;
            h.byte(kEncodedHeader);
            writeBlocks(h, packedBytes, {headerBlock}, lzma_crc32(plain.data(), plain.size(), 0));
            h.byte(kEnd);
            nextHeader = std::move(h.data());
            packedBytes += headerBlock.packed.size();
        } else {
            // Emptied so that the write below adds nothing and packedBytes still matches the file.
            headerBlock.packed.clear();
        }
    }

    Bytes start;
    const std::uint8_t signature[8] = {
        kSignature[0], kSignature[1], kSignature[2], kSignature[3], kSignature[4], kSignature[5], 0, 4};
    start.bytes(signature, 8);
    // Built apart because its CRC comes before it: 8 + 4 + 20 bytes make the 32-byte start header.
    // packedBytes is the next header's offset past those 32 bytes.
    Bytes tail;
    tail.le(packedBytes, 8);
    tail.le(nextHeader.size(), 8);
    tail.le(lzma_crc32(nextHeader.data(), nextHeader.size(), 0), 4);
    start.le(lzma_crc32(tail.data().data(), tail.data().size(), 0), 4);
    start.bytes(tail.data().data(), tail.data().size());

    // Written beside the target and renamed when whole, so a failed write does not leave a partial
    // archive under the final name.
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return fail("cannot create " + tmp);
    bool ok = std::fwrite(start.data().data(), 1, start.data().size(), f) == start.data().size();
    for (const Block& b : blocks)
        ok = ok && std::fwrite(b.packed.data(), 1, b.packed.size(), f) == b.packed.size();
    ok = ok && std::fwrite(headerBlock.packed.data(), 1, headerBlock.packed.size(), f) == headerBlock.packed.size();
    ok = ok && std::fwrite(nextHeader.data(), 1, nextHeader.size(), f) == nextHeader.size();
    // fclose comes first in the expression so that it runs even after a failed write; its result
    // matters because buffered bytes may fail only then.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot write " + path);
    }
    return true;
}
