#pragma once
// Small helpers shared by the media classes that sit on the FFmpeg libraries. Internal to
// Platform/Media: it names no FFmpeg type, but only media sources should need it.
#include <string>

namespace pf {

// The library's text for an error code ("No space left on device", "Invalid argument" ...).
std::string ffmpegErrorText(int averror);
// Keeps the libraries' own log to errors: the encoders' notices are not the app's business.
void ffmpegQuietLogs();

} // namespace pf
