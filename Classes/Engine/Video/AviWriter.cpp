/*
 * Writes a RIFF AVI file front to back through one C stream, then goes back over it once the
 * totals are known. aviOpen writes headers padded to a fixed offset, aviAddVideoFrame and
 * aviAddAudio append chunks through aviAddChunk, which records each size in memory, and aviClose
 * turns that record into the index and rewrites the headers in place. The steps share the
 * AviWriter struct: its stream, its counters and its failure field. Once failure is set, the
 * low-level writes and seeks do nothing, so a long run of them needs only one test at its end.
 */
#include "Classes/Engine/Video/AviWriter.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Core/FileUtils.h"

namespace {

// The "movi" LIST tag must land exactly here: its size field is then at 4100, its own tag at 4104
// and the first chunk at 4108. aviClose depends on this to rewrite the headers without touching
// the chunks.
constexpr long kMoviListOffset = 4096;
constexpr std::uint32_t kAudioChunkBit = 0x80000000u;
constexpr std::uint32_t kKeyFrameFlag = 16;
constexpr std::uint32_t kHasIndexFlag = 16;
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFull;
const char kFiller[] = "JUNK IN THE CHUNK! ";

// Keeps the first failure; later writes are skipped.
void aviFail(AviWriter& avi, const std::string& step, int errorNumber) {
    // Nothing here clears failure again, so one error makes the handle unusable and aviClose
    // discards the file.
    if (!avi.failure)
        avi.failure = pf::Error{kAviErrorDomain, errorNumber,
                                step + " failed for " + avi.path + ": " + std::strerror(errorNumber)};
}

// Removes the file this writer made at the path: a regular file, or the link a caller put there.
void aviWriterRemoveOutput(const std::string& path) {
    // lstat looks at the link itself and unlink removes only the link, so a link's target stays
    // untouched.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
}

// Answers -1 once a failure is set. Callers may hold on to that value, because later seeks and
// writes are skipped and it never reaches fseek.
long aviTell(AviWriter& avi) {
    if (avi.failure)
        return -1;
    const long position = std::ftell(avi.file);
    if (position < 0)
        aviFail(avi, "ftell", errno);
    return position;
}

void aviSeek(AviWriter& avi, long offset, int whence) {
    if (!avi.failure && std::fseek(avi.file, offset, whence) != 0)
        aviFail(avi, "fseek", errno);
}

// Writes a size field as 0; aviPatchSize fills it in once what it measures is complete.
long aviBeginSize(AviWriter& avi) {
    const long field = aviTell(avi);
    aviPut32(avi, 0);
    return field;
}

// Measures from just after the 4-byte field to the current position, which must be the end of the
// measured part, then returns there so that appending can go on. A field at 216 with the end at
// 4096 gets 3876.
void aviPatchSize(AviWriter& avi, long field) {
    const long end = aviTell(avi);
    if (avi.failure)
        return;
    aviSeek(avi, field, SEEK_SET);
    aviPut32(avi, static_cast<std::uint32_t>(end - field - 4));
    aviSeek(avi, end, SEEK_SET);
}

void aviPutTag(AviWriter& avi, const char tag[4]) {
    aviPutBytes(avi, tag, 4);
}

// Longer text is cut and shorter text is filled with zero bytes; the result has no terminator.
void copyFourcc(char out[4], const std::string& text) {
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = i < text.size() ? text[i] : 0;
}

// Shared path for pictures and sound. The limits are checked before any counter or byte changes,
// so a refused chunk leaves the index and the file contents as they were, though the handle has
// failed.
bool aviAddChunk(AviWriter& avi, const char tag[4], const std::uint8_t* data, std::size_t length, bool audio) {
    if (avi.failure)
        return false;
    if (!avi.file || (!data && length > 0)) {
        aviFail(avi, "adding a chunk", EINVAL);
        return false;
    }
    // Rounds up to a multiple of 4: 5 bytes become 8, with 3 zeros added below. The padded size
    // goes into the chunk header, the index and the totals alike, so they agree on where the next
    // chunk starts.
    const std::uint64_t padded = (static_cast<std::uint64_t>(length) + 3) & ~std::uint64_t(3);
    // RIFF sizes are 32-bit: refuse a chunk that would take the finished file past them.
    const std::uint64_t projected =
        kMoviListOffset + 12 + avi.moviBytes + 8 + padded + 8 + 16 * (static_cast<std::uint64_t>(avi.index.size()) + 1);
    // The projection adds the 12-byte list header, this chunk's 8-byte header, the index's 8-byte
    // header and 16 bytes per index entry. The first test keeps the size clear of the sound bit.
    if (padded >= kAudioChunkBit || projected > kRiffLimit) {
        aviFail(avi, "adding a chunk", EFBIG);
        return false;
    }
    // Sound length counts sample blocks and video length counts frames. With 2-byte blocks, 8192
    // bytes add 4096.
    if (audio)
        avi.audioStreamHeader.length += static_cast<std::uint32_t>(padded / avi.audioFormat.blockAlign);
    else
        ++avi.videoStreamHeader.length;
    if (avi.index.size() == avi.index.capacity())
        avi.index.reserve(avi.index.capacity() + 1024);
    avi.index.push_back(static_cast<std::uint32_t>(padded) | (audio ? kAudioChunkBit : 0));
    ++avi.chunkCount;
    aviPutTag(avi, tag);
    aviPut32(avi, static_cast<std::uint32_t>(padded));
    aviPutBytes(avi, data, length);
    static const std::uint8_t zeros[4] = {0, 0, 0, 0};
    aviPutBytes(avi, zeros, static_cast<std::size_t>(padded - length));
    avi.moviBytes += 8 + padded;
    return !avi.failure;
}

// Closes the stream; true when everything buffered reached the file.
bool aviCloseFile(AviWriter& avi) {
    if (!avi.file)
        return !avi.failure;
    if (std::fflush(avi.file) != 0)
        aviFail(avi, "fflush", errno);
    // fclose ends the stream even when it reports an error, so the pointer is cleared either way
    // and the destructor cannot close it twice.
    if (std::fclose(avi.file) != 0)
        aviFail(avi, "fclose", errno);
    avi.file = nullptr;
    return !avi.failure;
}

} // namespace

