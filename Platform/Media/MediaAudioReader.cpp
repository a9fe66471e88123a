#include "Platform/Media/MediaAudioReader.h"

#include "Platform/Media/MediaModule.h"

#include <cerrno>
#include <cstdint>

#include "Platform/Core/FileUtils.h"

namespace pf {

// The media module's reader: FFmpeg is loaded with the first reader that opens a file.
struct MediaAudioReader::Impl {
    std::unique_ptr<MediaAudioReaderEngine> engine;
};

MediaAudioReader::MediaAudioReader() = default;
MediaAudioReader::~MediaAudioReader() = default;

int MediaAudioReader::sampleRate() const {
    return m_impl ? m_impl->engine->sampleRate() : 0;
}

int MediaAudioReader::channels() const {
    return m_impl ? m_impl->engine->channels() : 0;
}

double MediaAudioReader::headerSeconds() const {
    return m_impl ? m_impl->engine->headerSeconds() : -1;
}

bool MediaAudioReader::open(const std::string& path, int sampleRate, int channels) {
    m_impl.reset();
    m_error.reset();
    // FFmpeg opens the file by its name: a pipe or a device would hold or flood it. A missing file is
    // left to FFmpeg, which says so in its own words.
    std::string problem;
    if (!fileIsReadable(path, SIZE_MAX, &problem) && errno != ENOENT) {
        m_error = Error{kErrorDomain, -errno, "cannot read " + path + ": " + problem};
        return false;
    }
    std::optional<Error> why;
    MediaModule* media = MediaModule::shared(&why);
    if (!media) {
        m_error = Error{kErrorDomain, why->code, "cannot read " + path + ": " + why->message};
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->engine = media->newAudioReader();
    if (!impl->engine->open(path, sampleRate, channels)) {
        m_error = impl->engine->error();
        return false;
    }
    m_impl = std::move(impl);
    return true;
}

std::int64_t MediaAudioReader::read(std::int16_t* out, std::int64_t maxFrames) {
    if (!m_impl) {
        if (!m_error)
            m_error = Error{kErrorDomain, -22, "the reader is not open"};
        return -1;
    }
    const std::int64_t got = m_impl->engine->read(out, maxFrames);
    if (got < 0) {
        m_error = m_impl->engine->error();
        m_impl.reset();
    }
    return got;
}

} // namespace pf
