#pragma once
// Converts sound files: to WAV (16-bit little-endian PCM at the source's rate and channel count)
// or to AAC in an MPEG-4 audio file or a Core Audio Format (CAF) file. The result is written under a temporary name and
// renamed into place only when the whole conversion succeeded, so a failed conversion leaves no partial file (and an
// earlier file at the destination stays as it was). Runs on the caller's thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Audio/AudioFormat.h"

namespace pf {

enum class AudioFileType { WAVE, MPEG4Audio, CAF };

struct AudioConversionResult {
    enum class Step { None, OpenSource, CreateDestination, Read, Write, Finish };
    AudioStatus status = kAudioNoError;
    Step failedStep = Step::None;
    bool ok() const { return status == kAudioNoError; }
};

// bitRate 0: the encoder's choice (AAC only).
AudioConversionResult convertAudioFile(const std::string& source, const std::string& destination, AudioFileType type,
                                       int bitRate = 0);

// One sound track of a media file as stored (its format id 0 when it has no name here), and whether a
// decoder for it exists here.
struct AudioFormatListItem {
    AudioStreamDescription format;
    bool decodable = false;
};

// The sound tracks of a media file in the file's order; readers and conversions take the first decodable
// one. kAudioFileInvalidFileError when the file cannot be read as media.
AudioStatus audioFileFormatList(const std::string& path, std::vector<AudioFormatListItem>& out);

// Whether an encoder for the format id exists here ('lpcm', 'aac ', 'ima4', 'alac', 'flac', 'opus').
// *status: kAudioFormatUnsupportedDataFormatError for a format id none of those names,
// kAudioFileUnspecifiedError when the encoders cannot be looked up (the media libraries are missing).
bool isAudioEncoderAvailable(std::uint32_t formatId, AudioStatus* status = nullptr);

} // namespace pf
