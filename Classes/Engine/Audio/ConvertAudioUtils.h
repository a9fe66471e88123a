#pragma once
// Sound-file conversions of the first-start preparation and the recording export: compressed
// sounds to WAV (16-bit little-endian PCM at the source's rate and channel count) and sound to AAC.
// Class operations only; they run on the caller's thread. A failed conversion prints its step and
// leaves no file at the destination (the result is renamed into place only when whole).
#include <cstdint>
#include <string>

class ConvertAudioUtils {
public:
    static bool ConvertToWAVOutputPath(const std::string& sourcePath, const std::string& destinationPath);
    // AAC in a CAF file, at the source's rate and channel count.
    static bool ConvertToAACOutputPath(const std::string& sourcePath, const std::string& destinationPath);
    static bool IsAudioEncoderAvailable(std::uint32_t formatId);
    static bool IsAACAudioEncoderAvailable();
};
