#pragma once
// Encoders and writers for the generated bundle: JPEG and PNG from Cairo surfaces, the 7z frame
// archives, AAC sounds in MPEG-4 files and plain WAV files. Every writer produces the same bytes
// for the same input (no time stamps, fixed settings) and replaces its file whole.
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace assets {

using Bytes = std::vector<std::uint8_t>;

// quality 0..100; the surface must be ARGB32 or RGB24.
Bytes encodeJpeg(cairo_surface_t* surface, int quality);
// Straight-alpha RGBA (or RGB for RGB24 surfaces).
Bytes encodePng(cairo_surface_t* surface);

struct ArchiveEntry {
    std::string path;                  // "folder/" for a folder, "folder/name" for a file
    std::shared_ptr<const Bytes> data; // null for a folder
};
// A 7z archive of several LZMA2 blocks (so it unpacks in parallel); every entry carries the same
// fixed time. Throws std::runtime_error on failure.
void write7z(const std::string& path, const std::vector<ArchiveEntry>& entries, int level, unsigned threads);

// Mono 16-bit PCM as AAC (FFmpeg's own encoder) in an MPEG-4 audio file. Throws std::runtime_error.
void writeM4a(const std::string& path, const std::vector<float>& samples, int sampleRate);
// FFmpeg reports only errors (its encoder otherwise prints statistics per file).
void quietMediaLogs();
void writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate);

// Writes next to the destination, then renames over it.
void writeFileAtomically(const std::string& path, const Bytes& data);

} // namespace assets
