#include "Platform/Media/VideoWriter.h"

#include <link.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Module.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/MediaModule.h"

namespace pf {

namespace {

std::atomic<int> s_availabilityOverride{-1}; // -1 none, 0 unavailable, 1 available

constexpr int kInvalid = -22;                 // AVERROR(EINVAL)
constexpr int kEncoderNotFound = -0x52434e45; // AVERROR_ENCODER_NOT_FOUND

// Whether the encoders are there is the media libraries' own answer, and asking loads them. The
// answer is kept in the caches folder with the size and time of the module and of every media
// library it loaded, so a later launch answers while none of them changed without loading them.
std::string encoderCachePath() {
    return joinPath(Sandbox::cachesPath(), "media-encoders");
}

std::string fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// A few lines of our own; anything larger is no answer of ours.
constexpr std::size_t kMaxEncoderCacheFileBytes = 64 * 1024;

std::optional<bool> cachedEncoderAnswer() {
    std::istringstream in(readFileText(encoderCachePath(), kMaxEncoderCacheFileBytes).value_or(""));
    std::string line;
    std::optional<bool> answer;
    while (std::getline(in, line)) {
        if (line == "available 1" || line == "available 0") {
            answer = line.back() == '1';
            continue;
        }
        const auto tab = line.find('\t');
        if (tab == std::string::npos || fileIdentity(line.substr(0, tab)) != line.substr(tab + 1))
            return std::nullopt;
    }
    return answer;
}

void keepEncoderAnswer(bool available) {
    std::ostringstream out;
    std::vector<std::string> files = {
        joinPath(Module::moduleFolder(), std::string("lib") + MediaModule::kName + ".so")};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/libav") != std::string::npos || name.find("/libsw") != std::string::npos)
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &files);
    for (const std::string& file : files)
        out << file << '\t' << fileIdentity(file) << '\n';
    out << "available " << (available ? 1 : 0) << '\n';
    writeFileAtomically(encoderCachePath(), out.str());
}

} // namespace

// The media module's writer: FFmpeg is loaded with the first writer that opens a file.
struct VideoWriter::Impl {
    std::unique_ptr<VideoWriterEngine> engine;
    int width = 0;
    int height = 0;
};

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() {
    if (m_impl)
        cancel();
}

bool VideoWriter::isAvailable() {
    const int forced = s_availabilityOverride.load();
    if (forced >= 0)
        return forced == 1;
    // A run killed while it kept the answer leaves the write's temporary beside it: the next run's
    // first question clears it (once for each caches folder, as tests change the sandbox).
    {
        static std::mutex& mutex = *new std::mutex;
        static std::string& cleared = *new std::string;
        const std::string caches = Sandbox::cachesPath();
        std::lock_guard lock(mutex);
        if (cleared != caches) {
            removeStaleTemporaries(caches, "media-encoders");
            cleared = caches;
        }
    }
    if (!MediaModule::isLoaded())
        if (auto cached = cachedEncoderAnswer())
            return *cached;
    std::optional<Error> error;
    MediaModule* media = MediaModule::shared(&error);
    if (!media) {
        Log::warning("no video export: " + error->message);
        return false;
    }
    const bool available = media->videoEncodingAvailable();
    static std::once_flag kept;
    std::call_once(kept, [available] { keepEncoderAnswer(available); });
    return available;
}

std::vector<Size> VideoWriter::supportedFrameSizes() {
    if (!isAvailable())
        return {};
    // The picture sizes H.264 level 3.0 carries.
    return {{640, 480}, {720, 576}};
}

void VideoWriter::setAvailabilityForTests(std::optional<bool> available) {
    s_availabilityOverride = available ? (*available ? 1 : 0) : -1;
}

bool VideoWriter::isOpen() const {
    return m_impl != nullptr;
}

std::int64_t VideoWriter::framesWritten() const {
    return m_impl ? m_impl->engine->framesWritten() : 0;
}

std::int64_t VideoWriter::audioFramesWritten() const {
    return m_impl ? m_impl->engine->audioFramesWritten() : 0;
}

bool VideoWriter::open(const std::string& path, const VideoWriterSettings& settings) {
    if (m_impl) {
        m_error = Error{kErrorDomain, kInvalid, "the writer is already open"};
        return false;
    }
    m_error.reset();
    if (s_availabilityOverride.load() == 0) {
        m_error = Error{kErrorDomain, kEncoderNotFound, "no H.264 encoder on this machine"};
        return false;
    }
    std::optional<Error> why;
    MediaModule* media = MediaModule::shared(&why);
    if (!media) {
        m_error = Error{kErrorDomain, kEncoderNotFound, "cannot write " + path + ": " + why->message};
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->engine = media->newVideoWriter();
    if (!impl->engine->open(path, settings)) {
        m_error = impl->engine->error();
        return false;
    }
    impl->width = settings.width;
    impl->height = settings.height;
    m_impl = std::move(impl);
    return true;
}

// Runs an operation of the open writer; a failure keeps its error and closes the writer.
template <class Operation> bool VideoWriter::forward(Operation operation, bool closes) {
    if (!m_impl) {
        if (!m_error)
            m_error = Error{kErrorDomain, kInvalid, "the writer is not open"};
        return false;
    }
    const bool ok = operation(*m_impl->engine);
    if (!ok)
        m_error = m_impl->engine->error();
    if (!ok || closes || !m_impl->engine->isOpen())
        m_impl.reset();
    return ok;
}

bool VideoWriter::appendFrame(const std::uint8_t* pixels, int stride, PixelFormat format, std::int64_t frameIndex) {
    return forward([&](VideoWriterEngine& e) { return e.appendFrame(pixels, stride, format, frameIndex); }, false);
}

bool VideoWriter::appendFrame(const Image& image, std::int64_t frameIndex) {
    if (m_impl && (image.pixelWidth() != m_impl->width || image.pixelHeight() != m_impl->height)) {
        m_error = Error{kErrorDomain, kInvalid,
                        "frame of " + std::to_string(image.pixelWidth()) + "x" + std::to_string(image.pixelHeight()) +
                            " pixels in a " + std::to_string(m_impl->width) + "x" + std::to_string(m_impl->height) +
                            " video"};
        cancel();
        return false;
    }
    return appendFrame(image.pixels(), image.stride(), PixelFormat::ARGB32Premultiplied, frameIndex);
}

bool VideoWriter::appendAudio(const std::int16_t* samples, std::size_t frameCount) {
    return forward([&](VideoWriterEngine& e) { return e.appendAudio(samples, frameCount); }, false);
}

bool VideoWriter::finish() {
    return forward([](VideoWriterEngine& e) { return e.finish(); }, true);
}

void VideoWriter::cancel() {
    if (!m_impl)
        return;
    m_impl->engine->cancel();
    m_impl.reset();
}

} // namespace pf
