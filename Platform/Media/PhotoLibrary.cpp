/*
 * Saves videos and images as files in a pictures folder and reports back through the main run
 * loop. Both writers check their input, then go through one routine that tests for refusal, makes
 * the folder, picks a free name and writes the file. That work runs inside the caller's call; only
 * the completion is posted. The refusal flag is the one piece of state kept between calls.
 */
#include "Platform/Media/PhotoLibrary.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"

namespace pf {

namespace {
std::atomic<bool> g_refuses{false};

void deliver(PhotoLibrary::Completion completion, std::optional<std::string> url, std::optional<Error> error) {
    if (!completion)
        return;
    // The values move into the closure because the caller's locals are gone by the time the loop
    // runs it.
    RunLoop::main().post([completion = std::move(completion), url = std::move(url), error = std::move(error)] {
        completion(url, error);
    });
}

// A name not yet taken in the folder: "Corvo 2026-12-13 19-00-00.mp4", then " 2", " 3"...
std::string freshName(const std::string& folder, const std::string& extension) {
    const std::time_t t = static_cast<std::time_t>(Date::now().timeIntervalSince1970());
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    // The stamp counts whole seconds, so a second save within one second gets " 2". The name is
    // looked up, not reserved: saves have to run one after another.
    for (int n = 1;; ++n) {
        std::string name = std::string("Corvo ") + stamp + (n > 1 ? " " + std::to_string(n) : "") + "." + extension;
        if (!fileExists(joinPath(folder, name)))
            return joinPath(folder, name);
    }
}

// savedPath is filled before the write, so it can name a file that was not written; look at the
// returned error first.
std::optional<Error> photoLibrarySave(const std::vector<std::uint8_t>& bytes, const std::string& extension,
                                      std::string& savedPath) {
    if (g_refuses.load())
        return Error{PhotoLibrary::kErrorDomain, PhotoLibrary::kErrorAccessDenied,
                     "The user denied the app access to the photo library."};
    const std::string folder = PhotoLibrary::folder();
    const auto failed = [](const std::string& message) {
        Log::error("Nothing was saved to the photo library: " + message);
        return Error{PhotoLibrary::kErrorDomain, PhotoLibrary::kErrorWriteFailed, message};
    };
    if (!createDirectories(folder)) {
        // Copied at once, since building the message may change errno.
        const int code = errno;
        return failed("cannot make the folder " + folder + ": " + folderProblem(folder, code));
    }
    removeStaleTemporaries(folder);
    savedPath = freshName(folder, extension);
    if (!writeFileAtomically(savedPath, bytes))
        return failed("cannot write " + savedPath + ": " + std::strerror(errno));
    return std::nullopt;
}

// Data that lacks the PNG mark, or is shorter than four bytes, is named jpg without a further
// check.
std::string imageExtension(const std::vector<std::uint8_t>& data) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    return data.size() >= 4 && std::memcmp(data.data(), png, 4) == 0 ? "png" : "jpg";
}

// The home was chosen (CORVO_HOME, or a test's own folder) rather than the user's default one.
bool isolatedHome() {
    if (const char* h = std::getenv("CORVO_HOME"); h && *h)
        return true;
    const char* x = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Has to spell the default just as Sandbox does, or a normal run counts as isolated. With
    // HOME=/home/me and no XDG_DATA_HOME it is /home/me/.local/share/corvo.
    const std::string userDefault =
        x && *x ? joinPath(x, "corvo") : joinPath(joinPath(home && *home ? home : "/tmp", ".local/share"), "corvo");
    return Sandbox::home() != userDefault;
}
} // namespace

std::string PhotoLibrary::folder() {
    // Tested first, so XDG_PICTURES_DIR cannot draw an isolated run's files out of its home.
    if (isolatedHome())
        return joinPath(joinPath(Sandbox::home(), "Pictures"), "Corvo");
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x)
        return joinPath(x, "Corvo");
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home && *home ? home : "/tmp", "Pictures"), "Corvo");
}

void PhotoLibrary::writeVideoAtPath(const std::string& path, Completion completion) {
    const auto bytes = readFileBytes(path, kMaxVideoFileBytes);
    if (!bytes || bytes->empty()) {
        deliver(std::move(completion), std::nullopt,
                Error{kErrorDomain, kErrorWriteFailed, "no video to save at " + path});
        return;
    }
    std::string ext = pathExtension(path);
    std::string saved;
    auto error = photoLibrarySave(*bytes, ext.empty() ? "mp4" : ext, saved);
    // The path is joined unescaped, spaces included; VideoPlayer reads such a URL by cutting off
    // the first seven characters.
    deliver(std::move(completion), error ? std::nullopt : std::optional<std::string>("file://" + saved),
            std::move(error));
}

void PhotoLibrary::writeImageData(const std::vector<std::uint8_t>& data, Completion completion) {
    if (data.empty()) {
        deliver(std::move(completion), std::nullopt, Error{kErrorDomain, kErrorWriteFailed, "no image data to save"});
        return;
    }
    std::string saved;
    auto error = photoLibrarySave(data, imageExtension(data), saved);
    // A moved-from optional still holds a value, so the test on error works whichever argument is
    // evaluated first.
    deliver(std::move(completion), error ? std::nullopt : std::optional<std::string>("file://" + saved),
            std::move(error));
}

void PhotoLibrary::setRefusesAccessForTests(bool refuses) {
    g_refuses.store(refuses);
}

} // namespace pf
