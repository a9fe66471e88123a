/*
 * Builds the 16-bit PCM description and turns status numbers into text: one function gives the
 * bare code, the other a phrase for a user that falls back on that code.
 */
#include "Platform/Audio/AudioFormat.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "Platform/Audio/AudioFile.h"

namespace pf {

AudioStreamDescription AudioStreamDescription::linearPCM16(double sampleRate, std::uint32_t channels) {
    AudioStreamDescription d;
    d.mSampleRate = sampleRate;
    d.mFormatID = kAudioFormatLinearPCM;
    d.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    // A packet is one frame, so both byte sizes are equal: 4 for stereo, 2 for mono.
    d.mBytesPerPacket = 2 * channels;
    d.mFramesPerPacket = 1;
    d.mBytesPerFrame = 2 * channels;
    d.mChannelsPerFrame = channels;
    d.mBitsPerChannel = 16;
    return d;
}

std::string describeAudioStatus(AudioStatus status) {
    const auto u = static_cast<std::uint32_t>(status);
    // Highest byte first, undoing fourCharCode: 0x666D743F gives 'f', 'm', 't', '?'.
    const char c[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    bool printable = true;
    // isprint is undefined for negative values, which a plain char may hold, hence the cast.
    for (char ch : c)
        printable = printable && std::isprint(static_cast<unsigned char>(ch));
    char text[32];
    // Tried before the plain number: -50 is 0xFFFFFFCE, whose bytes are not printable in the C
    // locale, so it comes out as "-50".
    if (printable)
        std::snprintf(text, sizeof text, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else if (status > -200000 && status < 200000)
        std::snprintf(text, sizeof text, "%d", status);
    else
        std::snprintf(text, sizeof text, "0x%x", u);
    return text;
}

std::string explainAudioFileStatus(AudioStatus status) {
    switch (status) {
    case kAudioFileNotFoundError:
        return "there is no such file";
    case kAudioFilePermissionsError:
        return "it may not be read";
    case kAudioFileInvalidFileError:
    case kAudioFileUnsupportedFileTypeError:
    case kAudioFormatUnsupportedDataFormatError:
        return "it is not a sound file that can be read";
    case kAudioFileTooLongError:
        return "it holds more than " + std::to_string(int(AudioFile::kMaxSeconds / 60)) +
               " minutes of sound, or more samples than as long a sound at 48 kHz in stereo, the most a sound file "
               "may hold";
    default:
        return "it could not be read as sound (" + describeAudioStatus(status) + ")";
    }
}

} // namespace pf
