// The reference for a second start: a program that loads the same shared libraries as corvo, the
// same way, and then does nothing: linked like corvo (the dynamic loader maps and relocates those at
// start-up), and opening the one library a second start opens on first use (libcurl, for the
// configuration's request) with the same flags. What a start costs beyond it is the app's own work.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::puts("usage: launch_reference\n"
                      "Loads the libraries corvo loads, as corvo does, and does nothing: launch_bench times it\n"
                      "beside the app's second start.\n"
                      "  -h, --help   this text");
            return 0;
        }
        std::fprintf(stderr, "launch_reference: takes no arguments, not '%s' (try --help)\n", argv[1]);
        return 2;
    }
    if (!::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "launch_reference: %s\n", ::dlerror());
        return 1;
    }
    return 0;
}
