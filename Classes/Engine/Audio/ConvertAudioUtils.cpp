/*
 * Converts sound files to WAV or to a CAF file and reports failures in the log, returning plain
 * success or failure. Each conversion first lists the source's formats, which affects the log
 * alone, then hands the work to pf::convertAudioFile and passes the result through report. The
 * encoder query is separate and tells a failed lookup from an encoder that is simply absent by its
 * status.
 */
#include "Classes/Engine/Audio/ConvertAudioUtils.h"

#include <cstdio>
#include <vector>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Platform/Audio/AudioConverter.h"
#include "Platform/Core/Log.h"

namespace {

// Reads the code from its highest byte down, so 0x61616320 gives "aac " with the trailing space.
// Bytes outside printable ASCII become '?', which keeps the log line readable.
std::string convertAudioUtilsFourChars(std::uint32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string convertAudioUtilsDescribe(const pf::AudioStreamDescription& f) {
    // snprintf cuts a longer description to fit and still ends it with a zero.
    char line[200];
    std::snprintf(line, sizeof line, "AudioStreamBasicDescription: %2u ch, %6.0f Hz, '%s' (0x%08X) %u bits/channel",
                  f.mChannelsPerFrame, f.mSampleRate, convertAudioUtilsFourChars(f.mFormatID).c_str(), f.mFormatFlags,
                  f.mBitsPerChannel);
    return line;
}

// The source's format is the first of its tracks that decodes here: a file of several is listed first,
// and one none of whose tracks decodes is said so before the conversion fails to open it.
void convertAudioUtilsCheckSourceFormats(const std::string& source) {
    std::vector<pf::AudioFormatListItem> layers;
    if (pf::audioFileFormatList(source, layers) != pf::kAudioNoError || layers.empty())
        return; // the conversion says why it cannot open the file
    if (layers.size() > 1) {
        pf::Log::info("File has a " + std::to_string(layers.size()) + " layered data format:");
        for (const auto& layer : layers)
            pf::Log::info(convertAudioUtilsDescribe(layer.format));
    }
    // One decodable layer is enough. With none the error is logged, yet the caller goes on to
    // convert and takes its result from there.
    bool playable = false;
    for (const auto& layer : layers)
        playable = playable || layer.decodable;
    if (!playable)
        pf::Log::error("Cannot play any of the formats in this file");
}

bool report(const pf::AudioConversionResult& result) {
    if (result.ok())
        return true;
    using Step = pf::AudioConversionResult::Step;
    // Stays null for a step without a name here, which selects the unspecified message below.
    const char* step = nullptr;
    switch (result.failedStep) {
    case Step::OpenSource:
        step = "ExtAudioFileOpen";
        break;
    case Step::CreateDestination:
        step = "ExtAudioFileCreateNew";
        break;
    case Step::Read:
        step = "ExtAudioFileRead";
        break;
    case Step::Write:
        step = "ExtAudioFileWrite";
        break;
    default:
        break;
    }
    if (step)
        pf::Log::error(std::string("Error in: ") + step + "\nException thrown: " + formatAudioError(result.status));
    else
        pf::Log::error("Unspecified exception");
    return false;
}

} // namespace

bool ConvertAudioUtils::ConvertToWAVOutputPath(const std::string& sourcePath, const std::string& destinationPath) {
    convertAudioUtilsCheckSourceFormats(sourcePath);
    return report(pf::convertAudioFile(sourcePath, destinationPath, pf::AudioFileType::WAVE));
}

bool ConvertAudioUtils::ConvertToAACOutputPath(const std::string& sourcePath, const std::string& destinationPath) {
    convertAudioUtilsCheckSourceFormats(sourcePath);
    return report(pf::convertAudioFile(sourcePath, destinationPath, pf::AudioFileType::CAF));
}

bool ConvertAudioUtils::IsAudioEncoderAvailable(std::uint32_t formatId) {
    pf::AudioStatus status = pf::kAudioNoError;
    const bool available = pf::isAudioEncoderAvailable(formatId, &status);
    if (status != pf::kAudioNoError) {
        const auto u = static_cast<std::uint32_t>(status);
        // The status is spelled as four characters, highest byte first; the fifth element ends the
        // string, which the concatenation below relies on.
        const char c[5] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u), 0};
        // An unknown format has no encoder list; a list that cannot be read is the second step's failure.
        const char* step = status == pf::kAudioFormatUnsupportedDataFormatError ? "AudioFormatGetPropertyInfo"
                                                                                : "AudioFormatGetProperty";
        // A failed lookup is logged and answered with false, so callers cannot tell it from a
        // missing encoder except through the log.
        pf::Log::error(std::string(step) + " kAudioFormatProperty_Encoders error " + std::to_string(status) + " " + c);
        return false;
    }
    return available;
}

bool ConvertAudioUtils::IsAACAudioEncoderAvailable() {
    return IsAudioEncoderAvailable(pf::kAudioFormatMPEG4AAC);
}
