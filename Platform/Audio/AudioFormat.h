#pragma once
// Sound formats and status codes of the platform's audio layer: a linear-PCM stream description
// (the fields the audio queues, files and converters exchange), four-character format ids and the
// status numbers the audio operations answer. Plain values, usable from any thread.
#include <cstdint>
#include <string>

namespace pf {

using AudioStatus = std::int32_t;

constexpr std::uint32_t fourCharCode(const char (&c)[5]) {
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

// Format ids.
constexpr std::uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");
constexpr std::uint32_t kAudioFormatMPEG4AAC = fourCharCode("aac ");
constexpr std::uint32_t kAudioFormatAppleIMA4 = fourCharCode("ima4");

// Format flags of linear PCM.
constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;

// Status codes.
constexpr AudioStatus kAudioNoError = 0;
constexpr AudioStatus kAudioParamError = -50;
constexpr AudioStatus kAudioFileNotFoundError = -43;
constexpr AudioStatus kAudioQueueInvalidBufferError = -66687;
constexpr AudioStatus kAudioQueueBufferEmptyError = -66686;
constexpr AudioStatus kAudioQueueDisposalPendingError = -66685;
constexpr AudioStatus kAudioQueueInvalidDeviceError = -66680;
constexpr AudioStatus kAudioQueueCannotStartError = -66681;
constexpr AudioStatus kAudioFormatUnsupportedDataFormatError = static_cast<AudioStatus>(fourCharCode("fmt?"));
constexpr AudioStatus kAudioFileUnsupportedFileTypeError = static_cast<AudioStatus>(fourCharCode("typ?"));
constexpr AudioStatus kAudioFileInvalidFileError = static_cast<AudioStatus>(fourCharCode("dta?"));
constexpr AudioStatus kAudioFileUnspecifiedError = static_cast<AudioStatus>(fourCharCode("wht?"));
constexpr AudioStatus kAudioFilePermissionsError = static_cast<AudioStatus>(fourCharCode("prm?"));
// Ours: a sound file that holds more sound than may be decoded whole (AudioFile::kMaxSeconds).
constexpr AudioStatus kAudioFileTooLongError = static_cast<AudioStatus>(fourCharCode("lng?"));
constexpr AudioStatus kAudioSessionAlreadyInitializedError = static_cast<AudioStatus>(fourCharCode("init"));
constexpr AudioStatus kAudioSessionNotInitializedError = static_cast<AudioStatus>(fourCharCode("!ini"));
constexpr AudioStatus kAudioSessionUnsupportedPropertyError = static_cast<AudioStatus>(fourCharCode("pty?"));

struct AudioStreamDescription {
    double mSampleRate = 0;
    std::uint32_t mFormatID = 0;
    std::uint32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;

    bool operator==(const AudioStreamDescription&) const = default;

    bool isLinearPCM() const { return mFormatID == kAudioFormatLinearPCM; }
    bool isSigned16() const {
        return isLinearPCM() && mBitsPerChannel == 16 && (mFormatFlags & kAudioFormatFlagIsSignedInteger) &&
               !(mFormatFlags & kAudioFormatFlagIsFloat) && !(mFormatFlags & kAudioFormatFlagIsBigEndian);
    }
    bool isFloat32() const {
        return isLinearPCM() && mBitsPerChannel == 32 && (mFormatFlags & kAudioFormatFlagIsFloat) &&
               !(mFormatFlags & kAudioFormatFlagIsBigEndian);
    }
    // Packed interleaved 16-bit signed little-endian PCM.
    static AudioStreamDescription linearPCM16(double sampleRate, std::uint32_t channels);
};

// "'fmt?'" for a status whose four bytes are printable, else "%d" between -200000 and 200000,
// else "0x%x".
// What a failed read of a sound file means, in words for a user ("it is not a sound file that can
// be read"), with the code for the rest.
std::string explainAudioFileStatus(AudioStatus status);
std::string describeAudioStatus(AudioStatus status);

} // namespace pf
