#include "Platform/Modules/Media/FFmpegMedia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace pf {

int ffmpegOpenOwnFile(const std::string& path) {
    // The module links no part of the platform: pf::openFileInPlace's rules, as its own.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO)
            errno = EEXIST;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || ::ftruncate(fd, 0) != 0) {
        const int error = S_ISREG(st.st_mode) && st.st_nlink <= 1 ? errno : EEXIST;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string ffmpegFileUrl(int fd) {
    return "file:/proc/self/fd/" + std::to_string(fd);
}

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