// A null file means that opening failed or aviCloseFile has run; the path is then left alone here.
AviWriter::~AviWriter() {
    if (file) {
        std::fclose(file);
        file = nullptr;
        aviWriterRemoveOutput(path);
    }
}

// Shifting fixes the order as little-endian, which RIFF requires, whatever the host's own order:
// 4096 is written as 00 10 00 00.
void aviPut32(AviWriter& avi, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    aviPutBytes(avi, bytes, 4);
}

void aviPut16(AviWriter& avi, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    aviPutBytes(avi, bytes, 2);
}

// Writes the bare characters, at most 255, with neither a terminator nor a length; the tags rely
// on that.
void aviPutString(AviWriter& avi, const std::string& text) {
    aviPutBytes(avi, text.data(), std::min<std::size_t>(text.size(), 255));
}

void aviPutBytes(AviWriter& avi, const void* bytes, std::size_t length) {
    if (avi.failure || length == 0)
        return;
    // fwrite need not set errno, so a short write without one is reported as EIO.
    if (std::fwrite(bytes, 1, length, avi.file) != length)
        aviFail(avi, "fwrite", errno ? errno : EIO);
}

void aviWriteStreamHeader(AviWriter& avi, const AviStreamHeader& h) {
    aviPutString(avi, "strh");
    // The fields below add up to 56 bytes: 12 up to the flags, 4 for the two 16-bit values, 32 for
    // the eight 32-bit values and 8 for the frame rectangle.
    aviPut32(avi, 56);
    aviPutTag(avi, h.type);
    aviPutTag(avi, h.handler);
    aviPut32(avi, h.flags);
    aviPut16(avi, h.priority);
    aviPut16(avi, h.language);
    aviPut32(avi, h.initialFrames);
    aviPut32(avi, h.scale);
    aviPut32(avi, h.rate);
    aviPut32(avi, h.start);
    aviPut32(avi, h.length);
    aviPut32(avi, h.suggestedBufferSize);
    aviPut32(avi, h.quality);
    aviPut32(avi, h.sampleSize);
    for (std::int16_t v : h.frame)
        aviPut16(avi, static_cast<std::uint16_t>(v));
}

