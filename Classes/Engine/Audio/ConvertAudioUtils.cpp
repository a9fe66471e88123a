#include "Classes/Engine/Audio/ConvertAudioUtils.h"

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Platform/Audio/AudioConverter.h"
#include "Platform/Core/Log.h"

namespace {

bool report(const pf::AudioConversionResult& result) {
    if (result.ok())
        return true;
    using Step = pf::AudioConversionResult::Step;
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
    return report(pf::convertAudioFile(sourcePath, destinationPath, pf::AudioFileType::WAVE));
}

bool ConvertAudioUtils::ConvertToAACOutputPath(const std::string& sourcePath, const std::string& destinationPath) {
    return report(pf::convertAudioFile(sourcePath, destinationPath, pf::AudioFileType::CAF));
}

bool ConvertAudioUtils::IsAudioEncoderAvailable(std::uint32_t formatId) {
    pf::AudioStatus status = pf::kAudioNoError;
    const bool available = pf::isAudioEncoderAvailable(formatId, &status);
    if (status != pf::kAudioNoError) {
        const auto u = static_cast<std::uint32_t>(status);
        const char c[5] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u), 0};
        pf::Log::error("AudioFormatGetPropertyInfo kAudioFormatProperty_Encoders error " + std::to_string(status) +
                       " " + c);
        return false;
    }
    return available;
}

bool ConvertAudioUtils::IsAACAudioEncoderAvailable() {
    return IsAudioEncoderAvailable(pf::kAudioFormatMPEG4AAC);
}
