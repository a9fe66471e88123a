/*
 * Sends a WAV request through a local read-and-write loop and any other type to the shared media
 * module, which also answers the questions about a file's tracks and the available encoders. Both
 * paths name the step that failed and give a status with it. When a source will not open, it goes
 * through decodeAudioFile once more, only to learn the reason.
 */
#include "Platform/Audio/AudioConverter.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Media/MediaAudioReader.h"
#include "Platform/Media/MediaModule.h"

namespace pf {

namespace {

using Step = AudioConversionResult::Step;

// A failure must not carry kAudioNoError, or ok() would answer true although failedStep is set;
// such a status becomes kAudioFileUnspecifiedError.
AudioConversionResult failure(Step step, AudioStatus status) {
    AudioConversionResult r;
    r.failedStep = step;
    r.status = status == kAudioNoError ? kAudioFileUnspecifiedError : status;
    return r;
}

// Classifies a source that could not be opened the way AudioFile::open does.
AudioStatus statusOfSource(const std::string& path) {
    // The zeros passed below ask for the file's own rate and channels; the samples are thrown
    // away.
    std::vector<std::int16_t> none;
    int rate = 0, channels = 0;
    const AudioStatus s = decodeAudioFile(path, 0, 0, none, rate, channels);
    // A file that decodes here still did not open for the caller, so success is turned into an
    // error.
    return s == kAudioNoError ? kAudioFileInvalidFileError : s;
}

AudioConversionResult convertToWav(const std::string& source, const std::string& destination) {
    MediaAudioReader reader;
    if (!reader.open(source))
        return failure(Step::OpenSource, statusOfSource(source));
    const int channels = reader.channels();
    WavWriter writer;
    if (!writer.open(destination, std::uint32_t(reader.sampleRate()), std::uint16_t(channels), true))
        return failure(Step::CreateDestination,
                       errno == EACCES ? kAudioFilePermissionsError : kAudioFileUnspecifiedError);
    // Blocks of 32768 bytes of client samples.
    std::vector<std::int16_t> block(32768 / 2);
    // Rounded down to whole frames, so a read cannot run past the block: 16384 samples make 8192
    // stereo frames, while six channels make 2730 and leave 4 samples unused.
    const std::int64_t frames = std::int64_t(block.size()) / channels;
    for (;;) {
        const std::int64_t got = reader.read(block.data(), frames);
        // Unlike decodeAudioFile, which keeps what came before a damaged tail, a read error here
        // fails the whole conversion.
        if (got < 0)
            return failure(Step::Read, kAudioFileInvalidFileError);
        if (got == 0)
            break;
        if (!writer.write(block.data(), std::size_t(got)))
            return failure(Step::Write, kAudioFileUnspecifiedError);
    }
    if (!writer.finish())
        return failure(Step::Finish, kAudioFileUnspecifiedError);
    return {};
}

} // namespace

AudioConversionResult convertAudioFile(const std::string& source, const std::string& destination, AudioFileType type,
                                       int bitRate) {
    if (type == AudioFileType::WAVE)
        return convertToWav(source, destination);
    // FFmpeg opens the source by its name: a pipe or a device would hold or flood it.
    if (!fileIsReadable(source, SIZE_MAX))
        return failure(Step::OpenSource, statusOfSource(source));
    std::optional<Error> error;
    MediaModule* media = MediaModule::shared(&error);
    if (!media) {
        Log::error("AAC conversion: " + error->message);
        return failure(Step::CreateDestination, kAudioFormatUnsupportedDataFormatError);
    }
    AudioConversionResult r = media->convertToAac(source, destination, type, bitRate);
    // Replaces the module's status, so a source that will not open is reported alike for WAV and
    // AAC.
    if (r.failedStep == Step::OpenSource)
        r.status = statusOfSource(source);
    return r;
}

AudioStatus audioFileFormatList(const std::string& path, std::vector<AudioFormatListItem>& out) {
    // Emptied before the checks, so an early return leaves no tracks from an earlier call.
    out.clear();
    if (!fileIsReadable(path, SIZE_MAX))
        return kAudioFileInvalidFileError;
    std::optional<Error> error;
    MediaModule* media = MediaModule::shared(&error);
    if (!media) {
        Log::error("audio format list: " + error->message);
        return kAudioFormatUnsupportedDataFormatError;
    }
    return media->audioFormatList(path, out) ? kAudioNoError : kAudioFileInvalidFileError;
}

bool isAudioEncoderAvailable(std::uint32_t formatId, AudioStatus* status) {
    std::optional<Error> error;
    MediaModule* media = MediaModule::shared(&error);
    if (!media) {
        Log::error("audio encoders: " + error->message);
        if (status)
            *status = kAudioFileUnspecifiedError;
        return false;
    }
    return media->audioEncoderAvailable(formatId, status);
}

} // namespace pf
