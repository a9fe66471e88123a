#pragma once
// The AVI writer: a RIFF file with one motion-JPEG video stream ("00dc" chunks), optionally one
// PCM sound stream ("01wb" chunks) and a legacy index ("idx1"), written through a buffered C file
// stream. aviOpen writes provisional headers, chunks are appended in any order, aviClose writes the
// index and the final headers. The caller owns the handle between aviOpen and aviClose and uses it
// from one thread at a time (the recording export's).
//
// Every write is checked. After a failed write the handle only fails; aviClose then answers false
// and removes the file, and so does dropping a handle that was never closed: a file left at the
// path is always a whole one.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"

inline constexpr const char* kAviErrorDomain = "AviWriter";

// The sound stream's description (the export passes 1 channel, 16 bits and the app sample rate).
struct AviAudio {
    int channels = 1;
    int bits = 16;
    int rate = 22050;
};

// The values of the "avih" chunk, in file order.
struct AviMainHeader {
    std::uint32_t microSecPerFrame = 0;
    std::uint32_t maxBytesPerSec = 0;
    std::uint32_t paddingGranularity = 0;
    std::uint32_t flags = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t initialFrames = 0;
    std::uint32_t streams = 0;
    std::uint32_t suggestedBufferSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t reserved[4] = {0, 0, 0, 0};
};

// The values of one "strh" chunk.
struct AviStreamHeader {
    char type[4] = {0, 0, 0, 0};
    char handler[4] = {0, 0, 0, 0};
    std::uint32_t flags = 0;
    std::uint16_t priority = 0;
    std::uint16_t language = 0;
    std::uint32_t initialFrames = 0;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t suggestedBufferSize = 0;
    std::uint32_t quality = 0;
    std::uint32_t sampleSize = 0;
    std::int16_t frame[4] = {0, 0, 0, 0};
};

// The video "strf" chunk (a bitmap header).
struct AviBitmapFormat {
    std::uint32_t size = 40;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    char compression[4] = {0, 0, 0, 0};
    std::uint32_t imageSize = 0;
    std::uint32_t xPelsPerMeter = 0;
    std::uint32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};

// The sound "strf" chunk.
struct AviWaveFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

struct AviWriter {
    AviWriter() = default;
    ~AviWriter(); // a handle dropped without aviClose removes its unfinished file
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    std::string path;
    FILE* file = nullptr;
    AviMainHeader mainHeader;
    AviStreamHeader videoStreamHeader;
    AviBitmapFormat videoFormat;
    int paletteCount = 0; // no palette is ever set
    bool hasAudio = false;
    AviStreamHeader audioStreamHeader;
    AviWaveFormat audioFormat;
    long moviPosition = 0;            // offset of the "movi" list's size field
    std::vector<std::uint32_t> index; // chunk sizes in file order; the top bit marks sound
    int chunkCount = 0;
    std::uint64_t moviBytes = 0;      // chunk bytes so far, to keep the file within RIFF's 4 GB
    std::optional<pf::Error> failure; // the first failed write
};

// Opens (creates or truncates) the file and writes the provisional headers. Null when the file
// cannot be opened or written; error, when given, says why.
std::unique_ptr<AviWriter> aviOpen(const std::string& path, int width, int height, const std::string& fourcc,
                                   int frameRate, const std::optional<AviAudio>& audio, pf::Error* error = nullptr);
// Appends one JPEG frame as a "00dc" chunk. False once any write has failed.
bool aviAddVideoFrame(AviWriter& avi, const std::uint8_t* jpeg, std::size_t length);
// Appends sound bytes as a "01wb" chunk. False once any write has failed.
bool aviAddAudio(AviWriter& avi, const std::uint8_t* data, std::size_t length);
// Writes the index and the final headers and closes the file; the handle is gone afterwards. False
// (and no file) when any write of the file failed.
bool aviClose(std::unique_ptr<AviWriter> avi, pf::Error* error = nullptr);

// Internal steps, exposed for the writer's own use.
void aviWriteHeaders(AviWriter& avi);
void aviWriteStreamHeader(AviWriter& avi, const AviStreamHeader& header);
void aviPut32(AviWriter& avi, std::uint32_t value);
void aviPut16(AviWriter& avi, std::uint16_t value);
void aviPutString(AviWriter& avi, const std::string& text);
void aviPutBytes(AviWriter& avi, const void* bytes, std::size_t length);
