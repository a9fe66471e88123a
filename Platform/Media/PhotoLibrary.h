#pragma once
// The user's photo library: videos and images saved into the pictures folder ("Corvo" inside
// $XDG_PICTURES_DIR, else ~/Pictures; inside the sandbox when its home was chosen, so runs with
// CORVO_HOME and tests leave the user's folders alone). A file is written under a temporary name
// and renamed when whole, so the folder never holds half a video. Tests can make the library
// refuse, as a user who denied access would. Class operations; main thread (completions arrive on
// the main run loop, never inside the call).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"

namespace pf {

class PhotoLibrary {
public:
    static constexpr const char* kErrorDomain = "PhotoLibrary";
    // The user refused the app access to the library.
    static constexpr int kErrorAccessDenied = -3311;
    static constexpr int kErrorWriteFailed = -3301;

    // The saved file's URL ("file://..."), or the error.
    using Completion =
        std::function<void(const std::optional<std::string>& assetUrl, const std::optional<Error>& error)>;

    static std::string folder();
    // The most a video copied into the library may hold: the app's recordings are tens of megabytes.
    static constexpr std::size_t kMaxVideoFileBytes = 512u * 1024 * 1024;
    // Copies the video at the path (a regular file of at most kMaxVideoFileBytes) into the library.
    static void writeVideoAtPath(const std::string& path, Completion completion);
    // Saves encoded image bytes (PNG or JPEG) into the library.
    static void writeImageData(const std::vector<std::uint8_t>& data, Completion completion);

    // Tests: refuse every write with kErrorAccessDenied while set.
    static void setRefusesAccessForTests(bool refuses);
};

} // namespace pf
