#include "Platform/Modules/Media/FFmpegMedia.h"

#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace pf {

std::string ffmpegErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(averror, text, sizeof text) < 0)
        return "error " + std::to_string(averror);
    return text;
}

void ffmpegQuietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every failure is reported in our own words (ffmpegErrorText); the library's own line about
        // it would come first and in its terms.
        if (av_log_get_level() > AV_LOG_FATAL)
            av_log_set_level(AV_LOG_FATAL);
    });
}

} // namespace pf
