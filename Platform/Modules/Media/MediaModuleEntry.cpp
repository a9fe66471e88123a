// The media module's entry: the one symbol the module exports.
#include "Platform/Modules/Media/FFmpegMedia.h"

namespace pf {
namespace {

// Adapts the FFmpeg readers, writers and free functions to the abstract media interface, so a host
// that has the exported pointer reaches them through virtual calls alone; the class adds no state
// of its own.
class FFmpegMediaModule final : public MediaModule {
public:
    // Every call builds a separate engine that the caller owns, so two readers never share one
    // object.
    std::unique_ptr<MediaAudioReaderEngine> newAudioReader() override { return std::make_unique<FFmpegAudioReader>(); }
    std::unique_ptr<VideoWriterEngine> newVideoWriter() override { return std::make_unique<FFmpegVideoWriter>(); }
    std::unique_ptr<VideoDecoderEngine> newVideoDecoder() override { return std::make_unique<FFmpegVideoDecoder>(); }
    bool videoEncodingAvailable() override { return ffmpegVideoEncodingAvailable(); }
    AudioConversionResult convertToAac(const std::string& source, const std::string& destination,
                                       AudioFileType container, int bitRate) override {
        return ffmpegConvertToAac(source, destination, container, bitRate);
    }
    bool audioEncoderAvailable(std::uint32_t formatId, AudioStatus* status) override {
        return ffmpegAudioEncoderAvailable(formatId, status);
    }
    bool audioFormatList(const std::string& path, std::vector<AudioFormatListItem>& out) override {
        return ffmpegAudioFormatList(path, out);
    }
};

} // namespace
} // namespace pf

extern "C" __attribute__((visibility("default"))) pf::MediaModule* corvo_media_module() {
    // Built on the first call, with concurrent first calls serialised by the language; later calls
    // return the same address, which callers must not delete.
    static pf::FFmpegMediaModule module;
    return &module;
}