// Runs twice, in aviOpen and in aviClose, and must cover the same bytes both times. Only the
// values may differ; hasAudio decides the layout and must not change in between.
void aviWriteHeaders(AviWriter& avi) {
    aviPutString(avi, "LIST");
    const long hdrl = aviBeginSize(avi);
    aviPutString(avi, "hdrl");

    const AviMainHeader& m = avi.mainHeader;
    aviPutString(avi, "avih");
    aviPut32(avi, 56);
    for (std::uint32_t v : {m.microSecPerFrame, m.maxBytesPerSec, m.paddingGranularity, m.flags, m.totalFrames,
                            m.initialFrames, m.streams, m.suggestedBufferSize, m.width, m.height, m.reserved[0],
                            m.reserved[1], m.reserved[2], m.reserved[3]})
        aviPut32(avi, v);

    aviPutString(avi, "LIST");
    const long videoList = aviBeginSize(avi);
    aviPutString(avi, "strl");
    aviWriteStreamHeader(avi, avi.videoStreamHeader);
    const AviBitmapFormat& f = avi.videoFormat;
    aviPutString(avi, "strf");
    aviPut32(avi, 40);
    aviPut32(avi, f.size);
    aviPut32(avi, f.width);
    aviPut32(avi, f.height);
    aviPut16(avi, f.planes);
    aviPut16(avi, f.bitCount);
    aviPutTag(avi, f.compression);
    aviPut32(avi, f.imageSize);
    aviPut32(avi, f.xPelsPerMeter);
    aviPut32(avi, f.yPelsPerMeter);
    aviPut32(avi, f.colorsUsed);
    aviPut32(avi, f.colorsImportant);
    aviPatchSize(avi, videoList);

    if (avi.hasAudio) {
        aviPutString(avi, "LIST");
        const long audioList = aviBeginSize(avi);
        aviPutString(avi, "strl");
        aviWriteStreamHeader(avi, avi.audioStreamHeader);
        const AviWaveFormat& w = avi.audioFormat;
        aviPutString(avi, "strf");
        aviPut32(avi, 18);
        aviPut16(avi, w.formatTag);
        aviPut16(avi, w.channels);
        aviPut32(avi, w.samplesPerSec);
        aviPut32(avi, w.avgBytesPerSec);
        aviPut16(avi, w.blockAlign);
        aviPut16(avi, w.bitsPerSample);
        aviPut16(avi, w.extraSize);
        aviPatchSize(avi, audioList);
    }
    aviPatchSize(avi, hdrl);

    // Filler up to the "movi" list, outside "hdrl".
    aviPutString(avi, "JUNK");
    const long junk = aviBeginSize(avi);
    const long start = aviTell(avi);
    // A failed aviTell gives -1 as the start, so the filler loop must not run.
    if (avi.failure)
        return;
    const std::size_t fillerLength = sizeof kFiller - 1;
    // Without sound the filler starts at 220 and takes 3876 bytes; with sound it starts at 322 and
    // takes 3774. New header fields shrink it, and the headers must still end before the fixed
    // offset.
    for (long at = start; at < kMoviListOffset; ++at)
        aviPutBytes(avi, &kFiller[(at - start) % fillerLength], 1);
    aviPatchSize(avi, junk);
}

std::unique_ptr<AviWriter> aviOpen(const std::string& path, int width, int height, const std::string& fourcc,
                                   int frameRate, const std::optional<AviAudio>& audio, pf::Error* error) {
    const auto refuse = [&](const std::string& message, int code) {
        if (error)
            *error = pf::Error{kAviErrorDomain, code, message};
        return std::unique_ptr<AviWriter>();
    };
    if (width <= 0 || height <= 0 || frameRate <= 0 || fourcc.empty())
        return refuse("invalid video description", EINVAL);
    if (audio && (audio->channels < 1 || audio->bits < 8 || audio->bits % 8 || audio->rate <= 0))
        return refuse("invalid sound description", EINVAL);

    auto avi = std::make_unique<AviWriter>();
    avi->path = path;
    // Made or replaced in place as the user's own file: never through a link or a second name.
    avi->file = pf::openStreamInPlace(path);
    if (!avi->file) {
        // Saved at once, since building the message could change errno.
        const int code = errno;
        return refuse("cannot open " + path + ": " +
                          (code == EEXIST ? std::string("it is not a regular file of its own") : std::strerror(code)),
                      code);
    }

    const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    // The size of one uncompressed 24-bit picture, for example 921600 bytes at 480 x 640.
    const std::uint32_t frameBytes = w * h * 3;
    AviMainHeader& m = avi->mainHeader;
    // Whole microseconds only: 30 frames per second gives 33333. The stream header's rate over
    // scale keeps the exact figure.
    m.microSecPerFrame = 1000000u / static_cast<std::uint32_t>(frameRate);
    m.maxBytesPerSec = frameBytes;
    m.flags = kHasIndexFlag;
    m.streams = audio ? 2 : 1;
    m.suggestedBufferSize = frameBytes;
    m.width = w;
    m.height = h;

    AviStreamHeader& v = avi->videoStreamHeader;
    std::memcpy(v.type, "vids", 4);
    copyFourcc(v.handler, fourcc);
    v.scale = 1;
    v.rate = static_cast<std::uint32_t>(frameRate);
    v.suggestedBufferSize = frameBytes;

    AviBitmapFormat& f = avi->videoFormat;
    f.width = w;
    f.height = h;
    copyFourcc(f.compression, fourcc);
    f.imageSize = frameBytes;

    if (audio) {
        // One sample for every channel: 1 channel of 16 bits gives 2 bytes, and at 22050 samples
        // per second 44100 bytes per second.
        const auto blockAlign = static_cast<std::uint32_t>(audio->channels * (audio->bits / 8));
        const auto rate = static_cast<std::uint32_t>(audio->rate);
        avi->hasAudio = true;
        AviStreamHeader& a = avi->audioStreamHeader;
        std::memcpy(a.type, "auds", 4);
        std::memcpy(a.handler, "\x01\x00\x00\x00", 4);
        a.scale = 1;
        a.rate = rate;
        a.suggestedBufferSize = blockAlign * rate;
        a.quality = 0xFFFFFFFFu;
        a.sampleSize = blockAlign;
        AviWaveFormat& wf = avi->audioFormat;
        wf.channels = static_cast<std::uint16_t>(audio->channels);
        wf.samplesPerSec = rate;
        wf.avgBytesPerSec = blockAlign * rate;
        wf.blockAlign = static_cast<std::uint16_t>(blockAlign);
        wf.bitsPerSample = static_cast<std::uint16_t>(audio->bits);
    }

    aviPutString(*avi, "RIFF");
    // Placeholder at offset 4, filled in by aviClose from the final file length.
    aviPut32(*avi, 0);
    aviPutString(*avi, "AVI ");
    aviWriteHeaders(*avi);
    aviPutString(*avi, "LIST");
    avi->moviPosition = aviBeginSize(*avi);
    aviPutString(*avi, "movi");
    // One test covers every write above. The error is copied out before the handle that holds it
    // is destroyed.
    if (avi->failure) {
        if (error)
            *error = *avi->failure;
        return nullptr; // the handle's destructor removes the file
    }
    return avi;
}

