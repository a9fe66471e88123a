#pragma once
// Whether this process can give a file to another user (uid 65534), as a test of another user's folders
// needs: root can, unless it is root only inside a user namespace that maps no other user (a sandboxed
// run, as scripts/readme-check makes). Asked once, by giving away a file of its own. Tests only.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace corvo::test {

inline bool canGiveFilesAway() {
    static const bool can = [] {
        if (::geteuid() != 0)
            return false;
        const char* tmp = std::getenv("TMPDIR");
        std::string probe = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvo-give-away-XXXXXX";
        const int fd = ::mkstemp(probe.data());
        if (fd < 0)
            return false;
        const bool given = ::fchown(fd, 65534, 65534) == 0;
        ::close(fd);
        ::unlink(probe.c_str());
        return given;
    }();
    return can;
}

} // namespace corvo::test