bool aviAddVideoFrame(AviWriter& avi, const std::uint8_t* jpeg, std::size_t length) {
    return aviAddChunk(avi, "00dc", jpeg, length, false);
}

bool aviAddAudio(AviWriter& avi, const std::uint8_t* data, std::size_t length) {
    // Without a sound stream blockAlign is still 0, and aviAddChunk would divide by it.
    if (!avi.hasAudio) {
        aviFail(avi, "adding sound to a file without a sound stream", EINVAL);
        return false;
    }
    return aviAddChunk(avi, "01wb", data, length, true);
}

bool aviClose(std::unique_ptr<AviWriter> handle, pf::Error* error) {
    if (!handle)
        return false;
    AviWriter& avi = *handle;
    if (!avi.failure && avi.file) {
        // Must come before the index is written, because the list is measured up to the current
        // position.
        aviPatchSize(avi, avi.moviPosition);

        aviPutString(avi, "idx1");
        const long idx1 = aviBeginSize(avi);
        // Offsets count from the "movi" tag, so the first chunk is at 4. If it holds 1000 bytes,
        // the next one is at 4 + 1000 + 8 = 1012.
        std::uint32_t offset = 4; // from the "movi" tag
        for (std::uint32_t entry : avi.index) {
            const std::uint32_t size = entry & ~kAudioChunkBit;
            aviPutString(avi, entry & kAudioChunkBit ? "01wb" : "00dc");
            // Each JPEG picture decodes without the others, so every entry can be marked as a key
            // frame.
            aviPut32(avi, kKeyFrameFlag);
            aviPut32(avi, offset);
            aviPut32(avi, size);
            offset += size + 8;
        }
        aviPatchSize(avi, idx1);

        avi.mainHeader.totalFrames = avi.videoStreamHeader.length;
        // Skips "RIFF", its size and "AVI ". The rewrite ends at the "movi" list and now carries
        // the real frame and sample counts.
        aviSeek(avi, 12, SEEK_SET);
        aviWriteHeaders(avi);

        // The rewrite left the position in mid-file, so the length is taken at the end. The RIFF
        // size leaves out its own tag and field, hence the 8.
        aviSeek(avi, 0, SEEK_END);
        const long length = aviTell(avi);
        aviSeek(avi, 4, SEEK_SET);
        aviPut32(avi, static_cast<std::uint32_t>(length - 8));
    }
    const bool ok = aviCloseFile(avi);
    // A false result implies that failure is set, which makes reading it below valid.
    if (!ok) {
        aviWriterRemoveOutput(avi.path);
        if (error)
            *error = *avi.failure;
    }
    return ok;
}
